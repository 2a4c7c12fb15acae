#pragma once
// Mesh utilities that the scene objects call; the mesh function class of the
// mesh library forwards to these.

#include <cstddef>
#include <cstdint>

class CObjTriMesh;

namespace orvena::objects {

// Threads for a mesh loop over `count` elements: 1 below 1000, else one per
// processor. Results of the mesh loops do not depend on it.
int MeshLoopThreads(size_t count);
// Replaces the rule above while positive (0 restores it). For tests and
// benchmarks that compare thread counts; not for production code.
void SetMeshLoopThreadOverride(int threads);

// Swaps corners 1 and 2 of every triangle, then rebuilds the adjacency and
// the normals.
void InvertOrientation(CObjTriMesh& mesh);
// Vertices - distinct undirected edges + triangles.
int32_t ComputeEulerCharacteristic(const CObjTriMesh& mesh);
// Sum of the triangle areas (mm²).
float ComputeSurfaceArea(const CObjTriMesh& mesh);
// |sum of the signed tetrahedra about the centroid| / 6 (mm³); meaningful for
// closed, consistently oriented meshes.
float ComputeVolume(const CObjTriMesh& mesh);

}   // namespace orvena::objects
