#include "scanners/velkor/CRivIROFitCircle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include <emmintrin.h>

#include "core/CCalcFitPlane.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "fitting/CMultiDiffCheck.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPtCloud.h"
#include "scanners/velkor/VelkorFitCommands.h"

namespace {

// The smaller singular value of the centred second moments must reach this
// share of the larger one: below it the points lie on a straight line (within
// float precision) and no finite circle passes through them.
constexpr float kCollinearRatio = 1e-6f;

// A Cholesky pivot must reach this share of the largest diagonal entry.
constexpr double kPivotRatio = 1e-12;

bool Finite(float v) { return std::isfinite(v); }

// The Gauss-Newton system of one iteration as normal equations: AtA = AᵀA
// (row by row, stride 3) and Atb = Aᵀ·residual, with A the stacked 2n-row
// matrix of ComputeResidualsAndJacobian; squares = |residual|² over all
// points; usable = the points with a derivative.
struct NormalEquations {
    double AtA[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    double Atb[3] = {0, 0, 0};
    double squares = 0.0;
    int usable = 0;
};

// Sums over the points, four at a time in single precision (SSE2): terms(x,
// y, valid, out) adds each lane's K terms to out, and must add nothing for a
// lane that is not valid (the padding of the last group). The lanes are
// summed per block of points and the blocks in double precision, in order,
// so the totals depend on nothing but the points.
constexpr int kBlockGroups = 256;

template <int K, class Terms>
void BlockSums(const float* x, const float* y, int n, Terms terms, double* total)
{
    __m128 acc[K];
    for (__m128& a : acc)
        a = _mm_setzero_ps();
    int groups = 0;
    const auto flush = [&]() {
        for (int k = 0; k < K; ++k) {
            float lanes[4];
            _mm_storeu_ps(lanes, acc[k]);
            total[k] += static_cast<double>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
            acc[k] = _mm_setzero_ps();
        }
        groups = 0;
    };
    const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        terms(_mm_loadu_ps(x + i), _mm_loadu_ps(y + i), all, acc);
        if (++groups == kBlockGroups)
            flush();
    }
    if (i < n) {
        float px[4] = {0, 0, 0, 0}, py[4] = {0, 0, 0, 0};
        int mask[4] = {0, 0, 0, 0};
        for (int k = 0; i + k < n; ++k) {
            px[k] = x[i + k];
            py[k] = y[i + k];
            mask[k] = -1;
        }
        terms(_mm_loadu_ps(px), _mm_loadu_ps(py),
              _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask))), acc);
    }
    flush();
}

