#include "mesh/meshing/CORVAMeshingUC.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Output triangles turned more than 30 degrees from a candidate cannot hide
// it in the plane of the crossing test.
const float kCrossNormalCos = std::cos(0.5235988f);

inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline const float* Pos(const CORVAPt& p) { return &p.x; }
inline const float* Nrm(const CORVAPt& p) { return &p.nx; }

// Margin on cosines for skipping an angle before its arc cosine: far above
// the rounding of a dot product of unnormalised vectors, of a cosine and of
// the arc cosine or arc sine of AngleAtVertex (each a few 1e-7 at most).
constexpr float kCosMargin = 1e-5f;

// True when the angle at X between X->A and X->B is narrower than the angle
// whose cosine is cosLimit even after that rounding, so that AngleAtVertex(A,
// X, B) comes out below it. A difference of cosines never exceeds the
// difference of their angles. False for lengths outside the range where the
// bound holds, and always for a cosLimit of 2.
inline bool ClearlyNarrower(const float* A, const float* X, const float* B, float cosLimit)
{
    const float u[3] = {A[0] - X[0], A[1] - X[1], A[2] - X[2]};
    const float w[3] = {B[0] - X[0], B[1] - X[1], B[2] - X[2]};
    const float uu = Dot(u, u), ww = Dot(w, w);
    if (!(uu > 1e-20f && uu < 1e20f && ww > 1e-20f && ww < 1e20f))
        return false;
    return Dot(u, w) > (cosLimit + kCosMargin) * std::sqrt(uu * ww);
}

// Keys of candidates whose angles are within this of each other may stand in
// either order; keys further apart order their angles. Twenty times the
// rounding of the key (the cosine of unnormalised vectors) plus that of the
// angle.
constexpr float kKeyMargin = 1e-4f;

// The cosine of the angle at X between X->A and X->B, or NaN for lengths
// outside the range where ClearlyNarrower's bound holds.
inline float CosineAt(const float* A, const float* X, const float* B)
{
    const float u[3] = {A[0] - X[0], A[1] - X[1], A[2] - X[2]};
    const float w[3] = {B[0] - X[0], B[1] - X[1], B[2] - X[2]};
    const float uu = Dot(u, u), ww = Dot(w, w);
    if (!(uu > 1e-20f && uu < 1e20f && ww > 1e-20f && ww < 1e20f))
        return std::numeric_limits<float>::quiet_NaN();
    return Dot(u, w) / std::sqrt(uu * ww);
}

// The key of a candidate angle with cosine c: -c on the near side, -c - 2 on
// the far side (whose angle is lowered by pi). As a function of the lowered
// angle it rises, and never faster than the angle.
inline float KeyOfCosine(float c, bool far) { return far ? -c - 2.0f : -c; }

// Pool entries (working indices) kept before the neighbour lists no longer
// needed are first dropped.
constexpr size_t kNearPoolFloor = size_t{1} << 20;

// Heap order of the front queue: the smallest key on top.
using CQueueKey = CORVAMeshingUC::CEdges::CQueueKey;
inline bool QueueAfter(const CQueueKey& l, const CQueueKey& r) { return r < l; }

}   // namespace

// ---- front-edge set ----------------------------------------------------------------

CORVAMeshingUC::CEdges::CEdges() = default;
CORVAMeshingUC::CEdges::~CEdges() = default;

void CORVAMeshingUC::CEdges::Reset(CObjPtCloud* workCloud, CObjTriMesh* outMesh)
{
    Clear();
    m_pWorkCloud = workCloud;
    m_pOutMesh = outMesh;
    if (outMesh)
        m_vMap.reserve(outMesh->m_vPoints.size());
}

void CORVAMeshingUC::CEdges::Clear()
{
    m_vMap.clear();
    m_Queue.clear();
    m_nQueued = 0;
    m_vFrontCount.clear();
    m_bDeferred = false;
}

const std::vector<CORVAMeshingUC::CEdges::CEdgeRecord>& CORVAMeshingUC::CEdges::GetEdgesFrom(int from) const
{
    static const std::vector<CEdgeRecord> none;
    return from >= 0 && from < static_cast<int>(m_vMap.size()) ? m_vMap[from] : none;
}

CORVAMeshingUC::CEdges::CEdgeRecord* CORVAMeshingUC::CEdges::Find(int from, int to)
{
    return const_cast<CEdgeRecord*>(static_cast<const CEdges*>(this)->Find(from, to));
}

const CORVAMeshingUC::CEdges::CEdgeRecord* CORVAMeshingUC::CEdges::Find(int from, int to) const
{
    if (from < 0 || from >= static_cast<int>(m_vMap.size()))
        return nullptr;
    for (const CEdgeRecord& r : m_vMap[from])
        if (r.to == to)
            return &r;
    return nullptr;
}

CORVAMeshingUC::CEdges::CEdgeRecord& CORVAMeshingUC::CEdges::Insert(int from, int to)
{
    if (from >= static_cast<int>(m_vMap.size()))
        m_vMap.resize(
            std::max<size_t>(static_cast<size_t>(from) + 1, m_pWorkCloud ? m_pWorkCloud->m_vPoints.size() : 0));
    std::vector<CEdgeRecord>& list = m_vMap[from];
    // A vertex has about six edges: one allocation for most lists.
    if (list.capacity() == 0)
        list.reserve(8);
    auto at = std::lower_bound(list.begin(), list.end(), to,
                               [](const CEdgeRecord& r, int value) { return r.to < value; });
    CEdgeRecord record;
    record.from = from;
    record.to = to;
    return *list.insert(at, record);
}

