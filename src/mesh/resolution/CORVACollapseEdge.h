#pragma once
// Collapse of short edges: an edge not longer than a given length loses its
// end vertex to its start vertex, removing the one or two triangles on it.
//
// The collapser works on its own copy of the input (the work mesh) with a
// twin table of edge codes (see mesh/resolution/EdgeCodes.h). A collapse only tags the
// removed triangles -1, rewrites the corners of the removed vertex's fan and
// relinks four twin entries; the live triangles are compacted into the output
// once at the end.
//
// Tags of the work mesh while a collapse runs:
// - triangles: 1 live, -1 deleted;
// - points in border mode: 4 border vertex (an end of a border edge at the
//   start, or a vertex that took over one), 5 any other;
// - points in region mode: 1 region vertex, -2 protected, -1 any other.
// The output's points keep these tags; outside border mode they are set
// again at the end: 4 on the ends of every border edge, 5 elsewhere.
//
// The collapses run on the calling thread (the twin table is built on as
// many threads as its size pays for, with the same result); one operation at
// a time per collapser. The twin table comes from the input's adjacency when
// that is current, else from tables built for the work mesh.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjTriMesh.h"

class CORVAObject;
class CORVAPt;
class CObjPtCloud;

class CORVACollapseEdge : public CORVABase {
public:
    static constexpr int MaxIterations = 10;
    static constexpr int32_t LiveTag = 1, DeletedTag = -1;
    static constexpr int32_t BorderTag = 4, InnerTag = 5;
    static constexpr int32_t RegionTag = 1, ProtectedTag = -2, OutsideTag = -1;
    // A moved vertex may leave a triangle this thin (radians) only when the
    // triangle was no better before.
    static constexpr double MinAngleAfterMove = 0.02;
    // Two triangles across an edge may meet at a normal angle up to this
    // (radians) after a move; more means one of them folds over.
    static constexpr float MaxFoldAngle = 2.0f;

    CORVACollapseEdge() = default;
    ~CORVACollapseEdge() override = default;

    // In border mode, a collapse may turn none of the remaining triangles of
    // a vertex it moves (onto a border vertex, or two border vertices to
    // their midpoint) by more than `radians`, unless a triangle it removes
    // is thinner than MinAngleAfterMove (a sliver that goes is worth the
    // turn); above pi (the default) any turn the fold test lets through is
    // taken.
    void LimitBorderMoveTurn(float radians) { m_fMinTurnCosine = radians < 3.1415927f ? std::cos(radians) : -2.0f; }

    // Collapses the edges of `in` not longer than `lengthMm` into `out`
    // (which may be `in`). Border flag 1: only edges with a border vertex;
    // a border vertex stays where it is, two border vertices meet at their
    // midpoint, and thin triangles along the border are deleted afterwards.
    // Border flag 0: any edge, both ends meeting at the midpoint. progress >
    // 0 sets the progress bar to 10 · progress per mille. Returns 0; -1, with
    // `out` untouched, when a corner of `in` lies outside its point vector,
    // the length is not a number or the triangles are too many for 32-bit
    // edge codes. finishOutput false leaves the output's box and normals as
    // the copy gives them, for a caller that moves the points next and
    // brings box and normals up to date itself (the tables are made either
    // way).
    int CollapseShortEdges(const CObjTriMesh& in, CObjTriMesh& out, float lengthMm, uint8_t borderFlag, int progress,
                           bool finishOutput = true);
    // As CollapseShortEdges, but the work mesh takes over the points,
    // triangles and tables of `in` instead of copying them: `in` ends without
    // geometry (its object data stay) unless it is `out`. -1, with `in` and
    // `out` untouched, where CollapseShortEdges fails. For a caller that
    // drops `in` afterwards.
    int CollapseShortEdgesTaking(CObjTriMesh& in, CObjTriMesh& out, float lengthMm, uint8_t borderFlag, int progress,
                                 bool finishOutput = true);
    // As CollapseShortEdges with border flag 0, but only edges with a vertex
    // among `region` and none among `protectedPoints` (both pointers into
    // the point vector of `in`; a point in both counts as protected). Region
    // mode stays on for every later call on this collapser. -1, with `out`
    // untouched, also when a pointer does not point into that vector.
    int CollapseShortEdgesInRegion(const CObjTriMesh& in, CObjTriMesh& out, float lengthMm,
                                   const std::vector<CORVAPt*>& region, const std::vector<CORVAPt*>& protectedPoints,
                                   int progress);

