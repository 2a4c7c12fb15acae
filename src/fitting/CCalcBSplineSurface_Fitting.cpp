// The fitting library's members of CCalcBSplineSurface: basis functions, the
// least-squares fits, point evaluation and the differential geometry.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "fitting/CRegMathCore.h"
#include "objects/CCalcBSplineCurve.h"
#include "objects/CCalcBSplineSurface.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjPointCloud.h"

namespace {

constexpr int kOk = 0;
constexpr int kRefused = 1;
// The final solve is dense in the control points (n² memory, n³ time): a net
// of 64 × 64 is the largest fitted.
constexpr int64_t kMaxControlPoints = 4096;
// A direction whose parameter range is at most this share of the other's has
// no extent (points on one line, up to the float noise of their coordinates).
constexpr double kFlatShare = 1e-6;

using Vec3 = std::array<double, 3>;

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Clamped knots on [0, 1] for n control points of degree p: p + 1 zeros,
// n − p − 1 uniform inner knots, p + 1 ones.
CMathVector* ClampedKnots(int p, int n)
{
    auto* knots = new CMathVector(n + p + 1);
    const int spans = n - p;
    for (int k = 1; k < spans; ++k)
        knots->data[p + k] = static_cast<double>(k) / spans;
    for (int k = 0; k <= p; ++k)
        knots->data[n + k] = 1.0;
    return knots;
}

// Index s of the span [t_s, t_(s+1)) holding t on clamped knots of n control
// points, degree p (the last span for t = 1); the basis functions not zero
// there are s − p .. s.
int FindSpan(const CMathVector& knots, int p, int n, double t)
{
    const double* u = knots.data;
    if (t >= u[n])
        return n - 1;
    const double* first = u + p + 1;
    const double* last = u + n;
    return static_cast<int>(std::upper_bound(first, last, t) - u) - 1;
}

// The basis values of the n functions of degree p at t (zero outside their
// support, which is not evaluated).
void BasisRow(const CMathVector& knots, int p, int n, double t, std::vector<double>& values)
{
    std::fill(values.begin(), values.end(), 0.0);
    const int s = FindSpan(knots, p, n, t);
    for (int i = std::max(0, s - p); i <= std::min(s, n - 1); ++i)
        values[static_cast<size_t>(i)] = CCalcBSplineSurface::EvaluateBasis(knots, p, i, p + 2, t);
}

// S(u, v) of a consistent surface through temporary curves: each row's curve
// (degree v, v knots) at v, then the curve through those points (degree u,
// u knots) at u. Zeros for null or inconsistent surfaces.
Vec3 EvaluateSurface(const CObjBSplineSurface* s, double u, double v)
{
    if (!s || !s->IsConsistent())
        return {0.0, 0.0, 0.0};
    const CMathMatrix* net[3] = {s->GetControlX(), s->GetControlY(), s->GetControlZ()};
    const int rows = net[0]->rows;
    const int columns = net[0]->columns;
    const CMathVector* knotsU = s->GetKnotsU();
    const CMathVector* knotsV = s->GetKnotsV();

    CObjBSplineCurve rowCurve(3, s->GetDegreeV(), columns, knotsV->length);
    std::copy_n(knotsV->data, knotsV->length, rowCurve.GetKnotVector()->data);
    CObjBSplineCurve uCurve(3, s->GetDegreeU(), rows, knotsU->length);
    std::copy_n(knotsU->data, knotsU->length, uCurve.GetKnotVector()->data);
    CMathMatrix* rowControl = rowCurve.GetControlPoints();
    CMathMatrix* uControl = uCurve.GetControlPoints();
    CMathVector point(3);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j)
            for (int c = 0; c < 3; ++c)
                rowControl->data[j + c * columns] = net[c]->data[i + j * rows];
        rowCurve.GetCalculator().Evaluate(v, point);
        for (int c = 0; c < 3; ++c)
            uControl->data[i + c * rows] = point.data[c];
    }
    uCurve.GetCalculator().Evaluate(u, point);
    return {point.data[0], point.data[1], point.data[2]};
}

// a / |a|, or zeros when |a| is 0 (or not finite).
Vec3 Unit(const Vec3& a)
{
    const double length = std::sqrt(Dot(a, a));
    if (!(length > 0.0) || !std::isfinite(length))
        return {0.0, 0.0, 0.0};
    return {a[0] / length, a[1] / length, a[2] / length};
}

