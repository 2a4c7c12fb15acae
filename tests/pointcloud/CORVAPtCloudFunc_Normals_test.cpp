#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "pointcloud/CMinSpanningTree.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/CRiemannianGraph.h"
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

namespace {

// A sphere of radius 5 about kCentre with inward normals, and one point
// 0.75 mm above it: closer than the orientation graph's radius (2.8 x the
// average point distance, about 0.9 mm) to the surface, but with no other
// point within the estimation radius.
constexpr int kSpherePoints = 3000;
constexpr float kEstimationRadius = 0.6f;
const CORVAPt kHovering = MakePt(kCentre[0], kCentre[1], kCentre[2] + 5.75f, 0.0f, 0.6f, 0.8f, 7);

CObjPtCloud SphereWithHoveringPoint()
{
    CObjPtCloud cloud = FibonacciSphere(kSpherePoints, 5.0f, kCentre, true);
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        cloud.m_vPoints[i].tag = static_cast<int32_t>(i);
        cloud.m_vPoints[i].colour = 0x00102030u + static_cast<uint32_t>(i);
    }
    cloud.AddPoint(kHovering);
    cloud.ComputeBoundingBox();
    return cloud;
}

// Unit radial direction of p from kCentre dotted with its normal.
float RadialCosine(const CORVAPt& p)
{
    const float d[3] = {p.x - kCentre[0], p.y - kCentre[1], p.z - kCentre[2]};
    return RadialDot(p, kCentre) / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The spanning-tree step alone on the raw estimates: whether its normals
// face mostly inward, so that the outward turn of the whole orientation
// negates them.
bool TreeLeavesNormalsInward(CObjPtCloud cloud)
{
    CORVAPtCloudFunc func;
    func.ComputeNormals(cloud, kEstimationRadius, 0);
    CRiemannianGraph graph(cloud, CORVAPtCloudFunc::OrientationRadiusFactor * cloud.GetAveragePointDistance(), true,
                           true);
    CMinSpanningTree tree;
    tree.BuildTree(graph, true);
    tree.OrientNormals();
    int outward = 0;
    for (int i = 0; i < kSpherePoints; ++i)
        outward += RadialCosine(cloud.m_vPoints[static_cast<size_t>(i)]) > 0.0f ? 1 : 0;
    return 2 * outward < kSpherePoints;
}

}   // namespace

TEST(ComputeNormals, EstimatesEveryPointWithNeighboursAndLeavesTheIsolatedOneAlone)
{
    struct Row {
        const char* name;
        uint8_t orient;
        // Rotation of the sphere about z (radians): it changes the points of
        // the raw estimate and so which way the tree leaves them.
        float turn;
    };
    const Row rows[] = {{"raw", 0, 0.0f},
                        {"oriented", 1, 0.0f},
                        {"oriented, turned", 1, 0.7f},
                        {"oriented, turned further", 1, 1.9f}};
    int outwardTurns = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CObjPtCloud cloud = SphereWithHoveringPoint();
        for (CORVAPt& p : cloud.m_vPoints) {
            const float x = p.x - kCentre[0], y = p.y - kCentre[1];
            const float nx = p.nx, ny = p.ny;
            const float c = std::cos(row.turn), s = std::sin(row.turn);
            p.x = kCentre[0] + c * x - s * y;
            p.y = kCentre[1] + s * x + c * y;
            if (&p != &cloud.m_vPoints.back()) {
                p.nx = c * nx - s * ny;
                p.ny = s * nx + c * ny;
            }
        }
        cloud.m_vPoints.back() = kHovering;
        cloud.ComputeBoundingBox();
        if (row.orient && TreeLeavesNormalsInward(cloud))
            ++outwardTurns;

        CORVAPtCloudFunc func;
        func.ComputeNormals(cloud, kEstimationRadius, row.orient);
        ASSERT_EQ(cloud.GetNumPoints(), kSpherePoints + 1);
        int estimated = 0, outward = 0;
        for (int i = 0; i < kSpherePoints; ++i) {
            const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
            estimated += p.tag == CORVAPtCloudFunc::TagNormalEstimated ? 1 : 0;
            const float cosine = RadialCosine(p);
            EXPECT_GT(std::fabs(cosine), 0.99f) << i;
            outward += cosine > 0.0f ? 1 : 0;
        }
        EXPECT_EQ(estimated, kSpherePoints);
        if (row.orient) {
            EXPECT_EQ(outward, kSpherePoints);
        }
        const CORVAPt& hovering = cloud.m_vPoints.back();
        EXPECT_EQ(hovering.tag, CORVAPtCloudFunc::TagTooFewNeighbours);
        EXPECT_EQ(hovering.nx, kHovering.nx);
        EXPECT_EQ(hovering.ny, kHovering.ny);
        EXPECT_EQ(hovering.nz, kHovering.nz);
    }
    // The table holds a cloud whose normals the outward turn negated.
    EXPECT_GE(outwardTurns, 1);
}

TEST(ComputeNormals, ToCloudAppendsTheEstimatedPointsAndKeepsTheSource)
{
    for (const uint8_t orient : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(orient ? "oriented" : "raw");
        CObjPtCloud source = SphereWithHoveringPoint();
        const CObjPtCloud before = source;
        CObjPtCloud target;
        target.m_fAvgPointDistance = 42.0f;
        CORVAPtCloudFunc func;
        func.ComputeNormalsToCloud(source, target, kEstimationRadius, orient);

        ASSERT_EQ(source.GetNumPoints(), before.GetNumPoints());
        for (size_t i = 0; i < source.m_vPoints.size(); ++i) {
            const CORVAPt &p = source.m_vPoints[i], &q = before.m_vPoints[i];
            EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.ny == q.ny && p.nz == q.nz &&
                        p.tag == q.tag && p.colour == q.colour)
                << i;
        }
        // The hovering point has no estimate and is left out.
        ASSERT_EQ(target.GetNumPoints(), kSpherePoints);
        for (int i = 0; i < kSpherePoints; ++i) {
            const CORVAPt &p = target.m_vPoints[static_cast<size_t>(i)], &q = before.m_vPoints[static_cast<size_t>(i)];
            EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.tag == q.tag && p.colour == q.colour) << i;
            const float cosine = RadialCosine(p);
            EXPECT_GT(orient ? cosine : std::fabs(cosine), 0.99f) << i;
        }
        float lo[3], hi[3];
        target.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
        EXPECT_NEAR(hi[2], kCentre[2] + 5.0f, 0.01f);
        EXPECT_NEAR(lo[2], kCentre[2] - 5.0f, 0.01f);
        // A grid left from the orientation covers the target's points.
        if (!orient) {
            EXPECT_EQ(target.GetCachedCloudGrid(), nullptr);
        }
        EXPECT_NE(target.GetAveragePointDistance(), 42.0f);
    }
}
