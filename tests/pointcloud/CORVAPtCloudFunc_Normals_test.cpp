#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/NormalTestClouds.h"

using namespace orvena::test;

namespace {

const float kCentre[3] = {1.0f, 2.0f, 3.0f};

int CountOutward(const CObjPtCloud& cloud)
{
    int n = 0;
    for (const CORVAPt& p : cloud.m_vPoints)
        n += RadialDot(p, kCentre) > 0.0f ? 1 : 0;
    return n;
}

}   // namespace

TEST(OrientNormalsOutwardCloud, AnInwardSphereIsTurnedOnceAndAnOutwardOneIsKept)
{
    CObjPtCloud inward = FibonacciSphere(4000, 5.0f, kCentre, true);
    CORVAPtCloudFunc func;
    EXPECT_EQ(func.OrientNormalsOutward(inward), 0);
    EXPECT_EQ(CountOutward(inward), 4000);
    // The same directions on the second call find every hit outward now.
    EXPECT_EQ(func.OrientNormalsOutward(inward), 1);
    EXPECT_EQ(CountOutward(inward), 4000);

    CObjPtCloud outward = FibonacciSphere(4000, 5.0f, kCentre);
    const std::vector<float> before = Normals(outward);
    EXPECT_EQ(func.OrientNormalsOutward(outward), 1);
    EXPECT_EQ(Normals(outward), before);
}

TEST(OrientNormalsOutwardCloud, CloudsWithoutHitsAreLeftAlone)
{
    CORVAPtCloudFunc func;
    CObjPtCloud empty;
    EXPECT_EQ(func.OrientNormalsOutward(empty), 1);

    CObjPtCloud single;
    single.AddPoint(MakePt(1, 1, 1, 0, 0, -1));
    single.ComputeBoundingBox();
    EXPECT_EQ(func.OrientNormalsOutward(single), 1);
    EXPECT_EQ(single.m_vPoints[0].nz, -1.0f);
}

// The 50 rays of the test hit the sphere where they leave the centre. Points
// take outward normals around `target` of the ray directions and inward ones
// around the others, so exactly `target` hits are outward.
class OutwardHitCount : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(OutwardHitCount, HalfOfTheHitsOutwardCountsAsOutward)
{
    const auto [target, expected] = GetParam();
    constexpr int kRays = CORVAPtCloudFunc::OutwardTestRays;
    std::vector<std::array<float, 3>> dirs(kRays);
    CORVARandom::SeedGenerator(1);
    for (auto& d : dirs)
        CORVARandom::DrawDirection(d.data());

    // Directions closer than the sampling can tell apart share their side.
    std::vector<int> cluster(kRays);
    std::iota(cluster.begin(), cluster.end(), 0);
    for (int a = 0; a < kRays; ++a)
        for (int b = a + 1; b < kRays; ++b) {
            const float dot = dirs[a][0] * dirs[b][0] + dirs[a][1] * dirs[b][1] + dirs[a][2] * dirs[b][2];
            const int absorbed = cluster[b], survivor = cluster[a];
            if (dot > std::cos(0.15f))
                for (int& c : cluster)
                    if (c == absorbed)
                        c = survivor;
        }
    std::vector<int> size(kRays, 0);
    for (int c : cluster)
        ++size[c];
    std::vector<bool> chosen(kRays, false);
    int total = 0;
    for (int c = 0; c < kRays; ++c)
        if (size[c] > 0 && total + size[c] <= target) {
            chosen[c] = true;
            total += size[c];
        }
    ASSERT_EQ(total, target);

    CObjPtCloud cloud = FibonacciSphere(20000, 10.0f, kCentre);
    FlipNormalsWhere(cloud, [&](size_t i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        const float u[3] = {(p.x - kCentre[0]) / 10.0f, (p.y - kCentre[1]) / 10.0f, (p.z - kCentre[2]) / 10.0f};
        int best = 0;
        float bestDot = -2.0f;
        for (int r = 0; r < kRays; ++r) {
            const float dot = u[0] * dirs[r][0] + u[1] * dirs[r][1] + u[2] * dirs[r][2];
            if (dot > bestDot) {
                bestDot = dot;
                best = r;
            }
        }
        return !chosen[cluster[best]];
    });
    const std::vector<float> before = Normals(cloud);
    CORVAPtCloudFunc func;
    EXPECT_EQ(func.OrientNormalsOutward(cloud), expected);
    if (expected == 1) {
        EXPECT_EQ(Normals(cloud), before);
    } else {
        std::vector<float> negated = before;
        for (float& v : negated)
            v = -v;
        EXPECT_EQ(Normals(cloud), negated);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OutwardHitCount,
                         ::testing::Values(std::pair{25, 1}, std::pair{24, 0}, std::pair{40, 1}, std::pair{10, 0}));
