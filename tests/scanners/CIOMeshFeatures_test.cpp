#include "scanners/intraoral/CIOMeshFeatures.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "support/IntraoralScans.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::IntraoralScanPair;
using orvena::test::LogCapture;

constexpr int kConvex = 1, kConcave = 0;

CORVAScanTransform Rotation(float ax, float ay, float az, float deg, float tx, float ty, float tz)
{
    const float n = std::sqrt(ax * ax + ay * ay + az * az);
    const float axis[3] = {ax / n, ay / n, az / n}, t[3] = {tx, ty, tz};
    return CORVAScanTransform::FromAxisAngle(axis, deg, t);
}

// A hand-made feature set: points with types, normals +z and directions +x,
// patterns built.
struct FeaturePoint {
    float x, y, z;
    int type;
};

void Fill(CIOMeshFeatures& f, const std::vector<FeaturePoint>& points)
{
    f.m_FeaturePts.Clear();
    f.m_Directions.clear();
    f.m_Curvatures.clear();
    f.m_Patterns.clear();
    for (const FeaturePoint& p : points) {
        const float pos[3] = {p.x, p.y, p.z}, n[3] = {0, 0, 1};
        f.m_FeaturePts.AddPoint(CORVAPt::At(pos, p.type, n));
        f.m_Directions.insert(f.m_Directions.end(), {1.0f, 0.0f, 0.0f});
        f.m_Curvatures.push_back(p.type == kConvex ? 2.0f : -2.0f);
    }
    f.m_FeaturePts.ComputeBoundingBox();
    f.BuildPatterns();
}

// The set moved: points, normals and directions.
void Move(CIOMeshFeatures& f, const CORVAScanTransform& m)
{
    for (size_t i = 0; i < f.m_Directions.size(); i += 3)
        m.ApplyToNormal(&f.m_Directions[i], &f.m_Directions[i]);
    m.Apply(f.m_FeaturePts);
    f.m_FeaturePts.m_fAvgPointDistance = -1.0f;
    f.m_Patterns.clear();
    f.BuildPatterns();
}

// A convex centre with seven concave points round it at 1.9 (irregular
// angles), so that only the centre has five points within 2.0.
std::vector<FeaturePoint> Star(float cx)
{
    std::vector<FeaturePoint> points{{cx, 0.0f, 0.0f, kConvex}};
    for (float deg : {0.0f, 47.0f, 101.0f, 160.0f, 205.0f, 262.0f, 311.0f}) {
        const float a = deg * 3.14159265f / 180.0f;
        points.push_back({cx + 1.9f * std::cos(a), 1.9f * std::sin(a), 0.1f * std::sin(3 * a), kConcave});
    }
    return points;
}

float MaxDifference(const CORVAScanTransform& a, const float* R, const float* t)
{
    float worst = 0.0f;
    for (int k = 0; k < 9; ++k)
        worst = std::max(worst, std::fabs(a.R[k] - R[k]));
    for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::fabs(a.t[k] - t[k]) / 10.0f);
    return worst;
}

// ---- the two partial scans --------------------------------------------------------

class CIOMeshFeaturesScans : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pair = std::make_unique<IntraoralScanPair>(orvena::test::MakeIntraoralScans());
        destination = std::make_unique<CIOMeshFeatures>();
        ASSERT_EQ(destination->ComputeFeatures(pair->first, CIOMeshFeatures::kFeatureSpacing,
                                               CIOMeshFeatures::kConvexThreshold, CIOMeshFeatures::kConcaveThreshold),
                  0);
        destination->BuildPatterns();
        unmoved = std::make_unique<IntraoralScanPair>(*pair);
    }
    static void TearDownTestSuite()
    {
        destination.reset();
        pair.reset();
        unmoved.reset();
    }
    // Every test moves the second scan from where the pair was made, whatever
    // ran before it: motions compose, so a shared pose would make each test's
    // case depend on the order of the tests.
    void SetUp() override { *pair = *unmoved; }
    static std::unique_ptr<IntraoralScanPair> pair;
    static std::unique_ptr<IntraoralScanPair> unmoved;
    static std::unique_ptr<CIOMeshFeatures> destination;
};
std::unique_ptr<IntraoralScanPair> CIOMeshFeaturesScans::pair;
std::unique_ptr<IntraoralScanPair> CIOMeshFeaturesScans::unmoved;
std::unique_ptr<CIOMeshFeatures> CIOMeshFeaturesScans::destination;

