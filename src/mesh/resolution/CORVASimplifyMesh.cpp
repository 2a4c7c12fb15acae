/*
 * Reduces a triangle mesh by collapsing edges in order of cost, an area-weighted quadric error
 * limited by the squared tolerance. Simplify copies the source, enters it into a map of directed
 * edges, marks the border, builds a quadric per vertex, queues the edges and runs the collapse
 * loop, each step reading what the earlier ones left. Map and simplifier share the work mesh,
 * whose tags hold border states on points and visit marks on triangles until WriteToMesh reuses
 * them as output indices. A negative cost means that an edge is not to be collapsed.
 */
#include "mesh/resolution/CORVASimplifyMesh.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVAMeshReducer.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAObject.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"

namespace {

using Edge = CORVASimplifyMesh::CEdges::Edge;
using HeapEntry = CORVASimplifyMesh::CEdges::HeapEntry;

// Min-heap order on the cost; equal costs in map order of their edges, so
// that the popping order does not depend on the heap's layout.
struct LaterEntry {
    // The standard heap functions keep the greatest element on top, so comparing with greater-than
    // brings the cheapest edge there. At equal cost, edge (2, 7) pops before (2, 9), and both
    // before (3, 4).
    bool operator()(const HeapEntry& x, const HeapEntry& y) const
    {
        if (x.cost != y.cost)
            return x.cost > y.cost;
        if (x.first != y.first)
            return x.first > y.first;
        return x.second > y.second;
    }
};

// The border side's code: -(t + 1) with t the triangle across the edge.
inline int32_t BorderCode(int32_t triangleAcross) { return -(triangleAcross + 1); }

}   // namespace

// ---- the edge map --------------------------------------------------------------------------------------

CORVASimplifyMesh::CEdges::CEdges() {}

// Only the address is kept, so the mesh must outlive the use of the map.
CORVASimplifyMesh::CEdges::CEdges(CObjTriMesh* mesh) : m_pMesh(mesh) {}

CORVASimplifyMesh::CEdges::~CEdges() {}

// Swapping with empty temporaries gives the memory back, which clear() need not do. The mesh
// pointer stays set.
void CORVASimplifyMesh::CEdges::Clear()
{
    std::vector<std::vector<Edge>>().swap(m_vOut);
    std::vector<HeapEntry>().swap(m_vHeap);
    m_nEntries = 0;
    m_nEnumVertex = 0;
    m_nEnumPlace = 0;
}

// The lists only grow here. v must not be negative: the cast would turn it into a huge size.
void CORVASimplifyMesh::CEdges::EnsureVertex(int v)
{
    if (static_cast<size_t>(v) >= m_vOut.size())
        m_vOut.resize(static_cast<size_t>(v) + 1);
}

// Binary search in the list of a, which Insert keeps sorted by the far vertex. The pointer
// returned holds only until that list next changes, so CollapseEdge copies the triangle numbers it
// needs before it edits.
const Edge* CORVASimplifyMesh::CEdges::Find(int a, int b) const
{
    if (a < 0 || static_cast<size_t>(a) >= m_vOut.size())
        return nullptr;
    const std::vector<Edge>& list = m_vOut[static_cast<size_t>(a)];
    const auto it = std::lower_bound(list.begin(), list.end(), b,
                                     [](const Edge& e, int32_t key) { return e.second < key; });
    return it != list.end() && it->second == b ? &*it : nullptr;
}

Edge* CORVASimplifyMesh::CEdges::FindMutable(int a, int b) { return const_cast<Edge*>(Find(a, b)); }

// Does not look for an existing a -> b: callers test with Find first, or the list would hold the
// key twice.
Edge& CORVASimplifyMesh::CEdges::Insert(int a, const Edge& edge)
{
    EnsureVertex(a);
    std::vector<Edge>& list = m_vOut[static_cast<size_t>(a)];
    const auto it = std::lower_bound(list.begin(), list.end(), edge.second,
                                     [](const Edge& e, int32_t key) { return e.second < key; });
    ++m_nEntries;
    return *list.insert(it, edge);
}

void CORVASimplifyMesh::CEdges::Erase(int a, int b)
{
    if (a < 0 || static_cast<size_t>(a) >= m_vOut.size())
        return;
    std::vector<Edge>& list = m_vOut[static_cast<size_t>(a)];
    const auto it = std::lower_bound(list.begin(), list.end(), b,
                                     [](const Edge& e, int32_t key) { return e.second < key; });
    if (it != list.end() && it->second == b) {
        list.erase(it);
        --m_nEntries;
    }
}

