#pragma once
// Holes of a given border length cut into the synthetic jaw, for the hole
// filling benchmarks, the thread counts they compare, and the measures that
// tell whether two fillers closed them alike: open edges left, how far the
// patch vertices lie from the surface that was cut away, and the fingerprint
// of a filled jaw.
//
// A hole grows from the triangle nearest a point on the ridge, one triangle
// at a time, always the kept triangle next to the hole whose centre lies
// nearest that point; the border changes by one edge per triangle (or shrinks
// by three), so it passes through every length on its way and the growth
// stops at the one asked for.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <queue>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

namespace orvena::bench {

// Where the holes of the jaw benchmarks go: the arch angle (degrees, 0 at the
// front teeth; the arch runs from -100 to 100) of a point on the ridge.
struct JawHoleSite {
    int borderEdges;
    double archDegrees;
};
// The three lab-sized holes: 120, 300 and 600 border edges, on the molars,
// the premolars and over the front teeth.
inline std::vector<JawHoleSite> JawHoleSites() { return {{120, -70.0}, {300, 65.0}, {600, -5.0}}; }

// The jaw holes are filled on all processors and on one, in this order;
// both must give the same mesh.
inline constexpr int kJawHoleThreads[2] = {16, 1};

// The process on `cpus` processors (PinProcess) with OpenMP's team of that
// size; on one the mesh loops are held to one thread as well, on all they
// choose by their own rule (the idle processors).
inline void UseJawHoleThreads(int cpus)
{
    UseThreads(cpus);
    if (cpus != 1)
        orvena::objects::SetMeshLoopThreadOverride(0);
}

// Rounds of the jaw benchmarks: each round runs ours on every thread count
// above, then the peer, so that ours and the peer alternate.
inline constexpr int kJawHoleRounds = 3;

// The triangles of every cut hole (from CutJawHoles), hole after hole.
inline std::vector<int> AllCutTriangles(const std::vector<std::vector<int>>& removed)
{
    std::vector<int> all;
    for (const std::vector<int>& r : removed)
        all.insert(all.end(), r.begin(), r.end());
    return all;
}

// The fingerprint of a filled jaw that compares thread counts and changes:
// every point value, the triangles with their tags and normals.
inline uint64_t FilledJawFingerprint(const CObjTriMesh& mesh)
{
    return MeshFingerprint::Of(mesh, MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag |
                                         MeshFingerprint::TriangleNormal);
}

// The ridge point at an arch angle on the tilted jaw of MakeSyntheticJaw (its
// arch x = 25 sin phi, y = 38 cos phi, ridge 22.8 mm high, tilted 12° about x).
inline std::array<double, 3> JawRidgePoint(double archDegrees)
{
    const double phi = archDegrees * 3.14159265358979323846 / 180.0, tilt = 12.0 * 3.14159265358979323846 / 180.0;
    const double x = 25.0 * std::sin(phi), y = 38.0 * std::cos(phi), z = 24.0;
    return {x, std::cos(tilt) * y - std::sin(tilt) * z, std::sin(tilt) * y + std::cos(tilt) * z};
}

// Cuts one hole per site into a copy of the jaw; removed[k] receives the
// triangles (indices into `jaw`) of hole k. Vertices stay as they are (the
// unused ones do no harm to a filler), triangles keep their order. Sites
// that cannot reach their length before meeting another hole or the border
// print a warning.
inline CObjTriMesh CutJawHoles(const CObjTriMesh& jaw, const std::vector<JawHoleSite>& sites,
                               std::vector<std::vector<int>>& removed)
{
    CObjTriMesh work(jaw);
    work.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *work.GetMeshEdges();
    const size_t count = work.m_vTriangles.size();
    std::vector<uint8_t> gone(count, 0);
    // Vertices on a border already (the jaw's own, or a hole's): a triangle
    // that reaches one with its free corner would pinch the hole there.
    std::vector<uint8_t> touched(work.m_vPoints.size(), 0);
    for (int t = 0; t < static_cast<int>(count); ++t)
        for (int s = 0; s < 3; ++s)
            if (edges.GetNeighbourIndex(t, s) < 0) {
                const CORVAMeshTri& tri = work.m_vTriangles[static_cast<size_t>(t)];
                touched[static_cast<size_t>(tri.Corner(s))] = touched[static_cast<size_t>(tri.Corner((s + 1) % 3))] = 1;
            }
    removed.assign(sites.size(), {});
    for (size_t h = 0; h < sites.size(); ++h) {
        const std::array<double, 3> centre = JawRidgePoint(sites[h].archDegrees);
        auto key = [&](int t) {
            float c[3];
            work.GetTriangleCenter(t, c);
            const double dx = c[0] - centre[0], dy = c[1] - centre[1], dz = c[2] - centre[2];
            return dx * dx + dy * dy + dz * dz;
        };
        auto untouched = [&](int t) {
            const CORVAMeshTri& tri = work.m_vTriangles[static_cast<size_t>(t)];
            return !touched[static_cast<size_t>(tri.i0)] && !touched[static_cast<size_t>(tri.i1)] &&
                   !touched[static_cast<size_t>(tri.i2)];
        };
        int seed = -1;
        double best = std::numeric_limits<double>::max();
        for (int t = 0; t < static_cast<int>(count); ++t)
            if (untouched(t) && key(t) < best) {
                best = key(t);
                seed = t;
            }
        if (seed < 0)
            continue;
        std::vector<uint8_t> queued(count, 0), inThis(count, 0);
        using Entry = std::pair<double, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> front;
        front.push({key(seed), seed});
        queued[static_cast<size_t>(seed)] = 1;
        int border = 0;
        std::vector<int>& mine = removed[h];
        while (!front.empty() && border != sites[h].borderEdges) {
            const int t = front.top().second;
            front.pop();
            const CORVAMeshTri& tri = work.m_vTriangles[static_cast<size_t>(t)];
            // Across each edge: this hole (k of them), or a kept triangle; the
            // free corner of a triangle with one edge on the hole must be off
            // every border.
            int onHole = 0, free = -1;
            bool clear = true;
            for (int s = 0; s < 3 && clear; ++s) {
                const int32_t n = edges.GetNeighbourIndex(t, s);
                clear = n >= 0 && (!gone[static_cast<size_t>(n)] || inThis[static_cast<size_t>(n)]);
                if (clear && inThis[static_cast<size_t>(n)]) {
                    ++onHole;
                    free = tri.Corner((s + 2) % 3);
                }
            }
            if (clear && onHole == 1)
                clear = !touched[static_cast<size_t>(free)];
            if (!clear) {
                // It may fit once a neighbour is cut.
                queued[static_cast<size_t>(t)] = 0;
                continue;
            }
            border += 3 - 2 * onHole;
            gone[static_cast<size_t>(t)] = inThis[static_cast<size_t>(t)] = 1;
            touched[static_cast<size_t>(tri.i0)] = touched[static_cast<size_t>(tri.i1)] =
                touched[static_cast<size_t>(tri.i2)] = 1;
            mine.push_back(t);
            for (int s = 0; s < 3; ++s) {
                const int32_t n = edges.GetNeighbourIndex(t, s);
                if (n >= 0 && !queued[static_cast<size_t>(n)] && !gone[static_cast<size_t>(n)]) {
                    queued[static_cast<size_t>(n)] = 1;
                    front.push({key(n), n});
                }
            }
        }
        if (border != sites[h].borderEdges)
            std::printf("warning: the hole at %.0f degrees stopped at %d border edges, not %d\n", sites[h].archDegrees,
                        border, sites[h].borderEdges);
    }
    CObjTriMesh out;
    out.m_vPoints = jaw.m_vPoints;
    out.m_vTriangles.reserve(count);
    for (size_t t = 0; t < count; ++t)
        if (!gone[t])
            out.m_vTriangles.push_back(jaw.m_vTriangles[t]);
    out.UpdateNormals(false);
    out.ComputeBoundingBox();
    return out;
}

// Directed edges without their reverse.
inline int CountOpenEdges(const CObjTriMesh& mesh)
{
    std::set<std::pair<int32_t, int32_t>> directed;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            directed.insert({t.Corner(k), t.Corner((k + 1) % 3)});
    int open = 0;
    for (const auto& [a, b] : directed)
        open += directed.count({b, a}) == 0 ? 1 : 0;
    return open;
}

// Distance of patch vertices from the triangles that were cut away (mm).
struct Deviation {
    double mean = 0.0, max = 0.0;
    int points = 0;
};

namespace detail {

// Closest point on triangle abc to p (Ericson, Real-Time Collision Detection
// 5.1.5); the squared distance.
inline double SquaredDistanceToTriangle(const std::array<double, 3>& p, const std::array<double, 3>& a,
                                        const std::array<double, 3>& b, const std::array<double, 3>& c)
{
    auto sub = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return std::array<double, 3>{u[0] - v[0], u[1] - v[1], u[2] - v[2]};
    };
    auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    auto at = [](const std::array<double, 3>& o, const std::array<double, 3>& u, double s,
                 const std::array<double, 3>& v, double t) {
        return std::array<double, 3>{o[0] + s * u[0] + t * v[0], o[1] + s * u[1] + t * v[1],
                                     o[2] + s * u[2] + t * v[2]};
    };
    const auto ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    std::array<double, 3> q;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    const auto bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    const auto cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
    if (d1 <= 0 && d2 <= 0)
        q = a;
    else if (d3 >= 0 && d4 <= d3)
        q = b;
    else if (vc <= 0 && d1 >= 0 && d3 <= 0)
        q = at(a, ab, d1 / (d1 - d3), ac, 0.0);
    else if (d6 >= 0 && d5 <= d6)
        q = c;
    else if (vb <= 0 && d2 >= 0 && d6 <= 0)
        q = at(a, ab, 0.0, ac, d2 / (d2 - d6));
    else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        q = at(b, sub(c, b), w, ab, 0.0);
    } else {
        const double denom = 1.0 / (va + vb + vc);
        q = at(a, ab, vb * denom, ac, vc * denom);
    }
    const auto d = sub(p, q);
    return dot(d, d);
}

}   // namespace detail

