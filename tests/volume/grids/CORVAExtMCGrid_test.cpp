/*
 * Exercises a sparse voxel grid from construction through hash lookup, predecessor search, reset,
 * copying and concurrent reading. A voxel is identified by its position in the voxels vector, and
 * two linked lists of such positions run through that one vector: hashNext joins voxels of the
 * same bucket, orderNext joins them in ascending (x, y, z). The helpers walk both lists and check
 * them, and WalkBackPrevious gives a slow reference answer, built on FindVoxel, for comparison
 * with FindPreviousVoxel. Tests that need an index box call Reset before they add voxels, because
 * Reset empties the store.
 */
#include "volume/grids/CORVAExtMCGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

namespace {

// Turns a voxel pointer into its store position, with -1 for null, the same end mark the chains
// use. The pointer must come from this very grid, since subtracting pointers is defined only
// within one array. Positions stay valid when the vector grows, while pointers may not.
int32_t PositionOf(const CORVAExtMCGrid& grid, const CExtMCVoxel* v)
{
    return v ? static_cast<int32_t>(v - grid.voxels.data()) : -1;
}

// The predecessor as a walk back cell by cell inside the index box finds it.
int32_t WalkBackPrevious(const CORVAExtMCGrid& g, int32_t qx, int32_t qy, int32_t qz)
{
    // The last index on each axis is computed in 64 bits because it can leave the 32-bit range: an
    // origin of INT32_MAX with a count of 2 ends at INT32_MAX + 1.
    const int64_t lastX = int64_t(g.minX) + g.countX - 1;
    const int64_t lastY = int64_t(g.minY) + g.countY - 1;
    const int64_t lastZ = int64_t(g.minZ) + g.countZ - 1;
    // Limits the start from above only. A query left of or below the box keeps its own coordinate,
    // so the walk can still search that row or plane before it gives up.
    int64_t x = std::min<int64_t>(qx, lastX);
    int64_t y = std::min<int64_t>(qy, lastY);
    int64_t z = std::min<int64_t>(qz, lastZ);
    for (;;) {
        // Stepping before the lookup means the start cell itself is never returned. With a box of
        // 2 .. 5 and query (4, 2, 2), z drops to 1 and wraps to 5, y drops to 1 and wraps to 5,
        // and x becomes 3, so the first cell looked up is (3, 5, 5).
        --z;
        if (z < g.minZ) {
            z = lastZ;
            --y;
            if (y < g.minY) {
                y = lastY;
                --x;
                if (x < g.minX)
                    return -1;
            }
        }
        if (const CExtMCVoxel* v = g.FindVoxel(int32_t(x), int32_t(y), int32_t(z)))
            return PositionOf(g, v);
    }
}

// Every voxel in exactly one chain, the one of its bucket; no coordinates twice.
void CheckHashChains(const CORVAExtMCGrid& g)
{
    ASSERT_EQ(g.hashHeads.size(), size_t(g.hashSize));
    // Marks the voxels reached so far. It catches both a cycle and a voxel shared by two chains,
    // and any voxel left at 0 was not reachable from its bucket.
    std::vector<int> seen(g.voxels.size(), 0);
    for (int32_t bucket = 0; bucket < g.hashSize; ++bucket) {
        int32_t previous = -1;
        for (int32_t pos = g.hashHeads[size_t(bucket)]; pos >= 0; pos = g.voxels[size_t(pos)].hashNext) {
            // The bounds check has to come before the position is used as an index into seen and
            // voxels. A failed ASSERT leaves only this helper, so the calling test continues.
            ASSERT_LT(size_t(pos), g.voxels.size());
            ASSERT_EQ(seen[size_t(pos)], 0) << "voxel " << pos << " reached twice";
            seen[size_t(pos)] = 1;
            const CExtMCVoxel& v = g.voxels[size_t(pos)];
            EXPECT_EQ(g.HashIndex(v.x, v.y, v.z), bucket);
            // A new voxel joins the end of its chain, so positions ascend along it.
            EXPECT_GT(pos, previous);
            previous = pos;
        }
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int s) { return s == 1; }));
    std::set<std::tuple<int32_t, int32_t, int32_t>> coords;
    for (const CExtMCVoxel& v : g.voxels)
        EXPECT_TRUE(coords.insert({v.x, v.y, v.z}).second);
}