// Enters a -> b for its triangle and, if the edge is new, a placeholder b -> a with a negative
// code, so that an edge between two vertices exists in both directions. Example: triangle 0 on 1
// -> 2 stores 2 -> 1 with code -1; triangle 4 running 2 -> 1 later replaces the -1 by 4. A second
// triangle in the same direction returns -1, which catches three triangles at one edge as well as
// neighbours of opposite orientation.
int CORVASimplifyMesh::CEdges::InsertEdge(int a, int b, int triangle)
{
    if (Edge* existing = FindMutable(a, b)) {
        if (existing->triangle >= 0)
            return -1;
        existing->triangle = triangle;
        return 0;
    }
    Insert(a, Edge{b, triangle, -1.0f});
    // A triangle that names a vertex twice has an edge a -> a; this test finds the entry just
    // inserted, so it is not stored twice.
    if (!Find(b, a))
        Insert(b, Edge{a, BorderCode(triangle), -1.0f});
    return 0;
}

// On -1 the map stays partly filled, and the caller has to clear it. Corners must not be negative.
int CORVASimplifyMesh::CEdges::InsertMeshEdges(CObjTriMesh& mesh)
{
    Clear();
    m_pMesh = &mesh;
    m_vOut.resize(mesh.m_vPoints.size());
    // A vertex of a large closed triangle mesh has about six edges on average, so many lists fill
    // up without growing.
    for (std::vector<Edge>& list : m_vOut)
        list.reserve(6);
    const int nT = mesh.GetNumTriangles();
    for (int t = 0; t < nT; ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        // GetCollapseTriangles relies on 1 as the mark of a triangle not yet listed.
        tri.tag = 1;
        for (int k = 0; k < 3; ++k)
            if (InsertEdge(tri.Corner(k), tri.Corner((k + 1) % 3), t) != 0)
                return -1;
    }
    return 0;
}

// Must run after all triangles are entered: until its second triangle arrives, an interior edge
// looks like a border. The point tags must have been reset before, since only border vertices are
// written here.
void CORVASimplifyMesh::CEdges::MarkBorderVertices()
{
    for (size_t v = 0; v < m_vOut.size(); ++v)
        for (const Edge& e : m_vOut[v])
            if (e.triangle < 0) {
                m_pMesh->m_vPoints[v].tag = StateBorder;
                m_pMesh->m_vPoints[static_cast<size_t>(e.second)].tag = StateBorder;
            }
}

// Outgoing edges come first, then incoming ones. An edge v -> v would belong to both groups and is
// listed once.
void CORVASimplifyMesh::CEdges::GetVertexEdges(int v, std::vector<EdgeKey>& out) const
{
    out.clear();
    if (v < 0 || static_cast<size_t>(v) >= m_vOut.size())
        return;
    for (const Edge& e : m_vOut[static_cast<size_t>(v)])
        out.push_back({v, e.second});
    for (const Edge& e : m_vOut[static_cast<size_t>(v)])
        if (e.second != v && Find(e.second, v))
            out.push_back({e.second, v});
}

void CORVASimplifyMesh::CEdges::GetVertexTriangles(int v, std::vector<int32_t>& out) const
{
    out.clear();
    if (v < 0 || static_cast<size_t>(v) >= m_vOut.size())
        return;
    // Every triangle at v has an edge leaving v in it; a list of a handful
    // of triangles is searched faster than marked.
    for (const Edge& e : m_vOut[static_cast<size_t>(v)])
        if (e.triangle >= 0 && std::find(out.begin(), out.end(), e.triangle) == out.end())
            out.push_back(e.triangle);
}

// The outgoing edges are enough to find all neighbours, because a border edge also has an entry in
// the direction without a triangle.
void CORVASimplifyMesh::CEdges::GetVertexRing(int v, std::vector<int32_t>& out) const
{
    out.clear();
    if (v < 0 || static_cast<size_t>(v) >= m_vOut.size())
        return;
    for (const Edge& e : m_vOut[static_cast<size_t>(v)])
        if (e.second != v)
            out.push_back(e.second);
}

// Follows the orientation of the triangle: in (4, 7, 9) the corner after 7 is 9 and the one after
// 9 is 4. Returns -1 when no edge leaving v runs in that triangle.
int CORVASimplifyMesh::CEdges::NextCornerIn(int v, int triangle) const
{
    if (v < 0 || static_cast<size_t>(v) >= m_vOut.size())
        return -1;
    for (const Edge& e : m_vOut[static_cast<size_t>(v)])
        if (e.triangle == triangle)
            return e.second;
    return -1;
}

