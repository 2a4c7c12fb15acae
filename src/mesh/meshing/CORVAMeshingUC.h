#pragma once
// Re-meshing of a region's open borders over sample points: the region's own
// triangles stay as they are, and new triangles grow from its border edges by
// an advancing front whose apexes are samples or front vertices. The undercut
// removal of the tray construction uses it to close the areas it cut away.
//
// Created on the caller's stack; holds scratch data only. The caller supplies
// every input and output object.
//
// Results depend on nothing but the input: the edge map is ordered by
// (from, to), the front queue pops by (priority, from, to), and the parallel
// loops of the set-up only read: the samples near the region's border and
// their projection onto the region decide per sample whether it stays, and
// the first apexes of the border edges are stored in edge order.
//
// Tags after a run:
// - output vertices: their front count, the number of open front edges still
//   touching them (0 for interior vertices);
// - the caller's samples: -1 kept, -2 discarded (over the region, or too near
//   its border).

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVACloudGrid;
class CORVAMeshEdges;

class CORVAMeshingUC : public CORVABase {
public:
    // The callers' angle limit at the two ends of a front edge (120 degrees).
    static constexpr float DefaultMaxAngle = 2.0943952f;

    // The open-front bookkeeping: one record per directed edge, and the queue
    // of open edges that still wait for a triangle.
    class CEdges : public CORVABase {
    public:
        // candidate: apex found for an open edge; -1 never extended, -2 not
        // determined (also the value of closed edges). triangle: the owner's
        // index when 0 or more (closed edge), else the complement of the
        // triangle on the other side (open edge). priority: 180 minus the
        // apex angle in whole degrees; 180 without a candidate.
        // reverseTriangle: the triangle owning (to, from), -1 while that edge
        // is open. queued: the edge waits in the queue.
        struct CEdgeRecord {
            int32_t from = 0;
            int32_t to = 0;
            int32_t candidate = -2;
            int32_t triangle = 0;
            int32_t priority = 180;
            int32_t reverseTriangle = -1;
            bool queued = false;
        };
        struct CQueueKey {
            int32_t priority, from, to;
            bool operator<(const CQueueKey& o) const
            {
                if (priority != o.priority)
                    return priority < o.priority;
                if (from != o.from)
                    return from < o.from;
                return to < o.to;
            }
        };

        CEdges();
        ~CEdges() override;

        // Empties map and queue and points the set at the working cloud and
        // the output mesh.
        void Reset(CObjPtCloud* workCloud, CObjTriMesh* outMesh);
        void Clear();

        // Directed edge (x, y) of triangle k (normal unused). A new edge is
        // closed and its reverse becomes an open front edge with candidate c;
        // an edge already in the map (open, waiting on this side) is closed.
        void AddEdge(int x, int y, const float* normal, int c, int k);
        // The new triangle (a, b, c) built on the front edge (a, b), with the
        // apex estimates of the new front edges (c, b) and (a, c).
        void AddTriangle(int a, int b, int c, int vc, int va, int k);
        // -2 when (from, to) is not in the map.
        int GetCandidate(int from, int to) const;
        // Adds every output triangle owning an edge leaving p, or the reverse
        // of such an edge.
        void CollectPointTriangles(int p, std::vector<int32_t>& triangles) const;
        int ComputePriority(int x, int y, int c) const;

        // First queue record out of the queue (it stays in the map); false
        // when the queue is empty.
        bool PopFront(int& from, int& to, int& triangle);
        void InvalidateCandidate(int from, int to);
        // Stores c, recomputes the priority and re-sorts the queue record.
        void SetCandidate(int from, int to, int c);
        bool IsEdgeFree(int from, int to) const;
        // True when (from, to) is in the map, open or closed.
        bool HasEdge(int from, int to) const { return Find(from, to) != nullptr; }
        // True when (from, to) is in the map and owned by a triangle.
        bool IsEdgeOwned(int from, int to) const;
        // IsEdgeOwned(to, from), read from the list of `from` (every record
        // has its reverse in the map).
        bool IsReverseOwned(int from, int to) const;
        // The index of the triangle owning (from, to), -1 when none.
        int GetTriangle(int from, int to) const;
        void IncFrontCount(int p);
        void DecFrontCount(int p);
        // Takes the front counts of the working points from the output
        // vertices' tags (1 for a point without an output vertex); from then
        // on the counts change with the tags, and SetFrontCount sets the
        // first count of a point that joins the output.
        void SyncFrontCounts();
        void SetFrontCount(int p, int count);
        // The point has no output vertex yet or one still on the front.
        bool IsUsable(int p) const { return m_vFrontCount[static_cast<size_t>(p)] > 0; }