// The order chain from the head visits every voxel once, ascending in (x, y, z).
void CheckOrderChain(const CORVAExtMCGrid& g)
{
    if (g.voxels.empty())
        return;
    // The head is stored as coordinates, not as a position, so it has to be looked up before the
    // chain can be followed.
    const CExtMCVoxel* head = g.FindVoxel(g.headX, g.headY, g.headZ);
    ASSERT_NE(head, nullptr);
    size_t visited = 0;
    std::tuple<int32_t, int32_t, int32_t> previous;
    for (int32_t pos = PositionOf(g, head); pos >= 0; pos = g.voxels[size_t(pos)].orderNext) {
        // Stops the walk if the chain loops back on itself, which would otherwise never end.
        ASSERT_LT(visited, g.voxels.size());
        const CExtMCVoxel& v = g.voxels[size_t(pos)];
        const std::tuple<int32_t, int32_t, int32_t> current(v.x, v.y, v.z);
        // The first voxel has nothing to be compared with. The default tuple is (0, 0, 0), which
        // would wrongly fail a chain starting at a negative x such as -70.
        if (visited > 0) {
            EXPECT_LT(previous, current);
        }
        previous = current;
        ++visited;
    }
    EXPECT_EQ(visited, g.voxels.size());
}

// Adds a voxel and links it into the order chain after its predecessor, as
// the grid's combining operations do. The box must contain the voxel.
void InsertOrdered(CORVAExtMCGrid& g, int32_t x, int32_t y, int32_t z)
{
    bool added = false;
    const CExtMCVoxel* v = g.FindOrAddVoxel(x, y, z, added);
    // An existing voxel must not be linked again. Its predecessor's orderNext already holds pos,
    // so the steps below would copy pos into the voxel's own orderNext and turn it into a loop.
    if (!added)
        return;
    const int32_t pos = PositionOf(g, v);
    // FindPreviousVoxel limits its start to the box, so a voxel beyond the box would get the wrong
    // predecessor and break the ascending order.
    const int32_t prev = PositionOf(g, g.FindPreviousVoxel(x, y, z));
    if (prev >= 0) {
        // The new voxel takes over the successor before the predecessor is redirected; the other
        // way round the rest of the chain would be lost. With chain 0 -> 1 and voxel 2 inserted
        // after 0, voxel 2 gets 1 and then voxel 0 gets 2.
        g.voxels[size_t(pos)].orderNext = g.voxels[size_t(prev)].orderNext;
        g.voxels[size_t(prev)].orderNext = pos;
    } else {
        // Position 0 means the store was empty, and the head coordinates may then be left over
        // from before a Reset. If they happened to equal the new voxel's, the lookup would return
        // the new voxel and make it its own successor, so the old head is taken as absent.
        const CExtMCVoxel* oldHead = pos > 0 ? g.FindVoxel(g.headX, g.headY, g.headZ) : nullptr;
        g.voxels[size_t(pos)].orderNext = PositionOf(g, oldHead);
        g.headX = x;
        g.headY = y;
        g.headZ = z;
    }
}

