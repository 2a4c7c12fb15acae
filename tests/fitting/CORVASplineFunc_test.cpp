/*
 * Checks the cubic spline fits of CORVASplineFunc, both the interpolating and the smoothing one,
 * together with the tangent, equation and residual steps that can be called on their own. Data
 * runs from a point cloud to knots spaced by chord length, then to control points stored in a
 * CObjSplineCurve, which the tests read back directly, through Evaluate or through GetResiduals.
 * The separate steps need a curve whose knots were already laid out for a cloud with the same
 * number of points. A result of 0 means success and -1 a refusal or a failed solve; what happens
 * to the outputs then differs by function, so the tests check that too.
 */
#include "fitting/CORVASplineFunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "FitSamples.h"
#include "core/CMathFloatMatrix.h"
#include "fitting/CMathFloatBandMatrix.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSplineCurve.h"

namespace {

using Vec = std::array<float, 3>;

CObjPtCloud Cloud(const std::vector<Vec>& points)
{
    CObjPtCloud cloud;
    for (const Vec& p : points)
        orvena::test::AddPoint(cloud, p[0], p[1], p[2]);
    return cloud;
}

std::vector<Vec> ControlPoints(const CObjSplineCurve& curve)
{
    std::vector<Vec> q;
    for (const CORVAPt& p : curve.m_ControlPoints.m_vPoints)
        q.push_back({p.x, p.y, p.z});
    return q;
}

Vec At(CObjSplineCurve& curve, float t)
{
    Vec c;
    curve.Evaluate(t, c[0], c[1], c[2]);
    return c;
}

float Dist(const Vec& a, const Vec& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// A plane curve with noise across it, sampled unevenly: the smoothing fit has
// something to smooth.
CObjPtCloud NoisyWave(int count, double noise)
{
    // The constant seed restarts the noise on each call, so equal arguments give the same cloud
    // and tests can compare fits across calls.
    orvena::test::UniformNoise rng(5);
    CObjPtCloud cloud;
    for (int i = 0; i < count; ++i) {
        // The exponent 1.2 crowds the samples near x = 0. With count = 60 the first step in x is
        // about 0.15 and the last about 0.41. The count must be at least 2, because of the
        // division by count - 1.
        const double x = 20.0 * std::pow(static_cast<double>(i) / (count - 1), 1.2);
        // Noise goes into y only and z stays 0.5 * x, so the noisy points still share one plane.
        orvena::test::AddPoint(cloud, x, 3.0 * std::sin(0.4 * x) + rng.Symmetric(noise), 0.5 * x);
    }
    return cloud;
}

// GetResiduals gives squared distances, hence the root of the largest. The cloud must match the
// curve and hold points: on a mismatch the residuals come back empty and there is no largest
// element to read.
float LargestDistance(CORVASplineFunc& func, CObjPtCloud& cloud, CObjSplineCurve& curve)
{
    std::vector<float> residuals;
    func.GetResiduals(cloud, curve, CORVASplineFunc::ResidualStepTolerance, residuals);
    return std::sqrt(*std::max_element(residuals.begin(), residuals.end()));
}

}   // namespace

TEST(CORVASplineFunc, InterpolatingSplineCases)
{
    // Chords 3 and 4 (L = 7), tangents (1, 0, 0) at the start and
    // (0.6, 0.8, 0) at the middle point.
    const std::vector<Vec> corner = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
    const Vec up = {0, 1, 0};
    // An empty start or end is passed on as a null pointer, which leaves the fit to derive that
    // tangent from the points.
    struct Case {
        std::string name;
        std::vector<Vec> points;
        std::optional<Vec> start, end;
        std::vector<float> knots;
        std::vector<Vec> control;
    };
    // Parameter of the middle corner point: chord 3 of the total length 7. Its handles lie a third
    // of the adjoining chord away along (0.6, 0.8, 0): 3 - 1 * 0.6 = 2.4 before it, 3 + 4/3 * 0.6
    // = 3.8 after it. Without an end tangent the last handle is the midpoint of (3.8, 16/15) and
    // (3, 4), which is (3.4, 38/15). With the tangent (0, 1, 0) it is (3, 4 - 4/3) = (3, 8/3).
    const float k = 3.0f / 7.0f;
    const Case cases[] = {
        {"two points: handle on the chord, then the midpoint of it and the end",
         {{0, 0, 0}, {3, 0, 0}},
         {},
         {},
         {0, 0, 0, 0, 1, 1, 1, 1},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"inner handles along the point tangent, a third of each chord",
         corner,
         {},
         {},
         {0, 0, 0, 0, k, k, k, 1, 1, 1, 1},
         {{0, 0, 0},
          {1, 0, 0},
          {2.4f, -0.8f, 0},
          {3, 0, 0},
          {3.8f, 16.0f / 15.0f, 0},
          {3.4f, 38.0f / 15.0f, 0},
          {3, 4, 0}}},
        {"a given end tangent sets the last handle",
         corner,
         {},
         up,
         {0, 0, 0, 0, k, k, k, 1, 1, 1, 1},
         {{0, 0, 0}, {1, 0, 0}, {2.4f, -0.8f, 0}, {3, 0, 0}, {3.8f, 16.0f / 15.0f, 0}, {3, 8.0f / 3.0f, 0}, {3, 4, 0}}},
        {"a given start tangent sets the first handle",
         corner,
         up,
         {},
         {0, 0, 0, 0, k, k, k, 1, 1, 1, 1},
         {{0, 0, 0},
          {0, 1, 0},
          {2.4f, -0.8f, 0},
          {3, 0, 0},
          {3.8f, 16.0f / 15.0f, 0},
          {3.4f, 38.0f / 15.0f, 0},
          {3, 4, 0}}},
        {"coincident points: even parameters, every control point on the point",
         {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
         {},
         {},
         {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1},
         std::vector<Vec>(7, Vec{1, 2, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud = Cloud(c.points);
        CObjSplineCurve curve;
        curve.AddControlPoint(9, 9, 9);   // refilled from empty
        CORVASplineFunc func;
        ASSERT_EQ(func.CreateInterpolatingSpline(cloud, curve, c.start ? c.start->data() : nullptr,
                                                 c.end ? c.end->data() : nullptr),
                  0);
        // Each of the n - 1 segments adds two handles to the n points, giving 3n - 2 control
        // points. The knots are four at each end and three at each inner point, 8 + 3(n - 2) = 3n
        // + 2. For n = 3 that is 7 and 11. Both sizes are asserted first because the loops below
        // index by the length of the expected lists.
        const int n = static_cast<int>(c.points.size());
        ASSERT_EQ(curve.m_vKnots.size(), static_cast<size_t>(3 * n + 2));
        ASSERT_EQ(curve.m_ControlPoints.GetNumPoints(), 3 * n - 2);
        EXPECT_EQ(curve.GetDegree(), 3);
        for (size_t i = 0; i < c.knots.size(); ++i)
            EXPECT_NEAR(curve.m_vKnots[i], c.knots[i], 1e-6f) << "knot " << i;
        const std::vector<Vec> q = ControlPoints(curve);
        for (size_t i = 0; i < c.control.size(); ++i)
            EXPECT_LT(Dist(q[i], c.control[i]), 1e-5f) << "control point " << i;
    }
}

TEST(CORVASplineFunc, InterpolatingSplinePassesThroughEveryPoint)
{
    orvena::test::UniformNoise rng(17);
    CObjPtCloud cloud;
    for (int i = 0; i < 40; ++i)
        orvena::test::AddPoint(cloud, i + rng.Symmetric(0.4), 5.0 * std::cos(0.3 * i), rng.Symmetric(2.0));
    CObjSplineCurve curve;
    CORVASplineFunc func;
    ASSERT_EQ(func.CreateInterpolatingSpline(cloud, curve), 0);
    const int n = cloud.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        // Inner point i owns three equal knots after the four zeros, so its parameter is found at
        // index 4 for i = 1, 7 for i = 2 and so on. The end points have the parameters 0 and 1.
        const float t = i == 0 ? 0.0f : i == n - 1 ? 1.0f : curve.m_vKnots[static_cast<size_t>(4 + 3 * (i - 1))];
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        EXPECT_LT(Dist(At(curve, t), {p.x, p.y, p.z}), 1e-4f) << "point " << i;
    }
}

TEST(CORVASplineFunc, FewerThanTwoPointsAreRefused)
{
    for (int count : {0, 1}) {
        CObjPtCloud cloud = Cloud(std::vector<Vec>(static_cast<size_t>(count), Vec{1, 1, 1}));
        CObjSplineCurve curve;
        // A curve that already has content shows that a refusal happens before anything is
        // cleared. All three calls use this curve, so one count after them covers them together.
        curve.AddControlPoint(4, 5, 6);
        CORVASplineFunc func;
        EXPECT_EQ(func.CreateInterpolatingSpline(cloud, curve), -1);
        EXPECT_EQ(func.FitSmoothingSpline(cloud, curve, 0.5f, false), -1);
        EXPECT_EQ(func.FitSmoothingSpline(cloud, curve, 0.5f, true), -1);
        EXPECT_EQ(curve.m_ControlPoints.GetNumPoints(), 1) << "the curve is left as it was";
    }
}

TEST(CORVASplineFunc, PointTangents)
{
    // Points 2, 3 and 4 coincide. Index 3 therefore has equal neighbours on both sides, while
    // index 4 has a last chord without length.
    CObjPtCloud cloud = Cloud({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}});
    CObjPtCloud pair = Cloud({{1, 1, 1}, {1, 1, 3}});
    struct Case {
        CObjPtCloud* cloud;
        int index;
        int result;
        Vec tangent;
    };
    const Case cases[] = {
        {&cloud, 0, 0, {1, 0, 0}},         // first chord
        {&cloud, 1, 0, {0.6f, 0.8f, 0}},   // P2 − P0
        {&cloud, 3, -1, {0, 0, 0}},        // neighbours coincide
        {&cloud, 4, -1, {0, 0, 0}},        // last chord of length 0
        {&cloud, 5, -1, {0, 0, 0}},        // outside the cloud
        {&cloud, -1, -1, {0, 0, 0}},     {&pair, 0, 0, {0, 0, 1}}, {&pair, 1, 0, {0, 0, 1}},
    };
    CORVASplineFunc func;
    for (const Case& c : cases) {
        // The sevens make sure that a failing call really writes the zero vector instead of
        // leaving the output alone.
        float t[3] = {7, 7, 7};
        EXPECT_EQ(func.GetPointTangent(*c.cloud, c.index, t), c.result) << "index " << c.index;
        EXPECT_LT(Dist({t[0], t[1], t[2]}, c.tangent), 1e-6f) << "index " << c.index;
    }
}

TEST(CORVASplineFunc, BesselTangentsFollowTheParabola)
{
    CORVASplineFunc func;
    // A parabola's vertex, evenly spaced in chord length: horizontal there.
    CObjPtCloud arch = Cloud({{-1, 1, 0}, {0, 0, 0}, {1, 1, 0}});
    CObjSplineCurve curve;
    // The tangent is taken with respect to the curve parameter, so the knots have to be laid out
    // first. Both chords are equal here, giving the parameters 0, 0.5 and 1. The derivative at the
    // middle is then (P2 - P0) / 1 = (2, 0, 0), that is direction (1, 0, 0) and length 2.
    func.SetChordLengthTripleKnots(arch, curve);
    float t[3], length = 0.0f;
    ASSERT_EQ(func.GetBesselTangent(arch, 1, curve.m_vKnots, t, &length), 0);
    EXPECT_LT(Dist({t[0], t[1], t[2]}, {1, 0, 0}), 1e-6f);
    EXPECT_NEAR(length, 2.0f, 1e-5f);

    // On a line the derivative by the normalised parameter is the line's
    // length, at the ends too.
    CObjPtCloud line = Cloud({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    CObjSplineCurve lineCurve;
    // Chords 1, 2 and 1 give the parameters 0, 0.25, 0.75 and 1. Each span covers its chord at the
    // same speed, for example 1 / 0.25 = 2 / 0.5 = 4.
    func.SetChordLengthTripleKnots(line, lineCurve);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(func.GetBesselTangent(line, i, lineCurve.m_vKnots, t, &length), 0) << i;
        EXPECT_LT(Dist({t[0], t[1], t[2]}, {1, 0, 0}), 1e-5f) << i;
        EXPECT_NEAR(length, 4.0f, 1e-4f) << i;
    }
    // Two points: the chord.
    CObjPtCloud pair = Cloud({{0, 0, 0}, {0, 2, 0}});
    CObjSplineCurve pairCurve;
    func.SetChordLengthTripleKnots(pair, pairCurve);
    ASSERT_EQ(func.GetBesselTangent(pair, 0, pairCurve.m_vKnots, t, &length), 0);
    EXPECT_LT(Dist({t[0], t[1], t[2]}, {0, 1, 0}), 1e-6f);
    EXPECT_NEAR(length, 2.0f, 1e-6f);
    // A knot vector of another cloud, or a zero parameter step, is refused.
    EXPECT_EQ(func.GetBesselTangent(line, 1, curve.m_vKnots, t), -1);
    // The first chord has length 0, so points 0 and 1 share the parameter 0 and the difference
    // quotient between them has no value.
    CObjPtCloud doubled = Cloud({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    CObjSplineCurve doubledCurve;
    func.SetChordLengthTripleKnots(doubled, doubledCurve);
    EXPECT_EQ(func.GetBesselTangent(doubled, 1, doubledCurve.m_vKnots, t), -1);
    // t held (0, 1, 0) from the two-point case, so exact zeros show that the refusals overwrite
    // it.
    EXPECT_EQ(Dist({t[0], t[1], t[2]}, {0, 0, 0}), 0.0f);
}

TEST(CORVASplineFunc, MirroredEndTangent)
{
    CORVASplineFunc func;
    CObjPtCloud arch = Cloud({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    // The mirror plane stands across the chord from first to last point, here the x axis.
    // Reflecting (1, 1, 0) gives (-1, 1, 0), and reversing it to point along the curve gives (1,
    // -1, 0). The length is kept, not normalised.
    const float start[3] = {1, 1, 0};
    float end[3];
    ASSERT_EQ(func.GetMirroredEndTangent(arch, start, end), 0);
    EXPECT_LT(Dist({end[0], end[1], end[2]}, {1, -1, 0}), 1e-6f);
    // A closed row has no mirror plane: the start tangent carries on.
    CObjPtCloud loop = Cloud({{0, 0, 0}, {1, 1, 0}, {0, 0, 0}});
    EXPECT_EQ(func.GetMirroredEndTangent(loop, start, end), -1);
    // Here -1 does not mean an untouched output: end held (1, -1, 0) from the call before and now
    // carries the start tangent.
    EXPECT_LT(Dist({end[0], end[1], end[2]}, {1, 1, 0}), 1e-6f);
}

TEST(CORVASplineFunc, SmoothingSplineShapeAndKnots)
{
    CObjPtCloud cloud = Cloud({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    CObjSplineCurve curve;
    CORVASplineFunc func;
    ASSERT_EQ(func.FitSmoothingSpline(cloud, curve, 0.5f, false), 0);
    // Unlike the interpolating spline, each inner point gives a single knot, at its chord length
    // parameter: 1/4 and 3/4. That makes n + 6 = 10 knots and n + 2 = 6 control points, which
    // agrees with knots = control points + degree + 1.
    const std::vector<float> knots = {0, 0, 0, 0, 0.25f, 0.75f, 1, 1, 1, 1};
    ASSERT_EQ(curve.m_vKnots.size(), knots.size());
    for (size_t i = 0; i < knots.size(); ++i)
        EXPECT_NEAR(curve.m_vKnots[i], knots[i], 1e-6f);
    EXPECT_EQ(curve.m_ControlPoints.GetNumPoints(), 6);
    EXPECT_EQ(curve.GetDegree(), 3);
}

TEST(CORVASplineFunc, FixedEndsStartAndEndExactlyAtTheEndPoints)
{
    CObjPtCloud cloud = NoisyWave(60, 0.3);
    CObjSplineCurve curve;
    CORVASplineFunc func;
    ASSERT_EQ(func.FitSmoothingSpline(cloud, curve, 0.4f, true), 0);
    const CORVAPt& first = cloud.m_vPoints.front();
    const CORVAPt& last = cloud.m_vPoints.back();
    const std::vector<Vec> q = ControlPoints(curve);
    // These comparisons are exact on purpose: with fixed ends the end control points must equal
    // the cloud's points bit for bit, not merely come close as a solved value would.
    EXPECT_EQ(q.front(), (Vec{first.x, first.y, first.z}));
    EXPECT_EQ(q.back(), (Vec{last.x, last.y, last.z}));
    EXPECT_EQ(At(curve, 0.0f), (Vec{first.x, first.y, first.z}));
    EXPECT_EQ(At(curve, 1.0f), (Vec{last.x, last.y, last.z}));
    EXPECT_LE(LargestDistance(func, cloud, curve), 1.1f * 0.4f);
}

TEST(CORVASplineFunc, WeightSearchStopsWithinTenPercentOfTheTolerance)
{
    for (float tolerance : {0.35f, 0.6f, 1.0f}) {
        // The cloud is the same for each tolerance, so only the weight search differs. For 0.35
        // the largest distance must end between 0.315 and 0.385.
        CObjPtCloud cloud = NoisyWave(80, 0.3);
        CObjSplineCurve curve;
        CORVASplineFunc func;
        ASSERT_EQ(func.FitSmoothingSpline(cloud, curve, tolerance, false), 0);
        const float d = LargestDistance(func, cloud, curve);
        EXPECT_GE(d, 0.9f * tolerance) << tolerance;
        EXPECT_LE(d, 1.1f * tolerance) << tolerance;
    }
}

TEST(CORVASplineFunc, PointsOnALineStayWithinTheTolerance)
{
    // Every solve lies near the line, so the weight climbs towards 1, where
    // the single-precision system is at its stiffest and least accurate: the
    // curve still ends within 10 % of the tolerance, its control points near
    // the line.
    for (int count : {4, 6, 25}) {
        CObjPtCloud cloud;
        for (int i = 0; i < count; ++i)
            orvena::test::AddPoint(cloud, 31.0 + 10.0 * i / (count - 1), 20.0 - 5.0 * i / (count - 1), 3.0);
        CObjSplineCurve curve;
        CORVASplineFunc func;
        ASSERT_EQ(func.FitSmoothingSpline(cloud, curve, 0.5f, false), 0);
        // 0.55 is 1.1 * 0.5. Only the upper limit is checked, since a curve through collinear
        // points can stay closer than the tolerance whatever the weight.
        EXPECT_LE(LargestDistance(func, cloud, curve), 0.55f) << count;
        const float n = std::hypot(10.0f, 5.0f);
        const Vec direction = {10.0f / n, -5.0f / n, 0};
        for (const Vec& q : ControlPoints(curve)) {
            // Measured from the line's first point (31, 20, 3), the offset splits into a part
            // along the line and a remainder across it. Only the remainder is limited, so control
            // points may slide along the line.
            const Vec d = {q[0] - 31.0f, q[1] - 20.0f, q[2] - 3.0f};
            const float along = d[0] * direction[0] + d[1] * direction[1] + d[2] * direction[2];
            const Vec across = {d[0] - along * direction[0], d[1] - along * direction[1], d[2] - along * direction[2]};
            EXPECT_LT(std::hypot(across[0], across[1], across[2]), 1.0f) << count;
        }
    }
}

TEST(CORVASplineFunc, ResidualsFindTheNearestCurvePoint)
{
    // A straight spline along x from 0 to 6; the points lie 0.5 beside it and
    // off their own parameters, so Newton's iteration has to move.
    CObjPtCloud line;
    for (int i = 0; i < 7; ++i)
        orvena::test::AddPoint(line, i, 0.0, 0.0);
    CObjSplineCurve curve;
    CORVASplineFunc func;
    // Fixed ends make the curve start exactly at x = 0 and stop at x = 6, which the expected
    // residuals below depend on.
    ASSERT_EQ(func.FitSmoothingSpline(line, curve, 0.1f, true), 0);
    // Seven points again, because GetResiduals accepts a different cloud only if it fits the knot
    // layout. Even indices move by -0.3 and odd ones by +0.3, so the last point, at 5.7, still has
    // its foot on the curve and only the first, at -0.3, falls outside.
    CObjPtCloud beside;
    for (int i = 0; i < 7; ++i)
        orvena::test::AddPoint(beside, i + (i % 2 ? 0.3 : -0.3), 0.5, 0.0);
    std::vector<float> residuals;
    func.GetResiduals(beside, curve, CORVASplineFunc::ResidualStepTolerance, residuals);
    ASSERT_EQ(residuals.size(), 7u);
    for (int i = 1; i < 7; ++i)
        EXPECT_NEAR(residuals[static_cast<size_t>(i)], 0.25f, 1e-4f) << i;
    // The first point lies before the curve's start: the step leaves [0, 1]
    // and the distance from the start counts.
    EXPECT_NEAR(residuals[0], 0.09f + 0.25f, 1e-4f);
}

TEST(CORVASplineFunc, CoincidentPointsAndZeroLengthEnds)
{
    CORVASplineFunc func;
    // All points on one spot: the curve is that spot.
    CObjPtCloud spot = Cloud(std::vector<Vec>(5, Vec{2, 2, 2}));
    CObjSplineCurve curve;
    ASSERT_EQ(func.FitSmoothingSpline(spot, curve, 0.5f, false), 0);
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_LT(Dist(At(curve, t), {2, 2, 2}), 1e-4f);

    // A repeated inner point only repeats a knot.
    CObjPtCloud inner = NoisyWave(30, 0.2);
    // Passing an element of the same vector is allowed here: insert has to work even when its
    // argument is moved by the insertion.
    inner.m_vPoints.insert(inner.m_vPoints.begin() + 10, inner.m_vPoints[10]);
    ASSERT_EQ(func.FitSmoothingSpline(inner, curve, 0.5f, false), 0);
    for (const Vec& q : ControlPoints(curve))
        EXPECT_TRUE(std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]));

    // A repeated first point leaves the first control point without any
    // weight: the solve fails and is reported instead of giving a curve of NaNs.
    CObjPtCloud doubled = NoisyWave(30, 0.2);
    doubled.m_vPoints.insert(doubled.m_vPoints.begin(), doubled.m_vPoints.front());
    EXPECT_EQ(func.FitSmoothingSpline(doubled, curve, 0.5f, false), -1);
    // A failed solve empties the curve, which held the previous fit until now. This differs from
    // the refusal of too few points, where the curve stays as it was.
    EXPECT_EQ(curve.m_ControlPoints.GetNumPoints(), 0);
    EXPECT_TRUE(curve.m_vKnots.empty());
}

TEST(CORVASplineFunc, StepsRefuseACurveLaidOutForAnotherCloud)
{
    CORVASplineFunc func;
    CObjPtCloud cloud = NoisyWave(10, 0.1);
    CObjPtCloud longer = NoisyWave(14, 0.1);
    CObjSplineCurve curve;
    ASSERT_EQ(func.FitSmoothingSpline(cloud, curve, 0.3f, false), 0);
    // This copy is compared exactly after the refused steps, so even a partly written control
    // point would show.
    const std::vector<Vec> before = ControlPoints(curve);

    CMathFloatBandMatrix A, AtA, DtGD;
    CMathFloatMatrix AtP, DtGDE;
    // A refused build leaves the matrices without rows, and that is what makes the solve after it
    // return -1 instead of working on wrong sizes.
    func.BuildSmoothingEquations(longer, curve, A, AtA, DtGD, AtP);
    EXPECT_EQ(AtA.rows, 0);
    EXPECT_EQ(AtP.rows, 0);
    EXPECT_EQ(func.SolveSmoothing(curve, AtA, DtGD, AtP, 0.5f), -1);
    func.BuildFixedEndsEquations(longer, curve, AtA, DtGD, AtP, DtGDE);
    EXPECT_EQ(DtGDE.rows, 0);
    EXPECT_EQ(func.SolveFixedEndsSmoothing(longer, curve, AtA, DtGD, AtP, DtGDE, 0.5f), -1);
    // Starting with three entries shows that a refusal clears the list rather than leaving old
    // residuals behind.
    std::vector<float> residuals(3, 1.0f);
    func.GetResiduals(longer, curve, CORVASplineFunc::ResidualStepTolerance, residuals);
    EXPECT_TRUE(residuals.empty());
    EXPECT_EQ(ControlPoints(curve), before);

    // The matching cloud runs the steps as the fit does.
    func.BuildSmoothingEquations(cloud, curve, A, AtA, DtGD, AtP);
    // Ten points give 12 control points, hence 12 rows. A cubic basis function overlaps only its
    // three neighbours on each side, hence the three diagonals below and above the main one.
    EXPECT_EQ(AtA.rows, 12);
    EXPECT_EQ(DtGD.subdiagonals, 3);
    EXPECT_EQ(DtGD.superdiagonals, 3);
    EXPECT_EQ(func.SolveSmoothing(curve, AtA, DtGD, AtP, 0.5f), 0);
    func.GetResiduals(cloud, curve, CORVASplineFunc::ResidualStepTolerance, residuals);
    EXPECT_EQ(residuals.size(), 10u);
}

TEST(CORVASplineFunc, ToleranceOfZeroOrBelowStopsAfterTheFirstSolve)
{
    // The dialog takes any number: the search must neither divide 0 by 0 nor
    // walk to negative weights. Both stop after the first solve (weight 0.5),
    // so they give the same curve.
    CORVASplineFunc func;
    CObjPtCloud cloud = NoisyWave(30, 0.2);
    std::vector<std::vector<Vec>> results;
    for (float tolerance : {0.0f, -1.0f}) {
        CObjSplineCurve curve;
        ASSERT_EQ(func.FitSmoothingSpline(cloud, curve, tolerance, false), 0) << tolerance;
        for (const Vec& q : ControlPoints(curve))
            EXPECT_TRUE(std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2])) << tolerance;
        results.push_back(ControlPoints(curve));
    }
    // Exact equality is justified because both runs make the same single solve on the same cloud;
    // a further weight step in either would separate them.
    EXPECT_EQ(results[0], results[1]);
}
