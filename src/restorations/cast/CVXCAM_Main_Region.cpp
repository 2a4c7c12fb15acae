// The ring detection on the half-edge structure of a region of the mesh.
//
// A structure of the whole mesh costs more than the rest of the detection:
// its vectors alone are some 130 bytes a triangle, first touched on every
// call. The detection reads little of it: the marks of the sharp edges, and
// the walks round the vertices of double edges and curves. So the edges are
// classified on the mesh's own adjacency, and the structure is built of the
// triangles round the vertices the detection is expected to visit.
//
// Why the results are those of the whole mesh's structure: the region keeps
// the mesh's triangle and point order, so a region half-edge's opposite is
// the whole structure's wherever the region holds every triangle round one
// of its ends (the neighbour table picks among the triangles that hold both
// ends), and a vertex held whole starts its walk at the same half-edge (the
// one in its lowest triangle) and meets the same half-edges in the same
// order. Every half-edge takes the mark the whole structure gives it, and
// the sharp list keeps its order. Every walk and every read of an opposite
// link goes through Reached (or Whole), which notes a vertex not held
// whole; a run that noted one is thrown away (before it logs anything or
// keeps a ring) and repeated on a region grown round the noted vertices.
// One look-up needs no growth: the half-edge between two vertices, at a
// vertex not held whole whose triangles form one fan (the whole
// structure's walk meets them all), read from the mesh's adjacency.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

#include "core/DefaultInitAllocator.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"
#include "restorations/cast/CVXCAM_Main.h"

namespace {

namespace LoopGrain = orvena::objects::LoopGrain;

template <class T>
using Unfilled = std::vector<T, orvena::core::DefaultInitAllocator<T>>;

// Triangles per block of the classification: fixed, so that the list, joined
// in block order, does not depend on the team.
constexpr int64_t ClassifyBlock = 16384;
// The half-edge BuildFromMesh links half-edge 3t+s to: the neighbour's
// half-edge that ends at its start; -1 at a border.
int64_t OppositeHalfEdge(const CORVAMeshTri* triangles, const CORVAMeshEdges& edges, int64_t t, int s)
{
    const int32_t nb = edges.GetNeighbourIndex(static_cast<int>(t), s);
    if (nb < 0)
        return -1;
    const CORVAMeshTri& n = triangles[nb];
    const int32_t start = triangles[t].Corner(s);
    return 3 * int64_t(nb) + (n.i1 == start ? 0 : (n.i2 == start ? 1 : 2));
}

// Sets a flag that several threads may set at once.
inline void SetFlag(uint8_t& flag) { std::atomic_ref<uint8_t>(flag).store(1, std::memory_order_relaxed); }

// The indices i in 0 .. n - 1 for which keep(i) holds, ascending, with
// indexOf[i] their place in the list: counted and placed by fixed blocks,
// the blocks joined in order.
template <class Keep>
std::vector<int32_t> KeptInOrder(int64_t n, int threads, Keep keep, Unfilled<int32_t>& indexOf)
{
    constexpr int64_t Block = 32768;
    const int64_t blocks = (n + Block - 1) / Block;
    std::vector<int64_t> start(static_cast<size_t>(blocks) + 1, 0);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        int64_t count = 0;
        for (int64_t i = b * Block, end = std::min(n, (b + 1) * Block); i < end; ++i)
            count += keep(i) ? 1 : 0;
        start[static_cast<size_t>(b) + 1] = count;
    }
    for (int64_t b = 0; b < blocks; ++b)
        start[static_cast<size_t>(b) + 1] += start[static_cast<size_t>(b)];
    std::vector<int32_t> kept(static_cast<size_t>(start[static_cast<size_t>(blocks)]));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        int64_t at = start[static_cast<size_t>(b)];
        for (int64_t i = b * Block, end = std::min(n, (b + 1) * Block); i < end; ++i)
            if (keep(i)) {
                indexOf[static_cast<size_t>(i)] = static_cast<int32_t>(at);
                kept[static_cast<size_t>(at++)] = static_cast<int32_t>(i);
            }
    }
    return kept;
}

}   // namespace

int CVXCAM_Main::LoopThreads(size_t count, size_t grain)
{
    const int allowed = orvena::objects::MeshLoopThreads(count);
    if (orvena::objects::GetMeshLoopThreadOverride() > 0)
        return allowed;
    return static_cast<int>(std::clamp<size_t>(count / std::max<size_t>(grain, 1), 1, static_cast<size_t>(allowed)));
}

