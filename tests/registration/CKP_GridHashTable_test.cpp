// The marching lattice's node table: the node range, the lazily evaluated
// signed distances with their clamps and the undefined mark, and the corner
// order.

#include "registration/matchlib/CKP_GridHashTable.h"

#include <gtest/gtest.h>

#include "registration/matchlib/CKP_GridCube.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"

namespace {

// One tangent plane through the origin with the unit normal (0.48, 0.6, 0.64),
// over the box 0..4 on each axis.
struct OnePlane {
    OnePlane()
    {
        planes.AddPoint(0.0f, 0.0f, 0.0f, 0.48f, 0.6f, 0.64f);
        planes.SetBoundingBox(0.0f, 4.0f, 0.0f, 4.0f, 0.0f, 4.0f);
    }
    CKP_PointNormalCloud planes{1};
};

}   // namespace

TEST(CKP_GridHashTable, NodesExistFromMinusTwoToNPlusTwoAndAreMadeOnce)
{
    OnePlane p;
    CKP_GridHashTable table;
    table.Init(&p.planes, 1.0f, 2.5f);   // 4 / 1 + 1 = 5 nodes per axis
    struct Case {
        int i, j, k;
        bool exists;
    };
    const Case cases[] = {{-3, 0, 0, false}, {-2, 0, 0, true}, {0, -2, 7, true}, {0, 0, 8, false},
                          {7, 7, 7, true},   {8, 0, 0, false}, {0, 8, 0, false}, {0, 0, -3, false}};
    int made = 0;
    for (const Case& c : cases) {
        CKP_GridCube* cube = table.GetCube(c.i, c.j, c.k);
        EXPECT_EQ(cube != nullptr, c.exists) << c.i << " " << c.j << " " << c.k;
        made += c.exists ? 1 : 0;
        if (cube) {
            EXPECT_EQ(cube->i, c.i);
            EXPECT_EQ(cube->k, c.k);
            EXPECT_EQ(cube->queued, 0);
            EXPECT_EQ(table.GetCube(c.i, c.j, c.k), cube);
        }
    }
    EXPECT_EQ(table.GetNumCubes(), made);
    // 5, -5 and 69 share a chain but are different nodes.
    EXPECT_EQ(table.HashIndex(5, 0, 0), table.HashIndex(-5, 0, 0));
    EXPECT_EQ(table.HashIndex(69, 0, 0), table.HashIndex(-5, 0, 0));
    CKP_GridCube* a = table.GetCube(5, 0, 0);
    CKP_GridCube* b = table.GetCube(-2, 1, 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(table.FindCube(5, 0, 0), a);
    EXPECT_EQ(table.FindCube(4, 0, 0), nullptr);
}

TEST(CKP_GridHashTable, NodeValuesKeepClearOfZeroAndMarkNodesWithoutAPlane)
{
    struct Case {
        const char* name;
        float cubeSize;
        int i, j, k;
        float expected;
    };
    // Distances 0.48 i + 0.6 j + 0.64 k times the cube size.
    const Case cases[] = {
        {"on the plane", 1.0f, 0, 0, 0, -1e-4f},
        {"just in front", 1e-4f, 1, 0, 0, 1e-4f},
        {"just behind", 1e-4f, -1, 0, 0, -1e-4f},
        {"further in front", 1e-4f, 0, 0, 2, 0.64f * 2e-4f},
        {"in front", 1.0f, 1, 1, 1, 1.72f},
        {"behind", 1.0f, 0, -1, -1, -1.24f},
        {"no plane within 2.5", 1.0f, 2, 2, 0, 999998.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnePlane p;
        CKP_GridHashTable table;
        table.Init(&p.planes, c.cubeSize, 2.5f);
        CKP_GridCube* cube = table.GetCube(c.i, c.j, c.k);
        ASSERT_NE(cube, nullptr);
        EXPECT_FLOAT_EQ(cube->value, c.expected);
    }
}

TEST(CKP_GridHashTable, CornerValuesComeInMarchingOrderWithOutsideCornersUndefined)
{
    OnePlane p;
    CKP_GridHashTable table;
    table.Init(&p.planes, 1.0f, 100.0f);
    float v[8];
    table.GetCornerValues(table.GetCube(0, 0, 0), v);
    const float expected[8] = {-1e-4f, 0.48f, 1.08f, 0.6f, 0.64f, 1.12f, 1.72f, 1.24f};
    for (int c = 0; c < 8; ++c)
        EXPECT_FLOAT_EQ(v[c], expected[c]) << c;
    EXPECT_EQ(table.GetNumCubes(), 8);
    // At the top of the range the i + 1 corners lie outside.
    table.GetCornerValues(table.GetCube(7, 0, 0), v);
    EXPECT_FLOAT_EQ(v[0], 0.48f * 7.0f);
    EXPECT_EQ(v[1], 999998.0f);
    EXPECT_EQ(v[2], 999998.0f);
    EXPECT_FLOAT_EQ(v[3], 0.48f * 7.0f + 0.6f);
}