// Lists the triangles that survive the collapse but change shape: those at a or b, without the two
// on the edge itself. Each is given as its moving corner m, then u and w in the triangle's own
// orientation, which the fold-over planes depend on.
void CORVASimplifyMesh::CEdges::GetCollapseTriangles(int a, int b, std::vector<CornerTriple>& out)
{
    out.clear();
    const Edge* ab = Find(a, b);
    const Edge* ba = Find(b, a);
    const int32_t ta = ab ? ab->triangle : -1;
    const int32_t tb = ba ? ba->triangle : -1;
    // Triangle tags: 1 unvisited, 2 while listed here.
    m_vSavedTags.clear();
    for (int m : {a, b}) {
        if (m < 0 || static_cast<size_t>(m) >= m_vOut.size())
            continue;
        for (const Edge& e : m_vOut[static_cast<size_t>(m)]) {
            const int32_t t = e.triangle;
            if (t < 0 || t == ta || t == tb)
                continue;
            CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(t)];
            if (tri.tag == 2)
                continue;
            tri.tag = 2;
            m_vSavedTags.push_back(t);
            out.push_back({m, e.second, NextCornerIn(e.second, t)});
        }
    }
    // Back to 1 for the next call; a tag left at 2 would hide the triangle from later fold-over
    // tests.
    for (int32_t t : m_vSavedTags)
        m_pMesh->m_vTriangles[static_cast<size_t>(t)].tag = 1;
}

void CORVASimplifyMesh::CEdges::PushEntry(const HeapEntry& entry)
{
    m_vHeap.push_back(entry);
    std::push_heap(m_vHeap.begin(), m_vHeap.end(), LaterEntry());
}

bool CORVASimplifyMesh::CEdges::PopEntry(HeapEntry& entry)
{
    if (m_vHeap.empty())
        return false;
    std::pop_heap(m_vHeap.begin(), m_vHeap.end(), LaterEntry());
    entry = m_vHeap.back();
    m_vHeap.pop_back();
    return true;
}

// A change of cost leaves the old entries in the heap, so an entry counts only if its edge still
// exists at exactly the cost pushed with it. Example: an edge queued at 0.4 and updated to 0.1 is
// returned by its 0.1 entry; the 0.4 entry is dropped when it surfaces. Exact comparison works
// because both floats are copies of one value.
int CORVASimplifyMesh::CEdges::PopCheapestEdge(HeapEntry& entry)
{
    while (PopEntry(entry)) {
        const Edge* e = Find(entry.first, entry.second);
        if (e && e->cost == entry.cost)
            return 0;
    }
    return -1;
}

// Sets one direction only. ComputeInitialCosts visits both directions of an interior edge, and the
// a < b test queues that edge once.
void CORVASimplifyMesh::CEdges::SetCost(int a, int b, float cost)
{
    Edge* e = FindMutable(a, b);
    if (!e)
        return;
    e->cost = cost;
    if (a < b)
        PushEntry({a, b, e->triangle, cost});
}

// Sets both directions and queues the edge with its lower vertex first. A negative cost is stored
// but not queued, which takes the edge out of play, as its older entries no longer match. An
// unchanged cost adds no entry.
void CORVASimplifyMesh::CEdges::UpdateCost(int a, int b, float cost)
{
    Edge* ab = FindMutable(a, b);
    if (!ab || ab->cost == cost)
        return;
    ab->cost = cost;
    if (Edge* ba = FindMutable(b, a))
        ba->cost = cost;
    if (cost >= 0.0f) {
        const int lo = std::min(a, b), hi = std::max(a, b);
        const Edge* e = Find(lo, hi);
        PushEntry({lo, hi, e ? e->triangle : -1, cost});
    }
}

