// The matching library's cloud: points in input order, a checked index, and
// points handed in by pointer owned only by a cloud that owns its points.

#include "registration/matchlib/CKP_PointCloud.h"

#include <gtest/gtest.h>

#include <memory>

TEST(CKP_PointCloud, KeepsOrderChecksIndicesAndOwnsOnlyWhatItShould)
{
    for (const bool owns : {true, false}) {
        SCOPED_TRACE(owns);
        auto outside = std::make_unique<CKP_Point>(7.0f, 8.0f, 9.0f);
        {
            CKP_PointCloud cloud(owns);
            EXPECT_EQ(cloud.OwnsPoints(), owns);
            cloud.AddPoint(1.0f, 2.0f, 3.0f);
            EXPECT_EQ(cloud.AddPoint(nullptr), nullptr);
            cloud.AddPoint(owns ? outside.release() : outside.get());
            ASSERT_EQ(cloud.GetNumPoints(), 2);
            float x = -1.0f, y = -1.0f, z = -1.0f;
            ASSERT_TRUE(cloud.GetPoint(1, x, y, z));
            EXPECT_EQ(x, 7.0f);
            EXPECT_EQ(z, 9.0f);
            EXPECT_FALSE(cloud.GetPoint(2, x, y, z));
            EXPECT_FALSE(cloud.GetPoint(-1, x, y, z));
            EXPECT_EQ(x, 7.0f);
            float b[6];
            cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
            EXPECT_EQ(b[1], 0.0f);
            cloud.SetBoundingBox(1, 7, 2, 8, 3, 9);
            cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
            EXPECT_EQ(b[1], 7.0f);
            EXPECT_EQ(b[4], 3.0f);
        }
        // A cloud that does not own its points leaves this one to its owner.
        if (!owns) {
            EXPECT_EQ(outside->x, 7.0f);
        }
    }
}
