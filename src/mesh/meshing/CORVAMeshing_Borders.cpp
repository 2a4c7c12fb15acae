// Border closing after cloud meshing: the open borders of the output mesh
// become the front again, and each border loop is filled from its own edges
// inward. A fill stays only when its patch closes the loop exactly.
//
// Tags while the borders close: an internal-cloud point made from a mesh
// vertex carries that vertex's index, an extra point -1 until it becomes a
// vertex (m_vVertexMap holds the way back, vertex to point); a mesh vertex
// carries its internal-cloud index after InitFrontFromMesh and its vertex
// counter from the first fill on (2 on the loop being filled, 0 elsewhere,
// so that no fill reaches into another loop).

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

constexpr float Pi = 3.1415927f;
// The fill's best angle before any candidate (below every folded one).
constexpr float NoBestAngle = -6.2831855f;
// Nearby triangles tilted by more than 30 degrees against the new triangle
// are not tested for crossings.
const float CrossingConeCos = std::cos(30.0f * Pi / 180.0f);
// Segment contacts this close to an end are not crossings; neither are
// segments whose denominator is below the parallel limit.
constexpr float CrossingEndMargin = 0.01f;
constexpr float ParallelLimit = 1e-6f;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float SquaredDistance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Whether the segments p1-p2 and q1-q2 cross in the x, y plane, each at a
// parameter within [0.01, 0.99].
bool SegmentsCrossInPlane(const float* p1, const float* p2, const float* q1, const float* q2)
{
    const float dpx = p2[0] - p1[0], dpy = p2[1] - p1[1];
    const float dqx = q2[0] - q1[0], dqy = q2[1] - q1[1];
    const float den = dpx * dqy - dpy * dqx;
    if (std::fabs(den) < ParallelLimit)
        return false;
    const float rx = q1[0] - p1[0], ry = q1[1] - p1[1];
    const float s = (rx * dqy - ry * dqx) / den;
    const float u = (rx * dpy - ry * dpx) / den;
    const float hi = 1.0f - CrossingEndMargin;
    return s >= CrossingEndMargin && s <= hi && u >= CrossingEndMargin && u <= hi;
}

}   // namespace

int32_t CORVAMeshing::VertexCounterOf(int32_t point) const
{
    const int32_t vertex = m_pCloud->m_vPoints[point].tag;
    if (vertex < 0)
        return -1;
    return m_bCountersAreCloudIndices ? point : m_pMesh->m_vPoints[vertex].tag;
}

void CORVAMeshing::CloseBorders()
{
    CObjTriMesh& mesh = *m_pMesh;
    mesh.EnsureMeshEdges();
    std::vector<CObjPtCloud*> found;
    CORVAMeshFunc func;
    func.m_pMonitor = m_pMonitor;
    func.GetMeshBoundaries(mesh, found, -1);
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    loops.reserve(found.size());
    for (CObjPtCloud* loop : found)
        loops.emplace_back(loop);

    m_Edges.Clear();
    InitFrontFromMesh(mesh, m_fSearchRadius, Pi);
    CObjPtCloud extra;
    for (size_t i = 0; i < loops.size(); ++i) {
        const int r = FillBorder(*loops[i], extra);
        if (m_pMonitor) {
            m_pMonitor->LogFormat("Border %d: %d points: ", static_cast<int>(i), loops[i]->GetNumPoints());
            m_pMonitor->Log(r == 0 ? "Filled\n" : "Not filled\n");
        }
        loops[i].reset();
    }
}

