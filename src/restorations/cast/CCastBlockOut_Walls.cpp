// Block-out: the walls of the blocked model. The undercut removal leaves an
// open surface whose filled part falls steeply to its lower border, re-meshed
// from a height field that wobbles there and passes inside the model. That
// fall is taken away, and the walls are built straight down from the edge of
// what is left to a flat base, so that every vertical line through the model
// meets it twice.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastBlockOut.h"
#include "restorations/cast/CCastBlockOutSupport.h"

namespace {

// Undirected edges (low, high, triangle, slot) sorted, so that the triangles
// across an edge follow each other.
std::vector<std::array<int32_t, 4>> SortedEdges(const std::vector<CORVAMeshTri>& triangles)
{
    std::vector<std::array<int32_t, 4>> edges;
    edges.reserve(3 * triangles.size());
    for (size_t t = 0; t < triangles.size(); ++t) {
        const CORVAMeshTri& tri = triangles[t];
        for (int k = 0; k < 3; ++k) {
            const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
            edges.push_back({std::min(a, b), std::max(a, b), static_cast<int32_t>(t), k});
        }
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

// Calls f(first, end) for each run of equal undirected edges.
template <typename F>
void ForEachEdge(const std::vector<std::array<int32_t, 4>>& edges, F f)
{
    for (size_t i = 0; i < edges.size();) {
        size_t j = i + 1;
        while (j < edges.size() && edges[j][0] == edges[i][0] && edges[j][1] == edges[i][1])
            ++j;
        f(i, j);
        i = j;
    }
}

// Whether the triangle of an edge entry runs along it from its low vertex.
bool OrientedFrom(const CObjTriMesh& mesh, const std::array<int32_t, 4>& edge)
{
    return mesh.m_vTriangles[static_cast<size_t>(edge[2])].Corner(edge[3]) == edge[0];
}

}   // namespace

namespace blockout {

std::vector<std::vector<int32_t>> BorderLoops(const std::vector<CORVAMeshTri>& triangles)
{
    const auto edges = SortedEdges(triangles);
    std::map<int32_t, std::vector<int32_t>> outgoing;
    ForEachEdge(edges, [&](size_t i, size_t j) {
        if (j - i != 1)
            return;
        const CORVAMeshTri& tri = triangles[static_cast<size_t>(edges[i][2])];
        const int k = edges[i][3];
        outgoing[tri.Corner(k)].push_back(tri.Corner((k + 1) % 3));
    });
    std::vector<std::vector<int32_t>> loops;
    for (auto& [start, out] : outgoing) {
        while (!out.empty()) {
            std::vector<int32_t> loop;
            int32_t v = start;
            // Each step uses up one border edge, so the walk ends.
            while (!outgoing[v].empty()) {
                loop.push_back(v);
                const int32_t next = outgoing[v].back();
                outgoing[v].pop_back();
                v = next;
                if (v == start)
                    break;
            }
            if (v == start && loop.size() >= 3)
                loops.push_back(std::move(loop));
        }
    }
    return loops;
}

double Cross(const CORVAPt& o, const CORVAPt& p, const CORVAPt& q)
{
    return (static_cast<double>(p.x) - o.x) * (static_cast<double>(q.y) - o.y) -
           (static_cast<double>(p.y) - o.y) * (static_cast<double>(q.x) - o.x);
}

bool SegmentsCross(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c, const CORVAPt& d)
{
    const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
    return ((d1 > 0.0) != (d2 > 0.0)) && ((d3 > 0.0) != (d4 > 0.0));
}

std::vector<std::pair<size_t, size_t>> CrossingSegments(const std::vector<Segment>& segments)
{
    std::vector<std::pair<size_t, size_t>> pairs;
    if (segments.size() < 2)
        return pairs;
    double xmin = segments[0].a->x, xmax = xmin, ymin = segments[0].a->y, ymax = ymin, length = 0.0;
    for (const Segment& s : segments)
        for (const CORVAPt* p : {s.a, s.b}) {
            xmin = std::min(xmin, static_cast<double>(p->x));
            xmax = std::max(xmax, static_cast<double>(p->x));
            ymin = std::min(ymin, static_cast<double>(p->y));
            ymax = std::max(ymax, static_cast<double>(p->y));
            length += 0.5 * std::hypot(s.b->x - static_cast<double>(s.a->x), s.b->y - static_cast<double>(s.a->y));
        }
    constexpr int MaxCells = 1024;
    const double cell = std::max({2.0 * length / static_cast<double>(segments.size()), (xmax - xmin) / MaxCells,
                                  (ymax - ymin) / MaxCells, 1e-6});
    const int columns = static_cast<int>((xmax - xmin) / cell) + 1, rows = static_cast<int>((ymax - ymin) / cell) + 1;
    std::vector<std::vector<uint32_t>> bins(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    auto column = [&](double x) { return std::clamp(static_cast<int>((x - xmin) / cell), 0, columns - 1); };
    auto row = [&](double y) { return std::clamp(static_cast<int>((y - ymin) / cell), 0, rows - 1); };
    for (size_t i = 0; i < segments.size(); ++i) {
        const CORVAPt& a = *segments[i].a;
        const CORVAPt& b = *segments[i].b;
        for (int r = row(std::min(a.y, b.y)); r <= row(std::max(a.y, b.y)); ++r)
            for (int c = column(std::min(a.x, b.x)); c <= column(std::max(a.x, b.x)); ++c)
                bins[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)].push_back(
                    static_cast<uint32_t>(i));
    }
    for (const std::vector<uint32_t>& bin : bins)
        for (size_t p = 0; p < bin.size(); ++p)
            for (size_t q = p + 1; q < bin.size(); ++q) {
                const Segment& s = segments[bin[p]];
                const Segment& t = segments[bin[q]];
                if (s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b)
                    continue;
                if (SegmentsCross(*s.a, *s.b, *t.a, *t.b))
                    pairs.emplace_back(std::min(bin[p], bin[q]), std::max(bin[p], bin[q]));
            }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

}   // namespace blockout

using blockout::BorderLoops;
using blockout::Cross;
using blockout::CrossingSegments;
using blockout::Segment;
using blockout::SegmentsCross;

namespace {

// The stretch of a closed polyline between two of its edges that cross seen
// from above: the vertices from `start` on, `count` of them (indices modulo
// the length), on the shorter side of the crossing.
struct Fold {
    size_t start = 0;
    size_t count = 0;
    // The crossing edges (edge k runs from vertex k to vertex k + 1).
    size_t first = 0;
    size_t second = 0;
};

// The folds of the closed polyline, in order of their first edge, each pair
// of crossing edges once.
std::vector<Fold> FindFolds(const std::vector<const CORVAPt*>& loop)
{
    const size_t n = loop.size();
    std::vector<Fold> folds;
    if (n < 4)
        return folds;
    std::vector<Segment> edges(n);
    for (size_t i = 0; i < n; ++i)
        edges[i] = {loop[i], loop[(i + 1) % n]};
    for (const auto& [i, j] : CrossingSegments(edges))
        folds.push_back(j - i <= n - (j - i) ? Fold{i + 1, j - i, i, j} : Fold{j + 1, n - (j - i), i, j});
    return folds;
}

// All three corners on the work model (`onWork` of each vertex: its work
// vertex or -1).
bool OnWorkModel(const std::vector<int>& onWork, const CORVAMeshTri& tri)
{
    return onWork[static_cast<size_t>(tri.i0)] >= 0 && onWork[static_cast<size_t>(tri.i1)] >= 0 &&
           onWork[static_cast<size_t>(tri.i2)] >= 0;
}

// The triangles as sorted corner triples, sorted.
std::vector<std::array<int32_t, 3>> SortedTriples(const std::vector<CORVAMeshTri>& triangles)
{
    std::vector<std::array<int32_t, 3>> triples;
    triples.reserve(triangles.size());
    for (const CORVAMeshTri& tri : triangles) {
        std::array<int32_t, 3> c{tri.i0, tri.i1, tri.i2};
        std::sort(c.begin(), c.end());
        triples.push_back(c);
    }
    std::sort(triples.begin(), triples.end());
    return triples;
}

// A triangle of the work model: its corners on work vertices that make a
// triangle there. The removal also spans filled triangles between work
// vertices.
bool IsWorkTriangle(const std::vector<int>& onWork, const std::vector<std::array<int32_t, 3>>& work,
                    const CORVAMeshTri& tri)
{
    if (!OnWorkModel(onWork, tri))
        return false;
    std::array<int32_t, 3> c{onWork[static_cast<size_t>(tri.i0)], onWork[static_cast<size_t>(tri.i1)],
                             onWork[static_cast<size_t>(tri.i2)]};
    std::sort(c.begin(), c.end());
    return std::binary_search(work.begin(), work.end(), c);
}

// The mean length of the triangles' edges (shared ones counted twice).
double MeanEdgeLength(const CObjTriMesh& mesh, const std::vector<CORVAMeshTri>& triangles)
{
    double length = 0.0;
    for (const CORVAMeshTri& tri : triangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.Corner((k + 1) % 3))];
            length += std::sqrt((static_cast<double>(b.x) - a.x) * (static_cast<double>(b.x) - a.x) +
                                (static_cast<double>(b.y) - a.y) * (static_cast<double>(b.y) - a.y) +
                                (static_cast<double>(b.z) - a.z) * (static_cast<double>(b.z) - a.z));
        }
    return triangles.empty() ? 0.0 : length / (3.0 * static_cast<double>(triangles.size()));
}

struct Vec2 {
    double x = 0.0, y = 0.0;
};

Vec2 Normalised(Vec2 v)
{
    const double length = std::hypot(v.x, v.y);
    return length > 0.0 ? Vec2{v.x / length, v.y / length} : Vec2{};
}

// A region grown while its triangles were marked 1 in `state`: spanned, its
// triangles are marked 2 and the span's triangles added; else they are free
// again (0).
void SettleRegion(std::vector<char>& state, const std::vector<int32_t>& region, bool spanned,
                  const std::vector<int32_t>& patch, std::vector<CORVAMeshTri>& added)
{
    for (const int32_t t : region)
        state[static_cast<size_t>(t)] = spanned ? 2 : 0;
    if (!spanned)
        return;
    for (size_t k = 0; k + 2 < patch.size(); k += 3)
        added.emplace_back(patch[k], patch[k + 1], patch[k + 2]);
}

// The triangles marked 2 in `state` give way to the added ones.
void ReplaceRegions(CObjTriMesh& mesh, const std::vector<char>& state, const std::vector<CORVAMeshTri>& added)
{
    for (size_t t = 0; t < state.size(); ++t)
        mesh.m_vTriangles[t].tag = state[t] == 2 ? -1 : 0;
    mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), added.begin(), added.end());
    CObjTriMesh replaced;
    mesh.CopyWithoutDeletedTriangles(replaced);
    mesh.SwapGeometry(replaced);
}

}   // namespace

