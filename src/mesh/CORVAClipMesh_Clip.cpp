#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/CORVAClipMesh.h"
#include "mesh/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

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

void AppendTriangle(CObjTriMesh& mesh, int32_t a, int32_t b, int32_t c, const CORVAMeshTri& like, int32_t label)
{
    CORVAMeshTri tri(a, b, c);
    tri.nx = like.nx;
    tri.ny = like.ny;
    tri.nz = like.nz;
    tri.tag = label;
    mesh.m_vTriangles.push_back(tri);
}

// Appends triangle t of source to target through vertexMap (source vertex ->
// target vertex, -1 while not copied), copying a vertex on first use.
void CopyTriangle(const CObjTriMesh& source, int t, CObjTriMesh& target, std::vector<int32_t>& vertexMap)
{
    const CORVAMeshTri& tri = source.m_vTriangles[static_cast<size_t>(t)];
    CORVAMeshTri copy;
    copy.nx = tri.nx;
    copy.ny = tri.ny;
    copy.nz = tri.nz;
    for (int k = 0; k < 3; ++k) {
        const int32_t v = tri.Corner(k);
        int32_t& mapped = vertexMap[static_cast<size_t>(v)];
        if (mapped < 0) {
            mapped = static_cast<int32_t>(target.m_vPoints.size());
            target.m_vPoints.push_back(source.m_vPoints[static_cast<size_t>(v)]);
        }
        copy.SetCorner(k, mapped);
    }
    copy.tag = 0;
    target.m_vTriangles.push_back(copy);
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

    CObjTriMesh cutMesh;
    if (CutMeshAlongCurve(mesh, projected, closed, cutMesh) != 0) {
        ClearTriangleTags(mesh);
        return -1;
    }
    ShowProgress(m_pApp, progressFrom, progressTo, 1.0f);

    ScopedStopwatch stopwatch(m_pMonitor, "Splitting");
    if (SplitByRegionGrowing(cutMesh, inner, outer) < 0) {
        stopwatch.Cancel();
        return -1;
    }
    stopwatch.Stop();
    inner.ComputeBoundingBox();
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

int32_t CORVAClipMesh::VertexOfChainPoint(CObjTriMesh& local, const CObjPtCloud& chain, int point, const float* normal,
                                          std::vector<int32_t>& vertexOf)
{
    int32_t& vertex = vertexOf[static_cast<size_t>(point)];
    if (vertex < 0) {
        const CORVAPt& source = chain.m_vPoints[static_cast<size_t>(point)];
        CORVAPt added;
        added.x = source.x;
        added.y = source.y;
        added.z = source.z;
        added.nx = normal[0];
        added.ny = normal[1];
        added.nz = normal[2];
        added.colour = CORVAPt::DefaultColour;
        added.tag = 0;
        vertex = static_cast<int32_t>(local.m_vPoints.size());
        local.m_vPoints.push_back(added);
    }
    return vertex;
}

void CORVAClipMesh::SplitTriangleBySegment(CObjTriMesh& local, int t, const CObjPtCloud& chain, int a, int slotA, int b,
                                           int slotB, std::vector<int32_t>& vertexOf)
{
    // A copy: the appends below may move the triangle vector.
    const CORVAMeshTri tri = local.m_vTriangles[static_cast<size_t>(t)];
    const float normal[3] = {tri.nx, tri.ny, tri.nz};
    const int32_t A = VertexOfChainPoint(local, chain, a, normal, vertexOf);
    const int32_t B = VertexOfChainPoint(local, chain, b, normal, vertexOf);
    const auto C = [&tri](int k) { return tri.Corner(k % 3); };
    if (slotB == (slotA + 1) % 3) {
        // The corner between the two edges, C_b, lies to the right of A -> B.
        AppendTriangle(local, A, C(slotB), B, tri, LabelRight);
        AppendTriangle(local, A, B, C(slotB + 1), tri, LabelLeft);
        AppendTriangle(local, A, C(slotB + 1), C(slotA), tri, LabelLeft);
    } else {
        // The corner between the two edges, C_a, lies to the left of A -> B.
        AppendTriangle(local, B, C(slotA), A, tri, LabelLeft);
        AppendTriangle(local, B, A, C(slotA + 1), tri, LabelRight);
        AppendTriangle(local, B, C(slotA + 1), C(slotA + 2), tri, LabelRight);
    }
}

void CORVAClipMesh::SplitTriangleAtEdgePoint(CObjTriMesh& local, int t, const CObjPtCloud& chain, int p, int slot,
                                             bool isStart, std::vector<int32_t>& vertexOf)
{
    const CORVAMeshTri tri = local.m_vTriangles[static_cast<size_t>(t)];
    const float normal[3] = {tri.nx, tri.ny, tri.nz};
    const int32_t P = VertexOfChainPoint(local, chain, p, normal, vertexOf);
    const auto C = [&tri](int k) { return tri.Corner(k % 3); };
    // The cut goes on from P to the opposite corner: seen from the split
    // triangle across the edge, the edge's start corner C_e lies on the right
    // where the cut enters there and on the left where it leaves.
    const int32_t startHalf = isStart ? LabelRight : LabelLeft;
    const int32_t endHalf = isStart ? LabelLeft : LabelRight;
    AppendTriangle(local, P, C(slot + 2), C(slot), tri, startHalf);
    AppendTriangle(local, P, C(slot + 1), C(slot + 2), tri, endHalf);
}

int CORVAClipMesh::CutMeshAlongCurve(CObjTriMesh& mesh, const CObjPtCloud& chain, bool closed, CObjTriMesh& cutMesh)
{
    const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (edges == nullptr)
        return -1;
    ClearTriangleTags(mesh);

    const int n = chain.GetNumPoints();
    const int segments = n < 2 ? 0 : (closed ? n : n - 1);
    // Every split segment adds three triangles and its ends up to two more
    // each; every chain point one vertex.
    CObjTriMesh local;
    local.m_vTriangles.reserve(mesh.m_vTriangles.size() + 3 * static_cast<size_t>(segments) + 4 * segments);
    local.m_vPoints.reserve(mesh.m_vPoints.size() + static_cast<size_t>(n));
    local.m_vTriangles.assign(mesh.m_vTriangles.begin(), mesh.m_vTriangles.end());
    local.m_vPoints.assign(mesh.m_vPoints.begin(), mesh.m_vPoints.end());

    // The local vertex of every chain point, -1 while it has none.
    std::vector<int32_t> vertexOf(static_cast<size_t>(n), -1);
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
        if (local.m_vTriangles[static_cast<size_t>(t)].tag == LabelSplit)
            continue;
        local.m_vTriangles[static_cast<size_t>(t)].tag = LabelSplit;
        SplitTriangleBySegment(local, t, chain, a, slotA, b, slotB, vertexOf);
        ends.push_back({t * 3 + slotA, a, true});
        ends.push_back({t * 3 + slotB, b, false});
    }

    // Where the chain leaves off (the ends of an open curve, a skipped
    // segment, a second passage) the triangle across the end edge is split
    // from the end point to its far corner.
    for (const SegmentEnd& end : ends) {
        const int t = end.edge / 3, slot = end.edge % 3;
        const int neighbour = edges->GetNeighbourIndex(t, slot);
        if (neighbour < 0 || local.m_vTriangles[static_cast<size_t>(neighbour)].tag == LabelSplit)
            continue;
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        const int neighbourSlot = SlotOfEdge(mesh.m_vTriangles[static_cast<size_t>(neighbour)], tri.Corner(slot),
                                             tri.Corner((slot + 1) % 3));
        if (neighbourSlot < 0)
            continue;
        SplitTriangleAtEdgePoint(local, neighbour, chain, end.point, neighbourSlot, end.isStart, vertexOf);
        local.m_vTriangles[static_cast<size_t>(neighbour)].tag = LabelSplit;
    }

    local.CopyWithoutDeletedTriangles(cutMesh);
    return 0;
}

