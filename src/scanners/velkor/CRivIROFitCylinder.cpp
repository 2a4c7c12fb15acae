#include "scanners/velkor/CRivIROFitCylinder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "fitting/CMultiDiffCheck.h"
#include "objects/CObjCylinder.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"
#include "scanners/velkor/VelkorFitCommands.h"

namespace {

constexpr float kPi = 3.1415927f;
// The plane x = kSectionX of the crossing point logged for axes along x.
constexpr float kSectionX = -8.546247f;
constexpr double kSectionXLogged = -8.546246528625488;

// asin of a quotient that rounding may push just past ±1.
float ClampedAsin(float v) { return std::asin(std::clamp(v, -1.0f, 1.0f)); }

// M = Rx(alpha)·Ry(beta), row by row.
void AxisMatrix(float alpha, float beta, float* M)
{
    const float ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    const float m[9] = {cb, 0.0f, -sb, sa * sb, ca, sa * cb, ca * sb, -sa, ca * cb};
    std::copy(m, m + 9, M);
}

// out = M·v and out = Mᵀ·v for a row-by-row 3 × 3 matrix.
void Multiply(const float* M, const float* v, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = M[3 * i] * v[0] + M[3 * i + 1] * v[1] + M[3 * i + 2] * v[2];
}

void MultiplyTransposed(const float* M, const float* v, float* out)
{
    for (int j = 0; j < 3; ++j)
        out[j] = M[j] * v[0] + M[3 + j] * v[1] + M[6 + j] * v[2];
}

bool Finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}   // namespace

CRivIROFitCylinder::CRivIROFitCylinder()
{
    // A zero radius would make every length "non-zero" (an axis along x then
    // divides 0 by 0 in AxisToParameters): the default radius stands in.
    const float cylRad = m_pApp ? m_pApp->m_Settings.m_RivIRO.m_fCylRad : 0.0f;
    tolerance = (cylRad > 0.0f ? cylRad : defaultCylRad) * 1e-6f;
    circleFit.logging = 0;
}

CRivIROFitCylinder::~CRivIROFitCylinder() {}

void CRivIROFitCylinder::FitCylinder(const std::vector<CORVAObject*>& selection)
{
    // The radius dialog has no caption of its own here.
    orvena::scanners::RunVelkorFit(*this, "", "Fit Cylinder", "Fitted cylinder", selection,
                                   [this](CObjPtCloud& cloud, float radius) -> std::unique_ptr<CORVAObject> {
                                       auto cylinder = std::make_unique<CObjCylinder>(0);
                                       if (FitCylinderToCloud(cloud, radius, *cylinder) != fitOk)
                                           return nullptr;
                                       return cylinder;
                                   });
}