void CORVAMeshingUC::CEdges::Enqueue(CEdgeRecord& r)
{
    if (!r.queued)
        ++m_nQueued;
    r.queued = true;
    m_Queue.push_back(CQueueKey{r.priority, r.from, r.to});
    std::push_heap(m_Queue.begin(), m_Queue.end(), QueueAfter);
}

void CORVAMeshingUC::CEdges::Dequeue(CEdgeRecord& r)
{
    if (r.queued)
        --m_nQueued;
    r.queued = false;
}

void CORVAMeshingUC::CEdges::SetReverseTriangle(int from, int to, int triangle)
{
    if (CEdgeRecord* reverse = Find(to, from))
        reverse->reverseTriangle = triangle;
}

void CORVAMeshingUC::CEdges::IncFrontCount(int p)
{
    const int v = m_pWorkCloud->m_vPoints[p].tag;
    if (v < 0)
        return;
    ++m_pOutMesh->m_vPoints[v].tag;
    if (static_cast<size_t>(p) < m_vFrontCount.size())
        ++m_vFrontCount[static_cast<size_t>(p)];
}

void CORVAMeshingUC::CEdges::DecFrontCount(int p)
{
    const int v = m_pWorkCloud->m_vPoints[p].tag;
    if (v < 0)
        return;
    --m_pOutMesh->m_vPoints[v].tag;
    if (static_cast<size_t>(p) < m_vFrontCount.size())
        --m_vFrontCount[static_cast<size_t>(p)];
}

void CORVAMeshingUC::CEdges::SyncFrontCounts()
{
    const std::vector<CORVAPt>& work = m_pWorkCloud->m_vPoints;
    m_vFrontCount.resize(work.size());
    for (size_t p = 0; p < work.size(); ++p) {
        const int v = work[p].tag;
        m_vFrontCount[p] = v < 0 ? 1 : m_pOutMesh->m_vPoints[static_cast<size_t>(v)].tag;
    }
}

void CORVAMeshingUC::CEdges::SetFrontCount(int p, int count)
{
    if (static_cast<size_t>(p) < m_vFrontCount.size())
        m_vFrontCount[static_cast<size_t>(p)] = count;
}

void CORVAMeshingUC::CEdges::AddEdge(int x, int y, const float* /*normal*/, int c, int k)
{
    if (CEdgeRecord* existing = Find(x, y)) {
        existing->triangle = k;
        if (!m_bDeferred) {
            Dequeue(*existing);
            DecFrontCount(x);
            DecFrontCount(y);
        }
        SetReverseTriangle(x, y, k);
        return;
    }
    // Every record is made with its reverse, so (y, x) is not in the map
    // either.
    CEdgeRecord& closed = Insert(x, y);
    closed.candidate = -2;
    closed.triangle = k;
    closed.priority = 180;
    closed.reverseTriangle = -1;
    // Insert may move the records of x's list only; (y, x) lives in y's.
    CEdgeRecord& open = Insert(y, x);
    open.candidate = c;
    open.triangle = ~k;
    open.priority = c < 0 ? 180 : ComputePriority(y, x, c);
    open.reverseTriangle = k;
    if (!m_bDeferred) {
        Enqueue(open);
        IncFrontCount(x);
        IncFrontCount(y);
    }
}

void CORVAMeshingUC::CEdges::EndDeferred()
{
    m_bDeferred = false;
    for (std::vector<CEdgeRecord>& list : m_vMap)
        for (CEdgeRecord& r : list)
            if (r.triangle < 0 && !r.queued) {
                r.queued = true;
                ++m_nQueued;
                m_Queue.push_back(CQueueKey{r.priority, r.from, r.to});
            }
    std::make_heap(m_Queue.begin(), m_Queue.end(), QueueAfter);
}

void CORVAMeshingUC::CEdges::AddTriangle(int a, int b, int c, int vc, int va, int k)
{
    if (CEdgeRecord* front = Find(a, b)) {
        front->triangle = k;
        SetReverseTriangle(a, b, k);
    }
    DecFrontCount(a);
    DecFrontCount(b);
    AddEdge(b, c, nullptr, vc, k);
    AddEdge(c, a, nullptr, va, k);
}

int CORVAMeshingUC::CEdges::GetCandidate(int from, int to) const
{
    const CEdgeRecord* r = Find(from, to);
    return r ? r->candidate : -2;
}

void CORVAMeshingUC::CEdges::CollectPointTriangles(int p, std::vector<int32_t>& triangles) const
{
    for (const CEdgeRecord& r : GetEdgesFrom(p)) {
        if (r.triangle >= 0)
            triangles.push_back(r.triangle);
        if (r.reverseTriangle >= 0)
            triangles.push_back(r.reverseTriangle);
    }
}

int CORVAMeshingUC::CEdges::ComputePriority(int x, int y, int c) const
{
    const std::vector<CORVAPt>& pts = m_pWorkCloud->m_vPoints;
    const float angle = m_pMathCore->AngleAtVertex(Pos(pts[x]), Pos(pts[c]), Pos(pts[y]));
    return 180 - static_cast<int>(std::lround(angle * 57.295776f));
}

bool CORVAMeshingUC::CEdges::PopFront(int& from, int& to, int& triangle)
{
    while (!m_Queue.empty()) {
        std::pop_heap(m_Queue.begin(), m_Queue.end(), QueueAfter);
        const CQueueKey key = m_Queue.back();
        m_Queue.pop_back();
        CEdgeRecord* r = Find(key.from, key.to);
        if (!r || !r->queued || r->priority != key.priority)
            continue;
        Dequeue(*r);
        from = key.from;
        to = key.to;
        triangle = r->triangle;
        return true;
    }
    return false;
}