        // While deferred, AddEdge leaves the queue and the front counts alone;
        // EndDeferred then queues every open edge. For the bulk insertion of
        // the region, whose front counts are set afterwards.
        void BeginDeferred() { m_bDeferred = true; }
        void EndDeferred();

        bool IsQueueEmpty() const { return m_nQueued == 0; }
        size_t GetQueueSize() const { return m_nQueued; }
        // Every record leaving `from`, ascending by `to`.
        const std::vector<CEdgeRecord>& GetEdgesFrom(int from) const;

    private:
        CEdgeRecord* Find(int from, int to);
        const CEdgeRecord* Find(int from, int to) const;
        // Inserts at its place in from's list (which must not hold it yet).
        CEdgeRecord& Insert(int from, int to);
        // Puts r (not queued yet) into the queue, or re-files it under its
        // new priority.
        void Enqueue(CEdgeRecord& r);
        // r leaves the queue (when it waits there).
        void Dequeue(CEdgeRecord& r);
        // Records that the owner of (from, to) is now `triangle`.
        void SetReverseTriangle(int from, int to, int triangle);

        // Edge map: records grouped by `from`, each group ascending by `to`.
        std::vector<std::vector<CEdgeRecord>> m_vMap;
        // A binary min-heap of keys. A record's key is filed anew when its
        // priority changes, and the old key stays behind: a popped key whose
        // record no longer waits, or waits under another priority, is
        // dropped. The smallest live key therefore comes out first, the same
        // order as an ordered set of the waiting records' keys.
        std::vector<CQueueKey> m_Queue;
        size_t m_nQueued = 0;
        // Per working point, as SyncFrontCounts says: a compact copy of the
        // counts the searches read for every neighbour.
        std::vector<int32_t> m_vFrontCount;
        CObjPtCloud* m_pWorkCloud = nullptr;
        CObjTriMesh* m_pOutMesh = nullptr;
        bool m_bDeferred = false;
    };

    CORVAMeshingUC();
    ~CORVAMeshingUC() override;
    CORVAMeshingUC(const CORVAMeshingUC&) = delete;
    CORVAMeshingUC& operator=(const CORVAMeshingUC&) = delete;

    // Overwrites out with region followed by the samples and triangles that
    // close the region's borders, searching apexes within radius and angles
    // at the edge ends up to maxAngle (radians). Border edges whose two ends
    // lie on points of border are never extended. Always 0: edges without a
    // valid apex stay open and the caller repairs the gaps. A cancelled or
    // failed projection of the samples throws CCancelException (out then
    // holds the copy of region). Region triangle normals must be current.
    int RemeshFromSamples(CObjTriMesh& region, CObjPtCloud& samples, CObjPtCloud& border, float radius, float maxAngle,
                          CObjTriMesh& out);

    // Working index of the apex that sees the front edge (a, b) under the
    // largest angle and passes every test; -1 when none. n: normal of the
    // triangle behind the edge.
    int FindBestCandidate(int a, int b, const float* n);
    // Cheaper estimate of the apex of the new front edge (a, b), n being the
    // normal of the new triangle on its other side; -1 when none.
    int EstimateCandidate(int a, int b, const float* n);
    void AddTriangleToMesh(int a, int b, int c);

    // Planar crossing rule: both parameters in [0.01, 0.99] and the
    // directions not parallel (|cross| >= 1e-6).
    static bool SegmentsCross2D(const float* p1, const float* p2, const float* r1, const float* r2);
    // Any of the nine edge pairs crossing (x, y of each corner).
    static bool TrianglesCross2D(const float* const* t1, const float* const* t2);

