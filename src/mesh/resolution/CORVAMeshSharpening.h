#pragma once
// Feature-preserving mesh filters. FilterMesh denoises in the two stages of
// Sun et al., "Fast and effective feature-preserving mesh denoising" (2007):
// each triangle normal is pulled, over several passes, towards a weighted mean
// of the normals of the triangles that share a vertex with it, where a
// neighbour counts with (n_i·n_j - cos θ)² and only while its normal lies
// within θ of the triangle's own (so with θ = π every neighbour counts, with a
// small θ the far side of a sharp crease does not); then the vertices move,
// over several passes, so that each triangle takes its filtered normal as far
// as the vertices allow (a least-squares move towards the planes through the
// triangles' centroids). The vertex update can also repair the needles, caps
// and fold-overs such moves leave.
//
// A stack object serves one operation on one mesh at a time: the members hold
// the neighbourhoods and the triangle flags from one step to the next.
//
// Marks on the mesh:
// - point tag: nonzero makes a vertex movable in UpdateVertices; FilterMesh
//   sets every tag of its result to 1;
// - point colour word: carried through unchanged, so that callers can find
//   each output vertex's input vertex by it;
// - triangle tag: 0 after FilterFaceNormals and after UpdateVertices;
// - triangle normal: the filtered (target) normal between the two stages.
//
// Threads: the neighbourhoods, the normal passes and the vertex passes run
// OpenMP loops whose bodies read the positions or normals of the pass before
// and write only their own element, so the result does not depend on the
// thread count. Progress (per mille) comes from OpenMP thread 0 (the calling
// thread) only, status texts and log lines from the calling thread outside
// the loops; the monitor's logging is off while they run. The repairs run on
// the calling thread between the passes.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CHalfEdge;
class CHalfEdgeVertex;
class CORVAHalfEdgeStructure;
class CObjTriMesh;

class CORVAMeshSharpening : public CORVABase {
public:
    // The repairs of UpdateVertices: an edge shorter than NeedleRatio times
    // another edge of its triangle is collapsed; a triangle with an angle of
    // CapAngleRad (150°) or more has the edge opposite it flipped; two
    // neighbours whose normals differ by CapAngleRad or more are flipped.
    static constexpr float NeedleRatio = 0.1f;
    static constexpr float CapAngleRad = 2.6179938f;
    // Repairs run before the first vertex pass, every RepairInterval passes
    // after it and before the last.
    static constexpr int RepairInterval = 4;

    CORVAMeshSharpening();
    ~CORVAMeshSharpening() override;
    CORVAMeshSharpening(const CORVAMeshSharpening&) = delete;
    CORVAMeshSharpening& operator=(const CORVAMeshSharpening&) = delete;

    // The two-stage filter: result becomes a copy of source (source may be
    // result itself), its triangle normals are filtered with the angle
    // (radians) over normalPasses, every point tag is set to 1, and the
    // vertices are moved over vertexPasses, each by at most maxDisplacement
    // (mm) from the surface as it was (0 or less: no limit), without
    // repairs. Afterwards the result has its box, adjacency and normals
    // recomputed, its cached edge lengths and grid dropped. Vertices no
    // triangle uses are dropped; the others keep their colour words.
    // 0, or -1 when a stage failed (the result then holds the copy with the
    // normals the first stage reached) or the source has a corner outside
    // its points (the result then is the unchanged copy).
    int FilterMesh(const CObjTriMesh& source, float angle, int normalPasses, int vertexPasses, float maxDisplacement,
                   CObjTriMesh& result);

    // Filters the triangle normals in place over `passes` (0: unchanged).
    // Leaves each triangle's neighbourhood (the triangles sharing a vertex
    // with it, itself included) in the members and flags every triangle for
    // repair. 0; -1 when a pass failed or a corner lies outside the points.
    int FilterFaceNormals(CObjTriMesh& mesh, float angle, int passes);

    // Moves the vertices with a nonzero tag towards the planes of their
    // triangles' normals over `passes`, limited to maxDisplacement (mm, when
    // positive) from the surface as it was, repairing the flagged triangles
    // when `repair` is set; then rewrites the mesh from the half-edge
    // structure (vertices renumbered in order of first use, unused ones
    // dropped, triangles with tag 0 and their target normal, corners
    // rotated to b, c, a). A mesh without vertices or triangles stays as it
    // is, and so does one with a corner outside its points. 0; -1 when a pass
    // failed (the mesh is then unchanged).
    int UpdateVertices(CObjTriMesh& mesh, int passes, float maxDisplacement, bool repair);

    // Repair steps over a list of half-edges; each returns its count.
    // Collapses the half-edges shorter than `ratio` times another edge of
    // their triangle, in list order, where the link test allows it.
    int RemoveNeedles(CORVAHalfEdgeStructure& structure, const std::vector<CHalfEdge*>& list, float ratio);
    // Flips the edge of each half-edge whose opposite corner has an angle of
    // at least `angle`; the half-edge's triangle then takes the target
    // normal of the triangle across it.
    int RemoveCaps(CORVAHalfEdgeStructure& structure, const std::vector<CHalfEdge*>& list, float angle);
    // Flips each edge whose two triangles' normals make an angle of at least
    // `angle` and gives both new triangles the target normal of the
    // neighbour that agrees best with their new shape.
    int RemoveFoldOvers(CORVAHalfEdgeStructure& structure, const std::vector<CHalfEdge*>& list, float angle);

    // Neighbourhoods: triangle t's triangle indices are
    // m_neighbours[m_neighbourStart[t] .. m_neighbourEnd[t]).
    std::vector<int32_t> m_neighbours;
    std::vector<int32_t> m_neighbourStart;
    std::vector<int32_t> m_neighbourEnd;
    // One byte per triangle: nonzero where the vertex update may repair.
    std::vector<uint8_t> m_faceFlags;
    // Status texts (pane 0) and progress while set.
    bool m_showProgress = true;

private:
    void ShowStatus(const char* text);
    void ShowProgress(int permille);
};