void CORVAMeshing::InitFrontFromMesh(CObjTriMesh& mesh, float radius, float angle)
{
    m_pMesh = &mesh;
    m_fSearchRadius = radius;
    m_fMaxAngle = angle;
    m_InternalCloud.Clear();
    m_pCloud = &m_InternalCloud;
    m_bUseNormals = 0;
    const int nVertices = mesh.GetNumPoints();
    m_InternalCloud.ReservePoints(nVertices);

    for (CORVAPt& vertex : mesh.m_vPoints)
        vertex.tag = -1;
    m_Edges.Reset(&m_InternalCloud, &mesh);
    m_Edges.EdgeHeads.assign(static_cast<size_t>(nVertices), -1);
    m_Edges.EdgeRecords.reserve(7 * static_cast<size_t>(nVertices));

    const int nTriangles = mesh.GetNumTriangles();
    for (int t = 0; t < nTriangles; ++t) {
        const CORVAMeshTri tri = mesh.m_vTriangles[t];
        AddCornersToInternalCloud(mesh, tri);
        // AddEdge counts front edges on the vertex tags; here they keep the
        // internal-cloud indices.
        const int32_t points[3] = {mesh.m_vPoints[tri.i0].tag, mesh.m_vPoints[tri.i1].tag, mesh.m_vPoints[tri.i2].tag};
        const float normal[3] = {tri.nx, tri.ny, tri.nz};
        for (int k = 0; k < 3; ++k)
            m_Edges.AddEdge(points[k], points[(k + 1) % 3], normal, NoCandidate, t);
        for (int k = 0; k < 3; ++k)
            mesh.m_vPoints[tri.Corner(k)].tag = points[k];
    }
    m_InternalCloud.ComputeBoundingBox();
    m_vVertexMap.resize(static_cast<size_t>(nVertices));
    for (int v = 0; v < nVertices; ++v)
        m_vVertexMap[v] = mesh.m_vPoints[v].tag;
    m_bFillCountersClean = false;
    m_vFillTouched.clear();
}

void CORVAMeshing::AddCornersToInternalCloud(CObjTriMesh& mesh, const CORVAMeshTri& tri)
{
    for (int k = 0; k < 3; ++k) {
        CORVAPt& vertex = mesh.m_vPoints[tri.Corner(k)];
        if (vertex.tag < 0) {
            CORVAPt copy = vertex;
            copy.tag = tri.Corner(k);
            vertex.tag = m_InternalCloud.GetNumPoints();
            m_InternalCloud.AddPoint(copy);
        }
    }
}

