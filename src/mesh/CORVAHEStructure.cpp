#include "mesh/CORVAHEStructure.h"

#include <cmath>

#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

namespace {

// How far a split-off copy of a vertex moves towards its fan (mm).
constexpr float FanSplitOffset = 0.001893f;

// The fans of v among its triangles: fan[t] gets 0, 1, 2, ... in the order of
// the triangles; two triangles belong to one fan when they share an edge at v
// that they run through in opposite directions and that each lists the other
// across. For every fan after the first, a copy of v moved towards the
// centroid of the fan's first triangle is appended to newVertices. Returns
// the number of fans.
int SplitVertexFans(const CObjTriMesh& mesh, int32_t v, const std::vector<CORVAMeshTri*>& tris,
                    std::vector<int32_t>& fan, std::vector<CORVAPt>& newVertices)
{
    const CORVAMeshTri* base = mesh.m_vTriangles.data();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    for (const CORVAMeshTri* t : tris)
        fan[t - base] = -1;

    // Crosses the edge of `cur` at v that leaves v (forward) or enters it;
    // returns the next triangle of the fan or null.
    auto step = [&](const CORVAMeshTri* cur, bool forward) -> const CORVAMeshTri* {
        const int sv = cur->CornerSlot(v);
        const int slot = forward ? sv : (sv + 2) % 3;
        const CORVAMeshTri* nb = edges->GetNeighbour(static_cast<int>(cur - base), slot);
        if (!nb || fan[nb - base] != -1)
            return nullptr;
        // In cur the edge runs from corner `slot` to corner slot+1; nb must
        // run it the other way and list cur across it.
        const int32_t from = cur->Corner(slot);
        const int32_t to = cur->Corner((slot + 1) % 3);
        const int nbSlot = nb->CornerSlot(to);
        if (nbSlot < 0 || nb->Corner((nbSlot + 1) % 3) != from)
            return nullptr;
        if (edges->GetNeighbour(static_cast<int>(nb - base), nbSlot) != cur)
            return nullptr;
        return nb;
    };

    int fans = 0;
    for (const CORVAMeshTri* t : tris) {
        if (fan[t - base] != -1)
            continue;
        const int f = fans++;
        fan[t - base] = f;
        for (bool forward : {true, false}) {
            for (const CORVAMeshTri* cur = step(t, forward); cur; cur = step(cur, forward))
                fan[cur - base] = f;
        }
        if (f == 0)
            continue;
        CORVAPt copy = mesh.m_vPoints[v];
        const CORVAPt& p0 = mesh.m_vPoints[t->i0];
        const CORVAPt& p1 = mesh.m_vPoints[t->i1];
        const CORVAPt& p2 = mesh.m_vPoints[t->i2];
        const float d[3] = {(p0.x + p1.x + p2.x) / 3.0f - copy.x, (p0.y + p1.y + p2.y) / 3.0f - copy.y,
                            (p0.z + p1.z + p2.z) / 3.0f - copy.z};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float s = len < FanSplitOffset ? 0.5f : FanSplitOffset / len;
        copy.x += s * d[0];
        copy.y += s * d[1];
        copy.z += s * d[2];
        newVertices.push_back(copy);
    }
    return fans;
}

// Fills `out` with the mesh without triangles that repeat a corner and with
// every vertex whose triangles form several fans split, one copy per extra
// fan (the mesh function class's clearing of single vertex connections).
// The mesh keeps its tags; a mesh without triangles leaves `out` untouched.
void ClearSingleVertexConnections(CObjTriMesh& mesh, CObjTriMesh& out, CORVAMonitor* monitor)
{
    if (mesh.m_vTriangles.empty())
        return;

    std::vector<int32_t> savedTags;
    savedTags.reserve(mesh.m_vTriangles.size());
    int collapsed = 0;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        savedTags.push_back(tri.tag);
        const bool repeated = tri.i0 == tri.i1 || tri.i1 == tri.i2 || tri.i0 == tri.i2;
        collapsed += repeated ? 1 : 0;
        // Tag -1 marks the triangles to drop; every other tag is kept apart.
        tri.tag = repeated ? -1 : 0;
    }
    if (collapsed > 0) {
        mesh.CopyWithoutDeletedTriangles(out);
        size_t kept = 0;
        for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
            if (mesh.m_vTriangles[t].tag != -1)
                out.m_vTriangles[kept++].tag = savedTags[t];
        }
    }
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        mesh.m_vTriangles[t].tag = savedTags[t];
    if (collapsed == 0)
        out = mesh;

    CObjTriMesh& src = collapsed > 0 ? out : mesh;
    src.EnsureMeshEdges();
    const CORVAMeshEdges* edges = src.GetMeshEdges();
    const int nT = src.GetNumTriangles();
    const int nP = src.GetNumPoints();
    std::vector<int32_t> fan(static_cast<size_t>(nT), 0);
    std::vector<int32_t> replacement(3 * static_cast<size_t>(nT), -1);
    std::vector<CORVAPt> newVertices;
    std::vector<CORVAMeshTri*> tris;
    const CORVAMeshTri* base = src.m_vTriangles.data();
    int svcPoints = 0;
    for (int v = 0; v < nP; ++v) {
        tris.clear();
        if (edges->GetVertexTriangles(v, tris) == 0)
            continue;
        const int fans = SplitVertexFans(src, v, tris, fan, newVertices);
        if (fans <= 1) {
            for (const CORVAMeshTri* t : tris)
                fan[t - base] = 0;
            continue;
        }
        ++svcPoints;
        const int after = static_cast<int>(newVertices.size());
        for (const CORVAMeshTri* t : tris) {
            const size_t ti = static_cast<size_t>(t - base);
            if (fan[ti] > 0)
                replacement[3 * ti + t->CornerSlot(v)] = nP + after + fan[ti] - fans;
            fan[ti] = 0;
        }
    }
    if (monitor)
        monitor->LogFormat("%d SVC points, inserting %d points\n", svcPoints, static_cast<int>(newVertices.size()));
    if (newVertices.empty())
        return;

    out.m_vPoints.insert(out.m_vPoints.end(), newVertices.begin(), newVertices.end());
    for (size_t t = 0; t < static_cast<size_t>(nT); ++t) {
        for (int k = 0; k < 3; ++k) {
            if (replacement[3 * t + k] >= 0)
                out.m_vTriangles[t].SetCorner(k, replacement[3 * t + k]);
        }
    }
    out.ComputeBoundingBox();
    out.DeleteMeshEdges();
    out.DeleteMeshGrid();
    out.m_fAverageEdgeLength = -1.0f;
    out.m_fMinEdgeLength = -1.0f;
    out.m_bCenterValid = 0;
}

