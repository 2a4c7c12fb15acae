// The division of an indexed cloud into its connected parts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/grids/CObjPointCloudHashGrid.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

using Parts = std::vector<std::unique_ptr<CObjPointCloud>>;

// 4 x 4 points one apart in the plane z = 0, row by row.
void FillGrid(CObjPointCloud& cloud, float x0 = 0.0f)
{
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            cloud.AddNewPoint(x0 + static_cast<float>(i), static_cast<float>(j), 0.0f);
    cloud.ComputeBoundingBox();
}

TEST(SplitCloudIntoParts, RadiusDecidesWhichPointsConnect)
{
    // The grid's average point distance is 1: the radius is strict.
    struct Case {
        float radius;
        size_t parts;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{0.5f, 16}, {1.0f, 16}, {1.001f, 1}, {1.5f, 1}, {0.0f, 16}, {-1.0f, 16}, {nan, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        CObjPointCloud cloud(0, 1);
        FillGrid(cloud);
        Parts parts;
        CORVAEditFunc().SplitCloudIntoParts(cloud, parts, c.radius);
        ASSERT_EQ(parts.size(), c.parts);
        size_t total = 0;
        for (const auto& part : parts)
            total += static_cast<size_t>(part->GetNumPoints());
        EXPECT_EQ(total, 16u);
        if (c.parts == 16)
            // One part per point, in cloud order.
            for (int k = 0; k < 16; ++k) {
                ASSERT_EQ(parts[static_cast<size_t>(k)]->GetNumPoints(), 1);
                EXPECT_EQ(parts[static_cast<size_t>(k)]->GetPoint(0)->x, cloud.GetPoint(k)->x);
                EXPECT_EQ(parts[static_cast<size_t>(k)]->GetPoint(0)->y, cloud.GetPoint(k)->y);
            }
        // The source keeps its points; every mark ends at 0.
        ASSERT_EQ(cloud.GetNumPoints(), 16);
        for (const CORVAPoint* p : cloud.m_vPoints)
            EXPECT_EQ(p->mark, 0);
    }
}

TEST(SplitCloudIntoParts, TwoClustersGiveTwoPartsInTheOrderOfTheirFirstPoints)
{
    // The second cluster's first point comes first in the cloud.
    CObjPointCloud cloud(0, 1);
    cloud.AddNewPoint(100.0f, 0.0f, 0.0f);
    FillGrid(cloud);
    FillGrid(cloud, 101.0f);
    cloud.ComputeBoundingBox();
    Parts parts;
    parts.push_back(std::make_unique<CObjPointCloud>(0, 1));   // kept in front
    CORVAEditFunc().SplitCloudIntoParts(cloud, parts, 1.5f);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->GetNumPoints(), 0);
    const CObjPointCloud& far = *parts[1];
    const CObjPointCloud& near = *parts[2];
    ASSERT_EQ(far.GetNumPoints(), 17);
    ASSERT_EQ(near.GetNumPoints(), 16);
    EXPECT_EQ(far.GetPoint(0)->x, 100.0f);
    for (const CORVAPoint* p : far.m_vPoints)
        EXPECT_GE(p->x, 100.0f);
    for (const CORVAPoint* p : near.m_vPoints)
        EXPECT_LT(p->x, 4.0f);
    // Boxes of their own points.
    float b[6];
    far.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], 100.0f);
    EXPECT_EQ(b[1], 104.0f);
    near.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[1], 3.0f);
    EXPECT_EQ(b[3], 3.0f);
}

TEST(SplitCloudIntoParts, PointsFollowTheDepthFirstVisitingOrder)
{
    // A line through both ends: 0 1 2 3 4 stored as 2 0 4 1 3.
    CObjPointCloud cloud(0, 1);
    for (float x : {2.0f, 0.0f, 4.0f, 1.0f, 3.0f})
        cloud.AddNewPoint(x, 0.0f, 0.0f);
    cloud.ComputeBoundingBox();
    Parts parts;
    CORVAEditFunc().SplitCloudIntoParts(cloud, parts, 1.5f);
    ASSERT_EQ(parts.size(), 1u);
    // From 2 the neighbours 1 and 3 are pushed in grid order; the last pushed
    // is visited first and its side runs to its end before the other side.
    std::vector<float> xs;
    for (const CORVAPoint* p : parts[0]->m_vPoints)
        xs.push_back(p->x);
    ASSERT_EQ(xs.size(), 5u);
    EXPECT_EQ(xs[0], 2.0f);
    const bool upFirst = xs[1] == 3.0f;
    const std::vector<float> expected = upFirst ? std::vector<float>{2, 3, 4, 1, 0} : std::vector<float>{2, 1, 0, 3, 4};
    EXPECT_EQ(xs, expected);
}

TEST(SplitCloudIntoParts, EmptyAndSinglePointClouds)
{
    CObjPointCloud empty(0, 1);
    Parts parts;
    CORVAEditFunc().SplitCloudIntoParts(empty, parts, 2.0f);
    EXPECT_TRUE(parts.empty());
    CObjPointCloud one(0, 1);
    one.AddNewPoint(1.0f, 2.0f, 3.0f);
    one.ComputeBoundingBox();
    CORVAEditFunc().SplitCloudIntoParts(one, parts, 2.0f);
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0]->GetNumPoints(), 1);
    EXPECT_EQ(parts[0]->GetPoint(0)->z, 3.0f);
}

TEST(CollectConnectedPoints, EmptiesTheStackIntoTheOutput)
{
    CObjPointCloud cloud(0, 1);
    FillGrid(cloud);
    FillGrid(cloud, 10.0f);
    cloud.ComputeBoundingBox();
    for (CORVAPoint* p : cloud.m_vPoints)
        p->mark = 1;
    CObjPointCloudHashGrid* grid = cloud.GetHashGrid(1.01f);
    ASSERT_NE(grid, nullptr);
    std::vector<CORVAPoint*> stack{cloud.GetPoint(20)};
    cloud.GetPoint(20)->mark = 0;
    CObjPointCloud output(0, 1);
    CORVAEditFunc().CollectConnectedPoints(output, stack, *grid, 1.5f);
    EXPECT_TRUE(stack.empty());
    ASSERT_EQ(output.GetNumPoints(), 16);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(cloud.GetPoint(k)->mark, 1);   // the other cluster stays unvisited
    for (int k = 16; k < 32; ++k)
        EXPECT_EQ(cloud.GetPoint(k)->mark, 0);
    float b[6];
    output.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], 10.0f);
    EXPECT_EQ(b[1], 13.0f);
}

}   // namespace
