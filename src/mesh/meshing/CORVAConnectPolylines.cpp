/*
 * Closes the gap between a mesh's border and a polyline by growing everything inside one mesh,
 * out, and then cutting the scaffolding away. ConnectPolyline drives the rest: it appends a thin
 * band below the polyline, bridges band and border, fills the gaps between bridges, copies these
 * new faces into a separate strip, refines and relaxes it, and appends it to out. Triangle ranges
 * carry the bookkeeping, so triangles may only be appended until the final purge: the mesh ends at
 * T1, the band at T2, bridges and patches at beforeStrip, and the strip follows. Vertex tags link
 * the strip back to out: 0 or more is an index in out, negative a new vertex.
 */
#include "mesh/meshing/CORVAConnectPolylines.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAPt.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

// Tag of a triangle marked for removal.
constexpr int32_t RemovedTag = -1;

// The mesh vertex at which the edge of `code` starts.
int32_t CornerOfCode(const CObjTriMesh& mesh, int32_t code)
{
    // Code 17, for example, names triangle 5 and its corner 2. The code must be 0 or more and its
    // triangle must exist, as nothing is checked here.
    return mesh.m_vTriangles[static_cast<size_t>(code / 3)].Corner(code % 3);
}

// Replaces mesh's geometry by its triangles not tagged RemovedTag and the
// vertices they use, both in their order; the mesh's attributes stay. The
// in-place purge of the mesh moves the last triangle into each gap, which
// would scramble the order callers rely on.
void RemoveTaggedTrianglesInOrder(CObjTriMesh& mesh)
{
    // After the swap this local holds the old geometry, which is released on return.
    CObjTriMesh kept;
    mesh.CopyWithoutDeletedTriangles(kept);
    mesh.SwapGeometry(kept);
}

}   // namespace

// Folds a negative result of the boundary search into -1 and everything else into 0.
// ConnectPolyline uses it purely as a test that a border exists and drops the cloud.
int CORVAConnectPolylines::GetLargestBorder(CObjTriMesh& mesh, CObjPtCloud& cloud)
{
    CORVAMeshFunc meshFunc;
    return meshFunc.GetLongestMeshBoundary(mesh, cloud) < 0 ? -1 : 0;
}

void CORVAConnectPolylines::BuildPolylineBand(const CObjPtCloud& polyline, CObjTriMesh& band)
{
    const int n = polyline.GetNumPoints();
    // Corner indices are offset by the points already in band, so the function also works on a
    // band that is not empty.
    const int first = band.GetNumPoints();
    band.ReserveTrianglesAndPoints(band.GetNumTriangles() + 2 * n, first + 2 * n);
    for (const CORVAPt& p : polyline.m_vPoints)
        band.m_vPoints.push_back(p);
    for (const CORVAPt& p : polyline.m_vPoints) {
        CORVAPt lower;
        lower.x = p.x;
        lower.y = p.y;
        lower.z = p.z - BandDepth;
        lower.colour = BandPointColour;
        lower.tag = 0;
        band.m_vPoints.push_back(lower);
    }
    for (int i = 0; i < n; ++i) {
        // The modulo closes the ring. With n = 4 and first = 0, i = 3 gives j = 0 and the
        // triangles (0, 3, 7) and (0, 7, 4). Edge 0 of the upper triangle runs j to i, against the
        // polyline's direction, and has no partner; the diagonal and the upright edges are each
        // used once in both directions, which keeps the winding consistent.
        const int j = (i + 1) % n;
        CORVAMeshTri upper(first + j, first + i, first + n + i);
        CORVAMeshTri lower(first + j, first + n + i, first + n + j);
        upper.tag = lower.tag = 0;
        band.m_vTriangles.push_back(upper);
        band.m_vTriangles.push_back(lower);
    }
    band.ComputeBoundingBox();
    band.EnsureMeshEdges();
    band.UpdateNormals(false);
}

float CORVAConnectPolylines::FindNearestLoopPoint(const float* position, const CObjPtCloud& loop, int& index) const
{
    index = -1;
    float best = 0.0f;
    for (size_t i = 0; i < loop.m_vPoints.size(); ++i) {
        const CORVAPt& p = loop.m_vPoints[i];
        const float dx = p.x - position[0], dy = p.y - position[1], dz = p.z - position[2];
        const float d2 = std::max(0.0f, dx * dx + dy * dy + dz * dz);
        // The index test accepts the first point whatever its distance; the strict comparison then
        // keeps the earlier of two equally near points.
        if (index < 0 || d2 < best) {
            best = d2;
            index = static_cast<int>(i);
        }
    }
    return index < 0 ? -1.0f : std::sqrt(best);
}

