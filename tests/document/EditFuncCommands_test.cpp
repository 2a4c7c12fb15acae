// The edit functions' conversion, unpolygonizing, noise and match-data
// commands reached through the dispatcher on the stored selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/EditTransformDialogs.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Drives one document through a chain of commands, each working on the object that the one before
// left at the end of the list. Run stores the command id and the selection in the document and
// dispatches; Last then looks the result up afresh, because a replaced object's old pointer must
// not be used again. Dialog answers are queued ahead of the Run that opens the dialog.
class EditDispatchTest : public ::testing::Test {
protected:
    void Run(int id, std::vector<CORVAObject*> selection)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    CORVAObject* Last() const
    {
        // Stays null for an empty document, and the dynamic_cast checks in the test then fail on
        // it.
        CORVAObject* last = nullptr;
        for (CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            last = p;
        return last;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after doc, whose address it takes, and so released before it.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(EditDispatchTest, ConversionsRunFromTheirIdsRoundTheFourKinds)
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeCube());
    doc.AddObject(nullptr, mesh, 0);
    mesh->SetName("Cube");
    Run(cmd::NewToOldMesh, {mesh});
    ASSERT_NE(dynamic_cast<CObjTriangCloud*>(Last()), nullptr);
    Run(cmd::OldToNewMesh, {Last()});
    ASSERT_NE(dynamic_cast<CObjTriMesh*>(Last()), nullptr);
    EXPECT_EQ(Last()->GetName(), "Cube");

    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    Run(cmd::Unpolygonize, {Last()});
    ASSERT_NE(dynamic_cast<CObjPtCloud*>(Last()), nullptr);
    Run(cmd::NewToOldCloud, {Last()});
    ASSERT_NE(dynamic_cast<CObjPointCloud*>(Last()), nullptr);
    Run(cmd::OldToNewCloud, {Last()});
    auto* cloud = dynamic_cast<CObjPtCloud*>(Last());
    ASSERT_NE(cloud, nullptr);
    // The cube's 8 corners must come through all five steps without loss or duplicates.
    EXPECT_EQ(cloud->GetNumPoints(), 8);
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);
    // Slot 1 must not keep pointers to objects that the commands have replaced.
    EXPECT_TRUE(doc.m_Selection1.empty());

    services.ui.ExpectDialog(dlg::AddNoiseTemplate, [](DialogModel&) { return true; });
    Run(cmd::AddNoise, {cloud});
    EXPECT_EQ(Last()->GetStatus(), "Noisy");
    services.ui.ExpectDialog(dlg::DoubleParamTemplate, [](DialogModel&) { return true; });
    Run(cmd::GenerateMatchData, {Last()});
    EXPECT_EQ(Last()->GetStatus(), "Match Data");
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