TEST(ExtMCGrid, DefaultsAndCubeTemplate)
{
    CORVAExtMCGrid g;
    EXPECT_EQ(g.cellSize, 1.0f);
    EXPECT_EQ(g.tolerance, 0.01f);
    EXPECT_EQ(g.hashSize, 262144);
    EXPECT_EQ(g.hashDim, 64);
    ASSERT_EQ(g.hashHeads.size(), 262144u);
    EXPECT_TRUE(std::all_of(g.hashHeads.begin(), g.hashHeads.end(), [](int32_t h) { return h == -1; }));
    EXPECT_GE(g.voxels.capacity(), 2000000u);
    EXPECT_TRUE(g.voxels.empty());
    EXPECT_EQ(std::make_tuple(g.headX, g.headY, g.headZ), std::make_tuple(-1, -1, -1));
    EXPECT_EQ(std::make_tuple(g.minX, g.minY, g.minZ, g.countX, g.countY, g.countZ), std::make_tuple(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(g.referenceMesh, nullptr);

    CObjTriMesh& cube = g.cubeTemplate;
    ASSERT_EQ(cube.GetNumPoints(), 8);
    ASSERT_EQ(cube.GetNumTriangles(), 12);
    const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        const CORVAPt& p = cube.m_vPoints[size_t(i)];
        EXPECT_EQ(std::make_tuple(p.x, p.y, p.z), std::make_tuple(corners[i][0], corners[i][1], corners[i][2]));
        EXPECT_EQ(p.colour, 0x00D0D0C0u);
        EXPECT_EQ(p.tag, 0);
        EXPECT_EQ(std::make_tuple(p.nx, p.ny, p.nz), std::make_tuple(0.0f, 0.0f, 0.0f));
    }
    // Right-hand rule normals point away from the centre, and together the
    // faces cover each of the six sides twice.
    int perSide[6] = {};
    // The cross product of two edges gives the normal, and mid is the triangle's centroid seen
    // from the cube centre (0.5, 0.5, 0.5); a positive dot product means the winding faces
    // outward. For corners (0,0,0), (1,1,0), (1,0,0) the normal is (0, 0, -1), mid has z = -0.5
    // and the product is 0.5.
    for (const CORVAMeshTri& t : cube.m_vTriangles) {
        const CORVAPt& a = cube.m_vPoints[size_t(t.i0)];
        const CORVAPt& b = cube.m_vPoints[size_t(t.i1)];
        const CORVAPt& c = cube.m_vPoints[size_t(t.i2)];
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const float n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        const float mid[3] = {(a.x + b.x + c.x) / 3 - 0.5f, (a.y + b.y + c.y) / 3 - 0.5f, (a.z + b.z + c.z) / 3 - 0.5f};
        EXPECT_GT(n[0] * mid[0] + n[1] * mid[1] + n[2] * mid[2], 0.0f);
        // Each side has its own counter: twice the axis, plus one for the positive direction. A
        // normal of (0, 0, -1) counts in slot 4. Two triangles per side account for all twelve.
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(n[axis]) > 0.5f)
                ++perSide[2 * axis + (n[axis] > 0 ? 1 : 0)];
        // The normals stored in the template stay zero; the ones checked above are derived from
        // the corners.
        EXPECT_EQ(std::make_tuple(t.nx, t.ny, t.nz), std::make_tuple(0.0f, 0.0f, 0.0f));
    }
    for (int side : perSide)
        EXPECT_EQ(side, 2);
    EXPECT_NE(cube.GetMeshGrid(0.1f), nullptr);
}

TEST(ExtMCGrid, FindOrAddVoxelAddsOnce)
{
    CORVAExtMCGrid g;
    bool added = false;
    CExtMCVoxel* first = g.FindOrAddVoxel(3, -4, 7, added);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(added);
    EXPECT_EQ(std::make_tuple(first->x, first->y, first->z, first->hashNext, first->scratch, first->orderNext),
              std::make_tuple(3, -4, 7, -1, 0, -1));
    EXPECT_EQ(std::make_tuple(first->ex, first->ey, first->ez), std::make_tuple(0.0f, 0.0f, 0.0f));
    // Leaves a mark in the voxel, so that a second call which reinitialised it instead of just
    // finding it would show up.
    first->ex = 0.25f;
    // Comparing the pointers is sound here because nothing is added between the two calls, so the
    // vector cannot have moved its elements.
    CExtMCVoxel* second = g.FindOrAddVoxel(3, -4, 7, added);
    EXPECT_FALSE(added);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->ex, 0.25f);
    EXPECT_EQ(g.GetNumVoxels(), 1);
    // No box check: a voxel far outside the (empty) box is stored all the same.
    g.FindOrAddVoxel(1000000, -1000000, 5, added);
    EXPECT_TRUE(added);
    EXPECT_EQ(g.GetNumVoxels(), 2);
    EXPECT_EQ(std::make_tuple(g.headX, g.headY, g.headZ), std::make_tuple(-1, -1, -1));
    EXPECT_TRUE(g.edgePoints.empty());
}

