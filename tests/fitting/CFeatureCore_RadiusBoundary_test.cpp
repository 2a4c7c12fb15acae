#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "fitting/CFeatureCore.h"
#include "support/EdgeAnalysisClouds.h"

namespace {

using orvena::test::EdgeCloud;
using Point = std::array<double, 3>;

struct BoundaryKernel {
    CFeatureCore core;

    explicit BoundaryKernel(const EdgeCloud& cloud)
    {
        EXPECT_EQ(core.InitEdgeAnalysis(), 0);
        EXPECT_EQ(core.LoadEdgeAnalysisPoints(cloud.Count(), cloud.x.data(), cloud.y.data(), cloud.z.data()), 0);
    }
    ~BoundaryKernel()
    {
        CFeatureCore::ClearPolylineList(&core.m_pBoundaryLines);
        core.FreeEdgeAnalysis();
    }
    int Run(std::vector<Point> line)
    {
        std::vector<double*> points;
        for (Point& p : line)
            points.push_back(p.data());
        return core.DetectRadiusBoundary(points.data(), static_cast<int>(points.size()));
    }
    std::vector<Point> Line(int n) const
    {
        std::vector<Point> out;
        const int count = CFeatureCore::GetPolylinePointCount(core.m_pBoundaryLines, n);
        for (int m = 1; m <= count; ++m) {
            double rec[CFeatureCore::RecordSize] = {};
            CFeatureCore::GetPolylinePoint(core.m_pBoundaryLines, n, m, rec);
            out.push_back({rec[0], rec[1], rec[2]});
        }
        return out;
    }
};

// The points of the box near the rounded edge (y > 10, z > 5): the two
// flanks and the rounding, as a scan of the edge region gives them.
EdgeCloud EdgeRegion(const orvena::test::RoundedBox& box)
{
    const EdgeCloud full = orvena::test::RoundedBoxSurface(box);
    EdgeCloud near;
    for (std::size_t i = 0; i < full.x.size(); ++i)
        if (full.y[i] > 10.0f && full.z[i] > 5.0f)
            near.Add(full.x[i], full.y[i], full.z[i]);
    return near;
}

// A start line on the rounding of the box's edge (along x at y = 20, z = 15),
// halfway round it.
std::vector<Point> StartLine(const orvena::test::RoundedBox& box, double x0, double x1)
{
    const double h = box.radius * std::sqrt(0.5);
    const double y = box.size[1] - box.radius + h, z = box.size[2] - box.radius + h;
    return {{x0, y, z}, {x1, y, z}};
}

TEST(FeatureRadiusBoundary, TheTwoLinesFollowTheTangencyLinesOfTheRounding)
{
    struct Case {
        const char* name;
        double noise;
    };
    for (const Case& c : {Case{"noise-free", 0.0}, Case{"noise 0.005 mm", 0.005}}) {
        SCOPED_TRACE(c.name);
        // The profile is smoothed over a few points on each side, so a fine
        // scan keeps the bends near the tangency lines.
        orvena::test::RoundedBox box;
        box.noise = c.noise;
        box.spacing = 0.1;
        BoundaryKernel k(EdgeRegion(box));
        k.core.SetEdgeAnalysisRadius(3.0, 0.0);
        ASSERT_EQ(k.Run(StartLine(box, 4.0, 26.0)), 0);
        ASSERT_EQ(CFeatureCore::GetPolylineCount(k.core.m_pBoundaryLines), 2);
        const std::vector<Point> a = k.Line(1), b = k.Line(2);
        ASSERT_GE(a.size(), 20u);
        ASSERT_EQ(a.size(), b.size());
        // Each line keeps to one tangency line.
        const orvena::test::EdgeLine upper = box.UpperTangency(), side = box.SideTangency();
        const bool aUpper = upper.DistanceTo(a.front()) < side.DistanceTo(a.front());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_LT((aUpper ? upper : side).DistanceTo(a[i]), 0.2) << "first line, point " << i + 1;
            EXPECT_LT((aUpper ? side : upper).DistanceTo(b[i]), 0.2) << "second line, point " << i + 1;
        }
    }
}

TEST(FeatureRadiusBoundary, StationsEveryThreeSpacingsCentredOnTheSegment)
{
    orvena::test::RoundedBox box;
    BoundaryKernel k(orvena::test::RoundedBoxSurface(box));
    const double s = k.core.GetEdgeAnalysisSpacing();
    k.core.SetEdgeAnalysisRadius(4.0, 0.0);
    const double x0 = 10.0;
    std::vector<Point> line = StartLine(box, x0, x0 + 7.5 * s);
    // A segment shorter than 0.1 s in front makes no station.
    line.insert(line.begin(), Point{x0 - 0.05 * s, line[0][1], line[0][2]});
    ASSERT_EQ(k.Run(line), 0);
    for (int n = 1; n <= 2; ++n) {
        const std::vector<Point> pts = k.Line(n);
        ASSERT_EQ(pts.size(), 3u) << "line " << n;
        // Every boundary point lies in the plane of its station.
        const double at[] = {0.75, 3.75, 6.75};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pts[static_cast<std::size_t>(i)][0], x0 + at[i] * s, 1e-9) << "line " << n;
    }
}

