#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAPt.h"
#include "volume/VoxelShapes.h"
#include "volume/grids/CORVAExtMCGrid.h"

using orvena::test::BoxSolid;
using orvena::test::CapsuleSolid;
using orvena::test::FillGridFromSolid;
using orvena::test::GridNodeState;
using orvena::test::ImplicitSolid;
using orvena::test::SphereSolid;
using orvena::test::UnionSolid;

namespace {

enum class Op { Unite, Subtract };

constexpr float kCell = 0.25f;

struct Box3 {
    int64_t lo[3];
    int64_t hi[3];
};

Box3 IndexBox(const CORVAExtMCGrid& g, const int32_t* shift = nullptr)
{
    const int64_t mins[3] = {g.minX, g.minY, g.minZ};
    const int64_t counts[3] = {g.countX, g.countY, g.countZ};
    Box3 b{};
    for (int a = 0; a < 3; ++a) {
        b.lo[a] = mins[a] + (shift ? shift[a] : 0);
        b.hi[a] = b.lo[a] + counts[a] - 1;
    }
    return b;
}

bool InBox(const Box3& b, int64_t x, int64_t y, int64_t z)
{
    const int64_t c[3] = {x, y, z};
    for (int a = 0; a < 3; ++a)
        if (c[a] < b.lo[a] || c[a] > b.hi[a])
            return false;
    return true;
}

// A grid's state at a node; outside its index box a complete grid is outside.
int StateAt(const CORVAExtMCGrid& g, int64_t x, int64_t y, int64_t z)
{
    if (!InBox(IndexBox(g), x, y, z))
        return 1;
    return GridNodeState(g, int32_t(x), int32_t(y), int32_t(z));
}

int Combine(Op op, int sThis, int sOther)
{
    if (op == Op::Unite)
        return sThis < 0 || sOther < 0 ? -1 : 1;
    return sThis < 0 && sOther > 0 ? -1 : 1;
}

void Apply(Op op, CORVAExtMCGrid& g, const int32_t* d, const CORVAExtMCGrid& other)
{
    const int rc = op == Op::Unite ? g.UniteGrid(d[0], d[1], d[2], other) : g.SubtractGrid(d[0], d[1], d[2], other);
    EXPECT_EQ(rc, 0);
}

// The order chain from the head visits every voxel once, ascending in
// (x, y, z); edgePoints has three entries per voxel and every referenced
// point's tag names its slot; the hash finds every voxel at its coordinates.
void CheckGridStructure(const CORVAExtMCGrid& g)
{
    ASSERT_EQ(g.edgePoints.size(), 3 * g.voxels.size());
    for (size_t slot = 0; slot < g.edgePoints.size(); ++slot) {
        const int32_t p = g.edgePoints[slot];
        if (p < 0)
            continue;
        ASSERT_LT(p, g.normalCloud.GetNumPoints());
        EXPECT_EQ(g.normalCloud.m_vPoints[size_t(p)].tag, int32_t(slot)) << "slot " << slot;
    }
    for (size_t i = 0; i < g.voxels.size(); ++i) {
        const CExtMCVoxel& v = g.voxels[i];
        ASSERT_EQ(g.FindVoxel(v.x, v.y, v.z), &v);
    }
    if (g.voxels.empty())
        return;
    const CExtMCVoxel* head = g.FindVoxel(g.headX, g.headY, g.headZ);
    ASSERT_NE(head, nullptr);
    std::vector<char> seen(g.voxels.size(), 0);
    size_t count = 0;
    const CExtMCVoxel* previous = nullptr;
    for (int32_t pos = int32_t(head - g.voxels.data()); pos >= 0; pos = g.voxels[size_t(pos)].orderNext) {
        ASSERT_LT(size_t(pos), g.voxels.size());
        ASSERT_EQ(seen[size_t(pos)], 0) << "voxel " << pos << " visited twice";
        seen[size_t(pos)] = 1;
        ++count;
        const CExtMCVoxel& v = g.voxels[size_t(pos)];
        if (previous) {
            ASSERT_LT(std::tie(previous->x, previous->y, previous->z), std::tie(v.x, v.y, v.z));
        }
        previous = &v;
    }
    EXPECT_EQ(count, g.voxels.size());
    // The index box holds every voxel.
    const Box3 box = IndexBox(g);
    for (const CExtMCVoxel& v : g.voxels)
        ASSERT_TRUE(InBox(box, v.x, v.y, v.z)) << v.x << " " << v.y << " " << v.z;
}

// Every edge whose end states differ has a crossing point on it, stored
// under the edge's lower voxel.
void CheckCrossedEdgesHavePoints(const CORVAExtMCGrid& g)
{
    const Box3 box = IndexBox(g);
    const float cell = g.cellSize;
    int missing = 0;
    for (int64_t x = box.lo[0]; x <= box.hi[0]; ++x)
        for (int64_t y = box.lo[1]; y <= box.hi[1]; ++y)
            for (int64_t z = box.lo[2]; z <= box.hi[2]; ++z) {
                const int s = StateAt(g, x, y, z);
                for (int k = 0; k < 3; ++k) {
                    int64_t n[3] = {x, y, z};
                    ++n[k];
                    if (StateAt(g, n[0], n[1], n[2]) == s)
                        continue;
                    const CExtMCVoxel* v = g.FindVoxel(int32_t(x), int32_t(y), int32_t(z));
                    const int32_t pos = v ? int32_t(v - g.voxels.data()) : -1;
                    const int32_t pt = pos >= 0 ? g.edgePoints[3 * size_t(pos) + size_t(k)] : -1;
                    if (pt < 0) {
                        if (++missing < 5)
                            ADD_FAILURE() << "no point on edge " << x << " " << y << " " << z << " axis " << k;
                        continue;
                    }
                    const CORVAPt& p = g.normalCloud.m_vPoints[size_t(pt)];
                    const float c[3] = {p.x, p.y, p.z};
                    const int64_t node[3] = {x, y, z};
                    for (int a = 0; a < 3; ++a) {
                        const float lo = float(node[a]) * cell;
                        if (a == k) {
                            EXPECT_GE(c[a], lo - 1e-4f);
                            EXPECT_LE(c[a], lo + cell + 1e-4f);
                        } else {
                            EXPECT_NEAR(c[a], lo, 1e-4f);
                        }
                    }
                }
            }
    EXPECT_EQ(missing, 0);
}

struct SolidPair {
    const char* name;
    ImplicitSolid a;
    ImplicitSolid b;
    std::array<int32_t, 3> offset;
};

std::vector<SolidPair> SolidPairs()
{
    const double pi = std::acos(-1.0);
    return {
        {"overlapping spheres", SphereSolid({0, 0, 0}, 1.4), SphereSolid({0.9, 0.4, -0.3}, 1.1), {0, 0, 0}},
        {"nested sphere in sphere", SphereSolid({0, 0, 0}, 1.6), SphereSolid({0.2, -0.1, 0.1}, 0.7), {0, 0, 0}},
        {"sphere around sphere", SphereSolid({0.2, -0.1, 0.1}, 0.7), SphereSolid({0, 0, 0}, 1.6), {0, 0, 0}},
        {"disjoint spheres", SphereSolid({0, 0, 0}, 0.8), SphereSolid({2.6, 0.3, 0.2}, 0.9), {0, 0, 0}},
        {"identical spheres", SphereSolid({0.1, 0.05, 0}, 1.2), SphereSolid({0.1, 0.05, 0}, 1.2), {0, 0, 0}},
        {"touching spheres", SphereSolid({0, 0, 0}, 1.0), SphereSolid({2.0, 0, 0}, 1.0), {0, 0, 0}},
        {"turned box and sphere",
         BoxSolid({0, 0, 0}, {1.2, 0.7, 0.9}, 0.5),
         SphereSolid({0.8, 0.6, 0.3}, 1.0),
         {0, 0, 0}},
        {"turned boxes crossing",
         BoxSolid({0, 0, 0}, {1.5, 0.4, 0.6}, pi / 6),
         BoxSolid({0.2, 0.1, 0.2}, {0.5, 1.4, 0.5}, -pi / 5),
         {0, 0, 0}},
        {"identical turned boxes",
         BoxSolid({0, 0, 0}, {1.0, 0.6, 0.7}, 0.3),
         BoxSolid({0, 0, 0}, {1.0, 0.6, 0.7}, 0.3),
         {0, 0, 0}},
        {"capsule through box",
         BoxSolid({0, 0, 0}, {0.9, 0.9, 0.9}, 0.2),
         CapsuleSolid({-1.8, 0.1, 0}, {1.7, -0.2, 0.3}, 0.5),
         {0, 0, 0}},
        {"capsules crossing",
         CapsuleSolid({-1.2, 0, 0}, {1.2, 0.3, 0}, 0.45),
         CapsuleSolid({0.1, -1.3, -0.2}, {-0.1, 1.2, 0.4}, 0.55),
         {0, 0, 0}},
        {"capsule in capsule",
         CapsuleSolid({-1.2, 0, 0}, {1.2, 0.3, 0}, 0.8),
         CapsuleSolid({-0.8, 0.05, 0}, {0.8, 0.25, 0}, 0.3),
         {0, 0, 0}},
        {"disjoint box and capsule",
         BoxSolid({0, 0, 0}, {0.6, 0.6, 0.6}, 0.7),
         CapsuleSolid({0, 0, 1.9}, {1.5, 0, 2.1}, 0.4),
         {0, 0, 0}},
        {"two-sphere solid and box",
         UnionSolid(SphereSolid({-0.7, 0, 0}, 0.8), SphereSolid({0.7, 0, 0}, 0.8)),
         BoxSolid({0, 0, 0}, {0.4, 1.2, 0.4}, 0.4),
         {0, 0, 0}},
        {"sphere moved by whole cells", SphereSolid({0, 0, 0}, 1.3), SphereSolid({0.1, -0.2, 0.05}, 1.0), {3, -2, 1}},
        {"box moved onto sphere",
         SphereSolid({0, 0, 0}, 1.2),
         BoxSolid({5, 5, 5}, {0.8, 0.5, 0.6}, 0.4),
         {-18, -20, -19}},
        // Operands much smaller than the grid: the walk asks the column index
        // for the voxel before each column.
        {"small sphere on a big sphere", SphereSolid({0, 0, 0}, 2.2), SphereSolid({1.6, 1.2, 0.7}, 0.45), {0, 0, 0}},
        {"small box deep inside a big sphere",
         SphereSolid({0, 0, 0}, 2.2),
         BoxSolid({0.2, -0.3, 0.1}, {0.3, 0.25, 0.35}, 0.6),
         {0, 0, 0}},
        {"small capsule through a big box",
         BoxSolid({0, 0, 0}, {2.0, 1.6, 1.4}, 0.15),
         CapsuleSolid({1.5, -1.9, 0.2}, {2.3, -1.2, 0.4}, 0.3),
         {0, 0, 0}},
    };
}

class GridBooleanProperty : public ::testing::TestWithParam<std::tuple<size_t, Op>> {};

// Every node of the union of both boxes has the union or difference of the
// operands' states after the operation; the grid stays complete.
TEST_P(GridBooleanProperty, NodeStatesFollowTheOperandStates)
{
    const auto [index, op] = GetParam();
    const SolidPair pair = SolidPairs()[index];
    SCOPED_TRACE(pair.name);
    CORVAExtMCGrid g, other;
    FillGridFromSolid(g, pair.a, kCell);
    FillGridFromSolid(other, pair.b, kCell);
    const CORVAExtMCGrid before = g;
    // With its column index built before the operation, the grid's index
    // must take in the voxels that the walk adds.
    g.FindPreviousVoxel(g.minX + g.countX, 0, 0);
    const int32_t* d = pair.offset.data();
    Apply(op, g, d, other);
    CheckGridStructure(g);
    if (HasFatalFailure())
        return;

    const Box3 own = IndexBox(before), shifted = IndexBox(other, d);
    int wrong = 0;
    for (int64_t x = std::min(own.lo[0], shifted.lo[0]) - 1; x <= std::max(own.hi[0], shifted.hi[0]) + 1; ++x)
        for (int64_t y = std::min(own.lo[1], shifted.lo[1]) - 1; y <= std::max(own.hi[1], shifted.hi[1]) + 1; ++y)
            for (int64_t z = std::min(own.lo[2], shifted.lo[2]) - 1; z <= std::max(own.hi[2], shifted.hi[2]) + 1; ++z) {
                const int expected = Combine(op, StateAt(before, x, y, z),
                                             StateAt(other, x - d[0], y - d[1], z - d[2]));
                if (StateAt(g, x, y, z) != expected && ++wrong <= 5)
                    ADD_FAILURE() << "node " << x << " " << y << " " << z << " expected " << expected;
            }
    EXPECT_EQ(wrong, 0);
    CheckCrossedEdgesHavePoints(g);
    if (op == Op::Subtract) {
        // The box stays; the new voxels lie inside it.
        EXPECT_EQ(std::tie(g.minX, g.minY, g.minZ, g.countX, g.countY, g.countZ),
                  std::tie(before.minX, before.minY, before.minZ, before.countX, before.countY, before.countZ));
    }
    // The grid is used again: a second operation on the result with the
    // same operand changes no state.
    const CORVAExtMCGrid once = g;
    Apply(op, g, d, other);
    CheckGridStructure(g);
    for (int32_t x = g.minX; x < g.minX + g.countX; ++x)
        for (int32_t y = g.minY; y < g.minY + g.countY; ++y)
            for (int32_t z = g.minZ; z < g.minZ + g.countZ; ++z)
                if (StateAt(g, x, y, z) != StateAt(once, x, y, z) && ++wrong <= 5)
                    ADD_FAILURE() << "repeat changed node " << x << " " << y << " " << z;
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(SolidPairs, GridBooleanProperty,
                         ::testing::Combine(::testing::Range<size_t>(0, SolidPairs().size()),
                                            ::testing::Values(Op::Unite, Op::Subtract)));

// A chain of operations on one grid: each result is a complete grid that the
// next operation reads correctly, in either role.
TEST(GridBoolean, ChainedOperationsKeepTheStates)
{
    const ImplicitSolid a = BoxSolid({0, 0, 0}, {1.3, 0.9, 0.8}, 0.35);
    const ImplicitSolid b = SphereSolid({1.0, 0.6, 0.2}, 0.9);
    const ImplicitSolid c = CapsuleSolid({-1.6, -0.2, 0.1}, {1.9, 0.3, -0.1}, 0.35);
    CORVAExtMCGrid ga, gb, gc;
    FillGridFromSolid(ga, a, kCell);
    FillGridFromSolid(gb, b, kCell);
    FillGridFromSolid(gc, c, kCell);
    const int32_t zero[3] = {0, 0, 0};
    CORVAExtMCGrid result = ga;
    Apply(Op::Unite, result, zero, gb);
    Apply(Op::Subtract, result, zero, gc);
    // The result as the operand: (c ∪ (a ∪ b − c)) = a ∪ b ∪ c.
    CORVAExtMCGrid all = gc;
    Apply(Op::Unite, all, zero, result);
    CheckGridStructure(result);
    CheckGridStructure(all);
    const Box3 box = IndexBox(all);
    int wrong = 0;
    for (int64_t x = box.lo[0] - 1; x <= box.hi[0] + 1; ++x)
        for (int64_t y = box.lo[1] - 1; y <= box.hi[1] + 1; ++y)
            for (int64_t z = box.lo[2] - 1; z <= box.hi[2] + 1; ++z) {
                const int sa = StateAt(ga, x, y, z), sb = StateAt(gb, x, y, z), sc = StateAt(gc, x, y, z);
                const int expectedResult = Combine(Op::Subtract, Combine(Op::Unite, sa, sb), sc);
                const int expectedAll = Combine(Op::Unite, Combine(Op::Unite, sa, sb), sc);
                if (StateAt(result, x, y, z) != expectedResult && ++wrong <= 5)
                    ADD_FAILURE() << "a+b-c at " << x << " " << y << " " << z;
                if (StateAt(all, x, y, z) != expectedAll && ++wrong <= 5)
                    ADD_FAILURE() << "c+(a+b-c) at " << x << " " << y << " " << z;
            }
    EXPECT_EQ(wrong, 0);
    CheckCrossedEdgesHavePoints(result);
    CheckCrossedEdgesHavePoints(all);
}

// One x edge from node (0, 0, 0) to (1, 0, 0) in both grids, crossed at a in
// this grid and at b in the other; sThis and sOther are the states at the
// lower node. expect: which crossing the edge keeps.
enum class Keeps { This, Other, OtherNegated, None };

struct CrossingCase {
    const char* name;
    Op op;
    int sThis, sOther;
    float a, b;
    Keeps keeps;
};

constexpr CrossingCase kCrossingCases[] = {
    {"union outside, this at 0.6, other at 0.3", Op::Unite, 1, 1, 0.6f, 0.3f, Keeps::Other},
    {"union outside, this at 0.3, other at 0.6", Op::Unite, 1, 1, 0.3f, 0.6f, Keeps::This},
    {"union inside, later exit wins (other)", Op::Unite, -1, -1, 0.3f, 0.6f, Keeps::Other},
    {"union inside, later exit wins (this)", Op::Unite, -1, -1, 0.6f, 0.3f, Keeps::This},
    {"union, other exits before this enters", Op::Unite, 1, -1, 0.6f, 0.3f, Keeps::Other},
    {"union, other exits after this enters", Op::Unite, 1, -1, 0.3f, 0.6f, Keeps::None},
    {"union, this exits before other enters", Op::Unite, -1, 1, 0.3f, 0.6f, Keeps::Other},
    {"union, this exits after other enters", Op::Unite, -1, 1, 0.6f, 0.3f, Keeps::None},
    {"union outside, crossings 0.00005 apart", Op::Unite, 1, 1, 0.5f, 0.50005f, Keeps::Other},
    {"union inside, equal crossings", Op::Unite, -1, -1, 0.5f, 0.5f, Keeps::Other},
    {"difference, this inside exits first", Op::Subtract, -1, 1, 0.3f, 0.6f, Keeps::This},
    {"difference, other enters first", Op::Subtract, -1, 1, 0.6f, 0.3f, Keeps::OtherNegated},
    {"difference, this enters before other", Op::Subtract, 1, 1, 0.3f, 0.6f, Keeps::OtherNegated},
    {"difference, other enters before this", Op::Subtract, 1, 1, 0.6f, 0.3f, Keeps::None},
    {"difference, other exits inside this", Op::Subtract, -1, -1, 0.6f, 0.3f, Keeps::OtherNegated},
    {"difference, this exits before other", Op::Subtract, -1, -1, 0.3f, 0.6f, Keeps::None},
    {"difference, other exits after this enters", Op::Subtract, 1, -1, 0.3f, 0.6f, Keeps::OtherNegated},
    {"difference, this enters after other exits", Op::Subtract, 1, -1, 0.6f, 0.3f, Keeps::This},
    {"difference outside, equal crossings", Op::Subtract, 1, 1, 0.4f, 0.4f, Keeps::None},
    {"difference inside, crossings 0.00005 apart", Op::Subtract, -1, -1, 0.40005f, 0.4f, Keeps::None},
};

// Two voxels joined by one crossed x edge; the point's normal points out of
// the solid.
void MakeEdgeGrid(CORVAExtMCGrid& g, int state, float t)
{
    g.Reset(1.0f, -1, -1, -1, 4, 3, 3);
    bool added = false;
    CExtMCVoxel* v0 = g.FindOrAddVoxel(0, 0, 0, added);
    v0->ex = float(state) * t;
    v0->ey = v0->ez = float(state) * g.cellSize;
    v0->orderNext = 1;
    CExtMCVoxel* v1 = g.FindOrAddVoxel(1, 0, 0, added);
    v1->ex = -float(state) * (g.cellSize - t);
    v1->ey = v1->ez = -float(state) * g.cellSize;
    v1->orderNext = -1;
    g.headX = g.headY = g.headZ = 0;
    g.edgePoints.assign(6, -1);
    CORVAPt p;
    p.x = t;
    p.nx = -float(state);
    p.tag = 0;
    g.edgePoints[0] = 0;
    g.normalCloud.AddPoint(p);
}

TEST(GridBoolean, CrossingChoiceOnOneEdge)
{
    for (const CrossingCase& c : kCrossingCases) {
        SCOPED_TRACE(c.name);
        CORVAExtMCGrid g, other;
        MakeEdgeGrid(g, c.sThis, c.a);
        MakeEdgeGrid(other, c.sOther, c.b);
        const int32_t zero[3] = {0, 0, 0};
        Apply(c.op, g, zero, other);
        ASSERT_EQ(g.voxels.size(), 2u);
        const int32_t slot = g.edgePoints[0];
        switch (c.keeps) {
        case Keeps::None:
            EXPECT_EQ(slot, -1);
            break;
        case Keeps::This:
            EXPECT_EQ(slot, 0);
            break;
        case Keeps::Other:
        case Keeps::OtherNegated: {
            ASSERT_GT(slot, 0);
            const CORVAPt& p = g.normalCloud.m_vPoints[size_t(slot)];
            EXPECT_FLOAT_EQ(p.x, c.b);
            const float normal = -float(c.sOther) * (c.keeps == Keeps::OtherNegated ? -1.0f : 1.0f);
            EXPECT_FLOAT_EQ(p.nx, normal);
            EXPECT_EQ(p.tag, 0);
            break;
        }
        }
        // The replaced point stays in the cloud.
        EXPECT_EQ(g.normalCloud.m_vPoints[0].x, c.a);
        CheckGridStructure(g);
    }
}

bool SameGrid(const CORVAExtMCGrid& a, const CORVAExtMCGrid& b)
{
    if (a.voxels.size() != b.voxels.size() || a.edgePoints != b.edgePoints ||
        a.normalCloud.GetNumPoints() != b.normalCloud.GetNumPoints())
        return false;
    for (size_t i = 0; i < a.voxels.size(); ++i) {
        const CExtMCVoxel &u = a.voxels[i], &v = b.voxels[i];
        if (std::tie(u.x, u.y, u.z, u.ex, u.ey, u.ez, u.orderNext, u.hashNext) !=
            std::tie(v.x, v.y, v.z, v.ex, v.ey, v.ez, v.orderNext, v.hashNext))
            return false;
    }
    return std::tie(a.minX, a.minY, a.minZ, a.countX, a.countY, a.countZ, a.headX, a.headY, a.headZ, a.cellSize) ==
           std::tie(b.minX, b.minY, b.minZ, b.countX, b.countY, b.countZ, b.headX, b.headY, b.headZ, b.cellSize);
}

// Whole-grid edge cases: the operands, the operation and what must hold.
struct GridCase {
    const char* name;
    std::function<void(CORVAExtMCGrid&, CORVAExtMCGrid&)> make;
    Op op;
    std::function<void(const CORVAExtMCGrid& before, const CORVAExtMCGrid& after, const CORVAExtMCGrid& other)> check;
};

void FillSphere(CORVAExtMCGrid& g, double r) { FillGridFromSolid(g, SphereSolid({0.05, -0.1, 0.02}, r), kCell); }

void ExpectUnchanged(const CORVAExtMCGrid& before, const CORVAExtMCGrid& after, const CORVAExtMCGrid&)
{
    EXPECT_TRUE(SameGrid(before, after));
}

std::vector<GridCase> GridCases()
{
    const auto emptyOther = [](CORVAExtMCGrid& g, CORVAExtMCGrid& o) {
        FillSphere(g, 1.0);
        o.Reset(kCell, -3, -3, -3, 6, 6, 6);
    };
    const auto emptyThis = [](CORVAExtMCGrid& g, CORVAExtMCGrid& o) {
        g.Reset(kCell, 0, 0, 0, 0, 0, 0);
        FillSphere(o, 1.0);
    };
    const auto identical = [](CORVAExtMCGrid& g, CORVAExtMCGrid& o) {
        FillSphere(g, 1.1);
        o = g;
    };
    // The small sphere's voxels all lie inside the big one, where the big
    // one has no voxel.
    const auto nested = [](CORVAExtMCGrid& g, CORVAExtMCGrid& o) {
        FillSphere(g, 0.6);
        FillSphere(o, 1.8);
    };
    return {
        {"union with an empty operand", emptyOther, Op::Unite, ExpectUnchanged},
        {"difference with an empty operand", emptyOther, Op::Subtract, ExpectUnchanged},
        {"difference from an empty grid", emptyThis, Op::Subtract, ExpectUnchanged},
        {"union into an empty grid", emptyThis, Op::Unite,
         [](const CORVAExtMCGrid&, const CORVAExtMCGrid& g, const CORVAExtMCGrid& o) {
             ASSERT_EQ(g.voxels.size(), o.voxels.size());
             EXPECT_EQ(std::tie(g.minX, g.minY, g.minZ, g.countX, g.countY, g.countZ, g.headX, g.headY, g.headZ),
                       std::tie(o.minX, o.minY, o.minZ, o.countX, o.countY, o.countZ, o.headX, o.headY, o.headZ));
             // The other grid was filled in order, so the two stores match.
             for (size_t i = 0; i < g.voxels.size(); ++i) {
                 const CExtMCVoxel &u = g.voxels[i], &v = o.voxels[i];
                 ASSERT_EQ(std::tie(u.x, u.y, u.z, u.ex, u.ey, u.ez, u.orderNext),
                           std::tie(v.x, v.y, v.z, v.ex, v.ey, v.ez, v.orderNext));
                 for (size_t k = 0; k < 3; ++k) {
                     const int32_t pu = g.edgePoints[3 * i + k], pv = o.edgePoints[3 * i + k];
                     ASSERT_EQ(pu < 0, pv < 0);
                     if (pu >= 0) {
                         const CORVAPt &a = g.normalCloud.m_vPoints[size_t(pu)],
                                       &b = o.normalCloud.m_vPoints[size_t(pv)];
                         EXPECT_EQ(std::tie(a.x, a.y, a.z, a.nx, a.ny, a.nz),
                                   std::tie(b.x, b.y, b.z, b.nx, b.ny, b.nz));
                     }
                 }
             }
         }},
        {"union with an identical copy", identical, Op::Unite,
         [](const CORVAExtMCGrid& before, const CORVAExtMCGrid& g, const CORVAExtMCGrid& o) {
             ASSERT_EQ(g.voxels.size(), before.voxels.size());
             const int oldPoints = before.normalCloud.GetNumPoints();
             EXPECT_EQ(g.normalCloud.GetNumPoints(), 2 * oldPoints);
             for (size_t i = 0; i < g.voxels.size(); ++i) {
                 EXPECT_EQ(g.voxels[i].ex, before.voxels[i].ex);
                 EXPECT_EQ(g.voxels[i].ey, before.voxels[i].ey);
                 EXPECT_EQ(g.voxels[i].ez, before.voxels[i].ez);
                 for (size_t k = 0; k < 3; ++k) {
                     const int32_t was = before.edgePoints[3 * i + k], now = g.edgePoints[3 * i + k];
                     ASSERT_EQ(was < 0, now < 0);
                     if (was < 0)
                         continue;
                     EXPECT_GE(now, oldPoints) << "point not replaced by a copy";
                     const CORVAPt &a = g.normalCloud.m_vPoints[size_t(now)], &b = o.normalCloud.m_vPoints[size_t(was)];
                     EXPECT_EQ(std::tie(a.x, a.y, a.z, a.nx, a.ny, a.nz), std::tie(b.x, b.y, b.z, b.nx, b.ny, b.nz));
                 }
             }
         }},
        {"difference with an identical copy", identical, Op::Subtract,
         [](const CORVAExtMCGrid&, const CORVAExtMCGrid& g, const CORVAExtMCGrid&) {
             for (const CExtMCVoxel& v : g.voxels) {
                 EXPECT_GT(v.ex, 0.0f);
                 EXPECT_GT(v.ey, 0.0f);
                 EXPECT_GT(v.ez, 0.0f);
             }
             EXPECT_TRUE(std::all_of(g.edgePoints.begin(), g.edgePoints.end(), [](int32_t p) { return p < 0; }));
         }},
        {"union inside the other solid without its voxels", nested, Op::Unite,
         [](const CORVAExtMCGrid& before, const CORVAExtMCGrid& g, const CORVAExtMCGrid&) {
             for (size_t i = 0; i < before.voxels.size(); ++i) {
                 EXPECT_EQ(g.voxels[i].ex, -g.cellSize);
                 EXPECT_EQ(g.voxels[i].ey, -g.cellSize);
                 EXPECT_EQ(g.voxels[i].ez, -g.cellSize);
                 for (size_t k = 0; k < 3; ++k)
                     EXPECT_EQ(g.edgePoints[3 * i + k], -1);
             }
         }},
        {"difference inside the other solid without its voxels", nested, Op::Subtract,
         [](const CORVAExtMCGrid& before, const CORVAExtMCGrid& g, const CORVAExtMCGrid&) {
             ASSERT_EQ(g.voxels.size(), before.voxels.size());
             for (size_t i = 0; i < g.voxels.size(); ++i) {
                 EXPECT_EQ(g.voxels[i].ex, g.cellSize);
                 EXPECT_EQ(g.voxels[i].ey, g.cellSize);
                 EXPECT_EQ(g.voxels[i].ez, g.cellSize);
                 for (size_t k = 0; k < 3; ++k)
                     EXPECT_EQ(g.edgePoints[3 * i + k], -1);
             }
         }},
    };
}

TEST(GridBoolean, WholeGridEdgeCases)
{
    for (const GridCase& c : GridCases()) {
        SCOPED_TRACE(c.name);
        CORVAExtMCGrid g, other;
        c.make(g, other);
        const CORVAExtMCGrid before = g;
        const int32_t zero[3] = {0, 0, 0};
        Apply(c.op, g, zero, other);
        CheckGridStructure(g);
        c.check(before, g, other);
    }
}

// A grid whose head coordinates name no voxel is refused with -1 and stays
// as it was, in either role: the walk could not place new voxels in order and
// would store existing ones twice.
TEST(GridBoolean, GridWithoutHeadVoxelIsRefused)
{
    for (const Op op : {Op::Unite, Op::Subtract})
        for (const bool brokenThis : {true, false}) {
            CORVAExtMCGrid g, other;
            FillSphere(g, 1.0);
            FillGridFromSolid(other, SphereSolid({0.5, 0.2, 0.1}, 0.9), kCell);
            CORVAExtMCGrid& broken = brokenThis ? g : other;
            broken.headX = broken.minX - 5;
            const CORVAExtMCGrid before = g;
            const int rc = op == Op::Unite ? g.UniteGrid(0, 0, 0, other) : g.SubtractGrid(0, 0, 0, other);
            EXPECT_EQ(rc, -1);
            EXPECT_TRUE(SameGrid(before, g));
        }
}

// A grid as its own operand: the same as with a copy.
TEST(GridBoolean, OwnGridAsOperand)
{
    for (const Op op : {Op::Unite, Op::Subtract}) {
        CORVAExtMCGrid g, copy;
        FillSphere(g, 1.0);
        copy = g;
        CORVAExtMCGrid expected = g;
        const int32_t zero[3] = {0, 0, 0};
        Apply(op, expected, zero, copy);
        Apply(op, g, zero, g);
        EXPECT_TRUE(SameGrid(g, expected));
    }
}

}   // namespace

namespace {

// A sphere cut out of a box leaves the box's nodes minus the scan-converted
// sphere's inside nodes.
TEST(GridBoolean, SubtractSphereCutsTheSphere)
{
    CORVAExtMCGrid g;
    FillGridFromSolid(g, BoxSolid({0, 0, 0}, {1.4, 1.1, 0.9}, 0.25), kCell);
    const CORVAExtMCGrid before = g;
    const float centre[3] = {0.9f, 0.6f, 0.4f};
    const float radius = 0.8f;
    EXPECT_EQ(g.SubtractSphere(centre, radius), 0);
    CheckGridStructure(g);
    int wrong = 0, cut = 0;
    for (int32_t x = g.minX; x < g.minX + g.countX; ++x)
        for (int32_t y = g.minY; y < g.minY + g.countY; ++y)
            for (int32_t z = g.minZ; z < g.minZ + g.countZ; ++z) {
                const double d = std::hypot(x * kCell - centre[0], y * kCell - centre[1], z * kCell - centre[2]);
                const int was = StateAt(before, x, y, z), now = StateAt(g, x, y, z);
                // Nodes clearly inside or outside the sphere; the scan
                // conversion decides those within a hundredth of a cell.
                int expected = was;
                if (d < radius - 0.01 * kCell)
                    expected = 1;
                else if (d <= radius + 0.01 * kCell)
                    continue;
                cut += was < 0 && expected > 0;
                if (now != expected && ++wrong <= 5)
                    ADD_FAILURE() << "node " << x << " " << y << " " << z;
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(cut, 50);
    CheckCrossedEdgesHavePoints(g);
}

// The voxels of a grid inside a box (bounds included), as a grid of that box
// with their values, crossing points and order.
CORVAExtMCGrid SubGrid(const CORVAExtMCGrid& full, const Box3& box)
{
    CORVAExtMCGrid sub;
    sub.Reset(full.cellSize, int32_t(box.lo[0]), int32_t(box.lo[1]), int32_t(box.lo[2]),
              int32_t(box.hi[0] - box.lo[0] + 1), int32_t(box.hi[1] - box.lo[1] + 1),
              int32_t(box.hi[2] - box.lo[2] + 1));
    int32_t previous = -1;
    for (int32_t pos = int32_t(full.FindVoxel(full.headX, full.headY, full.headZ) - full.voxels.data()); pos >= 0;
         pos = full.voxels[size_t(pos)].orderNext) {
        const CExtMCVoxel& v = full.voxels[size_t(pos)];
        if (!InBox(box, v.x, v.y, v.z))
            continue;
        bool added = false;
        CExtMCVoxel* copy = sub.FindOrAddVoxel(v.x, v.y, v.z, added);
        copy->ex = v.ex;
        copy->ey = v.ey;
        copy->ez = v.ez;
        const int32_t at = sub.GetNumVoxels() - 1;
        if (previous >= 0) {
            sub.voxels[size_t(previous)].orderNext = at;
        } else {
            sub.headX = v.x;
            sub.headY = v.y;
            sub.headZ = v.z;
        }
        previous = at;
        for (size_t k = 0; k < 3; ++k) {
            sub.edgePoints.push_back(-1);
            const int32_t p = full.edgePoints[3 * size_t(pos) + k];
            if (p < 0)
                continue;
            CORVAPt pt = full.normalCloud.m_vPoints[size_t(p)];
            pt.tag = 3 * at + int32_t(k);
            sub.edgePoints.back() = sub.normalCloud.GetNumPoints();
            sub.normalCloud.AddPoint(pt);
        }
    }
    return sub;
}

// A patch cut from a changed copy of the solid replaces the grid's content
// inside the patch's box less its outer layer: the grid becomes the changed
// solid, which equals the old one at the region's walls.
TEST(GridBoolean, ReplaceRegionTakesTheOtherContentInsideItsInnerBox)
{
    const ImplicitSolid solid = SphereSolid({0, 0, 0}, 1.5);
    const struct {
        const char* name;
        ImplicitSolid changed;
        Box3 region;
    } cases[] = {
        {"bump added", UnionSolid(solid, SphereSolid({1.2, 0.3, 0.2}, 0.5)), {{1, -4, -4}, {8, 6, 6}}},
        {"dent cut", BoxSolid({0, 0, 0}, {0.0, 0.0, 0.0}), {{-5, -5, 1}, {5, 5, 8}}},
        {"region without change", solid, {{-2, -2, -2}, {3, 3, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAExtMCGrid g, full;
        FillGridFromSolid(g, solid, kCell);
        // The changed solid in a grid of the same box.
        ImplicitSolid changed = c.changed;
        if (std::string(c.name) == "dent cut") {
            const auto base = solid.f;
            changed.f = [base](const std::array<double, 3>& p) {
                const double dent = 0.7 - std::hypot(p[0] - 0.1, p[1], p[2] - 1.6);
                return std::max(base(p), dent);
            };
        }
        changed.lo = solid.lo;
        changed.hi = solid.hi;
        FillGridFromSolid(full, changed, kCell);
        const CORVAExtMCGrid patch = SubGrid(full, c.region);
        ASSERT_EQ(g.ReplaceRegion(patch), 0);
        CheckGridStructure(g);
        int wrong = 0;
        for (int32_t x = g.minX; x < g.minX + g.countX; ++x)
            for (int32_t y = g.minY; y < g.minY + g.countY; ++y)
                for (int32_t z = g.minZ; z < g.minZ + g.countZ; ++z) {
                    const int expected = StateAt(full, x, y, z);
                    if (StateAt(g, x, y, z) != expected && ++wrong <= 5)
                        ADD_FAILURE() << "node " << x << " " << y << " " << z << " expected " << expected;
                }
        EXPECT_EQ(wrong, 0);
        CheckCrossedEdgesHavePoints(g);
    }
    // A region reaching out of the grid's box is refused and changes nothing.
    CORVAExtMCGrid g, patch;
    FillGridFromSolid(g, SphereSolid({0, 0, 0}, 1.0), kCell);
    FillGridFromSolid(patch, SphereSolid({1.2, 0, 0}, 0.6), kCell);
    const CORVAExtMCGrid before = g;
    EXPECT_EQ(g.ReplaceRegion(patch), -1);
    EXPECT_TRUE(SameGrid(before, g));
}

}   // namespace
