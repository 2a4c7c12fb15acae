#include "pointcloud/CORVAScanProcessing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "PtCloudTestSupport.h"
#include "objects/CObjLine.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "support/SyntheticJaw.h"

using orvena::test::LogCapture;
using orvena::test::SeededRandom;

namespace {

class ScanProcessingTest : public ::testing::Test {
protected:
    void SetUp() override { f.m_pMonitor = log.Monitor(); }
    void TearDown() override { orvena::objects::SetMeshLoopThreadOverride(0); }
    LogCapture log;
    CORVAScanProcessing f;
};

CORVAPt Point(float x, float y, float z, float nx, float ny, float nz, int32_t tag = 0, uint32_t colour = 0x00102030u)
{
    CORVAPt p = orvena::test::MakePt(x, y, z, nx, ny, nz, tag);
    p.colour = colour;
    return p;
}

// A patch of the wavy surface z = 0.3·sin(x)·cos(y) as a scanner delivers
// it: rows × columns points `step` apart in raster order from `origin`,
// jittered in the plane by up to a fifth of the step, with unit surface
// normals, tags 100 + index and the has-normals flag.
CObjPtCloud WavyScan(int rows, int columns, float step, float ox, float oy, uint32_t seed)
{
    SeededRandom u(seed);
    CObjPtCloud cloud;
    cloud.ReservePoints(rows * columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float x = ox + step * static_cast<float>(c) + u.Uniform(-0.2f, 0.2f) * step;
            const float y = oy + step * static_cast<float>(r) + u.Uniform(-0.2f, 0.2f) * step;
            const float z = 0.3f * std::sin(x) * std::cos(y);
            float n[3] = {-0.3f * std::cos(x) * std::cos(y), 0.3f * std::sin(x) * std::sin(y), 1.0f};
            const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            cloud.AddPoint(Point(x, y, z, n[0] / l, n[1] / l, n[2] / l, 100 + r * columns + c));
        }
    cloud.ComputeBoundingBox();
    cloud.m_bHasNormals = 1;
    return cloud;
}

// The same noise on the surface heights, for the smoothing tests.
void AddHeightNoise(CObjPtCloud& cloud, float amplitude, uint32_t seed)
{
    SeededRandom u(seed);
    for (CORVAPt& p : cloud.m_vPoints)
        p.z += u.Uniform(-amplitude, amplitude);
    cloud.ComputeBoundingBox();
}

// The cylinder neighbourhood by brute force, in the grid's own arithmetic
// (foot parameter and distance of CORVAMathCore, normal dot in float).
bool InCylinder(const CORVAMathCore& math, const CORVAPt& c, const CORVAPt& q, float r, float halfLength, float limit)
{
    const float A[3] = {c.x - halfLength * c.nx, c.y - halfLength * c.ny, c.z - halfLength * c.nz};
    const float B[3] = {c.x + halfLength * c.nx, c.y + halfLength * c.ny, c.z + halfLength * c.nz};
    const float P[3] = {q.x, q.y, q.z};
    return math.IsPointNearSegment(P, A, B, r) && q.nx * c.nx + q.ny * c.ny + q.nz * c.nz >= limit;
}

// Greedy cylinder merging in list order, by brute force: the merged points
// (mean flag) or copies of the seeds.
std::vector<CORVAPt> ReferenceGreedy(const std::vector<CORVAPt>& points, float r, float halfLength, bool mean)
{
    CORVAMathCore math;
    std::vector<uint8_t> consumed(points.size(), 0);
    std::vector<CORVAPt> out;
    for (size_t i = 0; i < points.size(); ++i) {
        if (consumed[i])
            continue;
        std::vector<size_t> list;
        for (size_t j = 0; j < points.size(); ++j)
            if (InCylinder(math, points[i], points[j], r, halfLength, 0.5f))
                list.push_back(j);
        if (list.empty())
            continue;
        CORVAPt m = points[i];
        if (mean) {
            m = CORVAPt();
            double s[6] = {0, 0, 0, 0, 0, 0};
            for (size_t j : list) {
                s[0] += points[j].x;
                s[1] += points[j].y;
                s[2] += points[j].z;
                s[3] += points[j].nx;
                s[4] += points[j].ny;
                s[5] += points[j].nz;
            }
            const double l = std::sqrt(s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
            m.x = static_cast<float>(s[0] / list.size());
            m.y = static_cast<float>(s[1] / list.size());
            m.z = static_cast<float>(s[2] / list.size());
            m.nx = static_cast<float>(s[3] / l);
            m.ny = static_cast<float>(s[4] / l);
            m.nz = static_cast<float>(s[5] / l);
        }
        out.push_back(m);
        for (size_t j : list)
            consumed[j] = 1;
    }
    return out;
}

void ExpectSamePoints(const std::vector<CORVAPt>& actual, const std::vector<CORVAPt>& expected, float tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance);
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance);
        EXPECT_NEAR(actual[i].z, expected[i].z, tolerance);
        EXPECT_NEAR(actual[i].nx, expected[i].nx, tolerance);
        EXPECT_NEAR(actual[i].ny, expected[i].ny, tolerance);
        EXPECT_NEAR(actual[i].nz, expected[i].nz, tolerance);
        EXPECT_EQ(actual[i].colour, expected[i].colour);
        EXPECT_EQ(actual[i].tag, expected[i].tag);
    }
}

