// The fits, evaluation and differential geometry of the B-spline surface
// calculator, on point grids and small control nets built here.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "objects/CCalcBSplineSurface.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjPointCloud.h"

namespace {

using Point = std::array<double, 3>;

// Coordinates are narrowed to float, so a fit sees the points only to about seven digits; that is
// why the plane test below allows 1e-4. A temporary in a call such as FitToPoints(*Cloud(points),
// ...) lives until the full expression ends, so it outlasts the fit.
std::unique_ptr<CObjPointCloud> Cloud(const std::vector<Point>& points)
{
    auto cloud = std::make_unique<CObjPointCloud>(0, 1);
    for (const Point& p : points)
        cloud->AddNewPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    return cloud;
}

// A rows × columns grid over [-1.5, 1.5] × [-1, 1] (longer in x, so the
// fit's first axis is ±x) with height f(x, y).
template <typename F>
std::vector<Point> Grid(int rows, int columns, F f)
{
    // Points are stored with y running fastest. Both counts must be at least 2, because the steps
    // divide by rows - 1 and columns - 1; Grid(12, 9, f) gives 108 points with an x step of 3/11.
    std::vector<Point> points;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const double x = -1.5 + 3.0 * i / (rows - 1);
            const double y = -1.0 + 2.0 * j / (columns - 1);
            points.push_back({x, y, f(x, y)});
        }
    return points;
}

// The peak is 1 at the origin and the height falls to exp(-3.25), about 0.039, at the corners of
// the default grid.
double Bump(double x, double y) { return std::exp(-(x * x + y * y)); }

Point Eval(CObjBSplineSurface& s, double u, double v)
{
    Point p;
    s.GetCalculator().Evaluate(u, v, p[0], p[1], p[2]);
    return p;
}

Point Control(const CObjBSplineSurface& s, int i, int j)
{
    const int rows = s.GetControlX()->rows;
    // The matrices are stored column by column, i running fastest: in a net of 4 rows, control
    // point (2, 3) is element 2 + 3 * 4 = 14. SetSurface writes with the same rule.
    const int k = i + j * rows;
    return {s.GetControlX()->data[k], s.GetControlY()->data[k], s.GetControlZ()->data[k]};
}

// The values are copied, so a knot vector saved before a fit can still be compared after it.
std::vector<double> Knots(const CMathVector* v) { return {v->data, v->data + v->length}; }

// A surface of degrees p and q on the given knots and net (net[i][j]).
void SetSurface(CObjBSplineSurface& s, int p, int q, const std::vector<double>& tu, const std::vector<double>& tv,
                const std::vector<std::vector<Point>>& net)
{
    // The net must be non-empty and rectangular: the column count is read from its first row and
    // used for all of them.
    const int rows = static_cast<int>(net.size());
    const int columns = static_cast<int>(net[0].size());
    auto vec = [](const std::vector<double>& t) {
        auto* v = new CMathVector(static_cast<int>(t.size()));
        for (size_t k = 0; k < t.size(); ++k)
            v->data[k] = t[k];
        return v;
    };
    s.SetDimension(3);
    s.SetDegreeU(p);
    s.SetDegreeV(q);
    s.SetKnotsU(vec(tu));
    s.SetKnotsV(vec(tv));
    // One matrix per coordinate, all of the same shape, since a control point is read at the same
    // index in each.
    CMathMatrix* m[3] = {new CMathMatrix(rows, columns), new CMathMatrix(rows, columns),
                         new CMathMatrix(rows, columns)};
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            for (int c = 0; c < 3; ++c)
                m[c]->data[i + j * rows] = net[static_cast<size_t>(i)][static_cast<size_t>(j)][static_cast<size_t>(c)];
    s.SetControlX(m[0]);
    s.SetControlY(m[1]);
    s.SetControlZ(m[2]);
}

// The tolerance bounds each coordinate by itself, not the distance between the points.
void ExpectNear(const Point& a, const Point& b, double tolerance)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[static_cast<size_t>(c)], b[static_cast<size_t>(c)], tolerance) << "coordinate " << c;
}

// ---- the patch fit ---------------------------------------------------------

