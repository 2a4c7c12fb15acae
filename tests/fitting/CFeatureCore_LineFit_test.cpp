/*
 * Checks the smoothing filters, the 3D line fit and small geometry helpers against results worked
 * out by hand. The filters are tested in three layers: a bare array of values, a run of point
 * pointers, and a whole polyline whose nodes hold twelve doubles. In each layer the filter writes
 * its result back in place, so the tests work on fresh data and also check what must stay
 * unchanged.
 */
#include "fitting/CFeatureCore.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Kind 1 replaces an item by the mean of its window, kind 2 by the median. The first and last
// items keep their values.
struct ValueCase {
    std::vector<double> in;
    int window, kind;
    std::vector<double> expected;
};

TEST(FeatureCoreLineFit, ValueRunWindowScheme)
{
    // The last case shows why the input must be kept: item 2 becomes (9 + 0 + 9) / 3 = 6, while a
    // filter reading its own output would get (3 + 0 + 9) / 3 = 4. Near the ends a window of 5
    // shrinks to 3, so in {0, 10, 0, 10, 0} item 1 is 10 / 3 and item 2 is 20 / 5 = 4.
    const ValueCase cases[] = {
        // Window 3 changes only the middle of three.
        {{1, 5, 2}, 3, 2, {1, 2, 2}},
        {{1, 5, 2}, 3, 1, {1, 8.0 / 3.0, 2}},
        // Window 5 on five items: the second and the fourth through windows
        // of 3, the middle through all five.
        {{0, 10, 0, 10, 0}, 5, 1, {0, 10.0 / 3.0, 4, 10.0 / 3.0, 0}},
        {{0, 10, 0, 10, 0, 10, 0}, 5, 2, {0, 0, 0, 10, 0, 0, 0}},
        // Fewer items than the window: nothing changes.
        {{4, 1, 9, 2}, 5, 1, {4, 1, 9, 2}},
        // New values come from the unchanged input.
        {{0, 3, 6, 9, 12}, 3, 1, {0, 3, 6, 9, 12}},
        {{0, 9, 0, 9}, 3, 1, {0, 3, 6, 9}},
    };
    for (const ValueCase& k : cases) {
        std::vector<double> v = k.in;
        // The result is 1 even for a run shorter than the window, so it does not tell whether
        // anything changed.
        EXPECT_EQ(CFeatureCore::SmoothValueRun(v.data(), static_cast<int>(v.size()), k.window, k.kind), 1);
        ASSERT_EQ(v.size(), k.expected.size());
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i], k.expected[i], 1e-12) << "item " << i << " window " << k.window << " kind " << k.kind;
    }
}

TEST(FeatureCoreLineFit, MedianAndMeanOfRange)
{
    struct Case {
        std::vector<double> v;
        // The range starts at index first. In the third case that skips the 9 at each end and
        // leaves 4, 1, 3, 2.
        int first, count;
        double median, mean;
    } cases[] = {
        {{1, 5, 2}, 0, 3, 2, 8.0 / 3.0},
        {{4, 1, 3, 2}, 0, 4, 3, 2.5},   // even count: the upper middle
        {{9, 4, 1, 3, 2, 9}, 1, 4, 3, 2.5},
        {{7}, 0, 1, 7, 7},
    };
    for (const Case& k : cases) {
        double median = -1, mean = -1;
        // The values are passed as const, so the median has to be found without sorting the
        // caller's array.
        CFeatureCore::GetMedianOfRange(k.v.data(), k.first, k.count, median);
        CFeatureCore::GetMeanOfRange(k.v.data(), k.first, k.count, mean);
        EXPECT_EQ(median, k.median);
        EXPECT_NEAR(mean, k.mean, 1e-12);
    }
}