bool Identical(const CORVAPt& a, const CORVAPt& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
           a.colour == b.colour && a.tag == b.tag;
}

void ExpectIdenticalClouds(const CObjPtCloud& a, const CObjPtCloud& b)
{
    ASSERT_EQ(a.m_vPoints.size(), b.m_vPoints.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        differing += Identical(a.m_vPoints[i], b.m_vPoints[i]) ? 0 : 1;
    EXPECT_EQ(differing, 0u);
}

// ---- merging ------------------------------------------------------------------------

TEST_F(ScanProcessingTest, TwoCopiesOfAScanMergeToOnePointPerPosition)
{
    // The copy comes once as a cloud and once as a mesh's vertices; a line
    // in the list contributes nothing.
    const CObjPtCloud scan = WavyScan(12, 15, 0.5f, 0.0f, 0.0f, 7);
    CObjPtCloud copy = scan;
    CObjTriMesh mesh;
    mesh.m_vPoints = scan.m_vPoints;
    CObjLine line(0);
    CObjPtCloud result;
    ASSERT_EQ(f.MergeScansByCylinders({&copy, &line, &mesh}, result, 0.1f, 0.3f), 0);

    ASSERT_EQ(result.m_vPoints.size(), scan.m_vPoints.size());
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i) {
        const CORVAPt& m = result.m_vPoints[i];
        const CORVAPt& s = scan.m_vPoints[i];
        EXPECT_TRUE(m.x == s.x && m.y == s.y && m.z == s.z) << i;
        EXPECT_NEAR(m.nx, s.nx, 1e-6f);
        EXPECT_NEAR(m.ny, s.ny, 1e-6f);
        EXPECT_NEAR(m.nz, s.nz, 1e-6f);
        EXPECT_EQ(m.colour, 0x00D0D0C0u);
        EXPECT_EQ(m.tag, 0);
    }
    EXPECT_EQ(result.m_bHasNormals, 1);
    float box[6];
    result.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_FLOAT_EQ(box[0], [&] {
        float lo = scan.m_vPoints[0].x;
        for (const CORVAPt& p : scan.m_vPoints)
            lo = std::min(lo, p.x);
        return lo;
    }());
    EXPECT_TRUE(log.Contains("Cylindermerging: "));
}

// Overlapping scans with flipped normals (below the 0.5 dot limit) and zero
// normals, against the brute-force greedy rule in list order; near the
// origin and 20 m away from it, where rounding is coarse.
class MergingRule : public ScanProcessingTest, public ::testing::WithParamInterface<float> {};

