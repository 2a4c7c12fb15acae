#pragma once
// Helpers shared by the point-cloud toolbox tests: a monitor whose lines the
// test reads, small clouds built in code, fixed-seed random clouds, and
// brute-force references for neighbourhoods and connected parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "platform/testing/TestDoubles.h"
#include "support/LogCapture.h"
#include "support/PointSets.h"

namespace orvena::test {

struct P3 {
    float x, y, z;
};

inline CORVAPt Pt(float x, float y, float z, int32_t tag = 0) { return MakePt(x, y, z, 0, 0, 0, tag); }

inline CObjPtCloud CloudOf(std::initializer_list<P3> points)
{
    CObjPtCloud cloud;
    for (const P3& p : points)
        cloud.AddPoint(Pt(p.x, p.y, p.z));
    cloud.ComputeBoundingBox();
    return cloud;
}

inline CObjPtCloud CloudOf(const std::vector<P3>& points)
{
    CObjPtCloud cloud;
    for (const P3& p : points)
        cloud.AddPoint(Pt(p.x, p.y, p.z));
    cloud.ComputeBoundingBox();
    return cloud;
}

// Axis-parallel unit square in z = 0, counter-clockwise from the origin.
inline CObjPtCloud UnitSquare() { return CloudOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); }

// n points in a box, unit normals in random directions, distinct tags
// 1000 + index and colours 0x00010000 + index.
inline CObjPtCloud RandomCloud(int n, uint32_t seed, float size = 10.0f, float height = 10.0f)
{
    SeededRandom u(seed);
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i) {
        CORVAPt p = Pt(u.Uniform(0, size), u.Uniform(0, size), u.Uniform(0, height), 1000 + i);
        float nx = u.Uniform(-1, 1), ny = u.Uniform(-1, 1), nz = u.Uniform(-1, 1);
        float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len < 1e-3f) {
            nx = 0;
            ny = 0;
            nz = len = 1;
        }
        p.nx = nx / len;
        p.ny = ny / len;
        p.nz = nz / len;
        p.colour = 0x00010000u + static_cast<uint32_t>(i);
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// The grid's own distance test, so that brute force and grid agree on
// boundary cases.
inline bool Within(const CORVAPt& a, const CORVAPt& b, float radius)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= radius * radius;
}

// Indices of the points within the radius of point i (i included).
inline std::vector<int> NeighboursOf(const std::vector<CORVAPt>& points, int i, float radius)
{
    std::vector<int> out;
    for (int j = 0; j < static_cast<int>(points.size()); ++j)
        if (Within(points[static_cast<size_t>(i)], points[static_cast<size_t>(j)], radius))
            out.push_back(j);
    return out;
}

// Greedy sampling in index order: the seed indices.
inline std::vector<int> GreedySeeds(const std::vector<CORVAPt>& points, float radius)
{
    std::vector<uint8_t> consumed(points.size(), 0);
    std::vector<int> seeds;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        if (consumed[static_cast<size_t>(i)])
            continue;
        seeds.push_back(i);
        for (int j : NeighboursOf(points, i, radius))
            consumed[static_cast<size_t>(j)] = 1;
    }
    return seeds;
}

// Connected parts by union-find: the part number of every point, parts
// numbered by their lowest index.
inline std::vector<int> PartLabels(const std::vector<CORVAPt>& points, float radius)
{
    const int n = static_cast<int>(points.size());
    std::vector<int> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&parent](int a) {
        while (parent[static_cast<size_t>(a)] != a)
            a = parent[static_cast<size_t>(a)] = parent[static_cast<size_t>(parent[static_cast<size_t>(a)])];
        return a;
    };
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (Within(points[static_cast<size_t>(i)], points[static_cast<size_t>(j)], radius)) {
                int a = find(i), b = find(j);
                if (a != b)
                    parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
            }
    std::vector<int> label(static_cast<size_t>(n), -1), numberOfRoot(static_cast<size_t>(n), -1);
    int next = 0;
    for (int i = 0; i < n; ++i) {
        int root = find(i);
        if (numberOfRoot[static_cast<size_t>(root)] < 0)
            numberOfRoot[static_cast<size_t>(root)] = next++;
        label[static_cast<size_t>(i)] = numberOfRoot[static_cast<size_t>(root)];
    }
    return label;
}

inline std::vector<int32_t> Tags(const CObjPtCloud& cloud)
{
    std::vector<int32_t> out;
    for (const CORVAPt& p : cloud.m_vPoints)
        out.push_back(p.tag);
    return out;
}

inline float Dist(const CORVAPt& a, const CORVAPt& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

inline float NaNf() { return std::numeric_limits<float>::quiet_NaN(); }

}   // namespace orvena::test
