// The brush's cut without rebuilding the working copy's adjacency: the
// tables are carried through the purge of the cut triangles, so that a
// stroke on a large model pays for linear copies, not for the sorted build.
#include <algorithm>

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

// The purge's scheme on the indices 0 .. count - 1 of which `gone`
// (ascending) leave: a leaving index's place takes the last one, which is
// examined next. `moves` gets (place, old index) of every index that moves;
// returns how many are left. Only the places of leaving indices are visited:
// the last place always holds its own index, since moves fill places before
// the one examined.
size_t SimulatePurge(size_t count, const std::vector<int32_t>& gone, std::vector<std::pair<int32_t, int32_t>>& moves)
{
    size_t size = count;
    for (const int32_t place : gone) {
        if (static_cast<size_t>(place) >= size)
            break;   // taken from the end already
        for (;;) {
            const auto last = static_cast<int32_t>(--size);
            if (last == place)
                break;
            if (!std::binary_search(gone.begin(), gone.end(), last)) {
                moves.emplace_back(place, last);
                break;
            }
        }
    }
    return size;
}

// values = 0, 1, ..., count - 1.
void Identity(std::vector<int32_t>& values, size_t count, int threads)
{
    values.resize(count);
    const int64_t n = static_cast<int64_t>(count);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int64_t i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = static_cast<int32_t>(i);
}

}   // namespace

