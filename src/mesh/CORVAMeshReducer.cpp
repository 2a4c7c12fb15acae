/*
 * Reduces a triangle mesh to a target triangle count by collapsing edges in order of quadric
 * error. Reduce copies the source, Initialize builds the half-edge structure, one quadric per
 * vertex and a queue of edges keyed by cost, and CollapseEdges takes the cheapest edge, checks it
 * and merges its ends until the target is met or the queue is empty. WriteResult then turns the
 * half-edge structure back into a mesh. Quadrics are expressed relative to m_fShift, so positions
 * have to be shifted before they are evaluated and shifted back after solving.
 */
#include "mesh/CORVAMeshReducer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/Lapack.h"
#include "mesh/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"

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

// An exception thrown here unwinds to the catch block in Reduce. The calls come from Initialize
// and CollapseEdges, both before the write-back, so the result is still untouched then.
void CORVAMeshReducer::ReportProgress(int permille) { ThrowIfCancelled(App(), permille); }

// ---- one mesh ----------------------------------------------------------------------------------------

int CORVAMeshReducer::Reduce(const CObjTriMesh& source, CObjTriMesh& result, int32_t target, int32_t borderFlag,
                             int32_t weightingFlag)
{
    ScopedStopwatch total(m_pMonitor, "Total reducing time");
    // Tells the catch block whether the result has been touched yet.
    bool writing = false;
    try {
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
            Initialize(work, borderFlag, weightingFlag);
        }
        {
            ScopedStopwatch iterate(m_pMonitor, "Iterate");
            CollapseEdges(target, borderFlag);
        }
        // The half-edge structure now holds all that the write-back needs, so the copy is released
        // before the result is filled.
        work.ClearAndFree();
        writing = true;
        // Source and result may be the same object, which already has its own common data.
        if (&result != &source)
            result.CopyCommonData(source);
        WriteResult(result);
    } catch (...) {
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
    m_vQuadrics.assign(static_cast<size_t>(m_HalfEdges.GetNumVertices()), CQuadric());
    m_Queue.Clear();
    // The shift must be known before the first quadric is built. Measuring from the mesh centre
    // keeps the numbers small, and with them the rounding error of the squared terms.
    mesh.GetCenter(m_fShift);

    const int nT = m_HalfEdges.GetNumSlots();
    {
        ScopedStopwatch watch(m_pMonitor, "Calculating quadrics");
        // The same t addresses both the half-edge slot and the mesh triangle, so the two must be
        // numbered alike. Each triangle adds its quadric to its three corners, so a vertex ends
        // with the sum over its surrounding triangles.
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

    ScopedStopwatch watch(m_pMonitor, "Calculating costs");
    app->SetStatusText("Calculating initial costs...", 0);
    const int nH = m_HalfEdges.GetNumHalfEdges();
    m_Queue.Reserve(static_cast<size_t>(nH) / 2 + 1);
    bool logged = false;
    for (int c = 1; c <= nH; ++c) {
        if (c % ProgressInterval == 0)
            ReportProgress(static_cast<int>(static_cast<float>(c) / static_cast<float>(nH) * 1000.0f));
        CHalfEdge* h = m_HalfEdges.GetHalfEdge(c - 1);
        int i = 0, j = 0;
        m_HalfEdges.GetEdgeVertexIndices(h, i, j);
        // Negative indices mark half-edges without a usable edge. The i > j test keeps an inner
        // edge from being queued once for each of its two half-edges.
        if (i < 0 || j < 0 || i > j)
            continue;
        const int k = m_HalfEdges.CountBorderEndVertices(h);
        float position[3];
        // With both ends on the border, only a true border edge qualifies: one without an opposite
        // half-edge, and only if borders may be reduced. An inner edge joining two border vertices
        // is left out.
        if (k == 2) {
            if (!borderFlag || h->opposite || !IsEndVertexShared(h))
                continue;
        }
        CandidatePosition(i, j, k, position);
        // Only the first cost computed is logged in detail.
        const double cost = ComputeCost(position, i, j, !logged);
        logged = true;
        m_Queue.Insert(h, cost);
    }
}

// Stores the ten distinct coefficients of the squared distance to the triangle's plane, in the
// order aa, ab, ac, bb, bc, cc, ad, bd, cd, dd. For normal (0, 0, 1) and a corner at shifted z =
// 2, d is -2 and the form is z*z - 4z + 4; at z = 5 that gives 9, the square of 3. The normal must
// have unit length for this to be a true distance.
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
    // Scaling by area makes large triangles count for more, so a surface cut into many small
    // pieces does not outweigh the same surface in one piece.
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
    // The quadrics were built relative to m_fShift, so the point has to be moved the same way
    // before evaluation.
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
    // Rounding can push a value near zero below it; the magnitude keeps such an edge from sorting
    // ahead of edges whose error is exactly zero.
    return std::fabs(e);
}

