#include "mesh/resolution/CORVAMeshReducer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/Lapack.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

inline void Midpoint(const CHalfEdgeVertex* a, const CHalfEdgeVertex* b, float* out)
{
    out[0] = (a->x + b->x) * 0.5f;
    out[1] = (a->y + b->y) * 0.5f;
    out[2] = (a->z + b->z) * 0.5f;
}

inline void CopyPosition(const CHalfEdgeVertex* v, float* out)
{
    out[0] = v->x;
    out[1] = v->y;
    out[2] = v->z;
}

}   // namespace

void CQuadric::Log(const std::string& label) const { Log(label, GetMonitor()); }

void CQuadric::Log(const std::string& label, CORVAMonitor* monitor) const
{
    if (!monitor)
        return;
    monitor->Log(label + ":\n");
    for (double value : m)
        monitor->LogFormat("  %.10f\n", value);
}

CORVAMeshReducer::CORVAMeshReducer() {}

CORVAMeshReducer::~CORVAMeshReducer() {}

CORVAApp* CORVAMeshReducer::App() const { return m_pApp ? m_pApp : CORVAApp::GetCurrent(); }

void CORVAMeshReducer::ReportProgress(int permille) { ThrowIfCancelled(App(), permille); }

// ---- one mesh ----------------------------------------------------------------------------------------

int CORVAMeshReducer::Reduce(const CObjTriMesh& source, CObjTriMesh& result, int32_t target, int32_t borderFlag,
                             int32_t weightingFlag)
{
    ScopedStopwatch total(m_pMonitor, "Total reducing time");
    bool writing = false;
    try {
        // A corner outside the points would give an empty half-edge copy and
        // so an empty "reduced" mesh; such input fails instead.
        if (!orvena::mesh::HasValidCorners(source))
            throw std::invalid_argument("triangle corner outside the points");
        // The reduction runs on a copy: the source stays as it is, and a run
        // that fails before the write-back leaves the result untouched.
        CObjTriMesh work(source);
        CORVAMeshFunc cleaner;
        cleaner.m_pMonitor = m_pMonitor;
        cleaner.RemoveMultiEdges(work, work);
        if (m_pMonitor)
            m_pMonitor->LogFormat("\n\nMesh has %d triangles and %d points and should be reduced to %d triangles\n\n",
                                  source.GetNumTriangles(), source.GetNumPoints(), target);
        {
            ScopedStopwatch init(m_pMonitor, "Init");
            m_bScratchMesh = true;
            Initialize(work, borderFlag, weightingFlag);
            m_bScratchMesh = false;
        }
        {
            ScopedStopwatch iterate(m_pMonitor, "Iterate");
            CollapseEdges(target, borderFlag);
        }
        work.ClearAndFree();
        writing = true;
        if (&result != &source)
            result.CopyCommonData(source);
        WriteResult(result);
    } catch (...) {
        m_bScratchMesh = false;
        // Only an allocation failure can stop the write-back half way; the
        // result is then emptied, as the caller handed it over.
        if (writing)
            result.ClearAndFree();
        total.Stop();
        if (m_pMonitor)
            m_pMonitor->Log("Aborted!\n\n");
        return -1;
    }
    total.Stop();
    if (m_pMonitor)
        m_pMonitor->Log("\nreducing finished!");
    return 0;
}

void CORVAMeshReducer::WriteResult(CObjTriMesh& mesh)
{
    mesh.Clear();
    m_HalfEdges.WriteToMesh(mesh);
    mesh.EnsureMeshEdges();
    mesh.UpdateNormalsFromAdjacency();
    mesh.ComputeBoundingBox();
}

// ---- initialisation ----------------------------------------------------------------------------------