    // The border-mode collapse restricted to the border vertices nearest to
    // the points of `polylines` (CORVACollapseEdge_Polylines.cpp). Then
    // every border vertex of the result nearest to a point of a polyline
    // takes that polyline's index as its tag (the last such polyline wins;
    // other border vertices -1), and each boundary loop of the result whose
    // first point has an index replaces that polyline (points in loop order,
    // each tagged with the code of the border edge leaving it). The loops
    // come from `out` whether or not it is `in`. Null polylines are passed
    // over.
    // 0; -1, with `out` and the polylines untouched, where CollapseShortEdges
    // fails.
    int CollapseShortEdgesAtPolylines(const CObjTriMesh& in, CObjTriMesh& out, float lengthMm,
                                      std::vector<CObjPtCloud*>& polylines, int progress);

    // "Collapse Mesh Edges" on every selected mesh, the length in average
    // edge lengths of the first selected mesh; other objects are passed
    // over (CORVACollapseEdge_Command.cpp).
    void OnCollapseMeshEdges(const std::vector<CORVAObject*>& objects);

    // Own copies of the refiner's edge-code operations, same behaviour.
    static int32_t StepEdgeCode(int32_t code, int previous);
    static int32_t ComputeTwinCode(const CObjTriMesh& mesh, int32_t code);
    void GatherVertexFan(int32_t code, std::vector<int32_t>& fan) const;

    // Up to ten rounds of collapses over the work mesh, the final tagging or
    // thin-triangle deletion, and the compaction into `out` (its box and
    // normals made when finishOutput). Returns 0.
    int RunCollapse(CObjTriMesh& out, float lengthMm, uint8_t borderFlag, int progress, bool finishOutput = true);
    // 0 when the edge `code` of a live triangle collapsed, -1 when refused.
    int TryCollapseEdge(int32_t code, uint8_t borderFlag);
    // -1 when moving vertex p of the triangle of `code` to `target` leaves it
    // with a minimum angle below MinAngleAfterMove that is no improvement.
    int WouldDegenerate(int32_t code, int32_t p, const float* target, int32_t t, int32_t o) const;
    // -1 when, with p at `target`, the triangles on both sides of `code`
    // meet at a normal angle above MaxFoldAngle.
    int WouldFoldOver(int32_t code, int32_t p, const float* target, int32_t t, int32_t o) const;
    // Whether moving vertex p (whose fan m_vFan holds) to `target` leaves
    // no triangle of the fan degenerate (WouldDegenerate) and no edge of it
    // folded (WouldFoldOver).
    bool FanStaysSound(int32_t p, const float* target, int32_t t, int32_t o);
    // Deletes live triangles with three border corners and two or more
    // border edges whose height over some edge is below `lengthMm`.
    void DeleteThinBorderTriangles(float lengthMm);

    // While true, a round outside border mode passes over an edge refused
    // before when nothing its test reads has changed since; false tests it
    // again, as border mode always does (it tries only the triangles at the
    // border). The result is the same either way.
    bool m_bKeepRefusals = true;

