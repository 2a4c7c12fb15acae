// The brush's cut without rebuilding the working copy's adjacency: the
// tables are carried through the purge of the cut triangles, so that a
// stroke on a large model pays for linear copies, not for the sorted build.
#include <algorithm>
#include <numeric>

#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastBlockOutManualDlg.h"

namespace {

using Edges = CORVAMeshEdges;

// The triangle tag of the purge's removed triangles.
constexpr int32_t kDeleted = -1;

// Whether the neighbours that a build would give after the purge are the old
// ones renumbered: every edge of a removed or moved triangle is shared by at
// most two triangles (elsewhere "the highest-indexed other triangle" could
// change with the numbering) and no such triangle names a vertex twice.
bool PlainAround(const Edges& edges, const CORVAMeshTri& tri)
{
    const int32_t c[3] = {tri.i0, tri.i1, tri.i2};
    if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
        return false;
    for (int s = 0; s < 3; ++s) {
        const int32_t a = c[s], b = c[(s + 1) % 3];
        CORVAMeshTri* const* list = nullptr;
        const int count = edges.GetVertexTriangleList(a, list);
        int sharing = 0;
        for (int k = 0; k < count; ++k) {
            const CORVAMeshTri* other = list[k];
            sharing += other->i0 == b || other->i1 == b || other->i2 == b ? 1 : 0;
        }
        if (sharing > 2)
            return false;
    }
    return true;
}

}   // namespace

