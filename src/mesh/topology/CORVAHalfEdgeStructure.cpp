/*
 * Turns a triangle mesh, or a chosen subset of its triangles, into half-edge and vertex records
 * linked by raw pointers, answers neighbourhood queries on them and appends the surviving
 * triangles to a mesh. Slot t holds three half-edges that store their end vertex, so a start
 * vertex is read from the previous half-edge of the slot. A build sizes the arrays once and then
 * fills them in passes that depend on each other's results; resizing the arrays later would leave
 * the links dangling. The vertex field state holds the border or interior mark after a build, but
 * a write-back replaces it with point numbers, so border queries and the consistency check belong
 * before it.
 */
#include "mesh/topology/CORVAHalfEdgeStructure.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"

namespace {

// The half-edge of triangle `tri` (slot u) that ends at point p: 3u when p is
// corner c1, 3u+1 when c2, else 3u+2.
inline size_t HalfEdgeEndingAt(const CORVAMeshTri& tri, size_t u, int32_t p)
{
    // With corners (7, 4, 9) in slot 2, the half-edge ending at 9 is 3*2+1 = 7. A point that is
    // neither i1 nor i2 is taken to be i0 without a test, so p must be a corner of tri.
    return 3 * u + (tri.i1 == p ? 0 : (tri.i2 == p ? 1 : 2));
}

// The half-edge of triangle `tri` (slot u) that starts at point p.
inline size_t HalfEdgeStartingAt(const CORVAMeshTri& tri, size_t u, int32_t p)
{
    // Same corners (7, 4, 9) in slot 2: the half-edge starting at 7 is 6, the one starting at 9 is
    // 8. As above, the last case is assumed rather than tested.
    return 3 * u + (tri.i0 == p ? 0 : (tri.i1 == p ? 1 : 2));
}

// Slot u of triangle `tri`: its half-edges end at the records of corners c1,
// c2, c0 (recordOf maps a point to its record) and it keeps the normal.
inline void FillSlot(CHalfEdge* halfEdges, float* normals, CHalfEdgeVertex* vertices, const int32_t* recordOf,
                     const CORVAMeshTri& tri, int64_t u)
{
    // The ends are shifted by one corner so that half-edge k starts at corner k, which
    // LinkHalfEdge relies on when it calls Corner(k). recordOf must give a valid record for all
    // three corners.
    halfEdges[3 * u].vertex = vertices + recordOf[tri.i1];
    halfEdges[3 * u + 1].vertex = vertices + recordOf[tri.i2];
    halfEdges[3 * u + 2].vertex = vertices + recordOf[tri.i0];
    for (int k = 0; k < 3; ++k)
        halfEdges[3 * u + k].heapIndex = -2;
    normals[3 * u] = tri.nx;
    normals[3 * u + 1] = tri.ny;
    normals[3 * u + 2] = tri.nz;
}

// Half-edge k of slot u (triangle `tri`): linked to the half-edge of
// triangle nb (slot nbSlot) that ends at its start, or without a neighbour a
// border between border vertices (set atomically: several slots share them).
inline void LinkHalfEdge(CHalfEdge* halfEdges, CHalfEdgeVertex* vertices, const int32_t* recordOf,
                         const CORVAMeshTri& tri, int64_t u, int k, const CORVAMeshTri* nb, size_t nbSlot)
{
    CHalfEdge& h = halfEdges[3 * u + k];
    if (nb) {
        // The neighbour runs along the shared edge in the other direction, so its partner ends
        // where this half-edge starts. Triangle (1, 2, 3) with k = 0 runs 1->2; in a neighbour (2,
        // 1, 5) the half-edge ending at 1 is its first, 2->1. This relies on both triangles being
        // wound alike.
        h.opposite = halfEdges + HalfEdgeEndingAt(*nb, nbSlot, tri.Corner(k));
        return;
    }
    h.opposite = nullptr;
    CHalfEdgeVertex* start = vertices + recordOf[tri.Corner(k)];
    // Reads the end vertex stored by FillSlot, so the loop that fills the slots must have finished
    // for this slot.
    CHalfEdgeVertex* end = h.vertex;
#pragma omp atomic write
    start->state = CORVAHalfEdgeStructure::StateBorder;
#pragma omp atomic write
    end->state = CORVAHalfEdgeStructure::StateBorder;
}

}   // namespace

CORVAHalfEdgeStructure::CORVAHalfEdgeStructure() {}

CORVAHalfEdgeStructure::~CORVAHalfEdgeStructure() {}

