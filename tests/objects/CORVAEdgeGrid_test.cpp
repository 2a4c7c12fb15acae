#include "objects/CORVAEdgeGrid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CloudTestSupport.h"
#include "objects/CObjPtCloud.h"

using orvena::test::MakePt;
using orvena::test::SeededRandom;

namespace {

// Nearest edge by exhaustive search: squared distance to each segment, the
// lower edge index on ties.
int BruteNearestEdge(const CObjPtCloud& line, bool closed, const double* p, double maxDistance, double* distance)
{
    const int n = line.GetNumPoints();
    const int edges = closed ? n : n - 1;
    int best = -1;
    double bestD2 = 0.0;
    CORVAMathCore math;
    for (int e = 0; e < edges; ++e) {
        const CORVAPt& a = line.m_vPoints[e];
        const CORVAPt& b = line.m_vPoints[(e + 1) % n];
        const double A[3] = {a.x, a.y, a.z}, B[3] = {b.x, b.y, b.z};
        double t, c[3];
        double d2 = math.SquaredDistancePointSegmentDouble(p, A, B, &t, c);
        if (best < 0 || d2 < bestD2) {
            best = e;
            bestD2 = d2;
        }
    }
    if (best < 0 || bestD2 > maxDistance * maxDistance)
        return -1;
    *distance = std::sqrt(bestD2);
    return best;
}

}  // namespace

TEST(CORVAEdgeGrid, NearestEdgeMatchesBruteForce)
{
    CObjPtCloud line;
    SeededRandom rnd(21);
    float x = 0, y = 0, z = 0;
    for (int i = 0; i < 400; ++i) {
        x += rnd.Uniform(-0.5f, 0.5f);
        y += rnd.Uniform(-0.5f, 0.5f);
        z += rnd.Uniform(-0.2f, 0.2f);
        line.AddPoint(MakePt(x, y, z));
    }
    line.ComputeBoundingBox();
    for (uint8_t closed : {uint8_t(0), uint8_t(1)}) {
        CORVAEdgeGrid grid(&line, 0.6f, closed);
        EXPECT_EQ(grid.GetEdgeCount(), closed ? 400 : 399);
        for (int q = 0; q < 300; ++q) {
            const double p[3] = {x + rnd.Uniform(-12, 12), y + rnd.Uniform(-12, 12), z + rnd.Uniform(-4, 4)};
            const double maxDistance = q % 2 ? 1.0 : 50.0;
            double expectedDistance = -1.0;
            int expected = BruteNearestEdge(line, closed, p, maxDistance, &expectedDistance);
            int edge = -7;
            double t = -1.0;
            float foot[3];
            double d = grid.FindNearestEdge(p, maxDistance, &edge, &t, foot);
            ASSERT_EQ(edge < 0, expected < 0) << "query " << q;
            if (expected < 0) {
                EXPECT_EQ(d, -1.0);
                continue;
            }
            // Far queries often end at a vertex shared by two edges: either
            // edge is nearest, so compare the distances.
            EXPECT_EQ(d, expectedDistance) << "query " << q;
            EXPECT_GE(t, 0.0);
            EXPECT_LE(t, 1.0);
            const CORVAPt& a = line.m_vPoints[edge];
            const CORVAPt& b = line.m_vPoints[(edge + 1) % 400];
            const float expectedFoot[3] = {static_cast<float>(a.x * (1 - t) + b.x * t),
                                           static_cast<float>(a.y * (1 - t) + b.y * t),
                                           static_cast<float>(a.z * (1 - t) + b.z * t)};
            EXPECT_NEAR(foot[0], expectedFoot[0], 1e-5);
            EXPECT_NEAR(foot[1], expectedFoot[1], 1e-5);
        }
    }
}

