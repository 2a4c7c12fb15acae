// The fits, projection and curvature analysis of CCalcBSplineCurve (see
// objects/CCalcBSplineCurve.h for the evaluation half of the class).
//
// Every fit builds its knots and control points on a scratch curve and hands
// them to the calculator's curve only when it has succeeded, so a refusal or
// a singular solve leaves the curve exactly as it was.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathSpMatrix.h"
#include "core/CMathVector.h"
#include "core/CORVAMonitor.h"
#include "objects/CCalcBSplineCurve.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"
#include "platform/Services.h"

namespace {

constexpr int kOk = 0;
constexpr int kRefused = 1;

// Newton projection: steps end at this size in the tolerance fit, and no
// iteration evaluates the curve more often than this.
constexpr double kResidualStepTolerance = 1e-6;
// Raising this only helps points whose projection still moves after 20 evaluations. Project checks
// the limit after an evaluation, so the distance it returns belongs to the parameter it leaves
// behind.
constexpr int kMaxProjectionEvaluations = 20;
// Weight search of the tolerance fit: at most this many solves, no weight
// above kMaxWeight, and a largest distance within this band of the tolerance
// ends it.
constexpr int kMaxToleranceSolves = 50;
constexpr double kMaxWeight = 0.999;
// The band is relative to the requested tolerance and reaches above it: a tolerance of 0.5 accepts
// a largest distance anywhere from 0.4 to 0.6, so the accepted curve may lie up to a fifth beyond
// the value asked for.
constexpr double kToleranceBandLow = 0.8;
constexpr double kToleranceBandHigh = 1.2;
// |C′|² and |K|² below this count as a curve standing still or straight.
constexpr double kDegenerateSquared = 1e-8;
// Spans of the Gram quadrature shorter than this contribute nothing.
constexpr double kMinGramSpan = 1e-8;
// Degrees with a Gauss–Legendre rule for the second-derivative integral.
constexpr int kMinSmoothingDegree = 3;
// The limit also sizes the fixed arrays in BuildSecondDerivativeGram, and degree 6 needs the
// five-node rule, the largest GetGaussLegendreRule holds. A higher degree needs a further rule as
// well as a larger constant.
constexpr int kMaxSmoothingDegree = 6;

// Storage is column by column, the layout the raw copies and solver calls below depend on: in a
// matrix of 4 rows, element (1, 2) is data[1 + 2 * 4] = data[9]. The index is widened before the
// multiplication so that a large matrix does not overflow an int. Indices are not checked.
double& At(CMathMatrix& M, int i, int j) { return M.data[i + static_cast<size_t>(j) * M.rows]; }
double At(const CMathMatrix& M, int i, int j) { return M.data[i + static_cast<size_t>(j) * M.rows]; }

// Element (i, j) of a band matrix; the caller keeps (i, j) inside the band.
double& BandAt(CMathSpMatrix& S, int i, int j)
{
    // Each stored column holds one diagonal, the lowest first, and keeps the row index i. With 5
    // rows and one subdiagonal, element (2, 3) sits at 2 + (1 + 3 - 2) * 5 = 12. An index outside
    // the band would address another element or leave the array.
    return S.data[i + static_cast<size_t>(S.subdiagonals + j - i) * S.rows];
}

// Reads as a full matrix would, with 0 outside the band. SolveSmoothingSystem needs this because
// it adds two matrices of different bandwidth over one common band. The row i must still be valid;
// only j is checked.
double BandValue(const CMathSpMatrix& S, int i, int j)
{
    if (j < i - S.subdiagonals || j > i + S.superdiagonals || j < 0 || j >= S.columns)
        return 0.0;
    return S.data[i + static_cast<size_t>(S.subdiagonals + j - i) * S.rows];
}

// Span s in [p, n − 1] with u_s <= t < u_(s+1) on a knot vector of n + p + 1
// knots; below the domain the first span, at or beyond its end the last
// non-empty one.
int FindSpan(const double* u, int n, int p, double t)
{
    // Half-open spans leave the domain's end without a span, so it is given the last one with
    // positive length. For a cubic with knots 0 0 0 0 0.5 1 1 1 1 and n = 5, t = 1 starts at s =
    // 4, where 0.5 < 1, and returns 4.
    if (t >= u[n]) {
        int s = n - 1;
        while (s > p && u[s] >= u[s + 1])
            --s;
        return s;
    }
    // Written as a negation so that a NaN parameter also ends here and yields a valid span index
    // instead of entering the bisection.
    if (!(t >= u[p]))
        return p;
    int lo = p, hi = n;   // u[lo] <= t < u[hi]
    // Equality moves lo upwards, so among repeated knots the last one wins and the span found has
    // positive length. With the knots 0 0 0 0 0.5 1 1 1 1, t = 0.5 gives lo = 3, hi = 5, mid = 4
    // and returns 4.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t < u[mid])
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// The p + 1 basis functions N_(s−p) .. N_s of degree p that can be nonzero on
// span s, at t (the triangular scheme of Cox and de Boor). `work` holds 2p
// values.
void LocalBasis(const double* u, int s, int p, double t, double* N, double* work)
{
    // The work array is split in two: the first p values hold distances from t back to the knots
    // on its left, the next p those to the knots on its right. A buffer shorter than 2p would be
    // overrun.
    double* left = work;
    double* right = work + p;
    N[0] = 1.0;
    // Each pass raises the degree by one in place; `saved` carries the share of the old value that
    // belongs to the next function. For degree 1 on the span 0 to 1 at t = 0.25, left is 0.25 and
    // right 0.75, which gives N = {0.75, 0.25}.
    for (int j = 1; j <= p; ++j) {
        left[j - 1] = t - u[s + 1 - j];
        right[j - 1] = u[s + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[r] + left[j - r - 1];
            // A zero knot distance counts as a zero term, the usual 0/0 = 0 convention for
            // B-splines on repeated knots. Without it an empty span would spread NaN through all
            // values.
            const double temp = denominator != 0.0 ? N[r] / denominator : 0.0;
            N[r] = saved + right[r] * temp;
            saved = left[j - r - 1] * temp;
        }
        N[j] = saved;
    }
}

// Knots and control points of `source` handed to `target` (knots first, so
// the derivative chain ends up empty).
void AdoptCurve(CObjBSplineCurve& target, const CObjBSplineCurve& source)
{
    // The knots and control points are deep copies because the scratch curve goes out of scope
    // when the fit returns. The span index is set last, to the first span of the new knots, so
    // that no index from the former knot vector stays behind.
    target.SetDimension(source.GetDimension());
    target.SetDegree(source.GetDegree());
    target.SetKnotVector(new CMathVector(*source.GetKnotVector()));
    target.SetControlPoints(new CMathMatrix(*source.GetControlPoints()));
    target.SetSpan(source.GetDegree());
}

// Checks each stored value, not just the three coordinates used by the fits. An empty matrix
// passes, so callers test the number of points themselves.
bool AllFinite(const CMathMatrix& P)
{
    const size_t count = static_cast<size_t>(P.rows) * static_cast<size_t>(P.columns);
    return std::all_of(P.data, P.data + count, [](double v) { return std::isfinite(v); });
}

// Reads columns 0 to 2 whatever the curve's dimension, so P must have at least three columns, and
// chord lengths are measured in space even when a planar curve is interpolated.
double Distance(const CMathMatrix& P, int i, int k)
{
    const double dx = At(P, i, 0) - At(P, k, 0);
    const double dy = At(P, i, 1) - At(P, k, 1);
    const double dz = At(P, i, 2) - At(P, k, 2);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Sets the curve's span index to the span of t before an evaluation: the
// evaluation's own search steps forward from the last span and goes round the
// whole knot vector for a smaller parameter, which Newton steps and the
// next point's start often are.
void PlaceSpan(CObjBSplineCurve& curve, double t)
{
    const double* u = curve.GetKnotVector()->data;
    const int p = curve.GetDegree();
    const int n = curve.GetControlPointCount();
    const int span = curve.GetSpan();
    // The range test comes before the knots are read, because the stored span may not fit the
    // current knot vector. If the span already contains t, the search is skipped.
    if (span >= p && span < n && u[span] <= t && t < u[span + 1])
        return;
    if (t >= u[n])
        return;   // the evaluation returns the last control point at once
    curve.SetSpan(FindSpan(u, n, p, t));
}

// Curve point, first and second derivative at t (3 coordinates each; missing
// derivative levels give 0). The chain must already hold the levels used.
struct CurveDerivatives {
    // The pointers to the derivative curves are borrowed and fetched once, here.
    // BuildDerivativeCurves therefore has to run before construction: a level missing at this
    // moment stays null and evaluates to 0 for the life of the object.
    explicit CurveDerivatives(CObjBSplineCurve* curve) : c0(3), c1(3), c2(3), c3(3)
    {
        levels[0] = curve;
        for (int k = 1; k < 4; ++k)
            levels[k] = levels[k - 1] ? levels[k - 1]->GetDerivative() : nullptr;
    }

    void Evaluate(double t, int highest)
    {
        CMathVector* out[4] = {&c0, &c1, &c2, &c3};
        for (int k = 0; k <= highest; ++k) {
            if (levels[k]) {
                PlaceSpan(*levels[k], t);
                levels[k]->GetCalculator().Evaluate(t, *out[k]);
            } else
                std::fill(out[k]->data, out[k]->data + out[k]->length, 0.0);
            // Coordinates beyond the curve's dimension are cleared, so a planar curve is treated
            // as lying in z = 0 and the three-component products below work for it unchanged.
            for (int c = levels[0]->GetDimension(); c < 3; ++c)
                out[k]->data[c] = 0.0;
        }
    }

    std::array<CObjBSplineCurve*, 4> levels{};
    CMathVector c0, c1, c2, c3;
};

double Dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The result must not share storage with a or b, since its components are written while the inputs
// are still being read.
void Cross3(const double* a, const double* b, double* r)
{
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

// Newton iteration towards the foot of `point` from parameter t: returns the
// squared distance at the last evaluated curve point and leaves in t the last
// parameter inside [0, 1] reached.
double Project(CurveDerivatives& d, const double* point, double& t, double tolerance)
{
    double distance2 = 0.0;
    for (int evaluations = 1;; ++evaluations) {
        d.Evaluate(t, 2);
        const double r[3] = {point[0] - d.c0.data[0], point[1] - d.c0.data[1], point[2] - d.c0.data[2]};
        distance2 = Dot3(r, r);
        // Newton's method on the derivative of the squared distance: with r = point − C, the step
        // is r·C′ / (C′·C′ − r·C″). For C(t) = (10t, 0, 0), the point (3, 4, 0) and t = 0 the step
        // is 30 / 100 = 0.3; the next evaluation has r = (0, 4, 0), step 0 and squared distance
        // 16.
        const double denominator = Dot3(d.c1.data, d.c1.data) - Dot3(r, d.c2.data);
        const double step = Dot3(r, d.c1.data) / denominator;
        // A vanishing denominator gives an infinite or NaN step, which ends the iteration before
        // it can reach t. The distance was computed beforehand and stays valid for the current t.
        if (!std::isfinite(step) || std::fabs(step) <= tolerance || evaluations >= kMaxProjectionEvaluations)
            break;
        // A step leaving [0, 1] is dropped, not clamped to the end, so t and the returned distance
        // remain those of the last evaluated curve point. Callers see no difference between this
        // exit and convergence.
        const double next = t + step;
        if (next < 0.0 || next > 1.0)
            break;
        t = next;
    }
    return distance2;
}

// Curvature vector K and its arc-length derivative K′ from C′, C″, C‴ (3-D).
// False where the curve stands still.
bool CurvatureVectors(const double* d1, const double* d2, const double* d3, double* K, double* dK)
{
    // The test comes first because every term below divides by a power of |C′|. K and dK are not
    // written when it fails, so callers must look at the result before using them.
    const double s2 = Dot3(d1, d1);
    if (s2 < kDegenerateSquared)
        return false;
    const double s = std::sqrt(s2);
    const double s3 = s2 * s, s4 = s2 * s2, s5 = s4 * s, s7 = s5 * s2;
    const double d12 = Dot3(d1, d2);
    // Differentiating K by the parameter and dividing by |C′| gives the arc-length derivative; c1
    // gathers the factors of C′. On a circle of radius 2 with C′ = (0, 2, 0), C″ = (−2, 0, 0) and
    // C‴ = (0, −2, 0), c1 is 0, K is (−0.5, 0, 0) and dK is (0, −0.25, 0).
    const double c1 = 4.0 * d12 * d12 / s7 - (Dot3(d1, d3) + Dot3(d2, d2)) / s5;
    for (int c = 0; c < 3; ++c) {
        K[c] = d2[c] / s2 - d12 * d1[c] / s4;
        dK[c] = d3[c] / s3 - 3.0 * d12 * d2[c] / s5 + c1 * d1[c];
    }
    return true;
}

bool HasCurvature(const CObjBSplineCurve* curve)
{
    // Curvature needs a second derivative, hence degree 2 at least, and a plane or space curve.
    // The null test stands first so that the callers can pass the calculator's curve pointer
    // unchecked.
    return curve && curve->IsConsistent() && curve->GetDegree() >= 2 &&
           (curve->GetDimension() == 2 || curve->GetDimension() == 3);
}

// Interpolating cubic through the rows of P with C″ = 0 at the free ends; a
// tangent replaces the end condition on its side. Writes `dimension`
// coordinates (beyond 3 they are 0) into `scratch`. 1 on a singular system.
int InterpolateCubic(CObjBSplineCurve& scratch, const CMathMatrix& P, int dimension, const double* startTangent,
                     const double* endTangent)
{
    // The m points give m equations for m + 2 control points; the two end conditions supply the
    // rest. Row 0 is the start condition, row 1 the first point, rows 2 to m − 1 the inner points,
    // row m the last point and row m + 1 the end condition. For m = 5 that makes 7 rows.
    const int m = P.rows;
    const int n = m + 2;
    scratch.SetDimension(dimension);
    scratch.SetDegree(3);
    scratch.GetCalculator().SetChordLengthKnots(P);
    const double* u = scratch.GetKnotVector()->data;
    const int K = scratch.GetKnotCount();
    // The end conditions set the bandwidth: row 0 reaches two columns to the right of the diagonal
    // and the last row two to the left. The extra kl rows on top of the array are room for the
    // fill-in of the pivoting band LU, so the diagonal sits in row kl + ku = 4.
    constexpr int kl = 2, ku = 2, ldab = 2 * kl + ku + 1;
    CMathMatrix band(ldab, n);
    CMathMatrix B(n, 3);
    auto set = [&](int i, int j, double v) { band.data[(kl + ku + i - j) + static_cast<size_t>(j) * ldab] = v; };
    auto setRhs = [&](int i, const double* v) {
        for (int c = 0; c < 3; ++c)
            At(B, i, c) = v[c];
    };
    auto pointRow = [&](int r) { return std::array<double, 3>{At(P, r, 0), At(P, r, 1), At(P, r, 2)}; };
    // Second-derivative coefficients of row i of D (cubic).
    auto secondDerivative = [&](int row, int i) {
        // The coefficients sum to zero, as the second derivative of a constant must. With two
        // points the knots are 0 0 0 0 1 1 1 1 and row 0 becomes 6, −12, 6. The minimum chord in
        // SetChordLengthKnots keeps the knot differences above zero.
        const double d0 = 6.0 / ((u[i + 4] - u[i + 1]) * (u[i + 4] - u[i + 2]));
        const double d2 = 6.0 / ((u[i + 5] - u[i + 2]) * (u[i + 4] - u[i + 2]));
        set(row, i, d0);
        set(row, i + 1, -d0 - d2);
        set(row, i + 2, d2);
    };
    if (startTangent) {
        // C′(0) = 3(Q_1 − Q_0)/(u_4 − u_1) = (l/2)·T.
        const double l = Distance(P, 1, 0);
        const auto p0 = pointRow(0);
        double rhs[3];
        for (int c = 0; c < 3; ++c)
            rhs[c] = p0[c] + (u[4] - u[1]) * (l / 2.0) * startTangent[c] / 3.0;
        set(0, 1, 1.0);
        setRhs(0, rhs);
    } else {
        secondDerivative(0, 0);
    }
    const auto first = pointRow(0);
    set(1, 0, 1.0);
    setRhs(1, first.data());
    double N[4], work[6];
    for (int r = 1; r <= m - 2; ++r) {
        // The parameter is the left knot of its span and that knot is simple, so the fourth basis
        // value is 0 and three entries make up the row. This keeps the inner rows within one
        // column of the diagonal.
        LocalBasis(u, r + 3, 3, u[r + 3], N, work);
        for (int j = 0; j < 3; ++j)
            set(r + 1, r + j, N[j]);
        const auto pr = pointRow(r);
        setRhs(r + 1, pr.data());
    }
    const auto last = pointRow(m - 1);
    set(m, n - 1, 1.0);
    setRhs(m, last.data());
    if (endTangent) {
        // Mirror of the start condition: Q_(n−2) is set back from the last point against the
        // tangent, so the given end tangent points in the direction of increasing parameter, out
        // of the curve.
        const double l = Distance(P, m - 1, m - 2);
        double rhs[3];
        for (int c = 0; c < 3; ++c)
            rhs[c] = last[c] - (u[K - 2] - u[K - 5]) * (l / 2.0) * endTangent[c] / 3.0;
        set(m + 1, n - 2, 1.0);
        setRhs(m + 1, rhs);
    } else {
        secondDerivative(m + 1, n - 3);
    }
    // A failed solve leaves `scratch` with new knots but no matching control points. That is
    // harmless because both callers drop the scratch curve then and do not adopt it.
    if (band.SolveBand(&B, ku, kl) != 0)
        return kRefused;
    auto* Q = new CMathMatrix(n, dimension);
    for (int c = 0; c < std::min(dimension, 3); ++c)
        std::copy_n(B.data + static_cast<size_t>(c) * n, n, Q->data + static_cast<size_t>(c) * n);
    scratch.SetControlPoints(Q);
    return kOk;
}

// Shared core of both least-squares fits (weights null: all 1).
int FitLeastSquaresRows(CObjBSplineCurve* curve, const CMathMatrix& P, const double* weights, int p, int n)
{
    const int m = P.rows;
    // At least p + 1 control points are needed for one span, and there must be fewer of them than
    // points. The pointer and the finite check belong here too, because the steps below write to
    // the curve without further tests.
    if (!curve || p < 1 || n < p + 1 || m <= p + 2 || n >= m || !AllFinite(P))
        return kRefused;
    // Chord-length parameters without a minimum chord.
    std::vector<double> t(static_cast<size_t>(m), 0.0);
    double length = 0.0;
    for (int i = 1; i < m; ++i)
        length += Distance(P, i, i - 1);
    // Coincident points have no chord length to divide by. The negated comparison also refuses a
    // NaN length, and the second test one that has overflowed to infinity.
    if (!(length > 0.0) || !std::isfinite(length))
        return kRefused;
    for (int i = 1; i < m - 1; ++i)
        t[i] = t[i - 1] + Distance(P, i, i - 1) / length;
    // Set directly instead of summed, so that rounding cannot leave the last parameter slightly
    // off the end of the knot vector.
    t[m - 1] = 1.0;

    // Averaged knots.
    const int K = n + p + 1;
    auto* knots = new CMathVector(K);
    double* u = knots->data;
    for (int i = 0; i <= p; ++i) {
        u[i] = 0.0;
        u[n + i] = 1.0;
    }
    for (int j = 1; j <= n - p - 1; ++j) {
        // Each inner knot is interpolated between two neighbouring parameters, which spreads the
        // points evenly over the spans. With m = 10, n = 6 and p = 3, j = 1 gives d = 3.33, i = 3
        // and u[4] = 0.67 t[2] + 0.33 t[3]. Because n < m, d exceeds 1 and i stays within 1 to m −
        // 1.
        const double d = static_cast<double>(j) * m / static_cast<double>(n - p);
        const int i = static_cast<int>(std::floor(d));
        const double alpha = d - i;
        u[p + j] = (1.0 - alpha) * t[i - 1] + alpha * t[i];
    }

    // Normal equations NᵀWN·X = NᵀWR over the inner points and inner control
    // points, accumulated from the p + 1 basis values of each point.
    const int inner = n - 2;
    CMathMatrix NtN(inner, inner);
    CMathMatrix NtR(inner, 3);
    std::vector<double> N(static_cast<size_t>(p) + 1), work(2 * static_cast<size_t>(p));
    for (int j = 1; j <= m - 2; ++j) {
        const double w = weights ? weights[j] : 1.0;
        // A zero weight takes the point out of the equations, but it has already shaped the
        // chord-length parameters and the knots.
        if (w == 0.0)
            continue;
        const int s = FindSpan(u, n, p, t[j]);
        LocalBasis(u, s, p, t[j], N.data(), work.data());
        double R[3] = {At(P, j, 0), At(P, j, 1), At(P, j, 2)};
        for (int k = 0; k <= p; ++k) {
            const int l = s - p + k;
            // The end control points are fixed to the first and last point, so their share of the
            // curve is known and moves to the right-hand side. Only the n − 2 inner control points
            // remain unknown.
            if (l == 0 || l == n - 1) {
                const int end = l == 0 ? 0 : m - 1;
                for (int c = 0; c < 3; ++c)
                    R[c] -= N[k] * At(P, end, c);
            }
        }
        for (int k = 0; k <= p; ++k) {
            const int l = s - p + k;
            if (l < 1 || l > n - 2)
                continue;
            for (int k2 = 0; k2 <= p; ++k2) {
                const int l2 = s - p + k2;
                if (l2 >= 1 && l2 <= n - 2)
                    At(NtN, l - 1, l2 - 1) += w * N[k] * N[k2];
            }
            for (int c = 0; c < 3; ++c)
                At(NtR, l - 1, c) += w * N[k] * R[c];
        }
    }
    // The knots have not been handed to the curve yet, so this exit must free them. With degree 1
    // and two control points there are no inner unknowns; the solve is skipped and the curve is
    // the straight segment between the end points.
    if (inner > 0 && NtN.SolveLinearSystems(&NtR) != 0) {
        delete knots;
        return kRefused;
    }
    auto* Q = new CMathMatrix(n, 3);
    for (int c = 0; c < 3; ++c) {
        At(*Q, 0, c) = At(P, 0, c);
        At(*Q, n - 1, c) = At(P, m - 1, c);
        for (int l = 1; l <= n - 2; ++l)
            At(*Q, l, c) = At(NtR, l - 1, c);
    }
    // First change to the caller's curve, after everything that can fail. Knots and control points
    // pass to the curve here and are not freed by this function.
    curve->SetDimension(3);
    curve->SetDegree(p);
    curve->SetKnotVector(knots);
    curve->SetControlPoints(Q);
    curve->SetSpan(p);
    return kOk;
}

// The basis matrix A of the smoothing fits: row i holds N_(i..i+p−1)(t_i) at
// the point's knot t_i = u_(p+i).
void BuildBasisMatrix(const double* u, int m, int n, int p, CMathSpMatrix& A)
{
    A = CMathSpMatrix(m, n, 0, p - 1);
    std::vector<double> N(static_cast<size_t>(p) + 1), work(2 * static_cast<size_t>(p));
    // At the left knot of its span the last of the p + 1 basis functions is 0, so p values fill
    // the row and p − 1 superdiagonals suffice. The last point has no span to its right and is
    // left out of the loop; at the clamped end the last function alone is 1.
    for (int i = 0; i < m - 1; ++i) {
        LocalBasis(u, p + i, p, u[p + i], N.data(), work.data());
        for (int j = 0; j < p; ++j)
            BandAt(A, i, i + j) = N[j];
    }
    BandAt(A, m - 1, n - 1) = 1.0;
}

// Second-derivative operator D ((n − 2) × n): D·Q are the control points of C″.
void BuildSecondDerivativeOperator(const double* u, int n, int p, CMathSpMatrix& D)
{
    D = CMathSpMatrix(n - 2, n, 0, 2);
    // Two differences of the control points, the first scaled by p and the second by p − 1, give
    // the factor p(p − 1). Each row sums to zero. The divisions need distinct inner knots, which
    // the minimum chord of SetChordLengthKnots provides.
    const double f = static_cast<double>(p) * (p - 1);
    for (int i = 0; i < n - 2; ++i) {
        const double d0 = f / ((u[i + p + 1] - u[i + 1]) * (u[i + p + 1] - u[i + 2]));
        const double d2 = f / ((u[i + p + 2] - u[i + 2]) * (u[i + p + 1] - u[i + 2]));
        BandAt(D, i, i) = d0;
        BandAt(D, i, i + 1) = -d0 - d2;
        BandAt(D, i, i + 2) = d2;
    }
}

void FinishNormalEquations(const CMathMatrix& P, const CMathSpMatrix& A, const CMathSpMatrix& D, const CMathSpMatrix& G,
                           CMathSpMatrix& AtA, CMathSpMatrix& DtGD, CMathMatrix& AtP)
{
    // G·D is formed first so that both products stay banded. AᵀA has p − 1 diagonals on each side
    // and DᵀGD has p, that is 2 and 3 for a cubic. None of the results depends on the weight, so
    // the tolerance fit builds them once and solves many times.
    AtA.MultiplyTransposed(&A, &A);
    CMathSpMatrix GD(G.rows, D.columns, G.subdiagonals, G.superdiagonals + D.superdiagonals);
    GD.Multiply(&G, &D);
    DtGD.MultiplyTransposed(&D, &GD);
    AtP = CMathMatrix(A.columns, 3);
    AtP.MultiplyBandTransposed(&A, &P);
}

// ((1 − w)·AᵀA + w·DᵀGD)·Q = (1 − w)·AᵀP by band LU with `bands` sub- and
// superdiagonals.
int SolveSmoothingSystem(CObjBSplineCurve* curve, const CMathSpMatrix& AtA, const CMathSpMatrix& DtGD,
                         const CMathMatrix& AtP, double w, int bands)
{
    const int n = AtA.rows;
    // Matrices emptied by ClearNormalEquations arrive with n = 0 and are refused here, which is
    // how a refused build reaches the fits although the build functions return nothing. The knot
    // count ties the system to this curve: n control points of degree p need n + p + 1 knots.
    if (!curve || n < 1 || AtA.columns != n || DtGD.rows != n || DtGD.columns != n || AtP.rows != n ||
        AtP.columns < 3 ||
        std::max({AtA.subdiagonals, AtA.superdiagonals, DtGD.subdiagonals, DtGD.superdiagonals}) > bands ||
        curve->GetKnotCount() != n + curve->GetDegree() + 1 || !std::isfinite(w))
        return kRefused;
    const int kl = bands, ku = bands, ldab = 2 * kl + ku + 1;
    CMathMatrix band(ldab, n);
    for (int j = 0; j < n; ++j) {
        // The first kl entries of each column are left for the fill-in of the factorisation; the
        // matrix starts at row kl. BandValue supplies 0 where AᵀA is narrower than the common
        // band.
        double* column = band.data + static_cast<size_t>(j) * ldab;
        for (int i = std::max(0, j - ku); i <= std::min(n - 1, j + kl); ++i)
            column[kl + ku + i - j] = (1.0 - w) * BandValue(AtA, i, j) + w * BandValue(DtGD, i, j);
    }
    CMathMatrix B(n, 3);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < n; ++i)
            At(B, i, c) = (1.0 - w) * At(AtP, i, c);
    if (band.SolveBand(&B, ku, kl) != 0)
        return kRefused;
    curve->SetControlPoints(new CMathMatrix(std::move(B)));
    return kOk;
}

// Both ends are excluded because each term alone is singular. With w = 0 there are only m
// equations for m + p − 1 control points, and with w = 1 any straight line costs nothing and the
// points no longer count.
bool ValidWeight(double w) { return w > 0.0 && w < 1.0; }

// The tolerance fits refuse a curve-less calculator, five points or fewer,
// and a tolerance that is not a finite positive distance.
bool ValidToleranceFit(const CObjBSplineCurve* curve, int m, double tolerance)
{
    return curve && m > 5 && tolerance > 0.0 && std::isfinite(tolerance);
}

// Each point's chord-length parameter: knot 3 + i of the cubic scratch curve.
void CopyPointParameters(const CObjBSplineCurve& scratch, int m, CMathVector& params)
{
    std::copy_n(scratch.GetKnotVector()->data + 3, m, params.data);
}

// The knots the smoothing systems are built on: SetChordLengthKnots of P for
// degree p (m + 2p knots), at least p + 3 points of 3 coordinates.
bool HasSmoothingKnots(const CObjBSplineCurve* curve, const CMathMatrix& P, int p)
{
    return curve && curve->GetDegree() == p && P.columns >= 3 && P.rows >= p + 3 &&
           curve->GetKnotCount() == P.rows + 2 * p;
}

// An empty system is the sign of a refusal: SolveSmoothingSystem rejects n < 1, and
// BuildFixedEndsEquations turns it into systems without unknowns.
void ClearNormalEquations(CMathSpMatrix& A, CMathSpMatrix& AtA, CMathSpMatrix& DtGD, CMathMatrix& AtP)
{
    A = CMathSpMatrix(0, 0, 0, 0);
    AtA = CMathSpMatrix(0, 0, 0, 0);
    DtGD = CMathSpMatrix(0, 0, 0, 0);
    AtP = CMathMatrix(0, 0);
}

// A three-dimensional scratch curve of degree p on the chord-length knots of
// P; the fits build their result there and adopt it only on success.
CCalcBSplineCurve& ChordLengthScratch(CObjBSplineCurve& scratch, int p, const CMathMatrix& P)
{
    // The degree has to be set before the knots, because SetChordLengthKnots reads it to choose
    // their number. The returned calculator belongs to `scratch` and must not be used after it.
    scratch.SetDimension(3);
    scratch.SetDegree(p);
    CCalcBSplineCurve& calc = scratch.GetCalculator();
    calc.SetChordLengthKnots(P);
    return calc;
}

// One secant step of the tolerance fits' weight search: the weight at which
// the largest residual d (of weight w) is expected to reach target, from the
// bracket (wLow, dLow) … (wHigh, dHigh), which the step then narrows.
double NextSecantWeight(double w, double d, double target, double& wLow, double& dLow, double& wHigh, double& dHigh)
{
    double next;
    // A higher weight smooths more, so the distance is taken to grow with it. With target 1, w =
    // 0.5 and d = 2, the line from (0, 0) gives 0.25 and (0.5, 2) becomes the upper end. If 0.25
    // then yields d = 0.8, the next weight is 0.25 + 0.2 * 0.25 / 1.2 = 0.29.
    if (d >= target) {
        next = wLow + (w - wLow) * (target - dLow) / (d - dLow);
        wHigh = w;
        dHigh = d;
    } else {
        // A dHigh of 0 or less, such as the starting −1, means that no weight above the target has
        // been measured. There is no slope to use then, so the step halves the distance to wHigh:
        // 0.5 leads to 0.75.
        next = dHigh > 0.0 ? w + (target - d) * (wHigh - w) / (dHigh - d) : (w + wHigh) / 2.0;
        wLow = w;
        dLow = d;
    }
    return next;
}

}   // namespace

double CCalcBSplineCurve::EvaluateBasis(const CMathVector& knots, int p, int i, int b, double t)
{
    const double* u = knots.data;
    const int K = knots.length;
    // The degree in this recursion is b − 2, so b = p + 2 asks for a function of the full degree
    // p. The full degree p stays a separate argument because it marks the domain's ends in the
    // knot vector at each level.
    const int k = b - 2;
    if (k < 0 || i < 0 || i + k + 1 > K - 1)
        return 0.0;
    // Half-open spans would make every function 0 at the last knot. The last function of full
    // degree is set to 1 there, so that the curve ends in its last control point.
    if (b == p + 2 && t == u[K - 1] && i == K - p - 2)
        return 1.0;
    if (k == 0)
        return (u[i] <= t && t < u[i + 1]) ? 1.0 : 0.0;
    double value = 0.0;
    // A term is taken only if its lower-degree function reaches into the domain and belongs to one
    // of the K − p − 1 control points; equal knots drop it and so avoid a division by zero. Both
    // terms may recurse, so the cost can double with each degree.
    if (p < i + k && i < K - p - 1 && u[i + k] != u[i])
        value += (t - u[i]) / (u[i + k] - u[i]) * EvaluateBasis(knots, p, i, b - 1, t);
    if (p < i + k + 1 && i + 1 < K - p - 1 && u[i + k + 1] != u[i + 1])
        value += (u[i + k + 1] - t) / (u[i + k + 1] - u[i + 1]) * EvaluateBasis(knots, p, i + 1, b - 1, t);
    return value;
}

void CCalcBSplineCurve::EvaluatePointAndTangent(double t, CMathVector& point, CMathVector& tangent)
{
    Evaluate(t, point);
    if (tangent.length < point.length)
        tangent.Resize(point.length);
    // The tangent is the derivative by the parameter and is not scaled to unit length. Where no
    // derivative curve can be had, it is filled with zeros.
    if (m_pCurve && m_pCurve->GetDegree() >= 1 && BuildDerivativeCurves(1) == kOk) {
        m_pCurve->GetDerivative()->GetCalculator().Evaluate(t, tangent);
        return;
    }
    std::fill(tangent.data, tangent.data + tangent.length, 0.0);
}

void CCalcBSplineCurve::SetChordLengthKnots(const CMathMatrix& P)
{
    const int m = P.rows;
    if (!m_pCurve || m < 2)
        return;
    const int p = std::max(m_pCurve->GetDegree(), 0);
    // Coincident neighbours still get a positive chord, which keeps the inner knots strictly
    // increasing as the smoothing and interpolation systems need. The minimum is a length in the
    // points' own units: 0.01 for 11 points.
    const double minChord = 0.1 / (m - 1);
    std::vector<double> chord(static_cast<size_t>(m), 0.0);
    double sum = 0.0;
    for (int i = 1; i < m; ++i) {
        chord[i] = std::max(minChord, Distance(P, i, i - 1));
        sum += chord[i];
    }
    // The first p + 1 knots are not written below, and u[p] is read by the first sum, so the code
    // relies on a new vector being filled with zeros. Four points with chords 1, 2, 1 and degree 3
    // give 0 0 0 0 0.25 0.75 1 1 1 1.
    auto* knots = new CMathVector(m + 2 * p);
    double* u = knots->data;
    for (int i = 1; i <= m - 2; ++i)
        u[p + i] = u[p + i - 1] + chord[i] / sum;
    for (int i = 0; i <= p; ++i)
        u[m - 1 + p + i] = 1.0;
    m_pCurve->SetKnotVector(knots);
}

int CCalcBSplineCurve::FitLeastSquares(const CObjPointCloud& points, int /*unused*/, int p, int n)
{
    return FitLeastSquaresRows(m_pCurve, CMathMatrix(points), nullptr, p, n);
}

int CCalcBSplineCurve::FitLeastSquaresWeighted(const CObjPointCloud& points, const CMathVector& weights, int p, int n)
{
    // Negative and non-finite weights are refused, including those past the number of points. The
    // first and last weight have no effect, because the curve passes through the end points
    // regardless.
    if (weights.length < points.GetNumPoints() || !std::all_of(weights.data, weights.data + weights.length,
                                                               [](double w) { return w >= 0.0 && std::isfinite(w); }))
        return kRefused;
    return FitLeastSquaresRows(m_pCurve, CMathMatrix(points), weights.data, p, n);
}

void CCalcBSplineCurve::BuildCubicNormalEquations(const CMathMatrix& P, CMathSpMatrix& A, CMathSpMatrix& AtA,
                                                  CMathSpMatrix& DtGD, CMathMatrix& AtP)
{
    const int m = P.rows;
    const int n = m + 2;
    if (!HasSmoothingKnots(m_pCurve, P, 3)) {
        ClearNormalEquations(A, AtA, DtGD, AtP);
        return;
    }
    const double* u = m_pCurve->GetKnotVector()->data;
    BuildBasisMatrix(u, m, n, 3, A);
    CMathSpMatrix D(0, 0, 0, 0);
    BuildSecondDerivativeOperator(u, n, 3, D);
    // Gram matrix of the hat functions with nodes u_3 .. u_(m+2).
    CMathSpMatrix G(m, m, 1, 1);
    // C″ of a cubic is piecewise linear, so its products integrate in closed form: h/3 on the
    // diagonal for each adjoining span and h/6 beside it. Neighbouring spans of 0.25 and 0.5 give
    // 0.25 on the diagonal, 0.0417 to the left and 0.0833 to the right. The first and last node
    // have one span each.
    for (int i = 0; i < m; ++i) {
        const double hLeft = i > 0 ? u[i + 3] - u[i + 2] : 0.0;
        const double hRight = i < m - 1 ? u[i + 4] - u[i + 3] : 0.0;
        BandAt(G, i, i) = (hLeft + hRight) / 3.0;
        if (i > 0)
            BandAt(G, i, i - 1) = hLeft / 6.0;
        if (i < m - 1)
            BandAt(G, i, i + 1) = hRight / 6.0;
    }
    FinishNormalEquations(P, A, D, G, AtA, DtGD, AtP);
}

void CCalcBSplineCurve::BuildNormalEquations(const CMathMatrix& P, CMathSpMatrix& A, CMathSpMatrix& AtA,
                                             CMathSpMatrix& DtGD, CMathMatrix& AtP)
{
    const int p = m_pCurve ? m_pCurve->GetDegree() : 0;
    const int m = P.rows;
    const int n = m + p - 1;
    // Without a curve p is 0 and the test refuses before anything is dereferenced. Higher degrees
    // have no closed form here, so the Gram matrix comes from quadrature instead of the
    // hat-function formula.
    if (p < kMinSmoothingDegree || p > kMaxSmoothingDegree || !HasSmoothingKnots(m_pCurve, P, p)) {
        ClearNormalEquations(A, AtA, DtGD, AtP);
        return;
    }
    const double* u = m_pCurve->GetKnotVector()->data;
    BuildBasisMatrix(u, m, n, p, A);
    CMathSpMatrix D(0, 0, 0, 0);
    BuildSecondDerivativeOperator(u, n, p, D);
    CMathSpMatrix G(0, 0, 0, 0);
    BuildSecondDerivativeGram(G);
    FinishNormalEquations(P, A, D, G, AtA, DtGD, AtP);
}

void CCalcBSplineCurve::BuildSecondDerivativeGram(CMathSpMatrix& G)
{
    const int p = m_pCurve ? m_pCurve->GetDegree() : 0;
    const int n = m_pCurve ? m_pCurve->GetKnotCount() - p - 1 : 0;
    const int q = p - 2;
    const int size = std::max(n - 2, 0);
    G = CMathSpMatrix(size, size, std::max(q, 0), std::max(q, 0));
    double nodes[kMaxSmoothingDegree], weights[kMaxSmoothingDegree];
    // The integrand has degree 2(p − 2), and p − 1 Gauss nodes integrate polynomials up to degree
    // 2p − 3 exactly, so no quadrature error enters. For an unsupported degree G is left at its
    // size without any contribution added.
    if (GetGaussLegendreRule(p - 1, nodes, weights) != kOk || size == 0)
        return;
    const double* u = m_pCurve->GetKnotVector()->data;
    double N[kMaxSmoothingDegree], work[2 * kMaxSmoothingDegree];
    // Basis function j of degree q on the full knot vector is G's index j − 2;
    // on span s the nonzero ones are s − q .. s.
    for (int s = p; s <= n - 1; ++s) {
        const double h = u[s + 1] - u[s];
        if (h < kMinGramSpan)
            continue;
        for (int k = 0; k < p - 1; ++k) {
            // Maps a node from [−1, 1] to the span; the factor h / 2 also scales the weight. On
            // the span 0.2 to 0.6 the node 0 becomes t = 0.4.
            const double t = u[s] + (nodes[k] + 1.0) * h / 2.0;
            const double weight = weights[k] * h / 2.0;
            LocalBasis(u, s, q, t, N, work);
            for (int a = 0; a <= q; ++a)
                for (int b = 0; b <= q; ++b)
                    BandAt(G, s - q + a - 2, s - q + b - 2) += weight * N[a] * N[b];
        }
    }
}

int CCalcBSplineCurve::SolveCubicSmoothing(const CMathSpMatrix& AtA, const CMathSpMatrix& DtGD, const CMathMatrix& AtP,
                                           double w)
{
    // Three diagonals on each side are the width of DᵀGD for a cubic: one from the Gram matrix and
    // two from the second-derivative operator.
    return SolveSmoothingSystem(m_pCurve, AtA, DtGD, AtP, w, 3);
}

int CCalcBSplineCurve::SolveSmoothing(const CMathSpMatrix& AtA, const CMathSpMatrix& DtGD, const CMathMatrix& AtP,
                                      double w)
{
    const int bands = std::max({AtA.subdiagonals, AtA.superdiagonals, DtGD.subdiagonals, DtGD.superdiagonals});
    return SolveSmoothingSystem(m_pCurve, AtA, DtGD, AtP, w, bands);
}

int CCalcBSplineCurve::FitSmoothing(const CObjPointCloud& points, int p, int /*unused*/, double w)
{
    const int m = points.GetNumPoints();
    // The limit on m is the one HasSmoothingKnots applies, at least p + 3 points, tested here
    // before any matrix is built.
    if (!m_pCurve || p < kMinSmoothingDegree || p > kMaxSmoothingDegree || !ValidWeight(w) || p + 2 >= m)
        return kRefused;
    const CMathMatrix P(points);
    if (!AllFinite(P))
        return kRefused;
    CObjBSplineCurve scratch;
    CCalcBSplineCurve& calc = ChordLengthScratch(scratch, p, P);
    CMathSpMatrix A(0, 0, 0, 0), AtA(0, 0, 0, 0), DtGD(0, 0, 0, 0);
    CMathMatrix AtP(0, 0);
    calc.BuildNormalEquations(P, A, AtA, DtGD, AtP);
    if (calc.SolveSmoothing(AtA, DtGD, AtP, w) != kOk)
        return kRefused;
    AdoptCurve(*m_pCurve, scratch);
    return kOk;
}

int CCalcBSplineCurve::FitSmoothingToTolerance(const CObjPointCloud& points, int /*unused*/, double tolerance)
{
    const int m = points.GetNumPoints();
    if (!ValidToleranceFit(m_pCurve, m, tolerance))
        return kRefused;
    const CMathMatrix P(points);
    if (!AllFinite(P))
        return kRefused;
    CObjBSplineCurve scratch;
    CCalcBSplineCurve& calc = ChordLengthScratch(scratch, 3, P);
    CMathSpMatrix A(0, 0, 0, 0), AtA(0, 0, 0, 0), DtGD(0, 0, 0, 0);
    CMathMatrix AtP(0, 0);
    calc.BuildCubicNormalEquations(P, A, AtA, DtGD, AtP);
    CMathVector params(m);
    // The projection starts from each point's own chord-length parameter, where the curve is
    // already near the point, so few Newton steps are expected to be needed.
    CopyPointParameters(scratch, m, params);
    CMathVector residuals(m);

    CORVAMonitor* monitor = m_pCurve->m_pMonitor;
    std::string line;
    // The bracket starts at weight 0 with distance 0, since the curve can then pass through all
    // points, and at weight 1 with −1, which NextSecantWeight reads as not yet measured.
    double wLow = 0.0, dLow = 0.0, wHigh = 1.0, dHigh = -1.0;
    double w = 0.5;
    for (int solve = 1;; ++solve) {
        if (calc.SolveCubicSmoothing(AtA, DtGD, AtP, w) != kOk)
            return kRefused;
        calc.GetResiduals(P, params, kResidualStepTolerance, residuals);
        double largest = 0.0;
        for (int i = 0; i < m; ++i)
            largest = std::max(largest, residuals.data[i]);
        if (monitor) {
            // The whole line in one call: every call flushes the log file.
            line.clear();
            char buffer[64];
            for (int i = 0; i < m; ++i) {
                buffer[0] = buffer[1] = ' ';
                const auto end = std::to_chars(buffer + 2, buffer + sizeof buffer, std::sqrt(residuals.data[i]),
                                               std::chars_format::fixed, 6);
                line.append(buffer, end.ptr);
            }
            line += '\n';
            monitor->Log(line);
        }
        const double d = std::sqrt(largest);
        if (!std::isfinite(d))
            return kRefused;
        if (d >= kToleranceBandLow * tolerance && d <= kToleranceBandHigh * tolerance)
            break;
        const double next = NextSecantWeight(w, d, tolerance, wLow, dLow, wHigh, dHigh);
        // Ending here is no failure: the curve of the last solve is adopted even though it misses
        // the band. If the points stay well under the tolerance, the weight goes 0.5, 0.75, 0.875
        // and so on; the ninth solve uses 0.998 and the next weight, 0.99902, passes the limit.
        if (next > kMaxWeight || !(next > 0.0) || solve >= kMaxToleranceSolves)
            break;
        w = next;
    }
    AdoptCurve(*m_pCurve, scratch);
    return kOk;
}

int CCalcBSplineCurve::FitSmoothingDump(const CObjPointCloud& points, int /*unused*/, double w)
{
    const int m = points.GetNumPoints();
    if (!m_pCurve || m <= 5 || !ValidWeight(w))
        return kRefused;
    const CMathMatrix P(points);
    if (!AllFinite(P))
        return kRefused;
    CObjBSplineCurve scratch;
    CCalcBSplineCurve& calc = ChordLengthScratch(scratch, 3, P);
    CMathSpMatrix A(0, 0, 0, 0), AtA(0, 0, 0, 0), DtGD(0, 0, 0, 0);
    CMathMatrix AtP(0, 0);
    calc.BuildCubicNormalEquations(P, A, AtA, DtGD, AtP);
    // Files the program writes go to the user's data folder, not the current
    // one.
    const std::filesystem::path folder = orvena::platform::Env().UserDataFolder();
    // The chain stops at the first file that cannot be written, so later ones may be missing too.
    // A write failure is only logged and the fit goes on.
    const bool written = AtA.WriteToFile((folder / "AtA.dat").string()) == 0 &&
                         DtGD.WriteToFile((folder / "DtGD.dat").string()) == 0 &&
                         AtP.WriteToFile((folder / "AtP.dat").string()) == 0;
    if (!written && m_pCurve->m_pMonitor)
        m_pCurve->m_pMonitor->LogFormat("Normal equations not written to %s\n", folder.string().c_str());
    if (calc.SolveCubicSmoothing(AtA, DtGD, AtP, w) != kOk)
        return kRefused;
    AdoptCurve(*m_pCurve, scratch);
    return kOk;
}

double CCalcBSplineCurve::GetMaxResidual(const CMathSpMatrix& A, const CMathMatrix& P)
{
    if (!m_pCurve || !m_pCurve->IsConsistent())
        return -1.0;
    const CMathMatrix& Q = *m_pCurve->GetControlPoints();
    if (A.columns != Q.rows || A.rows != P.rows || P.columns < 3 || Q.columns < 3)
        return -1.0;
    CMathMatrix AQ(A.rows, 3);
    // A·Q gives the curve at each point's own parameter, so distances are measured there and not
    // at the nearest curve point as in GetResiduals. The result is squared; −1 marks matrices that
    // do not match the curve.
    AQ.MultiplyBand(&A, &Q);
    double largest = 0.0;
    for (int i = 0; i < P.rows; ++i) {
        double d2 = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double d = At(AQ, i, c) - At(P, i, c);
            d2 += d * d;
        }
        largest = std::max(largest, d2);
    }
    return largest;
}

void CCalcBSplineCurve::GetResiduals(const CMathMatrix& P, const CMathVector& params, double tolerance,
                                     CMathVector& residuals)
{
    const int m = std::min(P.rows, params.length);
    // Entries beyond the number of parameters are not computed, and an inconsistent curve returns
    // after the resize without computing any. The values written are squared distances, so callers
    // compare them with a squared tolerance or take the root.
    if (residuals.length != P.rows)
        residuals.Resize(P.rows);
    if (!m_pCurve || !m_pCurve->IsConsistent() || P.columns < 3)
        return;
    BuildDerivativeCurves(std::min(2, m_pCurve->GetDegree()));
    CurveDerivatives d(m_pCurve);
    for (int i = 0; i < m; ++i) {
        const double point[3] = {At(P, i, 0), At(P, i, 1), At(P, i, 2)};
        double t = params.data[i];
        residuals.data[i] = Project(d, point, t, tolerance);
    }
}

void CCalcBSplineCurve::ProjectPoint(const double* point, double& t, double tolerance, double& distance2)
{
    // On this exit neither t nor distance2 is written. Otherwise t serves as the starting
    // parameter and receives the foot found, and the start decides which of several feet is
    // reached.
    if (!m_pCurve || !m_pCurve->IsConsistent())
        return;
    BuildDerivativeCurves(std::min(2, m_pCurve->GetDegree()));
    CurveDerivatives d(m_pCurve);
    distance2 = Project(d, point, t, tolerance);
}

int CCalcBSplineCurve::Interpolate(const CObjPointCloud& points, int dimension)
{
    const CMathMatrix P(points);
    // Two points are enough: with both ends free the inner control points fall at the thirds of
    // the segment, and the cubic runs along it at constant speed.
    if (!m_pCurve || P.rows < 2 || dimension < 1 || !AllFinite(P))
        return kRefused;
    CObjBSplineCurve scratch;
    if (InterpolateCubic(scratch, P, dimension, nullptr, nullptr) != kOk)
        return kRefused;
    AdoptCurve(*m_pCurve, scratch);
    return kOk;
}

int CCalcBSplineCurve::InterpolateWithTangents(const CObjPtCloud& points, const double* startTangent,
                                               const double* endTangent)
{
    const CMathMatrix P(points);
    if (!m_pCurve || P.rows < 2 || !AllFinite(P))
        return kRefused;
    CObjBSplineCurve scratch;
    // Either tangent may be null, which leaves that end free with zero second derivative; with
    // both null the result is that of Interpolate in three dimensions.
    if (InterpolateCubic(scratch, P, 3, startTangent, endTangent) != kOk)
        return kRefused;
    AdoptCurve(*m_pCurve, scratch);
    return kOk;
}

void CCalcBSplineCurve::GetCurvature(const CMathVector& params, CMathVector& curvature)
{
    if (curvature.length != params.length)
        curvature.Resize(params.length);
    // Zeros are written first, so a refused curve and parameters at which the curve stands still
    // both read as curvature 0.
    std::fill(curvature.data, curvature.data + curvature.length, 0.0);
    if (!HasCurvature(m_pCurve))
        return;
    BuildDerivativeCurves(2);
    CurveDerivatives d(m_pCurve);
    const bool planar = m_pCurve->GetDimension() == 2;
    for (int i = 0; i < params.length; ++i) {
        d.Evaluate(params.data[i], 2);
        const double* d1 = d.c1.data;
        const double* d2 = d.c2.data;
        const double s2 = Dot3(d1, d1);
        if (s2 < kDegenerateSquared)
            continue;
        const double s3 = s2 * std::sqrt(s2);
        if (planar) {
            // In the plane the sign is kept: positive where the curve turns anticlockwise. On a
            // circle of radius 2 with C′ = (0, 2) and C″ = (−2, 0) the value is 4 / 8 = 0.5. A
            // space curve has no such sign, and its curvature is a magnitude.
            curvature.data[i] = (d1[0] * d2[1] - d1[1] * d2[0]) / s3;
        } else {
            double c[3];
            Cross3(d1, d2, c);
            curvature.data[i] = std::sqrt(Dot3(c, c)) / s3;
        }
    }
}

void CCalcBSplineCurve::GetCurvatureDerivative(const CMathVector& params, CMathVector& derivative)
{
    if (derivative.length != params.length)
        derivative.Resize(params.length);
    std::fill(derivative.data, derivative.data + derivative.length, 0.0);
    if (!HasCurvature(m_pCurve))
        return;
    const int highest = std::min(3, m_pCurve->GetDegree());
    BuildDerivativeCurves(highest);
    CurveDerivatives d(m_pCurve);
    for (int i = 0; i < params.length; ++i) {
        d.Evaluate(params.data[i], 3);
        // A quadratic has no third derivative, so the level is cleared whatever the evaluation
        // left in it.
        if (highest < 3)
            std::fill(d.c3.data, d.c3.data + d.c3.length, 0.0);
        double K[3], dK[3];
        if (!CurvatureVectors(d.c1.data, d.c2.data, d.c3.data, K, dK))
            continue;
        const double k2 = Dot3(K, K);
        if (k2 < kDegenerateSquared)
            continue;
        // This is the rate of change of |K| along the arc length, so it refers to the unsigned
        // curvature for planar curves as well. A straight stretch is skipped above because |K| = 0
        // cannot be divided by.
        derivative.data[i] = Dot3(K, dK) / std::sqrt(k2);
    }
}

int CCalcBSplineCurve::FindCurvaturePeak(int n, double& peak, double& before, double& after)
{
    if (n < 1 || !HasCurvature(m_pCurve))
        return kRefused;
    CMathVector params(n);
    // Samples lie at the middle of n equal intervals, which avoids both ends of the curve: n = 4
    // gives 0.125, 0.375, 0.625 and 0.875.
    for (int i = 0; i < n; ++i)
        params.data[i] = (i + 0.5) / n;
    CMathVector curvature(n);
    GetCurvature(params, curvature);
    // The first of equal largest values wins (a NaN never does).
    auto largestAbs = [](const CMathVector& v, int first, int last) {
        int best = first;
        for (int i = first + 1; i <= last; ++i)
            if (std::fabs(v.data[i]) > std::fabs(v.data[best]))
                best = i;
        return best;
    };
    const int c = largestAbs(curvature, 0, n - 1);
    // A maximum at the first or last sample leaves one side empty for the searches below. Fewer
    // than three samples are therefore refused in any case, and so is a straight curve, whose
    // equal zeros select sample 0.
    if (c == 0 || c == n - 1)
        return kRefused;
    CMathVector change(n);
    GetCurvatureDerivative(params, change);
    // The two sides are searched separately for the fastest change of curvature, which brackets
    // the bend around the peak. All three results are parameters at sample positions, so their
    // resolution is 1 / n, and they are set together on success.
    const int b = largestAbs(change, 0, c - 1);
    const int a = largestAbs(change, c + 1, n - 1);
    peak = params.data[c];
    before = params.data[b];
    after = params.data[a];
    return kOk;
}

int CCalcBSplineCurve::GetOsculatingCircle(double t, CMathVector& centre, CMathVector& axis, double& radius)
{
    if (!HasCurvature(m_pCurve) || m_pCurve->GetDimension() != 3)
        return kRefused;
    const int highest = std::min(3, m_pCurve->GetDegree());
    BuildDerivativeCurves(highest);
    CurveDerivatives d(m_pCurve);
    d.Evaluate(t, highest);
    double K[3], dK[3];
    if (highest < 3)
        std::fill(d.c3.data, d.c3.data + d.c3.length, 0.0);
    if (!CurvatureVectors(d.c1.data, d.c2.data, d.c3.data, K, dK))
        return kRefused;
    const double k2 = Dot3(K, K);
    if (k2 < kDegenerateSquared)
        return kRefused;
    if (centre.length < 3)
        centre.Resize(3);
    if (axis.length < 3)
        axis.Resize(3);
    radius = 1.0 / std::sqrt(k2);
    // K points to the centre with length 1 / radius, so dividing by |K|² gives a step of one
    // radius. With |K| = 0.5 the step is 0.5 / 0.25 = 2.
    for (int c = 0; c < 3; ++c)
        centre.data[c] = d.c0.data[c] + K[c] / k2;
    // The axis is perpendicular to the circle's plane but not of unit length: it measures |K|
    // times |C′|. Its direction is opposite to that of C′ × K.
    Cross3(K, d.c1.data, axis.data);
    return kOk;
}

void CCalcBSplineCurve::SampleToObject(int n, CObjPointCloud& points)
{
    if (!m_pCurve || !m_pCurve->IsConsistent() || m_pCurve->GetDimension() < 3 || n < 2)
        return;
    const CMathMatrix& Q = *m_pCurve->GetControlPoints();
    // Both ends are taken from the control points, where a curve with clamped knots starts and
    // ends, and so are not evaluated. With n = 5 the inner samples are at 0.25, 0.5 and 0.75.
    points.AddNewPoint(static_cast<float>(At(Q, 0, 0)), static_cast<float>(At(Q, 0, 1)),
                       static_cast<float>(At(Q, 0, 2)));
    CMathVector point(3);
    for (int i = 1; i <= n - 2; ++i) {
        Evaluate(static_cast<double>(i) / (n - 1), point);
        points.AddNewPoint(static_cast<float>(point.data[0]), static_cast<float>(point.data[1]),
                           static_cast<float>(point.data[2]));
    }
    const int last = Q.rows - 1;
    points.AddNewPoint(static_cast<float>(At(Q, last, 0)), static_cast<float>(At(Q, last, 1)),
                       static_cast<float>(At(Q, last, 2)));
    points.ComputeBoundingBox();
}

void CCalcBSplineCurve::SampleToPtCloud(int n, CObjPtCloud& cloud)
{
    if (!m_pCurve || !m_pCurve->IsConsistent() || m_pCurve->GetDimension() < 3 || n < 2)
        return;
    const CMathMatrix& Q = *m_pCurve->GetControlPoints();
    // Samples at the same parameters as SampleToObject; the points differ in being built by
    // MakeSamplePoint. The bounding box is computed once, after the last point has been added.
    auto add = [&](double x, double y, double z) {
        cloud.AddPoint(
            orvena::objects::MakeSamplePoint(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
    };
    add(At(Q, 0, 0), At(Q, 0, 1), At(Q, 0, 2));
    CMathVector point(3);
    for (int i = 1; i <= n - 2; ++i) {
        Evaluate(static_cast<double>(i) / (n - 1), point);
        add(point.data[0], point.data[1], point.data[2]);
    }
    const int last = Q.rows - 1;
    add(At(Q, last, 0), At(Q, last, 1), At(Q, last, 2));
    cloud.ComputeBoundingBox();
}

int CCalcBSplineCurve::GetGaussLegendreRule(int count, double* nodes, double* weights)
{
    // Gauss–Legendre nodes (roots of P_count) and weights on [−1, 1].
    static constexpr double kNodes2[] = {-0.57735026918962576451, 0.57735026918962576451};
    static constexpr double kWeights2[] = {1.0, 1.0};
    static constexpr double kNodes3[] = {-0.77459666924148337704, 0.0, 0.77459666924148337704};
    static constexpr double kWeights3[] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    static constexpr double kNodes4[] = {-0.86113631159405257522, -0.33998104358485626480, 0.33998104358485626480,
                                         0.86113631159405257522};
    static constexpr double kWeights4[] = {0.34785484513745385737, 0.65214515486254614263, 0.65214515486254614263,
                                           0.34785484513745385737};
    static constexpr double kNodes5[] = {-0.90617984593866399280, -0.53846931010568309104, 0.0, 0.53846931010568309104,
                                         0.90617984593866399280};
    static constexpr double kWeights5[] = {0.23692688505618908751, 0.47862867049936646804, 128.0 / 225.0,
                                           0.47862867049936646804, 0.23692688505618908751};
    const double* n = nullptr;
    const double* w = nullptr;
    // Each rule's weights add up to 2, the length of the interval. The caller's arrays must hold
    // `count` values; for a count without a rule nothing is written.
    switch (count) {
    case 2:
        n = kNodes2, w = kWeights2;
        break;
    case 3:
        n = kNodes3, w = kWeights3;
        break;
    case 4:
        n = kNodes4, w = kWeights4;
        break;
    case 5:
        n = kNodes5, w = kWeights5;
        break;
    default:
        return kRefused;
    }
    std::copy_n(n, count, nodes);
    std::copy_n(w, count, weights);
    return kOk;
}

void CCalcBSplineCurve::BuildFixedEndsEquations(const CMathMatrix& P, CMathMatrix& AtA, CMathMatrix& DtGD,
                                                CMathMatrix& AtR, CMathMatrix& DtGDEnds)
{
    CMathSpMatrix A(0, 0, 0, 0), bandAtA(0, 0, 0, 0), bandDtGD(0, 0, 0, 0);
    CMathMatrix AtP(0, 0);
    BuildCubicNormalEquations(P, A, bandAtA, bandDtGD, AtP);
    const int n = bandAtA.rows;
    // After a refused build n is 0, so the four matrices come out empty and the loops below do not
    // run.
    const int inner = std::max(n - 2, 0);
    AtA = CMathMatrix(inner, inner);
    DtGD = CMathMatrix(inner, inner);
    AtR = CMathMatrix(inner, 3);
    DtGDEnds = CMathMatrix(inner, 3);
    const int m = P.rows;
    for (int i = 1; i <= n - 2; ++i) {
        // Three columns on either side cover the wider of the two bands. Entries further out are
        // not written and count on new matrices being zero.
        for (int j = std::max(1, i - 3); j <= std::min(n - 2, i + 3); ++j) {
            At(AtA, i - 1, j - 1) = BandValue(bandAtA, i, j);
            At(DtGD, i - 1, j - 1) = BandValue(bandDtGD, i, j);
        }
        for (int c = 0; c < 3; ++c) {
            const double first = At(P, 0, c), last = At(P, m - 1, c);
            // The end control points are the first and last point, so their columns move to the
            // right-hand side. The share from DᵀGD is kept apart in DtGDEnds because it is scaled
            // by w while AtR is scaled by 1 − w, and w changes with each solve.
            At(AtR, i - 1, c) = At(AtP, i, c) - BandValue(bandAtA, i, 0) * first - BandValue(bandAtA, i, n - 1) * last;
            At(DtGDEnds, i - 1, c) = BandValue(bandDtGD, i, 0) * first + BandValue(bandDtGD, i, n - 1) * last;
        }
    }
}

int CCalcBSplineCurve::SolveFixedEndsSmoothing(const CMathMatrix& AtA, const CMathMatrix& DtGD, const CMathMatrix& AtR,
                                               const CMathMatrix& DtGDEnds, const CMathMatrix& P, double w)
{
    const int inner = AtA.rows;
    const int n = inner + 2;
    // An empty system implies n = 2 and thus 6 knots for a cubic, whereas the chord-length knots
    // of two or more points number at least 8. The knot count is therefore what turns a refused
    // build into a refusal here.
    if (!m_pCurve || P.rows < 2 || P.columns < 3 || AtA.columns != inner || DtGD.rows != inner ||
        DtGD.columns != inner || AtR.rows != inner || DtGDEnds.rows != inner || AtR.columns < 3 ||
        DtGDEnds.columns < 3 || m_pCurve->GetKnotCount() != n + m_pCurve->GetDegree() + 1 || !std::isfinite(w))
        return kRefused;
    CMathMatrix M(inner, inner);
    for (int j = 0; j < inner; ++j)
        for (int i = 0; i < inner; ++i)
            At(M, i, j) = (1.0 - w) * At(AtA, i, j) + w * At(DtGD, i, j);
    CMathMatrix X(inner, 3);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < inner; ++i)
            At(X, i, c) = (1.0 - w) * At(AtR, i, c) - w * At(DtGDEnds, i, c);
    if (inner > 0 && M.SolveLinearSystems(&X) != 0)
        return kRefused;
    // The fixed ends are copied from the points and the solved rows go between them, shifted by
    // one, so the curve meets both end points exactly at any weight.
    auto* Q = new CMathMatrix(n, 3);
    for (int c = 0; c < 3; ++c) {
        At(*Q, 0, c) = At(P, 0, c);
        At(*Q, n - 1, c) = At(P, P.rows - 1, c);
        for (int i = 0; i < inner; ++i)
            At(*Q, i + 1, c) = At(X, i, c);
    }
    m_pCurve->SetControlPoints(Q);
    return kOk;
}

int CCalcBSplineCurve::FitFixedEndsToTolerance(const CObjPointCloud& points, int /*unused*/, double tolerance)
{
    const int m = points.GetNumPoints();
    if (!ValidToleranceFit(m_pCurve, m, tolerance))
        return kRefused;
    const CMathMatrix P(points);
    if (!AllFinite(P))
        return kRefused;
    CObjBSplineCurve scratch;
    CCalcBSplineCurve& calc = ChordLengthScratch(scratch, 3, P);
    CMathMatrix AtA(0, 0), DtGD(0, 0), AtR(0, 0), DtGDEnds(0, 0);
    calc.BuildFixedEndsEquations(P, AtA, DtGD, AtR, DtGDEnds);
    CMathVector params(m), residuals(m);
    CopyPointParameters(scratch, m, params);
    // The secant steps work on squared distances against tolerance².
    const double target = tolerance * tolerance;
    double wLow = 0.0, dLow = 0.0, wHigh = 1.0, dHigh = -1.0;
    double w = 0.5;
    for (int solve = 1;; ++solve) {
        if (calc.SolveFixedEndsSmoothing(AtA, DtGD, AtR, DtGDEnds, P, w) != kOk)
            return kRefused;
        calc.GetResiduals(P, params, kResidualStepTolerance, residuals);
        const double d = *std::max_element(residuals.data, residuals.data + m);
        if (!std::isfinite(d))
            return kRefused;
        // The limits apply to squared distances and so mean 0.9 to 1.1 times the tolerance. For a
        // tolerance of 0.5 the target is 0.25 and d may lie between 0.2025 and 0.3025.
        if (d >= 0.81 * target && d <= 1.21 * target)
            break;
        const double next = NextSecantWeight(w, d, target, wLow, dLow, wHigh, dHigh);
        // The weight may come as close to 1 as the steps take it, without the 0.999 limit of
        // FitSmoothingToTolerance. Points that stay under the band therefore use up all 50 solves,
        // and the last curve is adopted.
        if (!(next > 0.0 && next < 1.0) || solve >= kMaxToleranceSolves)
            break;
        w = next;
    }
    AdoptCurve(*m_pCurve, scratch);
    return kOk;
}