// The half-edge of triangle `tri` (slot u) that ends at / starts at point p.
inline int32_t HalfEdgeEndingAt(const CORVAMeshTri& tri, int32_t u, int32_t p)
{
    return 3 * u + (tri.i1 == p ? 0 : (tri.i2 == p ? 1 : 2));
}

inline int32_t HalfEdgeStartingAt(const CORVAMeshTri& tri, int32_t u, int32_t p)
{
    return 3 * u + (tri.i0 == p ? 0 : (tri.i1 == p ? 1 : 2));
}

}   // namespace

CORVAHEStructure::CORVAHEStructure() {}

CORVAHEStructure::~CORVAHEStructure() {}

void CORVAHEStructure::CopyFromMesh(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    CObjTriMesh cleaned;
    ClearSingleVertexConnections(mesh, cleaned, m_pMonitor);
    CObjTriMesh& src = cleaned;
    src.EnsureMeshEdges();
    const CORVAMeshEdges* edges = src.GetMeshEdges();
    const CORVAMeshTri* triangles = src.m_vTriangles.data();
    const int32_t nT = src.GetNumTriangles();
    const int32_t nP = src.GetNumPoints();

    m_nTriangles = nT;
    m_vHalfEdges.assign(3 * static_cast<size_t>(nT), HalfEdge{});
    m_vVertices.assign(static_cast<size_t>(nP), Vertex{});
    m_vScratch.clear();
    for (int32_t p = 0; p < nP; ++p) {
        m_vVertices[p].x = src.m_vPoints[p].x;
        m_vVertices[p].y = src.m_vPoints[p].y;
        m_vVertices[p].z = src.m_vPoints[p].z;
    }
    for (int32_t t = 0; t < nT; ++t) {
        m_vHalfEdges[3 * t].vertex = triangles[t].i1;
        m_vHalfEdges[3 * t + 1].vertex = triangles[t].i2;
        m_vHalfEdges[3 * t + 2].vertex = triangles[t].i0;
    }
    for (int32_t p = 0; p < nP; ++p) {
        CORVAMeshTri* const* list = nullptr;
        if (edges->GetVertexTriangleList(p, list) == 0)
            continue;
        const int32_t u = static_cast<int32_t>(list[0] - triangles);
        m_vVertices[p].outgoing = HalfEdgeStartingAt(*list[0], u, p);
    }
    for (int32_t t = 0; t < nT; ++t) {
        for (int k = 0; k < 3; ++k) {
            const CORVAMeshTri* nb = edges->GetNeighbour(t, k);
            m_vHalfEdges[3 * t + k].opposite =
                nb ? HalfEdgeEndingAt(*nb, static_cast<int32_t>(nb - triangles), triangles[t].Corner(k)) : -1;
        }
    }
}