void CORVAMeshReducer::Initialize(CObjTriMesh& mesh, int32_t borderFlag, int32_t weightingFlag)
{
    CORVAApp* app = App();
    app->SetStatusText("Initialization...", 0);
    m_HalfEdges.BuildFromMesh(mesh);
    if (m_bScratchMesh)
        mesh.DeleteMeshEdges();
    m_vQuadrics.assign(static_cast<size_t>(m_HalfEdges.GetNumVertices()), CQuadric());
    m_Queue.Clear();
    mesh.GetCenter(m_fShift);

    const int nT = m_HalfEdges.GetNumSlots();
    {
        ScopedStopwatch watch(m_pMonitor, "Calculating quadrics");
        for (int t = 0; t < nT; ++t) {
            // Half-edges 3t, 3t + 1, 3t + 2 end at corners 1, 2 and 0.
            CHalfEdgeVertex* c0 = m_HalfEdges.GetHalfEdge(3 * t + 2)->vertex;
            CHalfEdgeVertex* c1 = m_HalfEdges.GetHalfEdge(3 * t)->vertex;
            CHalfEdgeVertex* c2 = m_HalfEdges.GetHalfEdge(3 * t + 1)->vertex;
            const float corner[3] = {c0->x, c0->y, c0->z};
            const CQuadric q = ComputePlaneQuadric(mesh, t, corner, weightingFlag);
            m_vQuadrics[m_HalfEdges.GetVertexIndex(c0)] += q;
            m_vQuadrics[m_HalfEdges.GetVertexIndex(c1)] += q;
            m_vQuadrics[m_HalfEdges.GetVertexIndex(c2)] += q;
        }
    }

    if (m_bScratchMesh)
        mesh.ClearAndFree();
    ScopedStopwatch watch(m_pMonitor, "Calculating costs");
    app->SetStatusText("Calculating initial costs...", 0);
    const int nH = m_HalfEdges.GetNumHalfEdges();
    m_Queue.Reserve(static_cast<size_t>(nH) / 2 + 1);
    // The costs of a block of half-edges are computed in parallel (each from
    // the structure alone, so the thread count changes nothing), then the
    // candidates go into the queue in storage order, with progress and
    // Escape at every ProgressInterval-th half-edge as in a single pass.
    constexpr int Block = 32 * ProgressInterval;
    std::vector<double> costs(static_cast<size_t>(std::min(nH, Block)));
    bool logged = false;
    for (int first = 0; first < nH; first += Block) {
        const int count = std::min(Block, nH - first);
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count), CostGrain);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int n = 0; n < count; ++n)
            costs[static_cast<size_t>(n)] = InitialCost(m_HalfEdges.GetHalfEdge(first + n), borderFlag, false);
        for (int n = 0; n < count; ++n) {
            const int c = first + n + 1;
            if (c % ProgressInterval == 0)
                ReportProgress(static_cast<int>(static_cast<float>(c) / static_cast<float>(nH) * 1000.0f));
            double cost = costs[static_cast<size_t>(n)];
            if (cost < 0.0)
                continue;
            CHalfEdge* h = m_HalfEdges.GetHalfEdge(first + n);
            if (!logged) {
                // The first candidate's cost again, written out in full.
                cost = InitialCost(h, borderFlag, true);
                logged = true;
            }
            m_Queue.Insert(h, cost);
        }
    }
}

double CORVAMeshReducer::InitialCost(const CHalfEdge* h, int32_t borderFlag, bool logFlag)
{
    int i = 0, j = 0;
    m_HalfEdges.GetEdgeVertexIndices(h, i, j);
    if (i < 0 || j < 0 || i > j)
        return -1.0;
    const int k = m_HalfEdges.CountBorderEndVertices(h);
    if (k == 2 && (!borderFlag || h->opposite || !IsEndVertexShared(h)))
        return -1.0;
    float position[3];
    CandidatePosition(i, j, k, position);
    return ComputeCost(position, i, j, logFlag);
}