TEST(CORVAEdgeGrid, ClosingEdgeAndZeroLengthEdges)
{
    CObjPtCloud square;
    square.AddPoint(MakePt(0, 0, 0));
    square.AddPoint(MakePt(1, 0, 0));
    square.AddPoint(MakePt(1, 0, 0));   // zero-length edge 1
    square.AddPoint(MakePt(1, 1, 0));
    square.AddPoint(MakePt(0, 1, 0));
    square.ComputeBoundingBox();
    const double nearClosing[3] = {-0.1, 0.5, 0.0};
    int edge = -1;
    double t = 0;
    float foot[3];

    CORVAEdgeGrid open(&square, 0.3f, 0);
    // Without the closing edge the nearest are the corners (0, 0) of edge 0
    // and (0, 1) of edge 3.
    double d = open.FindNearestEdge(nearClosing, 1.0, &edge, &t, foot);
    EXPECT_NEAR(d, std::sqrt(0.01 + 0.25), 1e-6);
    EXPECT_TRUE(edge == 0 || edge == 3);
    EXPECT_EQ(open.FindNearestEdge(nearClosing, 0.5, &edge, &t, foot), -1.0);

    CORVAEdgeGrid closed(&square, 0.3f, 1);
    d = closed.FindNearestEdge(nearClosing, 0.5, &edge, &t, foot);
    EXPECT_EQ(edge, 4);   // from the last point back to point 0
    EXPECT_NEAR(d, 0.1, 1e-6);
    EXPECT_NEAR(t, 0.5, 1e-6);
    EXPECT_NEAR(foot[1], 0.5f, 1e-6);

    // On an edge: distance 0 and the parameter of the foot.
    const double onEdge[3] = {0.25, 0.0, 0.0};
    d = closed.FindNearestEdge(onEdge, 0.1, &edge, &t, foot);
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_NEAR(t, 0.25, 1e-12);

    // The zero-length edge is never returned, even at its own position.
    const double corner[3] = {1.0, 0.0, 0.0};
    d = closed.FindNearestEdge(corner, 0.1, &edge, &t, foot);
    EXPECT_NE(edge, 1);
    EXPECT_EQ(d, 0.0);

    const double far[3] = {5, 5, 5};
    EXPECT_EQ(closed.FindNearestEdge(far, 1.0, &edge, &t, foot), -1.0);
    EXPECT_EQ(edge, -1);
    EXPECT_EQ(closed.FindNearestEdge(onEdge, -1.0, &edge, &t, foot), -1.0);

    CORVAEdgeGrid unit(&square, -3.0f, 0);
    EXPECT_EQ(unit.GetCellSize(), 1.0f);
}

TEST(CORVAEdgeGrid, SegmentWalkStepsXBeforeYBeforeZ)
{
    CObjPtCloud box;
    box.AddPoint(MakePt(0, 0, 0));
    box.AddPoint(MakePt(3.998f, 3.998f, 3.998f));
    box.ComputeBoundingBox();
    CORVAEdgeGrid grid(&box, 1.0f, 0);   // lower corner -0.001
    std::vector<int32_t> cells;
    // Along a grid plane: a walk in x at y = 0.999 (exactly a cell face)
    // stays in the cells of one side.
    const double a[3] = {0.0, 0.999, 0.5}, b[3] = {2.5, 0.999, 0.5};
    ASSERT_EQ(grid.TraverseSegmentCells(a, b, cells), 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(cells[3 * c], c);
        EXPECT_EQ(cells[3 * c + 1], 1);
    }
    // Through a corner where x, y and z planes meet: x steps first.
    cells.clear();
    const double from[3] = {0.5, 0.5, 0.5}, to[3] = {1.5, 1.5, 1.5};
    ASSERT_EQ(grid.TraverseSegmentCells(from, to, cells), 4);
    const int expected[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(cells[i], expected[i]) << i;
    int i, j, k;
    const double outside[3] = {-5, 0, 0};
    EXPECT_FALSE(grid.GetCellOfPosition(outside, &i, &j, &k));
}
