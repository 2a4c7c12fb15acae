#pragma once
// Completing a cast case's working model from separate scans.
//
// Matching and merging (CCastImproveModel_Match.cpp, _Merge.cpp): crowns that
// the user picked on a crown scan are cut out along their pick axes,
// registered onto the work model by the pick pairs and merged into a new
// work model. Segmentation and gingiva (CCastImproveModel_Segment.cpp,
// _Gingiva.cpp): the crown at a stored crown position cut out inside a cone
// built from the model, and a scanned gingiva mask merged into the model
// between its two borders.
//
// Picks: `CORVAPt` records whose position is the picked surface point and
// whose normal is the direction of the pick's axis; the i-th crown pick and
// the i-th model pick mark the same crown. The axis segment of a pick with
// position p, unit axis n and half length h runs from p - h n to p + h n; a
// position is near it when its projection falls on the segment (both ends
// included) within the axis radius, half the application's crown-extension
// diameter. A zero axis (the auxiliary pick) shrinks the segment to p.
//
// The operations overwrite the vertex and triangle tags of the meshes they
// are given (triangle tag -1: left out by the copy that skips deleted
// triangles); callers that need the tags save and restore them. Outputs are
// caller-owned objects that the operation fills. Lengths in millimetres.
//
// A stack object of one operation; user-interface thread only (the
// registration, sampling, offset and re-meshing steps run OpenMP loops
// inside).

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CCastImproveModel : public CORVABase {
public:
    static constexpr int Success = 0;
    static constexpr int Failure = -1;

    // Half lengths of the axis segments: the first cut of the crown scan, the
    // cut anew in the registered pose and the merge's border split, the
    // crown region of the segmentation.
    static constexpr float FirstCutHalfLength = 5.0f;
    static constexpr float RecutHalfLength = 10.0f;
    static constexpr float MergeSplitHalfLength = 10.0f;
    static constexpr float SegmentHalfLength = 15.0f;
    // The auxiliary pick of two pick pairs lies this far above their middle.
    static constexpr float AuxiliaryPickHeight = 10.0f;

    // Seconds of the stages of the last merge or gingiva merge (0 for a stage
    // that did not run), for the benchmarks.
    struct StageTimes {
        double border = 0.0;     // crowns: border split and trim; gingiva: borders and first clip
        double sampling = 0.0;   // crowns: samples and colours; gingiva: collapses and first stitch
        double remesh = 0.0;     // crowns: re-meshing; gingiva: smoothing, second clip and stitch
        double finish = 0.0;     // crowns: seam smoothing and largest part; gingiva: hole filling and tags
    };
    StageTimes m_StageTimes;

    CCastImproveModel();
    ~CCastImproveModel() override;

    // The axis radius (half the crown-extension diameter) and the
    // crown-extension angle in radians, from the application object; 0
    // without one.
    float GetAxisRadius() const;
    float GetExtensionAngle() const;

    // ---- matching (CCastImproveModel_Match.cpp) -----

    // Replaces the geometry of crownScan by the picked crowns registered onto
    // workModel, its stored frame by the registration transform; its
    // vertex-colour flag is kept. crownPicks and modelPicks hold the same
    // number (at least one) of picks; two pairs gain the auxiliary pick. On
    // failure crownScan keeps geometry and frame (its tags are overwritten):
    // -1 (also for an empty work model or pick clouds of different sizes), or
    // the negative code of the pre-registration.
    int MatchCrownsToModel(CObjTriMesh& crownScan, CObjTriMesh& workModel, CObjPtCloud& crownPicks,
                           CObjPtCloud& modelPicks);
    // Copies the triangles of mesh whose three vertices lie near an axis of
    // the points into out (bounding box computed). Vertex tags end 1 near an
    // axis, else -1; triangle tags 0 kept, -1 left out. Always 0.
    int CutAlongAxes(CObjTriMesh& mesh, const CObjPtCloud& axes, float halfLength, CObjTriMesh& out);
    // Appends the points of cloud near an axis to nearCloud and all others to
    // farCloud, in their order; both compute their bounding boxes. Always 0.
    int SplitCloudByAxes(const CObjPtCloud& cloud, const CObjPtCloud& axes, float halfLength, CObjPtCloud& nearCloud,
                         CObjPtCloud& farCloud);
    // Moves part onto workModel by the pick pairs (one pair: rotation tests
    // about the pick axis; two or more: fixed-point registration, two pairs
    // first gaining the auxiliary pick) and makes the transform its stored
    // frame. 0, or the registration's negative code with part unchanged.
    int PreRegisterByPicks(CObjTriMesh& workModel, CObjPtCloud& crownPicks, CObjPtCloud& modelPicks, CObjTriMesh& part);
    // Appends to each of the two two-point clouds the point 10 above the
    // middle of its picks along the mean of their axes, with a zero normal.
    // -1, nothing appended, unless both clouds hold exactly two points.
    int AddAuxiliaryPick(CObjPtCloud& crownPicks, CObjPtCloud& modelPicks);
    // Best fit of part onto workModel, applied to part and accumulated into
    // its stored frame (R2 R, R2 t + t2). -1, part unchanged, on failure.
    int BestFitToModel(CObjTriMesh& workModel, CObjTriMesh& part);
    // Cuts part anew (half length 10) from the whole crown scan moved by
    // part's stored frame, along the pick whose axis line passes nearest to
    // part's centre (the first on ties), keeping the largest connected piece.
    // part keeps its stored frame. 0, or -1 without picks.
    int RecutRegisteredCrown(CObjTriMesh& workModel, const CObjTriMesh& crownScan, const CObjPtCloud& crownPicks,
                             CObjTriMesh& part);

    // ---- merging (CCastImproveModel_Merge.cpp) -----

    // The improved work model: the work model's border where the crowns
    // touch it trimmed, the crowns' samples re-meshed into it, the seam
    // smoothed, the largest part kept. Vertex colours only when both inputs
    // have them. 0, or -1 (output to be discarded).
    int MergeCrownsIntoModel(CObjTriMesh& workModel, CObjTriMesh& crowns, const CObjPtCloud& modelPicks,
                             CObjTriMesh& output);
    // Copies mesh into out without the triangles within 0.5 of a triangle
    // that uses a border vertex (vertex index in the border point's tag).
    // The crown mesh is not read. 0, or -1 for a tag that names no vertex.
    int TrimAroundBorderPoints(CObjTriMesh& mesh, const CObjTriMesh& crowns, const CObjPtCloud& border,
                               CObjTriMesh& out);
    // One Laplacian pass over the vertices of mesh within 0.1 of a seam
    // point; nothing without seam points. Always 0.
    int SmoothSeamVertices(CObjTriMesh& mesh, CObjPtCloud& seam);
    // Colours every target point from the nearest source point within
    // maxDistance, else with the source's mean colour (each byte on its own);
    // the top byte becomes 0. An empty source changes nothing. Always 0.
    int TransferVertexColours(CObjPtCloud& target, CObjPtCloud& source, float maxDistance);
    // The local surface normal at a point on a triangle: the least-squares
    // plane of the vertices closer than 5 average edges (at least 5 of them),
    // turned to the triangle's side, else the triangle's normal.
    void EstimatePickNormal(CObjTriMesh& mesh, int triangle, const float* point, float* normal);

    // ---- crown segmentation (CCastImproveModel_Segment.cpp) -----

    // The crown of model at the position (p, axis n), cut out inside the
    // crown cone, into out (vertex tags 0, the model's vertex-colour flag).
    // -1 when the axis cut is empty or the cone fails.
    int SegmentCrownAtPosition(CObjTriMesh& model, const CORVAPt& position, CObjTriMesh& out);
    // The segmentation's choice: every region vertex is tagged inside the
    // cone (-1) or outside (0) by three rays (+y, -y, +x; a ray leaving
    // through a triangle that faces along it votes inside, a miss or a
    // triangle facing against it outside; ties are inside), and the
    // triangles with an inside vertex are copied into out (bounding box and
    // normals computed, vertex tags 0). Always 0.
    int SelectInsideCone(CObjTriMesh& region, CObjTriMesh& cone, CObjTriMesh& out);
    // The crown cone of the crown region: its top, grown within the extension
    // angle and then along its border ring, offset by 0.25, with a skirt out
    // by 7 in the border's plane and down by 16. region's tags change.
    // 0 or -1.
    int BuildCrownCone(CObjTriMesh& region, const CORVAPt& position, CObjTriMesh& cone);
    // Grows the region (triangle tag 0) from the stacked triangles across
    // edges to neighbours within the extension angle of +z. Needs the edge
    // tables.
    void GrowByNormalAngle(CObjTriMesh& mesh, std::vector<int32_t>& stack);
    // Grows the region (triangle tag 0) from the stacked triangles across
    // edges to neighbours whose centroid has a ring point within 2.5. The
    // ring's point grid must exist; needs the edge tables.
    void GrowAlongRing(CObjTriMesh& mesh, CObjPtCloud& ring, std::vector<int32_t>& stack);

    // ---- gingiva (CCastImproveModel_Gingiva.cpp) -----

    // model with the surface between the mask's outer and inner borders
    // replaced by the mask, faired at both seams; tags and colours from the
    // model where a vertex is the model's. 0 or -1.
    int MergeGingivaMask(CObjTriMesh& model, CObjTriMesh& mask, CObjTriMesh& output);
    // The longest boundary loop of the mask (the first of equal ones) and
    // the longest of the others. 0, or -1 with fewer than two loops.
    int GetGingivaBorders(CObjTriMesh& mask, CObjPtCloud& outer, CObjPtCloud& inner);
    // Each mesh vertex with a model vertex within 0.001 takes its tag (and
    // its colour when the model has vertex colours); the others get tag 0.
    void TransferVertexTags(CObjTriMesh& model, CObjTriMesh& mesh);
};