int CRivIROFitCylinder::FitCylinderToCloud(CObjPtCloud& cloud, float radius, CObjCylinder& cylinder)
{
    m_pMonitor->Log("Fitting Cloud " + cloud.GetName() + "\n");
    const int timer = m_pMonitor->StartTimer();
    radiusFixed = radius >= 0.0f ? 1 : 0;
    if (cloud.GetNumPoints() < minPoints)
        return fitFailed;
    CObjPtCloud sample;
    CORVAEditFunc edit;
    edit.SampleCloudRandomly(cloud, sample, sampleSize);
    sample.ComputeBoundingBox();

    float P1[3], P2[3], r = radius, error = 0.0f;
    if (ComputeStartValues(cloud, P1, P2, &r) != fitOk || IterateCylinder(sample, P1, P2, &r, &error) != fitOk ||
        ComputeExtent(cloud, P1, P2) != fitOk)
        return fitFailed;
    if (!Finite3(P1) || !Finite3(P2) || !std::isfinite(r))
        return fitFailed;

    // The cylinder points along the positive direction of its dominant
    // coordinate axis.
    const float d[3] = {P2[0] - P1[0], P2[1] - P1[1], P2[2] - P1[2]};
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    float dominant = d[2];
    if (ax > ay && ax > az)
        dominant = d[0];
    else if (ay > ax && ay > az)
        dominant = d[1];
    const float* base = dominant > 0.0f ? P1 : P2;
    const float* top = dominant > 0.0f ? P2 : P1;
    cylinder.SetBaseCenter(base[0], base[1], base[2]);
    cylinder.SetTopCenter(top[0], top[1], top[2]);
    cylinder.SetRadius(radiusFixed ? radius : r);
    cylinder.ComputeBoundingBox();

    float dir[3];
    cylinder.GetUnitDirection(dir[0], dir[1], dir[2]);
    m_pMonitor->LogFormat("Base Center: %f  %f  %f\n", static_cast<double>(P1[0]), static_cast<double>(P1[1]),
                          static_cast<double>(P1[2]));
    m_pMonitor->LogFormat("Top Center: %f  %f  %f\n", static_cast<double>(P2[0]), static_cast<double>(P2[1]),
                          static_cast<double>(P2[2]));
    m_pMonitor->LogFormat("Direction: %f  %f  %f\n", static_cast<double>(dir[0]), static_cast<double>(dir[1]),
                          static_cast<double>(dir[2]));
    m_pMonitor->LogFormat("Radius: %f\n", static_cast<double>(cylinder.GetRadius()));
    if (std::fabs(dir[0]) > 0.5f) {
        const float F = (kSectionX - P1[0]) / dir[0];
        m_pMonitor->LogFormat("S = %f  %f  %f\n", kSectionXLogged, static_cast<double>(P1[1] + F * dir[1]),
                              static_cast<double>(P1[2] + F * dir[2]));
    }
    m_pMonitor->StopTimer(timer, "Fitting");
    m_pMonitor->Log("\n");
    return fitOk;
}

int CRivIROFitCylinder::ComputeStartValues(CObjPtCloud& cloud, float* P1, float* P2, float* radius)
{
    const int n = cloud.GetNumPoints();
    const float a = cloud.GetAveragePointDistance();
    // No spacing (fewer than two distinct points): no neighbourhood to fit.
    if (n < 1 || !(a > 0.0f) || !std::isfinite(a))
        return fitFailed;
    if (!cloud.GetCloudGrid(3.0f * a))
        return fitFailed;
    // Seeded with the point count: the same cloud always gets the same draws.
    CORVARandom random(n, n);
    CObjPtCloud sample;
    sample.ReservePoints(normalDraws);
    double S[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};   // xx, xy, xz, yy, yz, zz
    int normals = 0;
    for (int i = 0; i < normalDraws; ++i) {
        const int index = random.Draw();
        float normal[3];
        if (cloud.EstimateNormalAtPoint(index, 10.0f * a, normal) != 0 || !Finite3(normal))
            continue;
        sample.AddPoint(cloud.m_vPoints[static_cast<size_t>(index)]);
        S[0] += normal[0] * normal[0];
        S[1] += normal[0] * normal[1];
        S[2] += normal[0] * normal[2];
        S[3] += normal[1] * normal[1];
        S[4] += normal[1] * normal[2];
        S[5] += normal[2] * normal[2];
        ++normals;
    }
    if (normals < 3)
        return fitFailed;
    sample.ComputeBoundingBox();
    // The axis is the direction most nearly perpendicular to every normal:
    // the left singular vector of the smallest singular value.
    float M[9] = {static_cast<float>(S[0]), static_cast<float>(S[1]), static_cast<float>(S[2]),
                  static_cast<float>(S[1]), static_cast<float>(S[3]), static_cast<float>(S[4]),
                  static_cast<float>(S[2]), static_cast<float>(S[4]), static_cast<float>(S[5])};
    float sigma[3], U[9], vt[1], work[100];
    const int three = 3, one = 1, lwork = 100;
    int info = 0;
    sgesvd_("A", "N", &three, &three, M, &three, sigma, U, &three, vt, &one, work, &lwork, &info, 1, 1);
    if (info != 0)
        return fitFailed;
    const float direction[3] = {U[6], U[7], U[8]};
    if (!Finite3(direction))
        return fitFailed;
    return FitAxisPointByCircle(sample, direction, P1, P2, radius);
}