void CORVAMeshingUC::CEdges::InvalidateCandidate(int from, int to)
{
    if (CEdgeRecord* r = Find(from, to))
        r->candidate = -2;
}

void CORVAMeshingUC::CEdges::SetCandidate(int from, int to, int c)
{
    CEdgeRecord* r = Find(from, to);
    if (!r)
        return;
    r->candidate = c;
    const int priority = c < 0 ? 180 : ComputePriority(from, to, c);
    if (priority == r->priority)
        return;
    r->priority = priority;
    if (r->queued)
        Enqueue(*r);
}

bool CORVAMeshingUC::CEdges::IsEdgeFree(int from, int to) const
{
    const CEdgeRecord* r = Find(from, to);
    return !r || r->triangle < 0;
}

bool CORVAMeshingUC::CEdges::IsEdgeOwned(int from, int to) const { return !IsEdgeFree(from, to); }

bool CORVAMeshingUC::CEdges::IsReverseOwned(int from, int to) const
{
    const CEdgeRecord* r = Find(from, to);
    return r && r->reverseTriangle >= 0;
}

int CORVAMeshingUC::CEdges::GetTriangle(int from, int to) const
{
    const CEdgeRecord* r = Find(from, to);
    return r && r->triangle >= 0 ? r->triangle : -1;
}

// ---- re-mesher ---------------------------------------------------------------------

CORVAMeshingUC::CORVAMeshingUC() = default;
CORVAMeshingUC::~CORVAMeshingUC() = default;

void CORVAMeshingUC::SetProgress(float fraction)
{
    if (!m_pApp)
        return;
    const float permille = std::clamp(fraction * 1000.0f, 0.0f, 1000.0f);
    m_pApp->SetProgress(static_cast<int>(permille));
}

int CORVAMeshingUC::RemeshFromSamples(CObjTriMesh& region, CObjPtCloud& samples, CObjPtCloud& border, float radius,
                                      float maxAngle, CObjTriMesh& out)
{
    const float s = m_nProgressStart / 100.0f;
    const float f = m_nProgressEnd / 100.0f;
    const float m = (s + f) / 2.0f;
    ScopedStopwatch total(m_pMonitor, "Meshing");
    ScopedStopwatch initialisation(m_pMonitor, "Ini meshing");
    m_fSearchRadius = radius;
    m_fMaxAngle = maxAngle;
    // Within 0 .. pi the arc cosine of this cosine is the limit itself;
    // above pi it is less than the limit, so a narrower angle still passes.
    // A negative (or no) limit gets 2, for which no angle is clearly
    // narrower.
    m_fMaxAngleCos = maxAngle >= 0.0f ? std::cos(maxAngle) : 2.0f;

    try {
        InitialiseFront(region, samples, border, out, s, m);
    } catch (...) {
        initialisation.Cancel();
        total.Cancel();
        throw;
    }

    // Samples that entered the working cloud: the progress of the front loop
    // runs over them. Without any the loop still closes what front vertices
    // can close, at the midpoint of the range.
    int kept = 0;
    for (const CORVAPt& p : m_WorkCloud.m_vPoints)
        kept += p.tag < 0 ? 1 : 0;
    initialisation.Stop();

    {
        ScopedStopwatch iteration(m_pMonitor, "Meshing iteration");
        m_nFirstLoopTriangle = out.GetNumTriangles();
        m_vNearRanges.clear();
        m_vNearPool.clear();
        m_nNearPoolLimit = kNearPoolFloor;
        int a = 0, b = 0, behind = 0;
        while (m_Edges.PopFront(a, b, behind)) {
            SetProgress(kept > 0 ? m + (f - m) * static_cast<float>(m_nAddedPoints) / static_cast<float>(kept) : m);
            // Queued edges are open; a closed one would mean a broken map.
            if (behind >= 0)
                continue;
            const CORVAMeshTri& tri = out.m_vTriangles[~behind];
            const float n[3] = {tri.nx, tri.ny, tri.nz};
            const int u = SearchBestCandidate(a, b, n, true, m_Scratch, TakeNeighbours(~behind, a, b));
            if (u < 0)
                continue;
            const std::vector<CORVAPt>& pts = m_WorkCloud.m_vPoints;
            float N[3];
            out.ComputeNormalOfPoints(pts[a], pts[b], pts[u], N);
            // A side of the new triangle that is in the map already closes an
            // open front edge there and takes no apex: it is not estimated.
            // An edge without an apex is never searched: its list goes. Edges
            // come in pairs, so (u, a) is looked up as (a, u) in the list of
            // a, which the loop has read already.
            const int k = out.GetNumTriangles();
            m_vNearRanges.resize(2 * static_cast<size_t>(k - m_nFirstLoopTriangle + 1));
            const int v = m_Edges.HasEdge(b, u) ? -1 : EstimateCandidate(u, b, N);
            if (v >= 0)
                KeepNeighbours(k, 0, u, b);
            const int w = m_Edges.HasEdge(a, u) ? -1 : EstimateCandidate(a, u, N);
            if (w >= 0)
                KeepNeighbours(k, 1, a, u);
            m_Edges.AddTriangle(a, b, u, v, w, k);
            AddTriangleToMesh(a, b, u);
        }
    }

    m_vNearRanges = std::vector<NearRange>();
    m_vNearPool = std::vector<int32_t>();
    out.ComputeBoundingBox();
    out.RebuildMeshEdges();
    out.UpdateNormalsFromAdjacency();
    out.DeleteMeshGrid();
    out.m_fAverageEdgeLength = -1.0f;

    total.Stop();
    if (m_pMonitor)
        m_pMonitor->LogFormat("In: %d tris, %d sample points, %d border points, out: %d tris\n",
                              region.GetNumTriangles(), samples.GetNumPoints(), border.GetNumPoints(),
                              out.GetNumTriangles());
    m_nAddedPoints = 0;
    return 0;
}

