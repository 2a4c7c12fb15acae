#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

float Distance(const CORVAPt& a, const float* b)
{
    return std::sqrt((a.x - b[0]) * (a.x - b[0]) + (a.y - b[1]) * (a.y - b[1]) + (a.z - b[2]) * (a.z - b[2]));
}

std::vector<int32_t> TriangleTags(const CObjTriMesh& mesh)
{
    std::vector<int32_t> tags;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        tags.push_back(t.tag);
    return tags;
}

// Two closed tetrahedra touching only in vertex 0.
CObjTriMesh TouchingTetrahedra()
{
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                    {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {0, 5, 4}, {0, 4, 6}, {0, 6, 5}, {4, 5, 6}});
}

// ---- collapsed triangles --------------------------------------------------------------

TEST(RemoveCollapsedTriangles, DropsRepeatedIndicesOnlyAndKeepsEarlierDeletionMarks)
{
    LogCapture log;
    // Triangle 1 names vertex 1 twice; triangle 2 has three distinct
    // vertices at one position; triangle 3 was tagged -1 by someone else.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {2, 2, 2}},
                                {{0, 1, 2}, {1, 1, 6}, {3, 4, 5}, {0, 2, 1}});
    mesh.m_vTriangles[0].tag = 7;
    mesh.m_vTriangles[3].tag = -1;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh out;
    EXPECT_EQ(func.RemoveCollapsedTriangles(mesh, out), 1);
    EXPECT_EQ(out.GetNumTriangles(), 3);
    EXPECT_EQ(out.GetNumPoints(), 6);   // vertex 6 was used by the collapsed triangle only
    EXPECT_EQ(TriangleTags(out), (std::vector<int32_t>{7, 0, -1}));
    EXPECT_EQ(TriangleTags(mesh), (std::vector<int32_t>{7, 0, 0, -1}));   // input restored
    EXPECT_TRUE(log.Contains("CSVC, 1 degenerated triangles: "));

    // In place.
    EXPECT_EQ(func.RemoveCollapsedTriangles(mesh, mesh), 1);
    EXPECT_EQ(mesh.GetNumTriangles(), 3);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        EXPECT_FALSE(t.i0 == t.i1 || t.i1 == t.i2 || t.i0 == t.i2);
}

TEST(RemoveCollapsedTriangles, ManyThreadsParkAndRestoreTheTagsAsOne)
{
    // A sphere with every seventh triangle collapsed, every fifth tagged -1
    // beforehand and the others tagged by index.
    CObjTriMesh mesh = MakeSphere(12, 16);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[t];
        tri.tag = t % 5 == 0 ? -1 : static_cast<int32_t>(t);
        if (t % 7 == 0)
            tri.i1 = tri.i0;
    }
    CORVAMeshFunc func;
    CObjTriMesh one, many, inPlaceOne = mesh, inPlaceMany = mesh;
    orvena::objects::SetMeshLoopThreadOverride(1);
    const int removedOne = func.RemoveCollapsedTriangles(mesh, one);
    EXPECT_EQ(func.RemoveCollapsedTriangles(inPlaceOne, inPlaceOne), removedOne);
    orvena::objects::SetMeshLoopThreadOverride(4);
    const int removedMany = func.RemoveCollapsedTriangles(mesh, many);
    EXPECT_EQ(func.RemoveCollapsedTriangles(inPlaceMany, inPlaceMany), removedOne);
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_GT(removedOne, 0);
    EXPECT_EQ(removedMany, removedOne);
    EXPECT_EQ(TriangleTags(many), TriangleTags(one));
    EXPECT_EQ(TriangleTags(inPlaceMany), TriangleTags(inPlaceOne));
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        EXPECT_EQ(mesh.m_vTriangles[t].tag, t % 5 == 0 ? -1 : static_cast<int32_t>(t));
}

