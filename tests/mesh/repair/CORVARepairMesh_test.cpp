#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

CObjTriMesh WithTriangle(CObjTriMesh mesh, std::vector<std::array<float, 3>> corners)
{
    const int n = mesh.GetNumPoints();
    for (const auto& c : corners) {
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        p.z = c[2];
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.emplace_back(n, n + 1, n + 2);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// An icosphere with the listed vertices pushed through to the far side, so
// that their fans cross the sphere.
CObjTriMesh CrossedIcosphere(int subdivisions, std::initializer_list<int> pushed)
{
    CObjTriMesh mesh = MakeIcosphere(subdivisions, 10.0f);
    for (const int v : pushed) {
        mesh.m_vPoints[static_cast<size_t>(v)].x *= -1.3f;
        mesh.m_vPoints[static_cast<size_t>(v)].y *= -1.3f;
        mesh.m_vPoints[static_cast<size_t>(v)].z *= -1.3f;
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// The same positions and corners, bit for bit.
void ExpectSameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints());
    ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles());
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << "vertex " << i;
    }
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &p = a.m_vTriangles[t], &q = b.m_vTriangles[t];
        ASSERT_TRUE(p.i0 == q.i0 && p.i1 == q.i1 && p.i2 == q.i2) << "triangle " << t;
    }
}

// Triangle 0 of the tetrahedron twice more: three at the same corners.
CObjTriMesh TripledTriangle()
{
    CObjTriMesh mesh = MakeTetrahedron();
    mesh.m_vTriangles.push_back(mesh.m_vTriangles[0]);
    mesh.m_vTriangles.push_back(mesh.m_vTriangles[0]);
    return mesh;
}

