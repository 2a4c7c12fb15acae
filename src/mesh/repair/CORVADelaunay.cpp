#include "mesh/repair/CORVADelaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/repair/CDelaunayDlg.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"

namespace {

void Position(const CHalfEdgeVertex* v, float* p)
{
    p[0] = v->x;
    p[1] = v->y;
    p[2] = v->z;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}   // namespace

CORVADelaunay::CORVADelaunay() {}

CORVADelaunay::~CORVADelaunay() {}

// ---- the evaluation ---------------------------------------------------------------------

int CORVADelaunay::ClassifyQuadFold(const float* P, const float* Q, const float* R, const float* S) const
{
    float pqr[3], psq[3], psr[3], rsq[3];
    m_MathCore.ComputeTriangleNormal(P, Q, R, pqr);
    m_MathCore.ComputeTriangleNormal(P, S, Q, psq);
    m_MathCore.ComputeTriangleNormal(P, S, R, psr);
    m_MathCore.ComputeTriangleNormal(R, S, Q, rsq);
    const float l = Dot(pqr, psq);
    const float u = Dot(psr, rsq);
    if (std::isnan(l) || std::isnan(u))
        return 0;
    if (l > 0.0f)
        return u > 0.0f ? 0 : 1;
    if (l == 0.0f)
        return u > 0.0f ? 2 : 3;
    return u >= 0.0f ? 2 : 3;
}

bool CORVADelaunay::IsAreaBetter(const float* P, const float* Q, const float* R, const float* S) const
{
    const float pq = m_MathCore.ComputeTriangleArea(Q, P, S) + m_MathCore.ComputeTriangleArea(P, Q, R);
    const float rs = m_MathCore.ComputeTriangleArea(Q, R, S) + m_MathCore.ComputeTriangleArea(R, P, S);
    return pq < rs;
}

bool CORVADelaunay::IsDiagonalBetter(const float* P, const float* Q, const float* R, const float* S) const
{
    if (m_nCriterion == CriterionMinArea)
        return IsAreaBetter(P, Q, R, S);
    // A split that folds over loses against one that does not, whatever its
    // angles; only two unfolded splits (or a fold that cannot be measured)
    // are compared by their angles.
    switch (ClassifyQuadFold(P, Q, R, S)) {
    case 1:
    case 3:
        return true;
    case 2:
        return false;
    default:
        break;
    }
    if (m_nCriterion == CriterionMaxMinAngle) {
        const float pq = std::min(m_MathCore.ComputeMinTriangleAngle(P, Q, R),
                                  m_MathCore.ComputeMinTriangleAngle(P, S, Q));
        const float rs = std::min(m_MathCore.ComputeMinTriangleAngle(P, S, R),
                                  m_MathCore.ComputeMinTriangleAngle(R, S, Q));
        return pq > rs;
    }
    const float pq = std::max(m_MathCore.ComputeMaxTriangleAngle(P, Q, R), m_MathCore.ComputeMaxTriangleAngle(P, S, Q));
    const float rs = std::max(m_MathCore.ComputeMaxTriangleAngle(P, S, R), m_MathCore.ComputeMaxTriangleAngle(R, S, Q));
    return pq < rs;
}

bool CORVADelaunay::IsEdgeLegal(const CHalfEdgeVertex* A, const CHalfEdgeVertex* B, const CHalfEdgeVertex* C,
                                const CHalfEdgeVertex* D) const
{
    float a[3], b[3], c[3], d[3];
    Position(A, a);
    Position(B, b);
    Position(C, c);
    Position(D, d);
    // Records are numbered in point order: comparing them compares indices.
    // Ties between equal answers go the same way whichever diagonal is
    // current, because both are judged from the same corner.
    if (C < A && C < D)
        return !IsDiagonalBetter(c, d, b, a);
    if (D < A && D < C)
        return !IsDiagonalBetter(d, c, a, b);
    return IsDiagonalBetter(a, b, c, d);
}

bool CORVADelaunay::GetQuadVertexIndices(const CHalfEdge* h, int out[4]) const
{
    const CHalfEdge* o = h->opposite;
    if (!o || !h->vertex || !o->vertex)
        return false;
    const CHalfEdgeVertex* v[4] = {m_HalfEdges.StartVertex(h), h->vertex, m_HalfEdges.NextHalfEdge(h)->vertex,
                                   m_HalfEdges.NextHalfEdge(o)->vertex};
    for (const CHalfEdgeVertex* p : v)
        if (!p)
            return false;
    for (int k = 0; k < 4; ++k)
        out[k] = m_HalfEdges.GetVertexIndex(v[k]);
    return true;
}

// ---- the queue ----------------------------------------------------------------------------

CHalfEdge* CORVADelaunay::InnerEdgeOf(CHalfEdge* h) const
{
    CHalfEdge* o = h->opposite;
    if (!o || !h->vertex || !o->vertex || o->opposite != h)
        return nullptr;
    // Only a pair running both ways along one edge is swapped: neighbours of
    // opposite orientation (or a repeated corner) would be tied wrongly.
    const CHalfEdgeVertex* a = m_HalfEdges.StartVertex(h);
    const CHalfEdgeVertex* b = h->vertex;
    if (!a || a == b || o->vertex != a || m_HalfEdges.StartVertex(o) != b)
        return nullptr;
    return a < b ? h : o;
}

bool CORVADelaunay::IsHalfEdgeLegal(const CHalfEdge* h) const
{
    const CHalfEdgeVertex* C = m_HalfEdges.NextHalfEdge(h)->vertex;
    const CHalfEdgeVertex* D = m_HalfEdges.NextHalfEdge(h->opposite)->vertex;
    // Two triangles on the same three corners have no other diagonal.
    if (C == D)
        return true;
    return IsEdgeLegal(m_HalfEdges.StartVertex(h), h->vertex, C, D);
}

int CORVADelaunay::CollectWingEdges(CHalfEdge* h, std::vector<CHalfEdge*>& list) const
{
    CHalfEdge* t = h->opposite;
    if (!t)
        return 0;
    CHalfEdge* nextH = m_HalfEdges.NextHalfEdge(h);
    CHalfEdge* nextT = m_HalfEdges.NextHalfEdge(t);
    CHalfEdge* const wings[4] = {nextH, m_HalfEdges.NextHalfEdge(nextH), nextT, m_HalfEdges.NextHalfEdge(nextT)};
    int count = 0;
    for (CHalfEdge* w : wings) {
        if (CHalfEdge* edge = InnerEdgeOf(w)) {
            list.push_back(edge);
            ++count;
        }
    }
    return count;
}

void CORVADelaunay::Push(CHalfEdge* h)
{
    h->heapIndex = static_cast<int32_t>(m_Queue.size());
    m_Queue.push_back(h);
}

void CORVADelaunay::Unqueue(CHalfEdge* h)
{
    if (h->heapIndex < 0)
        return;
    CHalfEdge* last = m_Queue.back();
    m_Queue[static_cast<size_t>(h->heapIndex)] = last;
    last->heapIndex = h->heapIndex;
    m_Queue.pop_back();
    h->heapIndex = -1;
}

// ---- flipping -----------------------------------------------------------------------------

int CORVADelaunay::FlipToDelaunay(CObjTriMesh& source, int criterion, CObjTriMesh& target)
{
    if (criterion < CriterionMaxMinAngle || criterion > CriterionMinArea || source.GetNumTriangles() == 0 ||
        !orvena::mesh::HasValidCorners(source))
        return -1;
    ScopedStopwatch watch(m_pMonitor, "0 edge flips");
    m_nCriterion = criterion;
    m_HalfEdges.BuildFromMesh(source);
    m_Queue.clear();

    // Every edge is judged once, in parallel; the queue is then filled in
    // storage order so that the result does not depend on the team.
    const int64_t count = m_HalfEdges.GetNumHalfEdges();
    std::vector<uint8_t> verdict(static_cast<size_t>(count));   // 0 no inner edge, 1 legal, 2 illegal
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < count; ++i) {
        CHalfEdge* h = m_HalfEdges.GetHalfEdge(static_cast<int>(i));
        verdict[static_cast<size_t>(i)] = InnerEdgeOf(h) != h ? 0 : IsHalfEdgeLegal(h) ? 1 : 2;
    }
    int innerEdges = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (verdict[static_cast<size_t>(i)] == 0)
            continue;
        ++innerEdges;
        if (verdict[static_cast<size_t>(i)] == 2)
            Push(m_HalfEdges.GetHalfEdge(static_cast<int>(i)));
    }
    if (m_Queue.empty()) {
        if (&target != &source)
            target = source;
        return 0;
    }

    int flips = 0;
    int iterations = 0;
    while (!m_Queue.empty()) {
        CHalfEdge* h = m_Queue.back();
        m_Queue.pop_back();
        h->heapIndex = -1;
        if (iterations == MaxIterations)
            break;
        ++iterations;
        // The swap gives the quad's four outer edges new triangles: they
        // leave the queue and are judged again afterwards.
        m_vWings.clear();
        CollectWingEdges(h, m_vWings);
        m_vWasQueued.clear();
        for (CHalfEdge* w : m_vWings) {
            m_vWasQueued.push_back(w->heapIndex >= 0);
            Unqueue(w);
        }
        if (m_HalfEdges.FlipEdge(h) != 0) {
            // Nothing changed: the wings that were queued go back, the others
            // stay out. Queuing those too would swap legal edges to the worse
            // diagonal, and around a quad whose other diagonal exists (a
            // fold) refused swaps would queue each other until the limit.
            for (size_t k = 0; k < m_vWings.size(); ++k)
                if (m_vWasQueued[k] && m_vWings[k]->heapIndex < 0)
                    Push(m_vWings[k]);
            continue;
        }
        ++flips;
        m_HalfEdges.UpdateTriangleNormal(h);
        m_HalfEdges.UpdateTriangleNormal(h->opposite);
        CHalfEdge* edge = InnerEdgeOf(h);
        if (!edge)
            continue;
        if (edge->heapIndex < 0 && !IsHalfEdgeLegal(edge))
            Push(edge);
        m_vWings.clear();
        CollectWingEdges(edge, m_vWings);
        for (CHalfEdge* w : m_vWings)
            if (w->heapIndex < 0 && !IsHalfEdgeLegal(w))
                Push(w);
    }
    for (CHalfEdge* h : m_Queue)
        h->heapIndex = -1;
    m_Queue.clear();

    watch.SetLabel(StrPrintf("%d inner edges, %d edge flips, %d iterations, max = %d", innerEdges, flips, iterations,
                             MaxIterations));
    if (flips == 0) {
        // Every swap was refused: the mesh is as it came.
        if (&target != &source)
            target = source;
        return 0;
    }

    // The write-back renumbers the points that triangles use, in point
    // order, and leaves their normals zero: keep the source's (the surface
    // did not move), read before the target, which may be the source, is cleared.
    const CORVAMeshEdges* edges = source.GetMeshEdges();
    std::vector<float> normals;
    normals.reserve(3 * static_cast<size_t>(m_HalfEdges.GetNumVertices()));
    for (int p = 0; edges && p < source.GetNumPoints(); ++p) {
        if (edges->GetNumVertexTriangles(p) == 0)
            continue;
        const CORVAPt& point = source.m_vPoints[static_cast<size_t>(p)];
        normals.insert(normals.end(), {point.nx, point.ny, point.nz});
    }
    target.Clear();
    m_HalfEdges.WriteToMesh(target);
    if (normals.size() == 3 * static_cast<size_t>(m_HalfEdges.GetNumVertices())) {
        for (int v = 0; v < m_HalfEdges.GetNumVertices(); ++v) {
            const int p = m_HalfEdges.GetVertex(v)->state;
            if (p < 0)
                continue;
            CORVAPt& point = target.m_vPoints[static_cast<size_t>(p)];
            point.nx = normals[3 * static_cast<size_t>(v)];
            point.ny = normals[3 * static_cast<size_t>(v) + 1];
            point.nz = normals[3 * static_cast<size_t>(v) + 2];
        }
    }
    return flips;
}

