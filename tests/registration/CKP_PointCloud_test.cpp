// The matching library's cloud: points in insertion order with checked
// indices, ownership, the widened box and the cached spacings.

#include "registration/matchlib/CKP_PointCloud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

std::vector<float> Box(const CKP_PointCloud& cloud)
{
    std::vector<float> b(6);
    cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    return b;
}

}   // namespace

TEST(CKP_PointCloud, KeepsOrderChecksIndicesAndDeletesOnlyWhatItOwns)
{
    for (const bool owns : {true, false}) {
        SCOPED_TRACE(owns);
        auto outside = std::make_unique<CKP_Point>(7.0f, 8.0f, 9.0f);
        {
            CKP_PointCloud cloud(owns);
            EXPECT_EQ(cloud.OwnsPoints(), owns);
            CKP_Point* made = cloud.AddPoint(1.0f, 2.0f, 3.0f);
            EXPECT_FALSE(made->HasTriangleList());
            EXPECT_EQ(made->m_nTag, 0);
            cloud.AddPointObject(owns ? outside.release() : outside.get());
            ASSERT_EQ(cloud.GetNumPoints(), 2);
            EXPECT_EQ(cloud.GetPointObject(0), made);
            float x = -1.0f, y = -1.0f, z = -1.0f;
            cloud.GetPoint(1, x, y, z);
            EXPECT_EQ(x, 7.0f);
            EXPECT_EQ(y, 8.0f);
            EXPECT_EQ(z, 9.0f);
            EXPECT_THROW(cloud.GetPoint(2, x, y, z), std::out_of_range);
            EXPECT_THROW(cloud.GetPointObject(-1), std::out_of_range);
            cloud.ReverseOrder();
            EXPECT_EQ(cloud.GetPointObject(1), made);
            if (!owns)
                delete made;   // a non-owning cloud leaves its points to their owner
        }
        if (!owns) {
            EXPECT_EQ(outside->x, 7.0f);
        }
    }
}

TEST(CKP_PointCloud, ClearKeepsTheObjectsDeleteAllPointsDeletesThemAndCopyIsChecked)
{
    CKP_PointCloud owner(true);
    for (int i = 0; i < 3; ++i)
        owner.AddPoint(static_cast<float>(i), 0.0f, 0.0f);
    CKP_PointCloud view(false);
    view.AddPointObject(nullptr);
    view.AddPointObject(nullptr);
    view.CopyPointPointers(&owner);
    EXPECT_EQ(view.GetPointObject(1), owner.GetPointObject(1));
    view.Clear();
    EXPECT_EQ(view.GetNumPoints(), 0);
    EXPECT_EQ(owner.GetPointObject(2)->x, 2.0f);
    // Four entries cannot take theirs from a cloud of three.
    CKP_PointCloud longer(false);
    for (int i = 0; i < 4; ++i)
        longer.AddPointObject(nullptr);
    EXPECT_THROW(longer.CopyPointPointers(&owner), std::out_of_range);
    // DeleteAllPoints deletes whatever the flag says (ASan checks the rest).
    CKP_PointCloud borrowed(false);
    borrowed.AddPointObject(new CKP_Point(1.0f, 1.0f, 1.0f));
    borrowed.DeleteAllPoints();
    EXPECT_EQ(borrowed.GetNumPoints(), 0);
}

TEST(CKP_PointCloud, SetBoundingBoxWidensAxesBelowOneHundredthAndComputeBoundingBoxToo)
{
    CKP_PointCloud cloud(true);
    cloud.SetBoundingBox(0.0f, 0.0f, 1.0f, 5.0f, 2.0f, 2.005f);
    const std::vector<float> b = Box(cloud);
    EXPECT_EQ(b[0], -0.01f);
    EXPECT_EQ(b[1], 0.01f);
    EXPECT_EQ(b[2], 1.0f);
    EXPECT_EQ(b[3], 5.0f);
    EXPECT_EQ(b[4], 2.0f - 0.01f);
    EXPECT_EQ(b[5], 2.005f + 0.01f);
    EXPECT_NEAR(b[4], 1.99f, 1e-6f);
    EXPECT_NEAR(b[5], 2.015f, 1e-6f);

    // Added points do not move the stored box; ComputeBoundingBox widens
    // through SetBoundingBox (here the flat z axis).
    cloud.AddPoint(3.0f, -1.0f, 4.0f);
    cloud.AddPoint(-2.0f, 6.0f, 4.0f);
    EXPECT_EQ(Box(cloud), b);
    cloud.ComputeBoundingBox();
    EXPECT_EQ(Box(cloud), (std::vector<float>{-2.0f, 3.0f, -1.0f, 6.0f, 4.0f - 0.01f, 4.0f + 0.01f}));
}