// Per point, in the frame of the unit vector n from the centre to the point
// and its normal t: the residual is (c - r)·n, the negated derivative rows
// are n: (n.x, n.y, 1) and t: (1 - r/c)·(-n.y, n.x, 0); their products are
// added without forming the 2n rows. A point with c < 0.001·r (or on the
// centre) counts in the squares only.
NormalEquations SumNormalEquations(const float* x, const float* y, int n, float cx, float cy, float r, bool radiusFree)
{
    // AtA 00, 01, 11, 02, 12, 22 (the usable count), Atb 0, 1, 2, squares.
    double s[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const __m128 vcx = _mm_set1_ps(cx), vcy = _mm_set1_ps(cy), vr = _mm_set1_ps(r);
    const __m128 vlimit = _mm_set1_ps(std::max(CRivIROFitCircle::usableFactor * r, FLT_MIN));
    const __m128 one = _mm_set1_ps(1.0f);
    BlockSums<10>(
        x, y, n,
        [&](__m128 px, __m128 py, __m128 valid, __m128* acc) {
            const __m128 dx = _mm_sub_ps(px, vcx), dy = _mm_sub_ps(py, vcy);
            const __m128 c = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
            const __m128 d = _mm_and_ps(valid, _mm_sub_ps(c, vr));
            acc[9] = _mm_add_ps(acc[9], _mm_mul_ps(d, d));
            // c >= max(0.001·r, FLT_MIN) also keeps out a point on the centre;
            // the quotients of unusable lanes (1/0 among them) are masked to 0.
            const __m128 use = _mm_and_ps(valid, _mm_cmpge_ps(c, vlimit));
            const __m128 inv = _mm_and_ps(use, _mm_div_ps(one, c));
            const __m128 used = _mm_and_ps(use, one);
            const __m128 nx = _mm_mul_ps(dx, inv), ny = _mm_mul_ps(dy, inv);
            const __m128 g = _mm_sub_ps(used, _mm_mul_ps(vr, inv));
            const __m128 g2 = _mm_mul_ps(g, g);
            const __m128 nxx = _mm_mul_ps(nx, nx), nyy = _mm_mul_ps(ny, ny), nxy = _mm_mul_ps(nx, ny);
            acc[0] = _mm_add_ps(acc[0], _mm_add_ps(nxx, _mm_mul_ps(g2, nyy)));
            acc[1] = _mm_add_ps(acc[1], _mm_mul_ps(nxy, _mm_sub_ps(used, g2)));
            acc[2] = _mm_add_ps(acc[2], _mm_add_ps(nyy, _mm_mul_ps(g2, nxx)));
            acc[3] = _mm_add_ps(acc[3], nx);
            acc[4] = _mm_add_ps(acc[4], ny);
            acc[5] = _mm_add_ps(acc[5], used);
            acc[6] = _mm_add_ps(acc[6], _mm_mul_ps(d, nx));
            acc[7] = _mm_add_ps(acc[7], _mm_mul_ps(d, ny));
            acc[8] = _mm_add_ps(acc[8], _mm_mul_ps(d, used));
        },
        s);
    NormalEquations ne;
    const double AtA[9] = {s[0], s[1], s[3], s[1], s[2], s[4], s[3], s[4], s[5]};
    std::copy(AtA, AtA + 9, ne.AtA);
    ne.Atb[0] = s[6];
    ne.Atb[1] = s[7];
    ne.Atb[2] = radiusFree ? s[8] : 0.0;
    ne.squares = s[9];
    ne.usable = static_cast<int>(std::lround(s[5]));
    return ne;
}

}   // namespace

CRivIROFitCircle::CRivIROFitCircle() {}

CRivIROFitCircle::~CRivIROFitCircle() {}

void CRivIROFitCircle::FitCircle(const std::vector<CORVAObject*>& selection)
{
    orvena::scanners::RunVelkorFit(*this, "Fit Circle", "Fit Circle", "Fitted circle", selection,
                                   [this](CObjPtCloud& cloud, float radius) -> std::unique_ptr<CORVAObject> {
                                       auto circle = std::make_unique<CObjCircle>();
                                       if (FitCircleToCloud(cloud, radius, *circle) != fitOk)
                                           return nullptr;
                                       return circle;
                                   });
}

int CRivIROFitCircle::FitCircleToCloud(CObjPtCloud& cloud, float radius, CObjCircle& circle)
{
    if (!AllPointsFinite(cloud))
        return fitFailed;
    CObjPtCloud planar;
    float R[9], t[3], normal[3];
    if (ProjectToBestFitPlane(cloud, planar, R, t, normal) != fitOk)
        return fitFailed;
    float centre[2];
    float r = radius;
    if (FitCircle2D(planar, centre, &r) != fitOk)
        return fitFailed;
    const float local[3] = {centre[0], centre[1], 0.0f};
    float world[3];
    m_MathCore.InverseTransformPoint(local, world, R, t);
    circle.SetCenter(world[0], world[1], world[2]);
    circle.SetRadius(r);
    circle.SetNormal(normal[0], normal[1], normal[2]);
    circle.ComputeBoundingBox();
    return fitOk;
}

void CRivIROFitCircle::LoadPlanar(const CObjPtCloud& planar)
{
    const size_t n = planar.m_vPoints.size();
    m_vX.resize(n);
    m_vY.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_vX[i] = planar.m_vPoints[i].x;
        m_vY[i] = planar.m_vPoints[i].y;
    }
}

int CRivIROFitCircle::FitCircle2D(const CObjPtCloud& planar, float* centre, float* radius)
{
    LoadPlanar(planar);
    return FitCircle2D(m_vX.data(), m_vY.data(), planar.GetNumPoints(), centre, radius);
}