TEST(ExtMCGrid, HashChainsShareBucketsAndKeepOrder)
{
    struct Case {
        std::vector<std::tuple<int32_t, int32_t, int32_t>> voxels;
    };
    // Within a case the coordinates agree once the sign is dropped and the remainder by 64 is
    // taken: 5, -5 and 69 all give 5, and (-129, 2, -195) gives (1, 2, 3). The last case covers
    // INT32_MIN, whose magnitude does not fit in an int32_t.
    const Case cases[] = {
        {{{5, 0, 0}, {-5, 0, 0}, {69, 0, 0}}},
        {{{0, 0, 0}, {64, 0, 0}}},
        {{{1, 2, 3}, {-1, -2, -3}, {65, 66, 67}, {-129, 2, -195}}},
        {{{INT32_MIN, 0, 0}, {0, 0, 0}, {INT32_MAX - 63, 64, -64}}},
    };
    for (const Case& c : cases) {
        CORVAExtMCGrid g;
        const auto [x0, y0, z0] = c.voxels.front();
        const int32_t bucket = g.HashIndex(x0, y0, z0);
        bool added = false;
        for (const auto& [x, y, z] : c.voxels) {
            EXPECT_EQ(g.HashIndex(x, y, z), bucket);
            g.FindOrAddVoxel(x, y, z, added);
            EXPECT_TRUE(added);
        }
        // One chain, in order of addition.
        EXPECT_EQ(g.hashHeads[size_t(bucket)], 0);
        for (size_t i = 0; i < c.voxels.size(); ++i) {
            const auto& [x, y, z] = c.voxels[i];
            EXPECT_EQ(PositionOf(g, g.FindVoxel(x, y, z)), int32_t(i));
            EXPECT_EQ(g.voxels[i].hashNext, i + 1 < c.voxels.size() ? int32_t(i + 1) : -1);
        }
        // Adding 128 keeps the remainder by 64 the same in these cases, so the lookup has to
        // compare full coordinates along the chain and cannot accept a voxel for its bucket alone.
        EXPECT_EQ(g.FindVoxel(x0 + 128, y0, z0), nullptr);
        CheckHashChains(g);
    }
}

TEST(ExtMCGrid, GetVoxelBounds)
{
    CORVAExtMCGrid g;
    bool added = false;
    g.FindOrAddVoxel(0, 0, 0, added);
    g.FindOrAddVoxel(1, 0, 0, added);
    // With two voxels stored, 0 and 1 are the valid positions. The rest probe one step outside at
    // both ends and the limits of the type, and must give null.
    const struct {
        int32_t position;
        bool found;
    } cases[] = {{-1, false}, {0, true}, {1, true}, {2, false}, {INT32_MIN, false}, {INT32_MAX, false}};
    for (const auto& c : cases)
        EXPECT_EQ(g.GetVoxel(c.position) != nullptr, c.found) << c.position;
    EXPECT_EQ(g.GetVoxel(1), &g.voxels[1]);
}

