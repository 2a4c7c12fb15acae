/*
 * Fits cubic spline curves to the points of a cloud, in two ways. The interpolating spline passes
 * through each point: tangents and chord lengths give its control points directly, with no system
 * to solve. The smoothing spline balances closeness to the points against bending by a weight w;
 * its band matrices are built once, then solved and measured repeatedly until the largest
 * deviation is near the tolerance. Both routes store chord-length knots in the curve first, and
 * the later steps read their parameters back from those knots, so knots must be set before tangent
 * handles or matrices are computed. The command at the end runs the smoothing fit on the selected
 * clouds and adds the results to the document.
 */
#include "fitting/CORVASplineFunc.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CMathFloatMatrix.h"
#include "fitting/CMathFloatBandMatrix.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSplineCurve.h"
#include "objects/document/CORVADoc.h"
#include "platform/FitCurveDialogs.h"
#include "platform/Services.h"

namespace {

// The cubic basis functions of CObjSplineCurve::EvaluateBasis: order code
// degree + 2.
constexpr int CubicOrder = 5;

// A NaN component gives length 0, because std::max(0, NaN) returns its first argument; the tangent
// methods then reject the vector with their l > 0 test.
float Length(const float* v) { return std::sqrt(std::max(0.0f, v[0] * v[0] + v[1] * v[1] + v[2] * v[2])); }

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float d[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
    return Length(d);
}

// a / b, or 0 where b is 0: the convention of the curve's own basis and
// derivative code for empty knot intervals, so that a repeated end knot
// gives a zero column (a failed solve) instead of Inf.
float Ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Tests the whole rows × columns block, so one Inf or NaN in a single coordinate column rejects
// the solution for x, y and z together.
bool AllFinite(const CMathFloatMatrix& M)
{
    const size_t count = static_cast<size_t>(M.rows) * static_cast<size_t>(M.columns);
    return std::all_of(M.data, M.data + count, [](float v) { return std::isfinite(v); });
}

// Cumulative chord lengths s_0 = 0 … s_(n−1) = L of the cloud's points.
std::vector<float> CumulativeChords(const std::vector<CORVAPt>& P)
{
    // Points (0,0,0), (3,4,0), (3,4,2) give 0, 5, 7. A point equal to its predecessor repeats the
    // value, which later becomes a repeated knot.
    std::vector<float> s(P.size(), 0.0f);
    for (size_t i = 1; i < P.size(); ++i)
        s[i] = s[i - 1] + Distance(P[i], P[i - 1]);
    return s;
}

// The normalised parameter of point i: s_i / L, or i / (n − 1) when all
// points coincide.
float NormalisedParameter(const std::vector<float>& s, size_t i)
{
    // Needs at least two points: s.back() requires a non-empty vector, and the fallback divides by
    // n − 1.
    const float L = s.back();
    if (L > 0.0f)
        return s[i] / L;
    return static_cast<float>(i) / static_cast<float>(s.size() - 1);
}

// The parameter of point i on the interpolating spline's knot vector.
float TripleKnotParameter(const std::vector<float>& u, int n, int i)
{
    // An inner point owns three equal knots after the four leading zeros, and the first of them is
    // read: point 1 is at index 4, point 2 at index 7.
    if (i <= 0)
        return u.front();
    if (i >= n - 1)
        return u.back();
    return u[static_cast<size_t>(4 + 3 * (i - 1))];
}

void AddControlPoint(CObjSplineCurve& curve, const CORVAPt& p, float s, const float* direction)
{
    // The direction is not normalised here, so the offset is s times its length; a zero direction
    // puts the new control point on p itself.
    curve.AddControlPoint(p.x + s * direction[0], p.y + s * direction[1], p.z + s * direction[2]);
}

// True when the curve holds the m + 6 knots and m + 2 control points of a
// smoothing spline for m points (m >= 2), the layout every step expects.
bool HasSmoothingLayout(const CObjSplineCurve& curve, int m)
{
    // Four zeros, m − 2 inner knots and four ones make m + 6 knots, and a cubic has four fewer
    // control points than knots. For m = 5 that is 11 knots and 7 control points.
    return m >= 2 && curve.m_vKnots.size() == static_cast<size_t>(m) + 6 &&
           curve.m_ControlPoints.GetNumPoints() == m + 2;
}

// A (basis values), D (second derivatives) and G (Gram matrix of the hat
// functions) at the point parameters t_i = u_(i+3) of the smoothing spline.
void BuildBasisBands(CObjSplineCurve& curve, int m, CMathFloatBandMatrix& A, CMathFloatBandMatrix& D,
                     CMathFloatBandMatrix& G)
{
    const std::vector<float> u = curve.m_vKnots;
    // At a knot only three cubic basis functions differ from zero, so row i uses columns i … i +
    // 2: no subdiagonal and two superdiagonals.
    A.Resize(m, m + 2, 0, 2);
    D.Resize(m, m + 2, 0, 2);
    G.Resize(m, m, 1, 1);
    for (int i = 0; i < m; ++i) {
        const float t = u[static_cast<size_t>(i + 3)];
        for (int j = i; j <= i + 2; ++j)
            A.At(i, j) = curve.EvaluateBasis(j, CubicOrder, t);
        // The second derivative of a cubic at its own knot follows from the neighbouring knot
        // differences. With even spacing h, a is 2h and both outer values are 6 / (2h · 3h) = 1 /
        // h², giving the familiar 1, −2, 1 pattern.
        const float a = u[static_cast<size_t>(i + 4)] - u[static_cast<size_t>(i + 2)];
        const float d0 = Ratio(6.0f, a * (u[static_cast<size_t>(i + 4)] - u[static_cast<size_t>(i + 1)]));
        const float d2 = Ratio(6.0f, a * (u[static_cast<size_t>(i + 5)] - u[static_cast<size_t>(i + 2)]));
        D.At(i, i) = d0;
        // Each row sums to zero because moving all control points by the same amount must not
        // change the second derivative.
        D.At(i, i + 1) = -d0 - d2;
        D.At(i, i + 2) = d2;
    }
    // The second derivative of a cubic spline is linear between knots, so cᵀDᵀGDc is the exact
    // integral of its square. G holds the hat function products: h / 3 per adjoining interval on
    // the diagonal, h / 6 beside it. The first and last points have only one interval, hence their
    // separate rows.
    G.At(0, 0) = (u[4] - u[3]) / 3.0f;
    G.At(0, 1) = (u[4] - u[3]) / 6.0f;
    for (int i = 1; i < m - 1; ++i) {
        G.At(i, i - 1) = (u[static_cast<size_t>(i + 3)] - u[static_cast<size_t>(i + 2)]) / 6.0f;
        G.At(i, i) = (u[static_cast<size_t>(i + 4)] - u[static_cast<size_t>(i + 2)]) / 3.0f;
        G.At(i, i + 1) = (u[static_cast<size_t>(i + 4)] - u[static_cast<size_t>(i + 3)]) / 6.0f;
    }
    // Written apart from the loop so that m = 2 works too: the loop is then empty and both rows
    // use the single interval u[3] … u[4].
    const float last = u[static_cast<size_t>(m + 2)] - u[static_cast<size_t>(m + 1)];
    G.At(m - 1, m - 2) = last / 6.0f;
    G.At(m - 1, m - 1) = last / 3.0f;
}

// Columns first … first + count − 1 of S as a band matrix of its own.
CMathFloatBandMatrix ColumnBlock(const CMathFloatBandMatrix& S, int first, int count)
{
    // Dropping leading columns moves the diagonal to the right in S. A has bandwidths 0 and 2;
    // without its first column they become 1 and 1. Element (i, j) of the block is (i, j + first)
    // of S.
    CMathFloatBandMatrix R(S.rows, count, S.subdiagonals + first, std::max(S.superdiagonals - first, 0));
    for (int i = 0; i < R.rows; ++i) {
        const int jEnd = std::min(R.columns - 1, i + R.superdiagonals);
        for (int j = std::max(0, i - R.subdiagonals); j <= jEnd; ++j)
            R.At(i, j) = S.GetElement(i, j + first);
    }
    return R;
}

// Band LU of (1 − w)·AᵀA + w·DᵀGD for the right-hand sides in B (n × 3).
int SolveWeighted(const CMathFloatBandMatrix& AtA, const CMathFloatBandMatrix& DtGD, float w, CMathFloatMatrix& B)
{
    CMathFloatBandMatrix M;
    M.SetWeightedSum(1.0f - w, AtA, w, DtGD);
    // Row pivoting can create as many extra superdiagonals as there are subdiagonals, so the
    // storage needs 2 · sub + super + 1 rows instead of sub + super + 1.
    CMathFloatMatrix S(2 * M.subdiagonals + M.superdiagonals + 1, M.columns);
    if (M.ToBandStorage(S) != 0)
        return -1;
    // B enters as the right-hand sides and leaves as the solution. The finiteness test also
    // catches a nearly singular system that the solver itself reports as solved.
    if (S.SolveBand(&B, M.superdiagonals, M.subdiagonals) != 0 || !AllFinite(B))
        return -1;
    return 0;
}

// Copies the solution, stored as all x, then all y, then all z, over existing control points from
// index first on. The caller must have checked that first + B.rows points exist; the fixed-ends
// solve passes 1 to leave the first point alone.
void WriteControlPoints(CObjSplineCurve& curve, const CMathFloatMatrix& B, int first)
{
    std::vector<CORVAPt>& Q = curve.m_ControlPoints.m_vPoints;
    for (int j = 0; j < B.rows; ++j) {
        CORVAPt& q = Q[static_cast<size_t>(first + j)];
        q.x = B.data[j];
        q.y = B.data[j + B.rows];
        q.z = B.data[j + 2 * B.rows];
    }
    // Samples made from older control points would no longer match.
    curve.m_SamplePoints.Clear();
}

}   // namespace

