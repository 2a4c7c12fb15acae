// Cloud clustering, the artifact filter, the smoothing of points and normals
// and the four-stage noise reduction of the smoother.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAString.h"
#include "mesh/SmootherTestSupport.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/NoiseCloudFixtures.h"
#include "objects/CObjPtCloud.h"
#include "support/LogCapture.h"
#include "support/PointSets.h"

namespace {

using orvena::test::LogCapture;
using orvena::test::MakePt;
using orvena::test::MakeScanSphere;
using orvena::test::RadiusOf;
using orvena::test::ScanSphere;

CObjPtCloud CloudOf(const std::vector<CORVAPt>& points)
{
    CObjPtCloud cloud;
    for (const CORVAPt& p : points)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    return cloud;
}

// Every point of a small cluster case faces +z.
CORVAPt Up(float x, float y, float z, int tag) { return MakePt(x, y, z, 0.0f, 0.0f, 1.0f, tag); }

struct ClusterCase {
    const char* name;
    std::vector<CORVAPt> points;
    // Expected output points (position and tag) of cylinder sampling with
    // radius 0.5, half-length 1 and minimum dot 0.5, and of smooth sampling
    // with radius 0.9 and the same minimum dot.
    std::vector<CORVAPt> cylinder;
    std::vector<CORVAPt> sphere;
};

void ExpectPoints(const CObjPtCloud& out, const std::vector<CORVAPt>& expected, const std::string& what)
{
    ASSERT_EQ(out.GetNumPoints(), static_cast<int>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const CORVAPt& p = out.m_vPoints[i];
        EXPECT_NEAR(p.x, expected[i].x, 1e-5f) << what << " " << i;
        EXPECT_NEAR(p.y, expected[i].y, 1e-5f) << what << " " << i;
        EXPECT_NEAR(p.z, expected[i].z, 1e-5f) << what << " " << i;
        EXPECT_EQ(p.tag, expected[i].tag) << what << " " << i;
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour) << what << " " << i;
    }
}

TEST(CORVASmootherNoise, ClusteringGroupsAsTabled)
{
    const CORVAPt tilted = MakePt(0.0f, 0.0f, 0.5f, 0.0f, std::sin(1.2f), std::cos(1.2f), 2);
    const ClusterCase cases[] = {
        // Stacked along the normal within the half-length: one point at the
        // tag-weighted middle, tag (1 + 3) / 2.
        {"stacked", {Up(0, 0, 0, 1), Up(0, 0, 0.8f, 3)}, {Up(0, 0, 0.6f, 2)}, {Up(0, 0, 0.4f, 2)}},
        // Side by side beyond both radii: two points.
        {"apart", {Up(0, 0, 0, 1), Up(2, 0, 0, 1)}, {Up(0, 0, 0, 1), Up(2, 0, 0, 1)}, {Up(0, 0, 0, 1), Up(2, 0, 0, 1)}},
        // A normal 69 degrees off the seed's: not absorbed, it seeds itself.
        {"tilted", {Up(0, 0, 0, 1), tilted}, {Up(0, 0, 0, 1), tilted}, {Up(0, 0, 0, 1), tilted}},
        // All tags 0: the weighted mean has no weight; the plain one does.
        {"untagged", {Up(0, 0, 0, 0), Up(0, 0, 0.4f, 0)}, {}, {Up(0, 0, 0.2f, 0)}},
        // Tag mean by integer division, weights of either sign.
        {"division", {Up(0, 0, 0, -1), Up(0, 0, 0.3f, 4)}, {Up(0, 0, 0.4f, 1)}, {Up(0, 0, 0.15f, 1)}},
        // A tag sum of 0 or below appends nothing.
        {"negative", {Up(0, 0, 0, -2), Up(0, 0, 0.3f, 1)}, {}, {Up(0, 0, 0.15f, 0)}},
        // The middle point joins the first group and the later one that
        // finds it, but never seeds: groups {0, 1} and {1, 2}.
        {"absorbed",
         {Up(0, 0, 0, 2), Up(0, 0, 0.7f, 2), Up(0, 0, 1.4f, 2)},
         {Up(0, 0, 0.35f, 2), Up(0, 0, 1.05f, 2)},
         {Up(0, 0, 0.35f, 2), Up(0, 0, 1.05f, 2)}},
    };
    for (const ClusterCase& c : cases) {
        CObjPtCloud in = CloudOf(c.points), cylinder, sphere;
        CORVASmoother smoother;
        EXPECT_EQ(smoother.ClusterCloudPoints(in, 0.5f, 1.0f, 0.5f, cylinder), 0);
        EXPECT_EQ(smoother.SmoothSampleCloud(in, 0.9f, 0.5f, sphere), 0);
        ExpectPoints(cylinder, c.cylinder, std::string(c.name) + " cylinder");
        ExpectPoints(sphere, c.sphere, std::string(c.name) + " sphere");
        // The input is only read.
        EXPECT_TRUE(orvena::test::SameBits(orvena::test::Positions(in), orvena::test::Positions(CloudOf(c.points))));
    }
}