TEST(ExtMCGrid, MaxNormDistance)
{
    // The result is the largest absolute difference over the three axes. In the second case the
    // differences are 0, 4 and 0.5, giving 4; in the third they are 3, 0 and 2.5, giving 3. These
    // values are exact in float, so plain equality works.
    const struct {
        float a[3], b[3], expected;
    } cases[] = {{{0, 0, 0}, {0, 0, 0}, 0}, {{1, 2, 3}, {1, -2, 3.5f}, 4}, {{-1, 0, 0}, {2, 0, 2.5f}, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(MaxNormDistance(c.a, c.b), c.expected);
}

TEST(ExtMCGrid, FindPreviousVoxelCases)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<int32_t, int32_t, int32_t>> voxels;
        std::tuple<int32_t, int32_t, int32_t> query;
        int32_t expected;   // store position, -1 none
    };
    // Box: x, y, z in 2 .. 5.
    const Case cases[] = {
        {"first position of the box", {{2, 2, 2}, {3, 3, 3}}, {2, 2, 2}, -1},
        {"start itself is never returned", {{3, 3, 3}}, {3, 3, 3}, -1},
        {"same column below", {{3, 3, 2}, {3, 3, 4}}, {3, 3, 5}, 1},
        {"largest (y, z) of x - 1", {{3, 2, 5}, {3, 5, 2}, {3, 4, 5}}, {4, 2, 2}, 1},
        {"empty x - 1 continues to x - 2", {{2, 3, 3}, {5, 5, 5}}, {4, 2, 2}, 0},
        {"nothing before", {{4, 4, 4}}, {4, 2, 2}, -1},
        {"query beyond the box is limited to it", {{5, 5, 5}}, {9, 9, 9}, -1},
        {"limited query finds the voxel before the corner", {{5, 5, 4}}, {9, 9, 9}, 0},
        {"voxels outside the box in z are skipped", {{3, 3, 1}, {3, 3, 6}, {3, 2, 4}}, {3, 3, 5}, 2},
        {"voxels outside the box in y are skipped", {{3, 6, 3}, {3, 1, 3}, {2, 5, 5}}, {3, 2, 2}, 2},
        {"a column just past the last y of an earlier plane is skipped", {{2, 3, 3}, {3, 6, 3}}, {5, 2, 2}, 0},
        {"voxels left of the box are never reached", {{1, 5, 5}}, {2, 5, 5}, -1},
        {"query left of the box still walks its own column", {{1, 3, 2}}, {1, 3, 4}, 0},
        {"query left of the box walks its own plane's rows", {{1, 2, 5}}, {1, 3, 4}, 0},
        {"query below minY ends after its column", {{2, 5, 5}, {3, 1, 2}}, {3, 1, 4}, 1},
    };
    for (const Case& c : cases) {
        CORVAExtMCGrid g;
        // Origin 2 and count 4 on each axis give the box 2 .. 5. The voxels are added afterwards
        // without a box check, which is how the cases place some of them outside it.
        g.Reset(0.5f, 2, 2, 2, 4, 4, 4);
        bool added = false;
        for (const auto& [x, y, z] : c.voxels)
            g.FindOrAddVoxel(x, y, z, added);
        const auto [qx, qy, qz] = c.query;
        // Both the grid's search and the reference walk are held to the hand-written answer. This
        // also backs the walk as the yardstick for the tests that have no fixed answers.
        EXPECT_EQ(PositionOf(g, g.FindPreviousVoxel(qx, qy, qz)), c.expected) << c.name;
        EXPECT_EQ(WalkBackPrevious(g, qx, qy, qz), c.expected) << c.name;
    }
}

TEST(ExtMCGrid, FindPreviousVoxelMatchesWalkOnRandomGrids)
{
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 rng(20);
    int found = 0;
    for (int round = 0; round < 300; ++round) {
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        CORVAExtMCGrid g;
        // Counts of 0 and negative origins included; voxels and queries reach
        // a little outside the box on every side.
        const int32_t mx = pick(-70, 5), my = pick(-5, 5), mz = pick(-70, 5);
        const int32_t cx = pick(0, 7), cy = pick(0, 7), cz = pick(0, 7);
        g.Reset(0.2f, mx, my, mz, cx, cy, cz);
        const int nVoxels = pick(0, 60);
        const int nQueries = 40;
        // A step adds a voxel with probability nVoxels / (nVoxels + nQueries), so nVoxels is the
        // average number of additions, not the exact one. With nVoxels = 0 the draw is never below
        // 0 and all 40 steps are queries on an empty store.
        for (int step = 0; step < nVoxels + nQueries; ++step) {
            // The box ends at offset count - 1, so offsets from -2 to count + 1 reach two cells
            // past it on either side.
            const int32_t x = mx + pick(-2, cx + 1), y = my + pick(-2, cy + 1), z = mz + pick(-2, cz + 1);
            // Adds and queries interleave, as in the combining operations.
            if (pick(0, nVoxels + nQueries - 1) < nVoxels) {
                bool added = false;
                g.FindOrAddVoxel(x, y, z, added);
            } else {
                // Since additions and queries are mixed, a predecessor search that missed voxels
                // added after an earlier query would disagree with the walk here.
                const int32_t expected = WalkBackPrevious(g, x, y, z);
                ASSERT_EQ(PositionOf(g, g.FindPreviousVoxel(x, y, z)), expected)
                    << "round " << round << " query " << x << ' ' << y << ' ' << z;
                found += expected >= 0;
            }
        }
        // Every voxel as a query, and on a copy (whose index starts afresh).
        const CORVAExtMCGrid copy(g);
        for (const CExtMCVoxel& v : g.voxels) {
            const int32_t expected = WalkBackPrevious(g, v.x, v.y, v.z);
            ASSERT_EQ(PositionOf(g, g.FindPreviousVoxel(v.x, v.y, v.z)), expected);
            ASSERT_EQ(PositionOf(copy, copy.FindPreviousVoxel(v.x, v.y, v.z)), expected);
        }
    }
    EXPECT_GT(found, 1000);   // the random grids are not all trivially empty
}