// Merges b into a in the edge map only; position, quadric and border tag are left to the caller.
// All tests come before the first change, so -1 leaves the map as it was. Success removes two
// triangles and three edges, that is six entries: a-b itself, and b-E and b-F, which fall together
// with a-E and a-F.
int CORVASimplifyMesh::CEdges::CollapseEdge(int a, int b)
{
    if (a == b || a < 0 || b < 0 || static_cast<size_t>(std::max(a, b)) >= m_vOut.size())
        return -1;
    const Edge* ab = Find(a, b);
    const Edge* ba = Find(b, a);
    if (!ab || !ba || ab->triangle < 0 || ba->triangle < 0 || ab->triangle == ba->triangle)
        return -1;
    const int32_t ta = ab->triangle, tb = ba->triangle;
    // E: third corner of ta (b -> E runs in ta); F: third corner of tb (F -> b runs in tb).
    const int E = NextCornerIn(b, ta);
    int F = -1;
    for (const Edge& e : m_vOut[static_cast<size_t>(b)]) {
        const Edge* back = Find(e.second, b);
        if (back && back->triangle == tb) {
            F = e.second;
            break;
        }
    }
    if (E < 0 || F < 0 || E == F || E == a || F == a)
        return -1;
    const Edge* eb = Find(E, b);
    const Edge* bf = Find(b, F);
    if (!eb || !bf)
        return -1;
    // The triangles beyond E-b and b-F, read now because those entries are gone when carry needs
    // them. Either may be a negative border code.
    const int32_t D = eb->triangle, C = bf->triangle;

    // Link test: a further common neighbour would leave an edge of three
    // triangles or a folded sheet.
    const std::vector<Edge>& bOut = m_vOut[static_cast<size_t>(b)];
    for (const Edge& e : bOut) {
        const int k = e.second;
        if (k != a && k != E && k != F && Find(a, k))
            return -1;
    }
    // The last two corners of a closed tetrahedron would leave two triangles
    // on the same three vertices, back to back.
    if (bOut.size() == 3 && m_vOut[static_cast<size_t>(a)].size() == 3)
        return -1;

    // Every edge of b is re-keyed to a, or goes where a has that edge already.
    const std::vector<Edge> moved = bOut;
    for (const Edge& e : moved) {
        const int x = e.second;
        if (x == b)
            continue;
        if (x == a) {
            Erase(a, b);
            continue;
        }
        // Where a has no edge to x, the entry moves over with its triangle and cost. To E and F it
        // has one already, so b's entry is dropped and carry corrects the triangle afterwards.
        if (!Find(a, x))
            Insert(a, e);
        const Edge* xb = Find(x, b);
        if (!xb)
            continue;
        // Copied before Erase, which shifts the list that xb points into.
        Edge rekeyed = *xb;
        Erase(x, b);
        if (!Find(x, a)) {
            rekeyed.second = a;
            Insert(x, rekeyed);
        }
    }
    // The entries leaving b are still in its list and still counted, so they go in one step. The
    // empty list stays, which keeps all other vertex numbers valid.
    m_nEntries -= m_vOut[static_cast<size_t>(b)].size();
    m_vOut[static_cast<size_t>(b)].clear();

    // The edges of a that ran in ta and tb take the triangles beyond b.
    auto carry = [this](int p, int q, int32_t gone, int32_t beyond) {
        // Picks the direction that ran in the removed triangle. Example: ta = (a, b, E) held E ->
        // a, and D beyond it held E -> b. With b merged into a, D's edge is now E -> a, so that
        // entry gets D.
        Edge* pq = FindMutable(p, q);
        Edge* qp = FindMutable(q, p);
        Edge* side = pq && pq->triangle == gone ? pq : qp;
        if (!side)
            return;
        Edge* other = side == pq ? qp : pq;
        // A border beyond names the triangle across the edge, which is now
        // the one on its other side.
        side->triangle = beyond >= 0 ? beyond : BorderCode(other && other->triangle >= 0 ? other->triangle : -1);
    };
    carry(a, E, ta, D);
    carry(a, F, tb, C);
    return 0;
}

// The cursor is kept in the object, so only one enumeration can run at a time, begun with restart
// set. Costs may be changed on the way, but inserting or erasing entries would shift the places.
bool CORVASimplifyMesh::CEdges::NextEdge(EdgeKey& key, bool restart)
{
    if (restart) {
        m_nEnumVertex = 0;
        m_nEnumPlace = 0;
    }
    while (m_nEnumVertex < m_vOut.size()) {
        const std::vector<Edge>& list = m_vOut[m_nEnumVertex];
        if (m_nEnumPlace < list.size()) {
            key = {static_cast<int32_t>(m_nEnumVertex), list[m_nEnumPlace].second};
            ++m_nEnumPlace;
            return true;
        }
        ++m_nEnumVertex;
        m_nEnumPlace = 0;
    }
    return false;
}