int CRivIROFitCylinder::FitAxisPointByCircle(const CObjPtCloud& cloud, const float* direction, float* P1, float* P2,
                                             float* radius)
{
    workCloud.Clear();
    if (cloud.m_vPoints.empty())
        return fitFailed;
    const CORVAPt& first = cloud.m_vPoints.front();
    const float start[3] = {first.x, first.y, first.z};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(start, origin, direction, up, R, t, false);
    workCloud.ReservePoints(cloud.GetNumPoints());
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float moved[3];
        m_MathCore.TransformPoint(position, moved, R, t);
        workCloud.AddPoint(CORVAPt::At(moved));
    }
    workCloud.ComputeBoundingBox();
    workCloud.m_fAvgPointDistance = cloud.m_fAvgPointDistance;

    float centre[2];
    float r = radiusFixed ? *radius : -1.0f;
    if (circleFit.FitCircle2D(workCloud, centre, &r) != fitOk)
        return fitFailed;
    const float local[3] = {centre[0], centre[1], 0.0f};
    float axisPoint[3];
    m_MathCore.InverseTransformPoint(local, axisPoint, R, t);
    if (!Finite3(axisPoint))
        return fitFailed;
    if (!radiusFixed)
        *radius = r;
    for (int k = 0; k < 3; ++k) {
        P1[k] = axisPoint[k];
        P2[k] = axisPoint[k] + direction[k];
    }
    return fitOk;
}

