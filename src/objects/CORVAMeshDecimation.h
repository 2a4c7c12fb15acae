#pragma once
// Tolerance-driven decimation by vertex removal. A vertex goes when its
// neighbourhood is flat within the tolerance; its hole is filled with a fan of
// new triangles from one ring vertex. Every removed vertex is remembered by the
// triangle that now covers it (its tracked points), so the tolerance holds for
// every vertex removed so far, not only for the last one.
//
// The vertices are cut into Slabs slabs along the longest axis of the
// bounding box; a vertex whose triangles all lie in its own slab is reduced
// with its slab, the vertices on the seams between slabs afterwards (the
// seams of alternate slab boundaries side by side), and the whole is repeated
// a few times. The slabs decide which vertices go, so their number is fixed:
// the threads only decide how many slabs run at once, and every thread count
// gives the same mesh.
//
// Created on the caller's stack for one call; holds only scratch data.
// Lengths in millimetres.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

class CORVAObject;
class CObjTriMesh;

class CORVAMeshDecimation : public CORVABase {
public:
    static constexpr int Success = 0;
    static constexpr int Failed = -1;
    static constexpr int Cancelled = -2;
    // Slabs of every pass, whatever the thread count: what a 16-core machine
    // gave when the slabs followed the threads, so that the meshes reduced
    // then stay as they were.
    static constexpr int Slabs = 16;
    // A new edge whose two triangles' unit normals have a dot below this is
    // a fold: the removal that would make it is refused.
    static constexpr double FoldCos = -0.8;

    // Results of ClassifyVertex.
    enum VertexClass {
        ClassNone = -1,      // no triangles: kept
        ClassSimple = 0,     // closed fan, at most one feature edge
        ClassEdge = 1,       // closed fan, exactly two feature edges
        ClassCorner = 2,     // closed fan, three or more feature edges: kept
        ClassComplex = 3,    // the walk around the vertex misses or repeats: kept
        ClassBoundary = 4,   // open fan, one neighbour more than triangles
    };

    // Uses one thread per processor (or the mesh-loop override of
    // objects/MeshObjectUtils.h while one is set).
    CORVAMeshDecimation();
    ~CORVAMeshDecimation() override;
    CORVAMeshDecimation(const CORVAMeshDecimation&) = delete;
    CORVAMeshDecimation& operator=(const CORVAMeshDecimation&) = delete;

    // The output receives a copy of the source reduced so that every removed
    // vertex lies within toleranceMm of the result. flag: non-zero keeps the
    // boundary vertices (fixed boundary); 0 lets straight boundary runs thin
    // out. passLimit: at most this many passes (0 or less: 3). maxEdgeLengthMm:
    // no new triangle gets a longer edge (0 or less: no limit). options: the
    // luminance tolerance, the largest luminance difference between a removed
    // vertex and its neighbours (0 means 255, no limit).
    //
    // The source is not changed and may be the output itself. The output is
    // replaced only on success (adjacency, grid and crease normals dropped,
    // vertex normals recomputed, attributes as by assignment); on -1 (error,
    // also for a negative tolerance or corner indices outside the points) and
    // -2 (cancelled) it is left exactly as it was.
    //
    // keep: empty, or one entry per source point; a point whose entry is
    // non-zero is never removed (-1 for a mask of another size). An empty
    // mask reduces exactly as without it.
    int Decimate(const CObjTriMesh& source, float toleranceMm, int flag, int passLimit, float maxEdgeLengthMm,
                 uint8_t options, CObjTriMesh& output, const std::vector<uint8_t>& keep = {});