int CRivIROFitCircle::FitCircle2D(const float* x, const float* y, int n, float* centre, float* radius)
{
    radiusFixed = *radius >= 0.0f ? 1 : 0;
    float c[2], r = *radius;
    if (ComputeStartValues(x, y, n, c, &r) != fitOk || IterateCircle(x, y, n, c, &r) != fitOk)
        return fitFailed;
    centre[0] = c[0];
    centre[1] = c[1];
    if (!radiusFixed)
        *radius = r;
    return fitOk;
}

int CRivIROFitCircle::ProjectToBestFitPlane(CObjPtCloud& cloud, CObjPtCloud& planar, float* rotation,
                                            float* translation, float* normal)
{
    if (cloud.GetNumPoints() < 3)
        return fitFailed;
    CCalcFitPlane plane;
    float centroid[3], n[3], angle, length1, length2;
    if (plane.FitPlaneWithRectangle(cloud, centroid, n, &angle, &length1, &length2) != 0)
        return fitFailed;
    if (!Finite(centroid[0]) || !Finite(centroid[1]) || !Finite(centroid[2]) || !Finite(n[0]) || !Finite(n[1]) ||
        !Finite(n[2]))
        return fitFailed;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    m_MathCore.ComputeAlignmentTransform(centroid, origin, n, up, rotation, translation, false);
    planar.Clear();
    planar.ReservePoints(cloud.GetNumPoints());
    for (const CORVAPt& p : cloud.m_vPoints) {
        CORVAPt q = p;
        const float position[3] = {p.x, p.y, p.z};
        float moved[3];
        m_MathCore.TransformPoint(position, moved, rotation, translation);
        q.x = moved[0];
        q.y = moved[1];
        q.z = 0.0f;
        planar.AddPoint(q);
    }
    planar.ComputeBoundingBox();
    for (int k = 0; k < 3; ++k)
        normal[k] = n[k];
    return fitOk;
}

int CRivIROFitCircle::ComputeStartValues(const CObjPtCloud& planar, float* centre, float* radius)
{
    LoadPlanar(planar);
    return ComputeStartValues(m_vX.data(), m_vY.data(), planar.GetNumPoints(), centre, radius);
}

int CRivIROFitCircle::ComputeStartValues(const float* x, const float* y, int n, float* centre, float* radius)
{
    if (n < 3)
        return fitFailed;
    // The mean, then the centred moments; the lanes sum in single precision
    // per block, the blocks in double.
    double mean[2] = {0.0, 0.0};
    BlockSums<2>(
        x, y, n,
        [](__m128 px, __m128 py, __m128 valid, __m128* acc) {
            acc[0] = _mm_add_ps(acc[0], _mm_and_ps(valid, px));
            acc[1] = _mm_add_ps(acc[1], _mm_and_ps(valid, py));
        },
        mean);
    // The offsets are taken from the mean rounded to float, and the centre
    // from the same value.
    const float mxf = static_cast<float>(mean[0] / n), myf = static_cast<float>(mean[1] / n);
    const double mx = mxf, my = myf;
    const __m128 vmx = _mm_set1_ps(mxf), vmy = _mm_set1_ps(myf);
    // Suu, Suv, Svv, f, g, T.
    double m[6] = {0, 0, 0, 0, 0, 0};
    BlockSums<6>(
        x, y, n,
        [&](__m128 px, __m128 py, __m128 valid, __m128* acc) {
            const __m128 u = _mm_and_ps(valid, _mm_sub_ps(px, vmx)), v = _mm_and_ps(valid, _mm_sub_ps(py, vmy));
            const __m128 q = _mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v));
            acc[0] = _mm_add_ps(acc[0], _mm_mul_ps(u, u));
            acc[1] = _mm_add_ps(acc[1], _mm_mul_ps(u, v));
            acc[2] = _mm_add_ps(acc[2], _mm_mul_ps(v, v));
            acc[3] = _mm_add_ps(acc[3], _mm_mul_ps(q, u));
            acc[4] = _mm_add_ps(acc[4], _mm_mul_ps(q, v));
            acc[5] = _mm_add_ps(acc[5], q);
        },
        m);
    const double suu = m[0], suv = m[1], svv = m[2], f = m[3], g = m[4], T = m[5];
    float S[4] = {static_cast<float>(suu), static_cast<float>(suv), static_cast<float>(suv), static_cast<float>(svv)};
    float sigma[2], U[4], vt[1], work[100];
    const int two = 2, one = 1, lwork = 100;
    int info = 0;
    sgesvd_("A", "N", &two, &two, S, &two, sigma, U, &two, vt, &one, work, &lwork, &info, 1, 1);
    if (info != 0 || !(sigma[0] > 0.0f) || !(sigma[1] > sigma[0] * kCollinearRatio))
        return fitFailed;
    // S·(a, b) = (f, g)/2 in the singular frame: S = U·diag(sigma)·Uᵀ.
    const double a = 0.5 * (U[0] * f + U[1] * g) / sigma[0];
    const double b = 0.5 * (U[2] * f + U[3] * g) / sigma[1];
    const double cx = mx + U[0] * a + U[2] * b;
    const double cy = my + U[1] * a + U[3] * b;
    const double r = std::sqrt(a * a + b * b + T / static_cast<double>(n));
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
        return fitFailed;
    centre[0] = static_cast<float>(cx);
    centre[1] = static_cast<float>(cy);
    if (!radiusFixed)
        *radius = static_cast<float>(r);
    return fitOk;
}

