/*
 * Turns finished meshes into plain figures that the tray tests can compare and print. One group of
 * checks looks at a mesh alone (folds, genus, degenerate triangles, non-manifold spots, thinnest
 * piece) and works from corner positions and indices, so stored normals play no part in it. The
 * other group takes a TrayUnderTest and measures wall thickness and cover against the work model;
 * it finds the tray's inner vertices with InnerTrayVertices first and relies on the stored vertex
 * normals. The thickness check casts its own rays through a grid of triangles, while the tray
 * checks use FirstLineHit and SignedDistanceTo. Each Describe puts its figures into a sentence for
 * a failure message.
 */
#include "TrayResultChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <sstream>

#include "mesh/topology/CORVAMeshFunc.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "tray/TrayFixtures.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/TrayFlaws.h"

namespace orvena::test {

namespace {

using Vec = TrayVec;

float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The factor s makes this a step along a direction as well as a sum: Add(p, n, -0.05) is the point
// 0.05 behind p against n.
Vec Add(const Vec& a, const Vec& b, float s = 1.0f) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec At(const CORVAPt& p) { return {p.x, p.y, p.z}; }
// The normal stored with the vertex, not one derived from the triangles. InnerTrayVertices,
// MeasureWall and MeasureCover step along it, so it has to be up to date, of unit length and
// pointing out of the material before they run.
Vec NormalOf(const CORVAPt& p) { return {p.nx, p.ny, p.nz}; }

}   // namespace

FoldFigures FoldedEdges(const CObjTriMesh& mesh, float limit)
{
    // Unit normals in double from the corners.
    std::vector<std::array<double, 3>> normals(mesh.m_vTriangles.size());
    // A triangle too small to have a direction keeps 0 here, and its edges are left out of the
    // comparison instead of being judged by a zero normal.
    std::vector<char> valid(mesh.m_vTriangles.size(), 0);
    std::vector<std::array<int64_t, 2>> edges;   // (edge key, triangle)
    edges.reserve(3 * mesh.m_vTriangles.size());
    const int64_t n = static_cast<int64_t>(mesh.m_vPoints.size());
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        const CORVAPt &a = mesh.m_vPoints[static_cast<size_t>(tri.i0)],
                      &b = mesh.m_vPoints[static_cast<size_t>(tri.i1)],
                      &c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
        const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        const double w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        // The cross product's length is twice the area, so this shuts out triangles without area
        // before the division.
        if (len > 1e-12) {
            normals[t] = {w[0] / len, w[1] / len, w[2] / len};
            valid[t] = 1;
        }
        for (int k = 0; k < 3; ++k) {
            const int64_t p = tri.Corner(k), q = tri.Corner((k + 1) % 3);
            // Both directions of an edge get one key, as the smaller index comes first. With n =
            // 1000 the edge 12-7 becomes 7 · 1000 + 12 = 7012, and the ends come back as 7012 /
            // 1000 = 7 and 7012 % 1000 = 12. The key is unique because indices stay below n, and
            // it needs 64 bits: 100 000 points already give keys near 10^10.
            edges.push_back({std::min(p, q) * n + std::max(p, q), static_cast<int64_t>(t)});
        }
    }
    // Sorting brings the triangles of one edge together, so the loop below can take each edge as a
    // run [i, j) of equal keys.
    std::sort(edges.begin(), edges.end());
    FoldFigures folds;
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j][0] == edges[i][0])
            ++j;
        if (j - i == 2) {
            const size_t s = static_cast<size_t>(edges[i][1]), t = static_cast<size_t>(edges[i + 1][1]);
            if (valid[s] && valid[t]) {
                const double dot = normals[s][0] * normals[t][0] + normals[s][1] * normals[t][1] +
                                   normals[s][2] * normals[t][2];
                if (dot < limit) {
                    ++folds.count;
                    if (dot < folds.worstDot) {
                        folds.worstDot = static_cast<float>(dot);
                        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(edges[i][0] / n)];
                        const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(edges[i][0] % n)];
                        // The place reported is the middle of the edge, found again from its key.
                        folds.worstAt = {0.5f * (p.x + q.x), 0.5f * (p.y + q.y), 0.5f * (p.z + q.z)};
                    }
                }
            }
        }
        i = j;
    }
    return folds;
}

std::string FoldFigures::Describe() const
{
    std::ostringstream out;
    out << count << " folded edges";
    if (count > 0)
        out << ", the worst (normals' dot " << worstDot << ") at " << worstAt[0] << ", " << worstAt[1] << ", "
            << worstAt[2];
    return out.str();
}

