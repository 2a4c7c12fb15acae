#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "fitting/CFeatureCore.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "platform/testing/TestDoubles.h"
#include "support/EdgeAnalysisClouds.h"

namespace {

namespace fs = std::filesystem;
using orvena::test::EdgeCloud;
using Point = std::array<double, 3>;

// A kernel with the cloud loaded and the section state reset, as the section
// dialogs prepare it.
struct SectionKernel {
    CFeatureCore core;

    explicit SectionKernel(const EdgeCloud& cloud)
    {
        EXPECT_EQ(core.InitEdgeAnalysis(), 0);
        core.ResetSectionState();
        EXPECT_EQ(core.LoadEdgeAnalysisPoints(cloud.Count(), cloud.x.data(), cloud.y.data(), cloud.z.data()), 0);
    }
    ~SectionKernel()
    {
        core.FreeEdgeAnalysis();
        core.ClearSectionLists();
    }
    void SetGuide(const std::vector<std::array<float, 3>>& guide)
    {
        std::vector<std::array<float, 3>> copy = guide;
        std::vector<float*> points;
        for (auto& p : copy)
            points.push_back(p.data());
        core.SetGuidePolyline(points.data(), static_cast<int>(points.size()));
        core.MeasureDistanceToGuide();
    }
    Point Sample(int i) const
    {
        double p[3] = {}, d[3] = {};
        core.GetSample(i, p, d);
        return {p[0], p[1], p[2]};
    }
    Point SampleDirection(int i) const
    {
        double p[3] = {}, d[3] = {};
        core.GetSample(i, p, d);
        return {d[0], d[1], d[2]};
    }
};

EdgeCloud OnePoint(double x, double y, double z)
{
    EdgeCloud c;
    c.Add(x, y, z);
    return c;
}

double Dist(const Point& a, const Point& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(FeatureGuide, SamplesDivideTheGuideIntoEqualPartsAndKeepTheirSegmentsDirection)
{
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> guide;
        int count;
        std::vector<Point> positions;
        std::vector<Point> directions;
    };
    const std::vector<Case> cases = {
        {"straight guide of length 11, ten samples",
         {{0, 0, 0}, {11, 0, 0}},
         10,
         {{1, 0, 0},
          {2, 0, 0},
          {3, 0, 0},
          {4, 0, 0},
          {5, 0, 0},
          {6, 0, 0},
          {7, 0, 0},
          {8, 0, 0},
          {9, 0, 0},
          {10, 0, 0}},
         std::vector<Point>(10, Point{1, 0, 0})},
        {"a sample on an inner vertex belongs to the segment ending there",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}},
         1,
         {{4, 0, 0}},
         {{1, 0, 0}}},
        {"samples on both legs of a bend",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}},
         3,
         {{2, 0, 0}, {4, 0, 0}, {4, 2, 0}},
         {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"no samples", {{0, 0, 0}, {11, 0, 0}}, 0, {}, {}},
        {"a guide of one point has nothing to sample", {{1, 2, 3}}, 4, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionKernel k(OnePoint(0, 0, 0));
        k.SetGuide(c.guide);
        k.core.SampleGuidePolyline(c.count);
        ASSERT_EQ(k.core.GetSampleCount(), static_cast<int>(c.positions.size()));
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_LT(Dist(k.Sample(static_cast<int>(i) + 1), c.positions[i]), 1e-5) << "sample " << i + 1;
            EXPECT_LT(Dist(k.SampleDirection(static_cast<int>(i) + 1), c.directions[i]), 1e-6) << "sample " << i + 1;
        }
    }
}

TEST(FeatureGuide, ResamplingReplacesTheSamplesAndANewGuideTheOldOne)
{
    SectionKernel k(OnePoint(0, 0, 0));
    k.SetGuide({{0, 0, 0}, {11, 0, 0}});
    k.core.SampleGuidePolyline(10);
    k.core.SampleGuidePolyline(4);
    ASSERT_EQ(k.core.GetSampleCount(), 4);
    EXPECT_LT(Dist(k.Sample(1), {2.2, 0, 0}), 1e-5);
    k.SetGuide({{0, 0, 0}, {0, 0, 5}});
    k.core.SampleGuidePolyline(4);
    ASSERT_EQ(k.core.GetSampleCount(), 4);
    EXPECT_LT(Dist(k.Sample(4), {0, 0, 4}), 1e-5);
    EXPECT_EQ(CFeatureCore::GetPolylineCount(k.core.m_pGuide), 1);
    EXPECT_EQ(CFeatureCore::GetPolylinePointCount(k.core.m_pGuide, 1), 2);
}

