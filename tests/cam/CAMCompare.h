#pragma once
// Comparing two stock surfaces by their vertices: the slab triangles' corners
// and the largest distance from a point of one set to the nearest of the
// other (a one-sided Hausdorff distance over the vertices).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cam/CORVACAMObjGrid.h"

namespace orvena::test {

using Point3 = std::array<float, 3>;

inline std::vector<Point3> SlabVertices(const CORVACAMObjGrid& grid)
{
    std::vector<Point3> points;
    for (const std::vector<float>& slab : grid.m_vSlabs)
        for (size_t n = 0; n + 12 <= slab.size(); n += 12)
            for (size_t q = 0; q < 3; ++q)
                points.push_back({slab[n + 3 * q], slab[n + 3 * q + 1], slab[n + 3 * q + 2]});
    return points;
}

// Largest distance from a point of `a` to the nearest point of `b`, searched
// within `limit`: a point without a neighbour that near counts 2 * limit.
inline double FarthestMiss(const std::vector<Point3>& a, const std::vector<Point3>& b, float limit)
{
    const auto cellOf = [limit](float v, int d) { return static_cast<int64_t>(std::floor(v / limit)) + d; };
    const auto key = [&](const Point3& p, int dx, int dy, int dz) {
        return (cellOf(p[0], dx) * 73856093) ^ (cellOf(p[1], dy) * 19349663) ^ (cellOf(p[2], dz) * 83492791);
    };
    std::unordered_multimap<int64_t, size_t> cells;
    cells.reserve(b.size());
    for (size_t n = 0; n < b.size(); ++n)
        cells.emplace(key(b[n], 0, 0, 0), n);
    double worst = 0.0;
    for (const Point3& p : a) {
        double best = 2.0 * limit;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto range = cells.equal_range(key(p, dx, dy, dz));
                    for (auto it = range.first; it != range.second; ++it) {
                        const Point3& q = b[it->second];
                        best = std::min(best, static_cast<double>(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2])));
                    }
                }
        worst = std::max(worst, best);
    }
    return worst;
}

}   // namespace orvena::test
