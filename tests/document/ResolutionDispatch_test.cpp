// The smoothing, reduction, sharpening and filter commands reached through the dispatcher's
// table: each opens its dialog on the document's selection, Cancel leaves
// everything as it was, and OK comes back with one Undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/dialogs/CFilterMeshDlg.h"
#include "mesh/dialogs/CReduceSTLDlg.h"
#include "mesh/dialogs/CSharpenMeshDlg.h"
#include "mesh/dialogs/CSmoothPolylineDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CSmoothLaplaceDlg.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;

// Sends command ids through DispatchCommand against a small document of one mesh and one point
// cloud, with scripted answers in place of a user. A test queues its answer with ExpectDialog
// before it calls Run, because the dialog opens and closes inside the dispatch. Afterwards it
// checks the document's object pointers and its undo label. The fixture is built anew for each
// test, so no undo step carries over.
class ResolutionDispatchTest : public ::testing::Test {
protected:
    ResolutionDispatchTest()
    {
        mesh = new CObjTriMesh(orvena::test::MakeSphere(6, 8, 2.0f));
        doc.AddObject(nullptr, mesh, 0);
        mesh->SetName("Ball");
        line = new CObjPtCloud();
        for (int i = 0; i < 12; ++i) {
            CORVAPt p{};
            // A zigzag along x: y is -0.3 at x = 0, 0.3 at x = 1, and so on up to x = 11.
            p.x = static_cast<float>(i);
            p.y = (i % 2) ? 0.3f : -0.3f;
            line->m_vPoints.push_back(p);
        }
        doc.AddObject(nullptr, line, 0);
        line->SetName("Line");
    }
    // Selects both objects whatever the id, so the command itself has to pick the kind it works
    // on.
    void Run(int id)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection({mesh, line});
        DispatchCommand(&doc);
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }

    // The order of these members matters: afx holds the address of doc, and destruction runs in
    // reverse, so the override ends before doc goes, and services outlives both.
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CObjTriMesh* mesh = nullptr;
    CObjPtCloud* line = nullptr;
};

TEST_F(ResolutionDispatchTest, EveryCommandOpensItsDialogAndCancelChangesNothing)
{
    const std::pair<int, int> rows[] = {{cmd::SmoothPolyline, CSmoothPolylineDlg::IDD},
                                        {cmd::SmoothCloud, CQRXSmoothingDlg::IDD},
                                        {cmd::SmoothMesh, CSmoothLaplaceDlg::IDD},
                                        {cmd::SmoothMeshCurvature, CSmoothLaplaceDlg::IDD},
                                        {cmd::PyramidFilter, orvena::platform::dlg::DoubleParamTemplate},
                                        {cmd::ReduceMeshTolerance, CReduceSTLDlg::IDD},
                                        {cmd::SharpenMesh, CSharpenMeshDlg::IDD},
                                        {cmd::FilterMesh, CFilterMeshDlg::IDD}};
    const std::vector<CORVAObject*> before = Objects();
    for (const auto& [id, dialog] : rows) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(CORVADispatcher::IsRegistered(id));
        services.ui.ExpectDialog(dialog, [](orvena::platform::DialogModel&) { return false; });
        Run(id);
        EXPECT_TRUE(services.ui.Done());
        // Compares pointers in list order: an added, replaced or moved object shows here, a point
        // changed in place does not.
        EXPECT_EQ(Objects(), before);
        std::string label;
        EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    }
}

TEST_F(ResolutionDispatchTest, SmoothMeshRunsOnTheMeshOfTheSelectionAndUndoes)
{
    services.ui.ExpectDialog(CSmoothLaplaceDlg::IDD, [](orvena::platform::DialogModel& m) {
        // Not keeping the old data makes the result replace the ball, so the count below stays at
        // two.
        m.SetBool(CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA, false);
        return true;
    });
    Run(cmd::SmoothMesh);
    EXPECT_TRUE(services.ui.Done());
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 2u);
    // The result is appended at the end, which leaves the line in front although it was added
    // second.
    EXPECT_EQ(after[0], line);
    EXPECT_EQ(after[1]->GetStatus(), "Smoothed");
    EXPECT_EQ(after[1]->GetName(), "Ball");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Smoothing");
    doc.m_Undo.Undo();
    const std::vector<CORVAObject*> back = Objects();
    ASSERT_EQ(back.size(), 2u);
    // Undo has to bring back the same two objects, not copies; their order in the list is left
    // open.
    EXPECT_TRUE((back[0] == mesh && back[1] == line) || (back[0] == line && back[1] == mesh));
}

}   // namespace
