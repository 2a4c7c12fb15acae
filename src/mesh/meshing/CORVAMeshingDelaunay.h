#pragma once
// Meshing of a point cloud with normals by local Delaunay triangulations:
// every point triangulates its neighbourhood in its tangent plane and keeps
// its own star (its Delaunay neighbours, counter-clockwise about its normal).
// The stars are then made to agree, every triangle they agree on is emitted
// once by the lowest point that owns it, and triangles that repeat a directed
// edge are dropped. Both per-point loops run on OpenMP threads; the mesh does
// not depend on the thread count.
//
// Created on the stack for one command or call; the star table is scratch
// data of one run.

#include <array>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CORVAMeshTri.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;
class CORVAPt;

class CORVAMeshingDelaunay : public CORVABase {
public:
    // Largest interior angle of an emitted triangle (170 degrees).
    static constexpr float MaxTriangleAngle = 2.9670596f;
    // Neighbours closer than this (squared, mm²) to the centre point are
    // taken as the same point and left out of its neighbourhood.
    static constexpr float CoincidentDistance2 = 1e-5f;

    // The stars of all points in one flat array.
    struct CStars {
        // Star after star; each is followed by one repeat of its first entry
        // (storage only, never read). -1 marks a neighbour the filter removed.
        std::vector<int32_t> Neighbours;
        // Per point: offset of its star in Neighbours.
        std::vector<int32_t> Start;
        // Per point: entries of its star without the repeat; 0 = no star.
        std::vector<int32_t> Count;

        // n points without stars.
        void Reset(int n);
        // Makes the stars agree: neighbours that are not mutual, then fan
        // triangles that would make an edge non-manifold, become -1. Logs
        // the counts through `base`'s monitor.
        void FilterStars(const CObjPtCloud& cloud, const CORVABase& base);
        // Position of `neighbour` in the star of `point` (first occurrence),
        // -1 when absent.
        int Find(int point, int32_t neighbour) const;
        void Release();
        // Removes the entry at `position` of the star of `point`; the rest
        // of that star moves left and its repeat follows the first entry.
        void RemoveNeighbourAt(int point, int position);
        // Moves the star of `point` to the end of Neighbours with
        // `neighbour` inserted at `position`, followed by the repeat.
        void InsertNeighbourAt(int point, int32_t neighbour, int position);
    };

    // Triangles (A, B, C) of A's fan that the star of B does not confirm;
    // the queue is worked last in, first out.
    using CTriangleQueue = std::vector<std::array<int32_t, 3>>;

    CORVAMeshingDelaunay();
    ~CORVAMeshingDelaunay() override;
    CORVAMeshingDelaunay(const CORVAMeshingDelaunay&) = delete;
    CORVAMeshingDelaunay& operator=(const CORVAMeshingDelaunay&) = delete;

    // The command "Meshing" on the selected clouds: asks for the search
    // radius in average point distances and adds one mesh per cloud.
    void OnMeshCloudDelaunay(const std::vector<CORVAObject*>& selection);

    // Meshes the cloud into `mesh` (empty on entry) with the neighbourhood
    // radius `radius` (mm). 0 on success (possibly an empty mesh), -1 when
    // the cloud has no normals or a loop failed, -2 on Escape.
    int32_t MeshCloudDelaunay(CObjPtCloud& cloud, float radius, CObjTriMesh& mesh);

    // Fills `records` with the neighbours of cloud point `point` (pointers
    // into the cloud) in the point's tangent frame: nearest neighbour first,
    // on the positive x axis; z = 0, tag = cloud index. Coincident points
    // and the point itself are left out, and so are neighbours that project
    // onto the centre. False when the frame cannot be set up (zero normal,
    // or the nearest neighbour along the normal).
    bool ProjectNeighbourhood(const CObjPtCloud& cloud, int point, const std::vector<CORVAPt*>& neighbours,
                              std::vector<CORVAPt>& records) const;
    // Whether B stays a Delaunay neighbour of the origin between its angular
    // neighbours A and C (tangent-plane coordinates).
    bool IsDelaunayNeighbour(const CORVAPt& previous, const CORVAPt& middle, const CORVAPt& next) const;
    // Deletes every triangle whose directed edge leaving a vertex was used
    // by a triangle of lower index around that vertex, and compacts the
    // triangles. Corners are cloud indices. Returns the number deleted.
    int32_t RemoveDuplicateDirectedEdges(const CObjPtCloud& cloud, CObjTriMesh& mesh);

    // The steps of MeshCloudDelaunay, public for callers that inspect the
    // stars between them. TriangulateLocally builds the cloud grid and the
    // stars (Reset first); BuildTriangles puts the triangles the filtered
    // stars agree on into one list per thread (corners are cloud indices,
    // tag = the emitting point); MergeTriangles appends those lists to the
    // mesh in thread order, which is ascending point order. The loops
    // return 0, -1 when an iteration failed, -2 on Escape.
    int32_t TriangulateLocally(CObjPtCloud& cloud, float radius);
    int32_t BuildTriangles(const CObjPtCloud& cloud);
    void MergeTriangles(CObjTriMesh& mesh);

    // ---- repair of the stars by conflicting triangles (not part of the run) ----

    // True when the star of `owner` has at most 2 entries, or holds `a` with
    // `c` next to it (either side). `found` (may be null): 1 when the star
    // is that small or holds `a`, else 0.
    bool IsTriangleInStar(int32_t a, int32_t owner, int32_t c, int32_t* found) const;
    // Queues (a, owner, c) unless the star of owner confirms it; true when
    // queued.
    bool QueueConflictingTriangle(CTriangleQueue& queue, int32_t a, int32_t owner, int32_t c) const;
    // Queues the unconfirmed triangles of every fan (both orientations of
    // each pair of neighbours), in point order. 0, or -1 when an iteration
    // failed.
    int32_t FindConflictingTriangles(CTriangleQueue& queue, int32_t& asymmetricEdges, int32_t& conflictingStars);
    // Edits the stars until no queued triangle conflicts, then logs what is
    // left. 0, or -1 when the first search failed.
    int32_t ResolveConflictingTriangles(const CObjPtCloud& cloud);
    // Adds the fan of one point's star as a hidden mesh "Fan <point>" to the
    // document (for looking at single stars).
    void AddFanMesh(const CObjPtCloud& cloud, int point);

    CStars Stars;
    std::vector<std::vector<CORVAMeshTri>> ThreadTriangles;

private:
    // Threads of the per-point loops: one per processor, or the tests' override.
    static int LoopThreads();
    // Replaces the entry at `position` of the star of `point` by
    // RemoveNeighbourAt and queues the fan triangle that closes the gap.
    void RemoveAndRequeue(CTriangleQueue& queue, int point, int position);
    // Star of one point from its projected, sorted neighbourhood; empty when
    // the point gets none.
    void BuildLocalStar(std::vector<CORVAPt>& records, std::vector<int32_t>& star, std::vector<int32_t>& previous,
                        std::vector<int32_t>& next) const;
};
