#pragma once
// The dark colour marking of the path benchmarks on the synthetic jaw, and
// picks on it: a 1 mm near-black line on plaster grey along the fold of both
// walls and over the ridge at two places, so that the closed contour between
// them (about 150 mm) is what a technician paints for a tray boundary.
//
// Coordinates are millimetres. The "untilted frame" is the jaw generator's
// model frame before its 12 degree tilt about x: (x, y, height above the
// lower edge).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::bench {

constexpr double kJawPi = 3.14159265358979323846;
// The jaw generator's frame: tilted 12 degrees about x, arch centreline
// x = 25 sin(phi), y = 38 cos(phi) for |phi| <= 100 degrees.
constexpr double kJawTilt = 12.0 * kJawPi / 180.0;
constexpr double kArchA = 25.0, kArchB = 38.0, kPhiMax = 100.0 * kJawPi / 180.0;
// The fold line: 12 mm above the lower edge, 6.66 mm out from the centreline.
constexpr double kFoldHeight = 12.0, kFoldOffset = 6.66;
// The closed contour: fold lines from kPhiStart to kPhiEnd, crossing the
// ridge at both ends; about 150 mm long.
constexpr double kPhiStart = -kPhiMax + 0.1, kPhiEnd = -0.30;
constexpr uint32_t kDark = 0x202020u, kPlaster = 0xD0D0C0u;

// A point on the mesh and a triangle that holds it.
struct MeshPick {
    int triangle;
    float point[3];
};

struct PickPair {
    MeshPick from, to;
};

// `count` pairs of triangle centroids 5 to 40 mm apart, the triangles from
// a fixed linear congruential sequence (the pairs of the path benchmarks).
inline std::vector<PickPair> CentroidPairs(const CObjTriMesh& jaw, int count)
{
    uint32_t state = 2718281u;
    const auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((static_cast<uint64_t>(state >> 4) * static_cast<uint64_t>(n)) >> 28);
    };
    std::vector<PickPair> pairs;
    const int triangles = jaw.GetNumTriangles();
    while (static_cast<int>(pairs.size()) < count) {
        PickPair pair;
        pair.from.triangle = next(triangles);
        pair.to.triangle = next(triangles);
        jaw.GetTriangleCenter(pair.from.triangle, pair.from.point);
        jaw.GetTriangleCenter(pair.to.triangle, pair.to.point);
        const float d = std::sqrt(std::pow(pair.from.point[0] - pair.to.point[0], 2.0f) +
                                  std::pow(pair.from.point[1] - pair.to.point[1], 2.0f) +
                                  std::pow(pair.from.point[2] - pair.to.point[2], 2.0f));
        if (d >= 5.0f && d <= 40.0f)
            pairs.push_back(pair);
    }
    return pairs;
}

// Untilted model frame: (x, y', z') with z' the height above the lower edge.
inline void Untilt(const CORVAPt& p, double* q)
{
    q[0] = p.x;
    q[1] = std::cos(kJawTilt) * p.y + std::sin(kJawTilt) * p.z;
    q[2] = -std::sin(kJawTilt) * p.y + std::cos(kJawTilt) * p.z;
}

inline void Tilt(const double* q, float* p)
{
    p[0] = static_cast<float>(q[0]);
    p[1] = static_cast<float>(std::cos(kJawTilt) * q[1] - std::sin(kJawTilt) * q[2]);
    p[2] = static_cast<float>(std::sin(kJawTilt) * q[1] + std::cos(kJawTilt) * q[2]);
}

// Centreline point, unit tangent and outward unit normal at phi.
inline void Arch(double phi, double* c, double* t, double* o)
{
    c[0] = kArchA * std::sin(phi);
    c[1] = kArchB * std::cos(phi);
    t[0] = kArchA * std::cos(phi);
    t[1] = -kArchB * std::sin(phi);
    const double l = std::hypot(t[0], t[1]);
    t[0] /= l;
    t[1] /= l;
    o[0] = -t[1];
    o[1] = t[0];
}

// The fold line's point at phi in the untilted frame: on the outer wall
// (outer true) or the inner one.
inline void FoldPoint(double phi, bool outer, double* q)
{
    double c[2], t[2], o[2];
    Arch(phi, c, t, o);
    const double offset = outer ? kFoldOffset : -kFoldOffset;
    q[0] = c[0] + o[0] * offset;
    q[1] = c[1] + o[1] * offset;
    q[2] = kFoldHeight;
}

// Plaster grey with a 1 mm dark line: the fold on both walls along the whole
// arch and two crossings of the ridge that close the contour.
inline void PaintContour(CObjTriMesh& jaw)
{
    double c0[2], t0[2], o0[2], c1[2], t1[2], o1[2];
    Arch(kPhiStart, c0, t0, o0);
    Arch(kPhiEnd, c1, t1, o1);
    const auto crossing = [](const double* q, const double* c, const double* t, const double* o) {
        const double dx = q[0] - c[0], dy = q[1] - c[1];
        return std::fabs(dx * t[0] + dy * t[1]) < 0.5 && std::fabs(dx * o[0] + dy * o[1]) < 8.0 &&
               q[2] > kFoldHeight - 0.5;
    };
    for (CORVAPt& p : jaw.m_vPoints) {
        double q[3];
        Untilt(p, q);
        const bool dark = std::fabs(q[2] - kFoldHeight) < 0.5 || crossing(q, c0, t0, o0) || crossing(q, c1, t1, o1);
        p.colour = dark ? kDark : kPlaster;
    }
    jaw.m_bVertexColors = 1;
}

