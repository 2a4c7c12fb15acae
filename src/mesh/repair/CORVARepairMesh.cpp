/*
 * Finds defects in a triangle mesh and repairs them by cutting out the affected region and filling
 * the hole. The checks read m_pMesh and return triangle indices, which AnalyseMesh and RunCheck
 * keep in one list per check. A repair grows such a list into a selection, deletes it, fills the
 * holes and smooths around the vertices that were added. Triangle tags serve as shared scratch
 * space, in turn selection, deletion mark and part number, so their meaning depends on the step
 * that ran last.
 */
#include "mesh/repair/CORVARepairMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <omp.h>

#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Needles and caps: a largest angle above 160 degrees.
constexpr float kNeedleAngle = 2.792527f;
// Neighbour normals further apart than 150 degrees deviate.
constexpr float kDeviationAngle = 2.617994f;

// A hash of the positions and corner indices of a mesh and of where they are
// stored (a grid refers to the triangles by address).
uint64_t GeometryFingerprint(const CObjTriMesh& mesh)
{
    // Normals and tags are left out on purpose: the checks and repairs write tags, and that must
    // not make the grid count as outdated.
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(reinterpret_cast<uintptr_t>(mesh.m_vPoints.data()));
    mix(reinterpret_cast<uintptr_t>(mesh.m_vTriangles.data()));
    mix(mesh.m_vPoints.size());
    mix(mesh.m_vTriangles.size());
    for (const CORVAPt& p : mesh.m_vPoints) {
        uint32_t x, y, z;
        // The bit patterns are hashed, not the values. A change from 0.0 to -0.0 therefore counts
        // as a change, which costs no more than one rebuild of the grid.
        std::memcpy(&x, &p.x, 4);
        std::memcpy(&y, &p.y, 4);
        std::memcpy(&z, &p.z, 4);
        mix((static_cast<uint64_t>(x) << 32) | y);
        mix(z);
    }
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        mix((static_cast<uint64_t>(static_cast<uint32_t>(t.i0)) << 32) | static_cast<uint32_t>(t.i1));
        mix(static_cast<uint32_t>(t.i2));
    }
    return h;
}

void Corners(const CObjTriMesh& mesh, const CORVAMeshTri& t, float P[3][3])
{
    const int32_t idx[3] = {t.i0, t.i1, t.i2};
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(idx[k])];
        P[k][0] = p.x;
        P[k][1] = p.y;
        P[k][2] = p.z;
    }
}

// A triangle left with two or three edges on the deleted region stands in
// the hole as a flap: the hole's border runs around it, and a fill that
// closes the border across the flap's third edge gives that edge four
// triangles. Such triangles join the deletion (tag 1), and so do those that
// become flaps in turn. One on an open border stays: deleting it would join
// the new hole to the old one, which the fill leaves open.
int SelectFlaps(CObjTriMesh& mesh)
{
    int added = 0;
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    const auto isFlap = [&](int32_t t) {
        int selected = 0;
        for (int s = 0; s < 3; ++s) {
            const int32_t n = edges.GetNeighbourIndex(t, s);
            if (n < 0)
                return false;
            selected += mesh.m_vTriangles[static_cast<size_t>(n)].tag == 1 ? 1 : 0;
        }
        return selected >= 2;
    };
    // Work list of selected triangles. A triangle can become a flap only when one of its
    // neighbours is selected, so it is enough to look at the neighbours of what was selected last.
    // The tag is set before the push, so a triangle enters the list once and the loop ends.
    std::vector<int32_t> stack;
    for (int32_t t = 0; t < mesh.GetNumTriangles(); ++t)
        if (mesh.m_vTriangles[static_cast<size_t>(t)].tag == 1)
            stack.push_back(t);
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        for (int s = 0; s < 3; ++s) {
            const int32_t n = edges.GetNeighbourIndex(t, s);
            if (n < 0 || mesh.m_vTriangles[static_cast<size_t>(n)].tag == 1 || !isFlap(n))
                continue;
            mesh.m_vTriangles[static_cast<size_t>(n)].tag = 1;
            stack.push_back(n);
            ++added;
        }
    }
    return added;
}

// Deletes the triangles of tag 1 from input into output (may be the same)
// and fills the holes the deletion made; the number deleted, firstNew the
// first vertex the filling added. With refuseOverused a patch that would
// close a mesh edge a third time is refused and its hole left open;
// openHoles (optional) receives the number of holes the fill left open.
int DeleteSelectedAndFill(CObjTriMesh& input, CObjTriMesh& output, int& firstNew, CORVAMonitor* monitor,
                          bool refuseOverused = false, int* openHoles = nullptr)
{
    // Turns the selection into the deletion mark: -1 goes, 0 stays. Other tags of earlier steps
    // are wiped here as well.
    for (CORVAMeshTri& t : input.m_vTriangles)
        t.tag = t.tag == 1 ? -1 : 0;
    CORVAFillHole filler;
    filler.m_pMonitor = monitor;
    filler.m_bRefuseOverusedEdges = refuseOverused ? 1 : 0;
    // The borders open before the deletion: their holes stay open.
    filler.MarkBorderVertices(input);
    // Counted before the purge, since input and output may be the same mesh.
    const int before = input.GetNumTriangles();
    if (&output == &input)
        input.PurgeDeletedTriangles();
    else
        input.CopyWithoutDeletedTriangles(output);
    output.ComputeBoundingBox();
    // Read after the deletion and before the fill: the vertices the fill appends have this index
    // or a higher one, and the smoothing is later limited to their surroundings.
    firstNew = output.GetNumPoints();
    const int deleted = before - output.GetNumTriangles();
    if (monitor)
        monitor->LogFormat("Deleted %d tris\n", deleted);
    output.UpdateNormals();
    // The fill builds the edge tables of the output first and leaves them
    // with it, current: the vertex normals are summed over their lists.
    filler.FillUnmarkedHoles(output);
    output.UpdateNormalsFromAdjacency();
    // A hole without a patch is one the fill has refused or could not close.
    if (openHoles) {
        *openHoles = 0;
        for (int i = 0; i < filler.GetNumHoles(); ++i)
            *openHoles += filler.GetHolePatch(i) ? 0 : 1;
    }
    return deleted;
}