TEST(BSplineSurfaceFit, PatchHasOneControlPointMoreThanItsDegreesAndEndKnotsOnly)
{
    struct Case {
        int p, q;
    };
    // Degree 0 in u is the smallest case: a single control row and the knots {0, 1}.
    const auto points = Grid(12, 9, Bump);
    for (const Case c : {Case{3, 3}, Case{2, 3}, Case{1, 1}, Case{0, 2}}) {
        SCOPED_TRACE(testing::Message() << "degrees " << c.p << "/" << c.q);
        CObjBSplineSurface s(0);
        ASSERT_EQ(s.GetCalculator().FitToPoints(*Cloud(points), 0, c.p, c.q), 0);
        ASSERT_TRUE(s.IsConsistent());
        EXPECT_EQ(s.GetDimension(), 3);
        EXPECT_EQ(s.GetDegreeU(), c.p);
        EXPECT_EQ(s.GetDegreeV(), c.q);
        EXPECT_EQ(s.GetControlX()->rows, c.p + 1);
        EXPECT_EQ(s.GetControlX()->columns, c.q + 1);
        // The first p + 1 knots are 0, and the resize below fills only the new elements with 1.
        // For p = 3 this gives {0, 0, 0, 0, 1, 1, 1, 1}, which must match without a tolerance.
        std::vector<double> tu(static_cast<size_t>(c.p + 1), 0.0), tv(static_cast<size_t>(c.q + 1), 0.0);
        tu.resize(static_cast<size_t>(2 * c.p + 2), 1.0);
        tv.resize(static_cast<size_t>(2 * c.q + 2), 1.0);
        EXPECT_EQ(Knots(s.GetKnotsU()), tu);
        EXPECT_EQ(Knots(s.GetKnotsV()), tv);
    }
}

TEST(BSplineSurfaceFit, BilinearPatchReproducesPlanarPoints)
{
    // A tilted plane, points irregular within a rectangle of it.
    const Point origin = {3.0, -2.0, 5.0};
    // Both vectors have length 1 and are perpendicular (a·b = -0.288 + 0.288 = 0), so s and t
    // below are true lengths within the plane.
    const Point a = {0.8, 0.6, 0.0}, b = {-0.36, 0.48, 0.8};
    std::vector<Point> points;
    for (int k = 0; k < 60; ++k) {
        // The fractional parts of multiples of a fixed step scatter the points irregularly yet
        // identically on every run, with s in [0, 4) and t in [0, 1.5).
        const double s = 4.0 * std::fmod(0.618034 * k, 1.0), t = 1.5 * std::fmod(0.414214 * k + 0.3, 1.0);
        points.push_back(
            {origin[0] + s * a[0] + t * b[0], origin[1] + s * a[1] + t * b[1], origin[2] + s * a[2] + t * b[2]});
    }
    CObjBSplineSurface s(0);
    ASSERT_EQ(s.GetCalculator().FitToPoints(*Cloud(points), 0, 1, 1), 0);
    // The net is a parallelogram (an affine patch) in the plane ...
    const Point p00 = Control(s, 0, 0), p10 = Control(s, 1, 0), p01 = Control(s, 0, 1), p11 = Control(s, 1, 1);
    // With p11 = p10 + p01 - p00 the u·v term of the bilinear patch vanishes. The inversion below
    // relies on this, as it uses only the two edges that leave p00.
    ExpectNear(p11, {p10[0] + p01[0] - p00[0], p10[1] + p01[1] - p00[1], p10[2] + p01[2] - p00[2]}, 1e-4);
    // The cross product of two perpendicular unit vectors is itself a unit vector, so the dot
    // products below are distances from the plane in the points' own units.
    const Point n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    for (const Point& q : {p00, p10, p01, p11})
        EXPECT_NEAR(n[0] * (q[0] - origin[0]) + n[1] * (q[1] - origin[1]) + n[2] * (q[2] - origin[2]), 0.0, 1e-4);
    // ... and every point lies on it: its coordinates in the net's two edges
    // are within [0, 1] and give the point back.
    const Point eu = {p10[0] - p00[0], p10[1] - p00[1], p10[2] - p00[2]};
    const Point ev = {p01[0] - p00[0], p01[1] - p00[1], p01[2] - p00[2]};
    auto dot = [](const Point& x, const Point& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    // These are the dot products of the edges for a 2 × 2 system. Solving it does not need
    // perpendicular edges, only a non-zero det, which is the squared area of the parallelogram.
    const double uu = dot(eu, eu), uv = dot(eu, ev), vv = dot(ev, ev), det = uu * vv - uv * uv;
    for (const Point& q : points) {
        const Point r = {q[0] - p00[0], q[1] - p00[1], q[2] - p00[2]};
        // Cramer's rule on uu·u + uv·v = r·eu and uv·u + vv·v = r·ev gives the parameters of the
        // point's projection onto the patch.
        const double u = (vv * dot(r, eu) - uv * dot(r, ev)) / det, v = (uu * dot(r, ev) - uv * dot(r, eu)) / det;
        EXPECT_GE(u, -1e-5);
        EXPECT_LE(u, 1 + 1e-5);
        EXPECT_GE(v, -1e-5);
        EXPECT_LE(v, 1 + 1e-5);
        // Rounding may put a parameter up to 1e-5 outside the domain, so it is clamped before
        // evaluation. On an edge about 4 long that moves the point by some 4e-5, still inside the
        // tolerance of 1e-4.
        ExpectNear(Eval(s, std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0)), q, 1e-4);
    }
}

