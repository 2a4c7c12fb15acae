#pragma once
// Rotations of clouds and meshes by an angle in degrees about the axis
// through two points, into a new object or in place, and translations into
// new objects. The axis runs from P2 towards P1 and passes through P2; the
// turn is right-handed about that direction (turning (1, 0, 0) by 90 degrees
// about P1 = (0, 0, 1), P2 = 0 gives (0, 1, 0)). All arithmetic is in single
// precision.
//
// Every rotation returns 0, or -1 when P1 equals P2; then it changes nothing.
// The copies append to their target (the mesh copy empties it first) and
// recompute its bounding box; they touch neither the document nor the undo
// step.
//
// OnRotate and OnTranslate are the commands on a list of objects (no menu
// command reaches them): their dialog, then one undo step "Rotate" or
// "Translate" with a new object per cloud, mesh and indexed cloud, added as
// its source's successor (kept beside it when "Keep old data" is on) with
// the status "Rotated" or "Translated"; other kinds are passed over, and a
// rotation about two equal points adds nothing.
//
// Stack object; the rotations and translations on any thread, one object
// per thread; the commands on the user-interface thread.

#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPointCloud;
class CObjPtCloud;
class CObjTriMesh;

class CEditRotate : public CORVABase {
public:
    CEditRotate() = default;
    ~CEditRotate() override = default;
    CEditRotate(const CEditRotate&) = delete;
    CEditRotate& operator=(const CEditRotate&) = delete;

    // The 3 x 3 rotation (rows) about the unit direction P1 - P2 by the
    // angle; -1 (and R untouched) when P1 equals P2.
    static int RotationMatrix(const float P1[3], const float P2[3], float angle, float R[3][3]);

    // Appends one point per source point at its rotated position, with normal
    // 0, the default colour and tag 0.
    int RotateCloudCopy(const CObjPtCloud& source, CObjPtCloud& target, const float P1[3], const float P2[3],
                        float angle);
    // target = the source's triangles unchanged and its vertices rotated
    // (normal 0, default colour, tag 0); the target takes the source's
    // average edge length (computed on the source when not yet known), its
    // adjacency is built and its normals computed without creases.
    int RotateMeshCopy(CObjTriMesh& source, CObjTriMesh& target, const float P1[3], const float P2[3], float angle);
    // Appends a new point per source point at its rotated position.
    int RotatePointCloudCopy(const CObjPointCloud& source, CObjPointCloud& target, const float P1[3], const float P2[3],
                             float angle);
    // Moves every point of the cloud (the same point objects) and drops its
    // search grids.
    int RotateCloudInPlace(CObjPointCloud& cloud, const float P1[3], const float P2[3], float angle);

    // Appends one point per source point at p + t with the source's normal,
    // the default colour and tag 0.
    void TranslateCloudCopy(const CObjPtCloud& source, CObjPtCloud& target, const float t[3]);
    // target = the source's triangles unchanged and every vertex at p + t
    // with its normal, the default colour and tag 0.
    void TranslateMeshCopy(const CObjTriMesh& source, CObjTriMesh& target, const float t[3]);
    // Appends a new point per source point at p + t.
    void TranslatePointCloudCopy(const CObjPointCloud& source, CObjPointCloud& target, const float t[3]);

    void OnRotate(const std::vector<CORVAObject*>& objects);
    void OnTranslate(const std::vector<CORVAObject*>& objects);
};