void CORVAMeshingUC::InitialiseFront(CObjTriMesh& region, CObjPtCloud& samples, CObjPtCloud& border, CObjTriMesh& out,
                                     float s, float m)
{
    const float L = region.GetAverageEdgeLength();
    out = region;
    m_pOutMesh = &out;
    m_pWorkCloud = &m_WorkCloud;
    m_WorkCloud.Clear();
    m_WorkCloud.ReservePoints(out.GetNumPoints());
    for (CORVAPt& p : out.m_vPoints)
        p.tag = -1;
    m_Edges.Reset(&m_WorkCloud, &out);
    m_nAddedPoints = 0;

    // Working index of each output vertex, -1 while it has none.
    std::vector<int32_t> work(out.m_vPoints.size(), -1);
    const int nTriangles = out.GetNumTriangles();
    const float firstHalf = (s + m) / 2.0f;
    m_Edges.BeginDeferred();
    for (int j = 0; j < nTriangles; ++j) {
        if ((j & 1023) == 0)
            SetProgress(s + (firstHalf - s) * (nTriangles > 1 ? static_cast<float>(j) / (nTriangles - 1) : 1.0f));
        const CORVAMeshTri& tri = out.m_vTriangles[j];
        int w[3];
        for (int k = 0; k < 3; ++k) {
            const int v = tri.Corner(k);
            if (work[v] < 0) {
                work[v] = m_WorkCloud.GetNumPoints();
                CORVAPt copy = out.m_vPoints[v];
                copy.tag = v;
                m_WorkCloud.m_vPoints.push_back(copy);
            }
            w[k] = work[v];
        }
        for (int k = 0; k < 3; ++k)
            m_Edges.AddEdge(w[k], w[(k + 1) % 3], nullptr, -1, j);
    }
    m_Edges.EndDeferred();

    for (CORVAPt& p : samples.m_vPoints)
        p.tag = -1;
    // The output starts as a copy of the region: current tables of the
    // region name the same neighbours, and only neighbours are read here.
    const CORVAMeshEdges* edges = orvena::mesh::HasCurrentAdjacency(region) ? region.GetMeshEdges() : nullptr;
    if (!edges) {
        out.EnsureMeshEdges();
        edges = out.GetMeshEdges();
    }
    samples.ComputeBoundingBox();
    CORVACloudGrid* sampleGrid =
        samples.GetNumPoints() > 0 ? samples.GetCloudGrid(3.0f * samples.GetAveragePointDistance()) : nullptr;

    // The region's open edges (3 x triangle + side, in triangle order) and
    // the border vertices.
    std::vector<int32_t> open;
    std::vector<uint8_t> borderVertex(out.m_vPoints.size(), 0);
    for (int j = 0; j < nTriangles; ++j) {
        const CORVAMeshTri& tri = out.m_vTriangles[j];
        for (int k = 0; k < 3; ++k) {
            if (edges->GetNeighbourIndex(j, k) >= 0)
                continue;
            open.push_back(3 * j + k);
            borderVertex[tri.Corner(k)] = borderVertex[tri.Corner((k + 1) % 3)] = 1;
        }
    }
    const int64_t nOpen = static_cast<int64_t>(open.size());
    const int threads = orvena::objects::MeshLoopThreads(open.size());
    std::atomic<int> status{0};
    const auto throwOnFailure = [&] {
        if (status.load() == 0)
            return;
        if (m_pMonitor)
            m_pMonitor->Log("Unknown exception!!\n");
        throw CCancelException();
    };

    // Samples near the border of the region go. The queries only read the
    // grid; each thread keeps its finds, and the marks are set afterwards.
    if (sampleGrid) {
        std::vector<std::vector<CORVAPt*>> near(static_cast<size_t>(threads));
#pragma omp parallel num_threads(threads)
        {
            std::vector<CORVAPt*>& found = near[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
            for (int64_t e = 0; e < nOpen; ++e) {
                if (status.load(std::memory_order_relaxed) != 0)
                    continue;
                try {
                    const CORVAMeshTri& tri = out.m_vTriangles[static_cast<size_t>(open[e] / 3)];
                    const int k = open[e] % 3;
                    const CORVAPt& p = out.m_vPoints[tri.Corner(k)];
                    const CORVAPt& q = out.m_vPoints[tri.Corner((k + 1) % 3)];
                    float axis[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
                    const float len = std::sqrt(Dot(axis, axis));
                    if (len > 0.0f) {
                        for (float& c : axis)
                            c /= len;
                        sampleGrid->GetPointsInCylinder((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2, axis[0],
                                                        axis[1], axis[2], found, L / 2, len / 2, -2.0f);
                    }
                    sampleGrid->GetPointsInRadius(p.x, p.y, p.z, found, L / 2);
                    sampleGrid->GetPointsInRadius(q.x, q.y, q.z, found, L / 2);
                } catch (...) {
                    status.store(3);
                }
            }
        }
        throwOnFailure();
        for (const std::vector<CORVAPt*>& found : near)
            for (CORVAPt* hit : found)
                hit->tag = -2;
    }

    ProjectSamples(samples, out, *edges, borderVertex, L, s, m);

    int keptSamples = 0;
    for (const CORVAPt& p : samples.m_vPoints)
        keptSamples += p.tag == -1 ? 1 : 0;
    m_WorkCloud.ReservePoints(m_WorkCloud.GetNumPoints() + keptSamples);
    for (const CORVAPt& p : samples.m_vPoints) {
        if (p.tag == -2)
            continue;
        CORVAPt copy = p;
        copy.tag = -1;
        m_WorkCloud.m_vPoints.push_back(copy);
    }
    m_WorkCloud.DeleteSearchGrids();
    m_WorkCloud.m_fAvgPointDistance = -1.0f;
    m_WorkCloud.ComputeBoundingBox();
    const float spacing = m_WorkCloud.GetAveragePointDistance();
    m_pWorkGrid = m_WorkCloud.GetCloudGrid(3.0f * spacing);
    m_fHalfPointDistance = spacing / 2.0f;

    CORVACloudGrid* borderGrid = nullptr;
    const float rimTolerance = 0.001f * spacing;
    if (border.GetNumPoints() > 0) {
        border.ComputeBoundingBox();
        borderGrid = border.GetCloudGrid(3.0f * spacing);
    }

    // Front counts: the border edges at each output vertex.
    for (CORVAPt& p : out.m_vPoints)
        p.tag = 0;
    for (int j = 0; j < nTriangles; ++j)
        for (int k = 0; k < 3; ++k)
            if (edges->GetNeighbourIndex(j, k) < 0) {
                ++out.m_vPoints[out.m_vTriangles[j].Corner(k)].tag;
                ++out.m_vPoints[out.m_vTriangles[j].Corner((k + 1) % 3)].tag;
            }
    m_Edges.SyncFrontCounts();

    // First apexes of the front edges; edges with both ends on the fixed rim
    // keep candidate -1. A search reads the front but for the edge's own
    // candidate, which it finds invalidated, so the searches run on all
    // processors and their results are stored in edge order.
    auto onRim = [&](const CORVAPt& p) { return borderGrid->FindNearestPoint(p.x, p.y, p.z, rimTolerance) != nullptr; };
    std::vector<uint8_t> fixed(open.size(), 0);
    std::vector<int32_t> apex(open.size(), -1);
#pragma omp parallel num_threads(threads)
    {
        SearchScratch scratch;
#pragma omp for schedule(dynamic, 64)
        for (int64_t e = 0; e < nOpen; ++e) {
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                const CORVAMeshTri& tri = out.m_vTriangles[static_cast<size_t>(open[e] / 3)];
                const int k = open[e] % 3;
                const int v = tri.Corner(k);
                const int vn = tri.Corner((k + 1) % 3);
                if (borderGrid && onRim(out.m_vPoints[v]) && onRim(out.m_vPoints[vn])) {
                    fixed[static_cast<size_t>(e)] = 1;
                    continue;
                }
                const float n[3] = {tri.nx, tri.ny, tri.nz};
                apex[static_cast<size_t>(e)] = SearchBestCandidate(work[vn], work[v], n, false, scratch);
            } catch (...) {
                status.store(3);
            }
        }
    }
    throwOnFailure();
    for (int64_t e = 0; e < nOpen; ++e) {
        if (fixed[static_cast<size_t>(e)])
            continue;
        const CORVAMeshTri& tri = out.m_vTriangles[static_cast<size_t>(open[e] / 3)];
        const int k = open[e] % 3;
        const int v = tri.Corner(k);
        const int vn = tri.Corner((k + 1) % 3);
        m_Edges.InvalidateCandidate(work[vn], work[v]);
        m_Edges.SetCandidate(work[vn], work[v], apex[static_cast<size_t>(e)]);
    }
    // The front loop appends triangles: the adjacency and the grid are
    // rebuilt at the end.
    out.DeleteMeshGrid();
    out.DeleteMeshEdges();
}

void CORVAMeshingUC::ProjectSamples(CObjPtCloud& samples, CObjTriMesh& out, const CORVAMeshEdges& outEdges,
                                    const std::vector<uint8_t>& borderVertex, float L, float s, float m)
{
    out.ComputeBoundingBox();
    CORVAMeshGrid* grid = out.GetMeshGrid(3.0f * L);
    const CORVAMeshEdges* edges = &outEdges;
    const int n = samples.GetNumPoints();
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n));
    if (m_pMonitor)
        m_pMonitor->LogFormat("Ini meshing, projecting sample points: %d threads\n", threads);
    const float firstHalf = (s + m) / 2.0f;
    std::atomic<int> status{0};
    std::atomic<int> done{0};
    CORVAApp* app = m_pApp;
    std::vector<CORVAPt>& pts = samples.m_vPoints;
    const float maxDist = 2.0f * L;
    {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int i = 0; i < n; ++i) {
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                const int count = done.fetch_add(1, std::memory_order_relaxed) + 1;
                if (omp_get_thread_num() == 0) {
                    const float fraction = n > 1 ? static_cast<float>(count - 1) / (n - 1) : 1.0f;
                    const float value = std::clamp((firstHalf + (m - firstHalf) * fraction) * 1000.0f, 0.0f, 1000.0f);
                    ThrowIfCancelled(app, static_cast<int>(value));
                }
                CORVAPt& p = pts[i];
                if (p.tag == -2)
                    continue;
                float u = 0.0f, v = 0.0f, dist = 0.0f;
                int location = 0;
                const CORVAMeshTri* tri = grid->FindNearestTriangle(&p.x, maxDist, u, v, dist, location, false);
                if (!tri)
                    continue;
                const int t = out.GetTriangleIndex(tri);
                bool inside;
                if (location >= 1 && location <= 3)
                    inside = edges->GetNeighbourIndex(t, location - 1) >= 0;
                else if (location >= 4 && location <= 6)
                    inside = borderVertex[tri->Corner(location - 4)] == 0;
                else
                    inside = true;
                // Each sample's tag is written by its own iteration only.
                if (inside)
                    p.tag = -2;
            } catch (const CCancelException&) {
                status.store(2);
            } catch (...) {
                status.store(3);
            }
        }
    }
    const int result = status.load();
    if (result != 0) {
        if (m_pMonitor)
            m_pMonitor->Log(result == 2 ? "Cancel exception exception!!\n" : "Unknown exception!!\n");
        throw CCancelException();
    }
    if (m_pMonitor)
        m_pMonitor->Log("Projection done\n");
    SetProgress(m);
}