// Counts the handles of a mesh from V - E + F. The result holds for closed manifold surfaces only,
// so it is best read together with the checks for open and non-manifold edges. Parts are joined
// through shared vertex indices: two shells that touch at one common vertex are one part, while
// coincident but separate vertices leave them as two.
GenusFigures Genus(const CObjTriMesh& mesh)
{
    const int64_t n = static_cast<int64_t>(mesh.m_vPoints.size());
    std::vector<int64_t> edges;
    edges.reserve(3 * mesh.m_vTriangles.size());
    // Points that no triangle uses must not enter V or the parts; each of them would raise the
    // Euler number by one and spoil the genus.
    std::vector<char> used(static_cast<size_t>(n), 0);
    std::vector<int> root(static_cast<size_t>(n));
    std::iota(root.begin(), root.end(), 0);
    const auto find = [&](int v) {
        while (root[static_cast<size_t>(v)] != v) {
            // Halves the path on the way up, which keeps the lookups short on large meshes without
            // changing which root is found.
            root[static_cast<size_t>(v)] = root[static_cast<size_t>(root[static_cast<size_t>(v)])];
            v = root[static_cast<size_t>(v)];
        }
        return v;
    };
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        for (int k = 0; k < 3; ++k) {
            const int64_t a = t.Corner(k), b = t.Corner((k + 1) % 3);
            edges.push_back(std::min(a, b) * n + std::max(a, b));
            used[static_cast<size_t>(a)] = 1;
            const int ra = find(static_cast<int>(a)), rb = find(static_cast<int>(b));
            // The smaller index becomes the root, so each part ends with exactly one vertex that
            // is its own root. Counting those vertices below counts the parts.
            if (ra != rb)
                root[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
        }
    }
    std::sort(edges.begin(), edges.end());
    // Each edge was entered once per triangle on it; after sorting, the unique entries are the
    // edges themselves.
    const long long e = std::unique(edges.begin(), edges.end()) - edges.begin();
    long long v = 0;
    GenusFigures figures;
    for (int64_t i = 0; i < n; ++i)
        if (used[static_cast<size_t>(i)]) {
            ++v;
            figures.parts += find(static_cast<int>(i)) == i ? 1 : 0;
        }
    figures.euler = v - e + static_cast<long long>(mesh.m_vTriangles.size());
    // A closed surface has V - E + F = 2 · parts - 2 · genus. A tetrahedron gives 4 - 6 + 4 = 2,
    // hence (2 - 2) / 2 = 0; a single torus gives 0, hence (2 - 0) / 2 = 1. For several parts this
    // is the sum of their handles.
    figures.genus = static_cast<int>((2LL * figures.parts - figures.euler) / 2);
    return figures;
}

std::string GenusFigures::Describe() const
{
    std::ostringstream out;
    out << parts << " parts, V - E + F = " << euler << ", genus " << genus;
    return out.str();
}

namespace {

// Triangles binned by their bounding boxes on a regular grid.
class TriangleBins {
public:
    // Fixes the grid's origin and size first, since Box and Key depend on both, then enters each
    // triangle into the cells its bounding box touches. A triangle may so be listed in cells it
    // does not pass through, but it is not missing from one that it does.
    TriangleBins(const CObjTriMesh& mesh, float cell) : mesh_(mesh), cell_(cell)
    {
        lo_ = {1e30f, 1e30f, 1e30f};
        Vec hi{-1e30f, -1e30f, -1e30f};
        for (const CORVAPt& p : mesh.m_vPoints)
            for (int k = 0; k < 3; ++k) {
                lo_[k] = std::min(lo_[k], At(p)[k]);
                hi[k] = std::max(hi[k], At(p)[k]);
            }
        // The extra cell takes the points on the upper bound: a width of 10 with cells of 2.5 puts
        // the last point at index 4, so 5 cells are needed. The minimum of 1 keeps a flat mesh on
        // the grid.
        for (int k = 0; k < 3; ++k)
            size_[k] = std::max(1, static_cast<int>((hi[k] - lo_[k]) / cell_) + 1);
        std::vector<std::pair<int64_t, int>> entries;
        for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
            std::array<int, 3> a{}, b{};
            Box(mesh, static_cast<int>(t), a, b);
            for (int z = a[2]; z <= b[2]; ++z)
                for (int y = a[1]; y <= b[1]; ++y)
                    for (int x = a[0]; x <= b[0]; ++x)
                        entries.emplace_back(Key(x, y, z), static_cast<int>(t));
        }
        // Sorted by key, the triangles of one cell form one run, which Visit finds by binary
        // search; empty cells take no storage.
        std::sort(entries.begin(), entries.end());
        keys_.reserve(entries.size());
        items_.reserve(entries.size());
        for (const auto& [key, t] : entries) {
            keys_.push_back(key);
            items_.push_back(t);
        }
    }
    // Every triangle in a cell the box [a, b] touches (some more than once).
    template <class F>
    void Visit(const Vec& a, const Vec& b, F&& f) const
    {
        // The box is clamped to the grid, so a query reaching past the mesh looks into the border
        // cells instead of forming keys of cells that do not exist. The corners a and b may come
        // in any order. As a triangle can be handed over repeatedly, f has to give the same
        // outcome when it sees one twice; taking a minimum does, counting would not.
        std::array<int, 3> ca{}, cb{};
        for (int k = 0; k < 3; ++k) {
            ca[k] = std::clamp(static_cast<int>((std::min(a[k], b[k]) - lo_[k]) / cell_), 0, size_[k] - 1);
            cb[k] = std::clamp(static_cast<int>((std::max(a[k], b[k]) - lo_[k]) / cell_), 0, size_[k] - 1);
        }
        for (int z = ca[2]; z <= cb[2]; ++z)
            for (int y = ca[1]; y <= cb[1]; ++y)
                for (int x = ca[0]; x <= cb[0]; ++x) {
                    const int64_t key = Key(x, y, z);
                    for (auto it = std::lower_bound(keys_.begin(), keys_.end(), key); it != keys_.end() && *it == key;
                         ++it)
                        f(items_[static_cast<size_t>(it - keys_.begin())]);
                }
    }

private:
    // Numbers the cells with x running fastest: on a grid 5 wide and 4 deep, cell (2, 1, 3) is (3
    // · 4 + 1) · 5 + 2 = 67. It is unique only for indices inside the grid, hence the clamping in
    // Box and Visit.
    int64_t Key(int x, int y, int z) const { return (static_cast<int64_t>(z) * size_[1] + y) * size_[0] + x; }
    void Box(const CObjTriMesh& mesh, int t, std::array<int, 3>& a, std::array<int, 3>& b) const
    {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            float mn = 1e30f, mx = -1e30f;
            for (int c = 0; c < 3; ++c) {
                const float v = At(mesh.m_vPoints[static_cast<size_t>(tri.Corner(c))])[k];
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
            a[k] = std::clamp(static_cast<int>((mn - lo_[k]) / cell_), 0, size_[k] - 1);
            b[k] = std::clamp(static_cast<int>((mx - lo_[k]) / cell_), 0, size_[k] - 1);
        }
    }
    const CObjTriMesh& mesh_;
    float cell_;
    Vec lo_{};
    std::array<int, 3> size_{};
    // Runs parallel to items_: entry i says that triangle items_[i] lies in cell keys_[i]. Both
    // keep the sorted order, which the binary search needs.
    std::vector<int64_t> keys_;
    std::vector<int> items_;
};

}   // namespace