    std::vector<int32_t> m_vTwins;
    CObjTriMesh m_WorkMesh;
    std::vector<int32_t> m_vFan;
    bool m_bRegionMode = false;
    // The cosine of the largest turn LimitBorderMoveTurn allows; below -1
    // when there is no limit.
    float m_fMinTurnCosine = -2.0f;

private:
    // Copies `in` into the work mesh (takes its geometry and tables over
    // when `take`) and builds the twin table; false, with `in` untouched,
    // when the input's corners are not all valid.
    bool PrepareWorkMesh(const CObjTriMesh& in, float lengthMm, CObjTriMesh* take = nullptr);
    // CollapseShortEdges from `in`, taken over when `take` (which is `in`).
    int CollapseFrom(const CObjTriMesh& in, CObjTriMesh* take, CObjTriMesh& out, float lengthMm, uint8_t borderFlag,
                     int progress, bool finishOutput);
    void SetProgress(int progress) const;
    bool IsLive(int32_t triangle) const { return m_WorkMesh.m_vTriangles[triangle].tag != DeletedTag; }
    bool FanTouchesBorder() const;

    // The normal of triangle f with its corner p at `target`.
    void MovedNormal(int32_t f, int32_t p, const float* target, float* normal) const;
    // Whether triangles of the (unit or zero) normals a and b meet at a
    // normal angle above MaxFoldAngle.
    bool FoldsOver(const float* a, const float* b) const;
    // Whether moving vertex p (whose fan m_vFan holds) to `target` turns a
    // triangle of its fan (t and o, which go, left out) further than the
    // limit of LimitBorderMoveTurn.
    bool TurnsTooFar(int32_t p, const float* target, int32_t t, int32_t o) const;
    // Whether the collapse removing t and o (-1 for none) removes a triangle
    // with an angle below MinAngleAfterMove.
    bool RemovesSliver(int32_t t, int32_t o) const;
    // The fan's triangles with their normals after the move FanStaysSound tests.
    struct MovedFace {
        int32_t triangle;
        float normal[3];
    };
    std::vector<MovedFace> m_vMovedNormals;

    // A refused collapse is refused again as long as nothing it read has
    // changed: the triangles of the two fans it walks (corners, twins, live
    // flags) and the positions and tags of their corners. A collapse changes
    // only triangles of the fans it walks itself, and moves its kept vertex:
    // it marks every corner of those fans with its tick, which reaches every
    // test that reads a changed triangle (it has a corner there at the end of
    // the refused edge) and, while the kept vertex's walked fan holds all
    // its live triangles (counted per vertex), every test that reads the
    // moved point. Once a fan does not, the refusals are no longer kept.
    // While RunCollapse runs the rounds; per code the tick at which it was
    // last refused (0 never), per vertex the tick of the last collapse that
    // marked it and its number of live triangles.
    void StartTracking();
    void StopTracking();
    bool RefusalStands(int32_t code) const;
    // The marks and counts of the collapse of the edge from e (fans of e
    // and of the removed vertex in m_vFanOfKept and m_vFan; triangles t and
    // o, -1 for none, removed) before the mesh changes.
    void NoteCollapse(int32_t e, int32_t t, int32_t o, bool eMoves);
    bool m_bTracking = false;
    uint32_t m_nCollapseTick = 0;
    std::unique_ptr<uint32_t[]> m_vRefusedAt;
    std::unique_ptr<uint32_t[]> m_vTouchedAt;
    std::unique_ptr<int32_t[]> m_vIncidence;
    std::vector<int32_t> m_vFanOfKept;
    // Per triangle the tick of the collapse that marked it last.
    std::unique_ptr<uint32_t[]> m_vSeenAt;

    // Vertices around the kept vertex (sorted), for the shared-neighbour test.
    std::vector<int32_t> m_vNeighbours;
    // Border mode: 1 for the vertices tagged BorderTag, kept with the tags
    // while RunCollapse runs; empty outside border mode.
    std::vector<uint8_t> m_vBorderVertex;
    // While RunCollapse runs: the number (from 1) of the last round in which
    // each vertex moved, and in which each triangle had a short edge when
    // its turn came or took a new corner (0: none). A round after the first
    // passes over a triangle that can have no short edge: none of its corners
    // moved, and it neither had a short edge at its turn nor took a new
    // corner in this round or the one before. Empty between runs: a collapse
    // tried then marks nothing.
    std::vector<uint8_t> m_vMovedInRound, m_vShortInRound;
    uint8_t m_nRoundStamp = 0;
};