// Two triangles on one edge, the second folded back 169 degrees over the first.
CObjTriMesh Fold()
{
    CObjTriMesh mesh = MakeStrip(1);
    mesh.m_vPoints.clear();
    mesh.m_vTriangles.clear();
    for (const auto& c : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 1, 0.2f}}) {
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        p.z = c[2];
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(1, 0, 3);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(RepairMeshChecks, EachCheckCountsItsDefect)
{
    struct Row {
        int check;
        std::function<CObjTriMesh()> make;
        int count;   // -1: at least one
        int listed;
    };
    const Row rows[] = {
        {1,
         [] {
             return WithTriangle(MakeGrid(2, 2), {{5, 5, 0}, {5, 5, 0}, {6, 5, 0}});
         },
         1, 1},
        {2, TripledTriangle, 2, 2},
        {3, MakeThreeTrianglesOnOneEdge, 1, 3},
        {4, [] { return MakeSpikeGrid(8, 3.0f); }, 1, 6},
        {5, [] { return MakeOverlappingCubes(); }, -1, -1},
        {6,
         [] {
             return WithTriangle(MakeGrid(4, 4), {{10, 0, 0}, {11, 0, 0}, {10, 1, 0}});
         },
         1, 1},
        {7, [] { return MakeGridWithHole(10, 10, 3, 3, 2, 2); }, 1, 0},
        {8, Fold, 2, 4},
    };
    for (const Row& row : rows) {
        CObjTriMesh mesh = row.make();
        CORVARepairMesh repair;
        int flags[CORVARepairMesh::NumChecks] = {};
        flags[row.check - 1] = 1;
        std::vector<int32_t> display;
        // Spikes over 100 degrees: the spike's tip (about 142), not its ring (about 72).
        repair.AnalyseMesh(mesh, flags, 1.0f, 10.0f, 100.0f, display);
        if (row.count < 0) {
            EXPECT_GT(flags[row.check - 1], 0) << row.check;
        } else {
            EXPECT_EQ(flags[row.check - 1], row.count) << row.check;
        }
        if (row.listed >= 0) {
            EXPECT_EQ(static_cast<int>(display.size()), row.listed) << row.check;
        }
        // Flags not asked for stay as they were; a clean cube reports nothing.
        for (int other = 1; other <= CORVARepairMesh::NumChecks; ++other)
            if (other != row.check) {
                EXPECT_EQ(flags[other - 1], 0) << row.check;
            }
        CObjTriMesh cube = MakeNoisyCube(4, 10.0f, 0.0f);
        int clean[CORVARepairMesh::NumChecks] = {};
        clean[row.check - 1] = 1;
        repair.AnalyseMesh(cube, clean, 1.0f, 10.0f, 100.0f, display);
        EXPECT_EQ(clean[row.check - 1], 0) << row.check;
    }
}

TEST(RepairMeshChecks, SpikeAnglesOfHalfATurnFindNothing)
{
    CObjTriMesh mesh = MakeSpikeGrid(8, 3.0f);
    CORVARepairMesh repair;
    repair.m_pMesh = &mesh;
    std::vector<int32_t> list;
    EXPECT_EQ(repair.CheckSpikes(list, 3.1415927f), 0);
    EXPECT_GT(repair.CheckSpikes(list, 0.0f), 1);
}

TEST(RepairMesh, SpikesAndSelfIntersectionsAreCutOutAndFilled)
{
    struct Row {
        const char* name;
        float pull;   // radial factor of the moved vertex
        int flag;     // the check that finds it
    };
    const Row rows[] = {{"spike", 1.6f, 4}, {"through the other side", -1.3f, 5}};
    for (const Row& row : rows) {
        CObjTriMesh mesh = MakeIcosphere(3, 10.0f);
        CORVAPt& v = mesh.m_vPoints[0];
        v.x *= row.pull;
        v.y *= row.pull;
        v.z *= row.pull;
        mesh.UpdateNormals();
        mesh.ComputeBoundingBox();
        CORVARepairMesh repair;
        int flags[CORVARepairMesh::NumChecks] = {};
        flags[row.flag - 1] = 1;
        std::vector<int32_t> display;
        repair.AnalyseMesh(mesh, flags, 1.0f, 10.0f, 60.0f, display);
        ASSERT_GT(flags[row.flag - 1], 0) << row.name;
        int on[CORVARepairMesh::NumChecks] = {};
        on[3] = on[4] = on[5] = on[6] = 1;
        repair.RepairMesh(on, 1.0f, 10.0f, 60.0f);
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_EQ(check.boundaryEdges, 0) << row.name << ": " << check.Describe();
        EXPECT_TRUE(check.edgeManifold && check.noDegenerate) << row.name << ": " << check.Describe();
        for (const CORVAPt& p : mesh.m_vPoints)
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 10.0f, 1.5f) << row.name;
        mesh.ComputeBoundingBox();
        CORVAMeshFunc func;
        EXPECT_EQ(func.FindSelfIntersections(mesh, nullptr), 0) << row.name;
    }
}

TEST(RepairMesh, RemoveSelfIntersectionsReportsTheDeletedCountAndCopiesACleanMesh)
{
    CObjTriMesh clean = MakeIcosphere(2, 5.0f), copy;
    CORVARepairMesh repair;
    int deleted = -1;
    EXPECT_EQ(repair.RemoveSelfIntersections(clean, copy, 100, &deleted), 0);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(copy.GetNumTriangles(), clean.GetNumTriangles());

    CObjTriMesh crossed = CrossedIcosphere(3, {0});
    EXPECT_EQ(repair.RemoveSelfIntersections(crossed, crossed, 100, &deleted), 0);
    EXPECT_GT(deleted, 0);
    EXPECT_EQ(CheckMesh(crossed).boundaryEdges, 0) << CheckMesh(crossed).Describe();
}