int CRivIROFitCircle::IterateCircle(const CObjPtCloud& planar, float* centre, float* radius)
{
    LoadPlanar(planar);
    return IterateCircle(m_vX.data(), m_vY.data(), planar.GetNumPoints(), centre, radius);
}

int CRivIROFitCircle::IterateCircle(const float* x, const float* y, int n, float* centre, float* radius)
{
    if (logging)
        m_pMonitor->Log("\n**Start fitting circle**\n");
    const int columns = radiusFixed ? 2 : 3;
    float params[3] = {centre[0], centre[1], *radius};
    float best[3] = {params[0], params[1], params[2]};
    float bestError = 0.0f;
    CMultiDiffCheck stop;
    stop.Init(stopWindow, stopLimit, logging != 0);
    for (int i = 0; i < maxIterations; ++i) {
        const float r = radiusFixed ? *radius : params[2];
        const NormalEquations ne = SumNormalEquations(x, y, n, params[0], params[1], r, !radiusFixed);
        if (ne.usable < columns)
            return fitFailed;
        const float e = static_cast<float>(std::sqrt(ne.squares / n));
        if (logging)
            m_pMonitor->LogFormat("%2d: Mittlerer Fehler: %f\n", i, static_cast<double>(e));
        // Iteration 1 never becomes the best: a run that stops there on exact
        // data returns the parameters of iteration 0.
        if (i == 0 || (i >= 2 && e < bestError)) {
            std::copy(params, params + 3, best);
            bestError = e;
        }
        if (stop.Check(e) == 0)
            break;
        // The least-squares step of the stacked system, from its normal
        // equations; a rank-deficient system is solved on the stacked rows.
        float step[3] = {0.0f, 0.0f, 0.0f};
        if (!SolveNormalEquations(columns, ne.AtA, ne.Atb, step)) {
            CMathFloatMatrix A;
            CMathFloatVector b(1), solution(columns);
            float unused = 0.0f;
            if (ComputeResidualsAndJacobian(x, y, n, params, *radius, A, b, &unused) != fitOk)
                return fitFailed;
            solution.SolveLeastSquares(&A, &b);
            std::copy(solution.data, solution.data + columns, step);
        }
        for (int k = 0; k < columns; ++k)
            params[k] += step[k];
    }
    if (!radiusFixed && !(best[2] > 0.0f))
        return fitFailed;
    centre[0] = best[0];
    centre[1] = best[1];
    if (!radiusFixed)
        *radius = best[2];
    if (logging)
        m_pMonitor->Log("**End fitting circle**\n\n");
    return fitOk;
}

