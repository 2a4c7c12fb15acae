#pragma once
// Closed shells of known wall thickness for the thickness analyses: a hollow
// box whose outer box is [0, 20] x [0, 16] x [0, 10] and whose cavity is the
// outer box inset by the wall on every side, as an indexed mesh (optionally a
// named document object, "MergedTray" for the tray tools) and as a welded
// triangle cloud.
//
// Outer faces are oriented outward, cavity faces into the cavity, so every
// normal points out of the material. Each of the twelve faces is a grid of
// cells x cells quads (two triangles each): 24 · cells² triangles and
// 2 · (6 · cells² + 2) vertices. Inside a face all normals are exactly the
// face's axis; a ray against the normal from a point of an outer face whose
// other two coordinates lie strictly inside the cavity's range, or from any
// point of a cavity face away from its edges, crosses exactly one wall.
// With cells = 1 every triangle's centroid is such a point.

#include <string>

#include "objects/CObjTriMesh.h"

class CObjTriangCloud;

namespace orvena::test {

// Extent of the outer box (its minimum corner is the origin).
inline constexpr float ShellSize[3] = {20.0f, 16.0f, 10.0f};
// The walls the thickness tests use.
inline constexpr float ShellThinWall = 1.5f;
inline constexpr float ShellThickWall = 2.0f;

// The shell as a mesh with vertex and triangle normals and its bounding box.
CObjTriMesh MakeThicknessShell(float wall, int cells = 1);
// The same on the heap, named (for CORVADoc::AddObject, which takes it over).
CObjTriMesh* NewThicknessShellObject(float wall, int cells = 1, const std::string& name = "MergedTray");
// The shell as an owning triangle cloud: one shared point per mesh vertex, the
// triangles in mesh order with the mesh's triangle normals; bounding box and
// shortest side set.
CObjTriangCloud* NewThicknessShellCloud(float wall, int cells = 1);
// Any mesh as such a cloud.
CObjTriangCloud* NewTriangCloudFromMesh(const CObjTriMesh& mesh);

// Whether the ray from `point` against the axis-aligned unit `normal` of the
// shell's surface meets the opposite wall at distance `wall` (see above);
// false for a normal that is not an axis.
bool ShellRayCrossesOneWall(float wall, const float* point, const float* normal);

}   // namespace orvena::test
