// The match data of the multi-cloud matcher on small flat clouds: how the
// entries are paired, what sequential matching leaves out, the box test of
// the foot-point search and the shrinking of the thresholds.

#include "registration/matchlib/CKP_MatchData.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"

namespace {

constexpr float kSpacing = 0.2f;

// A 41 x 41 grid of the plane z = height over [x0, x0 + 8] x [0, 8], with
// its box stored.
std::unique_ptr<CKP_PointCloud> FlatCloud(float height, float x0 = 0.0f)
{
    auto cloud = std::make_unique<CKP_PointCloud>(true);
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j)
            cloud->AddPoint(x0 + kSpacing * static_cast<float>(i), kSpacing * static_cast<float>(j), height);
    cloud->ComputeBoundingBox();
    return cloud;
}

int CountTag(const CKP_PointCloud* cloud, int tag)
{
    int count = 0;
    for (int i = 0; i < cloud->GetNumPoints(); ++i)
        count += cloud->GetPointObject(i)->m_nTag == tag ? 1 : 0;
    return count;
}

// Fills a match data of the clouds (circular or sequential) with the match
// dialog's defaults: 500 samples, factors 4.5 and 10, plane step 5.
void Fill(CKP_MatchData& data, const std::vector<CKP_PointCloud*>& clouds, bool circular)
{
    for (int k = 0; k < static_cast<int>(clouds.size()); ++k) {
        if (circular)
            data.SetCloud(k, clouds[static_cast<size_t>(k)], 500, 4.5f, 10.0f, 5);
        else
            data.SetCloudSequential(k, clouds[static_cast<size_t>(k)], 500, 4.5f, 10.0f, 5);
    }
}

TEST(CKP_MatchData, TwoCircularEntriesAreMatchedAgainstEachOthersPlanes)
{
    // Cloud 0 at z = 0, cloud 1 at z = 0.5: every foot of entry 1's sample
    // lies on entry 0's planes (z = 0) and every foot of entry 0's sample on
    // entry 1's (z = 0.5).
    auto low = FlatCloud(0.0f);
    auto high = FlatCloud(0.5f);
    const float threshold = low->GetAverageSpacing() * 10.0f;
    CKP_MatchData data(2);
    Fill(data, {low.get(), high.get()}, true);
    EXPECT_EQ(data.GetNumClouds(), 2);
    EXPECT_FLOAT_EQ(data.GetDistanceThreshold(0), threshold);
    data.FindCorrespondences();
    const float footHeight[2] = {0.5f, 0.0f};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        CKP_PointCloud* feet = nullptr;
        CKP_PointCloud* sample = nullptr;
        data.GetCorrespondences(k, feet, sample);
        ASSERT_TRUE(feet && sample);
        EXPECT_GT(sample->GetNumPoints(), 100);
        // Every sample lies within the threshold of the other plane.
        EXPECT_EQ(CountTag(sample, 3), sample->GetNumPoints());
        ASSERT_EQ(feet->GetNumPoints(), sample->GetNumPoints());
        for (int i = 0; i < feet->GetNumPoints(); ++i) {
            float fx, fy, fz, sx, sy, sz;
            feet->GetPoint(i, fx, fy, fz);
            sample->GetPoint(i, sx, sy, sz);
            ASSERT_NEAR(fz, footHeight[k], 1e-4f);
            ASSERT_NEAR(fx, sx, 1e-4f);
            ASSERT_NEAR(fy, sy, 1e-4f);
        }
        CKP_PointCloud* entrySample = nullptr;
        CKP_PointNormalCloud* planes = nullptr;
        data.GetEntryClouds(k, entrySample, planes);
        EXPECT_EQ(entrySample, sample);
        ASSERT_NE(planes, nullptr);
        EXPECT_GT(planes->GetNumPoints(), 100);
    }
}

