#pragma once
// Small fixtures of the regression core's tests: row-pointer matrices,
// random matrices, and clouds sampled on lines, cylinders, spheres, circles
// and ellipses.

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "objects/CObjPointCloud.h"

namespace orvena::test::reg {

// n × n matrix as n row pointers into one block.
struct RowMatrix {
    explicit RowMatrix(int size)
        : n(size), block(static_cast<size_t>(size * size), 0.0), rows(static_cast<size_t>(size))
    {
        for (int i = 0; i < n; ++i)
            rows[static_cast<size_t>(i)] = &block[static_cast<size_t>(i * n)];
    }
    RowMatrix(const RowMatrix& other) : RowMatrix(other.n) { block = other.block; }
    double& operator()(int i, int j) { return rows[static_cast<size_t>(i)][j]; }
    double operator()(int i, int j) const { return rows[static_cast<size_t>(i)][j]; }
    double** get() { return rows.data(); }

    int n;
    std::vector<double> block;
    std::vector<double*> rows;
};

// Entries uniform in [-1, 1]; a share of them zero when `sparse` (exercises
// the isolation of eigenvalues by the balancing).
inline RowMatrix RandomMatrix(int n, std::mt19937& rng, bool sparse = false)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> coin(0, 3);
    RowMatrix A(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            A(i, j) = sparse && coin(rng) == 0 ? 0.0 : value(rng);
    return A;
}

inline std::unique_ptr<CObjPointCloud> MakeCloud(const std::vector<std::array<double, 3>>& points)
{
    auto cloud = std::make_unique<CObjPointCloud>(0, 1);
    for (const auto& p : points)
        cloud->AddNewPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    return cloud;
}

// Unit vectors e1, e2 perpendicular to the unit vector a.
inline void Frame(const double a[3], double e1[3], double e2[3])
{
    const double h[3] = {std::fabs(a[0]) < 0.9 ? 1.0 : 0.0, std::fabs(a[0]) < 0.9 ? 0.0 : 1.0, 0.0};
    e1[0] = a[1] * h[2] - a[2] * h[1];
    e1[1] = a[2] * h[0] - a[0] * h[2];
    e1[2] = a[0] * h[1] - a[1] * h[0];
    const double l = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (int k = 0; k < 3; ++k)
        e1[k] /= l;
    e2[0] = a[1] * e1[2] - a[2] * e1[1];
    e2[1] = a[2] * e1[0] - a[0] * e1[2];
    e2[2] = a[0] * e1[1] - a[1] * e1[0];
}

// The point at angle phi on the circle of radius r about `centre` in the
// plane of the unit vectors e1, e2.
inline std::array<double, 3> RingPoint(const double centre[3], const double e1[3], const double e2[3], double r,
                                       double phi)
{
    std::array<double, 3> p;
    for (int k = 0; k < 3; ++k)
        p[static_cast<size_t>(k)] = centre[k] + r * (std::cos(phi) * e1[k] + std::sin(phi) * e2[k]);
    return p;
}

// Points on a cylinder: axis through `base` along the unit `axis`, heights in
// [0, height], angles over `arc` radians, radial noise uniform ±noise.
inline std::vector<std::array<double, 3>> CylinderPoints(const double base[3], const double axis[3], double radius,
                                                         double height, double arc, int count, double noise,
                                                         unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double e1[3], e2[3];
    Frame(axis, e1, e2);
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < count; ++i) {
        const double phi = arc * unit(rng);
        const double h = height * unit(rng);
        const double r = radius + noise * (2.0 * unit(rng) - 1.0);
        const double centre[3] = {base[0] + h * axis[0], base[1] + h * axis[1], base[2] + h * axis[2]};
        points.push_back(RingPoint(centre, e1, e2, r, phi));
    }
    return points;
}

// Points on a circle (centre, unit normal, radius) over `arc` radians.
inline std::vector<std::array<double, 3>> CirclePoints(const double centre[3], const double normal[3], double radius,
                                                       double arc, int count, double noise, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double e1[3], e2[3];
    Frame(normal, e1, e2);
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < count; ++i) {
        const double phi = arc * i / count;
        const double r = radius + noise * (2.0 * unit(rng) - 1.0);
        points.push_back(RingPoint(centre, e1, e2, r, phi));
    }
    return points;
}

// Points on a sphere, directions spread by a Fibonacci lattice over the
// caps with z / |z| above `minZ`.
inline std::vector<std::array<double, 3>> SpherePoints(const double centre[3], double radius, int count, double minZ,
                                                       double noise, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::array<double, 3>> points;
    const double golden = 2.399963229728653;
    for (int i = 0; i < count; ++i) {
        const double z = minZ + (1.0 - minZ) * (i + 0.5) / count;
        const double s = std::sqrt(1.0 - z * z);
        const double phi = golden * i;
        const double r = radius + noise * (2.0 * unit(rng) - 1.0);
        points.push_back({centre[0] + r * s * std::cos(phi), centre[1] + r * s * std::sin(phi), centre[2] + r * z});
    }
    return points;
}

// Points of an ellipse in the plane through `centre` with the in-plane frame
// e1, e2: semi-axes a (along the direction at `angle` from e1) and b.
inline std::vector<std::array<double, 3>> EllipsePoints(const double centre[3], const double e1[3], const double e2[3],
                                                        double a, double b, double angle, int count)
{
    std::vector<std::array<double, 3>> points;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < count; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / count;
        const double x = a * std::cos(t), y = b * std::sin(t);
        const double u = c * x - s * y, v = s * x + c * y;
        std::array<double, 3> p;
        for (int k = 0; k < 3; ++k)
            p[static_cast<size_t>(k)] = centre[k] + u * e1[k] + v * e2[k];
        points.push_back(p);
    }
    return points;
}

}   // namespace orvena::test::reg