void CORVAHalfEdgeStructure::BuildFromMesh(CObjTriMesh& mesh)
{
    // A corner outside the point vector cannot be linked (nor the neighbour
    // table built): such a mesh gives an empty structure.
    if (!orvena::mesh::HasValidCorners(mesh)) {
        // Also discards whatever an earlier build left behind.
        Allocate(0, 0);
        return;
    }
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const CORVAPt* points = mesh.m_vPoints.data();
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    const int64_t nP = static_cast<int64_t>(mesh.m_vPoints.size());

    // Vertex numbers of the used points, in point order (-1 for the others).
    std::vector<int32_t> vertexOf(static_cast<size_t>(nP));
    // Points with 2, 0 and 1 triangles get the numbers 0, -1 and 1, and used ends at 2. The
    // numbering depends on a running count, so this loop stays serial.
    int32_t used = 0;
    for (int64_t p = 0; p < nP; ++p)
        vertexOf[p] = edges->GetNumVertexTriangles(static_cast<int>(p)) > 0 ? used++ : -1;

    // The loops below write every field of every record (each used point
    // has a first triangle, so pass 3 sets every outgoing pointer; pass 4
    // sets every opposite).
    Allocate(nT, used);

    // Taken after Allocate because its resizing may move the arrays; the links stored below are
    // addresses inside them.
    CHalfEdge* halfEdges = m_vHalfEdges.data();
    CHalfEdgeVertex* vertices = m_vVertices.data();
    float* normals = m_vNormals.data();
    const int32_t* vertexIndex = vertexOf.data();
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nT));

    // Every loop writes only its own element (the border states excepted,
    // which are set atomically), so the result does not depend on the team.
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static)
        for (int64_t p = 0; p < nP; ++p) {
            const int32_t v = vertexIndex[p];
            if (v < 0)
                continue;
            CHalfEdgeVertex& rec = vertices[v];
            rec.x = points[p].x;
            rec.y = points[p].y;
            rec.z = points[p].z;
            // All vertices start as interior; the last loop marks the ends of border edges. The
            // barrier that closes this loop keeps a border mark from being overwritten.
            rec.state = StateInterior;
            rec.tag = points[p].tag;
            // The cast carries the colour bits through a signed field; the write-backs cast them
            // back.
            rec.colour = static_cast<int32_t>(points[p].colour);
        }

#pragma omp for schedule(static)
        for (int64_t t = 0; t < nT; ++t)
            FillSlot(halfEdges, normals, vertices, vertexIndex, triangles[t], t);

#pragma omp for schedule(static)
        for (int64_t p = 0; p < nP; ++p) {
            const int32_t v = vertexIndex[p];
            if (v < 0)
                continue;
            CORVAMeshTri* const* list = nullptr;
            edges->GetVertexTriangleList(static_cast<int>(p), list);
            // The table hands out pointers into the mesh's triangle vector, so the distance from
            // its start is the triangle index, which is also the slot number in this build.
            const size_t u = static_cast<size_t>(list[0] - triangles);
            vertices[v].outgoing = halfEdges + HalfEdgeStartingAt(*list[0], u, static_cast<int32_t>(p));
        }

#pragma omp for schedule(static)
        // Comes last because it needs the end vertices from the slot loop and the interior states
        // from the first loop, both complete at their barriers.
        for (int64_t t = 0; t < nT; ++t)
            for (int k = 0; k < 3; ++k) {
                const CORVAMeshTri* nb = edges->GetNeighbour(static_cast<int>(t), k);
                LinkHalfEdge(halfEdges, vertices, vertexIndex, triangles[t], t, k, nb,
                             nb ? static_cast<size_t>(nb - triangles) : 0);
            }
    }
}

void CORVAHalfEdgeStructure::Allocate(int64_t slots, int64_t vertices)
{
    // Sized without filling: the builds write every record.
    m_nLiveTriangles = static_cast<int32_t>(slots);
    // Clearing before the resize means no old records have to be carried over if the storage
    // grows. Pointers to records obtained before this call are no longer valid.
    m_vHalfEdges.clear();
    m_vVertices.clear();
    m_vNormals.clear();
    m_vHalfEdges.resize(static_cast<size_t>(3 * slots));
    m_vVertices.resize(static_cast<size_t>(vertices));
    m_vNormals.resize(static_cast<size_t>(3 * slots));
    // Visit flags, unlike the records, are not written by the builds, so they are filled here.
    // CheckConsistency expects them all to be false between operations.
    m_vVisited.assign(static_cast<size_t>(3 * slots), false);
    m_vScratch.clear();
    // The list and its known flag are reset together, so nothing gathered for the previous
    // contents is taken as valid for the new ones.
    m_vSingular.clear();
    m_bSingularKnown = false;
}