    // "Reduce Mesh" on the selection: asks for the tolerance (preset 0.1 x
    // the first selected mesh's average edge length), the fixed boundary
    // (off) and the longest side (-1), then in one undo step replaces every
    // selected mesh by its Decimate result (CommandPasses passes, no
    // luminance limit), status "Decimated". A failed mesh stays and shows
    // "Reducing <name> failed!"; one left by Escape stays silently; other
    // kinds of object are passed over. Cancel changes nothing. Defined with
    // the mesh commands (mesh/resolution/CReduceSTLFunc_Commands.cpp), as it
    // needs their dialog.
    void OnReduceMesh(const std::vector<CORVAObject*>& objects);
    static constexpr int CommandPasses = 3;
    // Fills the ring (vertex indices of the working mesh in ring order, at
    // least 3) of `vertex` with the triangulation whose smallest interior
    // angle is largest, as seen along the unit planeNormal through
    // planePoint: rings of 4 and 5 corners are searched exhaustively, larger
    // ones clipped greedily by their best ear down to five. Every triangle
    // must keep the tracked points (the vertex and the points its triangles
    // stand for) within the tolerance, no new edge may already be carried by
    // two triangles outside the ring, and no side may exceed the edge limit.
    // The result is taken when its smallest angle (radians) is above
    // currentAngle or at least the angle floor (m_fMinAngleFloor); then its
    // corners, three per triangle, are appended to output and true is
    // returned; on false nothing changed. Reads the working mesh and its
    // vertex rings (SetWorkingMeshForTests outside a reduction).
    bool RetriangulateRingOptimal(int32_t vertex, const std::vector<int32_t>& ring, std::vector<int32_t>& output,
                                  const float* planePoint, const float* planeNormal, float currentAngle,
                                  const std::vector<CORVAPt*>& tracked);
    // Smallest interior angle of a triangle in radians (0 for a zero side).
    static float SmallestAngle(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c);
    // The interior error of the candidate triangle a, b, c (vertex indices
    // of the working mesh) in a ring retriangulation, uncached: the largest
    // distance from the triangle's own plane of the tracked points whose
    // feet on the ring plane (through planePoint, unit planeNormal) fall in
    // the projected triangle; 0 when none does, -1 for a corner outside the
    // mesh.
    float ComputeTriangleError(int32_t a, int32_t b, int32_t c, const float* planePoint, const float* planeNormal,
                               const std::vector<CORVAPt*>& tracked) const;
    // Index of the triangle of `fan` (three vertex indices of the working
    // mesh per triangle) nearest to P by squared distance, the first of
    // equal distances, with that squared distance in distance2 (index 0 and
    // the largest float for a fan without triangles).
    int32_t FindNearestTriangle(const float* P, const std::vector<int32_t>& fan, float& distance2) const;
    // True when every point of `tracked` lies within the tolerance of its
    // nearest triangle of `fan` (squared compare); `nearest` then holds, per
    // tracked point, that triangle's index. A fan without triangles keeps no
    // tracked point.
    bool TrackedPointsWithinTolerance(const std::vector<CORVAPt*>& tracked, const std::vector<int32_t>& fan,
                                      std::vector<int32_t>& nearest) const;
    // True when a triangle of ring vertex ring[apex] already has one of the
    // ring vertices ring[apex + 2] .. ring[apex + n - 2] (n ring vertices,
    // positions modulo n) as a corner: a fan from that apex would repeat an
    // edge. Rings of the working mesh; false for an apex outside the ring
    // or a vertex outside the mesh.
    bool HasRingDiagonal(const std::vector<int32_t>& ring, int apex) const;
    // For tests: makes `mesh` the working mesh with its vertex rings, the
    // tolerance and the edge limit (0 or less: none) of a reduction.
    void SetWorkingMeshForTests(CObjTriMesh& mesh, float toleranceMm, float maxEdgeLengthMm);
    // Luminance of a point colour 0x00RRGGBB: min(255, 0.2126 R + 0.7152 G +
    // 0.0722 B), truncated.
    static int PointLuminance(const CORVAPt& point);

