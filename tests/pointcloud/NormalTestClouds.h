#pragma once
// Clouds for the normal estimation and orientation tests: evenly spread
// points on a sphere and on a square lattice, with known normals.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "support/PointSets.h"

namespace orvena::test {

// n points on the sphere of the radius about the centre (Fibonacci spiral),
// normals radial: outward, or inward with `inward`.
inline CObjPtCloud FibonacciSphere(int n, float radius, const float* centre, bool inward = false)
{
    CObjPtCloud cloud;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - (2.0 * i + 1.0) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double phi = golden * i;
        const float u[3] = {static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)),
                            static_cast<float>(z)};
        const float s = inward ? -1.0f : 1.0f;
        cloud.AddPoint(MakePt(centre[0] + radius * u[0], centre[1] + radius * u[1], centre[2] + radius * u[2], s * u[0],
                              s * u[1], s * u[2]));
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// side x side points with spacing 1 in z = 0 from the origin, normals +z.
inline CObjPtCloud Lattice(int side)
{
    CObjPtCloud cloud;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            cloud.AddPoint(MakePt(static_cast<float>(i), static_cast<float>(j), 0.0f, 0.0f, 0.0f, 1.0f));
    cloud.ComputeBoundingBox();
    return cloud;
}

// Negates the normals of the points for which flip(i) holds.
template <class Flip>
void FlipNormalsWhere(CObjPtCloud& cloud, Flip&& flip)
{
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
        if (flip(i)) {
            CORVAPt& p = cloud.m_vPoints[i];
            p.nx = -p.nx;
            p.ny = -p.ny;
            p.nz = -p.nz;
        }
}

// The points as given, bounding box computed.
inline CObjPtCloud CloudWithNormals(const std::vector<CORVAPt>& points)
{
    CObjPtCloud cloud;
    for (const CORVAPt& p : points)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    return cloud;
}

// nx, ny, nz of every point, in order.
inline std::vector<float> Normals(const CObjPtCloud& cloud)
{
    std::vector<float> out;
    for (const CORVAPt& p : cloud.m_vPoints)
        out.insert(out.end(), {p.nx, p.ny, p.nz});
    return out;
}

inline float RadialDot(const CORVAPt& p, const float* centre)
{
    return (p.x - centre[0]) * p.nx + (p.y - centre[1]) * p.ny + (p.z - centre[2]) * p.nz;
}

}   // namespace orvena::test