void CRivIROFitCylinder::TransformToStartFrame(const CObjPtCloud& points, const float* P1, const float* P2,
                                               CObjPtCloud& model, float* A)
{
    float params[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    AxisToParameters(P1, P2, params);
    float M0[9];
    AxisMatrix(params[2], params[3], M0);
    // Turn about the start axis so that the first point off the axis lies on
    // the positive y axis.
    float h = 0.0f;
    for (const CORVAPt& p : points.m_vPoints) {
        const float d[3] = {p.x - P1[0], p.y - P1[1], p.z - P1[2]};
        float l[3];
        MultiplyTransposed(M0, d, l);
        const float rho2 = l[0] * l[0] + l[1] * l[1];
        if (rho2 >= tolerance) {
            h = ClampedAsin(l[0] / std::sqrt(rho2));
            if (l[1] < 0.0f)
                h = kPi - h;
            break;
        }
    }
    const float ch = std::cos(h), sh = std::sin(h);
    const float Rz[9] = {ch, -sh, 0.0f, sh, ch, 0.0f, 0.0f, 0.0f, 1.0f};
    // A = Rz·M0ᵀ.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            A[3 * i + j] = Rz[3 * i] * M0[3 * j] + Rz[3 * i + 1] * M0[3 * j + 1] + Rz[3 * i + 2] * M0[3 * j + 2];
    model.Clear();
    model.ReservePoints(points.GetNumPoints());
    for (const CORVAPt& p : points.m_vPoints) {
        const float d[3] = {p.x - P1[0], p.y - P1[1], p.z - P1[2]};
        float moved[3];
        Multiply(A, d, moved);
        model.AddPoint(CORVAPt::At(moved));
    }
    model.ComputeBoundingBox();
    model.m_fAvgPointDistance = points.m_fAvgPointDistance;
}

int CRivIROFitCylinder::IterateCylinder(CObjPtCloud& points, float* P1, float* P2, float* radius, float* error)
{
    m_pMonitor->Log("**Start fitting cylinder**\n");
    CObjPtCloud model;
    float A[9];
    TransformToStartFrame(points, P1, P2, model, A);
    const float P1old[3] = {P1[0], P1[1], P1[2]};

    float params[5] = {0.0f, 0.0f, 0.0f, 0.0f, *radius};
    float best[5];
    std::copy(params, params + 5, best);
    float bestError = 0.0f;
    CMultiDiffCheck stop;
    stop.Init(CRivIROFitCircle::stopWindow, CRivIROFitCircle::stopLimit, true);
    const int rows = 3 * model.GetNumPoints();
    CMathFloatMatrix jacobian(rows, 2);
    CMathFloatVector residual(rows);
    CMathFloatVector step(2);
    for (int i = 0; i < maxIterations; ++i) {
        float e = 0.0f;
        if (ComputeResidualsAndJacobian(model, params, jacobian, residual, &e) != fitOk)
            return fitFailed;
        m_pMonitor->LogFormat("%2d: Mittlerer Fehler: %f\n", i, static_cast<double>(e));
        // As in the circle fit, iteration 1 never becomes the best.
        if (i == 0 || (i >= 2 && e < bestError)) {
            std::copy(params, params + 5, best);
            bestError = e;
        }
        if (stop.Check(e) == 0)
            break;
        step.SolveLeastSquares(&jacobian, &residual);
        params[2] += step.data[0];
        params[3] += step.data[1];

        float Q1[3], Q2[3];
        ParametersToAxis(params, Q1, Q2);
        float dir[3] = {Q2[0] - Q1[0], Q2[1] - Q1[1], Q2[2] - Q1[2]};
        const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        if (length == 0.0f || !std::isfinite(length))
            continue;
        for (float& c : dir)
            c /= length;
        float r = params[4];
        if (FitAxisPointByCircle(model, dir, Q1, Q2, &r) != fitOk)
            continue;
        float moved[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        AxisToParameters(Q1, Q2, moved);
        params[0] = moved[0];
        params[1] = moved[1];
        if (!radiusFixed)
            params[4] = r;
    }
    *error = bestError;
    ParametersToWorldAxis(best, A, P1old, P1, P2);
    if (!radiusFixed)
        *radius = best[4];
    m_pMonitor->Log("**End fitting cylinder**\n");
    return fitOk;
}

int CRivIROFitCylinder::ComputeResidualsAndJacobian(const CObjPtCloud& model, const float* params,
                                                    CMathFloatMatrix& jacobian, CMathFloatVector& residual,
                                                    float* error)
{
    const int n = model.GetNumPoints();
    if (jacobian.rows != 3 * n || jacobian.columns != 2)
        jacobian.Resize(3 * n, 2);
    if (residual.length != 3 * n)
        residual = CMathFloatVector(3 * n);
    const double tx = params[0], ty = params[1], r = params[4];
    const double ca = std::cos(static_cast<double>(params[2])), sa = std::sin(static_cast<double>(params[2]));
    const double cb = std::cos(static_cast<double>(params[3])), sb = std::sin(static_cast<double>(params[3]));
    // The columns of M = Rx(alpha)·Ry(beta).
    const double m0[3] = {cb, sa * sb, ca * sb};
    const double m1[3] = {0.0, ca, -sa};
    const double m2[3] = {-sb, sa * cb, ca * cb};
    const size_t rows = static_cast<size_t>(3 * n);
    float* colA = jacobian.data;
    float* colB = colA + rows;
    int usable = 0;
    double squares = 0.0;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const CORVAPt& p = model.m_vPoints[i];
        const double qx = m0[0] * p.x + m0[1] * p.y + m0[2] * p.z;
        const double qy = m1[0] * p.x + m1[1] * p.y + m1[2] * p.z;
        const double qz = m2[0] * p.x + m2[1] * p.y + m2[2] * p.z;
        const double u = qx + tx, v = qy + ty;
        const double rho = std::sqrt(u * u + v * v);
        const size_t row = 3 * i;
        if (rho < 0.001 * r || rho == 0.0) {
            for (size_t k = 0; k < 3; ++k)
                residual.data[row + k] = colA[row + k] = colB[row + k] = 0.0f;
            continue;
        }
        ++usable;
        // residual = f·(u·m0 + v·m1), f = 1 - r/rho: the point minus its
        // nearest cylinder point. Its derivatives by the angles use
        // dm0/da = sb·m1, dm1/da = -(cb·m2 + sb·m0), dm0/db = m2, dm1/db = 0.
        const double f = 1.0 - r / rho;
        const double w[3] = {u * m0[0] + v * m1[0], u * m0[1] + v * m1[1], u * m0[2] + v * m1[2]};
        const double duA = sb * qy, dvA = -(cb * qz + sb * qx);
        const double duB = qz;
        const double dfA = r * (u * duA + v * dvA) / (rho * rho * rho);
        const double dfB = r * (u * duB) / (rho * rho * rho);
        for (size_t k = 0; k < 3; ++k) {
            const double e = f * w[k];
            residual.data[row + k] = static_cast<float>(e);
            squares += e * e;
            const double dm1A = -(cb * m2[k] + sb * m0[k]);
            const double dA = dfA * w[k] + f * (duA * m0[k] + u * sb * m1[k] + dvA * m1[k] + v * dm1A);
            const double dB = dfB * w[k] + f * (duB * m0[k] + u * m2[k]);
            // Negated, so that the least-squares step is added.
            colA[row + k] = static_cast<float>(-dA);
            colB[row + k] = static_cast<float>(-dB);
        }
    }
    if (usable < minUsable)
        return fitFailed;
    *error = static_cast<float>(std::sqrt(squares / usable));
    return fitOk;
}

void CRivIROFitCylinder::ParametersToAxis(const float* params, float* P1, float* P2) const
{
    float M[9];
    AxisMatrix(params[2], params[3], M);
    const float a[3] = {-params[0], -params[1], 0.0f};
    const float b[3] = {-params[0], -params[1], 1.0f};
    Multiply(M, a, P1);
    Multiply(M, b, P2);
}

void CRivIROFitCylinder::AxisToParameters(const float* P1, const float* P2, float* params) const
{
    const float d[3] = {P2[0] - P1[0], P2[1] - P1[1], P2[2] - P1[2]};
    const float s = std::sqrt(d[1] * d[1] + d[2] * d[2]);
    float alpha = s < tolerance ? 0.0f : ClampedAsin(d[1] / s);
    if (d[2] < 0.0f)
        alpha = kPi - alpha;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A point axis has no direction: it keeps beta 0.
    const float x = length > 0.0f ? d[0] / length : 0.0f;
    float beta = -ClampedAsin(x);
    if (d[2] * std::cos(alpha) + d[1] * std::sin(alpha) < 0.0f)
        beta = ClampedAsin(x) + kPi;
    float M[9], q[3];
    AxisMatrix(alpha, beta, M);
    MultiplyTransposed(M, P1, q);
    params[0] = -q[0];
    params[1] = -q[1];
    params[2] = alpha;
    params[3] = beta;
}

void CRivIROFitCylinder::ParametersToWorldAxis(const float* params, const float* A, const float* P1old, float* P1,
                                               float* P2) const
{
    float Q1[3], Q2[3], w1[3], w2[3];
    ParametersToAxis(params, Q1, Q2);
    MultiplyTransposed(A, Q1, w1);
    MultiplyTransposed(A, Q2, w2);
    for (int k = 0; k < 3; ++k) {
        P1[k] = P1old[k] + w1[k];
        P2[k] = P1old[k] + w2[k];
    }
}

int CRivIROFitCylinder::ComputeExtent(const CObjPtCloud& cloud, float* P1, float* P2) const
{
    const float d[3] = {P2[0] - P1[0], P2[1] - P1[1], P2[2] - P1[2]};
    const float length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (length2 < tolerance || cloud.m_vPoints.empty())
        return fitFailed;
    const float length = std::sqrt(length2);
    const float unit[3] = {d[0] / length, d[1] / length, d[2] / length};
    const float L0[3] = {P1[0], P1[1], P1[2]};
    float lowest = 0.0f, highest = 0.0f, low[3] = {}, high[3] = {};
    bool first = true;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float t, foot[3];
        m_MathCore.ProjectPointOnLine(position, L0, unit, &t, foot);
        if (first || t < lowest) {
            lowest = t;
            std::copy(foot, foot + 3, low);
        }
        if (first || t > highest) {
            highest = t;
            std::copy(foot, foot + 3, high);
        }
        first = false;
    }
    std::copy(low, low + 3, P1);
    std::copy(high, high + 3, P2);
    return fitOk;
}
