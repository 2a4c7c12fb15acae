#pragma once
// Noisy samples of known cylinders and cones for the fit tests: points at
// uniformly random heights and angles on the surface, moved off it along the
// surface normal by Gaussian noise (Box-Muller over a fixed-seed Mersenne
// twister, whose output sequence the C++ standard fixes), so the clouds are
// the same on every machine.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

namespace orvena::test {

class GaussianNoise {
public:
    explicit GaussianNoise(uint32_t seed) : m_rng(seed) {}
    // Uniform in (0, 1).
    double Unit() { return (static_cast<double>(m_rng()) + 0.5) / 4294967296.0; }
    double Normal(double sigma)
    {
        const double u = Unit(), v = Unit();
        return sigma * std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
    }

private:
    std::mt19937 m_rng;
};

// A unit axis and two unit vectors across it, right-handed.
struct AxisFrame {
    double u[3], v[3], w[3];

    explicit AxisFrame(const double* axis)
    {
        const double l = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (int k = 0; k < 3; ++k)
            w[k] = axis[k] / l;
        const double a[3] = {std::fabs(w[0]) < 0.9 ? 1.0 : 0.0, std::fabs(w[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        u[0] = a[1] * w[2] - a[2] * w[1];
        u[1] = a[2] * w[0] - a[0] * w[2];
        u[2] = a[0] * w[1] - a[1] * w[0];
        const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (double& c : u)
            c /= lu;
        v[0] = w[1] * u[2] - w[2] * u[1];
        v[1] = w[2] * u[0] - w[0] * u[2];
        v[2] = w[0] * u[1] - w[1] * u[0];
    }
};

inline void AppendPoint(CObjPtCloud& cloud, const double* p)
{
    CORVAPt q;
    q.x = static_cast<float>(p[0]);
    q.y = static_cast<float>(p[1]);
    q.z = static_cast<float>(p[2]);
    cloud.m_vPoints.push_back(q);
}

// `count` points of the cylinder with the given base centre, axis (base to
// top) and radius, between heights 0 and `length` along the axis and angles
// `fromAngle` to `toAngle` about it (radians), with radial noise of standard
// deviation `sigma`.
inline void SampleCylinder(CObjPtCloud& cloud, const double* base, const double* axis, double radius, double length,
                           int count, double sigma, uint32_t seed, double fromAngle = 0.0, double toAngle = 2.0 * M_PI)
{
    const AxisFrame f(axis);
    GaussianNoise noise(seed);
    for (int i = 0; i < count; ++i) {
        const double h = length * noise.Unit();
        const double a = fromAngle + (toAngle - fromAngle) * noise.Unit();
        const double r = radius + noise.Normal(sigma);
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = base[k] + h * f.w[k] + r * (std::cos(a) * f.u[k] + std::sin(a) * f.v[k]);
        AppendPoint(cloud, p);
    }
    cloud.ComputeBoundingBox();
}

// `count` points of the cone with the given apex, axis (from the apex into the
// cone) and half opening angle, at distances `from` to `to` from the apex
// along the axis, with noise of standard deviation `sigma` along the surface
// normal.
inline void SampleCone(CObjPtCloud& cloud, const double* apex, const double* axis, double halfAngle, double from,
                       double to, int count, double sigma, uint32_t seed)
{
    const AxisFrame f(axis);
    GaussianNoise noise(seed);
    const double c = std::cos(halfAngle), s = std::sin(halfAngle);
    for (int i = 0; i < count; ++i) {
        const double h = from + (to - from) * noise.Unit();
        const double a = 2.0 * M_PI * noise.Unit();
        const double e = noise.Normal(sigma);
        // On the surface line (h·tan θ, h), then e along its normal (c, -s).
        const double rho = h * std::tan(halfAngle) + e * c;
        const double z = h - e * s;
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = apex[k] + z * f.w[k] + rho * (std::cos(a) * f.u[k] + std::sin(a) * f.v[k]);
        AppendPoint(cloud, p);
    }
    cloud.ComputeBoundingBox();
}

// Angle between two lines (either sense), degrees.
inline double LineAngleDegrees(const double* a, const double* b)
{
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    const double c = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
    return std::acos(std::min(1.0, c)) * 180.0 / M_PI;
}

// Distance of p from the line through q with direction d.
inline double DistanceFromLine(const double* p, const double* q, const double* d)
{
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double e[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const double t = (e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / l;
    const double s = e[0] * e[0] + e[1] * e[1] + e[2] * e[2] - t * t;
    return std::sqrt(std::max(0.0, s));
}

}   // namespace orvena::test
