#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

// One end of a split segment: the edge identifier (relative to the split
// triangle) it lies on, its chain point, and whether the segment starts there.
struct SegmentEnd {
    int32_t edge;
    int point;
    bool isStart;
};

// The slot of the edge between vertices va and vb in triangle t, whichever
// way round the triangle runs it; -1 when t has no such edge.
int SlotOfEdge(const CORVAMeshTri& tri, int32_t va, int32_t vb)
{
    for (int k = 0; k < 3; ++k) {
        const int32_t p = tri.Corner(k), q = tri.Corner((k + 1) % 3);
        if ((p == va && q == vb) || (p == vb && q == va))
            return k;
    }
    return -1;
}

void ClearTriangleTags(CObjTriMesh& mesh)
{
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 0;
}

// Progress in per mille for a point `fraction` of the way through the range
// given in per cent (single precision, truncated).
void ShowProgress(CORVAApp* app, int from, int to, float fraction)
{
    if (app == nullptr || from <= 0 || to <= 0)
        return;
    app->SetProgress(10 * static_cast<int>(static_cast<float>(from) + fraction * static_cast<float>(to - from)));
}

}   // namespace

int CORVAClipMesh::ClipMeshWithCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, bool closed, CObjTriMesh& inner,
                                     CObjTriMesh& outer, CObjPtCloud& projected, int progressFrom, int progressTo,
                                     float searchRadius)
{
    // The projection and the cut index the triangles by their corners.
    if (!orvena::mesh::HasValidCorners(mesh))
        return -1;
    ShowProgress(m_pApp, progressFrom, progressTo, 0.33f);
    m_bSkipBorderExtension = closed;
    if (ProjectPolylineOntoMesh(curve, closed, mesh, projected, searchRadius) != 0) {
        // The projection counts in the triangle tags; a clip leaves them 0.
        ClearTriangleTags(mesh);
        return -1;
    }
    ShowProgress(m_pApp, progressFrom, progressTo, 0.66f);

    ShowProgress(m_pApp, progressFrom, progressTo, 1.0f);
    if (CutAndSplit(mesh, projected, closed, inner, outer) != 0)
        return -1;
    inner.ComputeBoundingBox();
    if (m_bInnerOnly)
        return 0;
    outer.ComputeBoundingBox();
    inner.ComputeCreaseNormals();
    outer.ComputeCreaseNormals();
    return 0;
}

int CORVAClipMesh::ClipMeshWithCurveObject(CObjTriMesh& mesh, const CORVAObject& curveObject, float searchRadius,
                                           CObjTriMesh& inner, CObjTriMesh& outer, CObjPtCloud& projected)
{
    CObjPtCloud polyline;
    bool closed = false;
    if (!ConvertCurveObject(curveObject, polyline, closed))
        return -1;
    const int result = ClipMeshWithCurve(mesh, polyline, closed, inner, outer, projected, 0, 100, searchRadius);
    if (m_pApp)
        m_pApp->SetProgress(0);
    return result;
}

struct CORVAClipMesh::CutPieces {
    // Vertex indices of the added points start after the input mesh's.
    int32_t firstVertex = 0;
    std::vector<CORVAMeshTri> triangles;
    std::vector<CORVAPt> points;
    // The added vertex of every chain point, -1 while it has none, so that a
    // point shared by two segments gets one vertex.
    std::vector<int32_t> vertexOf;
    // The input triangle each added triangle replaces (set before a split).
    int32_t current = -1;
    std::vector<int32_t> source;

    // The vertex of chain point `point`, added (with the normal of the
    // triangle it splits, colour 0x00D0D0C0, tag 0) on first use.
    int32_t VertexOf(const CObjPtCloud& chain, int point, const CORVAMeshTri& tri)
    {
        int32_t& vertex = vertexOf[static_cast<size_t>(point)];
        if (vertex < 0) {
            const CORVAPt& source = chain.m_vPoints[static_cast<size_t>(point)];
            CORVAPt added;
            added.x = source.x;
            added.y = source.y;
            added.z = source.z;
            added.nx = tri.nx;
            added.ny = tri.ny;
            added.nz = tri.nz;
            added.colour = CORVAPt::DefaultColour;
            added.tag = 0;
            vertex = firstVertex + static_cast<int32_t>(points.size());
            points.push_back(added);
        }
        return vertex;
    }