bool CORVAMeshingUC::IsUsablePoint(int w) const { return m_Edges.IsUsable(w); }

bool CORVAMeshingUC::WiderThanMaxAngle(const float* P, const float* V, const float* Q) const
{
    // Most angles at the edge's ends lie far below the limit: their cosine
    // tells, and only those near it or above it take the arc cosine.
    if (ClearlyNarrower(P, V, Q, m_fMaxAngleCos))
        return false;
    return m_pMathCore->AngleAtVertex(P, V, Q) > m_fMaxAngle;
}

void CORVAMeshingUC::KeepNeighbours(int k, int slot, int from, int to)
{
    if (m_vNearPool.size() + m_Scratch.neighbours.size() > m_nNearPoolLimit)
        CompactNeighbourPool();
    NearRange& range = m_vNearRanges[2 * static_cast<size_t>(k - m_nFirstLoopTriangle) + static_cast<size_t>(slot)];
    range.from = from;
    range.to = to;
    range.first = static_cast<int32_t>(m_vNearPool.size());
    range.count = static_cast<int32_t>(m_Scratch.neighbours.size());
    const CORVAPt* base = m_WorkCloud.m_vPoints.data();
    for (const CORVAPt* P : m_Scratch.neighbours)
        m_vNearPool.push_back(static_cast<int32_t>(P - base));
}