TEST_P(MergingRule, IsTheGreedyRuleInListOrder)
{
    const float offset = GetParam();
    CObjPtCloud a = WavyScan(14, 16, 0.5f, offset, offset, 11);
    CObjPtCloud b = WavyScan(14, 16, 0.5f, offset + 2.13f, offset + 1.07f, 12);
    for (size_t i = 0; i < a.m_vPoints.size(); i += 17) {
        a.m_vPoints[i].nx = -a.m_vPoints[i].nx;
        a.m_vPoints[i].ny = -a.m_vPoints[i].ny;
        a.m_vPoints[i].nz = -a.m_vPoints[i].nz;
    }
    for (size_t i = 5; i < b.m_vPoints.size(); i += 23)
        b.m_vPoints[i].nx = b.m_vPoints[i].ny = b.m_vPoints[i].nz = 0.0f;
    std::vector<CORVAPt> all = a.m_vPoints;
    all.insert(all.end(), b.m_vPoints.begin(), b.m_vPoints.end());

    struct Case {
        float radius, halfLength;
    };
    for (const Case c : {Case{0.6f, 0.4f}, Case{1.3f, 0.2f}, Case{0.3f, 0.0f}}) {
        SCOPED_TRACE(c.radius);
        CObjPtCloud result;
        ASSERT_EQ(f.MergeScansByCylinders({&a, &b}, result, c.radius, c.halfLength), 0);
        const std::vector<CORVAPt> expected = ReferenceGreedy(all, c.radius, c.halfLength, true);
        ExpectSamePoints(result.m_vPoints, expected, offset > 0.0f ? 4e-3f : 1e-5f);
        // A zero normal makes no point and joins none: every merged normal is
        // a unit vector of the flipped or unflipped side.
        for (const CORVAPt& p : result.m_vPoints)
            EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(ScanProcessing, MergingRule, ::testing::Values(0.0f, 20000.0f));

TEST_F(ScanProcessingTest, AZeroNormalIsNeverListed)
{
    // Three points on a line across the cylinder of the middle one; the
    // middle one has no normal, so its neighbours do not list it and it
    // makes no point of its own.
    CObjPtCloud cloud;
    cloud.AddPoint(Point(0.0f, 0.0f, 0.0f, 0, 0, 1));
    cloud.AddPoint(Point(0.1f, 0.0f, 0.0f, 0, 0, 0));
    cloud.AddPoint(Point(0.2f, 0.0f, 0.0f, 0, 0, 1));
    cloud.ComputeBoundingBox();
    CObjPtCloud merged, sampled;
    ASSERT_EQ(f.MergeScansByCylinders({&cloud}, merged, 0.15f, 0.1f), 0);
    ASSERT_EQ(merged.m_vPoints.size(), 2u);
    EXPECT_FLOAT_EQ(merged.m_vPoints[0].x, 0.0f);
    EXPECT_FLOAT_EQ(merged.m_vPoints[1].x, 0.2f);
    f.SpaceSampleByCylinders(cloud, sampled, 0.15f, 0.1f, CORVAScanProcessing::kSampleMean, 0.5f);
    ASSERT_EQ(sampled.m_vPoints.size(), 2u);
    EXPECT_FLOAT_EQ(sampled.m_vPoints[0].x, 0.0f);
    EXPECT_FLOAT_EQ(sampled.m_vPoints[1].x, 0.2f);
}

// A point that is not a number ahead of the list, or an infinite one, makes
// no point and hides none of the others.
TEST_F(ScanProcessingTest, PointsOffTheNumbersChangeNothingElse)
{
    const CObjPtCloud scan = WavyScan(10, 12, 0.5f, 0.0f, 0.0f, 91);
    CObjPtCloud spoiled;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    spoiled.AddPoint(Point(nan, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i) {
        spoiled.AddPoint(scan.m_vPoints[i]);
        if (i == 40)
            spoiled.AddPoint(Point(1.0f, inf, 0.0f, 0.0f, 0.0f, 1.0f));
    }
    CObjPtCloud clean = scan, expected, result;
    ASSERT_EQ(f.MergeScansByCylinders({&clean}, expected, 0.8f, 0.3f), 0);
    ASSERT_EQ(f.MergeScansByCylinders({&spoiled}, result, 0.8f, 0.3f), 0);
    ASSERT_GT(expected.m_vPoints.size(), 10u);
    ExpectSamePoints(result.m_vPoints, expected.m_vPoints, 0.0f);

    CObjPtCloud sampledClean, sampledSpoiled;
    f.SpaceSampleByCylinders(clean, sampledClean, 0.8f, 0.3f, 1, 0.5f);
    f.SpaceSampleByCylinders(spoiled, sampledSpoiled, 0.8f, 0.3f, 1, 0.5f);
    ExpectSamePoints(sampledSpoiled.m_vPoints, sampledClean.m_vPoints, 0.0f);
}

TEST_F(ScanProcessingTest, MergingIntoOneOfTheListedCloudsAppendsAfterItsPoints)
{
    CObjPtCloud a = WavyScan(6, 6, 0.5f, 0.0f, 0.0f, 3);
    const CObjPtCloud before = a;
    CObjPtCloud b = a;
    std::vector<CORVAPt> all = a.m_vPoints;
    all.insert(all.end(), b.m_vPoints.begin(), b.m_vPoints.end());
    const std::vector<CORVAPt> expected = ReferenceGreedy(all, 0.8f, 0.3f, true);
    ASSERT_EQ(f.MergeScansByCylinders({&a, &b}, a, 0.8f, 0.3f), 0);
    ASSERT_EQ(a.m_vPoints.size(), before.m_vPoints.size() + expected.size());
    for (size_t i = 0; i < before.m_vPoints.size(); ++i)
        EXPECT_TRUE(Identical(a.m_vPoints[i], before.m_vPoints[i]));
    ExpectSamePoints(std::vector<CORVAPt>(a.m_vPoints.begin() + before.GetNumPoints(), a.m_vPoints.end()), expected,
                     1e-5f);
}

TEST_F(ScanProcessingTest, CylinderFiltersGiveTheOneThreadResultOnAnyThreadCount)
{
    // Two overlapping scans, together more candidates than one round of the
    // parallel loop holds.
    CObjPtCloud a = WavyScan(300, 250, 0.1f, 0.0f, 0.0f, 21);
    CObjPtCloud b = WavyScan(300, 250, 0.1f, 3.03f, 2.01f, 22);
    CObjPtCloud merged[3], sampledMean[3], sampledSeed[3];
    const int threads[3] = {1, 3, 16};
    for (int k = 0; k < 3; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threads[k]);
        ASSERT_EQ(f.MergeScansByCylinders({&a, &b}, merged[k], 0.17f, 0.1f), 0);
        CObjPtCloud scan = a;
        f.SpaceSampleByCylinders(scan, sampledMean[k], 0.25f, 0.1f, CORVAScanProcessing::kSampleMean, 0.5f);
        f.SpaceSampleByCylinders(scan, sampledSeed[k], 0.25f, 0.1f, 0, 0.5f);
    }
    EXPECT_LT(merged[0].m_vPoints.size(), a.m_vPoints.size() + b.m_vPoints.size());
    for (int k = 1; k < 3; ++k) {
        SCOPED_TRACE(threads[k]);
        ExpectIdenticalClouds(merged[k], merged[0]);
        ExpectIdenticalClouds(sampledMean[k], sampledMean[0]);
        ExpectIdenticalClouds(sampledSeed[k], sampledSeed[0]);
    }
}

// The parallel loop's walk takes the neighbourhoods its helpers computed
// ahead and computes the others itself: on any thread count the result is
// the one-thread result, whether the list is in scan order (most helper
// neighbourhoods belong to seeds) or shuffled (few do), for short
// neighbourhoods and for ones of a hundred points and more, and with points
// that have no normal or lie off the numbers.
struct WalkCase {
    bool shuffled;
    float radius;
    bool flawed;
};

class ParallelGreedy : public ScanProcessingTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(ParallelGreedy, GivesTheOneThreadResult)
{
    const WalkCase c = GetParam();
    CObjPtCloud a = WavyScan(200, 150, 0.1f, 0.0f, 0.0f, 41);
    CObjPtCloud b = WavyScan(120, 150, 0.1f, 0.03f, 8.02f, 42);
    SeededRandom u(43);
    for (CObjPtCloud* cloud : {&a, &b}) {
        std::vector<CORVAPt>& points = cloud->m_vPoints;
        if (c.shuffled)
            for (size_t i = points.size() - 1; i > 0; --i)
                std::swap(points[i], points[static_cast<size_t>(u.Index(static_cast<int>(i) + 1))]);
        if (c.flawed)
            for (size_t i = 0; i < points.size(); i += 97) {
                points[i].nx = points[i].ny = points[i].nz = 0.0f;
                if (i % 5 == 0)
                    points[i].x = std::numeric_limits<float>::quiet_NaN();
            }
        cloud->ComputeBoundingBox();
    }
    CObjPtCloud merged[3], sampledMean[3], sampledSeed[3];
    const int threads[3] = {1, 2, 16};
    for (int k = 0; k < 3; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threads[k]);
        ASSERT_EQ(f.MergeScansByCylinders({&a, &b}, merged[k], c.radius, 0.1f), 0);
        CObjPtCloud scan = a;
        f.SpaceSampleByCylinders(scan, sampledMean[k], c.radius, 0.1f, CORVAScanProcessing::kSampleMean, 0.5f);
        f.SpaceSampleByCylinders(scan, sampledSeed[k], c.radius, 0.1f, 0, 0.5f);
    }
    EXPECT_LT(merged[0].m_vPoints.size(), a.m_vPoints.size() + b.m_vPoints.size());
    EXPECT_LT(sampledMean[0].m_vPoints.size(), a.m_vPoints.size() / 2);
    for (int k = 1; k < 3; ++k) {
        SCOPED_TRACE(threads[k]);
        ExpectIdenticalClouds(merged[k], merged[0]);
        ExpectIdenticalClouds(sampledMean[k], sampledMean[0]);
        ExpectIdenticalClouds(sampledSeed[k], sampledSeed[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(ScanProcessing, ParallelGreedy,
                         ::testing::Values(WalkCase{false, 0.17f, false}, WalkCase{true, 0.17f, false},
                                           WalkCase{false, 0.6f, false}, WalkCase{true, 0.6f, true}),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             const WalkCase& c = info.param;
                             return std::string(c.shuffled ? "Shuffled" : "ScanOrder") +
                                    (c.radius > 0.5f ? "Wide" : "Narrow") + (c.flawed ? "Flawed" : "");
                         });

// Two scans cut from the synthetic jaw, overlapping across the middle of the
// arch, the second one's points a little off the first one's (another pose).
TEST_F(ScanProcessingTest, OverlappingJawScansMergeIntoOneLayer)
{
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(60000);
    CObjPtCloud left, right;
    SeededRandom u(5);
    for (const CORVAPt& v : jaw.m_vPoints) {
        if (v.x < 6.0f)
            left.AddPoint(v);
        if (v.x > -6.0f) {
            CORVAPt p = v;
            p.x += u.Uniform(-0.02f, 0.02f);
            p.y += u.Uniform(-0.02f, 0.02f);
            right.AddPoint(p);
        }
    }
    left.ComputeBoundingBox();
    right.ComputeBoundingBox();
    const float spacing = left.GetAveragePointDistance();
    const float r = 1.5f * spacing, L = 0.2f;

    CObjPtCloud merged[2];
    const int threads[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threads[k]);
        ASSERT_EQ(f.MergeScansByCylinders({&left, &right}, merged[k], r, L), 0);
    }
    ExpectIdenticalClouds(merged[1], merged[0]);
    const CObjPtCloud& result = merged[0];
    EXPECT_EQ(result.m_bHasNormals, 1);

    // Every scan point is near a merged point, and the overlap holds one
    // layer: about as many merged points per scan point there as elsewhere.
    CObjPtCloud probe = result;
    probe.ComputeBoundingBox();
    const CORVACloudGrid grid(&probe, 2.0f * r);
    const float reach = 2.0f * std::sqrt(r * r + L * L);
    size_t far = 0;
    for (const CObjPtCloud* scan : {&left, &right})
        for (const CORVAPt& p : scan->m_vPoints)
            far += grid.FindNearestPoint(p.x, p.y, p.z, reach) ? 0 : 1;
    EXPECT_EQ(far, 0u);
    auto countIn = [](const std::vector<CORVAPt>& points, float lo, float hi) {
        return static_cast<double>(
            std::count_if(points.begin(), points.end(), [&](const CORVAPt& p) { return p.x >= lo && p.x < hi; }));
    };
    const double overlap = countIn(result.m_vPoints, -4.0f, 4.0f) / countIn(left.m_vPoints, -4.0f, 4.0f);
    const double single = countIn(result.m_vPoints, 10.0f, 18.0f) / countIn(right.m_vPoints, 10.0f, 18.0f);
    EXPECT_LT(overlap, 1.3 * single);
    for (const CORVAPt& p : result.m_vPoints)
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
}

// Neighbourhoods of thousands of points (a dense column of points along its
// normals) fill the parallel loop's budget long before a round ends; the
// loop then goes on serially, with the same result.
TEST_F(ScanProcessingTest, LargeNeighbourhoodsGiveTheOneThreadResult)
{
    CObjPtCloud column;
    for (int i = 0; i < 25000; ++i)
        column.AddPoint(Point(0.0f, 0.0f, 0.001f * static_cast<float>(i), 0.0f, 0.0f, 1.0f));
    column.ComputeBoundingBox();
    CObjPtCloud merged[2];
    const int threads[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threads[k]);
        ASSERT_EQ(f.MergeScansByCylinders({&column}, merged[k], 1.0f, 5.0f), 0);
    }
    ExpectIdenticalClouds(merged[1], merged[0]);
    // Seeds at 0, 5.001, 10.002, 15.003 and 20.004 mm.
    ASSERT_EQ(merged[0].m_vPoints.size(), 5u);
    EXPECT_NEAR(merged[0].m_vPoints[1].z, (0.001f + 10.001f) / 2.0f, 1e-3f);
}

// ---- cylinder sampling ----------------------------------------------------------------

TEST_F(ScanProcessingTest, CylinderSamplingIsTheGreedyRuleAndIgnoresTheDotLimitArgument)
{
    CObjPtCloud scan = WavyScan(15, 15, 0.5f, 0.0f, 0.0f, 31);
    for (size_t i = 0; i < scan.m_vPoints.size(); i += 13)
        scan.m_vPoints[i].nz = -scan.m_vPoints[i].nz;
    struct Case {
        int meanFlag;
        float dotLimit;
    };
    for (const Case c : {Case{1, 0.5f}, Case{1, 0.99f}, Case{0, -1.0f}, Case{2, 0.5f}}) {
        SCOPED_TRACE(c.meanFlag);
        CObjPtCloud output;
        f.SpaceSampleByCylinders(scan, output, 0.9f, 0.3f, c.meanFlag, c.dotLimit);
        ExpectSamePoints(output.m_vPoints, ReferenceGreedy(scan.m_vPoints, 0.9f, 0.3f, c.meanFlag == 1), 1e-5f);
        EXPECT_EQ(output.m_bHasNormals, 1);
    }
    // The input keeps its points, tags and grid.
    EXPECT_EQ(scan.m_vPoints[3].tag, 103);
    EXPECT_NE(scan.GetCachedCloudGrid(), nullptr);
}

TEST_F(ScanProcessingTest, CylinderSamplingIntoItselfAppendsTheSamples)
{
    CObjPtCloud scan = WavyScan(8, 8, 0.5f, 0.0f, 0.0f, 41);
    const std::vector<CORVAPt> before = scan.m_vPoints;
    const std::vector<CORVAPt> expected = ReferenceGreedy(before, 0.9f, 0.3f, true);
    f.SpaceSampleByCylinders(scan, scan, 0.9f, 0.3f, 1, 0.5f);
    ASSERT_EQ(scan.m_vPoints.size(), before.size() + expected.size());
    ExpectSamePoints(std::vector<CORVAPt>(scan.m_vPoints.begin() + static_cast<long>(before.size()),
                                          scan.m_vPoints.end()),
                     expected, 1e-5f);
    EXPECT_EQ(scan.GetCachedCloudGrid(), nullptr);
}

// ---- smoothing ----------------------------------------------------------------------

// HC smoothing with both weights zero by brute force over fixed sphere
// neighbourhoods (the grid's distance test), in double precision; then the
// limit and the in-order normal and tag pass.
std::vector<CORVAPt> ReferenceHC(const std::vector<CORVAPt>& input, float radius, int iterations, float maxDeviation,
                                 float limit)
{
    const size_t n = input.size();
    std::vector<std::vector<size_t>> nb(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const CORVAPt &a = input[i], &b = input[j];
            if (orvena::test::Within(a, b, radius) && a.nx * b.nx + a.ny * b.ny + a.nz * b.nz >= limit)
                nb[i].push_back(j);
        }
    std::vector<double> p(3 * n), q(3 * n), d(3 * n);
    for (size_t i = 0; i < n; ++i) {
        p[3 * i] = input[i].x;
        p[3 * i + 1] = input[i].y;
        p[3 * i + 2] = input[i].z;
    }
    for (int it = 0; it < iterations; ++it) {
        for (size_t i = 0; i < n; ++i)
            for (int a = 0; a < 3; ++a) {
                double s = 0;
                for (size_t j : nb[i])
                    s += p[3 * j + a];
                q[3 * i + a] = nb[i].empty() ? p[3 * i + a] : s / nb[i].size();
                d[3 * i + a] = q[3 * i + a] - p[3 * i + a];
            }
        for (size_t i = 0; i < n; ++i)
            for (int a = 0; a < 3; ++a) {
                if (nb[i].empty())
                    continue;
                double s = 0;
                for (size_t j : nb[i])
                    s += d[3 * j + a];
                p[3 * i + a] = q[3 * i + a] - s / nb[i].size();
            }
    }
    std::vector<CORVAPt> out = input;
    for (size_t i = 0; i < n; ++i) {
        double v[3] = {p[3 * i] - input[i].x, p[3 * i + 1] - input[i].y, p[3 * i + 2] - input[i].z};
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const double scale = maxDeviation >= 0 && l > maxDeviation ? maxDeviation / l : 1.0;
        out[i].x = static_cast<float>(input[i].x + scale * v[0]);
        out[i].y = static_cast<float>(input[i].y + scale * v[1]);
        out[i].z = static_cast<float>(input[i].z + scale * v[2]);
    }
    for (size_t i = 0; i < n; ++i) {
        if (nb[i].empty())
            continue;
        double s[3] = {0, 0, 0};
        int64_t tags = 0;
        for (size_t j : nb[i]) {
            s[0] += out[j].nx;
            s[1] += out[j].ny;
            s[2] += out[j].nz;
            tags += out[j].tag;
        }
        const double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        out[i].nx = l > 0 ? static_cast<float>(s[0] / l) : 0.0f;
        out[i].ny = l > 0 ? static_cast<float>(s[1] / l) : 0.0f;
        out[i].nz = l > 0 ? static_cast<float>(s[2] / l) : 0.0f;
        out[i].tag = static_cast<int32_t>(tags / static_cast<int64_t>(nb[i].size()));
    }
    return out;
}

TEST_F(ScanProcessingTest, HCSmoothingFollowsTheRuleOnANoisyScan)
{
    CObjPtCloud scan = WavyScan(18, 20, 0.25f, 0.0f, 0.0f, 51);
    AddHeightNoise(scan, 0.05f, 52);
    // Negative tags, a flipped normal (its own side only) and a point
    // without a normal (no neighbourhood: it stays as it is).
    for (size_t i = 0; i < scan.m_vPoints.size(); i += 7)
        scan.m_vPoints[i].tag = -3 * static_cast<int32_t>(i);
    scan.m_vPoints[40].nz = -scan.m_vPoints[40].nz;
    scan.m_vPoints[77].nx = scan.m_vPoints[77].ny = scan.m_vPoints[77].nz = 0.0f;
    struct Case {
        int iterations;
        float maxDeviation;
    };
    for (const Case c : {Case{3, -1.0f}, Case{0, -1.0f}, Case{5, 0.01f}, Case{2, 0.0f}}) {
        SCOPED_TRACE(c.iterations);
        CObjPtCloud output;
        ASSERT_EQ(f.SmoothCloudHC(scan, 0.6f, c.iterations, c.maxDeviation, 0.8f, output), 0);
        const std::vector<CORVAPt> expected = ReferenceHC(scan.m_vPoints, 0.6f, c.iterations, c.maxDeviation, 0.8f);
        ExpectSamePoints(output.m_vPoints, expected, 2e-5f);
        EXPECT_TRUE(Identical(output.m_vPoints[77], scan.m_vPoints[77]));
        EXPECT_EQ(output.m_fAvgPointDistance, -1.0f);
        EXPECT_EQ(output.GetCachedCloudGrid(), nullptr);
        if (c.iterations == 0 || c.maxDeviation == 0.0f) {
            for (size_t i = 0; i < scan.m_vPoints.size(); ++i) {
                EXPECT_TRUE(output.m_vPoints[i].x == scan.m_vPoints[i].x &&
                            output.m_vPoints[i].y == scan.m_vPoints[i].y &&
                            output.m_vPoints[i].z == scan.m_vPoints[i].z);
            }
        }
    }
    // The smoothing takes the noise out: heights nearer the surface.
    CObjPtCloud output;
    f.SmoothCloudHC(scan, 0.6f, 3, -1.0f, 0.8f, output);
    double before = 0, after = 0;
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i) {
        const CORVAPt &s = scan.m_vPoints[i], &o = output.m_vPoints[i];
        before += std::fabs(s.z - 0.3 * std::sin(s.x) * std::cos(s.y));
        after += std::fabs(o.z - 0.3 * std::sin(o.x) * std::cos(o.y));
    }
    EXPECT_LT(after, 0.6 * before);
}

TEST_F(ScanProcessingTest, ZeroIterationsStillAverageNormalsAndTags)
{
    // Three points in a row, neighbours only of the next one: the middle
    // point averages its neighbours as they stand when its turn comes (the
    // first point already carries its new normal and tag).
    CObjPtCloud cloud;
    cloud.AddPoint(Point(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 10));
    cloud.AddPoint(Point(1.0f, 0.0f, 0.0f, 0.6f, 0.0f, 0.8f, 3));
    cloud.AddPoint(Point(2.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.8f, -4));
    cloud.ComputeBoundingBox();
    CObjPtCloud output;
    ASSERT_EQ(f.SmoothCloudHC(cloud, 1.0f, 0, -1.0f, 0.5f, output), 0);
    const std::vector<CORVAPt> expected = ReferenceHC(cloud.m_vPoints, 1.0f, 0, -1.0f, 0.5f);
    ExpectSamePoints(output.m_vPoints, expected, 1e-6f);
    EXPECT_EQ(output.m_vPoints[0].tag, 6);    // (10 + 3) / 2
    EXPECT_EQ(output.m_vPoints[1].tag, 1);    // (6 + 3 - 4) / 3
    EXPECT_EQ(output.m_vPoints[2].tag, -1);   // (1 - 4) / 2, toward zero
    EXPECT_FLOAT_EQ(output.m_vPoints[0].x, 0.0f);
    EXPECT_FLOAT_EQ(output.m_vPoints[1].x, 1.0f);
}

// Two points whose smoothing moves each by exactly 0.5 toward the other.
// The limit leaves a point moved exactly that far and pulls one moved farther
// back onto the limit along its motion; both filters.
TEST_F(ScanProcessingTest, DeviationLimitAtAndBeyondTheMove)
{
    struct Case {
        float limit, first, second;
    };
    const Case cases[] = {{-1.0f, 0.5f, 0.5f},
                          {0.5f, 0.5f, 0.5f},
                          {0.25f, 0.25f, 0.75f},
                          {0.0f, 0.0f, 1.0f},
                          {2.0f, 0.5f, 0.5f}};
    for (const bool alongNormals : {false, true}) {
        CObjPtCloud pair;
        pair.AddPoint(Point(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
        pair.AddPoint(Point(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
        pair.ComputeBoundingBox();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << alongNormals << " " << c.limit);
            CObjPtCloud output;
            if (alongNormals)
                ASSERT_EQ(f.SmoothCloudHCAlongNormals(pair, 0.1f, 1.5f, 1, c.limit, 0.5f, output), 0);
            else
                ASSERT_EQ(f.SmoothCloudHC(pair, 1.5f, 1, c.limit, 0.5f, output), 0);
            ASSERT_EQ(output.m_vPoints.size(), 2u);
            EXPECT_EQ(output.m_vPoints[0].x, c.first);
            EXPECT_EQ(output.m_vPoints[1].x, c.second);
            EXPECT_EQ(output.m_vPoints[0].y, 0.0f);
            EXPECT_EQ(output.m_vPoints[1].z, 0.0f);
        }
    }
}

// Normals longer than 1 (as some scan files carry them) widen the
// neighbourhoods, but a point still moves to the foot of its target on its
// normal line, not past it.
TEST_F(ScanProcessingTest, SmoothingAlongNormalsProjectsOntoNormalsOfAnyLength)
{
    CObjPtCloud pair;
    pair.AddPoint(Point(0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f));
    pair.AddPoint(Point(1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f));
    pair.ComputeBoundingBox();
    CObjPtCloud output;
    ASSERT_EQ(f.SmoothCloudHCAlongNormals(pair, 0.1f, 1.5f, 1, -1.0f, 0.5f, output), 0);
    EXPECT_FLOAT_EQ(output.m_vPoints[0].x, 0.5f);
    EXPECT_FLOAT_EQ(output.m_vPoints[1].x, 0.5f);
}

TEST_F(ScanProcessingTest, SmoothingAlongNormalsMovesOnlyAlongTheInputNormals)
{
    CObjPtCloud scan = WavyScan(16, 16, 0.25f, 0.0f, 0.0f, 61);
    AddHeightNoise(scan, 0.05f, 62);
    CObjPtCloud output;
    ASSERT_EQ(f.SmoothCloudHCAlongNormals(scan, 0.4f, 0.2f, 4, -1.0f, 0.8f, output), 0);
    ASSERT_EQ(output.m_vPoints.size(), scan.m_vPoints.size());
    double moved = 0;
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i) {
        const CORVAPt &s = scan.m_vPoints[i], &o = output.m_vPoints[i];
        const double d[3] = {o.x - s.x, o.y - s.y, o.z - s.z};
        const double n[3] = {s.nx, s.ny, s.nz};
        const double across[3] = {d[1] * n[2] - d[2] * n[1], d[2] * n[0] - d[0] * n[2], d[0] * n[1] - d[1] * n[0]};
        EXPECT_LT(std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]), 2e-6) << i;
        moved += std::fabs(d[0] * n[0] + d[1] * n[1] + d[2] * n[2]);
    }
    EXPECT_GT(moved, 0.0);
    EXPECT_EQ(output.m_fAvgPointDistance, -1.0f);
    EXPECT_EQ(output.GetCachedCloudGrid(), nullptr);
}