TEST(RemoveCollapsedTriangles, EmptyAndInvalidMeshes)
{
    CORVAMeshFunc func;
    CObjTriMesh empty, out = MakeTetrahedron();
    EXPECT_EQ(func.RemoveCollapsedTriangles(empty, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 4);   // untouched
    CObjTriMesh broken = MakeTetrahedron();
    broken.m_vTriangles[1].i2 = 40;
    EXPECT_EQ(func.RemoveCollapsedTriangles(broken, out), -1);
    EXPECT_EQ(func.ClearSingleVertexConnections(broken, out), -1);
    EXPECT_EQ(func.RemoveSmallParts(broken, out, 5.0f), -1);
    std::vector<int32_t> counts{3};
    func.LabelParts(broken, counts);
    EXPECT_TRUE(counts.empty());
}

// ---- single vertex connections ---------------------------------------------------------

TEST(ClearSingleVertexConnections, SplitsTheSecondFanOffTowardsItsFirstTriangle)
{
    LogCapture log;
    CObjTriMesh mesh = TouchingTetrahedra();
    ASSERT_FALSE(CheckMesh(mesh).vertexManifold);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh out;
    ASSERT_EQ(func.ClearSingleVertexConnections(mesh, out), 0);
    ASSERT_EQ(out.GetNumPoints(), 8);
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.vertexManifold) << check.Describe();
    EXPECT_TRUE(check.closed);
    // The first tetrahedron keeps vertex 0, the second uses the new vertex 7.
    for (int t = 0; t < 3; ++t)
        EXPECT_GE(out.m_vTriangles[t].CornerSlot(0), 0);
    for (int t = 4; t < 7; ++t) {
        EXPECT_LT(out.m_vTriangles[t].CornerSlot(0), 0);
        EXPECT_GE(out.m_vTriangles[t].CornerSlot(7), 0);
    }
    float centroid[3];
    mesh.GetTriangleCenter(4, centroid);   // the second fan's first triangle
    const float origin[3] = {0, 0, 0};
    EXPECT_NEAR(Distance(out.m_vPoints[7], origin), 0.001893f, 1e-7f);
    EXPECT_NEAR(Distance(out.m_vPoints[7], centroid) + 0.001893f, Distance(out.m_vPoints[0], centroid), 1e-6f);
    EXPECT_EQ(out.GetMeshEdges(), nullptr);   // stale tables dropped
    EXPECT_TRUE(log.Contains("1 SVC points, inserting 1 points\n"));
}

TEST(ClearSingleVertexConnections, ThreeFansGetTwoVerticesInFanOrder)
{
    // Three separate fans of two triangles around vertex 0, in the plane.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0},
                                 {1, 0, 0},
                                 {1, 1, 0},
                                 {0, 1, 0},
                                 {-1, 0.2f, 0},
                                 {-1, -0.8f, 0},
                                 {-0.2f, -1, 0},
                                 {0.5f, -1, 0},
                                 {1, -1, 0},
                                 {1, -0.5f, 0}},
                                {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 6}, {0, 7, 8}, {0, 8, 9}});
    CORVAMeshFunc func;
    CObjTriMesh out;
    ASSERT_EQ(func.ClearSingleVertexConnections(mesh, out), 0);
    ASSERT_EQ(out.GetNumPoints(), 12);
    EXPECT_EQ(out.m_vTriangles[0].i0, 0);
    EXPECT_EQ(out.m_vTriangles[1].i0, 0);
    EXPECT_EQ(out.m_vTriangles[2].i0, 10);
    EXPECT_EQ(out.m_vTriangles[3].i0, 10);
    EXPECT_EQ(out.m_vTriangles[4].i0, 11);
    EXPECT_EQ(out.m_vTriangles[5].i0, 11);
    EXPECT_LT(out.m_vPoints[10].x, 0.0f);   // towards the fan at -x
    EXPECT_LT(out.m_vPoints[11].y, 0.0f);   // towards the fan at -y
}

TEST(ClearSingleVertexConnections, InconsistentNeighboursStartANewFanAndTinyFansGetTheMidpoint)
{
    // Two triangles share edge 0-1 running the same way: not one fan at 0.
    // The second triangle is so small that its centroid is nearer than the offset.
    const float s = 0.001f;
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {0, -s, 0}}, {{0, 1, 2}, {0, 1, 3}});
    CORVAMeshFunc func;
    CObjTriMesh out;
    ASSERT_EQ(func.ClearSingleVertexConnections(mesh, out), 0);
    // Vertex 0 and vertex 1 each get a copy for the second triangle.
    ASSERT_EQ(out.GetNumPoints(), 6);
    float c[3];
    mesh.GetTriangleCenter(1, c);
    EXPECT_FLOAT_EQ(out.m_vPoints[4].x, 0.5f * c[0]);
    EXPECT_FLOAT_EQ(out.m_vPoints[4].y, 0.5f * c[1]);
    EXPECT_EQ(out.m_vTriangles[1].i0, 4);
    EXPECT_EQ(out.m_vTriangles[1].i1, 5);
}