void CORVAMeshingUC::CompactNeighbourPool()
{
    size_t live = 0;
    for (NearRange& range : m_vNearRanges) {
        if (range.count < 0)
            continue;
        if (m_Edges.IsEdgeOwned(range.from, range.to)) {
            range.count = -1;
            continue;
        }
        // Ranges lie in the pool in their own order: each moves down only.
        if (static_cast<size_t>(range.first) != live)
            std::copy_n(m_vNearPool.begin() + range.first, range.count,
                        m_vNearPool.begin() + static_cast<int64_t>(live));
        range.first = static_cast<int32_t>(live);
        live += static_cast<size_t>(range.count);
    }
    m_vNearPool.resize(live);
    m_nNearPoolLimit = std::max(kNearPoolFloor, 2 * live);
}

bool CORVAMeshingUC::TakeNeighbours(int k, int from, int to)
{
    if (k < m_nFirstLoopTriangle)
        return false;
    const size_t at = 2 * static_cast<size_t>(k - m_nFirstLoopTriangle);
    for (size_t slot = at; slot < at + 2 && slot < m_vNearRanges.size(); ++slot) {
        const NearRange& range = m_vNearRanges[slot];
        if (range.count < 0 || range.from != from || range.to != to)
            continue;
        CORVAPt* base = m_WorkCloud.m_vPoints.data();
        std::vector<CORVAPt*>& neighbours = m_Scratch.neighbours;
        neighbours.clear();
        for (int32_t i = range.first; i < range.first + range.count; ++i)
            neighbours.push_back(base + m_vNearPool[static_cast<size_t>(i)]);
        m_vNearRanges[slot].count = -1;
        return true;
    }
    return false;
}

bool CORVAMeshingUC::FillNeighbours(int a, int b, const float* n, float* t, float& E, bool checkSlot,
                                    std::vector<CORVAPt*>& neighbours, bool haveNeighbours) const
{
    if (checkSlot && m_Edges.GetCandidate(a, b) == -1)
        return false;
    const CORVAPt& A = m_WorkCloud.m_vPoints[a];
    const CORVAPt& B = m_WorkCloud.m_vPoints[b];
    float e[3] = {B.x - A.x, B.y - A.y, B.z - A.z};
    const float len = std::sqrt(Dot(e, e));
    if (len <= 0.0f)
        return false;
    for (float& c : e)
        c /= len;
    m_pMathCore->CrossProduct(n, e, t);
    E = Dot(t, Pos(A));
    if (haveNeighbours)
        return true;
    neighbours.clear();
    m_pWorkGrid->GetPointsInRadius((A.x + B.x) / 2, (A.y + B.y) / 2, (A.z + B.z) / 2, neighbours, m_fSearchRadius);
    return true;
}

int CORVAMeshingUC::FindBestCandidate(int a, int b, const float* n)
{
    return SearchBestCandidate(a, b, n, true, m_Scratch);
}

