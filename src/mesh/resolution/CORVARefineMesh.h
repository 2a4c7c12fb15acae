#pragma once
// Refinement of a triangle mesh to an edge length by centroid splits, and
// edge relaxation by flips; and the one-step parallel splitting of every long
// edge into equal pieces (CORVARefineMesh_Split.cpp).
//
// An edge is named by its code 3·t + k: edge k of triangle t runs from corner
// k to corner (k + 1) mod 3. The twin table holds, per code, the code of the
// same edge seen from the triangle on its other side, or -1 at a border; every
// split and flip keeps it current in constant time.
//
// Both operations read one mesh and write a second one, which may be the same
// object. The output's adjacency tables and grid are dropped, since its
// topology changes. One operation at a time per refiner; only the edge
// splitting runs OpenMP loops inside.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "mesh/resolution/EdgeCodes.h"

class CObjTriMesh;
class CORVAObject;

class CORVARefineMesh : public CORVABase {
public:
    enum FlipCriterion { Circumcircle = 0, MinimumAngle = 1 };
    static constexpr int MaxIterations = 10;
    static constexpr int MaxRelaxPasses = 10;
    static constexpr uint32_t SplitPointColour = 0x00D0D0C0u;

    CORVARefineMesh() = default;
    ~CORVARefineMesh() override = default;

    // Splits every triangle with two or more edges strictly longer than
    // `limit` at its centroid (border triangles only when they are not too
    // flat against the border), up to ten rounds with relaxation after each.
    // With a reference mesh, points of `in` with a tag of 0 or more stand for
    // reference vertex (tag mod 3) of reference triangle (tag div 3), and no
    // flip joins two points whose reference vertices share a reference edge.
    // Returns -1 (out holding a copy of in) when the limit is not a positive
    // number, else 0.
    int RefineToEdgeLength(const CObjTriMesh& in, CObjTriMesh& out, float limit, CObjTriMesh* reference);
    // Copies in to out and flips out's edges by `criterion`, which stays set
    // for later refinements. Always 0.
    int RelaxEdges(const CObjTriMesh& in, CObjTriMesh& out, int criterion);

    // The next code within the triangle, or the previous one when
    // `previous` is 1.
    static int32_t StepEdgeCode(int32_t code, int previous) { return orvena::mesh::StepEdgeCode(code, previous); }
    // Twin of `code` from the mesh's adjacency tables (which must exist).
    static int32_t ComputeTwinCode(const CObjTriMesh& mesh, int32_t code);
    // Builds mesh's adjacency if needed and fills the twin table from it.
    void BuildTwinTable(CObjTriMesh& mesh);
    // Appends to `fan` the codes that start or end at the start vertex of
    // `code`, walking the twin table (at most 100 steps each way).
    void GatherVertexFan(int32_t code, std::vector<int32_t>& fan) const;
    // Code of the edge from a to b in triangle t, -1 when t has none.
    int32_t FindEdgeCode(int32_t t, int32_t a, int32_t b) const;
    void SplitTriangleAtCentroid(int32_t t);
    bool TryFlipEdge(int32_t code);
    bool CircumcircleFlipTest(const float* P0, const float* P1, const float* P2, const float* P3, const float* Nt,
                              const float* Nb) const;
    int RelaxTriangle(int32_t t);
    // Returns the number of passes made.
    int RunRelaxPasses();

    // A relaxation pass skips a triangle whose three edges all stayed
    // unflipped for the flip criterion (or as border edges) once, as long as
    // neither it nor a neighbour across one of its edges has changed since:
    // that test reads only the triangle, its neighbours (corners, normals,
    // twins) and point positions, which never move, so it would keep every
    // edge again. Per triangle the tick of its last change and the tick at
    // which it settled (0: not settled); the same holds for one edge, whose
    // test reads its two triangles, so TryFlipEdge keeps an edge that the
    // criterion kept before without testing it again while neither of them
    // has changed (per code the tick at which the criterion kept it).
    void MarkChanged(int32_t t) { m_vChangedAt[static_cast<size_t>(t)] = ++m_nTick; }
    bool IsSettled(int32_t t) const;
    std::vector<uint64_t> m_vChangedAt;
    std::vector<uint64_t> m_vSettledAt;
    std::vector<uint64_t> m_vEdgeSettledAt;
    uint64_t m_nTick = 0;
    // Whether the edges TryFlipEdge kept since the flag was last set were all
    // kept for the criterion or as border edges.
    bool m_bKeptByCriterion = true;

    // The circumcircle test of every edge a relaxation pass may test, made
    // on all threads when the pass starts: per code its answer (1 flip, 0
    // keep, -1 not made) and the twin it was made across. TryFlipEdge takes
    // the answer while the edge has that twin and neither of its triangles
    // has changed since the pass started (m_nCriterionTick): the test reads
    // only their corners and normals and the point positions, so it would
    // answer the same.
    void TestEdgesAtPassStart();
    std::vector<int8_t> m_vCriterion;
    std::vector<int32_t> m_vCriterionTwin;
    uint64_t m_nCriterionTick = 0;
    bool m_bCriterionCached = false;