// A negative stored value means that the average is not known yet. Code that moves vertices and
// needs a fresh value has to reset it first, as CheckSelfIntersections does.
float AverageEdge(CObjTriMesh& mesh)
{
    if (mesh.m_fAverageEdgeLength < 0.0f)
        mesh.ComputeAverageEdgeLength();
    return mesh.m_fAverageEdgeLength;
}

// The vertices within `radius` of a vertex from `firstNew` on, by the squared
// distance a cloud grid's radius query takes ((q - p)² summed in x, y, z
// order, at most radius²), in ascending order. The new vertices are filed in
// cells of twice the radius, so a vertex within the radius lies in the cell
// of the new vertex or a neighbour of it; every vertex is its own iteration
// and the finds are joined in vertex order, so any thread count gives the
// same list. False (and nothing found) where the filing does not hold: a
// radius that is not a positive length, a new vertex off the finite range, or
// cells too many to number.
bool VerticesNearNew(const CObjTriMesh& mesh, int firstNew, float radius, std::vector<int32_t>& found)
{
    found.clear();
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    const int32_t nP = static_cast<int32_t>(points.size());
    firstNew = std::max(firstNew, 0);
    // Without new vertices nothing can be near them: the answer is an empty list and still a
    // success.
    if (firstNew >= nP)
        return true;
    const float cell = 2.0f * radius;
    // The negated comparison catches a NaN radius, the second test an infinite one.
    if (!(radius > 0.0f) || !std::isfinite(cell))
        return false;
    float lo[3] = {points[static_cast<size_t>(firstNew)].x, points[static_cast<size_t>(firstNew)].y,
                   points[static_cast<size_t>(firstNew)].z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (int32_t v = firstNew; v < nP; ++v) {
        const float c[3] = {points[static_cast<size_t>(v)].x, points[static_cast<size_t>(v)].y,
                            points[static_cast<size_t>(v)].z};
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(c[a]))
                return false;
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    // The box of the new vertices, two cells wider on every side: a vertex
    // outside it lies more than the radius from all of them.
    double origin[3];
    int64_t cells[3];
    for (int a = 0; a < 3; ++a) {
        // With radius 1 a cell is 2 wide. New vertices from x = 10 to x = 13 give the origin 6 and
        // a span of (13 + 4 - 6) / 2 = 5.5, so 6 cells along x.
        origin[a] = static_cast<double>(lo[a]) - 2.0 * cell;
        const double span = (static_cast<double>(hi[a]) + 2.0 * cell - origin[a]) / cell;
        // At most 2^20 cells per axis keep the combined key below 2^60, so it fits into 64 bits.
        if (!(span < double(1 << 20)))
            return false;
        cells[a] = static_cast<int64_t>(span) + 1;
    }
    const auto cellOf = [&](const CORVAPt& p, int64_t* c) {
        const float xyz[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            const double t = (static_cast<double>(xyz[a]) - origin[a]) / cell;
            // Also false for a NaN coordinate. An old vertex with such a position is merely not
            // near; only a new one makes the whole search give up.
            if (!(t >= 0.0 && t < static_cast<double>(cells[a])))
                return false;
            c[a] = static_cast<int64_t>(t);
        }
        return true;
    };
    // Cells that follow each other along z have consecutive keys. The three cells k-1 to k+1 are
    // thus one run in the sorted list, and nine searches cover the 27 cells around a point.
    const auto key = [&](int64_t i, int64_t j, int64_t k) { return (i * cells[1] + j) * cells[2] + k; };
    // (cell key, vertex), sorted: each cell's new vertices in a run.
    std::vector<std::pair<int64_t, int32_t>> filed;
    filed.reserve(static_cast<size_t>(nP - firstNew));
    for (int32_t v = firstNew; v < nP; ++v) {
        int64_t c[3] = {0, 0, 0};
        cellOf(points[static_cast<size_t>(v)], c);   // inside the box by its making
        filed.emplace_back(key(c[0], c[1], c[2]), v);
    }
    std::sort(filed.begin(), filed.end());
    const float r2 = radius * radius;
    const auto near = [&](const CORVAPt& q) {
        int64_t c[3] = {0, 0, 0};
        if (!cellOf(q, c))
            return false;
        for (int64_t i = std::max<int64_t>(c[0] - 1, 0); i <= std::min(c[0] + 1, cells[0] - 1); ++i)
            for (int64_t j = std::max<int64_t>(c[1] - 1, 0); j <= std::min(c[1] + 1, cells[1] - 1); ++j) {
                // The limits are cut to the grid because a z index past the last cell would give
                // the key of the first cell in the next row.
                const int64_t first = key(i, j, std::max<int64_t>(c[2] - 1, 0));
                const int64_t last = key(i, j, std::min(c[2] + 1, cells[2] - 1));
                auto it = std::lower_bound(filed.begin(), filed.end(), std::pair<int64_t, int32_t>(first, INT32_MIN));
                for (; it != filed.end() && it->first <= last; ++it) {
                    const CORVAPt& p = points[static_cast<size_t>(it->second)];
                    const float dx = q.x - p.x;
                    const float dy = q.y - p.y;
                    const float dz = q.z - p.z;
                    if (dx * dx + dy * dy + dz * dz <= r2)
                        return true;
                }
            }
        return false;
    };
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nP));
    // One list per requested thread. Should fewer threads run, the remaining lists stay empty and
    // the joined order is unaffected.
    std::vector<std::vector<int32_t>> parts(static_cast<size_t>(threads));
