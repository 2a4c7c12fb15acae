/*
 * Cuts a triangle mesh open along vertex paths and, separately, finds the shorter way between two
 * points on a plane section. RemoveHandles opens a working copy along the given loop, searches a
 * shortest path from one side of the cut to the other, opens another copy along that path and
 * searches again. The second path is then cut into the mesh and the working copy. OpenAlongPath
 * returns each doubled vertex with its copy, and ShortestPairPath starts from these pairs. Vertex
 * indices differ between the meshes, so LayOnto carries paths over by position.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/EdgePathFinder.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

namespace {

constexpr int MaxHandlePasses = 20;
// Match radius and cell size of VertexLookup at once, so that a match lies at most one cell away
// on each axis.
constexpr float MatchDistance = 0.01f;

// Triangle around v whose corner after v is w (the directed edge v → w),
// with the corner after w; -1 when none.
int TriangleWithDirectedEdge(const CObjTriMesh& mesh, const std::vector<int32_t>& fan, int32_t v, int32_t w,
                             int32_t& third)
{
    for (int32_t t : fan) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        const int k = tri.CornerSlot(v);
        if (k >= 0 && tri.Corner((k + 1) % 3) == w) {
            third = tri.Corner((k + 2) % 3);
            return t;
        }
    }
    return -1;
}

// Triangle around v whose corner before v is w (the directed edge w → v),
// with the corner after v; -1 when none.
int TriangleWithIncomingEdge(const CObjTriMesh& mesh, const std::vector<int32_t>& fan, int32_t v, int32_t w,
                             int32_t& after)
{
    for (int32_t t : fan) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        const int k = tri.CornerSlot(v);
        if (k >= 0 && tri.Corner((k + 2) % 3) == w) {
            after = tri.Corner((k + 1) % 3);
            return t;
        }
    }
    return -1;
}

float PathLength(const CObjPtCloud& path)
{
    // Summed in double, so that many short steps do not lose precision.
    double length = 0.0;
    for (size_t i = 1; i < path.m_vPoints.size(); ++i) {
        const CORVAPt& a = path.m_vPoints[i - 1];
        const CORVAPt& b = path.m_vPoints[i];
        length += std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                            double(b.z - a.z) * (b.z - a.z));
    }
    return static_cast<float>(length);
}

// The vertex path of a finder's result from `from` to `to`: its mesh
// vertices in order, with the two ends put in front and behind when the
// search did not pass through them.
std::vector<int32_t> VerticesOf(const CObjPtCloud& path, int32_t from, int32_t to)
{
    // The first and last points are skipped, so their tags are not read as vertices. Inner tags 7
    // and 9 with the ends 4 and 9 give 4, 7, 9.
    std::vector<int32_t> vertices;
    for (size_t i = 1; i + 1 < path.m_vPoints.size(); ++i)
        vertices.push_back(path.m_vPoints[i].tag);
    if (vertices.empty() || vertices.front() != from)
        vertices.insert(vertices.begin(), from);
    if (vertices.back() != to)
        vertices.push_back(to);
    return vertices;
}

// The shortest vertex path (by polyline length) from a vertex of every k-th
// pair to its copy on mesh; empty when no search finds one.
std::vector<int32_t> ShortestPairPath(CObjTriMesh& mesh, const std::vector<std::pair<int32_t, int32_t>>& pairs,
                                      size_t k)
{
    std::unique_ptr<orvena::mesh::IVertexPathFinder> finder = orvena::mesh::CreateVertexPathFinder();
    const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (!finder || edges == nullptr || mesh.m_vTriangles.empty())
        return {};
    finder->Initialize(mesh, 0, false);
    finder->SelectCurvatureSign(0);
    std::vector<int32_t> best;
    float bestLength = std::numeric_limits<float>::max();
    CObjPtCloud path;
    // The stride k limits the number of searches; it must be at least 1 or the loop would not
    // advance.
    for (size_t i = 0; i < pairs.size(); i += k) {
        const auto [v, copy] = pairs[i];
        CORVAMeshTri* const* around = nullptr;
        CORVAMeshTri* const* aroundCopy = nullptr;
        // A vertex without triangles offers none to start or end the search in.
        if (edges->GetVertexTriangleList(v, around) == 0 || edges->GetVertexTriangleList(copy, aroundCopy) == 0)
            continue;
        path.m_vPoints.clear();
        finder->ResetSearch();
        const float* from = &mesh.m_vPoints[static_cast<size_t>(v)].x;
        const float* to = &mesh.m_vPoints[static_cast<size_t>(copy)].x;
        if (finder->FindPath(mesh.GetTriangleIndex(around[0]), from, mesh.GetTriangleIndex(aroundCopy[0]), to, path,
                             false) != 0)
            continue;
        const float length = PathLength(path);
        if (length < bestLength) {
            bestLength = length;
            best = VerticesOf(path, v, copy);
        }
    }
    return best;
}

// Vertices of a mesh found by position, nearest first within MatchDistance.
class VertexLookup {
public:
    // Keeps a reference to the mesh and indexes its present points: the mesh must outlive the
    // lookup, and its points must not change meanwhile.
    explicit VertexLookup(const CObjTriMesh& mesh) : m_mesh(mesh)
    {
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
            m_cells[Key(CellOf(mesh.m_vPoints[i].x), CellOf(mesh.m_vPoints[i].y), CellOf(mesh.m_vPoints[i].z))]
                .push_back(static_cast<int32_t>(i));
    }
    // The nearest vertex within MatchDistance (the lowest index on ties); -1 when none.
    int32_t Find(const CORVAPt& p) const
    {
        int32_t best = -1;
        // The comparison below is strict, so a vertex at exactly this distance is not taken.
        float bestDistance = MatchDistance * MatchDistance;
        const int64_t cx = CellOf(p.x), cy = CellOf(p.y), cz = CellOf(p.z);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    auto it = m_cells.find(Key(cx + dx, cy + dy, cz + dz));
                    if (it == m_cells.end())
                        continue;
                    for (int32_t v : it->second) {
                        const CORVAPt& q = m_mesh.m_vPoints[static_cast<size_t>(v)];
                        const float d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) +
                                        (q.z - p.z) * (q.z - p.z);
                        // On ties the lower index wins. A vertex and its copy from a cut share one
                        // position, and the copy was appended later, so the original is found.
                        if (d < bestDistance || (d == bestDistance && best >= 0 && v < best)) {
                            bestDistance = d;
                            best = v;
                        }
                    }
                }
        return best;
    }

private:
    // Rounding down keeps the cells equally wide across zero: -0.005 falls into cell -1, where a
    // plain cast would put it into cell 0 together with 0.005.
    static int64_t CellOf(float c) { return static_cast<int64_t>(std::floor(c / MatchDistance)); }
    static uint64_t Key(int64_t x, int64_t y, int64_t z)
    {
        // The unsigned products may wrap around, which is well defined. Different cells can share
        // a key; the distance test in Find rules out the points that do not belong.
        return (static_cast<uint64_t>(x) * 73856093u) ^ (static_cast<uint64_t>(y) * 19349663u) ^
               (static_cast<uint64_t>(z) * 83492791u);
    }
    const CObjTriMesh& m_mesh;
    std::unordered_map<uint64_t, std::vector<int32_t>> m_cells;
};

// The path laid onto another mesh by position: its vertices there, the
// repeated end dropped when the path closes; empty when a point has no
// vertex within reach or two in a row fall on one vertex.
std::vector<int32_t> LayOnto(const CObjTriMesh& source, const std::vector<int32_t>& path, const CObjTriMesh& target,
                             bool& closed)
{
    const VertexLookup lookup(target);
    std::vector<int32_t> laid;
    for (int32_t v : path) {
        const int32_t w = lookup.Find(source.m_vPoints[static_cast<size_t>(v)]);
        if (w < 0 || (!laid.empty() && laid.back() == w))
            return {};
        laid.push_back(w);
    }
    // A path from a vertex to its copy ends at the position where it began: 5, 8, 9, 40 with 40
    // the copy of 5 is laid as 5, 8, 9, 5 and returned as the closed path 5, 8, 9.
    closed = laid.size() > 2 && laid.front() == laid.back();
    if (closed)
        laid.pop_back();
    return laid;
}

}   // namespace

// Splits the mesh along path: the triangles on its left move to new vertices, the others keep the
// old ones. The checks come before the first change, so a result of -1 leaves mesh and pairs as
// they were. An open path must begin and end on a border; a closed one needs at least three
// vertices.
int CORVAClipMesh::OpenAlongPath(CObjTriMesh& mesh, const std::vector<int32_t>& path, bool closed,
                                 std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    const size_t n = path.size();
    const int32_t numPoints = mesh.GetNumPoints();
    if (n < 2 || (closed && n < 3))
        return -1;
    for (int32_t v : path)
        if (v < 0 || v >= numPoints)
            return -1;
    // A vertex may occur once only, because it gets one left fan and one copy.
    std::vector<int32_t> sorted(path);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return -1;
    // The triangles around every path vertex, gathered once.
    std::unordered_map<int32_t, std::vector<int32_t>> fans;
    // Creates the empty entries, so that the pass over the triangles collects fans for path
    // vertices only.
    for (int32_t v : path)
        fans[v];
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            auto it = fans.find(mesh.m_vTriangles[t].Corner(k));
            if (it != fans.end())
                it->second.push_back(static_cast<int32_t>(t));
        }
    // The left fan of every vertex first, on the unchanged corners.
    std::vector<std::vector<int32_t>> left(n);
    for (size_t i = 0; i < n; ++i) {
        const int32_t v = path[i];
        const int32_t prev = i > 0 ? path[i - 1] : (closed ? path[n - 1] : -1);
        const int32_t next = i + 1 < n ? path[i + 1] : (closed ? path[0] : -1);
        const std::vector<int32_t>& fan = fans[v];
        std::vector<int32_t>& out = left[i];
        // Turns around v from the edge v → next, over one shared edge after another, until prev
        // completes the left side. The first vertex of an open path has prev -1, which matches no
        // valid corner, so its walk runs on to the border.
        if (next >= 0) {
            int32_t third = -1;
            int t = TriangleWithDirectedEdge(mesh, fan, v, next, third);
            if (t < 0)
                return -1;
            // Around an inner vertex the turn would go on forever if it did not meet prev. The
            // size limit ends it: a fan of 6 triangles is given up at the seventh entry.
            while (t >= 0 && out.size() <= fan.size()) {
                out.push_back(t);
                if (third == prev)
                    break;
                // The end of the edge is taken by value, so the same variable can receive the
                // result.
                t = TriangleWithDirectedEdge(mesh, fan, v, third, third);
            }
            // Either the fan closed without meeting prev, or a border came before prev and the
            // left side is incomplete.
            if (out.size() > fan.size() || (t < 0 && prev >= 0))
                return -1;
        } else {
            // The last vertex of an open path has no next, so its left side is turned through the
            // other way, from the edge prev → v to the border.
            int32_t after = -1;
            int t = TriangleWithIncomingEdge(mesh, fan, v, prev, after);
            if (t < 0)
                return -1;
            while (t >= 0 && out.size() <= fan.size()) {
                out.push_back(t);
                t = TriangleWithIncomingEdge(mesh, fan, v, after, after);
            }
            if (out.size() > fan.size())
                return -1;
        }
    }
    pairs.clear();
    // Copies are appended in path order: with 100 points in the mesh the path 4, 7, 9 gives the
    // pairs (4, 100), (7, 101), (9, 102).
    for (size_t i = 0; i < n; ++i) {
        const int32_t v = path[i];
        const int32_t copy = mesh.GetNumPoints();
        mesh.m_vPoints.push_back(mesh.m_vPoints[static_cast<size_t>(v)]);
        for (int32_t t : left[i]) {
            CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
            const int k = tri.CornerSlot(v);
            if (k >= 0)
                tri.SetCorner(k, copy);
        }
        pairs.emplace_back(v, copy);
    }
    // The corners have changed, so an adjacency built earlier no longer fits.
    mesh.DeleteMeshEdges();
    return 0;
}

// Returns the number of cuts made in mesh, or -1 when the input cannot be used. The tags of loop
// are read as vertex indices of mesh. Only the working copy is opened along loop itself, and the
// cuts made in mesh stay open as borders.
int CORVAClipMesh::RemoveHandles(CObjTriMesh& mesh, const CObjPtCloud& loop)
{
    if (!orvena::mesh::HasValidCorners(mesh))
        return -1;
    // Asked before any work: ShortestPairPath answers a missing finder with an empty path, which
    // would look like a mesh with nothing to remove.
    if (!orvena::mesh::CreateVertexPathFinder()) {
        if (m_pMonitor)
            m_pMonitor->Log("No vertex path finder installed\n");
        return -1;
    }
    std::vector<int32_t> loopVertices;
    for (const CORVAPt& p : loop.m_vPoints)
        loopVertices.push_back(p.tag);
    // The repeated end is dropped only if three vertices remain, the least a closed path may have.
    if (loopVertices.size() > 3 && loopVertices.front() == loopVertices.back())
        loopVertices.pop_back();

    CObjTriMesh working(mesh);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (OpenAlongPath(working, loopVertices, true, pairs) != 0)
        return -1;

    int passes = 0;
    for (int pass = 0; pass < MaxHandlePasses; ++pass) {
        // The cut along across is made in this copy alone. It serves to find the path around and
        // is gone after the pass.
        CObjTriMesh copy(working);
        // The stride bounds the cost: 90 pairs give a stride of 3 and 30 searches, while fewer
        // than 60 pairs are all tried.
        const std::vector<int32_t> across = ShortestPairPath(copy, pairs, std::max<size_t>(1, pairs.size() / 30));
        if (across.empty())
            break;
        std::vector<std::pair<int32_t, int32_t>> acrossPairs;
        if (OpenAlongPath(copy, across, false, acrossPairs) != 0)
            break;
        const std::vector<int32_t> around = ShortestPairPath(copy, acrossPairs,
                                                             std::max<size_t>(1, acrossPairs.size() / 20));
        if (around.empty())
            break;
        bool workingClosed = false, meshClosed = false;
        const std::vector<int32_t> onWorking = LayOnto(copy, around, working, workingClosed);
        const std::vector<int32_t> onMesh = LayOnto(copy, around, mesh, meshClosed);
        if (onWorking.empty() || onMesh.empty())
            break;
        // Both cuts are tried on copies, so if one of them fails, working and mesh both keep the
        // state of the previous pass and stay in step.
        CObjTriMesh openedWorking(working), openedMesh(mesh);
        std::vector<std::pair<int32_t, int32_t>> workingPairs, meshPairs;
        if (OpenAlongPath(openedWorking, onWorking, workingClosed, workingPairs) != 0 ||
            OpenAlongPath(openedMesh, onMesh, meshClosed, meshPairs) != 0)
            break;
        working = std::move(openedWorking);
        mesh.m_vPoints = std::move(openedMesh.m_vPoints);
        mesh.m_vTriangles = std::move(openedMesh.m_vTriangles);
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
        // The next pass searches from one side of the newest cut to the other.
        pairs = std::move(workingPairs);
        ++passes;
    }
    if (passes > 0)
        mesh.ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Removed %d handles from mesh\n", passes);
    return passes;
}

// Follows the section of the mesh with the plane through A from the section point nearest A to the
// one nearest B. The section is treated as a ring, with a step from its last point to its first.
// Points are appended to out, which is not cleared; an empty section gives -1.
int CORVAClipMesh::FindSectionPathBetweenPoints(CObjTriMesh& mesh, const float* A, const float* B,
                                                const float* planeNormal, CObjPtCloud& out)
{
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CObjPtCloud section;
    meshFunc.GetPlaneSectionCurveByGrid(mesh, A, planeNormal, section);
    const size_t n = section.m_vPoints.size();
    if (n == 0)
        return -1;
    const auto nearest = [&](const float* p) {
        size_t best = 0;
        float bestDistance = std::numeric_limits<float>::max();
        for (size_t i = 0; i < n; ++i) {
            const CORVAPt& q = section.m_vPoints[i];
            const float d = (q.x - p[0]) * (q.x - p[0]) + (q.y - p[1]) * (q.y - p[1]) + (q.z - p[2]) * (q.z - p[2]);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    };
    const size_t ia = nearest(A);
    const size_t ib = nearest(B);
    if (ia == ib) {
        out.m_vPoints.push_back(section.m_vPoints[ia]);
        return 0;
    }
    const auto step = [&](size_t i) {
        const CORVAPt& a = section.m_vPoints[i];
        const CORVAPt& b = section.m_vPoints[(i + 1) % n];
        return std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                         double(b.z - a.z) * (b.z - a.z));
    };
    double total = 0.0, forward = 0.0;
    for (size_t i = 0; i < n; ++i)
        total += step(i);
    for (size_t i = ia; i != ib; i = (i + 1) % n)
        forward += step(i);
    const double backward = total - forward;
    // With 10 points at unit steps, ia = 8 and ib = 1, forward is 3 and backward 7, so the path is
    // 8, 9, 0, 1. With ia and ib exchanged it runs 1, 0, 9, 8.
    const bool increasing = forward < backward || (forward == backward && ia > ib);
    // Adding n - 1 steps back by one without taking the unsigned index below zero.
    for (size_t i = ia;; i = increasing ? (i + 1) % n : (i + n - 1) % n) {
        out.m_vPoints.push_back(section.m_vPoints[i]);
        if (i == ib)
            break;
    }
    return 0;
}