int CORVAConnectPolylines::BridgeBorders(const CObjTriMesh& mesh, const CObjPtCloud& A, const CObjPtCloud& B,
                                         std::vector<int32_t>& codes) const
{
    const int nA = A.GetNumPoints();
    const int nB = B.GetNumPoints();
    // The caller's vector may already hold codes, so success is judged by growth during this call.
    const size_t codesBefore = codes.size();
    if (nA == 0 || nB == 0)
        return -1;
    const int nTriangles = mesh.GetNumTriangles();
    // Rounded up so that ten segments cover the whole loop: 25 points give segments of 3, the
    // ninth holds just point 24 and the tenth is empty. An empty segment simply yields no bridge.
    const int segment = (nA + BridgeSegments - 1) / BridgeSegments;
    for (int k = 0; k < BridgeSegments; ++k) {
        const int begin = k * segment;
        const int end = std::min((k + 1) * segment, nA);
        bool found = false;
        float bestCost = 0.0f;
        int bestP = 0, bestQ = 0, bestU = 0, bestV = 0;
        for (int i = begin; i < end; ++i) {
            const CORVAPt& p = A.m_vPoints[static_cast<size_t>(i)];
            const CORVAPt& q = A.m_vPoints[static_cast<size_t>((i + 1) % nA)];
            // A point whose code names no triangle has no face to bridge from.
            if (p.tag < 0 || p.tag / 3 >= nTriangles)
                continue;
            int u = -1, v = -1;
            const float l = FindNearestLoopPoint(&p.x, B, u);
            const float m = FindNearestLoopPoint(&q.x, B, v);
            // Two borders that face each other with consistent winding run in opposite directions,
            // so a step p to q on A must match a step v to u on B. With nB = 8, v = 7 and u = 0
            // pass through the wrap. Pairs that share one nearest point, or skip some, are
            // rejected.
            if (u != (v + 1) % nB)
                continue;
            const CORVAPt& Bu = B.m_vPoints[static_cast<size_t>(u)];
            const CORVAPt& Bv = B.m_vPoints[static_cast<size_t>(v)];
            if (Bu.tag < 0 || Bv.tag < 0)
                continue;
            const CORVAMeshTri& face = mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)];
            const float N[3] = {face.nx, face.ny, face.nz};
            float bridge[3];
            // This is the triangle (q, p, B[v]) that will be emitted, so the angle measures the
            // real fold across the edge p to q. The negated comparison below also rejects an angle
            // that is not a number.
            m_MathCore.ComputeTriangleNormal(&q.x, &p.x, &Bv.x, bridge);
            if (!(m_MathCore.AngleBetweenVectors(N, bridge) <= MaxBridgeAngle))
                continue;
            const float cost = std::max(l, m);
            if (!found || cost < bestCost) {
                found = true;
                bestCost = cost;
                bestP = p.tag;
                bestQ = q.tag;
                bestU = Bu.tag;
                bestV = Bv.tag;
            }
        }
        if (!found)
            continue;
        // Both triangles run along the diagonal between p and v, once in each direction. They use
        // the border edges as q to p and u to v, opposite to the adjoining faces, so the winding
        // carries over.
        codes.insert(codes.end(), {bestP, bestU, bestV, bestQ, bestP, bestV});
    }
    return codes.size() == codesBefore ? -1 : 0;
}

void CORVAConnectPolylines::DistanceWeightedCentre(const CORVAPt& vertex, const std::vector<CORVAPt*>& neighbours,
                                                   float* out) const
{
    double sum[3] = {0.0, 0.0, 0.0};
    double weights = 0.0;
    for (const CORVAPt* p : neighbours) {
        const double dx = static_cast<double>(p->x) - vertex.x;
        const double dy = static_cast<double>(p->y) - vertex.y;
        const double dz = static_cast<double>(p->z) - vertex.z;
        // The distance itself is the weight, so far neighbours pull harder: a vertex at x = 0 with
        // neighbours at 1 and 3 goes to (1·1 + 3·3) / 4 = 2.5.
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        sum[0] += d * p->x;
        sum[1] += d * p->y;
        sum[2] += d * p->z;
        weights += d;
    }
    // An empty ring, or one whose points coincide with the vertex, would divide by zero; the
    // vertex keeps its position instead.
    if (weights == 0.0)
        return;
    for (int a = 0; a < 3; ++a)
        out[a] = static_cast<float>(sum[a] / weights);
}

