#include "core/CFitMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/CCalcFitPlane.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAPoint.h"

namespace {

int PointCount(const CMathFloatVector* coords) { return coords ? std::max(coords->length, 0) / 2 : 0; }

}   // namespace

int CFitMath::GetRotationToZ(const float* direction, float* R) const
{
    const double x = direction[0], y = direction[1], z = direction[2];
    const double L = std::sqrt(x * x + y * y + z * z);
    if (!std::isfinite(L))
        return 1;
    if (L < 1e-4)
        return 0;
    const double cz = z / L;
    if (std::fabs(cz - 1.0) < 1e-4) {
        const float I[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        std::copy(I, I + 9, R);
        return 0;
    }
    if (std::fabs(cz + 1.0) < 1e-4) {
        // Half turn about X.
        const float H[9] = {1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f};
        std::copy(H, H + 9, R);
        return 0;
    }
    const double theta = std::acos(std::clamp(cz, -1.0, 1.0));
    // direction × Z, normalised: the axis about which the direction turns onto +Z.
    double ax = y / L, ay = -x / L;
    const double A = std::sqrt(ax * ax + ay * ay);
    if (A <= 1e-7)
        return 1;
    ax /= A;
    ay /= A;
    const double az = 0.0;
    const double c = std::cos(theta), s = std::sin(theta), C = 1.0 - c;
    // Rodrigues rotation about (ax, ay, az) by theta.
    R[0] = static_cast<float>(C * ax * ax + c);
    R[1] = static_cast<float>(C * ax * ay - s * az);
    R[2] = static_cast<float>(C * ax * az + s * ay);
    R[3] = static_cast<float>(C * ax * ay + s * az);
    R[4] = static_cast<float>(C * ay * ay + c);
    R[5] = static_cast<float>(C * ay * az - s * ax);
    R[6] = static_cast<float>(C * ax * az - s * ay);
    R[7] = static_cast<float>(C * ay * az + s * ax);
    R[8] = static_cast<float>(C * az * az + c);
    return 0;
}

int CFitMath::GetPlaneCoordinates(const std::vector<CORVAPoint*>& points, CMathFloatVector* coords, float* normal,
                                  float* centre) const
{
    CCalcFitPlane fit;
    float c[3], n[3] = {0.0f, 0.0f, 1.0f};
    if (fit.FitPlaneToObjPointCloud(points, c, n) != 0)
        return -1;
    std::copy(c, c + 3, centre);
    std::copy(n, n + 3, normal);
    GetPlaneCoordinatesInFrame(points, n, c, coords);
    return 0;
}

void CFitMath::GetPlaneCoordinatesInFrame(const std::vector<CORVAPoint*>& points, const float* normal,
                                          const float* centre, CMathFloatVector* coords) const
{
    // A normal without a rotation leaves the identity: the frame is then the
    // world's XY.
    float R[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    GetRotationToZ(normal, R);
    const int n = std::min(static_cast<int>(points.size()), PointCount(coords));
    float* out = coords ? coords->data : nullptr;
    for (int i = 0; i < n; ++i) {
        const CORVAPoint* p = points[i];
        const float dx = p->x - centre[0], dy = p->y - centre[1], dz = p->z - centre[2];
        out[2 * i] = R[0] * dx + R[1] * dy + R[2] * dz;
        out[2 * i + 1] = R[3] * dx + R[4] * dy + R[5] * dz;
    }
}

void CFitMath::PlaneToSpace(const float* normal, const float* centre, float x, float y, float* point) const
{
    float R[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    GetRotationToZ(normal, R);
    for (int k = 0; k < 3; ++k)
        point[k] = centre[k] + x * R[k] + y * R[3 + k];
}

void CFitMath::ProjectPointOnLine(const float* p, const float* a, const float* b, float* t, float* foot,
                                  float* squaredDistance) const
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    float s = 0.0f;
    if (uu > 0.0f)
        s = LineParameter(p, a, u, uu);
    const float f[3] = {a[0] + s * u[0], a[1] + s * u[1], a[2] + s * u[2]};
    const float dx = p[0] - f[0], dy = p[1] - f[1], dz = p[2] - f[2];
    *t = s;
    foot[0] = f[0];
    foot[1] = f[1];
    foot[2] = f[2];
    *squaredDistance = dx * dx + dy * dy + dz * dz;
}

void CFitMath::GetRotation2D(float angle, float* m) const
{
    const float c = std::cos(angle), s = std::sin(angle);
    m[0] = c;
    m[1] = -s;
    m[2] = s;
    m[3] = c;
}

void CFitMath::Rotate2D(const float* m, float* x, float* y) const
{
    const float u = m[0] * *x + m[1] * *y;
    const float v = m[2] * *x + m[3] * *y;
    *x = u;
    *y = v;
}

void CFitMath::Rotate2DInverse(const float* m, float* x, float* y) const
{
    const float u = m[0] * *x + m[2] * *y;
    const float v = m[1] * *x + m[3] * *y;
    *x = u;
    *y = v;
}

void CFitMath::CopyPointsEvenly(const std::vector<CORVAPoint*>& source, int k,
                                const std::function<void(float, float, float)>& addNewPoint) const
{
    const int n = static_cast<int>(source.size());
    if (k < n - 1) {
        for (int i = 0; i < k; ++i) {
            // The product in 64 bits (it passes 2^31 for large clouds), the
            // quotient in float as the index rule has it.
            const float q = static_cast<float>(static_cast<int64_t>(i) * (n - 1)) / static_cast<float>(k);
            const int index = std::min(static_cast<int>(q), n - 1);
            const CORVAPoint* p = source[index];
            addNewPoint(p->x, p->y, p->z);
        }
    } else {
        for (const CORVAPoint* p : source)
            addNewPoint(p->x, p->y, p->z);
    }
}

void CFitMath::GetCentroidAndRadius2D(const CMathFloatVector* coords, float* mean, float* radius) const
{
    const int n = PointCount(coords);
    float sx = 0.0f, sy = 0.0f;
    for (int i = 0; i < n; ++i) {
        sx += coords->data[2 * i];
        sy += coords->data[2 * i + 1];
    }
    const float count = static_cast<float>(std::max(n, 1));
    const float mx = sx / count, my = sy / count;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float dx = coords->data[2 * i] - mx, dy = coords->data[2 * i + 1] - my;
        sum += dx * dx + dy * dy;
    }
    mean[0] = mx;
    mean[1] = my;
    *radius = std::sqrt(sum / count);
}

float CFitMath::GetMeanLength2D(const CMathFloatVector* coords) const
{
    const int n = PointCount(coords);
    if (n <= 0)
        return -1.0f;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float x = coords->data[2 * i], y = coords->data[2 * i + 1];
        sum += std::sqrt(x * x + y * y);
    }
    return sum / static_cast<float>(n);
}