int CORVAMeshingUC::SearchBestCandidate(int a, int b, const float* n, bool checkSlot, SearchScratch& scratch,
                                        bool haveNeighbours) const
{
    float t[3], E = 0.0f;
    if (!FillNeighbours(a, b, n, t, E, checkSlot, scratch.neighbours, haveNeighbours))
        return -1;
    const std::vector<CORVAPt>& pts = m_WorkCloud.m_vPoints;
    const CORVAPt& A = pts[a];
    const CORVAPt& B = pts[b];
    const CORVAPt* base = pts.data();
    // The apex is the valid candidate of largest angle, the last one in
    // neighbour order among equal angles. The cheap tests and the angle come
    // first for all; the costly ones then run from the largest angle down and
    // stop at the first candidate that passes them.
    std::vector<Candidate>& candidates = scratch.candidates;
    candidates.clear();
    bool unordered = false;
    const auto computeAngle = [&](Candidate& c) {
        c.alpha = m_pMathCore->AngleAtVertex(Pos(A), Pos(pts[static_cast<size_t>(c.x)]), Pos(B));
        if (c.far)
            c.alpha -= kPi;
        c.exact = true;
    };
    for (const CORVAPt* X : scratch.neighbours) {
        if (X == &A || X == &B)
            continue;
        if (Dot(Nrm(*X), n) < 0.0f)
            continue;
        if (Dot(t, Pos(*X)) < E)
            continue;
        const int x = static_cast<int>(X - base);
        if (!IsUsablePoint(x))
            continue;
        Candidate c;
        m_pMathCore->ComputeTriangleNormal(Pos(A), Pos(B), Pos(*X), c.N);
        c.far = Dot(c.N, n) < 0.0f;
        c.order = static_cast<int32_t>(candidates.size());
        c.x = x;
        c.exact = false;
        c.taken = false;
        c.alpha = 0.0f;
        const float cosine = CosineAt(Pos(A), Pos(*X), Pos(B));
        if (std::isnan(cosine)) {
            // Out of the key's range: the angle decides, and its own cosine
            // gives the key.
            computeAngle(c);
            unordered = unordered || std::isnan(c.alpha);
            c.key = KeyOfCosine(std::cos(c.far ? c.alpha + kPi : c.alpha), c.far);
        } else {
            c.key = KeyOfCosine(cosine, c.far);
        }
        candidates.push_back(c);
    }
    const auto valid = [&](const Candidate& c) {
        const CORVAPt& X = pts[static_cast<size_t>(c.x)];
        if (WiderThanMaxAngle(Pos(X), Pos(A), Pos(B)) || WiderThanMaxAngle(Pos(A), Pos(B), Pos(X)))
            return false;
        // Both lookups in the lists of the edge's ends, which the front
        // loop reads anyway.
        if (m_Edges.IsEdgeOwned(b, c.x) || m_Edges.IsReverseOwned(a, c.x))
            return false;
        return !CrossesNearbyTriangles(A, B, X, c.N, scratch);
    };
    if (unordered) {
        // An angle that is not a number has no place in the order: the
        // candidates are taken one after the other, each one at least as
        // wide as the best so far replacing it.
        for (Candidate& c : candidates)
            if (!c.exact)
                computeAngle(c);
        float best = -2.0f * kPi;
        int result = -1;
        for (const Candidate& c : candidates) {
            if (c.alpha < best || !valid(c))
                continue;
            result = c.x;
            best = c.alpha;
        }
        return result;
    }
    // The candidates in order of falling angle, the later one first among
    // equal angles, the first valid one winning. The keys order the
    // candidates but for those within the margin of the top key, whose
    // angles then decide: each round takes the widest of these.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& l, const Candidate& r) { return l.key > r.key; });
    const auto before = [](const Candidate& l, const Candidate& r) {
        return l.alpha != r.alpha ? l.alpha > r.alpha : l.order > r.order;
    };
    const size_t count = candidates.size();
    size_t head = 0;
    while (true) {
        while (head < count && candidates[head].taken)
            ++head;
        if (head == count)
            return -1;
        const float floor = candidates[head].key - kKeyMargin;
        Candidate* widest = nullptr;
        for (size_t i = head; i < count && candidates[i].key >= floor; ++i) {
            Candidate& c = candidates[i];
            if (c.taken)
                continue;
            if (!c.exact)
                computeAngle(c);
            if (!widest || before(c, *widest))
                widest = &c;
        }
        widest->taken = true;
        if (valid(*widest))
            return widest->x;
    }
}

int CORVAMeshingUC::EstimateCandidate(int a, int b, const float* n)
{
    float t[3], E = 0.0f;
    if (!FillNeighbours(a, b, n, t, E, true, m_Scratch.neighbours))
        return -1;
    const std::vector<CORVAPt>& pts = m_WorkCloud.m_vPoints;
    const CORVAPt& A = pts[a];
    const CORVAPt& B = pts[b];
    const CORVAPt* base = pts.data();
    float best = -1.0f;
    // The cosine of best; 2 while there is none, which skips nothing.
    float bestCos = 2.0f;
    int result = -1;
    for (const CORVAPt* X : m_Scratch.neighbours) {
        if (X == &A || X == &B)
            continue;
        const int x = static_cast<int>(X - base);
        if (!IsUsablePoint(x))
            continue;
        if (Dot(t, Pos(*X)) < E)
            continue;
        // Only a wider angle than the best so far can win: the costlier
        // tests of the triangle's other angles and edges wait for one, and a
        // point clearly narrower by its cosine does not need its angle.
        if (ClearlyNarrower(Pos(A), Pos(*X), Pos(B), bestCos))
            continue;
        const float alpha = m_pMathCore->AngleAtVertex(Pos(A), Pos(*X), Pos(B));
        if (!(alpha > best))
            continue;
        if (WiderThanMaxAngle(Pos(*X), Pos(A), Pos(B)) || WiderThanMaxAngle(Pos(A), Pos(B), Pos(*X)))
            continue;
        if (m_Edges.IsEdgeOwned(b, x) || m_Edges.IsReverseOwned(a, x))
            continue;
        best = alpha;
        bestCos = std::cos(best);
        result = x;
    }
    return result;
}

bool CORVAMeshingUC::SegmentsCross2D(const float* p1, const float* p2, const float* r1, const float* r2)
{
    const float dx = p2[0] - p1[0], dy = p2[1] - p1[1];
    const float ex = r2[0] - r1[0], ey = r2[1] - r1[1];
    const float d = dx * ey - dy * ex;
    if (std::fabs(d) < 1e-6f)
        return false;
    const float wx = r1[0] - p1[0], wy = r1[1] - p1[1];
    const float sp = (wx * ey - wy * ex) / d;
    const float sr = (wx * dy - wy * dx) / d;
    return sp >= 0.01f && sp <= 0.99f && sr >= 0.01f && sr <= 0.99f;
}

