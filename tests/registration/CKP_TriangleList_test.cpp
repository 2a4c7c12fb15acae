// The marching-cubes configuration table built from the 15 base cases by the
// breadth-first turn search: empty lists for the uniform cubes, the
// complement as the inverted case, every list cutting exactly the edges whose
// corner signs differ, and the search order (X before Y before Z, shorter
// sequences first) that decides how quadrilaterals split.

#include "registration/matchlib/CKP_TriangleList.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace {

using Vertex = std::array<float, 3>;

// The corners of each edge (the first one is the edge's origin).
constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                     {7, 6}, {4, 7}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};

Vertex CornerPosition(int c)
{
    const float x = (c == 1 || c == 2 || c == 5 || c == 6) ? 1.0f : 0.0f;
    const float y = (c == 2 || c == 3 || c == 6 || c == 7) ? 1.0f : 0.0f;
    const float z = c >= 4 ? 1.0f : 0.0f;
    return {x, y, z};
}

// The edge whose midpoint v is, or -1.
int EdgeOfMidpoint(const Vertex& v)
{
    for (int e = 0; e < 12; ++e) {
        const Vertex a = CornerPosition(kEdgeCorners[e][0]);
        const Vertex b = CornerPosition(kEdgeCorners[e][1]);
        if (v[0] == 0.5f * (a[0] + b[0]) && v[1] == 0.5f * (a[1] + b[1]) && v[2] == 0.5f * (a[2] + b[2]))
            return e;
    }
    return -1;
}

std::vector<std::array<Vertex, 3>> ListOf(const CKP_TriangleList& table, int index)
{
    std::vector<std::array<Vertex, 3>> list;
    for (int k = 0; k < table.GetNumTriangles(index); ++k) {
        CKP_BaseTriangle t;
        table.GetTriangle(t, index, k);
        list.push_back({Vertex{t.x1, t.y1, t.z1}, Vertex{t.x2, t.y2, t.z2}, Vertex{t.x3, t.y3, t.z3}});
    }
    return list;
}

class CKP_TriangleListTest : public ::testing::Test {
protected:
    void SetUp() override { table.Build(); }
    CKP_TriangleList table;
};

}   // namespace

TEST_F(CKP_TriangleListTest, UniformCubesAreEmptyAndTheComplementOfOneCornerIsCaseOneInverted)
{
    EXPECT_EQ(table.GetNumTriangles(0), 0);
    EXPECT_EQ(table.GetNumTriangles(255), 0);
    EXPECT_EQ(table.GetNumTriangles(256), 0);   // index AND 255
    ASSERT_EQ(table.GetNumTriangles(1), 1);
    ASSERT_EQ(table.GetNumTriangles(254), 1);
    CKP_BaseTriangle one, inverted;
    table.GetTriangle(one, 1, 0);
    table.GetTriangle(inverted, 254, 0);
    EXPECT_EQ((Vertex{one.x1, one.y1, one.z1}), (Vertex{inverted.x1, inverted.y1, inverted.z1}));
    EXPECT_EQ((Vertex{one.x2, one.y2, one.z2}), (Vertex{inverted.x3, inverted.y3, inverted.z3}));
    EXPECT_EQ((Vertex{one.x3, one.y3, one.z3}), (Vertex{inverted.x2, inverted.y2, inverted.z2}));
    EXPECT_EQ((Vertex{one.nx, one.ny, one.nz}), (Vertex{-inverted.nx, -inverted.ny, -inverted.nz}));
    // Case 1 faces away from its negative corner c0.
    const float s = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(one.nx, s, 1e-6f);
    EXPECT_NEAR(one.ny, s, 1e-6f);
    EXPECT_NEAR(one.nz, s, 1e-6f);
}

TEST_F(CKP_TriangleListTest, EveryListCutsExactlyTheEdgesWhoseCornerSignsDiffer)
{
    for (int index = 0; index < 256; ++index) {
        SCOPED_TRACE(index);
        std::set<int> expected;
        for (int e = 0; e < 12; ++e)
            if (((index >> kEdgeCorners[e][0]) & 1) != ((index >> kEdgeCorners[e][1]) & 1))
                expected.insert(e);
        std::set<int> cut;
        const int n = table.GetNumTriangles(index);
        EXPECT_LE(n, 4);
        for (int k = 0; k < n; ++k) {
            CKP_BaseTriangle t;
            table.GetTriangle(t, index, k);
            for (const Vertex& v : {Vertex{t.x1, t.y1, t.z1}, Vertex{t.x2, t.y2, t.z2}, Vertex{t.x3, t.y3, t.z3}}) {
                const int e = EdgeOfMidpoint(v);
                EXPECT_GE(e, 0) << v[0] << " " << v[1] << " " << v[2];
                cut.insert(e);
            }
            // The stored normal is the unit normal of the winding.
            CKP_BaseTriangle w;
            w.SetVertex1(t.x1, t.y1, t.z1);
            w.SetVertex2(t.x2, t.y2, t.z2);
            w.SetVertex3(t.x3, t.y3, t.z3);
            w.SetNormal(0, 0, 0);
            EXPECT_LT(w.CalcNormal(), 0.0f);
            EXPECT_NEAR(w.nx, t.nx, 1e-6f);
            EXPECT_NEAR(w.ny, t.ny, 1e-6f);
            EXPECT_NEAR(w.nz, t.nz, 1e-6f);
            // It points from the negative corners to the others at each cut
            // edge of a single-corner configuration's neighbourhood: at least
            // one of the triangle's edges' sign changes agrees with it.
            bool agrees = false;
            for (const Vertex& v : {Vertex{t.x1, t.y1, t.z1}, Vertex{t.x2, t.y2, t.z2}, Vertex{t.x3, t.y3, t.z3}}) {
                const int e = EdgeOfMidpoint(v);
                if (e < 0)
                    continue;
                const int a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
                const Vertex pa = CornerPosition(a), pb = CornerPosition(b);
                const float sign = ((index >> a) & 1) ? 1.0f : -1.0f;   // from the negative corner outward
                const float d = sign * ((pb[0] - pa[0]) * t.nx + (pb[1] - pa[1]) * t.ny + (pb[2] - pa[2]) * t.nz);
                agrees = agrees || d > 0.0f;
            }
            EXPECT_TRUE(agrees);
        }
        EXPECT_EQ(cut, expected);
    }
}

