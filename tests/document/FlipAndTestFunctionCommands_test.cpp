// The mirror command and the test function through the dispatcher: the
// dialog each opens, its results and the one undo step.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAPt.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/EditTransformDialogs.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

struct Fixture {
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // The override points at doc, so it is declared after it: members are destroyed in reverse
    // order, and the override goes before the document it refers to.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};

    void Dispatch(int id, const std::vector<CORVAObject*>& selection)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }
    // Lists the objects in document order, so a comparison checks identity, order and count
    // together.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            list.push_back(p);
        return list;
    }
};

}   // namespace

TEST(FlipAndTestFunctionCommands, FlipIsBoundAndUndoes)
{
    Fixture f;
    auto* mesh = new CObjTriMesh(orvena::test::MakeCube(1.0f));
    f.doc.AddObject(nullptr, mesh, 0);
    mesh->SetName("Die");
    f.services.ui.ExpectDialog(dlg::FlipCoordsTemplate, [](DialogModel& m) {
        orvena::platform::FlipCoordsRequest r;
        orvena::platform::ReadModel(m, r);
        // The callback changes nothing, so this reads the preset: the third axis is already marked
        // for flipping, and returning true accepts it.
        EXPECT_EQ(r.flip[2], 1);
        return true;
    });
    f.Dispatch(cmd::FlipCoordinates, {mesh});
    ASSERT_TRUE(f.services.ui.Done());
    const auto objects = f.Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->GetName(), "Die");
    EXPECT_EQ(objects[0]->GetStatus(), "Flipped");
    // Mirroring one axis turns a closed mesh inside out and makes its signed volume negative. A
    // positive value shows that the triangles were turned round as well.
    EXPECT_GT(orvena::test::SignedVolume(dynamic_cast<CObjTriMesh&>(*objects[0])), 0.0);
    f.doc.m_Undo.Undo();
    EXPECT_EQ(f.Objects(), std::vector<CORVAObject*>{mesh});
}

TEST(FlipAndTestFunctionCommands, TestFunctionReindexesASoupBesideItsSource)
{
    Fixture f;
    const CObjTriMesh cube = orvena::test::MakeCube(1.0f);
    auto* soup = new CObjTriMesh;
    for (const CORVAMeshTri& t : cube.m_vTriangles) {
        // The base is taken before the three points are appended, so each triangle refers only to
        // its own points. The cube's 12 triangles give 36 points, with no index shared between
        // triangles.
        const int32_t base = soup->GetNumPoints();
        for (const int32_t i : {t.i0, t.i1, t.i2})
            soup->m_vPoints.push_back(cube.m_vPoints[static_cast<size_t>(i)]);
        soup->m_vTriangles.emplace_back(base, base + 1, base + 2);
    }
    soup->ComputeBoundingBox();
    f.doc.AddObject(nullptr, soup, 0);
    soup->SetName("STL");
    f.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Test function");
        return true;
    });
    f.Dispatch(cmd::TestFunction, {soup});
    ASSERT_TRUE(f.services.ui.Done());
    const auto objects = f.Objects();
    ASSERT_EQ(objects.size(), 2u);   // the keep check starts on
    auto* rebuilt = dynamic_cast<CObjTriMesh*>(objects[1]);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->GetStatus(), "Altered");
    // The 36 points have to fall back onto the cube's 8 corners.
    EXPECT_EQ(rebuilt->GetNumPoints(), 8);
    EXPECT_EQ(rebuilt->GetColor(), 255u);
    EXPECT_FLOAT_EQ(rebuilt->GetPointSize(), 3.0f);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*rebuilt);
    // In the soup each edge belongs to a single triangle. The mesh can only be closed if the
    // rebuilt triangles really share indices, which the point count alone would not show.
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    std::string label;
    // GetLabel returns 1 when there is a step to undo. The step's label differs from the dialog's
    // title.
    EXPECT_EQ(f.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Function");
    f.doc.m_Undo.Undo();
    EXPECT_EQ(f.Objects(), std::vector<CORVAObject*>{soup});
}
