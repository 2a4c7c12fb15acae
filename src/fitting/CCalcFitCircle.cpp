/*
 * Fits a circle to 3D points by reducing the problem to a plane. The points are moved into a frame
 * whose z axis is the plane's normal, and the unknowns there are params = {centre x, centre y,
 * radius}. An algebraic fit supplies start values, and the Jacobian and residuals describe the
 * distance error around them. The entry points reset the frame, run the fit, then map the centre
 * back to world coordinates, so m_dDirection and the frame members must still be those of that
 * fit. The two XY fits need no frame and ignore z when finding the circle.
 */
#include "fitting/CCalcFitCircle.h"

#include <cmath>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "fitting/CFitCylinderDlg.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPtCloud.h"

namespace {

// Points closer than this to the centre (in the plane) give no usable
// Jacobian row: their direction from the centre is undefined.
constexpr double kMinCentreDistance = 1e-6;
// A scatter matrix whose smaller singular value is below this fraction of the
// larger one is singular to working precision: the points lie on one line
// and no circle is determined.
constexpr float kSingularRatioFloat = 1e-6f;
// Singular values of the scatter matrix are sums of squared lengths, so a ratio of 1e-12
// corresponds to a point set about 1e-6 times as wide as it is long.
constexpr double kSingularRatio = 1e-12;

}   // namespace

CCalcFitCircle::CCalcFitCircle() {}

CCalcFitCircle::~CCalcFitCircle() {}

// On failure the outputs are left unwritten, as the conversion to world coordinates runs only
// after a successful fit.
int CCalcFitCircle::FitCircle(CObjPtCloud& cloud, float* centre, float* radius, float* normal)
{
    ResetFrame();
    std::vector<double> params(3, 0.0);
    const std::vector<bool> fixed(3, false);
    if (FitCloud(cloud, params, fixed) != fitOk)
        return fitFailed;
    ParametersToWorld(params, centre, radius, normal);
    return fitOk;
}

int CCalcFitCircle::FitCircleFixedRadius(CObjPtCloud& cloud, float* centre, float radius, float* normal)
{
    ResetFrame();
    std::vector<double> params(3, 0.0);
    // The radius goes in before the fit because ComputeStartValues leaves fixed entries alone and
    // ComputeJacobian gives them no column.
    params[2] = radius;
    const std::vector<bool> fixed = {false, false, true};
    if (FitCloud(cloud, params, fixed) != fitOk)
        return fitFailed;
    // ParametersToWorld needs somewhere to write a radius; the caller already has this one, so it
    // is dropped.
    float fittedRadius;
    ParametersToWorld(params, centre, &fittedRadius, normal);
    return fitOk;
}

// normal is both input and output and may be null: its value is copied into m_dDirection before
// the fit and replaced by the fitted direction on success.
int CCalcFitCircle::FitCircleWithNormal(CObjPtCloud& cloud, float* centre, float* radius, float* normal)
{
    ResetFrame();
    if (normal)
        for (int k = 0; k < 3; ++k)
            m_dDirection[k] = normal[k];
    std::vector<double> params(3, 0.0);
    const std::vector<bool> fixed(3, false);
    if (FitCloud(cloud, params, fixed) != fitOk)
        return fitFailed;
    float fittedNormal[3];
    ParametersToWorld(params, centre, radius, fittedNormal);
    if (normal)
        for (int k = 0; k < 3; ++k)
            normal[k] = fittedNormal[k];
    return fitOk;
}

std::unique_ptr<CORVAObject> CCalcFitCircle::FitCircleToPoints(const std::vector<double>& points, double* centre,
                                                               double* normal, double* radius)
{
    ResetFrame();
    // Only whole x, y, z triples are taken: 7 values give 6, that is two points.
    m_vPoints.assign(points.begin(), points.begin() + static_cast<long>(points.size() / 3 * 3));
    std::vector<double> params(3, 0.0);
    const std::vector<bool> fixed(3, false);
    if (FitPoints(params, false, fixed) != fitOk)
        return nullptr;
    LocalToWorld(params, centre);
    for (int k = 0; k < 3; ++k)
        normal[k] = m_dDirection[k];
    *radius = params[2];
    return CreateResultObject(params);
}

