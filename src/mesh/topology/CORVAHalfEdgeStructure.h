#pragma once
// Editable half-edge topology of a triangle mesh, for edge-collapse
// decimation, needle and cap removal, fold-over repair and Delaunay flips.
//
// Layout: triangle slot t owns half-edges 3t, 3t+1, 3t+2; with the mesh
// triangle's corners c0, c1, c2 they run c0->c1, c1->c2, c2->c0. A half-edge
// stores only its end vertex; next, previous and start vertex follow from its
// position in the vector. Edits never compact or reallocate: a removed
// triangle keeps its slot with null vertices ("dead"), a removed vertex keeps
// its record with a null outgoing pointer. Pointers to half-edges and vertex
// records therefore stay valid for the structure's lifetime, which lets the
// decimator keep half-edges in a CORVAPriorityQueue.
//
// Vertex records exist only for mesh points that a triangle uses, numbered in
// point order. Positions in millimetres, in the mesh's frame.
//
// Opposite links are mutual on a consistently oriented, edge-manifold mesh.
// Elsewhere (edges of three or more triangles, flipped neighbours) they are
// what the mesh's neighbour table gives; the build does not check them, and the
// vertex walks stop after 100 steps.
//
// Threads: BuildFromMesh runs OpenMP loops; everything else is for one thread
// at a time (the visit flags, the vertex states used as marks and the scratch
// vectors make every operation non-reentrant).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVABase.h"

class CObjTriMesh;
class CHalfEdgeVertex;