// Builds the triangles from the directed edges alone, since collapses do not update the corners
// stored in the work mesh. The tags become output indices, with -1 for not yet written, so border
// states and visit marks are lost and no collapse can follow.
void CORVASimplifyMesh::CEdges::WriteToMesh(CObjTriMesh& result)
{
    CObjTriMesh& work = *m_pMesh;
    for (CORVAPt& p : work.m_vPoints)
        p.tag = -1;
    for (CORVAMeshTri& t : work.m_vTriangles)
        t.tag = -1;
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    // Points are numbered as the edges reach them, so vertices without a triangle, such as those
    // merged away, are left out.
    auto write = [&](int v) {
        CORVAPt& p = work.m_vPoints[static_cast<size_t>(v)];
        if (p.tag >= 0)
            return;
        p.tag = static_cast<int32_t>(points.size());
        points.push_back(p);
    };
    for (size_t v = 0; v < m_vOut.size(); ++v) {
        for (const Edge& e : m_vOut[v]) {
            if (e.triangle < 0)
                continue;
            const int a = static_cast<int>(v), b = e.second;
            write(a);
            write(b);
            CORVAMeshTri& source = work.m_vTriangles[static_cast<size_t>(e.triangle)];
            if (source.tag < 0) {
                source.tag = static_cast<int32_t>(triangles.size());
                // a -> b runs along the triangle, so adding the third corner behind it keeps the
                // orientation. Example: 5 -> 2 -> 9 is met first at 2 -> 9 and then at 5 -> 2,
                // which gives (2, 9, 5), the same turn.
                CORVAMeshTri t(a, b, -1);
                t.tag = 0;
                triangles.push_back(t);
                continue;
            }
            CORVAMeshTri& t = triangles[static_cast<size_t>(source.tag)];
            if (t.i2 >= 0)
                continue;
            if (a != t.i0 && a != t.i1)
                t.i2 = a;
            else if (b != t.i0 && b != t.i1)
                t.i2 = b;
        }
    }
    result.Clear();
    result.m_vPoints = std::move(points);
    result.m_vTriangles.reserve(triangles.size());
    for (CORVAMeshTri& t : triangles) {
        // Only a triangle that names a vertex twice can stay without a
        // third corner of its own; it keeps the one it has.
        if (t.i2 < 0)
            t.i2 = t.i1;
        // Up to here the corners are work mesh numbers, as the comparisons above need; the tags
        // now translate them to output numbers.
        for (int k = 0; k < 3; ++k)
            t.SetCorner(k, work.m_vPoints[static_cast<size_t>(t.Corner(k))].tag);
        result.m_vTriangles.push_back(t);
    }
}

// ---- the simplifier ------------------------------------------------------------------------------------

CORVASimplifyMesh::CORVASimplifyMesh() {}

CORVASimplifyMesh::~CORVASimplifyMesh() {}

// An application set on this object takes precedence over the current one.
CORVAApp* CORVASimplifyMesh::App() const { return m_pApp ? m_pApp : CORVAApp::GetCurrent(); }

void CORVASimplifyMesh::Clear()
{
    m_Edges.Clear();
    m_WorkMesh.ClearAndFree();
    std::vector<float>().swap(m_vQuadrics);
    std::vector<float>().swap(m_vFoldOverPlanes);
    std::vector<CornerTriple>().swap(m_vCornerTriples);
}

void CORVASimplifyMesh::Position(int v, float* p) const
{
    const CORVAPt& q = m_WorkMesh.m_vPoints[static_cast<size_t>(v)];
    p[0] = q.x;
    p[1] = q.y;
    p[2] = q.z;
}

// Returns 0, or -1 for a corner outside the points, an edge the map refuses, or lack of memory.
// The source is only copied, and result is first touched by the swap near the end, so the first
// two refusals leave it unchanged.
int CORVASimplifyMesh::Simplify(const CObjTriMesh& source, float tolerance, CObjTriMesh& result)
{
    if (m_pMonitor)
        m_pMonitor->LogFormat("#tris = %d, tol = %f\n", source.GetNumTriangles(), static_cast<double>(tolerance));
    // A corner outside the points would be read past the end of the lists.
    if (!orvena::mesh::HasValidCorners(source)) {
        if (m_pMonitor)
            m_pMonitor->Log("Mesh error: triangle corner outside the points, aborted!\n");
        return -1;
    }
    try {
        m_WorkMesh = source;
        // Costs are built from squared distances, so the limit is squared too: a tolerance of 0.5
        // allows costs up to 0.25.
        m_fSquaredTolerance = tolerance * tolerance;
        m_fCostFloor = DefaultCostFloor;
        m_Edges.SetMesh(&m_WorkMesh);
        {
            ScopedStopwatch watch(m_pMonitor, "Inserting edges");
            if (m_Edges.InsertMeshEdges(m_WorkMesh) != 0) {
                watch.Cancel();
                Clear();
                if (m_pMonitor)
                    m_pMonitor->Log("Mesh error: triple edge, aborted!\n");
                return -1;
            }
            // Replaces the tags copied from the source. This has to precede MarkBorderVertices, or
            // the border marks would be wiped.
            for (CORVAPt& p : m_WorkMesh.m_vPoints)
                p.tag = StateInterior;
        }
        m_Edges.MarkBorderVertices();
        {
            ScopedStopwatch watch(m_pMonitor, "Build quadric matrices");
            BuildQuadrics();
        }
        {
            ScopedStopwatch watch(m_pMonitor, "Calculating costs");
            ComputeInitialCosts();
        }
        {
            ScopedStopwatch watch(m_pMonitor, "Iteration");
            CollapseLoop();
            App()->SetProgress(1000);
        }
        CObjTriMesh written;
        m_Edges.WriteToMesh(written);
        if (m_pMonitor)
            m_pMonitor->LogFormat("#tris = %d\n", written.GetNumTriangles());
        result.SwapGeometry(written);
        // WriteToMesh copies no triangle normals from the work mesh, so they are renewed here,
        // once the adjacency exists.
        result.ComputeBoundingBox();
        result.EnsureMeshEdges();
        result.UpdateNormalsFromAdjacency();
    } catch (const std::bad_alloc&) {
        Clear();
        App()->SetProgress(0);
        if (m_pMonitor)
            m_pMonitor->Log("Out of memory, aborted!\n");
        return -1;
    }
    App()->SetProgress(0);
    Clear();
    return 0;
}