TEST(ExtMCGrid, FindPreviousVoxelAtExtremeCoordinates)
{
    // In the first two rows the box touches an end of the int range, and the query at its far
    // corner walks back to the second voxel, position 1. The third box is empty, and the fourth
    // would end beyond INT32_MAX; both expect no predecessor.
    const struct {
        int32_t minC, count;
        int32_t query;
    } cases[] = {{INT32_MAX - 3, 4, INT32_MAX},
                 {INT32_MIN, 4, INT32_MIN + 3},
                 {INT32_MIN, 0, INT32_MIN},
                 {INT32_MAX, 2, INT32_MAX}};
    for (const auto& c : cases) {
        CORVAExtMCGrid g;
        g.Reset(1.0f, c.minC, c.minC, c.minC, c.count, c.count, c.count);
        bool added = false;
        g.FindOrAddVoxel(c.minC, c.minC, c.minC, added);
        // The second voxel one step up in z, or down where up leaves the int range.
        g.FindOrAddVoxel(c.minC, c.minC, c.minC < INT32_MAX ? c.minC + 1 : c.minC - 1, added);
        const int32_t expected = c.count > 0 ? WalkBackPrevious(g, c.query, c.query, c.query) : -1;
        EXPECT_EQ(PositionOf(g, g.FindPreviousVoxel(c.query, c.query, c.query)), expected) << c.minC << ' ' << c.count;
    }
}

TEST(ExtMCGrid, ChainsAndOrderStayConsistentThroughInsertsAndResets)
{
    std::mt19937 rng(7);
    // One grid serves all rounds. Reset keeps the head coordinates, so from the second round on
    // the first insertion meets a stale head.
    CORVAExtMCGrid g;
    for (int round = 0; round < 3; ++round) {
        g.Reset(0.3f, -70, -3, -140, 140, 8, 210);
        // The ranges match the box exactly, for example -70 + 140 - 1 = 69, as InsertOrdered
        // requires. They also span more than 64 cells in x and z, so different voxels can share a
        // bucket.
        std::uniform_int_distribution<int> px(-70, 69), py(-3, 4), pz(-140, 69);
        // The order in which function arguments are evaluated is unspecified, so the drawn voxels
        // may differ between compilers. The checks hold for any set of voxels and do not depend on
        // it.
        for (int i = 0; i < 4000; ++i)
            InsertOrdered(g, px(rng), py(rng), pz(rng));
        CheckHashChains(g);
        CheckOrderChain(g);
        // Inserting voxels that exist already changes nothing.
        const std::vector<CExtMCVoxel> before = g.voxels;
        for (size_t i = 0; i < before.size(); i += 7)
            InsertOrdered(g, before[i].x, before[i].y, before[i].z);
        ASSERT_EQ(g.voxels.size(), before.size());
        CheckOrderChain(g);
    }
}