TEST(FeatureGuide, DistancesToTheGuideAndTheLimitFromAPercentage)
{
    EdgeCloud cloud;
    cloud.Add(5, 3, 0);    // beside the middle of the first segment
    cloud.Add(13, 0, 0);   // beyond the end
    cloud.Add(-4, 3, 0);   // before the start
    cloud.Add(10, 2, 0);   // beside the second segment
    cloud.Add(10, 0, 0);   // on the inner vertex
    SectionKernel k(cloud);
    k.SetGuide({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    const double expected[] = {3.0, 3.0, 5.0, 0.0, 0.0};
    for (int i = 0; i < cloud.Count(); ++i)
        EXPECT_NEAR(k.core.GetPointGuideDistance(i), expected[i], 1e-6) << "point " << i;

    const struct {
        int percent;
        double limit;
    } limits[] = {{100, 5.0}, {0, 0.0}, {10, 0.5}, {50, 2.5}};
    for (const auto& l : limits) {
        k.core.SetDistanceLimitPercent(l.percent);
        EXPECT_NEAR(k.core.GetDistanceLimit(), l.limit, 1e-6) << l.percent << " %";
    }

    // A guide of one point measures from that point.
    k.SetGuide({{5, 0, 0}});
    EXPECT_NEAR(k.core.GetPointGuideDistance(0), 3.0, 1e-6);
    EXPECT_NEAR(k.core.GetPointGuideDistance(1), 8.0, 1e-6);
}

TEST(FeatureGuide, ClearingTheListsFreesEverythingAndAResetForgetsIt)
{
    SectionKernel k(OnePoint(0, 0, 0));
    k.SetGuide({{0, 0, 0}, {11, 0, 0}});
    k.core.SampleGuidePolyline(3);
    k.core.ClearSectionLists();
    EXPECT_EQ(k.core.m_pGuide, nullptr);
    EXPECT_EQ(k.core.m_pSamples, nullptr);
    EXPECT_EQ(k.core.GetSampleCount(), 0);
    // Sampling without a guide gives an empty sample polyline.
    k.core.SampleGuidePolyline(3);
    EXPECT_EQ(k.core.GetSampleCount(), 0);
    EXPECT_EQ(CFeatureCore::GetPolylineCount(k.core.m_pSamples), 1);
}

// One guide sample at x = 5 (the guide runs along x from 0 to 10).
struct SliceFixture : SectionKernel {
    explicit SliceFixture(const EdgeCloud& cloud, int percent, float nu) : SectionKernel(cloud)
    {
        SetGuide({{0, 0, 0}, {10, 0, 0}});
        core.SampleGuidePolyline(1);
        core.SetDistanceLimitPercent(percent);
        core.SetEdgeAnalysisRadius(2.0 * nu, 0.0);
        EXPECT_EQ(core.BuildPointGrid(2), 0);
        core.m_pSections = core.BuildSections(nu);
    }
    std::vector<Point> SectionPoints(int section) const
    {
        std::vector<Point> out;
        const int n = CFeatureCore::GetPolylinePointCount(core.m_pSections, section);
        for (int m = 1; m <= n; ++m) {
            double rec[CFeatureCore::RecordSize];
            CFeatureCore::GetPolylinePoint(core.m_pSections, section, m, rec);
            out.push_back({rec[0], rec[1], rec[2]});
        }
        return out;
    }
};

TEST(FeatureSections, APointOnThePlaneIsTakenItselfAndPairsAcrossItGiveCrossings)
{
    EdgeCloud cloud;
    cloud.Add(5, 1, 0);      // on the plane
    cloud.Add(4.9, 2, 0);    // behind it ...
    cloud.Add(5.2, 2, 0);    // ... and its partner in front
    cloud.Add(4.95, 3, 1);   // a second pair
    cloud.Add(5.05, 3, 1);
    cloud.Add(5.1, 9, 0);   // beyond the distance limit
    cloud.Add(4.9, 9, 0.2);
    SliceFixture f(cloud, 50, 0.5f);   // limit 0.5 x largest distance (9.0)
    ASSERT_EQ(CFeatureCore::GetPolylineCount(f.core.m_pSections), 1);
    const std::vector<Point> pts = f.SectionPoints(1);
    const std::vector<Point> expected = {{5, 1, 0}, {5, 2, 0}, {5, 3, 1}};
    ASSERT_EQ(pts.size(), expected.size());
    for (std::size_t i = 0; i < pts.size(); ++i)
        EXPECT_LT(Dist(pts[i], expected[i]), 1e-5) << "point " << i + 1;
    // The point nearest to the sample is the section's start.
    double rec[CFeatureCore::RecordSize];
    CFeatureCore::GetPolylinePoint(f.core.m_pSections, 1, 1, rec);
    EXPECT_EQ(rec[7], -1.0);
    EXPECT_EQ(rec[6], 1.0);
    EXPECT_NEAR(rec[3], 1.0, 1e-6);   // m = E for a point on the plane
    CFeatureCore::GetPolylinePoint(f.core.m_pSections, 1, 2, rec);
    EXPECT_EQ(rec[7], 1.0);
    // Crossing (5, 2, 0), partner (5.2, 2, 0): m = (E + F) / 2.
    EXPECT_NEAR(rec[3], (4.0 + (0.04 + 4.0)) / 2.0, 1e-5);
    // Tags: the taken partners are marked, the far points are out.
    EXPECT_EQ(f.core.GetPoint(0)->tag, 0);
    EXPECT_EQ(f.core.GetPoint(2)->tag, -2);
    EXPECT_EQ(f.core.GetPoint(4)->tag, -2);
    EXPECT_EQ(f.core.GetPoint(5)->tag, 0);
    EXPECT_EQ(f.core.GetPoint(6)->tag, 0);
}

TEST(FeatureSections, ARebuildClearsTheTagsAndReplacesTheSections)
{
    EdgeCloud cloud;
    cloud.Add(4.9, 2, 0);
    cloud.Add(5.2, 2, 0);
    SliceFixture f(cloud, 100, 0.5f);
    EXPECT_EQ(f.SectionPoints(1).size(), 1u);
    f.core.m_pSections = f.core.BuildSections(0.5f);
    ASSERT_EQ(CFeatureCore::GetPolylineCount(f.core.m_pSections), 1);
    EXPECT_EQ(f.SectionPoints(1).size(), 1u);
}

// The rounded box's edge runs along x at y = 20, z = 15; the guide is picked
// on the rounding, halfway round it.
struct RoundedEdge {
    orvena::test::RoundedBox box;
    EdgeCloud cloud;
    std::vector<std::array<float, 3>> guide;

    // With `region` only the points near the edge (y > 10, z > 5, the two
    // flanks and the rounding): an open profile, as a scan of the edge gives.
    explicit RoundedEdge(double noise = 0.0, double spacing = 0.25, bool region = false)
    {
        box.noise = noise;
        box.spacing = spacing;
        cloud = orvena::test::RoundedBoxSurface(box);
        if (region) {
            EdgeCloud near;
            for (int i = 0; i < cloud.Count(); ++i)
                if (cloud.y[static_cast<std::size_t>(i)] > 10.0f && cloud.z[static_cast<std::size_t>(i)] > 5.0f)
                    near.Add(cloud.x[static_cast<std::size_t>(i)], cloud.y[static_cast<std::size_t>(i)],
                             cloud.z[static_cast<std::size_t>(i)]);
            cloud = near;
        }
        const double r = box.radius, h = r * std::sqrt(0.5);
        const float y = static_cast<float>(box.size[1] - r + h), z = static_cast<float>(box.size[2] - r + h);
        guide = {{3.0f, y, z}, {15.0f, y, z}, {27.0f, y, z}};
    }
};

TEST(FeatureTheoreticalEdge, TheEdgeLiesOnTheFlanksIntersectionAndTheFlankPointsOnTheFlanks)
{
    // No data folder: the run writes no section files.
    orvena::platform::testing::TestServices services;
    RoundedEdge edge;
    SectionKernel k(edge.cloud);
    k.SetGuide(edge.guide);
    k.core.SampleGuidePolyline(10);
    const double s = k.core.GetEdgeAnalysisSpacing();
    // Points within 6 mm of the guide take part.
    k.core.SetDistanceLimitPercent(static_cast<int>(std::ceil(600.0 / k.core.m_fLargestGuideDistance)));
    // A tight tolerance on the noise-free scan, so that the spline keeps the
    // flanks straight up to the rounding.
    const float tau = static_cast<float>(0.05 * s);
    k.core.ComputeTheoreticalEdge(tau, static_cast<float>(2.0 * s));

    ASSERT_EQ(CFeatureCore::GetPolylineCount(k.core.m_pSections), 10);
    for (int list = 1; list <= 3; ++list)
        ASSERT_EQ(CFeatureCore::GetPolylineCount(k.core.GetSectionList(list)), 100);
    const orvena::test::EdgeLine corner = edge.box.FlankIntersection();
    // At the largest tangent offset the tangents lie on the flanks; every
    // section gives one point.
    const int j = 100;
    ASSERT_EQ(k.core.GetSectionPolylinePointCount(CFeatureCore::TheoreticalEdge, j), 10);
    for (int m = 1; m <= 10; ++m) {
        double p[3] = {};
        k.core.GetSectionPolylinePoint(CFeatureCore::TheoreticalEdge, j, m, p);
        EXPECT_LT(corner.DistanceTo({p[0], p[1], p[2]}), 0.1) << "section " << m;
        double a[3] = {}, b[3] = {};
        k.core.GetSectionPolylinePoint(CFeatureCore::FirstSmoothEdge, j, m, a);
        k.core.GetSectionPolylinePoint(CFeatureCore::SecondSmoothEdge, j, m, b);
        // One flank point on each flank, in some order.
        const double za = std::fabs(a[2] - edge.box.size[2]), yb = std::fabs(b[1] - edge.box.size[1]);
        const double ya = std::fabs(a[1] - edge.box.size[1]), zb = std::fabs(b[2] - edge.box.size[2]);
        EXPECT_LT(std::min(std::max(za, yb), std::max(ya, zb)), 0.05) << "section " << m;
    }
    // At offset 1 both flank points are the curvature peak.
    for (int m = 1; m <= k.core.GetSectionPolylinePointCount(CFeatureCore::FirstSmoothEdge, 1); ++m) {
        double a[3] = {}, b[3] = {}, e[3] = {};
        k.core.GetSectionPolylinePoint(CFeatureCore::FirstSmoothEdge, 1, m, a);
        k.core.GetSectionPolylinePoint(CFeatureCore::SecondSmoothEdge, 1, m, b);
        k.core.GetSectionPolylinePoint(CFeatureCore::TheoreticalEdge, 1, m, e);
        EXPECT_LT(Dist({a[0], a[1], a[2]}, {b[0], b[1], b[2]}), 1e-9);
        EXPECT_LT(Dist({a[0], a[1], a[2]}, {e[0], e[1], e[2]}), 1e-9);
    }
    // A second run replaces the results rather than adding to them.
    k.core.ComputeTheoreticalEdge(tau, static_cast<float>(2.0 * s));
    EXPECT_EQ(CFeatureCore::GetPolylineCount(k.core.GetSectionList(CFeatureCore::TheoreticalEdge)), 100);
    EXPECT_EQ(k.core.GetSectionPolylinePointCount(CFeatureCore::TheoreticalEdge, j), 10);
}

TEST(FeatureTheoreticalEdge, ATiltedEdgeGivesTheSameResult)
{
    // The scan and its guide turned by 30 degrees about z and 20 about x, so
    // that no section is flat in any axis.
    RoundedEdge edge;
    const double a = std::acos(-1.0) / 6.0, b = std::acos(-1.0) / 9.0;
    const double R[3][3] = {{std::cos(a), -std::sin(a), 0.0},
                            {std::cos(b) * std::sin(a), std::cos(b) * std::cos(a), -std::sin(b)},
                            {std::sin(b) * std::sin(a), std::sin(b) * std::cos(a), std::cos(b)}};
    auto turn = [&](const Point& p) {
        Point q{};
        for (int r = 0; r < 3; ++r)
            q[static_cast<std::size_t>(r)] = R[r][0] * p[0] + R[r][1] * p[1] + R[r][2] * p[2];
        return q;
    };
    EdgeCloud turned;
    for (int i = 0; i < edge.cloud.Count(); ++i) {
        const Point q = turn(edge.cloud.Point(i));
        turned.Add(q[0], q[1], q[2]);
    }
    std::vector<std::array<float, 3>> guide;
    for (const auto& g : edge.guide) {
        const Point q = turn({g[0], g[1], g[2]});
        guide.push_back({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])});
    }
    orvena::platform::testing::TestServices services;
    SectionKernel k(turned);
    k.SetGuide(guide);
    k.core.SampleGuidePolyline(10);
    const double s = k.core.GetEdgeAnalysisSpacing();
    k.core.SetDistanceLimitPercent(static_cast<int>(std::ceil(600.0 / k.core.m_fLargestGuideDistance)));
    k.core.ComputeTheoreticalEdge(static_cast<float>(0.05 * s), static_cast<float>(2.0 * s));
    const orvena::test::EdgeLine flat = edge.box.FlankIntersection();
    const orvena::test::EdgeLine corner{turn(flat.a), turn(flat.b)};
    ASSERT_EQ(k.core.GetSectionPolylinePointCount(CFeatureCore::TheoreticalEdge, 100), 10);
    for (int m = 1; m <= 10; ++m) {
        double p[3] = {};
        k.core.GetSectionPolylinePoint(CFeatureCore::TheoreticalEdge, 100, m, p);
        EXPECT_LT(corner.DistanceTo({p[0], p[1], p[2]}), 0.1) << "section " << m;
    }
}