// Builds slots only for the listed triangles. slots maps slot to triangle and slotOf the reverse,
// read just for triangles marked in member; points maps record to point and pointOf the reverse,
// which must cover all corners of the listed triangles. The mesh is const, so its neighbour table
// must already exist, and corner indices are used without a range check.
void CORVAHalfEdgeStructure::BuildFromTriangles(const CObjTriMesh& mesh, const std::vector<int32_t>& slots,
                                                const uint8_t* member, const int32_t* slotOf,
                                                const std::vector<int32_t>& points, const int32_t* pointOf)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const CORVAPt* meshPoints = mesh.m_vPoints.data();
    const int64_t nS = static_cast<int64_t>(slots.size());
    const int64_t nV = static_cast<int64_t>(points.size());
    Allocate(nS, nV);
    CHalfEdge* halfEdges = m_vHalfEdges.data();
    CHalfEdgeVertex* vertices = m_vVertices.data();
    float* normals = m_vNormals.data();
    // As BuildFromMesh's loops, but one thread per grain of slots: a small
    // subset of a large mesh does not wake every thread.
    const int threads =
        orvena::objects::GetMeshLoopThreadOverride() > 0
            ? orvena::objects::MeshLoopThreads(static_cast<size_t>(nS))
            : static_cast<int>(std::clamp<int64_t>(nS / static_cast<int64_t>(orvena::objects::LoopGrain::Adjacency), 1,
                                                   orvena::objects::MeshLoopThreads(static_cast<size_t>(nS))));

    // The subset's own adjacency would list round each point the listed
    // triangles of the mesh's list, in the same order, and link a slot to
    // the highest listed triangle other than its own that holds both ends.
    // The mesh's link is the highest of all such triangles: where it is
    // listed it is the subset's too; elsewhere (a border of the subset, or
    // an edge of three or more triangles) the start's list is searched.
    auto subsetNeighbour = [&](int64_t t, int k) -> int32_t {
        // A negative index means the mesh itself has no neighbour on this edge, so the subset has
        // none either and the search can be skipped.
        const int32_t nb = edges->GetNeighbourIndex(static_cast<int>(t), k);
        if (nb < 0 || member[nb])
            return nb;
        const CORVAMeshTri& tri = triangles[t];
        const int32_t b = tri.Corner((k + 1) % 3);
        CORVAMeshTri* const* list = nullptr;
        const int n = edges->GetVertexTriangleList(tri.Corner(k), list);
        // Read from the back so that the first hit is the highest listed triangle. For t = 4, a
        // list 2, 4, 7, 9 round the start and a mesh link to an unlisted 9, the search skips 9 and
        // returns 7 if 7 is listed and also holds b.
        for (int q = n - 1; q >= 0; --q) {
            const CORVAMeshTri* other = list[q];
            const int64_t o = other - triangles;
            if (o != t && member[o] && (other->i0 == b || other->i1 == b || other->i2 == b))
                return static_cast<int32_t>(o);
        }
        return -1;
    };

    // As in BuildFromMesh, every loop writes only its own records (the
    // border states excepted, set atomically after the barrier).
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static)
        for (int64_t i = 0; i < nV; ++i) {
            const int32_t p = points[static_cast<size_t>(i)];
            CHalfEdgeVertex& rec = vertices[i];
            rec.x = meshPoints[p].x;
            rec.y = meshPoints[p].y;
            rec.z = meshPoints[p].z;
            rec.state = StateInterior;
            // Here the tag is the point's index in the source mesh rather than its own tag as in
            // BuildFromMesh. The write-backs copy it to the new points, which lets a caller relate
            // them to the source points.
            rec.tag = p;
            rec.colour = static_cast<int32_t>(meshPoints[p].colour);
            // Outgoing: in the first listed triangle round p.
            rec.outgoing = nullptr;
            CORVAMeshTri* const* list = nullptr;
            const int n = edges->GetVertexTriangleList(p, list);
            // If no triangle round p is listed, outgoing stays null, and the walks and write-backs
            // then treat the record as a vertex that is not in use.
            for (int q = 0; q < n; ++q) {
                const int64_t t = list[q] - triangles;
                if (member[t]) {
                    rec.outgoing = halfEdges + HalfEdgeStartingAt(*list[q], static_cast<size_t>(slotOf[t]), p);
                    break;
                }
            }
        }

#pragma omp for schedule(static)
        // u is the position in the subset, while slots[u] is the mesh triangle that supplies
        // corners and normal.
        for (int64_t u = 0; u < nS; ++u)
            FillSlot(halfEdges, normals, vertices, pointOf, triangles[slots[static_cast<size_t>(u)]], u);

#pragma omp for schedule(static)
        for (int64_t u = 0; u < nS; ++u) {
            const int64_t t = slots[static_cast<size_t>(u)];
            for (int k = 0; k < 3; ++k) {
                // The result is a mesh triangle index; slotOf turns it into the slot that holds
                // the partner half-edge.
                const int32_t nb = subsetNeighbour(t, k);
                LinkHalfEdge(halfEdges, vertices, pointOf, triangles[t], u, k, nb >= 0 ? triangles + nb : nullptr,
                             nb >= 0 ? static_cast<size_t>(slotOf[nb]) : 0);
            }
        }
    }
}

