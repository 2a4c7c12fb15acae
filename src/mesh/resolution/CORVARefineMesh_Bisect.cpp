// Longest-edge bisection of CORVARefineMesh and the plain circumcircle flip
// test.
//
// The bisection copies the mesh into a CORVAHEStructure, queues every edge
// once with the key max(0, F - s) (s its squared length, F the largest of the
// input), so that the longest edge comes first, and splits edges at their
// midpoints until the longest one is short enough or the vertex count is
// reached. Each split queues its two halves and the two edges from the new
// vertex to the opposite corners.

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/topology/CORVAHEStructure.h"
#include "mesh/topology/CORVAPriorityQueue.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjTriMesh.h"

namespace {

float SquaredLength(const CORVAHEStructure& he, int32_t a, int32_t b)
{
    const CORVAHEStructure::Vertex& p = he.GetVertex(a);
    const CORVAHEStructure::Vertex& q = he.GetVertex(b);
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

double EdgeKey(float F, float s) { return std::max(0.0, static_cast<double>(F) - static_cast<double>(s)); }

}   // namespace

int CORVARefineMesh::BisectLongEdges(CObjTriMesh& in, CObjTriMesh& out, float limit, int vertexCount)
{
    int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    if (!orvena::mesh::HasValidCorners(in)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Bisection: a triangle corner lies outside the point vector\n");
        return -1;
    }
    const bool countMode = vertexCount >= 1;
    // Every length test would fail on a limit that is not a number.
    if (!countMode && std::isnan(limit)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Bisection: the edge length is not a number\n");
        return -1;
    }
    CORVAHEStructure he;
    he.CopyFromMesh(in);
    const int verticesBefore = he.GetNumVertices();
    if (countMode && verticesBefore >= vertexCount) {
        if (&out != &in)
            out = in;
        return 0;
    }

    // Every edge once: a border half-edge, or of an inner edge the half-edge
    // whose start index is not below its end index. Dead half-edges (slots
    // the copy dropped) are none of them.
    const int halfEdges = he.GetNumHalfEdges();
    const auto isEdge = [&he](int h) {
        const CORVAHEStructure::HalfEdge& e = he.GetHalfEdge(h);
        if (e.vertex < 0)
            return false;
        return e.opposite < 0 || he.StartVertex(h) >= e.vertex;
    };
    float F = 0.0f;
    for (int h = 0; h < halfEdges; ++h)
        if (isEdge(h))
            F = std::max(F, SquaredLength(he, he.StartVertex(h), he.GetHalfEdge(h).vertex));

    const float limit2 = limit * limit;
    // A deque keeps its records in place as it grows, so the queue's
    // pointers stay valid without reserving the whole capacity up front.
    std::deque<CEdge> records;
    CORVAPriorityQueue<CEdge> queue;
    const auto push = [&](int32_t a, int32_t b, int32_t h, float s) {
        records.push_back(CEdge{a, b, -2, h});
        queue.Insert(&records.back(), EdgeKey(F, s));
    };
    for (int h = 0; h < halfEdges; ++h) {
        if (!isEdge(h))
            continue;
        const int32_t a = he.StartVertex(h), b = he.GetHalfEdge(h).vertex;
        const float s = SquaredLength(he, a, b);
        if (vertexCount < 0 && s <= limit2)
            continue;
        if (records.size() >= m_nEdgeRecordLimit) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Bisection: more than %zu edges\n", m_nEdgeRecordLimit);
            return -1;
        }
        push(a, b, h, s);
    }
    if (m_pMonitor) {
        m_pMonitor->LogFormat("%d edges to be bisected\n", static_cast<int>(records.size()));
        m_pMonitor->StopTimer(timer, "Ini edges + queue");
        timer = m_pMonitor->StartTimer();
    }
    if (records.empty()) {
        if (&out != &in)
            out = in;
        return 0;
    }