CORVASplineFunc::CORVASplineFunc() {}

CORVASplineFunc::~CORVASplineFunc() {}

// ---- interpolating spline ----------------------------------------------------------

int CORVASplineFunc::CreateInterpolatingSpline(CObjPtCloud& cloud, CObjSplineCurve& curve, const float* startTangent,
                                               const float* endTangent)
{
    const int n = cloud.GetNumPoints();
    if (n < 2)
        return -1;
    // The knot setters append to what is there, so the curve has to be emptied before they run.
    curve.Clear();
    curve.Reserve(3 * n + 2, 3 * n - 2);
    const float L = SetChordLengthTripleKnots(cloud, curve);
    const std::vector<float> u = curve.m_vKnots;
    const std::vector<CORVAPt>& P = cloud.m_vPoints;
    // Handle length: one third of the chord, as knot difference times L / 3.
    const float third = L / 3.0f;
    // With L > 0 this is a third of the chord between points i − 1 and i. For points at x = 0, 3,
    // 9, L is 9 and the inner knot 1/3, so handle(1) = 1 and handle(2) = 2; the control points
    // become 0, 1, 2, 3, 5, 7, 9.
    auto handle = [&](int i) { return (TripleKnotParameter(u, n, i) - TripleKnotParameter(u, n, i - 1)) * third; };

    float T[3];
    curve.AddControlPoint(P[0].x, P[0].y, P[0].z);
    // T is reused for the inner points below, so the start handle must be placed before the loop
    // overwrites it. A tangent given by the caller keeps its own length; a unit vector gives a
    // handle of a third of the chord.
    if (!startTangent) {
        GetPointTangent(cloud, 0, T);
        startTangent = T;
    }
    AddControlPoint(curve, P[0], handle(1), startTangent);
    for (int i = 1; i < n - 1; ++i) {
        GetPointTangent(cloud, i, T);
        const CORVAPt& p = P[static_cast<size_t>(i)];
        // Both handles lie on one line through p, which keeps the tangent direction continuous
        // there although the knot is triple. Their lengths differ with the two chords.
        AddControlPoint(curve, p, -handle(i), T);
        curve.AddControlPoint(p.x, p.y, p.z);
        AddControlPoint(curve, p, handle(i + 1), T);
    }
    const CORVAPt& last = P[static_cast<size_t>(n - 1)];
    if (endTangent) {
        AddControlPoint(curve, last, -handle(n - 1), endTangent);
    } else {
        // Without an end tangent the last handle is halfway between the end point and the control
        // point before it, 7 between 5 and 9 in the example above.
        const CORVAPt& q = curve.m_ControlPoints.m_vPoints.back();
        curve.AddControlPoint(0.5f * (last.x + q.x), 0.5f * (last.y + q.y), 0.5f * (last.z + q.z));
    }
    curve.AddControlPoint(last.x, last.y, last.z);
    return 0;
}