// A vertex's quadric is the sum of w * (n * x + d)^2 over the planes of its triangles, expanded
// into ten coefficients: xx, xy, xz, yy, yz, zz, the three linear terms and the constant.
void CORVASimplifyMesh::BuildQuadrics()
{
    const size_t nV = m_WorkMesh.m_vPoints.size();
    m_vQuadrics.assign(10 * nV, 0.0f);
    std::vector<int32_t> triangles;
    for (size_t v = 0; v < nV; ++v) {
        const CORVAPt& p = m_WorkMesh.m_vPoints[v];
        m_Edges.GetVertexTriangles(static_cast<int>(v), triangles);
        float* q = &m_vQuadrics[10 * v];
        for (int32_t t : triangles) {
            const CORVAMeshTri& tri = m_WorkMesh.m_vTriangles[static_cast<size_t>(t)];
            const CORVAPt& p0 = m_WorkMesh.m_vPoints[static_cast<size_t>(tri.i0)];
            const CORVAPt& p1 = m_WorkMesh.m_vPoints[static_cast<size_t>(tri.i1)];
            const CORVAPt& p2 = m_WorkMesh.m_vPoints[static_cast<size_t>(tri.i2)];
            const float A[3] = {p0.x, p0.y, p0.z}, B[3] = {p1.x, p1.y, p1.z}, C[3] = {p2.x, p2.y, p2.z};
            // A third of the area, because the triangle is counted at each of its three corners.
            const float w = m_MathCore.ComputeTriangleArea(A, B, C) / 3.0f;
            const float nx = tri.nx, ny = tri.ny, nz = tri.nz;
            // The plane is laid through p itself, so a vertex's own quadric is zero at its
            // starting place, up to rounding.
            const float d = -(nx * p.x + ny * p.y + nz * p.z);
            q[0] += w * (nx * nx);
            q[1] += w * (nx * ny);
            q[2] += w * (nx * nz);
            q[3] += w * (ny * ny);
            q[4] += w * (ny * nz);
            q[5] += w * (nz * nz);
            q[6] += w * (d * nx);
            q[7] += w * (d * ny);
            q[8] += w * (d * nz);
            q[9] += w * (d * d);
        }
    }
}

void CORVASimplifyMesh::SumQuadrics(int a, int b, float* q) const
{
    const float* qa = &m_vQuadrics[10 * static_cast<size_t>(a)];
    const float* qb = &m_vQuadrics[10 * static_cast<size_t>(b)];
    for (int k = 0; k < 10; ++k)
        q[k] = qa[k] + qb[k];
}

// Example: one plane with n = (0, 0, 1), d = -2 and weight 1 gives q[5] = 1, q[8] = -2, q[9] = 4.
// At z = 5 the sum is 25 - 20 + 4 = 9, the square of the distance 3. Rounding can push a sum near
// zero below it, and negative values mean no collapse; hence the lower bound m_fCostFloor.
float CORVASimplifyMesh::EvaluateQuadric(const float* q, const float* p) const
{
    const float x = p[0], y = p[1], z = p[2];
    const float e = q[0] * x * x + 2.0f * q[1] * x * y + 2.0f * q[2] * x * z + q[3] * y * y + 2.0f * q[4] * y * z +
                    q[5] * z * z + 2.0f * q[6] * x + 2.0f * q[7] * y + 2.0f * q[8] * z + q[9];
    return std::max(e, m_fCostFloor);
}

// A quick estimate that orders the queue, taken at the border vertex or the midpoint without
// solving or testing for fold-over; FindCollapsePosition decides once the edge is popped. Two
// border vertices give -1, which keeps border edges and also inner edges that link two border
// vertices.
float CORVASimplifyMesh::ComputeEdgeCost(int a, int b) const
{
    const bool borderA = m_WorkMesh.m_vPoints[static_cast<size_t>(a)].tag == StateBorder;
    const bool borderB = m_WorkMesh.m_vPoints[static_cast<size_t>(b)].tag == StateBorder;
    if (borderA && borderB)
        return -1.0f;
    float q[10];
    SumQuadrics(a, b, q);
    float v[3];
    if (borderA) {
        Position(a, v);
    } else if (borderB) {
        Position(b, v);
    } else {
        float pa[3], pb[3];
        Position(a, pa);
        Position(b, pb);
        for (int k = 0; k < 3; ++k)
            v[k] = (pa[k] + pb[k]) * 0.5f;
    }
    return EvaluateQuadric(q, v);
}