TEST(FeatureRadiusBoundary, AFlatCloudGivesNoBoundaryPointsAndBadInputIsRefused)
{
    orvena::test::SampledPlane plane;
    BoundaryKernel k(orvena::test::PlaneSurface(plane));
    k.core.SetEdgeAnalysisRadius(3.0, 0.0);
    ASSERT_EQ(k.Run({{2.0, 10.0, 0.0}, {18.0, 10.0, 0.0}}), 0);
    ASSERT_EQ(CFeatureCore::GetPolylineCount(k.core.m_pBoundaryLines), 2);
    EXPECT_EQ(k.Line(1).size(), 0u);
    EXPECT_EQ(k.Line(2).size(), 0u);

    // One start point: -3 after the grid was built; the old lines stay.
    EXPECT_EQ(k.Run({{2.0, 10.0, 0.0}}), -3);
    EXPECT_EQ(CFeatureCore::GetPolylineCount(k.core.m_pBoundaryLines), 2);
    // A radius below 0.05 s: the grid's -3.
    k.core.SetEdgeAnalysisRadius(0.01 * k.core.GetEdgeAnalysisSpacing(), 0.0);
    EXPECT_EQ(k.Run({{2.0, 10.0, 0.0}, {18.0, 10.0, 0.0}}), -3);
    // A never-initialised kernel.
    CFeatureCore fresh;
    std::vector<Point> line = {{0, 0, 0}, {1, 0, 0}};
    double* pts[] = {line[0].data(), line[1].data()};
    EXPECT_EQ(fresh.DetectRadiusBoundary(pts, 2), -5);
}

TEST(FeatureRadiusBoundary, SegmentDistancesAndBreakCosts)
{
    struct Case {
        double p[2], a[2], b[2];
        double distance;
    };
    const Case cases[] = {
        {{1, 1}, {0, 0}, {2, 0}, 1.0},                    // beside the segment
        {{-3, 4}, {0, 0}, {2, 0}, 5.0},                   // before the start
        {{5, 4}, {0, 0}, {2, 0}, 5.0},                    // beyond the end
        {{0, 0}, {0, 0}, {2, 0}, 0.0},                    // on the start
        {{1, 1}, {3, 3}, {3, 3}, 2.0 * std::sqrt(2.0)},   // a segment of no length
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CFeatureCore::GetSegmentDistance2D(c.p[0], c.p[1], c.a[0], c.a[1], c.b[0], c.b[1]), c.distance,
                    1e-12);

    // A corner at index 2: the two segments through it cost nothing there.
    const double x[] = {0, 1, 2, 3, 4};
    const double y[] = {0, 0, 0, 1, 2};
    EXPECT_NEAR(CFeatureCore::GetBreakCost(x, y, 0, 4, 2), 0.0, 1e-12);
    // Cornered at 1 the points 2 and 3 lie off the segment 1 -> 4.
    const double off = CFeatureCore::GetBreakCost(x, y, 0, 4, 1);
    EXPECT_GT(off, 0.5);
    EXPECT_EQ(CFeatureCore::GetBreakCost(x, y, 3, 2, 1), 0.0);
}

TEST(FeatureRadiusBoundary, BreaksOfARampAreItsTwoBends)
{
    // Slope -1, a ramp from -1 to 1 between x = -1 and 1, slope 1 again.
    struct Case {
        const char* name;
        double lo, hi;
    };
    for (const Case& c : {Case{"symmetric", -1.0, 1.0}, Case{"off centre", -2.0, 0.5}}) {
        SCOPED_TRACE(c.name);
        std::vector<double> x, y;
        for (int i = 0; i <= 100; ++i) {
            const double v = -5.0 + 0.1 * i;
            x.push_back(v);
            y.push_back(v <= c.lo ? -1.0 : v >= c.hi ? 1.0 : -1.0 + 2.0 * (v - c.lo) / (c.hi - c.lo));
        }
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(CFeatureCore().FindRadiusBreaks(101, x.data(), y.data(), (c.lo + c.hi) / 2.0, x1, y1, x2, y2), 0);
        EXPECT_NEAR(x1, c.lo, 1e-6);
        EXPECT_NEAR(y1, -1.0, 1e-6);
        EXPECT_NEAR(x2, c.hi, 1e-6);
        EXPECT_NEAR(y2, 1.0, 1e-6);
    }
}

}   // namespace