int CCastBlockOut::UnfoldBorder(CObjTriMesh& mesh, bool& unfolded)
{
    unfolded = false;
    // Where a border doubles back on itself seen from above, the triangles at
    // the vertices between the crossing edges go; what is left after the
    // last round is left to the closing, which refuses a crossing border.
    constexpr int Rounds = 20;
    for (int round = 0; round < Rounds; ++round) {
        const std::vector<std::vector<int32_t>> loops = BorderLoops(mesh.m_vTriangles);
        std::vector<char> drop(mesh.m_vPoints.size(), 0);
        std::vector<std::pair<int32_t, int32_t>> dropEdges;
        bool any = false;
        for (const std::vector<int32_t>& loop : loops) {
            const size_t n = loop.size();
            std::vector<const CORVAPt*> points(n);
            for (size_t i = 0; i < n; ++i)
                points[i] = &mesh.m_vPoints[static_cast<size_t>(loop[i])];
            auto length = [&](size_t e) {
                const CORVAPt& a = *points[e % n];
                const CORVAPt& b = *points[(e + 1) % n];
                return std::hypot(b.x - static_cast<double>(a.x), b.y - static_cast<double>(a.y));
            };
            double mean = 0.0;
            for (size_t e = 0; e < n; ++e)
                mean += length(e) / static_cast<double>(n);
            for (const Fold& fold : FindFolds(points)) {
                // A crossing of far parts of the border is no fold to take
                // away; the closing refuses such a border.
                if (fold.count > n / 8)
                    continue;
                any = true;
                // A sliver left standing out from the border crosses a long
                // stretch of it with one long edge: the sliver goes, not the
                // stretch of work model it crosses.
                if (fold.count > 2) {
                    const size_t e = length(fold.first) >= length(fold.second) ? fold.first : fold.second;
                    if (length(e) > LongFoldEdge * mean) {
                        const int32_t a = loop[e % n], b = loop[(e + 1) % n];
                        dropEdges.emplace_back(std::min(a, b), std::max(a, b));
                        continue;
                    }
                }
                for (size_t m = 0; m < fold.count; ++m)
                    drop[static_cast<size_t>(loop[(fold.start + m) % n])] = 1;
            }
        }
        if (!any)
            return 0;
        unfolded = true;
        std::sort(dropEdges.begin(), dropEdges.end());
        auto onDroppedEdge = [&](const CORVAMeshTri& tri) {
            for (int c = 0; c < 3; ++c) {
                const int32_t a = tri.Corner(c), b = tri.Corner((c + 1) % 3);
                if (std::binary_search(dropEdges.begin(), dropEdges.end(),
                                       std::make_pair(std::min(a, b), std::max(a, b))))
                    return true;
            }
            return false;
        };
        for (CORVAMeshTri& tri : mesh.m_vTriangles)
            tri.tag = drop[static_cast<size_t>(tri.i0)] || drop[static_cast<size_t>(tri.i1)] ||
                              drop[static_cast<size_t>(tri.i2)] || onDroppedEdge(tri)
                          ? -1
                          : 0;
        CObjTriMesh rest;
        mesh.CopyWithoutDeletedTriangles(rest);
        ScopedLoggingOff quiet(m_pMonitor);
        if (CORVAMeshFunc().RemoveOutlierParts(rest, mesh, -1) != 0)
            return -1;
    }
    return 0;
}

