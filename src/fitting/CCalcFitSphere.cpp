/*
 * Fits a sphere to points either in closed form or through a parametric fit. The closed form
 * solves a 3x3 system built from moments of the centred points. The parametric route passes four
 * parameters, centre x, y, z and then radius, to FitCloud or FitPoints, with a parallel vector
 * marking the fixed ones. Start values, Jacobian and residuals all read the packed x, y, z triples
 * in m_vPoints, and the start values come from the closed form in double precision.
 */
#include "fitting/CCalcFitSphere.h"

#include <cmath>

#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "fitting/CFitCylinderDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"

namespace {

// Points closer than this to the centre give no usable Jacobian row.
constexpr double kMinCentreDistance = 1e-6;
// A scatter matrix whose smallest singular value is below this fraction of
// the largest is singular to working precision: the points lie in one plane
// (or on a line, or coincide) and no sphere is determined.
constexpr float kSingularRatioFloat = 1e-6f;
// Singular values of a scatter matrix grow with squared distances, so this ratio stands for a
// thickness of about 1e-6 of the largest spread, against about 1e-3 for the float limit.
constexpr double kSingularRatio = 1e-12;

// Algebraic sphere from the centred moments: M·d = ½·b with M the 3x3
// scatter matrix (column-major, overwritten), b = (Σs·u, Σs·v, Σs·w) and
// sMean = Σs/n. Solved through M = U·diag(sigma)·Uᵀ; d is the centre's
// offset from the centroid. -1 when the decomposition fails or M is singular.
template <typename Real>
int SolveAlgebraicSphere(Real* M, const Real* b, Real sMean, Real singularRatio, Real* offset, Real* radius)
{
    // vt is a dummy: with job "N" the right singular vectors are not computed.
    Real sigma[3], U[9], vt[1], work[100];
    const int three = 3, one = 1, lwork = 100;
    int info = 0;
    if constexpr (sizeof(Real) == sizeof(float))
        sgesvd_("A", "N", &three, &three, M, &three, sigma, U, &three, vt, &one, work, &lwork, &info, 1, 1);
    else
        dgesvd_("A", "N", &three, &three, M, &three, sigma, U, &three, vt, &one, work, &lwork, &info, 1, 1);
    // Singular values come in descending order, so sigma[0] is the largest and sigma[2] the
    // smallest. The negated comparison also rejects NaN and the all-zero matrix of coincident
    // points.
    if (info != 0 || !(sigma[2] > sigma[0] * singularRatio))
        return -1;
    Real sum2 = 0;
    offset[0] = offset[1] = offset[2] = 0;
    for (int k = 0; k < 3; ++k) {
        const Real* u = &U[3 * k];
        // Component of the offset along the k-th singular vector, which is column k of U. As the
        // columns are orthonormal, the sum of a² is the squared length of the offset.
        const Real a = Real(0.5) * (u[0] * b[0] + u[1] * b[1] + u[2] * b[2]) / sigma[k];
        for (int j = 0; j < 3; ++j)
            offset[j] += a * u[j];
        sum2 += a * a;
    }
    *radius = std::sqrt(sum2 + sMean);
    return 0;
}

}   // namespace

CCalcFitSphere::CCalcFitSphere() {}

CCalcFitSphere::~CCalcFitSphere() {}

int CCalcFitSphere::FitSphere(CObjPtCloud& cloud, float* centre, float* radius)
{
    ResetFrame();
    std::vector<double> params(4, 0.0);
    const std::vector<bool> fixed(4, false);
    if (FitCloud(cloud, params, fixed) != fitOk)
        return fitFailed;
    for (int k = 0; k < 3; ++k)
        centre[k] = static_cast<float>(params[static_cast<size_t>(k)]);
    *radius = static_cast<float>(params[3]);
    return fitOk;
}