TEST(CKP_MatchData, SequentialEntriesLeaveOutTheFirstSampleAndTheLastPlanes)
{
    auto a = FlatCloud(0.0f);
    auto b = FlatCloud(0.1f);
    auto c = FlatCloud(0.2f);
    CKP_MatchData data(3);
    Fill(data, {a.get(), b.get(), c.get()}, false);
    data.FindCorrespondences();
    struct Expect {
        bool sample, planes, feet;
    };
    const Expect expect[3] = {{false, true, false}, {true, true, true}, {true, false, true}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        CKP_PointCloud* sample = nullptr;
        CKP_PointNormalCloud* planes = nullptr;
        data.GetEntryClouds(k, sample, planes);
        EXPECT_EQ(sample != nullptr, expect[k].sample);
        EXPECT_EQ(planes != nullptr, expect[k].planes);
        CKP_PointCloud* feet = nullptr;
        data.GetCorrespondences(k, feet, sample);
        EXPECT_EQ(feet != nullptr, expect[k].feet);
        if (feet) {
            EXPECT_EQ(feet->GetNumPoints(), sample->GetNumPoints());
        }
    }
    // The source clouds are no longer needed: the entries hold copies.
    a.reset();
    b.reset();
    c.reset();
    data.FindCorrespondences();
    CKP_PointCloud* feet = nullptr;
    CKP_PointCloud* sample = nullptr;
    data.GetCorrespondences(2, feet, sample);
    ASSERT_NE(feet, nullptr);
    EXPECT_GT(feet->GetNumPoints(), 100);
}

TEST(CKP_MatchData, SamplesOutsideTheWidenedBoxOrBeyondTheThresholdFindNoFoot)
{
    struct Case {
        const char* name;
        float x0, height;
        int expectTag;
    };
    // The threshold is 10 spacings (2.0): a cloud 100 to the side lies
    // outside the planes' box widened by it; one 2.5 above lies inside the
    // widened box, but no plane is near enough.
    const Case cases[] = {
        {"beside the box", 100.0f, 0.0f, 4},
        {"above, beyond the threshold", 0.0f, 2.5f, 4},
        {"above, within the threshold", 0.0f, 1.5f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = FlatCloud(0.0f);
        auto b = FlatCloud(c.height, c.x0);
        CKP_MatchData data(2);
        Fill(data, {a.get(), b.get()}, false);
        data.FindCorrespondences();
        CKP_PointCloud* feet = nullptr;
        CKP_PointCloud* sample = nullptr;
        data.GetCorrespondences(1, feet, sample);
        ASSERT_TRUE(feet && sample);
        EXPECT_EQ(CountTag(sample, c.expectTag), sample->GetNumPoints());
        EXPECT_EQ(feet->GetNumPoints(), c.expectTag == 3 ? sample->GetNumPoints() : 0);
    }
}

TEST(CKP_MatchData, ScaledThresholdsFindAtMostAsManyFeet)
{
    // 1.5 apart: within the threshold of 2.0, beyond its fifth (0.4).
    auto a = FlatCloud(0.0f);
    auto b = FlatCloud(1.5f);
    CKP_MatchData data(2);
    Fill(data, {a.get(), b.get()}, true);
    data.FindCorrespondences();
    int before[2];
    for (int k = 0; k < 2; ++k) {
        CKP_PointCloud* feet = nullptr;
        CKP_PointCloud* sample = nullptr;
        data.GetCorrespondences(k, feet, sample);
        before[k] = feet->GetNumPoints();
        EXPECT_EQ(before[k], sample->GetNumPoints());
    }
    const float threshold = data.GetDistanceThreshold(1);
    data.ScaleDistances(5.0f);
    EXPECT_FLOAT_EQ(data.GetDistanceThreshold(0), threshold / 5.0f);
    EXPECT_FLOAT_EQ(data.GetDistanceThreshold(1), threshold / 5.0f);
    data.FindCorrespondences();
    for (int k = 0; k < 2; ++k) {
        CKP_PointCloud* feet = nullptr;
        CKP_PointCloud* sample = nullptr;
        data.GetCorrespondences(k, feet, sample);
        EXPECT_LE(feet->GetNumPoints(), before[k]);
        EXPECT_EQ(feet->GetNumPoints(), 0);
        EXPECT_EQ(CountTag(sample, 4), sample->GetNumPoints());
    }
}

TEST(CKP_MatchData, AnIndexOutsideTheEntriesThrows)
{
    auto a = FlatCloud(0.0f);
    CKP_MatchData data(2);
    EXPECT_THROW(data.SetCloud(2, a.get(), 500, 4.5f, 10.0f, 5), std::out_of_range);
    EXPECT_THROW(data.GetDistanceThreshold(-1), std::out_of_range);
}

}   // namespace