    void Add(int32_t a, int32_t b, int32_t c, const CORVAMeshTri& like, int32_t label)
    {
        CORVAMeshTri tri(a, b, c);
        tri.nx = like.nx;
        tri.ny = like.ny;
        tri.nz = like.nz;
        tri.tag = label;
        triangles.push_back(tri);
        source.push_back(current);
    }
};

void CORVAClipMesh::SplitTriangleBySegment(const CORVAMeshTri& tri, const CObjPtCloud& chain, int a, int slotA, int b,
                                           int slotB, CutPieces& pieces)
{
    const int32_t A = pieces.VertexOf(chain, a, tri);
    const int32_t B = pieces.VertexOf(chain, b, tri);
    const auto C = [&tri](int k) { return tri.Corner(k % 3); };
    if (slotB == (slotA + 1) % 3) {
        // The corner between the two edges, C_b, lies to the right of A -> B.
        pieces.Add(A, C(slotB), B, tri, LabelRight);
        pieces.Add(A, B, C(slotB + 1), tri, LabelLeft);
        pieces.Add(A, C(slotB + 1), C(slotA), tri, LabelLeft);
    } else {
        // The corner between the two edges, C_a, lies to the left of A -> B.
        pieces.Add(B, C(slotA), A, tri, LabelLeft);
        pieces.Add(B, A, C(slotA + 1), tri, LabelRight);
        pieces.Add(B, C(slotA + 1), C(slotA + 2), tri, LabelRight);
    }
}

void CORVAClipMesh::SplitTriangleAtEdgePoint(const CORVAMeshTri& tri, const CObjPtCloud& chain, int p, int slot,
                                             bool isStart, CutPieces& pieces)
{
    const int32_t P = pieces.VertexOf(chain, p, tri);
    const auto C = [&tri](int k) { return tri.Corner(k % 3); };
    // The cut goes on from P to the opposite corner: seen from the split
    // triangle across the edge, the edge's start corner C_e lies on the right
    // where the cut enters there and on the left where it leaves.
    pieces.Add(P, C(slot + 2), C(slot), tri, isStart ? LabelRight : LabelLeft);
    pieces.Add(P, C(slot + 1), C(slot + 2), tri, isStart ? LabelLeft : LabelRight);
}

int CORVAClipMesh::CutMeshAlongCurve(CObjTriMesh& mesh, const CObjPtCloud& chain, bool closed, CObjTriMesh& cutMesh)
{
    CutPieces pieces;
    if (PrepareCut(mesh, chain, closed, pieces) != 0)
        return -1;
    // Cutting a mesh into itself goes through a mesh of its own.
    CObjTriMesh separate;
    CObjTriMesh& target = &cutMesh == &mesh ? separate : cutMesh;
    MaterialiseCut(mesh, pieces, target);
    ClearTriangleTags(mesh);
    if (&target != &cutMesh)
        cutMesh.SwapGeometry(target);
    return 0;
}