// Appends four zeros, each inner parameter three times and four ones, 3n + 2 knots in all, and
// returns the total chord length. With fewer than two points it adds nothing and returns 0. The
// triple knots make the curve pass through its inner points.
float CORVASplineFunc::SetChordLengthTripleKnots(CObjPtCloud& cloud, CObjSplineCurve& curve)
{
    const std::vector<CORVAPt>& P = cloud.m_vPoints;
    if (P.size() < 2)
        return 0.0f;
    const std::vector<float> s = CumulativeChords(P);
    std::vector<float>& u = curve.m_vKnots;
    u.insert(u.end(), 4, 0.0f);
    for (size_t i = 1; i + 1 < P.size(); ++i)
        u.insert(u.end(), 3, NormalisedParameter(s, i));
    u.insert(u.end(), 4, 1.0f);
    return s.back();
}

// Returns the unit direction from the previous to the next point; the ends use their single
// neighbouring chord. If the two points used coincide, as when a path doubles back onto itself, it
// returns −1 and leaves the tangent zero.
int CORVASplineFunc::GetPointTangent(CObjPtCloud& cloud, int index, float* tangent)
{
    tangent[0] = tangent[1] = tangent[2] = 0.0f;
    const int n = cloud.GetNumPoints();
    if (index < 0 || index >= n || n < 2)
        return -1;
    const std::vector<CORVAPt>& P = cloud.m_vPoints;
    int from = index - 1, to = index + 1;
    if (n == 2 || index == 0) {
        from = 0;
        to = 1;
    } else if (index == n - 1) {
        from = n - 2;
        to = n - 1;
    }
    const CORVAPt& a = P[static_cast<size_t>(from)];
    const CORVAPt& b = P[static_cast<size_t>(to)];
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float l = Length(d);
    if (!(l > 0.0f))
        return -1;
    for (int k = 0; k < 3; ++k)
        tangent[k] = d[k] / l;
    return 0;
}

