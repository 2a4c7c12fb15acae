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

}   // namespace orvena::test