int CORVAClipMesh::PrepareCut(CObjTriMesh& mesh, const CObjPtCloud& chain, bool closed, CutPieces& pieces)
{
    const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (edges == nullptr)
        return -1;
    const size_t numPoints = mesh.m_vPoints.size();
    // The input's tags mark the split triangles with -1 until the cut mesh is
    // made; the caller clears them.
    ClearTriangleTags(mesh);
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;

    const int n = chain.GetNumPoints();
    const int segments = n < 2 ? 0 : (closed ? n : n - 1);
    pieces.firstVertex = static_cast<int32_t>(numPoints);
    pieces.vertexOf.assign(static_cast<size_t>(n), -1);
    pieces.points.reserve(static_cast<size_t>(n));
    // Three triangles per split segment, up to two more at each of its ends.
    pieces.triangles.reserve(7 * static_cast<size_t>(segments));
    std::vector<SegmentEnd> ends;
    ends.reserve(2 * static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const int a = i, b = (i + 1) % n;
        int32_t tagA = chain.m_vPoints[static_cast<size_t>(a)].tag;
        int32_t tagB = chain.m_vPoints[static_cast<size_t>(b)].tag;
        const int t = FindCommonTriangle(mesh, tagA, tagB);
        if (t < 0)
            continue;
        const int slotA = tagA % 3, slotB = tagB % 3;
        // Two points on one edge (a fallback path may run along an edge) split
        // nothing; the neighbours across the adjoining segments' ends close
        // the cut.
        if (slotA == slotB)
            continue;
        // A triangle passed twice is cut at its first passage only.
        if (triangles[static_cast<size_t>(t)].tag == LabelSplit)
            continue;
        triangles[static_cast<size_t>(t)].tag = LabelSplit;
        pieces.current = t;
        SplitTriangleBySegment(triangles[static_cast<size_t>(t)], chain, a, slotA, b, slotB, pieces);
        ends.push_back({t * 3 + slotA, a, true});
        ends.push_back({t * 3 + slotB, b, false});
    }

    // Where the chain leaves off (the ends of an open curve, a skipped
    // segment, a second passage) the triangle across the end edge is split
    // from the end point to its far corner.
    for (const SegmentEnd& end : ends) {
        const int t = end.edge / 3, slot = end.edge % 3;
        const int neighbour = edges->GetNeighbourIndex(t, slot);
        if (neighbour < 0 || triangles[static_cast<size_t>(neighbour)].tag == LabelSplit)
            continue;
        const CORVAMeshTri& tri = triangles[static_cast<size_t>(t)];
        const CORVAMeshTri& other = triangles[static_cast<size_t>(neighbour)];
        const int neighbourSlot = SlotOfEdge(other, tri.Corner(slot), tri.Corner((slot + 1) % 3));
        if (neighbourSlot < 0)
            continue;
        pieces.current = neighbour;
        SplitTriangleAtEdgePoint(other, chain, end.point, neighbourSlot, end.isStart, pieces);
        triangles[static_cast<size_t>(neighbour)].tag = LabelSplit;
    }

    return 0;
}

void CORVAClipMesh::MaterialiseCut(CObjTriMesh& mesh, const CutPieces& pieces, CObjTriMesh& cutMesh)
{
    const size_t numPoints = mesh.m_vPoints.size();
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    // The cut mesh: the untouched triangles in order, then the added ones;
    // the vertices in order without those no triangle uses any more (one
    // copy of the mesh, as the split triangles are few).
    const size_t numAdded = pieces.points.size();
    std::vector<int32_t> newIndex(numPoints + numAdded, -1);
    size_t kept = 0;
    for (const CORVAMeshTri& tri : triangles) {
        if (tri.tag == LabelSplit)
            continue;
        newIndex[static_cast<size_t>(tri.i0)] = 0;
        newIndex[static_cast<size_t>(tri.i1)] = 0;
        newIndex[static_cast<size_t>(tri.i2)] = 0;
        ++kept;
    }
    for (const CORVAMeshTri& tri : pieces.triangles) {
        newIndex[static_cast<size_t>(tri.i0)] = 0;
        newIndex[static_cast<size_t>(tri.i1)] = 0;
        newIndex[static_cast<size_t>(tri.i2)] = 0;
    }
    int32_t used = 0;
    for (int32_t& index : newIndex)
        if (index == 0)
            index = used++;

    CObjTriMesh& target = cutMesh;
    target.Clear();
    target.ReserveTrianglesAndPoints(static_cast<int>(kept + pieces.triangles.size()), used);
    for (size_t v = 0; v < numPoints; ++v)
        if (newIndex[v] >= 0)
            target.m_vPoints.push_back(mesh.m_vPoints[v]);
    for (size_t v = 0; v < numAdded; ++v)
        if (newIndex[numPoints + v] >= 0)
            target.m_vPoints.push_back(pieces.points[v]);
    const auto appendMapped = [&](const CORVAMeshTri& tri) {
        target.m_vTriangles.push_back(tri);
        CORVAMeshTri& copy = target.m_vTriangles.back();
        copy.i0 = newIndex[static_cast<size_t>(tri.i0)];
        copy.i1 = newIndex[static_cast<size_t>(tri.i1)];
        copy.i2 = newIndex[static_cast<size_t>(tri.i2)];
    };
    for (const CORVAMeshTri& tri : triangles)
        if (tri.tag != LabelSplit)
            appendMapped(tri);
    for (const CORVAMeshTri& tri : pieces.triangles)
        appendMapped(tri);
}

