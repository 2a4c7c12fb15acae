#pragma once
// Point clouds for the edge-analysis kernel, built in code: a sampled cube
// surface, a box with one edge rounded at a given radius (with its two known
// tangency lines and the intersection line of its flanks) and a plane. Each
// face is sampled at the centres of a square grid of the given spacing, so no
// point lies on an edge and no point appears twice. Noise, when asked for,
// moves each point along its surface normal by a uniform amount in
// [-noise, +noise] drawn from the program's own generator (CORVARandom), so a
// seed gives the same cloud everywhere.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "pointcloud/CORVARandom.h"

namespace orvena::test {

// Three float arrays, as the edge dialogs hand a point object to the kernel.
struct EdgeCloud {
    std::vector<float> x, y, z;

    int Count() const { return static_cast<int>(x.size()); }
    void Add(double px, double py, double pz)
    {
        x.push_back(static_cast<float>(px));
        y.push_back(static_cast<float>(py));
        z.push_back(static_cast<float>(pz));
    }
    std::array<double, 3> Point(int i) const
    {
        const auto k = static_cast<std::size_t>(i);
        return {x[k], y[k], z[k]};
    }
};

// A straight line from a to b (the known lines of a fixture).
struct EdgeLine {
    std::array<double, 3> a, b;

    // Distance of p to the infinite line through a and b.
    double DistanceTo(const std::array<double, 3>& p) const
    {
        double d[3], w[3];
        for (int k = 0; k < 3; ++k) {
            d[k] = b[k] - a[k];
            w[k] = p[k] - a[k];
        }
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double t = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd;
        double s = 0.0;
        for (int k = 0; k < 3; ++k)
            s += (w[k] - t * d[k]) * (w[k] - t * d[k]);
        return std::sqrt(s);
    }
    // Parameter of the foot of p: 0 at a, 1 at b.
    double ParameterOf(const std::array<double, 3>& p) const
    {
        double dd = 0.0, wd = 0.0;
        for (int k = 0; k < 3; ++k) {
            dd += (b[k] - a[k]) * (b[k] - a[k]);
            wd += (p[k] - a[k]) * (b[k] - a[k]);
        }
        return wd / dd;
    }
};

// Uniform noise in [-amplitude, +amplitude] from the calling thread's
// generator, seeded once per cloud.
class EdgeCloudNoise {
public:
    EdgeCloudNoise(double amplitude, unsigned seed) : m_amplitude(amplitude)
    {
        if (amplitude > 0.0)
            CORVARandom::SeedGenerator(seed);
    }
    double Next()
    {
        if (m_amplitude <= 0.0)
            return 0.0;
        const double u = static_cast<double>(CORVARandom::NextRaw()) / CORVARandom::RawMax;
        return (2.0 * u - 1.0) * m_amplitude;
    }

private:
    double m_amplitude;
};

// Samples the rectangle origin + u·e1 + v·e2 (u in [0, lu], v in [0, lv]) at
// the centres of a grid of the given spacing, moved along the unit normal n by
// the noise; keep(u, v) may drop samples.
template <class Keep>
void SampleRectangle(EdgeCloud& cloud, const double origin[3], const double e1[3], const double e2[3],
                     const double n[3], double lu, double lv, double spacing, EdgeCloudNoise& noise, Keep keep)
{
    const int nu = std::max(1, static_cast<int>(std::lround(lu / spacing)));
    const int nv = std::max(1, static_cast<int>(std::lround(lv / spacing)));
    const double su = lu / nu, sv = lv / nv;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = (i + 0.5) * su, v = (j + 0.5) * sv;
            if (!keep(u, v))
                continue;
            const double h = noise.Next();
            cloud.Add(origin[0] + u * e1[0] + v * e2[0] + h * n[0], origin[1] + u * e1[1] + v * e2[1] + h * n[1],
                      origin[2] + u * e1[2] + v * e2[2] + h * n[2]);
        }
}

inline void SampleRectangle(EdgeCloud& cloud, const double origin[3], const double e1[3], const double e2[3],
                            const double n[3], double lu, double lv, double spacing, EdgeCloudNoise& noise)
{
    SampleRectangle(cloud, origin, e1, e2, n, lu, lv, spacing, noise, [](double, double) { return true; });
}

// The surface of the cube [0, side]^3: six faces, twelve sharp edges.
struct SampledCube {
    double side = 10.0;
    double spacing = 0.25;
    double noise = 0.0;
    unsigned seed = 11;
};

inline EdgeCloud SampledCubeSurface(const SampledCube& cube)
{
    EdgeCloud cloud;
    EdgeCloudNoise noise(cube.noise, cube.seed);
    const double L = cube.side;
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    const double nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0}, py[3] = {0, 1, 0};
    const double nz[3] = {0, 0, -1}, pz[3] = {0, 0, 1};
    const double o[3] = {0, 0, 0};
    const double oX[3] = {L, 0, 0}, oY[3] = {0, L, 0}, oZ[3] = {0, 0, L};
    SampleRectangle(cloud, o, ey, ez, nx, L, L, cube.spacing, noise);
    SampleRectangle(cloud, oX, ey, ez, px, L, L, cube.spacing, noise);
    SampleRectangle(cloud, o, ex, ez, ny, L, L, cube.spacing, noise);
    SampleRectangle(cloud, oY, ex, ez, py, L, L, cube.spacing, noise);
    SampleRectangle(cloud, o, ex, ey, nz, L, L, cube.spacing, noise);
    SampleRectangle(cloud, oZ, ex, ey, pz, L, L, cube.spacing, noise);
    return cloud;
}