// Appends the live triangles and the points they use; what the mesh already holds stays in front.
// The threaded version returns false when it cannot get its memory, with the mesh back at its old
// size, and the serial loop below then does the whole job. Both replace the vertex states with
// point numbers.
void CORVAHalfEdgeStructure::WriteToMesh(CObjTriMesh& mesh)
{
    const size_t slots = m_vHalfEdges.size() / 3;
    const int threads = orvena::objects::MeshLoopThreads(slots);
    // The bound keeps half-edge positions 3t+k within 32 bits and below the UINT32_MAX that marks
    // an unused vertex.
    if (threads > 1 && 3 * slots < size_t(INT32_MAX) && WriteToMeshParallel(mesh, threads))
        return;
    // Room for what is live, not for every slot: after a decimation most
    // slots are dead.
    const int liveVertices =
        static_cast<int>(std::count_if(m_vVertices.begin(), m_vVertices.end(),
                                       [](const CHalfEdgeVertex& v) { return v.outgoing != nullptr; }));
    mesh.ReserveTrianglesAndPoints(mesh.GetNumTriangles() + m_nLiveTriangles, mesh.GetNumPoints() + liveVertices);
    // From here on state means the point number in the target mesh, with -1 for a vertex that has
    // no point yet.
    for (CHalfEdgeVertex& v : m_vVertices)
        v.state = -1;

    for (size_t t = 0; t < slots; ++t) {
        CHalfEdgeVertex* c[3] = {m_vHalfEdges[3 * t].vertex, m_vHalfEdges[3 * t + 1].vertex,
                                 m_vHalfEdges[3 * t + 2].vertex};
        // Skips dead slots, whose vertex pointers are null, and slots that name a vertex without
        // an outgoing half-edge.
        if (!c[0] || !c[1] || !c[2] || !c[0]->outgoing || !c[1]->outgoing || !c[2]->outgoing)
            continue;
        // A slot with two equal corners has no area and is left out. Since the test comes before
        // the points are added, a vertex used just by such slots gets no point.
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2])
            continue;
        for (CHalfEdgeVertex* v : c) {
            if (v->state != -1)
                continue;
            // The point count before the push is the index the new point will have. For slots (A,
            // B, C) and (C, B, D) written to an empty mesh, A, B, C become 0, 1, 2 and D becomes
            // 3, giving triangles (0, 1, 2) and (2, 1, 3).
            v->state = mesh.GetNumPoints();
            CORVAPt p;
            p.x = v->x;
            p.y = v->y;
            p.z = v->z;
            p.colour = static_cast<uint32_t>(v->colour);
            p.tag = v->tag;
            mesh.m_vPoints.push_back(p);
        }
        // The corners come out as c1, c2, c0 of the source triangle: rotated by one place, but
        // with the same winding, so the stored normal still fits.
        CORVAMeshTri tri(c[0]->state, c[1]->state, c[2]->state);
        tri.nx = m_vNormals[3 * t];
        tri.ny = m_vNormals[3 * t + 1];
        tri.nz = m_vNormals[3 * t + 2];
        mesh.m_vTriangles.push_back(tri);
    }
    // The mesh's derived data described the triangles it had before.
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.m_bCenterValid = 0;
}

// The serial write-back numbers the points in order of first use and
// appends the live slots in slot order. Here every vertex learns its first
// use (the least half-edge position of a live slot that names it; a minimum
// does not depend on the order the threads come in), each slot counts the
// points it uses first and whether it is live, and running sums over chunks
// of slots give every point and every triangle its place: the same mesh, and
// the same vertex states, as the serial loop.
bool CORVAHalfEdgeStructure::WriteToMeshParallel(CObjTriMesh& mesh, int threads)
{
    const int64_t slots = static_cast<int64_t>(m_vHalfEdges.size() / 3);
    const int64_t nV = static_cast<int64_t>(m_vVertices.size());
    const CHalfEdge* halfEdges = m_vHalfEdges.data();
    CHalfEdgeVertex* vertices = m_vVertices.data();
    constexpr uint32_t Unused = UINT32_MAX;
    // The counting pass and the two filling passes must cut the slots into the same chunks,
    // because the running sums are per chunk. 10000 slots give (10000 + 4095) / 4096 = 3 chunks,
    // the last one covering slots 8192 to 9999.
    constexpr int64_t Chunk = 4096;
    const int64_t chunks = (slots + Chunk - 1) / Chunk;
    std::vector<uint32_t> firstUse;
    std::vector<uint8_t> fresh;   // per slot: bit k set when corner k is a first use; bit 3 when live
    std::vector<int32_t> chunkPoints, chunkTriangles;
    // All work arrays are obtained before the mesh or any vertex state is touched, so a failure
    // here leaves nothing to undo.
    try {
        firstUse.assign(static_cast<size_t>(nV), Unused);
        fresh.assign(static_cast<size_t>(slots), 0);
        // One entry more than there are chunks: the count of chunk i is stored at i + 1, which
        // lets the sums below turn the array into start positions in place.
        chunkPoints.assign(static_cast<size_t>(chunks) + 1, 0);
        chunkTriangles.assign(static_cast<size_t>(chunks) + 1, 0);
    } catch (...) {
        return false;
    }
    uint8_t* flags = fresh.data();
    uint32_t* first = firstUse.data();
    // Must accept exactly the slots that the serial loop in WriteToMesh accepts, or the two paths
    // would produce different meshes.
    auto corners = [halfEdges](int64_t t, CHalfEdgeVertex* c[3]) {
        for (int k = 0; k < 3; ++k)
            c[k] = halfEdges[3 * t + k].vertex;
        return c[0] && c[1] && c[2] && c[0]->outgoing && c[1]->outgoing && c[2]->outgoing && c[0] != c[1] &&
               c[1] != c[2] && c[0] != c[2];
    };
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < slots; ++t) {
        CHalfEdgeVertex* c[3];
        if (!corners(t, c))
            continue;
        flags[t] = 8;
        for (int k = 0; k < 3; ++k) {
            // Slots handled by different threads can share a vertex, so its entry is accessed
            // atomically.
            std::atomic_ref<uint32_t> use(first[c[k] - vertices]);
            const auto position = static_cast<uint32_t>(3 * t + k);
            uint32_t seen = use.load(std::memory_order_relaxed);
            // A failed exchange reloads seen, and the loop ends once the stored position is no
            // longer larger. If slots 5 and 2 both name a vertex as corner 0, the entry ends at 6
            // whichever thread comes first. Relaxed order is enough because the values are read
            // after the region has ended.
            while (position < seen && !use.compare_exchange_weak(seen, position, std::memory_order_relaxed)) {
            }
        }
    }
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t chunk = 0; chunk < chunks; ++chunk) {
        int32_t points = 0, triangles = 0;
        const int64_t end = std::min(slots, (chunk + 1) * Chunk);
        for (int64_t t = chunk * Chunk; t < end; ++t) {
            if (!(flags[t] & 8))
                continue;
            ++triangles;
            // A position 3t+k belongs to one corner of one slot, so each used vertex matches once
            // and is counted in a single chunk.
            for (int k = 0; k < 3; ++k)
                if (first[halfEdges[3 * t + k].vertex - vertices] == static_cast<uint32_t>(3 * t + k)) {
                    flags[t] |= static_cast<uint8_t>(1 << k);
                    ++points;
                }
        }
        chunkPoints[static_cast<size_t>(chunk) + 1] = points;
        chunkTriangles[static_cast<size_t>(chunk) + 1] = triangles;
    }
    const int32_t pointBase = mesh.GetNumPoints();
    const int32_t triangleBase = mesh.GetNumTriangles();
    // With 10 points already in the mesh and chunk counts 5 and 3, the entries become 10, 15 and
    // 18: chunk 0 writes from 10, chunk 1 from 15, and the last entry is the new total.
    chunkPoints[0] = pointBase;
    chunkTriangles[0] = triangleBase;
    for (int64_t chunk = 0; chunk < chunks; ++chunk) {
        chunkPoints[static_cast<size_t>(chunk) + 1] += chunkPoints[static_cast<size_t>(chunk)];
        chunkTriangles[static_cast<size_t>(chunk) + 1] += chunkTriangles[static_cast<size_t>(chunk)];
    }
    try {
        mesh.m_vPoints.resize(static_cast<size_t>(chunkPoints[static_cast<size_t>(chunks)]));
        mesh.m_vTriangles.resize(static_cast<size_t>(chunkTriangles[static_cast<size_t>(chunks)]));
    } catch (...) {
        // The points may have grown before the triangles failed. Both go back to their old sizes
        // so that the serial fallback appends to the mesh as it was.
        mesh.m_vPoints.resize(static_cast<size_t>(pointBase));
        mesh.m_vTriangles.resize(static_cast<size_t>(triangleBase));
        return false;
    }
    CORVAPt* points = mesh.m_vPoints.data();
    CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const float* normals = m_vNormals.data();
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static)
        // Used vertices get their state in the next loop; the others end at -1 as they do in the
        // serial version.
        for (int64_t v = 0; v < nV; ++v)
            if (first[v] == Unused)
                vertices[v].state = -1;
