/*
 * Checks a curvature plot on synthetic clouds whose answers are known beforehand: spheres, a
 * straight line and an empty cloud. A test loads its cloud through LogCloudInfo and then runs the
 * computation with a radius, mostly a multiple of the returned average distance. After that it
 * reads point values, histograms and percentiles, in that order, because the upper histogram takes
 * its lower bound from the first one's percentiles. A point without a value carries -1, and many
 * of the expectations turn on whether such points are counted.
 */
#include "analysis/curves/CORVACurvaturePlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "objects/CObjPointCloud.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// n points spread evenly over a sphere of radius R (Fibonacci spiral).
void AddSphere(CObjPointCloud& cloud, int n, float R, float cx = 0.0f)
{
    // The golden angle, about 2.4 radians; turning by it at each step keeps successive points from
    // lining up in columns.
    const float golden = kPi * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        // Equal steps in z cut the sphere into bands of equal area. The half step keeps points off
        // the poles: with n = 500, z runs from 0.998 down to -0.998, so the square root below
        // never gets a negative argument.
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float rho = std::sqrt(1.0f - z * z);
        const float phi = golden * static_cast<float>(i);
        cloud.AddNewPoint(cx + R * rho * std::cos(phi), R * rho * std::sin(phi), R * z);
    }
    cloud.ComputeBoundingBox();
}

// What one run leaves for comparison: the curvature of each point in index order, then a lower and
// an upper percentile for each of five percentages. With 9000 points that makes 9010 floats.
struct PlotRun {
    std::vector<float> values;
    std::string log;
};

TEST(CORVACurvaturePlot, LoadsTheCloudAndLogsItsAverageDistance)
{
    // Declared before the plot, so it is destroyed after the plot that holds its monitor.
    orvena::test::LogCapture log;
    CObjPointCloud cloud(1, 1);
    AddSphere(cloud, 500, 5.0f);
    CORVACurvaturePlot plot;
    plot.m_pMonitor = log.Monitor();
    const float a = plot.LogCloudInfo(cloud);
    EXPECT_FLOAT_EQ(a, cloud.GetAveragePointDistance());
    ASSERT_EQ(plot.GetPointCount(), 500);
    float x, y, z, c;
    plot.GetPointCurvature(7, x, y, z, c);
    const CORVAPoint* p = cloud.GetPoint(7);
    float px, py, pz;
    p->GetCoords(px, py, pz);
    EXPECT_EQ(x, px);
    EXPECT_EQ(y, py);
    EXPECT_EQ(z, pz);
    EXPECT_EQ(c, -1.0f) << "no value before the first run";
    EXPECT_TRUE(log.Contains("points, avgptdist: ")) << log.Text();
    // The leading comma and space pin the whole number; a count of 1500 would not match.
    EXPECT_TRUE(log.Contains(", 500 points, avgptdist: ")) << log.Text();
    // The box covers the sphere.
    EXPECT_NEAR(plot.GetCloud().m_fXMin, -5.0f, 0.05f);
    EXPECT_NEAR(plot.GetCloud().m_fZMax, 5.0f, 0.05f);
    // A second load appends the points again.
    plot.LogCloudInfo(cloud);
    EXPECT_EQ(plot.GetPointCount(), 1000);
}

TEST(CORVACurvaturePlot, EmptyCloudGivesAnEmptyHistogramOverMinusOneToZero)
{
    orvena::test::LogCapture log;
    CObjPointCloud cloud(1, 1);
    CORVACurvaturePlot plot;
    plot.m_pMonitor = log.Monitor();
    const float a = plot.LogCloudInfo(cloud);
    // With no points the average is -1, so the radius passed below is -3.5 and the run has to
    // accept it.
    EXPECT_EQ(a, -1.0f);
    EXPECT_EQ(plot.GetPointCount(), 0);
    // The tool passes factor x average distance: a radius below zero here.
    plot.ComputeCurvatures(3.5f * a);
    float lo = 0.0f, hi = 0.0f;
    plot.GetCurvatureHistogram().GetRange(lo, hi);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 0.0f);
    EXPECT_EQ(plot.GetCurvatureHistogram().GetBinCount(), 500);
    EXPECT_EQ(plot.GetCurvatureHistogram().GetTotal(), 0);
}