namespace {

// A cut mesh as the region growing reads it: its triangles with their labels
// (tags), edge neighbours and vertices.
struct MaterialisedCut {
    CObjTriMesh& mesh;
    const CORVAMeshEdges& edges;

    int NumTriangles() const { return mesh.GetNumTriangles(); }
    int NumPoints() const { return mesh.GetNumPoints(); }
    int FirstLabelled() const { return 0; }
    bool Live(int) const { return true; }
    int32_t& Label(int t) { return mesh.m_vTriangles[static_cast<size_t>(t)].tag; }
    int32_t Neighbour(int t, int k) const { return edges.GetNeighbourIndex(t, k); }
    const CORVAMeshTri& Triangle(int t) const { return mesh.m_vTriangles[static_cast<size_t>(t)]; }
    const CORVAPt& Point(int v) const { return mesh.m_vPoints[static_cast<size_t>(v)]; }
};

// Triangles per thread from which the copies of the split run in parallel.
constexpr size_t CopyGrain = 16384;

// Copies the triangles `list` of the cut in that order into target (emptied
// first), each with the cut's normal and tag 0, and the vertices they use in
// the order of their first use, as one pass appending triangle after
// triangle does. A vertex's place follows from the first corner that names
// it (the smallest corner position, found on all threads), so the copies
// run in parallel.
template <class Cut>
void CopyTrianglesInOrder(const Cut& cut, const std::vector<int32_t>& list, CObjTriMesh& target)
{
    const int64_t n = static_cast<int64_t>(list.size());
    const int64_t corners = 3 * n;
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), CopyGrain);
    std::vector<int64_t> firstUse(static_cast<size_t>(cut.NumPoints()), corners);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < n; ++i) {
        const CORVAMeshTri& tri = cut.Triangle(list[static_cast<size_t>(i)]);
        for (int k = 0; k < 3; ++k) {
            std::atomic_ref<int64_t> first(firstUse[static_cast<size_t>(tri.Corner(k))]);
            const int64_t position = 3 * i + k;
            int64_t seen = first.load(std::memory_order_relaxed);
            while (position < seen && !first.compare_exchange_weak(seen, position, std::memory_order_relaxed)) {
            }
        }
    }
    // Per block of triangles the vertices first used there, then their places.
    std::vector<int64_t> blockStart(static_cast<size_t>(threads) + 1, 0);
    const auto blockBegin = [n, threads](int b) { return n * b / threads; };
    const auto isFirst = [&](int64_t i, int k) {
        const int32_t v = cut.Triangle(list[static_cast<size_t>(i)]).Corner(k);
        return firstUse[static_cast<size_t>(v)] == 3 * i + k;
    };
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int b = 0; b < threads; ++b) {
        int64_t count = 0;
        for (int64_t i = blockBegin(b); i < blockBegin(b + 1); ++i)
            for (int k = 0; k < 3; ++k)
                count += isFirst(i, k);
        blockStart[static_cast<size_t>(b) + 1] = count;
    }
    for (int b = 0; b < threads; ++b)
        blockStart[static_cast<size_t>(b) + 1] += blockStart[static_cast<size_t>(b)];

    target.Clear();
    target.m_vPoints.resize(static_cast<size_t>(blockStart.back()));
    target.m_vTriangles.resize(static_cast<size_t>(n));
    // Per vertex its place in target.
    std::vector<int32_t> place(firstUse.size(), -1);
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static, 1)
        for (int b = 0; b < threads; ++b) {
            int64_t next = blockStart[static_cast<size_t>(b)];
            for (int64_t i = blockBegin(b); i < blockBegin(b + 1); ++i)
                for (int k = 0; k < 3; ++k)
                    if (isFirst(i, k)) {
                        const int32_t v = cut.Triangle(list[static_cast<size_t>(i)]).Corner(k);
                        place[static_cast<size_t>(v)] = static_cast<int32_t>(next);
                        target.m_vPoints[static_cast<size_t>(next)] = cut.Point(v);
                        ++next;
                    }
        }