void Write(const Vec3& a, double& x, double& y, double& z)
{
    x = a[0];
    y = a[1];
    z = a[2];
}

constexpr int kPointsPerBlock = 4096;
constexpr int kMaxBlocks = 16;

// The banded triangular factor R of a least-squares system over `columns`
// unknowns whose rows span at most band + 1 columns from their first, and Qᵀ
// times the three right-hand sides. Row r of R holds columns r .. r + band
// (R(r, r + e) at r·width + e); rowEnd[r] is its last column that may be
// non-zero. h is the row being rotated in, over all columns, zero after each
// RotateIn.
struct BandFactor {
    BandFactor(int columns, int band)
        : width(static_cast<size_t>(band) + 1),
          R(static_cast<size_t>(columns) * width, 0.0),
          rhs(static_cast<size_t>(columns) * 3, 0.0),
          h(static_cast<size_t>(columns), 0.0),
          rowEnd(static_cast<size_t>(columns), -1)
    {
    }

    // Rotates the row in h (columns first .. hEnd) with right-hand sides z
    // into R, column by column.
    void RotateIn(int first, int hEnd, double z[3])
    {
        for (int col = first; col <= hEnd; ++col) {
            const double pivot = h[static_cast<size_t>(col)];
            if (pivot == 0.0)
                continue;
            h[static_cast<size_t>(col)] = 0.0;
            double* r = R.data() + static_cast<size_t>(col) * width - static_cast<size_t>(col);   // r[c], c >= col
            int& end = rowEnd[static_cast<size_t>(col)];
            end = std::max(end, hEnd);
            hEnd = end;
            const double diagonal = std::sqrt(r[col] * r[col] + pivot * pivot);
            const double cs = r[col] / diagonal, sn = pivot / diagonal;
            r[col] = diagonal;
            for (int e = col + 1; e <= end; ++e) {
                const double a = r[e], b = h[static_cast<size_t>(e)];
                r[e] = cs * a + sn * b;
                h[static_cast<size_t>(e)] = cs * b - sn * a;
            }
            double* c = rhs.data() + static_cast<size_t>(col) * 3;
            for (int d = 0; d < 3; ++d) {
                const double a = c[d], b = z[d];
                c[d] = cs * a + sn * b;
                z[d] = cs * b - sn * a;
            }
        }
    }

    // Rotates the rows of another factor of the same system in, in order.
    void Absorb(const BandFactor& other)
    {
        const int columns = static_cast<int>(rowEnd.size());
        for (int row = 0; row < columns; ++row) {
            const int end = other.rowEnd[static_cast<size_t>(row)];
            if (end < row)
                continue;
            const double* r = other.R.data() + static_cast<size_t>(row) * width - static_cast<size_t>(row);
            for (int e = row; e <= end; ++e)
                h[static_cast<size_t>(e)] = r[e];
            double z[3] = {other.rhs[static_cast<size_t>(row) * 3], other.rhs[static_cast<size_t>(row) * 3 + 1],
                           other.rhs[static_cast<size_t>(row) * 3 + 2]};
            RotateIn(row, end, z);
        }
    }

    size_t width;
    std::vector<double> R;
    std::vector<double> rhs;
    std::vector<double> h;
    std::vector<int> rowEnd;
};

}   // namespace

double CCalcBSplineSurface::EvaluateBasis(const CMathVector& knots, int p, int i, int b, double t)
{
    return CCalcBSplineCurve::EvaluateBasis(knots, p, i, b, t);
}

int CCalcBSplineSurface::FitToPoints(const CObjPointCloud& points, int /*unused*/, int p, int q)
{
    return FitWithControlCounts(points, p, q, p + 1, q + 1);
}