int CCastBlockOut::TrimSteepFall(CObjTriMesh& workModel, CObjTriMesh& blocked, bool& trimmed)
{
    trimmed = false;
    const std::vector<int> onWork = NearestReferenceVertices(workModel, blocked, CoincidenceDistance);
    blocked.ComputeTriangleNormals();
    const size_t nT = blocked.m_vTriangles.size();
    auto steep = [&](size_t t) {
        const CORVAMeshTri& tri = blocked.m_vTriangles[t];
        return tri.nz < (OnWorkModel(onWork, tri) ? SteepWorkNz : SteepFillNz);
    };
    // From the steep triangles at the border through their steep neighbours.
    const auto edges = SortedEdges(blocked.m_vTriangles);
    std::vector<char> removed(nT, 0);
    std::vector<int32_t> stack;
    std::vector<std::vector<int32_t>> neighbours(nT);
    ForEachEdge(edges, [&](size_t i, size_t j) {
        if (j - i == 1) {
            const auto t = static_cast<size_t>(edges[i][2]);
            if (steep(t) && !removed[t]) {
                removed[t] = 1;
                stack.push_back(static_cast<int32_t>(t));
            }
        }
        for (size_t a = i; a < j; ++a)
            for (size_t b = i; b < j; ++b)
                if (a != b)
                    neighbours[static_cast<size_t>(edges[a][2])].push_back(edges[b][2]);
    });
    while (!stack.empty()) {
        const auto t = static_cast<size_t>(stack.back());
        stack.pop_back();
        for (const int32_t n : neighbours[t]) {
            const auto u = static_cast<size_t>(n);
            if (!removed[u] && steep(u)) {
                removed[u] = 1;
                stack.push_back(n);
            }
        }
    }
    // A work-model triangle that does not face down and lies between kept
    // triangles on two of its sides stays: cut out, it would leave the
    // border zig-zagging along a steep wall, which the unfolding then eats
    // into, leaving the work model outside the wall dropped from it.
    for (int round = 0; round < NotchRounds; ++round) {
        std::vector<int32_t> back;
        for (size_t t = 0; t < nT; ++t) {
            const CORVAMeshTri& tri = blocked.m_vTriangles[t];
            if (!removed[t] || !(tri.nz >= 0.0f) || !OnWorkModel(onWork, tri))
                continue;
            int kept = 0;
            for (const int32_t u : neighbours[t])
                kept += removed[static_cast<size_t>(u)] ? 0 : 1;
            if (kept >= 2)
                back.push_back(static_cast<int32_t>(t));
        }
        if (back.empty())
            break;
        for (const int32_t t : back)
            removed[static_cast<size_t>(t)] = 0;
    }
    for (size_t t = 0; t < nT; ++t) {
        blocked.m_vTriangles[t].tag = removed[t] ? -1 : 0;
        trimmed = trimmed || removed[t];
    }
    return trimmed ? KeepLargestUntagged(blocked) : 0;
}

int CCastBlockOut::KeepLargestUntagged(CObjTriMesh& mesh)
{
    CObjTriMesh kept;
    mesh.CopyWithoutDeletedTriangles(kept);
    ScopedLoggingOff quiet(m_pMonitor);
    return CORVAMeshFunc().RemoveOutlierParts(kept, mesh, -1) == 0 ? 0 : -1;
}

int CCastBlockOut::StraightenWalls(CObjTriMesh& workModel, CObjTriMesh& blocked)
{
    // Each trim and each unfolding can leave a new border for the other.
    for (int round = 0; round < StraightenRounds; ++round) {
        bool trimmed = false, unfolded = false, parted = false;
        if (TrimSteepFall(workModel, blocked, trimmed) != 0 || UnfoldBorder(blocked, unfolded) != 0 ||
            DropNonManifoldTriangles(blocked, parted) != 0)
            return -1;
        if (!trimmed && !unfolded && !parted)
            break;
    }
    FillSmallHoles(blocked);
    RemeshSteepFill(workModel, blocked);
    FlipFoldedTriangles(blocked);
    // A span can give the flips new neighbours to work with, and the other
    // way round.
    for (int round = 0; round < StraightenRounds; ++round)
        if (RespanFoldedTriangles(blocked) == 0 || FlipFoldedTriangles(blocked) == 0)
            break;
    blocked.UpdateNormals(false);
    blocked.ComputeBoundingBox();
    return 0;
}

int CCastBlockOut::FillSmallHoles(CObjTriMesh& mesh)
{
    std::vector<std::vector<int32_t>> loops = BorderLoops(mesh.m_vTriangles);
    if (loops.size() < 2u)
        return 0;
    // The longest border is the outer one; the others, short, are holes,
    // which run clockwise seen from above and are spanned the other way.
    const auto outer = std::max_element(loops.begin(), loops.end(),
                                        [](const auto& a, const auto& b) { return a.size() < b.size(); });
    int filled = 0;
    std::vector<int32_t> corners;
    for (auto l = loops.begin(); l != loops.end(); ++l) {
        if (l == outer || l->size() > SmallHoleVertices)
            continue;
        std::reverse(l->begin(), l->end());
        if (!SpanFromAbove(mesh, {*l}, corners))
            continue;
        for (size_t k = 0; k + 2 < corners.size(); k += 3)
            mesh.m_vTriangles.emplace_back(corners[k], corners[k + 1], corners[k + 2]);
        ++filled;
    }
    if (filled > 0)
        mesh.UpdateNormals(false);
    return filled;
}

int CCastBlockOut::DropNonManifoldTriangles(CObjTriMesh& mesh, bool& dropped)
{
    dropped = false;
    const auto edges = SortedEdges(mesh.m_vTriangles);
    std::vector<int> borderEdges(mesh.m_vTriangles.size(), 0);
    ForEachEdge(edges, [&](size_t i, size_t j) {
        if (j - i == 1)
            ++borderEdges[static_cast<size_t>(edges[i][2])];
    });
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 0;
    ForEachEdge(edges, [&](size_t i, size_t j) {
        if (j - i <= 2)
            return;
        dropped = true;
        // A fin has a border of its own: where the two left turn the edge
        // opposite ways, only the fins go; otherwise every triangle there.
        std::vector<size_t> kept;
        for (size_t k = i; k < j; ++k)
            if (borderEdges[static_cast<size_t>(edges[k][2])] == 0)
                kept.push_back(k);
        const bool pair = kept.size() == 2u && OrientedFrom(mesh, edges[kept[0]]) != OrientedFrom(mesh, edges[kept[1]]);
        for (size_t k = i; k < j; ++k)
            if (!pair || borderEdges[static_cast<size_t>(edges[k][2])] > 0)
                mesh.m_vTriangles[static_cast<size_t>(edges[k][2])].tag = -1;
    });
    return dropped ? KeepLargestUntagged(mesh) : 0;
}

int CCastBlockOut::CloseWithWalls(CObjTriMesh& mesh, float level)
{
    const std::vector<std::vector<int32_t>> loops = BorderLoops(mesh.m_vTriangles);
    if (loops.size() != 1u)
        return -1;
    // The border as corner references (3 x triangle + corner) for the walls,
    // and flat at the level for the base.
    std::vector<int32_t> cornerOf(mesh.m_vPoints.size(), -1);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        for (int c = 0; c < 3; ++c)
            cornerOf[static_cast<size_t>(mesh.m_vTriangles[t].Corner(c))] = static_cast<int32_t>(3 * t) + c;
    CObjPtCloud border, outline;
    for (const int32_t v : loops.front()) {
        CORVAPt p = mesh.m_vPoints[static_cast<size_t>(v)];
        p.tag = cornerOf[static_cast<size_t>(v)];
        border.m_vPoints.push_back(p);
        p.z = level;
        p.tag = -1;
        outline.m_vPoints.push_back(p);
    }
    const float up[3] = {0.0f, 0.0f, 1.0f};
    std::vector<CORVAMeshTri> base;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        CORVAMeshPolygon triangulator;
        triangulator.CheckSelfIntersection = 1;
        if (triangulator.TriangulateIn2D(outline, up, base) != 0)
            return -1;
    }
    const auto first = static_cast<int32_t>(mesh.m_vPoints.size());
    CObjTriMesh walled;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        if (CORVACreateModelNew().DropBorderToLevel(mesh, border, level, walled) != 0)
            return -1;
    }
    mesh.SwapGeometry(walled);
    // The base faces down, against the border's turn seen from above.
    for (const CORVAMeshTri& tri : base)
        mesh.m_vTriangles.emplace_back(first + tri.i0, first + tri.i2, first + tri.i1);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return 0;
}