bool CCastBlockOutManualDlg::PurgeKeepingAdjacency(CObjTriMesh& mesh, std::vector<int32_t>& renew, PurgeMaps* maps)
{
    renew.clear();
    const size_t nT = mesh.m_vTriangles.size(), nP = mesh.m_vPoints.size();
    const Edges* current = mesh.GetMeshEdges();
    // Tables made for this triangle vector (the brush keeps its corners valid).
    if (!current || current->m_pMesh != &mesh || current->m_pBuiltOn != mesh.m_vTriangles.data() ||
        current->m_vNeighbours.size() != 3 * nT || current->m_vVertexOffsets.size() != nP + 1 || nT == 0) {
        mesh.PurgeDeletedTriangles();
        return false;
    }
    const Edges& old = *current;
    const CORVAMeshTri* base = mesh.m_vTriangles.data();

    std::vector<int32_t> removed;
    for (size_t t = 0; t < nT; ++t)
        if (mesh.m_vTriangles[t].tag == kDeleted)
            removed.push_back(static_cast<int32_t>(t));
    std::vector<std::pair<int32_t, int32_t>> moves;
    const size_t size = SimulatePurge(nT, removed, moves);
    if (removed.empty() || size == 0) {
        mesh.PurgeDeletedTriangles();
        return false;
    }
    bool plain = true;
    for (int32_t r : removed)
        plain = plain && PlainAround(old, mesh.m_vTriangles[static_cast<size_t>(r)]);
    for (const auto& [place, from] : moves)
        plain = plain && PlainAround(old, mesh.m_vTriangles[static_cast<size_t>(from)]);
    if (!plain) {
        mesh.PurgeDeletedTriangles();
        return false;
    }
    const int threads = orvena::objects::MeshLoopThreads(nT);
    PurgeMaps own;
    PurgeMaps& m = maps ? *maps : own;
    std::vector<int32_t>& newTriangle = m.newTriangle;
    Identity(newTriangle, nT, threads);
    for (int32_t r : removed)
        newTriangle[static_cast<size_t>(r)] = -1;
    for (const auto& [place, from] : moves)
        newTriangle[static_cast<size_t>(from)] = place;

    // Vertices left without triangles: corners of removed triangles all of
    // whose triangles go, and vertices that had none.
    std::vector<int32_t> gone;
    auto unused = [&](size_t v) {
        for (int32_t k = old.m_vVertexOffsets[v]; k < old.m_vVertexOffsets[v + 1]; ++k)
            if (old.m_vVertexTriangles[static_cast<size_t>(k)]->tag != kDeleted)
                return false;
        return true;
    };
    for (int32_t r : removed) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(r)];
        for (int k = 0; k < 3; ++k)
            if (unused(static_cast<size_t>(tri.Corner(k))))
                gone.push_back(tri.Corner(k));
    }
    for (size_t v = 0; v < nP; ++v)
        if (old.m_vVertexOffsets[v] == old.m_vVertexOffsets[v + 1])
            gone.push_back(static_cast<int32_t>(v));
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    std::vector<std::pair<int32_t, int32_t>> vertexMoves;
    const size_t points = SimulatePurge(nP, gone, vertexMoves);
    std::vector<int32_t>& vertexOrder = m.oldVertex;
    std::vector<int32_t>& newVertex = m.newVertex;
    Identity(vertexOrder, points, threads);
    Identity(newVertex, nP, threads);
    for (int32_t v : gone)
        newVertex[static_cast<size_t>(v)] = -1;
    for (const auto& [place, from] : vertexMoves) {
        vertexOrder[static_cast<size_t>(place)] = from;
        newVertex[static_cast<size_t>(from)] = place;
    }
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
    for (const auto& [place, from] : moves)
        addCorners(from);
    std::sort(renew.begin(), renew.end());
    renew.erase(std::unique(renew.begin(), renew.end()), renew.end());

    // The tables and the grid leave the mesh before the purge drops them;
    // the grid notes the cells of the triangles that leave or move while
    // their corners are still where it filed them.
    std::unique_ptr<Edges> edges = std::move(mesh.m_pMeshEdges);
    std::unique_ptr<CORVAMeshGrid> carried;
    if (maps && mesh.m_pMeshGrid) {
        std::vector<int32_t> changing = removed;
        for (const auto& [place, from] : moves)
            changing.push_back(from);
        carried = std::move(mesh.m_pMeshGrid);
        carried->NoteChangingTriangles(changing);
    }
    // Neighbour rows that change: the moved ones and those of the kept
    // neighbours of removed and moved triangles (the edges there have two
    // triangles at most, so the relation is mutual), made from the old table
    // before any is written.
    std::vector<int32_t> changedRows;
    auto addNeighbours = [&](int32_t t) {
        for (size_t s = 0; s < 3; ++s)
            if (const int32_t n = old.m_vNeighbours[3 * static_cast<size_t>(t) + s];
                n >= 0 && newTriangle[static_cast<size_t>(n)] >= 0)
                changedRows.push_back(n);
    };
    for (int32_t r : removed)
        addNeighbours(r);
    for (const auto& [place, from] : moves) {
        addNeighbours(from);
        changedRows.push_back(from);
    }
    std::sort(changedRows.begin(), changedRows.end());
    changedRows.erase(std::unique(changedRows.begin(), changedRows.end()), changedRows.end());
    std::vector<int32_t> rowValues(3 * changedRows.size());
    for (size_t i = 0; i < changedRows.size(); ++i)
        for (size_t s = 0; s < 3; ++s) {
            const int32_t n = old.m_vNeighbours[3 * static_cast<size_t>(changedRows[i]) + s];
            rowValues[3 * i + s] = n < 0 ? -1 : newTriangle[static_cast<size_t>(n)];
        }
    // The old vertex rows of the moved vertices, read before the purge.
    std::vector<int32_t> renamed;   // (new triangle, old corner, new corner)
    for (const auto& [place, from] : vertexMoves)
        for (int32_t k = old.m_vVertexOffsets[static_cast<size_t>(from)];
             k < old.m_vVertexOffsets[static_cast<size_t>(from) + 1]; ++k)
            if (const int32_t t =
                    newTriangle[static_cast<size_t>(old.m_vVertexTriangles[static_cast<size_t>(k)] - base)];
                t >= 0)
                renamed.insert(renamed.end(), {t, from, place});

    // PurgeDeletedTriangles at the removed places: the later triangles and
    // vertices moved into them, the moved vertices' triangles renamed, and
    // what the purge drops or renews.
    for (const auto& [place, from] : moves)
        mesh.m_vTriangles[static_cast<size_t>(place)] = mesh.m_vTriangles[static_cast<size_t>(from)];
    mesh.m_vTriangles.erase(mesh.m_vTriangles.begin() + static_cast<std::ptrdiff_t>(size), mesh.m_vTriangles.end());
    for (const auto& [place, from] : vertexMoves)
        mesh.m_vPoints[static_cast<size_t>(place)] = mesh.m_vPoints[static_cast<size_t>(from)];
    mesh.m_vPoints.erase(mesh.m_vPoints.begin() + static_cast<std::ptrdiff_t>(points), mesh.m_vPoints.end());
    for (size_t e = 0; e < renamed.size(); e += 3) {
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(renamed[e])];
        for (int32_t* corner : {&tri.i0, &tri.i1, &tri.i2})
            if (*corner == renamed[e + 1])
                *corner = renamed[e + 2];
    }
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.ComputeBoundingBox();
    mesh.m_bCenterValid = 0;

    const int64_t vertices = static_cast<int64_t>(points);
    for (size_t i = 0; i < changedRows.size(); ++i) {
        const size_t t = static_cast<size_t>(newTriangle[static_cast<size_t>(changedRows[i])]);
        std::copy(rowValues.begin() + static_cast<std::ptrdiff_t>(3 * i),
                  rowValues.begin() + static_cast<std::ptrdiff_t>(3 * i + 3),
                  edges->m_vNeighbours.begin() + static_cast<std::ptrdiff_t>(3 * t));
    }
    edges->m_vNeighbours.resize(3 * size);

    // Vertex rows: the old row of the vertex that now holds the place, the
    // removed triangles left out, the others at their new places, ascending.
    Edges::Table<int32_t>& offsets = m.offsets;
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
    Edges::Table<CORVAMeshTri*>& rows = m.rows;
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
    edges->m_vVertexOffsets.swap(offsets);
    edges->m_vVertexTriangles.swap(rows);
    edges->m_pBuiltOn = now;
    mesh.m_pMeshEdges = std::move(edges);
    m.grid = std::move(carried);
    m.firstChanged = static_cast<size_t>(removed.front());
    return true;
}