bool CVXCAM_Main::ListSharpMeshEdges(const CObjTriMesh& mesh, std::vector<int32_t>& sharp)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    if (!edges || 3 * nT >= INT32_MAX)
        return false;
    const double limit = SharpCosine();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const int64_t blocks = (nT + ClassifyBlock - 1) / ClassifyBlock;
    std::vector<std::vector<int32_t>> found(static_cast<size_t>(blocks));
    std::vector<uint8_t> regular(static_cast<size_t>(blocks), 1);
    // Every link is mutual exactly when each half-edge linked upwards (to a
    // higher triangle) is linked back and as many are linked downwards: the
    // upward links checked form pairs whose upper halves are all linked
    // down, so any other downward link makes the counts differ. A downward
    // link needs no look at the neighbour.
    std::vector<int64_t> upward(static_cast<size_t>(blocks), 0), downward(static_cast<size_t>(blocks), 0);
    const int threads = LoopThreads(static_cast<size_t>(nT), LoopGrain::Adjacency);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        std::vector<int32_t>& list = found[static_cast<size_t>(b)];
        int64_t up = 0, down = 0;
        const int64_t end = std::min(nT, (b + 1) * ClassifyBlock);
        for (int64_t t = b * ClassifyBlock; t < end && regular[static_cast<size_t>(b)]; ++t) {
            const CORVAMeshTri& tri = triangles[t];
            if (tri.i0 == tri.i1 || tri.i1 == tri.i2 || tri.i0 == tri.i2) {
                regular[static_cast<size_t>(b)] = 0;
                break;
            }
            for (int s = 0; s < 3; ++s) {
                const int32_t nb = edges->GetNeighbourIndex(static_cast<int>(t), s);
                if (nb < 0)
                    continue;
                if (nb < t) {
                    ++down;
                    continue;
                }
                const int64_t o = OppositeHalfEdge(triangles, *edges, t, s);
                if (nb == t || OppositeHalfEdge(triangles, *edges, o / 3, static_cast<int>(o % 3)) != 3 * t + s) {
                    regular[static_cast<size_t>(b)] = 0;
                    break;
                }
                // Each edge once, from its lower half-edge.
                ++up;
                const CORVAMeshTri& n = triangles[o / 3];
                const float na[3] = {tri.nx, tri.ny, tri.nz};
                const float nn[3] = {n.nx, n.ny, n.nz};
                if (IsSharpPair(na, nn, limit)) {
                    list.push_back(static_cast<int32_t>(3 * t + s));
                    list.push_back(static_cast<int32_t>(o));
                }
            }
        }
        upward[static_cast<size_t>(b)] = up;
        downward[static_cast<size_t>(b)] = down;
    }
    if (std::find(regular.begin(), regular.end(), uint8_t(0)) != regular.end())
        return false;
    int64_t ups = 0, downs = 0;
    for (int64_t b = 0; b < blocks; ++b) {
        ups += upward[static_cast<size_t>(b)];
        downs += downward[static_cast<size_t>(b)];
    }
    if (ups != downs)
        return false;
    size_t total = 0;
    for (const auto& list : found)
        total += list.size();
    sharp.reserve(total);
    for (const auto& list : found)
        sharp.insert(sharp.end(), list.begin(), list.end());
    return true;
}

void CVXCAM_Main::BuildRegion(const CObjTriMesh& mesh, const std::vector<uint8_t>& held,
                              const std::vector<int32_t>& sharpEdges, std::vector<CHalfEdge*>& sharp)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    const int64_t nP = static_cast<int64_t>(mesh.m_vPoints.size());
    // The scans of the whole mesh read a flag an element; the loops over
    // the region do an adjacency's work an element.
    const int scanT = LoopThreads(static_cast<size_t>(nT), LoopGrain::Scan);
    const int scanP = LoopThreads(static_cast<size_t>(nP), LoopGrain::Scan);

    // The region: every triangle round a held point, in triangle order, and
    // the points they use, in point order.
    m_pRegionSource = &mesh;
    std::vector<uint8_t>& inRegion = m_vInRegion;
    inRegion.assign(static_cast<size_t>(nT), 0);
    std::vector<uint8_t> used(static_cast<size_t>(nP), 0);
    uint8_t* marks = inRegion.data();