bool CCastBlockOut::AddCollar(CObjTriMesh& workModel, CObjTriMesh& mesh)
{
    const std::vector<std::vector<int32_t>> loops = BorderLoops(mesh.m_vTriangles);
    if (loops.size() != 1u)
        return false;
    const std::vector<int32_t>& loop = loops.front();
    const int first = CollarAlong(workModel, mesh, loop, CollarRounds, false);
    if (first >= 0)
        return first == 1;
    // Each round of evening reaches one border vertex farther along the
    // border, and a crossing reaches as far as the rungs are long: on a
    // border of edges much shorter than the reach the rounds follow the
    // number of border vertices within the reach.
    const size_t n = loop.size();
    double length = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(loop[i])];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(loop[(i + 1) % n])];
        length += std::hypot(b.x - static_cast<double>(a.x), b.y - static_cast<double>(a.y));
    }
    const double mean = length / static_cast<double>(n);
    if (!(mean > 0.0))
        return false;
    const double rounds = std::ceil(CollarRoundsPerReach * CollarReach / mean);
    if (!(rounds > CollarRounds))
        return false;
    return CollarAlong(workModel, mesh, loop, static_cast<int>(std::min(rounds, 1000.0)), true) == 1;
}

int CCastBlockOut::CollarAlong(CObjTriMesh& workModel, CObjTriMesh& mesh, const std::vector<int32_t>& loop, int rounds,
                               bool stalls)
{
    const size_t n = loop.size();
    auto point = [&](size_t i) -> const CORVAPt& { return mesh.m_vPoints[static_cast<size_t>(loop[i % n])]; };
    double area = 0.0;
    for (size_t i = 0; i < n; ++i)
        area += static_cast<double>(point(i).x) * point(i + 1).y - static_cast<double>(point(i + 1).x) * point(i).y;
    // Outward is on the right of a border that turns counter-clockwise seen
    // from above.
    const double side = area > 0.0 ? 1.0 : -1.0;
    std::vector<Vec2> edgeNormal(n), vertexNormal(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 d{point(i + 1).x - static_cast<double>(point(i).x),
                     point(i + 1).y - static_cast<double>(point(i).y)};
        edgeNormal[i] = Normalised({side * d.y, -side * d.x});
    }
    // Out from a border vertex: within the surface, square to the border
    // edges beside it, and along the surface's normal where that lies
    // sideways, seen from above. The corner of the border seen from above
    // alone tells little where the border runs to and fro along a steep
    // wall.
    std::vector<int32_t> slot(mesh.m_vPoints.size(), -1);
    for (size_t i = 0; i < n; ++i)
        slot[static_cast<size_t>(loop[i])] = static_cast<int32_t>(i);
    std::vector<std::array<double, 3>> surfaceNormal(n, {0.0, 0.0, 0.0}), edgeSurfaceNormal(n, {0.0, 0.0, 0.0});
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
        const double ux = b.x - static_cast<double>(a.x), uy = b.y - static_cast<double>(a.y),
                     uz = b.z - static_cast<double>(a.z);
        const double vx = c.x - static_cast<double>(a.x), vy = c.y - static_cast<double>(a.y),
                     vz = c.z - static_cast<double>(a.z);
        const std::array<double, 3> normal{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        for (int k = 0; k < 3; ++k) {
            const int32_t i = slot[static_cast<size_t>(tri.Corner(k))];
            if (i < 0)
                continue;
            for (int d = 0; d < 3; ++d)
                surfaceNormal[static_cast<size_t>(i)][static_cast<size_t>(d)] += normal[static_cast<size_t>(d)];
            // The triangle whose edge the border edge from i is.
            if (slot[static_cast<size_t>(tri.Corner((k + 1) % 3))] ==
                static_cast<int32_t>((static_cast<size_t>(i) + 1) % n))
                edgeSurfaceNormal[static_cast<size_t>(i)] = normal;
        }
    }
    auto unit = [](const std::array<double, 3>& v) {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return length > 0.0 ? std::array<double, 3>{v[0] / length, v[1] / length, v[2] / length}
                            : std::array<double, 3>{0.0, 0.0, 0.0};
    };
    for (size_t i = 0; i < n; ++i) {
        Vec2 out;
        for (const size_t e : {(i + n - 1) % n, i}) {
            const std::array<double, 3> d = unit({point(e + 1).x - static_cast<double>(point(e).x),
                                                  point(e + 1).y - static_cast<double>(point(e).y),
                                                  point(e + 1).z - static_cast<double>(point(e).z)});
            const std::array<double, 3> m = unit(edgeSurfaceNormal[e]);
            out.x += d[1] * m[2] - d[2] * m[1];
            out.y += d[2] * m[0] - d[0] * m[2];
        }
        const std::array<double, 3> m = unit(surfaceNormal[i]);
        out.x += m[0];
        out.y += m[1];
        const double length = std::hypot(out.x, out.y);
        if (length > 0.5) {
            vertexNormal[i] = {out.x / length, out.y / length};
            continue;
        }
        const Vec2& a = edgeNormal[(i + n - 1) % n];
        const Vec2& b = edgeNormal[i];
        vertexNormal[i] = Normalised({a.x + b.x, a.y + b.y});
    }

    // The border's edges binned seen from above, in cells of the reach.
    float xmin = point(0).x, xmax = xmin, ymin = point(0).y, ymax = ymin;
    for (size_t i = 0; i < n; ++i) {
        xmin = std::min(xmin, point(i).x);
        xmax = std::max(xmax, point(i).x);
        ymin = std::min(ymin, point(i).y);
        ymax = std::max(ymax, point(i).y);
    }
    const double cell = CollarReach;
    const double x0 = xmin - 2.0 * cell, y0 = ymin - 2.0 * cell;
    const int columns = static_cast<int>((xmax - x0) / cell) + 3, rows = static_cast<int>((ymax - y0) / cell) + 3;
    std::vector<std::vector<int32_t>> bins(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    auto column = [&](double x) { return std::clamp(static_cast<int>((x - x0) / cell), 0, columns - 1); };
    auto row = [&](double y) { return std::clamp(static_cast<int>((y - y0) / cell), 0, rows - 1); };
    auto bin = [&](int c, int r) -> std::vector<int32_t>& {
        return bins[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)];
    };
    for (size_t i = 0; i < n; ++i) {
        const int c0 = column(std::min(point(i).x, point(i + 1).x)), c1 = column(std::max(point(i).x, point(i + 1).x));
        const int r0 = row(std::min(point(i).y, point(i + 1).y)), r1 = row(std::max(point(i).y, point(i + 1).y));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                bin(c, r).push_back(static_cast<int32_t>(i));
    }

    // Each work-model vertex outside the border and off the wall below it:
    // how far out the collar must reach at the nearest border vertices, and
    // how high.
    struct Need {
        int32_t vertex = -1;   // border vertex, -1 for none
        int32_t second = -1;   // the other end of the nearest edge, or -1
        double distance = 0.0;
    };
    const size_t nV = workModel.m_vPoints.size();
    std::vector<Need> needs(nV);
    const auto count = static_cast<int64_t>(nV);
#pragma omp parallel for schedule(static)
    for (int64_t v = 0; v < count; ++v) {
        const CORVAPt& p = workModel.m_vPoints[static_cast<size_t>(v)];
        const int c = column(p.x), r = row(p.y);
        double best = cell, outside = 0.0;
        Need need;
        for (int rr = std::max(0, r - 1); rr <= std::min(rows - 1, r + 1); ++rr)
            for (int cc = std::max(0, c - 1); cc <= std::min(columns - 1, c + 1); ++cc)
                for (const int32_t e : bin(cc, rr)) {
                    const auto i = static_cast<size_t>(e);
                    const CORVAPt& a = point(i);
                    const CORVAPt& b = point(i + 1);
                    const double dx = b.x - static_cast<double>(a.x), dy = b.y - static_cast<double>(a.y);
                    const double length2 = dx * dx + dy * dy;
                    const double t = std::clamp(length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0,
                                                0.0, 1.0);
                    const double qx = a.x + t * dx, qy = a.y + t * dy;
                    const double distance = std::hypot(p.x - qx, p.y - qy);
                    if (distance >= best)
                        continue;
                    best = distance;
                    // Beside a corner of the border the corner's normal tells
                    // the side.
                    const Vec2& o = t <= 0.0 ? vertexNormal[i] : t >= 1.0 ? vertexNormal[(i + 1) % n] : edgeNormal[i];
                    outside = (p.x - qx) * o.x + (p.y - qy) * o.y;
                    need.vertex = static_cast<int32_t>(t >= 1.0 ? (i + 1) % n : i);
                    need.second = t > 0.0 && t < 1.0 ? static_cast<int32_t>((i + 1) % n) : -1;
                    need.distance = distance;
                }
        // Beside a corner where the border runs to and fro the corner's
        // normal can point the wrong way: a vertex outside the border seen
        // from above (an even number of its edges cross the line out to +x)
        // is outside whatever the nearest edge says.
        if (need.vertex >= 0 && !(outside > 0.0)) {
            int crossings = 0;
            for (int cc = c; cc < columns; ++cc)
                for (const int32_t e : bin(cc, r)) {
                    const CORVAPt& a = point(static_cast<size_t>(e));
                    const CORVAPt& b = point(static_cast<size_t>(e) + 1);
                    if ((a.y > p.y) == (b.y > p.y))
                        continue;
                    const double x = a.x + (p.y - static_cast<double>(a.y)) * (b.x - static_cast<double>(a.x)) /
                                               (b.y - static_cast<double>(a.y));
                    // Each edge counted in the one cell where it meets the line.
                    crossings += x > p.x && column(x) == cc ? 1 : 0;
                }
            if (crossings % 2 == 0)
                outside = need.distance;
        }
        // Off the wall that will stand at the border: farther out than the
        // clearance, or above the border beside it.
        const bool above = need.vertex >= 0 && p.z > point(static_cast<size_t>(need.vertex)).z + CollarClearance;
        if (need.vertex >= 0 && outside > 0.0 && (need.distance > CollarClearance || above))
            needs[static_cast<size_t>(v)] = need;
    }
    std::vector<double> reach(n, 0.0), height(n, -1e30);
    bool any = false;
    for (size_t v = 0; v < nV; ++v) {
        const Need& need = needs[v];
        for (const int32_t i : {need.vertex, need.second}) {
            if (i < 0)
                continue;
            any = true;
            const auto k = static_cast<size_t>(i);
            const double out = need.distance + CollarClearance;
            reach[k] = std::max(reach[k], out);
            // The strip rises from the border to the collar's edge: where the
            // vertex lies above the border, the edge rises so much higher
            // that the strip clears it where it lies across the strip.
            const double border = point(k).z, over = workModel.m_vPoints[v].z + CollarClearance - border;
            const double across = std::max(need.distance, static_cast<double>(CollarClearance)) / out;
            height[k] = std::max(height[k], over > 0.0 ? border + over / across : border + over);
        }
    }
    if (!any)
        return 0;
    // Widened along the border, so that the collar's edge runs smoothly.
    std::vector<double> wideReach(n, 0.0), wideHeight(n, -1e30);
    for (size_t i = 0; i < n; ++i)
        for (size_t k = n - CollarWiden; k <= n + CollarWiden; ++k) {
            const size_t j = (i + k) % n;
            wideReach[i] = std::max(wideReach[i], reach[j]);
            wideHeight[i] = std::max(wideHeight[i], height[j]);
        }

    // The collar's outer edge. Where it doubles back seen from above, the
    // vertices between the crossing edges first all take the farthest reach
    // among them, then also one direction out, should it still cross there,
    // and then, should it cross still, no collar where it crosses.
    std::vector<CORVAPt> outer(n);
    std::vector<const CORVAPt*> outline(n);
    auto place = [&](size_t i) {
        outer[i] = point(i);
        outline[i] = &point(i);
        if (wideReach[i] <= 0.0)
            return;
        outline[i] = &outer[i];
        const Vec2& o = vertexNormal[i];
        const double along = std::max(0.5, o.x * edgeNormal[i].x + o.y * edgeNormal[i].y);
        const double d = wideReach[i] / along;
        outer[i].x = static_cast<float>(outer[i].x + d * o.x);
        outer[i].y = static_cast<float>(outer[i].y + d * o.y);
        outer[i].z = static_cast<float>(std::max(static_cast<double>(outer[i].z), wideHeight[i]));
        outer[i].tag = -1;
    };
    for (size_t i = 0; i < n; ++i)
        place(i);
    // The border, the collar's edge and the rungs between them must not cross
    // seen from above. Where they do, the border vertices about the crossing
    // first all take the farthest reach among them, then the same direction
    // out (along the mean of their edges' normals: rungs side by side do not
    // cross where the border turns in sharply), then none on the vertices
    // whose segments cross.
    // How often each border vertex was evened out (at most 2).
    std::vector<char> evened(n, 0);
    // Whether runs that still cross give way whole from now on.
    bool whole = false;
    for (int round = 0;; ++round) {
        std::vector<Segment> segments;
        std::vector<size_t> owner;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            segments.push_back({&point(i), &point(j)});
            owner.push_back(i);
            if (outline[i] != &point(i) || outline[j] != &point(j)) {
                segments.push_back({outline[i], outline[j]});
                owner.push_back(i);
            }
            if (outline[i] != &point(i)) {
                segments.push_back({&point(i), outline[i]});
                owner.push_back(i);
                // The diagonal of the strip's quad.
                if (outline[j] != &point(j)) {
                    segments.push_back({&point(j), outline[i]});
                    owner.push_back(i);
                }
            }
        }
        const auto crossings = CrossingSegments(segments);
        if (crossings.empty())
            break;
        if (round + 1 == rounds)
            return -1;
        std::vector<char> touched(n, 0), crossing(n, 0);
        for (const auto& [a, b] : crossings)
            for (const size_t k : {owner[a], owner[b]}) {
                crossing[k] = 1;
                // A segment out to the next vertex's collar goes with it
                // too, or a crossing there never gives way.
                if (stalls)
                    crossing[(k + 1) % n] = 1;
                for (size_t m = n - 1; m <= n + 1; ++m)
                    touched[(k + m) % n] = 1;
            }
        // Runs of touched vertices, each evened out on its own.
        bool changed = false;
        for (size_t start = 0; start < n; ++start) {
            if (!touched[start] || touched[(start + n - 1) % n])
                continue;
            size_t count = 0;
            while (count < n && touched[(start + count) % n])
                ++count;
            const char times = evened[start];
            double farthest = 0.0, highest = -1e30;
            Vec2 along;
            for (size_t m = 0; m < count; ++m) {
                farthest = std::max(farthest, wideReach[(start + m) % n]);
                highest = std::max(highest, wideHeight[(start + m) % n]);
                along.x += edgeNormal[(start + m) % n].x;
                along.y += edgeNormal[(start + m) % n].y;
            }
            along = Normalised(along);
            for (size_t m = 0; m < count; ++m) {
                const size_t i = (start + m) % n;
                // Once evened twice, only the vertices whose segments cross
                // give way, so that the collar stays where the crossing is
                // not; in the last rounds the whole run does.
                const bool giveWay = crossing[i] || whole || round + CollarLastRounds >= rounds;
                const double before = wideReach[i];
                wideReach[i] = times < 2 ? farthest : giveWay ? 0.0 : wideReach[i];
                wideHeight[i] = highest;
                changed = changed || wideReach[i] != before || times < 2;
                if (times == 1 && (along.x != 0.0 || along.y != 0.0))
                    vertexNormal[i] = along;
                evened[i] = static_cast<char>(std::min(times + 1, 2));
            }
        }
        whole = whole || (stalls && !changed);
        bool all = true;
        for (size_t i = 0; i < n; ++i)
            all = all && touched[i];
        if (all)
            return -1;
        for (size_t i = 0; i < n; ++i)
            place(i);
    }
    std::vector<int32_t> outerIndex(n);
    for (size_t i = 0; i < n; ++i) {
        outerIndex[i] = loop[i];
        if (wideReach[i] <= 0.0)
            continue;
        outerIndex[i] = static_cast<int32_t>(mesh.m_vPoints.size());
        mesh.AddVertex(outer[i]);
    }
    // The strip from the border out to the collar's edge, turned as the
    // surface is.
    for (size_t i = 0; i < n; ++i) {
        const int32_t b0 = loop[i], b1 = loop[(i + 1) % n];
        const int32_t o0 = outerIndex[i], o1 = outerIndex[(i + 1) % n];
        if (o0 != b0)
            mesh.m_vTriangles.emplace_back(b1, b0, o0);
        if (o1 != b1)
            mesh.m_vTriangles.emplace_back(b1, o0, o1);
    }
    // The work vertices the collar gave way at: a pocket over each group.
    std::vector<std::vector<int32_t>> uncovered(n);
    for (size_t v = 0; v < nV; ++v) {
        const Need& need = needs[v];
        if (need.vertex < 0 || wideReach[static_cast<size_t>(need.vertex)] > 0.0 ||
            (need.second >= 0 && wideReach[static_cast<size_t>(need.second)] > 0.0))
            continue;
        uncovered[static_cast<size_t>(need.vertex)].push_back(static_cast<int32_t>(v));
    }
    AddPockets(workModel, mesh, loop, wideReach, uncovered);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return 1;
}

