#include "scanners/velkor/CRivIROFitCircle.h"

#include <cmath>
#include <memory>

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

bool Finite(float v) { return std::isfinite(v); }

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

int CRivIROFitCircle::FitCircle2D(const CObjPtCloud& planar, float* centre, float* radius)
{
    radiusFixed = *radius >= 0.0f ? 1 : 0;
    float c[2], r = *radius;
    if (ComputeStartValues(planar, c, &r) != fitOk || IterateCircle(planar, c, &r) != fitOk)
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
    const size_t n = planar.m_vPoints.size();
    if (n < 3)
        return fitFailed;
    // Sums in double: a float sum of 10^5 squared offsets loses the digits the
    // centre is made of.
    double mx = 0.0, my = 0.0;
    for (const CORVAPt& p : planar.m_vPoints) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double suu = 0.0, suv = 0.0, svv = 0.0, f = 0.0, g = 0.0, T = 0.0;
    for (const CORVAPt& p : planar.m_vPoints) {
        const double u = p.x - mx, v = p.y - my;
        const double q = u * u + v * v;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        f += q * u;
        g += q * v;
        T += q;
    }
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
    if (logging)
        m_pMonitor->Log("\n**Start fitting circle**\n");
    const int n = planar.GetNumPoints();
    const int columns = radiusFixed ? 2 : 3;
    float params[3] = {centre[0], centre[1], *radius};
    float best[3] = {params[0], params[1], params[2]};
    float bestError = 0.0f;
    CMultiDiffCheck stop;
    stop.Init(stopWindow, stopLimit, logging != 0);
    CMathFloatMatrix jacobian(2 * n, columns);
    CMathFloatVector residual(2 * n);
    CMathFloatVector step(columns);
    for (int i = 0; i < maxIterations; ++i) {
        float e = 0.0f;
        if (ComputeResidualsAndJacobian(planar, params, *radius, jacobian, residual, &e) != fitOk)
            return fitFailed;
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
        step.SolveLeastSquares(&jacobian, &residual);
        for (int k = 0; k < columns; ++k)
            params[k] += step.data[k];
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

int CRivIROFitCircle::ComputeResidualsAndJacobian(const CObjPtCloud& planar, const float* params, float radius,
                                                  CMathFloatMatrix& jacobian, CMathFloatVector& residual, float* error)
{
    const int n = planar.GetNumPoints();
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
        const CORVAPt& p = planar.m_vPoints[static_cast<size_t>(i)];
        const double dx = p.x - cx, dy = p.y - cy;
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