    // For fault-injection tests only: called on the reducing thread before
    // each vertex of a slab (part number, position in the part); whatever it
    // throws ends the reduction as a fault in that slab would. An empty
    // function removes it. Read once at the start of each Decimate.
    using SlabFault = std::function<void(int part, int position)>;
    static void SetSlabFaultForTests(SlabFault fault);
    // For tests only: the size, in starting edge lengths, up to which a
    // group's own triangles are found through its vertex rings rather than
    // kept in its guard grid (0: all in the grid; negative: the default).
    // The result does not depend on it. Read once at the start of each
    // Decimate.
    static void SetRingLimitForTests(double edges);
    // For tests only: called as each phase of the guard against other
    // sheets starts, with the number of live triangle records whose kept
    // axis range or box side differs from the one their corners give now,
    // and the number of live records (a reduction without a vertex near
    // another sheet keeps no ranges and never calls it). An empty function
    // removes it. Read once at the start of each Decimate.
    using RangeAudit = std::function<void(int64_t stale, int64_t live)>;
    static void SetRangeAuditForTests(RangeAudit audit);

    // Threads that reduce slabs at once (0 or less: 1); the result does not
    // depend on it.
    int m_nThreads;
    // The share of the progress bar the reduction fills (fractions 0..1), for
    // callers that run it inside a larger operation; m_bShowProgress false
    // keeps the bar as it is. Only OpenMP thread 0 moves the bar.
    float m_fProgressStart = 0.0f;
    float m_fProgressEnd = 1.0f;
    bool m_bShowProgress = true;

private:
    struct Scratch;

    // Which slabs run at once: every slab alone, the seams of alternate slab
    // boundaries side by side (slabs 2g + parity and 2g + parity + 1 as
    // group g), or everything on one thread.
    enum class Phase { Slabs, SeamPairs, Rest };
    // A triangle record in a guard cell, with its bounding box and the
    // record's version when it was entered (a record reused or deleted since
    // has another).
    struct GuardEntry {
        int32_t record;
        uint32_t version;
        float lo[3], hi[3];
        // The first cell of the box.
        int16_t cell[3];
    };
    // The cell grid of the triangles one group may meet, the cells of the
    // group's window on the split axis only: the triangles at the start of
    // the phase packed cell by cell, those the phase makes in a linked list
    // per cell.
    struct GuardGrid {
        // The group's lattice over the mesh's bounding box, rebuilt at the
        // mean size of the group's triangles whenever the phase has added as
        // many entries as it started with.
        float cell = 1.0f;
        int dims[3] = {1, 1, 1};
        // The records it may hold: the group's own and the shared ones that
        // reach its window, those deleted dropped at each rebuild.
        std::vector<int32_t> candidates;
        // The records at the start of the phase that the candidates are
        // taken from (in record order): the shared ones whose range on the
        // split axis meets the window and the group's own ones there larger
        // than ownLimit.
        std::vector<int32_t> pool;
        // Filled at the group's first crossing test of the phase.
        bool built = false;
        // Cells on the split axis, first to last.
        int first = 0, last = -1;
        // A fan must keep its coordinates on the split axis strictly between
        // below and above (the ranges of the other groups) and within the
        // window lo..hi (what the grid holds).
        float below = 0.0f, above = 0.0f, lo = 0.0f, hi = -1.0f;
        std::vector<uint32_t> start;
        std::vector<GuardEntry> entries;
        std::vector<int32_t> head;
        std::vector<int32_t> next;
        std::vector<GuardEntry> added;
        // The grid holds the shared triangles (no removal of the phase
        // changes them) and the group's own triangles larger than ownLimit
        // on some axis; the group's other triangles, none larger than
        // ownExtent (at most ownLimit), are found through the rings of its
        // vertices near a fan (only the group's thread changes those). Set
        // with the phase for a window that is not empty; ownExtent covers
        // the small own records in the window at the start of the phase and
        // every one its removals have made since, and the large ones these
        // made are candidates.
        bool ownByRings = false;
        float ownLimit = 0.0f;
        float ownExtent = 0.0f;

