#pragma once
// Grains of the parallel mesh loops: the number of elements from which one
// more thread pays for being woken (see MeshLoopThreads). Each was measured
// with bench/loop_grain_bench, which times the loop on one thread per
// element and the cost of a parallel region whose idle threads sleep (the
// program's wait policy), and takes the size at which a thread's share of
// the work is worth a few wake-ups. Re-measure after changing a loop.

#include <cstddef>

namespace orvena::objects::LoopGrain {

// Welding reads: binary STL records read, copied and entered into the
// weld table, the table resolved and the welded mesh written (triangles).
constexpr size_t STLWeld = 4096;
// Vertex lists and neighbour search of the adjacency (triangles).
constexpr size_t Adjacency = 16384;
// Face normals (triangles).
constexpr size_t TriangleNormals = 65536;
// Vertex normals with their own vertex lists (triangles).
constexpr size_t VertexNormals = 16384;
// Crease normals (triangles).
constexpr size_t CreaseNormals = 16384;
// Rigid motion of points and normals (points + triangles).
constexpr size_t Transform = 65536;
// Fingerprint of the drawn geometry (vector elements hashed).
constexpr size_t Fingerprint = 65536;
// Picking along a ray through every triangle (triangles).
constexpr size_t Pick = 65536;
// Fixed-size records decoded from a file (records).
constexpr size_t FileRecords = 16384;

}   // namespace orvena::objects::LoopGrain