// With p + 1 and q + 1 control points there is room for end knots only, so both entry points pose
// the same problem. The nets are compared with ==, so even a different order of summation in one
// of them could fail this test.
TEST(BSplineSurfaceFit, ControlCountsOfDegreePlusOneGiveThePatchFitExactly)
{
    struct Case {
        int p, q;
    };
    // The x·y term makes the heights differ between (x, y) and (-x, y), so the data is not
    // symmetric about the axes as the bump alone is.
    const auto points = Grid(15, 11, [](double x, double y) { return 0.3 * x * y + Bump(x, y); });
    for (const Case c : {Case{1, 1}, Case{2, 3}, Case{3, 3}, Case{3, 1}}) {
        SCOPED_TRACE(testing::Message() << "degrees " << c.p << "/" << c.q);
        CObjBSplineSurface patch(0), counted(0);
        ASSERT_EQ(patch.GetCalculator().FitToPoints(*Cloud(points), 0, c.p, c.q), 0);
        ASSERT_EQ(counted.GetCalculator().FitWithControlCounts(*Cloud(points), c.p, c.q, c.p + 1, c.q + 1), 0);
        EXPECT_EQ(Knots(patch.GetKnotsU()), Knots(counted.GetKnotsU()));
        EXPECT_EQ(Knots(patch.GetKnotsV()), Knots(counted.GetKnotsV()));
        for (int i = 0; i <= c.p; ++i)
            for (int j = 0; j <= c.q; ++j)
                EXPECT_EQ(Control(patch, i, j), Control(counted, i, j)) << i << ", " << j;
    }
}

// The largest height error of the surface over a parameter grid, measured
// against the bump at the surface point's own x and y.
double LargestBumpError(CObjBSplineSurface& s)
{
    double worst = 0.0;
    for (int a = 0; a <= 40; ++a)
        for (int b = 0; b <= 40; ++b) {
            // The 41 × 41 samples include the edges of the domain. Taking the reference height at
            // the surface's own x and y makes the error independent of which way u and v run.
            const Point p = Eval(s, a / 40.0, b / 40.0);
            worst = std::max(worst, std::abs(p[2] - Bump(p[0], p[1])));
        }
    return worst;
}