#pragma omp parallel for schedule(static) num_threads(scanP)
    for (int64_t v = 0; v < nP; ++v) {
        if (!held[static_cast<size_t>(v)])
            continue;
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(static_cast<int>(v), list);
        for (int k = 0; k < count; ++k)
            SetFlag(marks[list[k] - triangles]);
    }
    Unfilled<int32_t>& regionOf = m_vRegionOf;
    regionOf.resize(static_cast<size_t>(nT));
    const std::vector<int32_t> members = KeptInOrder(
        nT, scanT, [&](int64_t t) { return inRegion[static_cast<size_t>(t)] != 0; }, regionOf);
    const int64_t slots = static_cast<int64_t>(members.size());
    const int threads = LoopThreads(static_cast<size_t>(slots), LoopGrain::Adjacency);
    uint8_t* usedMarks = used.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t u = 0; u < slots; ++u)
        for (int k = 0; k < 3; ++k)
            SetFlag(usedMarks[triangles[members[static_cast<size_t>(u)]].Corner(k)]);
    Unfilled<int32_t> pointOf(static_cast<size_t>(nP));
    const std::vector<int32_t> source = KeptInOrder(
        nP, scanP, [&](int64_t p) { return used[static_cast<size_t>(p)] != 0; }, pointOf);

    // The region's structure, as of a mesh of its triangles and points (each
    // tagged with its index in the mesh), read from the mesh's adjacency.
    const int64_t nR = static_cast<int64_t>(source.size());
    m_HalfEdges.BuildFromTriangles(mesh, members, inRegion.data(), regionOf.data(), source, pointOf.data());

    // Record i is region point i; it is held whole when the region holds
    // every triangle round it.
    m_vWhole.resize(source.size());
    sharp.resize(sharpEdges.size());
    const int64_t nSharp = static_cast<int64_t>(sharpEdges.size());
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static) nowait
        for (int64_t i = 0; i < nR; ++i) {
            CORVAMeshTri* const* list = nullptr;
            const int count = edges->GetVertexTriangleList(source[static_cast<size_t>(i)], list);
            bool whole = true;
            for (int k = 0; k < count && whole; ++k)
                whole = marks[list[k] - triangles] != 0;
            m_vWhole[static_cast<size_t>(i)] = whole;
        }
        // The whole structure's marks: border where the mesh has no
        // neighbour, else smooth, and sharp for the listed half-edges (with
        // mutual links the list holds every sharp one).
#pragma omp for schedule(static)
        for (int64_t u = 0; u < slots; ++u)
            for (int s = 0; s < 3; ++s)
                Mark(m_HalfEdges.GetHalfEdge(static_cast<int>(3 * u + s))) =
                    edges->GetNeighbourIndex(members[static_cast<size_t>(u)], s) < 0 ? MarkBorder : MarkSmooth;
#pragma omp for schedule(static)
        for (int64_t k = 0; k < nSharp; ++k) {
            const int32_t i = sharpEdges[static_cast<size_t>(k)];
            CHalfEdge* h = m_HalfEdges.GetHalfEdge(3 * regionOf[static_cast<size_t>(i / 3)] + i % 3);
            Mark(h) = MarkSharp;
            sharp[static_cast<size_t>(k)] = h;
        }
    }
    m_nMeshHalfEdges = static_cast<size_t>(3 * nT);
    m_vWalkStart.clear();
}