#pragma omp for schedule(static)
        for (int64_t i = 0; i < n; ++i) {
            const CORVAMeshTri& tri = cut.Triangle(list[static_cast<size_t>(i)]);
            CORVAMeshTri& copy = target.m_vTriangles[static_cast<size_t>(i)];
            copy = CORVAMeshTri(place[static_cast<size_t>(tri.i0)], place[static_cast<size_t>(tri.i1)],
                                place[static_cast<size_t>(tri.i2)]);
            copy.nx = tri.nx;
            copy.ny = tri.ny;
            copy.nz = tri.nz;
            copy.tag = 0;
        }
    }
}

// Grows the region of the left labels up to the right ones and copies it
// to inner (in the order of the growth), all other live triangles to outer
// (in index order; outer null: not copied); -1, with inner and outer
// untouched, when the region reaches more than half of the untouched
// neighbours of the right side.
template <class Cut>
int GrowAndCopy(Cut& cut, CObjTriMesh& inner, CObjTriMesh* outer, CORVAMonitor* monitor)
{
    constexpr int32_t Left = 1, Right = 2, Grown = 3;
    const int numTriangles = cut.NumTriangles();
    // Labels 1 and 2 occur from this triangle on.
    const int firstLabelled = cut.FirstLabelled();

    // The untouched triangles next to the right side of the cut: a region
    // that reaches most of them has leaked around the cut.
    std::vector<int32_t> outerNeighbours;
    {
        std::vector<uint8_t> listed(static_cast<size_t>(numTriangles), 0);
        for (int t = firstLabelled; t < numTriangles; ++t) {
            if (!cut.Live(t) || cut.Label(t) != Right)
                continue;
            for (int k = 0; k < 3; ++k) {
                const int32_t nb = cut.Neighbour(t, k);
                if (nb >= 0 && cut.Label(nb) == 0 && !listed[static_cast<size_t>(nb)]) {
                    listed[static_cast<size_t>(nb)] = 1;
                    outerNeighbours.push_back(nb);
                }
            }
        }
    }

    // The growth in the order it takes the triangles.
    std::vector<int32_t> order;
    std::vector<int32_t> stack;
    for (int t = firstLabelled; t < numTriangles; ++t) {
        if (cut.Live(t) && cut.Label(t) == Left) {
            cut.Label(t) = Grown;
            stack.push_back(t);
        }
    }
    while (!stack.empty()) {
        const int t = stack.back();
        stack.pop_back();
        order.push_back(t);
        for (int k = 0; k < 3; ++k) {
            const int32_t nb = cut.Neighbour(t, k);
            if (nb < 0)
                continue;
            int32_t& label = cut.Label(nb);
            if (label != Right && label != Grown) {
                label = Grown;
                stack.push_back(nb);
            }
        }
    }

    int reached = 0;
    for (const int32_t t : outerNeighbours)
        reached += cut.Label(t) == Grown;
    if (monitor)
        monitor->LogFormat("%d of %d outer neighbors reached by region growing\n", reached,
                           static_cast<int>(outerNeighbours.size()));
    if (static_cast<double>(reached) > 0.5 * static_cast<double>(outerNeighbours.size())) {
        if (monitor)
            monitor->LogFormat("Splitting failed, penetration!\n");
        return -1;
    }

    if (!outer) {
        CObjTriMesh grown;
        CopyTrianglesInOrder(cut, order, grown);
        inner.SwapGeometry(grown);
        return 0;
    }

    // All other live triangles in index order, gathered block by block.
    std::vector<int32_t> rest;
    {
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(numTriangles), CopyGrain);
        std::vector<std::vector<int32_t>> blocks(static_cast<size_t>(threads));
#pragma omp parallel for schedule(static, 1) num_threads(threads)
        for (int b = 0; b < threads; ++b) {
            const int from = static_cast<int>(static_cast<int64_t>(numTriangles) * b / threads);
            const int to = static_cast<int>(static_cast<int64_t>(numTriangles) * (b + 1) / threads);
            for (int t = from; t < to; ++t)
                if (cut.Live(t) && cut.Label(t) != Grown)
                    blocks[static_cast<size_t>(b)].push_back(t);
        }
        size_t total = 0;
        for (const std::vector<int32_t>& block : blocks)
            total += block.size();
        rest.reserve(total);
        for (const std::vector<int32_t>& block : blocks)
            rest.insert(rest.end(), block.begin(), block.end());
    }

    CObjTriMesh grown, others;
    CopyTrianglesInOrder(cut, order, grown);
    CopyTrianglesInOrder(cut, rest, others);
    inner.SwapGeometry(grown);
    outer->SwapGeometry(others);
    return 0;
}

}   // namespace