// For every vertex the first triangle that uses it (-1 for unused vertices).
inline std::vector<int> FirstTriangles(const CObjTriMesh& jaw)
{
    std::vector<int> first(jaw.m_vPoints.size(), -1);
    for (int t = 0; t < jaw.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k) {
            int& f = first[static_cast<size_t>(jaw.m_vTriangles[static_cast<size_t>(t)].Corner(k))];
            if (f < 0)
                f = t;
        }
    return first;
}

// The nearest dark vertex to a point of the untilted frame, and a triangle
// that uses it (firstTriangle from FirstTriangles).
inline MeshPick DarkPick(const CObjTriMesh& jaw, const std::vector<int>& firstTriangle, const double* q)
{
    float target[3];
    Tilt(q, target);
    int best = -1;
    float bestDistance = 1e30f;
    for (size_t v = 0; v < jaw.m_vPoints.size(); ++v) {
        const CORVAPt& p = jaw.m_vPoints[v];
        if (p.colour != kDark || firstTriangle[v] < 0)
            continue;
        const float d = (p.x - target[0]) * (p.x - target[0]) + (p.y - target[1]) * (p.y - target[1]) +
                        (p.z - target[2]) * (p.z - target[2]);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(v);
        }
    }
    MeshPick pick;
    pick.triangle = firstTriangle[static_cast<size_t>(best)];
    jaw.m_vPoints[static_cast<size_t>(best)].GetCoords(pick.point[0], pick.point[1], pick.point[2]);
    return pick;
}

// Where a technician clicks to draw the closed contour: `along` + 1 arch
// angles from kPhiStart to kPhiEnd on the outer wall, then back on the inner
// wall, as (phi, outer) in drawing order.
struct ContourStop {
    double phi;
    bool outer;
};

inline std::vector<ContourStop> ContourStops(int along)
{
    std::vector<ContourStop> stops;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k <= along; ++k) {
            const double u = static_cast<double>(k) / along;
            const double phi = side == 0 ? kPhiStart + (kPhiEnd - kPhiStart) * u : kPhiEnd + (kPhiStart - kPhiEnd) * u;
            stops.push_back({phi, side == 0});
        }
    return stops;
}

// Arc length of the outer fold line from -kPhiMax to phi, and its inverse,
// by a fixed fine sampling of the angle.
class FoldArc {
public:
    FoldArc()
    {
        m_length.resize(kSamples + 1, 0.0);
        double prev[3];
        FoldPoint(-kPhiMax, true, prev);
        for (int i = 1; i <= kSamples; ++i) {
            double q[3];
            FoldPoint(PhiOf(i), true, q);
            m_length[static_cast<size_t>(i)] = m_length[static_cast<size_t>(i) - 1] +
                                               std::hypot(q[0] - prev[0], q[1] - prev[1]);
            prev[0] = q[0];
            prev[1] = q[1];
        }
    }
    double Total() const { return m_length.back(); }
    double LengthAt(double phi) const
    {
        const double u = (phi + kPhiMax) / (2.0 * kPhiMax) * kSamples;
        const int i = static_cast<int>(std::fmin(std::fmax(std::floor(u), 0.0), kSamples - 1.0));
        const double f = u - i;
        return m_length[static_cast<size_t>(i)] +
               f * (m_length[static_cast<size_t>(i) + 1] - m_length[static_cast<size_t>(i)]);
    }
    double PhiAt(double length) const
    {
        size_t lo = 0, hi = m_length.size() - 1;
        while (hi - lo > 1) {
            const size_t mid = (lo + hi) / 2;
            (m_length[mid] < length ? lo : hi) = mid;
        }
        const double span = m_length[hi] - m_length[lo];
        const double f = span > 0.0 ? (length - m_length[lo]) / span : 0.0;
        return PhiOf(static_cast<int>(lo)) + f * (PhiOf(static_cast<int>(hi)) - PhiOf(static_cast<int>(lo)));
    }

private:
    static constexpr int kSamples = 20000;
    static double PhiOf(int i) { return -kPhiMax + 2.0 * kPhiMax * i / kSamples; }
    std::vector<double> m_length;
};

// `count` pairs of arch angles on the outer fold line, lengthMin to
// lengthMax mm apart along it, from a fixed linear congruential sequence;
// both ends at least `margin` mm from the ends of the arch.
struct FoldSpan {
    double phiFrom, phiTo;
};

inline std::vector<FoldSpan> FoldSpans(int count, double lengthMin, double lengthMax, double margin = 8.0)
{
    const FoldArc arc;
    uint32_t state = 314159u;
    const auto uniform = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    std::vector<FoldSpan> spans;
    while (static_cast<int>(spans.size()) < count) {
        const double length = lengthMin + (lengthMax - lengthMin) * uniform();
        const double start = margin + (arc.Total() - 2.0 * margin - length) * uniform();
        const bool forward = uniform() < 0.5;
        const double a = arc.PhiAt(start), b = arc.PhiAt(start + length);
        spans.push_back(forward ? FoldSpan{a, b} : FoldSpan{b, a});
    }
    return spans;
}

}   // namespace orvena::bench
