#pragma once
// The surface normal at a point picked in the view, shared by the pick-based
// registration tools: a plane through the object's points within ten spacings
// of the picked position (squared distances compared strictly), turned toward
// the viewer (negated when its dot product with the view direction is
// negative).
//
// Clouds need at least five such neighbours and a plane that fits (else -1,
// the normal unwritten, and the pick is to be ignored). A mesh never fails:
// the picked triangle's normal, replaced by the fitted plane's when five
// vertices are near.
//
// User-interface thread only (the spacing caches of the objects are filled).

class CObjPointCloud;
class CObjPtCloud;
class CObjTriMesh;

namespace orvena::registration {

constexpr int kMinimumPickNeighbours = 5;
constexpr float kPickNeighbourSpacings = 10.0f;

// viewDirection may be null (no view): the normal is then not turned.
int EstimateIndexedCloudPickNormal(CObjPointCloud& cloud, const float position[3], const float* viewDirection,
                                   float normal[3]);
int EstimateCloudPickNormal(CObjPtCloud& cloud, const float position[3], const float* viewDirection, float normal[3]);
int EstimateMeshPickNormal(CObjTriMesh& mesh, int triangle, const float position[3], const float* viewDirection,
                           float normal[3]);

}   // namespace orvena::registration