#pragma omp parallel num_threads(threads)
    {
        // Static blocks in thread order: the parts joined in order ascend.
        std::vector<int32_t>& mine = parts[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int32_t v = 0; v < nP; ++v)
            if (near(points[static_cast<size_t>(v)]))
                mine.push_back(v);
    }
    for (const std::vector<int32_t>& part : parts)
        found.insert(found.end(), part.begin(), part.end());
    return true;
}

}   // namespace

CORVARepairMesh::CORVARepairMesh() = default;
CORVARepairMesh::~CORVARepairMesh() = default;

// ---- checks ------------------------------------------------------------------------------

int CORVARepairMesh::CheckDegenerateTriangles(std::vector<int32_t>& list)
{
    list.clear();
    const std::vector<CORVAPt>& pts = m_pMesh->m_vPoints;
    // Compares positions exactly, without a tolerance. Corners that are a hair apart, or three
    // different corners on one line, do not make a triangle degenerate here.
    auto same = [&](int32_t a, int32_t b) {
        const CORVAPt &p = pts[static_cast<size_t>(a)], &q = pts[static_cast<size_t>(b)];
        return a == b || (p.x == q.x && p.y == q.y && p.z == q.z);
    };
    for (size_t t = 0; t < m_pMesh->m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = m_pMesh->m_vTriangles[t];
        if (same(tri.i0, tri.i1) || same(tri.i1, tri.i2) || same(tri.i0, tri.i2))
            list.push_back(static_cast<int32_t>(t));
    }
    return static_cast<int>(list.size());
}

// Two triangles are redundant if they have the same three corners, by index or by position, in any
// order. (4, 7, 9) and (9, 7, 4) match although they face opposite ways.
bool CORVARepairMesh::IsRedundantPair(int j, int k) const
{
    const CORVAMeshTri& a = m_pMesh->m_vTriangles[static_cast<size_t>(j)];
    const CORVAMeshTri& b = m_pMesh->m_vTriangles[static_cast<size_t>(k)];
    const int32_t ia[3] = {a.i0, a.i1, a.i2}, ib[3] = {b.i0, b.i1, b.i2};
    auto has = [&](int32_t v) { return v == ib[0] || v == ib[1] || v == ib[2]; };
    if (ia[0] != ia[1] && ia[1] != ia[2] && ia[0] != ia[2] && has(ia[0]) && has(ia[1]) && has(ia[2]))
        return true;
    const std::vector<CORVAPt>& pts = m_pMesh->m_vPoints;
    auto equal = [&](int32_t u, int32_t v) {
        const CORVAPt &p = pts[static_cast<size_t>(u)], &q = pts[static_cast<size_t>(v)];
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    // A triangle j that is collapsed by position is not reported as redundant. With its three
    // positions distinct, finding each of them among the corners of k means that all three corners
    // of k are used.
    if (equal(ia[0], ia[1]) || equal(ia[1], ia[2]) || equal(ia[0], ia[2]))
        return false;
    for (int32_t v : ia)
        if (!equal(v, ib[0]) && !equal(v, ib[1]) && !equal(v, ib[2]))
            return false;
    return true;
}

// Compares the triangles around each vertex in pairs, so two copies are found only if they share a
// vertex index. The tags serve as marks during the search, -1 for open and 0 for settled, and are
// restored at the end.
int CORVARepairMesh::CheckRedundantTriangles(std::vector<int32_t>& list)
{
    list.clear();
    CObjTriMesh& mesh = *m_pMesh;
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<int32_t> saved;
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        saved.push_back(t.tag);
        t.tag = -1;
    }
    std::vector<CORVAMeshTri*> around;
    for (int v = 0; v < mesh.GetNumPoints(); ++v) {
        around.clear();
        edges.GetVertexTriangles(v, around);
        for (CORVAMeshTri* tj : around)
            for (CORVAMeshTri* tk : around) {
                const int j = mesh.GetTriangleIndex(tj), k = mesh.GetTriangleIndex(tk);
                // Only tj has to be unsettled, and that leaves exactly one of several copies
                // unlisted. With copies 1, 2, 3 the pair (1, 2) lists 1 and settles both; 2 is
                // then skipped, and 3 is listed against 1. Number 2 remains.
                if (j == k || tj->tag >= 0 || !IsRedundantPair(j, k))
                    continue;
                list.push_back(j);
                tj->tag = 0;
                tk->tag = 0;
            }
    }
    for (size_t t = 0; t < saved.size(); ++t)
        mesh.m_vTriangles[t].tag = saved[t];
    return static_cast<int>(list.size());
}