CQuadric CORVAMeshReducer::ComputePlaneQuadric(const CObjTriMesh& mesh, int triangle, const float* firstCorner,
                                               int32_t weightingFlag) const
{
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    const float a = tri.nx, b = tri.ny, c = tri.nz;
    const float d =
        -(a * (firstCorner[0] - m_fShift[0]) + b * (firstCorner[1] - m_fShift[1]) + c * (firstCorner[2] - m_fShift[2]));
    const float values[10] = {a * a, a * b, a * c, b * b, b * c, c * c, a * d, b * d, c * d, d * d};
    CQuadric q;
    for (int k = 0; k < 10; ++k)
        q.m[k] = values[k];
    if (weightingFlag) {
        const CORVAPt& p0 = mesh.m_vPoints[static_cast<size_t>(tri.i0)];
        const CORVAPt& p1 = mesh.m_vPoints[static_cast<size_t>(tri.i1)];
        const CORVAPt& p2 = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
        const float A[3] = {p0.x, p0.y, p0.z}, B[3] = {p1.x, p1.y, p1.z}, C[3] = {p2.x, p2.y, p2.z};
        const double area = m_MathCore.ComputeTriangleArea(A, B, C);
        for (double& value : q.m)
            value *= area;
    }
    return q;
}

// ---- costs and placement -----------------------------------------------------------------------------

double CORVAMeshReducer::ComputeCost(const float* position, int i, int j, bool logFlag)
{
    const double dx = position[0] - m_fShift[0];
    const double dy = position[1] - m_fShift[1];
    const double dz = position[2] - m_fShift[2];
    const CQuadric q = m_vQuadrics[static_cast<size_t>(i)] + m_vQuadrics[static_cast<size_t>(j)];
    const double e = q.Evaluate(dx, dy, dz);
    if (logFlag && m_pMonitor) {
        m_pMonitor->LogFormat("Edge %d,%d:\n", i, j);
        m_vQuadrics[static_cast<size_t>(i)].Log("Quadric 1", m_pMonitor);
        m_vQuadrics[static_cast<size_t>(j)].Log("Quadric 2", m_pMonitor);
        q.Log("Quadric 1+2", m_pMonitor);
        m_pMonitor->LogFormat("p (shifted) = %.10f, %.10f, %.10f\n", dx, dy, dz);
        m_pMonitor->LogFormat("cost = %.10f\n", e);
    }
    return std::fabs(e);
}

void CORVAMeshReducer::EdgeMidpoint(int i, int j, float* position) const
{
    Midpoint(m_HalfEdges.GetVertex(i), m_HalfEdges.GetVertex(j), position);
}

namespace {

// 1 / (norm1(A) * norm1(A^-1)) of the symmetric 3x3 matrix given as its packed
// lower triangle, in double precision; 0 when A is singular or not positive
// definite by its determinant.
double ReciprocalConditionOfPacked(const float* p, double anorm)
{
    const double a11 = p[0], a21 = p[1], a31 = p[2], a22 = p[3], a32 = p[4], a33 = p[5];
    const double c11 = a22 * a33 - a32 * a32;
    const double c21 = a31 * a32 - a21 * a33;
    const double c31 = a21 * a32 - a22 * a31;
    const double det = a11 * c11 + a21 * c21 + a31 * c31;
    if (!(det > 0.0) || !(anorm > 0.0))
        return 0.0;
    const double c22 = a11 * a33 - a31 * a31;
    const double c32 = a21 * a31 - a11 * a32;
    const double c33 = a11 * a22 - a21 * a21;
    const double inverseNorm =
        std::max({std::fabs(c11) + std::fabs(c21) + std::fabs(c31), std::fabs(c21) + std::fabs(c22) + std::fabs(c32),
                  std::fabs(c31) + std::fabs(c32) + std::fabs(c33)}) /
        det;
    return 1.0 / (anorm * inverseNorm);
}

}   // namespace

