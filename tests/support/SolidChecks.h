#pragma once
// Checks of closed meshes: whether a mesh is a solid, whether a point lies
// inside one, and how far from its surface.

#include <array>
#include <string>

#include "objects/CObjTriMesh.h"

namespace orvena::test {

// What keeps a mesh from being a solid: empty when it is a closed, oriented
// 2-manifold of positive volume in one piece whose binary STL (written and
// read back welded under `name`) has no crossing triangles by CGAL's exact
// predicates; else the faults found, in words.
std::string SolidFaults(const CObjTriMesh& mesh, const std::string& name);

// Inside the closed mesh: an odd number of crossings along a slanted ray.
bool InsideClosedMesh(CObjTriMesh& mesh, const std::array<float, 3>& p);
// Distance of p from the mesh surface, negative inside (within `range`;
// +range when nothing is that near).
float SignedDistanceTo(CObjTriMesh& mesh, const std::array<float, 3>& p, float range);

}   // namespace orvena::test