#pragma omp for schedule(static)
        for (int64_t chunk = 0; chunk < chunks; ++chunk) {
            // Each chunk fills its own range of points, so the threads need no locking.
            int32_t at = chunkPoints[static_cast<size_t>(chunk)];
            const int64_t end = std::min(slots, (chunk + 1) * Chunk);
            for (int64_t t = chunk * Chunk; t < end; ++t)
                for (int k = 0; k < 3; ++k) {
                    if (!(flags[t] & (1 << k)))
                        continue;
                    CHalfEdgeVertex* v = halfEdges[3 * t + k].vertex;
                    // Written just at the vertex's first use, so no two threads store to the same
                    // state.
                    v->state = at;
                    CORVAPt p;
                    p.x = v->x;
                    p.y = v->y;
                    p.z = v->z;
                    p.colour = static_cast<uint32_t>(v->colour);
                    p.tag = v->tag;
                    points[at++] = p;
                }
        }
        // Every state is written before any triangle reads it (the barrier
        // of the loop above).
#pragma omp for schedule(static)
        for (int64_t chunk = 0; chunk < chunks; ++chunk) {
            // Same scheme for the triangles: the live slots of a chunk fill the range reserved by
            // its count.
            int32_t at = chunkTriangles[static_cast<size_t>(chunk)];
            const int64_t end = std::min(slots, (chunk + 1) * Chunk);
            for (int64_t t = chunk * Chunk; t < end; ++t) {
                if (!(flags[t] & 8))
                    continue;
                CORVAMeshTri tri(halfEdges[3 * t].vertex->state, halfEdges[3 * t + 1].vertex->state,
                                 halfEdges[3 * t + 2].vertex->state);
                tri.nx = normals[3 * t];
                tri.ny = normals[3 * t + 1];
                tri.nz = normals[3 * t + 2];
                triangles[at++] = tri;
            }
        }
    }
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.m_bCenterValid = 0;
    return true;
}

// Unlike WriteToMesh, this appends a point for each vertex with an outgoing half-edge, even if no
// live slot uses it, and in record order rather than order of first use. Slots with a repeated
// corner are not filtered out either. Records with outgoing set, null, set give states 0, -1, 1 in
// an empty mesh.
void CORVAHalfEdgeStructure::WriteAllToMesh(CObjTriMesh& mesh)
{
    mesh.ReserveTrianglesAndPoints(mesh.GetNumTriangles() + GetNumSlots(), mesh.GetNumPoints() + GetNumVertices());
    for (CHalfEdgeVertex& v : m_vVertices) {
        if (!v.outgoing) {
            v.state = -1;
            continue;
        }
        v.state = mesh.GetNumPoints();
        CORVAPt p;
        p.x = v.x;
        p.y = v.y;
        p.z = v.z;
        p.colour = static_cast<uint32_t>(v.colour);
        p.tag = v.tag;
        mesh.m_vPoints.push_back(p);
    }
    const size_t slots = m_vHalfEdges.size() / 3;
    for (size_t t = 0; t < slots; ++t) {
        const CHalfEdgeVertex* c[3] = {m_vHalfEdges[3 * t].vertex, m_vHalfEdges[3 * t + 1].vertex,
                                       m_vHalfEdges[3 * t + 2].vertex};
        // The slot is dead.
        if (!c[0])
            continue;
        // A slot naming a vertex without index would give the mesh a corner
        // outside its point vector.
        if (!c[1] || !c[2] || c[0]->state < 0 || c[1]->state < 0 || c[2]->state < 0)
            continue;
        CORVAMeshTri tri(c[0]->state, c[1]->state, c[2]->state);
        tri.nx = m_vNormals[3 * t];
        tri.ny = m_vNormals[3 * t + 1];
        tri.nz = m_vNormals[3 * t + 2];
        mesh.m_vTriangles.push_back(tri);
    }
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.m_bCenterValid = 0;
}