// Returns the number of edges with more than two triangles, while the list receives the triangles
// at those edges. The two numbers differ: one edge with three triangles gives 1 and three entries.
int CORVARepairMesh::CheckNonManifoldEdges(std::vector<int32_t>& list)
{
    list.clear();
    CObjTriMesh& mesh = *m_pMesh;
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::set<std::pair<int32_t, int32_t>> found;
    std::vector<uint8_t> marked(mesh.m_vTriangles.size(), 0);
    std::vector<CORVAMeshTri*> around;
    for (int v = 0; v < mesh.GetNumPoints(); ++v) {
        around.clear();
        edges.GetVertexTriangles(v, around);
        for (CORVAMeshTri* t : around)
            for (int32_t c : {t->i0, t->i1, t->i2}) {
                // Edges are stored with the smaller index first. Edge 3-8 found from vertex 3 is
                // recognised again from vertex 8 and not counted twice.
                if (c == v || found.count({std::min(v, c), std::max(v, c)}))
                    continue;
                int count = 0;
                for (CORVAMeshTri* u : around)
                    count += (u->i0 == c || u->i1 == c || u->i2 == c) ? 1 : 0;
                if (count <= 2)
                    continue;
                found.insert({std::min(v, c), std::max(v, c)});
                for (CORVAMeshTri* u : around)
                    if (u->i0 == c || u->i1 == c || u->i2 == c)
                        marked[static_cast<size_t>(mesh.GetTriangleIndex(u))] = 1;
            }
    }
    // Going through the marks gives the list in ascending order and without repeats, even for a
    // triangle at several such edges.
    for (size_t t = 0; t < marked.size(); ++t)
        if (marked[t])
            list.push_back(static_cast<int32_t>(t));
    return static_cast<int>(found.size());
}

// A vertex is a spike if the normals of two triangles around it differ by more than the given
// angle. Returned is the number of such vertices; the list holds the triangles around them. The
// angle is in radians, and the normals must be up to date.
int CORVARepairMesh::CheckSpikes(std::vector<int32_t>& list, float angleRadians)
{
    list.clear();
    CObjTriMesh& mesh = *m_pMesh;
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<uint8_t> needle(mesh.m_vTriangles.size(), 0), marked(mesh.m_vTriangles.size(), 0);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        float P[3][3];
        Corners(mesh, mesh.m_vTriangles[t], P);
        // The normal of a nearly collapsed triangle says little about the surface, so needles take
        // no part in the comparison.
        needle[t] = m_MathCore.ComputeMaxTriangleAngle(P[0], P[1], P[2]) > kNeedleAngle ? 1 : 0;
    }
    int spikes = 0;
    std::vector<CORVAMeshTri*> around;
    for (int v = 0; v < mesh.GetNumPoints(); ++v) {
        around.clear();
        edges.GetVertexTriangles(v, around);
        float largest = 0.0f;
        for (size_t a = 0; a < around.size(); ++a)
            for (size_t b = a + 1; b < around.size(); ++b) {
                if (needle[static_cast<size_t>(mesh.GetTriangleIndex(around[a]))] ||
                    needle[static_cast<size_t>(mesh.GetTriangleIndex(around[b]))])
                    continue;
                const float na[3] = {around[a]->nx, around[a]->ny, around[a]->nz};
                const float nb[3] = {around[b]->nx, around[b]->ny, around[b]->nz};
                // Rounding can push the product of two unit normals slightly past 1, for which
                // acos would return NaN.
                const float dot = std::clamp(na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2], -1.0f, 1.0f);
                largest = std::max(largest, std::acos(dot));
            }
        if (angleRadians < largest) {
            ++spikes;
            // Needles around the vertex are marked too, though they were left out of the
            // comparison, so a deletion takes the complete ring.
            for (CORVAMeshTri* t : around)
                marked[static_cast<size_t>(mesh.GetTriangleIndex(t))] = 1;
        }
    }
    for (size_t t = 0; t < marked.size(); ++t)
        if (marked[t])
            list.push_back(static_cast<int32_t>(t));
    return spikes;
}

int CORVARepairMesh::CheckSelfIntersections(std::vector<int32_t>& list)
{
    list.clear();
    CObjTriMesh& mesh = *m_pMesh;
    // Positions may have moved since the grid was built; the edge tables
    // do not depend on them and are kept while they describe the triangles.
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.ComputeAverageEdgeLength();
    mesh.ComputeBoundingBox();
    // The grid this check built last is kept while the mesh still holds the
    // same points and triangles in the same storage (a tool that runs the
    // check again on an unchanged mesh); any other grid is rebuilt.
    const uint64_t fingerprint = GeometryFingerprint(mesh);
    // All three conditions must hold: there is a grid, it is the one this check used last, and
    // points and triangles are unchanged. The address alone would not notice moved points.
    if (!mesh.m_pMeshGrid || mesh.m_pMeshGrid.get() != m_pCheckedGrid || fingerprint != m_nCheckedGeometry)
        mesh.DeleteMeshGrid();
    if (!orvena::mesh::HasCurrentAdjacency(mesh))
        mesh.RebuildMeshEdges();
    CORVAMeshFunc func;
    func.m_pMonitor = nullptr;
    CObjPtCloud points;
    const int count = func.FindSelfIntersections(mesh, &points);
    // Noted after the search, because the search may have built the grid that was deleted above.
    m_pCheckedGrid = mesh.m_pMeshGrid.get();
    m_nCheckedGeometry = fingerprint;
    if (count <= 0)
        return 0;
    std::vector<uint8_t> listed(mesh.m_vTriangles.size(), 0);
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    for (const CORVAPt& p : points.m_vPoints) {
        if (p.tag < 0)
            continue;
        // The tag is an edge code, 3 * triangle + edge. Tag 14 leads to triangle 4 and to its
        // neighbour across edge 2, and both are listed, since both contain the edge that pierces
        // another triangle.
        const int t = p.tag / 3;
        for (int32_t u : {t, edges.GetNeighbourIndex(t, p.tag % 3)})
            if (u >= 0 && !listed[static_cast<size_t>(u)]) {
                listed[static_cast<size_t>(u)] = 1;
                list.push_back(u);
            }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("SI-Points: %d, initial SI-Triangles: %d\n", count, static_cast<int>(list.size()));
    // The number of intersection points, not of triangles; the list is usually of a different
    // length.
    return count;
}

// Lists the triangles of the parts whose total area is below the limit and returns the number of
// those parts. LabelParts leaves the part number in each triangle's tag, so earlier tags are lost.
int CORVARepairMesh::CheckSmallComponents(std::vector<int32_t>& list, float area)
{
    list.clear();
    CObjTriMesh& mesh = *m_pMesh;
    CORVAMeshFunc func;
    std::vector<int32_t> counts;
    func.LabelParts(mesh, counts);
    // Summed in double, as a part may consist of very many tiny triangles.
    std::vector<double> areas(counts.size(), 0.0);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        float P[3][3];
        Corners(mesh, t, P);
        if (t.tag >= 0 && static_cast<size_t>(t.tag) < areas.size())
            areas[static_cast<size_t>(t.tag)] += m_MathCore.ComputeTriangleArea(P[0], P[1], P[2]);
    }
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const int32_t part = mesh.m_vTriangles[t].tag;
        if (part >= 0 && static_cast<size_t>(part) < areas.size() && areas[static_cast<size_t>(part)] < area)
            list.push_back(static_cast<int32_t>(t));
    }
    return static_cast<int>(std::count_if(areas.begin(), areas.end(), [area](double a) { return a < area; }));
}