        // Empty, as made, with the lists' storage kept for the next phase's
        // grid (its pages already touched).
        void Reset()
        {
            cell = 1.0f;
            dims[0] = dims[1] = dims[2] = 1;
            candidates.clear();
            pool.clear();
            built = false;
            first = 0;
            last = -1;
            below = above = lo = 0.0f;
            hi = -1.0f;
            start.clear();
            entries.clear();
            head.clear();
            next.clear();
            added.clear();
            ownByRings = false;
            ownLimit = ownExtent = 0.0f;
        }
    };
    // The vertices packed cell by cell on one lattice over the mesh's box
    // (they never move): the vertices near a fan, whose rings hold the
    // triangles that may meet it.
    struct VertexLattice {
        float cell = 1.0f;
        int dims[3] = {1, 1, 1};
        std::vector<uint32_t> start;
        std::vector<int32_t> vertices;
        // Beside each entry its vertex's coordinates and its slab in the
        // current split (Gone once the vertex has no triangles: removed
        // vertices are marked as they go), so that a search reads them in
        // order rather than from the vertex arrays.
        std::vector<float> xyz;
        std::vector<uint8_t> slab;
        // Per vertex: its entry and its cell.
        std::vector<int32_t> entryOf;
        std::vector<uint32_t> cellOf;
        // Per cell: the largest extent of the triangles the reduction has
        // had with their first corner in the cell, each counted at most as
        // the rings' size limit (a larger one as the limit). Only rises,
        // from any slab's thread; a search through the rings widens each
        // cell's query by no more than it.
        std::vector<float> reach;
        float reachLimit = 0.0f;
        static constexpr uint8_t Gone = 255;
    };

    // Blocks for the lists that outgrow their place, taken one after the
    // other from a few large chunks, which go all at once with the arena. A
    // list that grows again leaves its old block behind, so the arena holds
    // at most twice what the lists hold. One arena serves one thread at a
    // time.
    class ListArena {
    public:
        ListArena() = default;
        ListArena(const ListArena&) = delete;
        ListArena& operator=(const ListArena&) = delete;
        ~ListArena();
        void* Take(size_t bytes);

    private:
        std::vector<void*> m_chunks;
        char* m_next = nullptr;
        size_t m_left = 0;
        size_t m_chunkBytes = 16384;
    };
    // A block of `bytes` from the arena the calling thread grows its lists
    // into (ArenaScope in the source); throws when it has none.
    static void* ListBlock(size_t bytes);

    // A list of pointers that holds its first N entries in place and only
    // larger lists in a block of the thread's list arena: most vertex rings
    // and tracked lists never need one, and no list ever frees one, so
    // building and dropping a million of them stays cheap. Its destructor is
    // trivial, so that dropping a vector of them costs nothing; the blocks go
    // with the arenas (ReleaseLists).
    template <class T, unsigned N>
    class InlineList {
    public:
        InlineList() = default;
        InlineList(const InlineList&) = delete;
        InlineList& operator=(const InlineList&) = delete;
        InlineList(InlineList&& other) noexcept { Take(other); }
        InlineList& operator=(InlineList&& other) noexcept
        {
            if (this != &other) {
                Release();
                Take(other);
            }
            return *this;
        }

        T* begin() { return Data(); }
        T* end() { return Data() + m_size; }
        const T* begin() const { return Data(); }
        const T* end() const { return Data() + m_size; }
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        T& operator[](size_t i) { return Data()[i]; }
        T& back() { return Data()[m_size - 1]; }
        void push_back(T value)
        {
            if (m_size == m_capacity)
                Grow(2 * m_capacity);
            Data()[m_size++] = value;
        }
        void pop_back() { --m_size; }
        void clear() { m_size = 0; }
        void reserve(size_t n)
        {
            if (n > m_capacity)
                Grow(static_cast<uint32_t>(n));
        }
        void Release()
        {
            m_heap = nullptr;
            m_size = 0;
            m_capacity = N;
        }

