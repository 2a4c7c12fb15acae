#pragma once
// Pieces the smoother's source files share: the one-ring table, vertex
// indices of point pointers, and the finishing of a moved mesh.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVAPt.h"

class CObjTriMesh;
class CORVAMeshEdges;

namespace orvena::mesh::smoothing {

// The one-ring of every vertex as a flat table: neighbours of v are
// ring[offsets[v]] .. ring[offsets[v + 1] - 1], the distinct other corners of
// v's triangles in ascending triangle order and corner order (the order of
// CORVAMeshEdges::GetNeighbourVertices). Builds the mesh's adjacency when
// missing. Touches no tags; runs in parallel on large meshes.
struct OneRing {
    std::vector<int32_t> offsets;
    std::vector<int32_t> ring;

    int Count(int v) const { return offsets[v + 1] - offsets[v]; }
    const int32_t* Begin(int v) const { return ring.data() + offsets[v]; }
};
void BuildOneRing(CObjTriMesh& mesh, OneRing& out);
// The one-ring of one vertex in the same order, appended to out; the mesh's
// adjacency must exist. Returns the number appended.
int AppendOneRing(const CORVAMeshEdges& edges, int v, std::vector<int32_t>& out);

// Index of the record in the mesh's point vector; -1 for a pointer that is
// not one of its records.
int PointIndex(const CObjTriMesh& mesh, const CORVAPt* point);

// Bounding box, cached edge lengths -1, grid deleted, face and vertex
// normals without crease normals.
void FinishMovedMesh(CObjTriMesh& mesh);

// Vertex marks of the umbrella smoothers (CORVASmoother::FixedMark, FreeMark):
// with a list only the listed vertices are free (pointers that are not
// records of the mesh are ignored); without one every vertex on a border
// edge is fixed. Needs the mesh's adjacency (present after BuildOneRing on
// valid meshes); without it every vertex is free.
void MarkFreeVertices(CObjTriMesh& mesh, const std::vector<CORVAPt*>* movable, std::vector<int32_t>& marks);

// Threads of a Jacobi pass over `count` vertices.
int PassThreads(size_t count);

// Positions of the mesh's points as x, y, z triples, and back.
void ReadPositions(const std::vector<CORVAPt>& points, std::vector<float>& out);
void WritePositions(const std::vector<float>& positions, std::vector<CORVAPt>& points);

}   // namespace orvena::mesh::smoothing