int CORVAMeshing::FillBorder(CObjPtCloud& loop, CObjPtCloud& extra)
{
    CObjTriMesh& mesh = *m_pMesh;
    CObjPtCloud& cloud = m_InternalCloud;
    const int P = mesh.GetNumPoints();
    const int T = mesh.GetNumTriangles();
    const int nCloudBefore = cloud.GetNumPoints();

    // 1. Extra points join the internal cloud as free points.
    const int nExtra = extra.GetNumPoints();
    for (const CORVAPt& point : extra.m_vPoints) {
        CORVAPt copy = point;
        copy.tag = TagFree;
        cloud.AddPoint(copy);
    }
    m_Edges.EdgeHeads.resize(static_cast<size_t>(cloud.GetNumPoints()), -1);
    // Every vertex counter starts at 0 (inside): once for all vertices, and
    // from then on only where the last fill changed one, so that a fill costs
    // what its loop costs, not what the mesh costs.
    if (!m_bFillCountersClean) {
        for (const CORVAPt& point : cloud.m_vPoints)
            if (point.tag >= 0)
                mesh.m_vPoints[point.tag].tag = 0;
        m_bFillCountersClean = true;
    } else {
        for (const int32_t v : m_vFillTouched)
            if (v < P)
                mesh.m_vPoints[v].tag = 0;
    }
    m_vFillTouched.clear();
    CORVACloudGrid* grid = nullptr;
    if (nExtra > 0) {
        cloud.DeleteSearchGrids();
        cloud.m_fAvgPointDistance = -1.0f;
        cloud.ComputeBoundingBox();
        grid = cloud.BuildCloudGrid(3.0f * cloud.GetAveragePointDistance());
    } else {
        grid = cloud.GetCloudGrid(3.0f * cloud.GetAveragePointDistance());
    }
    SetGrid(grid);

    // 2. The loop's border edges enter the front with their fill candidates.
    // Each loop's edges are entered here, before its own fill: the front
    // built for all loops is drained by the first fill, which drops the
    // entries of the loops still waiting.
    // The first candidates are searched while each vertex tag holds its
    // cloud index, before the counters of the loop are set.
    m_bCountersAreCloudIndices = true;
    const int nTriangles = mesh.GetNumTriangles();
    std::vector<int32_t> loopCorners;
    loopCorners.reserve(static_cast<size_t>(loop.GetNumPoints()));
    for (const CORVAPt& point : loop.m_vPoints) {
        const int32_t code = point.tag;
        if (code < 0 || code / 3 >= nTriangles)
            continue;
        const CORVAMeshTri& tri = mesh.m_vTriangles[code / 3];
        const int k = code % 3;
        loopCorners.push_back(tri.Corner(k));
        const int32_t h = m_vVertexMap[tri.Corner(k)];
        const int32_t f = m_vVertexMap[tri.Corner((k + 1) % 3)];
        if (h < 0 || f < 0)
            continue;
        const int32_t record = m_Edges.FindEdge(f, h);
        if (record < 0 || m_Edges.EdgeRecords[record].mark >= 0)
            continue;
        CEdges::CRecord& r = m_Edges.EdgeRecords[record];
        m_Edges.InsertFront({f, h, r.opposite, r.mark, r.angle});
        r.opposite = NotSearched;
        const float normal[3] = {tri.nx, tri.ny, tri.nz};
        m_Edges.SetCandidate(f, h, FindFillCandidate(f, h, normal));
    }

    m_bCountersAreCloudIndices = false;

    // 3. Vertex counters: 2 on the loop, 0 elsewhere.
    for (const int32_t v : loopCorners) {
        mesh.m_vPoints[v].tag = 2;
        m_vFillTouched.push_back(v);
    }

    // 4. The fill.
    m_Edges.m_vTriangleList.clear();
    CEdges::CFrontEntry entry{};
    while (m_Edges.PopFront(entry)) {
        const int32_t a = entry.from, b = entry.to;
        const CORVAMeshTri& behind = mesh.m_vTriangles[~entry.code];
        const float behindNormal[3] = {behind.nx, behind.ny, behind.nz};
        const int32_t c = FindFillCandidate(a, b, behindNormal);
        if (c < 0)
            continue;
        float n[3];
        m_pMathCore->ComputeTriangleNormal(&cloud.m_vPoints[a].x, &cloud.m_vPoints[b].x, &cloud.m_vPoints[c].x, n);
        const int32_t d = FindQuickCandidate(c, b, n);
        const int32_t e = FindQuickCandidate(a, c, n);
        m_Edges.AddTriangle(a, b, c, d, e, mesh.GetNumTriangles());
        AddTriangle(a, b, c);
    }

    // The fill changed the counters at the corners of its triangles only.
    for (int t = T; t < mesh.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            m_vFillTouched.push_back(mesh.m_vTriangles[t].Corner(k));

    // 5. and 6. The patch stays when it closes the loop exactly.
    CObjTriMesh patch;
    ExtractTrianglesFrom(T, patch);
    int openEdges = 0;
    if (patch.GetNumTriangles() > 0) {
        patch.EnsureMeshEdges();
        for (const int32_t neighbour : patch.GetMeshEdges()->m_vNeighbours)
            openEdges += neighbour < 0 ? 1 : 0;
    }
    if (patch.GetNumTriangles() > 0 && openEdges == loop.GetNumPoints()) {
        m_vVertexMap.resize(static_cast<size_t>(mesh.GetNumPoints()), -1);
        for (int p = nCloudBefore; p < cloud.GetNumPoints(); ++p)
            if (cloud.m_vPoints[p].tag >= 0)
                m_vVertexMap[cloud.m_vPoints[p].tag] = p;
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
        mesh.m_fAverageEdgeLength = -1.0f;
        return 0;
    }

    // 7. Otherwise the mesh, the records and the cloud go back to before.
    DeletePart(P, T);
    if (nExtra > 0) {
        cloud.m_vPoints.resize(static_cast<size_t>(nCloudBefore));
        cloud.DeleteSearchGrids();
        cloud.m_fAvgPointDistance = -1.0f;
        m_Edges.EdgeHeads.resize(static_cast<size_t>(nCloudBefore));
        SetGrid(nullptr);
    }
    return -1;
}

bool CORVAMeshing::BeginCandidateSearch(int32_t a, int32_t b, const float* n, float* D, float& K)
{
    const int32_t record = m_Edges.FindEdge(a, b);
    if (record >= 0 && m_Edges.EdgeRecords[record].opposite == NoCandidate)
        return false;
    const float* A = &m_pCloud->m_vPoints[a].x;
    const float* B = &m_pCloud->m_vPoints[b].x;
    float e[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    m_pMathCore->Normalize(e[0], e[1], e[2]);
    m_pMathCore->CrossProduct(n, e, D);
    K = Dot(D, A);
    m_vNeighbours.clear();
    if (m_pGrid)
        m_pGrid->GetPointsInRadius(0.5f * (A[0] + B[0]), 0.5f * (A[1] + B[1]), 0.5f * (A[2] + B[2]), m_vNeighbours,
                                   m_fSearchRadius);
    return true;
}

int32_t CORVAMeshing::FindFillCandidate(int32_t a, int32_t b, const float* N)
{
    float D[3], K = 0.0f;
    if (!BeginCandidateSearch(a, b, N, D, K))
        return NoCandidate;
    std::vector<CORVAPt>& points = m_pCloud->m_vPoints;
    const CORVAPt* base = points.data();
    const float* A = &points[a].x;
    const float* B = &points[b].x;
    // Nearby triangles count only within this height of the new triangle's plane.
    const float band = 0.5f * m_pCloud->GetAveragePointDistance();
    float best = NoBestAngle;
    int32_t result = NoCandidate;

    std::set<int32_t> nearby;
    for (const CORVAPt* q : m_vNeighbours) {
        const int32_t qi = static_cast<int32_t>(q - base);
        if (q->tag == TagUsedUp || qi == a || qi == b)
            continue;
        const float* Q = &q->x;
        if (Dot(D, Q) < K)
            continue;
        if (!(q->tag == TagFree || (q->tag >= 0 && VertexCounterOf(qi) > 0)))
            continue;
        float theta = m_pMathCore->AngleAtVertex(B, Q, A);
        float nq[3];
        m_pMathCore->ComputeTriangleNormal(A, B, Q, nq);
        if (Dot(nq, N) < 0.0f)
            theta -= Pi;
        if (theta < best)
            continue;
        if (m_pMathCore->AngleAtVertex(Q, A, B) > m_fMaxAngle || m_pMathCore->AngleAtVertex(A, B, Q) > m_fMaxAngle)
            continue;
        if (!m_Edges.IsFreeEdge(b, qi) || !m_Edges.IsFreeEdge(qi, a))
            continue;
        // A degenerate (collinear) triangle is never a candidate.
        float M[3], circleNormal[3], R = 0.0f;
        if (m_pMathCore->ComputeCircumcircle(A, B, Q, M, circleNormal, &R) != 0)
            continue;

        // The mesh triangles at the three corners and at the points inside
        // the circumcircle.
        nearby.clear();
        for (const CORVAPt* p : m_vNeighbours) {
            const int32_t pi = static_cast<int32_t>(p - base);
            const bool corner = pi == a || pi == b || pi == qi;
            if (!corner && !(R * R > std::max(0.0f, SquaredDistance(&p->x, M))))
                continue;
            for (int32_t r = m_Edges.EdgeHeads[pi]; r >= 0; r = m_Edges.EdgeRecords[r].next)
                if (m_Edges.EdgeRecords[r].mark >= 0)
                    nearby.insert(m_Edges.EdgeRecords[r].mark);
        }

        // The crossing test in the plane of the new triangle, about a.
        const float up[3] = {0.0f, 0.0f, 1.0f};
        float rot[9], shift[3];
        m_pMathCore->ComputeAlignmentTransform(A, A, nq, up, rot, shift, false);
        float local[3][3];
        m_pMathCore->TransformPoint(A, local[0], rot, shift);
        m_pMathCore->TransformPoint(B, local[1], rot, shift);
        m_pMathCore->TransformPoint(Q, local[2], rot, shift);
        const float e0 = local[0][2];
        const int32_t own[3] = {points[a].tag, points[b].tag, q->tag};
        bool crossed = false;
        for (const int32_t t : nearby) {
            const CORVAMeshTri& tri = m_pMesh->m_vTriangles[t];
            int shared = 0;
            for (int k = 0; k < 3; ++k)
                for (const int32_t v : own)
                    shared += v >= 0 && tri.Corner(k) == v ? 1 : 0;
            if (shared > 1)
                continue;
            const float triNormal[3] = {tri.nx, tri.ny, tri.nz};
            if (Dot(nq, triNormal) < CrossingConeCos)
                continue;
            float corners[3][3];
            bool below = false, above = false;
            for (int k = 0; k < 3; ++k) {
                m_pMathCore->TransformPoint(&m_pMesh->m_vPoints[tri.Corner(k)].x, corners[k], rot, shift);
                const float height = corners[k][2] - e0;
                below = below || height <= band;
                above = above || height >= -band;
            }
            if (!below || !above)
                continue;
            for (int i = 0; i < 3 && !crossed; ++i)
                for (int j = 0; j < 3 && !crossed; ++j)
                    crossed = SegmentsCrossInPlane(local[i], local[(i + 1) % 3], corners[j], corners[(j + 1) % 3]);
            if (crossed)
                break;
        }
        if (crossed)
            continue;
        result = qi;
        best = theta;
    }
    return result;
}

int32_t CORVAMeshing::FindQuickCandidate(int32_t a, int32_t b, const float* n)
{
    float D[3], K = 0.0f;
    if (!BeginCandidateSearch(a, b, n, D, K))
        return NoCandidate;
    std::vector<CORVAPt>& points = m_pCloud->m_vPoints;
    const CORVAPt* base = points.data();
    const float* A = &points[a].x;
    const float* B = &points[b].x;

    float best = 0.0f;
    int32_t result = NoCandidate;
    for (const CORVAPt* q : m_vNeighbours) {
        const int32_t qi = static_cast<int32_t>(q - base);
        if (qi == a || qi == b || q->tag == TagUsedUp)
            continue;
        if (q->tag >= 0 && VertexCounterOf(qi) < 1)
            continue;
        const float* Q = &q->x;
        if (m_bUseNormals == 1 && m_fNormalThreshold > Dot(&q->nx, n))
            continue;
        if (Dot(D, Q) < K)
            continue;
        const float theta = m_pMathCore->AngleAtVertex(B, Q, A);
        if (m_pMathCore->AngleAtVertex(Q, A, B) > m_fMaxAngle || m_pMathCore->AngleAtVertex(A, B, Q) > m_fMaxAngle)
            continue;
        if (!m_Edges.IsFreeEdge(b, qi) || !m_Edges.IsFreeEdge(qi, a))
            continue;
        if (result < 0 || theta > best) {
            result = qi;
            best = theta;
        }
    }
    return result;
}

void CORVAMeshing::ExtractTrianglesFrom(int32_t first, CObjTriMesh& target)
{
    target.Clear();
    const CObjTriMesh& mesh = *m_pMesh;
    const int nTriangles = mesh.GetNumTriangles();
    if (first < 0 || nTriangles <= first)
        return;
    const int k = nTriangles - first;
    target.ReserveTrianglesAndPoints(k, 2 * k);
    // Output vertex -> target vertex, for the few vertices of the patch.
    std::unordered_map<int32_t, int32_t> map;
    map.reserve(static_cast<size_t>(2 * k));
    for (int t = first; t < nTriangles; ++t) {
        CORVAMeshTri tri = mesh.m_vTriangles[t];
        for (int c = 0; c < 3; ++c) {
            const auto [it, added] = map.try_emplace(tri.Corner(c), target.GetNumPoints());
            if (added)
                target.AddVertex(mesh.m_vPoints[tri.Corner(c)]);
            tri.SetCorner(c, it->second);
        }
        target.m_vTriangles.push_back(tri);
    }
    target.m_vTriangles.shrink_to_fit();
    target.m_vPoints.shrink_to_fit();
    target.ComputeBoundingBox();
}