void CORVAHEStructure::CopyToMesh(CObjTriMesh& mesh)
{
    std::vector<int32_t> pointOf(m_vVertices.size(), -1);
    for (size_t v = 0; v < m_vVertices.size(); ++v) {
        if (m_vVertices[v].outgoing < 0)
            continue;
        pointOf[v] = mesh.GetNumPoints();
        CORVAPt p;
        p.x = m_vVertices[v].x;
        p.y = m_vVertices[v].y;
        p.z = m_vVertices[v].z;
        p.colour = 0x00D0D0C0u;
        p.tag = 0;
        mesh.m_vPoints.push_back(p);
    }
    const size_t slots = m_vHalfEdges.size() / 3;
    for (size_t t = 0; t < slots; ++t) {
        const int32_t c1 = m_vHalfEdges[3 * t].vertex;
        if (c1 < 0)
            continue;
        const int32_t c2 = m_vHalfEdges[3 * t + 1].vertex;
        const int32_t c0 = m_vHalfEdges[3 * t + 2].vertex;
        // A corner without a point index would lie outside the point vector.
        if (c2 < 0 || c0 < 0 || pointOf[c1] < 0 || pointOf[c2] < 0 || pointOf[c0] < 0)
            continue;
        CORVAMeshTri tri(pointOf[c1], pointOf[c2], pointOf[c0]);
        tri.tag = 0;
        mesh.m_vTriangles.push_back(tri);
    }
    mesh.DeleteMeshGrid();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.m_bCenterValid = 0;
    mesh.ComputeBoundingBox();
    mesh.RebuildMeshEdges();
    mesh.UpdateNormals(false);
}

int CORVAHEStructure::GetVertexHalfEdges(int v, std::vector<int32_t>& out) const
{
    const int32_t start = m_vVertices[v].outgoing;
    if (start < 0)
        return -1;
    int32_t e = start;
    int visited = 0;
    for (;;) {
        if (++visited > WalkLimit)
            return -1;
        out.push_back(e);
        const int32_t o = m_vHalfEdges[e].opposite;
        if (o < 0)
            break;
        e = Next(o);
        if (e == start)
            return 0;
    }
    // A border: turn the other way from the start.
    e = start;
    visited = 0;
    for (;;) {
        e = m_vHalfEdges[Prev(e)].opposite;
        if (e < 0)
            return 0;
        if (++visited > WalkLimit)
            return -1;
        out.push_back(e);
    }
}

int CORVAHEStructure::FindHalfEdge(int a, int b)
{
    m_vScratch.clear();
    GetVertexHalfEdges(a, m_vScratch);
    for (int32_t e : m_vScratch) {
        if (m_vHalfEdges[e].vertex == b)
            return e;
    }
    return -1;
}

