#pragma once
// Band meshing between polylines: a single strip of triangles whose vertices
// are exactly the points of the polylines (none added, moved or dropped). The
// points are paired by a monotone path of least summed squared distance; for
// closed loops the best of up to 20 start pairs wins.
//
// A stack object without data of its own; it never owns document objects.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAMeshingStructured : public CORVABase {
public:
    CORVAMeshingStructured();
    ~CORVAMeshingStructured() override;

    // Meshes the band between a and b into out (empty on entry): na + nb
    // vertices, full copies of the points; na + nb - 2 triangles when open,
    // na + nb when closed. The points' normals become unit tangents. 0 on
    // success, -1 on failure with out untouched.
    int MeshBetweenPolylines(CObjPtCloud& a, CObjPtCloud& b, CObjTriMesh& out, uint8_t closed, uint8_t debug);
    // The bands a-b and b-c in one mesh in which b's points appear once.
    int MeshThreePolylines(CObjPtCloud& a, CObjPtCloud& b, CObjPtCloud& c, CObjTriMesh& out, uint8_t closed);
};