TEST(CORVACurvaturePlot, SphereValuesHistogramsAndPercentiles)
{
    orvena::test::LogCapture log;
    CObjPointCloud cloud(1, 1);
    AddSphere(cloud, 3000, 5.0f);
    // Four points far away: no neighbours, no value.
    for (int i = 0; i < 4; ++i)
        cloud.AddNewPoint(100.0f + 10.0f * static_cast<float>(i), 0.0f, 0.0f);
    // AddSphere computed the box before the far points existed, so it has to be computed again.
    cloud.ComputeBoundingBox();
    CORVACurvaturePlot plot;
    plot.m_pMonitor = log.Monitor();
    const float a = plot.LogCloudInfo(cloud);
    plot.ComputeCurvatures(3.5f * a);
    EXPECT_TRUE(log.Contains("Average neighbours per point: ")) << log.Text();

    float minimum = 0.0f, maximum = 0.0f;
    plot.GetCurvatureHistogram().GetRange(minimum, maximum);
    // A lower bound of -1 would mean that points without a value had entered the range.
    ASSERT_GE(minimum, 0.0f);
    ASSERT_GT(maximum, minimum);
    // Every sphere point has a value near the normal variation of 1/R; the
    // far points keep -1 and are left out of the histogram.
    int valid = 0, missing = 0;
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < plot.GetPointCount(); ++i) {
        float x, y, z, c;
        plot.GetPointCurvature(i, x, y, z, c);
        if (c < 0.0f) {
            EXPECT_EQ(c, -1.0f);
            ++missing;
            continue;
        }
        ++valid;
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
        // 1/R is 0.2 for R = 5, so values from 0.17 to 0.23 pass.
        EXPECT_NEAR(c, 0.2f, 0.03f) << "point " << i;
    }
    EXPECT_EQ(valid, 3000);
    EXPECT_EQ(missing, 4);
    EXPECT_EQ(plot.GetCurvatureHistogram().GetTotal(), 3000) << "the -1 values are left out";
    // The smoothed extremes are the histogram's bounds, both counted.
    EXPECT_EQ(minimum, lowest);
    EXPECT_EQ(maximum, highest);
    EXPECT_GT(plot.GetCurvatureHistogram().GetCount(0), 0);
    // The maximum belongs in the last bin; plain scaling would put it at index 500, one past the
    // end.
    EXPECT_GT(plot.GetCurvatureHistogram().GetCount(499), 0);

    // Percentiles 0 and 100 are the bounds.
    EXPECT_EQ(plot.GetCurvaturePercentile(0), minimum);
    EXPECT_EQ(plot.GetCurvaturePercentile(100), maximum);
    const float median = plot.GetCurvaturePercentile(50);
    EXPECT_GT(median, minimum);
    EXPECT_LT(median, maximum);

    // The upper histogram spans [percentile, max]: the whole range at 0, a
    // single value at 100.
    struct UpperCase {
        int percent;
        float low;
    };
    for (const UpperCase& u : {UpperCase{0, minimum}, UpperCase{50, median}, UpperCase{100, maximum}}) {
        plot.BuildUpperHistogram(u.percent);
        float lo = 0.0f, hi = 0.0f;
        plot.GetUpperHistogram().GetRange(lo, hi);
        // At 100 percent both bounds are equal, so the histogram must cope with a range of zero
        // width and still count the points at the maximum.
        EXPECT_EQ(lo, u.low) << u.percent;
        EXPECT_EQ(hi, maximum) << u.percent;
        EXPECT_EQ(plot.GetUpperHistogram().GetBinCount(), 500);
        int expected = 0;
        for (int i = 0; i < plot.GetPointCount(); ++i) {
            float x, y, z, c;
            plot.GetPointCurvature(i, x, y, z, c);
            // Both ends are inclusive. The far points drop out by themselves, since -1 lies below
            // every lower bound used here.
            expected += u.low <= c && c <= maximum;
        }
        EXPECT_EQ(plot.GetUpperHistogram().GetTotal(), expected) << u.percent;
        EXPECT_EQ(plot.GetUpperPercentile(0), u.low);
    }
    plot.BuildUpperHistogram(0);
    // Building again replaces the counts left by the 100 percent case instead of adding to them.
    EXPECT_EQ(plot.GetUpperHistogram().GetTotal(), 3000);

    // A threshold above all values counts nothing; a range down to -1 counts
    // the points without a value too.
    plot.BuildUpperHistogramInRange(maximum + 1.0f, maximum + 2.0f);
    // Values outside the range are dropped, not pushed into the edge bins.
    EXPECT_EQ(plot.GetUpperHistogram().GetTotal(), 0);
    plot.BuildCurvatureHistogram(-1.0f, maximum);
    EXPECT_EQ(plot.GetCurvatureHistogram().GetTotal(), 3004);
    // Bins are about 1.2 / 500 = 0.0024 wide, so the first holds only the four -1 values and the
    // sphere's values land far above it.
    EXPECT_EQ(plot.GetCurvatureHistogram().GetCount(0), 4);
}