int CCalcBSplineSurface::FitWithControlCounts(const CObjPointCloud& points, int p, int q, int nu, int nv)
{
    const int m = points.GetNumPoints();
    if (!m_pSurface || p < 0 || q < 0 || nu < p + 1 || nv < q + 1 || m < 1)
        return kRefused;
    const int64_t unknowns = static_cast<int64_t>(nu) * nv;
    if (unknowns > kMaxControlPoints)
        return kRefused;

    // Frame: line direction d, plane normal n, second axis n × d.
    CRegMathCore reg;
    double centroid[3] = {0.0, 0.0, 0.0};
    double normal[3] = {0.0, 0.0, 0.0};
    double direction[3] = {0.0, 0.0, 0.0};
    reg.FitPlaneByEigenvectors(points, centroid, normal);
    reg.FitLineToPoints(points, centroid, direction);
    const Vec3 d = {direction[0], direction[1], direction[2]};
    const Vec3 n = {normal[0], normal[1], normal[2]};
    const Vec3 e = Cross(n, d);
    if (!(Dot(e, e) > 0.5))
        return kRefused;

    const CMathMatrix P(points);
    std::vector<double> u(static_cast<size_t>(m)), v(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) {
        const Vec3 r = {P.data[k], P.data[k + m], P.data[k + 2 * m]};
        u[static_cast<size_t>(k)] = Dot(d, r);
        v[static_cast<size_t>(k)] = Dot(e, r);
    }
    const auto [uMin, uMax] = std::minmax_element(u.begin(), u.end());
    const auto [vMin, vMax] = std::minmax_element(v.begin(), v.end());
    const double uLow = *uMin, uRange = *uMax - *uMin;
    const double vLow = *vMin, vRange = *vMax - *vMin;
    const double wider = std::max(uRange, vRange);
    if (!std::isfinite(wider) || !(uRange > kFlatShare * wider) || !(vRange > kFlatShare * wider))
        return kRefused;
    for (int k = 0; k < m; ++k) {
        u[static_cast<size_t>(k)] = std::clamp((u[static_cast<size_t>(k)] - uLow) / uRange, 0.0, 1.0);
        v[static_cast<size_t>(k)] = std::clamp((v[static_cast<size_t>(k)] - vLow) / vRange, 0.0, 1.0);
    }

    std::unique_ptr<CMathVector> knotsU(ClampedKnots(p, nu));
    std::unique_ptr<CMathVector> knotsV(ClampedKnots(q, nv));
    const int columns = static_cast<int>(unknowns);
    // Triangular factor R of the basis matrix B (row k, column i·nv + j =
    // N_(i,p)(u_k)·N_(j,q)(v_k)) by Givens rotations, with Qᵀ·P beside it.
    // Fixed blocks of points (their count set by the number of points alone)
    // are reduced each on its own, in parallel, and the blocks' factors are
    // then rotated into the first block's in block order: the same result for
    // any number of threads.
    const int band = p * nv + q;
    const int blocks = std::clamp(m / kPointsPerBlock, 1, kMaxBlocks);
    std::vector<BandFactor> factors;
    factors.reserve(static_cast<size_t>(blocks));
    for (int b = 0; b < blocks; ++b)
        factors.emplace_back(columns, band);
#pragma omp parallel for schedule(static) if (blocks > 1)
    for (int b = 0; b < blocks; ++b) {
        BandFactor& f = factors[static_cast<size_t>(b)];
        std::vector<double> bu(static_cast<size_t>(nu)), bv(static_cast<size_t>(nv));
        const int kBegin = static_cast<int>(static_cast<int64_t>(m) * b / blocks);
        const int kEnd = static_cast<int>(static_cast<int64_t>(m) * (b + 1) / blocks);
        for (int k = kBegin; k < kEnd; ++k) {
            const double uk = u[static_cast<size_t>(k)], vk = v[static_cast<size_t>(k)];
            BasisRow(*knotsU, p, nu, uk, bu);
            BasisRow(*knotsV, q, nv, vk, bv);
            const int iFirst = std::max(0, FindSpan(*knotsU, p, nu, uk) - p);
            const int jFirst = std::max(0, FindSpan(*knotsV, q, nv, vk) - q);
            int hEnd = iFirst * nv + jFirst;
            for (int i = iFirst; i <= std::min(iFirst + p, nu - 1); ++i)
                for (int j = jFirst; j <= std::min(jFirst + q, nv - 1); ++j) {
                    f.h[static_cast<size_t>(i * nv + j)] = bu[static_cast<size_t>(i)] * bv[static_cast<size_t>(j)];
                    hEnd = std::max(hEnd, i * nv + j);
                }
            double z[3] = {P.data[k], P.data[k + m], P.data[k + 2 * m]};
            f.RotateIn(iFirst * nv + jFirst, hEnd, z);
        }
    }
    BandFactor& F = factors[0];
    for (int b = 1; b < blocks; ++b)
        F.Absorb(factors[static_cast<size_t>(b)]);
    const std::vector<double>& R = F.R;
    const std::vector<double>& rhs = F.rhs;
    const size_t width = F.width;
    // R·X = Qᵀ·P has the least-squares solutions of B·X = P; its minimum-norm
    // one where R is rank-deficient.
    CMathMatrix Rd(columns, columns), C(columns, 3), X(0, 0);
    for (int r = 0; r < columns; ++r) {
        for (int e = 0; e < static_cast<int>(width) && r + e < columns; ++e)
            Rd.data[r + static_cast<size_t>(r + e) * columns] =
                R[static_cast<size_t>(r) * width + static_cast<size_t>(e)];
        for (int d = 0; d < 3; ++d)
            C.data[r + d * columns] = rhs[static_cast<size_t>(r) * 3 + static_cast<size_t>(d)];
    }
    if (Rd.SolveLeastSquaresMulti(&C, &X) != 0)
        return kRefused;
    std::unique_ptr<CMathMatrix> net[3];
    for (int c = 0; c < 3; ++c) {
        net[c] = std::make_unique<CMathMatrix>(nu, nv);
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j)
                net[c]->data[i + j * nu] = X.data[(i * nv + j) + c * X.rows];
    }
    m_pSurface->SetDimension(3);
    m_pSurface->SetDegreeU(p);
    m_pSurface->SetDegreeV(q);
    m_pSurface->SetKnotsU(knotsU.release());
    m_pSurface->SetKnotsV(knotsV.release());
    m_pSurface->SetControlX(net[0].release());
    m_pSurface->SetControlY(net[1].release());
    m_pSurface->SetControlZ(net[2].release());
    return kOk;
}

