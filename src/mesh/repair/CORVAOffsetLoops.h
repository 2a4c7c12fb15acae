#pragma once
// Boundary loops and closed-loop resampling for offset surfaces and the
// stitcher: the operations of the offset class that use no state of an
// offset run, kept here so that the stitcher below the offset library can
// call them and the offset class can forward to them.
//
// Loops are clouds of copies of mesh vertices in the direction of the open
// edges (counter-clockwise around the outer rim of a surface seen from its
// normal side), each point tagged with the edge code 3·t + k of the open edge
// that leaves it (CORVAMeshBoundaries::GetPartBoundaries); the first point is
// not repeated at the end.
//
// Stateless; user-interface thread or any one thread at a time per mesh.

#include <vector>

class CObjPtCloud;
class CObjTriMesh;

class CORVAOffsetLoops {
public:
    // Closes the polyline, resamples it at equal arc-length steps of about
    // `spacing` (trunc(length / spacing) - 1 points, the closing point left
    // out) and removes the loops where it touches itself (tolerance 0.5 ×
    // spacing, taken as closed). 0; -1 with the polyline unchanged when the
    // spacing is not a positive number or fewer than 3 points would remain.
    static int ResampleClosedPolylineLoop(CObjPtCloud& polyline, float spacing);
    // The boundary curve of most points (the first on a tie) into `loop`,
    // the mesh's adjacency built. 0, or -1 with `loop` untouched when the mesh
    // has no border (or is invalid).
    static int GetMeshBoundaryLoop(CObjTriMesh& mesh, CObjPtCloud& loop);
    // Appends two new clouds (owned by the caller): the boundary curve of
    // largest x-y box area (GetXYBoxArea, the first on a tie), then the
    // largest of the others. 0, or -1 with nothing appended when the mesh has
    // fewer than two boundary curves.
    static int GetBoundaryLoopsLargestFirst(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& loops);
    // Area of the cloud's bounding box in the x-y plane; 0 for an empty cloud.
    static float GetXYBoxArea(const CObjPtCloud& cloud);
};