TEST(FeatureTheoreticalEdge, SectionFilesLandInsideTheDataFolder)
{
    const fs::path folder = fs::temp_directory_path() / ("orvena-sections-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    orvena::platform::testing::TestServices services;
    services.profile.WriteString("Settings", "DataPath", folder.string());

    RoundedEdge edge(0.0, 0.5);
    SectionKernel k(edge.cloud);
    k.SetGuide(edge.guide);
    k.core.SampleGuidePolyline(3);
    const double s = k.core.GetEdgeAnalysisSpacing();
    k.core.SetDistanceLimitPercent(static_cast<int>(std::ceil(600.0 / k.core.m_fLargestGuideDistance)));
    k.core.ComputeTheoreticalEdge(static_cast<float>(0.5 * s), static_cast<float>(2.0 * s));

    for (int n = 1; n <= 2; ++n) {
        const fs::path file = folder / ("Sections" + std::to_string(n) + ".asc");
        ASSERT_TRUE(fs::exists(file)) << file;
        std::ifstream in(file);
        std::string line;
        int ends = 0, points = 0;
        while (std::getline(in, line)) {
            if (line == "**end cloud**") {
                ++ends;
                continue;
            }
            double x, y, z;
            EXPECT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &z), 3) << line;
            ++points;
        }
        EXPECT_EQ(ends, 3) << file;
        EXPECT_GT(points, 3 * 6) << file;
    }
    // Nothing beside the folder.
    EXPECT_FALSE(fs::exists(folder.string() + "Sections1.asc"));
    // A folder named with a trailing separator gives the same files.
    fs::remove_all(folder);
    fs::create_directories(folder);
    services.profile.WriteString("Settings", "DataPath", folder.string() + "/");
    k.core.ComputeTheoreticalEdge(static_cast<float>(0.5 * s), static_cast<float>(2.0 * s));
    EXPECT_TRUE(fs::exists(folder / "Sections1.asc"));
    EXPECT_TRUE(fs::exists(folder / "Sections2.asc"));
    fs::remove_all(folder);
}