void CORVAHEStructure::LinkOpposites(int a, int b)
{
    if (a >= 0)
        m_vHalfEdges[a].opposite = b;
    if (b >= 0)
        m_vHalfEdges[b].opposite = a;
}

int CORVAHEStructure::BisectEdge(int a, int b, int& first, int& second)
{
    m_vScratch.clear();
    if (GetVertexHalfEdges(a, m_vScratch) != 0 || m_vScratch.empty())
        return -1;
    int32_t h = -1;
    for (int32_t e : m_vScratch) {
        if (m_vHalfEdges[e].vertex == b) {
            h = e;
            break;
        }
    }
    if (h < 0)
        return -1;
    const int32_t c = m_vHalfEdges[Next(h)].vertex;
    const int32_t g = m_vHalfEdges[h].opposite;
    // The opposite must run back along the same edge, or the new slots
    // would be stitched to the wrong triangles.
    if (g >= 0 && (m_vHalfEdges[g].vertex != a || StartVertex(g) != b || m_vHalfEdges[g].opposite != h))
        return -1;
    const int32_t d = g >= 0 ? m_vHalfEdges[Next(g)].vertex : -1;

    // Outside opposites of the old outer edges c->a, b->c, d->b, a->d.
    const int32_t outCA = m_vHalfEdges[Prev(h)].opposite;
    const int32_t outBC = m_vHalfEdges[Next(h)].opposite;
    const int32_t outDB = g >= 0 ? m_vHalfEdges[Prev(g)].opposite : -1;
    const int32_t outAD = g >= 0 ? m_vHalfEdges[Next(g)].opposite : -1;

    const int32_t base = static_cast<int32_t>(m_vHalfEdges.size());
    const int32_t m = static_cast<int32_t>(m_vVertices.size());
    const Vertex& va = m_vVertices[a];
    const Vertex& vb = m_vVertices[b];
    Vertex mid;
    mid.x = 0.5f * (va.x + vb.x);
    mid.y = 0.5f * (va.y + vb.y);
    mid.z = 0.5f * (va.z + vb.z);
    m_vVertices.push_back(mid);

    // Slots (a, m, c), (b, c, m) and with g (b, m, d), (a, d, m); each
    // half-edge stores its end vertex.
    const int32_t ends[12] = {m, c, a, c, m, b, m, d, b, d, m, a};
    m_vHalfEdges.resize(static_cast<size_t>(base) + (g >= 0 ? 12 : 6), HalfEdge{0, 0, -1});
    for (int i = 0; i < (g >= 0 ? 12 : 6); ++i)
        m_vHalfEdges[base + i].vertex = ends[i];

    // Inner edges: a->m / m->a, m->c / c->m, m->b / b->m, m->d / d->m.
    LinkOpposites(base + 1, base + 4);
    if (g >= 0) {
        LinkOpposites(base, base + 11);
        LinkOpposites(base + 5, base + 6);
        LinkOpposites(base + 7, base + 10);
    }
    // Outer edges take over the outside neighbours of the old ones.
    LinkOpposites(base + 2, outCA);
    LinkOpposites(base + 3, outBC);
    if (g >= 0) {
        LinkOpposites(base + 8, outDB);
        LinkOpposites(base + 9, outAD);
    }

    m_vVertices[a].outgoing = base;
    m_vVertices[b].outgoing = base + 3;
    m_vVertices[c].outgoing = base + 2;
    if (g >= 0)
        m_vVertices[d].outgoing = base + 8;
    m_vVertices[m].outgoing = base + 1;

    const int32_t hSlot = h - h % 3;
    for (int k = 0; k < 3; ++k)
        m_vHalfEdges[hSlot + k].vertex = -1;
    if (g >= 0) {
        const int32_t gSlot = g - g % 3;
        for (int k = 0; k < 3; ++k)
            m_vHalfEdges[gSlot + k].vertex = -1;
    }
    m_nTriangles += g >= 0 ? 2 : 1;

    first = base;
    second = base + 5;
    return 0;
}