// Edges above the tolerance keep their cost of -1 and are not queued, but a collapse next to them
// can still give them a valid cost through UpdateCost. SetCost leaves the lists' layout alone, so
// the enumeration stays valid.
void CORVASimplifyMesh::ComputeInitialCosts()
{
    EdgeKey key;
    for (bool more = m_Edges.NextEdge(key, true); more; more = m_Edges.NextEdge(key)) {
        const CEdges::Edge* e = m_Edges.Find(key.first, key.second);
        if (!e || e->triangle < 0)
            continue;
        const float cost = ComputeEdgeCost(key.first, key.second);
        if (cost < 0.0f || cost > m_fSquaredTolerance)
            continue;
        m_Edges.SetCost(key.first, key.second, cost);
    }
}

// packed is the upper triangle of the symmetric matrix, row by row. On a return of 0 the solution
// stands in rhs.
int CORVASimplifyMesh::SolveOptimalPosition(float* packed, float* rhs, float minRcond)
{
    return CORVAMeshReducer::SolvePosition(packed, rhs, minRcond);
}

// Stores six floats per surviving triangle: a point on the edge u-w, which stays in place, and a
// unit direction in the triangle's plane from that edge towards the moving corner.
// FindCollapsePosition steps through the list by six.
void CORVASimplifyMesh::CollectFoldOverPlanes(int a, int b, std::vector<float>& planes)
{
    planes.clear();
    m_Edges.GetCollapseTriangles(a, b, m_vCornerTriples);
    for (const CornerTriple& c : m_vCornerTriples) {
        if (c.m < 0 || c.u < 0 || c.w < 0)
            continue;
        float pm[3], pu[3], pw[3];
        Position(c.m, pm);
        Position(c.u, pu);
        Position(c.w, pw);
        float n[3];
        m_MathCore.ComputeTriangleNormal(pm, pu, pw, n);
        const float edge[3] = {pw[0] - pu[0], pw[1] - pu[1], pw[2] - pu[2]};
        float inward[3];
        // Example: u = (0, 0, 0), w = (1, 0, 0), m = (0, 1, 0) and n = (0, 0, 1) give (0, 1, 0),
        // which points from the edge to m.
        m_MathCore.CrossProduct(n, edge, inward);
        m_MathCore.Normalize(inward[0], inward[1], inward[2]);
        planes.insert(planes.end(), {pu[0], pu[1], pu[2], inward[0], inward[1], inward[2]});
    }
}

// Returns the cost at the first candidate that passes the fold-over test, not at the cheapest one;
// the order is optimum, midpoint, a, b. With a border vertex its own place is the only candidate,
// so the outline does not move. On -1 position is not written.
float CORVASimplifyMesh::FindCollapsePosition(int a, int b, float* position)
{
    const bool borderA = m_WorkMesh.m_vPoints[static_cast<size_t>(a)].tag == StateBorder;
    const bool borderB = m_WorkMesh.m_vPoints[static_cast<size_t>(b)].tag == StateBorder;
    if (borderA && borderB)
        return -1.0f;
    float q[10];
    SumQuadrics(a, b, q);
    float candidates[4][3];
    int count = 0;
    if (borderA) {
        Position(a, candidates[count++]);
    } else if (borderB) {
        Position(b, candidates[count++]);
    } else {
        float packed[6] = {q[0], q[1], q[2], q[3], q[4], q[5]};
        // The quadric is least where its gradient vanishes, so the matrix times v must equal minus
        // the linear part. In a flat neighbourhood the matrix is singular; when the solver reports
        // failure, the midpoint becomes the first candidate.
        float rhs[3] = {-q[6], -q[7], -q[8]};
        if (SolveOptimalPosition(packed, rhs, MinReciprocalCondition) == 0) {
            std::copy(rhs, rhs + 3, candidates[count]);
            ++count;
        }
        float pa[3], pb[3];
        Position(a, pa);
        Position(b, pb);
        for (int k = 0; k < 3; ++k)
            candidates[count][k] = (pa[k] + pb[k]) * 0.5f;
        ++count;
        std::copy(pa, pa + 3, candidates[count++]);
        std::copy(pb, pb + 3, candidates[count++]);
    }
    CollectFoldOverPlanes(a, b, m_vFoldOverPlanes);
    for (int c = 0; c < count; ++c) {
        const float* v = candidates[c];
        // Strictly inside every plane: a candidate on one of them would
        // leave that triangle without area (or stood on its edge).
        bool passes = true;
        for (size_t k = 0; passes && k < m_vFoldOverPlanes.size(); k += 6)
            passes = m_MathCore.SignedDistancePointPlane(v, &m_vFoldOverPlanes[k], &m_vFoldOverPlanes[k + 3]) > 0.0f;
        if (passes) {
            std::copy(v, v + 3, position);
            return EvaluateQuadric(q, v);
        }
    }
    return -1.0f;
}

