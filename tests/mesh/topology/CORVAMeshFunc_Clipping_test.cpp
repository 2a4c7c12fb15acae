/*
 * Checks how CORVAMeshFunc clips, trims, refines, intersects and extrudes triangle meshes and
 * marks curves on them, then how the clip command drives the cut from a dialog. The tests build
 * small shapes whose counts, areas and coordinates can be worked out by hand, run one operation
 * and compare the results, often through ValidOriented. Several pass an output that already holds
 * a tetrahedron, which shows whether a call left it alone or replaced it. Adjacency, normals and
 * the bounding box are stored in the mesh, so code that moves points by hand refreshes what it
 * needs before the call. The command tests run against a scripted user interface and a document
 * with undo.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

// With Origin this gives the plane z = 0, whose kept side is z >= 0.
const float Up[3] = {0.0f, 0.0f, 1.0f};
const float Origin[3] = {0.0f, 0.0f, 0.0f};

// Projects p - q onto n, so the result is positive on the side n points to. It is a true length
// only for a unit n: a normal of length 2 would double every value and upset the tolerances.
float SignedDistance(const CORVAPt& p, const float* q, const float* n)
{
    return (p.x - q[0]) * n[0] + (p.y - q[1]) * n[1] + (p.z - q[2]) * n[2];
}

// Asserts a valid, consistently oriented mesh without degenerate triangles.
::testing::AssertionResult ValidOriented(const CObjTriMesh& mesh)
{
    // Boundary edges are not part of the verdict, so an open mesh passes. Tests that care about
    // the rim count its edges or loops themselves.
    const MeshCheck check = CheckMesh(mesh);
    if (check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented &&
        check.unusedVertices == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << check.Describe();
}

// Returns the number of boundary loops. With `keep` the caller receives the clouds, replacing what
// the vector held, and must release them with DeleteAll; without it they are deleted here.
int BoundaryLoops(CObjTriMesh& mesh, std::vector<CObjPtCloud*>* keep = nullptr)
{
    std::vector<CObjPtCloud*> loops;
    CORVAMeshBoundaries boundaries;
    const int count = boundaries.GetBoundaryClouds(mesh, loops, -1);
    if (keep)
        *keep = loops;
    else
        DeleteAll(loops);
    return count;
}

// The cube of edge 2 about the origin.
CObjTriMesh CentredCube()
{
    CObjTriMesh cube = MakeCube(2.0f);
    for (CORVAPt& p : cube.m_vPoints) {
        p.x -= 1.0f;
        p.y -= 1.0f;
        p.z -= 1.0f;
    }
    // The points were moved directly, so the box has to be computed again to match them.
    cube.ComputeBoundingBox();
    return cube;
}

// ---- ClipWithPlane ------------------------------------------------------------------------

TEST(ClipWithPlane, CubeKeepsItsUpperHalfWithSharedCutPointsAndOneOpenRim)
{
    CObjTriMesh cube = CentredCube();
    // Tags of the kept triangles travel with them.
    for (CORVAMeshTri& t : cube.m_vTriangles)
        t.tag = 7;
    CORVAMeshFunc func;
    CObjTriMesh out;
    ASSERT_EQ(func.ClipWithPlane(cube, Origin, Up, out), 0);
    EXPECT_TRUE(ValidOriented(out));
    EXPECT_NE(cube.GetMeshEdges(), nullptr);   // the input got its adjacency

    // 4 top corners and 8 cut points: one on each vertical edge, one on each
    // side face's diagonal, each shared by the two triangles at that edge.
    EXPECT_EQ(out.GetNumPoints(), 12);
    int onPlane = 0;
    for (const CORVAPt& p : out.m_vPoints) {
        // Exact comparisons work here because the cut edges run from z = -1 to z = 1 and meet the
        // plane at their midpoint, which floats represent without rounding.
        EXPECT_GE(p.z, 0.0f);
        onPlane += p.z == 0.0f;
    }
    EXPECT_EQ(onPlane, 8);
    const MeshCheck check = CheckMesh(out);
    // Each of the four side faces has two triangles, and each of these leaves one segment on the
    // plane: 4 * 2 = 8 rim edges.
    EXPECT_EQ(check.boundaryEdges, 8);
    std::vector<CObjPtCloud*> loops;
    ASSERT_EQ(BoundaryLoops(out, &loops), 1);
    for (const CORVAPt& p : loops[0]->m_vPoints)
        EXPECT_EQ(p.z, 0.0f);
    DeleteAll(loops);
    // Top face (2 triangles, kept with their tags) and 4 sides of 3 triangles each.
    EXPECT_EQ(out.GetNumTriangles(), 14);
    int kept = 0;
    // Only the two uncut top triangles still carry 7. The twelve pieces on the sides do not
    // inherit the tag of the triangle they came from.
    for (const CORVAMeshTri& t : out.m_vTriangles)
        kept += t.tag == 7;
    EXPECT_EQ(kept, 2);
    // The top is 2 * 2 = 4, and each of the four sides keeps a strip 2 wide and 1 high, so the
    // area is 12.
    EXPECT_NEAR(orvena::objects::ComputeSurfaceArea(out), 4.0f + 4.0f * 2.0f, 1e-5f);
    EXPECT_NE(out.GetMeshEdges(), nullptr);
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_NEAR(std::sqrt(t.nx * t.nx + t.ny * t.ny + t.nz * t.nz), 1.0f, 1e-5f);
}

// Single triangles against the plane z = 0 with the normal +z.
struct TriangleCase {
    const char* name;
    V3 a, b, c;
    int points;      // in the output
    int triangles;   // in the output
    int cutPoints;   // new points on the plane
};

TEST(ClipWithPlane, SingleTrianglesTable)
{
    // The counts follow from the corners' heights. For the tip case the edges from (0, 0, 1) to
    // (1, 0, -1) and (0, 1, -1) meet the plane at (0.5, 0, 0) and (0, 0.5, 0): one kept corner and
    // two cut points make one triangle. With one corner below, two corners and two cut points make
    // a quad of two triangles. A corner at height 0 is reused rather than cut, so it adds no new
    // point.
    const TriangleCase cases[] = {
        {"lying in the plane stays", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, 1, 0},
        {"touching with a corner from above stays", {0, 0, 0}, {1, 0, 1}, {0, 1, 1}, 3, 1, 0},
        {"touching with a corner from below goes", {0, 0, 0}, {1, 0, -1}, {0, 1, -1}, 0, 0, 0},
        {"wholly below goes", {0, 0, -1}, {1, 0, -1}, {0, 1, -2}, 0, 0, 0},
        {"corner on the plane, the others opposite: one half", {0, 0, 0}, {1, 0, -1}, {0, 1, 1}, 3, 1, 1},
        {"same with the corners turned", {1, 0, -1}, {0, 1, 1}, {0, 0, 0}, 3, 1, 1},
        {"one corner above: its tip", {0, 0, 1}, {1, 0, -1}, {0, 1, -1}, 3, 1, 2},
        {"one corner below: a quad of two", {0, 0, -1}, {1, 0, 1}, {0, 1, 1}, 4, 2, 2},
        {"edge on the plane, rest above", {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, 3, 1, 0},
    };
    for (const TriangleCase& row : cases) {
        SCOPED_TRACE(row.name);
        CObjTriMesh mesh = MeshFrom({row.a, row.b, row.c}, {{0, 1, 2}});
        // Taken before the clip, as the reference that each output piece is compared with below.
        const float normal[3] = {mesh.m_vTriangles[0].nx, mesh.m_vTriangles[0].ny, mesh.m_vTriangles[0].nz};
        CORVAMeshFunc func;
        CObjTriMesh out;
        ASSERT_EQ(func.ClipWithPlane(mesh, Origin, Up, out), 0);
        EXPECT_EQ(out.GetNumPoints(), row.points);
        EXPECT_EQ(out.GetNumTriangles(), row.triangles);
        if (row.triangles > 0) {
            EXPECT_TRUE(ValidOriented(out));
        }
        int newPoints = 0;
        for (const CORVAPt& p : out.m_vPoints) {
            EXPECT_GE(p.z, 0.0f);
            // Kept corners must be bit-for-bit copies of the input, so a point that equals none of
            // the three corners is counted as a cut point.
            const bool isInput = (p.x == row.a.x && p.y == row.a.y && p.z == row.a.z) ||
                                 (p.x == row.b.x && p.y == row.b.y && p.z == row.b.z) ||
                                 (p.x == row.c.x && p.y == row.c.y && p.z == row.c.z);
            newPoints += !isInput;
        }
        EXPECT_EQ(newPoints, row.cutPoints);
        // Every piece keeps the orientation of the triangle it came from.
        for (const CORVAMeshTri& t : out.m_vTriangles)
            EXPECT_GT(t.nx * normal[0] + t.ny * normal[1] + t.nz * normal[2], 0.99f);
    }
}

TEST(ClipWithPlane, APlaneThroughVerticesCutsNoEdgeThere)
{
    // Vertices of the column x = 1 lie on the plane z = 0.
    CObjTriMesh grid = MakeGrid(2, 2);
    // Tilts the flat grid so that its columns x = 0, 1, 2 lie at heights -1, 0 and 1.
    for (CORVAPt& p : grid.m_vPoints)
        p.z = p.x - 1.0f;
    // The stored normals still describe the flat grid after the tilt, so they are computed again.
    grid.UpdateNormals(false);
    grid.ComputeBoundingBox();
    CORVAMeshFunc func;
    CObjTriMesh out;
    ASSERT_EQ(func.ClipWithPlane(grid, Origin, Up, out), 0);
    // Of the grid's 8 triangles, the 4 between x = 1 and x = 2 remain. Those between x = 0 and x =
    // 1 only touch the plane from below and go entirely.
    EXPECT_EQ(out.GetNumTriangles(), 4);
    ASSERT_EQ(out.GetNumPoints(), 6);
    // Only input vertices, in their order: columns x = 1 and x = 2.
    const int expected[6] = {1, 2, 4, 5, 7, 8};
    // Points are numbered row by row, three to a row, so columns 1 and 2 are 1, 2, then 4, 5, then
    // 7, 8. Exact equality shows that the vertices were copied and not interpolated.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out.m_vPoints[static_cast<size_t>(i)].x, grid.m_vPoints[static_cast<size_t>(expected[i])].x);
        EXPECT_EQ(out.m_vPoints[static_cast<size_t>(i)].y, grid.m_vPoints[static_cast<size_t>(expected[i])].y);
    }
    EXPECT_TRUE(ValidOriented(out));
}

TEST(ClipWithPlane, DeletionMarksAndBrokenMeshes)
{
    CObjTriMesh strip = MakeStrip(2);
    // A tag of -1 marks a triangle as deleted. The clip leaves it out, so three triangles remain.
    strip.m_vTriangles[1].tag = -1;
    CORVAMeshFunc func;
    CObjTriMesh out;
    ASSERT_EQ(func.ClipWithPlane(strip, Origin, Up, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 3);

    // Corner 5 does not exist among three points. The call reports -1 and the tetrahedron in the
    // output survives.
    CObjTriMesh broken = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 5}});
    CObjTriMesh untouched = MakeTetrahedron();
    EXPECT_EQ(func.ClipWithPlane(broken, Origin, Up, untouched), -1);
    EXPECT_EQ(untouched.GetNumTriangles(), 4);

    // An empty input is not a failure: the call returns 0 and clears the output, so the
    // tetrahedron left from the failed call is gone.
    CObjTriMesh empty;
    EXPECT_EQ(func.ClipWithPlane(empty, Origin, Up, untouched), 0);
    EXPECT_EQ(untouched.GetNumTriangles(), 0);
    EXPECT_EQ(untouched.GetNumPoints(), 0);
}

TEST(ClipWithPlane, ClosedSphereStaysOrientedWithOneRimOnAnyThreadCount)
{
    CObjTriMesh sphere = MakeSphere(24, 40, 5.0f);
    const float q[3] = {0.3f, -0.2f, 0.7f};
    float n[3] = {0.3f, 0.2f, 0.9f};
    // The normal is made unit so that SignedDistance yields real distances and the 1e-5 tolerances
    // below mean what they say.
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& v : n)
        v /= len;
    CObjTriMesh results[2];
    const int threads[2] = {1, 16};
    for (int r = 0; r < 2; ++r) {
        // The same cut runs once with 1 thread and once with 16. Each run gets a fresh copy
        // because ClipWithPlane stores adjacency in its input.
        orvena::objects::SetMeshLoopThreadOverride(threads[r]);
        CObjTriMesh copy = sphere;
        CORVAMeshFunc func;
        ASSERT_EQ(func.ClipWithPlane(copy, q, n, results[r]), 0);
    }
    // The override outlasts the loop, so it is set back to 0 once both runs are done.
    orvena::objects::SetMeshLoopThreadOverride(0);
    CObjTriMesh& out = results[0];
    EXPECT_TRUE(ValidOriented(out));
    std::vector<CObjPtCloud*> loops;
    ASSERT_EQ(BoundaryLoops(out, &loops), 1);
    for (const CORVAPt& p : loops[0]->m_vPoints)
        EXPECT_NEAR(SignedDistance(p, q, n), 0.0f, 1e-5f);
    DeleteAll(loops);
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_GE(SignedDistance(p, q, n), -1e-5f);
    // The rim closed by a fan about its centroid gives a closed, oriented
    // solid: the cut kept the orientation everywhere.
    {
        CObjTriMesh closed = out;
        std::vector<CObjPtCloud*> rim;
        ASSERT_EQ(BoundaryLoops(closed, &rim), 1);
        std::vector<int32_t> ring;
        CORVAPt centre;
        for (const CORVAPt& p : rim[0]->m_vPoints) {
            // A boundary point's tag packs its place in the mesh as 3 * triangle + corner. A tag
            // of 14 means triangle 4, corner 2, and gives back the vertex index needed to build
            // the fan.
            ring.push_back(closed.m_vTriangles[static_cast<size_t>(p.tag / 3)].Corner(p.tag % 3));
            // Each point adds its share of the average, so the sum is already the centroid when
            // the loop ends.
            centre.x += p.x / static_cast<float>(rim[0]->GetNumPoints());
            centre.y += p.y / static_cast<float>(rim[0]->GetNumPoints());
            centre.z += p.z / static_cast<float>(rim[0]->GetNumPoints());
        }
        DeleteAll(rim);
        // The index is read before the push, when the point count equals the position the centre
        // is about to take.
        const int32_t c = closed.GetNumPoints();
        closed.m_vPoints.push_back(centre);
        // Each fan triangle runs its rim edge from the next vertex back to the current one,
        // against the direction of the loop. The two triangles at that edge then traverse it in
        // opposite directions, which a consistent orientation requires. The modulo joins the last
        // vertex to the first.
        for (size_t i = 0; i < ring.size(); ++i)
            closed.m_vTriangles.emplace_back(c, ring[(i + 1) % ring.size()], ring[i]);
        const MeshCheck check = CheckMesh(closed);
        EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
    }
    // The comparison is exact, order included: the thread count may not change the numbering of
    // points or triangles, nor the last bit of a coordinate.
    ASSERT_EQ(results[1].GetNumPoints(), out.GetNumPoints());
    ASSERT_EQ(results[1].GetNumTriangles(), out.GetNumTriangles());
    for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
        EXPECT_EQ(results[1].m_vPoints[i].x, out.m_vPoints[i].x);
        EXPECT_EQ(results[1].m_vPoints[i].y, out.m_vPoints[i].y);
        EXPECT_EQ(results[1].m_vPoints[i].z, out.m_vPoints[i].z);
    }
    for (size_t t = 0; t < out.m_vTriangles.size(); ++t) {
        EXPECT_EQ(results[1].m_vTriangles[t].i0, out.m_vTriangles[t].i0);
        EXPECT_EQ(results[1].m_vTriangles[t].i1, out.m_vTriangles[t].i1);
        EXPECT_EQ(results[1].m_vTriangles[t].i2, out.m_vTriangles[t].i2);
    }
}

TEST(ClipWithPlane, InPlaceGivesTheSameMesh)
{
    CObjTriMesh sphere = MakeSphere(10, 16, 2.0f);
    // Copied before the first call, so both runs start from the same mesh.
    CObjTriMesh copy = sphere;
    const float q[3] = {0.0f, 0.0f, 0.4f};
    CORVAMeshFunc func;
    CObjTriMesh out;
    ASSERT_EQ(func.ClipWithPlane(sphere, q, Up, out), 0);
    // Input and output are the same object here, so the result must not depend on reading the
    // input after the output has been written.
    ASSERT_EQ(func.ClipWithPlane(copy, q, Up, copy), 0);
    ASSERT_EQ(copy.GetNumTriangles(), out.GetNumTriangles());
    ASSERT_EQ(copy.GetNumPoints(), out.GetNumPoints());
    for (size_t t = 0; t < out.m_vTriangles.size(); ++t)
        EXPECT_EQ(copy.m_vTriangles[t].i1, out.m_vTriangles[t].i1);
    EXPECT_TRUE(ValidOriented(copy));
}

// ---- RemoveTrianglesBelowPlane --------------------------------------------------------------

TEST(RemoveTrianglesBelowPlane, ACornerOnThePlaneRemovesTheTriangle)
{
    // Columns x = 0, 1, 2, 3 at distances -1, 0, 1, 2 from the plane z = 0.
    CObjTriMesh grid = MakeGrid(3, 1);
    for (CORVAPt& p : grid.m_vPoints) {
        // The plane is z = 0, so column x = 1 lies exactly on it.
        p.z = p.x - 1.0f;
        // A value the operation would not write here, so any change to the input's tags shows up
        // below.
        p.tag = 99;
    }
    grid.ComputeBoundingBox();
    CORVAMeshFunc func;
    CObjTriMesh out;
    // Unlike ClipWithPlane this cuts nothing: a triangle stays only if all its corners are
    // strictly above the plane. Of the 6 triangles just the 2 between x = 2 and x = 3 qualify.
    ASSERT_EQ(func.RemoveTrianglesBelowPlane(grid, Origin, Up, out), 0);
    ASSERT_EQ(out.GetNumTriangles(), 2);
    ASSERT_EQ(out.GetNumPoints(), 4);
    // The points name their input indices: (2, 0), (3, 0), (2, 1), (3, 1).
    const int expected[4] = {2, 3, 6, 7};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out.m_vPoints[static_cast<size_t>(i)].tag, expected[i]);
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_EQ(t.tag, 0);
    EXPECT_TRUE(ValidOriented(out));
    // The input keeps its tags.
    for (const CORVAPt& p : grid.m_vPoints)
        EXPECT_EQ(p.tag, 99);

    // ClipWithPlane keeps this same triangle, which touches the plane with one corner from above;
    // here it goes. The call also works in place, and an empty result still returns 0.
    CObjTriMesh single = MeshFrom({{0, 0, 0}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}});
    ASSERT_EQ(func.RemoveTrianglesBelowPlane(single, Origin, Up, single), 0);
    EXPECT_EQ(single.GetNumTriangles(), 0);
}

// ---- point insertion ------------------------------------------------------------------------

TEST(InsertPointsIntoMesh, TwoPointsInOneTriangleGiveFiveTaggedWithIt)
{
    // Triangle 1 of a two-triangle square takes both points; triangle 0 stays.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{0, 1, 2}, {0, 2, 3}});
    mesh.m_vTriangles[0].tag = 5;
    mesh.m_vTriangles[1].tag = 6;
    // Builds the adjacency beforehand, so that the null check after the insertion proves it was
    // discarded.
    mesh.EnsureMeshEdges();
    CObjPtCloud cloud;
    CORVAPt p;
    // The tag names the triangle that takes the point. p is reused, so the second point carries 1
    // as well.
    p.x = 1.0f, p.y = 2.5f, p.tag = 1;
    cloud.AddPoint(p);
    p.x = 0.5f, p.y = 3.0f;   // in the piece (v3, v0, first point)
    cloud.AddPoint(p);
    p.tag = 7;   // names no triangle: passed over
    cloud.AddPoint(p);

    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    func.InsertPointsIntoMesh(mesh, cloud);
    // Each insertion replaces one triangle by three, a gain of two. Triangle 1 becomes 3 pieces,
    // then 5, and with triangle 0 that makes 6.
    ASSERT_EQ(mesh.GetNumTriangles(), 6);
    ASSERT_EQ(mesh.GetNumPoints(), 6);
    // Triangle 0 keeps its own tag and its place, while the pieces carry 1, the index of the
    // triangle they split, and not its former tag 6.
    EXPECT_EQ(mesh.m_vTriangles[0].tag, 5);
    EXPECT_EQ(mesh.m_vTriangles[0].i0, 0);
    for (int t = 1; t < 6; ++t)
        EXPECT_EQ(mesh.m_vTriangles[static_cast<size_t>(t)].tag, 1);
    // Adjacency and average edge length described the mesh before the split, so both are reset; -1
    // stands for a length not computed.
    EXPECT_EQ(mesh.GetMeshEdges(), nullptr);
    EXPECT_EQ(mesh.m_fAverageEdgeLength, -1.0f);
    // The log counts all 3 points in the cloud, including the one passed over, although only 2
    // were inserted.
    EXPECT_TRUE(log.Contains("Subdivision with 3 points: 4->6 pts, 2->6 tris"));

    // The pieces tile the split triangle: same area, all facing +z, and
    // both new points are corners.
    mesh.UpdateNormals(false);
    EXPECT_TRUE(ValidOriented(mesh));
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        EXPECT_GT(t.nz, 0.99f);
    EXPECT_NEAR(orvena::objects::ComputeSurfaceArea(mesh), 16.0f, 1e-4f);
    EXPECT_EQ(mesh.m_vPoints[4].x, 1.0f);
    EXPECT_EQ(mesh.m_vPoints[5].x, 0.5f);
    EXPECT_EQ(mesh.m_vPoints[5].nz, 1.0f);   // the normal of the triangle it split
}

TEST(InsertProjectedPointsIntoMesh, HitsAreInsertedAndMissesIgnored)
{
    CObjTriMesh grid = MakeGrid(2, 2);
    CObjPtCloud cloud;
    CORVAPt p;
    p.x = 0.3f, p.y = 0.6f, p.z = 5.0f;
    cloud.AddPoint(p);
    p.x = 7.0f;   // beside the grid
    cloud.AddPoint(p);
    p.x = 1.4f, p.y = 1.2f, p.z = -3.0f;   // below: the ray starts far behind
    cloud.AddPoint(p);
    const float down[3] = {0.0f, 0.0f, -1.0f};
    CORVAMeshFunc func;
    CObjTriMesh out;
    ASSERT_EQ(func.InsertProjectedPointsIntoMesh(grid, down, cloud, out), 0);
    // Two of the three points hit. Each adds one point and a net two triangles, giving 9 + 2
    // points and 8 + 4 triangles.
    EXPECT_EQ(out.GetNumPoints(), grid.GetNumPoints() + 2);
    EXPECT_EQ(out.GetNumTriangles(), grid.GetNumTriangles() + 4);
    // The grid has points 0 to 8, so index 9 is the first hit, moved along the ray from z = 5 down
    // to the surface.
    EXPECT_NEAR(out.m_vPoints[9].x, 0.3f, 1e-6f);
    EXPECT_NEAR(out.m_vPoints[9].z, 0.0f, 1e-6f);
    out.UpdateNormals(false);
    EXPECT_TRUE(ValidOriented(out));

    // When no point hits at all the call fails with -1 and does not write the output, whereas
    // single misses among hits are ignored.
    CObjPtCloud misses;
    p.x = 9.0f;
    misses.AddPoint(p);
    CObjTriMesh untouched = MakeTetrahedron();
    EXPECT_EQ(func.InsertProjectedPointsIntoMesh(grid, down, misses, untouched), -1);
    EXPECT_EQ(untouched.GetNumTriangles(), 4);
}

TEST(IsOrientedAlong, SignOfTheTurnSeenAgainstTheDirection)
{
    // The expected answers match the sign of (a - o) x (b - o) along the direction: 1, then -1
    // with the arms swapped, -1 with the direction reversed, and 0 for equal arms. Zero counts as
    // not oriented.
    const float a[3] = {1, 0, 0}, o[3] = {0, 0, 0}, b[3] = {0, 1, 0};
    const float down[3] = {0, 0, -1};
    CORVAMeshFunc func;
    EXPECT_TRUE(func.IsOrientedAlong(a, o, b, Up));
    EXPECT_FALSE(func.IsOrientedAlong(b, o, a, Up));
    EXPECT_FALSE(func.IsOrientedAlong(a, o, b, down));
    EXPECT_FALSE(func.IsOrientedAlong(a, o, a, Up));
}

// ---- IntersectMeshes ------------------------------------------------------------------------

// The cube moved by offset, its points numbered after `skip` unused ones so
// that no vertex index matches the first cube's.
CObjTriMesh ShiftedCube(float offset, int skip)
{
    CObjTriMesh cube = MakeCube(1.0f);
    CObjTriMesh out;
    for (int i = 0; i < skip; ++i)
        out.m_vPoints.emplace_back();
    for (CORVAPt p : cube.m_vPoints) {
        p.x += offset;
        p.y += offset;
        p.z += offset;
        out.m_vPoints.push_back(p);
    }
    for (CORVAMeshTri t : cube.m_vTriangles) {
        // The points were pushed after `skip` placeholders, so each index has to move up by the
        // same amount.
        t.i0 += skip;
        t.i1 += skip;
        t.i2 += skip;
        out.m_vTriangles.push_back(t);
    }
    // The mesh was assembled by hand, so its normals and box must be computed before it is used.
    // IntersectMeshes rejects meshes whose boxes are apart.
    out.UpdateNormals(false);
    out.ComputeBoundingBox();
    return out;
}

TEST(IntersectMeshes, BoxesApartReturnZeroWithoutTouchingEither)
{
    CObjTriMesh a = MakeCube(1.0f);
    CObjTriMesh b = ShiftedCube(3.0f, 0);
    // A marker value: the tags of b must still be 4 afterwards.
    for (CORVAMeshTri& t : b.m_vTriangles)
        t.tag = 4;
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjPtCloud cloud;
    EXPECT_EQ(func.IntersectMeshes(a, b, &cloud), 0);
    EXPECT_EQ(func.IntersectMeshes(a, b, nullptr), 0);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
    // No adjacency, no search grid and no log entry: disjoint boxes, here 0 to 1 against 3 to 4,
    // end the call before any of that is prepared.
    EXPECT_EQ(a.GetMeshEdges(), nullptr);
    EXPECT_EQ(b.m_pMeshGrid, nullptr);
    for (const CORVAMeshTri& t : b.m_vTriangles)
        EXPECT_EQ(t.tag, 4);
    EXPECT_FALSE(log.Contains("Intersection"));
}

TEST(IntersectMeshes, OverlappingCubesCrossAndACopyDoesNot)
{
    CObjTriMesh a = MakeCube(1.0f);
    CObjTriMesh b = ShiftedCube(0.5f, 8);
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjPtCloud cloud;
    const int count = func.IntersectMeshes(a, b, &cloud);
    // At least the three edges into the corner (1, 1, 1) cross the faces of b.
    EXPECT_GE(count, 3);
    EXPECT_EQ(count, cloud.GetNumPoints());
    // The cubes span 0 to 1 and 0.5 to 1.5, so every crossing must lie in their common part, 0.5
    // to 1 on each axis.
    for (const CORVAPt& p : cloud.m_vPoints) {
        EXPECT_GE(std::min({p.x, p.y, p.z}), 0.5f - 1e-6f);
        EXPECT_LE(std::max({p.x, p.y, p.z}), 1.0f + 1e-6f);
    }
    EXPECT_TRUE(log.Contains("Intersection"));
    for (const CORVAMeshTri& t : b.m_vTriangles)
        EXPECT_EQ(t.tag, 0);
    // Without a cloud the result is a plain yes, 1, and not the number of crossings.
    EXPECT_EQ(func.IntersectMeshes(a, b, nullptr), 1);
    EXPECT_TRUE(log.Contains("Found intersection"));

    CObjTriMesh copy = a;
    // The two boxes coincide, so they cannot settle the question. The 0 shows that coincident
    // faces do not count as crossing.
    copy.ComputeBoundingBox();
    EXPECT_EQ(func.IntersectMeshes(a, copy, nullptr), 0);

    // Corner 3 is out of range for three points. Either argument can be the broken one, with or
    // without a cloud, and the call returns -1.
    CObjTriMesh broken = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}});
    EXPECT_EQ(func.IntersectMeshes(broken, a, &cloud), -1);
    EXPECT_EQ(func.IntersectMeshes(a, broken, nullptr), -1);
}

// ---- ExtrudeBorderToZ ----------------------------------------------------------------------

TEST(ExtrudeBorderToZ, SquareOfTwoTrianglesGetsEightPointsAndEightTriangles)
{
    CObjTriMesh square = MakeGrid(1, 1);
    square.EnsureMeshEdges();
    CORVAMeshFunc func;
    ASSERT_EQ(func.ExtrudeBorderToZ(square, -2.0f), 0);
    // Each of the 4 border edges gets its own wall of 2 new points and 2 triangles. Neighbouring
    // walls do not share their bottom points, which would give 4 instead of 8.
    EXPECT_EQ(square.GetNumPoints(), 4 + 8);
    EXPECT_EQ(square.GetNumTriangles(), 2 + 8);
    EXPECT_EQ(square.GetMeshEdges(), nullptr);
    for (size_t i = 4; i < square.m_vPoints.size(); ++i)
        EXPECT_EQ(square.m_vPoints[i].z, -2.0f);
    float lo[3], hi[3];
    // Nothing recomputes the box in between, so it must already include the walls.
    square.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    EXPECT_EQ(lo[2], -2.0f);
    // Each wall triangle runs the border edge against its triangle.
    const MeshCheck check = CheckMesh(square);
    EXPECT_TRUE(check.oriented) << check.Describe();

    // A closed mesh has no border to extrude, which is reported as -1 with the mesh unchanged.
    CObjTriMesh cube = MakeCube(1.0f);
    EXPECT_EQ(func.ExtrudeBorderToZ(cube, 0.0f), -1);
    EXPECT_EQ(cube.GetNumPoints(), 8);
}

// ---- curve display by sections ---------------------------------------------------------------

// n points on the circle of radius r about the z axis at height z, normals outwards.
CObjPtCloud Ring(int n, float r, float z)
{
    CObjPtCloud ring;
    for (int i = 0; i < n; ++i) {
        // Steps of a full turn over n, so the last point does not repeat the first. With n = 8
        // they are 45 degrees apart and end at 315.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        CORVAPt p;
        p.x = r * std::cos(a);
        p.y = r * std::sin(a);
        p.z = z;
        p.nx = std::cos(a);
        p.ny = std::sin(a);
        ring.AddPoint(p);
    }
    return ring;
}

TEST(TraceCurveBySections, MarksTheShortWayBetweenConsecutivePoints)
{
    // Between two latitude rings: a plane through ring vertices would only
    // touch the band below it, which the grid query leaves out.
    CObjTriMesh sphere = MakeSphere(16, 48, 5.0f);
    // The ring's radius sqrt(25 - z * z), about 4.991 here, places its points on the sphere of
    // radius 5 at height z.
    const float z = 0.3f;
    CObjPtCloud ring = Ring(8, std::sqrt(25.0f - z * z), z);
    CORVAView view;
    CORVAMeshFunc func;
    func.m_pView = &view;
    CObjTriMesh untouched = MakeTetrahedron();
    ASSERT_EQ(func.TraceCurveBySections(sphere, untouched, ring), 0);
    EXPECT_EQ(untouched.GetNumTriangles(), 4);
    const auto& markers = view.GetMarkerPoints();
    // Each eighth of the equator crosses 48 / 8 = 6 longitudes, so a few
    // section points lie between consecutive ring points.
    EXPECT_GE(markers.size(), 8u);
    for (const auto& m : markers) {
        EXPECT_EQ(m.pointSize, 5.0f);
        EXPECT_EQ(m.colour, CORVAView::GetPaletteColor(2));
        EXPECT_NEAR(m.position[2], z, 1e-5f);
        // The mesh facets lie slightly inside the sphere (48 steps around alone give about 0.01),
        // and the ring's own radius is just under 5, hence the coarse tolerance.
        EXPECT_NEAR(std::hypot(m.position[0], m.position[1]), 5.0f, 0.1f);
    }

    // This variant does write its output: the tetrahedron is replaced by a mesh without triangles,
    // whereas TraceCurveBySections left its mesh argument alone.
    CObjTriMesh out = MakeTetrahedron();
    ASSERT_EQ(func.TraceCurveOnMeshBySections(sphere, out, ring), 0);
    EXPECT_EQ(out.GetNumTriangles(), 0);
}

TEST(TraceCurveBySections, EqualConsecutivePointsFail)
{
    CObjTriMesh sphere = MakeSphere(8, 16, 5.0f);
    CObjPtCloud ring = Ring(6, 5.0f, 0.0f);
    // Two equal neighbours span no direction, so no section can be laid through them.
    ring.m_vPoints[3] = ring.m_vPoints[2];
    CORVAMeshFunc func;
    CObjTriMesh untouched;
    EXPECT_EQ(func.TraceCurveBySections(sphere, untouched, ring), -1);
    CObjTriMesh out = MakeTetrahedron();
    EXPECT_EQ(func.TraceCurveOnMeshBySections(sphere, out, ring), -1);
    // On failure the output still holds the tetrahedron.
    EXPECT_EQ(out.GetNumTriangles(), 4);

    // A ring beside the mesh: its planes cut nothing, nothing is shown.
    CObjPtCloud far = Ring(6, 5.0f, 0.0f);
    for (CORVAPt& p : far.m_vPoints)
        p.z += 100.0f;
    EXPECT_EQ(func.TraceCurveBySections(sphere, untouched, far), 0);
}

// ---- the command ----------------------------------------------------------------------------

class ClipCommandTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after doc because it takes its address. Members are destroyed in reverse order, so
    // the override ends before the document does.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(ClipCommandTest, ClipsEachMeshInOneUndoStepThatUndoes)
{
    // The document holds this raw pointer from AddObject on; the test never deletes it.
    auto* mesh = new CObjTriMesh(CentredCube());
    mesh->SetName("Model");
    mesh->SetDisplayMode(dispWireframe);
    doc.AddObject(nullptr, mesh, 0);
    // The handler runs when the command opens the dialog, so it is registered first. It checks the
    // proposed values, edits them, and returns true for OK.
    services.ui.ExpectDialog(dlg::ClipMeshTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Clip Mesh");
        EXPECT_EQ(m.GetFloat(dlg::ClipMeshCenterX), 0.0);
        EXPECT_EQ(m.GetFloat(dlg::ClipMeshCenterZ), 0.0);
        EXPECT_EQ(m.GetFloat(dlg::ClipMeshNormalX), 0.0);
        EXPECT_EQ(m.GetFloat(dlg::ClipMeshNormalZ), 1.0);
        // A long normal is made unit: the cut stays at z = 0.5.
        m.SetFloat(dlg::ClipMeshCenterZ, 0.5);
        m.SetFloat(dlg::ClipMeshNormalZ, 4.0);
        return true;
    });
    CORVAMeshFunc func;
    func.ClipMeshCommand({mesh});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    ASSERT_NE(result, nullptr);
    // Name and display mode are carried over from the source to the clipped object, while the
    // status is set by the command.
    EXPECT_EQ(result->GetName(), "Model");
    EXPECT_EQ(result->GetStatus(), "Clipped");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    EXPECT_TRUE(ValidOriented(*result));
    for (const CORVAPt& p : result->m_vPoints)
        EXPECT_GE(p.z, 0.5f);
    EXPECT_EQ(services.status.Texts(0).front(), "Clipping Mesh...");
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Clip Mesh");

    // Undo brings back the very same object with its 12 triangles, so the command puts a new
    // object in the document and does not alter the original.
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
    EXPECT_EQ(mesh->GetNumTriangles(), 12);
}

TEST_F(ClipCommandTest, CancelAndAZeroNormalLeaveTheDocumentAndTheLastUndoStep)
{
    auto* mesh = new CObjTriMesh(CentredCube());
    doc.AddObject(nullptr, mesh, 0);
    // A step with a known label: had the command opened its own step before giving up, the label
    // would no longer read "Earlier".
    doc.m_Undo.BeginStep("Earlier");
    // Dialogs are answered in the order registered. The first command is cancelled; the second is
    // accepted, but clearing Z in the default normal (0, 0, 1) leaves a zero vector, which defines
    // no plane.
    services.ui.ExpectDialog(dlg::ClipMeshTemplate, [](orvena::platform::DialogModel&) { return false; });
    services.ui.ExpectDialog(dlg::ClipMeshTemplate, [](orvena::platform::DialogModel& m) {
        m.SetFloat(dlg::ClipMeshNormalZ, 0.0);
        return true;
    });
    CORVAMeshFunc func;
    func.ClipMeshCommand({mesh});
    func.ClipMeshCommand({mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
    EXPECT_EQ(mesh->GetNumTriangles(), 12);
    // The status line returns to "Ready" on the abandoned paths too.
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
}

TEST_F(ClipCommandTest, AFailedMeshIsNamedAndStays)
{
    // Corner 4 does not exist among three points, so the clip of this mesh fails.
    auto* broken = new CObjTriMesh(MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 4}}));
    broken->SetName("Broken");
    doc.AddObject(nullptr, broken, 0);
    services.ui.ExpectDialog(dlg::ClipMeshTemplate, [](orvena::platform::DialogModel&) { return true; });
    // The message must contain the object's name, so that a user clipping several meshes knows
    // which one failed.
    services.ui.ExpectMessage("Error clipping Object Broken");
    CORVAMeshFunc func;
    func.ClipMeshCommand({broken});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), broken);
}

}   // namespace