TEST(ExtMCGrid, ResetKeepsHeadWorkListAndTemplate)
{
    CORVAExtMCGrid g;
    g.Reset(1.0f, 0, 0, 0, 4, 4, 4);
    InsertOrdered(g, 1, 2, 3);
    g.workList = {4, 5};
    g.vertexCubes = {1, 2, 3};
    g.edgePoints = {-1, -1, -1};
    CORVAPt p;
    g.normalCloud.AddPoint(p);
    // Recorded to show that Reset empties the vector but keeps its allocation, so refilling the
    // grid does not have to allocate again.
    const size_t capacity = g.voxels.capacity();
    g.Reset(0.5f, -2, -3, -4, 5, 6, 7);
    EXPECT_EQ(g.cellSize, 0.5f);
    // The tolerance follows the cell size at one hundredth of it: 0.01 for the default size 1,
    // 0.005 for 0.5. The product may be rounded, hence the approximate comparison.
    EXPECT_FLOAT_EQ(g.tolerance, 0.005f);
    EXPECT_EQ(std::make_tuple(g.minX, g.minY, g.minZ, g.countX, g.countY, g.countZ),
              std::make_tuple(-2, -3, -4, 5, 6, 7));
    EXPECT_TRUE(g.voxels.empty());
    EXPECT_EQ(g.voxels.capacity(), capacity);
    EXPECT_TRUE(std::all_of(g.hashHeads.begin(), g.hashHeads.end(), [](int32_t h) { return h == -1; }));
    EXPECT_EQ(g.normalCloud.GetNumPoints(), 0);
    EXPECT_TRUE(g.vertexCubes.empty());
    EXPECT_TRUE(g.edgePoints.empty());
    EXPECT_EQ(g.workList, (std::vector<int32_t>{4, 5}));
    // The head still names the voxel from before the Reset, although the store is empty. Head
    // coordinates therefore mean something only while there are voxels.
    EXPECT_EQ(std::make_tuple(g.headX, g.headY, g.headZ), std::make_tuple(1, 2, 3));
    EXPECT_EQ(g.cubeTemplate.GetNumTriangles(), 12);
    // The old voxel is gone from the lookups too.
    EXPECT_EQ(g.FindVoxel(1, 2, 3), nullptr);
    EXPECT_EQ(g.FindPreviousVoxel(2, 2, 2), nullptr);
}

