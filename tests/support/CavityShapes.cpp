#include "support/CavityShapes.h"

#include <algorithm>
#include <cmath>

namespace orvena::test {

namespace {

constexpr float Pi = 3.14159265358979f;

// The point of the level set OutlineDistance = level on the ray from the
// origin at `angle`.
void LevelPointAt(float angle, float level, float& x, float& y)
{
    const float c = std::cos(angle), s = std::sin(angle);
    float lo = 0.0f, hi = 10.0f;
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (CavityShape::OutlineDistance(mid * c, mid * s) < level)
            lo = mid;
        else
            hi = mid;
    }
    x = 0.5f * (lo + hi) * c;
    y = 0.5f * (lo + hi) * s;
}

std::vector<CORVAPt> LevelLoop(const CavityShape& shape, float level, float step, bool onTop)
{
    const float perimeter = 2.0f * (2.0f * (CavityShape::HalfX - CavityShape::CornerRadius) +
                                    2.0f * (CavityShape::HalfY - CavityShape::CornerRadius)) +
                            2.0f * Pi * CavityShape::CornerRadius;
    const int n = std::max(8, static_cast<int>(std::ceil(perimeter / step)));
    std::vector<CORVAPt> loop;
    loop.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPt p;
        LevelPointAt(2.0f * Pi * static_cast<float>(i) / static_cast<float>(n), level, p.x, p.y);
        p.z = onTop ? shape.TopHeight(p.x, p.y) : -CavityShape::Depth;
        shape.Tilt(p.x, p.y, p.z);
        loop.push_back(p);
    }
    return loop;
}

void SurfaceNormal(const CavityShape& shape, float x, float y, float& nx, float& ny, float& nz)
{
    const float e = 1e-3f;
    const float hx = (shape.Height(x + e, y) - shape.Height(x - e, y)) / (2.0f * e);
    const float hy = (shape.Height(x, y + e) - shape.Height(x, y - e)) / (2.0f * e);
    const float length = std::sqrt(hx * hx + hy * hy + 1.0f);
    nx = -hx / length;
    ny = -hy / length;
    nz = 1.0f / length;
    shape.TiltDirection(nx, ny, nz);
}

}   // namespace

float CavityShape::OutlineDistance(float x, float y)
{
    const float qx = std::fabs(x) - (HalfX - CornerRadius);
    const float qy = std::fabs(y) - (HalfY - CornerRadius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - CornerRadius;
}

float CavityShape::TopHeight(float x, float y) const
{
    if (dipDepth == 0.0f)
        return 0.0f;
    float cx = 0.0f, cy = 0.0f;
    LevelPointAt(dipAngle, 0.0f, cx, cy);
    const float r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (dipWidth * dipWidth);
    return -dipDepth * std::exp(-r2);
}

float CavityShape::Height(float x, float y) const
{
    const float top = TopHeight(x, y);
    const float d = OutlineDistance(x, y);
    if (d >= 0.0f)
        return top;
    if (d <= -WallWidth)
        return -Depth;
    const float u = 1.0f + d / WallWidth;
    return -Depth + (top + Depth) * u * u;
}

void CavityShape::Tilt(float& x, float& y, float& z) const
{
    (void)x;
    if (tiltDegrees == 0.0f)
        return;
    const float a = tiltDegrees * Pi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float ny = c * y - s * z;
    const float nz = s * y + c * z;
    y = ny;
    z = nz;
}

void CavityShape::TiltDirection(float& x, float& y, float& z) const { Tilt(x, y, z); }

std::vector<CORVAPt> CavityShape::Rim(float step) const { return LevelLoop(*this, 0.0f, step, true); }

std::vector<CORVAPt> CavityShape::FloorBorder(float step) const { return LevelLoop(*this, -WallWidth, step, false); }

float CavityShape::MaxDistanceToLoop(const std::vector<CORVAPt>& points, const std::vector<CORVAPt>& loop)
{
    float worst = 0.0f;
    const size_t n = loop.size();
    for (const CORVAPt& p : points) {
        float best = 1e30f;
        for (size_t i = 0; i < n; ++i) {
            const CORVAPt& a = loop[i];
            const CORVAPt& b = loop[(i + 1) % n];
            const float ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
            const float len2 = ex * ex + ey * ey + ez * ez;
            float t = len2 > 0.0f ? ((p.x - a.x) * ex + (p.y - a.y) * ey + (p.z - a.z) * ez) / len2 : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const float dx = a.x + t * ex - p.x, dy = a.y + t * ey - p.y, dz = a.z + t * ez - p.z;
            best = std::min(best, dx * dx + dy * dy + dz * dz);
        }
        worst = std::max(worst, std::sqrt(best));
    }
    return worst;
}

CObjTriMesh MakeCavityMesh(const CavityShape& shape, float step)
{
    const CObjPtCloud cloud = MakeCavityCloud(shape, step);
    CObjTriMesh mesh;
    mesh.m_vPoints = cloud.m_vPoints;
    const int nx = static_cast<int>(std::floor(2.0f * CavityShape::BlockHalfX / step - 0.37f)) + 1;
    const int ny = static_cast<int>(std::floor(2.0f * CavityShape::BlockHalfY / step - 0.21f)) + 1;
    const auto at = [ny](int i, int j) { return i * ny + j; };
    for (int i = 0; i + 1 < nx; ++i)
        for (int j = 0; j + 1 < ny; ++j) {
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjPtCloud MakeCavityCloud(const CavityShape& shape, float step)
{
    CObjPtCloud cloud;
    const int nx = static_cast<int>(std::floor(2.0f * CavityShape::BlockHalfX / step - 0.37f)) + 1;
    const int ny = static_cast<int>(std::floor(2.0f * CavityShape::BlockHalfY / step - 0.21f)) + 1;
    cloud.m_vPoints.reserve(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    for (int i = 0; i < nx; ++i) {
        const float x = -CavityShape::BlockHalfX + (static_cast<float>(i) + 0.37f) * step;
        for (int j = 0; j < ny; ++j) {
            const float y = -CavityShape::BlockHalfY + (static_cast<float>(j) + 0.21f) * step;
            CORVAPt p;
            p.x = x;
            p.y = y;
            p.z = shape.Height(x, y);
            SurfaceNormal(shape, x, y, p.nx, p.ny, p.nz);
            shape.Tilt(p.x, p.y, p.z);
            cloud.m_vPoints.push_back(p);
        }
    }
    cloud.m_bHasNormals = true;
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace orvena::test