TEST(CORVASmootherNoise, ClusteringAppendsAndWeighsTheNormals)
{
    // Two stacked points with normals tilted either way: the weighted sum
    // leans towards the heavier one and is of unit length.
    const float s = std::sin(0.3f), co = std::cos(0.3f);
    CObjPtCloud in = CloudOf({MakePt(0, 0, 0, s, 0, co, 1), MakePt(0, 0, 0.5f, -s, 0, co, 3)});
    CObjPtCloud out;
    out.AddPoint(MakePt(9, 9, 9, 0, 0, 1, 5));
    CORVASmoother().ClusterCloudPoints(in, 0.5f, 1.0f, 0.5f, out);
    ASSERT_EQ(out.GetNumPoints(), 2);
    EXPECT_EQ(out.m_vPoints[0].x, 9.0f);
    EXPECT_EQ(out.m_vPoints[0].tag, 5);
    const CORVAPt& m = out.m_vPoints[1];
    const float sx = 1.0f * s - 3.0f * s, sz = 4.0f * co, l = std::hypot(sx, sz);
    EXPECT_NEAR(m.nx, sx / l, 1e-6f);
    EXPECT_NEAR(m.ny, 0.0f, 1e-6f);
    EXPECT_NEAR(m.nz, sz / l, 1e-6f);
    float box[6];
    out.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(box[0], 0.0f, 1e-3f);
    EXPECT_NEAR(box[1], 9.0f, 1e-3f);

    // A zero normal sum stays zero; empty groups and weightless ones fail.
    CORVASmoother smoother;
    CORVAPt a = MakePt(0, 0, 0, 0, 0, 1, 1), b = MakePt(1, 0, 0, 0, 0, -1, 1), result = MakePt(7, 7, 7, 1, 0, 0, 7);
    EXPECT_EQ(smoother.MeanPoint({&a, &b}, result), 0);
    EXPECT_EQ(result.nx, 0.0f);
    EXPECT_EQ(result.nz, 0.0f);
    EXPECT_FLOAT_EQ(result.x, 0.5f);
    CORVAPt untouched = MakePt(7, 7, 7, 1, 0, 0, 7);
    EXPECT_EQ(smoother.MeanPoint({}, untouched), -1);
    EXPECT_EQ(smoother.WeightedMeanPoint({}, untouched), -1);
    a.tag = 0;
    b.tag = 0;
    EXPECT_EQ(smoother.WeightedMeanPoint({&a, &b}, untouched), -1);
    EXPECT_EQ(untouched.x, 7.0f);
    EXPECT_EQ(untouched.tag, 7);
}