// Mean and largest distance of the given points from the cut-away triangles
// of the uncut jaw (a uniform grid of 1 mm cells over them).
inline Deviation DeviationFromCut(const CObjTriMesh& uncut, const std::vector<int>& cut,
                                  const std::vector<std::array<double, 3>>& points)
{
    Deviation result;
    if (cut.empty() || points.empty())
        return result;
    constexpr double cell = 1.0;
    auto cellOf = [](double v) { return static_cast<int64_t>(std::floor(v / cell)); };
    auto pack = [](int64_t x, int64_t y, int64_t z) {
        return ((x + (1 << 20)) << 42) ^ ((y + (1 << 20)) << 21) ^ (z + (1 << 20));
    };
    auto corner = [&](int32_t v) {
        const CORVAPt& p = uncut.m_vPoints[static_cast<size_t>(v)];
        return std::array<double, 3>{p.x, p.y, p.z};
    };
    std::unordered_map<int64_t, std::vector<int>> grid;
    for (int t : cut) {
        const CORVAMeshTri& tri = uncut.m_vTriangles[static_cast<size_t>(t)];
        const auto a = corner(tri.i0), b = corner(tri.i1), c = corner(tri.i2);
        int64_t lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = cellOf(std::min({a[k], b[k], c[k]}));
            hi[k] = cellOf(std::max({a[k], b[k], c[k]}));
        }
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z)
                    grid[pack(x, y, z)].push_back(t);
    }
    auto distanceTo = [&](const std::array<double, 3>& p, int t) {
        const CORVAMeshTri& tri = uncut.m_vTriangles[static_cast<size_t>(t)];
        return detail::SquaredDistanceToTriangle(p, corner(tri.i0), corner(tri.i1), corner(tri.i2));
    };
    double sum = 0.0;
    for (const auto& p : points) {
        // Shells of cells around the point's, until the nearest triangle
        // found lies within the shells searched (then no farther cell can
        // hold a nearer one); every triangle beyond 20 mm.
        double best = std::numeric_limits<double>::max();
        const int64_t cx = cellOf(p[0]), cy = cellOf(p[1]), cz = cellOf(p[2]);
        int r = 0;
        for (; r <= 20; ++r) {
            for (int64_t x = cx - r; x <= cx + r; ++x)
                for (int64_t y = cy - r; y <= cy + r; ++y)
                    for (int64_t z = cz - r; z <= cz + r; ++z) {
                        if (std::max({std::llabs(x - cx), std::llabs(y - cy), std::llabs(z - cz)}) != r)
                            continue;
                        const auto it = grid.find(pack(x, y, z));
                        if (it != grid.end())
                            for (int t : it->second)
                                best = std::min(best, distanceTo(p, t));
                    }
            if (best <= static_cast<double>(r) * cell * static_cast<double>(r) * cell)
                break;
        }
        if (r > 20)
            for (int t : cut)
                best = std::min(best, distanceTo(p, t));
        const double d = std::sqrt(best);
        sum += d;
        result.max = std::max(result.max, d);
    }
    result.points = static_cast<int>(points.size());
    result.mean = sum / static_cast<double>(points.size());
    return result;
}

// The positions of the mesh's vertices from index `first` on (the vertices a
// filler appended) that some triangle uses.
inline std::vector<std::array<double, 3>> AddedVertices(const CObjTriMesh& mesh, int first)
{
    std::vector<uint8_t> used(mesh.m_vPoints.size(), 0);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        used[static_cast<size_t>(t.i0)] = used[static_cast<size_t>(t.i1)] = used[static_cast<size_t>(t.i2)] = 1;
    std::vector<std::array<double, 3>> out;
    for (size_t v = static_cast<size_t>(std::max(first, 0)); v < mesh.m_vPoints.size(); ++v)
        if (used[v])
            out.push_back({mesh.m_vPoints[v].x, mesh.m_vPoints[v].y, mesh.m_vPoints[v].z});
    return out;
}

}   // namespace orvena::bench