// The given radius is placed in params[3] and marked fixed, so ComputeStartValues leaves it alone
// and only the centre is solved for. The centre is written only on success.
int CCalcFitSphere::FitSphereFixedRadius(CObjPtCloud& cloud, float* centre, float radius)
{
    ResetFrame();
    std::vector<double> params(4, 0.0);
    params[3] = radius;
    const std::vector<bool> fixed = {false, false, false, true};
    if (FitCloud(cloud, params, fixed) != fitOk)
        return fitFailed;
    for (int k = 0; k < 3; ++k)
        centre[k] = static_cast<float>(params[static_cast<size_t>(k)]);
    return fitOk;
}

std::unique_ptr<CORVAObject> CCalcFitSphere::FitSphereToPoints(const std::vector<double>& points, double* centre,
                                                               double* radius)
{
    ResetFrame();
    // Drops an incomplete last triple: 8 values keep 6, which is two points.
    m_vPoints.assign(points.begin(), points.begin() + static_cast<long>(points.size() / 3 * 3));
    std::vector<double> params(4, 0.0);
    const std::vector<bool> fixed(4, false);
    // On failure the result is null, and centre and radius stay untouched.
    if (FitPoints(params, false, fixed) != fitOk)
        return nullptr;
    for (int k = 0; k < 3; ++k)
        centre[k] = params[static_cast<size_t>(k)];
    *radius = params[3];
    return CreateResultObject(params);
}

int CCalcFitSphere::FitSphereAlgebraic(CObjPtCloud& cloud, float* centre, float* radius)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    // A sphere has four unknowns. Four or more points can still fail later if they are coplanar.
    if (points.size() < 4)
        return fitFailed;
    float c[3];
    cloud.GetCenter(c);
    float M[9] = {};
    float b[3] = {0.0f, 0.0f, 0.0f};
    float s = 0.0f;
    for (const CORVAPt& p : points) {
        const float u = p.x - c[0], v = p.y - c[1], w = p.z - c[2];
        const float q = u * u + v * v + w * w;
        M[0] += u * u;
        M[3] += u * v;
        M[6] += u * w;
        M[4] += v * v;
        M[7] += v * w;
        M[8] += w * w;
        b[0] += q * u;
        b[1] += q * v;
        b[2] += q * w;
        s += q;
    }
    // The loop fills one triangle only; the decomposition reads the full matrix, so the other must
    // be mirrored first.
    M[1] = M[3];
    M[2] = M[6];
    M[5] = M[7];
    float offset[3], r;
    if (SolveAlgebraicSphere<float>(M, b, s / static_cast<float>(points.size()), kSingularRatioFloat, offset, &r) != 0)
        return fitFailed;
    for (int k = 0; k < 3; ++k)
        centre[k] = c[k] + offset[k];
    *radius = r;
    return fitOk;
}

int CCalcFitSphere::FitSphereAlgebraicToArray(const std::vector<double>& points, double* centre, double* radius)
{
    const size_t n = points.size() / 3;
    // This test also keeps the division by n below from meeting zero.
    if (n < 4)
        return fitFailed;
    double c[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            c[k] += points[3 * i + k];
    for (double& v : c)
        v /= static_cast<double>(n);
    double M[9] = {};
    double b[3] = {0.0, 0.0, 0.0};
    double s = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double u = points[3 * i] - c[0], v = points[3 * i + 1] - c[1], w = points[3 * i + 2] - c[2];
        const double q = u * u + v * v + w * w;
        M[0] += u * u;
        M[3] += u * v;
        M[6] += u * w;
        M[4] += v * v;
        M[7] += v * w;
        M[8] += w * w;
        b[0] += q * u;
        b[1] += q * v;
        b[2] += q * w;
        s += q;
    }
    M[1] = M[3];
    M[2] = M[6];
    M[5] = M[7];
    double offset[3], r;
    if (SolveAlgebraicSphere<double>(M, b, s / static_cast<double>(n), kSingularRatio, offset, &r) != 0)
        return fitFailed;
    for (int k = 0; k < 3; ++k)
        centre[k] = c[k] + offset[k];
    *radius = r;
    return fitOk;
}