// Allocator of the structure's big vectors: a resize leaves new elements
// unwritten, so that the build's parallel loops, which write every field,
// make the first touch of the pages on all threads instead of a serial fill.
// Only for element types that are aggregates of scalars.
template <class T>
struct CORVAUnfilledAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = CORVAUnfilledAllocator<U>;
    };
    CORVAUnfilledAllocator() = default;
    template <class U>
    CORVAUnfilledAllocator(const CORVAUnfilledAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U*) noexcept
    {
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class CHalfEdge {
public:
    // End vertex; null once the half-edge's triangle was removed.
    CHalfEdgeVertex* vertex = nullptr;
    // Entry index while held in a CORVAPriorityQueue; the structure never
    // reads it. -2 in a newly built structure, -1 after removal from a queue.
    int32_t heapIndex = -2;
    // The half-edge along the same edge in the other direction; null on a border.
    CHalfEdge* opposite = nullptr;
};

class CHalfEdgeVertex {
public:
    // 5 interior, 4 border (as built; edits do not recompute it). Scratch mark
    // of CanCollapseEdge (restored) and the new point index after a write-back.
    int32_t state = 0;
    // One half-edge that starts here; null once the vertex is deleted. Live
    // whenever any live half-edge starts here.
    CHalfEdge* outgoing = nullptr;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t tag = 0;
    int32_t colour = 0xC0C0C0;   // 0x00RRGGBB, as the mesh point's
};

// Edits the half-edge structure's needle and cap passes leave out besides those the link test
// or the flip refuses. All off by default: every such edit is made.
struct CORVAHalfEdgePassRefusals {
    // Vertex records to leave as they are (held[record] != 0; null or
    // empty: none): no collapse of an edge that ends at one, no flip of an
    // edge whose two triangles use one. Sized GetNumVertices().
    const std::vector<char>* held = nullptr;
    // Needles: no collapse that turns one of the remaining triangles over.
    bool keepOrientation = false;
    // Needles: no collapse that leaves one of the remaining triangles
    // without area, with a smallest angle below this (radians) and below the
    // smallest it had, or facing the other way (0: none). A collapse keeps
    // one end where it is, and a neighbour whose far edge runs nearly
    // through that end turns into a sliver. Unlike keepOrientation, the way
    // a triangle faced is taken from its corners (from its fan's for one
    // thinner than this), not from its stored normal.
    float minAngle = 0.0f;
    // Caps: no flip that makes the two triangles meet at a sharper angle
    // than they did or that gives a triangle without area. Along a crease
    // (the seam where a bead meets the tray) the other diagonal runs
    // across it, and flips along a seam leave the surface crossing itself.
    bool keepShape = false;
};

class CORVAHalfEdgeStructure : public CORVABase {
public:
    static constexpr int32_t StateBorder = 4;
    static constexpr int32_t StateInterior = 5;
    // A vertex walk gives up (-1) when it would visit more half-edges than this.
    static constexpr int WalkLimit = 100;
    // Passes of RepairFoldOversRepeated.
    static constexpr int FoldOverPasses = 10;

    CORVAHalfEdgeStructure();
    ~CORVAHalfEdgeStructure() override;
    CORVAHalfEdgeStructure(const CORVAHalfEdgeStructure&) = delete;
    CORVAHalfEdgeStructure& operator=(const CORVAHalfEdgeStructure&) = delete;

    // ---- build and write-back (CORVAHalfEdgeStructure.cpp) -------------------

    // Starts from scratch; builds the mesh's neighbour table when missing.
    // A mesh with a corner outside its points gives an empty structure.
    void BuildFromMesh(CObjTriMesh& mesh);
    // The structure BuildFromMesh gives of the mesh made of some triangles of
    // `mesh` (in triangle order) and the points they use (in point order,
    // each point's tag its index in `mesh`), read from `mesh`'s current
    // adjacency instead of building that mesh and its own. `slots`: the
    // triangles, ascending; member[t] != 0 exactly for them, and slotOf[t]
    // their place in `slots` (read only where member[t] != 0). `points`:
    // every point they use, ascending, and pointOf[p] its place there (read
    // only for those). Every corner must be valid and the adjacency built.
    void BuildFromTriangles(const CObjTriMesh& mesh, const std::vector<int32_t>& slots, const uint8_t* member,
                            const int32_t* slotOf, const std::vector<int32_t>& points, const int32_t* pointOf);
    // Appends the live triangles (corners c1, c2, c0 of each slot, stored
    // normal, tag 0) and the vertices they use, numbered in order of first
    // use (zero normal, tag and colour of the record). Slots with a deleted or
    // repeated corner are left out. Afterwards each written vertex's state is
    // its point index and every other vertex's state is -1. The mesh's
    // adjacency, grid and cached edge lengths are dropped.
    void WriteToMesh(CObjTriMesh& mesh);
    // Older form: every vertex with an outgoing half-edge in record order,
    // then every slot whose first half-edge has a vertex. A slot naming a
    // vertex that was not written is left out.
    void WriteAllToMesh(CObjTriMesh& mesh);

    // ---- navigation and queries -----------------------------------------------

    CHalfEdge* NextHalfEdge(const CHalfEdge* h) const
    {
        const size_t i = Index(h);
        return const_cast<CHalfEdge*>(m_vHalfEdges.data()) + (i % 3 == 2 ? i - 2 : i + 1);
    }
    CHalfEdge* PrevHalfEdge(const CHalfEdge* h) const
    {
        const size_t i = Index(h);
        return const_cast<CHalfEdge*>(m_vHalfEdges.data()) + (i % 3 == 0 ? i + 2 : i - 1);
    }
    CHalfEdgeVertex* StartVertex(const CHalfEdge* h) const { return PrevHalfEdge(h)->vertex; }

    void GetEdgeVertices(const CHalfEdge* h, CHalfEdgeVertex*& start, CHalfEdgeVertex*& end) const;
    // Record indices; -1 for a missing vertex.
    void GetEdgeVertexIndices(const CHalfEdge* h, int& start, int& end) const;
    // How many of h's start and end vertex have the border state (0, 1, 2).
    int CountBorderEndVertices(const CHalfEdge* h) const;
    void GetVertexPosition(int vertex, float& x, float& y, float& z) const;
    void SetVertexPosition(int vertex, const float* point);

    // Appends the half-edges that start at v: turning one way from v's
    // outgoing half-edge, and at a border the other way from it as well.
    // 0; -1 for a deleted vertex or after more than WalkLimit half-edges in
    // either direction (then nothing is appended).
    int GetVertexHalfEdges(const CHalfEdgeVertex* v, std::vector<CHalfEdge*>& out) const;
    // The same walk appending only live half-edges; on passing the limit it
    // returns -1 and keeps what it appended.
    int GetVertexLiveHalfEdges(const CHalfEdgeVertex* v, std::vector<CHalfEdge*>& out) const;
    // v's one-ring (end vertices of the walk, plus the far end of an incoming
    // border edge); the walk's result.
    int GetVertexNeighbours(const CHalfEdgeVertex* v, std::vector<CHalfEdgeVertex*>& out) const;
    // For each half-edge e of the walk: e, e's opposite when it has one, and
    // e's previous half-edge when that is a border half-edge. Nothing when
    // the walk fails; the walk's result.
    int GetVertexEdgeRing(const CHalfEdgeVertex* v, std::vector<CHalfEdge*>& out) const;
    // Half-edges leaving either end of h, without h and its opposite; the sum
    // of the two walks' results.
    int GetEdgeNeighbourHalfEdges(const CHalfEdge* h, std::vector<CHalfEdge*>& out) const;
    int GetEdgeNeighbourLiveHalfEdges(const CHalfEdge* h, std::vector<CHalfEdge*>& out) const;
    // The half-edge from vertex a to vertex b (record indices), or null.
    CHalfEdge* FindHalfEdge(int a, int b);
    // The slot's stored normal from its current corners (zero when degenerate).
    void UpdateTriangleNormal(const CHalfEdge* h);

    // ---- edits, checks and repairs (CORVAHalfEdgeStructure_Edits.cpp) --------
    // Notation: h runs A->B in slot (A, B, C); its opposite o runs B->A in
    // slot (B, A, D).

    // Link test: 0 when collapsing h keeps the mesh manifold, -1 when A and B
    // share more than two neighbours (more than one with borderEdge != 0).
    // Also -1 when a walk around A or B fails, when A, B, C or D is a
    // singular vertex (its triangles form more than one fan), and where the collapse
    // would pinch the border: both ends on a border and either h interior or
    // more than one common neighbour.
    int CanCollapseEdge(CHalfEdge* h, int borderEdge);
    // The same test, appending to neighbours what GetEdgeNeighbourLiveHalfEdges
    // gives for h (from the walks the test makes anyway) as far as the test
    // got; complete when it returns 0.
    int CanCollapseEdge(CHalfEdge* h, int borderEdge, std::vector<CHalfEdge*>* neighbours);
    // Normal test for moving A and B to newPos: appends three floats per
    // listed half-edge (new normal of (newPos, end, end of next)); -1 with
    // normals emptied when a surviving triangle would turn over. The list is
    // emptied in both cases.
    int CheckCollapseNormals(const CHalfEdgeVertex* A, const CHalfEdgeVertex* B, const float* newPos,
                             std::vector<CHalfEdge*>& list, std::vector<float>& normals);
    // Whether moving A and B to newPos (their collapse) leaves every listed
    // half-edge's surviving triangle (newPos, end, end of next) with area,
    // with a smallest angle of at least minAngle radians or not below the
    // one it has, and facing the way it faced (a triangle whose smallest
    // angle is below minAngle, too thin to face a way, the way the listed
    // fan faces).
    bool CollapseKeepsShape(const CHalfEdgeVertex* A, const CHalfEdgeVertex* B, const float* newPos,
                            const std::vector<CHalfEdge*>& list, float minAngle) const;
    // Collapses h, keeping A (or B when B is a border vertex) at its position.
    // In: list of half-edges whose slots take the matching normals (three
    // floats each). Out: the killed half-edges followed by the ring of the
    // kept vertex (the tetrahedron case appends its eleven killed half-edges
    // to the list as given). No precondition is checked.
    void CollapseEdge(CHalfEdge* h, std::vector<CHalfEdge*>& list, const std::vector<float>& normals);
    // Collapses a border half-edge h: A stays, B goes. Lists as CollapseEdge.
    void CollapseBorderEdge(CHalfEdge* h, std::vector<CHalfEdge*>& list, const std::vector<float>& normals);
    // Points each listed vertex whose outgoing half-edge is dead at a live
    // one starting there, when one can be reached.
    void RepairOutgoingHalfEdges(const std::vector<CHalfEdgeVertex*>& vertices);
    // True when h's slot, o's slot and the slots across next(h) and prev(h)
    // close a tetrahedron around a fourth vertex D.
    bool IsTetrahedronEdge(const CHalfEdge* h) const;
    // Turns the edge of h into the other diagonal C-D of its two triangles,
    // in place (h becomes C->D, o D->C). -1, changing nothing, for a dead or
    // border h, C = D, a failing walk, a singular C or D (whose walk cannot
    // see all its edges), or an existing edge C-D. Normals stay.
    int FlipEdge(CHalfEdge* h);
    using PassRefusals = CORVAHalfEdgePassRefusals;
    // Collapses every edge shorter than ratio times another edge of its
    // triangle that passes the link test (and the refusals asked for); the
    // number of collapses. With keepOrientation the triangles that stay take
    // their new normals.
    int CollapseNeedles(float ratio, const PassRefusals& refusals = {});
    // Flips the edge c0-c1 of every slot whose angle at c2 is at least
    // limitRad (where the refusals asked for allow); the number of flips.
    int SwapCaps(float limitRad, const PassRefusals& refusals = {});
    // One pass over the slots whose normal makes at least angleRad with all
    // three neighbours' normals: flips the edge opposite the largest angle
    // that can be flipped. Logs the counts; returns the number of flips.
    int RepairFoldOvers(float angleRad);
    // Up to FoldOverPasses passes, until one makes no flip; the total.
    int RepairFoldOversRepeated(float angleRad);
    // Orders three half-edges of one slot by the angle of the corner opposite
    // them, largest first (equal angles keep the input order); returns the
    // angle at the end vertex of in[1].
    float OrderEdgesByOppositeAngle(CHalfEdge* const in[3], CHalfEdge* out[3]) const;

    // ---- access ------------------------------------------------------------------

    int GetNumHalfEdges() const { return static_cast<int>(m_vHalfEdges.size()); }
    int GetNumSlots() const { return static_cast<int>(m_vHalfEdges.size() / 3); }
    int GetNumVertices() const { return static_cast<int>(m_vVertices.size()); }
    CHalfEdge* GetHalfEdge(int i) { return &m_vHalfEdges[i]; }
    const CHalfEdge* GetHalfEdge(int i) const { return &m_vHalfEdges[i]; }
    CHalfEdgeVertex* GetVertex(int i) { return &m_vVertices[i]; }
    const CHalfEdgeVertex* GetVertex(int i) const { return &m_vVertices[i]; }
    int GetHalfEdgeIndex(const CHalfEdge* h) const { return static_cast<int>(h - m_vHalfEdges.data()); }
    int GetVertexIndex(const CHalfEdgeVertex* v) const { return static_cast<int>(v - m_vVertices.data()); }
    // Three floats of slot t.
    const float* GetTriangleNormal(int slot) const { return &m_vNormals[3 * static_cast<size_t>(slot)]; }
    // Replaces the stored normal of slot t by three floats.
    void SetTriangleNormal(int slot, const float* normal)
    {
        float* stored = &m_vNormals[3 * static_cast<size_t>(slot)];
        stored[0] = normal[0];
        stored[1] = normal[1];
        stored[2] = normal[2];
    }
    int GetLiveTriangleCount() const { return m_nLiveTriangles; }

    // Diagnostic: true when the links are consistent: slots wholly live or
    // dead, live count matching, every live half-edge's opposite live and
    // pointing back along the same edge, border half-edges between border
    // vertices, outgoing pointers starting at their vertex (dead only where
    // no live half-edge starts there), no live half-edge at a deleted vertex,
    // walks succeeding, visit flags clear. The first problem goes to why.
    bool CheckConsistency(std::string* why = nullptr) const;

private:
    // WriteToMesh on `threads` threads; false (the mesh as it was) when its
    // tables could not be made.
    bool WriteToMeshParallel(CObjTriMesh& mesh, int threads);
    // Empties the structure and sizes it for `slots` slots and `vertices`
    // vertex records, leaving them unwritten.
    void Allocate(int64_t slots, int64_t vertices);
    size_t Index(const CHalfEdge* h) const { return static_cast<size_t>(h - m_vHalfEdges.data()); }
    CHalfEdge* SlotHalfEdge(size_t slot, int k) { return &m_vHalfEdges[3 * slot + k]; }
    // The vertex walk of GetVertexHalfEdges with a choice of step limit, of
    // appending dead half-edges and of dropping the entries on failure.
    int WalkVertex(const CHalfEdgeVertex* v, std::vector<CHalfEdge*>& out, size_t limit, bool liveOnly,
                   bool dropOnFailure) const;
    // Appends v's one-ring as the link test reads it; -1 when the walk fails.
    // onBorder tells whether the walk met a half-edge without opposite.
    // With halfEdges, also appends the live walked half-edges other than h
    // and its opposite.
    int AppendLinkNeighbours(const CHalfEdgeVertex* v, std::vector<CHalfEdgeVertex*>& out, bool& onBorder,
                             const CHalfEdge* h = nullptr, std::vector<CHalfEdge*>* halfEdges = nullptr);
    // Marks the vertices whose live half-edges are not all reached by the
    // walk from their outgoing one (several fans: a bow-tie); computed on
    // first need after a build. Guarded edits never create such vertices.
    void EnsureSingularMarks();
    bool IsSingular(const CHalfEdgeVertex* v);
    // Step 1 of both collapses: listed slots take the listed normals.
    void StoreListedNormals(const std::vector<CHalfEdge*>& list, const std::vector<float>& normals);
    // Step 2 of both collapses: every half-edge ending at `removed` ends at
    // `kept` (except `skip`, which is about to die).
    void RedirectIncoming(CHalfEdgeVertex* removed, CHalfEdgeVertex* kept, const CHalfEdge* skip);
    void CollapseTetrahedron(CHalfEdge* h, CHalfEdgeVertex* kept, CHalfEdgeVertex* removed,
                             std::vector<CHalfEdge*>& list);
    static void LinkOpposites(CHalfEdge* a, CHalfEdge* b);
    // When v's outgoing half-edge is still dead, the first live candidate
    // (each one starting at v) takes its place.
    static void KeepLiveOutgoing(CHalfEdgeVertex* v, std::initializer_list<CHalfEdge*> candidates);
    // 1 when a half-edge from `from` ends at `to`, 0 when none, -1 when the
    // walk around `from` fails.
    int HasHalfEdgeTo(const CHalfEdgeVertex* from, const CHalfEdgeVertex* to);

    std::vector<CHalfEdge, CORVAUnfilledAllocator<CHalfEdge>> m_vHalfEdges;
    std::vector<CHalfEdgeVertex, CORVAUnfilledAllocator<CHalfEdgeVertex>> m_vVertices;
    std::vector<float, CORVAUnfilledAllocator<float>> m_vNormals;
    int32_t m_nLiveTriangles = 0;
    std::vector<CHalfEdge*> m_vScratch;
    // One bit per half-edge, all clear between calls.
    std::vector<bool> m_vVisited;
    // Further scratch of the edits (kept to avoid per-call allocation).
    std::vector<CHalfEdge*> m_vWalk;
    std::vector<CHalfEdgeVertex*> m_vLink;
    std::vector<int32_t> m_vSavedStates;
    std::vector<CHalfEdgeVertex*> m_vTouched;
    std::vector<uint8_t> m_vSingular;
    bool m_bSingularKnown = false;
};
