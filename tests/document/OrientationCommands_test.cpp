// The orientation and multi-edge commands as the dispatcher runs them on the
// stored selection: keep-old-data dialog, result in place of the source,
// Undo.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;

// The tests share one document whose members are built top to bottom and torn down in reverse, so
// the override made with the document's address goes away before the document does.
class OrientationCommands : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};

    CObjTriMesh* AddMesh(const CObjTriMesh& shape)
    {
        // The heap copy leaves the table's shape untouched, and the returned pointer lets a test
        // tell the source from the result later.
        auto* mesh = new CObjTriMesh(shape);
        doc.AddObject(nullptr, mesh, 0);
        return mesh;
    }

    void Run(int id, CObjTriMesh* mesh, const std::string& title)
    {
        // The handler runs inside DispatchCommand and accepts the dialog without touching the
        // keep-old-data box, so its preset decides that the result replaces the source.
        services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [title](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), title);
            return true;
        });
        // DispatchCommand gets nothing but the document, so id, slot and selection must be in
        // place before the call.
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection({mesh});
        DispatchCommand(&doc);
        EXPECT_TRUE(services.ui.Done());
    }
};

TEST_F(OrientationCommands, AlignNormalsAndRemoveMultiEdgesRunFromTheTableAndUndo)
{
    struct Case {
        int id;
        CObjTriMesh shape;
        const char* title;
        const char* status;
        bool (*check)(const orvena::test::MeshCheck&);
    };
    const Case cases[] = {
        {cmd::AlignNormals, orvena::test::MakeSphereFlipped300Against100(), "Align Normals", "Normals Aligned",
         [](const orvena::test::MeshCheck& c) { return c.oriented && c.closed; }},
        {cmd::RemoveMultiEdges, orvena::test::MakeThreeTrianglesOnOneEdge(), "Remove multi-edges", "Cleaned",
         [](const orvena::test::MeshCheck& c) { return c.edgeManifold; }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CORVADispatcher::IsRegistered(c.id)) << c.title;
        CObjTriMesh* mesh = AddMesh(c.shape);
        Run(c.id, mesh, c.title);
        ASSERT_EQ(doc.m_Objects.GetCount(), 1) << c.title;
        auto* result = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetFirst());
        ASSERT_NE(result, nullptr);
        // A new address shows that the command built another object instead of changing the
        // source.
        ASSERT_NE(result, mesh);
        EXPECT_EQ(result->GetStatus(), c.status);
        EXPECT_TRUE(c.check(orvena::test::CheckMesh(*result))) << orvena::test::CheckMesh(*result).Describe();

        doc.m_Undo.Undo();
        ASSERT_EQ(doc.m_Objects.GetCount(), 1);
        EXPECT_EQ(doc.m_Objects.GetFirst(), mesh) << c.title;
        // Undo has put the source back in the list. It is taken out before it is deleted, or the
        // list would hold a dangling pointer and the next row would count two objects instead of
        // one.
        doc.m_Objects.RemoveById(mesh->GetId());
        delete mesh;
        doc.m_Undo.Clear();
    }
}

}   // namespace