TEST(FeatureRegionOffset, TheEstimateComesFromTheRoundingSize)
{
    // The curves are fitted to the spacing, so a fine scan keeps the
    // osculating circle close to the rounding.
    RoundedEdge edge(0.0, 0.1, true);
    SectionKernel k(edge.cloud);
    k.SetGuide(edge.guide);
    const float largest = k.core.m_fLargestGuideDistance;
    const int percent = k.core.EstimateRegionOffset();
    // The line through the rounding's centre, parallel to its middle
    // tangent, meets both flanks r * sqrt(3) from the middle of the rounding.
    const double expected = edge.box.radius * std::sqrt(3.0) * 100.0 / largest;
    EXPECT_NEAR(percent, expected, 2.0);
    EXPECT_EQ(k.core.GetSampleCount(), 3);
    EXPECT_FLOAT_EQ(static_cast<float>(k.core.GetDistanceLimit()), largest);
    EXPECT_EQ(k.core.m_pSections, nullptr);
    for (int i = 0; i < k.core.GetPointCount(); i += 97)
        ASSERT_EQ(k.core.GetPoint(i)->tag, 0);
}

TEST(FeatureRegionOffset, SectionsOfFivePointsOrFewerGiveZero)
{
    // A line of points beside the guide: each section holds one crossing.
    EdgeCloud cloud;
    for (int i = 0; i <= 100; ++i)
        cloud.Add(0.1 * i + 0.05, 1.0, 0.0);
    SectionKernel k(cloud);
    k.SetGuide({{0, 0, 0}, {10, 0, 0}});
    EXPECT_EQ(k.core.EstimateRegionOffset(), 0);
    EXPECT_EQ(k.core.GetSampleCount(), 3);
}

