#pragma once
// Self-intersection test of a triangle mesh by CGAL's exact predicates (a
// test-only dependency: the test programs that link CGAL compile
// SelfIntersection.cpp beside their own sources), for results that must not
// cross themselves.

#include "objects/CObjTriMesh.h"

namespace orvena::test {

// 1 when two triangles of the mesh cross, 0 when none do, -1 when CGAL cannot
// take the mesh (a non-manifold edge or vertex fan).
int MeshSelfIntersects(const CObjTriMesh& mesh);

}   // namespace orvena::test
