#pragma once
// The last steps on a cast framework: the antagonist's penetration removed
// from the elements, the elements merged into one closed "FinalConstruction"
// (mesh Booleans, or voxel grids when those fail) and taken apart again.
// Created on the stack for one operation; the document changes inside one
// undo step per operation.
//
// The merge works on copies: the added elements are repaired and the removal
// elements moved along their normals as working copies, so the document's
// elements are unchanged by a merge, failed or not, and a second merge moves
// a cement gap by the same amount as the first.

#include <functional>
#include <memory>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVABoole;
class CORVAObject;

class CCastFinalize : public CORVABase {
public:
    static constexpr float FoldOverLimit = 2.617994f;   // radians (150 degrees)
    static constexpr int SelfIntersectionHoleLimit = 100;
    static constexpr int BooleanTries = 4;
    static constexpr float RetentionOffsetMove = 0.02f;
    static constexpr float CementGapMove = -0.01f;
    static constexpr float IntersectionMatchRadius = 0.01f;
    static constexpr float ReferenceKeepDistance = 0.02f;
    static constexpr float VoxelCell = 0.1797f;
    static constexpr float ReducedCopyTolerance = 0.02f;

    static constexpr int RemovePenetrationString = 292;
    static constexpr int RemovePenetrationFailedString = 242;
    static constexpr int MergeElementsString = 239;
    static constexpr int MergeFailedString = 240;
    static constexpr int SeparateElementsString = 379;
    static constexpr int ProcessingString = 204;
    static constexpr int ReadyString = 201;

    // Every selected element minus the antagonist, each result replacing its
    // element inside the undo step "Remove Penetration". A failed difference,
    // no antagonist or an empty selection: message 242, the document and its
    // undo step as before.
    void RemovePenetration(CObjTriMesh* antagonist, const std::vector<CORVAObject*>& selection);
    // element minus antagonist into the empty result; the element's holes are
    // filled first (in place) and the antagonist turned to face down for the
    // operation and back afterwards. The difference's status (negative on
    // failure).
    int SubtractAntagonist(CObjTriMesh& antagonist, CObjTriMesh& element, CObjTriMesh& result);

    // The added elements united, the removal elements subtracted, into a new
    // "FinalConstruction" (status "CastConst") that lists the ids of the
    // locked element copies that replace the added elements. The reference
    // mesh (may be null) only decides where the seams are smoothed. Both
    // paths failing: message 240 and no change. Needs one element to add.
    void MergeElements(CObjTriMesh* reference, const std::vector<CObjTriMesh*>& add,
                       const std::vector<CObjTriMesh*>& remove);
    // The mesh path. Repairs the added meshes in place (MergeElements passes
    // working copies); the removal elements are read only. 0 or -1.
    int MergeByMeshBooleans(CObjTriMesh* reference, const std::vector<CObjTriMesh*>& add,
                            const std::vector<CObjTriMesh*>& remove, CObjTriMesh& result);
    // The voxel path at VoxelCell, with the tray core's grid steps and one
    // meshing at the end; removal elements unmoved, inputs read only. 0 or -1.
    int MergeVolumetric(CObjTriMesh* reference, const std::vector<CObjTriMesh*>& add,
                        const std::vector<CObjTriMesh*>& remove, CObjTriMesh& result);
    // Tags the merged mesh's vertices nearest to the intersection points
    // (within 0.01, unless the reference lies within 0.02 of the point) and
    // re-meshes the band around them.
    void MarkIntersectionArea(CObjTriMesh* reference, CObjTriMesh& merged, const CObjPtCloud& points);
    // 0, or -1 with the mesh unchanged.
    int ReduceIntersectionArea(CObjTriMesh& merged);
    // p += distance x vertex normal, then triangle grid dropped and box
    // recomputed.
    static void OffsetAlongNormals(CObjTriMesh& mesh, float distance);

    // The element copies listed by the merged construction brought back
    // unlocked and the construction taken out, in the undo step "Separate
    // Elements".
    void SeparateElements(CObjTriMesh& merged);

    // Tests and benchmarks only: the operator each Boolean step of the mesh
    // merge and the penetration removal creates (a fresh CORVABoole when
    // empty).
    using BooleFactory = std::function<std::unique_ptr<CORVABoole>()>;
    static void SetBooleFactoryForTests(BooleFactory factory);

private:
    static std::unique_ptr<CORVABoole> NewBoole();
    void SetStatusText(int id, const char* english);
    void ShowMessage(int id, const char* english);
    // Reduced display copy, changed flag and tool-committed hook of a merge.
    void FinishResult(CObjTriMesh& result);
};
