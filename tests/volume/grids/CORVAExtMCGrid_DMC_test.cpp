/*
 * Tests dual marching cubes meshing on a voxel grid, from the table that groups a cube's crossed
 * edges, through corner signs, vertex placement and the splitting of quads, up to whole meshes of
 * solids. Step tests use hand-made input and compare with worked values or a second, plainer
 * computation. Fast routines are held against their general counterparts, often bit for bit, since
 * the mesh must not depend on the path taken. Whole-mesh tests fill a grid, run
 * MeshDualMarchingCubes and read the mesh and grid.vertexCubes, which a successful run replaces,
 * so results are copied before the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"
#include "core/MinAngleCosine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/FreshTables.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "volume/VolumeTestSupport.h"
#include "volume/VoxelShapes.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/DualMCGridSupport.h"
#include "volume/grids/DualMCTable.h"

namespace {

using orvena::test::BoxSolid;
using orvena::test::CopyIntoCutBox;
using orvena::test::CopyScrambled;
using orvena::test::FillGridFromSolid;
using orvena::test::ImplicitSolid;
using orvena::test::SignedVolume;
using orvena::test::SolidFixture;
using orvena::test::SolidFixtures;
using orvena::test::SphereSolid;
using orvena::test::ThreadOverride;
using orvena::test::UnionSolid;
using orvena::volume::DualMCRow;

constexpr double kPi = 3.14159265358979323846;

// Groups of a row as sets of edges, in row order.
std::vector<std::set<int32_t>> Groups(const DualMCRow& row)
{
    // In a row, -1 separates two groups and -2 ends the list. The row 0, 8, 3, -1, 1, 2, 10, -2
    // gives {0, 3, 8} and {1, 2, 10}: the order of the groups survives, the order of edges inside
    // a group does not.
    std::vector<std::set<int32_t>> groups;
    // A row that starts with a negative entry has no group. Returning before the first
    // emplace_back matters, since otherwise such a row would come back as one empty group and not
    // as none.
    if (row[0] < 0)
        return groups;
    groups.emplace_back();
    for (int32_t e : row) {
        if (e == -2)
            break;
        if (e == -1)
            groups.emplace_back();
        else
            groups.back().insert(e);
    }
    return groups;
}

// Everything of the grid that meshing must leave alone.
struct GridState {
    // Each entry holds the position, hash link, scratch value, the bits of the three floats from
    // ex on, and the order link, in that order. int64_t is wide enough to take the integers
    // unchanged.
    std::vector<std::array<int64_t, 9>> voxels;
    std::vector<int32_t> hashHeads;
    std::vector<std::array<float, 7>> cloud;
    std::vector<int32_t> edgePoints;
    std::array<int32_t, 9> box{};

    explicit GridState(const CORVAExtMCGrid& g)
    {
        for (const CExtMCVoxel& v : g.voxels) {
            int32_t e[3];
            // Copies twelve bytes starting at ex, so it relies on ey and ez following ex directly
            // in the voxel. Comparing bits and not float values makes a change from 0 to -0 count,
            // and lets a NaN equal itself.
            std::memcpy(e, &v.ex, sizeof e);
            voxels.push_back({v.x, v.y, v.z, v.hashNext, v.scratch, e[0], e[1], e[2], v.orderNext});
        }
        hashHeads = g.hashHeads;
        // Points are kept as float values and compared with the float ==, unlike the voxel values
        // above: 0 and -0 count as equal here, and a NaN would make two states differ.
        for (const CORVAPt& p : g.normalCloud.m_vPoints)
            cloud.push_back({p.x, p.y, p.z, p.nx, p.ny, p.nz, static_cast<float>(p.tag)});
        edgePoints = g.edgePoints;
        box = {g.minX, g.minY, g.minZ, g.countX, g.countY, g.countZ, g.headX, g.headY, g.headZ};
    }
    // vertexCubes is left out on purpose, because a successful MeshDualMarchingCubes replaces it.
    // The comparison covers stored links and scratch values too, so a mesher that borrows them has
    // to put them back.
    bool operator==(const GridState& o) const
    {
        return voxels == o.voxels && hashHeads == o.hashHeads && cloud == o.cloud && edgePoints == o.edgePoints &&
               box == o.box;
    }
};

// Triangles as a sorted list of (rotated so the smallest index leads) triples with tags.
std::vector<std::array<int32_t, 4>> TriangleSet(const CObjTriMesh& mesh)
{
    std::vector<std::array<int32_t, 4>> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        std::array<int32_t, 3> c = {t.i0, t.i1, t.i2};
        // Rotation keeps the winding, so a flipped triangle stays different: (5, 2, 9) becomes (2,
        // 9, 5), while its mirror (5, 9, 2) becomes (2, 5, 9). Sorting the three indices would
        // hide a flip.
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        out.push_back({c[0], c[1], c[2], t.tag});
    }
    // Sorting makes the result independent of the order in which triangles were written. Repeated
    // triangles stay in the list, so a duplicate in one mesh shows up in a comparison.
    std::sort(out.begin(), out.end());
    return out;
}

// ---- the edge group table --------------------------------------------------------------

TEST(DualMCTable, RowsFollowTheEdgeConnectedCornerRule)
{
    const auto& table = orvena::volume::DualMCTable();
    // Configurations 0 and 255 have all corners on one side, so no edge is crossed and no vertex
    // is needed. They are left out of the loop below, which demands at least one group.
    EXPECT_TRUE(Groups(table[0]).empty());
    EXPECT_TRUE(Groups(table[255]).empty());
    for (int c = 1; c < 255; ++c) {
        SCOPED_TRACE("configuration " + std::to_string(c));
        const auto groups = Groups(table[static_cast<size_t>(c)]);
        ASSERT_FALSE(groups.empty());
        // Four is also the number of point records that the GetCubePolygons test hands over, one
        // for each possible group.
        ASSERT_LE(groups.size(), 4u);
        // Every crossed edge is in exactly one group, no other edge in any.
        std::multiset<int32_t> seen;
        // A multiset keeps repeats, so an edge placed in two groups counts 2 and fails the check
        // below, which a plain set would miss.
        for (const auto& g : groups)
            seen.insert(g.begin(), g.end());
        for (int e = 0; e < 12; ++e) {
            // Bit i of the configuration is the sign of corner i, and an edge is crossed when its
            // two end bits differ. Configuration 3 sets corners 0 and 1, the ends of edge 0, so
            // edge 0 is not crossed and the row lists 1, 3, 8 and 9.
            const bool crossed = ((c >> orvena::volume::DualMCEdgeCorners[e][0]) & 1) !=
                                 ((c >> orvena::volume::DualMCEdgeCorners[e][1]) & 1);
            EXPECT_EQ(seen.count(e), crossed ? 1u : 0u) << "edge " << e;
        }
        // The pinned order only permutes the rule's groups.
        auto generated = Groups(orvena::volume::GenerateDualMCRow(static_cast<uint8_t>(c)));
        // Sorted copies are compared because the table may list the groups in another order than
        // GenerateDualMCRow. The order itself is held by the next test.
        auto pinned = groups;
        std::sort(generated.begin(), generated.end());
        std::sort(pinned.begin(), pinned.end());
        EXPECT_EQ(generated, pinned);
        // Inside every group, the positive corners of its edges are joined by
        // positive-positive cube edges; corners of different groups are not.
    }
    // Positive corners 0 and 2 (a face diagonal): two vertices; negative
    // corners 0 and 2 (configuration 250): one.
    EXPECT_EQ(Groups(table[5]).size(), 2u);
    // 250 is 255 - 5, the same cube with the signs swapped. The six crossed edges are those of
    // configuration 5, but the positive corners now hang together along cube edges, so the edges
    // form one group where configuration 5 has two.
    EXPECT_EQ(Groups(table[250]).size(), 1u);
    // 165 = 1 + 4 + 32 + 128 sets corners 0, 2, 5 and 7. No two of them share a cube edge, so all
    // twelve edges are crossed and each corner keeps a group of three.
    EXPECT_EQ(Groups(table[165]).size(), 4u);
}

// Here the order of the groups counts, since the comparison is on a vector of sets; the order of
// edges within a group is free. GetCubePolygons writes its records in this order, so changing a
// row's order moves masks to other records.
TEST(DualMCTable, ListedRowsKeepTheirGroupOrder)
{
    const std::vector<std::pair<int, std::vector<std::set<int32_t>>>> rows = {
        {1, {{0, 8, 3}}},
        {3, {{1, 3, 8, 9}}},
        {5, {{0, 8, 3}, {1, 2, 10}}},
        {60, {{3, 11, 10, 1}, {8, 7, 5, 9}}},
        {165, {{11, 7, 6}, {4, 5, 9}, {1, 2, 10}, {0, 3, 8}}},
        {195, {{5, 7, 10, 11}, {3, 8, 9, 1}}},
        {250, {{0, 1, 2, 3, 8, 10}}},
        {254, {{0, 3, 8}}},
    };
    for (const auto& [config, groups] : rows)
        EXPECT_EQ(Groups(orvena::volume::DualMCTable()[static_cast<size_t>(config)]), groups) << config;
}

// Walks from corner values to edge masks. A value above 0 sets the corner's bit, the configuration
// picks the table row, and each group becomes a mask with one bit per edge in the tag of one
// record.
TEST(CORVAExtMCGridDMC, GetCubePolygonsSetsOneEdgeMaskPerGroup)
{
    CORVAExtMCGrid grid;
    struct Case {
        std::array<float, 8> values;
        int polygons;
        std::array<int32_t, 4> tags;
    };
    // Values 1, 0, 2, 0, ... set bits 0 and 2, which is configuration 5 with two groups: edges 0,
    // 3, 8 give 1 + 8 + 256 = 265, and edges 1, 2, 10 give 2 + 4 + 1024 = 1030. The two unused
    // records must then read 0.
    const Case cases[] = {
        {{-1, -1, -1, -1, -1, -1, -1, -1}, 0, {7, 7, 7, 7}},
        {{1, 1, 1, 1, 1, 1, 1, 1}, 0, {7, 7, 7, 7}},
        {{1, -1, -1, -1, -1, -1, -1, -1}, 1, {(1 << 0) | (1 << 3) | (1 << 8), 0, 0, 0}},
        // Corner values of exactly 0 count as inside.
        {{1, 0, 2, 0, 0, 0, 0, 0}, 2, {(1 << 0) | (1 << 3) | (1 << 8), (1 << 1) | (1 << 2) | (1 << 10), 0, 0}},
        {{1, -1, 1, -1, -1, 1, -1, 1},
         4,
         {(1 << 11) | (1 << 7) | (1 << 6), (1 << 4) | (1 << 5) | (1 << 9), (1 << 1) | (1 << 2) | (1 << 10),
          (1 << 0) | (1 << 3) | (1 << 8)}},
    };
    for (const Case& c : cases) {
        CORVAPt records[4];
        // The 7 tells an untouched record from one set to 0. With no polygon the four tags must
        // stay 7; with at least one polygon the unused records must be cleared.
        for (CORVAPt& r : records)
            r.tag = 7;
        EXPECT_EQ(grid.GetCubePolygons(c.values.data(), records), c.polygons);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(records[k].tag, c.tags[static_cast<size_t>(k)]) << "record " << k;
    }
}

// ---- corner signs -------------------------------------------------------------------------

TEST(CORVAExtMCGridDMC, MissingCornersCopyANeighbourAlongTheCubeEdges)
{
    // Two voxels are enough for every case: a corner pointer to the one with a positive ex means
    // outside, to the other inside, and a null pointer means that the corner has no voxel.
    CExtMCVoxel out, in;
    out.ex = 0.5f;
    in.ex = -0.5f;
    struct Case {
        std::array<int, 8> present;   // 1 outside, -1 inside, 0 missing
        std::array<float, 8> signs;
    };
    // In the third pattern after the full cube, corner 0 is outside and corner 5 inside. The walk
    // gives 4 the sign of 0, keeps 5, and then hands the inside sign on to 1, 2, 6, 7 and 3. With
    // no corner present at all, the answer is outside for all eight.
    const Case cases[] = {
        {{1, -1, 1, -1, 1, -1, 1, -1}, {1, -1, 1, -1, 1, -1, 1, -1}},
        // Walk 0, 4, 5, 1, 2, 6, 7, 3: each missing corner takes the sign of
        // the corner before it in the walk.
        {{-1, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {{0, 0, 0, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {{1, 0, 0, 0, 0, -1, 0, 0}, {1, -1, -1, -1, 1, -1, -1, -1}},
        // Corner 3 comes last in the walk: the first round leaves 0, 4, 5 and 1
        // for the second round, which starts from 3's sign.
        {{0, 0, -1, 0, 0, 0, 0, 1}, {1, 1, -1, 1, 1, 1, -1, 1}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const CExtMCVoxel* corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] =
                c.present[static_cast<size_t>(i)] > 0 ? &out : (c.present[static_cast<size_t>(i)] < 0 ? &in : nullptr);
        float signs[8];
        // The routine needs no grid, only the eight pointers in corner order. It fills signs with
        // exactly 1 or -1 whatever the size of ex, which is why the check can use plain equality.
        CORVAExtMCGrid::ComputeCornerSigns(corners, signs);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(signs[i], c.signs[static_cast<size_t>(i)]) << "corner " << i;
    }
}

// The configuration from the outside flags (with its shortcut for cubes with
// all eight corners) must be the one from ComputeCornerSigns for every
// pattern of outside, inside and missing corners.
TEST(CORVAExtMCGridDMC, CornerConfigFromFlagsMatchesTheCornerSigns)
{
    CORVAExtMCGrid grid;
    grid.Reset(1.0f, 0, 0, 0, 4, 4, 4);
    bool added = false;
    grid.FindOrAddVoxel(0, 0, 0, added)->ex = 0.5f;
    grid.FindOrAddVoxel(1, 0, 0, added)->ex = -0.5f;
    // Turns a voxel into its position in the store by subtracting the start of the vector. The
    // positions are taken after both voxels exist and none is added later, so they remain valid;
    // FindVoxel must find the voxel, as the result is not checked for null.
    const auto position = [&](int32_t x) { return static_cast<int32_t>(grid.FindVoxel(x, 0, 0) - grid.voxels.data()); };
    const int32_t outside = position(0), inside = position(1);
    const auto flags = orvena::volume::detail::OutsideFlags(grid, 1);
    // 6561 is 3 to the power 8, so the loop reaches each mix of the three states over eight
    // corners exactly once.
    for (int pattern = 0; pattern < 6561; ++pattern) {
        int32_t corners[8];
        // Reads the pattern as a number in base 3, lowest digit first: 0 is missing, 1 outside, 2
        // inside. Pattern 5 = 2 + 1 x 3 makes corner 0 inside and corner 1 outside and leaves the
        // other six missing, written as position -1.
        for (int c = 0, rest = pattern; c < 8; ++c, rest /= 3)
            corners[c] = rest % 3 == 0 ? -1 : (rest % 3 == 1 ? outside : inside);
        // ASSERT stops at the first pattern that differs, since one wrong rule would otherwise
        // report thousands of failures. Both overloads get the same positions; one reads the
        // prepared flags, the other the grid.
        ASSERT_EQ(orvena::volume::detail::CornerConfig(flags.get(), corners),
                  orvena::volume::detail::CornerConfig(grid, corners))
            << "pattern " << pattern;
    }
}

// ---- vertex placement ------------------------------------------------------------------

CORVAPt Point(float x, float y, float z, float nx, float ny, float nz)
{
    // The normal is scaled to length 1, so callers may pass handy values such as (0, 0.05, 1). It
    // must not be zero, because the division would then give NaN. The tag is not set here; tests
    // that need one set it afterwards.
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    p.nx = nx / len;
    p.ny = ny / len;
    p.nz = nz / len;
    return p;
}

// Runs one group of edge points at a time through the placement. A flat group ends at its
// centroid; a group with distinct normals ends where the planes through its points meet, with
// rules for solutions that fall outside the cube.
TEST(CORVAExtMCGridDMC, PlaceDualVertexFollowsTheGroupsGeometry)
{
    CORVAExtMCGrid grid;
    grid.Reset(2.0f, 0, 0, 0, 10, 10, 10);
    struct Case {
        const char* name;
        std::vector<CORVAPt> group;
        std::array<float, 3> corner;
        // 0 means the point was found or clamped within the shrunk cube, 1 that it was moved along
        // a line that crosses the cube, 2 that it was approximated on a face, and 3 that the
        // solution was kept although it lies outside.
        int result;
        std::array<float, 3> vertex;
    };
    // Cell size 2: the cube box shrunk by 0.02 on each side.
    const Case cases[] = {
        {"flat patch: centroid clamped into the cube",
         {Point(0.5f, 0.0f, 2.0f, 0, 0.05f, 1), Point(1.5f, 1.0f, 2.0f, 0, 0, 1), Point(1.0f, 2.0f, 2.0f, 0.05f, 0, 1)},
         {0, 0, 0},
         0,
         {1.0f, 1.0f, 1.98f}},
        {"single point clamped", {Point(3.0f, 2.0f, 5.0f, 0, 1, 0)}, {2, 2, 4}, 0, {3.0f, 2.02f, 5.0f}},
        {"empty group: the shrunk box point nearest the origin", {}, {4, -6, 2}, 0, {4.02f, -4.02f, 2.02f}},
        {"corner of three planes",
         {Point(1.2f, 0.0f, 0.5f, 1, 0, 0), Point(1.2f, 2.0f, 1.0f, 1, 0, 0), Point(0.0f, 0.8f, 0.3f, 0, 1, 0),
          Point(2.0f, 0.8f, 1.7f, 0, 1, 0), Point(0.5f, 0.5f, 1.4f, 0, 0, 1)},
         {0, 0, 0},
         0,
         {1.2f, 0.8f, 1.4f}},
        {"edge of two planes: the minimum-norm point on the line",
         {Point(1.2f, 0.0f, 0.6f, 1, 0, 0), Point(1.2f, 2.0f, 0.6f, 1, 0, 0), Point(0.0f, 0.8f, 1.2f, 0, 1, 0)},
         {0, 0, 0},
         0,
         {1.2f, 0.8f, 0.8f}},
        {"line through the cube, solution below it: corrected to the line's middle",
         {Point(1.0f, 0.0f, -1.0f, 1, 0, 0), Point(1.0f, 2.0f, -1.0f, 1, 0, 0), Point(0.0f, 1.0f, -1.0f, 0, 1, 0),
          Point(2.0f, 1.0f, -1.0f, 0, 1, 0)},
         {0, 0, 0},
         1,
         {1.0f, 1.0f, 1.0f}},
        // The foot of the centre on the line, (1.99, 1.3, 1), seen from the
        // centre, leaves the cube at (1, 0.5 + 0.5 x 0.3 / 0.99, 0.5) of the unit cube.
        {"line just outside a face: approximated on the face",
         {Point(1.99f, 0.4f, 1.0f, 1, 0, 0), Point(1.99f, 1.6f, 1.0f, 1, 0, 0), Point(0.8f, 1.3f, 1.0f, 0, 1, 0)},
         {0, 0, 0},
         2,
         {1.98f, 0.02f + 1.96f * (0.5f + 0.5f * 0.3f / 0.99f), 1.0f}},
        {"line through a face's diagonal point: approximated",
         {Point(1.99f, 0.4f, 1.0f, 1, 0, 0), Point(1.99f, 1.6f, 1.0f, 1, 0, 0), Point(0.8f, 1.0f, 1.0f, 0, 1, 0)},
         {0, 0, 0},
         2,
         {1.98f, 1.0f, 1.0f}},
        {"line far outside: the unconstrained point",
         {Point(2.4f, 0.4f, 1.0f, 1, 0, 0), Point(2.4f, 1.6f, 1.0f, 1, 0, 0), Point(0.6f, 1.0f, 1.0f, 0, 1, 0)},
         {0, 0, 0},
         3,
         {2.4f, 1.0f, 1.0f}},
    };
    // Two planes leave one direction free, and the vertex then stays level with the group's mean.
    // For the planes x = 1.2 and y = 0.8 the point heights 0.6, 0.6 and 1.2 average 0.8, which
    // gives (1.2, 0.8, 0.8). In the line case below the cube the mean height is -1, so the point
    // is moved to height 1, the middle of the line's stretch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float v[3];
        std::vector<double> work;
        // The caller owns the scratch vector and starts here with an empty one, so the routine has
        // to size it itself. The return value is checked along with the position, as two rules can
        // give nearby points.
        EXPECT_EQ(grid.PlaceDualVertex(c.group, c.corner.data(), v, work), c.result);
        // The tolerance allows for single precision in the solver. It is a thousand times smaller
        // than the 0.02 margin of the box, so a vertex that was not clamped cannot pass for one
        // that was.
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(v[a], c.vertex[static_cast<size_t>(a)], 2e-5f) << "axis " << a;
    }
}

// A feature needs normals that spread in at least two directions, whatever their number. Normals
// along x and y give the eigenvalues 1, 1 and 0; three along x and one along z give 3, 1 and 0.
// Both second values reach 0.15.
TEST(CORVAExtMCGridDMC, FeatureNormalsNeedTwoDirections)
{
    struct Case {
        std::vector<CORVAPt> points;
        bool feature;
    };
    // For the crease, two unit normals 0.35 apart have the second eigenvalue 1 - cos 0.35, about
    // 0.06, which is below 0.15. An empty cloud must answer false, not fail.
    const Case cases[] = {
        {{}, false},
        {{Point(0, 0, 0, 0, 0, 1), Point(0, 0, 0, 0, 0.1f, 1), Point(0, 0, 0, 0.1f, 0, 1)}, false},
        {{Point(0, 0, 0, 1, 0, 0), Point(0, 0, 0, 0, 1, 0)}, true},
        {{Point(0, 0, 0, 1, 0, 0), Point(0, 0, 0, 1, 0, 0), Point(0, 0, 0, 1, 0, 0), Point(0, 0, 0, 0, 0, 1)}, true},
        // A 20 degree crease: the second eigenvalue stays below 0.15.
        {{Point(0, 0, 0, 0, 0, 1), Point(0, 0, 0, 0, std::sin(0.35f), std::cos(0.35f))}, false},
    };
    for (const Case& c : cases) {
        CObjPtCloud cloud;
        for (const CORVAPt& p : c.points)
            cloud.AddPoint(p);
        EXPECT_EQ(CORVAExtMCGrid::HasFeatureNormals(cloud), c.feature) << c.points.size() << " normals";
    }
}

// The feature test decides as ssyev's eigenvalues of sum n n^T do (two at
// 0.15 or above) on random groups and on pairs and triples whose middle
// eigenvalue sits at 0.15 to within rounding.
TEST(CORVAExtMCGridDMC, FeatureNormalsDecideAsTheSolversEigenvalues)
{
    // The reference answer: adds up n n^T in single precision and asks LAPACK for its eigenvalues.
    // A solver that reports failure counts as no feature.
    const auto solver = [](const CObjPtCloud& cloud) {
        float a[9] = {};
        for (const CORVAPt& p : cloud.m_vPoints) {
            const float v[3] = {p.nx, p.ny, p.nz};
            // Fills the lower triangle only, in column order: entry (r, c) sits at a[c * 3 + r]
            // with r not below c. That matches uplo 'L'; the upper entries stay 0 and are not
            // read.
            for (int c = 0; c < 3; ++c)
                for (int r = c; r < 3; ++r)
                    a[c * 3 + r] += v[r] * v[c];
        }
        // 'N' asks for eigenvalues without vectors. For order 3 the work array needs at least 3 x
        // 3 - 1 = 8 entries, and 10 are given.
        const char jobz = 'N', uplo = 'L';
        const int order = 3, lda = 3, lwork = 10;
        float w[3] = {}, work[10];
        int info = 0;
        // The two trailing ones are the lengths of the character arguments, which the Fortran
        // calling convention passes after the others. The solver overwrites a and returns the
        // eigenvalues in rising order.
        ssyev_(&jobz, &uplo, &order, a, &lda, w, work, &lwork, &info, 1, 1);
        // As w is sorted upwards, w[1] is the middle eigenvalue and decides the answer.
        return info == 0 && w[1] >= 0.15f && w[2] >= 0.15f;
    };
    // A fixed seed makes the groups the same on each run with the same library, so a failing round
    // number can be repeated.
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto unit = [](double theta, double phi) {
        return Point(0, 0, 0, static_cast<float>(std::sin(theta) * std::cos(phi)),
                     static_cast<float>(std::sin(theta) * std::sin(phi)), static_cast<float>(std::cos(theta)));
    };
    // Two normals theta apart: eigenvalues 1 + cos theta, 1 - cos theta, 0.
    const double edge = std::acos(0.85);
    int features = 0, rounds = 0;
    for (int round = 0; round < 30000; ++round, ++rounds) {
        CObjPtCloud cloud;
        const double tilt = 2 * kPi * uniform(rng);
        if (round % 3 == 0) {
            // Gives 2 to 12 normals. The step through sizes does not depend on the random numbers,
            // so small and large groups are covered alike.
            const int n = 2 + round % 11;
            const double spread = 0.05 + 1.5 * uniform(rng);
            for (int p = 0; p < n; ++p)
                cloud.AddPoint(unit(spread * uniform(rng), 2 * kPi * uniform(rng)));
        } else {
            const double theta = edge * (1.0 + 1e-6 * std::round(20.0 * uniform(rng) - 10.0));
            cloud.AddPoint(unit(0.3 * uniform(rng), tilt));
            CORVAPt second = unit(theta, tilt);
            cloud.AddPoint(second);
            if (round % 3 == 2)
                cloud.AddPoint(cloud.m_vPoints[0]);   // a repeated normal moves the middle eigenvalue
        }
        const bool expected = solver(cloud);
        ASSERT_EQ(CORVAExtMCGrid::HasFeatureNormals(cloud), expected) << "round " << round;
        features += expected;
    }
    // Guards the test itself: a routine with one constant answer would agree with the solver if
    // the data held one kind of group. Out of 30000 rounds, more than 3000 must be features and
    // more than 3000 must not.
    EXPECT_GT(features, rounds / 10);
    EXPECT_LT(features, rounds - rounds / 10);
}

// The eigenvalue test is skipped where the normals' largest angle rules a
// feature out; the decision must be the solver's on every group.
TEST(CORVAExtMCGridDMC, FeatureShortcutAgreesWithTheEigenvalues)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto random = [&] { return uniform(rng); };
    CORVAExtMCGrid grid;
    int features = 0, groups = 0;
    for (int round = 0; round < 4000; ++round) {
        // Group sizes repeat every 11 rounds and spreads every 37. The two cycles have no common
        // factor, so 407 rounds bring each size together with each spread, from 0.01 to 0.91
        // radians.
        const int n = 2 + round % 11;
        // Spreads from a flat patch to a corner.
        const double spread = 0.01 + 0.9 * (round % 37) / 36.0;
        std::vector<CORVAPt> group;
        // The same points are stored twice because the two routes take different containers: the
        // shortcut reads the vector, the eigenvalue test a point cloud.
        CObjPtCloud cloud;
        for (int p = 0; p < n; ++p) {
            const double theta = spread * random(), phi = 2 * kPi * random();
            CORVAPt pt = Point(static_cast<float>(random()), static_cast<float>(random()), static_cast<float>(random()),
                               static_cast<float>(std::sin(theta) * std::cos(phi)),
                               static_cast<float>(std::sin(theta) * std::sin(phi)),
                               static_cast<float>(std::cos(theta)));
            group.push_back(pt);
            cloud.AddPoint(pt);
        }
        float v[3], maxAngle = 0.0f;
        std::vector<double> work;
        const float corner[3] = {0, 0, 0};
        // Called here for maxAngle, which GroupHasFeature needs as input; the vertex and the
        // return value are not used. The placement has to come first, since the largest angle is a
        // by-product of it.
        orvena::volume::detail::PlaceVertex(grid, group, corner, v, work, maxAngle);
        const bool expected = CORVAExtMCGrid::HasFeatureNormals(cloud);
        ASSERT_EQ(orvena::volume::detail::GroupHasFeature(group, maxAngle), expected) << "round " << round;
        features += expected;
        ++groups;
    }
    // Both answers occur often.
    EXPECT_GT(features, groups / 10);
    EXPECT_LT(features, groups - groups / 10);
}

// The vertex placement that leaves the angles out for flat groups must give
// what PlaceVertex and GroupHasFeature give, byte for byte, on groups from
// flat patches to corners and on groups right at the two limits: the
// feature angle (10 degrees between two normals) and the spread at which
// the eigenvalue test starts (n sin^2 = 0.14).
TEST(CORVAExtMCGridDMC, FlaggedVertexPlacementMatchesTheGeneralPath)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto random = [&] { return uniform(rng); };
    CORVAExtMCGrid grid;
    // Sets only the cell size, with no Reset and no voxels, since the placement works from the
    // group, the cube corner and the cell size. The points below are drawn between 0 and 0.25 to
    // lie in the cube at the origin.
    grid.cellSize = 0.25f;
    const double featureAngle = 10.0 * kPi / 180.0;
    int flat = 0, flatWideSpread = 0;
    for (int round = 0; round < 6000; ++round) {
        const int n = 2 + round % 11;
        // The largest angle between two normals: random up to a corner's,
        // or within 1e-4 of one of the limits.
        double largest = 1.2 * random();
        // The factor stays within 1e-4 of 1, so groups fall on both sides of a limit. The second
        // limit depends on the size: asin(sqrt(0.14 / n)) is about 15.3 degrees for n = 2 and 6.2
        // degrees for n = 12. From n = 5 on it lies below 10 degrees, so a group can be flat and
        // still need the eigenvalue test.
        if (round % 3 == 1)
            largest = featureAngle * (1.0 + 2e-4 * (random() - 0.5));
        else if (round % 3 == 2)
            largest = std::asin(std::sqrt(0.14 / n)) * (1.0 + 2e-4 * (random() - 0.5));
        // Two normals at +-largest/2 about z in a random plane, the others
        // inside the cone they span.
        const double phi0 = 2 * kPi * random();
        std::vector<CORVAPt> group;
        for (int p = 0; p < n; ++p) {
            // Points 0 and 1 tilt by half the angle to opposite sides of z, so exactly that angle
            // lies between them. The others tilt by at most a quarter of it, so no pair with one
            // of them is wider than three quarters, and the chosen angle remains the largest.
            double theta = 0.5 * largest, phi = phi0 + (p == 1 ? kPi : 0.0);
            if (p >= 2) {
                theta = 0.25 * largest * random();
                phi = 2 * kPi * random();
            }
            group.push_back(
                Point(static_cast<float>(0.25 * random()), static_cast<float>(0.25 * random()),
                      static_cast<float>(0.25 * random()), static_cast<float>(std::sin(theta) * std::cos(phi)),
                      static_cast<float>(std::sin(theta) * std::sin(phi)), static_cast<float>(std::cos(theta))));
        }
        // Without the shuffle the widest pair would sit at positions 0 and 1 in every group, and a
        // routine that looked at those two alone would pass.
        std::shuffle(group.begin(), group.end(), rng);
        const float corner[3] = {0.0f, 0.0f, 0.0f};
        float general[3] = {}, fast[3] = {};
        float maxAngle = 0.0f;
        std::vector<double> work;
        const int generalResult = orvena::volume::detail::PlaceVertex(grid, group, corner, general, work, maxAngle);
        const bool generalFeature = orvena::volume::detail::GroupHasFeature(group, maxAngle);
        // Starts as the opposite of the expected answer, so a path that forgets to write the flag
        // fails the comparison.
        bool fastFeature = !generalFeature;
        const int fastResult = orvena::volume::detail::PlaceFlaggedVertex(grid, group, corner, fast, work, fastFeature);
        ASSERT_EQ(fastResult, generalResult) << "round " << round;
        ASSERT_EQ(fastFeature, generalFeature) << "round " << round;
        // Compares the bytes of the three coordinates, since equal up to a tolerance is not
        // enough: the mesh may not change with the path that placed a vertex.
        ASSERT_EQ(std::memcmp(fast, general, sizeof fast), 0) << "round " << round;
        if (maxAngle < static_cast<float>(featureAngle)) {
            ++flat;
            // Counts groups below the feature angle whose n sin^2 still reaches 0.14. With n = 12
            // and 9 degrees the value is 12 x 0.0245 = 0.29, so such a group is flat but may not
            // skip the eigenvalue test.
            flatWideSpread += n * std::sin(maxAngle) * std::sin(maxAngle) >= 0.14f;
        }
    }
    // Flat groups occur, some of them wide enough for the eigenvalue test.
    EXPECT_GT(flat, 1000);
    // Keeps the mix of data honest: if the generator were changed so that hardly any flat group
    // had a wide spread, the hardest branch would go untested while the comparisons still passed.
    EXPECT_GT(flatWideSpread, 200);
}

// ---- quads to triangles ---------------------------------------------------------------------

TEST(CORVAExtMCGridDMC, ClassifyQuadCornersSeesReflexCornersFromTheEdgeEnds)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    struct Case {
        const char* name;
        std::array<std::array<float, 3>, 4> p;
        // -1 for no reflex corner, 0 to 3 for the single reflex one, and 4 for two or more.
        int expected;
    };
    // Take the triple products that reflexCorners forms further down. Corner 0 of the convex
    // square gives 0.5 seen from a and from b. With the square moved to x = 1.5, beyond b, it
    // gives -0.5 from b. The other corners follow by symmetry, so all four count as reflex and the
    // answer is 4.
    const Case cases[] = {
        {"convex square around the edge",
         {{{.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}}},
         -1},
        {"dart, corner 0 pushed inwards", {{{.5f, .2f, .2f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}}}, 0},
        {"dart, corner 3 pushed inwards",
         {{{.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {.5f, -.2f, .2f}}},
         3},
        {"saddle", {{{1.1f, -.5f, -.5f}, {-.1f, -.5f, .5f}, {1.1f, .5f, .5f}, {-.1f, .5f, -.5f}}}, 4},
        {"beyond the inside voxel", {{{1.5f, -.5f, -.5f}, {1.5f, -.5f, .5f}, {1.5f, .5f, .5f}, {1.5f, .5f, -.5f}}}, 4},
    };
    for (const Case& c : cases) {
        const float* p[4] = {c.p[0].data(), c.p[1].data(), c.p[2].data(), c.p[3].data()};
        EXPECT_EQ(CORVAExtMCGrid::ClassifyQuadCorners(p, a, b), c.expected) << c.name;
    }
}

// The split by smallest angles from the cosines must be the one from the
// angles on every quad: random ones, and squares and rhombi moved by a few
// units in the last place, where the two splits nearly tie.
TEST(CORVAExtMCGridDMC, MinAngleSplitFromCosinesMatchesTheAngles)
{
    // Each quad can be cut along 0-2 or 1-3, and the cut whose smallest angle is larger wins. A
    // larger cosine means a smaller angle, so cosines can decide without acos, provided that near
    // ties fall the same way.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    int split02 = 0;
    for (int round = 0; round < 20000; ++round) {
        std::array<std::array<float, 3>, 4> q;
        if (round % 2 == 0) {
            for (auto& v : q)
                for (float& x : v)
                    x = uniform(rng);
        } else {
            // Odd rounds alternate between squares (stretch 1) and rhombi stretched by up to 1.5.
            // A square has 45 degree angles for both cuts, which is the exact tie that the small
            // shifts below then disturb.
            const float stretch = round % 4 == 1 ? 1.0f : 1.0f + 0.5f * std::fabs(uniform(rng));
            q = {{{1.0f, 0.0f, 0.0f}, {0.0f, stretch, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, -stretch, 0.0f}}};
            // The shifts are whole multiples of 1e-6 from -4 to 4. Coarse steps make exact ties
            // happen again and again, next to quads that miss a tie by a hair.
            for (auto& v : q)
                for (float& x : v)
                    x += 1e-6f * std::round(4.0f * uniform(rng));
        }
        const float* p[4] = {q[0].data(), q[1].data(), q[2].data(), q[3].data()};
        const bool general = orvena::volume::detail::MinAngleSplit02(p);
        ASSERT_EQ(orvena::volume::detail::MinAngleSplit02FromCosines(p), general) << "round " << round;
        split02 += general;
    }
    // Both cuts have to occur in more than 2000 of the 20000 rounds, so agreement cannot come from
    // one constant answer.
    EXPECT_GT(split02, 2000);
    EXPECT_LT(split02, 18000);
}

// The quad tests that take the four triangles or corners side by side give
// the bits of the one-triangle routines and of the determinants corner by
// corner, on random quads, quads with coinciding corners and flat quads
// through the edge's ends.
TEST(CORVAExtMCGridDMC, QuadSplitLanesGiveTheBitsOfTheOneTriangleRoutines)
{
    // The triple product (x cross y) dot z in double precision, positive when x, y and z turn one
    // way and negative for the other. Its sign tells on which side of the plane through x and y
    // the corner lies.
    const auto det3 = [](const double* x, const double* y, const double* z) {
        return (x[1] * y[2] - x[2] * y[1]) * z[0] + (x[2] * y[0] - x[0] * y[2]) * z[1] +
               (x[0] * y[1] - x[1] * y[0]) * z[2];
    };
    // The reflex corners as the determinants say, corner by corner.
    const auto reflexCorners = [&](const float* const p[4], const float a[3], const float b[3]) {
        // Keeps a count and the last reflex corner found. The corner is meaningful only when the
        // count is 1, and the return below uses it in that case alone.
        int reflex = 0, which = -1;
        for (int j = 0; j < 4; ++j) {
            const float* prev = p[(j + 3) % 4];
            const float* next = p[(j + 1) % 4];
            double xa[3], ya[3], za[3], xb[3], yb[3], zb[3];
            // From a the order is previous, next; from b it is next, previous. The two ends look
            // at the quad from opposite sides, so without the swap a convex corner would be
            // positive from one end and negative from the other.
            for (int c = 0; c < 3; ++c) {
                xa[c] = double(prev[c]) - a[c];
                ya[c] = double(next[c]) - a[c];
                za[c] = double(p[j][c]) - a[c];
                xb[c] = double(next[c]) - b[c];
                yb[c] = double(prev[c]) - b[c];
                zb[c] = double(p[j][c]) - b[c];
            }
            // Strictly below 0, so a zero volume is not reflex. The flat quads with all z at 0 lie
            // in one plane with a and b, their products are all 0, and the answer is -1.
            if (det3(xa, ya, za) < 0.0 || det3(xb, yb, zb) < 0.0) {
                ++reflex;
                which = j;
            }
        }
        return reflex == 0 ? -1 : (reflex == 1 ? which : 4);
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    // The first two triangles are the cut along 0-2, the last two the cut along 1-3, in the corner
    // order in which QuadSplitNormals and QuadSplitCosines return their lanes. Another rotation of
    // a triangle could change the last bits of its normal.
    constexpr int kTriangles[4][3] = {{0, 1, 2}, {2, 3, 0}, {0, 1, 3}, {2, 3, 1}};
    const float a[3] = {-0.5f, 0.0f, 0.0f}, b[3] = {0.5f, 0.0f, 0.0f};
    int reflexSeen[6] = {};
    for (int round = 0; round < 20000; ++round) {
        SCOPED_TRACE(round);
        std::array<std::array<float, 3>, 4> q;
        for (auto& v : q)
            for (float& x : v)
                x = uniform(rng);
        // Round 5 copies corner 2 onto corner 1, and round 9 corner 3 onto corner 2. Triangles
        // that hold both corners have no area, so the lanes must treat a zero length just as the
        // single routines do.
        if (round % 4 == 1)
            q[(round / 4) % 4] = q[(round / 4 + 1) % 4];   // two corners coincide
        if (round % 4 == 2)
            for (auto& v : q)
                v[2] = 0.0f;   // flat, through the edge's ends
        if (round % 4 == 3)
            q[2] = q[0];   // the diagonal's ends coincide
        const float* p[4] = {q[0].data(), q[1].data(), q[2].data(), q[3].data()};
        float normals[4][3], cosines[4];
        orvena::volume::detail::QuadSplitNormals(p, normals);
        orvena::volume::detail::QuadSplitCosines(p, cosines);
        CORVAMathCore math;
        for (int t = 0; t < 4; ++t) {
            const int* k = kTriangles[t];
            float n[3];
            math.ComputeTriangleNormal(p[k[0]], p[k[1]], p[k[2]], n);
            // A bit comparison also covers triangles without area, where a float comparison would
            // call 0 and -0 equal and reject two identical NaNs.
            EXPECT_EQ(std::memcmp(n, normals[t], sizeof n), 0) << "triangle " << t;
            const float c = orvena::core::MinAngleCosine3(p[k[0]], p[k[1]], p[k[2]]);
            EXPECT_EQ(std::memcmp(&c, &cosines[t], sizeof c), 0) << "triangle " << t;
        }
        const int reflex = reflexCorners(p, a, b);
        ASSERT_EQ(CORVAExtMCGrid::ClassifyQuadCorners(p, a, b), reflex);
        // The answers run from -1 to 4, so adding 1 maps them to the six counters 0 to 5.
        ++reflexSeen[reflex + 1];
    }
    // Every answer occurs: none, each single corner, two or more.
    for (int r = 0; r < 6; ++r)
        EXPECT_GT(reflexSeen[r], 0) << "answer " << r - 1;
}

// Quad rules on one quad of four vertices: the grid has the edge's two voxels
// at (0, 0, 0) (outside) and (1, 0, 0) (inside), cell size 1.
TEST(CORVAExtMCGridDMC, QuadSplitFollowsFoldFeatureAngleAndReflexRules)
{
    using Quad = std::array<std::array<float, 3>, 4>;
    // For the square each cut gives angles of 45, 45 and 90 degrees, a tie, and ties go to 1-3.
    const Quad square = {{{0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}}};
    // Diamonds in the plane x = 0.5, long along 1-3 and along 0-2.
    const Quad short02 = {{{0.5f, 0.0f, -0.3f}, {0.5f, 1.0f, 0.0f}, {0.5f, 0.0f, 0.3f}, {0.5f, -1.0f, 0.0f}}};
    const Quad short13 = {{{0.5f, -1.0f, 0.0f}, {0.5f, 0.0f, -0.3f}, {0.5f, 1.0f, 0.0f}, {0.5f, 0.0f, 0.3f}}};
    // Darts: splitting along 0-2 folds (reflex corner 3), along 1-3 folds (reflex corner 2).
    const Quad fold02 = {{{0.5f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.0f}, {0.5f, 0.7f, 0.3f}}};
    // A fold means that the two triangles of a cut turn against each other. Each dart folds along
    // one diagonal only, so the expected cut is the other one, even when the flags ask for the
    // folding diagonal.
    const Quad fold13 = {{{0.5f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {0.5f, 0.3f, 0.3f}, {0.5f, 0.0f, 1.0f}}};
    const Quad saddle = {{{1.1f, -.5f, -.5f}, {-.1f, -.5f, .5f}, {1.1f, .5f, .5f}, {-.1f, .5f, -.5f}}};
    const Quad dart0 = {{{.5f, .2f, .2f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}}};
    constexpr int F = CORVAExtMCGrid::FeatureVertexFlag;
    constexpr int O = CORVAExtMCGrid::OutsideVertexFlag;
    // D02 and D13 are two triangles along that diagonal; Four is a fan of four triangles about an
    // added centre vertex.
    enum Split { D02, D13, Four };
    struct Case {
        const char* name;
        Quad p;
        std::array<int32_t, 4> flags;
        bool subdivide;
        Split split;
        // When set, the edge's crossing at x = 0.4 is stored in the grid, away from the 0.5 that
        // the quad's mean would give, so the two sources of the centre can be told apart.
        bool recordedPoint = false;
    };
    // For short02 the cut 0-2 has a smallest angle of 2 atan(0.3), about 33 degrees, and 1-3 one
    // of atan(0.3), about 17, so 0-2 wins. Flags come before angles: one flag pulls the diagonal
    // to its vertex, and with three the diagonal joins the two flagged opposite corners. Two flags
    // on neighbours favour neither diagonal, so angles decide. A fold overrules flags.
    const Case cases[] = {
        {"equal angles choose 1-3", square, {0, 0, 0, 0}, false, D13},
        {"four flags: angles, tie", square, {F, F, F, F}, false, D13},
        {"smaller angle: 0-2", short02, {0, 0, 0, 0}, false, D02},
        {"smaller angle: 1-3", short13, {0, 0, 0, 0}, false, D13},
        {"one flag at 0", short13, {F, 0, 0, 0}, false, D02},
        {"one flag at 2", short13, {0, 0, F, 0}, false, D02},
        {"one flag at 3", short02, {0, 0, 0, F}, false, D13},
        {"flags at 0 and 2", short13, {F, 0, F, 0}, false, D02},
        {"flags at 1 and 3", short02, {0, F, 0, F}, false, D13},
        {"neighbouring flags: angles", short02, {F, F, 0, 0}, false, D02},
        {"three flags, 3 unflagged", short13, {F, F, F, 0}, false, D02},
        {"three flags, 0 unflagged", short02, {0, F, F, F}, false, D13},
        {"0-2 folds: 1-3 whatever the flags", fold02, {F, 0, F, 0}, false, D13},
        {"1-3 folds: 0-2 whatever the flags", fold13, {0, F, 0, F}, false, D02},
        {"subdivision: convex keeps its split", square, {0, 0, 0, 0}, true, D13},
        {"subdivision: one reflex corner forces its diagonal", dart0, {0, F, 0, F}, true, D02},
        {"subdivision: saddle, four triangles about the segment point", saddle, {0, 0, 0, 0}, true, Four},
        {"subdivision: saddle, four triangles about the recorded point", saddle, {0, 0, 0, 0}, true, Four, true},
        {"subdivision: a vertex outside its cube keeps the split", saddle, {0, O, 0, 0}, true, D13},
        {"no subdivision: saddle keeps two triangles", saddle, {0, 0, 0, 0}, false, D13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAExtMCGrid grid;
        grid.Reset(1.0f, -2, -2, -2, 6, 6, 6);
        bool added = false;
        grid.FindOrAddVoxel(0, 0, 0, added)->ex = 0.5f;
        grid.FindOrAddVoxel(1, 0, 0, added)->ex = -0.5f;
        // Three entries per voxel, one for each axis, so six for two voxels; -1 means that no
        // point is recorded.
        grid.edgePoints.assign(6, -1);
        if (c.recordedPoint) {
            CORVAPt r = Point(0.4f, 0.0f, 0.0f, -1, 0, 0);
            r.tag = 0;
            grid.normalCloud.AddPoint(r);
            // Edge ids are 3 x voxel position + axis. Entry 0 is the x edge of voxel 0, the edge
            // the quad surrounds, and its value 0 is the index of the point added just above.
            grid.edgePoints[0] = 0;
        }
        CObjTriMesh mesh;
        for (int k = 0; k < 4; ++k) {
            CORVAPt v;
            v.x = c.p[static_cast<size_t>(k)][0];
            v.y = c.p[static_cast<size_t>(k)][1];
            v.z = c.p[static_cast<size_t>(k)][2];
            // Bit 0 stands for an edge of the vertex's cube, as in real meshes where the low
            // twelve bits are never all clear for a dual vertex. The feature and outside flags are
            // added on top and must not disturb it.
            v.tag = c.flags[static_cast<size_t>(k)] | 0x1;
            mesh.AddVertex(v);
        }
        CORVAExtMCGrid::DualQuad quad;
        quad.v[0] = 0;
        quad.v[1] = 1;
        quad.v[2] = 2;
        quad.v[3] = 3;
        // These are positions in the voxel store, so they rely on the outside voxel having been
        // added first and the inside one second.
        quad.outsideVoxel = 0;
        quad.insideVoxel = 1;
        quad.edgeId = 0;
        int32_t centres = -1;
        // The mesh is both input and output: its four vertices are read, and triangles and a
        // possible centre vertex are appended. centres starts at -1 so that a count of 0 has to be
        // written.
        ASSERT_EQ(grid.TriangulateDualQuads({quad}, c.subdivide, mesh, centres), 0);
        std::vector<std::array<int32_t, 3>> tris;
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            tris.push_back({t.i0, t.i1, t.i2});
            // Every triangle carries the id of the edge its quad came from, which is edge 0 here,
            // whichever way the quad was cut.
            EXPECT_EQ(t.tag, 0);
        }
        if (c.split == Four) {
            EXPECT_EQ(centres, 1);
            ASSERT_EQ(mesh.GetNumPoints(), 5);
            // The fan joins each side of the quad to vertex 4 and keeps the quad's direction round
            // the edge, so the winding is that of the two-triangle cuts.
            EXPECT_EQ(tris, (std::vector<std::array<int32_t, 3>>{{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}));
            const CORVAPt& centre = mesh.m_vPoints[4];
            // The recorded crossing, else the point of the edge nearest the quad's mean (0.5, 0, 0).
            EXPECT_FLOAT_EQ(centre.x, c.recordedPoint ? 0.4f : 0.5f);
            EXPECT_FLOAT_EQ(centre.y, 0.0f);
            EXPECT_FLOAT_EQ(centre.z, 0.0f);
            // The tag 0 has neither edge bits nor flags and so sets a centre apart from dual
            // vertices. The test of the tags further down skips vertices by this rule.
            EXPECT_EQ(centre.tag, 0);
        } else {
            EXPECT_EQ(centres, 0);
            EXPECT_EQ(mesh.GetNumPoints(), 4);
            const std::vector<std::array<int32_t, 3>> expected =
                c.split == D02 ? std::vector<std::array<int32_t, 3>>{{0, 1, 2}, {2, 3, 0}}
                               : std::vector<std::array<int32_t, 3>>{{0, 1, 3}, {2, 3, 1}};
            EXPECT_EQ(tris, expected);
        }
    }
}

// The mesher hands the triangulation each quad's lower edge voxel by its
// coordinates instead of its store entry, and writes the triangles of the
// chosen diagonal with the normals the choice computed: the same triangles,
// tags and normal bits as the store path and ComputeTriangleNormals, with
// the lower voxel outside or inside, the edge along each axis.
TEST(CORVAExtMCGridDMC, QuadSplitFromLowerVoxelCoordinatesMatchesTheStorePath)
{
    using Quad = std::array<std::array<float, 3>, 4>;
    const Quad shapes[] = {
        {{{0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}}},
        {{{0.5f, 0.0f, -0.3f}, {0.5f, 1.0f, 0.0f}, {0.5f, 0.0f, 0.3f}, {0.5f, -1.0f, 0.0f}}},
        {{{0.5f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.0f}, {0.5f, 0.7f, 0.3f}}},
        {{{0.5f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {0.5f, 0.3f, 0.3f}, {0.5f, 0.0f, 1.0f}}},
        {{{1.1f, -.5f, -.5f}, {-.1f, -.5f, .5f}, {1.1f, .5f, .5f}, {-.1f, .5f, -.5f}}},
        {{{.5f, .2f, .2f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}}},
    };
    constexpr int F = CORVAExtMCGrid::FeatureVertexFlag;
    const std::array<int32_t, 4> flagSets[] = {{0, 0, 0, 0}, {F, 0, 0, 0}, {0, F, 0, F}};
    int fours = 0;
    // Three different values, one of them negative, so that a mix-up of axes or a lost sign
    // changes the result.
    const int32_t lower[3] = {1, 0, -1};
    for (int axis = 0; axis < 3; ++axis)
        for (const bool lowerOutside : {true, false}) {
            CORVAExtMCGrid grid;
            grid.Reset(0.7f, -2, -2, -2, 6, 6, 6);
            bool added = false;
            // A voxel before the edge's so that store positions and coordinates differ.
            grid.FindOrAddVoxel(-1, -1, -1, added);
            int32_t upper[3] = {lower[0], lower[1], lower[2]};
            ++upper[axis];
            grid.FindOrAddVoxel(lower[0], lower[1], lower[2], added)->ex = lowerOutside ? 0.5f : -0.5f;
            grid.FindOrAddVoxel(upper[0], upper[1], upper[2], added)->ex = lowerOutside ? -0.5f : 0.5f;
            // The store now holds the extra voxel at 0, the lower voxel at 1 and the upper at 2,
            // with three edge entries each. No crossing is recorded, so a centre vertex has to be
            // computed from the two voxel positions, which is where the two paths could differ.
            grid.edgePoints.assign(9, -1);
            for (const Quad& shape : shapes)
                for (const auto& flags : flagSets)
                    for (const bool subdivide : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "axis " << axis << ", lower outside " << lowerOutside
                                                        << ", shape " << (&shape - shapes) << ", flags "
                                                        << (&flags - flagSets) << ", subdivide " << subdivide);
                        CObjTriMesh base;
                        for (int k = 0; k < 4; ++k) {
                            // The shapes lie across x; turned so that they lie across the edge's axis.
                            const auto& q = shape[static_cast<size_t>(k)];
                            CORVAPt v;
                            // The three coordinates are written through a pointer to x, which
                            // relies on y and z following it in the point.
                            float* at = &v.x;
                            // A cyclic shift of the axes is a rotation and keeps the quad's
                            // direction, which swapping two axes would reverse. For axis 1 the
                            // shape's x goes to y, y to z and z to x. Then the lower voxel's
                            // position is added and the cell size 0.7 applied.
                            for (int c = 0; c < 3; ++c)
                                at[(c + axis) % 3] = (q[static_cast<size_t>(c)] + float(lower[(c + axis) % 3])) * 0.7f;
                            v.tag = flags[static_cast<size_t>(k)] | 0x1;
                            base.AddVertex(v);
                        }
                        CORVAExtMCGrid::DualQuad quad;
                        for (int k = 0; k < 4; ++k)
                            quad.v[k] = k;
                        // Lower and upper swap roles here, but the edge id below keeps naming the
                        // lower voxel, at store position 1, because an edge belongs to its lower
                        // end.
                        quad.outsideVoxel = lowerOutside ? 1 : 2;
                        quad.insideVoxel = lowerOutside ? 2 : 1;
                        quad.edgeId = 3 * 1 + axis;
                        // Each path gets its own copy, as the triangulation appends to the mesh it
                        // is given.
                        CObjTriMesh fromStore = base, fromCoordinates = base;
                        int32_t centres = -1, centresToo = -1;
                        ASSERT_EQ(grid.TriangulateDualQuads({quad}, subdivide, fromStore, centres), 0);
                        ASSERT_EQ(grid.TriangulateDualQuads({quad}, subdivide, fromCoordinates, centresToo, nullptr,
                                                            lower),
                                  0);
                        EXPECT_EQ(centres, centresToo);
                        fours += centres;
                        ASSERT_EQ(fromStore.GetNumTriangles(), fromCoordinates.GetNumTriangles());
                        // ComputeTriangleNormals overwrites the normals of this copy, so the ones
                        // written during the triangulation stay available for comparison.
                        CObjTriMesh recomputed = fromStore;
                        recomputed.ComputeTriangleNormals();
                        for (size_t t = 0; t < fromStore.m_vTriangles.size(); ++t) {
                            const CORVAMeshTri& a = fromStore.m_vTriangles[t];
                            const CORVAMeshTri& b = fromCoordinates.m_vTriangles[t];
                            const CORVAMeshTri& r = recomputed.m_vTriangles[t];
                            EXPECT_EQ(std::make_tuple(a.i0, a.i1, a.i2, a.tag),
                                      std::make_tuple(b.i0, b.i1, b.i2, b.tag));
                            // Starts at nx and covers three floats, so it relies on nx, ny and nz
                            // lying next to each other in the triangle.
                            EXPECT_EQ(0, std::memcmp(&a.nx, &b.nx, 3 * sizeof(float)));
                            EXPECT_EQ(0, std::memcmp(&a.nx, &r.nx, 3 * sizeof(float)));
                        }
                    }
        }
    // The table reaches both the subdivision and the two-triangle splits
    // of the subdivided runs (108 of them).
    EXPECT_GT(fours, 0);
    // The runs with subdivision are 3 axes x 2 directions x 6 shapes x 3 flag sets = 108. Fewer
    // than 108 centres means that some of them kept two triangles.
    EXPECT_LT(fours, 108);
}

// A vertex index of -1 says that a cube beside the edge has no vertex. The grid stays empty and
// the quad's voxels are not set here, so the -1 alone must be enough to drop the quad, and the
// call still returns 0.
TEST(CORVAExtMCGridDMC, QuadsWithAMissingVertexAreLeftOut)
{
    CORVAExtMCGrid grid;
    CObjTriMesh mesh;
    for (int k = 0; k < 4; ++k)
        mesh.AddVertex(Point(float(k), float(k * k), 0, 0, 0, 1));
    CORVAExtMCGrid::DualQuad quad;
    quad.v[0] = 0;
    quad.v[1] = 1;
    quad.v[2] = -1;
    quad.v[3] = 3;
    int32_t centres = 0;
    ASSERT_EQ(grid.TriangulateDualQuads({quad}, false, mesh, centres), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
}

// ---- whole meshes ----------------------------------------------------------------------------

TEST(CORVAExtMCGridDMC, SolidsComeOutClosedManifoldOutwardWithTheirVolume)
{
    for (const SolidFixture& f : SolidFixtures()) {
        CORVAExtMCGrid grid;
        FillGridFromSolid(grid, f.solid, f.cell);
        // Both runs use the same filled grid, which works because meshing leaves the voxels and
        // points as they were.
        for (bool subdivide : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (subdivide ? ", subdivided" : ""));
            CObjTriMesh mesh;
            ASSERT_EQ(grid.MeshDualMarchingCubes(mesh, subdivide), 0);
            ASSERT_GT(mesh.GetNumTriangles(), 100);
            const auto check = orvena::test::CheckMesh(mesh);
            // The four properties are checked together because each covers what the others miss: a
            // surface can be closed yet have an edge with four triangles, or be manifold with one
            // patch turned over.
            EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.oriented)
                << check.Describe();
            EXPECT_EQ(check.unusedVertices, 0);
            const double volume = SignedVolume(mesh);
            // The volume is signed, so a mesh wound inside out would come out negative and fail,
            // even though the manifold checks accept it.
            EXPECT_NEAR(volume, f.volume, 0.01 * f.volume);
            // Three cube indices per mesh point, centre vertices included, so the two arrays have
            // to grow together.
            ASSERT_EQ(grid.vertexCubes.size(), 3 * static_cast<size_t>(mesh.GetNumPoints()));
            // Every dual vertex lies in (or, flagged, near) the cube it came from.
            for (int32_t v = 0; v < mesh.GetNumPoints(); ++v) {
                const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
                const int32_t* cube = &grid.vertexCubes[3 * static_cast<size_t>(v)];
                // A vertex flagged as outside may stray by up to one whole cell; the others get
                // only room for rounding. Cube index 2 with cell size 0.25, for example, spans 0.5
                // to 0.75.
                const float slack = (p.tag & CORVAExtMCGrid::OutsideVertexFlag) ? f.cell : 1e-4f;
                const float pos[3] = {p.x, p.y, p.z};
                for (int a = 0; a < 3; ++a) {
                    EXPECT_GE(pos[a], cube[a] * f.cell - slack) << "vertex " << v;
                    EXPECT_LE(pos[a], (cube[a] + 1) * f.cell + slack) << "vertex " << v;
                }
            }
        }
    }
}

// Checks that sharp features survive on a box that is not aligned with the grid. Each true corner
// must have a mesh vertex within a tenth of a cell, here 0.02, which averaging the edge points
// would not reach.
TEST(CORVAExtMCGridDMC, TurnedBoxKeepsItsCornersAndEdges)
{
    const std::array<double, 3> c = {0.13, -0.21, 0.37}, h = {2.0, 1.3, 1.1};
    const double angle = 0.4;
    const float cell = 0.2f;
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, BoxSolid(c, h, angle), cell);
    CObjTriMesh mesh;
    ASSERT_EQ(grid.MeshDualMarchingCubes(mesh, true), 0);
    int flagged = 0;
    // Counts vertices flagged as features. Besides the eight corners, vertices along the twelve
    // box edges must carry the flag too, hence the demand for more than 40.
    for (const CORVAPt& p : mesh.m_vPoints)
        flagged += (p.tag & CORVAExtMCGrid::FeatureVertexFlag) != 0;
    EXPECT_GT(flagged, 40);
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sz = -1; sz <= 1; sz += 2) {
                const double lx = sx * h[0], ly = sy * h[1];
                // Turns the local corner about z and moves it to the centre; h holds half lengths.
                // For the corner with three plus signs x = 0.13 + 2 cos 0.4 - 1.3 sin 0.4, about
                // 1.466, y is about 1.766 and z is 1.47.
                const double corner[3] = {c[0] + std::cos(angle) * lx - std::sin(angle) * ly,
                                          c[1] + std::sin(angle) * lx + std::cos(angle) * ly, c[2] + sz * h[2]};
                double best = 1e9;
                for (const CORVAPt& p : mesh.m_vPoints)
                    best = std::min(best, std::sqrt((p.x - corner[0]) * (p.x - corner[0]) +
                                                    (p.y - corner[1]) * (p.y - corner[1]) +
                                                    (p.z - corner[2]) * (p.z - corner[2])));
                EXPECT_LT(best, 0.1 * cell) << "corner " << sx << " " << sy << " " << sz;
            }
}

// The fine fixture has some tens of thousands of surface cubes, so that the
// dual vertices are placed in many runs of cubes shared out among threads.
TEST(CORVAExtMCGridDMC, ResultDoesNotDependOnThreadsAndGridIsUnchanged)
{
    const SolidFixture f = SolidFixtures()[1];
    const struct {
        const char* name;
        float cell;
    } cases[] = {{"fixture cell", f.cell}, {"fine cell", 0.06f}};
    for (const auto& c : cases) {
        CORVAExtMCGrid grid;
        FillGridFromSolid(grid, f.solid, c.cell);
        // Taken once, after filling and before the first run, and compared after each run below,
        // so a change that adds up over several runs is found as well.
        const GridState before(grid);
        for (bool subdivide : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (subdivide ? ", subdivided" : ", not subdivided"));
            CObjTriMesh reference;
            std::vector<int32_t> referenceCubes;
            {
                // The inner block ends the one-thread override before the loop below sets up its
                // own.
                ThreadOverride one(1);
                ASSERT_EQ(grid.MeshDualMarchingCubes(reference, subdivide), 0);
                // A copy, because each later run replaces grid.vertexCubes.
                referenceCubes = grid.vertexCubes;
            }
            EXPECT_TRUE(GridState(grid) == before);
            EXPECT_TRUE(orvena::test::HasComputedBox(reference));
            // The normals are those of UpdateNormals without creases, bit for bit.
            CObjTriMesh renewed = reference;
            renewed.UpdateNormals(false);
            for (size_t v = 0; v < reference.m_vPoints.size(); ++v) {
                // Compares floats with ==, so a NaN normal fails here even if both meshes have
                // one.
                const CORVAPt &p = reference.m_vPoints[v], &q = renewed.m_vPoints[v];
                ASSERT_TRUE(p.nx == q.nx && p.ny == q.ny && p.nz == q.nz) << "vertex normal " << v;
            }
            for (size_t t = 0; t < reference.m_vTriangles.size(); ++t) {
                const CORVAMeshTri &a = reference.m_vTriangles[t], &b = renewed.m_vTriangles[t];
                ASSERT_TRUE(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz) << "triangle normal " << t;
            }
            // 1 is in the list again to show that a second run on the same grid repeats the first.
            // The odd counts share the work out unevenly, so the borders between runs of cubes
            // fall in different places.
            for (int threads : {1, 3, 7, 16}) {
                SCOPED_TRACE(std::to_string(threads) + " threads");
                ThreadOverride many(threads);
                CObjTriMesh mesh;
                ASSERT_EQ(grid.MeshDualMarchingCubes(mesh, subdivide), 0);
                EXPECT_TRUE(GridState(grid) == before);
                EXPECT_TRUE(orvena::test::HasComputedBox(mesh));
                ASSERT_EQ(mesh.GetNumPoints(), reference.GetNumPoints());
                for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
                    const CORVAPt& p = mesh.m_vPoints[v];
                    const CORVAPt& q = reference.m_vPoints[v];
                    // Positions must be equal exactly, with no tolerance: each vertex has to be
                    // computed from the same points in the same order, whichever thread does it.
                    ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.tag == q.tag) << "vertex " << v;
                    ASSERT_TRUE(p.nx == q.nx && p.ny == q.ny && p.nz == q.nz) << "vertex normal " << v;
                }
                EXPECT_EQ(grid.vertexCubes, referenceCubes);
                EXPECT_EQ(TriangleSet(mesh), TriangleSet(reference));
                // The triangle order is the one-thread order too.
                ASSERT_EQ(mesh.GetNumTriangles(), reference.GetNumTriangles());
                // The differences are gathered in one flag so that a changed order gives a single
                // failure. The sorted comparison above then tells whether just the order or the
                // triangles themselves changed.
                bool sameOrder = true;
                for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
                    const CORVAMeshTri& a = mesh.m_vTriangles[t];
                    const CORVAMeshTri& b = reference.m_vTriangles[t];
                    sameOrder = sameOrder && a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2 && a.tag == b.tag;
                }
                EXPECT_TRUE(sameOrder);
            }
        }
    }
}

// The cube list and corners from the sweep of the cube set (the fast path)
// against the list and the cube-by-cube lookups: the same mesh byte for byte
// (points with normals, triangles with normals and tags) and the same vertex
// cubes, on whole grids, on scrambled ones with holes, on ones whose index
// box cuts the surface and on ones with crossed edges that lack their points,
// on one thread and on several.
TEST(CORVAExtMCGridDMC, CornerSweepGivesTheMeshOfTheCubeByCubeLookups)
{
    struct Restore {
        // The switch acts beyond this test, and a failing ASSERT returns from the middle of the
        // loops. The destructor runs in that case too, so later tests do not stay on the general
        // path.
        ~Restore() { orvena::volume::detail::ForceGeneralCubePath(false); }
    } restore;
    for (const SolidFixture& f : SolidFixtures()) {
        CORVAExtMCGrid whole, scrambled, cut, unpointed;
        // Each grid builds on the one before: whole is filled from the solid, scrambled is made
        // from whole, and cut is made from scrambled, so the order of these calls matters.
        FillGridFromSolid(whole, f.solid, f.cell);
        CopyScrambled(whole, scrambled);
        CopyIntoCutBox(scrambled, cut);
        // Crossed edges without their points, alone and side by side.
        unpointed = whole;
        // k counts only edges that have a point, because k++ is not reached for the others. The
        // first two of every 23 points are removed: 0 and 1, 23 and 24, and so on, which gives
        // neighbours in the store as well as gaps.
        for (size_t id = 0, k = 0; id < unpointed.edgePoints.size(); ++id)
            if (unpointed.edgePoints[id] >= 0 && k++ % 23 < 2)
                unpointed.edgePoints[id] = -1;
        for (CORVAExtMCGrid* g : {&whole, &scrambled, &cut, &unpointed})
            for (int threads : {1, 5}) {
                CORVAExtMCGrid& grid = *g;
                SCOPED_TRACE(std::string(f.name) +
                             (g == &whole       ? ""
                              : g == &scrambled ? ", scrambled"
                              : g == &cut       ? ", cut box"
                                                : ", crossed edges without points") +
                             ", " + std::to_string(threads) + " threads");
                ThreadOverride override(threads);
                CObjTriMesh general, sweep;
                // The general path runs first and serves as the reference. Its vertex cubes are
                // copied before the switch is turned back, since the second run replaces them.
                orvena::volume::detail::ForceGeneralCubePath(true);
                ASSERT_EQ(grid.MeshDualMarchingCubes(general, true), 0);
                const std::vector<int32_t> generalCubes = grid.vertexCubes;
                orvena::volume::detail::ForceGeneralCubePath(false);
                ASSERT_EQ(grid.MeshDualMarchingCubes(sweep, true), 0);
                // Two empty meshes would be equal as well, so the comparison needs at least one
                // triangle, above all for the cut grid.
                ASSERT_GT(sweep.GetNumTriangles(), 0);
                ASSERT_EQ(sweep.GetNumPoints(), general.GetNumPoints());
                ASSERT_EQ(sweep.GetNumTriangles(), general.GetNumTriangles());
                for (size_t v = 0; v < sweep.m_vPoints.size(); ++v)
                    ASSERT_EQ(std::memcmp(&sweep.m_vPoints[v], &general.m_vPoints[v], sizeof(CORVAPt)), 0)
                        << "vertex " << v;
                for (size_t t = 0; t < sweep.m_vTriangles.size(); ++t)
                    ASSERT_EQ(std::memcmp(&sweep.m_vTriangles[t], &general.m_vTriangles[t], sizeof(CORVAMeshTri)), 0)
                        << "triangle " << t;
                EXPECT_EQ(grid.vertexCubes, generalCubes);
            }
    }
}

// Follows the tags back to the grid. A triangle's tag leads to an edge, the edge to its two
// voxels, and these to the cubes that its vertices may come from; a dual vertex's tag leads to the
// crossed edges of its cube.
TEST(CORVAExtMCGridDMC, TagsNameEdgesCubesAndVoxels)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SphereSolid({0.1, 0.2, 0.3}, 2.0), 0.3f);
    CObjTriMesh mesh;
    ASSERT_EQ(grid.MeshDualMarchingCubes(mesh, true), 0);
    // Every triangle's tag is a crossed grid edge that one of its dual
    // vertices' cubes has among its crossed edges.
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        ASSERT_GE(t.tag, 0);
        // An edge id is 3 x store position + axis, so 17 is the z edge (17 % 3 = 2) of voxel 5.
        const CExtMCVoxel* w = grid.GetVoxel(t.tag / 3);
        ASSERT_NE(w, nullptr);
        const int axis = t.tag % 3;
        // The other end of the edge is the neighbour one step up along the axis. Opposite signs at
        // the two ends make the edge crossed.
        const CExtMCVoxel* u = grid.FindVoxel(w->x + (axis == 0), w->y + (axis == 1), w->z + (axis == 2));
        ASSERT_NE(u, nullptr);
        EXPECT_NE(w->ex > 0, u->ex > 0);
        // Dual vertices come from the four cubes around the edge; a centre
        // vertex names one of the edge's two voxels.
        const int32_t wc[3] = {w->x, w->y, w->z};
        for (int k = 0; k < 3; ++k) {
            const int32_t* cube = &grid.vertexCubes[3 * static_cast<size_t>(t.Corner(k))];
            for (int a = 0; a < 3; ++a) {
                // For an x edge at voxel (4, 2, 7) the surrounding cubes have x = 4, y = 1 or 2
                // and z = 6 or 7. The range allows x = 5 as well, because a centre vertex may name
                // the upper voxel instead of a cube.
                EXPECT_GE(cube[a], a == axis ? wc[a] : wc[a] - 1);
                EXPECT_LE(cube[a], a == axis ? wc[a] + 1 : wc[a]);
            }
        }
    }
    // Dual vertex tags: their edge bits are crossed edges of their cube.
    for (int32_t v = 0; v < mesh.GetNumPoints(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        const int32_t* cube = &grid.vertexCubes[3 * static_cast<size_t>(v)];
        // No edge bit among the low twelve marks a centre vertex, which belongs to an edge and not
        // to a cube, so there is nothing to follow.
        if ((p.tag & 0xFFF) == 0)
            continue;
        for (int e = 0; e < 12; ++e) {
            if (!(p.tag & (1 << e)))
                continue;
            // Each edge number leads to two corner numbers, and each corner number to a step of 0
            // or 1 along the axes. Added to the cube's indices they name the two voxels at the
            // ends of the edge.
            const auto* ca = orvena::volume::DualMCCornerOffset[orvena::volume::DualMCEdgeCorners[e][0]];
            const auto* cb = orvena::volume::DualMCCornerOffset[orvena::volume::DualMCEdgeCorners[e][1]];
            const CExtMCVoxel* va = grid.FindVoxel(cube[0] + ca[0], cube[1] + ca[1], cube[2] + ca[2]);
            const CExtMCVoxel* vb = grid.FindVoxel(cube[0] + cb[0], cube[1] + cb[1], cube[2] + cb[2]);
            ASSERT_TRUE(va && vb) << "vertex " << v << " edge " << e;
            EXPECT_NE(va->ex > 0, vb->ex > 0) << "vertex " << v << " edge " << e;
        }
    }
}

// Cube (0, 0, 0) of a small grid whose nodes (0, 0, 0) and (1, 1, 0) differ
// from all others; every crossed edge has a point at its middle.
CORVAExtMCGrid DiagonalGrid(bool diagonalOutside)
{
    CORVAExtMCGrid grid;
    grid.Reset(1.0f, -3, -3, -3, 8, 8, 8);
    // k is 0 for both odd nodes, so they lie diagonally across one face of cube (0, 0, 0) as its
    // corners 0 and 2. The flag chooses whether these two are outside among inside nodes or the
    // reverse.
    const auto outside = [&](int i, int j, int k) {
        const bool diag = k == 0 && ((i == 0 && j == 0) || (i == 1 && j == 1));
        return diagonalOutside ? diag : !diag;
    };
    // Nodes run from -2 to 3 in a box that runs from -3 to 4. The free layer keeps the cubes
    // around the two nodes away from the box faces, where meshing skips edges.
    for (int i = -2; i <= 3; ++i)
        for (int j = -2; j <= 3; ++j)
            for (int k = -2; k <= 3; ++k) {
                bool added = false;
                CExtMCVoxel* v = grid.FindOrAddVoxel(i, j, k, added);
                v->ex = v->ey = v->ez = outside(i, j, k) ? 0.5f : -0.5f;
            }
    // Sized after all voxels are added, because edge ids are built from store positions.
    grid.edgePoints.assign(3 * grid.voxels.size(), -1);
    for (size_t p = 0; p < grid.voxels.size(); ++p) {
        const CExtMCVoxel v = grid.voxels[p];
        for (int a = 0; a < 3; ++a) {
            const int n[3] = {v.x + (a == 0), v.y + (a == 1), v.z + (a == 2)};
            // Skips nodes at the upper rim, which have no neighbour along the axis, and edges with
            // both ends on the same side. The loop visits an edge from its lower end only, so no
            // point is added twice.
            if (!grid.FindVoxel(n[0], n[1], n[2]) || outside(v.x, v.y, v.z) == outside(n[0], n[1], n[2]))
                continue;
            // The normal points from inside to outside along the edge.
            const float dir = outside(v.x, v.y, v.z) ? -1.0f : 1.0f;
            CORVAPt pt = Point(v.x + 0.5f * (a == 0), v.y + 0.5f * (a == 1), v.z + 0.5f * (a == 2), dir * (a == 0),
                               dir * (a == 1), dir * (a == 2));
            pt.tag = static_cast<int32_t>(3 * p) + a;
            // The count before adding is the index the new point will get, so this line has to
            // come before AddPoint.
            grid.edgePoints[3 * p + static_cast<size_t>(a)] = grid.normalCloud.GetNumPoints();
            grid.normalCloud.AddPoint(pt);
        }
    }
    return grid;
}

// With outside corners 0 and 2 the cube has configuration 5 and gets two vertices. With the signs
// swapped it is 250, where the other six corners hang together, and both bubbles share one vertex.
TEST(CORVAExtMCGridDMC, DiagonalCornersGiveTwoVerticesOrOne)
{
    for (bool diagonalOutside : {true, false}) {
        SCOPED_TRACE(diagonalOutside ? "outside corners 0 and 2" : "inside corners 0 and 2");
        CORVAExtMCGrid grid = DiagonalGrid(diagonalOutside);
        CObjTriMesh mesh;
        ASSERT_EQ(grid.MeshDualMarchingCubes(mesh, false), 0);
        int inCube = 0;
        for (int32_t v = 0; v < mesh.GetNumPoints(); ++v) {
            const int32_t* c = &grid.vertexCubes[3 * static_cast<size_t>(v)];
            // Counts the vertices that came from cube (0, 0, 0); vertexCubes holds three indices
            // for each.
            inCube += c[0] == 0 && c[1] == 0 && c[2] == 0;
        }
        EXPECT_EQ(inCube, diagonalOutside ? 2 : 1);
        // Two closed bubbles of 6 quads around each lone node. Apart they are
        // manifold; joined through the one vertex of the cube, the dual edge
        // across the face between the nodes carries four quads.
        EXPECT_EQ(mesh.GetNumTriangles(), 24);
        const auto check = orvena::test::CheckMesh(mesh);
        EXPECT_TRUE(check.closed);
        EXPECT_EQ(check.nonManifoldEdges, diagonalOutside ? 0 : 1) << check.Describe();
    }
}

// An empty grid counts as success and not as an error. All steps still log their lines with zero
// counts, and cubes left from an earlier run are cleared.
TEST(CORVAExtMCGridDMC, EmptyGridGivesAnEmptyMeshAndZeroCounts)
{
    orvena::test::MonitorCapture capture;
    CORVAExtMCGrid grid;
    grid.Reset(0.5f, 0, 0, 0, 10, 10, 10);
    // Stale data on purpose, to show that vertexCubes is emptied even when there is nothing to
    // mesh.
    grid.vertexCubes = {1, 2, 3};
    CObjTriMesh mesh;
    EXPECT_EQ(grid.MeshDualMarchingCubes(mesh, false), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
    EXPECT_TRUE(grid.vertexCubes.empty());
    for (const char* line :
         {"  Calculated 0 points: ", "  Calculated 0 cubes intersecting surface: ",
          "  Calculated 0 dual vertices, 0 cubes with > 1 point, corrected: 0, approx: 0, outside: 0: ",
          "  Calculating 0 quads: ", "  Subdivision = off\n",
          "  Calculating 0 triangles: ", "Flagging vertices: ", "  Normals: ", "Meshing dual marching cubes: "})
        EXPECT_TRUE(capture.Contains(line)) << line << "\n" << capture.Text();
}

// Matches the text around the counts and not the numbers, so the test holds however many quads
// this box happens to subdivide.
TEST(CORVAExtMCGridDMC, LogsTheSubdivisionCounts)
{
    orvena::test::MonitorCapture capture;
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, BoxSolid({0, 0, 0}, {1.0, 0.8, 0.6}, 0.3), 0.2f);
    CObjTriMesh mesh;
    ASSERT_EQ(grid.MeshDualMarchingCubes(mesh, true), 0);
    EXPECT_TRUE(capture.Contains(" quads with vertices outside cube, ")) << capture.Text();
    EXPECT_TRUE(capture.Contains(" subdivided quads (2->4 tris)\n")) << capture.Text();
    EXPECT_FALSE(capture.Contains("Subdivision = off"));
}

// Meshing does not append to a mesh that already holds something: it returns -1 and leaves the
// mesh and vertexCubes as they were, unlike the empty grid above, which clears the cubes.
TEST(CORVAExtMCGridDMC, NonEmptyTargetMeshIsRefused)
{
    orvena::test::MonitorCapture capture;
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SphereSolid({0, 0, 0}, 1.0), 0.3f);
    CObjTriMesh mesh = orvena::test::MakeCube();
    grid.vertexCubes = {4, 5, 6};
    // Drops anything logged while the grid was filled; the last check compares the whole captured
    // text.
    capture.Clear();
    EXPECT_EQ(grid.MeshDualMarchingCubes(mesh, true), -1);
    EXPECT_EQ(mesh.GetNumPoints(), 8);
    EXPECT_EQ(mesh.GetNumTriangles(), 12);
    EXPECT_EQ(grid.vertexCubes, (std::vector<int32_t>{4, 5, 6}));
    // The refusal is the one line logged: no step is timed.
    EXPECT_EQ(capture.Text(), "Meshing dual marching cubes: the target mesh is not empty\n");
}

// ---- the steps -------------------------------------------------------------------------------

TEST(CORVAExtMCGridDMC, SurfaceCubesAreListedOnceInFirstReachedOrder)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SphereSolid({0.1, 0.05, -0.2}, 1.3), 0.25f);
    const GridState before(grid);
    CObjPtCloud points;
    std::vector<int32_t> lists[3], cubes;
    ASSERT_EQ(grid.ComputeEdgePoints(points, lists[0], lists[1], lists[2]), 0);
    // Each point belongs to exactly one of the three axis lists. The lists hold store positions of
    // voxels, not edge ids, as the axis is given by the list.
    EXPECT_EQ(static_cast<size_t>(points.GetNumPoints()), lists[0].size() + lists[1].size() + lists[2].size());
    // Store order, x before y before z per voxel.
    for (size_t p = 1; p < points.m_vPoints.size(); ++p)
        EXPECT_LT(points.m_vPoints[p - 1].tag, points.m_vPoints[p].tag);
    grid.CollectSurfaceCubes(lists[0], lists[1], lists[2], cubes);
    // Only the cube list may be written. The snapshot includes each voxel's scratch value, so any
    // marks made there would have to be cleared again.
    EXPECT_TRUE(GridState(grid) == before);
    // One thread and many give the same list.
    for (int threads : {1, 4, 9}) {
        ThreadOverride many(threads);
        std::vector<int32_t> again;
        grid.CollectSurfaceCubes(lists[0], lists[1], lists[2], again);
        EXPECT_EQ(again, cubes) << threads << " threads";
    }
    // The same list as a plain walk with a set of seen cubes.
    std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
    std::vector<int32_t> expected;
    // The four cubes around an edge, relative to its voxel, one block per axis. The order matters
    // as much as the members, since a cube's place in the list is set by the edge that reaches it
    // first.
    const int32_t offsets[3][4][3] = {
        {{0, 0, 0}, {0, -1, 0}, {0, -1, -1}, {0, 0, -1}},
        {{0, 0, 0}, {-1, 0, 0}, {-1, 0, -1}, {0, 0, -1}},
        {{0, 0, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}},
    };
    // All x edges come first, then y, then z, each in store order. The order of the cubes fixes
    // the order of the mesh's vertices, so it has to be followed exactly.
    for (int a = 0; a < 3; ++a)
        for (int32_t pos : lists[a]) {
            const CExtMCVoxel* v = grid.GetVoxel(pos);
            for (const auto& o : offsets[a]) {
                const auto key = std::make_tuple(v->x + o[0], v->y + o[1], v->z + o[2]);
                // insert reports true only the first time a cube is met, so a cube shared by
                // several edges is listed once.
                if (seen.insert(key).second)
                    expected.insert(expected.end(), {v->x + o[0], v->y + o[1], v->z + o[2]});
            }
        }
    EXPECT_EQ(cubes, expected);
    // Some surface cubes have no voxel at their minimum corner.
    int withoutCornerVoxel = 0;
    // A cube can be reached from an edge on its far side while its own lowest corner has no voxel.
    // At least one must occur here, so that a list built from voxels alone would fail.
    for (size_t c = 0; c < cubes.size(); c += 3)
        withoutCornerVoxel += grid.FindVoxel(cubes[c], cubes[c + 1], cubes[c + 2]) == nullptr;
    EXPECT_GT(withoutCornerVoxel, 0);
}

// The edge of voxel 0 at y = 0 is passed over as a whole. Had only its cubes beyond the box been
// dropped, (1, 0, 1) would head the list; it comes second, reached from voxel 2.
TEST(CORVAExtMCGridDMC, CubesOnTheBoxFacesAreSkipped)
{
    CORVAExtMCGrid grid;
    grid.Reset(1.0f, 0, 0, 0, 3, 3, 3);
    bool added = false;
    // Voxel (1, 0, 1): its x edge lies on the box's first y face.
    grid.FindOrAddVoxel(1, 0, 1, added)->ex = 1.0f;
    grid.FindOrAddVoxel(2, 0, 1, added)->ex = -1.0f;
    grid.FindOrAddVoxel(1, 1, 1, added)->ex = 1.0f;
    grid.FindOrAddVoxel(2, 1, 1, added)->ex = -1.0f;
    std::vector<int32_t> cubes;
    // Positions 0 and 2 are voxels (1, 0, 1) and (1, 1, 1), by the order of adding. The second
    // gives the cubes (1, 1, 1), (1, 0, 1), (1, 0, 0) and (1, 1, 0), the four steps around an x
    // edge.
    grid.CollectSurfaceCubes({0, 2}, {}, {}, cubes);
    EXPECT_EQ(cubes, (std::vector<int32_t>{1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0}));
}

// Points must come out by rising edge number. The mask holds the known edge and edge 11, and as 0,
// 3 and 8 are all lower than 11, the known point has to be the first.
TEST(CORVAExtMCGridDMC, GatherGroupEdgePointsTakesTheMasksEdgesInOrder)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SphereSolid({0.05, 0.1, 0.15}, 1.2), 0.3f);
    CObjPtCloud points;
    std::vector<int32_t> lists[3], maps[3];
    ASSERT_EQ(grid.ComputeEdgePoints(points, lists[0], lists[1], lists[2]), 0);
    grid.BuildEdgePointMaps(points, maps);
    int checked = 0;
    // Every seventh point is enough. As 7 is no multiple of 3, the samples do not settle on one
    // axis by their step.
    for (size_t p = 0; p < points.m_vPoints.size(); p += 7) {
        const int32_t tag = points.m_vPoints[p].tag;
        const CExtMCVoxel* v = grid.GetVoxel(tag / 3);
        const int axis = tag % 3;
        // The edge is edge 0, 3 or 8 of the cube at the voxel.
        const int32_t e = axis == 0 ? 0 : (axis == 1 ? 3 : 8);
        std::vector<CORVAPt> group;
        grid.GatherGroupEdgePoints((1 << e) | (1 << 11), v->x, v->y, v->z, maps, points, group);
        // Edge 11 of the same cube may or may not be crossed, so the group has one point or two.
        ASSERT_GE(group.size(), 1u);
        EXPECT_EQ(group[0].tag, tag);
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// Runs the steps by hand and compares with the finished mesh: a quad for each crossed edge, and
// two triangles for each quad, since subdivision is off.
TEST(CORVAExtMCGridDMC, BuildDualQuadsGivesOneQuadPerCrossedEdge)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SphereSolid({0.05, 0.1, 0.15}, 1.2), 0.3f);
    CObjTriMesh reference;
    ASSERT_EQ(grid.MeshDualMarchingCubes(reference, false), 0);
    // Rebuild the quads from the steps: one per crossed edge with a point, all complete.
    CObjPtCloud points;
    std::vector<int32_t> lists[3], cubes;
    ASSERT_EQ(grid.ComputeEdgePoints(points, lists[0], lists[1], lists[2]), 0);
    grid.CollectSurfaceCubes(lists[0], lists[1], lists[2], cubes);
    std::vector<int32_t> firstVertex(cubes.size() / 3, -1);
    // Goes through the vertices from last to first, so the value that remains for a cube is its
    // lowest vertex index. BuildDualQuads expects that first index for cubes with more than one
    // vertex.
    for (int32_t v = reference.GetNumPoints() - 1; v >= 0; --v) {
        const int32_t* c = &grid.vertexCubes[3 * static_cast<size_t>(v)];
        for (size_t k = 0; k < cubes.size(); k += 3)
            if (cubes[k] == c[0] && cubes[k + 1] == c[1] && cubes[k + 2] == c[2])
                firstVertex[k / 3] = v;
    }
    std::vector<CORVAExtMCGrid::DualQuad> quads;
    grid.BuildDualQuads(reference, cubes, firstVertex, quads);
    EXPECT_EQ(quads.size(), static_cast<size_t>(points.GetNumPoints()));
    EXPECT_EQ(2 * quads.size(), static_cast<size_t>(reference.GetNumTriangles()));
    std::set<int32_t> edges;
    for (const auto& q : quads) {
        // insert fails on an id seen before, so no edge may give two quads.
        EXPECT_TRUE(edges.insert(q.edgeId).second);
        EXPECT_TRUE(std::none_of(q.v, q.v + 4, [](int32_t v) { return v < 0; }));
        EXPECT_GT(grid.voxels[static_cast<size_t>(q.outsideVoxel)].ex, 0.0f);
        // The inside test allows 0, in line with the rule that a value of exactly 0 counts as
        // inside.
        EXPECT_LE(grid.voxels[static_cast<size_t>(q.insideVoxel)].ex, 0.0f);
    }
}

// A crossed edge whose point was never recorded still gets its quad (its
// cubes' vertices come from their other edges), so the surface stays closed.
TEST(CORVAExtMCGridDMC, ACrossedEdgeWithoutItsPointKeepsItsQuad)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SphereSolid({0.05, 0.1, 0.15}, 1.2), 0.3f);
    CObjTriMesh whole;
    ASSERT_EQ(grid.MeshDualMarchingCubes(whole, false), 0);
    // The size serves as the mark for nothing found, and the ASSERT below stops the test in that
    // case, before the value is used as an index.
    size_t dropped = grid.edgePoints.size();
    // The search starts halfway through the store, so the dropped crossing is well away from the
    // first voxels.
    for (size_t id = grid.edgePoints.size() / 2; id < grid.edgePoints.size(); ++id)
        if (grid.edgePoints[id] >= 0) {
            dropped = id;
            break;
        }
    ASSERT_LT(dropped, grid.edgePoints.size());
    grid.edgePoints[dropped] = -1;
    for (const int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        CObjTriMesh mesh;
        {
            ThreadOverride use(threads);
            ASSERT_EQ(grid.MeshDualMarchingCubes(mesh, false), 0);
        }
        // With the same number of triangles as the whole mesh, the quad of the dropped edge must
        // still be there, and no hole was closed in some other way.
        EXPECT_EQ(mesh.GetNumTriangles(), whole.GetNumTriangles());
        std::map<std::pair<int32_t, int32_t>, int> uses;
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const int32_t a = t.Corner(k), b = t.Corner((k + 1) % 3);
                // The smaller index goes first, so both directions of a side share one entry. On a
                // closed surface without extra sheets, each side is used by exactly two triangles.
                ++uses[{std::min(a, b), std::max(a, b)}];
            }
        EXPECT_TRUE(std::all_of(uses.begin(), uses.end(), [](const auto& u) { return u.second == 2; }));
    }
}

// ---- further operations -------------------------------------------------------------------

TEST(CORVAExtMCGridDMC, CopySubGridTakesTheBoxAndItsPoints)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SphereSolid({0.1, 0.2, 0.3}, 1.5), 0.25f);
    CORVAExtMCGrid part;
    const int32_t i0 = -3, i1 = 2, j0 = -1, j1 = 4, k0 = 0, k1 = 7;
    // The bounds are inclusive at both ends: x from -3 to 2 makes 2 + 3 + 1 = 6 layers, z from 0
    // to 7 makes 8.
    grid.CopySubGrid(i0, i1, j0, j1, k0, k1, part);
    EXPECT_EQ(part.minX, i0);
    EXPECT_EQ(part.countX, i1 - i0 + 1);
    EXPECT_EQ(part.countZ, k1 - k0 + 1);
    EXPECT_FLOAT_EQ(part.cellSize, grid.cellSize);
    size_t inside = 0;
    for (const CExtMCVoxel& v : grid.voxels) {
        const bool in = v.x >= i0 && v.x <= i1 && v.y >= j0 && v.y <= j1 && v.z >= k0 && v.z <= k1;
        inside += in;
        const CExtMCVoxel* c = part.FindVoxel(v.x, v.y, v.z);
        // Works both ways: each voxel inside the box has to be copied, and none from outside may
        // appear.
        ASSERT_EQ(c != nullptr, in);
        if (c) {
            EXPECT_EQ(c->ex, v.ex);
            EXPECT_EQ(c->ey, v.ey);
            EXPECT_EQ(c->ez, v.ez);
        }
    }
    EXPECT_EQ(part.voxels.size(), inside);
    ASSERT_EQ(part.edgePoints.size(), 3 * part.voxels.size());
    // Points of voxels in the half-open box, under their new edge ids.
    size_t expectedPoints = 0;
    for (const CORVAPt& p : grid.normalCloud.m_vPoints) {
        const CExtMCVoxel& v = grid.voxels[static_cast<size_t>(p.tag / 3)];
        // The upper bounds are excluded here, although the voxels at them are copied. An edge runs
        // upwards from its voxel, so in the top layer the one that leaves the box has its other
        // end outside.
        if (v.x < i0 || v.x >= i1 || v.y < j0 || v.y >= j1 || v.z < k0 || v.z >= k1)
            continue;
        ++expectedPoints;
        const CExtMCVoxel* c = part.FindVoxel(v.x, v.y, v.z);
        // The copy has its own store order, so the edge id is rebuilt from the new position while
        // the axis stays. With the old tag 17, the z edge of voxel 5, and new position 2 the id is
        // 3 x 2 + 2 = 8.
        const int32_t id = 3 * static_cast<int32_t>(c - part.voxels.data()) + p.tag % 3;
        const int32_t q = part.edgePoints[static_cast<size_t>(id)];
        ASSERT_GE(q, 0);
        EXPECT_EQ(part.normalCloud.m_vPoints[static_cast<size_t>(q)].x, p.x);
        // The tag must have been renumbered too, so that point and edgePoints entry lead to each
        // other in the copy.
        EXPECT_EQ(part.normalCloud.m_vPoints[static_cast<size_t>(q)].tag, id);
    }
    EXPECT_EQ(static_cast<size_t>(part.normalCloud.GetNumPoints()), expectedPoints);
    EXPECT_GT(expectedPoints, 0u);
}

// The order chain visits voxels by x, then y, then z, the order in which tuples compare. The
// routine has to return the first voxel strictly after the given indices, whether or not those
// indices have a voxel.
TEST(CORVAExtMCGridDMC, FindNextOrderedVoxelFollowsTheOrderChain)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SphereSolid({0, 0, 0}, 1.0), 0.5f);
    std::vector<std::tuple<int32_t, int32_t, int32_t>> sorted;
    for (const CExtMCVoxel& v : grid.voxels)
        sorted.emplace_back(v.x, v.y, v.z);
    std::sort(sorted.begin(), sorted.end());
    const auto expectNext = [&](const CExtMCVoxel* from, int32_t i, int32_t j, int32_t k) {
        // 99 is no valid answer for this small sphere, so a call that reports success without
        // writing the indices fails.
        int32_t x = 99, y = 99, z = 99;
        // upper_bound finds the first entry strictly greater than the key, so asking for a stored
        // voxel gives its successor and, for the last one, the end of the list.
        const auto it = std::upper_bound(sorted.begin(), sorted.end(), std::make_tuple(i, j, k));
        const int result = grid.FindNextOrderedVoxel(from, i, j, k, x, y, z);
        if (it == sorted.end()) {
            EXPECT_EQ(result, -1);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::make_tuple(x, y, z), *it) << i << " " << j << " " << k;
        }
    };
    for (const auto& [i, j, k] : sorted) {
        expectNext(nullptr, i, j, k);
        // One step lower in z, the next voxel must be (i, j, k) itself, as no indices fit between
        // the two.
        expectNext(nullptr, i, j, k - 1);
    }
    expectNext(nullptr, -100, 0, 0);
    // Starts the walk at a given voxel instead of the head; the answer has to be the same as from
    // the sorted list.
    expectNext(&grid.voxels[3], std::get<0>(sorted[5]), std::get<1>(sorted[5]), std::get<2>(sorted[5]));
    // A head without a voxel, and a chain that loops, end with -1.
    int32_t x, y, z;
    grid.headX = 1000;
    EXPECT_EQ(grid.FindNextOrderedVoxel(nullptr, 0, 0, 0, x, y, z), -1);
    grid.voxels[2].orderNext = 1;
    // No voxel has x above 1000, so the walk finds no answer on the way and has to end by itself.
    EXPECT_EQ(grid.FindNextOrderedVoxel(&grid.voxels[1], 1000, 0, 0, x, y, z), -1);
}

}   // namespace