TEST_F(ScanProcessingTest, SmoothingGivesTheSameCloudOnAnyThreadCount)
{
    CObjPtCloud scan = WavyScan(160, 160, 0.1f, 0.0f, 0.0f, 71);
    AddHeightNoise(scan, 0.02f, 72);
    CObjPtCloud hc[2], along[2];
    const int threads[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threads[k]);
        f.SmoothCloudHC(scan, 0.25f, 3, 0.05f, 0.7f, hc[k]);
        f.SmoothCloudHCAlongNormals(scan, 0.2f, 0.1f, 3, 0.05f, 0.7f, along[k]);
    }
    ExpectIdenticalClouds(hc[1], hc[0]);
    ExpectIdenticalClouds(along[1], along[0]);
}

TEST_F(ScanProcessingTest, SmoothingACloudIntoItself)
{
    CObjPtCloud scan = WavyScan(10, 10, 0.25f, 0.0f, 0.0f, 81);
    AddHeightNoise(scan, 0.05f, 82);
    CObjPtCloud separate;
    f.SmoothCloudHC(scan, 0.6f, 2, 0.02f, 0.8f, separate);
    f.SmoothCloudHC(scan, 0.6f, 2, 0.02f, 0.8f, scan);
    ExpectIdenticalClouds(scan, separate);
}