bool CCastBlockOut::SpanFromAbove(const CObjTriMesh& mesh, const std::vector<std::vector<int32_t>>& loops,
                                  std::vector<int32_t>& corners)
{
    corners.clear();
    if (loops.empty())
        return false;
    // The loops flat at z = 0, so that they are tessellated seen from above.
    std::vector<CObjPtCloud> flat(loops.size());
    std::vector<int32_t> vertex;
    int outer = 0;
    for (size_t l = 0; l < loops.size(); ++l) {
        double area = 0.0;
        for (size_t i = 0; i < loops[l].size(); ++i) {
            const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(loops[l][i])];
            const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(loops[l][(i + 1) % loops[l].size()])];
            area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            CORVAPt p = a;
            p.z = 0.0f;
            flat[l].m_vPoints.push_back(p);
            vertex.push_back(loops[l][i]);
        }
        outer += area > 0.0 ? 1 : 0;
    }
    // One outline turning counter-clockwise seen from above, any others
    // holes in it.
    if (outer != 1)
        return false;
    std::vector<const CObjPtCloud*> contours;
    for (const CObjPtCloud& loop : flat)
        contours.push_back(&loop);
    CObjTriMesh tessellated;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        CORVAMeshPolygonGLU tessellator;
        if (tessellator.TessellateContours(contours, tessellated) != 0)
            return false;
    }
    // Outlines that cross gain points: refused.
    if (tessellated.m_vPoints.size() != vertex.size() || tessellated.m_vTriangles.empty())
        return false;
    for (const CORVAMeshTri& tri : tessellated.m_vTriangles) {
        const CORVAPt& a = tessellated.m_vPoints[static_cast<size_t>(tri.i0)];
        const CORVAPt& b = tessellated.m_vPoints[static_cast<size_t>(tri.i1)];
        const CORVAPt& c = tessellated.m_vPoints[static_cast<size_t>(tri.i2)];
        const bool turned = Cross(a, b, c) < 0.0;
        corners.push_back(vertex[static_cast<size_t>(tri.i0)]);
        corners.push_back(vertex[static_cast<size_t>(turned ? tri.i2 : tri.i1)]);
        corners.push_back(vertex[static_cast<size_t>(turned ? tri.i1 : tri.i2)]);
    }
    return true;
}