    private:
        T* Data() { return m_heap ? m_heap : m_inline; }
        const T* Data() const { return m_heap ? m_heap : m_inline; }
        void Grow(uint32_t capacity)
        {
            T* heap = static_cast<T*>(ListBlock(sizeof(T) * capacity));
            std::memcpy(heap, Data(), sizeof(T) * m_size);
            m_heap = heap;
            m_capacity = capacity;
        }
        void Take(InlineList& other)
        {
            m_heap = other.m_heap;
            m_size = other.m_size;
            m_capacity = other.m_capacity;
            if (!m_heap)
                std::memcpy(m_inline, other.m_inline, sizeof(T) * m_size);
            other.m_heap = nullptr;
            other.m_size = 0;
            other.m_capacity = N;
        }

        T* m_heap = nullptr;
        uint32_t m_size = 0;
        uint32_t m_capacity = N;
        T m_inline[N];
    };
    using VertexRing = InlineList<CORVAMeshTri*, 7>;
    using TrackedList = InlineList<CORVAPt*, 2>;

    // A fixed number of empty lists in one block, set up by several threads
    // so that the first writes to its pages are shared out too. Like the
    // lists it holds, it is dropped without destructors: the owner releases
    // every list first.
    template <class L>
    class ListArray {
    public:
        ListArray() = default;
        ListArray(const ListArray&) = delete;
        ListArray& operator=(const ListArray&) = delete;
        ~ListArray() { Reset(); }

        void Assign(size_t n, int threads)
        {
            Reset();
            if (n == 0)
                return;
            L* data = static_cast<L*>(std::malloc(sizeof(L) * n));
            if (!data)
                throw std::bad_alloc();
            const auto count = static_cast<int64_t>(n);
#pragma omp parallel for schedule(static) num_threads(threads)
            for (int64_t i = 0; i < count; ++i)
                new (data + i) L();
            m_data = data;
            m_size = n;
        }
        void Reset()
        {
            std::free(m_data);
            m_data = nullptr;
            m_size = 0;
        }
        size_t size() const { return m_size; }
        L& operator[](size_t i) { return m_data[i]; }
        const L& operator[](size_t i) const { return m_data[i]; }

    private:
        L* m_data = nullptr;
        size_t m_size = 0;
    };

    // The ring retriangulation (CORVAMeshDecimation_Ring.cpp).
    struct RingSearch;
    void WeighRingEdges(RingSearch& s) const;
    float TriangulateRing(RingSearch& s, const int32_t* P, int n, int32_t* out) const;
    float RingTriangleError(RingSearch& s, int32_t a, int32_t b, int32_t c) const;
    double InteriorError(const RingSearch& s, int32_t a, int32_t b, int32_t c) const;
    bool IsRingDiagonal(const RingSearch& s, const int32_t* P, int n, int i, int j) const;
    bool CheckRingEdges(const RingSearch& s, const std::vector<int32_t>& triangles) const;
    // The triangles around u that have w as a corner and not `avoided`.
    int CountTrianglesAvoiding(int32_t u, int32_t w, int32_t avoided) const;