int CORVAMeshReducer::SolvePosition(float* packed, float* rhs, float minRcond)
{
    const int n = 3, one = 1;
    // 1-norm of the symmetric matrix: the largest column sum of magnitudes.
    const float anorm = std::max({std::fabs(packed[0]) + std::fabs(packed[1]) + std::fabs(packed[2]),
                                  std::fabs(packed[1]) + std::fabs(packed[3]) + std::fabs(packed[4]),
                                  std::fabs(packed[2]) + std::fabs(packed[4]) + std::fabs(packed[5])});
    // sppcon estimates the norm of the inverse from below (Hager's method),
    // so its reciprocal condition number is never below the true one by more
    // than rounding. Where the true one clears the limit twice over, the
    // estimate would pass as well and is not needed.
    const bool clearlyConditioned = ReciprocalConditionOfPacked(packed, anorm) >= 2.0 * minRcond;
    int info = 0;
    spptrf_("L", &n, packed, &info, 1);
    if (info != 0)
        return -1;
    if (!clearlyConditioned) {
        float rcond = 0.0f;
        float work[9];
        int iwork[3];
        sppcon_("L", &n, packed, &anorm, &rcond, work, iwork, &info, 1);
        // A NaN condition number fails the test as well.
        if (info != 0 || !(rcond >= minRcond))
            return -1;
    }
    spptrs_("L", &n, &one, packed, rhs, &n, &info, 1);
    return info == 0 ? 0 : -1;
}

void CORVAMeshReducer::OptimalPosition(int i, int j, float* position) const
{
    const CQuadric q = m_vQuadrics[static_cast<size_t>(i)] + m_vQuadrics[static_cast<size_t>(j)];
    float packed[6];
    for (int k = 0; k < 6; ++k)
        packed[k] = static_cast<float>(q.m[k]);
    // The minimum solves A x = -b (relative to the shift). It is solved for
    // the offset y = x - m from the edge midpoint m instead: A y = -(b + A m)
    // is the same system, but its solution is about an edge length, not the
    // distance from the shift, so the single-precision solve of a nearly
    // flat neighbourhood loses that much less.
    float midpoint[3];
    EdgeMidpoint(i, j, midpoint);
    const double m[3] = {static_cast<double>(midpoint[0] - m_fShift[0]), static_cast<double>(midpoint[1] - m_fShift[1]),
                         static_cast<double>(midpoint[2] - m_fShift[2])};
    const double* a = q.m;
    float rhs[3] = {static_cast<float>(-(a[6] + a[0] * m[0] + a[1] * m[1] + a[2] * m[2])),
                    static_cast<float>(-(a[7] + a[1] * m[0] + a[3] * m[1] + a[4] * m[2])),
                    static_cast<float>(-(a[8] + a[2] * m[0] + a[4] * m[1] + a[5] * m[2]))};
    if (SolvePosition(packed, rhs, MinReciprocalCondition) != 0) {
        std::copy(midpoint, midpoint + 3, position);
        return;
    }
    for (int k = 0; k < 3; ++k)
        position[k] = static_cast<float>(m[k] + rhs[k]) + m_fShift[k];
}

void CORVAMeshReducer::PlaceVertex(int mode, int i, int j, float* position) const
{
    if (mode == PlaceEdgeMidpoint)
        EdgeMidpoint(i, j, position);
    else if (mode == PlaceOptimalPosition)
        OptimalPosition(i, j, position);
}

void CORVAMeshReducer::CandidatePosition(int i, int j, int k, float* position) const
{
    const CHalfEdgeVertex* vi = m_HalfEdges.GetVertex(i);
    const CHalfEdgeVertex* vj = m_HalfEdges.GetVertex(j);
    if (k == 1) {
        CopyPosition(vi->state == CORVAHalfEdgeStructure::StateBorder ? vi : vj, position);
    } else if (k == 2 || m_nPlacementMode != PlaceOptimalPosition) {
        // Placement modes other than the two known ones take the midpoint.
        Midpoint(vi, vj, position);
    } else {
        OptimalPosition(i, j, position);
    }
}

void CORVAMeshReducer::GetVertexPosition(int vertex, float* position) const
{
    m_HalfEdges.GetVertexPosition(vertex, position[0], position[1], position[2]);
}