int CCastBlockOut::RemeshSteepFill(CObjTriMesh& workModel, CObjTriMesh& blocked)
{
    const std::vector<int> onWork = NearestReferenceVertices(workModel, blocked, CoincidenceDistance);
    blocked.ComputeTriangleNormals();
    std::vector<CORVAMeshTri>& triangles = blocked.m_vTriangles;
    const size_t nT = triangles.size();
    const auto work = SortedTriples(workModel.m_vTriangles);
    std::vector<char> steep(nT, 0);
    for (size_t t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = triangles[t];
        steep[t] = !IsWorkTriangle(onWork, work, tri) && tri.nz < SteepFillNz ? 1 : 0;
    }
    // The triangle across each edge (3 x triangle + slot), -1 on the border
    // and where more than two triangles meet.
    const auto edges = SortedEdges(triangles);
    std::vector<int32_t> across(3 * nT, -1);
    ForEachEdge(edges, [&](size_t i, size_t j) {
        if (j - i != 2)
            return;
        across[3 * static_cast<size_t>(edges[i][2]) + static_cast<size_t>(edges[i][3])] = edges[i + 1][2];
        across[3 * static_cast<size_t>(edges[i + 1][2]) + static_cast<size_t>(edges[i + 1][3])] = edges[i][2];
    });
    auto z = [&](int32_t v) { return blocked.m_vPoints[static_cast<size_t>(v)].z; };
    // 0 free, 1 in the region being grown, 2 in a region spanned anew.
    std::vector<char> state(nT, 0), visited(nT, 0);
    std::vector<CORVAMeshTri> added;
    int replaced = 0;
    for (size_t seed = 0; seed < nT; ++seed) {
        if (!steep[seed] || visited[seed])
            continue;
        // A region of steep filled triangles, through shared edges.
        std::vector<int32_t> region{static_cast<int32_t>(seed)};
        visited[seed] = 1;
        state[seed] = 1;
        for (size_t k = 0; k < region.size(); ++k)
            for (size_t e = 0; e < 3; ++e) {
                const int32_t n = across[3 * static_cast<size_t>(region[k]) + e];
                if (n >= 0 && steep[static_cast<size_t>(n)] && !visited[static_cast<size_t>(n)]) {
                    visited[static_cast<size_t>(n)] = 1;
                    state[static_cast<size_t>(n)] = 1;
                    region.push_back(n);
                }
            }
        // Where its outline crosses itself seen from above, the surface below
        // its lower edge, which the fill hangs over there, goes with it, ring
        // by ring; steep filled regions met on the way join it whole.
        auto join = [&](int32_t t) {
            state[static_cast<size_t>(t)] = 1;
            region.push_back(t);
            if (!steep[static_cast<size_t>(t)])
                return;
            visited[static_cast<size_t>(t)] = 1;
            for (size_t k = region.size() - 1; k < region.size(); ++k)
                for (size_t e = 0; e < 3; ++e) {
                    const int32_t n = across[3 * static_cast<size_t>(region[k]) + e];
                    if (n >= 0 && steep[static_cast<size_t>(n)] && state[static_cast<size_t>(n)] == 0) {
                        visited[static_cast<size_t>(n)] = 1;
                        state[static_cast<size_t>(n)] = 1;
                        region.push_back(n);
                    }
                }
        };
        size_t frontier = 0;
        std::vector<int32_t> patch;
        bool spanned = false;
        for (int ring = 0; ring <= SteepFillRings; ++ring) {
            if (ring > 0) {
                const size_t end = region.size();
                bool blockedGrowth = false;
                for (size_t k = frontier; k < end && !blockedGrowth; ++k) {
                    const int32_t t = region[k];
                    const CORVAMeshTri& tri = triangles[static_cast<size_t>(t)];
                    for (int e = 0; e < 3; ++e) {
                        const int32_t n = across[3 * static_cast<size_t>(t) + static_cast<size_t>(e)];
                        if (n < 0 || state[static_cast<size_t>(n)] == 1)
                            continue;
                        // From steep triangles only down across their lower edges.
                        const int32_t a = tri.Corner(e), b = tri.Corner((e + 1) % 3), c = tri.Corner((e + 2) % 3);
                        if (steep[static_cast<size_t>(t)] && !(z(c) > 0.5f * (z(a) + z(b))))
                            continue;
                        if (state[static_cast<size_t>(n)] == 2) {
                            blockedGrowth = true;
                            break;
                        }
                        join(n);
                    }
                }
                if (blockedGrowth)
                    break;
                frontier = end;
            }
            std::vector<CORVAMeshTri> part;
            std::vector<char> hanging;
            part.reserve(region.size());
            for (const int32_t t : region) {
                part.push_back(triangles[static_cast<size_t>(t)]);
                hanging.push_back(steep[static_cast<size_t>(t)]);
            }
            if (ring == 0 ? SpanFromAbove(blocked, BorderLoops(part), patch)
                          : SpanBelowWall(blocked, part, hanging, patch)) {
                spanned = true;
                break;
            }
        }
        SettleRegion(state, region, spanned, patch, added);
        replaced += spanned ? 1 : 0;
    }
    if (replaced > 0)
        ReplaceRegions(blocked, state, added);
    return replaced;
}