TEST(FeatureCoreLineFit, PointRunFiltersByKind)
{
    struct Case {
        int kind;
        // The x values are 0, 3, 0, so the mean is 1 and the median 0. Kind 3 gives 1.8, which
        // stays nearer to the point's own 3.
        double middleX;
    } cases[] = {{1, 1.0}, {2, 0.0}, {3, 1.8}};
    for (const Case& k : cases) {
        std::vector<double> store = {0, 0, 0, 3, 1, 0, 0, 2, 0};
        double* run[3] = {&store[0], &store[3], &store[6]};
        double* before[3] = {run[0], run[1], run[2]};
        EXPECT_EQ(CFeatureCore::SmoothPointRun(run, 3, 3, k.kind), 1);
        // The coordinates behind the pointers change, not the pointers, so whoever holds the
        // points sees the smoothed values.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(run[i], before[i]);
        EXPECT_NEAR(run[1][0], k.middleX, 1e-12) << "kind " << k.kind;
        EXPECT_EQ(run[0][0], 0.0);
        EXPECT_EQ(run[2][1], 2.0);
    }
}

TEST(FeatureCoreLineFit, PolylineSmoothingRewritesOnlyThePosition)
{
    FeaturePolyline* list = nullptr;
    ASSERT_EQ(CFeatureCore::AddPolyline(&list), 1);
    // The second polyline is the one filled, so a call that ignored its number and took the head
    // would fail.
    ASSERT_EQ(CFeatureCore::AddPolyline(&list), 2);
    const double xs[] = {0, 6, 0, 6, 0};
    for (int i = 0; i < 5; ++i) {
        double rec[12];
        // Gives each double of each record its own value, so one written to a wrong place shows
        // up. Node i = 2 holds 129 at index 5.
        for (int k = 0; k < 12; ++k)
            rec[k] = 100 + 12 * i + k;
        rec[0] = xs[i];
        CFeatureCore::AppendPolylinePoint(list, 2, rec);
    }
    // Kind comes before window here, the reverse of SmoothValueRun: this is a mean over 3 items.
    // The x values 0, 6, 0, 6, 0 become 0, 2, 4, 2, 0.
    CFeatureCore::SmoothPolyline(list, 2, 1, 3);
    CFeatureCore::SmoothPolyline(list, 3, 1, 3);   // no polyline 3: nothing
    CFeatureCore core;
    // The corrected position was copied when the point was appended, so this median still sees 0,
    // 6, 0, 6, 0. From the smoothed values the middle would be 2, not 6.
    core.SmoothCorrectedPolyline(list, 2, 2, 3);
    const double expectedX[] = {0, 2, 4, 2, 0};
    for (int i = 0; i < 5; ++i) {
        double rec[12];
        ASSERT_EQ(CFeatureCore::GetPolylinePoint(list, 2, i + 1, rec), i + 1);
        EXPECT_NEAR(rec[0], expectedX[i], 1e-12);
        for (int k = 3; k < 9; ++k)
            EXPECT_EQ(rec[k], 100 + 12 * i + k);
        // The corrected position was a copy of the position and is median-filtered.
        const double medianX[] = {0, 0, 6, 0, 0};
        EXPECT_EQ(rec[9], medianX[i]);
    }
    CFeatureCore::ClearPolylineList(&list);
}