bool CORVAMeshReducer::IsEndVertexShared(const CHalfEdge* h) const
{
    const CHalfEdgeVertex* end = h->vertex;
    const CHalfEdge* start = end ? end->outgoing : nullptr;
    if (!start || !start->vertex)
        return false;
    // Another triangle at the vertex lies across one of the two edges of the
    // outgoing half-edge's triangle that meet there. Reads only and
    // allocates nothing: the initial cost pass calls it on many threads.
    if (start->opposite && m_HalfEdges.NextHalfEdge(start->opposite) != start)
        return true;
    return m_HalfEdges.PrevHalfEdge(start)->opposite != nullptr;
}

bool CORVAMeshReducer::AverageRingPosition(const std::vector<CHalfEdge*>& ring, float* position) const
{
    double sum[3] = {0.0, 0.0, 0.0};
    int count = 0;
    for (const CHalfEdge* h : ring) {
        if (!h->vertex)
            continue;
        sum[0] += h->vertex->x;
        sum[1] += h->vertex->y;
        sum[2] += h->vertex->z;
        ++count;
    }
    if (count == 0)
        return false;
    for (int k = 0; k < 3; ++k)
        position[k] = static_cast<float>(sum[k] / count);
    return true;
}

bool CORVAMeshReducer::WeightedRingCentroid(const std::vector<CHalfEdge*>& ring, const CHalfEdge* edge,
                                            float* position) const
{
    double sum[3] = {0.0, 0.0, 0.0};
    double weight = 0.0;
    auto add = [&](const CHalfEdge* h) {
        if (!h || !h->vertex)
            return;
        const CHalfEdge* next = m_HalfEdges.NextHalfEdge(h);
        const CHalfEdgeVertex* a = m_HalfEdges.StartVertex(h);
        const CHalfEdgeVertex* b = h->vertex;
        const CHalfEdgeVertex* c = next->vertex;
        if (!a || !c)
            return;
        float A[3], B[3], C[3];
        CopyPosition(a, A);
        CopyPosition(b, B);
        CopyPosition(c, C);
        const double area = m_MathCore.ComputeTriangleArea(A, B, C);
        for (int k = 0; k < 3; ++k)
            sum[k] += area * (A[k] + B[k] + C[k]) / 3.0;
        weight += area;
    };
    for (const CHalfEdge* h : ring)
        add(h);
    if (edge) {
        add(edge);
        add(edge->opposite);
    }
    if (!(weight > 0.0))
        return false;
    for (int k = 0; k < 3; ++k)
        position[k] = static_cast<float>(sum[k] / weight);
    return true;
}

bool CORVAMeshReducer::LeavesDegenerateTriangle(const CHalfEdgeVertex* A, const CHalfEdgeVertex* B) const
{
    // m_vNewNormals holds one normal per half-edge of m_vRing; a zero normal
    // of a triangle that keeps only one of A and B is one without area.
    for (size_t n = 0; n < m_vRing.size(); ++n) {
        const CHalfEdgeVertex* third = m_HalfEdges.NextHalfEdge(m_vRing[n])->vertex;
        if (!third || third == A || third == B)
            continue;
        const float* normal = &m_vNewNormals[3 * n];
        if (normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f)
            return true;
    }
    return false;
}

// ---- the collapse loop -------------------------------------------------------------------------------