// The cut mesh read in place: the input's triangles (those split are dead)
// followed by the added ones, the input's vertices followed by the added
// ones, in the order the materialised cut mesh keeps them, so the growth
// visits and copies the same triangles in the same order. Only the
// neighbours the growth can use are linked: an added triangle is either a
// seed (left) or a barrier (right), so the links between added triangles,
// and from untouched ones to added ones, never change what it reaches; the
// links from added triangles to untouched ones across the replaced
// triangle's edges are those an adjacency build gives on a manifold mesh.
struct CORVAClipMesh::InPlaceCut {
    CObjTriMesh& mesh;
    const CORVAMeshEdges& edges;
    CutPieces& pieces;
    int numInput = 0;
    int numInputPoints = 0;
    // Untouched triangles across the edges of the added ones (3 each, -1 none).
    std::vector<int32_t> addedNeighbours;

    int NumTriangles() const { return numInput + static_cast<int>(pieces.triangles.size()); }
    // The input's triangles are untouched (0) or split (dead).
    int FirstLabelled() const { return numInput; }
    int NumPoints() const { return numInputPoints + static_cast<int>(pieces.points.size()); }
    bool Live(int t) const { return t >= numInput || mesh.m_vTriangles[static_cast<size_t>(t)].tag != LabelSplit; }
    int32_t& Label(int t)
    {
        return t < numInput ? mesh.m_vTriangles[static_cast<size_t>(t)].tag
                            : pieces.triangles[static_cast<size_t>(t - numInput)].tag;
    }
    int32_t Neighbour(int t, int k) const
    {
        if (t >= numInput)
            return addedNeighbours[3 * static_cast<size_t>(t - numInput) + static_cast<size_t>(k)];
        const int32_t n = edges.GetNeighbourIndex(t, k);
        return n < 0 || mesh.m_vTriangles[static_cast<size_t>(n)].tag == LabelSplit ? -1 : n;
    }
    const CORVAMeshTri& Triangle(int t) const
    {
        return t < numInput ? mesh.m_vTriangles[static_cast<size_t>(t)]
                            : pieces.triangles[static_cast<size_t>(t - numInput)];
    }
    const CORVAPt& Point(int v) const
    {
        return v < numInputPoints ? mesh.m_vPoints[static_cast<size_t>(v)]
                                  : pieces.points[static_cast<size_t>(v - numInputPoints)];
    }