namespace {

// Triangles without area, with a corner repeated or an angle under
// 0.5 degrees (from the corners in double).
std::vector<char> DegenerateFlags(const CObjTriMesh& mesh)
{
    std::vector<char> flags(mesh.m_vTriangles.size(), 0);
    const double pi = 3.14159265358979323846;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        // Repeated corners are settled by index, before any angle is taken from a side of zero
        // length.
        if (tri.i0 == tri.i1 || tri.i1 == tri.i2 || tri.i0 == tri.i2) {
            flags[t] = 1;
            continue;
        }
        std::array<std::array<double, 3>, 3> c{};
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            c[static_cast<size_t>(k)] = {p.x, p.y, p.z};
        }
        double smallest = 180.0, area = 0.0;
        for (size_t k = 0; k < 3; ++k) {
            const auto& o = c[k];
            const auto& p = c[(k + 1) % 3];
            const auto& q = c[(k + 2) % 3];
            const double e[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
            const double f[3] = {q[0] - o[0], q[1] - o[1], q[2] - o[2]};
            const double x[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
            const double cross = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
            // The same at each of the three corners, so the last value stands for the triangle.
            area = 0.5 * cross;
            // The arc tangent of cross and dot product stays exact for angles near 0 and 180
            // degrees, where an arc cosine loses its digits. A sliver with a tip 0.05 high and 10
            // long has an angle of about 0.29 degrees and is flagged although its area is 0.25.
            smallest = std::min(smallest, std::atan2(cross, e[0] * f[0] + e[1] * f[1] + e[2] * f[2]) * 180.0 / pi);
        }
        flags[t] = area < 1e-8 || smallest < 0.5 ? 1 : 0;
    }
    return flags;
}

}   // namespace

// Counts the flagged triangles and keeps the centroid of the one with the lowest index as the
// place to look at.
DegenerateFigures DegenerateTriangles(const CObjTriMesh& mesh)
{
    const std::vector<char> flags = DegenerateFlags(mesh);
    DegenerateFigures figures;
    for (size_t t = 0; t < flags.size(); ++t) {
        if (!flags[t])
            continue;
        if (figures.count++ == 0) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[t];
            Vec sum{0.0f, 0.0f, 0.0f};
            for (int k = 0; k < 3; ++k)
                sum = Add(sum, At(mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))]), 1.0f / 3.0f);
            figures.firstAt = sum;
        }
    }
    return figures;
}

std::string DegenerateFigures::Describe() const
{
    std::ostringstream out;
    out << count << " degenerate triangles";
    if (count > 0)
        out << ", the first at " << firstAt[0] << ", " << firstAt[1] << ", " << firstAt[2];
    return out.str();
}