TEST_F(CKP_TriangleListTest, TurnSearchIsBreadthFirstWithXBeforeYBeforeZ)
{
    struct Row {
        int base, target;
        int row, length;
        std::vector<int> sequence;
    };
    constexpr int X = CKP_TriangleList::kTurnX, Y = CKP_TriangleList::kTurnY, Z = CKP_TriangleList::kTurnZ;
    const Row rows[] = {
        {1, 1, 0, 0, {}},         // equal masks: no turn
        {16, 1, 0, 1, {X}},       // X and Y both carry c4 to c0: X wins
        {1, 2, 1, 1, {Y}},        // Y and Z both carry c0 to c1: Y wins
        {3, 6, 2, 1, {Z}},        // only Z at length 1
        {1, 128, 0, 2, {X, X}},   // c0 -> c3 -> c7
        {1, 4, 1, 2, {X, Y}},     // XY, YX and ZZ reach c2: XY comes first
        {1, 3, -1, 0, {}},        // a different corner count is never reached
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        int length = -7;
        EXPECT_EQ(table.FindRotation(length, r.target, r.base), r.row);
        EXPECT_EQ(length, r.length);
        if (r.row >= 0) {
            const int* sequence = table.GetSequence(r.row);
            EXPECT_EQ(std::vector<int>(sequence, sequence + length), r.sequence);
        }
    }
    // Configuration 6 (c1 c2) is case 2 turned by Z alone, which decides its
    // split: the quad e9-e2-e0-e11 is cut along the diagonal e9-e2.
    const std::vector<std::array<Vertex, 3>> expected = {
        {Vertex{1, 0, 0.5f}, Vertex{0.5f, 1, 0}, Vertex{0.5f, 0, 0}},
        {Vertex{1, 0, 0.5f}, Vertex{1, 1, 0.5f}, Vertex{0.5f, 1, 0}},
    };
    EXPECT_EQ(ListOf(table, 6), expected);
}

TEST_F(CKP_TriangleListTest, MaskTurnsBaseCasesAndRelease)
{
    // Corner maps of the quarter turns, one corner at a time.
    const int x[8] = {3, 2, 6, 7, 0, 1, 5, 4}, y[8] = {1, 5, 6, 2, 0, 4, 7, 3}, z[8] = {1, 2, 3, 0, 5, 6, 7, 4};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(table.RotateMaskX(1 << c), 1 << x[c]);
        EXPECT_EQ(table.RotateMaskY(1 << c), 1 << y[c]);
        EXPECT_EQ(table.RotateMaskZ(1 << c), 1 << z[c]);
    }
    EXPECT_EQ(table.RotateMaskZ(table.RotateMaskZ(table.RotateMaskZ(table.RotateMaskZ(165)))), 165);
    EXPECT_EQ(table.CountBits(0x1ff), 8);
    EXPECT_EQ(table.CountBits(177), 4);

    CKP_BaseTriangle t[4];
    EXPECT_EQ(table.MakeBaseCase(-1, &t[0], &t[1], &t[2], &t[3]), -1);
    EXPECT_EQ(table.MakeBaseCase(15, &t[0], &t[1], &t[2], &t[3]), -1);
    EXPECT_EQ(table.MakeBaseCase(9, &t[0], &t[1], &t[2], &t[3]), 0);
    EXPECT_EQ((Vertex{t[3].x1, t[3].y1, t[3].z1}), (Vertex{0.5f, 0, 0}));
    EXPECT_EQ((Vertex{t[3].x3, t[3].y3, t[3].z3}), (Vertex{1, 0, 0.5f}));
    EXPECT_EQ(CKP_TriangleList::NumBaseTriangles(9), 4);
    EXPECT_EQ(CKP_TriangleList::BaseMask(14), 178);

    // A base case in its own position needs no turn: list 177 is case 9 as given.
    ASSERT_EQ(table.GetNumTriangles(177), 4);
    CKP_BaseTriangle last;
    table.GetTriangle(last, 177, 3);
    EXPECT_EQ((Vertex{last.x2, last.y2, last.z2}), (Vertex{1, 0.5f, 1}));

    table.Release();
    EXPECT_EQ(table.GetNumTriangles(1), 0);
    table.Build();   // built again after a release
    EXPECT_EQ(table.GetNumTriangles(1), 1);
}