void CORVAMeshReducer::EdgeMidpoint(int i, int j, float* position) const
{
    Midpoint(m_HalfEdges.GetVertex(i), m_HalfEdges.GetVertex(j), position);
}

// Solves the 3 by 3 system by Cholesky factorisation. The packed input is the lower triangle
// column by column, which is the order of the first six quadric coefficients. Both arrays are
// overwritten: packed by the factor, rhs by the solution. It returns -1 when the matrix is not
// positive definite or is too badly conditioned.
int CORVAMeshReducer::SolvePosition(float* packed, float* rhs, float minRcond)
{
    const int n = 3, one = 1;
    // 1-norm of the symmetric matrix: the largest column sum of magnitudes.
    const float anorm = std::max({std::fabs(packed[0]) + std::fabs(packed[1]) + std::fabs(packed[2]),
                                  std::fabs(packed[1]) + std::fabs(packed[3]) + std::fabs(packed[4]),
                                  std::fabs(packed[2]) + std::fabs(packed[4]) + std::fabs(packed[5])});
    int info = 0;
    // The norm had to be taken before this call replaces the matrix. The trailing 1 is the hidden
    // length of the string argument in the Fortran calling convention.
    spptrf_("L", &n, packed, &info, 1);
    if (info != 0)
        return -1;
    float rcond = 0.0f;
    float work[9];
    int iwork[3];
    sppcon_("L", &n, packed, &anorm, &rcond, work, iwork, &info, 1);
    // A NaN condition number fails the test as well.
    if (info != 0 || !(rcond >= minRcond))
        return -1;
    spptrs_("L", &n, &one, packed, rhs, &n, &info, 1);
    return info == 0 ? 0 : -1;
}

// The best point is where the gradient of the summed quadric vanishes, which gives a linear system
// with coefficients 6 to 8 negated on the right. Unweighted planes x = 1, y = 2, z = 3 in shifted
// coordinates give the identity matrix and the solution (1, 2, 3).
void CORVAMeshReducer::OptimalPosition(int i, int j, float* position) const
{
    const CQuadric q = m_vQuadrics[static_cast<size_t>(i)] + m_vQuadrics[static_cast<size_t>(j)];
    float packed[6];
    for (int k = 0; k < 6; ++k)
        packed[k] = static_cast<float>(q.m[k]);
    float rhs[3] = {-static_cast<float>(q.m[6]), -static_cast<float>(q.m[7]), -static_cast<float>(q.m[8])};
    // In a flat region all normals agree and the matrix is singular, so no single best point
    // exists; the midpoint is used instead.
    if (SolvePosition(packed, rhs, MinReciprocalCondition) != 0) {
        EdgeMidpoint(i, j, position);
        return;
    }
    position[0] = rhs[0] + m_fShift[0];
    position[1] = rhs[1] + m_fShift[1];
    position[2] = rhs[2] + m_fShift[2];
}

// For a mode that is neither of the two, position keeps what the caller put there.
void CORVAMeshReducer::PlaceVertex(int mode, int i, int j, float* position) const
{
    if (mode == PlaceEdgeMidpoint)
        EdgeMidpoint(i, j, position);
    else if (mode == PlaceOptimalPosition)
        OptimalPosition(i, j, position);
}

