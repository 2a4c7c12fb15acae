#pragma once
// A scanned box as a point cloud: the facets of the box [0, a] x [0, b] x
// [0, c], its twelve edges optionally cut by 45° chamfers of width w, each
// sampled on a grid of the given spacing with in-plane jitter (a third of
// the spacing) and noise along the facet normal, so that no neighbourhood is
// exactly plane. Deterministic for a seed. With w = 0 the creases are the
// box's edges (BoxEdges).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "objects/CObjPointCloud.h"

namespace orvena::test {

using BoxPoint = std::array<float, 3>;

struct SharpBox {
    float size[3] = {20.0f, 15.0f, 10.0f};
    float spacing = 0.25f;
    float chamfer = 0.0f;
    float noise = 0.004f;
    uint32_t seed = 7;
};

inline std::vector<BoxPoint> SharpBoxPoints(const SharpBox& box)
{
    struct Plane {
        double n[3];
        double d;
    };
    const double a = box.size[0], b = box.size[1], c = box.size[2];
    std::vector<Plane> planes = {{{1, 0, 0}, a},  {{-1, 0, 0}, 0}, {{0, 1, 0}, b},
                                 {{0, -1, 0}, 0}, {{0, 0, 1}, c},  {{0, 0, -1}, 0}};
    if (box.chamfer > 0.0f) {
        // Each edge cut where the two faces are w / sqrt(2) away from it.
        const double k = box.chamfer / std::sqrt(2.0), s = 1.0 / std::sqrt(2.0);
        const double hi[3] = {a, b, c};
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                for (int si = 0; si < 2; ++si)
                    for (int sj = 0; sj < 2; ++sj) {
                        Plane p{{0, 0, 0}, 0};
                        p.n[i] = si ? s : -s;
                        p.n[j] = sj ? s : -s;
                        // Through the points k in from the edge on both faces.
                        const double ei = si ? hi[i] : 0.0, ej = sj ? hi[j] : 0.0;
                        p.d = p.n[i] * ei + p.n[j] * ej - s * k;
                        planes.push_back(p);
                    }
    }
    std::mt19937 rng(box.seed);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    const double h = box.spacing;
    const double centre[3] = {a / 2, b / 2, c / 2};
    const double reach = std::sqrt(a * a + b * b + c * c) / 2 + h;
    std::vector<BoxPoint> out;
    for (size_t i = 0; i < planes.size(); ++i) {
        const Plane& p = planes[i];
        // In-plane frame: u across the largest normal component's axis.
        double u[3] = {0, 0, 0};
        const int major = std::fabs(p.n[0]) > 0.5 ? 0 : (std::fabs(p.n[1]) > 0.5 ? 1 : 2);
        u[(major + 1) % 3] = 1;
        double v[3] = {p.n[1] * u[2] - p.n[2] * u[1], p.n[2] * u[0] - p.n[0] * u[2], p.n[0] * u[1] - p.n[1] * u[0]};
        const double vl = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (double& x : v)
            x /= vl;
        // u = v x n, orthonormal to both.
        u[0] = v[1] * p.n[2] - v[2] * p.n[1];
        u[1] = v[2] * p.n[0] - v[0] * p.n[2];
        u[2] = v[0] * p.n[1] - v[1] * p.n[0];
        const double off = p.d - (p.n[0] * centre[0] + p.n[1] * centre[1] + p.n[2] * centre[2]);
        const double o[3] = {centre[0] + off * p.n[0], centre[1] + off * p.n[1], centre[2] + off * p.n[2]};
        const int steps = static_cast<int>(std::ceil(reach / h));
        for (int si = -steps; si <= steps; ++si)
            for (int ti = -steps; ti <= steps; ++ti) {
                const double s = (si + 0.5) * h + jitter(rng) * h / 3, t = (ti + 0.5) * h + jitter(rng) * h / 3;
                const double e = jitter(rng) * box.noise;
                double x[3];
                for (int k = 0; k < 3; ++k)
                    x[k] = o[k] + s * u[k] + t * v[k];
                bool inside = true;
                for (size_t j = 0; j < planes.size() && inside; ++j)
                    if (j != i)
                        inside = planes[j].n[0] * x[0] + planes[j].n[1] * x[1] + planes[j].n[2] * x[2] <=
                                 planes[j].d + 1e-9;
                if (!inside)
                    continue;
                out.push_back({static_cast<float>(x[0] + e * p.n[0]), static_cast<float>(x[1] + e * p.n[1]),
                               static_cast<float>(x[2] + e * p.n[2])});
            }
    }
    return out;
}

inline CObjPointCloud* MakeSharpBoxCloud(const SharpBox& box = {})
{
    auto* cloud = new CObjPointCloud(0, 1);
    for (const BoxPoint& p : SharpBoxPoints(box))
        cloud->AddNewPoint(p[0], p[1], p[2]);
    cloud->ComputeBoundingBox();
    return cloud;
}

// The twelve edges of the box, each as its two ends.
inline std::vector<std::array<BoxPoint, 2>> BoxEdges(const SharpBox& box)
{
    std::vector<std::array<BoxPoint, 2>> edges;
    const float* s = box.size;
    for (int axis = 0; axis < 3; ++axis) {
        const int i = (axis + 1) % 3, j = (axis + 2) % 3;
        for (int ci = 0; ci < 2; ++ci)
            for (int cj = 0; cj < 2; ++cj) {
                BoxPoint from{}, to{};
                from[i] = to[i] = ci ? s[i] : 0.0f;
                from[j] = to[j] = cj ? s[j] : 0.0f;
                from[axis] = 0.0f;
                to[axis] = s[axis];
                edges.push_back({from, to});
            }
    }
    return edges;
}

// Distance of q from the segment.
inline float DistanceToEdge(const BoxPoint& q, const std::array<BoxPoint, 2>& edge)
{
    double d[3], e[3], len2 = 0, t = 0;
    for (int k = 0; k < 3; ++k) {
        d[k] = double(edge[1][k]) - edge[0][k];
        e[k] = double(q[k]) - edge[0][k];
        len2 += d[k] * d[k];
        t += d[k] * e[k];
    }
    t = std::clamp(len2 > 0 ? t / len2 : 0.0, 0.0, 1.0);
    double s = 0;
    for (int k = 0; k < 3; ++k)
        s += (e[k] - t * d[k]) * (e[k] - t * d[k]);
    return static_cast<float>(std::sqrt(s));
}

inline float DistanceToBoxEdges(const BoxPoint& q, const SharpBox& box)
{
    float best = std::numeric_limits<float>::infinity();
    for (const auto& edge : BoxEdges(box))
        best = std::min(best, DistanceToEdge(q, edge));
    return best;
}

}   // namespace orvena::test
