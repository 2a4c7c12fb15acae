/*
 * Checks the sampling, border, polyline and curvature functions of CORVAPtCloudFunc, largely
 * against slow reference results worked out in the tests themselves. The usual path is to build a
 * cloud with known tags, copy its points, run the function and compare the output with what the
 * helpers derive from the copy. Tags carry identity through this: a sample keeps its seed's tag,
 * so it can be traced back to a source point. The copy has to be taken before the call, because
 * the sampling functions may change the tags of their source. The thread count is set through a
 * global override, which the fixture puts back after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "PtCloudTestSupport.h"
#include "core/CORVAApp.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/TestSupport.h"

using orvena::test::CloudOf;
using orvena::test::GreedySeeds;
using orvena::test::LogCapture;
using orvena::test::NeighboursOf;
using orvena::test::Pt;
using orvena::test::RandomCloud;
using orvena::test::Tags;

namespace {

// The fixture gives each test a fresh function object whose messages go to a log that the test can
// search.
class SamplingTest : public ::testing::Test {
protected:
    void SetUp() override { f.m_pMonitor = log.Monitor(); }
    // Runs even when an ASSERT has left the test body early, so a thread count set in one test
    // cannot carry over into the next.
    void TearDown() override { orvena::objects::SetMeshLoopThreadOverride(0); }
    // Declared before f, hence destroyed after it: the monitor pointer that f holds comes from
    // this object.
    LogCapture log;
    CORVAPtCloudFunc f;
};

// A flat sheet z = 0 of (n+1)² points spaced `step`, normals +z, tags
// 1000 + index, in row order.
CObjPtCloud Sheet(int n, float step)
{
    CObjPtCloud cloud;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // Row j, column i has index j * (n + 1) + i, so tag - 1000 gives back the position in
            // m_vPoints. With n = 10, the point in row 2, column 3 has index 25 and tag 1025.
            CORVAPt p = Pt(step * static_cast<float>(i), step * static_cast<float>(j), 0.0f, 1000 + j * (n + 1) + i);
            p.nz = 1.0f;
            cloud.AddPoint(p);
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

// Recomputes the centroid in double, so that the error of the reference stays far below the 1e-5
// tolerance. The index list must not be empty: 0 / 0 gives NaN, and the comparisons then fail.
void ExpectMean(const CORVAPt& sample, const std::vector<CORVAPt>& points, const std::vector<int>& indices)
{
    double s[3] = {0, 0, 0};
    for (int j : indices) {
        s[0] += points[static_cast<size_t>(j)].x;
        s[1] += points[static_cast<size_t>(j)].y;
        s[2] += points[static_cast<size_t>(j)].z;
    }
    const double n = static_cast<double>(indices.size());
    EXPECT_NEAR(sample.x, s[0] / n, 1e-5);
    EXPECT_NEAR(sample.y, s[1] / n, 1e-5);
    EXPECT_NEAR(sample.z, s[2] / n, 1e-5);
}

// Indices within the radius whose normal meets the limit with the seed's;
// the seed always included.
std::vector<int> FilteredNeighbours(const std::vector<CORVAPt>& points, int i, float radius, float limit)
{
    std::vector<int> out;
    const CORVAPt& s = points[static_cast<size_t>(i)];
    for (int j : NeighboursOf(points, i, radius)) {
        const CORVAPt& q = points[static_cast<size_t>(j)];
        // A unit normal gives 1 with itself, but a zero normal gives 0 and would drop out of its
        // own neighbourhood at a limit of 0.3; the j == i test prevents that. With unit normals a
        // limit of -1 filters nothing.
        if (j == i || s.nx * q.nx + s.ny * q.ny + s.nz * q.nz >= limit)
            out.push_back(j);
    }
    return out;
}

// Reference for the greedy rule with a normal limit: walk the points in index order, let the first
// one not yet consumed become a seed, and let it consume its filtered neighbourhood. The result
// therefore depends on the order of the points.
std::vector<int> GreedyFilteredSeeds(const std::vector<CORVAPt>& points, float radius, float limit)
{
    std::vector<uint8_t> consumed(points.size(), 0);
    std::vector<int> seeds;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        if (consumed[static_cast<size_t>(i)])
            continue;
        seeds.push_back(i);
        // The neighbourhood is searched among all points, consumed ones included. Neighbouring
        // seeds can thus share points, and the means compared later are taken over these
        // overlapping sets. The seed consumes itself as well.
        for (int j : FilteredNeighbours(points, i, radius, limit))
            consumed[static_cast<size_t>(j)] = 1;
    }
    return seeds;
}

// Compares the sample's normal with the sum of the listed normals scaled to length 1, which has
// the same direction as their mean.
void ExpectNormalisedSum(const CORVAPt& sample, const std::vector<CORVAPt>& points, const std::vector<int>& indices)
{
    double s[3] = {0, 0, 0};
    for (int j : indices) {
        s[0] += points[static_cast<size_t>(j)].nx;
        s[1] += points[static_cast<size_t>(j)].ny;
        s[2] += points[static_cast<size_t>(j)].nz;
    }
    const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // Normals that nearly cancel have no reliable direction, and a zero sum would divide by zero.
    // The ASSERT leaves this helper only; the calling test goes on.
    ASSERT_GT(len, 1e-3);
    EXPECT_NEAR(sample.nx, s[0] / len, 2e-5);
    EXPECT_NEAR(sample.ny, s[1] / len, 2e-5);
    EXPECT_NEAR(sample.nz, s[2] / len, 2e-5);
}

// One parameter set for the brute force comparison. The first two and the last value go to
// RandomCloud; the radius goes both to the reference and to the function under test.
struct SampleCase {
    int n;
    uint32_t seed;
    float radius;
    float height;
};

// Joins the fixture with the parameter interface, so a TEST_P body can use f and log as well as
// GetParam().
class SpaceSampleBruteForce : public SamplingTest, public ::testing::WithParamInterface<SampleCase> {};

}   // namespace

// Seeds, positions and tags against the greedy rule computed by brute force.
TEST_P(SpaceSampleBruteForce, MatchesTheGreedyRule)
{
    const SampleCase c = GetParam();
    CObjPtCloud source = RandomCloud(c.n, c.seed, 10.0f, c.height);
    // A copy, not a reference: the expected seeds and means must not depend on what the sampling
    // does to source.
    const std::vector<CORVAPt> points = source.m_vPoints;
    const std::vector<int> seeds = GreedySeeds(points, c.radius);

    CObjPtCloud mean, seedCopies;
    // The last two arguments are the position mode and the normal mode. Position mode 1 yields the
    // mean of the neighbourhood and 0 the seed point itself; normal mode 0 adds no normal
    // computation, 1 fits a plane, 2 fits a line and 3 averages the normals.
    f.SpaceSample(source, mean, c.radius, 1, 0);
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(source.m_vPoints[i].tag, points[i].tag);   // restored
    f.SpaceSample(source, seedCopies, c.radius, 0, 0);
    // Both counts are asserted before the loop, since it indexes the two outputs by seed number
    // and a shorter output would be read past its end.
    ASSERT_EQ(mean.GetNumPoints(), static_cast<int>(seeds.size()));
    ASSERT_EQ(seedCopies.GetNumPoints(), static_cast<int>(seeds.size()));
    for (size_t k = 0; k < seeds.size(); ++k) {
        const CORVAPt& seed = points[static_cast<size_t>(seeds[k])];
        const CORVAPt& m = mean.m_vPoints[k];
        // Equal tags at equal k show that the samples come out in seed order, not just that the
        // same seeds were chosen.
        ASSERT_EQ(m.tag, seed.tag) << k;
        ExpectMean(m, points, NeighboursOf(points, seeds[k], c.radius));
        // A mean position belongs to no single source point, so the sample starts with a zero
        // normal and the default colour; only the tag comes from the seed.
        EXPECT_EQ(m.nx, 0.0f);
        EXPECT_EQ(m.nz, 0.0f);
        EXPECT_EQ(m.colour, CORVAPt::DefaultColour);
        // Position mode 0, normal mode 0 reproduces the seed exactly.
        const CORVAPt& s = seedCopies.m_vPoints[k];
        EXPECT_EQ(std::tie(s.x, s.y, s.z, s.nx, s.ny, s.nz, s.colour, s.tag),
                  std::tie(seed.x, seed.y, seed.z, seed.nx, seed.ny, seed.nz, seed.colour, seed.tag));
    }
    // Mean normal mode.
    CObjPtCloud meanNormals;
    // Position mode 0 would leave the seed's own normal in place; normal mode 3 has to replace it
    // with the normalised sum over the neighbourhood.
    f.SpaceSample(source, meanNormals, c.radius, 0, 3);
    for (size_t k = 0; k < seeds.size(); ++k)
        ExpectNormalisedSum(meanNormals.m_vPoints[k], points, NeighboursOf(points, seeds[k], c.radius));
}

// The radii run from 0.4 to 30, so the cases range from small neighbourhoods to a radius three
// times the 10.0 that is passed to RandomCloud. Fixed seeds keep the cases the same in each run.
INSTANTIATE_TEST_SUITE_P(RandomClouds, SpaceSampleBruteForce,
                         ::testing::Values(SampleCase{1200, 7, 1.0f, 1.0f}, SampleCase{1500, 11, 1.6f, 10.0f},
                                           SampleCase{800, 23, 0.4f, 0.5f}, SampleCase{400, 5, 30.0f, 10.0f}));

TEST_F(SamplingTest, SmallRadiusGivesOneSamplePerPoint)
{
    CObjPtCloud sheet = Sheet(10, 1.0f);
    CObjPtCloud out;
    // The radius 0.5 is below the spacing of 1, so each of the 121 neighbourhoods holds just its
    // seed. The mean of one point is that point, which is why the coordinates are compared
    // exactly.
    f.SpaceSample(sheet, out, 0.5f, 1, 0);
    ASSERT_EQ(out.GetNumPoints(), sheet.GetNumPoints());
    for (int i = 0; i < out.GetNumPoints(); ++i) {
        EXPECT_EQ(out.m_vPoints[static_cast<size_t>(i)].x, sheet.m_vPoints[static_cast<size_t>(i)].x);
        EXPECT_EQ(out.m_vPoints[static_cast<size_t>(i)].y, sheet.m_vPoints[static_cast<size_t>(i)].y);
    }
}

TEST_F(SamplingTest, FitNormalModes)
{
    // Plane fit on a tilted, slightly rough sheet.
    CObjPtCloud sheet = Sheet(20, 0.5f);
    orvena::test::SeededRandom u(4);
    for (CORVAPt& p : sheet.m_vPoints)
        p.z = 0.5f * p.x + u.Uniform(-0.01f, 0.01f);
    // The loop above has moved the points in z, so the box computed inside Sheet no longer fits
    // them.
    sheet.ComputeBoundingBox();
    CObjPtCloud planes;
    f.SpaceSample(sheet, planes, 1.2f, 1, 1);
    // The plane z = 0.5 x has the normal (-0.5, 0, 1), whose length is sqrt(0.25 + 1) =
    // sqrt(1.25).
    const float expected[3] = {-0.5f / std::sqrt(1.25f), 0.0f, 1.0f / std::sqrt(1.25f)};
    for (const CORVAPt& p : planes.m_vPoints) {
        const float dot = p.nx * expected[0] + p.ny * expected[1] + p.nz * expected[2];
        // A fitted plane has no preferred side, so the sign is ignored. The tolerance of 2e-3 on
        // the cosine admits a tilt of about 3.6 degrees, which leaves room for the roughness of
        // the sheet.
        EXPECT_NEAR(std::fabs(dot), 1.0f, 2e-3);
    }
    // Line fit along x: the normal turns the direction in the XY plane.
    CObjPtCloud line;
    // The points alternate between z = 0 and z = 0.01, so the fitted direction may have a small z
    // part; the normal must still have nz exactly 0.
    for (int i = 0; i < 30; ++i)
        line.AddPoint(Pt(0.3f * static_cast<float>(i), 0.0f, 0.01f * static_cast<float>(i % 2)));
    line.ComputeBoundingBox();
    CObjPtCloud lines;
    f.SpaceSample(line, lines, 1.0f, 0, 2);
    for (const CORVAPt& p : lines.m_vPoints) {
        EXPECT_EQ(p.nz, 0.0f);
        EXPECT_NEAR(std::fabs(p.ny), 1.0f, 1e-3);
    }
    // Too few neighbours for the fits: the normal is left as the position
    // mode set it.
    CObjPtCloud pair = CloudOf({{0, 0, 0}, {5, 0, 0}});
    pair.m_vPoints[0].nz = 1;
    CObjPtCloud kept;
    f.SpaceSample(pair, kept, 1.0f, 0, 1);
    EXPECT_EQ(kept.m_vPoints[0].nz, 1.0f);
    f.SpaceSample(pair, kept, 1.0f, 0, 2);
    // Sampling appends to its output. The first call left two samples in kept, so index 2 is the
    // first sample of the second call.
    EXPECT_EQ(kept.m_vPoints[2].nz, 1.0f);
}

TEST_F(SamplingTest, SpaceSampleNormalsFiltersByTheSeedNormal)
{
    CObjPtCloud source = RandomCloud(1000, 31, 10.0f, 2.0f);
    source.m_bHasNormals = 1;
    const std::vector<CORVAPt> points = source.m_vPoints;
    // The limit is the smallest dot product with the seed's normal that still counts as a
    // neighbour; 0.3 corresponds to about 72.5 degrees between unit normals.
    const float radius = 1.3f, limit = 0.3f;
    const std::vector<int> seeds = GreedyFilteredSeeds(points, radius, limit);
    CObjPtCloud out;
    f.SpaceSampleNormals(source, out, radius, 1, limit);
    ASSERT_EQ(out.GetNumPoints(), static_cast<int>(seeds.size()));
    for (size_t k = 0; k < seeds.size(); ++k) {
        const CORVAPt& s = out.m_vPoints[k];
        const std::vector<int> hood = FilteredNeighbours(points, seeds[k], radius, limit);
        ASSERT_EQ(s.tag, points[static_cast<size_t>(seeds[k])].tag);
        // Position and normal are both taken over the filtered neighbourhood, so a point rejected
        // for its normal must not influence the position either.
        ExpectMean(s, points, hood);
        ExpectNormalisedSum(s, points, hood);
        EXPECT_EQ(s.colour, CORVAPt::DefaultColour);
    }
    // Unlike SpaceSample, which restores the tags, SpaceSampleNormals leaves each source tag at 0.
    // Callers that need the tags have to save them first.
    for (const CORVAPt& p : source.m_vPoints)
        ASSERT_EQ(p.tag, 0);
    EXPECT_EQ(out.m_bHasNormals, 1);

    // A seed whose normal misses the limit (a zero normal) still samples
    // itself.
    CObjPtCloud flat = CloudOf({{0, 0, 0}, {0.1f, 0, 0}});
    CObjPtCloud two;
    f.SpaceSampleNormals(flat, two, 1.0f, 1, 0.5f);
    // The points are 0.1 apart, well within the radius of 1, but the dot product of their zero
    // normals is 0 and misses the limit of 0.5. Neither consumes the other, so both become seeds.
    EXPECT_EQ(two.GetNumPoints(), 2);
    for (const CORVAPt& p : flat.m_vPoints)
        EXPECT_EQ(p.tag, 0);
}

// Large clouds are sampled on all processors; the samples, their order and
// the tags left in the source must be those of the one-thread loop, bit for
// bit: random clouds (neighbours far apart in index order), a sheet in row
// order (neighbours close in index order, as a surface sampled triangle by
// triangle gives them), with normal limits that split neighbourhoods and
// with points that are not finite among them.
TEST_F(SamplingTest, SpaceSampleNormalsOnManyThreadsIsTheOneThreadLoop)
{
    struct Case {
        const char* name;
        bool sheet;
        // Number of points for a random cloud, but intervals per side for a sheet: 200 gives 201 *
        // 201 = 40401 points and 180 gives 32761.
        int count;
        float radius;
        float limit;
        int nonFinite;   // every nonFinite-th point gets a NaN coordinate; 0: none
    };
    const Case cases[] = {
        {"random, no filter", false, 30000, 0.9f, -1.0f, 0},
        {"random, normal filter", false, 45000, 1.1f, 0.3f, 0},
        {"random, not finite points", false, 30000, 0.9f, 0.0f, 97},
        {"sheet in row order", true, 200, 0.12f, 0.5f, 0},
        {"sheet with holes of NaN", true, 180, 0.2f, -1.0f, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud = c.sheet ? Sheet(c.count, 0.05f) : RandomCloud(c.count, 77, 40.0f, 10.0f);
        if (c.sheet)
            for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
                // Normals that turn along the rows, so that the filter splits.
                const float a = 0.37f * static_cast<float>(i % 23);
                cloud.m_vPoints[i].nx = std::sin(a);
                cloud.m_vPoints[i].nz = std::cos(a);
            }
        if (c.nonFinite > 0)
            for (size_t i = 5; i < cloud.m_vPoints.size(); i += static_cast<size_t>(c.nonFinite))
                cloud.m_vPoints[i].y = std::nanf("");
        cloud.m_bHasNormals = 1;
        // Guards the purpose of the test: if a case were shrunk, it might no longer count as a
        // large cloud and the comparison would prove little.
        ASSERT_GT(cloud.GetNumPoints(), 25000);
        // Each run gets its own source, because sampling changes the tags and the tags of both
        // sources are compared at the end.
        CObjPtCloud one = cloud, many = cloud;
        CObjPtCloud serial, parallel;
        orvena::objects::SetMeshLoopThreadOverride(1);
        f.SpaceSampleNormals(one, serial, c.radius, 1, c.limit);
        orvena::objects::SetMeshLoopThreadOverride(16);
        // A second function object, so that the many-thread run cannot profit from anything the
        // first run may have kept in f.
        CORVAPtCloudFunc other;
        other.SpaceSampleNormals(many, parallel, c.radius, 1, c.limit);
        orvena::objects::SetMeshLoopThreadOverride(0);
        // These two bounds rule out trivial agreement: there must be a good number of samples, yet
        // fewer than points, so that some points really were consumed.
        ASSERT_GT(serial.GetNumPoints(), 100);
        ASSERT_LT(serial.GetNumPoints(), cloud.GetNumPoints());
        ASSERT_EQ(parallel.GetNumPoints(), serial.GetNumPoints());
        for (int k = 0; k < serial.GetNumPoints(); ++k) {
            const CORVAPt& s = serial.m_vPoints[static_cast<size_t>(k)];
            const CORVAPt& p = parallel.m_vPoints[static_cast<size_t>(k)];
            // Exact comparison, without tolerance. As NaN never equals NaN, it would also fail if
            // a point that is not finite leaked into the coordinates of a sample.
            ASSERT_EQ(std::tie(s.x, s.y, s.z, s.nx, s.ny, s.nz, s.colour, s.tag),
                      std::tie(p.x, p.y, p.z, p.nx, p.ny, p.nz, p.colour, p.tag))
                << "sample " << k;
        }
        EXPECT_EQ(parallel.m_bHasNormals, serial.m_bHasNormals);
        for (size_t i = 0; i < one.m_vPoints.size(); ++i)
            ASSERT_EQ(one.m_vPoints[i].tag, many.m_vPoints[i].tag) << "point " << i;
    }
}

TEST_F(SamplingTest, ParallelSamplingWithOneThreadIsTheSerialRule)
{
    CObjPtCloud a = RandomCloud(3000, 41, 20.0f, 1.0f);
    // The first run changes the tags of a, so the parallel run needs an untouched copy.
    CObjPtCloud b = a;
    CObjPtCloud serial, parallel;
    f.SpaceSampleNormals(a, serial, 1.1f, 1, -1.0f);
    // With a single thread there is no race for the seeds, so the parallel function has to give
    // the serial samples in the same order.
    orvena::objects::SetMeshLoopThreadOverride(1);
    EXPECT_EQ(f.SpaceSampleParallel(b, parallel, 1.1f, 1, -1.0f, 0), 0);
    ASSERT_EQ(parallel.GetNumPoints(), serial.GetNumPoints());
    for (int k = 0; k < serial.GetNumPoints(); ++k) {
        const CORVAPt& s = serial.m_vPoints[static_cast<size_t>(k)];
        const CORVAPt& p = parallel.m_vPoints[static_cast<size_t>(k)];
        ASSERT_EQ(std::tie(s.x, s.y, s.z, s.nx, s.ny, s.nz, s.colour, s.tag),
                  std::tie(p.x, p.y, p.z, p.nx, p.ny, p.nz, p.colour, p.tag));
    }
}

// With many threads the samples depend on timing; what holds for every run:
// each sample is a distinct seed's neighbourhood mean, the seeds lie more
// than the radius apart, and every point lies within the radius of some seed.
TEST_F(SamplingTest, ParallelSamplingCoversTheCloud)
{
    orvena::objects::SetMeshLoopThreadOverride(8);
    CObjPtCloud source = RandomCloud(4000, 43, 20.0f, 1.0f);
    source.m_bHasNormals = 1;
    const std::vector<CORVAPt> points = source.m_vPoints;
    const float radius = 1.0f;
    log.services.status.EscapeAtCall(1);   // Escape does not stop the sampling
    // The last progress value is held by the application object, not by f or log; it is set here
    // so that the run starts from a known state.
    CORVAApp::GetCurrent()->m_nLastProgress = -1;
    CObjPtCloud out;
    EXPECT_EQ(f.SpaceSampleParallel(source, out, radius, 1, -1.0f, 1), 0);
    std::set<int> seeds;
    for (const CORVAPt& s : out.m_vPoints) {
        // A sample carries its seed's tag, and the cloud's tags are 1000 + index, so tag 1042
        // means point 42. The range check below must come before the index is used.
        const int seed = s.tag - 1000;
        ASSERT_TRUE(seed >= 0 && seed < static_cast<int>(points.size()));
        ASSERT_TRUE(seeds.insert(seed).second) << "seed used twice";
        // Which points become seeds may vary, but the mean for a given seed does not: it covers
        // the whole neighbourhood, whichever thread consumed the points in it.
        ExpectMean(s, points, NeighboursOf(points, seed, radius));
    }
    for (int a : seeds)
        for (int b : seeds) {
            // Visits each pair once and skips comparing a seed with itself, which would always lie
            // within the radius.
            if (a < b) {
                const CORVAPt& pa = points[static_cast<size_t>(a)];
                const CORVAPt& pb = points[static_cast<size_t>(b)];
                ASSERT_FALSE(orvena::test::Within(pa, pb, radius)) << a << " " << b;
            }
        }
    // Together with the spacing check above this shows that the seed set is maximal: no further
    // point could be added without coming within the radius of a seed.
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        bool covered = false;
        for (int seed : seeds)
            if (orvena::test::Within(points[static_cast<size_t>(i)], points[static_cast<size_t>(seed)], radius)) {
                covered = true;
                break;
            }
        ASSERT_TRUE(covered) << i;
    }
    for (const CORVAPt& p : source.m_vPoints)
        ASSERT_EQ(p.tag, 0);
    EXPECT_EQ(out.m_bHasNormals, 1);
    // Several threads work on the cloud, yet the reported values must stay within 0 to 1000 and
    // never go backwards. Equal values in a row are accepted.
    const std::vector<int> progress = log.services.status.Progress();
    ASSERT_FALSE(progress.empty());
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], 0);
        EXPECT_LE(progress[i], 1000);
        if (i > 0) {
            EXPECT_GE(progress[i], progress[i - 1]);
        }
    }
}

TEST_F(SamplingTest, FlaggedSamplingSeedsOnlyFlaggedPoints)
{
    CObjPtCloud line;
    // Tag 1 marks a point that may become a seed; the points with tag 5 can be consumed but never
    // seed.
    for (int i = 0; i < 10; ++i)
        line.AddPoint(Pt(static_cast<float>(i), 0, 0, i == 2 || i == 3 || i == 7 ? 1 : 5));
    line.m_vPoints[2].colour = 0x00FF0000u;
    line.m_vPoints[2].nz = 1.0f;
    line.ComputeBoundingBox();
    // Point 3 is flagged too but gives no sample, as point 2 has already consumed it. Its distance
    // is exactly the radius of 1, so the boundary counts as inside.
    CObjPtCloud out;
    f.SpaceSampleFlagged(line, out, 1.0f, 0, 0);
    // 2 seeds and consumes 1 .. 3; 7 seeds.
    ASSERT_EQ(out.GetNumPoints(), 2);
    EXPECT_EQ(out.m_vPoints[0].x, 2.0f);
    EXPECT_EQ(out.m_vPoints[1].x, 7.0f);
    EXPECT_EQ(out.m_vPoints[0].tag, 1);
    // Although position mode 0 puts the sample at the seed, colour and normal are not taken over
    // here, in contrast to SpaceSample with the same modes.
    EXPECT_EQ(out.m_vPoints[0].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(out.m_vPoints[0].nz, 0.0f);
    // Consumed points end with tag 0 whether they were flagged or not, while those out of reach
    // keep their 5. The samples still carry the flag value 1.
    EXPECT_EQ(Tags(line), (std::vector<int32_t>{5, 0, 0, 0, 5, 5, 0, 0, 0, 5}));
}

TEST_F(SamplingTest, BorderAwareSamplingKeepsBorderSamplesOnTheBorder)
{
    CObjPtCloud sheet = Sheet(30, 0.2f);   // 6 x 6
    const std::vector<int32_t> before = Tags(sheet);
    CORVAView view;
    f.m_pView = &view;
    CObjPtCloud out;
    f.SpaceSampleBorderAware(sheet, out, 0.5f, 1, 0);
    EXPECT_TRUE(log.Contains("Avg pt dist = 0.200, sample radius = 0.500, neighbor radius = 1.500\n")) << log.Text();
    EXPECT_EQ(Tags(sheet), before);
    EXPECT_FALSE(view.GetMarkerPoints().empty());
    int onEdge = 0;
    // The edge tests use a tolerance because the sheet's coordinates are products such as 0.2f *
    // 30, which need not be exactly 6 in float.
    for (const CORVAPt& p : out.m_vPoints) {
        EXPECT_NEAR(p.z, 0.0f, 1e-5);
        if (std::fabs(p.x) < 1e-4f || std::fabs(p.y) < 1e-4f || std::fabs(p.x - 6.0f) < 1e-4f ||
            std::fabs(p.y - 6.0f) < 1e-4f)
            ++onEdge;
    }
    // Plain mean sampling pulls every sample off the edges.
    CObjPtCloud plain;
    // Here a seed on the edge x = 0 is averaged with neighbours at x = 0.2 and 0.4, consumed or
    // not, so its sample always ends up inside the sheet.
    f.SpaceSample(sheet, plain, 0.5f, 1, 0);
    int plainOnEdge = 0;
    for (const CORVAPt& p : plain.m_vPoints)
        if (std::fabs(p.x) < 1e-4f || std::fabs(p.y) < 1e-4f)
            ++plainOnEdge;
    EXPECT_GT(onEdge, 20);
    EXPECT_EQ(plainOnEdge, 0);
}

TEST_F(SamplingTest, BorderPointsOfASheetAreItsEdgePoints)
{
    CObjPtCloud sheet = Sheet(12, 1.0f);
    // Pointers into sheet.m_vPoints, collected in index order. The later comparison therefore
    // checks identity and order, and holds only while the vector is not reallocated.
    std::vector<CORVAPt*> expected;
    // Exact comparison works here since a step of 1 gives whole numbers, which float represents
    // exactly. The condition selects 4 * 12 = 48 points.
    for (CORVAPt& p : sheet.m_vPoints)
        if (p.x == 0.0f || p.y == 0.0f || p.x == 12.0f || p.y == 12.0f)
            expected.push_back(&p);
    // Neighbours of a straight edge point leave a gap of pi and those of a corner 3/2 pi, both
    // above the angle passed in, while interior points are surrounded. The result must not depend
    // on the number of threads.
    for (int threads : {1, 8}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        std::vector<CORVAPt*> border;
        EXPECT_EQ(f.FindBorderPoints(sheet, 2.5f, 2.0943952f, border), static_cast<int>(expected.size()));
        EXPECT_EQ(border, expected) << threads << " threads";
    }
    // A half disc of neighbours leaves a gap of pi.
    CObjPtCloud half;
    // Nine points at steps of pi / 8 from 0 to pi: the gaps between them are small, and the empty
    // lower half is the largest one.
    for (int i = 0; i <= 8; ++i) {
        const float a = 3.14159265f * static_cast<float>(i) / 8.0f;
        half.AddPoint(Pt(std::cos(a), std::sin(a), 0));
    }
    std::vector<float> angles;
    EXPECT_NEAR(f.GetMaxAngularGap(half, Pt(0, 0, 0), angles), 3.14159265f, 1e-4);
    // Two neighbours are not enough for a gap, and the function reports that with -1 instead of an
    // angle.
    EXPECT_EQ(f.GetMaxAngularGap(CloudOf({{1, 0, 0}, {0, 1, 0}}), Pt(0, 0, 0), angles), -1.0f);
}

TEST_F(SamplingTest, SampleByGridKeepsThePointNearestEachCellCentre)
{
    CObjPtCloud source = RandomCloud(2000, 17, 10.0f, 3.0f);
    const float cell = 1.5f;
    CObjPtCloud out;
    EXPECT_EQ(f.SampleByGrid(source, cell, out), 0);
    float box[6];
    // The box comes as low and high per axis, so entries 0, 2 and 4 are the grid's origin.
    source.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // Brute force with the grid's origin (the cloud's box) and cell rule.
    std::map<std::tuple<int, int, int>, std::pair<int, int>> cells;   // cell -> (first index, best index)
    // With a cell of 1.5, a point 3.2 above the low corner falls in cell floor(2.13) = 2, whose
    // centre lies at 2.5 * 1.5 = 3.75.
    auto coord = [cell](float v, float lo) { return static_cast<int>(std::floor((v - lo) / cell)); };
    auto d2 = [&](const CORVAPt& p, int i, int j, int k) {
        const float cx = box[0] + (static_cast<float>(i) + 0.5f) * cell;
        const float cy = box[2] + (static_cast<float>(j) + 0.5f) * cell;
        const float cz = box[4] + (static_cast<float>(k) + 0.5f) * cell;
        const float dx = p.x - cx, dy = p.y - cy, dz = p.z - cz;
        return dx * dx + dy * dy + dz * dz;
    };
    for (int n = 0; n < source.GetNumPoints(); ++n) {
        const CORVAPt& p = source.m_vPoints[static_cast<size_t>(n)];
        const auto key = std::make_tuple(coord(p.x, box[0]), coord(p.y, box[2]), coord(p.z, box[4]));
        auto it = cells.find(key);
        if (it == cells.end()) {
            cells[key] = {n, n};
        } else {
            const auto [i, j, k] = key;
            // The comparison is strict, so of two points equally near the centre the one with the
            // lower index stays.
            if (d2(p, i, j, k) < d2(source.m_vPoints[static_cast<size_t>(it->second.second)], i, j, k))
                it->second.second = n;
        }
    }
    std::vector<std::pair<int, int>> order;
    for (const auto& entry : cells)
        order.push_back(entry.second);
    // The map runs in cell order, but the output follows the order in which the cells are first
    // met in the cloud. Sorting by first index restores that; these indices are distinct, so the
    // second member never decides.
    std::sort(order.begin(), order.end());
    ASSERT_EQ(out.GetNumPoints(), static_cast<int>(order.size()));
    for (size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(out.m_vPoints[k].tag, source.m_vPoints[static_cast<size_t>(order[k].second)].tag);
    EXPECT_EQ(out.m_fAvgPointDistance, -1.0f);
    EXPECT_EQ(out.GetCachedCloudGrid(), nullptr);

    CObjPtCloud empty, untouched = CloudOf({{1, 2, 3}});
    // An empty source is a failure, and the output must keep the point it already had.
    EXPECT_EQ(f.SampleByGrid(empty, cell, untouched), -1);
    EXPECT_EQ(untouched.GetNumPoints(), 1);
}

TEST_F(SamplingTest, EqualizePolylineSpacing)
{
    // Uneven open chain along x: 0, 0.1, 0.3, 1.5, 1.6, 4.
    CObjPtCloud chain = CloudOf({{0, 0, 0}, {0.1f, 0, 0}, {0.3f, 0, 0}, {1.5f, 0, 0}, {1.6f, 0, 0}, {4, 0, 0}});
    for (int i = 0; i < 6; ++i)
        chain.m_vPoints[static_cast<size_t>(i)].tag = 10 + i;
    CObjPtCloud even;
    // The chain is 4 long and has 5 intervals, so full equalising puts point i at 0.8 * i. Points
    // keep their index and tag; just the positions change.
    EXPECT_EQ(f.EqualizePolylineSpacing(chain, 0, 5, 1.0f, even), 0);
    ASSERT_EQ(even.GetNumPoints(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(even.m_vPoints[static_cast<size_t>(i)].x, 0.8f * static_cast<float>(i), 1e-5) << i;
        EXPECT_EQ(even.m_vPoints[static_cast<size_t>(i)].tag, 10 + i);
    }
    EXPECT_EQ(even.m_fAvgPointDistance, -1.0f);
    // Factor 0 keeps the positions; the interior points become computed ones.
    CObjPtCloud same;
    // One interior point and one end point are coloured, to tell computed points, which take the
    // default colour, from copied ones, which keep theirs.
    chain.m_vPoints[2].colour = 0x00FF0000u;
    chain.m_vPoints[0].colour = 0x00FF0000u;
    EXPECT_EQ(f.EqualizePolylineSpacing(chain, 0, 5, 0.0f, same), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(same.m_vPoints[static_cast<size_t>(i)].x, chain.m_vPoints[static_cast<size_t>(i)].x, 1e-6);
    EXPECT_EQ(same.m_vPoints[2].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(same.m_vPoints[0].colour, 0x00FF0000u);

    // A wrapping range on a closed square chain: points 6, 7, 0 and 1 move,
    // the others stay.
    CObjPtCloud ring =
        CloudOf({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}, {1, 1, 0}, {0.5f, 1, 0}, {0, 1, 0}, {0, 0.9f, 0}});
    CObjPtCloud wrapped;
    // First index 5 and last index 2 run through 5, 6, 7, 0, 1, 2. The pieces 0.5, 0.1, 0.9, 0.5
    // and 0.5 add up to 2.5, a step of 0.5, so point 7 goes from y = 0.9 to 0.5 while 6, 0 and 1
    // land where they were.
    EXPECT_EQ(f.EqualizePolylineSpacing(ring, 5, 2, 1.0f, wrapped), 0);
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(wrapped.m_vPoints[static_cast<size_t>(i)].x, ring.m_vPoints[static_cast<size_t>(i)].x);
    // Range 5 .. 10 runs 0.5 + 1 + 1 + ... : total 2.5 over 5 steps.
    EXPECT_NEAR(wrapped.m_vPoints[6].x, 0.0f, 1e-6);
    EXPECT_NEAR(wrapped.m_vPoints[6].y, 1.0f, 1e-6);
    EXPECT_NEAR(wrapped.m_vPoints[7].y, 0.5f, 1e-6);
    EXPECT_NEAR(wrapped.m_vPoints[0].y, 0.0f, 1e-6);
    EXPECT_NEAR(wrapped.m_vPoints[1].x, 0.5f, 1e-6);

    // Plain copies, failures.
    CObjPtCloud copy;
    // Two points have no interior point to move. The next call has a chain of zero length, where
    // no spacing can be derived; both succeed as copies. The count of 3 afterwards shows that the
    // output is replaced, not appended to.
    EXPECT_EQ(f.EqualizePolylineSpacing(CloudOf({{0, 0, 0}, {1, 0, 0}}), 0, 1, 1.0f, copy), 0);
    EXPECT_EQ(copy.GetNumPoints(), 2);
    EXPECT_EQ(f.EqualizePolylineSpacing(CloudOf({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), 0, 2, 1.0f, copy), 0);
    EXPECT_EQ(copy.GetNumPoints(), 3);
    // The calls below cover an empty cloud, a last index one past the end and a negative first
    // index. Each must return -1 before it touches the output.
    CObjPtCloud untouched = CloudOf({{9, 9, 9}});
    EXPECT_EQ(f.EqualizePolylineSpacing(CObjPtCloud(), 0, 0, 1.0f, untouched), -1);
    EXPECT_EQ(f.EqualizePolylineSpacing(chain, 0, 6, 1.0f, untouched), -1);
    EXPECT_EQ(f.EqualizePolylineSpacing(chain, -1, 3, 1.0f, untouched), -1);
    EXPECT_EQ(untouched.GetNumPoints(), 1);
    // In place.
    EXPECT_EQ(f.EqualizePolylineSpacing(chain, 0, 5, 1.0f, chain), 0);
    // Source and output are the same object here, so the new positions must not be computed from
    // points already overwritten.
    EXPECT_NEAR(chain.m_vPoints[1].x, 0.8f, 1e-5);
}

TEST_F(SamplingTest, CurvatureValuesAndCurvatureSampling)
{
    CObjPtCloud sheet = Sheet(20, 0.5f);
    std::vector<float> values;
    float lo = 0, hi = 0;
    f.ComputeCurvatureValues(sheet, 1.0f, values, lo, hi);
    // On a flat sheet the normals are all equal, so both ends of the value range are 0.
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    // Bend the normals in one corner: those points get positive values.
    for (CORVAPt& p : sheet.m_vPoints)
        if (p.x < 2.0f && p.y < 2.0f) {
            p.nx = 0.3f * p.x;
            p.nz = 1.0f;
            float len = std::sqrt(p.nx * p.nx + 1.0f);
            p.nx /= len;
            p.nz /= len;
        }
    // A tag of -1 takes the point out of the computation. Its value becomes -1, but that marker
    // must not enter the range, so lo stays 0.
    sheet.m_vPoints[5].tag = -1;   // excluded
    f.ComputeCurvatureValues(sheet, 1.0f, values, lo, hi);
    EXPECT_EQ(values[5], -1.0f);
    EXPECT_GT(hi, 0.0f);
    EXPECT_EQ(lo, 0.0f);
    // Lets the point take part again in the sampling below.
    sheet.m_vPoints[5].tag = 0;

    CObjPtCloud out;
    EXPECT_EQ(f.CurvatureSample(sheet, out, 60, 1.0f, 2.0f), 0);
    EXPECT_EQ(out.GetNumPoints(), 60);
    EXPECT_TRUE(log.Contains("#pts = 441, #sample = 60")) << log.Text();
    EXPECT_TRUE(log.Contains("Rough sample: ")) << log.Text();
    // The source tags are the indices afterwards; the kept points include
    // every rough sample's point.
    for (int i = 0; i < sheet.GetNumPoints(); ++i)
        ASSERT_EQ(sheet.m_vPoints[static_cast<size_t>(i)].tag, i);
    CObjPtCloud rough;
    // Has to run after CurvatureSample, which sets the source tags to the indices. Both outputs
    // then name their source points by the same tags and can be compared as sets.
    f.SpaceSample(sheet, rough, 2.0f, 0, 0);
    std::set<int> kept;
    for (const CORVAPt& p : out.m_vPoints)
        kept.insert(p.tag);
    for (const CORVAPt& r : rough.m_vPoints)
        EXPECT_TRUE(kept.count(r.tag)) << r.tag;
}

TEST_F(SamplingTest, SamplingIntoItself)
{
    CObjPtCloud cloud = Sheet(4, 1.0f);   // 25 points
    // As samples are appended, the 25 source points stay in front and index 25 holds the first
    // sample, seeded by point 0 with tag 1000. The growing output must not be taken for further
    // source points.
    f.SpaceSample(cloud, cloud, 1.1f, 0, 0);
    EXPECT_GT(cloud.GetNumPoints(), 25);
    EXPECT_EQ(cloud.m_vPoints[25].tag, 1000);
    CObjPtCloud again = Sheet(4, 1.0f);
    orvena::objects::SetMeshLoopThreadOverride(2);
    EXPECT_EQ(f.SpaceSampleParallel(again, again, 1.1f, 0, -1.0f, 0), 0);
    EXPECT_GT(again.GetNumPoints(), 25);
}

TEST_F(SamplingTest, DegenerateClouds)
{
    const float nan = orvena::test::NaNf();
    orvena::objects::SetMeshLoopThreadOverride(4);
    struct Case {
        std::vector<orvena::test::P3> points;
        // Points that are not finite give no sample: in the last case just (0, 0, 0) and (5, 5, 5)
        // count. Four coinciding points collapse into one sample.
        int samples;   // expected sample count of SpaceSample with radius 1
    } cases[] = {
        {{}, 0},
        {{{1, 2, 3}}, 1},
        {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 1},
        {{{nan, 0, 0}, {0, 0, 0}, {0.5f, nan, 0}, {5, 5, 5}, {0, 0, nan}}, 2},
    };
    for (const Case& c : cases) {
        CObjPtCloud cloud = CloudOf(c.points);
        // Distinct tags other than 0, so that restored tags can be told from tags that were
        // cleared.
        for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
            cloud.m_vPoints[i].tag = static_cast<int32_t>(i) + 7;
        const std::vector<int32_t> tags = Tags(cloud);
        CObjPtCloud out;
        f.SpaceSample(cloud, out, 1.0f, 1, 1);
        EXPECT_EQ(out.GetNumPoints(), c.samples);
        EXPECT_EQ(Tags(cloud), tags);
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        CObjPtCloud normals, parallel, grid, border, curvature;
        f.SpaceSampleNormals(cloud, normals, 1.0f, 1, -1.0f);
        EXPECT_EQ(normals.GetNumPoints(), c.samples);
        EXPECT_EQ(f.SpaceSampleParallel(cloud, parallel, 1.0f, 1, -1.0f, 1), 0);
        EXPECT_EQ(parallel.GetNumPoints(), c.samples);
        // Both calls above clear the tags, so the remaining functions in this loop see a cloud
        // whose tags are 0.
        for (const CORVAPt& p : cloud.m_vPoints)
            EXPECT_EQ(p.tag, 0);
        // The grid sampler reports an empty cloud with -1, while the parallel sampler above
        // returns 0 for it.
        EXPECT_EQ(f.SampleByGrid(cloud, 1.0f, grid), c.samples == 0 ? -1 : 0);
        EXPECT_EQ(grid.GetNumPoints(), c.samples);
        f.SpaceSampleBorderAware(cloud, border, 1.0f, 1, 0);
        EXPECT_EQ(f.CurvatureSample(cloud, curvature, 3, 1.0f, 1.0f), 0);
        // From here the point is that the calls return at all on such input; their results are not
        // compared.
        std::vector<CORVAPt*> found;
        (void)f.FindBorderPoints(cloud, 1.0f, 1.0f, found);
        // For an empty cloud the last index would be -1; std::max turns it into 0, so the empty
        // cloud itself is what the call has to deal with.
        CObjPtCloud chain;
        (void)f.EqualizePolylineSpacing(cloud, 0, std::max(0, cloud.GetNumPoints() - 1), 1.0f, chain);
    }
}