TEST(BSplineSurfaceFit, EightByEightControlPointsReproduceASmoothBump)
{
    const auto points = Grid(61, 41, Bump);
    CObjBSplineSurface s(0);
    ASSERT_EQ(s.GetCalculator().FitWithControlCounts(*Cloud(points), 3, 3, 8, 8), 0);
    ASSERT_TRUE(s.IsConsistent());
    EXPECT_EQ(s.GetControlX()->rows, 8);
    EXPECT_EQ(s.GetControlX()->columns, 8);
    // Eight control points of degree 3 need 8 + 3 + 1 = 12 knots. Four at each end leave four
    // inner knots, which divide [0, 1] into 8 - 3 = 5 equal spans.
    const std::vector<double> knots = {0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1};
    ASSERT_EQ(s.GetKnotsU()->length, 12);
    for (int k = 0; k < 12; ++k) {
        // The comparison allows a few units in the last place, because 0.6 computed as 3 * 0.2 is
        // not the same double as 3.0 / 5.
        EXPECT_DOUBLE_EQ(s.GetKnotsU()->data[k], knots[static_cast<size_t>(k)]);
        EXPECT_DOUBLE_EQ(s.GetKnotsV()->data[k], knots[static_cast<size_t>(k)]);
    }
    // The corners of the domain map to the grid's corners.
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
        // Absolute values are taken because the signs of the fitted axes are free: u = 0 may lie
        // at x = -1.5 or at x = 1.5.
        const Point p = Eval(s, u, v);
        EXPECT_NEAR(std::abs(p[0]), 1.5, 0.01);
        EXPECT_NEAR(std::abs(p[1]), 1.0, 0.01);
    }
    const double error = LargestBumpError(s);
    EXPECT_LT(error, 0.01);
    // Finer nets converge at the rate of cubics (h⁴: 1/16 for half the
    // spacing; some allowance for the edges).
    CObjBSplineSurface fine(0);
    // Thirteen control points make 10 spans instead of 5, so the knot spacing halves from 0.2 to
    // 0.1. The check asks for a sixfold gain, well short of the ideal sixteenfold one.
    ASSERT_EQ(fine.GetCalculator().FitWithControlCounts(*Cloud(points), 3, 3, 13, 13), 0);
    EXPECT_LT(LargestBumpError(fine), error / 6);
    // One cubic patch cannot follow the bump: the counts are used.
    CObjBSplineSurface patch(0);
    ASSERT_EQ(patch.GetCalculator().FitToPoints(*Cloud(points), 0, 3, 3), 0);
    EXPECT_GT(LargestBumpError(patch), 0.1);
}

// The fit against the least-squares solve of the whole basis matrix, built
// here from the fit's parameters: the grids' axes are x and y, so u and v are
// x and y scaled to [0, 1] (up to the axes' signs, read from the corners).
TEST(BSplineSurfaceFit, BandedReductionSolvesTheFullBasisSystem)
{
    struct Case {
        const char* what;
        // The point grid's size, then the degrees, then the control counts in u and v.
        int rows, columns, p, q, nu, nv;
    };
    // The cases have 1,200 points for 63 unknowns, 13,500 for 63, 12 for 20, and 75 for 48. The
    // last still lacks full rank: its points have only 3 different x values for 8 control rows, so
    // the rank is at most 3 * 6 = 18.
    const Case cases[] = {
        {"many points", 40, 30, 3, 2, 9, 7},
        {"blocks of points reduced apart and joined", 150, 90, 3, 2, 9, 7},
        {"fewer points than control points (minimum norm)", 4, 3, 3, 3, 5, 4},
        {"spans without points (minimum norm)", 3, 25, 2, 3, 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Point> points;
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.columns; ++j) {
                const double x = -1.5 + 3.0 * i / (c.rows - 1), y = -1.0 + 2.0 * j / (c.columns - 1);
                points.push_back({x, y, Bump(x, y) + 0.1 * x * y});
            }
        // Only the 3 × 25 grid is stretched, by 4 * 25 / 3, which takes x to about ±50. The
        // heights were computed before this and stay as they are.
        if (c.rows < c.columns)   // keep x the longer axis
            for (Point& q : points)
                q[0] *= 4.0 * c.columns / c.rows;
        const auto cloud = Cloud(points);
        CObjBSplineSurface s(0);
        ASSERT_EQ(s.GetCalculator().FitWithControlCounts(*cloud, c.p, c.q, c.nu, c.nv), 0);
        // The parameters from the fitted corners' orientation.
        const bool flipU = Control(s, 0, 0)[0] > Control(s, c.nu - 1, 0)[0];
        // If y falls from the first control column to the last, v runs against y, and the basis
        // matrix has to be built with 1 - v.
        const bool flipV = Control(s, 0, 0)[1] > Control(s, 0, c.nv - 1)[1];
        // The limits come from the cloud's float coordinates, not from the doubles they were made
        // of, so the outermost points scale to exactly 0 and 1. The starting values lie beyond any
        // coordinate here.
        double xLow = 1e300, xHigh = -1e300, yLow = 1e300, yHigh = -1e300;
        for (int k = 0; k < cloud->GetNumPoints(); ++k) {
            const CORVAPoint& q = *cloud->GetPoint(k);
            xLow = std::min(xLow, double(q.x)), xHigh = std::max(xHigh, double(q.x));
            yLow = std::min(yLow, double(q.y)), yHigh = std::max(yHigh, double(q.y));
        }
        // One equation per point and one unknown per control point. The same matrix serves x, y
        // and z, which are solved as three right-hand sides.
        const int m = cloud->GetNumPoints(), n = c.nu * c.nv;
        CMathMatrix B(m, n);
        const CMathMatrix P(*cloud);
        for (int k = 0; k < m; ++k) {
            const CORVAPoint& q = *cloud->GetPoint(k);
            double u = (q.x - xLow) / (xHigh - xLow), v = (q.y - yLow) / (yHigh - yLow);
            u = flipU ? 1.0 - u : u;
            v = flipV ? 1.0 - v : v;
            // Control point (i, j) is unknown i * nv + j, with j running fastest, unlike the
            // storage that Control reads. With nv = 7, control point (2, 3) is column 17. The
            // result X must be read back in this same order.
            for (int i = 0; i < c.nu; ++i)
                for (int j = 0; j < c.nv; ++j)
                    B.data[k + (i * c.nv + j) * m] =
                        CCalcBSplineSurface::EvaluateBasis(*s.GetKnotsU(), c.p, i, c.p + 2, u) *
                        CCalcBSplineSurface::EvaluateBasis(*s.GetKnotsV(), c.q, j, c.q + 2, v);
        }
        // X starts empty and its row count is used below to reach the y and z columns, so the
        // solver has to size it.
        CMathMatrix X(0, 0);
        // Where the rank is too low, many nets fit the points equally well. The comparison below
        // then holds only because the fit and this solve both choose the solution of least norm.
        ASSERT_EQ(B.SolveLeastSquaresMulti(&P, &X), 0);
        for (int i = 0; i < c.nu; ++i)
            for (int j = 0; j < c.nv; ++j)
                ExpectNear(Control(s, i, j),
                           {X.data[i * c.nv + j], X.data[i * c.nv + j + X.rows], X.data[i * c.nv + j + 2 * X.rows]},
                           1e-6);
    }
}