void CCalcBSplineSurface::Evaluate(double u, double v, double& x, double& y, double& z)
{
    Write(EvaluateSurface(m_pSurface, u, v), x, y, z);
}

void CCalcBSplineSurface::GetNormal(double u, double v, double& x, double& y, double& z)
{
    Vec3 normal = {0.0, 0.0, 0.0};
    if (m_pSurface) {
        BuildDerivativeSurfaces(1);
        const Vec3 su = EvaluateSurface(m_pSurface->GetDerivativeU(), u, v);
        const Vec3 sv = EvaluateSurface(m_pSurface->GetDerivativeV(), u, v);
        normal = Unit(Cross(su, sv));
    }
    Write(normal, x, y, z);
}

void CCalcBSplineSurface::GetTangentU(double u, double v, double& x, double& y, double& z)
{
    Vec3 tangent = {0.0, 0.0, 0.0};
    if (m_pSurface) {
        BuildDerivativeSurfaces(1);
        tangent = Unit(EvaluateSurface(m_pSurface->GetDerivativeU(), u, v));
    }
    Write(tangent, x, y, z);
}

void CCalcBSplineSurface::GetTangentV(double u, double v, double& x, double& y, double& z)
{
    Vec3 tangent = {0.0, 0.0, 0.0};
    if (m_pSurface) {
        BuildDerivativeSurfaces(1);
        tangent = Unit(EvaluateSurface(m_pSurface->GetDerivativeV(), u, v));
    }
    Write(tangent, x, y, z);
}

double CCalcBSplineSurface::GetMeanCurvature(double u, double v)
{
    if (!m_pSurface)
        return 0.0;
    BuildDerivativeSurfaces(2);
    const CObjBSplineSurface* du = m_pSurface->GetDerivativeU();
    const CObjBSplineSurface* dv = m_pSurface->GetDerivativeV();
    const Vec3 su = EvaluateSurface(du, u, v);
    const Vec3 sv = EvaluateSurface(dv, u, v);
    const Vec3 n = Unit(Cross(su, sv));
    if (Dot(n, n) == 0.0)
        return 0.0;
    const Vec3 suu = EvaluateSurface(du ? du->GetDerivativeU() : nullptr, u, v);
    const Vec3 suv = EvaluateSurface(du ? du->GetDerivativeV() : nullptr, u, v);
    const Vec3 svv = EvaluateSurface(dv ? dv->GetDerivativeV() : nullptr, u, v);
    const double E = Dot(su, su), F = Dot(su, sv), G = Dot(sv, sv);
    const double L = Dot(n, suu), M = Dot(n, suv), N = Dot(n, svv);
    const double det = E * G - F * F;
    if (!(det > 0.0))
        return 0.0;
    return (E * N + G * L - 2.0 * F * M) / (2.0 * det);
}