// Finds two faults that differ in kind: edges on which more than two triangles meet, and vertices
// where fans of triangles touch without sharing an edge, as at the common tip of two cones. The
// edges are grouped first, because the vertex test needs to know which triangles are joined and
// which vertices lie on a bad edge.
NonManifoldFigures NonManifold(const CObjTriMesh& mesh)
{
    // Edges by their sorted ends, with the triangles on them.
    const int64_t n = static_cast<int64_t>(mesh.m_vPoints.size());
    std::vector<std::array<int64_t, 2>> edges;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const int64_t p = mesh.m_vTriangles[t].Corner(k), q = mesh.m_vTriangles[t].Corner((k + 1) % 3);
            // A repeated corner gives a side from a point to itself, which is no edge and must not
            // be counted as one.
            if (p != q)
                edges.push_back({std::min(p, q) * n + std::max(p, q), static_cast<int64_t>(t)});
        }
    std::sort(edges.begin(), edges.end());
    NonManifoldFigures figures;
    std::vector<char> onBadEdge(static_cast<size_t>(n), 0);
    // Per vertex: pairs of its triangles that share an edge of two.
    std::vector<std::vector<std::array<int64_t, 2>>> joins(static_cast<size_t>(n));
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j][0] == edges[i][0])
            ++j;
        const int64_t p = edges[i][0] / n, q = edges[i][0] % n;
        if (j - i > 2) {
            if (figures.edges++ == 0) {
                const Vec a = At(mesh.m_vPoints[static_cast<size_t>(p)]),
                          b = At(mesh.m_vPoints[static_cast<size_t>(q)]);
                figures.edgeAt = {0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1]), 0.5f * (a[2] + b[2])};
            }
            // The ends of a bad edge are left out of the vertex test, so one fault is not reported
            // a second time as a vertex.
            onBadEdge[static_cast<size_t>(p)] = onBadEdge[static_cast<size_t>(q)] = 1;
        } else if (j - i == 2) {
            for (const int64_t v : {p, q})
                joins[static_cast<size_t>(v)].push_back({edges[i][1], edges[i + 1][1]});
        }
        i = j;
    }
    // The triangles at each vertex, whether or not an edge joins them; the joins collected above
    // then tell how they hang together.
    std::vector<std::vector<int64_t>> fans(static_cast<size_t>(n));
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            fans[static_cast<size_t>(mesh.m_vTriangles[t].Corner(k))].push_back(static_cast<int64_t>(t));
    for (int64_t v = 0; v < n; ++v) {
        std::vector<int64_t>& fan = fans[static_cast<size_t>(v)];
        std::sort(fan.begin(), fan.end());
        // A triangle with a repeated corner is entered twice at that vertex and would otherwise
        // appear as a second, unconnected group. The sorted order also serves the binary search in
        // `index`.
        fan.erase(std::unique(fan.begin(), fan.end()), fan.end());
        if (fan.size() < 2 || onBadEdge[static_cast<size_t>(v)])
            continue;
        // Groups of the fan: join and count.
        std::vector<size_t> root(fan.size());
        std::iota(root.begin(), root.end(), size_t{0});
        const auto find = [&root](size_t a) {
            while (root[a] != a)
                a = root[a];
            return a;
        };
        // Turns a triangle number into its place in the fan. The triangle must be in the fan,
        // which holds for the joins: both triangles of an edge have the edge's ends as corners.
        const auto index = [&fan](int64_t t) {
            return static_cast<size_t>(std::lower_bound(fan.begin(), fan.end(), t) - fan.begin());
        };
        for (const auto& [s, t] : joins[static_cast<size_t>(v)]) {
            const size_t a = find(index(s)), b = find(index(t));
            root[std::max(a, b)] = std::min(a, b);
        }
        size_t groups = 0;
        for (size_t i = 0; i < fan.size(); ++i)
            groups += find(i) == i ? 1 : 0;
        // The counter is raised only when the first condition holds, so it counts vertices with
        // separate groups, and the first of them sets the place. An open fan at a border is still
        // one group, as its triangles hang together through their inner edges.
        if (groups > 1 && figures.vertices++ == 0)
            figures.vertexAt = At(mesh.m_vPoints[static_cast<size_t>(v)]);
    }
    return figures;
}

std::string NonManifoldFigures::Describe() const
{
    std::ostringstream out;
    out << edges << " edges of more than two triangles";
    if (edges > 0)
        out << " (the first at " << edgeAt[0] << ", " << edgeAt[1] << ", " << edgeAt[2] << ")";
    out << ", " << vertices << " vertices where separate fans meet";
    if (vertices > 0)
        out << " (the first at " << vertexAt[0] << ", " << vertexAt[1] << ", " << vertexAt[2] << ")";
    return out.str();
}