TEST(FeatureObjectSections, ChainsAreOrderedProfilesAtTheSamples)
{
    RoundedEdge edge(0.0, 0.5);
    SectionKernel k(edge.cloud);
    k.SetGuide(edge.guide);
    k.core.SampleGuidePolyline(4);
    k.core.SetDistanceLimitPercent(100);
    const double s = k.core.GetEdgeAnalysisSpacing();
    k.core.BuildObjectSections(nullptr, static_cast<float>(2.0 * s));
    ASSERT_EQ(CFeatureCore::GetPolylineCount(k.core.m_pSections), 4);
    for (int i = 1; i <= 4; ++i) {
        const int n = CFeatureCore::GetPolylinePointCount(k.core.m_pSections, i);
        EXPECT_GT(n, 20) << "section " << i;
        // Consecutive chain points are within the chain step.
        for (int m = 1; m < n; ++m) {
            double a[CFeatureCore::RecordSize] = {}, b[CFeatureCore::RecordSize] = {};
            CFeatureCore::GetPolylinePoint(k.core.m_pSections, i, m, a);
            CFeatureCore::GetPolylinePoint(k.core.m_pSections, i, m + 1, b);
            EXPECT_LT(Dist({a[0], a[1], a[2]}, {b[0], b[1], b[2]}), 5.0 * s + 1e-6);
        }
    }
}