// Counts the boundary loops shorter than the given length. The cleaning before the search changes
// triangles, so it is done on a copy and the mesh itself stays as it is. There is no list of
// triangles, since a hole has none.
int CORVARepairMesh::CheckSmallHoles(float length)
{
    CObjTriMesh copy;
    CORVAMeshFunc func;
    func.RemoveMultiEdges(*m_pMesh, copy);
    func.ClearSingleVertexConnections(copy, copy);
    copy.RebuildMeshEdges();
    std::vector<CObjPtCloud*> loops;
    func.GetMeshBoundaries(copy, loops, -1);
    CORVAPtCloudFunc measure;
    std::vector<int32_t> scratch;
    int holes = 0;
    for (CObjPtCloud* loop : loops) {
        // The loops belong to the caller of GetMeshBoundaries. Taking ownership at the top of the
        // loop also frees those that are skipped by the continue below.
        std::unique_ptr<CObjPtCloud> owned(loop);
        const int n = owned->GetNumPoints();
        if ((n == 3 || n == 4) && func.CountSharedHoleTriangles(copy, *owned, scratch) > 1)
            continue;
        if (measure.GetPolylineLength(*owned, true) < length)
            ++holes;
    }
    return holes;
}

// Counts neighbours whose normals are more than 150 degrees apart, a sign of folded surface.
// Needles are left out on both sides, as in CheckSpikes.
int CORVARepairMesh::CheckNormalDeviation(std::vector<int32_t>& list)
{
    list.clear();
    CObjTriMesh& mesh = *m_pMesh;
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<uint8_t> needle(mesh.m_vTriangles.size(), 0);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        float P[3][3];
        Corners(mesh, mesh.m_vTriangles[t], P);
        needle[t] = m_MathCore.ComputeMaxTriangleAngle(P[0], P[1], P[2]) > kNeedleAngle ? 1 : 0;
    }
    int count = 0;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        if (needle[t])
            continue;
        const CORVAMeshTri& a = mesh.m_vTriangles[t];
        for (int s = 0; s < 3; ++s) {
            const int32_t n = edges.GetNeighbourIndex(static_cast<int>(t), s);
            if (n < 0 || needle[static_cast<size_t>(n)])
                continue;
            const CORVAMeshTri& b = mesh.m_vTriangles[static_cast<size_t>(n)];
            const float dot = std::clamp(a.nx * b.nx + a.ny * b.ny + a.nz * b.nz, -1.0f, 1.0f);
            if (std::acos(dot) > kDeviationAngle) {
                // A pair is met from both of its sides. A fold between triangles 10 and 11 that
                // name each other as neighbours puts 10, 11, 11, 10 into the list and counts 2.
                list.push_back(static_cast<int32_t>(t));
                list.push_back(n);
                ++count;
            }
        }
    }
    return count;
}

// ---- analysis ---------------------------------------------------------------------------

int CORVARepairMesh::RunOne(int check, float smallComponentArea, float smallHoleLength, float spikeAngleRadians)
{
    // Check numbers start at 1, the lists at 0. The list is taken before the switch, so callers
    // have to make sure that the number is between 1 and NumChecks.
    std::vector<int32_t>& list = m_vLists[check - 1];
    switch (check) {
    case 1:
        return CheckDegenerateTriangles(list);
    case 2:
        return CheckRedundantTriangles(list);
    case 3:
        return CheckNonManifoldEdges(list);
    case 4:
        return CheckSpikes(list, spikeAngleRadians);
    case 5:
        return CheckSelfIntersections(list);
    case 6:
        return CheckSmallComponents(list, smallComponentArea);
    case 7:
        return CheckSmallHoles(smallHoleLength);
    case 8:
        return CheckNormalDeviation(list);
    default:
        return 0;
    }
}

void CORVARepairMesh::BuildDisplayList(std::vector<int32_t>& display) const
{
    // Check 7 is absent because CheckSmallHoles yields only a count. The lists are simply strung
    // together, so a triangle that fails two checks appears twice.
    display.clear();
    for (int check : {1, 2, 3, 4, 5, 6, 8})
        display.insert(display.end(), m_vLists[check - 1].begin(), m_vLists[check - 1].end());
}