bool CRivIROFitCircle::AllPointsFinite(const CObjPtCloud& cloud)
{
    for (const CORVAPt& p : cloud.m_vPoints)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

bool CRivIROFitCircle::SolveNormalEquations(int n, const double* AtA, const double* Atb, float* x)
{
    // L·Lᵀ = AtA, lower triangle row by row.
    double L[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, AtA[3 * i + i]);
    if (!(largest > 0.0) || !std::isfinite(largest))
        return false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double sum = AtA[3 * i + j];
            for (int k = 0; k < j; ++k)
                sum -= L[3 * i + k] * L[3 * j + k];
            if (i == j) {
                if (!(sum > kPivotRatio * largest))
                    return false;
                L[3 * i + i] = std::sqrt(sum);
            } else {
                L[3 * i + j] = sum / L[3 * j + j];
            }
        }
    double y[3], z[3];
    for (int i = 0; i < n; ++i) {
        double sum = Atb[i];
        for (int k = 0; k < i; ++k)
            sum -= L[3 * i + k] * y[k];
        y[i] = sum / L[3 * i + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = y[i];
        for (int k = i + 1; k < n; ++k)
            sum -= L[3 * k + i] * z[k];
        z[i] = sum / L[3 * i + i];
    }
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(z[i]))
            return false;
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(z[i]);
    return true;
}

int CRivIROFitCircle::ComputeResidualsAndJacobian(const CObjPtCloud& planar, const float* params, float radius,
                                                  CMathFloatMatrix& jacobian, CMathFloatVector& residual, float* error)
{
    LoadPlanar(planar);
    return ComputeResidualsAndJacobian(m_vX.data(), m_vY.data(), planar.GetNumPoints(), params, radius, jacobian,
                                       residual, error);
}

int CRivIROFitCircle::ComputeResidualsAndJacobian(const float* x, const float* y, int n, const float* params,
                                                  float radius, CMathFloatMatrix& jacobian, CMathFloatVector& residual,
                                                  float* error)
{
    const int columns = radiusFixed ? 2 : 3;
    if (jacobian.rows != 2 * n || jacobian.columns != columns)
        jacobian.Resize(2 * n, columns);
    if (residual.length != 2 * n)
        residual = CMathFloatVector(2 * n);
    const double cx = params[0], cy = params[1];
    const double r = radiusFixed ? radius : params[2];
    const size_t rows = static_cast<size_t>(2 * n);
    float* colX = jacobian.data;
    float* colY = colX + rows;
    float* colR = radiusFixed ? nullptr : colY + rows;
    int usable = 0;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = x[i] - cx, dy = y[i] - cy;
        const double c = std::sqrt(dx * dx + dy * dy);
        const size_t row = 2 * static_cast<size_t>(i);
        // A point on the centre has no direction: its distance r from the
        // circle still counts, along x.
        const double ex = c > 0.0 ? (c - r) * dx / c : -r;
        const double ey = c > 0.0 ? (c - r) * dy / c : 0.0;
        residual.data[row] = static_cast<float>(ex);
        residual.data[row + 1] = static_cast<float>(ey);
        squares += ex * ex + ey * ey;
        if (c < usableFactor * r || c == 0.0) {
            colX[row] = colX[row + 1] = colY[row] = colY[row + 1] = 0.0f;
            if (colR)
                colR[row] = colR[row + 1] = 0.0f;
            continue;
        }
        ++usable;
        // Negated derivatives of the residual: the least-squares step is
        // added to the parameters.
        const double k = r / (c * c * c);
        const double d = 1.0 - r / c;
        colX[row] = static_cast<float>(k * dx * dx + d);
        colX[row + 1] = static_cast<float>(k * dx * dy);
        colY[row] = static_cast<float>(k * dx * dy);
        colY[row + 1] = static_cast<float>(k * dy * dy + d);
        if (colR) {
            colR[row] = static_cast<float>(dx / c);
            colR[row + 1] = static_cast<float>(dy / c);
        }
    }
    if (usable < columns)
        return fitFailed;
    *error = static_cast<float>(std::sqrt(squares / n));
    return fitOk;
}
