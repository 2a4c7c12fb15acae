#pragma once
// Noisy samples of known circles and spheres for the fit tests. Noise is
// uniform in [-noise, +noise] from a fixed-seed Mersenne twister (whose output
// sequence is fixed by the C++ standard), so the clouds are the same on every
// machine.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

namespace orvena::test {

class UniformNoise {
public:
    explicit UniformNoise(uint32_t seed) : m_rng(seed) {}
    // Uniform in [0, 1).
    double Unit() { return (static_cast<double>(m_rng()) + 0.5) / 4294967296.0; }
    double Symmetric(double amplitude) { return amplitude * (2.0 * Unit() - 1.0); }

private:
    std::mt19937 m_rng;
};

inline void AddPoint(CObjPtCloud& cloud, double x, double y, double z)
{
    CORVAPt p;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    p.z = static_cast<float>(z);
    cloud.AddPoint(p);
}

// Two unit vectors perpendicular to the unit normal n and to each other.
inline void PlaneAxes(const double* n, double* u, double* v)
{
    const double a[3] = {std::fabs(n[0]) < 0.9 ? 1.0 : 0.0, std::fabs(n[0]) < 0.9 ? 0.0 : 1.0, 0.0};
    u[0] = a[1] * n[2] - a[2] * n[1];
    u[1] = a[2] * n[0] - a[0] * n[2];
    u[2] = a[0] * n[1] - a[1] * n[0];
    const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int k = 0; k < 3; ++k)
        u[k] /= l;
    v[0] = n[1] * u[2] - n[2] * u[1];
    v[1] = n[2] * u[0] - n[0] * u[2];
    v[2] = n[0] * u[1] - n[1] * u[0];
}

inline void Normalise(double* n)
{
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k)
        n[k] /= l;
}

// `count` points of the arc from angle `from` to `to` (radians, evenly
// spaced) of the circle with the given centre, unit normal and radius; radial
// and out-of-plane noise.
inline void SampleCircle(CObjPtCloud& cloud, const double* centre, const double* normal, double radius, int count,
                         double from, double to, double noise, uint32_t seed)
{
    double u[3], v[3];
    PlaneAxes(normal, u, v);
    UniformNoise rng(seed);
    for (int i = 0; i < count; ++i) {
        const double t = from + (to - from) * i / count;
        const double r = radius + rng.Symmetric(noise);
        const double h = rng.Symmetric(noise);
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = centre[k] + r * (std::cos(t) * u[k] + std::sin(t) * v[k]) + h * normal[k];
        AddPoint(cloud, p[0], p[1], p[2]);
    }
}

// `count` random points of the cap of half-angle `capAngle` (radians, π for
// the whole sphere) around the unit axis, uniform in area; radial noise.
inline void SampleSphere(CObjPtCloud& cloud, const double* centre, double radius, const double* axis, int count,
                         double capAngle, double noise, uint32_t seed)
{
    double u[3], v[3];
    PlaneAxes(axis, u, v);
    UniformNoise rng(seed);
    const double minCos = std::cos(capAngle);
    for (int i = 0; i < count; ++i) {
        const double c = minCos + (1.0 - minCos) * rng.Unit();
        const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
        const double phi = 2.0 * M_PI * rng.Unit();
        const double r = radius + rng.Symmetric(noise);
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = centre[k] + r * (c * axis[k] + s * (std::cos(phi) * u[k] + std::sin(phi) * v[k]));
        AddPoint(cloud, p[0], p[1], p[2]);
    }
}

}   // namespace orvena::test