TEST(ClearSingleVertexConnections, ManifoldMeshesAreCopiedUnchanged)
{
    CORVAMeshFunc func;
    CObjTriMesh sphere = MakeSphere(6, 8), out;
    ASSERT_EQ(func.ClearSingleVertexConnections(sphere, out), 0);
    EXPECT_EQ(out.GetNumPoints(), sphere.GetNumPoints());
    for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t)
        EXPECT_EQ(out.m_vTriangles[t].i1, sphere.m_vTriangles[t].i1);
    // In place, with a collapsed triangle to drop first.
    CObjTriMesh bowTie = MakeBowTieFan(3);
    bowTie.m_vTriangles.emplace_back(1, 1, 2);
    ASSERT_EQ(func.ClearSingleVertexConnections(bowTie, bowTie), 0);
    EXPECT_EQ(bowTie.GetNumTriangles(), 6);
    EXPECT_EQ(bowTie.GetNumPoints(), 10);
    EXPECT_TRUE(CheckMesh(bowTie).vertexManifold);
}

TEST(ClearSingleVertexConnections, ManyThreadsSplitTheSameVerticesAsOne)
{
    // A sphere and, beside it, ten touching tetrahedra and ten bow ties: the
    // threads' search must hand every split vertex, and only those, to the
    // numbering pass in vertex order.
    CObjTriMesh mesh = MakeSphere(20, 30);
    for (int i = 0; i < 10; ++i)
        for (CObjTriMesh part : {TouchingTetrahedra(), MakeBowTieFan(3 + i % 3)}) {
            for (CORVAPt& p : part.m_vPoints)
                p.x += 5.0f + 3.0f * static_cast<float>(i);
            mesh.AppendMesh(part);
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    ASSERT_FALSE(CheckMesh(mesh).vertexManifold);
    CObjTriMesh one, many;
    CORVAMeshFunc func;
    orvena::objects::SetMeshLoopThreadOverride(1);
    ASSERT_EQ(func.ClearSingleVertexConnections(mesh, one), 0);
    orvena::objects::SetMeshLoopThreadOverride(8);
    ASSERT_EQ(func.ClearSingleVertexConnections(mesh, many), 0);
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(one.GetNumPoints(), mesh.GetNumPoints() + 20);
    EXPECT_TRUE(CheckMesh(many).vertexManifold);
    ASSERT_EQ(many.GetNumPoints(), one.GetNumPoints());
    ASSERT_EQ(many.GetNumTriangles(), one.GetNumTriangles());
    for (size_t v = 0; v < one.m_vPoints.size(); ++v) {
        const CORVAPt &a = one.m_vPoints[v], &b = many.m_vPoints[v];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << v;
    }
    for (size_t t = 0; t < one.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &a = one.m_vTriangles[t], &b = many.m_vTriangles[t];
        EXPECT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << "triangle " << t;
    }
}

// ---- parts ------------------------------------------------------------------------------

// Two grids side by side (x offset 1000), the first with (ax+1)(ay+1)
// vertices, the second with (bx+1)(by+1).
CObjTriMesh TwoGrids(int ax, int ay, int bx, int by)
{
    CObjTriMesh a = MakeGrid(ax, ay), b = MakeGrid(bx, by);
    for (CORVAPt& p : b.m_vPoints)
        p.x += 1000.0f;
    a.AppendMesh(b);
    a.ComputeBoundingBox();
    return a;
}

TEST(LabelParts, PartsTouchingInOneVertexAreTwoAndTheVertexCountsOnce)
{
    CObjTriMesh mesh = TouchingTetrahedra();
    mesh.m_vPoints[0].tag = 42;
    CORVAMeshFunc func;
    std::vector<int32_t> counts;
    func.LabelParts(mesh, counts);
    EXPECT_EQ(counts, (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(TriangleTags(mesh), (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(mesh.m_vPoints[0].tag, 42);

    CObjTriMesh empty;
    func.LabelParts(empty, counts);
    EXPECT_TRUE(counts.empty());
}

// Parts in a mesh large enough for the team (a sphere, a grid, a second
// sphere touching the first in its vertex 0): the labels follow the parts'
// lowest triangles, and the shared vertex counts once, for the part of its
// lowest triangle.
TEST(LabelParts, ManyThreadsGiveTheOneThreadLabelsAndCounts)
{
    CObjTriMesh mesh = MakeSphere(40, 60);
    CObjTriMesh grid = MakeGrid(30, 30);
    for (CORVAPt& p : grid.m_vPoints)
        p.x += 10.0f;
    mesh.AppendMesh(grid);
    // A second sphere whose first triangle takes the first sphere's vertex 0
    // as its corner: the two spheres touch in that vertex.
    CObjTriMesh second = MakeSphere(30, 40);
    const int32_t base = mesh.GetNumPoints();
    mesh.AppendMesh(second);
    for (size_t t = static_cast<size_t>(mesh.GetNumTriangles() - second.GetNumTriangles());
         t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            if (mesh.m_vTriangles[t].Corner(k) == base)
                mesh.m_vTriangles[t].SetCorner(k, 0);
    mesh.ComputeBoundingBox();
    ASSERT_GT(mesh.GetNumTriangles(), 4 * CObjTriMesh::ParallelThreshold);
    std::vector<int32_t> counts[3], tags[3];
    const int threads[3] = {1, 3, 16};
    for (int r = 0; r < 3; ++r) {
        orvena::objects::SetMeshLoopThreadOverride(threads[r]);
        CObjTriMesh copy = mesh;
        copy.m_vPoints[5].tag = 7;
        CORVAMeshFunc func;
        func.LabelParts(copy, counts[r]);
        tags[r] = TriangleTags(copy);
        EXPECT_EQ(copy.m_vPoints[5].tag, 7) << threads[r];
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    ASSERT_EQ(counts[0].size(), 3u);
    // The shared vertex counts for the first sphere, and the second sphere's
    // own copy of it is named by no triangle.
    EXPECT_EQ(counts[0][0], MakeSphere(40, 60).GetNumPoints());
    EXPECT_EQ(counts[0][1], 31 * 31);
    EXPECT_EQ(counts[0][2], second.GetNumPoints() - 1);
    for (int r = 1; r < 3; ++r) {
        EXPECT_EQ(counts[r], counts[0]) << threads[r];
        EXPECT_EQ(tags[r], tags[0]) << threads[r];
    }
}

TEST(RemoveSmallParts, MinimumOfMinusOneKeepsTheLargestParts)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh mesh = TwoGrids(24, 19, 19, 14);   // 500 and 300 vertices
    CObjTriMesh out;
    ASSERT_EQ(func.RemoveSmallParts(mesh, out, -1.0f), 0);
    EXPECT_EQ(out.GetNumPoints(), 500);
    EXPECT_EQ(out.GetNumTriangles(), 2 * 24 * 19);
    EXPECT_TRUE(log.Contains("Splitting: deleted 1 parts\n"));
    float b[6];
    out.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[1], 24.0f);

    CObjTriMesh equal = TwoGrids(9, 9, 9, 9);
    ASSERT_EQ(func.RemoveSmallParts(equal, equal, -1.0f), 0);   // in place
    EXPECT_EQ(equal.GetNumPoints(), 200);
}

TEST(RemoveSmallParts, APartOfExactlyTheMinimumStays)
{
    CORVAMeshFunc func;
    CObjTriMesh mesh = TwoGrids(36, 26, 39, 24);   // 999 and 1000 vertices
    CObjTriMesh out;
    ASSERT_EQ(func.RemoveSmallParts(mesh, out, 1000.0f), 0);
    EXPECT_EQ(out.GetNumPoints(), 1000);
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_EQ(t.tag, 0);
    CObjTriMesh none;
    ASSERT_EQ(func.RemoveSmallParts(mesh, none, 2000.0f), 0);
    EXPECT_EQ(none.GetNumTriangles(), 0);
}

// ---- repair chain ------------------------------------------------------------------------

// The icosphere of radius 10 with vertex 0 pulled through the centre to 1.3
// times its distance on the other side: its fan crosses the far wall. The
// sphere has no wall thinner than the diameter.
CObjTriMesh PulledThroughIcosphere(int level)
{
    CObjTriMesh mesh = MakeIcosphere(level, 10.0f);
    CORVAPt& v = mesh.m_vPoints[0];
    v.x *= -1.3f;
    v.y *= -1.3f;
    v.z *= -1.3f;
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// A torus of ten segments round and four round the tube (radii 2 and 0.5),
// its vertex 10 pulled through the tube to the mirror point across the
// tube's centre line.
CObjTriMesh PulledThroughTorus()
{
    CObjTriMesh mesh = MakeTorus(10, 4);
    CORVAPt& v = mesh.m_vPoints[10];
    const float radial = std::sqrt(v.x * v.x + v.y * v.y);
    const float centre[3] = {2.0f * v.x / radial, 2.0f * v.y / radial, 0.0f};
    v.x = 2.0f * centre[0] - v.x;
    v.y = 2.0f * centre[1] - v.y;
    v.z = 2.0f * centre[2] - v.z;
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

::testing::AssertionResult SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return ::testing::AssertionFailure() << a.GetNumPoints() << "/" << a.GetNumTriangles() << " against "
                                             << b.GetNumPoints() << "/" << b.GetNumTriangles();
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.nx != q.nx || p.ny != q.ny || p.nz != q.nz || p.tag != q.tag)
            return ::testing::AssertionFailure() << "vertex " << i << " differs";
    }
    for (size_t i = 0; i < a.m_vTriangles.size(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2 || s.tag != t.tag)
            return ::testing::AssertionFailure() << "triangle " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

TEST(RepairChain, MeshesWithoutCrossingsOrThinWallsComeBackAsExactCopies)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float depth;
        bool inPlace;
    };
    // Tags that a copy made from the scratch mesh would not carry over.
    auto tagged = [](CObjTriMesh mesh) {
        for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i)
            mesh.m_vTriangles[i].tag = static_cast<int32_t>(7 * i % 5);
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
            mesh.m_vPoints[i].tag = static_cast<int32_t>(i % 3) + 2;
        return mesh;
    };
    Case cases[] = {
        {"icosphere", tagged(MakeIcosphere(2, 5.0f)), 0.75f, false},
        // The walls are 0.2 apart, thicker than the 0.15 probe.
        {"thin plate, shorter probe", tagged(MakeThinPlate(12, 5, 0.2f)), 0.15f, false},
        {"icosphere in place", tagged(MakeIcosphere(2, 5.0f)), 0.75f, true},
        {"no triangles", CObjTriMesh(), 0.75f, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjTriMesh before = c.mesh;
        CORVAMeshFunc func;
        CObjTriMesh copy;
        CObjTriMesh& out = c.inPlace ? c.mesh : copy;
        ASSERT_EQ(func.RepairMesh(c.mesh, out, c.depth, 7.0f, 10), 0);
        EXPECT_TRUE(SameMesh(out, before));
        EXPECT_TRUE(SameMesh(c.mesh, before));
    }
}

TEST(RepairChain, RemovesSelfIntersectionsAndThinWalls)
{
    {
        SCOPED_TRACE("self-intersecting sphere");
        CObjTriMesh mesh = PulledThroughIcosphere(3);
        CORVAMeshFunc func;
        ASSERT_GT(func.FindSelfIntersections(mesh, nullptr), 0);
        const CObjTriMesh before = mesh;
        CObjTriMesh out;
        ASSERT_EQ(func.RepairMesh(mesh, out, 0.75f, 7.0f, 100), 0);
        EXPECT_TRUE(SameMesh(mesh, before));
        const MeshCheck check = CheckMesh(out);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented)
            << check.Describe();
        EXPECT_EQ(check.boundaryEdges, 0) << check.Describe();
        out.ComputeBoundingBox();
        EXPECT_EQ(func.FindSelfIntersections(out, nullptr), 0);
        // The pulled vertex is gone and the rest keeps the sphere's shape.
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 10.0f, 1.5f);
    }
    {
        // Walls 0.2 apart under the 0.75 probe: the lower sheet goes and
        // the upper one keeps only the triangles away from it.
        SCOPED_TRACE("thin plate");
        CObjTriMesh mesh = MakeThinPlate(12, 5, 0.2f);
        CORVAMeshFunc func;
        CObjTriMesh out;
        ASSERT_EQ(func.RepairMesh(mesh, out, 0.75f, 7.0f, 10), 0);
        ASSERT_GT(out.GetNumTriangles(), 0);
        EXPECT_LT(out.GetNumTriangles(), 2 * 12 * 12);
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_NEAR(p.z, 0.2f, 1e-6f);
        const MeshCheck check = CheckMesh(out);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.unusedVertices == 0)
            << check.Describe();
    }
}

// The holes the repair leaves open. On the pulled-through torus the crossing
// removal reaches round the tube, and the fill of what is left finds no patch
// that keeps every edge at two triangles: one hole stays open, in place or
// not, and the result has that border. Where the torus goes as a small part,
// or the repair closes everything, none is counted.
TEST(RepairChain, CountsTheHolesTheRepairLeavesOpen)
{
    struct Row {
        const char* name;
        CObjTriMesh mesh;
        float depth, holeArea;
        int partSize;
        bool inPlace;
        int open;
    };
    Row rows[] = {
        {"torus, the patch refused", PulledThroughTorus(), 0.3f, 0.0f, 0, false, 1},
        {"torus, the patch refused, in place", PulledThroughTorus(), 0.3f, 0.0f, 0, true, 1},
        {"torus dropped as a small part", PulledThroughTorus(), 0.75f, 7.0f, 1000, false, 0},
        {"sphere repaired closed", PulledThroughIcosphere(3), 0.75f, 7.0f, 100, false, 0},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GT(CORVAMeshFunc().FindSelfIntersections(row.mesh, nullptr), 0);
        CObjTriMesh copy;
        CObjTriMesh& out = row.inPlace ? row.mesh : copy;
        int open = -1;
        ASSERT_EQ(CORVAMeshFunc().RepairMesh(row.mesh, out, row.depth, row.holeArea, row.partSize, &open), 0);
        EXPECT_EQ(open, row.open);
        const MeshCheck check = CheckMesh(out);
        EXPECT_EQ(check.boundaryEdges > 0, row.open > 0) << check.Describe();
        EXPECT_TRUE(check.edgeManifold) << check.Describe();
    }
}

TEST(RepairChain, AMeshWithACornerOutsideItsPointsLeavesTheOutputAlone)
{
    CObjTriMesh mesh = MakeTetrahedron();
    mesh.m_vTriangles[0].i1 = 99;
    CObjTriMesh out = MakeCube();
    CORVAMeshFunc func;
    EXPECT_EQ(func.RepairMesh(mesh, out, 0.75f, 7.0f, 1000), -1);
    EXPECT_TRUE(SameMesh(out, MakeCube()));
}

// ---- commands ---------------------------------------------------------------------------

class PartsCommandTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(PartsCommandTest, ClearSingleVertexConnectionsReplacesEachMesh)
{
    auto* mesh = new CObjTriMesh(TouchingTetrahedra());
    mesh->SetName("Scan");
    doc.AddObject(nullptr, mesh, 0);
    CORVAMeshFunc func;
    func.ClearSingleVertexConnectionsCommand({mesh});
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetStatus(), "Cleaned");
    EXPECT_EQ(result->GetNumPoints(), 8);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Processing...", "Ready"}));
    // One undo step: the new mesh out, the source back.
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Clear Single Vertex Connections");
    EXPECT_EQ(doc.m_Undo.GetCreatedIds(), std::vector<int>{result->GetId()});
    ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0], mesh);
}

TEST_F(PartsCommandTest, RemoveSmallPartsAsksAndKeepsTheSourceWhenTold)
{
    auto* mesh = new CObjTriMesh(TwoGrids(24, 19, 19, 14));
    mesh->SetDisplayMode(dispWireframe);
    doc.AddObject(nullptr, mesh, 0);
    CORVAMeshFunc func;
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Remove Small Parts");
        EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 1000.0);
        m.Field(dlg::SingleParamValue).number = 400.0;
        m.Field(dlg::SingleParamKeepOldData).flag = true;
        return true;
    });
    func.RemoveSmallPartsCommand({mesh});
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetNumPoints(), 500);
    EXPECT_EQ(result->GetStatus(), "Filtered");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);

    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    func.RemoveSmallPartsCommand({mesh});
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
