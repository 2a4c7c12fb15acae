// The preparation-line finder: the cut-plane search and the split on small
// hand-made slices, and the whole pipeline on synthetic margin stumps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "objects/CKP_Point.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PrepLineFinder.h"
#include "support/StumpShapes.h"

namespace {

using orvena::test::StumpShape;

constexpr float Pi = 3.14159265358979f;

TEST(MarginStump, PointsLieOnTheProfileWithTheMarginAsWidestEdge)
{
    StumpShape shape;
    shape.marginTilt = 1.0f;
    const CObjPtCloud cloud = orvena::test::MakeMarginStumpCloud(shape, 0.1f);
    EXPECT_GT(cloud.m_vPoints.size(), 15000u);
    EXPECT_LT(cloud.m_vPoints.size(), 40000u);
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float angle = std::atan2(p.y, p.x);
        const float r = std::hypot(p.x, p.y);
        // Nothing outside the margin's radius, nothing on the axis.
        EXPECT_LE(r, shape.MarginRadius(angle) + 1e-4f);
        EXPECT_GT(r, 0.0f);
        EXPECT_GE(p.z, 0.0f);
        EXPECT_LE(p.z, StumpShape::MarginTopHeight + 1e-4f);
    }
    EXPECT_FLOAT_EQ(shape.MarginHeight(0.0f), 4.0f);
    EXPECT_FLOAT_EQ(shape.MarginHeight(Pi), 2.0f);
}

TEST(MarginStump, GapAndNoiseAreWhereAsked)
{
    StumpShape shape;
    shape.gapFrom = 1.0f;
    shape.gapTo = 1.2f;
    shape.noise = 0.01f;
    const CObjPtCloud cloud = orvena::test::MakeMarginStumpCloud(shape, 0.1f);
    int nearMargin = 0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float angle = std::atan2(p.y, p.x);
        const bool inGap = angle >= 1.0f && angle <= 1.2f;
        const bool band = std::fabs(p.z - shape.MarginHeight(angle)) < 0.04f;
        EXPECT_FALSE(inGap && band) << p.x << " " << p.y << " " << p.z;
        nearMargin += band ? 1 : 0;
    }
    EXPECT_GT(nearMargin, 0);
    // The same seed gives the same points.
    const CObjPtCloud again = orvena::test::MakeMarginStumpCloud(shape, 0.1f);
    ASSERT_EQ(again.m_vPoints.size(), cloud.m_vPoints.size());
    EXPECT_EQ(again.m_vPoints[777].x, cloud.m_vPoints[777].x);
}

}   // namespace