void CORVAHalfEdgeStructure::GetEdgeVertices(const CHalfEdge* h, CHalfEdgeVertex*& start, CHalfEdgeVertex*& end) const
{
    start = StartVertex(h);
    end = h->vertex;
}

// Gives -1 for an end whose vertex pointer is null, as on a dead half-edge.
void CORVAHalfEdgeStructure::GetEdgeVertexIndices(const CHalfEdge* h, int& start, int& end) const
{
    const CHalfEdgeVertex* s = StartVertex(h);
    start = s ? GetVertexIndex(s) : -1;
    end = h->vertex ? GetVertexIndex(h->vertex) : -1;
}

// Returns 0, 1 or 2. It looks at the vertices, not at the edge: an interior edge joining two
// border vertices also gives 2. The states must still be those of the build, not the point numbers
// of a write-back.
int CORVAHalfEdgeStructure::CountBorderEndVertices(const CHalfEdge* h) const
{
    const CHalfEdgeVertex* s = StartVertex(h);
    const CHalfEdgeVertex* e = h->vertex;
    return (s && s->state == StateBorder ? 1 : 0) + (e && e->state == StateBorder ? 1 : 0);
}

void CORVAHalfEdgeStructure::GetVertexPosition(int vertex, float& x, float& y, float& z) const
{
    const CHalfEdgeVertex& v = m_vVertices[vertex];
    x = v.x;
    y = v.y;
    z = v.z;
}

// Moves the vertex alone. The normals of the triangles round it keep their old values until
// UpdateTriangleNormal is called for them.
void CORVAHalfEdgeStructure::SetVertexPosition(int vertex, const float* point)
{
    CHalfEdgeVertex& v = m_vVertices[vertex];
    v.x = point[0];
    v.y = point[1];
    v.z = point[2];
}

// Collects the half-edges leaving v by crossing from triangle to triangle through the opposites. A
// closed fan returns to the start in one sweep; at a border a second sweep covers the other side.
// The limit applies to each sweep separately and counts dead half-edges too, even when liveOnly
// keeps them out of the result. Without an outgoing half-edge it returns -1 and appends nothing.
int CORVAHalfEdgeStructure::WalkVertex(const CHalfEdgeVertex* v, std::vector<CHalfEdge*>& out, size_t limit,
                                       bool liveOnly, bool dropOnFailure) const
{
    const size_t before = out.size();
    CHalfEdge* start = v->outgoing;
    if (!start)
        return -1;
    auto fail = [&]() {
        if (dropOnFailure)
            out.resize(before);
        return -1;
    };

    // Turning one way: the next half-edge leaving v is next(opposite(e)).
    CHalfEdge* e = start;
    size_t visited = 0;
    bool border = false;
    for (;;) {
        // Stops a walk whose links form a loop that does not pass through the start again.
        if (++visited > limit)
            return fail();
        if (!liveOnly || e->vertex)
            out.push_back(e);
        // The sweep has reached a border. If the walk began at the middle of three triangles, it
        // has that one and one side by now, and the third is found by the second sweep.
        if (!e->opposite) {
            border = true;
            break;
        }
        e = NextHalfEdge(e->opposite);
        if (e == start)
            break;
    }
    if (!border)
        return 0;

    // Turning the other way from the start: opposite(previous(e)).
    e = start;
    visited = 0;
    for (;;) {
        // previous(e) ends at v, so its opposite starts there. The move comes before the push, so
        // the start is not listed twice.
        e = PrevHalfEdge(e)->opposite;
        if (!e)
            return 0;
        if (++visited > limit)
            return fail();
        if (!liveOnly || e->vertex)
            out.push_back(e);
    }
}

// Includes dead half-edges that are met on the way, and on failure leaves out as it was before the
// call.
int CORVAHalfEdgeStructure::GetVertexHalfEdges(const CHalfEdgeVertex* v, std::vector<CHalfEdge*>& out) const
{
    return WalkVertex(v, out, WalkLimit, false, true);
}

// Leaves dead half-edges out. On failure the ones found so far stay in out, so the caller has to
// look at the result to know whether the list is complete.
int CORVAHalfEdgeStructure::GetVertexLiveHalfEdges(const CHalfEdgeVertex* v, std::vector<CHalfEdge*>& out) const
{
    return WalkVertex(v, out, WalkLimit, true, false);
}