// ---- smoothing spline ------------------------------------------------------------------

int CORVASplineFunc::FitSmoothingSpline(CObjPtCloud& cloud, CObjSplineCurve& curve, float tolerance, bool fixedEnds)
{
    const int m = cloud.GetNumPoints();
    if (m < 2)
        return -1;
    // The fit follows a translation of the points exactly, but the float
    // solve loses accuracy in proportion to the size of the coordinates:
    // it runs on the points relative to their centroid.
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : cloud.m_vPoints) {
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    // Summing in double keeps the mean accurate for many points. Near 500000 neighbouring float
    // values are 0.03125 apart, so small deviations would be lost without this shift.
    const float centroid[3] = {static_cast<float>(sum[0] / m), static_cast<float>(sum[1] / m),
                               static_cast<float>(sum[2] / m)};
    CObjPtCloud local;
    local.m_vPoints = cloud.m_vPoints;
    for (CORVAPt& p : local.m_vPoints) {
        p.x -= centroid[0];
        p.y -= centroid[1];
        p.z -= centroid[2];
    }

    curve.Clear();
    curve.Reserve(m + 6, m + 2);
    // Chord lengths do not depend on position, so the knots can come from the unshifted cloud and
    // still fit the local one.
    SetChordLengthKnots(cloud, curve);
    // Placeholders that bring the curve to m + 2 control points: the build steps check this count,
    // and the solves overwrite existing points only.
    for (int j = 0; j < m + 2; ++j)
        curve.AddControlPoint(0.0f, 0.0f, 0.0f);

    // The matrices are built once; each weight only refactors their sum.
    CMathFloatBandMatrix A, AtA, DtGD;
    CMathFloatMatrix AtP, DtGDE;
    if (fixedEnds)
        BuildFixedEndsEquations(local, curve, AtA, DtGD, AtP, DtGDE);
    else
        BuildSmoothingEquations(local, curve, A, AtA, DtGD, AtP);

    // The search brackets the weight between a curve that is too close (wLo) and one that is too
    // loose (wHi). It starts from deviation 0 at w = 0; the negative dHi marks that no upper
    // deviation has been measured yet.
    float wLo = 0.0f, dLo = 0.0f;
    float wHi = 1.0f, dHi = -1.0f;
    float w = 0.5f;
    std::vector<float> residuals;
    for (int solve = 1; solve <= MaxWeightSolves; ++solve) {
        const int status = fixedEnds ? SolveFixedEndsSmoothing(local, curve, AtA, DtGD, AtP, DtGDE, w)
                                     : SolveSmoothing(curve, AtA, DtGD, AtP, w);
        if (status != 0) {
            curve.Clear();
            return -1;
        }
        GetResiduals(local, curve, ResidualStepTolerance, residuals);
        float largest = 0.0f;
        for (float r : residuals)
            largest = std::max(largest, r);
        // The residuals are squared distances, so the root makes d comparable with the tolerance.
        const float d = std::sqrt(largest);
        float next;
        if (d < tolerance) {
            // Too close to the points, so w grows: by interpolation once an upper deviation is
            // known, otherwise halfway to wHi. With tolerance 0.5, d = 0.2 at w = 0.5 leads to
            // 0.75; if d = 0.8 there, the other branch gives 0.5 + 0.25 · 0.3 / 0.6 = 0.625.
            next = dHi > 0.0f ? w + (wHi - w) * (tolerance - d) / (dHi - d) : 0.5f * (w + wHi);
            wLo = w;
            dLo = d;
        } else {
            // For a positive tolerance the divisor is positive: dLo is below the tolerance and d
            // is not. A first d of 1.0 at w = 0.5 with tolerance 0.5 gives 0.25.
            next = wLo + (w - wLo) * (tolerance - dLo) / (d - dLo);
            wHi = w;
            dHi = d;
        }
        // Stops within ten percent of the tolerance, or when the proposed weight leaves the usable
        // range; the negated comparison also stops on NaN. The curve keeps the control points of
        // the last solve, as next is only a proposal.
        if (!(next > 0.0f) || next > 0.999f || (0.9f * tolerance <= d && d <= 1.1f * tolerance))
            break;
        w = next;
    }

    // A B-spline moves with its control points, so adding the centroid to each one returns the
    // whole curve to the cloud's position.
    std::vector<CORVAPt>& Q = curve.m_ControlPoints.m_vPoints;
    for (CORVAPt& q : Q) {
        q.x += centroid[0];
        q.y += centroid[1];
        q.z += centroid[2];
    }
    if (fixedEnds) {
        // Exactly the end points, not their round trip through the centroid.
        const CORVAPt& first = cloud.m_vPoints.front();
        const CORVAPt& last = cloud.m_vPoints.back();
        Q.front().x = first.x;
        Q.front().y = first.y;
        Q.front().z = first.z;
        Q.back().x = last.x;
        Q.back().y = last.y;
        Q.back().z = last.z;
    }
    curve.m_SamplePoints.Clear();
    return 0;
}