// Feature points of each type that lie on the shared part of the arch: within
// 0.5 of one of the mesh's vertices there.
std::array<int, 2> SharedFeatures(const CIOMeshFeatures& features, const CObjTriMesh& mesh,
                                  const std::vector<int>& shared)
{
    CObjPtCloud part;
    for (int v : shared)
        part.AddPoint(mesh.m_vPoints[static_cast<size_t>(v)]);
    part.ComputeBoundingBox();
    const CORVACloudGrid* grid = part.GetCloudGrid(1.0f);
    std::array<int, 2> count{0, 0};
    for (const CORVAPt& p : features.m_FeaturePts.m_vPoints)
        if (grid->FindNearestPoint(p.x, p.y, p.z, 0.5f))
            ++count[static_cast<size_t>(p.tag == kConvex)];
    return count;
}

TEST_F(CIOMeshFeaturesScans, FeaturePointsOfBothTypesInTheSharedPartOfEachScan)
{
    // The crowns of the shared front teeth carry cusps and fissures that the
    // feature search finds in each scan at the thresholds ±1.5.
    CIOMeshFeatures source;
    ASSERT_EQ(source.ComputeFeatures(pair->second, 0.3f, 1.5f, -1.5f), 0);
    const std::array<int, 2> first = SharedFeatures(*destination, pair->first, pair->firstOverlap);
    const std::array<int, 2> second = SharedFeatures(source, pair->second, pair->secondOverlap);
    for (const std::array<int, 2>& count : {first, second}) {
        EXPECT_GT(count[0], 20);   // concave
        EXPECT_GT(count[1], 20);   // convex
    }
    EXPECT_GT(source.m_SamplePts.GetNumPoints(), 100);
    EXPECT_EQ(destination->m_Patterns.size(), destination->m_FeaturePts.m_vPoints.size());
}

TEST_F(CIOMeshFeaturesScans, PlacesTheMovedScanWithinTheToleranceOnFiveMotions)
{
    for (uint32_t seed : {11u, 12u, 13u, 14u, 15u}) {
        SCOPED_TRACE(seed);
        orvena::test::MoveSecondScanRandomly(*pair, seed);
        CIOMeshFeatures source;
        ASSERT_EQ(source.ComputeFeatures(pair->second, 0.3f, 1.5f, -1.5f), 0);
        source.BuildPatterns();
        float R[9], t[3];
        ASSERT_EQ(destination->MatchFeatures(pair->second, source, R, t), 0);
        EXPECT_LT(orvena::test::OverlapAlignmentError(*pair, R, t), 0.05f);
        // Coverage marks the source vertices that the destination reaches.
        int covered = 0;
        for (const CORVAPt& p : pair->second.m_vPoints)
            covered += p.tag == 1;
        EXPECT_GT(covered, static_cast<int>(pair->secondOverlap.size()) / 2);
    }
}

TEST_F(CIOMeshFeaturesScans, PlacesWithinTheToleranceOrRefusesOverATableOfPoses)
{
    // Motions of up to 30° and 15 mm per axis from where the pair was made,
    // one each, and one pose reached by four motions in turn. Where the 40
    // drawn patterns hold too few true counterparts a false pairing wins,
    // and the fit then leaves the scans tens of millimetres off: that must
    // come back as a failure, never as a placement.
    std::vector<std::vector<uint32_t>> poses{{21u, 11u, 12u, 13u}};
    for (uint32_t seed = 2000u; seed < 2030u; ++seed)
        poses.push_back({seed});
    int placed = 0;
    for (const std::vector<uint32_t>& seeds : poses) {
        SCOPED_TRACE(::testing::PrintToString(seeds));
        *pair = *unmoved;
        // The four motions in turn are of the default size (30°, 10 mm).
        const float maxShift = seeds.size() > 1 ? 10.0f : 15.0f;
        for (uint32_t seed : seeds)
            orvena::test::MoveSecondScanRandomly(*pair, seed, 30.0f, maxShift);
        CIOMeshFeatures source;
        ASSERT_EQ(source.ComputeFeatures(pair->second, 0.3f, 1.5f, -1.5f), 0);
        source.BuildPatterns();
        float R[9], t[3];
        const int result = destination->MatchFeatures(pair->second, source, R, t);
        if (result == 0) {
            EXPECT_LT(orvena::test::OverlapAlignmentError(*pair, R, t), 0.05f);
            ++placed;
        } else {
            EXPECT_EQ(result, CIOMeshFeatures::kFailed);
        }
    }
    // Refusing is for the false pairings only.
    EXPECT_GE(placed, 27);
}