// The nets must be equal without a tolerance. Floating-point sums depend on their order, so the
// division into blocks and the order in which they are joined must not depend on the number of
// threads.
TEST(BSplineSurfaceFit, ManyPointsFitTheSameOnOneThreadAsOnSeveral)
{
    // 24,000 points: several blocks, reduced in parallel.
    const auto cloud = Cloud(Grid(200, 120, [](double x, double y) { return Bump(x, y) + 0.1 * x * y; }));
    CObjBSplineSurface serial(0), parallel(0);
    // The thread count is a setting that outlives this test, so it is kept here and put back after
    // the second fit.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    ASSERT_EQ(serial.GetCalculator().FitWithControlCounts(*cloud, 3, 3, 12, 9), 0);
    // At least four threads are requested, so the parallel path also gets several on a machine
    // that offers fewer by default.
    omp_set_num_threads(std::max(threads, 4));
    ASSERT_EQ(parallel.GetCalculator().FitWithControlCounts(*cloud, 3, 3, 12, 9), 0);
    omp_set_num_threads(threads);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 9; ++j)
            EXPECT_EQ(Control(serial, i, j), Control(parallel, i, j)) << i << ", " << j;
}

TEST(BSplineSurfaceFit, FewPointsGiveTheMinimumNormSolutionNotAFailure)
{
    // 6 points for 16 unknowns: a solution that passes through them.
    const std::vector<Point> points = {{0, 0, 0}, {2, 0, 1}, {2, 1, 0}, {0, 1, 1}, {1, 0.5, 2}, {1.5, 0.2, 0}};
    CObjBSplineSurface s(0);
    ASSERT_EQ(s.GetCalculator().FitToPoints(*Cloud(points), 0, 3, 3), 0);
    ASSERT_TRUE(s.IsConsistent());
    // A division by a vanishing pivot would show up as an infinity or NaN in the net, so all 48
    // coordinates are checked.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (double c : Control(s, i, j))
                EXPECT_TRUE(std::isfinite(c));
}