int CORVAHalfEdgeStructure::GetVertexNeighbours(const CHalfEdgeVertex* v, std::vector<CHalfEdgeVertex*>& out) const
{
    std::vector<CHalfEdge*> walk;
    const int result = GetVertexHalfEdges(v, walk);
    for (const CHalfEdge* e : walk) {
        if (e->vertex)
            out.push_back(e->vertex);
        // At a border the last neighbour is joined to v by an incoming half-edge alone, so no
        // entry of the walk ends there. It is the start of previous(e), which is the end of
        // next(e): a lone triangle (v, a, b) gives a from the first push and b from this one.
        if (!PrevHalfEdge(e)->opposite)
            out.push_back(NextHalfEdge(e)->vertex);
    }
    return result;
}

int CORVAHalfEdgeStructure::GetVertexEdgeRing(const CHalfEdgeVertex* v, std::vector<CHalfEdge*>& out) const
{
    // Entries that out held before the call are kept in front and not expanded.
    const size_t first = out.size();
    const int result = GetVertexHalfEdges(v, out);
    if (result != 0)
        return result;
    // Expand the walk in place, from the back so that no entry is overwritten
    // before it is read: e, opposite(e), and the incoming border edge.
    const size_t walked = out.size() - first;
    // An interior vertex with 6 triangles expands to 12 entries; the corner of a lone triangle
    // expands to 2, its outgoing and its incoming border half-edge.
    size_t expanded = 0;
    for (size_t n = first; n < first + walked; ++n)
        expanded += 1 + (out[n]->opposite ? 1 : 0) + (PrevHalfEdge(out[n])->opposite ? 0 : 1);
    out.resize(first + expanded);
    size_t write = first + expanded;
    // Each entry expands to at least one, so the write position stays at or behind the entry being
    // read. Writing backwards makes the final order e, opposite(e), then the border edge.
    for (size_t n = first + walked; n-- > first;) {
        CHalfEdge* e = out[n];
        CHalfEdge* prev = PrevHalfEdge(e);
        if (!prev->opposite)
            out[--write] = prev;
        if (e->opposite)
            out[--write] = e->opposite;
        out[--write] = e;
    }
    return 0;
}

// Lists the half-edges leaving either end of h, without h and its opposite. The result is the sum
// of both walks: 0 when both succeed, -1 or -2 when one or both fail. A failed walk adds nothing,
// while the other end's half-edges are still listed.
int CORVAHalfEdgeStructure::GetEdgeNeighbourHalfEdges(const CHalfEdge* h, std::vector<CHalfEdge*>& out) const
{
    const size_t first = out.size();
    const CHalfEdgeVertex* s = StartVertex(h);
    const CHalfEdgeVertex* e = h->vertex;
    // A missing end counts as a failed walk.
    const int result = (s ? GetVertexHalfEdges(s, out) : -1) + (e ? GetVertexHalfEdges(e, out) : -1);
    const CHalfEdge* o = h->opposite;
    // The removal starts at first, so entries the caller already had are not filtered, even if h
    // is among them.
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [h, o](const CHalfEdge* x) { return x == h || (o && x == o); }),
              out.end());
    return result;
}

int CORVAHalfEdgeStructure::GetEdgeNeighbourLiveHalfEdges(const CHalfEdge* h, std::vector<CHalfEdge*>& out) const
{
    const size_t first = out.size();
    const CHalfEdgeVertex* s = StartVertex(h);
    const CHalfEdgeVertex* e = h->vertex;
    // The live walk keeps partial results, so with a negative sum out may hold part of a fan.
    const int result = (s ? GetVertexLiveHalfEdges(s, out) : -1) + (e ? GetVertexLiveHalfEdges(e, out) : -1);
    const CHalfEdge* o = h->opposite;
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [h, o](const CHalfEdge* x) { return x == h || (o && x == o); }),
              out.end());
    return result;
}

// Searches the half-edges leaving a, so an edge that exists just as b->a on a border is not found.
// A failed walk also gives null, including one that exceeds WalkLimit. The scratch vector is a
// member, so calls on one object must not overlap.
CHalfEdge* CORVAHalfEdgeStructure::FindHalfEdge(int a, int b)
{
    m_vScratch.clear();
    if (GetVertexHalfEdges(&m_vVertices[a], m_vScratch) != 0)
        return nullptr;
    const CHalfEdgeVertex* target = &m_vVertices[b];
    for (CHalfEdge* e : m_vScratch) {
        if (e->vertex == target)
            return e;
    }
    return nullptr;
}

void CORVAHalfEdgeStructure::UpdateTriangleNormal(const CHalfEdge* h)
{
    const CHalfEdge* n = NextHalfEdge(h);
    const CHalfEdge* nn = NextHalfEdge(n);
    // A slot has three half-edges and three normal components, so both arrays share the same
    // offset: half-edge 7 rounds down to 6, where the normal of slot 2 begins. Any half-edge of
    // the triangle can therefore be passed.
    float* normal = &m_vNormals[Index(h) - Index(h) % 3];
    if (!h->vertex || !n->vertex || !nn->vertex) {
        normal[0] = normal[1] = normal[2] = 0.0f;
        return;
    }
    // The corners are read starting from the end of h. Whichever half-edge was passed, this is a
    // rotation of the same order, so the direction of the normal does not change.
    const float a[3] = {h->vertex->x, h->vertex->y, h->vertex->z};
    const float b[3] = {n->vertex->x, n->vertex->y, n->vertex->z};
    const float c[3] = {nn->vertex->x, nn->vertex->y, nn->vertex->z};
    m_MathCore.ComputeTriangleNormal(a, b, c, normal);
}