void CORVAMeshReducer::CollapseEdges(int32_t target, int32_t borderFlag)
{
    CORVAApp* app = App();
    ReportProgress(0);
    app->SetStatusText("Reducing...", 0);
    const int T0 = m_HalfEdges.GetLiveTriangleCount();
    const float span = static_cast<float>(T0 - target);
    int T = T0;
    int lastReported = -1;
    while (target < T) {
        if (T % ProgressInterval == 0 && T != lastReported) {
            lastReported = T;
            ReportProgress(static_cast<int>(static_cast<float>(T0 - T) / span * 1000.0f));
            app->SetStatusText(StrPrintf("Reducing: %d/%d triangles", T, target), 0);
        }
        if (m_Queue.IsEmpty()) {
            if (m_pMonitor)
                m_pMonitor->Log("no more edges to collapse...\n");
            break;
        }
        CHalfEdge* e = m_Queue.GetMinimum();
        m_Queue.Remove(e);
        CHalfEdgeVertex* A = m_HalfEdges.StartVertex(e);
        CHalfEdgeVertex* B = e->vertex;
        if (!A || !B)
            continue;

        // Legality: the fan walks around both ends (which also give the
        // half-edges leaving them), the link test, and no collapse that
        // would remove a whole closed tetrahedron (a part of the mesh).
        const int k = m_HalfEdges.CountBorderEndVertices(e);
        if (k == 2 && (!borderFlag || e->opposite))
            continue;
        m_vRing.clear();
        if (m_HalfEdges.CanCollapseEdge(e, k == 2 ? 1 : 0, &m_vRing) != 0 || m_HalfEdges.IsTetrahedronEdge(e))
            continue;

        int i = m_HalfEdges.GetVertexIndex(A);
        int j = m_HalfEdges.GetVertexIndex(B);
        float position[3];
        if (k == 1 && B->state == CORVAHalfEdgeStructure::StateBorder)
            std::swap(i, j);
        CandidatePosition(i, j, k, position);

        m_vNormalList.assign(m_vRing.begin(), m_vRing.end());
        m_vNewNormals.clear();
        if (m_HalfEdges.CheckCollapseNormals(A, B, position, m_vNormalList, m_vNewNormals) != 0 ||
            LeavesDegenerateTriangle(A, B))
            continue;

        m_vQuadrics[static_cast<size_t>(i)] += m_vQuadrics[static_cast<size_t>(j)];
        m_HalfEdges.SetVertexPosition(i, position);
        if (k == 2)
            m_HalfEdges.CollapseBorderEdge(e, m_vRing, m_vNewNormals);
        else
            m_HalfEdges.CollapseEdge(e, m_vRing, m_vNewNormals);

        // The ring's far vertices and their quadrics lie anywhere in memory:
        // ask for all of them before the costs read them one by one.
        for (const CHalfEdge* h : m_vRing) {
            if (const CHalfEdgeVertex* v = h->vertex) {
                const char* q =
                    reinterpret_cast<const char*>(&m_vQuadrics[static_cast<size_t>(m_HalfEdges.GetVertexIndex(v))]);
                __builtin_prefetch(q);
                __builtin_prefetch(q + sizeof(CQuadric) - 1);
            }
        }
        m_vRemoveBucket.clear();
        m_vRekeyBucket.clear();
        m_vCostBucket.clear();
        for (CHalfEdge* h : m_vRing) {
            if (!h->vertex) {
                m_vRemoveBucket.push_back(h);
                continue;
            }
            const int kh = m_HalfEdges.CountBorderEndVertices(h);
            if (!borderFlag && kh == 2) {
                m_vRemoveBucket.push_back(h);
            } else if (h->heapIndex >= 0) {
                // Both half-edges of a merged edge may be queued: the sums
                // and the position of the pair do not depend on its order,
                // so the second takes the first one's cost.
                double cost = -1.0;
                if (h->opposite && h->opposite->heapIndex >= 0) {
                    for (size_t n = 0; n < m_vRekeyBucket.size(); ++n) {
                        if (m_vRekeyBucket[n] == h->opposite) {
                            cost = m_vCostBucket[n];
                            break;
                        }
                    }
                }
                if (cost < 0.0) {
                    int a = 0, b = 0;
                    m_HalfEdges.GetEdgeVertexIndices(h, a, b);
                    float p[3];
                    CandidatePosition(a, b, kh, p);
                    cost = ComputeCost(p, a, b, false);
                }
                m_vRekeyBucket.push_back(h);
                m_vCostBucket.push_back(cost);
            }
        }
        for (CHalfEdge* h : m_vRemoveBucket)
            m_Queue.Remove(h);
        for (size_t n = 0; n < m_vRekeyBucket.size(); ++n) {
            m_Queue.Remove(m_vRekeyBucket[n]);
            m_Queue.Insert(m_vRekeyBucket[n], m_vCostBucket[n]);
        }
        T = m_HalfEdges.GetLiveTriangleCount();
    }
    app->SetProgress(0);
}
