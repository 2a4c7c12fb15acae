#pragma once
// Grains of the parallel mesh loops: the number of elements from which one
// more thread pays for being woken (see MeshLoopThreads). The measured ones
// come from bench/loop_grain_bench, which times each loop family on jaws of
// 5k to 300k triangles with 1 to 16 threads, idle threads sleeping (the
// program's wait policy); a grain is about the triangles per thread at the
// fastest count. Re-measure after changing a loop.

#include <cstddef>

namespace orvena::objects::LoopGrain {

// Welding reads: binary STL records read, copied and entered into the weld
// table, the table resolved and the welded mesh written (triangles).
// Measured: 2 threads from 10k, 8 from 50k.
constexpr size_t STLWeld = 6144;
// Vertex lists and neighbour search of the adjacency (triangles). The
// parallel build does about twice the work of the single pass: 2 threads
// lose, 4 win from 25k.
constexpr size_t Adjacency = 6144;
// Face normals (triangles); 4 threads win from 5k.
constexpr size_t TriangleNormals = 1024;
// Vertex normals from the adjacency's lists (vertices), a loop of the same
// cost per element as the face normals; not measured on its own.
constexpr size_t NormalsFromAdjacency = 1024;
// Vertex normals with vertex lists of their own (triangles): the single pass
// is so cheap that building the lists pays only near a million triangles.
constexpr size_t VertexNormals = 131072;
// Crease normals (triangles); 4 threads win from 10k.
constexpr size_t CreaseNormals = 2048;
// Rigid motion of points and normals (points + triangles); 4 threads win
// from 5k triangles.
constexpr size_t Transform = 1024;
// Not measured yet, set to the scale of the measured loops: fingerprint of
// the drawn geometry (vector elements hashed), picking along a ray through
// every triangle (triangles), fixed-size records decoded from a file
// (records).
constexpr size_t Fingerprint = 65536;
// Not measured yet: edge lengths of the average edge (triangles; three
// square roots and three corner reads each, the sum added up on one thread).
constexpr size_t EdgeLengths = 32768;
constexpr size_t Pick = 16384;
// Not measured yet: bounding box of the points (points) and the check of the
// corner indices (triangles), a few compares per element at memory speed.
constexpr size_t Scan = 32768;
// Not measured yet: a mesh appended to another (points + triangles), a copy
// at memory speed after the vectors have grown.
constexpr size_t Copy = 65536;
constexpr size_t FileRecords = 16384;

}   // namespace orvena::objects::LoopGrain
