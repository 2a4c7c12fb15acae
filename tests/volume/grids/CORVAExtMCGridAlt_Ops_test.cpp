/*
 * Checks a sparse voxel grid from its record store up to its meshing and cutting operations. Data
 * runs through the tests in one direction: Reset or ScanConvertObject fills the voxels, edge
 * points and scan order, CombineGrid subtracts a second grid in place, and the two marching cubes
 * meshers turn the result back into triangles. Expected values come from analytic volumes, from
 * hand-worked small grids, or from a second route to the same result. The curve update tests also
 * need a mesh that the same grid produced beforehand, because the update patches that mesh instead
 * of building a new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/CORVAExtMCGridAlt.h"

namespace {

using namespace orvena::test;

constexpr double Pi = 3.14159265358979323846;

// An icosphere about (cx, cy, cz) moved a little off the lattice, as a scan lies.
CObjTriMesh Sphere(float radius, float cx = 0.0f, float cy = 0.0f, float cz = 0.0f, int level = 4)
{
    const float centre[3] = {cx + 0.0123f, cy + 0.0071f, cz + 0.0037f};
    CObjTriMesh mesh;
    CORVAMeshFunc().CreateIcosphere(centre, radius, level, mesh);
    return mesh;
}

// Takes the mesh by value, so the caller's copy stays where it was.
CObjTriMesh Moved(CObjTriMesh mesh, float dx, float dy, float dz)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
    // The stored box still describes the old position after the points have moved, and a scan lays
    // out its lattice from that box.
    mesh.ComputeBoundingBox();
    return mesh;
}

::testing::AssertionResult ClosedOutward(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    // An empty mesh has no edge that could be open, so it gets its own failure; otherwise a mesher
    // that produced nothing might pass as closed.
    if (mesh.GetNumTriangles() == 0)
        return ::testing::AssertionFailure() << "no triangles";
    if (!check.indicesInRange || !check.closed || !check.edgeManifold || !check.oriented)
        return ::testing::AssertionFailure() << check.Describe();
    // Consistent orientation is already established here, so the sign of the volume settles
    // whether all faces point out or all point in. Zero counts as a failure too.
    if (SignedVolume(mesh) <= 0.0)
        return ::testing::AssertionFailure() << "faces inward";
    return ::testing::AssertionSuccess();
}

// Side of a node: that of its voxel, else of the voxel before it (outside when none).
int NodeSide(const CORVAExtMCGridAlt& grid, int32_t i, int32_t j, int32_t k)
{
    // The grid stores only some nodes. An absent one has the side of the nearest stored voxel
    // before it in (x, y, z) order, so both lookups are needed. Only ex is read, and an ex of
    // exactly zero counts as inside.
    const CExtMCVoxel* v = grid.FindVoxel(i, j, k);
    if (!v)
        v = grid.FindPreviousVoxel(i, j, k);
    return v && !(v->ex > 0.0f) ? -1 : 1;
}

// ---- storage ---------------------------------------------------------------------------------

TEST(AltGridStorage, LookupsOutsideTheBoxFindAndAddNothing)
{
    CORVAExtMCGridAlt grid;
    const float origin[3] = {0.5f, -1.0f, 2.0f};
    grid.Reset(0.5f, origin, 4, 5, 6);
    EXPECT_FLOAT_EQ(grid.tolerance, 0.005f);
    // With counts 4, 5 and 6, valid indices end at 3, 4 and 5, so (4, 0, 0), (0, 5, 0) and (0, 0,
    // 6) are the first cells past each end.
    const int32_t outside[][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {4, 0, 0}, {0, 5, 0}, {0, 0, 6}, {64, 64, 64}};
    for (const auto& c : outside) {
        // Starts as true so that the call has to write false itself; a flag left untouched would
        // fail the check.
        bool added = true;
        EXPECT_EQ(grid.FindOrAddVoxel(c[0], c[1], c[2], added), nullptr);
        EXPECT_FALSE(added);
        EXPECT_EQ(grid.FindVoxel(c[0], c[1], c[2]), nullptr);
    }
    EXPECT_EQ(grid.GetNumVoxels(), 0);
    bool added = false;
    CExtMCVoxel* v = grid.FindOrAddVoxel(3, 4, 5, added);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(added);
    // A second request for the same cell must return the same record and clear the flag, otherwise
    // one cell could have two records.
    EXPECT_EQ(grid.FindOrAddVoxel(3, 4, 5, added), v);
    EXPECT_FALSE(added);
    // One voxel is stored, at position 0, so position 1 is the first one past the end.
    EXPECT_EQ(grid.GetVoxel(1), nullptr);
    EXPECT_EQ(grid.GetVoxel(-1), nullptr);
}

TEST(AltGridStorage, AssignmentCopiesEveryMemberAndResetKeepsTheWorkList)
{
    CObjTriMesh reference = MakeCube(1.0f);
    CORVAExtMCGridAlt a;
    a.ScanConvertObject(&reference, 0.25f);
    a.referenceMesh = &reference;
    a.vertexCubes = {1, 2, 3};
    CORVAExtMCGridAlt b;
    b = a;
    EXPECT_EQ(b.cellSize, a.cellSize);
    EXPECT_EQ(b.countX, a.countX);
    EXPECT_EQ(b.minPt[2], a.minPt[2]);
    EXPECT_EQ(b.GetNumVoxels(), a.GetNumVoxels());
    EXPECT_EQ(b.workList, a.workList);
    EXPECT_EQ(b.edgePoints, a.edgePoints);
    EXPECT_EQ(b.vertexCubes, a.vertexCubes);
    EXPECT_EQ(b.normalCloud.GetNumPoints(), a.normalCloud.GetNumPoints());
    EXPECT_EQ(b.referenceMesh, &reference);
    EXPECT_EQ(b.headX, a.headX);
    // Comparing addresses shows that the copied hash chains lead to records in b's own store. A
    // copy that kept pointing into a would find equal voxels at the wrong addresses.
    for (int i = 0; i < a.GetNumVoxels(); ++i) {
        const CExtMCVoxel& v = a.voxels[static_cast<size_t>(i)];
        EXPECT_EQ(b.FindVoxel(v.x, v.y, v.z), &b.voxels[static_cast<size_t>(i)]);
    }
    // Reset empties the records but keeps workList and headX, so until the order is built again
    // the list can name positions that hold no voxel.
    const std::vector<int32_t> work = b.workList;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    b.Reset(2.0f, origin, 3, 3, 3);
    EXPECT_EQ(b.GetNumVoxels(), 0);
    EXPECT_TRUE(b.edgePoints.empty() && b.vertexCubes.empty());
    EXPECT_EQ(b.normalCloud.GetNumPoints(), 0);
    EXPECT_EQ(b.workList, work);
    EXPECT_EQ(b.headX, a.headX);
}

TEST(AltGridStorage, PreviousAndNextVoxelsFollowTheBoxOrder)
{
    CORVAExtMCGridAlt grid;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    grid.Reset(1.0f, origin, 4, 4, 4);
    bool added = false;
    // Store positions follow insertion: (1, 2, 3) is 0, (0, 0, 1) is 1, (1, 2, 0) is 2 and (3, 0,
    // 0) is 3. Sorted by x, then y, then z, that reads 1, 2, 0, 3, the workList expected below.
    for (const auto& c : {std::array<int32_t, 3>{1, 2, 3}, {0, 0, 1}, {1, 2, 0}, {3, 0, 0}})
        grid.FindOrAddVoxel(c[0], c[1], c[2], added);
    grid.BuildOrder();
    EXPECT_EQ(grid.workList, (std::vector<int32_t>{1, 2, 0, 3}));
    EXPECT_EQ(grid.voxels[3].orderNext, -1);
    struct Row {
        int32_t at[3];
        int32_t previous;   // store position, -1 none
    };
    // "Previous" is strict: asking at (3, 0, 0), itself a voxel, gives (1, 2, 3) at position 0.
    // Coordinates outside the box are legal here and are simply compared in order, so (1, 2, 9)
    // also gives position 0, (9, 9, 9) gives the last voxel, and (-1, 3, 3) comes before
    // everything.
    const Row rows[] = {{{0, 0, 0}, -1}, {{0, 0, 1}, -1}, {{0, 0, 2}, 1}, {{1, 2, 3}, 2}, {{1, 2, 9}, 0},
                        {{1, 9, 0}, 0},  {{2, -5, 0}, 0}, {{9, 9, 9}, 3}, {{3, 0, 0}, 0}, {{-1, 3, 3}, -1}};
    for (const Row& row : rows)
        EXPECT_EQ(grid.PositionOf(grid.FindPreviousVoxel(row.at[0], row.at[1], row.at[2])), row.previous)
            << row.at[0] << " " << row.at[1] << " " << row.at[2];
    // The search for the next voxel is strict as well: from (1, 2, 0) it yields (1, 2, 3), packed
    // as 123 in the check, and from the last voxel (3, 0, 0) it yields -1. A null start pointer
    // makes it begin at the head.
    int32_t x = 0, y = 0, z = 0;
    ASSERT_EQ(grid.FindNextOrderedVoxel(nullptr, 1, 2, 0, x, y, z), 0);
    EXPECT_EQ(x * 100 + y * 10 + z, 123);
    EXPECT_EQ(grid.FindNextOrderedVoxel(nullptr, 3, 0, 0, x, y, z), -1);
    // A head outside the box starts nothing.
    grid.headX = 7;
    // The box has 4 cells along x, so a head at 7 is out of range and must end the search instead
    // of being used as an index.
    EXPECT_EQ(grid.FindNextOrderedVoxel(nullptr, 0, 0, 0, x, y, z), -1);

    // A box of 65536 cells per axis costs only its filled columns.
    grid.Reset(1.0f, origin, 65536, 65536, 65536);
    // A table with an entry per cell would need 2^48 entries here. The lookups below also work
    // without a BuildOrder call after Reset, and (65535, 0, 0) has to step back over empty columns
    // to reach the voxel at x = 3.
    grid.FindOrAddVoxel(65535, 65535, 7, added);
    grid.FindOrAddVoxel(3, 65535, 9, added);
    EXPECT_EQ(grid.PositionOf(grid.FindPreviousVoxel(65535, 65535, 8)), 0);
    EXPECT_EQ(grid.PositionOf(grid.FindPreviousVoxel(65535, 0, 0)), 1);
    EXPECT_EQ(grid.PositionOf(grid.FindPreviousVoxel(3, 65535, 9)), -1);
}

TEST(AltGridStorage, RemoveVoxelMovesTheLastRecordAndRelinksItsChain)
{
    CORVAExtMCGridAlt grid;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The x count of 70 makes cell 64 valid, and its index falls on the same hash chain as cell 0.
    grid.Reset(1.0f, origin, 70, 4, 4);
    bool added = false;
    // (0, 0, 0), (64, 0, 0) and (1, 1, 1): the first two share a chain.
    grid.FindOrAddVoxel(0, 0, 0, added);
    grid.FindOrAddVoxel(1, 1, 1, added);
    grid.FindOrAddVoxel(64, 0, 0, added);
    grid.FindOrAddVoxel(2, 2, 2, added);
    // A cell outside the box and an empty cell inside it both give -1, and neither changes the
    // store.
    EXPECT_EQ(grid.RemoveVoxel(-1, 0, 0), -1);
    EXPECT_EQ(grid.RemoveVoxel(3, 3, 3), -1);
    // The last record.
    ASSERT_EQ(grid.RemoveVoxel(2, 2, 2), 0);
    EXPECT_EQ(grid.GetNumVoxels(), 3);
    EXPECT_EQ(grid.FindVoxel(2, 2, 2), nullptr);
    // Another: (64, 0, 0) moves into the hole of (0, 0, 0), its chain follows.
    ASSERT_EQ(grid.RemoveVoxel(0, 0, 0), 0);
    EXPECT_EQ(grid.GetNumVoxels(), 2);
    EXPECT_EQ(grid.FindVoxel(0, 0, 0), nullptr);
    // Removal fills the hole with the last record, so positions and pointers taken before a
    // RemoveVoxel call may afterwards refer to another voxel.
    EXPECT_EQ(grid.PositionOf(grid.FindVoxel(64, 0, 0)), 0);
    EXPECT_EQ(grid.PositionOf(grid.FindVoxel(1, 1, 1)), 1);
    // A chain that does not lead to the last record.
    LogCapture log;
    // From here the links are broken by hand. Position 0 holds (64, 0, 0) and stays reachable
    // through its chain, while (1, 1, 1) at position 1 is cut off from its own.
    grid.m_pMonitor = log.Monitor();
    grid.hashHeads[static_cast<size_t>(grid.HashIndex(1, 1, 1))] = -1;
    grid.voxels[1].hashNext = -1;
    grid.hashHeads[static_cast<size_t>(grid.HashIndex(0, 0, 0))] = 0;
    grid.voxels[0].hashNext = -1;
    // (64, 0, 0) is found; the last record (1, 1, 1) is no longer on any chain.
    grid.voxels[1].x = 1;
    // Removing position 0 means moving the last record, whose chain no longer contains it. That is
    // reported in the log, yet the removal itself still returns 0.
    EXPECT_EQ(grid.RemoveVoxel(64, 0, 0), 0);
    EXPECT_TRUE(log.Contains("Error deleting voxel!\n")) << log.Text();
}

// ---- scan conversion ------------------------------------------------------------------------------

TEST(AltGridScan, TheBoxStartsOneAndAHalfCellsBelowTheObject)
{
    LogCapture log;
    CObjSphere sphere(0);
    sphere.SetCenter(0.0f, 0.0f, 0.0f);
    sphere.SetRadius(1.0f);
    sphere.ComputeBoundingBox();
    CORVAExtMCGridAlt grid;
    grid.m_pMonitor = log.Monitor();
    grid.ScanConvertObject(&sphere, 0.25f);
    for (const float m : grid.minPt)
        EXPECT_FLOAT_EQ(m, -1.375f);
    // ceil((1 + 1.375) / 0.25) + 2 = 12.
    EXPECT_EQ(grid.countX, 12);
    EXPECT_EQ(grid.countY, 12);
    EXPECT_EQ(grid.countZ, 12);
    EXPECT_TRUE(
        log.Contains("Scan conversion: 12 x 12 x 12, max 1728 voxels, res = 0.250, minPt = -1.375, -1.375, -1.375\n"))
        << log.Text();
    EXPECT_TRUE(log.Contains("X isect: ")) << log.Text();
    // One ray runs along each lattice line in each of the three directions: 3 * 12 * 12 = 432.
    EXPECT_TRUE(log.Contains("Scan conversion with 432 rays and ")) << log.Text();
    // Nodes inside the sphere read inside, those well outside outside.
    EXPECT_EQ(NodeSide(grid, 5, 5, 5), -1);
    // Node n lies at minPt + n * cellSize: node 0 at -1.375 and node 11 at 1.375 on each axis are
    // outside the unit sphere, while node 5 at -0.125 is inside.
    EXPECT_EQ(NodeSide(grid, 0, 0, 0), 1);
    EXPECT_EQ(NodeSide(grid, 11, 11, 11), 1);
    // All voxels threaded in (x, y, z) order, positions in workList.
    ASSERT_EQ(grid.workList.size(), grid.voxels.size());
    // Writing the bound as i + 1 < size keeps it correct for an empty list, where size() - 1 would
    // wrap around.
    for (size_t i = 0; i + 1 < grid.workList.size(); ++i) {
        const CExtMCVoxel& a = grid.voxels[static_cast<size_t>(grid.workList[i])];
        const CExtMCVoxel& b = grid.voxels[static_cast<size_t>(grid.workList[i + 1])];
        EXPECT_EQ(a.orderNext, grid.workList[i + 1]);
        EXPECT_TRUE(std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z));
    }
    EXPECT_EQ(grid.voxels[static_cast<size_t>(grid.workList.back())].orderNext, -1);
}

TEST(AltGridScan, OtherKindsLogTheBoxAndLeaveTheGridEmpty)
{
    LogCapture log;
    CObjCylinder cylinder(0);
    cylinder.ComputeBoundingBox();
    CORVAExtMCGridAlt grid;
    grid.m_pMonitor = log.Monitor();
    grid.ScanConvertObject(&cylinder, 0.5f);
    EXPECT_EQ(grid.GetNumVoxels(), 0);
    EXPECT_EQ(grid.headX, -1);
    EXPECT_TRUE(log.Contains("Scan conversion: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Created 0 voxels\n")) << log.Text();
    CObjTriMesh out;
    // Meshing an empty grid is a success with an empty result, not an error, so callers have to
    // look at the mesh to tell that nothing came out.
    EXPECT_EQ(grid.MeshDualMarchingCubes(out), 0);
    EXPECT_EQ(out.GetNumPoints(), 0);
}

TEST(AltGridScan, TriangleTagsAreTheSameAfterwards)
{
    CObjTriMesh mesh = Sphere(2.0f, 0.0f, 0.0f, 0.0f, 3);
    // Each triangle gets a different tag, so a scan that cleared, overwrote or exchanged tags
    // would show up.
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        mesh.m_vTriangles[t].tag = static_cast<int32_t>(7 * t + 3);
    CORVAExtMCGridAlt grid;
    grid.ScanConvertObject(&mesh, 0.3f);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        ASSERT_EQ(mesh.m_vTriangles[t].tag, static_cast<int32_t>(7 * t + 3));
    EXPECT_GT(grid.GetNumVoxels(), 0);
}

TEST(AltGridScan, EveryHitFlipsTheSide)
{
    // A sphere covered twice flips twice at each crossing: nothing is inside.
    CObjTriMesh twice = Sphere(2.0f, 0.0f, 0.0f, 0.0f, 3);
    twice.AppendMesh(Sphere(2.0f, 0.0f, 0.0f, 0.0f, 3));
    twice.ComputeBoundingBox();
    // The appended copy brings its own triangles, so both the box and the normals are brought up
    // to date before the scan.
    twice.UpdateNormals(false);
    CORVAExtMCGridAlt grid;
    grid.ScanConvertObject(&twice, 0.3f);
    // Every voxel must read outside, since a double crossing at the same place returns the ray to
    // the side it came from.
    for (const CExtMCVoxel& v : grid.voxels)
        ASSERT_GT(v.ex, 0.0f);
    CObjTriMesh out;
    ASSERT_EQ(grid.MeshDualMarchingCubes(out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 0);

    // Two overlapping cubes in one mesh: their overlap is crossed twice and
    // reads outside (the current generation drops the nested hits and unites).
    const float size = 4.0f;
    CObjTriMesh cubes = MakeOverlappingCubes(size);
    CORVAExtMCGridAlt alt;
    alt.ScanConvertObject(&cubes, 0.2f);
    CObjTriMesh xorMesh;
    ASSERT_EQ(alt.MeshDualMarchingCubes(xorMesh), 0);
    const double cube = double(size) * size * size;
    const double overlap = cube * 21.0 / 64.0;
    // With size 4 a cube holds 64 and the overlap 21. Flipping at every hit leaves 128 - 42 = 86,
    // whereas the union measured below is 128 - 21 = 107. The tolerances of about 3 keep the two
    // results well apart.
    EXPECT_NEAR(SignedVolume(xorMesh), 2.0 * cube - 2.0 * overlap, 0.04 * cube);
    CORVAExtMCGrid current;
    current.ScanConvertObject(&cubes, 0.2f);
    CObjTriMesh unionMesh;
    ASSERT_EQ(current.MeshDualMarchingCubes(unionMesh, true), 0);
    EXPECT_NEAR(SignedVolume(unionMesh), 2.0 * cube - overlap, 0.05 * cube);
}

// ---- round trips ---------------------------------------------------------------------------------

TEST(AltGridRoundTrip, SpheresAndBoxesComeBackClosedOutwardAndOfTheirVolume)
{
    struct Row {
        const char* what;
        CObjTriMesh mesh;
        double volume;
        float cell;
    };
    const double r = 3.0;
    std::vector<Row> rows;
    rows.push_back({"sphere", Sphere(3.0f, 1.0f, -2.0f, 0.5f), 4.0 / 3.0 * Pi * r * r * r, 0.25f});
    rows.push_back({"box", Moved(MakeCube(4.0f), -1.03f, 0.07f, 0.011f), 64.0, 0.3f});
    // Surfaces through nodes and along lattice planes: the sphere's poles and
    // equator lie on nodes, the box's upper faces on lattice planes.
    rows.push_back({"sphere through nodes",
                    [] {
                        // Built directly around the exact origin, because the Sphere helper would
                        // shift the surface off the lattice.
                        const float origin[3] = {0.0f, 0.0f, 0.0f};
                        CObjTriMesh m;
                        CORVAMeshFunc().CreateIcosphere(origin, 3.0f, 3, m);
                        return m;
                    }(),
                    4.0 / 3.0 * Pi * r * r * r, 0.4f});
    // The box starts 1.5 cells below the cube, at -0.75, so the upper faces lie at (2.25 + 0.75) /
    // 0.5 = 6, exactly on a lattice plane. The next row gives (1.125 + 0.375) / 0.25 = 6 in the
    // same way.
    rows.push_back({"box on lattice planes, 0.5", MakeCube(2.25f), 2.25 * 2.25 * 2.25, 0.5f});
    rows.push_back({"box on lattice planes, 0.25", MakeCube(1.125f), 1.125 * 1.125 * 1.125, 0.25f});
    for (Row& row : rows) {
        // The target is the volume of the input mesh, since an icosphere encloses less than the
        // true sphere. The analytic volume only scales the tolerance: for the box of 64 it allows
        // 1.92 either way.
        const double meshVolume = SignedVolume(row.mesh);
        CORVAExtMCGridAlt grid;
        grid.ScanConvertObject(&row.mesh, row.cell);
        CObjTriMesh dmc;
        ASSERT_EQ(grid.MeshDualMarchingCubes(dmc), 0) << row.what;
        EXPECT_TRUE(ClosedOutward(dmc)) << row.what;
        EXPECT_NEAR(SignedVolume(dmc), meshVolume, 0.03 * row.volume) << row.what;
        for (const CORVAMeshTri& t : dmc.m_vTriangles)
            ASSERT_EQ(t.tag, 0) << row.what;
        // The dual mesher leaves three vertexCubes entries for each vertex it makes, a match that
        // the curve update must also preserve.
        EXPECT_EQ(grid.vertexCubes.size(), 3 * dmc.m_vPoints.size()) << row.what;
        CObjTriMesh mc;
        // The second mesher runs on the same grid, so the first one has to leave the voxels and
        // their order usable.
        ASSERT_EQ(grid.MeshMarchingCubes(mc), 0) << row.what;
        EXPECT_TRUE(ClosedOutward(mc)) << row.what;
        EXPECT_NEAR(SignedVolume(mc), meshVolume, 0.04 * row.volume) << row.what;
        // Every vertex offset by minPt: within a cell of the mesh's box.
        float lo[3], hi[3];
        row.mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
        // Lattice coordinates without minPt added would fail here: the first sphere spans about
        // -1.99 to 4.01 in x, but from the lattice origin it would span about 0.375 to 6.375.
        for (const CORVAPt& p : mc.m_vPoints)
            ASSERT_TRUE(p.x > lo[0] - row.cell && p.x < hi[0] + row.cell) << row.what;
    }
}

TEST(AltGridRoundTrip, TheMeshersGiveTheSameMeshOnOneThreadAndOnMany)
{
    CObjTriMesh sphere = Sphere(3.0f);
    CObjTriMesh box = Moved(MakeCube(3.0f), 0.51f, -1.2f, -0.7f);
    CORVAExtMCGridAlt a;
    a.ScanConvertObject(&sphere, 0.15f);
    CORVAExtMCGridAlt b;
    b.ScanConvertObject(&box, 0.15f);
    // CombineGrid takes whole cell offsets, so the distance between the two origins is rounded to
    // the nearest cell: half a cell, 0.075, is added before the floor. In x the origins are about
    // 0.285 and -3.213, roughly 23.3 cells apart, which gives 23.
    ASSERT_EQ(a.CombineGrid(static_cast<int32_t>(std::floor((0.075 + b.minPt[0] - a.minPt[0]) / 0.15)),
                            static_cast<int32_t>(std::floor((0.075 + b.minPt[1] - a.minPt[1]) / 0.15)),
                            static_cast<int32_t>(std::floor((0.075 + b.minPt[2] - a.minPt[2]) / 0.15)), b),
              0);
    CObjTriMesh meshes[2][2];
    const int threads[2] = {1, 16};
    for (int t = 0; t < 2; ++t) {
        orvena::objects::SetMeshLoopThreadOverride(threads[t]);
        ASSERT_EQ(a.MeshDualMarchingCubes(meshes[t][0]), 0);
        ASSERT_EQ(a.MeshMarchingCubes(meshes[t][1]), 0);
    }
    // Zero ends the override, so later tests in this process do not inherit the 16 threads.
    orvena::objects::SetMeshLoopThreadOverride(0);
    for (int m = 0; m < 2; ++m) {
        ASSERT_EQ(meshes[0][m].m_vPoints.size(), meshes[1][m].m_vPoints.size());
        ASSERT_EQ(meshes[0][m].m_vTriangles.size(), meshes[1][m].m_vTriangles.size());
        for (size_t i = 0; i < meshes[0][m].m_vPoints.size(); ++i) {
            // Compared without tolerance and index by index: the thread count may change neither
            // the values nor the order in which points and triangles are written.
            ASSERT_EQ(meshes[0][m].m_vPoints[i].x, meshes[1][m].m_vPoints[i].x);
            ASSERT_EQ(meshes[0][m].m_vPoints[i].tag, meshes[1][m].m_vPoints[i].tag);
        }
        for (size_t i = 0; i < meshes[0][m].m_vTriangles.size(); ++i)
            ASSERT_EQ(meshes[0][m].m_vTriangles[i].i1, meshes[1][m].m_vTriangles[i].i1);
        EXPECT_TRUE(ClosedOutward(meshes[0][m]));
    }
}

TEST(AltGridRoundTrip, FilledMeshesAreRefused)
{
    CObjTriMesh sphere = Sphere(1.0f, 0.0f, 0.0f, 0.0f, 2);
    CORVAExtMCGridAlt grid;
    grid.ScanConvertObject(&sphere, 0.25f);
    CObjTriMesh filled = MakeCube(1.0f);
    const int points = filled.GetNumPoints();
    // The output mesh must be empty on entry. Given one with content, both meshers return -1 and
    // neither append to it nor clear it.
    EXPECT_EQ(grid.MeshDualMarchingCubes(filled), -1);
    EXPECT_EQ(grid.MeshMarchingCubes(filled), -1);
    EXPECT_EQ(filled.GetNumPoints(), points);
}

// ---- dual vertices ----------------------------------------------------------------------------

CORVAPt GroupPoint(float x, float y, float z, float nx, float ny, float nz)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    // The normal passed in must not be zero, as a zero length would turn all three components into
    // NaN.
    const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
    p.nx = nx / l;
    p.ny = ny / l;
    p.nz = nz / l;
    return p;
}

TEST(AltGridDualVertex, FlatGroupsTakeTheCentroidCornersStayWithinHalfACell)
{
    CORVAExtMCGridAlt grid;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    grid.Reset(1.0f, origin, 4, 4, 4);
    const float centre[3] = {1.5f, 1.5f, 1.5f};
    // Scratch storage handed to each call; what one call leaves in it must not affect the next.
    std::vector<double> work;
    float v[3];
    // A flat patch, normals within 25 degrees of their mean.
    const std::vector<CORVAPt> flat = {GroupPoint(1.0f, 1.2f, 1.6f, 0.1f, 0.0f, 1.0f),
                                       GroupPoint(2.0f, 1.4f, 1.7f, -0.1f, 0.1f, 1.0f),
                                       GroupPoint(1.3f, 2.0f, 1.5f, 0.0f, -0.2f, 1.0f)};
    // The return value tells which placement was used: 0 for the centroid, 1 for the meeting point
    // of the planes, 2 for the cube centre. Here x is (1.0 + 2.0 + 1.3) / 3 = 1.4333.
    EXPECT_EQ(grid.PlaceDualVertex(flat, centre, v, work), 0);
    EXPECT_NEAR(v[0], 1.4333333f, 1e-5f);
    EXPECT_NEAR(v[1], 1.5333333f, 1e-5f);
    EXPECT_NEAR(v[2], 1.6f, 1e-5f);
    // Three orthogonal planes meeting at (1.8, 1.7, 1.6): inside half a cell.
    const std::vector<CORVAPt> corner = {GroupPoint(1.8f, 1.0f, 1.0f, 1, 0, 0), GroupPoint(1.0f, 1.7f, 1.0f, 0, 1, 0),
                                         GroupPoint(1.0f, 1.0f, 1.6f, 0, 0, 1)};
    EXPECT_EQ(grid.PlaceDualVertex(corner, centre, v, work), 1);
    EXPECT_NEAR(v[0], 1.8f, 1e-5f);
    EXPECT_NEAR(v[1], 1.7f, 1e-5f);
    EXPECT_NEAR(v[2], 1.6f, 1e-5f);
    // Meeting at (3.5, 1.5, 2.5) from the centre: offset (2, 0, 1) scaled to
    // largest coordinate 0.5.
    const std::vector<CORVAPt> far = {GroupPoint(3.5f, 1.0f, 1.0f, 1, 0, 0), GroupPoint(1.0f, 1.5f, 1.0f, 0, 1, 0),
                                      GroupPoint(1.0f, 1.0f, 2.5f, 0, 0, 1)};
    // The whole offset is scaled by 0.25, from (2, 0, 1) to (0.5, 0, 0.25), which keeps its
    // direction. Limiting each axis separately would have put z at 2.0 instead of 1.75.
    EXPECT_EQ(grid.PlaceDualVertex(far, centre, v, work), 1);
    EXPECT_NEAR(v[0], 2.0f, 1e-5f);
    EXPECT_NEAR(v[1], 1.5f, 1e-5f);
    EXPECT_NEAR(v[2], 1.75f, 1e-5f);
    // No points: the cube centre.
    EXPECT_EQ(grid.PlaceDualVertex({}, centre, v, work), 2);
    EXPECT_EQ(v[0], 1.5f);
}

// ---- subtraction --------------------------------------------------------------------------------

TEST(AltGridCombine, AnIdenticalCopyLeavesNothingInsideAndTakesItsPoints)
{
    CObjTriMesh sphere = Sphere(2.0f, 0.0f, 0.0f, 0.0f, 3);
    CORVAExtMCGridAlt a;
    a.ScanConvertObject(&sphere, 0.25f);
    CORVAExtMCGridAlt b;
    b = a;
    // Distinct normals in the copy, to see which points were taken.
    for (CORVAPt& p : b.normalCloud.m_vPoints)
        p.colour = 0x123456u;
    LogCapture log;
    a.m_pMonitor = log.Monitor();
    const int voxels = a.GetNumVoxels();
    ASSERT_EQ(a.CombineGrid(0, 0, 0, b), 0);
    EXPECT_EQ(a.GetNumVoxels(), voxels);
    // The combination adds and removes no voxel here, so position p names the same cell in a and
    // in the untouched b.
    for (size_t p = 0; p < a.voxels.size(); ++p) {
        const CExtMCVoxel& v = a.voxels[p];
        ASSERT_GT(v.ex, 0.0f);
        ASSERT_GT(v.ey, 0.0f);
        ASSERT_GT(v.ez, 0.0f);
        const CExtMCVoxel& w = b.voxels[p];
        // The signs from before the subtraction come from b, because a has already been changed.
        const float before[3] = {w.ex, w.ey, w.ez};
        for (int k = 0; k < 3; ++k) {
            // edgePoints holds three entries per voxel, one for each axis, at 3 * position + axis.
            // Each is an index into normalCloud, or negative when that edge has no point.
            const int32_t q = a.edgePoints[3 * p + static_cast<size_t>(k)];
            if (before[k] < 0.0f && q >= 0 && b.edgePoints[3 * p + static_cast<size_t>(k)] >= 0) {
                const CORVAPt& taken = a.normalCloud.m_vPoints[static_cast<size_t>(q)];
                const CORVAPt& source =
                    b.normalCloud.m_vPoints[static_cast<size_t>(b.edgePoints[3 * p + static_cast<size_t>(k)])];
                EXPECT_EQ(taken.colour, 0x123456u);
                // The normal is taken over as it is in the operand, without being negated for the
                // subtraction.
                EXPECT_EQ(taken.nx, source.nx);
                EXPECT_EQ(taken.x, source.x);
            }
        }
    }
    char expected[120];
    std::snprintf(expected, sizeof expected, "Changed: %d, added: 0, deleted: 0, iter: %d, tot: %d", voxels, voxels,
                  voxels);
    EXPECT_TRUE(log.Contains(expected)) << log.Text();
    CObjTriMesh out;
    ASSERT_EQ(a.MeshDualMarchingCubes(out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 0);
    // An empty operand: nothing, not even a log line.
    log.Clear();
    CORVAExtMCGridAlt empty;
    EXPECT_EQ(a.CombineGrid(0, 0, 0, empty), 0);
    EXPECT_FALSE(log.Contains("Changed")) << log.Text();
}

TEST(AltGridCombine, ASphereMinusABoxIsClosedAndOfTheExpectedVolume)
{
    // The box [0, 4]^3 moved to cover the sphere's upper octant corner.
    CObjTriMesh sphere = Sphere(3.0f);
    CObjTriMesh box = Moved(MakeCube(4.0f), 0.013f, 0.021f, 0.017f);
    const float s = 0.2f;
    CORVAExtMCGridAlt a;
    a.ScanConvertObject(&sphere, s);
    CORVAExtMCGridAlt b;
    b.ScanConvertObject(&box, s);
    int32_t off[3];
    // Rounds the origin distance to the nearest whole cell, leaving at most half a cell of
    // misplacement. Here the distance is just over 3.0, or about 15.0 cells, so each axis gets 15.
    for (int k = 0; k < 3; ++k)
        off[k] = static_cast<int32_t>(std::floor((0.5 * s + b.minPt[k] - a.minPt[k]) / s));
    ASSERT_EQ(a.CombineGrid(off[0], off[1], off[2], b), 0);
    CObjTriMesh out;
    ASSERT_EQ(a.MeshDualMarchingCubes(out), 0);
    EXPECT_TRUE(ClosedOutward(out));
    // Seven eighths of the sphere.
    const double expected = 7.0 / 8.0 * 4.0 / 3.0 * Pi * 27.0;
    // The full sphere holds about 113.1 and seven eighths of it about 99.0. The tolerance is about
    // 3.0, so a result that kept the octant, or lost another one, would fail.
    EXPECT_NEAR(SignedVolume(out), expected, 0.03 * expected);
}

// ---- curve update -----------------------------------------------------------------------------

TEST(AltGridCurveUpdate, OnePointReplacesTheTrianglesOfTheToolsCells)
{
    CObjTriMesh sphere = Sphere(3.0f);
    const float s = 0.25f;
    CORVAExtMCGridAlt volume;
    volume.ScanConvertObject(&sphere, s);
    CObjTriMesh mesh;
    // The mesh to be patched must be the one this grid meshed last, so that vertexCubes describes
    // exactly its vertices.
    ASSERT_EQ(volume.MeshDualMarchingCubes(mesh), 0);
    CObjSphere ball(0);
    ball.SetCenter(0.0f, 0.0f, 0.0f);
    ball.SetRadius(0.8f);
    ball.ComputeBoundingBox();
    CORVAExtMCGridAlt tool;
    tool.ScanConvertObject(&ball, s);
    CORVAExtMCGridAlt scratch;
    CObjPtCloud curve;
    CORVAPt p;
    p.x = 0.05f;
    p.y = -0.02f;
    p.z = 3.0f;
    curve.AddPoint(p);
    curve.ComputeBoundingBox();
    LogCapture log;
    volume.m_pMonitor = log.Monitor();
    const int trianglesBefore = mesh.GetNumTriangles();
    const double volumeBefore = SignedVolume(mesh);
    // The same subtraction, done directly at the node nearest the point
    // with the tool's origin cell there.
    CORVAExtMCGridAlt direct;
    // Copied before the update changes the grid; a later copy would have the tool subtracted
    // twice.
    direct = volume;
    int32_t offset[3];
    const float at[3] = {p.x, p.y, p.z};
    // The node nearest the point, less the whole cells between the tool's first node and its
    // origin. In z, (3.0 + 3.3713) / 0.25 is about 25.49 and rounds to 25; the tool's 1.175 / 0.25
    // = 4.7 drops to 4, so the offset is 21.
    for (int a = 0; a < 3; ++a)
        offset[a] = static_cast<int32_t>(std::round((at[a] - volume.minPt[a]) / s) - std::floor(-tool.minPt[a] / s));
    ASSERT_EQ(direct.CombineGrid(offset[0], offset[1], offset[2], tool), 0);
    CObjTriMesh directMesh;
    ASSERT_EQ(direct.MeshDualMarchingCubes(directMesh), 0);
    ASSERT_EQ(volume.SubtractAlongCurveAndUpdateMesh(tool, curve, scratch, mesh), 0);
    EXPECT_TRUE(log.Contains("1 points, avgDist = ")) << log.Text();
    EXPECT_TRUE(log.Contains("Deleted ")) << log.Text();
    EXPECT_TRUE(log.Contains("Mesh update")) << log.Text();
    EXPECT_NE(mesh.GetNumTriangles(), trianglesBefore);
    EXPECT_EQ(volume.vertexCubes.size(), 3 * mesh.m_vPoints.size());
    // The patched mesh encloses what a meshing of the whole changed grid does.
    CObjTriMesh whole;
    ASSERT_EQ(volume.MeshDualMarchingCubes(whole), 0);
    EXPECT_TRUE(ClosedOutward(whole));
    EXPECT_NEAR(SignedVolume(mesh), SignedVolume(whole), 1e-3 * SignedVolume(whole));
    // Exact equality is intended: the update has to leave the grid just as a single CombineGrid
    // call at that offset does. Only the patched mesh above is allowed a small difference in
    // volume.
    EXPECT_EQ(SignedVolume(whole), SignedVolume(directMesh));
    EXPECT_EQ(whole.GetNumTriangles(), directMesh.GetNumTriangles());
    // The ball's centre lands on that node plus the tool origin's offset in its cell.
    double d2 = 0.0;
    // Repeats the shift built into the Sphere helper, so the two must change together.
    const float sphereCentre[3] = {0.0123f, 0.0071f, 0.0037f};
    for (int a = 0; a < 3; ++a) {
        // volume.minPt + offset * s is where the tool's first node lands, and the ball's centre
        // lies -tool.minPt beyond it. In z that is -3.3713 + 5.25 + 1.175 = 3.0537, or 3.05 from
        // the sphere's centre.
        const double c = volume.minPt[a] + offset[a] * s - tool.minPt[a] - sphereCentre[a];
        d2 += c * c;
    }
    const double d = std::sqrt(d2), R = 3.0, r = 0.8;
    // Volume shared by two spheres whose centres are d apart, which holds only while they partly
    // overlap, for d between R - r = 2.2 and R + r = 3.8. Here d is about 3.07 and the lens about
    // 0.84.
    const double lens = Pi * (R + r - d) * (R + r - d) *
                        (d * d + 2 * d * r - 3 * r * r + 2 * d * R + 6 * r * R - 3 * R * R) / (12 * d);
    // The small ball meshes about a tenth too small at three cells of radius.
    EXPECT_NEAR(volumeBefore - SignedVolume(whole), lens, 0.15 * lens);
    // The triangles meet in pairs along every edge: a closed, welded patch.
    CObjTriMesh welded = mesh;
    // Vertices along the seam of the patch may occur twice, which would make shared edges look
    // open. Merging is done on a copy, because the next update call needs mesh to stay in step
    // with vertexCubes.
    welded.MergeDuplicateVertices();
    EXPECT_TRUE(CheckMesh(welded).closed) << CheckMesh(welded).Describe();

    // An empty curve changes nothing and still logs.
    log.Clear();
    CObjPtCloud none;
    const int triangles = mesh.GetNumTriangles();
    ASSERT_EQ(volume.SubtractAlongCurveAndUpdateMesh(tool, none, scratch, mesh), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), triangles);
    EXPECT_TRUE(log.Contains("0 points, avgDist = ")) << log.Text();
}

}   // namespace

namespace {

TEST(AltGridCurveUpdate, AProtectedGridKeepsItsRegionAndOnlyThere)
{
    const float s = 0.25f;
    CObjTriMesh sphere = Sphere(3.0f);
    CObjSphere ball(0);
    ball.SetCenter(0.0f, 0.0f, 0.0f);
    ball.SetRadius(0.8f);
    ball.ComputeBoundingBox();
    CORVAExtMCGridAlt tool;
    tool.ScanConvertObject(&ball, s);
    CObjPtCloud curve;
    CORVAPt p;
    p.x = 0.05f;
    p.y = -0.02f;
    p.z = 3.0f;
    curve.AddPoint(p);
    curve.ComputeBoundingBox();

    struct Row {
        const char* what;
        std::array<float, 3> boxAt;   // the protected box [at, at + 3]^3
        bool keepsAll;
    };
    // The ball ends up near (0.3, 0.05, 3.05) with radius 0.8, entirely within the first box,
    // which spans -1.5 to 1.5 in x and y and 1.5 to 4.5 in z. The second box ends at -6 on each
    // axis and never meets the sphere.
    const Row rows[] = {{"over the stroke", {-1.5f, -1.5f, 1.5f}, true}, {"far away", {-9.0f, -9.0f, -9.0f}, false}};
    // The stroke without protection, for comparison.
    CORVAExtMCGridAlt plain;
    plain.ScanConvertObject(&sphere, s);
    CObjTriMesh plainMesh;
    ASSERT_EQ(plain.MeshDualMarchingCubes(plainMesh), 0);
    // Measured before the stroke below cuts plainMesh; the protected row is compared with this
    // uncut volume.
    const double before = SignedVolume(plainMesh);
    // The same scratch grid serves the plain stroke and both rows, so its leftover contents must
    // not influence a later update.
    CORVAExtMCGridAlt scratch;
    ASSERT_EQ(plain.SubtractAlongCurveAndUpdateMesh(tool, curve, scratch, plainMesh), 0);
    for (const Row& row : rows) {
        // The stroke changes both grid and mesh, so each row starts from a freshly scanned sphere.
        CORVAExtMCGridAlt volume;
        volume.ScanConvertObject(&sphere, s);
        CObjTriMesh mesh;
        ASSERT_EQ(volume.MeshDualMarchingCubes(mesh), 0);
        CObjTriMesh box = Moved(MakeCube(3.0f), row.boxAt[0], row.boxAt[1], row.boxAt[2]);
        CORVAExtMCGridAlt protectedGrid;
        protectedGrid.ScanConvertObject(&box, s);
        ASSERT_EQ(volume.SubtractAlongCurveAndUpdateMesh(tool, curve, protectedGrid, scratch, mesh), 0) << row.what;
        CObjTriMesh welded = mesh;
        welded.MergeDuplicateVertices();
        EXPECT_TRUE(CheckMesh(welded).closed) << row.what;
        // A full cut removes roughly 0.8, while the tolerance is about 0.0001, so even a slightly
        // touched protected region would fail.
        if (row.keepsAll)
            EXPECT_NEAR(SignedVolume(mesh), before, 1e-6 * before) << row.what;
        else
            EXPECT_NEAR(SignedVolume(mesh), SignedVolume(plainMesh), 1e-6 * before) << row.what;
    }
}

TEST(AltGridScan, VertexTagsComeFromTheNearestReferenceTriangleWithinTwoMicrons)
{
    CObjTriMesh reference = Sphere(2.0f, 0.0f, 0.0f, 0.0f, 2);
    for (CORVAPt& v : reference.m_vPoints) {
        v.tag = 64;
        v.colour = 0x00FF0000u;
    }
    // One vertex untagged: the triangles around it give -1.
    reference.m_vPoints[0].tag = -1;
    CORVAExtMCGridAlt grid;
    grid.referenceMesh = &reference;
    CObjTriMesh mesh = reference;
    // Tag and colour start with values the reference does not have: a tag still at 5 would show a
    // vertex that was skipped, and a changed colour would show that more than tags was
    // transferred.
    for (CORVAPt& v : mesh.m_vPoints) {
        v.tag = 5;
        v.colour = 0x0000FF00u;
    }
    // A vertex 0.01 off the surface finds nothing.
    CORVAPt& off = mesh.m_vPoints[5];
    // Scaling by 1.005 at a radius of about 2 moves the vertex outwards by about 0.01.
    off.x *= 1.005f;
    off.y *= 1.005f;
    off.z *= 1.005f;
    grid.TransferVertexTags(mesh);
    int untagged = 0;
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& v = mesh.m_vPoints[i];
        EXPECT_EQ(v.colour, 0x0000FF00u) << "colours stay";
        if (v.tag < 0) {
            ++untagged;
            continue;
        }
        // Allows a difference of one, so a tag computed from the triangle's corners may be rounded
        // either way.
        EXPECT_NEAR(v.tag, 64, 1) << i;
    }
    EXPECT_EQ(mesh.m_vPoints[5].tag, -1);
    EXPECT_EQ(mesh.m_vPoints[0].tag, -1);
    // Vertices 0 and 5 are certain to be untagged. The neighbours of vertex 0 lie on both tagged
    // and untagged triangles at equal distance and may get either result. An icosphere vertex has
    // at most six neighbours, so about eight is the most to expect.
    EXPECT_GE(untagged, 2);
    EXPECT_LT(untagged, 12);
}

}   // namespace