int CORVAClipMesh::SplitByRegionGrowing(CObjTriMesh& cutMesh, CObjTriMesh& inner, CObjTriMesh& outer)
{
    const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(cutMesh);
    if (edges == nullptr)
        return -1;
    std::vector<CORVAMeshTri>& triangles = cutMesh.m_vTriangles;
    const int numTriangles = cutMesh.GetNumTriangles();
    const int numPoints = cutMesh.GetNumPoints();

    // The untouched triangles next to the right side of the cut: a region
    // that reaches most of them has leaked around the cut.
    std::vector<int32_t> outerNeighbours;
    {
        std::vector<uint8_t> listed(static_cast<size_t>(numTriangles), 0);
        for (int t = 0; t < numTriangles; ++t) {
            if (triangles[static_cast<size_t>(t)].tag != LabelRight)
                continue;
            for (int k = 0; k < 3; ++k) {
                const int32_t nb = edges->GetNeighbourIndex(t, k);
                if (nb >= 0 && triangles[static_cast<size_t>(nb)].tag == 0 && !listed[static_cast<size_t>(nb)]) {
                    listed[static_cast<size_t>(nb)] = 1;
                    outerNeighbours.push_back(nb);
                }
            }
        }
    }

    CObjTriMesh grown;
    grown.ReserveTrianglesAndPoints(numTriangles, numPoints);
    std::vector<int32_t> vertexMap(static_cast<size_t>(numPoints), -1);
    std::vector<int32_t> stack;
    for (int t = 0; t < numTriangles; ++t) {
        if (triangles[static_cast<size_t>(t)].tag == LabelLeft) {
            triangles[static_cast<size_t>(t)].tag = LabelGrown;
            stack.push_back(t);
        }
    }
    while (!stack.empty()) {
        const int t = stack.back();
        stack.pop_back();
        CopyTriangle(cutMesh, t, grown, vertexMap);
        for (int k = 0; k < 3; ++k) {
            const int32_t nb = edges->GetNeighbourIndex(t, k);
            if (nb < 0)
                continue;
            int32_t& label = triangles[static_cast<size_t>(nb)].tag;
            if (label != LabelRight && label != LabelGrown) {
                label = LabelGrown;
                stack.push_back(nb);
            }
        }
    }

    int reached = 0;
    for (const int32_t t : outerNeighbours)
        reached += triangles[static_cast<size_t>(t)].tag == LabelGrown;
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d of %d outer neighbors reached by region growing\n", reached,
                              static_cast<int>(outerNeighbours.size()));
    if (static_cast<double>(reached) > 0.5 * static_cast<double>(outerNeighbours.size())) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Splitting failed, penetration!\n");
        return -1;
    }

    CObjTriMesh rest;
    rest.ReserveTrianglesAndPoints(numTriangles, numPoints);
    std::fill(vertexMap.begin(), vertexMap.end(), -1);
    for (int t = 0; t < numTriangles; ++t)
        if (triangles[static_cast<size_t>(t)].tag != LabelGrown)
            CopyTriangle(cutMesh, t, rest, vertexMap);

    inner.SwapGeometry(grown);
    outer.SwapGeometry(rest);
    return 0;
}