// The twelve edges of the cube.
inline std::vector<EdgeLine> CubeEdges(double L)
{
    std::vector<EdgeLine> edges;
    for (int axis = 0; axis < 3; ++axis)
        for (int c = 0; c < 4; ++c) {
            std::array<double, 3> a{}, b{};
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            a[u] = b[u] = (c & 1) ? L : 0.0;
            a[v] = b[v] = (c & 2) ? L : 0.0;
            a[axis] = 0.0;
            b[axis] = L;
            edges.push_back({a, b});
        }
    return edges;
}

// The box [0, a] x [0, b] x [0, c] whose edge along x at y = b, z = c is
// rounded with the given radius (a quarter cylinder about the axis y = b - r,
// z = c - r). The upper flank is the face z = c, the side flank y = b.
struct RoundedBox {
    double size[3] = {30.0, 20.0, 15.0};
    double radius = 2.0;
    double spacing = 0.25;
    double noise = 0.0;
    unsigned seed = 5;

    // Where the rounding meets the upper flank (z = c) and the side flank
    // (y = b), and where the two flanks would meet.
    EdgeLine UpperTangency() const { return {{0.0, size[1] - radius, size[2]}, {size[0], size[1] - radius, size[2]}}; }
    EdgeLine SideTangency() const { return {{0.0, size[1], size[2] - radius}, {size[0], size[1], size[2] - radius}}; }
    EdgeLine FlankIntersection() const { return {{0.0, size[1], size[2]}, {size[0], size[1], size[2]}}; }
    // The sampled area, for choosing a spacing that gives a point count.
    double Area() const
    {
        const double a = size[0], b = size[1], c = size[2], r = radius;
        const double profile = b * c - (4.0 - std::acos(-1.0)) * r * r / 4.0;
        const double perimeter = b + c + (b - r) + (c - r) + std::acos(-1.0) * r / 2.0;
        return 2.0 * profile + a * perimeter;
    }
    // The spacing that gives about count points.
    static double SpacingFor(const RoundedBox& box, double count) { return std::sqrt(box.Area() / count); }
};

inline EdgeCloud RoundedBoxSurface(const RoundedBox& box)
{
    EdgeCloud cloud;
    EdgeCloudNoise noise(box.noise, box.seed);
    const double a = box.size[0], b = box.size[1], c = box.size[2], r = box.radius, s = box.spacing;
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    const double nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0}, py[3] = {0, 1, 0};
    const double nz[3] = {0, 0, -1}, pz[3] = {0, 0, 1};
    const double o[3] = {0, 0, 0};
    // The profile of the end faces: the rectangle without the corner outside
    // the rounding circle.
    auto inProfile = [&](double v, double w) {
        if (v <= b - r || w <= c - r)
            return true;
        const double dv = v - (b - r), dw = w - (c - r);
        return dv * dv + dw * dw <= r * r;
    };
    const double oX[3] = {a, 0, 0};
    SampleRectangle(cloud, o, ey, ez, nx, b, c, s, noise, inProfile);
    SampleRectangle(cloud, oX, ey, ez, px, b, c, s, noise, inProfile);
    SampleRectangle(cloud, o, ex, ez, ny, a, c, s, noise);
    SampleRectangle(cloud, o, ex, ey, nz, a, b, s, noise);
    const double oTop[3] = {0, 0, c}, oSide[3] = {0, b, 0};
    SampleRectangle(cloud, oTop, ex, ey, pz, a, b - r, s, noise);
    SampleRectangle(cloud, oSide, ex, ez, py, a, c - r, s, noise);
    // The quarter cylinder, sampled along x and along its arc.
    const double arc = std::acos(-1.0) / 2.0 * r;
    const int nu = std::max(1, static_cast<int>(std::lround(a / s)));
    const int nv = std::max(1, static_cast<int>(std::lround(arc / s)));
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double x = (i + 0.5) * a / nu;
            const double phi = (j + 0.5) * (std::acos(-1.0) / 2.0) / nv;
            const double h = r + noise.Next();
            cloud.Add(x, b - r + h * std::sin(phi), c - r + h * std::cos(phi));
        }
    return cloud;
}

// The plane z = height over [0, lx] x [0, ly]; with no noise every z is equal.
struct SampledPlane {
    double lx = 20.0;
    double ly = 20.0;
    double height = 0.0;
    double spacing = 0.25;
    double noise = 0.0;
    unsigned seed = 3;
};

inline EdgeCloud PlaneSurface(const SampledPlane& plane)
{
    EdgeCloud cloud;
    EdgeCloudNoise noise(plane.noise, plane.seed);
    const double o[3] = {0, 0, plane.height}, ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, n[3] = {0, 0, 1};
    SampleRectangle(cloud, o, ex, ey, n, plane.lx, plane.ly, plane.spacing, noise);
    return cloud;
}

}   // namespace orvena::test
