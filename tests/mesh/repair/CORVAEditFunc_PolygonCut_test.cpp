// Cutting meshes by a polygon in the plane of the active view.

#include <gtest/gtest.h>

#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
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

}   // namespace
