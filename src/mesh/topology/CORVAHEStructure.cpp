#include "mesh/topology/CORVAHEStructure.h"

#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

namespace {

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
    m_nTriangles = 0;
    m_vHalfEdges.clear();
    m_vVertices.clear();
    m_vScratch.clear();
    // A corner outside the point vector cannot be linked (nor the neighbour
    // table built): such a mesh gives an empty structure.
    if (!orvena::mesh::HasValidCorners(mesh))
        return;
    mesh.EnsureMeshEdges();
    // Every vertex must have one fan for the walks around it to see all its
    // half-edges. A mesh without triangles has nothing to clean.
    CObjTriMesh cleaned;
    CORVAMeshFunc func;
    func.m_pMonitor = m_pMonitor;
    const bool useCleaned = !mesh.m_vTriangles.empty() && func.ClearSingleVertexConnections(mesh, cleaned) == 0;
    CObjTriMesh& src = useCleaned ? cleaned : mesh;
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
    mesh.m_vPoints.reserve(mesh.m_vPoints.size() + m_vVertices.size());
    mesh.m_vTriangles.reserve(mesh.m_vTriangles.size() + static_cast<size_t>(m_nTriangles));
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
    // The fresh tables' vertex lists give the normals of UpdateNormals(false).
    mesh.UpdateNormalsFromAdjacency();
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

int CORVAHEStructure::FollowHalfEdge(int h, int a, int b) const
{
    const int n = GetNumHalfEdges();
    while (h >= 0 && h < n && m_vHalfEdges[h].vertex < 0)
        h = m_vHalfEdges[h].successor - 1;
    if (h < 0 || h >= n || m_vHalfEdges[h].vertex != b || StartVertex(h) != a)
        return -1;
    return h;
}

void CORVAHEStructure::Reserve(size_t vertices, size_t halfEdges)
{
    m_vVertices.reserve(vertices);
    m_vHalfEdges.reserve(halfEdges);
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
    return BisectHalfEdge(h, first, second);
}

int CORVAHEStructure::BisectHalfEdge(int h, int& first, int& second)
{
    if (h < 0 || h >= GetNumHalfEdges() || m_vHalfEdges[h].vertex < 0)
        return -1;
    const int32_t a = StartVertex(h), b = m_vHalfEdges[h].vertex;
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
    // The retired outer half-edges name the ones that carry on their edges.
    m_vHalfEdges[Prev(h)].successor = base + 2 + 1;
    m_vHalfEdges[Next(h)].successor = base + 3 + 1;
    if (g >= 0) {
        m_vHalfEdges[Prev(g)].successor = base + 8 + 1;
        m_vHalfEdges[Next(g)].successor = base + 9 + 1;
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