TEST(FeatureObjectSections, ATriangleCloudGivesTheFirstTriangleOfTheNearestPointAtEverySample)
{
    // A strip of triangles along x: points (i, 0, 0) and (i, 1, 0), i = 0 .. 10.
    CObjTriangCloud strip(0, true);
    std::vector<CSTLDuplexPoint*> v;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j < 2; ++j) {
            v.push_back(new CSTLDuplexPoint(static_cast<float>(i), static_cast<float>(j), 0.0f));
            strip.AddPoint(v.back());
        }
    for (int i = 0; i < 10; ++i) {
        const int a = 2 * i;
        const int tris[2][3] = {{a, a + 2, a + 1}, {a + 1, a + 2, a + 3}};
        for (const auto& t : tris) {
            auto* tri = new CSTLDuplexTriangle(v[t[0]], v[t[1]], v[t[2]]);
            strip.AddTriangle(tri);
            for (int k : t)
                v[static_cast<std::size_t>(k)]->triangles.push_back(tri);
        }
    }
    EdgeCloud cloud;
    for (const CSTLDuplexPoint* p : v)
        cloud.Add(p->x, p->y, p->z);
    SectionKernel k(cloud);
    // Samples at x = 2.1, 4.1, 6.1 and 8.1 beside the strip's lower side.
    k.SetGuide({{0.1f, -0.2f, 0.0f}, {10.1f, -0.2f, 0.0f}});
    k.core.SampleGuidePolyline(4);
    k.core.BuildObjectSections(&strip, 0.5f);
    ASSERT_EQ(CFeatureCore::GetPolylineCount(k.core.m_pSections), 4);
    for (int i = 1; i <= 4; ++i) {
        // The nearest point is (2i, 0, 0); its first triangle is the one to
        // its left (or, at the strip's start, to its right).
        const CSTLDuplexPoint* nearest = v[static_cast<std::size_t>(4 * i)];
        CSTLDuplexPoint *a = nullptr, *b = nullptr, *c = nullptr;
        nearest->triangles.front()->GetPoints(a, b, c);
        ASSERT_EQ(CFeatureCore::GetPolylinePointCount(k.core.m_pSections, i), 3) << "section " << i;
        const CSTLDuplexPoint* corners[] = {a, b, c};
        for (int m = 1; m <= 3; ++m) {
            double rec[CFeatureCore::RecordSize] = {};
            CFeatureCore::GetPolylinePoint(k.core.m_pSections, i, m, rec);
            EXPECT_EQ(rec[0], corners[m - 1]->x);
            EXPECT_EQ(rec[1], corners[m - 1]->y);
        }
    }
    // A point without triangles leaves its section empty.
    for (CSTLDuplexPoint* p : v)
        p->triangles.clear();
    k.core.BuildObjectSections(&strip, 0.5f);
    ASSERT_EQ(CFeatureCore::GetPolylineCount(k.core.m_pSections), 4);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(CFeatureCore::GetPolylinePointCount(k.core.m_pSections, i), 0);
}

}   // namespace
