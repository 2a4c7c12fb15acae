#pragma once
// Mesh utilities that the scene objects call; the mesh function class of the
// mesh library forwards to these.

#include <cstddef>
#include <cstdint>

class CObjTriMesh;

namespace orvena::objects {

// Threads for a mesh loop over `count` elements where one thread pays for
// waking it only from `grain` elements on: 1 below 2 * grain elements, else
// one per processor (at most the OpenMP setting, omp_get_max_threads), so
// that every team is one thread or the whole team and the runtime keeps its
// pooled threads from loop to loop.
// Each loop's grain comes from a benchmark (see LoopGrain.h); results of the
// mesh loops do not depend on the count.
int MeshLoopThreads(size_t count, size_t grain);
// The rule for loops without a measured grain: 1 below
// CObjTriMesh::ParallelThreshold elements, else one per processor (at most
// the OpenMP setting).
int MeshLoopThreads(size_t count);
// Replaces the rule above while positive (0 restores it). For tests and
// benchmarks that compare thread counts; not for production code.
void SetMeshLoopThreadOverride(int threads);
// The count set above; 0 while the rule applies.
int GetMeshLoopThreadOverride();

// Swaps corners 1 and 2 of every triangle, then rebuilds the adjacency and
// the normals; the crease normals are marked for recomputation.
void InvertOrientation(CObjTriMesh& mesh);
// Vertices - distinct undirected edges + triangles.
int32_t ComputeEulerCharacteristic(const CObjTriMesh& mesh);
// Sum of the triangle areas (mm²).
float ComputeSurfaceArea(const CObjTriMesh& mesh);
// |sum of the signed tetrahedra about the centroid| / 6 (mm³); meaningful for
// closed, consistently oriented meshes.
float ComputeVolume(const CObjTriMesh& mesh);

}   // namespace orvena::objects
