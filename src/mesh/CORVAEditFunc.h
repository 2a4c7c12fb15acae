#pragma once
// Edit functions on clouds and meshes. For now the mirror copies at the
// coordinate planes, which the solids and the polygon triangulation use.
//
// A flag equal to 1 negates that coordinate (the sign bit flips, so 0 becomes
// -0); any other value leaves it. Stack object; one thread at a time.

#include <cstdint>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;

class CORVAEditFunc : public CORVABase {
public:
    CORVAEditFunc() = default;
    ~CORVAEditFunc() override = default;
    CORVAEditFunc(const CORVAEditFunc&) = delete;
    CORVAEditFunc& operator=(const CORVAEditFunc&) = delete;

    // Negates the flagged coordinates of every point; normals, colours and
    // tags are copied unchanged. target may be source (in place); otherwise
    // the points are appended to it. The target's centre is marked invalid
    // and its bounding box recomputed.
    void FlipCoordinates(CObjPtCloud& source, CObjPtCloud& target, int32_t flipX, int32_t flipY, int32_t flipZ);
    // target (emptied first; may be source) = source with the flagged
    // coordinates of positions and of vertex and triangle normals negated;
    // point i and triangle j stay point i and triangle j, colours and tags
    // stay. A mirror in an odd number of planes reverses handedness: then
    // every triangle's orientation is inverted (second and third corner
    // swapped) and the adjacency and normals are rebuilt, so an outward
    // oriented mesh stays outward oriented. The bounding box is recomputed.
    void FlipMeshCoordinates(CObjTriMesh& source, CObjTriMesh& target, int32_t flipX, int32_t flipY, int32_t flipZ);
};