void CORVARepairMesh::AnalyseMesh(CObjTriMesh& mesh, int flags[NumChecks], float smallComponentArea,
                                  float smallHoleLength, float spikeAngleDegrees, std::vector<int32_t>& display)
{
    orvena::platform::WaitCursor wait;
    ScopedStopwatch watch(m_pMonitor, "Analyse mesh");
    // Stays set after the call, so that RunCheck can work on the same mesh later. The mesh has to
    // outlive that use.
    m_pMesh = &mesh;
    mesh.ComputeBoundingBox();
    mesh.GetMeshGrid(AverageEdge(mesh));
    mesh.EnsureMeshEdges();
    for (std::vector<int32_t>& list : m_vLists)
        list.clear();
    const float angle = spikeAngleDegrees * 3.1415927f / 180.0f;
    // The flags are input and output in one: a 1 asks for the check and is replaced by its count,
    // any other value is left alone. flags[3] = 1 on a mesh with two spikes comes back as 2. The
    // caller has to set the flags again before the next analysis.
    for (int check = 1; check <= NumChecks; ++check)
        if (flags[check - 1] == 1)
            flags[check - 1] = RunOne(check, smallComponentArea, smallHoleLength, angle);
    BuildDisplayList(display);
}

int CORVARepairMesh::RunCheck(int check, std::vector<int32_t>& display, float smallComponentArea, float smallHoleLength,
                              float spikeAngleDegrees)
{
    // The mesh comes from an earlier AnalyseMesh. The lists of the other checks are kept, and the
    // display list is put together from old and new results.
    if (check < 1 || check > NumChecks || !m_pMesh)
        return 0;
    orvena::platform::WaitCursor wait;
    const int count = RunOne(check, smallComponentArea, smallHoleLength, spikeAngleDegrees * 3.1415927f / 180.0f);
    BuildDisplayList(display);
    return count;
}

void CORVARepairMesh::ClearCheck(int check, std::vector<int32_t>& display)
{
    if (check >= 1 && check <= NumChecks)
        m_vLists[check - 1].clear();
    BuildDisplayList(display);
}

// Leaves the selection in the triangle tags, 1 for selected and 0 for the rest. It spreads ring by
// ring across edges, not across corners: one triangle inside a mesh grows by 3 in the first ring
// and by at most 6 in the second.
void CORVARepairMesh::GrowTriangleSelection(CObjTriMesh& mesh, const std::vector<int32_t>& triangles, int rings,
                                            uint8_t unmarkBorder)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 0;
    std::vector<int32_t> front;
    // Indices outside the mesh and repeated ones are ignored, so callers may join the lists of
    // several checks without tidying them.
    for (int32_t t : triangles)
        if (t >= 0 && t < mesh.GetNumTriangles() && mesh.m_vTriangles[static_cast<size_t>(t)].tag == 0) {
            mesh.m_vTriangles[static_cast<size_t>(t)].tag = 1;
            front.push_back(t);
        }
    for (int r = 0; r < rings; ++r) {
        std::vector<int32_t> next;
        for (int32_t t : front)
            for (int s = 0; s < 3; ++s) {
                const int32_t n = edges.GetNeighbourIndex(t, s);
                if (n >= 0 && mesh.m_vTriangles[static_cast<size_t>(n)].tag == 0) {
                    mesh.m_vTriangles[static_cast<size_t>(n)].tag = 1;
                    next.push_back(n);
                }
            }
        front.swap(next);
    }
    if (!unmarkBorder)
        return;
    // Edge s runs from corner s to corner (s + 1) % 3, and both ends of an open edge are marked. A
    // triangle that touches the border with just one corner is therefore deselected as well.
    std::vector<uint8_t> border(mesh.m_vPoints.size(), 0);
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        const int32_t c[3] = {tri.i0, tri.i1, tri.i2};
        for (int s = 0; s < 3; ++s)
            if (edges.GetNeighbourIndex(t, s) < 0)
                border[static_cast<size_t>(c[s])] = border[static_cast<size_t>(c[(s + 1) % 3])] = 1;
    }
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        if (border[static_cast<size_t>(t.i0)] || border[static_cast<size_t>(t.i1)] || border[static_cast<size_t>(t.i2)])
            t.tag = 0;
}

// ---- repair -----------------------------------------------------------------------------

int CORVARepairMesh::DeleteTrianglesAndFill(CObjTriMesh& input, CObjTriMesh& output,
                                            const std::vector<int32_t>& triangles, int& firstNew, int* openHoles)
{
    // Two rings around the defects go with them, so that the fill joins on to triangles a little
    // away from the damage. Border triangles stay selected here.
    GrowTriangleSelection(input, triangles, 2, 0);
    // SelectFlaps writes to the same tags. The selection as grown is kept aside to return to it.
    std::vector<int32_t> grown(input.m_vTriangles.size());
    for (size_t t = 0; t < grown.size(); ++t)
        grown[t] = input.m_vTriangles[t].tag;
    // The last fill tried refuses every patch that would close a mesh edge a
    // third time (a diagonal the kept triangles already hold): that hole
    // stays open rather than the mesh losing its manifold edges.
    int open = 0;
    int deleted = 0;
    // Without flaps one fill is enough. Otherwise the smaller deletion is tried first without
    // refusing any patch, and only if the result has an edge with too many triangles is the work
    // repeated with the flaps included.
    if (SelectFlaps(input) == 0) {
        deleted = DeleteSelectedAndFill(input, output, firstNew, m_pMonitor, true, &open);
    } else {
        // The flaps go only where the fill around them closed an edge a
        // second time; elsewhere the deletion stays as grown.
        for (size_t t = 0; t < grown.size(); ++t)
            input.m_vTriangles[t].tag = grown[t];
        // Copied after the tags were reset, so it carries the plain selection. The copy is needed
        // because input and output may be the same mesh, which the first attempt overwrites.
        CObjTriMesh kept = input;
        deleted = DeleteSelectedAndFill(input, output, firstNew, m_pMonitor, false, &open);
        CORVAMeshFunc func;
        if (func.HasMultiEdges(output)) {
            // Brings back points, triangles and selection from before the first attempt.
            // SelectFlaps reads the neighbours and so needs edge tables that match the restored
            // triangles. The second attempt overwrites firstNew, deleted and open with its own
            // values.
            input = kept;
            input.EnsureMeshEdges();
            SelectFlaps(input);
            deleted = DeleteSelectedAndFill(input, output, firstNew, m_pMonitor, true, &open);
        }
    }
    if (open > 0 && m_pMonitor)
        m_pMonitor->LogFormat("%d holes left open\n", open);
    if (openHoles)
        *openHoles = open;
    return deleted;
}