    // Per triangle whether IsSettled held when the current relaxation pass
    // started (found on all threads) and whether a flip of the pass has
    // changed it or a neighbour since (then IsSettled is asked again).
    void FindSettledAtPassStart();
    std::vector<uint8_t> m_vSettledAtPassStart;
    std::vector<uint8_t> m_vTouchedInPass;
    bool m_bPassRunning = false;

    std::vector<int32_t> m_vTwins;
    CObjTriMesh* m_pWorkMesh = nullptr;
    std::vector<int32_t> m_vFan;
    CObjTriMesh* m_pReferenceMesh = nullptr;
    int32_t m_nFlipCriterion = Circumcircle;

    // ---- parallel edge splitting (CORVARefineMesh_Split.cpp) ----
    // Results of RegularizeStretchedTriangle.
    static constexpr int NotStretched = 0;
    static constexpr int OneShortEdge = 1;
    static constexpr int TwoShortEdges = 3;

    // Cuts every edge longer than `limit` (mm) into I = ceil(length / limit)
    // equal pieces and triangulates each triangle anew as the polygon of its
    // corners and the new points on its edges; no flips. With `border` 1 the
    // edges without a neighbour get no new points; an edge whose neighbour
    // does not run back along it (inconsistent orientation, a third
    // triangle on the edge) counts as having none. out (emptied first) holds
    // in's points in order, then the new points (tag 0, the split colour,
    // interpolated normals), then per input triangle in order its new
    // triangles (in's face normal, tag 0); its bounding box is in's. The
    // result does not depend on the thread count. Builds in's adjacency
    // when it is missing. 0; -1 with out untouched for a limit that is not
    // a positive number, a corner that is not a number or outside the
    // points, or pieces beyond the 32-bit index range; -1 with a partial out (all points, the
    // finished triangles) when a polygon cannot be triangulated. out may be
    // in.
    int SplitLongEdgesParallel(CObjTriMesh& in, CObjTriMesh& out, float limit, uint8_t border);
    // Stretch test of one triangle against `limit`: an edge is short below
    // it. One short edge P-Q (of AB, BC, CA) is widened in place to length
    // limit about its midpoint, across the line to the third corner; two or
    // three short edges replace the corners by the triangle (0, 0, 0),
    // (2, 0, 0), (1, 2, 0). Returns NotStretched, OneShortEdge or
    // TwoShortEdges.
    int RegularizeStretchedTriangle(float* A, float* B, float* C, float limit) const;

    // Reservation estimate for a mesh of the given area refined to edge
    // length L, bounded by what ten rounds of splits of `triangles` can
    // reach and by a fixed ceiling.
    static int EstimateTriangleCount(double area, double L, int triangles);

    // ---- longest-edge bisection (CORVARefineMesh_Bisect.cpp) ----
    // One queued edge: a half-edge's start and end vertex in the bisection's
    // half-edge structure and its place in the queue (-1 when not queued).
    struct CEdge {
        int32_t v0 = 0;
        int32_t v1 = 0;
        int32_t heapIndex = -2;
        // The half-edge from v0 to v1 when the edge was queued; a split of
        // one of its triangles since retires it, and the edge is then found
        // by walking around v0.
        int32_t halfEdge = -1;
    };
    // The most edge records one bisection keeps.
    static constexpr size_t MaxEdgeRecords = 10000000;
    // The cap the bisection applies: MaxEdgeRecords unless set lower.
    size_t m_nEdgeRecordLimit = MaxEdgeRecords;

    // Bisects the longest edge at its midpoint, again and again: with
    // `vertexCount` < 1 until the longest edge is not longer than `limit`
    // (with a negative count the edges not longer than it are never queued),
    // else until the mesh has `vertexCount` vertices. out gets the result
    // (points of no triangle dropped, tags 0, new normals), or a copy of in
    // when nothing is to be done. 0; -1 with out untouched when an edge
    // cannot be bisected, the initial edges reach the record cap, in has
    // a corner outside its points or, by length, the limit is not a number. The run stops early, with its result,
    // before the records would pass the cap. out may be in.
    int BisectLongEdges(CObjTriMesh& in, CObjTriMesh& out, float limit, int vertexCount);
    // True (flip) when P3 lies in the circumcircle of (P0, P1, P2) or P2 in
    // that of (P3, P1, P0), each circle in its own plane, the circle line
    // counting as inside. A triangle whose corners are collinear has no
    // circle and contains nothing.
    bool CircumcircleTest3D(const float* P0, const float* P1, const float* P2, const float* P3) const;

    // ---- commands (CORVARefineMesh_Commands.cpp) ----
    // "Refine Mesh" in average edge lengths of the first selected mesh,
    // "Refine Mesh" in millimetres with the border kept, and "Relax Edges",
    // each on every selected mesh; other objects are passed over.
    void OnRefineMesh(const std::vector<CORVAObject*>& objects);
    void OnRefineMeshAbsolute(const std::vector<CORVAObject*>& objects);
    void OnRelaxEdges(const std::vector<CORVAObject*>& objects);
};