// Appends single inner knots between four zeros and four ones, m + 6 in all, so point i has its
// parameter at knot i + 3. Fewer than two points add nothing.
void CORVASplineFunc::SetChordLengthKnots(CObjPtCloud& cloud, CObjSplineCurve& curve)
{
    const std::vector<CORVAPt>& P = cloud.m_vPoints;
    if (P.size() < 2)
        return;
    const std::vector<float> s = CumulativeChords(P);
    std::vector<float>& u = curve.m_vKnots;
    u.insert(u.end(), 4, 0.0f);
    for (size_t i = 1; i + 1 < P.size(); ++i)
        u.push_back(NormalisedParameter(s, i));
    u.insert(u.end(), 4, 1.0f);
}

void CORVASplineFunc::BuildSmoothingEquations(CObjPtCloud& cloud, CObjSplineCurve& curve, CMathFloatBandMatrix& A,
                                              CMathFloatBandMatrix& AtA, CMathFloatBandMatrix& DtGD,
                                              CMathFloatMatrix& AtP)
{
    const int m = cloud.GetNumPoints();
    // Empty matrices carry the failure on: SolveSmoothing sees zero rows and returns −1.
    if (!HasSmoothingLayout(curve, m)) {
        A.Resize(0, 0, 0, 0);
        AtA.Resize(0, 0, 0, 0);
        DtGD.Resize(0, 0, 0, 0);
        AtP.Resize(0, 3);
        return;
    }
    CMathFloatBandMatrix D, G, DtG;
    BuildBasisBands(curve, m, A, D, G);
    AtA.MultiplyTransposed(A, A);
    DtG.MultiplyTransposed(D, G);
    DtGD.Multiply(DtG, D);
    const std::vector<CORVAPt>& P = cloud.m_vPoints;
    AtP.Resize(m + 2, 3);
    // Row i of A has values in columns i … i + 2, so column j meets only rows j − 2 … j, clipped
    // to the points that exist.
    for (int j = 0; j < m + 2; ++j)
        for (int i = std::max(0, j - 2); i <= std::min(m - 1, j); ++i) {
            const float a = A.At(i, j);
            const CORVAPt& p = P[static_cast<size_t>(i)];
            AtP.data[j] += a * p.x;
            AtP.data[j + (m + 2)] += a * p.y;
            AtP.data[j + 2 * (m + 2)] += a * p.z;
        }
}

int CORVASplineFunc::SolveSmoothing(CObjSplineCurve& curve, const CMathFloatBandMatrix& AtA,
                                    const CMathFloatBandMatrix& DtGD, const CMathFloatMatrix& AtP, float w)
{
    // Two points already give four unknowns, so a smaller count means the equations were not
    // built. The system also needs w strictly between 0 and 1: A and D have only n − 2 rows, so
    // neither AᵀA nor DᵀGD alone can determine n unknowns.
    const int n = AtP.rows;
    if (n < 4 || curve.m_ControlPoints.GetNumPoints() != n || AtA.rows != n || DtGD.rows != n)
        return -1;
    CMathFloatMatrix B(n, 3);
    // Only the closeness term has a right-hand side; the bending term pulls towards zero second
    // derivative.
    for (int k = 0; k < 3 * n; ++k)
        B.data[k] = (1.0f - w) * AtP.data[k];
    if (SolveWeighted(AtA, DtGD, w, B) != 0)
        return -1;
    WriteControlPoints(curve, B, 0);
    return 0;
}