// Here k is the number of end vertices on the border. Queue costs and the actual collapse both get
// their position from this method, so an edge is ranked by the place where its vertex will really
// go.
void CORVAMeshReducer::CandidatePosition(int i, int j, int k, float* position) const
{
    const CHalfEdgeVertex* vi = m_HalfEdges.GetVertex(i);
    const CHalfEdgeVertex* vj = m_HalfEdges.GetVertex(j);
    if (k == 1) {
        // With one end on the border the merged vertex stays exactly there, so the outline does
        // not move.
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

// False means that at most one half-edge leaves the end vertex, so it belongs to a single
// triangle; Initialize does not queue such a border edge.
bool CORVAMeshReducer::IsEndVertexShared(const CHalfEdge* h) const
{
    const CHalfEdgeVertex* end = h->vertex;
    if (!end)
        return false;
    // Every half-edge leaving the vertex lies in a triangle of its own; a walk
    // beyond its limit has passed many triangles.
    std::vector<CHalfEdge*> fan;
    if (m_HalfEdges.GetVertexHalfEdges(end, fan) != 0)
        return true;
    return fan.size() > 1;
}

// The plain mean of the end vertices in the ring. Half-edges without a vertex are skipped, and if
// none is left the method returns false and does not write position.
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

// Averages the triangle centroids weighted by area: areas 1 and 3 with centroids at x = 0 and x =
// 4 give x = 3. It returns false without writing position when the total area is zero or NaN.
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
        // On a border edge the opposite is null, which the helper skips.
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
        // A triangle that holds both A and B vanishes in the collapse, so its normal does not
        // matter.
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
    // If the target is not below T0 the loop is not entered, so the division by span happens only
    // with a positive value.
    const float span = static_cast<float>(T0 - target);
    int T = T0;
    int lastReported = -1;
    while (target < T) {
        // Rejected edges leave T unchanged, and lastReported prevents the same count from being
        // reported again. With T0 = 1000, target 200 and T = 600 the progress is 400 / 800, or 500
        // permille.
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
        // The edge leaves the queue before it is checked. A rejected edge is not put back, because
        // the re-keying below takes up only half-edges that are still queued.
        m_Queue.Remove(e);
        CHalfEdgeVertex* A = m_HalfEdges.StartVertex(e);
        CHalfEdgeVertex* B = e->vertex;
        if (!A || !B)
            continue;

        // Legality: the fan walks, the link test, and no collapse that would
        // remove a whole closed tetrahedron (a part of the mesh).
        m_vRing.clear();
        if (m_HalfEdges.GetEdgeNeighbourLiveHalfEdges(e, m_vRing) < 0)
            continue;
        const int k = m_HalfEdges.CountBorderEndVertices(e);
        // Checked again at this point because earlier collapses may have changed which vertices
        // lie on the border.
        if (k == 2 && (!borderFlag || e->opposite))
            continue;
        if (m_HalfEdges.CanCollapseEdge(e, k == 2 ? 1 : 0) != 0 || m_HalfEdges.IsTetrahedronEdge(e))
            continue;

        int i = m_HalfEdges.GetVertexIndex(A);
        int j = m_HalfEdges.GetVertexIndex(B);
        float position[3];
        // Index i receives the merged quadric and position, so with one border end it has to be
        // the border vertex.
        if (k == 1 && B->state == CORVAHalfEdgeStructure::StateBorder)
            std::swap(i, j);
        CandidatePosition(i, j, k, position);

        // The normal check gets its own copy of the list, so m_vRing stays as gathered for the
        // collapse and the queue update.
        m_vNormalList.assign(m_vRing.begin(), m_vRing.end());
        m_vNewNormals.clear();
        if (m_HalfEdges.CheckCollapseNormals(A, B, position, m_vNormalList, m_vNewNormals) != 0 ||
            LeavesDegenerateTriangle(A, B))
            continue;

        // Up to here each rejection leaves mesh and quadrics unchanged; from this line on the
        // collapse is carried out. Adding the quadric of j keeps the planes of both vertices in
        // later costs.
        m_vQuadrics[static_cast<size_t>(i)] += m_vQuadrics[static_cast<size_t>(j)];
        m_HalfEdges.SetVertexPosition(i, position);
        if (k == 2)
            m_HalfEdges.CollapseBorderEdge(e, m_vRing, m_vNewNormals);
        else
            m_HalfEdges.CollapseEdge(e, m_vRing, m_vNewNormals);

        // Changes are first gathered in buckets, so all new costs are computed before the queue is
        // altered.
        m_vRemoveBucket.clear();
        m_vRekeyBucket.clear();
        m_vCostBucket.clear();
        for (CHalfEdge* h : m_vRing) {
            // A half-edge without a vertex went away with the collapsed triangles and must leave
            // the queue too.
            if (!h->vertex) {
                m_vRemoveBucket.push_back(h);
                continue;
            }
            const int kh = m_HalfEdges.CountBorderEndVertices(h);
            // The collapse can turn an edge into one with both ends on the border, which may not
            // be collapsed while borders are kept.
            if (!borderFlag && kh == 2) {
                m_vRemoveBucket.push_back(h);
            } else if (h->heapIndex >= 0) {
                int a = 0, b = 0;
                m_HalfEdges.GetEdgeVertexIndices(h, a, b);
                float p[3];
                CandidatePosition(a, b, kh, p);
                m_vRekeyBucket.push_back(h);
                m_vCostBucket.push_back(ComputeCost(p, a, b, false));
            }
        }
        for (CHalfEdge* h : m_vRemoveBucket)
            m_Queue.Remove(h);
        // The queue is keyed by cost, so an entry is taken out and inserted again instead of being
        // changed in place.
        for (size_t n = 0; n < m_vRekeyBucket.size(); ++n) {
            m_Queue.Remove(m_vRekeyBucket[n]);
            m_Queue.Insert(m_vRekeyBucket[n], m_vCostBucket[n]);
        }
        // The count is read back from the structure, since a border collapse and an inner one do
        // not remove the same number of triangles.
        T = m_HalfEdges.GetLiveTriangleCount();
    }
    app->SetProgress(0);
}