// Algebraic fit in the xy plane, solved directly without iteration. A tilted cloud is treated as
// its projection along z.
int CCalcFitCircle::FitCircleXY(CObjPtCloud& cloud, float* centre, float* radius)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    if (points.size() < 3)
        return fitFailed;
    float c[3];
    cloud.GetCenter(c);
    float suu = 0.0f, suv = 0.0f, svv = 0.0f, su = 0.0f, sv = 0.0f, s = 0.0f;
    for (const CORVAPt& p : points) {
        const float u = p.x - c[0];
        const float v = p.y - c[1];
        const float w = u * u + v * v;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        su += w * u;
        sv += w * v;
        s += w;
    }
    float M[4] = {suu, suv, suv, svv};
    float sigma[2], U[4], vt[1], work[100];
    const int two = 2, one = 1, lwork = 100;
    int info = 0;
    // M is symmetric with no negative eigenvalues, so its left singular vectors serve on both
    // sides and the right ones are not requested; vt is therefore just a placeholder. M is
    // overwritten by the call. The two trailing ones are the lengths of the character arguments.
    sgesvd_("A", "N", &two, &two, M, &two, sigma, U, &two, vt, &one, work, &lwork, &info, 1, 1);
    // Singular values come in descending order. Written as a negated comparison, the test also
    // rejects coinciding points (0 > 0 is false) and NaN.
    if (info != 0 || !(sigma[1] > sigma[0] * kSingularRatioFloat))
        return fitFailed;
    // M·d = ½·(su, sv) through M = U·diag(sigma)·Uᵀ; U column-major.
    const float a = 0.5f * (U[0] * su + U[1] * sv) / sigma[0];
    // a and b are the centre's offset from c along the columns of U. These are orthonormal, so a²
    // + b² is the squared offset needed for the radius.
    const float b = 0.5f * (U[2] * su + U[3] * sv) / sigma[1];
    centre[0] = c[0] + a * U[0] + b * U[2];
    centre[1] = c[1] + a * U[1] + b * U[3];
    centre[2] = c[2];
    *radius = std::sqrt(a * a + b * b + s / static_cast<float>(points.size()));
    return fitOk;
}

// Double-precision form of the same fit. For (0,0), (2,0), (0,2) the mean is (2/3, 2/3), suu = svv
// = 8/3, suv = -4/3 and su = sv = 8/9. The offset is then (1/3, 1/3), which gives centre (1, 1),
// and the radius is sqrt(2/9 + 16/9) = √2.
int CCalcFitCircle::FitCircleXYToArray(const std::vector<double>& points, double* centre, double* radius)
{
    const size_t n = points.size() / 3;
    if (n < 3)
        return fitFailed;
    double c[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            c[k] += points[3 * i + k];
    // Measured from the mean, the u and v each sum to zero. That removes the linear terms and
    // leaves a 2 × 2 system for the centre, with the radius following separately.
    for (double& v : c)
        v /= static_cast<double>(n);
    double suu = 0.0, suv = 0.0, svv = 0.0, su = 0.0, sv = 0.0, s = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double u = points[3 * i] - c[0];
        const double v = points[3 * i + 1] - c[1];
        const double w = u * u + v * v;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        su += w * u;
        sv += w * v;
        s += w;
    }
    double M[4] = {suu, suv, suv, svv};
    double sigma[2], U[4], vt[1], work[100];
    const int two = 2, one = 1, lwork = 100;
    int info = 0;
    dgesvd_("A", "N", &two, &two, M, &two, sigma, U, &two, vt, &one, work, &lwork, &info, 1, 1);
    if (info != 0 || !(sigma[1] > sigma[0] * kSingularRatio))
        return fitFailed;
    const double a = 0.5 * (U[0] * su + U[1] * sv) / sigma[0];
    const double b = 0.5 * (U[2] * su + U[3] * sv) / sigma[1];
    centre[0] = c[0] + a * U[0] + b * U[2];
    centre[1] = c[1] + a * U[1] + b * U[3];
    centre[2] = c[2];
    *radius = std::sqrt(a * a + b * b + s / static_cast<double>(n));
    return fitOk;
}

// The circle's centre lies in the frame's plane z = 0. The result is meaningful only once
// PrepareData has set the frame.
void CCalcFitCircle::LocalToWorld(const std::vector<double>& params, double* centre)
{
    const double local[3] = {params[0], params[1], 0.0};
    m_MathCore.InverseTransformPointDouble(local, centre, m_dFrameRotation, m_dFrameTranslation);
}

void CCalcFitCircle::ParametersToWorld(const std::vector<double>& params, float* centre, float* radius, float* normal)
{
    double c[3];
    LocalToWorld(params, c);
    for (int k = 0; k < 3; ++k) {
        centre[k] = static_cast<float>(c[k]);
        normal[k] = static_cast<float>(m_dDirection[k]);
    }
    *radius = static_cast<float>(params[2]);
}

// Cancelling returns -1 with params and fixed untouched. Otherwise the radius is pinned only if
// the dialog's fixed flag is set.
int CCalcFitCircle::AskParameters(std::vector<double>& params, std::vector<bool>& fixed)
{
    CFitCylinderDlg dlg;
    dlg.m_strTitle = "Fit Circle";
    dlg.m_fValue = 1.0f;
    if (!dlg.DoModal())
        return -1;
    if (dlg.m_nFixed) {
        params[2] = dlg.m_fValue;
        fixed[2] = true;
    }
    return 0;
}