// Each case starts from a filled surface and expects the return value 1. Degree, column count, v
// knots and one control point are then compared with the state before, to show that nothing was
// stored ahead of the refusal.
TEST(BSplineSurfaceFit, RefusalsLeaveTheSurfaceAsItWas)
{
    struct Case {
        const char* what;
        std::vector<Point> points;
        int p, q, nu, nv;
    };
    // All coordinates on the line are multiples of 0.25, which float holds exactly, so the points
    // stay truly collinear in the cloud.
    std::vector<Point> line, onePoint(5, Point{1, 2, 3});
    for (int k = 0; k < 20; ++k)
        line.push_back({1.0 + k, 2.0 - 0.5 * k, 0.25 * k});
    const auto grid = Grid(10, 10, Bump);
    // 65 * 64 = 4,160 is just over the limit. 50,000 * 50,000 = 2.5e9 exceeds the largest 32-bit
    // int, 2,147,483,647; a product wrapped to 32 bits would be negative and slip under an upper
    // limit, so the size check must not rely on one.
    const Case cases[] = {
        {"points on one line", line, 3, 3, 4, 4},
        {"one point repeated", onePoint, 1, 1, 2, 2},
        {"no points", {}, 3, 3, 4, 4},
        {"fewer control points than degree + 1 in u", grid, 3, 3, 3, 8},
        {"fewer control points than degree + 1 in v", grid, 3, 2, 6, 2},
        {"negative degree", grid, -1, 3, 4, 4},
        {"more than 4,096 control points", grid, 3, 3, 65, 64},
        {"a net of 2.5e9 control points", grid, 3, 3, 50000, 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjBSplineSurface s(0);
        // The test surface has 6 control columns and none of the cases asks for 6, so a net
        // replaced by mistake would show in the column count.
        s.FillTestSurface();
        const Point before = Control(s, 2, 3);
        const auto knotsV = Knots(s.GetKnotsV());
        EXPECT_EQ(s.GetCalculator().FitWithControlCounts(*Cloud(c.points), c.p, c.q, c.nu, c.nv), 1);
        EXPECT_EQ(s.GetDegreeU(), 3);
        EXPECT_EQ(s.GetControlX()->columns, 6);
        EXPECT_EQ(Knots(s.GetKnotsV()), knotsV);
        EXPECT_EQ(Control(s, 2, 3), before);
    }
}

// End knots repeated q + 1 times make the surface at v = 0 and v = 1 depend on a single control
// column, so those iso curves have that column as their control points.
TEST(BSplineSurfaceFit, IsoRowsAtTheEndsAreTheNetsFirstAndLastColumns)
{
    CObjBSplineSurface s(0);
    ASSERT_EQ(s.GetCalculator().FitWithControlCounts(*Cloud(Grid(20, 15, Bump)), 3, 2, 6, 5), 0);
    for (const auto& [v, column] : {std::pair{0.0, 0}, {1.0, 4}}) {
        SCOPED_TRACE(testing::Message() << "v = " << v);
        const std::vector<float> row = s.GetCalculator().GetIsoCurveRows(v);
        // Six control points in u with three coordinates each, stored as consecutive x, y, z
        // triples.
        ASSERT_EQ(row.size(), 18u);
        for (int i = 0; i < 6; ++i) {
            const Point p = Control(s, i, column);
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(row[static_cast<size_t>(3 * i + c)], static_cast<float>(p[static_cast<size_t>(c)]));
        }
    }
}

// ---- evaluation --------------------------------------------------------------

TEST(BSplineSurfaceEvaluation, EqualsTheTensorProductSumOfTheBasisFunctions)
{
    CObjBSplineSurface s(0);
    s.FillTestSurface();   // bicubic, 4 × 6, inner knots in v
    const CMathVector& tu = *s.GetKnotsU();
    const CMathVector& tv = *s.GetKnotsV();
    // The list includes parameters equal to 1. With half-open knot spans every basis function
    // would be zero there, so both the evaluation and EvaluateBasis have to count the end of the
    // domain as part of the last span.
    for (const auto& [u, v] :
         {std::pair{0.0, 0.0}, {0.3, 0.2}, {0.5, 1.0 / 3.0}, {0.9, 0.75}, {1.0, 1.0}, {1.0, 0.4}}) {
        SCOPED_TRACE(testing::Message() << "(" << u << ", " << v << ")");
        Point sum = {0, 0, 0};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 6; ++j) {
                // The 5 matches degree + 2, the number of knots on which a cubic basis function
                // depends.
                const double w = CCalcBSplineSurface::EvaluateBasis(tu, 3, i, 5, u) *
                                 CCalcBSplineSurface::EvaluateBasis(tv, 3, j, 5, v);
                const Point p = Control(s, i, j);
                for (int c = 0; c < 3; ++c)
                    sum[static_cast<size_t>(c)] += w * p[static_cast<size_t>(c)];
            }
        ExpectNear(Eval(s, u, v), sum, 1e-9);
    }
    // At a corner one basis product is 1 and the others are 0, so the surface meets the control
    // point itself; hence the tighter tolerance.
    ExpectNear(Eval(s, 0, 0), Control(s, 0, 0), 1e-12);
    ExpectNear(Eval(s, 1, 1), Control(s, 3, 5), 1e-12);
    ExpectNear(Eval(s, 1, 0), Control(s, 3, 0), 1e-12);
}

