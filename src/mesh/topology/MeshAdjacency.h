#pragma once
// Guards shared by the mesh utilities that walk a mesh's adjacency: checked
// access to the neighbour tables, triangle pointers and edge codes, the
// processor thread count of the parallel loops, and muting the monitor.
//
// The scene mesh trusts its callers (an index outside the point vector is
// undefined behaviour there); the mesh utilities are called with meshes read
// from files and left by edits, so they check before they walk.

#include <cstddef>
#include <cstdint>

#include "objects/CORVAMeshTri.h"

class CObjTriMesh;
class CORVAMeshEdges;
class CORVAMonitor;

namespace orvena::mesh {

// True when every corner of every triangle indexes the point vector.
bool HasValidCorners(const CObjTriMesh& mesh);

// The mesh's adjacency tables, built when missing or when the stored ones
// were made for another triangle vector (other size or storage). Null, with
// nothing built, when a corner lies outside the point vector. O(triangles).
CORVAMeshEdges* EnsureAdjacency(CObjTriMesh& mesh);

// As EnsureAdjacency, but tables that match the vectors' sizes and storage
// are trusted without checking the corners again: O(1) for the per-step
// walkers, which check the corners of the triangles they touch themselves.
CORVAMeshEdges* CurrentAdjacency(CObjTriMesh& mesh);

// True when the mesh holds tables that EnsureAdjacency would return without
// building them (made for this triangle vector); builds nothing.
bool HasCurrentAdjacency(const CObjTriMesh& mesh);

// True when the mesh holds tables made for this triangle vector (its size
// and storage) and point count, without the pass over every corner that
// HasCurrentAdjacency adds: O(1), for callers that only appended triangles
// to a mesh whose corners were checked when they found their work.
bool HasMatchingAdjacency(const CObjTriMesh& mesh);

// Triangle and vertex normals, the same bits as UpdateNormals(false): the
// vertex sums are read from the stored vertex lists while HasCurrentAdjacency
// holds, else from lists built anew. For callers whose triangles have not
// been edited in place since their tables were built (moved points are fine).
void UpdateNormalsWithAdjacency(CObjTriMesh& mesh);

// After triangles were appended from firstTriangle on (new vertices perhaps
// too) to a mesh whose other normals were those UpdateNormals(false) gives:
// the appended triangles' normals and their corners' vertex normals, the sums
// read from the stored vertex lists, which must be current. The same bits as
// UpdateNormalsFromAdjacency then, in time of the appended triangles and
// their corners' rings only. Corners from firstNewPoint on (the points
// appended with the triangles, when given) are listed without a sort.
void UpdateAppendedNormals(CObjTriMesh& mesh, int firstTriangle, int firstNewPoint = -1);

// The mesh, with its sizes, whose normals a caller last left as
// UpdateNormals gives them; empty when none. A mesh changed since by
// anything but appending through RenewAfterAppending must be forgotten.
struct CurrentNormalsRecord {
    const CObjTriMesh* mesh = nullptr;
    size_t triangles = 0;
    size_t points = 0;

    bool Holds(const CObjTriMesh& m) const;
    void Forget() { mesh = nullptr; }
};

// The edge tables and normals after triangles were appended from
// firstTriangle on: tables made before the append are extended (the same as
// a build), others built; the normals are renewed round the appended
// triangles when `record` held the mesh as it was before the append (its
// triangles end at firstTriangle), else all of them, with the same bits
// either way. `record` then holds the mesh.
void RenewAfterAppending(CObjTriMesh& mesh, int firstTriangle, bool tablesCurrent, CurrentNormalsRecord& record);

// The normals and the record of RenewAfterAppending, for a caller that has
// extended the tables by the appended triangles itself.
void RenewNormalsAfterAppending(CObjTriMesh& mesh, int firstTriangle, CurrentNormalsRecord& record);

// Index of tri in the mesh's triangle vector; -1 for a pointer that is not
// one of its triangles (null included).
int TriangleIndexOf(const CObjTriMesh& mesh, const CORVAMeshTri* tri);

// True when the triangle's three corners index the point vector.
bool CornersInRange(const CObjTriMesh& mesh, const CORVAMeshTri& tri);

// Threads of the loops that run on all processors: one per processor, or
// the test override of the mesh loops (MeshObjectUtils) while one is set.
int ProcessorThreads();

}   // namespace orvena::mesh
