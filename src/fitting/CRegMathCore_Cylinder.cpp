// Cylinder of a cloud: Gauss-Newton on radius, axis point and axis direction
// with geometric (point-to-surface vector) residuals.
#include <cmath>
#include <vector>

#include "core/CMathMatrix.h"
#include "fitting/CRegMathCore.h"
#include "objects/CObjPointCloud.h"

namespace {

// Residual q - M of one point (M its nearest point on the cylinder surface)
// and, when J is given, the 3 × 7 derivative of M (row major) with respect
// to (ρ, p0, a).
void CylinderPoint(const double q[3], const double prm[7], double res[3], double* J)
{
    const double rho = prm[0];
    const double* p0 = prm + 1;
    const double* a = prm + 4;
    const double u[3] = {q[0] - p0[0], q[1] - p0[1], q[2] - p0[2]};
    const double L = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const double s = u[0] * a[0] + u[1] * a[1] + u[2] * a[2];
    const double t = L > 0.0 ? s / L : 0.0;
    const double w[3] = {u[0] - t * a[0], u[1] - t * a[1], u[2] - t * a[2]};
    const double delta = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (delta == 0.0 || L == 0.0) {
        // On the axis: no defined direction, no contribution.
        for (int k = 0; k < 3; ++k)
            res[k] = 0.0;
        if (J)
            for (int k = 0; k < 21; ++k)
                J[k] = 0.0;
        return;
    }
    const double e[3] = {w[0] / delta, w[1] / delta, w[2] / delta};
    for (int k = 0; k < 3; ++k)
        res[k] = (delta - rho) * e[k];
    if (!J)
        return;
    // P = I - ρ/δ (I - e eᵀ); dM/dp0 = P (I - a aᵀ/L);
    // dM/da = P ((a uᵀ + s I)/L - 2 s a aᵀ / L²).
    const double f = rho / delta;
    double P[3][3], Dp[3][3], Da[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double id = i == j ? 1.0 : 0.0;
            P[i][j] = id - f * (id - e[i] * e[j]);
            Dp[i][j] = id - a[i] * a[j] / L;
            Da[i][j] = (a[i] * u[j] + s * id) / L - 2.0 * s * a[i] * a[j] / (L * L);
        }
    for (int i = 0; i < 3; ++i) {
        double* row = J + 7 * i;
        row[0] = e[i];
        for (int j = 0; j < 3; ++j) {
            double sp = 0.0, sa = 0.0;
            for (int k = 0; k < 3; ++k) {
                sp += P[i][k] * Dp[k][j];
                sa += P[i][k] * Da[k][j];
            }
            row[1 + j] = sp;
            row[4 + j] = sa;
        }
    }
}

}   // namespace

void CRegMathCore::CylinderResiduals(int n, const double* points, const double params[7], double* r) const
{
    for (int i = 0; i < n; ++i)
        CylinderPoint(points + 3 * i, params, r + 3 * i, nullptr);
}

void CRegMathCore::CylinderJacobian(int n, const double* points, const double params[7], double* J) const
{
    double res[3];
    for (int i = 0; i < n; ++i)
        CylinderPoint(points + 3 * i, params, res, J + 21 * i);
}

int CRegMathCore::IterateCylinder(const CMathMatrix& X, double& radius, double axisPoint[3], double axisDir[3]) const
{
    const int n = X.rows;
    double prm[7] = {radius, axisPoint[0], axisPoint[1], axisPoint[2], axisDir[0], axisDir[1], axisDir[2]};
    if (Normalize(prm + 4) < 1e-12 || n < 1)
        return kFitBadInput;

    double N[7][7], g[7], delta[7];
    double* rows[7];
    for (int i = 0; i < 7; ++i)
        rows[i] = N[i];
    for (int step = 0; step < 20; ++step) {
        for (int i = 0; i < 7; ++i) {
            g[i] = 0.0;
            for (int j = 0; j < 7; ++j)
                N[i][j] = 0.0;
        }
        // JᵀJ and Jᵀr summed point by point (no 3n × 7 array).
        for (int i = 0; i < n; ++i) {
            const double q[3] = {X.data[i], X.data[i + n], X.data[i + 2 * n]};
            double res[3], J[21];
            CylinderPoint(q, prm, res, J);
            for (int k = 0; k < 3; ++k) {
                const double* row = J + 7 * k;
                for (int a = 0; a < 7; ++a) {
                    g[a] += row[a] * res[k];
                    for (int b = a; b < 7; ++b)
                        N[a][b] += row[a] * row[b];
                }
            }
        }
        for (int a = 0; a < 7; ++a)
            for (int b = 0; b < a; ++b)
                N[a][b] = N[b][a];
        if (SolveGMRES(7, rows, g, delta) != 0)
            return kFitNoSolution;
        double d2 = 0.0;
        for (int k = 0; k < 7; ++k) {
            prm[k] += delta[k];
            d2 += delta[k] * delta[k];
        }
        // The model does not depend on the direction's length: keep it unit.
        if (Normalize(prm + 4) < 1e-12)
            return kFitNoSolution;
        if (d2 <= 1e-8)
            break;
    }
    for (double v : prm)
        if (!std::isfinite(v))
            return kFitNoSolution;
    radius = std::fabs(prm[0]);
    for (int k = 0; k < 3; ++k) {
        axisPoint[k] = prm[1 + k];
        axisDir[k] = prm[4 + k];
    }
    return kFitOk;
}

int CRegMathCore::FitCylinderToPoints(const CObjPointCloud& cloud, double start[3], double direction[3], float& radius,
                                      float& length) const
{
    const int n = cloud.GetNumPoints();
    if (n < 5)
        return kFitBadInput;
    double c[3] = {0.0, 0.0, 0.0};
    double d[3] = {0.0, 0.0, 0.0};
    FitLineToPoints(cloud, c, d);
    if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0)
        return kFitBadInput;

    const CMathMatrix X(cloud);
    // Start radius: the mean distance of the points from the start axis.
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double q[3] = {X.data[i], X.data[i + n], X.data[i + 2 * n]};
        const double u[3] = {q[0] - c[0], q[1] - c[1], q[2] - c[2]};
        const double t = DotProduct(u, d);
        const double w[3] = {u[0] - t * d[0], u[1] - t * d[1], u[2] - t * d[2]};
        sum += std::sqrt(DotProduct(w, w));
    }
    double rho = sum / n;
    if (IterateCylinder(X, rho, c, d) != kFitOk)
        return kFitNoSolution;

    double tMin = 0.0, tMax = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u[3] = {X.data[i] - c[0], X.data[i + n] - c[1], X.data[i + 2 * n] - c[2]};
        const double t = DotProduct(u, d);
        if (i == 0 || t < tMin)
            tMin = t;
        if (i == 0 || t > tMax)
            tMax = t;
    }
    for (int k = 0; k < 3; ++k) {
        start[k] = c[k] + tMin * d[k];
        direction[k] = d[k];
    }
    radius = static_cast<float>(rho);
    length = static_cast<float>(tMax - tMin);
    return kFitOk;
}