// The variant for callers that take the output only after a removal copies
// nothing into it from a clean mesh, and on a crossed mesh gives what
// RemoveSelfIntersections gives, bit for bit.
TEST(RepairMesh, RemoveSelfIntersectionsIfAnyLeavesTheOutputOfACleanMeshAlone)
{
    CObjTriMesh clean = MakeIcosphere(2, 5.0f);
    CObjTriMesh untouched = MakeIcosphere(1, 1.0f);
    const int before = untouched.GetNumTriangles();
    CORVARepairMesh repair;
    EXPECT_EQ(repair.RemoveSelfIntersectionsIfAny(clean, untouched, 100), 0);
    EXPECT_EQ(untouched.GetNumTriangles(), before);
    CObjTriMesh empty;
    EXPECT_EQ(repair.RemoveSelfIntersectionsIfAny(clean, empty, 100), 0);
    EXPECT_EQ(empty.GetNumTriangles(), 0);

    CObjTriMesh first = CrossedIcosphere(3, {0}), second = first, byCopy, byVariant;
    int deleted = 0;
    EXPECT_EQ(CORVARepairMesh().RemoveSelfIntersections(first, byCopy, 100, &deleted), 0);
    EXPECT_GT(deleted, 0);
    EXPECT_EQ(CORVARepairMesh().RemoveSelfIntersectionsIfAny(second, byVariant, 100), deleted);
    ExpectSameMesh(byCopy, byVariant);
}

// The repair's search for the vertices near its patches runs on every
// thread: one thread and eight give the same mesh, bit for bit.
TEST(RepairMesh, RemoveSelfIntersectionsGivesTheSameMeshOnOneAndEightThreads)
{
    const CObjTriMesh crossed = CrossedIcosphere(4, {0, 7});
    std::vector<CObjTriMesh> results;
    for (const int threads : {1, 8}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CObjTriMesh mesh = crossed;
        CORVARepairMesh repair;
        int deleted = 0;
        EXPECT_EQ(repair.RemoveSelfIntersections(mesh, mesh, 100, &deleted), 0);
        EXPECT_GT(deleted, 0);
        results.push_back(mesh);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    const CObjTriMesh& one = results[0];
    ExpectSameMesh(one, results[1]);
    CORVAMeshFunc func;
    CObjTriMesh check = one;
    check.ComputeBoundingBox();
    EXPECT_EQ(func.FindSelfIntersections(check, nullptr), 0);
}

// Two defects six triangles apart: their grown selections leave the one
// triangle between them with two edges on the hole. Filled around, its third
// edge had four triangles and the fill ran against it.
TEST(RepairMesh, ATriangleBetweenTwoGrownSelectionsGoesWithThemAndTheFillLeavesAClosedOrientedManifold)
{
    struct Row {
        const char* name;
        CObjTriMesh mesh;
        std::vector<int32_t> listed;
    };
    const Row rows[] = {
        {"icosphere 2, 0 and 74", MakeIcosphere(2), {0, 74}},
        {"icosphere 2, 1 and 20", MakeIcosphere(2), {1, 20}},
        {"icosphere 3, 0 and 69", MakeIcosphere(3), {0, 69}},
        {"uv sphere, 16 and 117", MakeSphere(12, 16), {16, 117}},
    };
    for (const Row& row : rows) {
        CObjTriMesh input = row.mesh, output;
        CORVARepairMesh repair;
        int firstNew = -1;
        const int deleted = repair.DeleteTrianglesAndFill(input, output, row.listed, firstNew);
        const MeshCheck check = CheckMesh(output);
        EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold && check.vertexManifold)
            << row.name << ": " << check.Describe();
        EXPECT_EQ(check.unusedVertices, 0) << row.name;
        EXPECT_GT(deleted, 0) << row.name;
        // The fill keeps the volume near the sphere's.
        EXPECT_NEAR(SignedVolume(output), SignedVolume(row.mesh), 0.05 * SignedVolume(row.mesh)) << row.name;
    }
}

// Every pair with one fixed defect on the sphere, the neighbouring ones
// included: the repaired mesh stays a closed, oriented 2-manifold.
TEST(RepairMesh, DeletingAndFillingAroundAnyTwoDefectsLeavesAClosedOrientedManifold)
{
    const CObjTriMesh sphere = MakeIcosphere(2);
    int broken = 0;
    for (int32_t t = 1; t < sphere.GetNumTriangles(); ++t) {
        CObjTriMesh input = sphere, output;
        CORVARepairMesh repair;
        int firstNew = -1;
        repair.DeleteTrianglesAndFill(input, output, {0, t}, firstNew);
        const MeshCheck check = CheckMesh(output);
        if (!(check.closed && check.oriented && check.edgeManifold && check.vertexManifold) && broken++ < 3)
            ADD_FAILURE() << "defects 0 and " << t << ": " << check.Describe();
    }
    EXPECT_EQ(broken, 0);
}

