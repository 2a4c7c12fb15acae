#pragma once
// Which points of a point cloud can the viewer see past a mesh? Each cloud
// is split by rays from its points toward the eye: a point whose ray meets
// no triangle of the mesh is visible, the others are hidden.
//
// Stack object created for one command. The ray loop runs on the OpenMP
// workers (serial below a size where threads pay); the results keep the
// source order of the points, so any thread count gives the same clouds.

#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVACloudRay : public CORVABase {
public:
    // Object colours of the results (packed RGB, red in the low byte).
    static constexpr unsigned VisibleColour = 65280;   // green
    static constexpr unsigned InvisibleColour = 255;   // red
    // Triangle grid cell size in average edge lengths.
    static constexpr float GridCellFactor = 3.0f;
    // Fewest points for which the ray loop runs on threads.
    static constexpr int ParallelThreshold = 4096;

    CORVACloudRay();
    ~CORVACloudRay() override;
    CORVACloudRay(const CORVACloudRay&) = delete;
    CORVACloudRay& operator=(const CORVACloudRay&) = delete;

    // "Shoot Cloud Ray" ("Keep old data" preset off), then in the undo step
    // "Separate visible and invisible cloud" every point cloud of the list
    // (other kinds are passed over) is split along the active view's
    // toward-eye direction into "Visible Cloud %d" (green) and "Invisible
    // Cloud %d" (red), %d its place in the list from 0; an empty part is not
    // added. Without "Keep old data" the source leaves into the undo step.
    // A cloud whose split failed gets "Error in Separate visible and
    // invisible cloud Object <name>", no results, and stays. A mesh that is
    // not a triangle mesh, or no active view, ends the command after the
    // dialog without change.
    void OnShootCloudRay(CORVAObject* mesh, const std::vector<CORVAObject*>& clouds);
    // Appends to `visible` a copy of every point of the cloud whose ray along
    // `direction` (unit vector toward the eye) meets no triangle of the mesh,
    // and to `invisible` every other point, both in source order. Builds the
    // mesh's grid with cell size 3 x its average edge length when missing.
    // 0, or -1 when the test failed (a triangle corner outside the mesh's
    // points, or an error in the ray loop): both outputs are then left as
    // they were.
    int SeparateVisiblePoints(const CObjPtCloud& cloud, CObjPtCloud& visible, CObjPtCloud& invisible, CObjTriMesh& mesh,
                              const float direction[3]);
};