// The mesh smoothed as the merge tool smooths a scan for its features (two
// Laplacian steps), and its features with their patterns.
void SmoothedFeatures(CObjTriMesh& mesh, CObjTriMesh& smoothed, CIOMeshFeatures& features)
{
    CORVASmoother().SmoothMeshLaplacian(mesh, smoothed, 2);
    smoothed.ComputeBoundingBox();
    ASSERT_EQ(features.ComputeFeatures(smoothed, 0.3f, 1.5f, -1.5f), 0);
    features.BuildPatterns();
}

TEST_F(CIOMeshFeaturesScans, PlacesSmoothedScansWithinTheTolerance)
{
    // On smoothed scans the best fit needs more of its runs to slide the
    // last tenths of a millimetre along the teeth: these poses ended up to
    // 0.45 mm off when it stopped at twelve.
    CObjTriMesh smoothedFirst;
    CIOMeshFeatures placed;
    ASSERT_NO_FATAL_FAILURE(SmoothedFeatures(pair->first, smoothedFirst, placed));
    for (uint32_t seed : {3008u, 3101u, 3141u, 3145u}) {
        SCOPED_TRACE(seed);
        *pair = *unmoved;
        orvena::test::MoveSecondScanRandomly(*pair, seed, 30.0f, 15.0f);
        CObjTriMesh scan;
        CIOMeshFeatures source;
        ASSERT_NO_FATAL_FAILURE(SmoothedFeatures(pair->second, scan, source));
        float R[9], t[3];
        ASSERT_EQ(placed.MatchFeatures(scan, source, R, t), 0);
        EXPECT_LT(orvena::test::OverlapAlignmentError(*pair, R, t), 0.05f);
    }
}

TEST_F(CIOMeshFeaturesScans, SameResultOnOneAndSixteenThreads)
{
    orvena::test::MoveSecondScanRandomly(*pair, 21u);
    CIOMeshFeatures source;
    source.ComputeFeatures(pair->second, 0.3f, 1.5f, -1.5f);
    source.BuildPatterns();
    const int threads = omp_get_max_threads();
    std::array<std::array<float, 12>, 2> results{};
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(run == 0 ? 1 : 16);
        float* r = results[static_cast<size_t>(run)].data();
        EXPECT_EQ(destination->MatchFeatures(pair->second, source, r, r + 9), 0);
    }
    omp_set_num_threads(threads);
    EXPECT_EQ(results[0], results[1]);
}

// ---- hand-made patterns ------------------------------------------------------------

TEST(CIOMeshFeatures, FindsAReversedPatternAlsoAsTheFirstDestinationPattern)
{
    // The destination's only convex pattern is pattern 0; the source is the
    // same star moved, with every direction reversed, so only the reversed
    // pairing lays it on.
    CIOMeshFeatures destination, source;
    Fill(destination, Star(0.0f));
    Fill(source, Star(0.0f));
    for (float& d : source.m_Directions)
        d = -d;
    const CORVAScanTransform motion = Rotation(1, 2, 3, 40, 5, -3, 2);
    Move(source, motion);

    float error = 0.0f;
    std::vector<CORVAPt*> all;
    source.m_FeaturePts.GetPointPointers(all);
    EXPECT_EQ(destination.EvaluatePatternPair(source, all, 0, CIOMeshFeatures::Reversed(0), error), 8);
    EXPECT_LT(destination.EvaluatePatternPair(source, all, 0, 0, error), 8);

    CObjTriMesh noMesh;
    float R[9], t[3];
    ASSERT_EQ(destination.MatchFeatures(noMesh, source, R, t), 0);
    EXPECT_LT(MaxDifference(motion.Inverse(), R, t), 1e-4f);
}