// z = a·(x² + y²) over [-1, 1]², exactly a biquadratic Bézier patch.
void Paraboloid(CObjBSplineSurface& s, double a)
{
    // With these coefficients the Bernstein sum is (1 - u)² - 2u(1 - u) + u² = (1 - 2u)², which is
    // x². The middle control point therefore has height -2a, although the surface passes through 0
    // there.
    const double c[3] = {1.0, -1.0, 1.0};   // x² with x = 2u − 1 in Bézier form
    std::vector<std::vector<Point>> net(3, std::vector<Point>(3));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net[static_cast<size_t>(i)][static_cast<size_t>(j)] = {-1.0 + i, -1.0 + j, a * (c[i] + c[j])};
    SetSurface(s, 2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, net);
}

TEST(BSplineSurfaceGeometry, NormalTangentsAndMeanCurvatureOfAParaboloid)
{
    const double a = 0.7;
    CObjBSplineSurface s(0);
    Paraboloid(s, a);
    for (const auto& [u, v] : {std::pair{0.5, 0.5}, {0.2, 0.7}, {0.0, 0.0}, {1.0, 0.4}, {0.9, 0.1}}) {
        SCOPED_TRACE(testing::Message() << "(" << u << ", " << v << ")");
        // The patch is a graph z = f(x, y) with f's second derivatives equal in x and y and no
        // mixed one. The scale factor 2 between parameters and coordinates does not affect unit
        // vectors or curvature.
        const double x = 2 * u - 1, y = 2 * v - 1, fx = 2 * a * x, fy = 2 * a * y, fxx = 2 * a;
        ExpectNear(Eval(s, u, v), {x, y, a * (x * x + y * y)}, 1e-12);
        const double w = std::sqrt(1 + fx * fx + fy * fy);
        Point n, tu, tv;
        s.GetCalculator().GetNormal(u, v, n[0], n[1], n[2]);
        s.GetCalculator().GetTangentU(u, v, tu[0], tu[1], tu[2]);
        s.GetCalculator().GetTangentV(u, v, tv[0], tv[1], tv[2]);
        // The normal points to +z because x grows with u and y with v; swapping the factors of the
        // cross product would flip it.
        ExpectNear(n, {-fx / w, -fy / w, 1 / w}, 1e-12);
        const double lu = std::sqrt(1 + fx * fx), lv = std::sqrt(1 + fy * fy);
        ExpectNear(tu, {1 / lu, 0, fx / lu}, 1e-12);
        ExpectNear(tv, {0, 1 / lv, fy / lv}, 1e-12);
        // The general formula for a graph with its mixed term left out. At the vertex fx = fy = 0
        // and w = 1, so H = 2a = 1.4, positive because the surface bends towards its normal.
        const double H = (fxx * (1 + fy * fy) + fxx * (1 + fx * fx)) / (2 * w * w * w);
        EXPECT_NEAR(s.GetCalculator().GetMeanCurvature(u, v), H, 1e-12);
    }
}