TEST(FeatureCoreLineFit, LineFitDirectionPointsFromLastToFirst)
{
    // An axis of largest spread has no sign of its own, so the order of the points decides it. In
    // the first case (1, 2, 3) - (4, 6, 3) = (-3, -4, 0), which divided by its length 5 gives
    // (-0.6, -0.8, 0).
    struct Case {
        std::vector<std::array<double, 3>> points;
        std::array<double, 3> centroid, direction;
    } cases[] = {
        {{{1, 2, 3}, {4, 6, 3}}, {2.5, 4, 3}, {-0.6, -0.8, 0}},
        {{{0, 0, 5}, {0, 0, 1}, {0, 0, 3}, {0, 0, 2}}, {0, 0, 2.75}, {0, 0, 1}},
        {{{-3, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {0, 0, 0}, {-1, 0, 0}},
        // Spread mostly along y with a little x: the direction of largest spread.
        {{{0.1, -4, 0}, {-0.1, -2, 0}, {0.1, 0, 0}, {-0.1, 2, 0}, {0.1, 4, 0}}, {0.02, 0, 0}, {0, -1, 0}},
    };
    for (const Case& k : cases) {
        std::vector<double*> run;
        std::vector<std::array<double, 3>> pts = k.points;
        for (auto& p : pts)
            run.push_back(p.data());
        double c[3] = {-9, -9, -9}, d[3] = {-9, -9, -9};
        ASSERT_EQ(CFeatureCore::FitLine3D(static_cast<int>(run.size()), run.data(), c, d), 0);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(c[a], k.centroid[a], 1e-12);
            // In the five-point case the products x * y sum to -0.4 + 0.2 - 0.2 + 0.4 = 0, so the
            // axis is y itself.
            EXPECT_NEAR(d[a], k.direction[a], k.points.size() == 5 ? 2e-3 : 1e-12) << a;
        }
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 1e-12);
    }
    double c[3] = {7, 7, 7}, d[3] = {7, 7, 7};
    // No points have no centroid: the fit must report an error and leave the outputs at 7.
    EXPECT_NE(CFeatureCore::FitLine3D(0, nullptr, c, d), 0);
    EXPECT_EQ(c[0], 7.0);
    EXPECT_EQ(d[2], 7.0);
}

TEST(FeatureCoreLineFit, SmallHelpers)
{
    const double p[3] = {1, 1, 0}, a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
    double t = 0;
    // The parameter is (p - a) . (b - a) / |b - a|^2 = 4 / 16 = 0.25, so 0 lies at a and 1 at b.
    CFeatureCore::GetProjectionParameter(p, a, b, t);
    EXPECT_EQ(t, 0.25);
    const float pf[3] = {1, 1, 0}, af[3] = {0, 0, 0}, bf[3] = {4, 0, 0};
    EXPECT_EQ(CFeatureCore::GetProjectionParameterF(pf, af, bf), 0.25f);
    const double apex[3] = {0, 0, 0}, q1[3] = {1, 0, 0}, q2[3] = {1, 1, 0}, q3[3] = {-1, 1, 0};
    // Yes is -1 and no is 0, so callers must test for nonzero, not for 1. The angles are 45 and
    // 135 degrees.
    EXPECT_EQ(CFeatureCore::IsAcuteAt(q1, apex, q2), -1);
    EXPECT_EQ(CFeatureCore::IsAcuteAt(q1, apex, q3), 0);
    // Two skew lines: the x axis and the line through (0, 0, 2) along y.
    const double u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, b2[3] = {3, 5, 2};
    double mid[3], s = 0, r = 0;
    // s and r are the parameters of the nearest points: (3, 0, 0) on the first line and (3, 5 - 5,
    // 2) on the second, with (3, 0, 1) halfway.
    EXPECT_EQ(CFeatureCore::GetTangentLinesMidpoint(a, u, b2, v, mid, s, r), 0);
    EXPECT_NEAR(s, 3, 1e-12);
    EXPECT_NEAR(r, -5, 1e-12);
    EXPECT_NEAR(mid[0], 3, 1e-12);
    EXPECT_NEAR(mid[1], 0, 1e-12);
    EXPECT_NEAR(mid[2], 1, 1e-12);
    const double la[3] = {0, 0, -1}, c[3] = {0, 0, 2}, n[3] = {0, 0, 1};
    const float lb[3] = {2, 0, 3};
    double hit[3];
    // z runs from -1 to 3 along the line and reaches the plane z = 2 after 3/4 of the way, so x is
    // 0.75 * 2 = 1.5.
    CFeatureCore::IntersectLineWithPlaneF(la, lb, c, n, hit);
    EXPECT_NEAR(hit[0], 1.5, 1e-6);
    EXPECT_NEAR(hit[2], 2.0, 1e-6);
}

}   // namespace
