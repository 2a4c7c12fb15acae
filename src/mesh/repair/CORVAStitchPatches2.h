#pragma once
// Patch stitching: fills an open region of a scanned mesh with point-cloud
// patches scanned separately. The patches are matched onto samples of the
// mesh, the mesh is cut back around its border where patches overlap it, the
// patches are trimmed to the part that reaches the new border, the cut-away
// strip and the patches are merged into one weighted cloud, the transition is
// pulled onto the mesh surface, and the cloud is meshed into the opening of
// the cut mesh.
//
// Point tags as weights: in the strip's samples, in the trimmed patches and in
// the merged cloud a point's tag is a weight in per mille (1000 = full
// weight), which the out-of-core merge reads; the patches' own tags enter as
// their weights.
//
// The matching and the merge belong to the out-of-core module
// (mesh/repair/OutOfCoreMerging.h); without it installed every run fails.
//
// A stack object for one run; all intermediate clouds and meshes are local to
// the run. The grid loop and the trimming run OpenMP loops inside; the
// results do not depend on the thread count. User-interface thread only.

#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAMeshGrid;
class CORVAObject;

class CORVAStitchPatches2 : public CORVABase {
public:
    CORVAStitchPatches2();
    ~CORVAStitchPatches2() override;

    // The command "Stich Patches" (33552): mesh is the first selected object,
    // patches the point clouds of the second selection step.
    void OnStitchPatches(CORVAObject* mesh, const std::vector<CORVAObject*>& patches);

    // out := the mesh with the patches stitched into its opening. 0, or -1
    // (progress 0) on failure: no patch, a patch of fewer than two points,
    // the sampling, matching, a trim, the merge or the meshing failing.
    // Throws CCancelException when the user presses Escape at a progress
    // step. The mesh keeps its geometry and its triangle tags; the patches
    // are not changed (the run works on copies).
    int StitchPatches(CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& patches, float overlapRadius,
                      float meshingFactor, CObjTriMesh& out);

    // ---- steps (public for their tests) -----------------------------------

    // copies := one copy per patch; [S, copy 1, ..., copy n] are matched
    // onto one another with the monitor's logging off. 0 or -1.
    int MatchPatchesToMesh(CObjPtCloud& samples, const std::vector<CObjPtCloud*>& patches,
                           std::vector<CObjPtCloud>& copies);
    // The end vertices of every border edge of the mesh (adjacency built when
    // missing), each once in order of first appearance: into near when a
    // copy has a point within the overlap radius, else into far (when
    // given). Bounding boxes of both computed. The copies' grids must exist.
    void CollectBorderNearPatches(CObjTriMesh& mesh, std::vector<CObjPtCloud>& copies, CObjPtCloud& near,
                                  CObjPtCloud* far);
    // K := the mesh without the triangles with a corner within the overlap
    // radius of a point of I; X := those triangles; R := samples of X with
    // weights growing with the distance from I. The mesh's triangle tags
    // are left as they were.
    int CutMeshAtCurve(CObjTriMesh& mesh, CObjPtCloud& inner, CObjPtCloud& stripSamples, CObjTriMesh& kept,
                       CObjTriMesh& strip);
    // Keeps the points of the copy that connect to the outer transition
    // curve O (within twice the copy's spacing from point to point, from the
    // points within the overlap radius of O); of those, the ones within the
    // overlap radius of both O and I get their weight scaled by their
    // distance from I. Builds O's grid. 0, or -1 when the parallel loop
    // failed (copy unchanged).
    int TrimPatch(int index, CObjPtCloud& copy, CObjPtCloud& inner, CObjPtCloud& outer, CObjPtCloud& samples);
    // M := the merge of [R, copy 1, ..., copy n] at "MergeRad" / 1.1 with
    // "SmoothVal" (section "WU"), "SplitLimit" 0 and logging off for the call.
    // 0 or -1.
    int MergePatchesWithCutPart(CObjPtCloud& stripSamples, std::vector<CObjPtCloud>& copies, CObjPtCloud& merged);
    // Pulls each point of M near O onto the tangent plane of S, the more the
    // nearer to O. O's grid must exist (TrimPatch builds it).
    void PullTransitionOntoMesh(CObjPtCloud& merged, CObjPtCloud& samples, CObjPtCloud& outer);

    // ---- ray marking and border helpers (the run of CORVAStitchPatches uses them) ----

    // Nearer than this a triangle along a point's normal, or against it,
    // counts as under the point.
    static constexpr float RayHitThreshold = 0.5f;   // mm

    // Whether a ray from p along its normal, or failing that against it,
    // meets a triangle of the grid's mesh nearer than RayHitThreshold.
    static bool HitsMeshNearby(const CORVAMeshGrid& grid, const CORVAPt& p);
    // marks[i] := 2 when point i of the cloud HitsMeshNearby, else 1. OpenMP
    // loop (serial for small clouds); the marks do not depend on the thread
    // count. 0, or -1 when a thread failed (marks then incomplete).
    static int MarkPointsOverMesh(const CORVAMeshGrid& grid, const CObjPtCloud& cloud, std::vector<int8_t>& marks);
    // The vertices on the mesh's border edges (adjacency built when missing;
    // the mesh's point tags become 1 on them, 0 elsewhere), each once in order
    // of first appearance, that have no point of the cloud within its average
    // point distance x meshing factor, appended to out. Box of out computed.
    void CollectBorderFarFromCloud(CObjTriMesh& mesh, CObjPtCloud& cloud, float meshingFactor, CObjPtCloud& out);
    // Whether the cloud has a point within half the overlap radius of the
    // position (cloud grid of 3 x its average point distance).
    bool HasPointWithinHalfOverlap(CObjPtCloud& cloud, const float* position) const;

    // Parameters of the last run.
    float m_fOverlapRadius = 0.0f;    // mm
    float m_fSampleDistance = 0.0f;   // mm; mean of the patches' average point distances
    float m_fMeshingFactor = 0.0f;    // x the merged cloud's average point distance

    // Wall-clock seconds of each step of the last run, under the labels the
    // log shows, in order.
    struct StageTime {
        std::string label;
        double seconds = 0.0;
    };
    std::vector<StageTime> m_vStageTimes;

private:
    // Progress in per mille; throws CCancelException on Escape.
    void Progress(int permille);
};