TEST(ExtMCGrid, CopyAndAssignment)
{
    CObjTriMesh reference;
    CORVAExtMCGrid source;
    source.Reset(0.25f, -1, -1, -1, 6, 6, 6);
    // The x term repeats every 5 steps and the y term every 6, so no pair recurs within 30 and all
    // 20 voxels are distinct. The values stay inside the box -1 .. 4.
    for (int i = 0; i < 20; ++i)
        InsertOrdered(source, i % 5 - 1, (i * 7) % 6 - 1, (i * 3) % 6 - 1);
    source.voxels[2].ex = -0.1f;
    source.voxels[3].scratch = 9;
    source.vertexCubes = {1, 2, 3};
    source.edgePoints.assign(source.voxels.size() * 3, -1);
    source.edgePoints[4] = 0;
    CORVAPt p;
    p.tag = 4;
    source.normalCloud.AddPoint(p);
    source.workList = {1, 2};
    // The grid is given the address of a local object, so it must not own or delete it. The mesh
    // is declared before the grid and so outlives it.
    source.referenceMesh = &reference;

    // Compares what a copy must reproduce. The links are positions rather than pointers, so they
    // must be equal as they stand. The work list and the reference mesh are left out because
    // copying treats them differently, and they are checked separately.
    const auto sameContent = [](const CORVAExtMCGrid& a, const CORVAExtMCGrid& b) {
        ASSERT_EQ(a.voxels.size(), b.voxels.size());
        for (size_t i = 0; i < a.voxels.size(); ++i) {
            const CExtMCVoxel &u = a.voxels[i], &v = b.voxels[i];
            EXPECT_EQ(std::make_tuple(u.x, u.y, u.z, u.hashNext, u.scratch, u.ex, u.ey, u.ez, u.orderNext),
                      std::make_tuple(v.x, v.y, v.z, v.hashNext, v.scratch, v.ex, v.ey, v.ez, v.orderNext));
        }
        EXPECT_EQ(a.hashHeads, b.hashHeads);
        EXPECT_EQ(std::make_tuple(a.cellSize, a.tolerance, a.minX, a.minY, a.minZ, a.countX, a.countY, a.countZ),
                  std::make_tuple(b.cellSize, b.tolerance, b.minX, b.minY, b.minZ, b.countX, b.countY, b.countZ));
        EXPECT_EQ(std::make_tuple(a.headX, a.headY, a.headZ), std::make_tuple(b.headX, b.headY, b.headZ));
        EXPECT_EQ(a.vertexCubes, b.vertexCubes);
        EXPECT_EQ(a.edgePoints, b.edgePoints);
        ASSERT_EQ(a.normalCloud.GetNumPoints(), b.normalCloud.GetNumPoints());
        EXPECT_EQ(b.cubeTemplate.GetNumTriangles(), 12);
    };

    const CORVAExtMCGrid copy(source);
    sameContent(source, copy);
    // A copy-constructed grid starts with an empty work list and no reference mesh, even though
    // the source has both.
    EXPECT_TRUE(copy.workList.empty());
    EXPECT_EQ(copy.referenceMesh, nullptr);
    CheckOrderChain(copy);

    // The target gets a different box, a voxel and a work list of its own first, so that leftovers
    // after the assignment would be noticed.
    CORVAExtMCGrid target;
    target.workList = {7};
    target.Reset(2.0f, 0, 0, 0, 1, 1, 1);
    bool added = false;
    target.FindOrAddVoxel(0, 0, 0, added);
    target = source;
    sameContent(source, target);
    // Assignment leaves the target's own work list in place instead of taking over the source's or
    // clearing it.
    EXPECT_EQ(target.workList, (std::vector<int32_t>{7}));
    EXPECT_EQ(target.referenceMesh, nullptr);
    // The target answers lookups from its new content, not its old index.
    for (const CExtMCVoxel& v : source.voxels)
        EXPECT_EQ(PositionOf(target, target.FindPreviousVoxel(v.x, v.y, v.z)), WalkBackPrevious(source, v.x, v.y, v.z));

    CORVAExtMCGrid& self = source;
    // Self-assignment must leave everything as it was, including the work list and reference mesh
    // that a copy does not carry over. The earlier copy serves as the snapshot to compare with.
    source = self;
    sameContent(copy, source);
    EXPECT_EQ(source.workList, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(source.referenceMesh, &reference);
}

TEST(ExtMCGrid, ConcurrentPredecessorLookupsAgree)
{
    CORVAExtMCGrid g;
    g.Reset(1.0f, 0, 0, 0, 30, 30, 30);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> c(0, 29);
    bool added = false;
    for (int i = 0; i < 3000; ++i)
        g.FindOrAddVoxel(c(rng), c(rng), c(rng), added);
    std::vector<std::tuple<int32_t, int32_t, int32_t>> queries;
    for (int i = 0; i < 2000; ++i)
        queries.emplace_back(c(rng), c(rng), c(rng));
    // The first lookups after the additions build the index; all threads
    // start at once so that several of them meet it half-built.
    const int nThreads = 8;
    // The outer vector gets its full size before any thread starts. Each thread then appends only
    // to its own inner vector, so the answers need no lock.
    std::vector<std::vector<int32_t>> answers(nThreads);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop variable changes while the threads
    // run. The grid and the queries are shared by reference, and nothing is added to the grid
    // until all threads have finished.
    for (int t = 0; t < nThreads; ++t)
        threads.emplace_back([&, t] {
            const CORVAExtMCGrid& reader = g;
            for (const auto& [x, y, z] : queries)
                answers[size_t(t)].push_back(PositionOf(reader, reader.FindPreviousVoxel(x, y, z)));
        });
    // All threads must be joined before the answers are read, and before the vectors they refer to
    // go out of scope.
    for (std::thread& th : threads)
        th.join();
    for (size_t i = 0; i < queries.size(); ++i) {
        const auto [x, y, z] = queries[i];
        // The reference walk runs only now, and the comparisons stay on the main thread, where a
        // failed ASSERT can end the test.
        const int32_t expected = WalkBackPrevious(g, x, y, z);
        for (int t = 0; t < nThreads; ++t)
            ASSERT_EQ(answers[size_t(t)][i], expected);
    }
}

}   // namespace