    void Link()
    {
        const size_t added = pieces.triangles.size();
        addedNeighbours.assign(3 * added, -1);
        for (size_t p = 0; p < added; ++p) {
            const CORVAMeshTri& tri = pieces.triangles[p];
            const int32_t source = pieces.source[p];
            for (int k = 0; k < 3; ++k) {
                const int32_t u = tri.Corner(k), v = tri.Corner((k + 1) % 3);
                // Edges through an added vertex lie inside the replaced
                // triangle or along the cut: added triangles on both sides.
                if (u >= numInputPoints || v >= numInputPoints)
                    continue;
                const int s = SlotOfEdge(mesh.m_vTriangles[static_cast<size_t>(source)], u, v);
                const int32_t n = s < 0 ? -1 : edges.GetNeighbourIndex(source, s);
                if (n >= 0 && mesh.m_vTriangles[static_cast<size_t>(n)].tag != LabelSplit)
                    addedNeighbours[3 * p + static_cast<size_t>(k)] = n;
            }
        }
    }
};

bool CORVAClipMesh::EdgesAreManifold(const CObjTriMesh& mesh, const CORVAMeshEdges& edges)
{
    // Every triangle's neighbour names it back across the same edge exactly
    // when no edge has three or more triangles (the table keeps one of them,
    // so some triangle of such an edge is not named back).
    const int64_t numTriangles = static_cast<int64_t>(mesh.m_vTriangles.size());
    int broken = 0;
#pragma omp parallel for schedule(static) reduction(|         \
                                                    : broken) \
    num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(numTriangles)))
    for (int64_t t = 0; t < numTriangles; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        if (tri.i0 == tri.i1 || tri.i1 == tri.i2 || tri.i0 == tri.i2) {
            broken |= 1;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int32_t n = edges.GetNeighbourIndex(static_cast<int>(t), k);
            if (n < 0)
                continue;
            const int s = SlotOfEdge(mesh.m_vTriangles[static_cast<size_t>(n)], tri.Corner(k), tri.Corner((k + 1) % 3));
            if (s < 0 || edges.GetNeighbourIndex(n, s) != t)
                broken |= 1;
        }
    }
    return broken == 0;
}

int CORVAClipMesh::CutAndSplit(CObjTriMesh& mesh, const CObjPtCloud& chain, bool closed, CObjTriMesh& inner,
                               CObjTriMesh& outer)
{
    CutPieces pieces;
    if (PrepareCut(mesh, chain, closed, pieces) != 0) {
        ClearTriangleTags(mesh);
        return -1;
    }
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    int result = -1;
    if (EdgesAreManifold(mesh, edges)) {
        ScopedStopwatch stopwatch(m_pMonitor, "Splitting");
        InPlaceCut cut{mesh, edges, pieces, mesh.GetNumTriangles(), mesh.GetNumPoints(), {}};
        cut.Link();
        result = GrowAndCopy(cut, inner, m_bInnerOnly ? nullptr : &outer, m_pMonitor);
        if (result != 0)
            stopwatch.Cancel();
        ClearTriangleTags(mesh);
    } else {
        CObjTriMesh cutMesh;
        MaterialiseCut(mesh, pieces, cutMesh);
        ClearTriangleTags(mesh);
        ScopedStopwatch stopwatch(m_pMonitor, "Splitting");
        result = SplitByRegionGrowing(cutMesh, inner, outer);
        if (result != 0)
            stopwatch.Cancel();
    }
    return result;
}

int CORVAClipMesh::SplitByRegionGrowing(CObjTriMesh& cutMesh, CObjTriMesh& inner, CObjTriMesh& outer)
{
    const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(cutMesh);
    if (edges == nullptr)
        return -1;
    MaterialisedCut cut{cutMesh, *edges};
    return GrowAndCopy(cut, inner, m_bInnerOnly ? nullptr : &outer, m_pMonitor);
}
