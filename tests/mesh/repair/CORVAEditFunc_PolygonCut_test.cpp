// Cutting meshes by a polygon in the plane of the active view.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CCutObjDlg.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/MeshShapes.h"

namespace {

// The square polygon (0.5, 0.5) to (2.5, 2.5), at the height z.
CObjPtCloud Square(float z)
{
    CObjPtCloud polygon;
    for (const auto& xy : {std::pair{0.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 2.5f}, {0.5f, 2.5f}}) {
        CORVAPt p{};
        p.x = xy.first;
        p.y = xy.second;
        p.z = z;
        polygon.m_vPoints.push_back(p);
    }
    return polygon;
}

bool InSquare(const CORVAPt& p) { return p.x > 0.5f && p.x < 2.5f && p.y > 0.5f && p.y < 2.5f; }

class PolygonCutTest : public ::testing::Test {
protected:
    PolygonCutTest()
    {
        const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, eye[3] = {0, 0, 1};
        view.SetViewAxes(right, up, eye);
    }
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
};

TEST_F(PolygonCutTest, InsideAndOutsideKeepTheTrianglesOnTheirSide)
{
    const CObjTriMesh source = orvena::test::MakeGrid(4, 4);   // 25 vertices, 32 triangles
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // The triangles of the mode's side, counted on the source.
        int expected = 0;
        for (const CORVAMeshTri& t : source.m_vTriangles) {
            const bool a = InSquare(source.m_vPoints[t.i0]), b = InSquare(source.m_vPoints[t.i1]),
                       c = InSquare(source.m_vPoints[t.i2]);
            expected += mode == 0 ? (!a && !b && !c) : (a && b && c);
        }
        CObjTriMesh mesh = source;
        EXPECT_EQ(CORVAEditFunc().CutMeshByViewPolygon(mesh, mode, Square(7.0f)), 0);   // height does not matter
        ASSERT_EQ(mesh.GetNumTriangles(), expected);
        EXPECT_GT(expected, 0);
        std::vector<int> used(mesh.m_vPoints.size(), 0);
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))];
                EXPECT_EQ(InSquare(p), mode == 1);
                used[static_cast<size_t>(t.Corner(k))] = 1;
            }
        for (int u : used)
            EXPECT_EQ(u, 1);   // no vertex left without a triangle
    }
    // Mode 1 keeps exactly the middle cell: its two triangles and four vertices.
    CObjTriMesh mesh = source;
    CORVAEditFunc().CutMeshByViewPolygon(mesh, 1, Square(0.0f));
    EXPECT_EQ(mesh.GetNumTriangles(), 2);
    EXPECT_EQ(mesh.GetNumPoints(), 4);
}

TEST_F(PolygonCutTest, OtherModesAndNoPolygonLeaveTheMesh)
{
    const CObjTriMesh source = orvena::test::MakeGrid(4, 4);
    for (int mode : {2, -1}) {
        CObjTriMesh mesh = source;
        CORVAEditFunc().CutMeshByViewPolygon(mesh, mode, Square(0.0f));
        EXPECT_EQ(mesh.GetNumTriangles(), 32) << mode;
        EXPECT_EQ(mesh.GetNumPoints(), 25) << mode;
    }
    CObjTriMesh mesh = source;
    CORVAEditFunc().CutMeshByViewPolygon(mesh, 0, CObjPtCloud());
    EXPECT_EQ(mesh.GetNumTriangles(), 32);
}

// Seen from the side (looking along -y), the square's x range cuts the grid
// into columns whatever the y of the vertices.
TEST_F(PolygonCutTest, ThePolygonIsReadInTheViewPlane)
{
    const float right[3] = {1, 0, 0}, up[3] = {0, 0, 1}, eye[3] = {0, -1, 0};
    ASSERT_TRUE(view.SetViewAxes(right, up, eye));
    CObjPtCloud polygon;
    for (const auto& xz : {std::pair{0.5f, -1.0f}, {2.5f, -1.0f}, {2.5f, 1.0f}, {0.5f, 1.0f}}) {
        CORVAPt p{};
        p.x = xz.first;
        p.y = 100.0f;
        p.z = xz.second;
        polygon.m_vPoints.push_back(p);
    }
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);
    CORVAEditFunc().CutMeshByViewPolygon(mesh, 1, polygon);
    // The columns x = 1 and 2 over the whole height: cells (1, 0) to (1, 3).
    EXPECT_EQ(mesh.GetNumTriangles(), 8);
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_TRUE(p.x == 1.0f || p.x == 2.0f);
}

