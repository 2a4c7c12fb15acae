// The further filter variants of CORVAMeshSharpening: the filter and the
// vertex update on listed or used vertices, the inpainting of marked
// normals and the gathering helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// The normal filter weighs a neighbour by dot product minus cos(angle). With cos(Pi) = -1 this is
// not negative for unit normals, so neighbours facing any way count.
constexpr float Pi = 3.14159265f;

// The vertex update renumbers and drops points, so an index stored beforehand is the only link
// from an output point back to its input point.
void NumberByColour(CObjTriMesh& mesh)
{
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        mesh.m_vPoints[i].colour = static_cast<uint32_t>(i);
}

TEST(UpdateListedVertices, MovesTheListedVerticesOnly)
{
    // A false withList hands over a null list, which differs from an empty one: null lets the
    // whole mesh move, empty moves nothing.
    struct Case {
        bool withList;
        std::vector<int32_t> list;
    };
    CObjTriMesh base = MakeNoisySphere(12, 16, 5.0f, 0.3f, 4);
    NumberByColour(base);
    const int nV = base.GetNumPoints();
    // The last list mixes two valid indices with one past the end and a negative one, which must
    // be skipped without failing the call.
    for (const Case& c : {Case{true, {}}, Case{false, {}}, Case{true, {3, 40, nV + 5, -2}}}) {
        CObjTriMesh mesh = base;
        CORVAMeshSharpening sharp;
        // The target normals have to be there first, because the vertex update moves points to fit
        // them.
        ASSERT_EQ(sharp.FilterFaceNormals(mesh, Pi, 5), 0);
        ASSERT_EQ(sharp.UpdateListedVertices(mesh, 5, -1.0f, c.withList ? &c.list : nullptr), 0);
        ASSERT_EQ(mesh.GetNumPoints(), nV);
        std::set<uint32_t> moved;
        for (const CORVAPt& p : mesh.m_vPoints) {
            const CORVAPt& q = base.m_vPoints[p.colour];
            if (p.x != q.x || p.y != q.y || p.z != q.z)
                moved.insert(p.colour);
        }
        if (!c.withList) {
            EXPECT_GT(static_cast<int>(moved.size()), nV / 2);
        } else {
            std::set<uint32_t> listed;
            for (int32_t v : c.list)
                if (v >= 0 && v < nV)
                    listed.insert(static_cast<uint32_t>(v));
            // Comparing the sets works both ways: vertices 3 and 40 have to move, and no other
            // may.
            EXPECT_EQ(moved, listed);
        }
    }
}

TEST(FilterMeshOnVertices, FiltersTheListedVerticesAndFinishesTheResult)
{
    CObjTriMesh sphere = MakeNoisySphere(12, 16, 5.0f, 0.3f, 2);
    NumberByColour(sphere);
    const std::vector<int32_t> list = {1, 2, 3};
    CORVAMeshSharpening sharp;
    CObjTriMesh out;
    ASSERT_EQ(sharp.FilterMeshOnVertices(sphere, &list, Pi, 5, 5, out), 0);
    int moved = 0;
    for (const CORVAPt& p : out.m_vPoints) {
        const CORVAPt& q = sphere.m_vPoints[p.colour];
        const bool same = p.x == q.x && p.y == q.y && p.z == q.z;
        if (p.colour > 3) {
            EXPECT_TRUE(same);
        }
        moved += !same;
    }
    EXPECT_GT(moved, 0);
    EXPECT_NE(out.GetMeshEdges(), nullptr);
    EXPECT_TRUE(CheckMesh(out).closed);
}

// A flat grid with a bump: the vertices within 1.6 of the centre raised,
// their triangles tagged 1 and given scrambled normals.
CObjTriMesh BumpedGrid()
{
    CObjTriMesh grid = MakeGrid(10, 10);
    // On the unit grid this raises nine vertices: the centre, four at distance 1 and four at about
    // 1.41. The next ones are 2 away.
    for (CORVAPt& p : grid.m_vPoints)
        if (std::hypot(p.x - 5.0f, p.y - 5.0f) < 1.6f)
            p.z = 0.5f;
    grid.UpdateNormals(false);
    // The scrambling has to follow UpdateNormals, which would overwrite it. One raised corner is
    // enough for a tag, so the sloping rim is included.
    for (CORVAMeshTri& tri : grid.m_vTriangles) {
        bool raised = false;
        for (int k = 0; k < 3; ++k)
            raised = raised || grid.m_vPoints[static_cast<size_t>(tri.Corner(k))].z != 0.0f;
        tri.tag = raised ? 1 : 0;
        if (raised) {
            // This is a unit vector at right angles to +z, so a leftover cannot pass for the
            // expected result.
            tri.nx = 0.6f;
            tri.ny = -0.8f;
            tri.nz = 0.0f;
        }
    }
    return grid;
}