void CORVASplineFunc::BuildFixedEndsEquations(CObjPtCloud& cloud, CObjSplineCurve& curve, CMathFloatBandMatrix& AtA,
                                              CMathFloatBandMatrix& DtGD, CMathFloatMatrix& AtP,
                                              CMathFloatMatrix& DtGDE)
{
    const int m = cloud.GetNumPoints();
    if (!HasSmoothingLayout(curve, m)) {
        AtA.Resize(0, 0, 0, 0);
        DtGD.Resize(0, 0, 0, 0);
        AtP.Resize(0, 3);
        DtGDE.Resize(0, 3);
        return;
    }
    CMathFloatBandMatrix A, D, G, DtG;
    BuildBasisBands(curve, m, A, D, G);
    // The first and last control points are known, so only the m inner columns stay as unknowns.
    // The two outer columns move to the right-hand side below.
    const CMathFloatBandMatrix AI = ColumnBlock(A, 1, m);
    const CMathFloatBandMatrix DI = ColumnBlock(D, 1, m);
    AtA.MultiplyTransposed(AI, AI);
    DtG.MultiplyTransposed(DI, G);
    DtGD.Multiply(DtG, DI);

    const std::vector<CORVAPt>& P = cloud.m_vPoints;
    const CORVAPt& E0 = P.front();
    const CORVAPt& E1 = P.back();
    // P − A_E·E and D_E·E, one row per point.
    CMathFloatMatrix R(m, 3), DE(m, 3);
    for (int i = 0; i < m; ++i) {
        // Beyond the first and last few rows these columns lie outside the band, and the sums
        // count on such elements reading as zero.
        const float a0 = A.GetElement(i, 0), a1 = A.GetElement(i, m + 1);
        const float d0 = D.GetElement(i, 0), d1 = D.GetElement(i, m + 1);
        const CORVAPt& p = P[static_cast<size_t>(i)];
        const float pe[3][3] = {{p.x, E0.x, E1.x}, {p.y, E0.y, E1.y}, {p.z, E0.z, E1.z}};
        for (int c = 0; c < 3; ++c) {
            // What remains of the point once the share of the fixed end control points is taken
            // off; the inner control points have to account for this rest.
            R.data[i + c * m] = pe[c][0] - (a0 * pe[c][1] + a1 * pe[c][2]);
            DE.data[i + c * m] = d0 * pe[c][1] + d1 * pe[c][2];
        }
    }
    AtP.Resize(m, 3);
    DtGDE.Resize(m, 3);
    for (int k = 0; k < m; ++k) {
        // Walks column k of AI, so the bandwidths swap roles: rows reach up by the superdiagonals
        // and down by the subdiagonals. The loop over DtG walks a row and uses them the usual way.
        for (int i = std::max(0, k - AI.superdiagonals); i <= std::min(m - 1, k + AI.subdiagonals); ++i) {
            const float a = AI.At(i, k);
            for (int c = 0; c < 3; ++c)
                AtP.data[k + c * m] += a * R.data[i + c * m];
        }
        for (int i = std::max(0, k - DtG.subdiagonals); i <= std::min(m - 1, k + DtG.superdiagonals); ++i) {
            const float g = DtG.At(k, i);
            for (int c = 0; c < 3; ++c)
                DtGDE.data[k + c * m] += g * DE.data[i + c * m];
        }
    }
}

int CORVASplineFunc::SolveFixedEndsSmoothing(CObjPtCloud& cloud, CObjSplineCurve& curve,
                                             const CMathFloatBandMatrix& AtA, const CMathFloatBandMatrix& DtGD,
                                             const CMathFloatMatrix& AtP, const CMathFloatMatrix& DtGDE, float w)
{
    const int n = AtP.rows;
    if (n < 2 || cloud.GetNumPoints() != n || curve.m_ControlPoints.GetNumPoints() != n + 2 || AtA.rows != n ||
        DtGD.rows != n || DtGDE.rows != n)
        return -1;
    CMathFloatMatrix B(n, 3);
    // The bending caused by the fixed ends is known, so it crosses to the right-hand side and gets
    // a minus sign.
    for (int k = 0; k < 3 * n; ++k)
        B.data[k] = (1.0f - w) * AtP.data[k] - w * DtGDE.data[k];
    if (SolveWeighted(AtA, DtGD, w, B) != 0)
        return -1;
    // The solution fills control points 1 … n. With four equal knots at each end the curve starts
    // and ends at its outer control points, so setting those to the cloud's end points fixes the
    // curve there.
    WriteControlPoints(curve, B, 1);
    std::vector<CORVAPt>& Q = curve.m_ControlPoints.m_vPoints;
    const CORVAPt& first = cloud.m_vPoints.front();
    const CORVAPt& last = cloud.m_vPoints.back();
    Q.front().x = first.x;
    Q.front().y = first.y;
    Q.front().z = first.z;
    Q.back().x = last.x;
    Q.back().y = last.y;
    Q.back().z = last.z;
    return 0;
}