// Stops at the first broken rule and describes it in why if that is given. The order matters:
// sizes come before indexing, slots before links, and links before the walks, which follow
// pointers the earlier steps have checked.
bool CORVAHalfEdgeStructure::CheckConsistency(std::string* why) const
{
    auto failed = [why](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    const size_t nH = m_vHalfEdges.size();
    const CHalfEdgeVertex* vFirst = m_vVertices.data();
    const CHalfEdgeVertex* vEnd = vFirst + m_vVertices.size();
    const CHalfEdge* hFirst = m_vHalfEdges.data();
    auto isVertex = [&](const CHalfEdgeVertex* v) { return v >= vFirst && v < vEnd; };
    auto isHalfEdge = [&](const CHalfEdge* h) { return h >= hFirst && h < hFirst + nH; };

    if (nH % 3 != 0 || m_vNormals.size() != nH || m_vVisited.size() != nH)
        return failed("vector sizes");
    if (std::find(m_vVisited.begin(), m_vVisited.end(), true) != m_vVisited.end())
        return failed("visit flag left set");

    int live = 0;
    for (size_t t = 0; t < nH / 3; ++t) {
        // A triangle dies as a whole, so a slot must have three vertex pointers or none.
        const int n = (hFirst[3 * t].vertex ? 1 : 0) + (hFirst[3 * t + 1].vertex ? 1 : 0) +
                      (hFirst[3 * t + 2].vertex ? 1 : 0);
        if (n != 0 && n != 3)
            return failed("slot " + std::to_string(t) + " partly dead");
        if (n == 0)
            continue;
        ++live;
        const CHalfEdgeVertex* a = hFirst[3 * t].vertex;
        const CHalfEdgeVertex* b = hFirst[3 * t + 1].vertex;
        const CHalfEdgeVertex* c = hFirst[3 * t + 2].vertex;
        if (a == b || b == c || a == c)
            return failed("slot " + std::to_string(t) + " has a repeated corner");
    }
    if (live != m_nLiveTriangles)
        return failed("live triangle count " + std::to_string(m_nLiveTriangles) + ", slots " + std::to_string(live));

    for (size_t i = 0; i < nH; ++i) {
        const CHalfEdge* h = hFirst + i;
        // Links left in dead half-edges are not examined.
        if (!h->vertex)
            continue;
        const std::string name = "half-edge " + std::to_string(i);
        const CHalfEdgeVertex* s = StartVertex(h);
        if (!isVertex(h->vertex) || !isVertex(s))
            return failed(name + " points outside the vertices");
        if (!h->vertex->outgoing || !s->outgoing)
            return failed(name + " uses a deleted vertex");
        // Links must be mutual and join the same two vertices in opposite directions; a walk that
        // crosses a link failing this would end up round another vertex.
        if (const CHalfEdge* o = h->opposite) {
            if (!isHalfEdge(o) || !o->vertex)
                return failed(name + " has a dead or foreign opposite");
            if (o->opposite != h)
                return failed(name + ": opposite of opposite is not itself");
            if (o->vertex != s || StartVertex(o) != h->vertex)
                return failed(name + ": opposite runs along another edge");
        } else if (s->state != StateBorder || h->vertex->state != StateBorder) {
            return failed(name + " is a border half-edge between non-border vertices");
        }
    }

    // Marks the vertices that start a live half-edge. The subtraction is valid because the loop
    // above found those start vertices inside the array.
    std::vector<uint8_t> hasLiveOutgoing(m_vVertices.size(), 0);
    for (size_t i = 0; i < nH; ++i) {
        if (hFirst[i].vertex)
            hasLiveOutgoing[StartVertex(hFirst + i) - vFirst] = 1;
    }
    std::vector<CHalfEdge*> walk;
    for (size_t v = 0; v < m_vVertices.size(); ++v) {
        const CHalfEdgeVertex* rec = vFirst + v;
        const std::string name = "vertex " + std::to_string(v);
        // A deleted vertex; the link check has already made sure that no live half-edge uses it.
        if (!rec->outgoing)
            continue;
        if (rec->state != StateBorder && rec->state != StateInterior)
            return failed(name + " has state " + std::to_string(rec->state));
        if (!isHalfEdge(rec->outgoing))
            return failed(name + " has a foreign outgoing half-edge");
        // A dead outgoing half-edge is accepted when the vertex has no live one left; otherwise
        // walks from this vertex would begin in a dead triangle.
        if (!rec->outgoing->vertex) {
            if (hasLiveOutgoing[v])
                return failed(name + " keeps a dead outgoing half-edge beside live ones");
            continue;
        }
        if (StartVertex(rec->outgoing) != rec)
            return failed(name + ": outgoing half-edge starts elsewhere");
        walk.clear();
        // Uses a limit above the number of half-edges instead of WalkLimit, so a vertex with very
        // many triangles passes and just a walk that really circles without end fails.
        if (WalkVertex(rec, walk, nH + 1, false, true) != 0)
            return failed(name + ": walk does not end");
        for (const CHalfEdge* e : walk) {
            if (!e->vertex || StartVertex(e) != rec)
                return failed(name + ": walk leaves the vertex");
        }
    }
    return true;
}