TEST(CIOMeshFeatures, ReturnsFailureWithoutCandidatePairs)
{
    const CORVAScanTransform motion = Rotation(0, 1, 0, 20, 1, 2, 3);
    struct Case {
        const char* name;
        std::vector<FeaturePoint> source, destination;
    };
    std::vector<FeaturePoint> convexOnly = Star(0.0f), concaveOnly = Star(0.0f), sparse;
    for (FeaturePoint& p : convexOnly)
        p.type = kConvex;
    for (FeaturePoint& p : concaveOnly)
        p.type = kConcave;
    for (int i = 0; i < 10; ++i)
        sparse.push_back({3.0f * i, 0.0f, 0.0f, kConvex});
    const Case cases[] = {
        {"empty source", {}, Star(0.0f)},
        {"empty destination", Star(0.0f), {}},
        {"no pattern of the source's type", convexOnly, concaveOnly},
        {"no source pattern of five points", sparse, sparse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIOMeshFeatures destination, source;
        Fill(destination, c.destination);
        Fill(source, c.source);
        Move(source, motion);
        CObjTriMesh noMesh;
        float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {0, 0, 0};
        EXPECT_EQ(destination.MatchFeatures(noMesh, source, R, t), CIOMeshFeatures::kFailed);
    }
}

TEST(CIOMeshFeatures, PairsOnlyPatternsOfOneType)
{
    // One convex source pattern against three convex and seven concave
    // destination patterns: three pairs pass.
    LogCapture log;
    CIOMeshFeatures destination, source;
    destination.m_pMonitor = log.Monitor();
    std::vector<FeaturePoint> points = Star(0.0f);
    points.push_back({10.0f, 0.0f, 0.0f, kConvex});
    points.push_back({-10.0f, 0.0f, 0.0f, kConvex});
    Fill(destination, points);
    Fill(source, Star(0.0f));
    float R[9], t[3];
    CObjTriMesh noMesh;
    destination.MatchFeatures(noMesh, source, R, t);
    EXPECT_TRUE(log.Contains("0 curvs exluded, 3 passed\n")) << log.Text();
    EXPECT_TRUE(log.Contains(": 8 points around center 0, center type = convex, avg curv = -1.50\n")) << log.Text();
}

TEST(CIOMeshFeatures, DrawsFortyPatternsOrAllOfFewer)
{
    for (int count : {12, 60}) {
        SCOPED_TRACE(count);
        std::vector<FeaturePoint> cluster;
        for (int i = 0; i < count; ++i) {
            const float a = 2.399963f * i, r = 0.25f * std::sqrt(static_cast<float>(i));
            cluster.push_back({r * std::cos(a), r * std::sin(a), 0.05f * (i % 3), i % 2});
        }
        CIOMeshFeatures destination, source;
        Fill(destination, cluster);
        Fill(source, cluster);
        float R[9], t[3];
        CObjTriMesh noMesh;
        ASSERT_EQ(destination.MatchFeatures(noMesh, source, R, t), 0);
        EXPECT_EQ(source.m_DisplayPts.GetNumPoints(), std::min(count, 40));
    }
}

TEST(CIOMeshFeatures, MergesIntoAnEmptySetAndAddsNothingTwice)
{
    CIOMeshFeatures source, destination;
    std::vector<FeaturePoint> points = Star(0.0f);
    for (const FeaturePoint& p : Star(6.0f))
        points.push_back(p);
    Fill(source, points);
    for (int i = 0; i < 30; ++i) {
        const float p[3] = {0.8f * (i % 6), 0.8f * (i / 6), 0.0f}, n[3] = {0, 0, 1};
        source.m_SamplePts.AddPoint(CORVAPt::At(p, 0, n));
    }
    source.m_SamplePts.ComputeBoundingBox();

    destination.MergeFeatures(source);
    ASSERT_EQ(destination.m_FeaturePts.GetNumPoints(), 16);
    ASSERT_EQ(destination.m_Patterns.size(), 16u);
    EXPECT_EQ(destination.m_SamplePts.GetNumPoints(), 30);
    for (size_t i = 0; i < destination.m_Patterns.size(); ++i)
        EXPECT_EQ(destination.m_Patterns[i].m_pCenter, &destination.m_FeaturePts.m_vPoints[i]);

    for (int twice = 0; twice < 2; ++twice) {
        destination.MergeFeatures(source);
        EXPECT_EQ(destination.m_FeaturePts.GetNumPoints(), 16);
        EXPECT_EQ(destination.m_Patterns.size(), 16u);
        EXPECT_EQ(destination.m_SamplePts.GetNumPoints(), 30);
    }

    // A moved copy is new everywhere: points, patterns (with the moved
    // frames) and samples are appended, the centres renewed.
    CIOMeshFeatures moved;
    Fill(moved, points);
    moved.m_SamplePts = source.m_SamplePts;
    const CORVAScanTransform shift = Rotation(0, 0, 1, 90, 0, 0, 5);
    moved.Transform(shift.R, shift.t);
    destination.MergeFeatures(moved);
    ASSERT_EQ(destination.m_FeaturePts.GetNumPoints(), 32);
    ASSERT_EQ(destination.m_Patterns.size(), 32u);
    EXPECT_EQ(destination.m_SamplePts.GetNumPoints(), 60);
    EXPECT_NEAR(destination.m_Patterns[20].m_Direction[1], 1.0f, 1e-6f);
    for (size_t i = 0; i < destination.m_Patterns.size(); ++i)
        EXPECT_EQ(destination.m_Patterns[i].m_pCenter, &destination.m_FeaturePts.m_vPoints[i]);
}

TEST(CIOMeshFeatures, EvaluationReportsEachDrawnPoint)
{
    // An aligned star: the centre finds itself and all eight points under
    // the stored pairing; the ring points are too small as patterns; a
    // source point far off has no neighbour.
    LogCapture log;
    CIOMeshFeatures destination, source;
    destination.m_pMonitor = log.Monitor();
    Fill(destination, Star(0.0f));
    std::vector<FeaturePoint> points = Star(0.0f);
    points.push_back({30.0f, 0.0f, 0.0f, kConvex});
    Fill(source, points);
    destination.EvaluateAlignment(source);
    EXPECT_TRUE(log.Contains("\nEVALUATION:\nrad = 0.300000\n"));
    EXPECT_TRUE(
        log.Contains(": srcPt=0, dstPt=0, type = convex, curv = 2.000/2.000\n  max: 8 of 8, 8 of 9\n"
                     "  +/+: 8 of 8, 8 of 9\n"))
        << log.Text();
    EXPECT_TRUE(log.Contains("  +/-: 1 of 8, 1 of 9\n\n"));
    EXPECT_TRUE(log.Contains("type = concav, curv = -2.000/-2.000\n  too less src neighbors\n"));
    EXPECT_TRUE(log.Contains(": srcPt=8: no neighbor\n\n"));
}

TEST(CIOMeshFeatures, ComputeFeaturesOfAnEmptyMeshLeavesEverythingEmpty)
{
    CIOMeshFeatures f;
    Fill(f, Star(0.0f));
    CObjTriMesh empty;
    EXPECT_EQ(f.ComputeFeatures(empty, 0.3f, 1.5f, -1.5f), CIOMeshFeatures::kFailed);
    EXPECT_EQ(f.m_FeaturePts.GetNumPoints(), 0);
    EXPECT_TRUE(f.m_Patterns.empty());
    EXPECT_TRUE(f.m_Directions.empty());
}

TEST(CIOMeshFeatures, TransformMovesCloudsAndTurnsPatterns)
{
    CIOMeshFeatures f;
    Fill(f, Star(0.0f));
    const CORVAScanTransform m = Rotation(0, 0, 1, 90, 1, 2, 3);
    f.Transform(m.R, m.t);
    EXPECT_NEAR(f.m_FeaturePts.m_vPoints[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(f.m_FeaturePts.m_vPoints[0].z, 3.0f, 1e-6f);
    EXPECT_NEAR(f.m_Patterns[0].m_Direction[1], 1.0f, 1e-6f);
    EXPECT_NEAR(f.m_Patterns[0].m_Normal[2], 1.0f, 1e-6f);
    f.TransformByTrafo(m.Inverse().ToTrafo());
    EXPECT_NEAR(f.m_FeaturePts.m_vPoints[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(f.m_Patterns[0].m_Direction[0], 1.0f, 1e-5f);
}

}   // namespace