// Smooths the vertices within three average edge lengths of the new ones and then removes small
// parts. The new vertices must still be those from firstNew to the end, so nothing may renumber
// the vertices between the fill and this call.
void CORVARepairMesh::SmoothRepairedRegion(CObjTriMesh& mesh, int firstNew, int minPartSize)
{
    ScopedStopwatch watch(m_pMonitor, "");
    mesh.EnsureMeshEdges();
    const float radius = 3.0f * AverageEdge(mesh);
    // The smoothing takes the movable vertices as a set.
    std::vector<CORVAPt*> movable;
    std::vector<int32_t> nearNew;
    if (VerticesNearNew(mesh, firstNew, radius, nearNew)) {
        movable.reserve(nearNew.size());
        for (const int32_t v : nearNew)
            movable.push_back(&mesh.m_vPoints[static_cast<size_t>(v)]);
    } else {
        // Through a grid of all vertices.
        CObjPtCloud cloud;
        CORVAEditFunc edit;
        edit.CopyMeshPointsToCloud(mesh, cloud);
        CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * cloud.GetAveragePointDistance());
        // In the copy the tag records whether a point has already been collected: several new
        // vertices can reach the same one, and it must enter the set once.
        for (CORVAPt& p : cloud.m_vPoints)
            p.tag = -1;
        std::vector<CORVAPt*> near;
        for (int v = firstNew; grid && v < mesh.GetNumPoints(); ++v) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            near.clear();
            grid->GetPointsInRadius(p.x, p.y, p.z, near, radius);
            for (CORVAPt* q : near) {
                if (q->tag == 1)
                    continue;
                q->tag = 1;
                // The cloud holds the mesh vertices in the same order, so the offset in the cloud
                // is the vertex index in the mesh.
                movable.push_back(&mesh.m_vPoints[static_cast<size_t>(q - cloud.m_vPoints.data())]);
            }
        }
    }
    // The stopwatch was started without a label because the count is known only now.
    watch.SetLabel("**** " + std::to_string(movable.size()) + " LAVs");
    watch.Stop();
    {
        ScopedStopwatch smoothing(m_pMonitor, "**** Smoothing");
        CORVASmoother smoother;
        smoother.SmoothMeshOnSurface(mesh, mesh, 10, &movable);
    }
    ScopedStopwatch parts(m_pMonitor, "**** Removing small parts");
    CORVAMeshFunc func;
    func.RemoveSmallParts(mesh, mesh, static_cast<float>(minPartSize));
}

// Deletes the parts below the area limit from m_pMesh and returns whether there were any. The
// triangle numbers change, so lists made before no longer fit the mesh.
bool CORVARepairMesh::RemoveSmallComponents(float area)
{
    std::vector<int32_t> list;
    if (CheckSmallComponents(list, area) == 0)
        return false;
    // The check has left part numbers in the tags. They are cleared before the parts to be deleted
    // receive their mark.
    for (CORVAMeshTri& t : m_pMesh->m_vTriangles)
        t.tag = 0;
    for (int32_t t : list)
        m_pMesh->m_vTriangles[static_cast<size_t>(t)].tag = -1;
    m_pMesh->PurgeDeletedTriangles();
    m_pMesh->RebuildMeshEdges();
    return true;
}

// One round of filtering, checking and repairing. Returns true when nothing had to be deleted,
// which tells RepairMesh to stop.
bool CORVARepairMesh::RepairIteration(bool spikes, bool selfIntersections, float angleRadians)
{
    ScopedStopwatch total(m_pMonitor, "**** Total ****");
    CObjTriMesh& mesh = *m_pMesh;
    if (spikes) {
        ScopedStopwatch pyramid(m_pMonitor, "**** Pyramid Filter");
        CORVASmoother smoother;
        smoother.PyramidFilter(mesh, 0.3f * AverageEdge(mesh), 4, mesh);
        // The filter has moved vertices, and CheckSpikes compares the stored normals.
        mesh.UpdateNormals();
    }
    std::vector<int32_t> list, found;
    ScopedStopwatch others(m_pMonitor, "");
    if (spikes) {
        CheckSpikes(found, angleRadians);
        list.insert(list.end(), found.begin(), found.end());
    }
    // Both checks run before anything is deleted, since their indices refer to the same state of
    // the mesh. A triangle in both lists does no harm, as the selection takes it once.
    if (selfIntersections) {
        CheckSelfIntersections(found);
        list.insert(list.end(), found.begin(), found.end());
    }
    int deleted = 0, firstNew = 0;
    if (!list.empty())
        deleted = DeleteTrianglesAndFill(mesh, mesh, list, firstNew);
    others.SetLabel("**** " + std::to_string(deleted) + " Others");
    others.Stop();
    if (deleted == 0)
        return true;
    SmoothRepairedRegion(mesh, firstNew, 0);
    // The next round judges spikes by the normals, and the smoothing has just moved the vertices.
    mesh.UpdateNormals();
    return false;
}

