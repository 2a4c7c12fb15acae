#pragma once
// Sampled surfaces for the region-growing detector tests: cylinder mantles,
// plane patches and sphere caps on regular grids with uniform noise along
// the surface normal (fixed-seed, see FitSamples.h). Every point carries the
// "scanner" normal ScannerNormal, which the detectors must leave alone.

#include <cmath>
#include <cstdint>

#include "FitSamples.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

namespace orvena::test {

constexpr float ScannerNormal[3] = {0.6f, 0.8f, 0.0f};

inline void AddScannedPoint(CObjPtCloud& cloud, const double* p)
{
    CORVAPt q;
    q.x = static_cast<float>(p[0]);
    q.y = static_cast<float>(p[1]);
    q.z = static_cast<float>(p[2]);
    q.nx = ScannerNormal[0];
    q.ny = ScannerNormal[1];
    q.nz = ScannerNormal[2];
    q.tag = 77;
    cloud.AddPoint(q);
}

// Mantle of the cylinder from `base` along the unit `axis`, angles from 0 to
// `sweep` radians, about `spacing` apart both ways.
inline void AddCylinderMantle(CObjPtCloud& cloud, const double* base, const double* axis, double radius, double height,
                              double spacing, double noise, uint32_t seed, double sweep = 2.0 * M_PI)
{
    double u[3], v[3];
    PlaneAxes(axis, u, v);
    UniformNoise rng(seed);
    const int around = static_cast<int>(std::lround(sweep * radius / spacing));
    const int rows = static_cast<int>(std::lround(height / spacing)) + 1;
    const bool closed = sweep >= 2.0 * M_PI - 1e-9;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < around + (closed ? 0 : 1); ++j) {
            const double t = sweep * j / around, h = i * spacing;
            const double r = radius + rng.Symmetric(noise);
            double p[3];
            for (int a = 0; a < 3; ++a)
                p[a] = base[a] + h * axis[a] + r * (std::cos(t) * u[a] + std::sin(t) * v[a]);
            AddScannedPoint(cloud, p);
        }
}

// Patch origin + i·spacing·u + j·spacing·v (i < nu, j < nv), u and v unit and
// perpendicular, noise along u × v.
inline void AddPlanePatch(CObjPtCloud& cloud, const double* origin, const double* u, const double* v, int nu, int nv,
                          double spacing, double noise, uint32_t seed)
{
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    UniformNoise rng(seed);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double e = rng.Symmetric(noise);
            double p[3];
            for (int a = 0; a < 3; ++a)
                p[a] = origin[a] + i * spacing * u[a] + j * spacing * v[a] + e * n[a];
            AddScannedPoint(cloud, p);
        }
}

// Cap of the sphere around the unit `axis` up to `capAngle` radians from it,
// in rings about `spacing` apart (the pole first).
inline void AddSphereCap(CObjPtCloud& cloud, const double* centre, double radius, const double* axis, double capAngle,
                         double spacing, double noise, uint32_t seed)
{
    double u[3], v[3];
    PlaneAxes(axis, u, v);
    UniformNoise rng(seed);
    const int rings = static_cast<int>(std::lround(capAngle * radius / spacing));
    for (int i = 0; i <= rings; ++i) {
        const double polar = capAngle * i / std::max(rings, 1);
        const int count = std::max(1, static_cast<int>(std::lround(2.0 * M_PI * radius * std::sin(polar) / spacing)));
        for (int j = 0; j < count; ++j) {
            const double t = 2.0 * M_PI * j / count;
            const double r = radius + rng.Symmetric(noise);
            double p[3];
            for (int a = 0; a < 3; ++a)
                p[a] = centre[a] +
                       r * (std::cos(polar) * axis[a] + std::sin(polar) * (std::cos(t) * u[a] + std::sin(t) * v[a]));
            AddScannedPoint(cloud, p);
        }
    }
}

// Index of the cloud point nearest to p.
inline int NearestIndex(const CObjPtCloud& cloud, const double* p)
{
    int best = 0;
    double bestD = 1e300;
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CORVAPt& q = cloud.m_vPoints[static_cast<size_t>(i)];
        const double d = (q.x - p[0]) * (q.x - p[0]) + (q.y - p[1]) * (q.y - p[1]) + (q.z - p[2]) * (q.z - p[2]);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// Angle in degrees between two lines (directions of either sign).
inline double LineAngleDegrees(const double* a, const float* b)
{
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
    const double c = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
    return std::acos(std::min(1.0, c)) * 180.0 / M_PI;
}

// Distance of p from the line through a along the direction b - a.
inline double DistanceFromAxis(const float* a, const float* b, const double* p)
{
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double e[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double c[3] = {e[1] * d[2] - e[2] * d[1], e[2] * d[0] - e[0] * d[2], e[0] * d[1] - e[1] * d[0]};
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / l;
}

// A block 11 x 6 mm with its top face at z = 0, two holes of radius 1 drilled
// 2.9 mm deep and a spherical cap of radius 2 rising 1 mm above the top; about
// 0.1 mm between points, 0.003 mm of noise, scanner normals.
struct DrilledBlock {
    const double holes[2][2] = {{2.5, 3.0}, {5.5, 3.0}};
    const double capCentre[3] = {8.5, 3.0, -1.0};
    const double capRadius = 2.0;
    CObjPtCloud cloud;

    DrilledBlock()
    {
        UniformNoise rng(31);
        for (int i = 0; i <= 110; ++i)
            for (int j = 0; j <= 60; ++j) {
                const double x = 0.1 * i, y = 0.1 * j;
                bool out = false;
                for (const auto& h : holes)
                    out = out || std::hypot(x - h[0], y - h[1]) < 1.05;
                out = out || std::hypot(x - capCentre[0], y - capCentre[1]) < std::sqrt(3.0);
                if (!out) {
                    const double p[3] = {x, y, rng.Symmetric(0.003)};
                    AddScannedPoint(cloud, p);
                }
            }
        const double down[3] = {0, 0, 1};
        for (int k = 0; k < 2; ++k) {
            const double base[3] = {holes[k][0], holes[k][1], -3.0};
            AddCylinderMantle(cloud, base, down, 1.0, 2.9, 0.1, 0.003, 40 + k);
        }
        const double up[3] = {0, 0, 1};
        AddSphereCap(cloud, capCentre, capRadius, up, std::acos(0.5), 0.1, 0.003, 50);
        cloud.ComputeBoundingBox();
        cloud.m_fAvgPointDistance = -1.0f;
    }
};

}   // namespace orvena::test