// Finds the squared distance from each point to the curve by Newton steps on the parameter,
// starting at the point's own knot. This measures to a nearby foot point, not at the fixed
// parameter, so sliding along the curve does not count as deviation. An empty result means the
// curve lacks the expected layout.
void CORVASplineFunc::GetResiduals(CObjPtCloud& cloud, CObjSplineCurve& curve, float stepTolerance,
                                   std::vector<float>& residuals)
{
    const int m = cloud.GetNumPoints();
    residuals.clear();
    if (!HasSmoothingLayout(curve, m))
        return;
    residuals.assign(static_cast<size_t>(m), 0.0f);
    CObjSplineCurve first, second;
    if (curve.BuildDerivativeCurve(first) != 0 || first.BuildDerivativeCurve(second) != 0)
        return;
    for (int i = 0; i < m; ++i) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        float a = curve.m_vKnots[static_cast<size_t>(i + 3)];
        float distance2 = 0.0f;
        for (int evaluations = 1;; ++evaluations) {
            float c[3], c1[3], c2[3];
            curve.Evaluate(a, c[0], c[1], c[2]);
            first.Evaluate(a, c1[0], c1[1], c1[2]);
            second.Evaluate(a, c2[0], c2[1], c2[2]);
            const float r[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
            distance2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
            const float numerator = r[0] * c1[0] + r[1] * c1[1] + r[2] * c1[2];
            // Newton's method for r · C′ = 0, where the error is perpendicular to the curve. On a
            // straight stretch with speed 10 and a point 0.3 ahead, the step is 3 / 100 = 0.03.
            const float denominator = c1[0] * c1[0] + c1[1] * c1[1] + c1[2] * c1[2] -
                                      (r[0] * c2[0] + r[1] * c2[1] + r[2] * c2[2]);
            const float step = numerator / denominator;
            const float next = a + step;
            // A step that is not finite (denominator 0) fails the size test.
            if (!(std::fabs(step) > stepTolerance) || next < 0.0f || next > 1.0f ||
                evaluations >= MaxResidualEvaluations)
                break;
            a = next;
        }
        residuals[static_cast<size_t>(i)] = std::max(distance2, 0.0f);
    }
}

// ---- command ---------------------------------------------------------------------------

void CORVASplineFunc::FitSplineCurve(const std::vector<CORVAObject*>& selection)
{
    // Results go into the document; without one there is no command.
    if (!m_pDoc)
        return;
    orvena::platform::FitSSplineRequest request;
    request.tolerance = 0.5f;
    request.fixedEnds = 0;
    // Leaving here, before BeginUndoStep, means a declined dialog opens no undo step.
    if (!orvena::platform::AskFitSSpline(request))
        return;
    m_pDoc->BeginUndoStep("Fit spline curve");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        // Other object types in the selection are skipped, and a cloud whose fit fails does not
        // stop the remaining ones; its curve is freed by the unique_ptr.
        auto* cloud = dynamic_cast<CObjPtCloud*>(object);
        if (!cloud)
            continue;
        auto curve = std::make_unique<CObjSplineCurve>();
        if (FitSmoothingSpline(*cloud, *curve, request.tolerance, request.fixedEnds != 0) != 0)
            continue;
        // The unique_ptr gives up the curve before it is handed to the document, so it will not
        // delete an object the document now holds.
        CObjSplineCurve* added = curve.release();
        m_pDoc->AddObject(cloud, added, 1);
        added->SetStatus("Fitted spline curve");
        added->ComputeBoundingBox();
    }
}

// ---- further tangents ------------------------------------------------------------------