bool CCastBlockOutManualDlg::PurgeKeepingAdjacency(CObjTriMesh& mesh, std::vector<int32_t>& renew, PurgeMaps* maps)
{
    renew.clear();
    const size_t nT = mesh.m_vTriangles.size(), nP = mesh.m_vPoints.size();
    if (!orvena::mesh::HasCurrentAdjacency(mesh) || nT == 0) {
        mesh.PurgeDeletedTriangles();
        return false;
    }
    const Edges& old = *mesh.GetMeshEdges();
    const CORVAMeshTri* base = mesh.m_vTriangles.data();

    // The purge's own scheme on indices: a removed triangle's place takes the
    // last one, which is examined next; then the same for unused vertices.
    std::vector<int32_t> order(nT);
    std::iota(order.begin(), order.end(), 0);
    std::vector<int32_t> removed;
    size_t size = nT;
    for (size_t t = 0; t < size;) {
        if (mesh.m_vTriangles[static_cast<size_t>(order[t])].tag == kDeleted) {
            removed.push_back(order[t]);
            order[t] = order[size - 1];
            --size;
            continue;
        }
        ++t;
    }
    order.resize(size);
    if (removed.empty() || size == 0) {
        mesh.PurgeDeletedTriangles();
        return false;
    }
    std::vector<int32_t> newTriangle(nT, -1);
    for (size_t t = 0; t < size; ++t)
        newTriangle[static_cast<size_t>(order[t])] = static_cast<int32_t>(t);
    bool plain = true;
    for (int32_t r : removed)
        plain = plain && PlainAround(old, mesh.m_vTriangles[static_cast<size_t>(r)]);
    for (size_t t = 0; plain && t < size; ++t)
        if (order[t] != static_cast<int32_t>(t))
            plain = PlainAround(old, mesh.m_vTriangles[static_cast<size_t>(order[t])]);
    if (!plain) {
        mesh.PurgeDeletedTriangles();
        return false;
    }

    std::vector<uint8_t> used(nP, 0);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        if (tri.tag != kDeleted)
            used[static_cast<size_t>(tri.i0)] = used[static_cast<size_t>(tri.i1)] = used[static_cast<size_t>(tri.i2)] =
                1;
    std::vector<int32_t> vertexOrder(nP);
    std::iota(vertexOrder.begin(), vertexOrder.end(), 0);
    size_t points = nP;
    for (size_t v = 0; v < points;) {
        if (used[static_cast<size_t>(vertexOrder[v])]) {
            ++v;
            continue;
        }
        vertexOrder[v] = vertexOrder[points - 1];
        --points;
    }
    vertexOrder.resize(points);
    std::vector<int32_t> newVertex(nP, -1);
    for (size_t v = 0; v < points; ++v)
        newVertex[static_cast<size_t>(vertexOrder[v])] = static_cast<int32_t>(v);
    // A vertex's normal is the sum over its row in ascending order: the
    // corners of the removed triangles lost terms, those of the moved ones
    // may sum in another order.
    auto addCorners = [&](int32_t t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k)
            if (const int32_t v = newVertex[static_cast<size_t>(tri.Corner(k))]; v >= 0)
                renew.push_back(v);
    };
    for (int32_t r : removed)
        addCorners(r);
    for (size_t t = 0; t < size; ++t)
        if (order[t] != static_cast<int32_t>(t))
            addCorners(order[t]);
    std::sort(renew.begin(), renew.end());
    renew.erase(std::unique(renew.begin(), renew.end()), renew.end());

    // The tables and the grid leave the mesh before the purge drops them;
    // the grid notes the cells of the triangles that leave or move while
    // their corners are still where it filed them.
    std::unique_ptr<Edges> edges = std::move(mesh.m_pMeshEdges);
    std::unique_ptr<CORVAMeshGrid> carried;
    if (maps && mesh.m_pMeshGrid) {
        std::vector<int32_t> changing = removed;
        for (size_t t = 0; t < size; ++t)
            if (order[t] != static_cast<int32_t>(t))
                changing.push_back(order[t]);
        carried = std::move(mesh.m_pMeshGrid);
        carried->NoteChangingTriangles(changing);
    }
    mesh.PurgeDeletedTriangles();
    if (mesh.m_vTriangles.size() != size || mesh.m_vPoints.size() != points || mesh.m_vTriangles.data() != base) {
        renew.clear();
        mesh.EnsureMeshEdges();
        return false;
    }

    const int threads = orvena::objects::MeshLoopThreads(nT);
    const int64_t triangles = static_cast<int64_t>(size), vertices = static_cast<int64_t>(points);
    Edges::Table<int32_t> neighbours;
    neighbours.reserve(edges->m_vNeighbours.capacity());
    neighbours.resize(3 * size);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < triangles; ++t) {
        const size_t from = 3 * static_cast<size_t>(order[static_cast<size_t>(t)]);
        for (size_t s = 0; s < 3; ++s) {
            const int32_t n = edges->m_vNeighbours[from + s];
            neighbours[3 * static_cast<size_t>(t) + s] = n < 0 ? -1 : newTriangle[static_cast<size_t>(n)];
        }
    }

    // Vertex rows: the old row of the vertex that now holds the place, the
    // removed triangles left out, the others at their new places, ascending.
    Edges::Table<int32_t> offsets;
    offsets.reserve(edges->m_vVertexOffsets.capacity());
    offsets.resize(points + 1);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t v = 0; v < vertices; ++v) {
        const size_t ov = static_cast<size_t>(vertexOrder[static_cast<size_t>(v)]);
        int32_t count = 0;
        for (int32_t k = edges->m_vVertexOffsets[ov]; k < edges->m_vVertexOffsets[ov + 1]; ++k)
            count += newTriangle[static_cast<size_t>(edges->m_vVertexTriangles[static_cast<size_t>(k)] - base)] >= 0;
        offsets[static_cast<size_t>(v) + 1] = count;
    }
    offsets[0] = 0;
    for (size_t v = 0; v < points; ++v)
        offsets[v + 1] += offsets[v];
    Edges::Table<CORVAMeshTri*> rows;
    rows.reserve(edges->m_vVertexTriangles.capacity());
    rows.resize(static_cast<size_t>(offsets[points]));
    CORVAMeshTri* now = mesh.m_vTriangles.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t v = 0; v < vertices; ++v) {
        const size_t ov = static_cast<size_t>(vertexOrder[static_cast<size_t>(v)]);
        CORVAMeshTri** out = rows.data() + offsets[static_cast<size_t>(v)];
        CORVAMeshTri** start = out;
        for (int32_t k = edges->m_vVertexOffsets[ov]; k < edges->m_vVertexOffsets[ov + 1]; ++k) {
            const int32_t t =
                newTriangle[static_cast<size_t>(edges->m_vVertexTriangles[static_cast<size_t>(k)] - base)];
            if (t >= 0)
                *out++ = now + t;
        }
        if (!std::is_sorted(start, out))
            std::sort(start, out);
    }
    edges->m_vNeighbours.swap(neighbours);
    edges->m_vVertexOffsets.swap(offsets);
    edges->m_vVertexTriangles.swap(rows);
    edges->m_pBuiltOn = now;
    mesh.m_pMeshEdges = std::move(edges);
    if (maps) {
        maps->grid = std::move(carried);
        maps->newTriangle.swap(newTriangle);
        maps->oldVertex.swap(vertexOrder);
    }
    return true;
}