// ---- command ------------------------------------------------------------------------------

void CORVADelaunay::OnDelaunay(const std::vector<CORVAObject*>& selection)
{
    CDelaunayDlg dlg;
    if (orvena::document::KeepOldDataPreset(*this) == 1)
        dlg.m_nKeepOldData = 1;
    if (!dlg.DoModal())
        return;
    const int method = dlg.m_nMethod;
    const orvena::document::ObjectCommand command{.undoLabel = "Delaunay",
                                                  .showsStatus = false,
                                                  .resultStatus = "Optimized",
                                                  .keepOldData = dlg.m_nKeepOldData != 0,
                                                  .copiesDisplayMode = true};
    // Every selected object is tried: one that is not a mesh fails like a
    // mesh that cannot be flipped.
    const auto any = [](const CORVAObject&) { return true; };
    const auto flip = [&](CORVAObject& object) -> std::unique_ptr<CORVAObject> {
        auto result = std::make_unique<CObjTriMesh>();
        auto* mesh = dynamic_cast<CObjTriMesh*>(&object);
        if (!mesh || FlipToDelaunay(*mesh, method, *result) < 0) {
            orvena::platform::Ui().Message(
                StrPrintf("Optimizing mesh %s(%s) failed!", object.GetName().c_str(), object.GetStatus().c_str()));
            return nullptr;
        }
        result->ComputeBoundingBox();
        result->EnsureMeshEdges();
        result->UpdateNormals(false);
        return result;
    };
    orvena::document::RunObjectCommand(*this, command, selection, any, flip);
}