bool CCastBlockOut::SpanBelowWall(CObjTriMesh& mesh, const std::vector<CORVAMeshTri>& part,
                                  const std::vector<char>& hanging, std::vector<int32_t>& corners)
{
    corners.clear();
    // The triangle of the part inside each directed border edge.
    std::vector<std::array<int32_t, 3>> inside;
    for (size_t t = 0; t < part.size(); ++t)
        for (int k = 0; k < 3; ++k)
            inside.push_back({part[t].Corner(k), part[t].Corner((k + 1) % 3), static_cast<int32_t>(t)});
    std::sort(inside.begin(), inside.end());
    auto insideOf = [&](int32_t a, int32_t b) {
        const auto it = std::lower_bound(inside.begin(), inside.end(), std::array<int32_t, 3>{a, b, -1});
        return it != inside.end() && (*it)[0] == a && (*it)[1] == b ? (*it)[2] : -1;
    };
    auto point = [&](int32_t v) -> const CORVAPt& { return mesh.m_vPoints[static_cast<size_t>(v)]; };
    const size_t firstNew = mesh.m_vPoints.size();
    auto refuse = [&]() {
        mesh.m_vPoints.resize(firstNew);
        corners.clear();
        return false;
    };
    std::vector<std::vector<int32_t>> loops = BorderLoops(part);
    std::vector<int32_t> wall;
    for (std::vector<int32_t>& loop : loops) {
        const size_t n = loop.size();
        // An edge the part hangs from: its triangle there is steep and lies
        // below the edge.
        std::vector<char> hangs(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const int32_t a = loop[i], b = loop[(i + 1) % n];
            const int32_t t = insideOf(a, b);
            if (t < 0 || !hanging[static_cast<size_t>(t)])
                continue;
            const CORVAMeshTri& tri = part[static_cast<size_t>(t)];
            const int32_t c = tri.Corner((tri.CornerSlot(a) + 2) % 3);
            hangs[i] = point(c).z < 0.5f * (point(a).z + point(b).z) ? 1 : 0;
        }
        // Each vertex between two such edges gets a foot a little to the part's
        // side of it seen from above, down on the part's lowest surface there.
        std::vector<int32_t> foot(loop);
        for (size_t i = 0; i < n; ++i) {
            const size_t before = (i + n - 1) % n;
            if (!hangs[before] || !hangs[i])
                continue;
            const CORVAPt& p = point(loop[i]);
            const CORVAPt& q0 = point(loop[before]);
            const CORVAPt& q1 = point(loop[(i + 1) % n]);
            const Vec2 e0 = Normalised({static_cast<double>(p.x) - q0.x, static_cast<double>(p.y) - q0.y});
            const Vec2 e1 = Normalised({static_cast<double>(q1.x) - p.x, static_cast<double>(q1.y) - p.y});
            const Vec2 left = Normalised({-(e0.y + e1.y), e0.x + e1.x});
            if (left.x == 0.0 && left.y == 0.0)
                return refuse();
            CORVAPt f = p;
            f.x = static_cast<float>(p.x + WallFootOffset * left.x);
            f.y = static_cast<float>(p.y + WallFootOffset * left.y);
            f.tag = -1;
            bool hit = false;
            for (const CORVAMeshTri& tri : part) {
                const CORVAPt& a = point(tri.i0);
                const CORVAPt& b = point(tri.i1);
                const CORVAPt& c = point(tri.i2);
                const double area = Cross(a, b, c);
                if (area == 0.0)
                    continue;
                const double wa = Cross(f, b, c) / area, wb = Cross(a, f, c) / area, wc = Cross(a, b, f) / area;
                if (wa < 0.0 || wb < 0.0 || wc < 0.0)
                    continue;
                const auto zf = static_cast<float>(wa * a.z + wb * b.z + wc * c.z);
                if (!hit || zf < f.z)
                    f.z = zf;
                hit = true;
            }
            if (!hit || f.z >= p.z)
                return refuse();
            foot[i] = static_cast<int32_t>(mesh.m_vPoints.size());
            mesh.m_vPoints.push_back(f);
        }
        // Columns from each such vertex down to its foot, in steps as long as
        // the part's edges on average, so that the wall is meshed as finely
        // as the surface it replaces.
        const double step = MeanEdgeLength(mesh, part);
        std::vector<std::vector<int32_t>> column(n);
        for (size_t i = 0; i < n; ++i) {
            column[i].push_back(loop[i]);
            if (foot[i] == loop[i])
                continue;
            const CORVAPt top = point(loop[i]), bottom = point(foot[i]);
            const int steps = step > 0.0 ? std::max(1, static_cast<int>(std::lround((top.z - bottom.z) / step))) : 1;
            for (int k = 1; k < steps; ++k) {
                const double f = static_cast<double>(k) / steps;
                CORVAPt q = bottom;
                q.x = static_cast<float>(top.x + f * (bottom.x - static_cast<double>(top.x)));
                q.y = static_cast<float>(top.y + f * (bottom.y - static_cast<double>(top.y)));
                q.z = static_cast<float>(top.z + f * (bottom.z - static_cast<double>(top.z)));
                column[i].push_back(static_cast<int32_t>(mesh.m_vPoints.size()));
                mesh.m_vPoints.push_back(q);
            }
            column[i].push_back(foot[i]);
        }
        // The wall between neighbouring columns, turned as the part was,
        // down both columns by the higher next point.
        for (size_t i = 0; i < n; ++i) {
            if (!hangs[i])
                continue;
            const std::vector<int32_t>& a = column[i];
            const std::vector<int32_t>& b = column[(i + 1) % n];
            size_t ia = 0, ib = 0;
            while (ia + 1 < a.size() || ib + 1 < b.size()) {
                const bool downB = ia + 1 == a.size() ||
                                   (ib + 1 < b.size() && point(b[ib + 1]).z >= point(a[ia + 1]).z);
                const int32_t next = downB ? b[ib + 1] : a[ia + 1];
                wall.insert(wall.end(), {a[ia], b[ib], next});
                (downB ? ib : ia) += 1;
            }
        }
        loop.swap(foot);
    }
    for (size_t k = 0; k + 2 < wall.size(); k += 3)
        if (!(Cross(point(wall[k]), point(wall[k + 1]), point(wall[k + 2])) > 0.0))
            return refuse();
    if (wall.empty() || !SpanFromAbove(mesh, loops, corners))
        return refuse();
    corners.insert(corners.end(), wall.begin(), wall.end());
    return true;
}