TEST(CORVACurvaturePlot, WithoutAnyValueTheHistogramCountsEveryPointAtMinusOne)
{
    orvena::test::LogCapture log;
    // Points on a line: every neighbourhood is flat, no point gets a value.
    CObjPointCloud cloud(1, 1);
    for (int i = 0; i < 50; ++i)
        cloud.AddNewPoint(0.1f * static_cast<float>(i), 0.0f, 0.0f);
    cloud.ComputeBoundingBox();
    CORVACurvaturePlot plot;
    plot.m_pMonitor = log.Monitor();
    plot.LogCloudInfo(cloud);
    float lo = 5.0f, hi = 5.0f;
    // Radius 1 spans about ten points on either side at a spacing of 0.1, so neighbours exist and
    // only their straight layout prevents a value.
    plot.ComputeCurvatureRange(1.0f, lo, hi);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 0.0f);
    EXPECT_EQ(plot.GetCurvatureHistogram().IsInitialized(), false) << "the range variant builds no histogram";
    plot.ComputeCurvatures(1.0f);
    plot.GetCurvatureHistogram().GetRange(lo, hi);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 0.0f);
    // Unlike the empty cloud, the same fallback range now has points in it: all 50 sit at -1, its
    // lower bound, and are counted.
    EXPECT_EQ(plot.GetCurvatureHistogram().GetTotal(), 50);
    EXPECT_EQ(plot.GetCurvatureHistogram().GetCount(0), 50);
    EXPECT_TRUE(log.Contains("Points having all neigbours on one plane (Scanline): 50\n")) << log.Text();
}

// A second run with another radius gives what a fresh plot gives: the
// neighbour lists start over.
TEST(CORVACurvaturePlot, RepeatedRunsMatchAFreshRun)
{
    orvena::test::LogCapture log;
    CObjPointCloud cloud(1, 1);
    AddSphere(cloud, 2000, 5.0f);
    const float a = cloud.GetAveragePointDistance();
    CORVACurvaturePlot repeated, fresh;
    repeated.m_pMonitor = fresh.m_pMonitor = log.Monitor();
    repeated.LogCloudInfo(cloud);
    fresh.LogCloudInfo(cloud);
    // The larger radius goes first, so any neighbours left over from it would show up in the
    // smaller run.
    repeated.ComputeCurvatures(5.0f * a);
    repeated.ComputeCurvatures(3.5f * a);
    fresh.ComputeCurvatures(3.5f * a);
    for (int i = 0; i < fresh.GetPointCount(); ++i) {
        float x, y, z, c1, c2;
        repeated.GetPointCurvature(i, x, y, z, c1);
        fresh.GetPointCurvature(i, x, y, z, c2);
        ASSERT_EQ(c1, c2) << "point " << i;
        // Comparing list sizes catches leftover neighbours even where the curvature happens to
        // agree.
        ASSERT_EQ(repeated.GetCloud().m_vPoints[static_cast<size_t>(i)]->neighbours.size(),
                  fresh.GetCloud().m_vPoints[static_cast<size_t>(i)]->neighbours.size());
    }
    EXPECT_EQ(repeated.GetCurvaturePercentile(50), fresh.GetCurvaturePercentile(50));
}

TEST(CORVACurvaturePlot, OneAndSixteenThreadsAgree)
{
    const auto run = [](int threads) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        orvena::test::LogCapture log;
        CObjPointCloud cloud(1, 1);
        AddSphere(cloud, 6000, 5.0f);
        // The second sphere starts at x = 18, far from the first one's edge at 5, and its tighter
        // curve gives the histogram a second group of values.
        AddSphere(cloud, 3000, 2.0f, 20.0f);
        CORVACurvaturePlot plot;
        plot.m_pMonitor = log.Monitor();
        plot.ComputeCurvatures(3.5f * plot.LogCloudInfo(cloud));
        plot.BuildUpperHistogram(40);
        PlotRun r;
        for (int i = 0; i < plot.GetPointCount(); ++i) {
            float x, y, z, c;
            plot.GetPointCurvature(i, x, y, z, c);
            r.values.push_back(c);
        }
        for (int p : {0, 10, 50, 90, 100})
            r.values.insert(r.values.end(), {plot.GetCurvaturePercentile(p), plot.GetUpperPercentile(p)});
        std::string text = log.Text();
        // Cuts from each marker through the end of its line, newline included, so those lines take
        // no part in the comparison.
        for (size_t at; (at = text.find("*** ")) != std::string::npos;)
            text.erase(at, text.find('\n', at) - at + 1);
        r.log = text;
        // The override outlives this call, so it is set back to 0 before the next test runs.
        orvena::objects::SetMeshLoopThreadOverride(0);
        return r;
    };
    const PlotRun one = run(1), many = run(16);
    ASSERT_EQ(one.values.size(), many.values.size());
    // Comparing bytes is stricter than ==: even 0 and -0 would differ, so the thread count may not
    // change a single bit.
    for (size_t i = 0; i < one.values.size(); ++i)
        ASSERT_EQ(std::memcmp(&one.values[i], &many.values[i], sizeof(float)), 0) << "value " << i;
    EXPECT_EQ(one.log, many.log);
}

}   // namespace