// Cancelling the dialog returns -1 with both vectors unchanged. Otherwise the radius is fixed only
// if the dialog's flag is set. Both vectors must already hold four entries.
int CCalcFitSphere::AskParameters(std::vector<double>& params, std::vector<bool>& fixed)
{
    CFitCylinderDlg dlg;
    dlg.m_strTitle = "Fit Sphere";
    dlg.m_fValue = 1.0f;
    if (!dlg.DoModal())
        return -1;
    if (dlg.m_nFixed) {
        params[3] = dlg.m_fValue;
        fixed[3] = true;
    }
    return 0;
}

std::unique_ptr<CORVAObject> CCalcFitSphere::CreateResultObject(const std::vector<double>& params)
{
    auto sphere = std::make_unique<CObjSphere>(0);
    sphere->SetCenter(static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2]));
    sphere->SetRadius(static_cast<float>(params[3]));
    sphere->ComputeBoundingBox();
    sphere->SetStatus("Fitted sphere");
    return sphere;
}

// The algebraic fit always solves for all four values, even when some are fixed; fixed ones are
// then kept as given. With a fixed radius, the starting centre is therefore that of the
// free-radius sphere.
int CCalcFitSphere::ComputeStartValues(std::vector<double>& params, const std::vector<bool>& fixed)
{
    double c[3], r;
    if (FitSphereAlgebraicToArray(m_vPoints, c, &r) != fitOk)
        return fitFailed;
    const double values[4] = {c[0], c[1], c[2], r};
    for (size_t k = 0; k < 4; ++k)
        if (!IsFixed(fixed, k))
            params[k] = values[k];
    return fitOk;
}

// Derivatives of distance minus radius, stored column by column with one row per point. Fixed
// parameters get no column, so the free ones are packed: with x fixed, y, z and radius take
// columns 0, 1 and 2.
int CCalcFitSphere::ComputeJacobian(const std::vector<double>& params, const std::vector<bool>& fixed)
{
    const int rows = GetPointCount();
    const int columns = CountFreeParameters(fixed);
    ClearJacobian(rows, columns);
    const bool free[4] = {!IsFixed(fixed, 0), !IsFixed(fixed, 1), !IsFixed(fixed, 2), !IsFixed(fixed, 3)};
    const size_t stride = static_cast<size_t>(rows);
    int usable = 0;
    for (int i = 0; i < rows; ++i) {
        const double* p = &m_vPoints[3 * static_cast<size_t>(i)];
        const double delta[3] = {p[0] - params[0], p[1] - params[1], p[2] - params[2]};
        const double d = std::sqrt(std::fabs(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]));
        // The derivative divides by d, so a point practically at the centre has no direction to
        // offer. Its row gets no entries and does not count as usable.
        if (d < kMinCentreDistance)
            continue;
        ++usable;
        double* row = &m_vJacobian[static_cast<size_t>(i)];
        size_t column = 0;
        // For delta = (3, 0, 4), d is 5 and the entries are -0.6, 0 and -0.8, followed by -1 for a
        // free radius.
        for (int k = 0; k < 3; ++k)
            if (free[k])
                row[stride * column++] = -delta[k] / d;
        if (free[3])
            row[stride * column] = -1.0;
    }
    // Fewer usable rows than free parameters cannot determine a step.
    return usable < columns ? fitFailed : fitOk;
}

int CCalcFitSphere::ComputeResiduals(const std::vector<double>& params)
{
    PrepareResiduals();
    const size_t n = static_cast<size_t>(GetPointCount());
    for (size_t i = 0; i < n; ++i) {
        const double* p = &m_vPoints[3 * i];
        const double dx = p[0] - params[0], dy = p[1] - params[1], dz = p[2] - params[2];
        // The negated residual, as the right-hand side for the Jacobian's derivatives: a point at
        // distance 5 from the centre with radius 4 gives -1.
        m_vRhs[i] = -(std::sqrt(std::fabs(dx * dx + dy * dy + dz * dz)) - params[3]);
    }
    return fitOk;
}

void CCalcFitSphere::PrintParameters(const char* label, const std::vector<double>& params)
{
    m_pMonitor->LogFormat("%s: C = %.5f, %.5f, %.5f, R = %.5f\n", label, params[0], params[1], params[2], params[3]);
}
