// The fits, projection and curvature analysis of the B-spline curve
// calculator, on small ordered point sets built here.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathSpMatrix.h"
#include "core/CMathVector.h"
#include "objects/CCalcBSplineCurve.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "support/LogCapture.h"

namespace {

using Point = std::array<double, 3>;
using Points = std::vector<Point>;
using orvena::test::LogCapture;

// Narrows the coordinates to float on the way in, so a test that compares results exactly or to
// 1e-9 must take its expected values from AsStored. The caller owns the cloud; a temporary written
// as *Cloud(...) lives until the end of the full expression, which is long enough for one fit
// call.
std::unique_ptr<CObjPointCloud> Cloud(const Points& points)
{
    auto cloud = std::make_unique<CObjPointCloud>(0, 1);
    for (const Point& p : points)
        cloud->AddNewPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    return cloud;
}

// The points as the fits see them (float coordinates).
Points AsStored(const Points& points)
{
    // The double → float → double round trip changes a value once and then leaves it alone, so
    // Cloud(AsStored(x)) holds exactly the numbers of AsStored(x).
    Points out;
    for (const Point& p : points)
        out.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    return out;
}

// Evaluates the curve or one of its derivatives as a 3-D point. For a derivative, the chain of
// derivative curves is requested on the calculator first and then followed one link per order, so
// derivative = 2 ends on the second curve of the chain. The request is repeated at each call,
// because tests refit or edit a curve between evaluations.
Point Eval(CObjBSplineCurve& curve, double t, int derivative = 0)
{
    CObjBSplineCurve* c = &curve;
    if (derivative > 0) {
        EXPECT_EQ(curve.GetCalculator().BuildDerivativeCurves(derivative), 0);
        for (int k = 0; k < derivative; ++k)
            c = c->GetDerivative();
    }
    // The buffer has three entries whatever the dimension. For a 2-D curve the third result is
    // replaced by 0 instead of being read from the buffer, so Dist works on both kinds.
    CMathVector v(3);
    c->GetCalculator().Evaluate(t, v);
    return {v.data[0], v.data[1], curve.GetDimension() > 2 ? v.data[2] : 0.0};
}

double Dist(const Point& a, const Point& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Knots and control values, to see that a refusal left the curve alone.
std::vector<double> Snapshot(const CObjBSplineCurve& curve)
{
    // Dimension and degree lead the list, so two curves with the same numbers but a different
    // layout still compare unequal. Snapshots are compared with ==, which means bit-for-bit equal
    // values apart from signed zeros: a refusal may not even recompute the control points.
    std::vector<double> s = {static_cast<double>(curve.GetDimension()), static_cast<double>(curve.GetDegree())};
    for (int i = 0; i < curve.GetKnotCount(); ++i)
        s.push_back(curve.GetKnot(i));
    for (int i = 0; i < curve.GetControlPointCount(); ++i)
        for (int c = 0; c < curve.GetDimension(); ++c)
            s.push_back(curve.GetControlValue(i, c));
    return s;
}

// Points (L·s, L·s/2, −L·s/4), so y = x/2 and z = −x/4 hold along the whole line; several tests
// check these two relations instead of positions, because they don't depend on the
// parametrisation. Needs m ≥ 2, since s divides by m − 1.
Points Line(int m, double length, bool uneven)
{
    Points p;
    for (int i = 0; i < m; ++i) {
        double s = static_cast<double>(i) / (m - 1);
        // Keeps 0 and 1 fixed and moves the middle towards the start: s = 0.5 becomes 0.25·1.25 =
        // 0.3125. The slope 3s − 1.5s² is positive on (0, 1], so the points stay in order.
        if (uneven)
            s = s * s * (1.5 - 0.5 * s);   // monotone, denser at the start
        p.push_back({length * s, 0.5 * length * s, -0.25 * length * s});
    }
    return p;
}

// A helix of radius 3 that rises 0.4 per radian. It bends and twists, so a fit can't succeed by
// being flat or straight.
Points Helix(int m)
{
    Points p;
    for (int i = 0; i < m; ++i) {
        // The sine term makes the spacing uneven without upsetting the order: it changes the step
        // of 0.3 by at most 0.1·sin(0.85) ≈ 0.075, so the angle still grows by 0.22 to 0.38 per
        // point.
        const double a = 0.3 * i + 0.05 * std::sin(1.7 * i);
        p.push_back({3.0 * std::cos(a), 3.0 * std::sin(a), 0.4 * a});
    }
    return p;
}

// Three quarters of a circle in the plane z, starting at (radius, 0, z). Clockwise negates the
// angle, which mirrors the arc and so flips the sign of its curvature in 2-D. Needs m ≥ 2.
Points Arc(int m, double radius, double z, bool clockwise)
{
    Points p;
    for (int i = 0; i < m; ++i) {
        const double a = 1.5 * std::numbers::pi * i / (m - 1) * (clockwise ? -1.0 : 1.0);
        p.push_back({radius * std::cos(a), radius * std::sin(a), z});
    }
    return p;
}

// An ordered, unevenly sampled 3-D profile of about 60 mm with measurement
// noise of ±15 µm: the kind of margin line the tolerance fit is given.
Points NoisyProfile(int m)
{
    // The fixed seed gives the same draws at each run. The C++ standard fixes the output sequence
    // of std::mt19937 but not the results of std::uniform_real_distribution, so the scaling to [0,
    // 1) is done by hand, by dividing by 2³².
    std::mt19937 random(20261231u);
    auto uniform = [&] { return static_cast<double>(random()) / 4294967296.0; };
    Points p;
    double a = 0.0;
    for (int i = 0; i < m; ++i) {
        // The angle grows by 0.5 to 1.5 times the mean step, so the points stay in order and cover
        // about 288° in total. The braces in the call below evaluate their elements from left to
        // right, which fixes the coordinate that gets each noise draw.
        a += (1.6 * std::numbers::pi / m) * (0.5 + uniform());
        p.push_back({12.0 * std::cos(a) + 0.03 * (uniform() - 0.5), 9.0 * std::sin(a) + 0.03 * (uniform() - 0.5),
                     1.5 * std::sin(3.0 * a) + 0.03 * (uniform() - 0.5)});
    }
    return p;
}

TEST(CCalcBSplineCurveFittingTest, LeastSquaresWithFourControlPointsIsOneBezierSegment)
{
    // Evenly spaced points on a line: the chord parameters are those of the
    // cubic Bézier segment with control points at thirds, which the fit
    // reproduces exactly.
    const Points line = Line(11, 3.0, false);
    auto cloud = Cloud(line);
    CObjBSplineCurve curve;
    ASSERT_EQ(curve.GetCalculator().FitLeastSquares(*cloud, 0, 3, 4), 0);
    ASSERT_EQ(curve.GetKnotCount(), 8);
    // Eight knots for four control points of degree 3 leave no room for an inner knot: four zeros
    // and four ones, one Bézier segment over [0, 1].
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(curve.GetKnot(i), i < 4 ? 0.0 : 1.0);
    // The expected values start from the float coordinates. In x, the four control points of this
    // line lie at 0, 1, 2 and 3.
    const Points stored = AsStored(line);
    for (int j = 0; j < 4; ++j)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(curve.GetControlValue(j, c), stored[0][c] + j / 3.0 * (stored[10][c] - stored[0][c]), 1e-6);

    // On a bent set the ends still are the first and last points.
    const Points helix = AsStored(Helix(12));
    // The helix has been through float already, so the cloud holds the same numbers and the ends
    // can be compared with EXPECT_EQ. With clamped knots the curve starts and ends exactly on its
    // first and last control points.
    auto bent = Cloud(helix);
    ASSERT_EQ(curve.GetCalculator().FitLeastSquares(*bent, 0, 3, 4), 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Eval(curve, 0.0)[c], helix.front()[c]);
        EXPECT_EQ(Eval(curve, 1.0)[c], helix.back()[c]);
    }
}

TEST(CCalcBSplineCurveFittingTest, RefusalsLeaveTheCurveAsItWas)
{
    // The line has uneven spacing and no defect of its own. Cases built on all ten points
    // therefore fail because of the argument named in the case, not because of the data.
    const Points line = Line(10, 5.0, true);
    Points coincident(10, Point{1.0, 2.0, 3.0});
    // Every inner point on the first: all inner parameters 0, a singular
    // least-squares system.
    Points stacked(9, Point{0.0, 0.0, 0.0});
    stacked.push_back({4.0, 0.0, 0.0});
    Points withNaN = line;
    withNaN[4][1] = std::numeric_limits<double>::quiet_NaN();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Five points sit exactly on the limit of the size rules for degree 3: m = 5 is not greater
    // than p + 2 = 5, so the refusal is tested at the boundary. The lambdas below hold these
    // clouds by reference, so the clouds have to stay in scope until the loop has run.
    auto l10 = Cloud(line), l5 = Cloud(Points(line.begin(), line.begin() + 5)), one = Cloud({line[0]});
    auto same = Cloud(coincident), stack = Cloud(stacked), bad = Cloud(withNaN);
    struct Case {
        const char* name;
        std::function<int(CCalcBSplineCurve&)> call;
    };
    const Case cases[] = {
        {"least squares n = m", [&](CCalcBSplineCurve& c) { return c.FitLeastSquares(*l10, 0, 3, 10); }},
        {"least squares m <= p + 2", [&](CCalcBSplineCurve& c) { return c.FitLeastSquares(*l5, 0, 3, 4); }},
        {"least squares degree 0", [&](CCalcBSplineCurve& c) { return c.FitLeastSquares(*l10, 0, 0, 4); }},
        {"least squares n <= p", [&](CCalcBSplineCurve& c) { return c.FitLeastSquares(*l10, 0, 3, 3); }},
        {"least squares zero chord length", [&](CCalcBSplineCurve& c) { return c.FitLeastSquares(*same, 0, 3, 5); }},
        {"least squares singular", [&](CCalcBSplineCurve& c) { return c.FitLeastSquares(*stack, 0, 3, 6); }},
        {"least squares NaN", [&](CCalcBSplineCurve& c) { return c.FitLeastSquares(*bad, 0, 3, 5); }},
        {"smoothing weight 0", [&](CCalcBSplineCurve& c) { return c.FitSmoothing(*l10, 3, 0, 0.0); }},
        {"smoothing weight 1", [&](CCalcBSplineCurve& c) { return c.FitSmoothing(*l10, 3, 0, 1.0); }},
        {"smoothing weight negative", [&](CCalcBSplineCurve& c) { return c.FitSmoothing(*l10, 3, 0, -0.2); }},
        {"smoothing weight NaN", [&](CCalcBSplineCurve& c) { return c.FitSmoothing(*l10, 3, 0, nan); }},
        {"smoothing degree 2", [&](CCalcBSplineCurve& c) { return c.FitSmoothing(*l10, 2, 0, 0.5); }},
        {"smoothing degree 7", [&](CCalcBSplineCurve& c) { return c.FitSmoothing(*l10, 7, 0, 0.5); }},
        {"smoothing p + 2 >= m", [&](CCalcBSplineCurve& c) { return c.FitSmoothing(*l5, 3, 0, 0.5); }},
        {"smoothing NaN", [&](CCalcBSplineCurve& c) { return c.FitSmoothing(*bad, 3, 0, 0.5); }},
        {"tolerance m <= 5", [&](CCalcBSplineCurve& c) { return c.FitSmoothingToTolerance(*l5, 0, 0.1); }},
        {"tolerance 0", [&](CCalcBSplineCurve& c) { return c.FitSmoothingToTolerance(*l10, 0, 0.0); }},
        {"tolerance negative", [&](CCalcBSplineCurve& c) { return c.FitSmoothingToTolerance(*l10, 0, -1.0); }},
        {"tolerance NaN", [&](CCalcBSplineCurve& c) { return c.FitSmoothingToTolerance(*l10, 0, nan); }},
        {"fixed ends m <= 5", [&](CCalcBSplineCurve& c) { return c.FitFixedEndsToTolerance(*l5, 0, 0.1); }},
        {"fixed ends tolerance 0", [&](CCalcBSplineCurve& c) { return c.FitFixedEndsToTolerance(*l10, 0, 0.0); }},
        {"fixed ends NaN", [&](CCalcBSplineCurve& c) { return c.FitFixedEndsToTolerance(*bad, 0, 0.1); }},
        {"dump m <= 5", [&](CCalcBSplineCurve& c) { return c.FitSmoothingDump(*l5, 0, 0.5); }},
        {"dump weight 1", [&](CCalcBSplineCurve& c) { return c.FitSmoothingDump(*l10, 0, 1.0); }},
        {"interpolation of one point", [&](CCalcBSplineCurve& c) { return c.Interpolate(*one, 3); }},
        {"interpolation dimension 0", [&](CCalcBSplineCurve& c) { return c.Interpolate(*l10, 0); }},
        {"interpolation NaN", [&](CCalcBSplineCurve& c) { return c.Interpolate(*bad, 3); }},
        {"singular smoothing system",
         [&](CCalcBSplineCurve& c) {
             // The size is read from the curve the case is called on, so the system fits it and
             // the zero matrices are the reason for the refusal: every weighted sum of two zero
             // matrices is again singular.
             const int n = c.GetCurve()->GetControlPointCount();
             CMathSpMatrix zero(n, n, 3, 3);
             return c.SolveCubicSmoothing(zero, zero, CMathMatrix(n, 3), 0.5);
         }},
        {"smoothing system of the wrong size",
         [&](CCalcBSplineCurve& c) {
             // With no sub- or superdiagonals the band storage is just the diagonal, so data[i] is
             // element (i, i). The system is solvable in itself, but it has 4 rows while the curve
             // fitted to 12 points has 12 + 2 = 14 control points.
             CMathSpMatrix identity(4, 4, 0, 0);
             for (int i = 0; i < 4; ++i)
                 identity.data[i] = 1.0;
             return c.SolveSmoothing(identity, identity, CMathMatrix(4, 3), 0.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh curve for each case keeps one case from affecting the next. It is fitted first,
        // so that there are knots and control values which a refused call could damage.
        CObjBSplineCurve curve;
        ASSERT_EQ(curve.GetCalculator().FitSmoothing(*Cloud(Helix(12)), 3, 0, 0.3), 0);
        const std::vector<double> before = Snapshot(curve);
        // The calculator's calls report 0 for success and 1 for a refusal.
        EXPECT_EQ(c.call(curve.GetCalculator()), 1);
        EXPECT_EQ(Snapshot(curve), before);
    }
}

TEST(CCalcBSplineCurveFittingTest, ToleranceFitOnALineBisectsTheWeightAndStopsAfterTheNinthSolve)
{
    LogCapture log;
    auto cloud = Cloud(Line(30, 20.0, true));
    CObjBSplineCurve curve;
    // The monitor has to be set before the fit, whose output is counted below. The log is declared
    // before the curve, so it is destroyed after it and the pointer stays valid for the curve's
    // whole life.
    curve.m_pMonitor = log.Monitor();
    ASSERT_EQ(curve.GetCalculator().FitSmoothingToTolerance(*cloud, 0, 0.1), 0);
    // One line of point distances per solve, each near 0.
    const std::string text = log.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(text.rfind("  0.000000  0.000000", 0), 0u) << text.substr(0, 80);
    // Weights 0.5, 0.75, … : the curve keeps the ninth, 1 − 2⁻¹⁰ (the next,
    // 1 − 2⁻¹¹, would exceed 0.999). One cubic solve with a given weight is
    // the same computation.
    CObjBSplineCurve ninth, eighth;
    // Halving the distance to 1 gives 1 − 2⁻ⁿ for the n-th weight: 0.5, 0.75, 0.875 and so on. The
    // ninth is 1 − 2⁻⁹ = 0.998046875; one more halving gives 0.9990234375, which is above 0.999.
    ASSERT_EQ(ninth.GetCalculator().FitSmoothingDump(*cloud, 0, 1.0 - std::ldexp(1.0, -9)), 0);
    // The eighth weight, 0.99609375, is the control: its curve must differ from the result, which
    // shows that the exact comparison can tell two neighbouring weights apart.
    ASSERT_EQ(eighth.GetCalculator().FitSmoothingDump(*cloud, 0, 1.0 - std::ldexp(1.0, -8)), 0);
    EXPECT_EQ(Snapshot(curve), Snapshot(ninth));
    EXPECT_NE(Snapshot(curve), Snapshot(eighth));
}

TEST(CCalcBSplineCurveFittingTest, NoisyProfileFittedToATolerance)
{
    const double tolerance = 0.05;   // mm
    // The fit sees float coordinates, so the distances below are measured from the same rounded
    // points.
    const Points profile = AsStored(NoisyProfile(3000));
    auto cloud = Cloud(profile);
    CObjBSplineCurve curve;
    ASSERT_EQ(curve.GetCalculator().FitSmoothingToTolerance(*cloud, 0, tolerance), 0);
    EXPECT_EQ(curve.GetDegree(), 3);
    EXPECT_EQ(curve.GetControlPointCount(), 3002);

    // Distances to a dense polyline of the fitted curve, found near each
    // point's own parameter: independent of the Newton projection.
    const int samples = 60000;
    CObjPointCloud dense(0, 1);
    curve.GetCalculator().SampleToObject(samples, dense);
    ASSERT_EQ(dense.GetNumPoints(), samples);
    auto segmentDistance = [](const Point& p, const CORVAPoint& a, const CORVAPoint& b) {
        const double ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const double ap[3] = {p[0] - a.x, p[1] - a.y, p[2] - a.z};
        const double l2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
        // The clamp keeps the foot on the segment, so beyond an end the distance is the one to
        // that end point. A segment of zero length would divide by zero; it takes s = 0, the
        // distance to a.
        const double s = l2 > 0 ? std::clamp((ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(ap[0] - s * ab[0], ap[1] - s * ab[1], ap[2] - s * ab[2]);
    };
    double largest = 0.0;
    for (int i = 0; i < static_cast<int>(profile.size()); ++i) {
        // With a knot at each data point and four equal knots at the start, knot i + 3 is the
        // parameter of point i. The samples are evenly spaced in the parameter, so multiplying by
        // samples − 1 turns it into a sample index. The search then covers 400 samples to either
        // side, about 20 data points each way, instead of all 60000.
        const int centre = static_cast<int>(curve.GetKnot(i + 3) * (samples - 1));
        double best = std::numeric_limits<double>::infinity();
        // The upper limit is samples − 1, because segment k also uses sample k + 1. For point 0
        // the range is 0 to 399.
        for (int k = std::max(0, centre - 400); k < std::min(samples - 1, centre + 400); ++k)
            best = std::min(best, segmentDistance(profile[i], *dense.GetPoint(k), *dense.GetPoint(k + 1)));
        largest = std::max(largest, best);
    }
    EXPECT_LE(largest, 1.2 * tolerance);
    // It smooths: it is not an interpolation of the noise.
    EXPECT_GT(largest, 0.01);
}

TEST(CCalcBSplineCurveFittingTest, FixedEndsToleranceFitKeepsTheEndsAndMinimisesWithThem)
{
    const double tolerance = 0.05;
    const Points profile = AsStored(NoisyProfile(150));
    auto cloud = Cloud(profile);
    CObjBSplineCurve curve;
    ASSERT_EQ(curve.GetCalculator().FitFixedEndsToTolerance(*cloud, 0, tolerance), 0);
    const int m = static_cast<int>(profile.size());
    const int n = curve.GetControlPointCount();
    ASSERT_EQ(n, m + 2);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(curve.GetControlValue(0, c), profile.front()[c]);
        EXPECT_EQ(curve.GetControlValue(n - 1, c), profile.back()[c]);
    }
    const CMathMatrix P(*cloud);
    CMathVector params(m), residuals(m);
    // Each point's own knot is the start value for its projection.
    for (int i = 0; i < m; ++i)
        params.data[i] = curve.GetKnot(i + 3);
    curve.GetCalculator().GetResiduals(P, params, 1e-6, residuals);
    const double largest = *std::max_element(residuals.data, residuals.data + m);
    // Residuals are squared distances, so the bounds are squared too: 0.81 = 0.9² and 1.21 = 1.1².
    // For a tolerance of 0.05 the largest distance has to lie between 0.045 and 0.055. The lower
    // bound matters as well: it rejects a fit that follows the points more closely than the
    // tolerance asks for.
    EXPECT_GE(largest, 0.81 * tolerance * tolerance);
    EXPECT_LE(largest, 1.21 * tolerance * tolerance);

    // The curve minimises the smoothing objective with its ends held: for
    // one ratio r = w/(1 − w), every inner row of the band system's gradient,
    // (AᵀA·Q − AᵀP)_i + r·(DᵀGD·Q)_i, vanishes in every coordinate.
    CMathSpMatrix A(0, 0, 0, 0), AtA(0, 0, 0, 0), DtGD(0, 0, 0, 0);
    CMathMatrix AtP(0, 0);
    curve.GetCalculator().BuildCubicNormalEquations(P, A, AtA, DtGD, AtP);
    ASSERT_EQ(AtA.rows, n);
    std::vector<double> data, penalty;
    // The first and last rows are left out, because the end control points are held and the
    // objective need not be stationary in them. Their values still enter the inner rows, so j runs
    // over all columns.
    for (int i = 1; i < n - 1; ++i)
        for (int c = 0; c < 3; ++c) {
            // The matrices of points are stored column by column: coordinate c of row i is at i +
            // c·n.
            double a = -AtP.data[i + c * n], h = 0.0;
            for (int j = 0; j < n; ++j) {
                a += AtA.GetElement(i, j) * curve.GetControlValue(j, c);
                h += DtGD.GetElement(i, j) * curve.GetControlValue(j, c);
            }
            data.push_back(a);
            penalty.push_back(h);
        }
    // r by least squares over all rows, then every row checked with it.
    double num = 0.0, den = 0.0, scale = 0.0;
    for (size_t k = 0; k < data.size(); ++k) {
        num -= data[k] * penalty[k];
        den += penalty[k] * penalty[k];
        scale = std::max(scale, std::fabs(data[k]));
    }
    const double r = num / den;
    EXPECT_GT(r, 0.0);
    // One r has to satisfy all rows and coordinates at once, which a curve that isn't the
    // minimiser would not do. The bound is relative to the largest data term, because the size of
    // the rows depends on the coordinates.
    for (size_t k = 0; k < data.size(); ++k)
        EXPECT_NEAR(data[k] + r * penalty[k], 0.0, 1e-6 * scale) << k;

    // Points on a line come out on the line, ends fixed, after the weight
    // has gone towards 1.
    CObjBSplineCurve line;
    const Points points = AsStored(Line(12, 6.0, true));
    ASSERT_EQ(line.GetCalculator().FitFixedEndsToTolerance(*Cloud(points), 0, 0.1), 0);
    for (double t : {0.0, 0.3, 0.77, 1.0}) {
        const Point q = Eval(line, t);
        EXPECT_NEAR(q[1], 0.5 * q[0], 1e-6);
        EXPECT_NEAR(q[2], -0.25 * q[0], 1e-6);
    }
}

TEST(CCalcBSplineCurveFittingTest, InterpolationHitsEveryPointWithStraightEnds)
{
    // From the smallest input to ordinary ones. Two points give four control points and no inner
    // knot, three points give a single inner knot.
    const std::vector<Points> sets = {Line(2, 4.0, false),
                                      {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}},
                                      Helix(25),
                                      Arc(40, 5.0, 1.0, false)};
    for (const Points& raw : sets) {
        SCOPED_TRACE(raw.size());
        const Points points = AsStored(raw);
        CObjBSplineCurve curve;
        ASSERT_EQ(curve.GetCalculator().Interpolate(*Cloud(points), 3), 0);
        const int m = static_cast<int>(points.size());
        ASSERT_EQ(curve.GetControlPointCount(), m + 2);
        for (int i = 0; i < m; ++i)
            EXPECT_LT(Dist(Eval(curve, curve.GetKnot(i + 3)), points[i]), 1e-9) << i;
        // The second derivative at the ends is judged against its largest component along the
        // curve, since it grows with the size of the shape and with the number of points. The
        // floor of 1 keeps the bound usable for the straight set, where the second derivative is
        // near 0 everywhere.
        double scale = 1.0;
        for (int i = 0; i <= 20; ++i)
            for (double v : Eval(curve, i / 20.0, 2))
                scale = std::max(scale, std::fabs(v));
        for (double t : {0.0, 1.0})
            for (double v : Eval(curve, t, 2))
                EXPECT_LT(std::fabs(v), 1e-9 * scale) << t;
    }
}

TEST(CCalcBSplineCurveFittingTest, InterpolationWithEndTangents)
{
    const Points points = AsStored(Helix(10));
    CObjPtCloud cloud;
    for (const Point& p : points) {
        CORVAPt q;
        q.x = static_cast<float>(p[0]);
        q.y = static_cast<float>(p[1]);
        q.z = static_cast<float>(p[2]);
        cloud.AddPoint(q);
    }
    // Both tangents have length 1 (0.6² + 0.8² = 1), so the expected derivative below takes its
    // length from the chord alone.
    const double start[3] = {0.0, 1.0, 0.0}, end[3] = {0.6, 0.0, 0.8};
    struct Case {
        const double* start;
        const double* end;
    };
    // A null pointer stands for an end without a tangent. The trace number tells the cases apart:
    // 3 for both tangents, 2 for the start, 1 for the end.
    for (const Case& c : {Case{start, end}, Case{start, nullptr}, Case{nullptr, end}}) {
        SCOPED_TRACE(static_cast<int>(c.start != nullptr) * 2 + static_cast<int>(c.end != nullptr));
        CObjBSplineCurve curve;
        ASSERT_EQ(curve.GetCalculator().InterpolateWithTangents(cloud, c.start, c.end), 0);
        const int m = static_cast<int>(points.size());
        for (int i = 0; i < m; ++i)
            EXPECT_LT(Dist(Eval(curve, curve.GetKnot(i + 3)), points[i]), 1e-9) << i;
        // C′ = (chord / 2)·T where a tangent is given, C″ = 0 where not.
        const double first = Dist(points[1], points[0]), last = Dist(points[m - 1], points[m - 2]);
        const Point d0 = Eval(curve, 0.0, 1), d1 = Eval(curve, 1.0, 1);
        const Point s0 = Eval(curve, 0.0, 2), s1 = Eval(curve, 1.0, 2);
        for (int k = 0; k < 3; ++k) {
            if (c.start)
                EXPECT_NEAR(d0[k], first / 2.0 * c.start[k], 1e-9);
            else
                EXPECT_NEAR(s0[k], 0.0, 1e-6);
            if (c.end)
                EXPECT_NEAR(d1[k], last / 2.0 * c.end[k], 1e-9);
            else
                EXPECT_NEAR(s1[k], 0.0, 1e-6);
        }
    }
}

TEST(CCalcBSplineCurveFittingTest, WeightedLeastSquaresIgnoresAPointOfWeightZero)
{
    // Points on a line but one: any least-squares curve through points on a
    // line lies on it, so only the outlier can take the curve off.
    Points points = AsStored(Line(14, 7.0, true));
    // Moves one point off the line in y only, by 1, which offLine sees as a deviation from y =
    // x/2.
    points[5][1] += 1.0;
    auto cloud = Cloud(points);
    CMathVector weights(14);
    // A common factor in the weights multiplies the whole sum of squares and leaves its minimum
    // where it was. The comparison with the unweighted fit below relies on this.
    for (int i = 0; i < 14; ++i)
        weights.data[i] = 100.0;
    // The largest deviation from the two line equations over 51 parameters. It looks at the shape
    // alone, so it doesn't matter how the outlier affects the spacing of the parameters.
    auto offLine = [](CObjBSplineCurve& curve) {
        double largest = 0.0;
        for (int i = 0; i <= 50; ++i) {
            const Point q = Eval(curve, i / 50.0);
            largest = std::max({largest, std::fabs(q[1] - 0.5 * q[0]), std::fabs(q[2] + 0.25 * q[0])});
        }
        return largest;
    };
    CObjBSplineCurve all, without;
    ASSERT_EQ(all.GetCalculator().FitLeastSquaresWeighted(*cloud, weights, 3, 7), 0);
    // The weights vector is shared by the fits, so the fit with equal weights has to be done
    // before this entry changes.
    weights.data[5] = 0.0;
    ASSERT_EQ(without.GetCalculator().FitLeastSquaresWeighted(*cloud, weights, 3, 7), 0);
    EXPECT_GT(offLine(all), 0.05);
    EXPECT_LT(offLine(without), 1e-6);
    // Equal weights are the unweighted fit.
    CObjBSplineCurve plain;
    ASSERT_EQ(plain.GetCalculator().FitLeastSquares(*cloud, 0, 3, 7), 0);
    for (int i = 0; i < 7; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(plain.GetControlValue(i, c), all.GetControlValue(i, c), 1e-9);
    weights.data[5] = -1.0;
    EXPECT_EQ(plain.GetCalculator().FitLeastSquaresWeighted(*cloud, weights, 3, 7), 1);
}

TEST(CCalcBSplineCurveFittingTest, ProjectionBeyondTheEndStaysInsideTheDomain)
{
    CObjBSplineCurve curve;
    // A straight curve along x from 0 to 10, for which distances and feet can be worked out by
    // hand.
    ASSERT_EQ(curve.GetCalculator().Interpolate(*Cloud({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {10, 0, 0}}), 3), 0);
    struct Case {
        Point point;
        double start;
        double nearest;   // distance to the nearest end
    };
    // Both points lie past an end, so the nearest point of the curve is the end itself: (10, 0, 0)
    // with squared distance 4 + 1 = 5, and (0, 0, 0) with 9 + 4 = 13.
    const Case cases[] = {{{12, 1, 0}, 0.9, std::hypot(2.0, 1.0)}, {{-3, 0, 2}, 0.1, std::hypot(3.0, 2.0)}};
    for (const Case& c : cases) {
        // The parameter goes in as the start value and comes out as the result. The −1 can't be a
        // squared distance, so it shows up if nothing is written.
        double t = c.start, d2 = -1.0;
        curve.GetCalculator().ProjectPoint(c.point.data(), t, 1e-9, d2);
        EXPECT_GE(t, 0.0);
        EXPECT_LE(t, 1.0);
        // A lower bound only: no parameter inside the domain can be nearer than the end, so a
        // smaller value would mean the curve was evaluated outside it. The next check ties the
        // distance to the returned parameter.
        EXPECT_GE(d2, c.nearest * c.nearest - 1e-9);
        EXPECT_NEAR(d2, Dist(Eval(curve, t), c.point) * Dist(Eval(curve, t), c.point), 1e-9);

        CMathMatrix P(1, 3);
        for (int k = 0; k < 3; ++k)
            P.data[k] = c.point[k];
        CMathVector params(1), residuals(1);
        params.data[0] = c.start;
        curve.GetCalculator().GetResiduals(P, params, 1e-9, residuals);
        // Unlike ProjectPoint, GetResiduals leaves the start parameters as they were, so callers
        // can reuse them. From the same start and with the same accuracy both give the same
        // squared distance.
        EXPECT_EQ(params.data[0], c.start);
        EXPECT_DOUBLE_EQ(residuals.data[0], d2);
    }
    // Inside the domain the projection finds the foot.
    const Point above = {4.5, 2.0, 0.0};
    double t = 0.5, d2 = -1.0;
    curve.GetCalculator().ProjectPoint(above.data(), t, 1e-12, d2);
    EXPECT_NEAR(d2, 4.0, 1e-9);
    EXPECT_NEAR(Eval(curve, t)[0], 4.5, 1e-6);
}

TEST(CCalcBSplineCurveFittingTest, ResidualsDoNotDependOnTheOrderOfTheParameters)
{
    // The projection places each evaluation's knot span itself; the points
    // taken backwards (every span searched from a later one) give the same
    // distances as forwards.
    const Points helix = AsStored(Helix(60));
    CObjBSplineCurve curve;
    ASSERT_EQ(curve.GetCalculator().FitSmoothing(*Cloud(helix), 3, 0, 0.2), 0);
    const int m = static_cast<int>(helix.size());
    CMathMatrix forward(m, 3), backward(m, 3);
    CMathVector tf(m), tb(m), rf(m), rb(m);
    for (int i = 0; i < m; ++i) {
        for (int c = 0; c < 3; ++c) {
            forward.data[i + c * m] = helix[i][c];
            // Row m − 1 − i receives point i, and its parameter moves with it: of 60 points, point
            // 0 goes to row 59. Point and start value stay paired, and only the order of
            // processing differs.
            backward.data[(m - 1 - i) + c * m] = helix[i][c];
        }
        tf.data[i] = curve.GetKnot(i + 3);
        tb.data[m - 1 - i] = tf.data[i];
    }
    curve.GetCalculator().GetResiduals(forward, tf, 1e-9, rf);
    curve.GetCalculator().GetResiduals(backward, tb, 1e-9, rb);
    double largest = 0.0;
    for (int i = 0; i < m; ++i) {
        // Compared exactly: if a projection kept something from the one before it, the two orders
        // would differ at least in the last bits.
        EXPECT_EQ(rf.data[i], rb.data[m - 1 - i]) << i;
        largest = std::max(largest, rf.data[i]);
    }
    // If all distances were 0, the comparison above would hold without showing anything.
    EXPECT_GT(largest, 0.0);
}

TEST(CCalcBSplineCurveFittingTest, CurvatureOfACircleIsTheInverseRadius)
{
    const double radius = 5.0;
    CMathVector params(9);
    for (int i = 0; i < 9; ++i)
        params.data[i] = 0.1 * (i + 1);

    struct Case {
        int dimension;
        bool clockwise;
        double expected;
    };
    // The curvature has a sign in 2-D, positive for a counterclockwise turn, and is a plain
    // magnitude in 3-D. With radius 5 its size is 1/5 = 0.2.
    for (const Case& c : {Case{3, false, 0.2}, Case{2, false, 0.2}, Case{2, true, -0.2}}) {
        SCOPED_TRACE(c.dimension * 10 + c.clockwise);
        CObjBSplineCurve curve;
        ASSERT_EQ(curve.GetCalculator().Interpolate(*Cloud(Arc(80, radius, 2.0, c.clockwise)), c.dimension), 0);
        CMathVector kappa(0), change(0);
        curve.GetCalculator().GetCurvature(params, kappa);
        curve.GetCalculator().GetCurvatureDerivative(params, change);
        ASSERT_EQ(kappa.length, 9);
        // The parameters 0.1 and 0.9 are skipped. The interpolation forces the second derivative,
        // and with it the curvature, to 0 at both ends, and this disturbs the circle nearby.
        for (int i = 1; i < 8; ++i) {
            EXPECT_NEAR(kappa.data[i], c.expected, 2e-4) << params.data[i];
            EXPECT_NEAR(change.data[i], 0.0, 1e-3) << params.data[i];
        }
        CMathVector centre(3), axis(3);
        double r = 0.0;
        // A 2-D curve has no osculating circle here: the call is refused with 1.
        if (c.dimension == 2) {
            EXPECT_EQ(curve.GetCalculator().GetOsculatingCircle(0.5, centre, axis, r), 1);
            continue;
        }
        ASSERT_EQ(curve.GetCalculator().GetOsculatingCircle(0.5, centre, axis, r), 0);
        EXPECT_NEAR(r, radius, 5e-3);
        EXPECT_NEAR(centre.data[0], 0.0, 5e-3);
        EXPECT_NEAR(centre.data[1], 0.0, 5e-3);
        EXPECT_NEAR(centre.data[2], 2.0, 1e-6);
        // The axis may point either way and need not have length 1, so its z component is compared
        // without sign and after division by the length.
        const double axisLength = std::hypot(axis.data[0], axis.data[1], axis.data[2]);
        EXPECT_NEAR(std::fabs(axis.data[2]) / axisLength, 1.0, 1e-9);
    }
}

TEST(CCalcBSplineCurveFittingTest, UndefinedCurvatureIsZeroAndHasNoPeak)
{
    CMathVector params(5);
    for (int i = 0; i < 5; ++i)
        params.data[i] = 0.2 * i + 0.1;
    // A curve standing still (all control points equal), a straight one, and
    // a polyline (degree 1).
    auto standing = std::make_unique<CObjBSplineCurve>(3, 3, 4, 8);
    for (int i = 4; i < 8; ++i)
        standing->SetKnot(i, 1.0);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            standing->SetControlValue(i, c, 1.5);
    auto straight = std::make_unique<CObjBSplineCurve>();
    ASSERT_EQ(straight->GetCalculator().Interpolate(*Cloud(Line(6, 4.0, true)), 3), 0);
    auto polyline = std::make_unique<CObjBSplineCurve>();
    ASSERT_EQ(polyline->GetCalculator().FitLeastSquares(*Cloud(Helix(10)), 0, 1, 4), 0);

    for (CObjBSplineCurve* curve : {standing.get(), straight.get(), polyline.get()}) {
        SCOPED_TRACE(curve->GetDegree());
        CMathVector kappa(0), change(0);
        curve->GetCalculator().GetCurvature(params, kappa);
        curve->GetCalculator().GetCurvatureDerivative(params, change);
        for (int i = 0; i < 5; ++i) {
            // The straight curve may show a rounding remainder in its curvature, so that has a
            // small bound. The derivative of the curvature has to be exactly 0 where the curvature
            // is undefined or vanishes.
            EXPECT_LT(std::fabs(kappa.data[i]), 1e-9);
            EXPECT_EQ(change.data[i], 0.0);
        }
        // The value −7 can't be a parameter or a radius, so finding it again afterwards shows that
        // the refused call didn't write to its output.
        double peak = -7, before = -7, after = -7;
        EXPECT_EQ(curve->GetCalculator().FindCurvaturePeak(20, peak, before, after), 1);
        EXPECT_EQ(peak, -7);
        CMathVector centre(3), axis(3);
        double r = -7;
        EXPECT_EQ(curve->GetCalculator().GetOsculatingCircle(0.5, centre, axis, r), 1);
        EXPECT_EQ(r, -7);
    }
}

TEST(CCalcBSplineCurveFittingTest, CurvaturePeakInsideAndAtTheEnds)
{
    // The curvature of y = x²/2 is (1 + x²)^(−3/2): 1 at the vertex and falling on both sides. The
    // range of x alone decides whether the peak lies inside the curve.
    auto parabola = [](double from, double to) {
        Points p;
        for (int i = 0; i <= 40; ++i) {
            const double x = from + (to - from) * i / 40.0;
            p.push_back({x, 0.5 * x * x, 0.0});
        }
        return p;
    };
    struct Case {
        double from, to;
        int result;
    };
    // The vertex is the first point, then the last point, then an inner one. Only the inner one
    // counts as a peak; the other two are reported with 1.
    for (const Case& c : {Case{0.0, 3.0, 1}, Case{-3.0, 0.0, 1}, Case{-2.0, 3.0, 0}}) {
        SCOPED_TRACE(c.from);
        CObjBSplineCurve curve;
        ASSERT_EQ(curve.GetCalculator().Interpolate(*Cloud(parabola(c.from, c.to)), 3), 0);
        double peak = -7, before = -7, after = -7;
        EXPECT_EQ(curve.GetCalculator().FindCurvaturePeak(50, peak, before, after), c.result);
        if (c.result == 1) {
            EXPECT_EQ(peak, -7);
            EXPECT_EQ(before, -7);
            EXPECT_EQ(after, -7);
            continue;
        }
        // The vertex at x = 0, the curvature falling fastest on either side.
        EXPECT_NEAR(Eval(curve, peak)[0], 0.0, 0.1);
        EXPECT_LT(before, peak);
        EXPECT_GT(after, peak);
        EXPECT_LT(Eval(curve, before)[0], -0.2);
        EXPECT_GT(Eval(curve, after)[0], 0.2);
    }
}

TEST(CCalcBSplineCurveFittingTest, SmoothingPenaltyIsTheIntegralOfTheSquaredSecondDerivative)
{
    // These are the degrees the smoothing fit accepts: RefusalsLeaveTheCurveAsItWas shows 2 and 7
    // being refused.
    for (int p = 3; p <= 6; ++p) {
        SCOPED_TRACE(p);
        const Points helix = Helix(15);
        const CMathMatrix P(*Cloud(helix));
        CObjBSplineCurve curve;
        ASSERT_EQ(curve.GetCalculator().FitSmoothing(*Cloud(helix), p, 0, 0.3), 0);
        CMathSpMatrix A(0, 0, 0, 0), AtA(0, 0, 0, 0), DtGD(0, 0, 0, 0);
        CMathMatrix AtP(0, 0);
        curve.GetCalculator().BuildNormalEquations(P, A, AtA, DtGD, AtP);
        const int n = curve.GetControlPointCount();
        ASSERT_EQ(DtGD.rows, n);
        // Two basis functions of degree p overlap only if their indices differ by at most p, so
        // the penalty matrix needs no more than p bands below the diagonal.
        EXPECT_EQ(DtGD.subdiagonals, p);
        // The quadratic form QᵀKQ, summed over the coordinates, with the penalty matrix as K. It
        // equals the integral computed below if the matrix holds the integrals of the products of
        // second basis derivatives.
        double penalty = 0.0;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    penalty += curve.GetControlValue(i, c) * DtGD.GetElement(i, j) * curve.GetControlValue(j, c);
        // Composite Simpson over every knot span.
        double integral = 0.0;
        // The spans p to n − 1 make up the domain. The curve is a polynomial only within a span,
        // so Simpson's rule is applied to each one separately; for p = 3 the squared second
        // derivative is quadratic there and the rule is exact up to rounding.
        for (int s = p; s < n; ++s) {
            const double a = curve.GetKnot(s), b = curve.GetKnot(s + 1);
            const int steps = 64;
            const double h = (b - a) / steps;
            for (int k = 0; k <= steps; ++k) {
                // The last sample is moved just below b, so that it is evaluated in this span and
                // not in the next one.
                const double t = std::min(a + k * h, std::nextafter(b, a));
                const Point d2 = Eval(curve, t, 2);
                const double f = d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2];
                // Simpson weights 1, 4, 2, 4, …, 2, 4, 1 times h/3. The pattern needs an even
                // number of steps.
                integral += f * h / 3.0 * (k == 0 || k == steps ? 1.0 : (k % 2 ? 4.0 : 2.0));
            }
        }
        EXPECT_NEAR(penalty, integral, 1e-7 * integral);

        // The fit matches the data term's normal equations: A·Q at the
        // points' knots is the curve there.
        for (int i = 0; i < static_cast<int>(helix.size()); ++i) {
            const Point onCurve = Eval(curve, curve.GetKnot(p + i));
            for (int c = 0; c < 3; ++c) {
                double aq = 0.0;
                for (int j = 0; j < n; ++j)
                    aq += A.GetElement(i, j) * curve.GetControlValue(j, c);
                EXPECT_NEAR(aq, onCurve[c], 1e-9);
            }
        }
    }
}

TEST(CCalcBSplineCurveFittingTest, CubicNormalEquationsEqualTheGeneralOnes)
{
    const Points helix = Helix(20);
    const CMathMatrix P(*Cloud(helix));
    CObjBSplineCurve curve;
    // Dimension and degree come before the knots, because the number of repeated end knots depends
    // on the degree.
    curve.SetDimension(3);
    curve.SetDegree(3);
    curve.GetCalculator().SetChordLengthKnots(P);
    CMathSpMatrix A1(0, 0, 0, 0), AtA1(0, 0, 0, 0), DtGD1(0, 0, 0, 0), A2(0, 0, 0, 0), AtA2(0, 0, 0, 0),
        DtGD2(0, 0, 0, 0);
    CMathMatrix AtP1(0, 0), AtP2(0, 0);
    curve.GetCalculator().BuildCubicNormalEquations(P, A1, AtA1, DtGD1, AtP1);
    curve.GetCalculator().BuildNormalEquations(P, A2, AtA2, DtGD2, AtP2);
    const int n = 22;
    ASSERT_EQ(AtA1.rows, n);
    ASSERT_EQ(AtA2.rows, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Products of basis values stay small, so an absolute bound is enough for them. The
            // penalty entries grow with the inverse cube of the knot spacing and are therefore
            // compared relative to the diagonal element of their row.
            EXPECT_NEAR(AtA1.GetElement(i, j), AtA2.GetElement(i, j), 1e-12);
            EXPECT_NEAR(DtGD1.GetElement(i, j), DtGD2.GetElement(i, j), 1e-9 * std::fabs(DtGD1.GetElement(i, i)));
        }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(AtP1.data[i + c * n], AtP2.data[i + c * n], 1e-12);
    // The solvers agree too, and the basis values reproduce the curve.
    CObjBSplineCurve cubic, general;
    for (CObjBSplineCurve* c : {&cubic, &general}) {
        c->SetDimension(3);
        c->SetDegree(3);
        c->GetCalculator().SetChordLengthKnots(P);
    }
    ASSERT_EQ(cubic.GetCalculator().SolveCubicSmoothing(AtA1, DtGD1, AtP1, 0.4), 0);
    ASSERT_EQ(general.GetCalculator().SolveSmoothing(AtA2, DtGD2, AtP2, 0.4), 0);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(cubic.GetControlValue(i, c), general.GetControlValue(i, c), 1e-9);
    // The largest squared distance between a point and the curve at that point's own parameter,
    // without projection. GetMaxResidual has to arrive at the same number from the basis values in
    // A1.
    double largest = 0.0;
    for (int i = 0; i < P.rows; ++i) {
        const Point q = Eval(cubic, cubic.GetKnot(i + 3));
        const Point p = {P.data[i], P.data[i + P.rows], P.data[i + 2 * P.rows]};
        largest = std::max(largest, Dist(p, q) * Dist(p, q));
    }
    EXPECT_NEAR(cubic.GetCalculator().GetMaxResidual(A1, P), largest, 1e-12);
}

TEST(CCalcBSplineCurveFittingTest, BasisFunctionsMatchTheCurveAndSumToOne)
{
    CObjBSplineCurve curve;
    ASSERT_EQ(curve.GetCalculator().FitSmoothing(*Cloud(Helix(9)), 4, 0, 0.5), 0);
    const CMathVector& knots = *curve.GetKnotVector();
    const int n = curve.GetControlPointCount();
    const int p = curve.GetDegree();
    // The end t = 1 needs care: with half-open knot spans no basis function would cover it, and
    // the sum would be 0 unless the last span includes its end. The knots p to n are added below,
    // because the span changes there.
    std::vector<double> ts = {0.0, 1.0, 0.37, 0.8};
    for (int i = p; i < n; ++i)
        ts.push_back(knots.data[i]);
    // The curve with control values e_j in coordinate 0 is N_j.
    CObjBSplineCurve unit(3, p, n, knots.length);
    for (int i = 0; i < knots.length; ++i)
        unit.SetKnot(i, knots.data[i]);
    for (double t : ts) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
            const double value = CCalcBSplineCurve::EvaluateBasis(knots, p, j, p + 2, t);
            // All control values of coordinate 0 are written again for each j, which also clears
            // the 1 left by the previous basis function.
            for (int k = 0; k < n; ++k)
                unit.SetControlValue(k, 0, k == j ? 1.0 : 0.0);
            EXPECT_NEAR(value, Eval(unit, t)[0], 1e-12) << t << " " << j;
            EXPECT_GE(value, 0.0);
            sum += value;
        }
        EXPECT_NEAR(sum, 1.0, 1e-12) << t;
    }
}

TEST(CCalcBSplineCurveFittingTest, DumpWritesTheNormalEquationsToTheUserDataFolder)
{
    LogCapture log;
    const std::filesystem::path folder = log.services.env.userDataFolder;
    // Noted before the fit, so that a file already lying in the current folder doesn't fail the
    // test; what is checked is that the fit doesn't add one.
    const bool inCurrentFolderBefore = std::filesystem::exists("AtA.dat");
    auto cloud = Cloud(Helix(12));
    CObjBSplineCurve dumped, plain;
    ASSERT_EQ(dumped.GetCalculator().FitSmoothingDump(*cloud, 0, 0.25), 0);
    ASSERT_EQ(plain.GetCalculator().FitSmoothing(*cloud, 3, 0, 0.25), 0);
    // This overload of file_size throws if the file doesn't exist, so a missing file fails the
    // test just as an empty one does.
    for (const char* name : {"AtA.dat", "DtGD.dat", "AtP.dat"})
        EXPECT_GT(std::filesystem::file_size(folder / name), 0u) << name;
    EXPECT_EQ(std::filesystem::exists("AtA.dat"), inCurrentFolderBefore);
    for (int i = 0; i < plain.GetControlPointCount(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dumped.GetControlValue(i, c), plain.GetControlValue(i, c), 1e-9);
}

TEST(CCalcBSplineCurveFittingTest, SamplingTheCurveIntoPointObjects)
{
    CObjBSplineCurve curve;
    ASSERT_EQ(curve.GetCalculator().Interpolate(*Cloud(Helix(8)), 3), 0);
    CObjPointCloud points(0, 1);
    CObjPtCloud cloud;
    curve.GetCalculator().SampleToObject(7, points);
    curve.GetCalculator().SampleToPtCloud(7, cloud);
    ASSERT_EQ(points.GetNumPoints(), 7);
    ASSERT_EQ(cloud.m_vPoints.size(), 7u);
    float box[6];
    points.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (int i = 0; i < 7; ++i) {
        // Seven samples lie at the parameters i/6, both ends included. The expected end values are
        // taken straight from the first and last of the 8 + 2 = 10 control points, so the ends
        // must be exact and not just close.
        const Point expected =
            i == 0   ? Point{curve.GetControlValue(0, 0), curve.GetControlValue(0, 1), curve.GetControlValue(0, 2)}
            : i == 6 ? Point{curve.GetControlValue(9, 0), curve.GetControlValue(9, 1), curve.GetControlValue(9, 2)}
                     : Eval(curve, i / 6.0);
        const CORVAPoint& p = *points.GetPoint(i);
        // Compared after narrowing to float, the precision of the stored points, which makes exact
        // equality a fair demand.
        EXPECT_EQ(p.x, static_cast<float>(expected[0]));
        EXPECT_EQ(p.y, static_cast<float>(expected[1]));
        EXPECT_EQ(p.z, static_cast<float>(expected[2]));
        EXPECT_EQ(cloud.m_vPoints[i].x, p.x);
        EXPECT_EQ(cloud.m_vPoints[i].z, p.z);
        EXPECT_GE(p.x, box[0]);
        EXPECT_LE(p.x, box[1]);
    }
}

}   // namespace