int CORVAConnectPolylines::RelaxNewVertices(CObjTriMesh& strip) const
{
    // Neighbours are read from this snapshot while the results go into strip, so the outcome does
    // not depend on the vertex order.
    CObjTriMesh before(strip);
    before.EnsureMeshEdges();
    CORVAMeshEdges* edges = before.GetMeshEdges();
    if (!edges)
        return 0;
    std::vector<CORVAPt*> ring;
    for (int v = 0; v < before.GetNumPoints(); ++v) {
        // Vertices with a tag of 0 or more belong to out and join the strip to it, so they stay
        // put.
        if (before.m_vPoints[static_cast<size_t>(v)].tag >= 0)
            continue;
        ring.clear();
        edges->GetNeighbourVertices(v, ring);
        CORVAPt& moved = strip.m_vPoints[static_cast<size_t>(v)];
        DistanceWeightedCentre(before.m_vPoints[static_cast<size_t>(v)], ring, &moved.x);
    }
    return 0;
}

void CORVAConnectPolylines::AppendStrip(CObjTriMesh& out, CObjTriMesh& strip) const
{
    // Counted before the loop below, which overwrites the negative tags as it appends the points.
    int newPoints = 0;
    for (const CORVAPt& p : strip.m_vPoints)
        newPoints += p.tag < 0 ? 1 : 0;
    out.ReserveTrianglesAndPoints(out.GetNumTriangles() + strip.GetNumTriangles(), out.GetNumPoints() + newPoints);
    for (const CORVAMeshTri& tri : strip.m_vTriangles) {
        int32_t corners[3];
        for (int c = 0; c < 3; ++c) {
            CORVAPt& p = strip.m_vPoints[static_cast<size_t>(tri.Corner(c))];
            if (p.tag < 0) {
                out.m_vPoints.push_back(p);
                // The new tag makes later triangles that share this vertex reuse it: if out had
                // 100 points, the first new vertex becomes 100 and is not appended again.
                p.tag = out.GetNumPoints() - 1;
            }
            corners[c] = p.tag;
        }
        CORVAMeshTri added(corners[0], corners[1], corners[2]);
        added.nx = tri.nx;
        added.ny = tri.ny;
        added.nz = tri.nz;
        added.tag = tri.tag;
        out.m_vTriangles.push_back(added);
    }
}