    int Reduce(int passLimit);
    void BuildVertexRings();
    void SortAlongAxis(int axis);
    void SplitIntoParts(int axis, int parts);
    int ReduceParts(int first, int last);
    int ReduceSeam(int parts);
    void ReduceVertices(int part, int group, const int32_t* positions, size_t count, int pair,
                        std::vector<int32_t>* deferred, int& status);
    // Groups the live triangles for the phase and fills each group's grid.
    // windows: per group two coordinates, the range on the split axis of the
    // rings of the vertices it will try (null: the group's slabs).
    void BuildGuard(Phase phase, int parity, const std::vector<float>* windows);
    void AddToGuard(GuardGrid& grid, int32_t record);
    void RebuildGuard(GuardGrid& grid);
    // The record's entry; `last`, when given, gets the box's last cells.
    GuardEntry EntryOf(const GuardGrid& grid, int32_t record, int* last = nullptr) const;
    void RingWindow(const std::vector<int32_t>& list, const std::vector<int32_t>& positions, float* window) const;
    // The fan in s keeps the surface free of folds and crossings.
    bool FanKeepsSurface(int32_t v, Scratch& s);
    // Marks the vertices that have a vertex facing the other way within
    // radius: where another sheet of the surface comes near.
    void MarkNearSheets(float radius);
    void EnsureGuard(GuardGrid& grid);
    void BuildVertexLattice();
    // An own triangle of the given extent (TriangleExtent) no larger than
    // the grid's ownLimit is left to the rings (true, ownExtent raised to
    // it); a larger one belongs in the grid (false).
    static bool NoteOwnTriangle(GuardGrid& grid, float extent);
    // The largest side of the triangle's bounding box.
    float TriangleExtent(const CORVAMeshTri& tri) const;
    // ownLimit in starting edge lengths: larger triangles are few, and the
    // rings near a fan are searched that far around it. With the removed
    // vertices passed over in the lattice, 5 took the jaws' one-thread time
    // to 0.89-0.96 of 3, 8 to 1.06-1.09 of 5.
    static constexpr double OwnRingLimit = 5.0;
    double m_dOwnRingLimit = OwnRingLimit;
    // Raises the reach of the cell of the triangle's first corner to the
    // triangle's extent (TriangleExtent).
    void RaiseReach(const CORVAMeshTri& tri, float extent);
    // The lattice cell of coordinate x on axis k, clamped to the lattice,
    // and a cell's index.
    int LatticeCoordinate(float x, int k) const;
    size_t LatticeIndex(int cx, int cy, int cz) const;
    // The live triangles of the grid's group but v's own whose box meets
    // lo..hi, found from their corners within it widened by ownExtent, with
    // their boxes.
    struct OwnTriangle {
        const CORVAMeshTri* tri;
        float lo[3], hi[3];
    };
    void CollectOwnTriangles(const GuardGrid& grid, int32_t v, const float* lo, const float* hi,
                             std::vector<OwnTriangle>& out) const;
    void CellRange(const GuardGrid& grid, const float* lo, const float* hi, int* from, int* to) const;
    bool WithinSlabPair(int32_t v, int pair) const;
    void ThrowOnStatus(int status) const;
    // Drops every ring and tracked list with the arenas of their blocks, then
    // the vectors and the parts.
    void ReleaseLists();
    // The arena of each slab group (the reducing thread's) and of each
    // thread of the ring build: at least Slabs of them.
    std::vector<std::unique_ptr<ListArena>> m_vArenas;
    void EnsureArenas(size_t count);
    void ReduceVertex(int32_t v, Scratch& s);
    int ClassifyVertex(int32_t v, Scratch& s);
    bool TestSimpleVertex(int32_t v, Scratch& s);
    bool TestEdgeVertex(int32_t v, Scratch& s);
    bool TestBoundaryVertex(int32_t v, Scratch& s);
    bool FillSimpleRing(int32_t v, Scratch& s);
    bool FillEdgeRing(int32_t v, Scratch& s);
    bool FillBoundaryRing(int32_t v, Scratch& s);
    // Angles enter as cosines (the ring's smallest angle as its cosine;
    // null for a closed ring: found here from the walk's triangles).
    bool ChooseFan(int32_t v, Scratch& s, const float* smallestAngleCos);
    bool CommitRemoval(int32_t v, Scratch& s);
    void ReuseTriangle(CORVAMeshTri* tri, int32_t a, int32_t b, int32_t c);
    void DetachTriangle(CORVAMeshTri* tri, int32_t vertex);
    void DetachDistinctTriangle(CORVAMeshTri* tri, int32_t vertex);
    bool CheckEdgeLengths(const Scratch& s) const;
    void CollectTrackedPoints(int32_t v, Scratch& s) const;
    // Cosine of the smallest interior angle of the vertex's triangles.
    float SmallestRingAngle(int32_t v) const;
    void CompactWorkingMesh();
    void ReportProgress(float fraction) const;
    // The team of a loop that pays on `wanted` threads: one thread, or all
    // m_nThreads. The OpenMP runtime ends the pooled threads a smaller team
    // leaves out and starts them anew for the next larger team (about a
    // hundred thread starts in a reduction of a 300 k jaw whose loops took
    // the threads their sizes pay for), so every team of a reduction has
    // the same size, and a loop that pays on fewer leaves the rest idle.
    int Team(int wanted) const { return wanted <= 1 ? 1 : std::max(1, m_nThreads); }