    // Room for the splits to come (a split adds one vertex and at most 12
    // half-edges): exact by count; by length a guess from the area that a
    // triangle of longest edge at most the limit covers, held to four
    // splits per input triangle so that a tiny limit reserves no more than
    // that; the arrays pass a reservation by growing.
    {
        double splits = 0.0;
        if (countMode) {
            splits = static_cast<double>(vertexCount) - verticesBefore;
        } else if (limit2 > 0.0f) {
            double area = 0.0;
            for (const CORVAMeshTri& t : in.m_vTriangles)
                area += m_MathCore.ComputeTriangleArea(&in.m_vPoints[t.i0].x, &in.m_vPoints[t.i1].x,
                                                       &in.m_vPoints[t.i2].x);
            splits = 0.5 * (area / (0.25 * limit2) - in.GetNumTriangles());
            splits = std::min(splits, 4.0 * in.GetNumTriangles());
        }
        splits = std::clamp(splits, 0.0, static_cast<double>(m_nEdgeRecordLimit) / 4.0);
        const auto n = static_cast<size_t>(splits);
        he.Reserve(static_cast<size_t>(he.GetNumVertices()) + n, static_cast<size_t>(halfEdges) + 12 * n);
    }

    int v = verticesBefore;
    while (!queue.IsEmpty()) {
        const CEdge edge = *queue.Pop();
        const float s = SquaredLength(he, edge.v0, edge.v1);
        if (countMode ? v >= vertexCount : s <= limit2)
            break;
        int first = -1, second = -1;
        // The half-edge it was queued with, or the one that carries on its
        // edge since, names the edge; else the walk around v0 finds it.
        const int32_t h = he.FollowHalfEdge(edge.halfEdge, edge.v0, edge.v1);
        if ((h >= 0 ? he.BisectHalfEdge(h, first, second) : he.BisectEdge(edge.v0, edge.v1, first, second)) != 0) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Bisection: edge %d-%d cannot be bisected\n", edge.v0, edge.v1);
            return -1;
        }
        if (records.size() + 4 > m_nEdgeRecordLimit)
            break;
        const int32_t m = he.GetHalfEdge(first).vertex;
        const auto offer = [&](int32_t a, int32_t b, int32_t half, float length2) {
            if (countMode || length2 > limit2)
                push(a, b, half, length2);
        };
        // The halves a->m and m->b, then m->c across the first half's
        // triangle and m->d across the second half's twin.
        offer(edge.v0, m, first, 0.25f * s);
        offer(m, edge.v1, second, 0.25f * s);
        const int32_t toC = CORVAHEStructure::Next(first);
        const int32_t c = he.GetHalfEdge(toC).vertex;
        offer(m, c, toC, SquaredLength(he, m, c));
        const int32_t twin = he.GetHalfEdge(second).opposite;
        if (twin >= 0) {
            const int32_t toD = CORVAHEStructure::Next(twin);
            const int32_t d = he.GetHalfEdge(toD).vertex;
            offer(m, d, toD, SquaredLength(he, m, d));
        }
        ++v;
    }
    if (m_pMonitor) {
        m_pMonitor->StopTimer(timer, "Bisection");
        m_pMonitor->LogFormat("edges %d->%d, vertices %d->%d\n", 3 * in.GetNumTriangles(), he.GetNumHalfEdges(),
                              verticesBefore, he.GetNumVertices());
        timer = m_pMonitor->StartTimer();
    }
    // Emptied also when out is another mesh, so that both calls give the
    // same result.
    out.Clear();
    he.CopyToMesh(out);
    out.m_fAverageEdgeLength = -1.0f;
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Filling mesh and normals");
    return 0;
}

bool CORVARefineMesh::CircumcircleTest3D(const float* P0, const float* P1, const float* P2, const float* P3) const
{
    const auto inside = [this](const float* A, const float* B, const float* C, const float* P) {
        float centre[3], normal[3], radius = 0.0f;
        if (m_MathCore.ComputeCircumcircle(A, B, C, centre, normal, &radius) != 0)
            return false;
        const float dx = P[0] - centre[0], dy = P[1] - centre[1], dz = P[2] - centre[2];
        return dx * dx + dy * dy + dz * dz <= radius * radius;
    };
    return inside(P0, P1, P2, P3) || inside(P3, P1, P0, P2);
}