int CORVASplineFunc::GetBesselTangent(CObjPtCloud& cloud, int index, const std::vector<float>& knots, float* tangent,
                                      float* length)
{
    tangent[0] = tangent[1] = tangent[2] = 0.0f;
    if (length)
        *length = 0.0f;
    const int n = cloud.GetNumPoints();
    // The knots must have the triple layout of SetChordLengthTripleKnots, because
    // TripleKnotParameter indexes them by that pattern.
    if (n < 2 || index < 0 || index >= n || static_cast<int>(knots.size()) != 3 * n + 2)
        return -1;
    const std::vector<CORVAPt>& P = cloud.m_vPoints;
    auto diff = [&](int i, int j, float* d) {
        d[0] = P[static_cast<size_t>(i)].x - P[static_cast<size_t>(j)].x;
        d[1] = P[static_cast<size_t>(i)].y - P[static_cast<size_t>(j)].y;
        d[2] = P[static_cast<size_t>(i)].z - P[static_cast<size_t>(j)].z;
    };
    auto h = [&](int i) { return TripleKnotParameter(knots, n, i + 1) - TripleKnotParameter(knots, n, i); };
    // Unnormalised parabola tangent at inner point i; false on a zero step.
    auto inner = [&](int i, float* T) {
        // Valid for points 1 … n − 2 only, as it reads both neighbours. It weights each chord
        // slope with the length of the opposite interval. For x = 0, 1, 5 with steps 1/3 and 2/3
        // the slopes are 3 and 6, so T = 6 · 1/3 + 3 · 2/3 = 4.
        const float h0 = h(i - 1), h1 = h(i);
        if (!(h0 > 0.0f) || !(h1 > 0.0f))
            return false;
        float a[3], b[3];
        diff(i + 1, i, a);
        diff(i, i - 1, b);
        for (int k = 0; k < 3; ++k)
            T[k] = a[k] * h0 / ((h0 + h1) * h1) + b[k] * h1 / ((h0 + h1) * h0);
        return true;
    };
    float T[3];
    if (n == 2) {
        diff(1, 0, T);
    } else if (index == 0 || index == n - 1) {
        // The slope of a parabola over an interval averages its two end slopes, so the end tangent
        // is twice the chord slope minus the neighbour's tangent. In the example the start gives 2
        // · 3 − 4 = 2.
        const int neighbour = index == 0 ? 1 : n - 2;
        const int a = index == 0 ? 1 : n - 1;
        const float step = h(a - 1);
        float Tn[3], chord[3];
        if (!(step > 0.0f) || !inner(neighbour, Tn))
            return -1;
        diff(a, a - 1, chord);
        for (int k = 0; k < 3; ++k)
            T[k] = 2.0f * chord[k] / step - Tn[k];
    } else if (!inner(index, T)) {
        return -1;
    }
    // The length before normalising is the speed with respect to the knot parameter; callers that
    // need only a direction may pass null for it.
    const float l = Length(T);
    if (!(l > 0.0f) || !std::isfinite(l))
        return -1;
    for (int k = 0; k < 3; ++k)
        tangent[k] = T[k] / l;
    if (length)
        *length = l;
    return 0;
}

// Mirrors the tip of the start tangent in the plane halfway between the end points, and returns
// the vector from that image to the last point. The length is kept. With ends at x = 0 and x = 4,
// a start tangent (1, 1, 0) gives (1, −1, 0), as on a symmetric arch.
int CORVASplineFunc::GetMirroredEndTangent(CObjPtCloud& cloud, const float* startTangent, float* endTangent)
{
    const int n = cloud.GetNumPoints();
    if (n < 2) {
        endTangent[0] = endTangent[1] = endTangent[2] = 0.0f;
        return -1;
    }
    const CORVAPt& a = cloud.m_vPoints.front();
    const CORVAPt& b = cloud.m_vPoints.back();
    const float chord[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float l = Length(chord);
    if (!(l > 0.0f)) {
        // A closed point row has no mirror plane; its end runs on as it started.
        std::copy(startTangent, startTangent + 3, endTangent);
        return -1;
    }
    const float normal[3] = {chord[0] / l, chord[1] / l, chord[2] / l};
    const float mid[3] = {0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
    const float x[3] = {a.x + startTangent[0], a.y + startTangent[1], a.z + startTangent[2]};
    // Signed distance of the tip from the mirror plane; subtracting it twice along the normal
    // lands on the image. In the example it is 1 − 2 = −1, which takes (1, 1, 0) to (3, 1, 0).
    const float side = (x[0] - mid[0]) * normal[0] + (x[1] - mid[1]) * normal[1] + (x[2] - mid[2]) * normal[2];
    const float end[3] = {b.x, b.y, b.z};
    for (int k = 0; k < 3; ++k)
        endTangent[k] = end[k] - (x[k] - 2.0f * side * normal[k]);
    return 0;
}