TEST(InpaintMarkedNormals, FillsTheMarkedRegionFromItsRimAndLeavesTheRest)
{
    CObjTriMesh grid = BumpedGrid();
    std::vector<uint8_t> marked;
    for (const CORVAMeshTri& tri : grid.m_vTriangles)
        marked.push_back(tri.tag == 1);
    // Triangles with three raised corners touch marked triangles only, so a single step from the
    // unmarked surroundings cannot reach them and the fill has to work inwards.
    ASSERT_GT(std::count(marked.begin(), marked.end(), 1), 12);
    CORVAMeshSharpening sharp;
    ASSERT_EQ(sharp.InpaintMarkedNormals(grid), 0);
    // The call clears the tags, so the flags are where the marking can still be read afterwards.
    EXPECT_EQ(sharp.m_faceFlags, marked);
    for (const CORVAMeshTri& tri : grid.m_vTriangles) {
        EXPECT_EQ(tri.tag, 0);
        EXPECT_NEAR(tri.nz, 1.0f, 1e-6f);
    }
    // Nothing marked: nothing changes.
    CObjTriMesh plain = BumpedGrid();
    for (CORVAMeshTri& tri : plain.m_vTriangles)
        tri.tag = 0;
    const CObjTriMesh before = plain;
    ASSERT_EQ(sharp.InpaintMarkedNormals(plain), 0);
    // The raised triangles still hold their scrambled normals here, so an unwanted recomputation
    // would show up.
    for (size_t t = 0; t < plain.m_vTriangles.size(); ++t)
        EXPECT_EQ(plain.m_vTriangles[t].nx, before.m_vTriangles[t].nx);
    // Everything marked: no triangle has resolved surroundings, and each
    // gets the zero normal.
    CObjTriMesh all = BumpedGrid();
    for (CORVAMeshTri& tri : all.m_vTriangles)
        tri.tag = 1;
    ASSERT_EQ(sharp.InpaintMarkedNormals(all), 0);
    for (const CORVAMeshTri& tri : all.m_vTriangles)
        EXPECT_TRUE(tri.nx == 0.0f && tri.ny == 0.0f && tri.nz == 0.0f);
}

TEST(RepairMarkedNormals, FlattensAMarkedBump)
{
    CObjTriMesh grid = BumpedGrid();
    CORVAMeshSharpening sharp;
    CObjTriMesh out;
    ASSERT_EQ(sharp.RepairMarkedNormals(grid, 60, out), 0);
    // The absolute height counts, so a vertex pushed below the plane fails as well as one left
    // above it. The bound is half the bump.
    float highest = 0.0f;
    for (const CORVAPt& p : out.m_vPoints)
        highest = std::max(highest, std::fabs(p.z));
    EXPECT_LT(highest, 0.25f);
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(out.GetNumTriangles(), grid.GetNumTriangles());
}

TEST(UpdateMeshVertices, MovesTheUsedVerticesAndDropsTheOthers)
{
    CObjTriMesh sphere = MakeNoisySphere(10, 12, 5.0f, 0.3f, 6);
    CORVAPt stray;
    stray.x = 50.0f;
    sphere.m_vPoints.push_back(stray);
    const int used = sphere.GetNumPoints() - 1;
    CORVAMeshSharpening sharp;
    ASSERT_EQ(sharp.FilterFaceNormals(sphere, Pi, 5), 0);
    ASSERT_EQ(sharp.UpdateMeshVertices(sphere, 3), 0);
    EXPECT_EQ(sphere.GetNumPoints(), used);
    for (const CORVAPt& p : sphere.m_vPoints)
        EXPECT_EQ(p.tag, 1);
}

TEST(GatherVertexRingAndRadius, CollectTheTrianglesAroundACornerOrAPoint)
{
    CObjTriMesh grid = MakeGrid(6, 6);
    orvena::mesh::EnsureAdjacency(grid);
    CORVAMeshSharpening sharp;
    // The triangles within 0.5 of inner vertex (3, 3) are those around it.
    const float point[3] = {3.0f, 3.0f, 0.0f};
    std::vector<int32_t> near;
    // The triangles around (3, 3) touch the point at distance 0 and the next ones start at about
    // 0.71, half a square's diagonal, so 0.5 separates them.
    sharp.GatherTrianglesInRadius(grid, point, 0.5f, near);
    std::vector<CORVAMeshTri*> around;
    grid.GetMeshEdges()->GetVertexTriangles(3 * 7 + 3, around);
    std::set<int32_t> want;
    for (const CORVAMeshTri* tri : around)
        want.insert(grid.GetTriangleIndex(tri));
    EXPECT_EQ(std::set<int32_t>(near.begin(), near.end()), want);
    EXPECT_EQ(near.size(), want.size());
    // The ring of a triangle: itself and every triangle sharing a corner,
    // each once, appended after what the list held.
    std::vector<int32_t> ring = {-7};
    // With two triangles per square and six squares per row this is index 28, in square (2, 2),
    // whose corners are all inner vertices.
    sharp.GatherVertexRing(grid, 2 * (2 * 6 + 2), ring);
    EXPECT_EQ(ring.front(), -7);
    const std::set<int32_t> distinct(ring.begin() + 1, ring.end());
    EXPECT_EQ(distinct.size(), ring.size() - 1);
    // Three corners with six triangles each give 18. The triangle itself is counted twice too
    // often and its three edge neighbours once too often, which leaves 18 - 2 - 3 = 13.
    EXPECT_EQ(distinct.size(), 13u);   // a grid triangle touches 12 others
}

}   // namespace
