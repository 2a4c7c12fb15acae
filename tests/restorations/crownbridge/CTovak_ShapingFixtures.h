#pragma once
// Meshes for the shape builder's tests: the analytic crown meshed as an open
// crown with a ragged margin, its margin as a border curve, and small planar
// patches whose triangles the walk and projection tables name directly.

#include <memory>
#include <string>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

// The analytic stump as an open mesh of about 2 pi cells^2 triangles with
// a staircase margin, normals, box, edges and grid ready.
std::unique_ptr<CObjTriMesh> MakeRaggedCrownMesh(int cells);
// The closed analytic pontic meshed by the crown toolkit.
std::unique_ptr<CObjTriMesh> MakePonticMesh(int meridians, int rings);
// A closed ellipsoid (semi-axes 4, 3.5, 3.2 mm, resting on z = 0) of 12
// cells^2 triangles, without long vertex fans.
std::unique_ptr<CObjTriMesh> MakeClosedPonticMesh(int cells);
// The longest border loop of the mesh resampled into `count` points.
void MakeMarginCurve(CObjTriMesh& mesh, int count, CObjPtCloud& curve);
// A point record at (x, y, z) with the normal +z and the tag.
CORVAPt PointAt(float x, float y, float z, int tag = 0);
// Normals, bounding box, edge adjacency and the grid the builder uses.
void PrepareMesh(CObjTriMesh& mesh);
// The largest distance of a cloud's points to the mesh (through its grid);
// -1 when a point finds no triangle within 1 mm.
float LargestDistanceToMesh(CObjTriMesh& mesh, const CObjPtCloud& cloud);

}   // namespace orvena::test