void CVXCAM_Main::KeepWalks()
{
    // The curves walk round the double edges' ends (and a few vertices
    // beside them, which walk as before). Counted by one walk, written by a
    // second into place: each record's entries are its own, so the team does
    // not matter.
    const int64_t nV = m_HalfEdges.GetNumVertices();
    std::vector<uint8_t>& keep = m_vWalkKept;
    keep.assign(static_cast<size_t>(nV), 0);
    for (const CDoubleEdge& e : m_vDoubleEdges)
        for (const CHalfEdgeVertex* v : {e.sideAStart, e.sideAEnd, e.sideBStart, e.sideBEnd})
            if (v && Whole(v))
                keep[static_cast<size_t>(m_HalfEdges.GetVertexIndex(v))] = 1;
    m_vWalkStart.assign(static_cast<size_t>(nV) + 1, 0);
    const int threads = LoopThreads(m_vDoubleEdges.size(), WalkGrain);
    if (threads == 1) {
        // One walk each, appended in record order (a failed walk appends
        // nothing): the table the two passes give.
        m_vWalks.clear();
        for (int64_t v = 0; v < nV; ++v) {
            if (keep[static_cast<size_t>(v)])
                m_HalfEdges.GetVertexHalfEdges(m_HalfEdges.GetVertex(static_cast<int>(v)), m_vWalks);
            m_vWalkStart[static_cast<size_t>(v) + 1] = static_cast<int64_t>(m_vWalks.size());
        }
        return;
    }
    auto walkKept = [&](auto&& use) {
#pragma omp parallel num_threads(threads)
        {
            std::vector<CHalfEdge*> walk;
#pragma omp for schedule(static)
            for (int64_t v = 0; v < nV; ++v) {
                if (!keep[static_cast<size_t>(v)])
                    continue;
                walk.clear();
                m_HalfEdges.GetVertexHalfEdges(m_HalfEdges.GetVertex(static_cast<int>(v)), walk);
                use(v, walk);
            }
        }
    };
    walkKept([&](int64_t v, const std::vector<CHalfEdge*>& walk) {
        m_vWalkStart[static_cast<size_t>(v) + 1] = static_cast<int64_t>(walk.size());
    });
    for (int64_t v = 0; v < nV; ++v)
        m_vWalkStart[static_cast<size_t>(v) + 1] += m_vWalkStart[static_cast<size_t>(v)];
    m_vWalks.resize(static_cast<size_t>(m_vWalkStart[static_cast<size_t>(nV)]));
    walkKept([&](int64_t v, const std::vector<CHalfEdge*>& walk) {
        std::copy(walk.begin(), walk.end(), m_vWalks.begin() + m_vWalkStart[static_cast<size_t>(v)]);
    });
}

CHalfEdge* CVXCAM_Main::RegionHalfEdge(const CHalfEdgeVertex* from, const CHalfEdgeVertex* to)
{
    const CORVAMeshEdges* edges = m_pRegionSource->GetMeshEdges();
    const CORVAMeshTri* triangles = m_pRegionSource->m_vTriangles.data();
    const int32_t a = from->tag, b = to->tag;
    CORVAMeshTri* const* list = nullptr;
    const int n = edges->GetVertexTriangleList(a, list);
    // With mutual links every edge has at most two triangles, so the star is
    // one fan exactly when the triangles linked across its edges at `a`
    // reach all of it; the walk then meets every one (n half-edges at most
    // each way).
    if (n > CORVAHalfEdgeStructure::WalkLimit) {
        Reached(from);
        return nullptr;
    }
    int reached[CORVAHalfEdgeStructure::WalkLimit];
    bool seen[CORVAHalfEdgeStructure::WalkLimit] = {};
    int count = 0;
    if (n > 0) {
        reached[count++] = 0;
        seen[0] = true;
    }
    for (int q = 0; q < count; ++q) {
        const int t = static_cast<int>(list[reached[q]] - triangles);
        for (int s = 0; s < 3; ++s) {
            if (triangles[t].Corner(s) != a && triangles[t].Corner((s + 1) % 3) != a)
                continue;
            const CORVAMeshTri* nb = edges->GetNeighbour(t, s);
            CORVAMeshTri* const* at = nb ? std::lower_bound(list, list + n, nb) : list + n;
            if (at == list + n || *at != nb || seen[at - list])
                continue;
            seen[at - list] = true;
            reached[count++] = static_cast<int>(at - list);
        }
    }
    if (count != n) {
        Reached(from);
        return nullptr;
    }
    for (int k = 0; k < n; ++k) {
        const int64_t t = list[k] - triangles;
        for (int s = 0; s < 3; ++s) {
            if (triangles[t].Corner(s) != a || triangles[t].Corner((s + 1) % 3) != b)
                continue;
            if (!m_vInRegion[static_cast<size_t>(t)]) {
                Reached(from);
                return nullptr;
            }
            return m_HalfEdges.GetHalfEdge(static_cast<int>(3 * int64_t(m_vRegionOf[static_cast<size_t>(t)]) + s));
        }
    }
    return nullptr;
}

