#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

CObjPtCloud Polyline(const std::vector<std::array<float, 3>>& points)
{
    CObjPtCloud cloud;
    for (const auto& c : points) {
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        p.z = c[2];
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(IntersectMeshWithLines, TheClosingSegmentCountsOnlyForClosedLines)
{
    CObjTriMesh grid = MakeGrid(6, 6);
    for (CORVAMeshTri& t : grid.m_vTriangles)
        t.tag = 1;   // marks of the caller: not taken for visit marks, and given back
    // Only the segment from the last point back to the first pierces the grid.
    const CObjPtCloud backOnly = Polyline({{2.3f, 2.6f, 1}, {3.4f, 2.6f, 1}, {3.4f, 2.6f, -1}, {2.3f, 2.6f, -1}});
    const CObjPtCloud hanging = Polyline({{2.3f, 2.6f, 1}, {3.4f, 2.6f, 1}, {3.4f, 2.6f, 0.5f}});
    const CObjPtCloud missing = Polyline({{2.3f, 2.6f, 1}, {3.4f, 2.6f, 2}});
    const CObjPtCloud through = Polyline({{2.3f, 2.6f, 1}, {2.3f, 2.6f, -1}, {4.7f, 1.1f, -1}, {4.7f, 1.1f, 1}});
    const CObjPtCloud two = Polyline({{2.3f, 2.6f, 1}, {2.3f, 2.6f, -1}});
    struct Row {
        const CObjPtCloud* line;
        uint8_t closed;
        int withCloud;
        int withoutCloud;
    };
    const Row rows[] = {
        {&backOnly, 1, 2, 1},                        // down through (3.4, 2.6) and back up through (2.3, 2.6)
        {&backOnly, 0, 1, 1}, {&hanging, 1, 0, 0},   // its closing segment runs above the grid
        {&missing, 0, 0, 0},  {&through, 0, 2, 1}, {&two, 1, 0, 0},   // a closed line needs three points
        {&two, 0, 1, 1},
    };
    CORVAMeshFunc func;
    for (const Row& row : rows) {
        CObjPtCloud out;
        EXPECT_EQ(func.IntersectMeshWithLines(grid, *row.line, row.closed, &out), row.withCloud);
        EXPECT_EQ(out.GetNumPoints(), row.withCloud);
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        EXPECT_EQ(func.IntersectMeshWithLines(grid, *row.line, row.closed, nullptr), row.withoutCloud);
    }
    for (const CORVAMeshTri& t : grid.m_vTriangles)
        ASSERT_EQ(t.tag, 1);
}

TEST(FitSplinecurveOnMesh, OnlyPointsNearTheMeshEndRuns)
{
    // Points on a flat grid, the third 3 mm above it: it ends no run, and the
    // dense curve near it lies beyond the 2 mm a cast may reach.
    CObjTriMesh grid = MakeGrid(20, 6);
    const CObjPtCloud picks = Polyline({{1, 3, 0}, {5, 3, 0}, {10, 3, 3}, {15, 3, 0}, {19, 3, 0}});
    CORVAMeshFunc func;
    CObjPtCloud out;
    ASSERT_EQ(func.FitSplinecurveOnMesh(picks, grid, 0.1f, 0, out), 0);
    ASSERT_GT(out.GetNumPoints(), 100);
    float previous = -1.0f;
    bool gap = false;
    for (const CORVAPt& p : out.m_vPoints) {
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        EXPECT_GE(p.x, previous);
        gap = gap || p.x - previous > 1.0f;
        previous = p.x;
        EXPECT_TRUE(std::fabs(p.x - 10.0f) > 1.0f);
    }
    EXPECT_TRUE(gap);
    EXPECT_NEAR(out.m_vPoints.front().x, 1.0f, 0.01f);
    EXPECT_NEAR(out.m_vPoints.back().x, 19.0f, 0.01f);

    // Nothing within 1 mm of the mesh: nothing to fit.
    CObjPtCloud none;
    const CObjPtCloud far = Polyline({{1, 3, 5}, {5, 3, 5}, {10, 3, 5}});
    EXPECT_EQ(func.FitSplinecurveOnMesh(far, grid, 0.1f, 1, none), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

}   // namespace
