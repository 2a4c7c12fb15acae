#pragma once
// The local adaptive remesher of the third wax-layer tool: it keeps the region
// under the brush well shaped while the rest of the mesh stays as it is. It
// holds one thing, an edge-neighbour table of the mesh (three entries per
// triangle: the half-edge code 3t' + e' of the same edge on the other side,
// -1 at a border), built once and afterwards kept current by its own collapse
// and split passes. Every change of the mesh's triangles must go through this
// class while the table is in use; moving vertices is free.
//
//   CORVAMeshModelling remesher;
//   remesher.BuildNeighbourTable(mesh);                  // once
//   remesher.SelectConnectedTriangles(mesh, picked);     // each brush placement
//   remesher.SmoothSelectedRegion(mesh, selected, 0.5f, 5);
//   remesher.AdaptEdgeLengths(mesh, selected, 0.1f, 0.35f);   // list: new region
//
// Half-edge code 3t + e: edge slot e of triangle t runs from corner e to
// corner (e + 1) mod 3. Vertex tags carry the brush marks: bit 0x10000
// selected, the low 16 bits the weight in 1/10000, bit 0x100000 a feature
// vertex (kept by every clearing of the marks). Triangle tags are scratch
// state of the passes (-1 outside the flood or deleted, 1 flooded, 0 after a
// pass).
//
// Copying copies the table (the tool keeps a copy beside each saved mesh).
// Removed vertices keep their point records; the caller drops them at the end
// (CObjTriMesh::RemoveUnusedVertices). Loops run on several threads with the
// same result as on one. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjTriMesh;

// A collapse candidate: a half-edge code and its place in the queue (-1 while
// not queued; the queue owns the field while it is queued).
class CColEdge {
public:
    int32_t code = -1;
    int32_t heapIndex = -1;
};

class CORVAMeshModelling : public CORVABase {
public:
    static constexpr int32_t SelectedBit = 0x10000;
    static constexpr int32_t WeightMask = 0xFFFF;
    static constexpr int32_t FeatureBit = 0x100000;
    // Steps of a fan walk in each direction.
    static constexpr int FanStepLimit = 100;
    // The largest turn of a fan triangle's normal a collapse may cause (80 degrees).
    static constexpr float MaxNormalTurn = 1.3962634f;

    // Fills the table for the whole mesh; every triangle tag becomes 0.
    void BuildNeighbourTable(CObjTriMesh& mesh);
    // Tags 1 the triangles connected to `start` through triangles that touch
    // a selected vertex (the start itself whatever its vertices), -1 all
    // others, and clears the brush marks of the vertices of the others.
    // `flooded` (when given) receives the triangles tagged 1, ascending.
    void SelectConnectedTriangles(CObjTriMesh& mesh, int start, std::vector<int32_t>* flooded = nullptr);
    // The triangles with a vertex whose tag has the selected bit, ascending,
    // from the flooded triangles of SelectConnectedTriangles: every triangle
    // of a vertex still selected after the flood is a flooded one.
    static std::vector<int32_t> SelectedRegion(const CObjTriMesh& mesh, const std::vector<int32_t>& flooded);
    // Moves the listed vertices toward the mean of their neighbours:
    // `iterations` Jacobi passes in which each incident triangle contributes
    // its two other vertices and the vertex weighs as much as one triangle,
    // then a blend of min(1, weight / 10000 + 0.1) x factor of the way. The
    // ring around the list stays fixed. Normals of the touched triangles and
    // their corners are recomputed.
    // `region` (when given) must be the triangles with a listed vertex,
    // ascending: it spares the pass over the whole mesh.
    void SmoothSelectedRegion(CObjTriMesh& mesh, const std::vector<int32_t>& list, float factor, int iterations,
                              const std::vector<int32_t>* region = nullptr);
    // Collapses the region's edges of at most `minimum`, then splits those of
    // at least `maximum` (a length of 0 or less skips its pass; both: nothing
    // changes). The region is every triangle with a listed vertex; the list
    // becomes the vertices of the updated region, in triangle order.
    // `region` as for SmoothSelectedRegion.
    void AdaptEdgeLengths(CObjTriMesh& mesh, std::vector<int32_t>& list, float minimum, float maximum,
                          const std::vector<int32_t>* region = nullptr);