void CVXCAM_Main::FindRingsInRegion(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& rings)
{
    std::vector<int32_t> sharpEdges;
    if (m_nRegionRounds > 0 && orvena::mesh::HasValidCorners(mesh) && ListSharpMeshEdges(mesh, sharpEdges))
        if (FindRingsInRegions(mesh, sharpEdges, rings))
            return;
    // The region grown to the whole mesh: every vertex is held whole, so
    // nothing is walked off, and its structure marks its own edges (where
    // a link is not mutual, the order of the marks needs it). A run that
    // walked off its region left the mesh and the rings as they were. A
    // corner outside the points gives an empty structure, and no rings.
    m_HalfEdges.BuildFromMesh(mesh);
    std::vector<CHalfEdge*> sharp;
    ClassifyEdges(sharp);
    DetectFromSharpEdges(mesh, sharp, rings);
}

bool CVXCAM_Main::FindRingsInRegions(CObjTriMesh& mesh, const std::vector<int32_t>& sharpEdges,
                                     std::vector<CObjPtCloud*>& rings)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const int64_t nP = static_cast<int64_t>(mesh.m_vPoints.size());
    // A few flags an element: the sharp half-edges and, for the one-rings,
    // a scan of the points.
    const int64_t nSharp = static_cast<int64_t>(sharpEdges.size());
    const int threads = LoopThreads(static_cast<size_t>(nSharp), LoopGrain::Adjacency);
    const int scanP = LoopThreads(static_cast<size_t>(nP), LoopGrain::Scan);
    // Per point: 0 not held, 1 held, 2 held as a one-ring of a held point.
    std::vector<uint8_t> held(static_cast<size_t>(nP), 0);
    uint8_t* heldMarks = held.data();
    // The pairing walks round the ends of a sharp edge and of the candidates
    // across its triangle's other edges: the corners of its triangle and of
    // the three beside it.
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < nSharp; ++k) {
        const int t = sharpEdges[static_cast<size_t>(k)] / 3;
        for (int c = 0; c < 3; ++c)
            SetFlag(heldMarks[triangles[t].Corner(c)]);
        for (int s = 0; s < 3 && m_nRegionReach > 0; ++s)
            if (const CORVAMeshTri* nb = edges->GetNeighbour(t, s))
                for (int c = 0; c < 3; ++c)
                    SetFlag(heldMarks[nb->Corner(c)]);
    }
    // Optionally their one-rings as well. Only entries 0 change (to 2), so
    // which points are expanded does not depend on the threads.
    auto holdOneRing = [&](int32_t v) {
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(v, list);
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < 3; ++c) {
                std::atomic_ref<uint8_t> mark(heldMarks[list[k]->Corner(c)]);
                if (mark.load(std::memory_order_relaxed) == 0)
                    mark.store(2, std::memory_order_relaxed);
            }
    };
    if (m_nRegionReach > 1) {
#pragma omp parallel for schedule(static) num_threads(scanP)
        for (int64_t v = 0; v < nP; ++v)
            if (std::atomic_ref<uint8_t>(heldMarks[v]).load(std::memory_order_relaxed) == 1)
                holdOneRing(static_cast<int32_t>(v));
    }
    std::vector<CHalfEdge*> sharp;
    for (int round = 0; round < m_nRegionRounds; ++round) {
        BuildRegion(mesh, held, sharpEdges, sharp);
        m_vMissed.clear();
        if (DetectFromSharpEdges(mesh, sharp, rings))
            return true;
        // Each vertex noted, with its one-ring, held whole next time.
        for (int32_t r : m_vMissed) {
            const int32_t v = m_HalfEdges.GetVertex(r)->tag;
            held[static_cast<size_t>(v)] = 1;
            holdOneRing(v);
        }
    }
    m_vWhole.clear();
    m_vMissed.clear();
    m_nMeshHalfEdges = 0;
    m_pRegionSource = nullptr;
    m_vWalkStart.clear();
    return false;
}

bool CVXCAM_Main::DetectFromSharpEdges(CObjTriMesh& mesh, const std::vector<CHalfEdge*>& sharp,
                                       std::vector<CObjPtCloud*>& rings)
{
    PairSharpEdges(sharp);
    if (!m_vMissed.empty())
        return false;
    if (!m_vWhole.empty())
        KeepWalks();
    std::vector<CDoubleCurve> curves;
    BuildDoubleCurves(curves);
    if (!m_vMissed.empty())
        return false;
    CompleteCurves(curves);
    if (!m_vMissed.empty())
        return false;
    BuildRings(curves, mesh, sharp, rings);
    return m_vMissed.empty();
}