// Measures, at each vertex in use, how far the material reaches inwards. On smooth surface one ray
// goes against the vertex normal; at a sharp convex edge that ray would run slantwise through the
// corner, so rays go inwards from the single triangles instead. Lengths end at `range`, which also
// stands for "nothing met". Keep `limit` at or below `range`, or the vertices that met nothing
// would count as thin.
ThicknessFigures ThinnestPiece(const CObjTriMesh& mesh, float limit, float range)
{
    const size_t nv = mesh.m_vPoints.size(), nt = mesh.m_vTriangles.size();
    // Triangle normals (double, from the corners), centres and the
    // area-weighted vertex normals.
    std::vector<std::array<double, 3>> faceNormal(nt), faceCentre(nt);
    // Sums the raw cross products, whose length is twice the area, so large triangles weigh more
    // and triangles without area add nothing.
    std::vector<std::array<double, 3>> vertexNormal(nv, {0.0, 0.0, 0.0});
    std::vector<std::vector<int>> fan(nv);
    const std::vector<char> degenerate = DegenerateFlags(mesh);
    for (size_t t = 0; t < nt; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        const CORVAPt &a = mesh.m_vPoints[static_cast<size_t>(tri.i0)],
                      &b = mesh.m_vPoints[static_cast<size_t>(tri.i1)],
                      &c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
        const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        const std::array<double, 3> w{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        faceNormal[t] = len > 0.0 ? std::array<double, 3>{w[0] / len, w[1] / len, w[2] / len} : w;
        faceCentre[t] = {(double(a.x) + b.x + c.x) / 3.0, (double(a.y) + b.y + c.y) / 3.0,
                         (double(a.z) + b.z + c.z) / 3.0};
        for (int k = 0; k < 3; ++k) {
            const size_t corner = static_cast<size_t>(tri.Corner(k));
            for (int j = 0; j < 3; ++j)
                vertexNormal[corner][static_cast<size_t>(j)] += w[static_cast<size_t>(j)];
            fan[corner].push_back(static_cast<int>(t));
        }
    }
    const auto dot3 = [](const std::array<double, 3>& x, const std::array<double, 3>& y) {
        return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
    };
    // With cells of half the range a ray spans about three cells at most along each axis: a range
    // of 3 gives cells of 1.5. The lower bound of 0.25 keeps a very short range from splitting the
    // mesh into a huge number of cells.
    const TriangleBins bins(mesh, std::max(0.25f, range / 2.0f));
    // The nearest far side along d from o within range: a triangle not
    // skipped, not degenerate, whose normal has a dot with d above `facing`.
    const auto cast = [&](const std::array<double, 3>& o, const double d[3], double facing, auto skip) {
        const Vec start{static_cast<float>(o[0]), static_cast<float>(o[1]), static_cast<float>(o[2])};
        const Vec end{static_cast<float>(o[0] + range * d[0]), static_cast<float>(o[1] + range * d[1]),
                      static_cast<float>(o[2] + range * d[2])};
        double best = range;
        bins.Visit(start, end, [&](int t) {
            if (degenerate[static_cast<size_t>(t)] || skip(t))
                return;
            const std::array<double, 3>& fn = faceNormal[static_cast<size_t>(t)];
            // The far side faces along the ray.
            if (fn[0] * d[0] + fn[1] * d[1] + fn[2] * d[2] <= facing)
                return;
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
            const CORVAPt &a = mesh.m_vPoints[static_cast<size_t>(tri.i0)],
                          &b = mesh.m_vPoints[static_cast<size_t>(tri.i1)],
                          &c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
            const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
            const double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
            const double q[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
            const double det = e1[0] * q[0] + e1[1] * q[1] + e1[2] * q[2];
            if (std::fabs(det) < 1e-18)
                return;
            const double s[3] = {o[0] - a.x, o[1] - a.y, o[2] - a.z};
            const double bu = (s[0] * q[0] + s[1] * q[1] + s[2] * q[2]) / det;
            // The bounds are inclusive, so a ray through a shared edge or corner meets a triangle
            // there and does not slip between two of them.
            if (bu < 0.0 || bu > 1.0)
                return;
            const double r[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
            const double bv = (d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) / det;
            if (bv < 0.0 || bu + bv > 1.0)
                return;
            const double dist = (e2[0] * r[0] + e2[1] * r[1] + e2[2] * r[2]) / det;
            // The small lower bound leaves out surface that passes through the starting point
            // itself and whatever lies behind it.
            if (dist > 1e-6 && dist < best)
                best = dist;
        });
        return best;
    };
    std::vector<float> length(nv, range);
    // One byte per vertex, not vector<bool>: the parallel loop writes neighbouring entries from
    // different threads, and packed bits would share a byte. Each iteration writes only its own
    // entries here and in `length`; the rest it merely reads.
    std::vector<char> measured(nv, 0);
#pragma omp parallel for schedule(dynamic, 256)
    for (int64_t i = 0; i < static_cast<int64_t>(nv); ++i) {
        const size_t v = static_cast<size_t>(i);
        if (fan[v].empty())
            continue;
        const CORVAPt& p = mesh.m_vPoints[v];
        const std::array<double, 3> o{p.x, p.y, p.z};
        // A sharp convex edge: two sound triangles of the fan turned apart by
        // more than 60 degrees, each behind the other's plane.
        bool sharp = false;
        // 0.5 is the cosine of 60 degrees. On the edge of a box, with normals (0, 0, 1) and (1, 0,
        // 0), the centres lie at about (-0.5, 0, 0) and (0, 0, -0.5) from the vertex; both
        // products are -0.5, their sum is negative and the edge is convex. In an inner corner the
        // sum is positive and the vertex is treated as smooth. The two triangles need only share
        // the vertex, not an edge.
        for (size_t k = 0; k < fan[v].size() && !sharp; ++k)
            for (size_t l = k + 1; l < fan[v].size() && !sharp; ++l) {
                const size_t t = static_cast<size_t>(fan[v][k]), u = static_cast<size_t>(fan[v][l]);
                if (degenerate[t] || degenerate[u] || dot3(faceNormal[t], faceNormal[u]) >= 0.5)
                    continue;
                const std::array<double, 3> tc{faceCentre[t][0] - o[0], faceCentre[t][1] - o[1],
                                               faceCentre[t][2] - o[2]};
                const std::array<double, 3> uc{faceCentre[u][0] - o[0], faceCentre[u][1] - o[1],
                                               faceCentre[u][2] - o[2]};
                sharp = dot3(faceNormal[t], uc) + dot3(faceNormal[u], tc) < 0.0;
            }
        if (!sharp) {
            const std::array<double, 3>& nn = vertexNormal[v];
            const double len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
            // Normals that cancel out leave no direction to measure in, so the vertex stays out of
            // the figures.
            if (len <= 0.0)
                continue;
            measured[v] = 1;
            const double d[3] = {-nn[0] / len, -nn[1] / len, -nn[2] / len};
            // A side met at a grazing angle (its normal's dot with the ray
            // 0.25 or less) is the other side of a corner beside the vertex.
            length[v] = static_cast<float>(
                cast(o, d, 0.25, [&](int t) { return std::find(fan[v].begin(), fan[v].end(), t) != fan[v].end(); }));
            continue;
        }
        // Across the edge: from a point of each of its sound triangles 0.1
        // in from the vertex, along that triangle's inward normal, to a side
        // facing it by more than 60 degrees.
        // The lines of the sharp edges at v (two sound triangles of the fan on
        // one edge of v turned apart by more than 60 degrees): their other
        // ends.
        std::vector<std::array<double, 3>> creases;
        for (size_t k = 0; k < fan[v].size(); ++k)
            for (size_t l = k + 1; l < fan[v].size(); ++l) {
                const size_t t = static_cast<size_t>(fan[v][k]), u = static_cast<size_t>(fan[v][l]);
                if (degenerate[t] || degenerate[u] || dot3(faceNormal[t], faceNormal[u]) >= 0.5)
                    continue;
                for (int a = 0; a < 3; ++a) {
                    const int32_t c = mesh.m_vTriangles[t].Corner(a);
                    const CORVAMeshTri& other = mesh.m_vTriangles[u];
                    // A corner other than v that both triangles have is the far end of their
                    // common edge. Inner corners are taken in as well, as only the angle is tested
                    // here.
                    if (c != static_cast<int32_t>(v) && (other.i0 == c || other.i1 == c || other.i2 == c)) {
                        const CORVAPt& e = mesh.m_vPoints[static_cast<size_t>(c)];
                        creases.push_back({e.x, e.y, e.z});
                    }
                }
            }
        double best = range;
        for (const int t : fan[v]) {
            if (degenerate[static_cast<size_t>(t)])
                continue;
            // The vertex counts as measured from its first sound triangle on, even if no start
            // clears the edges; its length is then `range`.
            measured[v] = 1;
            // The start: of the points 0.1 in from v along the triangle's
            // sides at v and towards its centre (at most to their ends), the
            // one farthest from the sharp edges' lines, and 0.05 off them at
            // least (nearer lies on an edge's crest).
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
            std::vector<std::array<double, 3>> ends = {faceCentre[static_cast<size_t>(t)]};
            for (int a = 0; a < 3; ++a)
                if (tri.Corner(a) != static_cast<int32_t>(v)) {
                    const CORVAPt& e = mesh.m_vPoints[static_cast<size_t>(tri.Corner(a))];
                    ends.push_back({e.x, e.y, e.z});
                }
            // `clearest` and `clear` hold squared distances. In the right-angled corner of a box
            // face both sides lie on sharp edges and give 0, while the point 0.1 in along the
            // diagonal is 0.071 from each: 0.005 squared, above the 0.0025 asked for below.
            // Without any crease the first candidate, towards the centre, wins.
            std::array<double, 3> q = o;
            double clearest = -1.0;
            for (const auto& end : ends) {
                const std::array<double, 3> to{end[0] - o[0], end[1] - o[1], end[2] - o[2]};
                const double reach = std::sqrt(dot3(to, to));
                // Steps 0.1 from the vertex but not past the end: a side 0.05 long gives 0.1 /
                // 0.05 = 2, cut to 1. A side of zero length stays at the vertex.
                const double step = reach > 0.0 ? std::min(1.0, 0.1 / reach) : 0.0;
                const std::array<double, 3> at{step * to[0], step * to[1], step * to[2]};
                double clear = 1e30;
                for (const auto& e : creases) {
                    const std::array<double, 3> along{e[0] - o[0], e[1] - o[1], e[2] - o[2]};
                    // The foot of the point on the crease's line; the line is not cut off at its
                    // ends.
                    const double x = dot3(along, along) > 0.0 ? dot3(at, along) / dot3(along, along) : 0.0;
                    const std::array<double, 3> off{at[0] - x * along[0], at[1] - x * along[1], at[2] - x * along[2]};
                    clear = std::min(clear, dot3(off, off));
                }
                if (clear > clearest) {
                    clearest = clear;
                    q = {o[0] + at[0], o[1] + at[1], o[2] + at[2]};
                }
            }
            if (clearest < 0.05 * 0.05)
                continue;
            const std::array<double, 3>& fn = faceNormal[static_cast<size_t>(t)];
            const double d[3] = {-fn[0], -fn[1], -fn[2]};
            // Only the starting triangle is skipped, not the whole fan, because at a thin edge the
            // opposite side may itself touch v. The stricter 0.5 drops the side walls next to the
            // edge: below the top of a plate the bottom has a dot of 1 with the ray, the side wall
            // 0. The shortest of the triangles' rays counts for the vertex.
            best = std::min(best, cast(q, d, 0.5, [t](int other) { return other == t; }));
        }
        length[v] = static_cast<float>(best);
    }
    // Gathered after the parallel loop in vertex order, so the counts need no locking and the
    // place reported does not depend on the threads; among equal lengths the first vertex stays.
    ThicknessFigures figures;
    figures.thinnest = range;
    for (size_t v = 0; v < nv; ++v) {
        if (!measured[v])
            continue;
        ++figures.measured;
        figures.thin += length[v] < limit ? 1 : 0;
        if (length[v] < figures.thinnest) {
            figures.thinnest = length[v];
            figures.thinnestAt = At(mesh.m_vPoints[v]);
        }
    }
    return figures;
}

std::string ThicknessFigures::Describe() const
{
    std::ostringstream out;
    out << "thinnest " << thinnest << " at " << thinnestAt[0] << ", " << thinnestAt[1] << ", " << thinnestAt[2] << "; "
        << thin << " of " << measured << " vertices thinner than the limit";
    return out.str();
}

// Takes a copy, as nth_element reorders the values. For an even count it gives the upper of the
// two middle values, 3 for {1, 2, 3, 4}, and 0 for an empty list, so check that there are values
// before reading 0 as a measurement.
float MedianOf(std::vector<float> values)
{
    if (values.empty())
        return 0.0f;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Measures to the curve's points, not to the lines between them: midway between points 0.4 apart
// on the curve it returns 0.2. The curve has to be sampled finely against the limits compared with
// it. A curve without points gives 1e9, far from everything.
float DistanceToCurve(const CObjPtCloud& curve, const Vec& p)
{
    float best = 1e9f;
    for (const CORVAPt& c : curve.m_vPoints)
        best = std::min(best, Length(Sub(At(c), p)));
    return best;
}

// Picks the tray vertices that lie near the work model and face it. With a spacer of 0.1, a vertex
// 0.1 from the model moves 0.3 along its normal; facing the model it ends nearer to or inside it,
// at about -0.2, and is taken. An outer vertex near the rim moves away and is left out. The
// indices come back in ascending order.
std::vector<int> InnerTrayVertices(CObjTriMesh& tray, CObjTriMesh& work, float spacer)
{
    std::vector<int> inner;
    for (int i = 0; i < tray.GetNumPoints(); ++i) {
        const CORVAPt& p = tray.m_vPoints[static_cast<size_t>(i)];
        const float toModel = SignedDistanceTo(work, At(p), spacer + 1.0f);
        if (toModel > spacer + 0.3f)
            continue;
        // The work model lies on the side the normal points to.
        if (SignedDistanceTo(work, Add(At(p), NormalOf(p), spacer + 0.2f), spacer + 1.0f) < toModel)
            inner.push_back(i);
    }
    return inner;
}

// Tells whether p is inside the channel's cylinder widened by `margin`: a channel of diameter 4
// with a margin of 1 takes points up to 3 from the axis. Along the axis the region begins 3 before
// channelP and has no upper end. channelA must be a unit vector, and a diameter of 0 or less means
// no channel.
bool TrayUnderTest::NearChannel(const Vec& p, float margin) const
{
    if (channelD <= 0.0f)
        return false;
    const Vec r = Sub(p, channelP);
    const float along = Dot(r, channelA);
    const Vec across = Sub(r, Vec{along * channelA[0], along * channelA[1], along * channelA[2]});
    return along > -3.0f && Length(across) < 0.5f * channelD + margin;
}

// Reads the wall at each inner vertex as the way from the vertex against its normal to the next
// surface of the tray. The values are sorted by distance from the inner border: up to 1 into
// `rim`, beyond 4 into `away`. Those between, where the thickness blends, enter only `thin` and
// `thinnest`.
WallFigures MeasureWall(TrayUnderTest& t)
{
    WallFigures figures;
    const std::vector<int> inner = InnerTrayVertices(t.tray, t.workModel, t.spacer);
    // Counts all inner vertices, also those passed over below, so the sizes of `rim` and `away`
    // can add up to much less.
    figures.innerVertices = inner.size();
    for (const int i : inner) {
        const CORVAPt& p = t.tray.m_vPoints[static_cast<size_t>(i)];
        const Vec n = NormalOf(p);
        const Vec into{-n[0], -n[1], -n[2]};
        Vec hit;
        if (!FirstLineHit(t.tray, Add(At(p), into, 0.01f), into, hit))
            continue;
        // Measured from the vertex, not from the ray's start, so the 0.01 that keeps the ray off
        // its own surface is not lost from the wall.
        const float wall = Length(Sub(hit, At(p)));
        const float fromRim = DistanceToCurve(t.innerBorder, At(p));
        // At the border itself the normals turn into the rim band and the
        // ray leaves through it; the rim's thickness is read just inside.
        if (fromRim < std::max(0.3f, t.beadZone))
            continue;
        // Beyond the blend to the edge thickness and clear of handles,
        // channels and beads (which only add material).
        if (fromRim > 2.5f + 1.5f)
            figures.away.push_back(wall);
        else if (fromRim < 1.0f)
            figures.rim.push_back(wall);
        figures.thin += wall < 0.45f ? 1 : 0;
        if (wall < figures.thinnest)
            figures.thinnest = wall, figures.thinnestFromRim = fromRim;
    }
    return figures;
}

// Checks the fit from both sides. First each work-model vertex inside the contour is measured
// against the tray, for gaps above `allowed` and for places where the model reaches into the tray.
// Then rays from the tray's inner surface along d look for model parts that would block the way
// off. Both parts leave out the neighbourhood of a channel.
CoverFigures MeasureCover(TrayUnderTest& t, float allowed)
{
    CoverFigures figures;
    const Vec d = t.d;
    // Inside the contour on the model's surface: what a flood from the
    // model's highest point along d reaches without coming within 1 (or the
    // bead zone) of the contour. Seen along d instead, a wall that the
    // block-out left parallel to d would project below the contour as well
    // as above it.
    const size_t count = t.workModel.m_vPoints.size();
    std::vector<float> fromRim(count);
    size_t seed = 0;
    for (size_t i = 0; i < count; ++i) {
        const CORVAPt& p = t.workModel.m_vPoints[i];
        fromRim[i] = DistanceToCurve(t.boundary, At(p));
        if (Dot(At(p), d) > Dot(At(t.workModel.m_vPoints[seed]), d))
            seed = i;
    }
    // Edges that pass within `limit` of the contour are no way out: the
    // decimated model's flat walls have edges longer than the band is wide.
    const float limit = std::max(1.0f, t.beadZone);
    // Tells whether the flood may use the edge a-b. The first test is a shortcut: no point of the
    // edge is nearer to the contour than the nearer end's distance less the edge's length. Ends 5
    // and 6 away with a length of 2 leave at least 3, so with a limit of 1 the contour need not be
    // searched. Otherwise each contour point is compared with its closest point on the edge.
    const auto passes = [&](int a, int b) {
        const Vec A = At(t.workModel.m_vPoints[static_cast<size_t>(a)]);
        const Vec B = At(t.workModel.m_vPoints[static_cast<size_t>(b)]);
        const Vec AB = Sub(B, A);
        const float length = Length(AB);
        if (std::min(fromRim[static_cast<size_t>(a)], fromRim[static_cast<size_t>(b)]) - length >= limit)
            return true;
        for (const CORVAPt& c : t.boundary.m_vPoints) {
            const Vec AC = Sub(At(c), A);
            // The clamp keeps the foot on the edge between A and B, and a zero length falls back
            // to A instead of dividing by zero.
            const float along = length > 0.0f ? std::clamp(Dot(AC, AB) / (length * length), 0.0f, 1.0f) : 0.0f;
            if (Length(Sub(AC, Vec{along * AB[0], along * AB[1], along * AB[2]})) < limit)
                return false;
        }
        return true;
    };
    // An edge of two triangles is entered twice in each list; the `inside` marks make the repeats
    // harmless.
    std::vector<std::vector<int>> neighbours(count);
    for (const CORVAMeshTri& tri : t.workModel.m_vTriangles) {
        const int corners[3] = {tri.i0, tri.i1, tri.i2};
        for (int k = 0; k < 3; ++k) {
            const int a = corners[k], b = corners[(k + 1) % 3];
            if (passes(a, b)) {
                neighbours[static_cast<size_t>(a)].push_back(b);
                neighbours[static_cast<size_t>(b)].push_back(a);
            }
        }
    }
    std::vector<char> inside(count, 0);
    std::vector<size_t> front;
    // If the highest vertex is itself within the limit of the contour, nothing is flooded and
    // `covered` stays 0. The counts of far and inside vertices are then 0 as well, so a test has
    // to look at `covered` before it takes them as a good fit.
    if (count > 0 && fromRim[seed] >= limit) {
        inside[seed] = 1;
        front.push_back(seed);
    }
    while (!front.empty()) {
        const size_t i = front.back();
        front.pop_back();
        for (const int n : neighbours[i]) {
            const size_t k = static_cast<size_t>(n);
            if (!inside[k] && fromRim[k] >= limit) {
                // Marked when pushed, not when taken out, so each vertex enters the stack once.
                inside[k] = 1;
                front.push_back(k);
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const CORVAPt& p = t.workModel.m_vPoints[i];
        Vec hit;
        // Covered: inside the contour, and seen from above (nothing of the
        // model over it).
        if (!inside[i] || t.NearChannel(At(p), t.spacer + 1.0f) ||
            FirstLineHit(t.workModel, Add(At(p), d, 0.02f), d, hit))
            continue;
        const float rim = fromRim[i];
        ++figures.covered;
        // Positive outside the tray's material and negative within it, which is why one value
        // serves both the gap test and the test for the model standing in the tray.
        const float gap = SignedDistanceTo(t.tray, At(p), 5.0f);
        if (gap > allowed) {
            ++figures.far;
            if (gap > figures.widest)
                figures.widest = gap, figures.widestFromRim = rim;
        }
        // The inner surface over a zero spacer runs through the model's
        // vertices; a hundredth of a millimetre is the meshes' rounding.
        if (gap < -0.01f) {
            ++figures.insideTray;
            if (gap < figures.deepest)
                figures.deepest = gap, figures.deepestFromRim = rim;
        }
    }

    // Nothing of the model stands in the way of the inner surface moved
    // along d. The rays start 0.05 into the wall: over a zero spacer the inner
    // surface lies on the model's steep walls, which a ray from on them
    // would graze.
    const std::vector<int> inner = InnerTrayVertices(t.tray, t.workModel, t.spacer);
    figures.innerVertices = inner.size();
    for (const int i : inner) {
        const CORVAPt& v = t.tray.m_vPoints[static_cast<size_t>(i)];
        Vec hit;
        if (t.NearChannel(At(v), t.spacer + 1.0f) || DistanceToCurve(t.innerBorder, At(v)) < t.beadZone)
            continue;
        // The normal points out of the wall towards the model, so the negative step leads into the
        // material.
        const Vec start = Add(At(v), NormalOf(v), -0.05f);
        bool hits = FirstLineHit(t.workModel, start, d, hit);
        // A start within the meshes' rounding of a wall it faces (in a
        // narrow fissure) sees that wall first: look on from there.
        if (hits && Length(Sub(hit, start)) < 0.01f)
            hits = FirstLineHit(t.workModel, Add(hit, d, 0.001f), d, hit);
        if (hits) {
            ++figures.blocked;
            // Keeps the blocked vertex closest to the border, which tells a hindrance at the rim
            // from one deep inside the tray.
            figures.blockedFromRim = std::min(figures.blockedFromRim, DistanceToCurve(t.innerBorder, At(v)));
        }
    }
    return figures;
}

// The depth is printed with its sign turned, since `deepest` is a negative distance.
std::string CoverFigures::Describe() const
{
    std::ostringstream out;
    out << "of " << covered << " covered work-model vertices " << far << " too far (the farthest " << widest << ", "
        << widestFromRim << " from the rim) and " << insideTray << " inside the tray (the deepest " << -deepest << ", "
        << deepestFromRim << " from the rim); of " << innerVertices << " inner vertices the model blocks " << blocked
        << " (nearest to the rim " << blockedFromRim << ")";
    return out.str();
}

// Names a flaw kind for messages; a number outside the kinds gives "?". The names have to stand in
// the order of the kinds' numbers. The static_assert compares only the counts, so a new kind
// without a name stops the build, but two kinds swapped would go unnoticed.
const char* TrayFlawName(int kind)
{
    static const char* const names[] = {"not closed",
                                        "parts",
                                        "crossings",
                                        "folds",
                                        "handles",
                                        "thin",
                                        "non-manifold edges",
                                        "misoriented edges",
                                        "non-manifold vertices",
                                        "degenerate"};
    static_assert(std::size(names) == TrayFlawKindCount);
    return kind >= 0 && kind < TrayFlawKindCount ? names[kind] : "?";
}

}   // namespace orvena::test
