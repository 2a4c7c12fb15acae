#pragma once
// The older patch stitching: one mesh and one scanned patch cloud. The patch
// is split by rays along its point normals into the part over the mesh's
// opening and the part lying on the mesh; the mesh is cut back around its
// border where the patch covers it; the cut-away strip's samples and the
// patch's part on the mesh near the border are clustered together with
// weights that hand over from the patch at the border to the mesh away from
// it; the cut mesh is grown over the patch and the clustered transition.
// The results are the mesh "Stitched" and the merged cloud "New points".
//
// A stack object for one run; the intermediate clouds and meshes are local
// to the run. The ray marking runs an OpenMP loop inside; the results do not
// depend on the thread count. User-interface thread only.

#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAStitchPatches : public CORVABase {
public:
    CORVAStitchPatches();
    ~CORVAStitchPatches() override;

    // The command "Stich Meshes": the mesh and the patch cloud stitched with
    // the parameters of the "Stitch Patch" dialog.
    void OnStitchMeshes(CORVAObject* mesh, CORVAObject* cloud);

    // out := the mesh with the patch stitched into its opening, newPoints :=
    // the cloud it was meshed with. Uses the four members below. 0, or -1
    // (progress 0) on failure: a parameter that is not a positive number (the
    // filter radius may be 0), a cloud of fewer than two points or without
    // normals, the sampling, the ray marking or the meshing failing. Escape
    // during the meshing throws CCancelException. The mesh keeps its
    // geometry and triangle tags; the cloud is not changed.
    int StitchPatch(CObjTriMesh& mesh, CObjPtCloud& cloud, CObjTriMesh& out, CObjPtCloud& newPoints);

    // ---- steps (public for their tests) -----------------------------------

    // T := the points of the mesh's boundary loops that have a cloud point
    // within the overlap radius. 0, or -1 for an invalid mesh.
    int FindTransitionCurve(CObjTriMesh& mesh, CObjPtCloud& cloud, CObjPtCloud& transition);
    // P := the cloud's points with no triangle of the mesh within 0.5 mm
    // along or against their normals; Q := those with one that lie within
    // the overlap radius of T. The mesh's grid must exist. 0, or -1 when the
    // ray marking failed.
    int SegmentPatch(CObjTriMesh& mesh, CObjPtCloud& cloud, CObjPtCloud& transition, CObjPtCloud& interior,
                     CObjPtCloud& patchTransition);
    // marks[i] := 2 when the mesh lies within 0.5 mm of cloud point i along
    // or against its normal, else 1 (OpenMP loop). 0 or -1.
    int MarkPatchPointsOnMesh(CObjTriMesh& mesh, CObjPtCloud& cloud, std::vector<int8_t>& marks);
    // K := the mesh without the triangles with a corner within the overlap
    // radius of T; D := samples of the cut-away triangles at the sample
    // radius. 0 or -1.
    int CutMeshNearCurve(CObjTriMesh& mesh, CObjPtCloud& transition, CObjTriMesh& kept, CObjPtCloud& stripSamples);
    // Weighs Q (full at T, none at the overlap radius) and D (the other way
    // round), clusters them and appends the cluster points to M, which
    // starts as P.
    void MergeTransitions(CObjPtCloud& interior, CObjPtCloud& patchTransition, CObjPtCloud& stripSamples,
                          CObjPtCloud& transition, CObjPtCloud& merged);
    // E := K's border vertices with no point of M within M's average point
    // distance x meshing factor (K's point tags: 1 on the border, else 0).
    void CollectBordersToExclude(CObjTriMesh& kept, CObjPtCloud& merged, CObjPtCloud& excluded);

    float m_fOverlapRadius = 0.0f;   // mm
    float m_fSampleRadius = 0.0f;    // mm; spacing of the strip's samples, cluster radius
    float m_fFilterRadius = 0.0f;    // mm; half length of the cluster cylinders
    float m_fMeshingFactor = 0.0f;   // x the merged cloud's average point distance
};