TEST(BSplineSurfaceGeometry, MixedDerivativeEntersTheCurvature)
{
    // z = b·x·y: a saddle of zero mean curvature only at the origin.
    const double b = 0.8;
    std::vector<std::vector<Point>> net(2, std::vector<Point>(2));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const double x = -1.0 + 2 * i, y = -1.0 + 2 * j;
            net[static_cast<size_t>(i)][static_cast<size_t>(j)] = {x, y, b * x * y};
        }
    CObjBSplineSurface s(0);
    SetSurface(s, 1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}, net);
    for (const auto& [u, v] : {std::pair{0.5, 0.5}, {0.8, 0.3}, {0.1, 0.9}}) {
        const double x = 2 * u - 1, y = 2 * v - 1, fx = b * y, fy = b * x, fxy = b;
        const double w2 = 1 + fx * fx + fy * fy;
        EXPECT_NEAR(s.GetCalculator().GetMeanCurvature(u, v), -2 * fx * fy * fxy / (2 * std::pow(w2, 1.5)), 1e-12)
            << u << ", " << v;
    }
}

TEST(BSplineSurfaceGeometry, VanishingCrossProductGivesZeroNormalAndCurvature)
{
    // A bilinear patch whose edge u = 0 is one point (a triangle), and a
    // patch collapsed to a point.
    CObjBSplineSurface triangle(0), point(0);
    // At u = 0 the derivative in v is zero while the one in u is not, so the cross product
    // vanishes on that edge only. In the second surface both derivatives are zero everywhere.
    SetSurface(triangle, 1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}, {{{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 1, 0.5}}});
    SetSurface(point, 1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}, {{{2, 2, 2}, {2, 2, 2}}, {{2, 2, 2}, {2, 2, 2}}});
    for (CObjBSplineSurface* s : {&triangle, &point}) {
        // The outputs start at 9, so a method that returned without writing them would fail the
        // checks for zero.
        Point n = {9, 9, 9}, t = {9, 9, 9};
        s->GetCalculator().GetNormal(0.0, 0.5, n[0], n[1], n[2]);
        EXPECT_EQ(n, (Point{0, 0, 0}));
        s->GetCalculator().GetTangentV(0.0, 0.5, t[0], t[1], t[2]);
        EXPECT_EQ(t, (Point{0, 0, 0}));
        // The comparison is exact: a division by the vanishing length would give NaN, which equals
        // nothing.
        const double H = s->GetCalculator().GetMeanCurvature(0.0, 0.5);
        EXPECT_EQ(H, 0.0);
    }
    // Away from the collapsed edge the triangle has its plane's normal.
    Point n;
    // The triangle is (u, uv, uv/2). At the centre its derivatives are (1, 0.5, 0.25) and (0, 0.5,
    // 0.25), whose cross product (0, -0.25, 0.5) has the direction (0, -0.5, 1) of length √1.25.
    triangle.GetCalculator().GetNormal(0.5, 0.5, n[0], n[1], n[2]);
    const double w = std::sqrt(1.25);
    ExpectNear(n, {0, -0.5 / w, 1 / w}, 1e-12);
    EXPECT_NEAR(triangle.GetCalculator().GetMeanCurvature(0.5, 0.5), 0.0, 1e-12);
}

// The mean curvature needs second derivatives, so it is asked for first; the mixed derivative must
// then be reachable in either order, u then v or v then u.
TEST(BSplineSurfaceGeometry, DerivativesBuildOnceAndAreReused)
{
    CObjBSplineSurface s(0);
    Paraboloid(s, 1.0);
    s.GetCalculator().GetMeanCurvature(0.5, 0.5);
    // This pointer is held across the later GetNormal call and compared afterwards, so a query
    // must not replace the derivative surface while the net is unchanged.
    CObjBSplineSurface* du = s.GetDerivativeU();
    ASSERT_NE(du, nullptr);
    ASSERT_NE(du->GetDerivativeV(), nullptr);
    ASSERT_NE(s.GetDerivativeV()->GetDerivativeU(), nullptr);
    Point n;
    s.GetCalculator().GetNormal(0.5, 0.5, n[0], n[1], n[2]);
    EXPECT_EQ(s.GetDerivativeU(), du);
}

}   // namespace