// A flat noisy patch of n x n points 0.1 apart facing +z, tags 10·i.
CObjPtCloud NoisyPatch(int n)
{
    orvena::test::SeededRandom rnd(7u);
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            cloud.AddPoint(MakePt(0.1f * i, 0.1f * j, rnd.Uniform(-0.02f, 0.02f), 0, 0, 1, 10 * (i * n + j)));
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(CORVASmootherNoise, SmoothingMovesAlongTheInputNormalsWithinTheLimit)
{
    const CObjPtCloud patch = NoisyPatch(12);
    struct Row {
        float limit;
        int iterations;
    } rows[] = {{0.05f, 10}, {0.004f, 10}, {0.05f, 0}};
    for (const Row& row : rows) {
        CObjPtCloud in = patch, out;
        CORVASmoother().SmoothCloudAndNormals(in, 0.25f, row.iterations, row.limit, 0.5f, out);
        ASSERT_EQ(out.GetNumPoints(), in.GetNumPoints());
        float spreadIn = 0.0f, spreadOut = 0.0f;
        for (int i = 0; i < in.GetNumPoints(); ++i) {
            const CORVAPt &a = in.m_vPoints[i], &b = out.m_vPoints[i];
            EXPECT_FLOAT_EQ(a.x, b.x);
            EXPECT_FLOAT_EQ(a.y, b.y);
            EXPECT_LE(std::fabs(a.z - b.z), row.limit * 1.0001f);
            EXPECT_NEAR(b.nz, 1.0f, 1e-6f);
            spreadIn = std::max(spreadIn, std::fabs(a.z));
            spreadOut = std::max(spreadOut, std::fabs(b.z));
        }
        if (row.iterations > 0 && row.limit > 0.01f) {
            EXPECT_LT(spreadOut, 0.5f * spreadIn) << row.limit;
        }
        EXPECT_EQ(out.m_fAvgPointDistance, -1.0f);
        EXPECT_EQ(out.GetCachedCloudGrid(), nullptr);
    }
    // In place gives the same cloud.
    CObjPtCloud in = patch, out, same = patch;
    CORVASmoother().SmoothCloudAndNormals(in, 0.25f, 4, 0.05f, 0.5f, out);
    CORVASmoother().SmoothCloudAndNormals(same, 0.25f, 4, 0.05f, 0.5f, same);
    EXPECT_TRUE(orvena::test::SameBits(orvena::test::Positions(out), orvena::test::Positions(same)));
}

TEST(CORVASmootherNoise, SmoothingRenewsTagsInIndexOrderAndKeepsALonelyPoint)
{
    // Three points in reach of each other, tags 0, 30, 60, and a point with
    // no normal that finds no neighbour under a positive minimum dot.
    CObjPtCloud in = CloudOf({MakePt(0, 0, 0, 0, 0, 1, 0), MakePt(0.1f, 0, 0.01f, 0, 0, 1, 30),
                              MakePt(0.2f, 0, 0, 0, 0, 1, 60), MakePt(0.1f, 0.05f, 0.03f, 0, 0, 0, 77)});
    CObjPtCloud out;
    CORVASmoother().SmoothCloudAndNormals(in, 0.15f, 3, 0.05f, 0.5f, out);
    ASSERT_EQ(out.GetNumPoints(), 4);
    // Point 0 sees 0 and 1: (0 + 30) / 2; point 1 sees the new 15, 30, 60;
    // point 2 sees the new 35 and 60.
    EXPECT_EQ(out.m_vPoints[0].tag, 15);
    EXPECT_EQ(out.m_vPoints[1].tag, 35);
    EXPECT_EQ(out.m_vPoints[2].tag, 47);
    const CORVAPt& lonely = out.m_vPoints[3];
    EXPECT_EQ(lonely.x, 0.1f);
    EXPECT_EQ(lonely.y, 0.05f);
    EXPECT_EQ(lonely.z, 0.03f);
    EXPECT_EQ(lonely.nx, 0.0f);
    EXPECT_EQ(lonely.nz, 0.0f);
    EXPECT_EQ(lonely.tag, 77);
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(CORVASmootherNoise, SkippedStagesCopyTheInputAndSayIgnored)
{
    LogCapture log;
    CObjPtCloud in = NoisyPatch(6), out;
    out.AddPoint(MakePt(5, 5, 5));
    CORVASmoother smoother;
    smoother.m_pMonitor = log.Monitor();
    EXPECT_EQ(smoother.ReduceNoise(in, -1.0f, 0.08f, 0, 0, 0.0f, 0.15f, 0.0f, 3.0f, 0, 0.05f, 0.5f, out), 0);
    EXPECT_TRUE(orvena::test::SameBits(orvena::test::Positions(in), orvena::test::Positions(out)));
    for (const char* line : {"Input cloud: 36 points\n", "Filter Artifacts: ignored\n", "Cylinder Sampling: ignored\n",
                             "Smooth Sampling: ignored\n", "Smoothing: ignored\n", "Reduce Noise: "})
        EXPECT_TRUE(log.Contains(line)) << line << log.Text();
    // Each skip rule on its own: a zero length, iterations below 1 and a
    // limit of 0 skip as a zero radius does.
    struct Row {
        float cylinderRadius, cylinderLength, searchFactor, limit;
        int iterations;
        const char* ignored;
    } rows[] = {{0.05f, 0.0f, 0.0f, 0.05f, 3, "Cylinder Sampling: ignored\n"},
                {0.0f, 0.15f, 3.0f, 0.05f, 0, "Smoothing: ignored\n"},
                {0.0f, 0.15f, 3.0f, 0.0f, 3, "Smoothing: ignored\n"},
                {0.0f, 0.15f, 0.0f, 0.05f, 3, "Smoothing: ignored\n"}};
    for (const Row& row : rows) {
        log.Clear();
        CObjPtCloud result;
        smoother.ReduceNoise(in, -1.0f, 0.08f, 0, 0, row.cylinderRadius, row.cylinderLength, 0.0f, row.searchFactor,
                             row.iterations, row.limit, 0.5f, result);
        EXPECT_TRUE(log.Contains(row.ignored)) << row.ignored << log.Text();
    }
}

TEST(CORVASmootherNoise, ACloudTooSparseForTheRoughMeshFailsAndLeavesTheOutput)
{
    LogCapture log;
    CORVASmoother smoother;
    smoother.m_pMonitor = log.Monitor();
    log.Monitor()->m_bLogging = false;
    CObjPtCloud in = CloudOf({MakePt(0, 0, 0, 0, 0, 1, 1), MakePt(5, 0, 0, 0, 0, 1, 1)}), out;
    out.AddPoint(MakePt(1, 2, 3));
    EXPECT_EQ(smoother.ReduceNoise(in, 0.2f, 0.08f, 0, 0, 0.05f, 0.15f, 1.0f, 3.0f, 10, 0.05f, 0.5f, out), -1);
    ASSERT_EQ(out.GetNumPoints(), 1);
    EXPECT_EQ(out.m_vPoints[0].y, 2.0f);
    EXPECT_TRUE(log.Monitor()->m_bLogging);
    EXPECT_FALSE(log.Contains("Cylinder Sampling"));
    EXPECT_EQ(smoother.FilterArtifacts(in, 0.2f, 0.08f, 0, 0, out), -1);
    EXPECT_EQ(out.GetNumPoints(), 1);
}

TEST(CORVASmootherNoise, ArtifactFilterDropsStraysAndSetsNormalsAndConfidenceUnlessKept)
{
    CObjPtCloud scan = MakeScanSphere();
    // Tags and normals the filter may replace.
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i) {
        CORVAPt& p = scan.m_vPoints[i];
        p.tag = static_cast<int32_t>(i % 7);
        p.nx += 0.3f;
    }
    const int layers = 2 * ScanSphere::LayerPoints;
    struct Row {
        int32_t keepConfidence, keepNormals;
    } rows[] = {{0, 0}, {1, 1}};
    for (const Row& row : rows) {
        CObjPtCloud in = scan, out;
        ASSERT_EQ(CORVASmoother().FilterArtifacts(in, 0.2f, 0.08f, row.keepConfidence, row.keepNormals, out), 0);
        EXPECT_GE(out.GetNumPoints(), layers * 99 / 100);
        EXPECT_LE(out.GetNumPoints(), layers);
        int k = 0;
        for (const CORVAPt& p : out.m_vPoints) {
            EXPECT_LT(RadiusOf(p), ScanSphere::Radius + ScanSphere::StrayOffset);
            // The kept points are copies in input order.
            while (k < in.GetNumPoints() && (in.m_vPoints[k].x != p.x || in.m_vPoints[k].y != p.y))
                ++k;
            ASSERT_LT(k, in.GetNumPoints());
            const CORVAPt& source = in.m_vPoints[k];
            EXPECT_EQ(p.tag, row.keepConfidence ? source.tag : 1000);
            if (row.keepNormals) {
                EXPECT_EQ(p.nx, source.nx);
            } else {
                // A rough-mesh triangle normal: unit length, nearly radial.
                EXPECT_NEAR(std::hypot(p.nx, p.ny, p.nz), 1.0f, 1e-4f);
                EXPECT_GT(std::fabs(p.nx * p.x + p.ny * p.y + p.nz * p.z) / RadiusOf(p), 0.9f);
            }
        }
    }
}

TEST(CORVASmootherNoise, ReductionDropsStraysAndMergesTheDoubledLayer)
{
    LogCapture log;
    CObjPtCloud scan = MakeScanSphere(), out;
    CORVASmoother smoother;
    smoother.m_pMonitor = log.Monitor();
    const float minDot = 0.5f;
    ASSERT_EQ(smoother.ReduceNoise(scan, 0.2f, 0.08f, 0, 0, 0.05f, 0.15f, 1.0f, 3.0f, 10, 0.05f, minDot, out), 0);
    // One layer: about as many points as one of the two, all between them.
    EXPECT_LE(out.GetNumPoints(), ScanSphere::LayerPoints * 11 / 10);
    EXPECT_GE(out.GetNumPoints(), ScanSphere::LayerPoints / 5);
    const float middle = ScanSphere::Radius + 0.5f * ScanSphere::LayerGap;
    for (const CORVAPt& p : out.m_vPoints) {
        EXPECT_LT(std::fabs(RadiusOf(p) - middle), 0.3f * ScanSphere::LayerGap);
        EXPECT_NEAR(std::hypot(p.nx, p.ny, p.nz), 1.0f, 1e-4f);
    }
    for (const char* line : {"Input cloud: 12040 points\n", "Rough mesh: ", "Distance Filter: ", "Filter Artifacts: ",
                             "Cylinder Sampling: ", "Smooth Sampling: ", "Smoothing: ", "Reduce Noise: "})
        EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_TRUE(log.Contains(StrPrintf("Smoothing: %d points\n", out.GetNumPoints()))) << log.Text();
}

}   // namespace
