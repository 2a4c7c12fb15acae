// The gingiva stop as a shell over the surface it stands on: the surface
// within the stop's radius of the picked point, refined, lifted a little off
// it and grown along its smoothed normals into the tray wall. A straight peg
// cut by that surface ends in a knife edge wherever the surface runs steep
// to the peg's axis (an incisal edge); walls along the normals stay square.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tray/core/CCastRetentionArea.h"

namespace {

using Vec3 = std::array<float, 3>;
using Tri = std::array<int, 3>;

// Rounds of normal smoothing over the stop's surface: each averages a
// vertex's normal with its neighbours', so that the normals of a fissure or
// a crease do not cross below the tray.
constexpr int NormalSmoothingRounds = 16;
// Rounds of evening of the stop's top.
constexpr int TopSmoothingRounds = 10;
// Refinement rounds at most (each halves the longest edges).
constexpr int RefinementRounds = 8;
// Rounds of outline evening at most.
constexpr int OutlineRounds = 10;
// Rows of a stop's walls at most.
constexpr int MaxWallRows = 64;
// Normal rays to the second mesh start this far behind the surface (mm), so
// that a second mesh lying on the first is still met.
constexpr float GapRayBackset = 0.01f;
// A normal ray that meets the second mesh more than this much (mm) farther
// than the ray at the hit has passed the tray's edge or reached through a
// gap; that vertex takes the hit's distance.
constexpr float GapSpread = 1.0f;
// The grids' cell, in average edge lengths of the first mesh, as for the stop
// body.
constexpr float StopGridFactor = 3.0f;

struct Surface {
    std::vector<Vec3> points;
    std::vector<Tri> tris;
};

float Dist2(const Vec3& a, float x, float y, float z)
{
    const float d[3] = {a[0] - x, a[1] - y, a[2] - z};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

float Dist2(const Vec3& a, const Vec3& b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

uint64_t EdgeKey(int a, int b)
{
    const auto lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

// The triangles of the mesh that may reach within radius of the centre, with
// their own vertex numbering.
Surface NearbySurface(const CObjTriMesh& mesh, const Vec3& centre, float radius)
{
    Surface s;
    std::unordered_map<int, int> local;
    auto at = [&mesh](int v) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        return Vec3{p.x, p.y, p.z};
    };
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        const Vec3 a = at(tri.i0), b = at(tri.i1), c = at(tri.i2);
        const Vec3 m{(a[0] + b[0] + c[0]) / 3.0f, (a[1] + b[1] + c[1]) / 3.0f, (a[2] + b[2] + c[2]) / 3.0f};
        const float reach = radius + std::sqrt(std::max({Dist2(m, a), Dist2(m, b), Dist2(m, c)}));
        if (Dist2(m, centre) > reach * reach)
            continue;
        Tri t{};
        for (int k = 0; k < 3; ++k) {
            const int v = tri.Corner(k);
            auto [it, added] = local.try_emplace(v, static_cast<int>(s.points.size()));
            if (added)
                s.points.push_back(at(v));
            t[static_cast<size_t>(k)] = it->second;
        }
        s.tris.push_back(t);
    }
    return s;
}

// Splits every edge longer than the limit at its middle, the triangles by
// their split edges (one, two or three), until none is longer. Shared edges
// split alike, so the surface stays conforming; orientation is kept.
void Refine(Surface& s, float limit)
{
    const float limit2 = limit * limit;
    for (int round = 0; round < RefinementRounds; ++round) {
        std::unordered_map<uint64_t, int> middle;
        for (const Tri& t : s.tris)
            for (int k = 0; k < 3; ++k) {
                const int a = t[static_cast<size_t>(k)], b = t[static_cast<size_t>((k + 1) % 3)];
                const Vec3 &pa = s.points[static_cast<size_t>(a)], &pb = s.points[static_cast<size_t>(b)];
                if (Dist2(pa, pb) <= limit2 || middle.count(EdgeKey(a, b)))
                    continue;
                middle.emplace(EdgeKey(a, b), static_cast<int>(s.points.size()));
                s.points.push_back({0.5f * (pa[0] + pb[0]), 0.5f * (pa[1] + pb[1]), 0.5f * (pa[2] + pb[2])});
            }
        if (middle.empty())
            return;
        std::vector<Tri> split;
        split.reserve(4 * s.tris.size());
        for (const Tri& t : s.tris) {
            int m[3];
            int count = 0;
            for (int k = 0; k < 3; ++k) {
                const auto it = middle.find(EdgeKey(t[static_cast<size_t>(k)], t[static_cast<size_t>((k + 1) % 3)]));
                m[k] = it == middle.end() ? -1 : it->second;
                count += m[k] >= 0 ? 1 : 0;
            }
            auto v = [&t](int k) { return t[static_cast<size_t>(k % 3)]; };
            if (count == 0) {
                split.push_back(t);
            } else if (count == 3) {
                split.push_back({v(0), m[0], m[2]});
                split.push_back({m[0], v(1), m[1]});
                split.push_back({m[2], m[1], v(2)});
                split.push_back({m[0], m[1], m[2]});
            } else if (count == 1) {
                const int k = m[0] >= 0 ? 0 : (m[1] >= 0 ? 1 : 2);
                split.push_back({v(k), m[k], v(k + 2)});
                split.push_back({m[k], v(k + 1), v(k + 2)});
            } else {
                // Edge k (corner k to k + 1) stays whole; the corner k + 2 is
                // cut off and the quad left is split along its shorter diagonal.
                const int k = m[0] < 0 ? 0 : (m[1] < 0 ? 1 : 2);
                const int m1 = m[(k + 1) % 3], m2 = m[(k + 2) % 3];
                split.push_back({m1, v(k + 2), m2});
                const auto P = [&s](int i) { return s.points[static_cast<size_t>(i)]; };
                if (Dist2(P(v(k)), P(m1)) <= Dist2(P(v(k + 1)), P(m2))) {
                    split.push_back({v(k), v(k + 1), m1});
                    split.push_back({v(k), m1, m2});
                } else {
                    split.push_back({v(k), v(k + 1), m2});
                    split.push_back({v(k + 1), m1, m2});
                }
            }
        }
        s.tris.swap(split);
    }
}

// Area-weighted vertex normals of the surface.
std::vector<Vec3> VertexNormals(const Surface& s)
{
    std::vector<Vec3> n(s.points.size(), Vec3{0.0f, 0.0f, 0.0f});
    for (const Tri& t : s.tris) {
        const Vec3 &a = s.points[static_cast<size_t>(t[0])], &b = s.points[static_cast<size_t>(t[1])],
                   &c = s.points[static_cast<size_t>(t[2])];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float f[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        for (const int v : t)
            for (int j = 0; j < 3; ++j)
                n[static_cast<size_t>(v)][static_cast<size_t>(j)] += f[j];
    }
    return n;
}

bool Normalised(Vec3& v)
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(len > 0.0f))
        return false;
    for (float& c : v)
        c /= len;
    return true;
}

// Evens the outline of the selected triangles: a selected triangle with two
// edges on the outline (an ear) is dropped, an unselected one with two edges
// against selected ones (a notch) is taken, until neither is left. The walls
// of an ear or a notch would meet folded back onto each other.
void SmoothOutline(const Surface& s, std::vector<char>& selected)
{
    std::unordered_map<uint64_t, std::array<int, 2>> edgeTris;
    for (size_t t = 0; t < s.tris.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            auto [it, added] = edgeTris.try_emplace(EdgeKey(s.tris[t][static_cast<size_t>(k)],
                                                            s.tris[t][static_cast<size_t>((k + 1) % 3)]),
                                                    std::array<int, 2>{-1, -1});
            (it->second[0] < 0 ? it->second[0] : it->second[1]) = static_cast<int>(t);
        }
    for (int round = 0; round < OutlineRounds; ++round) {
        bool changed = false;
        for (size_t t = 0; t < s.tris.size(); ++t) {
            // Edges of t across which the selection changes.
            int across = 0;
            for (int k = 0; k < 3; ++k) {
                const std::array<int, 2>& pair = edgeTris.at(
                    EdgeKey(s.tris[t][static_cast<size_t>(k)], s.tris[t][static_cast<size_t>((k + 1) % 3)]));
                const int other = pair[0] == static_cast<int>(t) ? pair[1] : pair[0];
                const bool otherSelected = other >= 0 && selected[static_cast<size_t>(other)];
                across += otherSelected != static_cast<bool>(selected[t]) ? 1 : 0;
            }
            if (across >= 2) {
                selected[t] = !selected[t];
                changed = true;
            }
        }
        if (!changed)
            return;
    }
}

// The triangles connected by edges to the seed whose corners all lie within
// radius of the centre, renumbered; the map from the surface's vertices to
// the patch's in `index`.
Surface PatchAround(const Surface& s, const Vec3& centre, float radius, std::vector<int>& index)
{
    const float r2 = radius * radius;
    std::vector<char> inside(s.tris.size(), 0);
    for (size_t t = 0; t < s.tris.size(); ++t)
        inside[t] = std::all_of(s.tris[t].begin(), s.tris[t].end(),
                                [&](int v) { return Dist2(s.points[static_cast<size_t>(v)], centre) <= r2; });
    SmoothOutline(s, inside);
    // The seed: the inside triangle with its centroid nearest the centre.
    int seed = -1;
    float best = 0.0f;
    for (size_t t = 0; t < s.tris.size(); ++t) {
        if (!inside[t])
            continue;
        Vec3 m{0.0f, 0.0f, 0.0f};
        for (const int v : s.tris[t])
            for (int j = 0; j < 3; ++j)
                m[static_cast<size_t>(j)] += s.points[static_cast<size_t>(v)][static_cast<size_t>(j)] / 3.0f;
        const float d = Dist2(m, centre);
        if (seed < 0 || d < best) {
            seed = static_cast<int>(t);
            best = d;
        }
    }
    Surface patch;
    index.assign(s.points.size(), -1);
    if (seed < 0)
        return patch;
    std::unordered_map<uint64_t, std::vector<int>> edgeTris;
    for (size_t t = 0; t < s.tris.size(); ++t)
        if (inside[t])
            for (int k = 0; k < 3; ++k)
                edgeTris[EdgeKey(s.tris[t][static_cast<size_t>(k)], s.tris[t][static_cast<size_t>((k + 1) % 3)])]
                    .push_back(static_cast<int>(t));
    std::vector<char> taken(s.tris.size(), 0);
    std::vector<int> order{seed};
    taken[static_cast<size_t>(seed)] = 1;
    for (size_t i = 0; i < order.size(); ++i) {
        const Tri& t = s.tris[static_cast<size_t>(order[i])];
        for (int k = 0; k < 3; ++k)
            for (const int u : edgeTris[EdgeKey(t[static_cast<size_t>(k)], t[static_cast<size_t>((k + 1) % 3)])])
                if (!taken[static_cast<size_t>(u)]) {
                    taken[static_cast<size_t>(u)] = 1;
                    order.push_back(u);
                }
    }
    // Triangles in mesh order, so that the patch does not depend on the walk.
    for (size_t t = 0; t < s.tris.size(); ++t) {
        if (!taken[t])
            continue;
        Tri p{};
        for (int k = 0; k < 3; ++k) {
            const int v = s.tris[t][static_cast<size_t>(k)];
            if (index[static_cast<size_t>(v)] < 0) {
                index[static_cast<size_t>(v)] = static_cast<int>(patch.points.size());
                patch.points.push_back(s.points[static_cast<size_t>(v)]);
            }
            p[static_cast<size_t>(k)] = index[static_cast<size_t>(v)];
        }
        patch.tris.push_back(p);
    }
    return patch;
}

// The patch's boundary edges in triangle orientation (a to b), or empty when
// the patch is no disc: an edge in more than two triangles or twice in one
// direction, a boundary vertex on other than two boundary edges, or an Euler
// characteristic other than 1.
std::vector<std::array<int, 2>> DiscBoundary(const Surface& patch)
{
    std::unordered_map<uint64_t, int> uses;
    std::unordered_map<uint64_t, int> directed;
    for (const Tri& t : patch.tris)
        for (int k = 0; k < 3; ++k) {
            const int a = t[static_cast<size_t>(k)], b = t[static_cast<size_t>((k + 1) % 3)];
            ++uses[EdgeKey(a, b)];
            if (++directed[(static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b)] > 1)
                return {};
        }
    std::vector<std::array<int, 2>> boundary;
    std::vector<int> boundaryDegree(patch.points.size(), 0);
    for (const Tri& t : patch.tris)
        for (int k = 0; k < 3; ++k) {
            const int a = t[static_cast<size_t>(k)], b = t[static_cast<size_t>((k + 1) % 3)];
            const int n = uses[EdgeKey(a, b)];
            if (n > 2)
                return {};
            if (n == 1) {
                boundary.push_back({a, b});
                ++boundaryDegree[static_cast<size_t>(a)];
                ++boundaryDegree[static_cast<size_t>(b)];
            }
        }
    for (const int d : boundaryDegree)
        if (d != 0 && d != 2)
            return {};
    const long euler = static_cast<long>(patch.points.size()) - static_cast<long>(uses.size()) +
                       static_cast<long>(patch.tris.size());
    if (euler != 1 || boundary.size() < 3)
        return {};
    return boundary;
}

}   // namespace