    // Largest angle that a fan may fall below when the ring already has a
    // smaller one (radians, about 10 degrees).
    float m_fMinAngleFloor = 0.175f;
    // Its cosine, which every fan choice compares with.
    float m_fMinAngleFloorCos = std::cos(0.175f);
    float m_fTolerance = 0.0f;
    // The scratch copy being reduced.
    CObjTriMesh* m_pMesh = nullptr;
    // Squared; 0 or less = no limit.
    float m_fMaxEdgeLength2 = 0.0f;
    bool m_bFixedBoundary = true;
    uint8_t m_nLuminanceTolerance = 255;
    // The caller's keep mask (null or empty: every vertex may go).
    const std::vector<uint8_t>* m_pKeep = nullptr;
    // Per vertex: the triangle records that use it.
    ListArray<VertexRing> m_vVertexRings;
    // Per triangle record: the removed vertices it now stands for.
    ListArray<TrackedList> m_vTrackedPoints;
    // P slab lists and the seam list (entry P), vertex indices.
    std::vector<std::vector<int32_t>> m_vParts;
    // Every vertex in the order of its coordinate on the split axis, ties by
    // index; fixed for the whole call because vertices never move.
    std::vector<int32_t> m_vAxisOrder;
    // Per vertex: its slab in the current split (vertices with triangles).
    std::vector<uint8_t> m_vSlabOf;
    // Per slab of the current split: the smallest and largest coordinate of
    // its vertices on the split axis (lo > hi for an empty slab).
    std::vector<float> m_vSlabLo, m_vSlabHi;
    int m_nAxis = 2;
    // The surface guard of the current phase: per triangle record its group
    // (GuardShared: no group changes it), and a grid per group on one cell
    // lattice over the mesh's bounding box.
    static constexpr uint8_t GuardShared = 255;
    std::vector<uint8_t> m_vTriangleGroup;
    // Per slab: its group in the current phase (-1: none).
    int m_nSlabGroup[Slabs] = {};
    // Per vertex: 1 where another sheet of the input surface comes near
    // (MarkNearSheets); only fans over such vertices are tested for
    // crossings.
    std::vector<uint8_t> m_vNearSheet;
    bool m_bNearSheets = false;
    // Per triangle record: raised whenever the record is reused or deleted.
    std::vector<uint32_t> m_vRecordVersion;
    // The grids of the current phase's groups first; the reduction keeps
    // them from phase to phase (BuildGuard empties those it uses).
    std::vector<GuardGrid> m_vGuard;
    Phase m_nGuardPhase = Phase::Rest;
    VertexLattice m_VertexLattice;
    // Where another sheet comes near: the triangle records not found deleted
    // by the guard's last phase, in record order, which the next phase walks
    // (a deleted record never comes back).
    std::vector<int32_t> m_vGuardRecords;
    // Per triangle record where another sheet comes near, kept as its
    // corners change: the corners' smallest and largest coordinate on the
    // split axis and the largest side of its box, so that the guard's phase
    // walks read one record after the other instead of its three corners.
    struct RecordSpan {
        float lo, hi, extent;
    };
    std::vector<RecordSpan> m_vRecordSpan;
    void SetRecordSpan(size_t record, float extent);
    float m_fGuardOrigin[3] = {0.0f, 0.0f, 0.0f};
    float m_fGuardExtent[3] = {0.0f, 0.0f, 0.0f};
    // Triangle count and mean edge length when the reduction started.
    size_t m_nStartTriangles = 0;
    double m_dStartEdge = 0.0;
    // Vertices removed so far; slabs add to it concurrently.
    int m_nRemoved = 0;
    // Progress estimate of the vertices to be removed (at least 1).
    int m_nEstimated = 1;
    SlabFault m_SlabFault;
    RangeAudit m_RangeAudit;
    void AuditRecordRanges() const;
};