// Each round takes the cheapest queued edge, looks for a place for the merged vertex, collapses b
// into a and renews the costs around a. It ends when the heap holds no current entry.
void CORVASimplifyMesh::CollapseLoop()
{
    CORVAApp* app = App();
    // An edge has an entry for each direction, hence the half.
    const size_t n0 = m_Edges.GetNumEntries() / 2;
    long collapses = 0;
    CEdges::HeapEntry entry;
    while (m_Edges.PopCheapestEdge(entry) == 0) {
        const int a = entry.first, b = entry.second;
        float position[3];
        float f = FindCollapsePosition(a, b, position);
        if (f > m_fSquaredTolerance)
            f = -1.0f;
        if (f < 0.0f || m_Edges.CollapseEdge(a, b) != 0) {
            // The entry is already popped. A negative f retires the edge until a collapse nearby
            // changes its cost. If only CollapseEdge refused, a differing f is stored and queued
            // for one more try; an f equal to the stored cost queues nothing, so a refused edge
            // cannot loop forever.
            m_Edges.UpdateCost(a, b, f);
            continue;
        }
        // Position, border tag and summed quadric of a must all be in place before the ring's
        // costs are computed, since ComputeEdgeCost reads all three.
        CORVAPt& pa = m_WorkMesh.m_vPoints[static_cast<size_t>(a)];
        pa.x = position[0];
        pa.y = position[1];
        pa.z = position[2];
        if (m_WorkMesh.m_vPoints[static_cast<size_t>(b)].tag == StateBorder)
            pa.tag = StateBorder;
        float* qa = &m_vQuadrics[10 * static_cast<size_t>(a)];
        const float* qb = &m_vQuadrics[10 * static_cast<size_t>(b)];
        // With the sum, a keeps the planes of all vertices merged into it, so errors are measured
        // against the starting surface and not just the previous step.
        for (int k = 0; k < 10; ++k)
            qa[k] += qb[k];
        m_Edges.GetVertexRing(a, m_vRing);
        for (int32_t c : m_vRing) {
            float cost = ComputeEdgeCost(a, c);
            if (cost > m_fSquaredTolerance)
                cost = -1.0f;
            m_Edges.UpdateCost(a, c, cost);
        }
        if (n0 < static_cast<size_t>(SmallMeshEdges) || collapses % ProgressInterval == 0) {
            // Progress is the share of edges removed, in thousandths: with 3000 edges at the start
            // and 1500 left it reports 500. n0 is not zero here, because an edge has been popped.
            const float done = static_cast<float>(n0 - m_Edges.GetNumEntries() / 2);
            app->SetProgress(static_cast<int>(done * 1000.0f / static_cast<float>(n0)));
        }
        ++collapses;
    }
}

// ---- the command ---------------------------------------------------------------------------------------

void CORVASimplifyMesh::OnSimplifyMesh(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Simplify Mesh", "        Tolerance:", "mm            ",
                                                 DefaultTolerance};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float tolerance = request.value;
    const orvena::document::ObjectCommand command{.undoLabel = "Simplify Mesh",
                                                  .statusText = "Simplifying mesh...",
                                                  .resultStatus = "Simplified",
                                                  .keepOldData = request.keepOldData != 0,
                                                  .failureMessage = objects.size() == 1 ? "Error simplifying mesh"
                                                                                        : "Error simplifying mesh %d",
                                                  .stopwatchLabel = "Simplify",
                                                  .reportsUnhandledKinds = false,
                                                  .copiesDisplayMode = true};
    const auto isMesh = [](const CORVAObject& object) { return object.GetKind() == kindTriMesh; };
    // The one tolerance serves all objects. Simplify leaves its work data empty, so this
    // simplifier can go from one object to the next; a null result stands for an object that
    // failed.
    orvena::document::RunObjectCommand(*this, command, objects, isMesh,
                                       [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
                                           const auto* mesh = dynamic_cast<const CObjTriMesh*>(&source);
                                           auto result = std::make_unique<CObjTriMesh>();
                                           if (!mesh || Simplify(*mesh, tolerance, *result) != 0)
                                               return nullptr;
                                           return result;
                                       });
}
