/*
 * Checks that TransformCloud rotates and then translates a cloud, either into another cloud or
 * onto itself. It also checks which derived data is carried over, recomputed or dropped, so the
 * tests fill the caches first to make their removal visible.
 */
#include "objects/CloudObjectUtils.h"

#include <gtest/gtest.h>

#include "objects/CObjPtCloud.h"
#include "support/PointSets.h"
#include "support/TestSupport.h"

using orvena::test::MakePt;

namespace {

// A quarter turn about z, row by row.
const float kQuarterZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};

}   // namespace

TEST(CloudObjectUtils, TransformIntoAnotherCloud)
{
    CObjPtCloud source;
    source.AddPoint(MakePt(1, 0, 0, 1, 0, 0, 4));
    source.AddPoint(MakePt(0, 3, 0, 0, 1, 0, 5));
    source.m_vPoints[1].colour = 0x112233;
    source.m_nScanGridSize = 0x00010002;
    source.ComputeBoundingBox();
    CObjPtCloud target;
    target.AddPoint(MakePt(9, 9, 9));
    // Creates the cached grid that the transform must discard along with the target's old point.
    target.GetCloudGrid(1.0f);
    const float t[3] = {0, 0, 2};
    orvena::objects::TransformCloud(source, target, kQuarterZ, t);
    ASSERT_EQ(target.GetNumPoints(), 2);
    // The turn maps (x, y, z) to (-y, x, z), so (0, 3, 0) becomes (-3, 0, 0) and the shift lifts
    // it to z = 2. The normal is only rotated.
    const float p1[3] = {-3, 0, 2}, n1[3] = {-1, 0, 0};
    EXPECT_TRUE(orvena::test::Near3(&target.m_vPoints[1].x, p1, 1e-6));
    EXPECT_TRUE(orvena::test::Near3(&target.m_vPoints[1].nx, n1, 1e-6));
    EXPECT_EQ(target.m_vPoints[1].colour, 0x112233u);
    EXPECT_EQ(target.m_vPoints[1].tag, 5);
    EXPECT_EQ(target.GetCachedCloudGrid(), nullptr);
    // The source's distance was computed for the copy.
    EXPECT_GT(source.m_fAvgPointDistance, 0.0f);
    EXPECT_EQ(target.m_fAvgPointDistance, source.m_fAvgPointDistance);
    EXPECT_EQ(target.m_nScanGridSize, 0x00010002);
    float bb[6];
    target.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    EXPECT_FLOAT_EQ(bb[0], -3.0f);
    EXPECT_FLOAT_EQ(bb[1], 0.0f);
    // Both points end at z = 2, and the flat axis still gets a margin of 0.01.
    EXPECT_FLOAT_EQ(bb[4], 1.99f);
}

TEST(CloudObjectUtils, TransformInPlaceDropsGridsAndCentre)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(1, 0, 0));
    cloud.AddPoint(MakePt(2, 0, 0));
    cloud.ComputeBoundingBox();
    float c[3];
    cloud.GetCenter(c);
    cloud.GetCloudGrid(1.0f);
    cloud.m_fAvgPointDistance = 0.3f;
    const float t[3] = {0, 0, 0};
    orvena::objects::TransformCloud(cloud, cloud, kQuarterZ, t);
    EXPECT_EQ(cloud.GetCachedCloudGrid(), nullptr);
    // Must be read before the next GetCenter, which works out the centre again from the moved
    // points (0, 1, 0) and (0, 2, 0).
    EXPECT_EQ(cloud.m_bCenterValid, 0);
    EXPECT_EQ(cloud.m_fAvgPointDistance, 0.3f);
    cloud.GetCenter(c);
    const float expected[3] = {0, 1.5f, 0};
    EXPECT_TRUE(orvena::test::Near3(c, expected, 1e-6));
    float bb[6];
    cloud.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    EXPECT_FLOAT_EQ(bb[3], 2.0f);
}