    // ---- the passes -------------------------------------------------------------------------
    // R: region triangles. Refuses collapses at border (fixed) vertices (those
    // on a border edge of R and those whose fan meets a border), for
    // a fan normal turning more than 80 degrees, for end vertices sharing a
    // further neighbour, and at vertices whose fan walk was cut.
    void CollapseShortEdges(CObjTriMesh& mesh, std::vector<int32_t>& region, float minimum);
    bool CanCollapseEdge(CObjTriMesh& mesh, int32_t code);
    // Keeps the edge's start vertex (moved to the midpoint) and drops its end
    // vertex; leaves the merged vertex's live fan in `scratch`.
    void CollapseEdge(CObjTriMesh& mesh, int32_t code, std::vector<int32_t>& scratch);
    // Appends the half-edges starting and ending at the start vertex of
    // `code`, at most 100 steps each way; returns the list's length. A closed
    // fan of n triangles gives 2n codes. `cut` (when given) tells whether a
    // walk stopped at the step limit, `open` whether it met a border.
    int CollectVertexFan(int32_t code, std::vector<int32_t>& list, bool* cut = nullptr, bool* open = nullptr) const;
    // True when v is no corner of the triangle, or when moving it to p turns
    // the stored face normal by at most `limit` radians.
    bool IsNormalTurnAcceptable(const CObjTriMesh& mesh, int triangle, int32_t v, const float* p, float limit) const;
    // Removes the region's triangles tagged negative (the last triangle moves
    // into each gap, its table entries with it) and drops them from the list.
    void RemoveDeletedTriangles(CObjTriMesh& mesh, std::vector<int32_t>& region);
    // Splits at their midpoints the region edges of at least `maximum` that
    // are not shared with triangles outside the region; appends the new
    // triangles to the list.
    void SplitLongEdges(CObjTriMesh& mesh, std::vector<int32_t>& region, float maximum);
    // One split edge (slot e, midpoint m): (a, m, c) and a new (m, b, c).
    void SplitTriangleOneEdge(CObjTriMesh& mesh, int triangle, int e, int32_t m);
    // Edge slot e unsplit, m1 on b-c, m2 on c-a: the better diagonal (the
    // second on a tie) and the corner (m1, c, m2).
    void SplitTriangleTwoEdges(CObjTriMesh& mesh, int triangle, int e, int32_t m1, int32_t m2);
    // Four triangles from the midpoints of slots 0, 1 and 2.
    void SplitTriangleThreeEdges(CObjTriMesh& mesh, int triangle, int32_t mab, int32_t mbc, int32_t mca);
    // Sets the table entries of the listed codes from each other (an entry
    // without a reverse partner in the list becomes -1); other entries stay.
    void UpdateNeighbours(CObjTriMesh& mesh, const std::vector<int32_t>& codes);

    // ---- further operations ------------------------------------------------------------------
    // The flood of SelectConnectedTriangles on the given stack; each
    // triangle it tags 1 goes to `reached` when given.
    void GrowSelection(CObjTriMesh& mesh, std::vector<int32_t>& stack, std::vector<int32_t>* reached = nullptr);
    // min(smallest angle of ABC, of CDA) > min(smallest angle of ABD, of BCD).
    bool IsFirstDiagonalBetter(const float* A, const float* B, const float* C, const float* D) const;
    // Logs "Border at t%d, e%d\n" for each neighbour entry of a listed code's
    // (non-negative) triangle that leads to a negatively tagged triangle; "\n"
    // after any. Returns their number.
    int ReportSelectionBorder(const CObjTriMesh& mesh, const std::vector<int32_t>& codes);
    // "v0: %d, v1: %d" of a half-edge; -1 and -1 for a code out of range.
    std::string FormatHalfEdge(const CObjTriMesh& mesh, int32_t code) const;
    static bool AllTrianglesBelow(const std::vector<int32_t>& codes, int count);

    const std::vector<int32_t>& GetNeighbourTable() const { return m_vNeighbours; }

private:
    // Whether a triangle's tag leads back to its own place in the region list.
    static bool IsRegionTriangle(const std::vector<int32_t>& region, const CObjTriMesh& mesh, int triangle);

    std::vector<int32_t> m_vNeighbours;
};