std::unique_ptr<CORVAObject> CCalcFitCircle::CreateResultObject(const std::vector<double>& params)
{
    double c[3];
    LocalToWorld(params, c);
    auto circle = std::make_unique<CObjCircle>();
    circle->SetCenter(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
    circle->SetRadius(static_cast<float>(params[2]));
    circle->SetNormal(static_cast<float>(m_dDirection[0]), static_cast<float>(m_dDirection[1]),
                      static_cast<float>(m_dDirection[2]));
    circle->ComputeBoundingBox();
    circle->SetStatus("Fitted circle");
    return circle;
}

// Expects m_vPoints to be in the local frame already, where dropping z loses only the distance
// from the plane.
int CCalcFitCircle::ComputeStartValues(std::vector<double>& params, const std::vector<bool>& fixed)
{
    double c[3], r;
    if (FitCircleXYToArray(m_vPoints, c, &r) != fitOk)
        return fitFailed;
    const double values[3] = {c[0], c[1], r};
    for (size_t k = 0; k < 3; ++k)
        if (!IsFixed(fixed, k))
            params[k] = values[k];
    return fitOk;
}

// Derivatives of (distance to centre - radius), stored column by column. Fixed parameters get no
// column and later ones move up: with the centre fixed, the radius is column 0. For dx = 3, dy = 4
// the row is -0.6, -0.8, -1.
int CCalcFitCircle::ComputeJacobian(const std::vector<double>& params, const std::vector<bool>& fixed)
{
    const int rows = GetPointCount();
    const int columns = CountFreeParameters(fixed);
    ClearJacobian(rows, columns);
    const bool free[3] = {!IsFixed(fixed, 0), !IsFixed(fixed, 1), !IsFixed(fixed, 2)};
    const size_t stride = static_cast<size_t>(rows);
    int usable = 0;
    for (int i = 0; i < rows; ++i) {
        const double dx = m_vPoints[3 * static_cast<size_t>(i)] - params[0];
        const double dy = m_vPoints[3 * static_cast<size_t>(i) + 1] - params[1];
        const double d = std::sqrt(std::fabs(dx * dx + dy * dy));
        // Skipping avoids a division by almost zero; the point keeps its row index, so rows still
        // match those of m_vRhs.
        if (d < kMinCentreDistance)
            continue;
        ++usable;
        double* row = &m_vJacobian[static_cast<size_t>(i)];
        size_t column = 0;
        if (free[0])
            row[stride * column++] = -dx / d;
        if (free[1])
            row[stride * column++] = -dy / d;
        if (free[2])
            row[stride * column] = -1.0;
    }
    // Fewer usable rows than unknowns cannot determine the parameters.
    return usable < columns ? fitFailed : fitOk;
}

int CCalcFitCircle::ComputeResiduals(const std::vector<double>& params)
{
    PrepareResiduals();
    const size_t n = static_cast<size_t>(GetPointCount());
    for (size_t i = 0; i < n; ++i) {
        const double dx = m_vPoints[3 * i] - params[0];
        const double dy = m_vPoints[3 * i + 1] - params[1];
        // The right-hand side is the negated error. A point 5 from the centre of a circle of
        // radius 4 gives -1; with the radius column's -1 this asks for a radius change of +1.
        m_vRhs[i] = -(std::sqrt(std::fabs(dx * dx + dy * dy)) - params[2]);
    }
    return fitOk;
}

int CCalcFitCircle::PrepareData()
{
    const int n = GetPointCount();
    // The plane fit below overwrites m_dDirection, yet it is still needed for the centroid when
    // the direction is to be kept.
    const double kept[3] = {m_dDirection[0], m_dDirection[1], m_dDirection[2]};
    double centroid[3];
    CCalcFitPlane plane;
    if (plane.FitPlaneToArrayDouble(m_vPoints.data(), n, centroid, m_dDirection) != 0)
        return fitFailed;
    if (m_bKeepDirection) {
        for (int k = 0; k < 3; ++k)
            m_dDirection[k] = kept[k];
        // The frame needs a unit direction; a zero one gives no plane.
        if (m_MathCore.NormalizeDouble(m_dDirection[0], m_dDirection[1], m_dDirection[2]) != 0)
            return fitFailed;
    }
    // The frame takes the centroid to the origin and the direction to the z axis.
    const double origin[3] = {0.0, 0.0, 0.0};
    const double zAxis[3] = {0.0, 0.0, 1.0};
    m_MathCore.ComputeAlignmentTransformDouble(centroid, origin, m_dDirection, zAxis, m_dFrameRotation,
                                               m_dFrameTranslation);
    // The points are replaced in place, so m_vPoints no longer holds world coordinates afterwards,
    // and a second call would build its frame from the moved points.
    for (int i = 0; i < n; ++i) {
        double* p = &m_vPoints[3 * static_cast<size_t>(i)];
        m_MathCore.TransformPointDouble(p, p, m_dFrameRotation, m_dFrameTranslation);
    }
    return fitOk;
}

void CCalcFitCircle::PrintParameters(const char* label, const std::vector<double>& params)
{
    double c[3];
    LocalToWorld(params, c);
    m_pMonitor->LogFormat("%s: C = %.5f, %.5f, %.5f, D = %.10f, %.10f, %.10f, R = %.5f\n", label, c[0], c[1], c[2],
                          m_dDirection[0], m_dDirection[1], m_dDirection[2], params[2]);
}
