/*
 * Pins the arithmetic of CFeatureCore's static vector, line, sorting and window helpers to
 * hand-worked values. These helpers need no instance; the index-based point queries do, and there
 * the kernel is initialised before its points are loaded. Vectors are passed as bare arrays of
 * three doubles, and wrapping results in P lets one EXPECT_EQ compare all three components. The
 * window filters take an array of point pointers instead, which RunOf builds from a vector of P.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "fitting/CFeatureCore.h"

namespace {

using P = std::array<double, 3>;

// The pointers refer to the vector's own elements, so the vector must outlive the run and must not
// be resized while it is in use.
std::vector<double*> RunOf(std::vector<P>& points)
{
    std::vector<double*> run;
    for (auto& p : points)
        run.push_back(p.data());
    return run;
}

TEST(CFeatureCoreVectors, Products)
{
    const double a[3] = {1, 2, 3}, b[3] = {-2, 0.5, 4}, c[3] = {0, 1, -1};
    EXPECT_EQ(CFeatureCore::Dot(a, b), -2 + 1 + 12);
    double x[3];
    CFeatureCore::Cross(a, b, x);
    EXPECT_EQ((P{x[0], x[1], x[2]}), (P{2 * 4 - 3 * 0.5, 3 * -2 - 1 * 4, 1 * 0.5 - 2 * -2}));
    // In place: out may be an input.
    double y[3] = {1, 0, 0};
    const double e2[3] = {0, 1, 0};
    // The result has to be complete before y is overwritten: storing the first component, 0, too
    // early would turn the last one, 1 * 1 - 0 * 0, into 0.
    CFeatureCore::Cross(y, e2, y);
    EXPECT_EQ((P{y[0], y[1], y[2]}), (P{0, 0, 1}));
    // (a x b) . c with a x b = (6.5, -10, 4.5) gives -10 - 4.5.
    EXPECT_DOUBLE_EQ(CFeatureCore::TripleProduct(a, b, c), -14.5);
    EXPECT_DOUBLE_EQ(CFeatureCore::Distance(a, b), std::sqrt(9 + 2.25 + 1));
    double zero[3] = {0, 0, 0};
    // A zero vector must come back unchanged; dividing by its length would give NaN, which fails
    // any equality.
    CFeatureCore::Normalize(zero);
    EXPECT_EQ((P{zero[0], zero[1], zero[2]}), (P{0, 0, 0}));
    double v[3] = {0, 3, -4};
    CFeatureCore::Normalize(v);
    // Exact equality holds when each component is divided by the length 5; multiplying by 0.2
    // would give 0.6000000000000001.
    EXPECT_EQ((P{v[0], v[1], v[2]}), (P{0, 0.6, -0.8}));
}

TEST(CFeatureCoreVectors, DistanceToSegmentIsStrictAtTheEnds)
{
    const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
    struct Case {
        P p;
        double expected;
    };
    // -1 means that the foot of the perpendicular is not strictly between the ends. (0, 5, 0) and
    // (4, 1, 1) project exactly onto an end and so get -1, while x = 0.1 and x = 3.9 still count
    // as inside.
    const Case cases[] = {
        {{2, 3, 0}, 3.0},  {{0, 5, 0}, -1.0},  {{4, 1, 1}, -1.0},   {{-1, 0, 0}, -1.0},
        {{7, 0, 2}, -1.0}, {{0.1, 0, 2}, 2.0}, {{3.9, -1, 0}, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CFeatureCore::DistanceToSegment(c.p.data(), a, b), c.expected, 1e-12) << c.p[0] << " " << c.p[1];
    // A segment of zero length has no interior, so even its surroundings give -1.
    EXPECT_EQ(CFeatureCore::DistanceToSegment(b, a, a), -1.0);
    double foot[3];
    const double p[3] = {1, 2, 3};
    CFeatureCore::FootOnLine(p, a, b, foot);
    EXPECT_EQ((P{foot[0], foot[1], foot[2]}), (P{1, 0, 0}));
}

TEST(CFeatureCoreVectors, ProjectionAndLoadedPoints)
{
    const double a[3] = {0, 0, 0}, p[3] = {1, 1, 0}, d[3] = {2, 0, 0};
    double foot[3], dist = 0;
    // The direction has length 2, so its scale must be divided out: the bare dot product 2 times d
    // would put the foot at x = 4 instead of 1.
    CFeatureCore::ProjectOntoLine(a, p, d, foot, dist);
    EXPECT_EQ((P{foot[0], foot[1], foot[2]}), (P{1, 0, 0}));
    EXPECT_EQ(dist, 1.0);
    const double behind[3] = {-3, 5, 0};
    CFeatureCore::ProjectOntoLine(a, behind, d, foot, dist);
    EXPECT_EQ(foot[0], -3.0);
    // The distance runs from a to the foot and is unsigned: 3 here, not the 5 between the point
    // and the line.
    EXPECT_EQ(dist, 3.0);

    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    const float x[2] = {1, 4}, y[2] = {2, 6}, z[2] = {0, 0};
    ASSERT_EQ(core.LoadEdgeAnalysisPoints(2, x, y, z), 0);
    double diff[3] = {9, 9, 9};
    // Indices start at 0 and the result is the second point minus the first: (4, 6, 0) - (1, 2,
    // 0).
    core.GetPointDifference(0, 1, diff);
    EXPECT_EQ((P{diff[0], diff[1], diff[2]}), (P{3, 4, 0}));
    EXPECT_EQ(core.GetPointDistance(1, 0), 5.0);
    core.GetPointDifference(0, 2, diff);
    EXPECT_EQ(diff[0], 3.0);   // no point 2: unchanged

    double* q1 = diff;
    double* q2 = foot;
    CFeatureCore::SwapPointers(q1, q2);
    EXPECT_EQ(q1, foot);
    EXPECT_EQ(q2, diff);
}

TEST(CFeatureCoreVectors, SortAndCompare)
{
    struct Case {
        std::vector<double> in, out;
    };
    // Two values keep the order given, as {2, 1} shows; the longer inputs come out ascending with
    // duplicates kept.
    const Case cases[] = {
        {{2, 1}, {2, 1}},
        {{3, 1, 2}, {1, 2, 3}},
        {{5}, {5}},
        {{4, -1, 4, 0, 2.5}, {-1, 0, 2.5, 4, 4}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<double> v = c.in;
        CFeatureCore::SortValues(v.data(), static_cast<int>(v.size()));
        EXPECT_EQ(v, c.out);
    }
    const double one = 1, two = 2;
    EXPECT_EQ(CFeatureCore::CompareValues(&one, &two), -1);
    EXPECT_EQ(CFeatureCore::CompareValues(&two, &one), 1);
    EXPECT_EQ(CFeatureCore::CompareValues(&one, &one), 0);
}

TEST(CFeatureCoreVectors, WindowFilters)
{
    struct Case {
        const char* name;
        std::vector<P> points;
        int first, count;
        P mean, median, weighted;
    };
    // Mean and median work per component, so the median of "three", (2, 1, 1), is none of its
    // points. The weights are 1 / (2d + 1) at d places from the element at index count / 2: for
    // "spike" 3 * 1 / (1/3 + 1 + 1/3) = 1.8. With four points the centre is the third one, giving
    // weights 1/5, 1/3, 1, 1/3.
    const std::vector<Case> cases = {
        {"three", {{0, 0, 0}, {10, 1, 5}, {2, 9, 1}}, 0, 3, {4, 10.0 / 3, 2}, {2, 1, 1}, {6.4, 0.6 + 1.8, 3.2}},
        {"spike", {{0, 0, 0}, {3, 0, 0}, {0, 0, 0}}, 0, 3, {1, 0, 0}, {0, 0, 0}, {1.8, 0, 0}},
        {"window inside the run",
         {{9, 9, 9}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {8, 0, 0}, {16, 0, 0}, {9, 9, 9}},
         1,
         5,
         {6.2, 0, 0},
         {4, 0, 0},
         {(1 / 5.0 + 2 / 3.0 + 4 + 8 / 3.0 + 16 / 5.0) / (2 / 5.0 + 2 / 3.0 + 1), 0, 0}},
        {"even count takes the upper middle",
         {{1, 0, 0}, {3, 0, 0}, {2, 0, 0}, {4, 0, 0}},
         0,
         4,
         {2.5, 0, 0},
         {3, 0, 0},
         {(1 / 5.0 + 3 / 3.0 + 2 + 4 / 3.0) / (1 / 5.0 + 1 / 3.0 + 1 + 1 / 3.0), 0, 0}},
        {"one point", {{7, 8, 9}}, 0, 1, {7, 8, 9}, {7, 8, 9}, {7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filters work on this copy, so comparing it with the case afterwards reveals any
        // write through the pointers.
        std::vector<P> points = c.points;
        const std::vector<double*> run = RunOf(points);
        double out[3];
        CFeatureCore::WindowMean(run.data(), c.first, c.count, out);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.mean[static_cast<size_t>(k)], 1e-12);
        CFeatureCore::WindowMedian(run.data(), c.first, c.count, out);
        EXPECT_EQ((P{out[0], out[1], out[2]}), c.median);
        CFeatureCore::WindowWeightedMean(run.data(), c.first, c.count, out);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.weighted[static_cast<size_t>(k)], 1e-12);
        EXPECT_EQ(points, c.points);   // the filters read only
    }
}

}   // namespace