// Points on the x axis at 0, 1, 3, 4, 6, 7, ...: every point has a neighbour
// at 1, but the next point in the list is at 2 for every second one. The box
// is set large so that 2 x rough takes in both gaps.
std::unique_ptr<CKP_PointCloud> PairedLine(int n)
{
    auto cloud = std::make_unique<CKP_PointCloud>(true);
    for (int i = 0; i < n; ++i)
        cloud->AddPoint(static_cast<float>(3 * (i / 2) + i % 2), 0.0f, 0.0f);
    cloud->SetBoundingBox(0.0f, 45.0f, 0.0f, 45.0f, 0.0f, 45.0f);
    return cloud;
}

TEST(CKP_PointCloud, AverageSpacingLooksForwardUpToThirtyPointsAndSamplesThirtyAbove)
{
    struct Case {
        int n;
        float expected;
    };
    // 30 points: 15 pairs; the first of a pair sees 1, the second the next
    // pair at 2, the last point nothing: (15 x 1 + 14 x 2) / 29. 31 points:
    // samples 0 .. 29 each find their partner at 1.
    const Case cases[] = {{30, 43.0f / 29.0f}, {31, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        auto cloud = PairedLine(c.n);
        EXPECT_NEAR(cloud->GetRoughSpacing(), std::sqrt(3.0f * 45.0f * 45.0f / static_cast<float>(c.n)), 1e-4f);
        EXPECT_NEAR(cloud->GetAverageSpacing(), c.expected, 1e-6f);
    }
}

TEST(CKP_PointCloud, CoincidentPointsDoNotMakeTheSpacingZero)
{
    for (const int n : {10, 40}) {
        SCOPED_TRACE(n);
        CKP_PointCloud cloud(true);
        // Every point twice, on a line of step 2.
        for (int i = 0; i < n; ++i)
            cloud.AddPoint(2.0f * static_cast<float>(i / 2), 0.0f, 0.0f);
        cloud.SetBoundingBox(0.0f, 40.0f, 0.0f, 40.0f, 0.0f, 40.0f);
        EXPECT_FLOAT_EQ(cloud.GetAverageSpacing(), 2.0f);
    }
}

TEST(CKP_PointCloud, SpacingOfOnePointIsMinusOneUncachedAndCachesSurviveAddPoint)
{
    CKP_PointCloud cloud(true);
    EXPECT_EQ(cloud.GetAverageSpacing(), -1.0f);
    cloud.AddPoint(0.0f, 0.0f, 0.0f);
    cloud.SetBoundingBox(0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 10.0f);
    EXPECT_EQ(cloud.GetAverageSpacing(), -1.0f);
    // The -1 was not kept: a second point gives a spacing.
    cloud.AddPoint(3.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(cloud.GetAverageSpacing(), 3.0f);
    const float rough = cloud.GetRoughSpacing();
    // More points and a new box leave both caches as they were ...
    cloud.AddPoint(3.5f, 0.0f, 0.0f);
    cloud.SetBoundingBox(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(cloud.GetAverageSpacing(), 3.0f);
    EXPECT_EQ(cloud.GetRoughSpacing(), rough);
    // ... until Clear.
    CKP_PointCloud keep(false);
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        keep.AddPointObject(cloud.GetPointObject(i));
    cloud.Clear();
    cloud.AddPointObject(keep.GetPointObject(1));
    cloud.AddPointObject(keep.GetPointObject(2));
    cloud.SetBoundingBox(0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(cloud.GetAverageSpacing(), 0.5f);
    keep.DeleteAllPoints();
    cloud.Clear();
}