// ---- the command --------------------------------------------------------------------------

using orvena::platform::DialogModel;

class PolygonCutCommandTest : public PolygonCutTest {
protected:
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }
    CObjTriMesh* AddGrid(const std::string& name)
    {
        auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
        mesh->SetName(name);
        mesh->SetDisplayMode(3);
        doc.AddObject(nullptr, mesh, 0);
        return mesh;
    }

    orvena::platform::testing::TestServices services;
};

// The mode of the dialog picks the side that stays; "Split" keeps both
// sides as two meshes. The other kinds stay, and Undo brings back the mesh.
TEST_F(PolygonCutCommandTest, EachModeReplacesTheMeshesByTheirCutsInOneUndoStep)
{
    struct Case {
        int mode;
        std::vector<int> triangles;   // of the results, in document order
    } cases[] = {
        {CCutObjDlg::ModeInside, {16}},     // those without a corner inside
        {CCutObjDlg::ModeOutside, {2}},     // the middle cell
        {CCutObjDlg::ModeSplit, {2, 16}},   // the inside part beside, then the outside part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CORVADoc local;
        CORVAAfxObject::ScopedOverride scope{&local, &view, nullptr};
        auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
        mesh->SetName("Jaw");
        mesh->SetDisplayMode(3);
        local.AddObject(nullptr, mesh, 0);
        auto* cloud = new CObjPtCloud(Square(0.0f));
        local.AddObject(nullptr, cloud, 0);
        services.ui.ExpectDialog(CCutObjDlg::IDD, [&c](DialogModel& m) {
            EXPECT_EQ(m.GetChoice(CCutObjDlg::IDC_INSIDE), CCutObjDlg::ModeInside);
            m.SetChoice(CCutObjDlg::IDC_INSIDE, c.mode);
            return true;
        });
        CORVAEditFunc().OnCutMeshesByPolygon({mesh, cloud}, Square(0.0f));
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(local.m_Undo.GetStepLabel(), "Cut");
        std::vector<int> triangles;
        bool cloudStays = false;
        for (CORVAObject* o = local.GetObjects().GetFirst(); o; o = o->GetNext()) {
            if (o == cloud) {
                cloudStays = true;
                continue;
            }
            EXPECT_NE(o, mesh);   // never kept beside its cut
            auto* cut = dynamic_cast<CObjTriMesh*>(o);
            ASSERT_NE(cut, nullptr);
            EXPECT_EQ(cut->GetStatus(), "Cut");
            EXPECT_EQ(cut->GetDisplayMode(), 3);
            triangles.push_back(cut->GetNumTriangles());
        }
        EXPECT_TRUE(cloudStays);
        EXPECT_EQ(cloud->GetNumPoints(), 4);
        EXPECT_EQ(triangles, c.triangles);
        local.m_Undo.Undo();
        std::vector<CORVAObject*> after;
        for (CORVAObject* o = local.GetObjects().GetFirst(); o; o = o->GetNext())
            after.push_back(o);
        std::sort(after.begin(), after.end());
        std::vector<CORVAObject*> before{mesh, cloud};
        std::sort(before.begin(), before.end());
        EXPECT_EQ(after, before);
        EXPECT_EQ(mesh->GetNumTriangles(), 32);
    }
}

// Cancel, and an answer without a mode, change nothing and begin no undo
// step; without a view plane or polygon points no dialog is shown.
TEST_F(PolygonCutCommandTest, CancelNoModeNoViewAndNoPolygonChangeNothing)
{
    CObjTriMesh* mesh = AddGrid("Jaw");
    doc.BeginUndoStep("Earlier");
    services.ui.ExpectDialog(CCutObjDlg::IDD, [](DialogModel&) { return false; });
    CORVAEditFunc().OnCutMeshesByPolygon({mesh}, Square(0.0f));
    services.ui.ExpectDialog(CCutObjDlg::IDD, [](DialogModel& m) {
        m.SetChoice(CCutObjDlg::IDC_INSIDE, -1);
        return true;
    });
    CORVAEditFunc().OnCutMeshesByPolygon({mesh}, Square(0.0f));
    CORVAEditFunc().OnCutMeshesByPolygon({mesh}, CObjPtCloud());
    {
        CORVAAfxObject::ScopedOverride noView{&doc, nullptr, nullptr};
        CORVAEditFunc().OnCutMeshesByPolygon({mesh}, Square(0.0f));
    }
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{mesh});
    EXPECT_EQ(mesh->GetNumTriangles(), 32);
    EXPECT_EQ(mesh->GetStatus(), "");
}

}   // namespace