// On a torus of four segments around the tube the deletion grown around one
// defect reaches round the tube; the flaps join it, and the best patch of the
// hole left then runs a diagonal along an edge whose two triangles are kept,
// closing it a third and fourth time. Such a patch is refused: the hole stays
// open, the function says how many stayed open, and every edge keeps at most
// two triangles, oriented alike. Where a sound patch exists the mesh closes.
TEST(RepairMesh, AFillThatWouldCloseAKeptEdgeAgainLeavesItsHoleOpenAndSaysSo)
{
    struct Row {
        const char* name;
        CObjTriMesh mesh;
        std::vector<int32_t> listed;
        int open;
    };
    const Row rows[] = {
        {"torus 8 x 4, 0", MakeTorus(8, 4), {0}, 1},          {"torus 8 x 4, 9", MakeTorus(8, 4), {9}, 1},
        {"torus 6 x 4, 0 and 3", MakeTorus(6, 4), {0, 3}, 0}, {"torus 8 x 4, 2", MakeTorus(8, 4), {2}, 0},
        {"torus 8 x 4, 11", MakeTorus(8, 4), {11}, 0},
    };
    for (const Row& row : rows) {
        CObjTriMesh input = row.mesh, output;
        CORVARepairMesh repair;
        int firstNew = -1, open = -1;
        EXPECT_GT(repair.DeleteTrianglesAndFill(input, output, row.listed, firstNew, &open), 0) << row.name;
        const MeshCheck check = CheckMesh(output);
        EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate)
            << row.name << ": " << check.Describe();
        EXPECT_EQ(open, row.open) << row.name;
        EXPECT_EQ(check.closed, row.open == 0) << row.name << ": " << check.Describe();
        EXPECT_EQ(check.unusedVertices, 0) << row.name;
    }
}

}   // namespace

namespace {

TEST(RepairMeshChecks, TheSelfIntersectionCheckRunAgainKeepsItsGridOnlyWhileTheMeshIsUnchanged)
{
    CObjTriMesh mesh = orvena::test::MakeSphere(12, 24, 10.0f);
    CORVARepairMesh repair;
    int flags[CORVARepairMesh::NumChecks] = {};
    flags[4] = 1;
    std::vector<int32_t> display;
    repair.AnalyseMesh(mesh, flags, 1.0f, 10.0f, 100.0f, display);
    EXPECT_EQ(flags[4], 0);
    const CORVAMeshGrid* grid = mesh.m_pMeshGrid.get();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(repair.RunCheck(5, display, 1.0f, 10.0f, 100.0f), 0);
    EXPECT_EQ(mesh.m_pMeshGrid.get(), grid) << "unchanged mesh: the grid is kept";

    // The north pole pushed through the south cap: the moved point is seen.
    mesh.m_vPoints.back().z = -15.0f;
    EXPECT_GT(repair.RunCheck(5, display, 1.0f, 10.0f, 100.0f), 0);
    EXPECT_FALSE(display.empty());

    // Back in place, then the storage moved (same values): still right.
    mesh.m_vPoints.back().z = 10.0f;
    EXPECT_EQ(repair.RunCheck(5, display, 1.0f, 10.0f, 100.0f), 0);
    mesh.m_vPoints.reserve(mesh.m_vPoints.capacity() * 2 + 8);
    mesh.m_vTriangles.reserve(mesh.m_vTriangles.capacity() * 2 + 8);
    EXPECT_EQ(repair.RunCheck(5, display, 1.0f, 10.0f, 100.0f), 0);
    mesh.m_vPoints.back().z = -15.0f;
    EXPECT_GT(repair.RunCheck(5, display, 1.0f, 10.0f, 100.0f), 0);
}

}   // namespace