// ---- mean points ----------------------------------------------------------------------

TEST_F(ScanProcessingTest, MeanPoints)
{
    CORVAPt a = Point(0, 0, 0, 1, 0, 0, 2), b = Point(3, 0, 0, 0, 1, 0, 1), c = Point(0, 6, 0, -1, 0, 0, -1);
    std::vector<CORVAPt*> points = {&a, &b, &c};
    const CORVAPt untouched = Point(9, 9, 9, 0, 0, 1, 77, 0x00ABCDEFu);

    CORVAPt out = untouched;
    ASSERT_EQ(f.MeanPointOfIndices(points, {0, 1}, out), 0);
    EXPECT_FLOAT_EQ(out.x, 1.5f);
    EXPECT_NEAR(out.nx, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(out.ny, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(out.tag, 77);
    EXPECT_EQ(out.colour, 0x00ABCDEFu);
    // Normals that cancel give a zero normal.
    ASSERT_EQ(f.MeanPointOfIndices(points, {0, 2}, out), 0);
    EXPECT_FLOAT_EQ(out.y, 3.0f);
    EXPECT_EQ(out.nx, 0.0f);
    EXPECT_EQ(out.ny, 0.0f);
    EXPECT_EQ(out.nz, 0.0f);
    ASSERT_EQ(f.MeanPointOfList(points, out), 0);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);

    // Weights are the tags: (2·a + 1·b) / 3; tag 3 / 2 = 1.
    ASSERT_EQ(f.WeightedMeanPointOfIndices(points, {0, 1}, out), 0);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_NEAR(out.nx, 2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(out.ny, 1.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_EQ(out.tag, 1);
    EXPECT_EQ(out.colour, 0x00ABCDEFu);

    // Failures leave the output as it was.
    struct Failure {
        int which;
        std::vector<int32_t> indices;
    };
    for (const Failure& fail : {Failure{0, {}}, Failure{1, {}}, Failure{2, {}}, Failure{2, {1, 2}}, Failure{2, {2}}}) {
        SCOPED_TRACE(fail.which);
        out = untouched;
        int result = 0;
        if (fail.which == 0)
            result = f.MeanPointOfIndices(points, fail.indices, out);
        else if (fail.which == 1)
            result = f.MeanPointOfList({}, out);
        else
            result = f.WeightedMeanPointOfIndices(points, fail.indices, out);
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(Identical(out, untouched));
    }
}

}   // namespace
