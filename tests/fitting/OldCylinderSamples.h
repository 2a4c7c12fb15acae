#pragma once
// Clouds for the older cylinder fitter's tests: rings of a known cylinder
// (optionally noisy, optionally only part of the circumference), points on a
// line with a few off it, and the geometry checks the tests share.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "FitSamples.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"

namespace orvena::test {

struct KnownCylinder {
    double base[3];
    double axis[3];   // unit
    double radius;
    double length;
};

// `rings` rings of `perRing` points from base to base + length·axis, angles
// from `from` to `to`; radial noise of the given amplitude.
inline std::vector<double> CylinderPoints(const KnownCylinder& c, int rings, int perRing, double noise = 0.0,
                                          double from = 0.0, double to = 2.0 * M_PI, uint32_t seed = 7)
{
    double u[3], v[3];
    PlaneAxes(c.axis, u, v);
    UniformNoise rng(seed);
    std::vector<double> xyz;
    for (int i = 0; i < rings; ++i) {
        const double h = rings > 1 ? c.length * i / (rings - 1) : 0.0;
        for (int j = 0; j < perRing; ++j) {
            // A twist per ring, so that the rings do not line up in columns.
            const double t = from + (to - from) * (j + 0.37 * (i % 3)) / perRing;
            const double r = c.radius + rng.Symmetric(noise);
            for (int k = 0; k < 3; ++k)
                xyz.push_back(c.base[k] + h * c.axis[k] + r * (std::cos(t) * u[k] + std::sin(t) * v[k]));
        }
    }
    return xyz;
}

inline void FillPointCloud(CObjPointCloud& cloud, const std::vector<double>& xyz)
{
    for (size_t i = 0; i + 2 < xyz.size(); i += 3)
        cloud.AddNewPoint(static_cast<float>(xyz[i]), static_cast<float>(xyz[i + 1]), static_cast<float>(xyz[i + 2]));
    cloud.ComputeBoundingBox();
}

inline void FillPtCloud(CObjPtCloud& cloud, const std::vector<double>& xyz)
{
    for (size_t i = 0; i + 2 < xyz.size(); i += 3)
        AddPoint(cloud, xyz[i], xyz[i + 1], xyz[i + 2]);
    cloud.ComputeBoundingBox();
}

// `onLine` points evenly on the segment from `start` along the unit direction
// over `length`, then `offLine` points on a ring of the given radius about
// its middle.
inline void FillLineWithRing(CObjPointCloud& cloud, const double* start, const double* direction, double length,
                             int onLine, int offLine, double ringRadius)
{
    for (int i = 0; i < onLine; ++i) {
        const double h = length * i / (onLine - 1);
        cloud.AddNewPoint(static_cast<float>(start[0] + h * direction[0]),
                          static_cast<float>(start[1] + h * direction[1]),
                          static_cast<float>(start[2] + h * direction[2]));
    }
    double u[3], v[3];
    PlaneAxes(direction, u, v);
    for (int j = 0; j < offLine; ++j) {
        const double t = 2.0 * M_PI * j / offLine;
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = start[k] + 0.5 * length * direction[k] + ringRadius * (std::cos(t) * u[k] + std::sin(t) * v[k]);
        cloud.AddNewPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    }
    cloud.ComputeBoundingBox();
}

// |cos| of the angle between top - base and the unit axis.
inline double AxisAlignment(const float* base, const float* top, const double* axis)
{
    const double d[3] = {double(top[0]) - base[0], double(top[1]) - base[1], double(top[2]) - base[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return std::fabs(d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]) / l;
}

// Distance of p from the line through a with unit direction d.
inline double LineDistance(const float* p, const double* a, const double* d)
{
    const double w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double t = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
    const double r[3] = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
    return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

inline double Distance(const float* a, const float* b)
{
    const double d[3] = {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The fitted cylinder is the known one: axis direction, axis position,
// radius, and (when `spans`) base to top the length of the data.
inline void ExpectCylinder(const float* base, const float* top, float radius, const KnownCylinder& c, double tolerance,
                           bool spans = true)
{
    EXPECT_NEAR(AxisAlignment(base, top, c.axis), 1.0, tolerance);
    EXPECT_NEAR(LineDistance(base, c.base, c.axis), 0.0, tolerance * c.radius);
    EXPECT_NEAR(LineDistance(top, c.base, c.axis), 0.0, tolerance * c.radius);
    EXPECT_NEAR(radius, c.radius, tolerance * c.radius);
    if (spans) {
        EXPECT_NEAR(Distance(base, top), c.length, tolerance * c.length);
    }
}

}   // namespace orvena::test