int CORVAConnectPolylines::ConnectPolyline(const CObjTriMesh& mesh, const CObjPtCloud& polyline, CObjTriMesh& out)
{
    if (&out != &mesh)
        out = mesh;
    {
        CObjPtCloud largest;
        if (GetLargestBorder(out, largest) != 0)
            return -1;
    }
    // A band of fewer than three points has no area to bridge to.
    if (polyline.GetNumPoints() < 3)
        return -1;

    // T1 and T2 enclose the band's triangles, two per polyline point: 1000 mesh triangles and 40
    // points give T1 = 1000 and T2 = 1080.
    const int T1 = out.GetNumTriangles();
    {
        CObjTriMesh band;
        BuildPolylineBand(polyline, band);
        out.AppendMesh(band);
    }
    const int T2 = out.GetNumTriangles();

    // The border finder orders the loops by their first border edge: the
    // mesh's own border comes first (its triangles do), then the band's upper
    // border (the band's first triangle holds a polyline edge), then the
    // band's lower border.
    std::vector<int32_t> codes;
    {
        out.RebuildMeshEdges();
        CORVAMeshFunc meshFunc;
        std::vector<CObjPtCloud*> found;
        meshFunc.GetMeshBoundaries(out, found, -1);
        std::vector<std::unique_ptr<CObjPtCloud>> loops;
        // The loops are owned here from now on, so the early returns below release them.
        for (CObjPtCloud* loop : found)
            loops.emplace_back(loop);
        // One loop must come from the mesh and two from the band; a mesh with a second opening
        // gives four loops and is refused.
        if (loops.size() != 3)
            return -1;
        // The polyline side is loop A, so the segments divide the polyline and the fold angle is
        // measured against the band's faces.
        if (BridgeBorders(out, *loops[1], *loops[0], codes) != 0)
            return -1;
    }

    out.ReserveTrianglesAndPoints(T2 + static_cast<int>(codes.size() / 3), out.GetNumPoints());
    for (size_t c = 0; c + 2 < codes.size(); c += 3) {
        // The codes stay valid while triangles are being added, because appending does not
        // renumber the triangles they name.
        CORVAMeshTri bridge(CornerOfCode(out, codes[c]), CornerOfCode(out, codes[c + 1]),
                            CornerOfCode(out, codes[c + 2]));
        bridge.tag = 0;
        float normal[3];
        out.ComputeNormalOfPoints(out.m_vPoints[static_cast<size_t>(bridge.i0)],
                                  out.m_vPoints[static_cast<size_t>(bridge.i1)],
                                  out.m_vPoints[static_cast<size_t>(bridge.i2)], normal);
        bridge.nx = normal[0];
        bridge.ny = normal[1];
        bridge.nz = normal[2];
        out.m_vTriangles.push_back(bridge);
    }
    // Adjacency, grid and edge lengths describe the mesh without its bridges; they are dropped
    // before the hole search and the average edge length below.
    out.DeleteMeshEdges();
    out.DeleteMeshGrid();
    out.m_fAverageEdgeLength = -1.0f;
    out.m_fMinEdgeLength = -1.0f;
    out.m_bCenterValid = 0;

    // The gaps between the bridges are holes above the polyline's first
    // point; the band's lower border lies below it and stays open.
    {
        CORVAFillHole2 filler;
        filler.RefineFactor = -1.0f;
        const int holes = filler.FindHoles(out);
        const float z0 = polyline.m_vPoints.front().z;
        for (int i = 0; i < holes; ++i) {
            float centre[3];
            filler.GetBoundary(i)->GetCenter(centre);
            // With z0 = 10, a level lower border centred at 9.5 is skipped, while a gap centred at
            // 10.4 is filled.
            if (z0 > centre[2])
                continue;
            if (filler.FillOneHole(i, -1, 1) != 0)
                return -1;
        }
    }

    // The strip: the bridges and the hole patches with the vertices they
    // use, each vertex tagged with its index in out.
    CObjTriMesh strip;
    {
        const int nPoints = out.GetNumPoints();
        // One array serves twice: -1 means unused and 0 marks a used vertex, then the pass in
        // vertex order replaces each mark by the strip index. If vertices 4 and 9 are used, they
        // become 0 and 1 and carry the tags 4 and 9.
        std::vector<int32_t> index(static_cast<size_t>(nPoints), -1);
        for (size_t t = static_cast<size_t>(T2); t < out.m_vTriangles.size(); ++t)
            for (int c = 0; c < 3; ++c)
                index[static_cast<size_t>(out.m_vTriangles[t].Corner(c))] = 0;
        int32_t next = 0;
        for (int v = 0; v < nPoints; ++v) {
            if (index[static_cast<size_t>(v)] < 0)
                continue;
            index[static_cast<size_t>(v)] = next++;
            strip.m_vPoints.push_back(out.m_vPoints[static_cast<size_t>(v)]);
            strip.m_vPoints.back().tag = v;
        }
        for (size_t t = static_cast<size_t>(T2); t < out.m_vTriangles.size(); ++t) {
            CORVAMeshTri tri = out.m_vTriangles[t];
            for (int c = 0; c < 3; ++c)
                tri.SetCorner(c, index[static_cast<size_t>(tri.Corner(c))]);
            tri.tag = 0;
            strip.m_vTriangles.push_back(tri);
        }
        strip.ComputeBoundingBox();
    }

    // Points that the refinement inserts carry tag -1.
    CORVARefineMesh refiner;
    if (refiner.RefineToEdgeLength(strip, strip, StripEdgeFactor * out.GetAverageEdgeLength(), nullptr) < 0)
        return -1;
    // Must come before AppendStrip, which replaces the negative tags that tell the new vertices
    // apart.
    RelaxNewVertices(strip);

    const int beforeStrip = out.GetNumTriangles();
    AppendStrip(out, strip);
    // Clears whatever tags the triangles brought along, so that a leftover RemovedTag cannot
    // delete a face outside the range marked next.
    for (CORVAMeshTri& tri : out.m_vTriangles)
        tri.tag = 0;
    // This range holds the band and the coarse bridges and patches, whose place the refined strip
    // has taken; leaving them would cover the same gap twice.
    for (int t = T1; t < beforeStrip; ++t)
        out.m_vTriangles[static_cast<size_t>(t)].tag = RemovedTag;
    RemoveTaggedTrianglesInOrder(out);

    // The relaxed vertices have moved: the usual finish of a changed mesh.
    out.DeleteMeshEdges();
    out.DeleteMeshGrid();
    out.m_bCenterValid = 0;
    out.ComputeBoundingBox();
    out.UpdateNormals(false);
    return 0;
}