// Repairs m_pMesh in place. Multiple edges and parts joined at a single vertex are cleared first;
// then come small parts, holes, and finally spikes and self-intersections in rounds. The flags are
// indexed by check number minus one, so flags[3] belongs to check 4.
void CORVARepairMesh::RepairMesh(const int flags[NumChecks], float smallComponentArea, float smallHoleLength,
                                 float spikeAngleDegrees)
{
    if (!m_pMesh)
        return;
    ScopedStopwatch watch(m_pMonitor, "Repair mesh");
    CObjTriMesh& mesh = *m_pMesh;
    CORVAMeshFunc func;
    func.m_pMonitor = m_pMonitor;
    func.RemoveMultiEdges(mesh, mesh);
    func.ClearSingleVertexConnections(mesh, mesh);
    mesh.RebuildMeshEdges();
    const bool components = flags[5] == 1, holes = flags[6] == 1;
    const bool spikes = flags[3] == 1, intersections = flags[4] == 1;
    // Done before the filling, so that no holes are closed in parts that are thrown away anyway.
    if (components)
        RemoveSmallComponents(smallComponentArea);
    if (holes) {
        CORVAFillHole filler;
        filler.m_pMonitor = m_pMonitor;
        filler.FillHoles(mesh, mesh, 0, smallHoleLength, 0);
    }
    if (components)
        RemoveSmallComponents(smallComponentArea);
    if (!spikes && !intersections)
        return;
    const float angle = spikeAngleDegrees * 3.1415927f / 180.0f;
    // A repair can bring about new defects, hence several rounds. The limit of five ends the work
    // on a mesh that does not settle, in which case defects may remain.
    for (int iteration = 1; iteration <= 5; ++iteration) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("** Iteration %d **\n", iteration);
        // The result is kept until the small parts have been removed, so this also happens in the
        // last round.
        const bool done = RepairIteration(spikes, intersections, angle);
        if (components)
            RemoveSmallComponents(smallComponentArea);
        if (done)
            break;
    }
}

// Filters the input into the output and then makes a single pass over the spikes that are left.
// Unlike RepairMesh it does not repeat, and the input is the mesh to filter, not the one that is
// checked.
int CORVARepairMesh::RemoveSpikes(CObjTriMesh& input, CObjTriMesh& output, float angleRadians, int minPartSize)
{
    ScopedStopwatch total(m_pMonitor, "**** Total ****");
    {
        ScopedStopwatch pyramid(m_pMonitor, "**** Pyramid Filter");
        CORVASmoother smoother;
        smoother.PyramidFilter(input, 0.3f * AverageEdge(input), 4, output);
        output.UpdateNormals();
    }
    CObjTriMesh* previous = m_pMesh;
    // The checks work on m_pMesh, so it points at the output for the time of the call. The former
    // mesh is put back at the end, or later checks would look at the wrong one.
    m_pMesh = &output;
    std::vector<int32_t> list;
    int deleted = 0, firstNew = 0;
    {
        ScopedStopwatch spikes(m_pMonitor, "");
        CheckSpikes(list, angleRadians);
        if (!list.empty())
            deleted = DeleteTrianglesAndFill(output, output, list, firstNew);
        spikes.SetLabel("**** " + std::to_string(deleted) + " Spikes");
    }
    // firstNew has a meaning only if something was deleted and filled.
    if (deleted > 0)
        SmoothRepairedRegion(output, firstNew, minPartSize);
    m_pMesh = previous;
    return 0;
}

int CORVARepairMesh::RemoveSelfIntersections(CObjTriMesh& input, CObjTriMesh& output, int minPartSize, int* deleted,
                                             int* openHoles)
{
    return RemoveCrossings(input, output, minPartSize, true, deleted, openHoles);
}

// Returns the number of deleted triangles. With 0 the output has not been written, and the caller
// goes on with the input; this saves copying a mesh that is already free of crossings.
int CORVARepairMesh::RemoveSelfIntersectionsIfAny(CObjTriMesh& input, CObjTriMesh& output, int minPartSize,
                                                  int* openHoles)
{
    int deleted = 0;
    RemoveCrossings(input, output, minPartSize, false, &deleted, openHoles);
    return deleted;
}

// Common core of the two functions above. The search runs on the input, and the output is written
// only by the deletion or, if copyUnchanged asks for it, by a plain copy. The two may be the same
// mesh.
int CORVARepairMesh::RemoveCrossings(CObjTriMesh& input, CObjTriMesh& output, int minPartSize, bool copyUnchanged,
                                     int* deleted, int* openHoles)
{
    ScopedStopwatch total(m_pMonitor, "**** Total ****");
    CObjTriMesh* previous = m_pMesh;
    m_pMesh = &input;
    int removed = 0, firstNew = 0, open = 0;
    {
        ScopedStopwatch search(m_pMonitor, "");
        {
            // Silences the search and the fill. It ends with the inner block, so that the
            // stopwatch around it can still report the number of deleted triangles.
            ScopedLoggingOff quiet(m_pMonitor);
            std::vector<int32_t> list;
            CheckSelfIntersections(list);
            if (!list.empty())
                removed = DeleteTrianglesAndFill(input, output, list, firstNew, &open);
            else if (copyUnchanged && &output != &input)
                output = input;
        }
        search.SetLabel("**** " + std::to_string(removed) + " SIs");
    }
    // Outside the quiet block, so the smoothing writes its times to the log.
    if (removed > 0)
        SmoothRepairedRegion(output, firstNew, minPartSize);
    m_pMesh = previous;
    if (deleted)
        *deleted = removed;
    if (openHoles)
        *openHoles = open;
    return 0;
}