bool CCastRetentionArea::BuildStopShell(CObjTriMesh& first, CObjTriMesh& second, const float* point,
                                        const float* direction, float radius, CObjTriMesh& body)
{
    body.Clear();
    if (!(radius > 0.0f) || first.GetNumTriangles() == 0 || second.GetNumTriangles() == 0)
        return false;
    const float cell = StopGridFactor * first.GetAverageEdgeLength();
    EnsureGrid(first, cell);
    EnsureGrid(second, cell);
    float hit[3];
    if (CastRay(first, point, direction, hit) < 0)
        return false;
    const Vec3 centre{hit[0], hit[1], hit[2]};

    Surface nearby = NearbySurface(first, centre, radius);
    Refine(nearby, std::min(StopEdgeLength, radius / 4.0f));
    std::vector<Vec3> normals = VertexNormals(nearby);
    std::vector<int> index;
    const Surface patch = PatchAround(nearby, centre, radius, index);
    const std::vector<std::array<int, 2>> boundary = DiscBoundary(patch);
    if (boundary.empty())
        return false;

    // The patch's normals, taken from the whole nearby surface so that the
    // rim's are not one-sided, then smoothed over the patch's edges.
    const size_t n = patch.points.size();
    std::vector<Vec3> normal(n);
    for (size_t v = 0; v < index.size(); ++v)
        if (index[v] >= 0)
            normal[static_cast<size_t>(index[v])] = normals[v];
    std::vector<std::vector<int>> neighbours(n);
    for (const Tri& t : patch.tris)
        for (int k = 0; k < 3; ++k) {
            const int a = t[static_cast<size_t>(k)], b = t[static_cast<size_t>((k + 1) % 3)];
            std::vector<int>& list = neighbours[static_cast<size_t>(a)];
            if (std::find(list.begin(), list.end(), b) == list.end()) {
                list.push_back(b);
                neighbours[static_cast<size_t>(b)].push_back(a);
            }
        }
    for (Vec3& v : normal)
        if (!Normalised(v))
            return false;
    for (int round = 0; round < NormalSmoothingRounds; ++round) {
        std::vector<Vec3> next(normal);
        for (size_t v = 0; v < n; ++v) {
            for (const int u : neighbours[v])
                for (int j = 0; j < 3; ++j)
                    next[v][static_cast<size_t>(j)] += normal[static_cast<size_t>(u)][static_cast<size_t>(j)];
            if (!Normalised(next[v]))
                next[v] = normal[v];
        }
        normal.swap(next);
    }

    // Each vertex's distance along its normal to the second mesh.
    auto gapAt = [&](const Vec3& p, const Vec3& nv, float& gap) {
        const float start[3] = {p[0] - GapRayBackset * nv[0], p[1] - GapRayBackset * nv[1],
                                p[2] - GapRayBackset * nv[2]};
        float q[3];
        if (CastRay(second, start, nv.data(), q) < 0)
            return false;
        const float d[3] = {q[0] - start[0], q[1] - start[1], q[2] - start[2]};
        gap = std::max(0.0f, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - GapRayBackset);
        return true;
    };
    size_t nearest = 0;
    for (size_t v = 1; v < n; ++v)
        if (Dist2(patch.points[v], centre) < Dist2(patch.points[nearest], centre))
            nearest = v;
    // A surface facing away from the ray is the far side of the first mesh.
    const Vec3& up = normal[nearest];
    if (up[0] * direction[0] + up[1] * direction[1] + up[2] * direction[2] >= 0.0f)
        return false;
    float centreGap = 0.0f;
    if (!gapAt(patch.points[nearest], normal[nearest], centreGap))
        return false;
    std::vector<float> height(n), gaps(n);
    for (size_t v = 0; v < n; ++v) {
        float gap = 0.0f;
        if (!gapAt(patch.points[v], normal[v], gap) || gap > centreGap + GapSpread)
            gap = centreGap;
        gaps[v] = gap;
        height[v] = gap + BodyEndOverhang;
    }
    // Over a gap thinner than a Boolean can join cleanly (a zero spacer,
    // where the tray's inner side lies on the model or a few hundredths off
    // it), a bottom StopLift off the surface would stand out of the tray's
    // inner side as a sliver, and the seam smoothing over it cuts into the
    // wall; the stop then stands StopLift inside the second mesh's side,
    // within the wall. The median gap decides, so that a few rays that
    // reach a closed slit do not.
    std::vector<float> sorted(gaps);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n / 2), sorted.end());
    const bool thinGap = sorted[n / 2] < StopThinGap;
    std::vector<float> lift(n, StopLift);
    if (thinGap)
        for (size_t v = 0; v < n; ++v)
            lift[v] = gaps[v] + StopLift;

    // The bottom's rim raised into a bevel where the smoothed normals stand
    // steeper than the surface (over a cusp): a wall along them met the
    // bottom at less than a right angle, an edge of 65° to 75° standing out
    // of the tray's inner side. Raised so far that no bottom edge from the
    // rim to an inner vertex climbs along the rim's wall, the bottom meets
    // the wall at a right angle or blunter; at most half the wall's height.
    std::vector<char> rim(n, 0);
    for (const auto& [a, b] : boundary)
        rim[static_cast<size_t>(a)] = rim[static_cast<size_t>(b)] = 1;
    for (size_t v = 0; v < n; ++v) {
        if (!rim[v])
            continue;
        const Vec3& m = normal[v];
        float needed = lift[v];
        for (const int u : neighbours[v]) {
            const auto U = static_cast<size_t>(u);
            if (rim[U])
                continue;
            float rise = 0.0f, turn = 0.0f;
            for (int j = 0; j < 3; ++j) {
                rise += (patch.points[U][static_cast<size_t>(j)] - patch.points[v][static_cast<size_t>(j)]) *
                        m[static_cast<size_t>(j)];
                turn += normal[U][static_cast<size_t>(j)] * m[static_cast<size_t>(j)];
            }
            needed = std::max(needed, rise + lift[U] * turn);
        }
        lift[v] = std::min(needed, lift[v] + 0.5f * (height[v] - lift[v]));
    }

    // The top inside the tray wall, evened (umbrella operator, the rim held)
    // where the normals of a fissure still converge below it and fold it.
    std::vector<Vec3> topPoints(n);
    for (size_t v = 0; v < n; ++v)
        for (int j = 0; j < 3; ++j)
            topPoints[v][static_cast<size_t>(j)] = patch.points[v][static_cast<size_t>(j)] +
                                                   height[v] * normal[v][static_cast<size_t>(j)];
    for (int round = 0; round < TopSmoothingRounds; ++round) {
        std::vector<Vec3> next(topPoints);
        for (size_t v = 0; v < n; ++v) {
            if (rim[v] || neighbours[v].empty())
                continue;
            Vec3 mean{0.0f, 0.0f, 0.0f};
            for (const int u : neighbours[v])
                for (int j = 0; j < 3; ++j)
                    mean[static_cast<size_t>(j)] += topPoints[static_cast<size_t>(u)][static_cast<size_t>(j)];
            const float w = 1.0f / static_cast<float>(neighbours[v].size());
            for (int j = 0; j < 3; ++j)
                next[v][static_cast<size_t>(j)] =
                    0.5f * (topPoints[v][static_cast<size_t>(j)] + w * mean[static_cast<size_t>(j)]);
            // Evening shrinks a cusp's top towards the cusp; it stays at least
            // BodyEndOverhang over the surface and as far over the bottom
            // as a bottom StopLift off the surface has it.
            float h = 0.0f;
            for (int j = 0; j < 3; ++j)
                h += (next[v][static_cast<size_t>(j)] - patch.points[v][static_cast<size_t>(j)]) *
                     normal[v][static_cast<size_t>(j)];
            const float lowest = lift[v] + BodyEndOverhang - StopLift;
            if (h < lowest)
                for (int j = 0; j < 3; ++j)
                    next[v][static_cast<size_t>(j)] += (lowest - h) * normal[v][static_cast<size_t>(j)];
        }
        topPoints.swap(next);
    }

    // Vertices 0 .. n - 1 the bottom, n .. 2n - 1 the top; the top faces as
    // the first mesh does, the bottom against it, the walls outward.
    body.ReserveTrianglesAndPoints(static_cast<int>(2 * (patch.tris.size() + boundary.size())),
                                   static_cast<int>(2 * n));
    for (size_t v = 0; v < n; ++v) {
        const float p[3] = {patch.points[v][0] + lift[v] * normal[v][0], patch.points[v][1] + lift[v] * normal[v][1],
                            patch.points[v][2] + lift[v] * normal[v][2]};
        body.AddVertex(CORVAPt::At(p));
    }
    for (size_t v = 0; v < n; ++v)
        body.AddVertex(CORVAPt::At(topPoints[v].data()));
    const int top = static_cast<int>(n);
    for (const Tri& t : patch.tris) {
        body.m_vTriangles.emplace_back(t[0] + top, t[1] + top, t[2] + top);
        body.m_vTriangles.emplace_back(t[0], t[2], t[1]);
    }
    // The walls in rows about as high as the surface's edges are long, so
    // that the seam with the tray's inner side cuts no long slivers.
    float tallest = 0.0f;
    for (size_t v = 0; v < n; ++v)
        if (rim[v])
            tallest = std::max(tallest, std::sqrt(Dist2(topPoints[v], body.m_vPoints[v].x, body.m_vPoints[v].y,
                                                        body.m_vPoints[v].z)));
    const int rows = std::clamp(static_cast<int>(std::ceil(tallest / std::min(StopEdgeLength, radius / 4.0f))), 1,
                                MaxWallRows);
    // ring[r][v]: the wall vertex of rim vertex v in row r (0 the bottom, rows the top).
    std::vector<std::vector<int>> ring(static_cast<size_t>(rows + 1), std::vector<int>(n, -1));
    for (size_t v = 0; v < n; ++v) {
        if (!rim[v])
            continue;
        ring[0][v] = static_cast<int>(v);
        ring[static_cast<size_t>(rows)][v] = static_cast<int>(v) + top;
        const CORVAPt low = body.m_vPoints[v], high = body.m_vPoints[v + n];
        for (int r = 1; r < rows; ++r) {
            const float f = static_cast<float>(r) / static_cast<float>(rows);
            const float p[3] = {low.x + f * (high.x - low.x), low.y + f * (high.y - low.y),
                                low.z + f * (high.z - low.z)};
            ring[static_cast<size_t>(r)][v] = body.GetNumPoints();
            body.AddVertex(CORVAPt::At(p));
        }
    }
    for (const auto& [a, b] : boundary)
        for (int r = rows; r > 0; --r) {
            const std::vector<int>& upper = ring[static_cast<size_t>(r)];
            const std::vector<int>& lower = ring[static_cast<size_t>(r - 1)];
            const auto A = static_cast<size_t>(a), B = static_cast<size_t>(b);
            body.m_vTriangles.emplace_back(upper[B], upper[A], lower[A]);
            body.m_vTriangles.emplace_back(upper[B], lower[A], lower[B]);
        }
    body.ComputeBoundingBox();
    body.UpdateNormals();
    return true;
}