int CCastBlockOut::FlipFoldedTriangles(CObjTriMesh& blocked)
{
    std::vector<CORVAMeshTri>& triangles = blocked.m_vTriangles;
    auto area = [&](int32_t a, int32_t b, int32_t c) {
        return Cross(blocked.m_vPoints[static_cast<size_t>(a)], blocked.m_vPoints[static_cast<size_t>(b)],
                     blocked.m_vPoints[static_cast<size_t>(c)]);
    };
    auto folded = [&](const CORVAMeshTri& tri) { return area(tri.i0, tri.i1, tri.i2) < 0.0; };
    int flipped = 0;
    for (int round = 0; round < FlipRounds; ++round) {
        if (std::none_of(triangles.begin(), triangles.end(), folded))
            break;
        const auto edges = SortedEdges(triangles);
        auto exists = [&](int32_t u, int32_t v) {
            const std::array<int32_t, 4> key{std::min(u, v), std::max(u, v), -1, -1};
            const auto it = std::lower_bound(edges.begin(), edges.end(), key);
            return it != edges.end() && (*it)[0] == key[0] && (*it)[1] == key[1];
        };
        std::vector<char> used(triangles.size(), 0);
        std::vector<std::pair<int32_t, int32_t>> made;
        int now = 0;
        ForEachEdge(edges, [&](size_t i, size_t j) {
            if (j - i != 2)
                return;
            const auto t1 = static_cast<size_t>(edges[i][2]), t2 = static_cast<size_t>(edges[i + 1][2]);
            if (used[t1] || used[t2] || (!folded(triangles[t1]) && !folded(triangles[t2])))
                return;
            const int k1 = edges[i][3], k2 = edges[i + 1][3];
            const int32_t a = triangles[t1].Corner(k1), b = triangles[t1].Corner((k1 + 1) % 3);
            const int32_t c = triangles[t1].Corner((k1 + 2) % 3);
            if (triangles[t2].Corner(k2) != b)
                return;
            const int32_t d = triangles[t2].Corner((k2 + 2) % 3);
            // Both new triangles face up, and the new edge is new.
            const std::pair<int32_t, int32_t> edge{std::min(c, d), std::max(c, d)};
            if (!(area(a, d, c) > 0.0 && area(d, b, c) > 0.0) || exists(c, d) ||
                std::find(made.begin(), made.end(), edge) != made.end())
                return;
            made.push_back(edge);
            triangles[t1] = CORVAMeshTri(a, d, c);
            triangles[t2] = CORVAMeshTri(d, b, c);
            used[t1] = used[t2] = 1;
            ++now;
        });
        flipped += now;
        if (now == 0)
            break;
    }
    return flipped;
}

int CCastBlockOut::RespanFoldedTriangles(CObjTriMesh& blocked)
{
    std::vector<CORVAMeshTri>& triangles = blocked.m_vTriangles;
    const size_t nT = triangles.size();
    auto point = [&](int32_t v) -> const CORVAPt& { return blocked.m_vPoints[static_cast<size_t>(v)]; };
    auto folded = [&](const CORVAMeshTri& tri) { return Cross(point(tri.i0), point(tri.i1), point(tri.i2)) < 0.0; };
    std::vector<std::vector<int32_t>> around(blocked.m_vPoints.size());
    bool any = false;
    for (size_t t = 0; t < nT; ++t) {
        any = any || folded(triangles[t]);
        for (int k = 0; k < 3; ++k)
            around[static_cast<size_t>(triangles[t].Corner(k))].push_back(static_cast<int32_t>(t));
    }
    if (!any)
        return 0;
    // 0 free, 1 in the region being grown, 2 in a region spanned anew.
    std::vector<char> state(nT, 0);
    std::vector<CORVAMeshTri> added;
    int replaced = 0;
    for (size_t seed = 0; seed < nT; ++seed) {
        if (state[seed] != 0 || !folded(triangles[seed]))
            continue;
        std::vector<int32_t> region{static_cast<int32_t>(seed)};
        state[seed] = 1;
        std::vector<int32_t> patch;
        bool spanned = false, clash = false;
        for (int ring = 1; ring <= FoldRings && !spanned && !clash; ++ring) {
            // The triangles about the region's corners join it.
            const size_t end = region.size();
            for (size_t k = 0; k < end && !clash; ++k)
                for (int c = 0; c < 3 && !clash; ++c)
                    for (const int32_t n :
                         around[static_cast<size_t>(triangles[static_cast<size_t>(region[k])].Corner(c))]) {
                        if (state[static_cast<size_t>(n)] == 2) {
                            clash = true;
                            break;
                        }
                        if (state[static_cast<size_t>(n)] == 0) {
                            state[static_cast<size_t>(n)] = 1;
                            region.push_back(n);
                        }
                    }
            if (clash)
                break;
            std::vector<CORVAMeshTri> part;
            for (const int32_t t : region)
                part.push_back(triangles[static_cast<size_t>(t)]);
            const std::vector<std::vector<int32_t>> loops = BorderLoops(part);
            if (!SpanFromAbove(blocked, loops, patch))
                continue;
            // The vertices inside the outline go: each must lie on or under
            // the span, so that the surface still holds it.
            std::vector<char> onOutline(blocked.m_vPoints.size(), 0);
            for (const std::vector<int32_t>& loop : loops)
                for (const int32_t v : loop)
                    onOutline[static_cast<size_t>(v)] = 1;
            bool holds = true;
            for (const CORVAMeshTri& tri : part)
                for (int c = 0; c < 3 && holds; ++c) {
                    const CORVAPt& p = point(tri.Corner(c));
                    if (onOutline[static_cast<size_t>(tri.Corner(c))])
                        continue;
                    bool under = false;
                    for (size_t k = 0; k + 2 < patch.size() && !under; k += 3) {
                        const CORVAPt& a = point(patch[k]);
                        const CORVAPt& b = point(patch[k + 1]);
                        const CORVAPt& d = point(patch[k + 2]);
                        const double area = Cross(a, b, d);
                        if (!(area > 0.0))
                            continue;
                        const double wa = Cross(p, b, d) / area, wb = Cross(a, p, d) / area, wd = Cross(a, b, p) / area;
                        if (wa < 0.0 || wb < 0.0 || wd < 0.0)
                            continue;
                        under = p.z <= wa * a.z + wb * b.z + wd * d.z + CoincidenceDistance;
                    }
                    // Or near enough to it, where the fold stands out beyond
                    // the outline seen from above.
                    for (size_t k = 0; k + 2 < patch.size() && !under; k += 3) {
                        const float q[3] = {p.x, p.y, p.z};
                        const CORVAPt& a = point(patch[k]);
                        const CORVAPt& b = point(patch[k + 1]);
                        const CORVAPt& d = point(patch[k + 2]);
                        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pd[3] = {d.x, d.y, d.z};
                        float s = 0.0f, t = 0.0f;
                        int location = 0;
                        under = CORVAMathCore().SquaredDistancePointTriangle(q, pa, pb, pd, &s, &t, &location) <=
                                FoldTolerance * FoldTolerance;
                    }
                    holds = under;
                }
            spanned = holds;
        }
        SettleRegion(state, region, spanned, patch, added);
        replaced += spanned ? 1 : 0;
    }
    if (replaced > 0)
        ReplaceRegions(blocked, state, added);
    return replaced;
}
