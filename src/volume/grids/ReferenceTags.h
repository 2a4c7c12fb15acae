#pragma once
// Vertex tags (and, when asked, vertex colours) taken over from the
// reference mesh a grid was scanned from: every vertex of `mesh` gets the
// barycentric blend of the tags of the nearest reference triangle within
// maxDistance, truncated to an integer; -1 without a triangle in reach or
// when a corner of that triangle has a negative tag. The reference gets its
// mesh grid (cells of three average edge lengths) when it has none.

class CObjTriMesh;
class CORVAMonitor;

namespace orvena::volume {

void TransferReferenceTags(CObjTriMesh* reference, CObjTriMesh& mesh, float maxDistance, bool withColours,
                           CORVAMonitor* monitor);

}   // namespace orvena::volume