    // Progress range of a run in percent; callers set it first.
    int m_nProgressStart = 0;
    int m_nProgressEnd = 100;

private:
    void InitialiseFront(CObjTriMesh& region, CObjPtCloud& samples, CObjPtCloud& border, CObjTriMesh& out, float s,
                         float m);
    // Projects the samples onto the output copy of the region (in parallel)
    // and tags -2 those over the region; throws CCancelException on failure.
    // outEdges: adjacency naming the output's neighbours (its own or the
    // region's).
    void ProjectSamples(CObjPtCloud& samples, CObjTriMesh& out, const CORVAMeshEdges& outEdges,
                        const std::vector<uint8_t>& borderVertex, float L, float s, float m);
    bool IsUsablePoint(int w) const;
    // AngleAtVertex(P, V, Q) > m_fMaxAngle.
    bool WiderThanMaxAngle(const float* P, const float* V, const float* Q) const;

    // Scratch of one apex search; the parallel searches of the first apexes
    // hold one each. A candidate carries its angle at the apex (less pi when
    // it lies on the far side), the normal of its triangle and its place
    // among the neighbours.
    // key: a stand-in for the angle taken from its cosine, rising with the
    // angle and off by far less than the search's margin; the angle itself
    // is worked out (exact) only for the candidates whose keys come near the
    // top.
    struct Candidate {
        float alpha;
        float N[3];
        int32_t order;
        int32_t x;
        float key;
        bool far;
        bool exact;
        bool taken;
    };
    // seenTriangles: per output triangle the stamp of the last crossing
    // test that met it.
    struct SearchScratch {
        std::vector<CORVAPt*> neighbours;
        std::vector<Candidate> candidates;
        std::vector<uint32_t> seenTriangles;
        uint32_t stamp = 0;
    };
    // FindBestCandidate on the given scratch; it reads the front and changes
    // nothing but the scratch. Without `checkSlot` an edge counts as one with
    // a candidate slot whatever its candidate is.
    // With `haveNeighbours` the scratch already holds the points near the
    // edge's middle and the grid is not asked again.
    int SearchBestCandidate(int a, int b, const float* n, bool checkSlot, SearchScratch& scratch,
                            bool haveNeighbours = false) const;
    // The candidate triangle (A, B, X) with unit normal N crosses an output
    // triangle near one of the scratch's neighbours.
    bool CrossesNearbyTriangles(const CORVAPt& A, const CORVAPt& B, const CORVAPt& X, const float* N,
                                SearchScratch& scratch) const;
    // Set-up of a candidate search from the front edge (a, b) with surface
    // normal n: false when the edge has no candidate slot (only with
    // `checkSlot`) or no length; else t (in the surface, across the edge),
    // E = t . A and the points near the edge's middle in `neighbours`.
    bool FillNeighbours(int a, int b, const float* n, float* t, float& E, bool checkSlot,
                        std::vector<CORVAPt*>& neighbours, bool haveNeighbours = false) const;
    // The neighbour list of the estimate just made for the new front edge
    // (from, to) of the new triangle k (slot 0 for its side (c, b), 1 for (a,
    // c)), kept for the edge's own search: the list depends on nothing but
    // the edge's ends.
    void KeepNeighbours(int k, int slot, int from, int to);
    // Puts the kept list of the front edge (from, to) with the triangle k
    // behind it into the scratch; false when none was kept.
    bool TakeNeighbours(int k, int from, int to);
    // Drops the lists taken already or of edges closed meanwhile from the
    // pool.
    void CompactNeighbourPool();
    void SetProgress(float fraction);

    float m_fSearchRadius = -1.0f;
    float m_fMaxAngle = -1.0f;
    // The cosine of m_fMaxAngle for ClearlyNarrower, 2 without a usable
    // limit.
    float m_fMaxAngleCos = 2.0f;
    CObjPtCloud* m_pWorkCloud = nullptr;
    CObjTriMesh* m_pOutMesh = nullptr;
    CEdges m_Edges;
    int m_nAddedPoints = 0;
    SearchScratch m_Scratch;
    CObjPtCloud m_WorkCloud;

    // Kept neighbour lists: two ranges of m_vNearPool (working indices) per
    // triangle of the front loop, from m_nFirstLoopTriangle on.
    struct NearRange {
        int32_t from = -1;
        int32_t to = -1;
        int32_t first = 0;
        int32_t count = -1;
    };
    std::vector<NearRange> m_vNearRanges;
    std::vector<int32_t> m_vNearPool;
    size_t m_nNearPoolLimit = 0;
    int m_nFirstLoopTriangle = 0;

    // The run's search grid and cached measures.
    CORVACloudGrid* m_pWorkGrid = nullptr;
    float m_fHalfPointDistance = 0.0f;
};