bool CORVAMeshingUC::TrianglesCross2D(const float* const* t1, const float* const* t2)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (SegmentsCross2D(t1[i], t1[(i + 1) % 3], t2[j], t2[(j + 1) % 3]))
                return true;
    return false;
}

bool CORVAMeshingUC::CrossesNearbyTriangles(const CORVAPt& A, const CORVAPt& B, const CORVAPt& X, const float* N,
                                            SearchScratch& scratch) const
{
    const CORVAPt* base = m_WorkCloud.m_vPoints.data();
    float C[3], circleNormal[3], rho = 0.0f;
    const bool haveCircle = m_pMathCore->ComputeCircumcircle(Pos(A), Pos(B), Pos(X), C, circleNormal, &rho) == 0;
    const float rho2 = rho * rho;

    // Each output triangle is tested once, when first met; the answer is
    // whether any of them crosses, so the order of the tests does not
    // matter. A triangle is met once its mark is the call's stamp.
    const std::vector<CORVAMeshTri>& outTriangles = m_pOutMesh->m_vTriangles;
    std::vector<uint32_t>& seen = scratch.seenTriangles;
    if (seen.size() < outTriangles.size())
        seen.resize(outTriangles.size(), 0);
    if (++scratch.stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        scratch.stamp = 1;
    }
    const uint32_t stamp = scratch.stamp;

    // The plane of the candidate, set up when the first triangle needs it.
    static const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], tr[3];
    bool haveFrame = false;
    auto row = [&](const float* p, int r) {
        return R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2] + tr[r];
    };
    auto apply = [&](const float* p, float* q) {
        for (int r = 0; r < 3; ++r)
            q[r] = row(p, r);
    };
    float a2[3], b2[3], x2[3];
    const float* cand[3] = {a2, b2, x2};
    const int own[3] = {A.tag, B.tag, X.tag};
    const float h = m_fHalfPointDistance;
    const std::vector<CORVAPt>& outPts = m_pOutMesh->m_vPoints;
    const auto crosses = [&](int32_t ti) {
        const CORVAMeshTri& tri = outTriangles[static_cast<size_t>(ti)];
        int shared = 0;
        for (int k = 0; k < 3; ++k) {
            const int v = tri.Corner(k);
            shared += (own[0] >= 0 && v == own[0]) || (own[1] >= 0 && v == own[1]) || (own[2] >= 0 && v == own[2]);
        }
        if (shared >= 2)
            return false;
        const float tn[3] = {tri.nx, tri.ny, tri.nz};
        if (Dot(tn, N) < kCrossNormalCos)
            return false;
        if (!haveFrame) {
            m_pMathCore->ComputeAlignmentTransform(Pos(A), Pos(A), N, up, R, tr, false);
            apply(Pos(A), a2);
            apply(Pos(B), b2);
            apply(Pos(X), x2);
            haveFrame = true;
        }
        // Height first: most triangles lie wholly above or below.
        const float* corner[3];
        float c[3][3];
        int above = 0, below = 0;
        for (int k = 0; k < 3; ++k) {
            corner[k] = Pos(outPts[tri.Corner(k)]);
            c[k][2] = row(corner[k], 2);
            const float z = c[k][2] - a2[2];
            above += z > h;
            below += z < -h;
        }
        if (above == 3 || below == 3)
            return false;
        for (int k = 0; k < 3; ++k) {
            c[k][0] = row(corner[k], 0);
            c[k][1] = row(corner[k], 1);
        }
        const float* other[3] = {c[0], c[1], c[2]};
        return TrianglesCross2D(cand, other);
    };
    const auto meet = [&](int32_t ti) {
        if (ti < 0 || seen[static_cast<size_t>(ti)] == stamp)
            return false;
        seen[static_cast<size_t>(ti)] = stamp;
        return crosses(ti);
    };
    for (const CORVAPt* P : scratch.neighbours) {
        bool take = P == &A || P == &B || P == &X;
        if (!take && haveCircle) {
            const float d[3] = {P->x - C[0], P->y - C[1], P->z - C[2]};
            take = Dot(d, d) < rho2;
        }
        if (!take)
            continue;
        // The triangles owning an edge of P or its reverse.
        for (const CEdges::CEdgeRecord& r : m_Edges.GetEdgesFrom(static_cast<int>(P - base)))
            if (meet(r.triangle) || meet(r.reverseTriangle))
                return true;
    }
    return false;
}

void CORVAMeshingUC::AddTriangleToMesh(int a, int b, int c)
{
    CObjTriMesh& out = *m_pOutMesh;
    std::vector<CORVAPt>& pts = m_WorkCloud.m_vPoints;
    for (int w : {a, b, c}) {
        if (pts[w].tag != -1)
            continue;
        CORVAPt copy = pts[w];
        copy.tag = 2;
        m_Edges.SetFrontCount(w, copy.tag);
        pts[w].tag = out.GetNumPoints();
        out.m_vPoints.push_back(copy);
        ++m_nAddedPoints;
    }
    CORVAMeshTri tri(pts[a].tag, pts[b].tag, pts[c].tag);
    float n[3];
    out.ComputeNormalOfPoints(pts[a], pts[b], pts[c], n);
    tri.nx = n[0];
    tri.ny = n[1];
    tri.nz = n[2];
    tri.tag = 0;
    out.m_vTriangles.push_back(tri);
}
