// The numeric helpers' triangle tests: the orientation of a neighbour across
// an edge, plane crossing, projection into a triangle and nearest points on
// triangles and among the triangles near a position.

#include <gtest/gtest.h>

#include <array>

#include "registration/matchlib/CKP_MathCore.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "registration/matchlib/CKP_TriangCloudGrid.h"

TEST(CKP_MathCore_Triangles, CheckEdgeOrientation)
{
    CKP_Point a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    CKP_Triangle t(&a, &b, &c);
    CKP_Triangle opposite(&c, &b, &d);   // runs b-c as c -> b
    CKP_Triangle same(&b, &c, &d);       // runs it as b -> c
    CKP_Triangle third(&a, &c, &d);      // shares c-a, reversed: c -> a in t, a -> c here
    const CKP_MathCore math;
    struct Row {
        const CKP_Triangle* neighbour;
        int edge;
        bool expected;
    };
    const Row rows[] = {
        {nullptr, 1, true}, {&opposite, 2, false}, {&same, 2, true}, {&third, 3, false}, {&t, 1, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(math.CheckEdgeOrientation(&t, row.neighbour, row.edge), row.expected) << row.edge;
}

TEST(CKP_MathCore_Triangles, PlaneCrossingProjectionAndNearestPoints)
{
    CKP_Point a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    CKP_Triangle t(&a, &b, &c);
    t.SetNormal(0, 0, 1);
    const CKP_MathCore math;
    const float up[3] = {0, 0, 1}, side[3] = {1, 0, 0};
    const float low[3] = {0, 0, -1}, mid[3] = {1, 0, 0}, far[3] = {3, 0, 0};
    EXPECT_FALSE(math.TriangleCrossesPlane(&t, low, up));
    EXPECT_TRUE(math.TriangleCrossesPlane(&t, mid, side));
    EXPECT_FALSE(math.TriangleCrossesPlane(&t, far, side));

    struct Row {
        float q[3];
        bool inside;
        std::array<float, 3> nearest;
        float squared;
    };
    const Row rows[] = {
        {{0.5f, 0.5f, 3}, true, {0.5f, 0.5f, 0}, 9},
        {{3, 0, 0}, false, {2, 0, 0}, 1},    // beyond a corner
        {{1, -2, 1}, false, {1, 0, 0}, 5},   // beside an edge
        {{-1, -1, 0}, false, {0, 0, 0}, 2},
    };
    for (const Row& row : rows) {
        CKP_Point q(row.q[0], row.q[1], row.q[2]);
        float r[3];
        EXPECT_EQ(math.ProjectIntoTriangle(&t, &q, 0.0f, r), row.inside);
        EXPECT_EQ(math.IsInsideTrianglePrism(&t, &q, 0.0f), row.inside);
        EXPECT_EQ(math.IsInsideTrianglePrism(&t, row.q, 0.0f), row.inside);
        float nearest[3];
        EXPECT_FLOAT_EQ(math.SquaredDistanceToTriangle(&q, &t, nearest, 0.0f), row.squared);
        EXPECT_EQ((std::array<float, 3>{nearest[0], nearest[1], nearest[2]}), row.nearest);
    }
    // A tolerance keeps points near an edge out of the triangle.
    CKP_Point edge(1, 0.001f, 1);
    float r[3];
    EXPECT_TRUE(math.ProjectIntoTriangle(&t, &edge, 0.0f, r));
    EXPECT_FALSE(math.ProjectIntoTriangle(&t, &edge, 0.01f, r));

    // Nearest among the triangles of a grid: a near and a far triangle.
    CKP_TriangCloud cloud(1);
    CKP_Point* p[6] = {cloud.AddNewPoint(0, 0, 0), cloud.AddNewPoint(1, 0, 0), cloud.AddNewPoint(0, 1, 0),
                       cloud.AddNewPoint(0, 0, 2), cloud.AddNewPoint(1, 0, 2), cloud.AddNewPoint(0, 1, 2)};
    cloud.AddNewTriangle(p[0], p[1], p[2], 0, 0, 1)->m_nIndex = 7;
    cloud.AddNewTriangle(p[3], p[4], p[5], 0, 0, 1)->m_nIndex = 8;
    cloud.SetBoundingBox(0, 1, 0, 1, 0, 2);
    CKP_TriangCloud scratch(0);
    CKP_Point q(0.2f, 0.2f, 1.4f);
    float point[3];
    int index = 0;
    math.FindNearestTrianglePoint(cloud.GetGrid(), &q, 8.0f, point, &index, &scratch);
    EXPECT_EQ(index, 8);
    EXPECT_FLOAT_EQ(point[2], 2.0f);
    // The crossing form skips triangles wholly on one side of the plane.
    const float planePoint[3] = {0, 0, 0.5f};
    math.FindNearestCrossingTrianglePoint(cloud.GetGrid(), &q, 8.0f, point, &index, &scratch, planePoint, up);
    EXPECT_EQ(index, -1);
    const float x0[3] = {0.5f, 0, 0};
    math.FindNearestCrossingTrianglePoint(cloud.GetGrid(), &q, 8.0f, point, &index, &scratch, x0, side);
    EXPECT_EQ(index, 8);
    math.FindNearestTrianglePoint(cloud.GetGrid(), &q, 0.1f, point, &index, &scratch);   // nothing within 0.025
    EXPECT_EQ(index, -1);
}
