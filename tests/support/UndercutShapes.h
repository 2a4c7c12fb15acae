#pragma once
// Meshes built in code whose undercuts, depths and hulls are known in closed
// form (the tray's and the cast block-out's tests), the axis of the tilted
// synthetic jaw, and the STL round trip that the solid check reads back.

#include <array>
#include <string>

#include "objects/CObjTriMesh.h"

namespace orvena::test {

// A stem of radius r1 under a cap of radius r2 on an open round plate, as one
// surface of revolution about the z axis: the plate z = 0 from plateRadius in
// to r1, the stem wall up to stemHeight, the cap's underside out to r2, its
// wall up to stemHeight + capHeight and its top in to the pole. One boundary
// loop (the plate's rim), outward normals (+z on the plate), edges of about
// `edge` along the profile and `segments` around.
struct MushroomSize {
    float r1 = 2.0f;
    float r2 = 4.0f;
    float stemHeight = 8.0f;
    float capHeight = 2.0f;
    float plateRadius = 10.0f;
    float edge = 0.25f;
    int segments = 128;
};
CObjTriMesh MakeMushroom(const MushroomSize& size = {});

// The mushroom's envelope seen from +z, built the same way: the plate from
// plateRadius in to r2, a wall of radius r2 up to stemHeight + capHeight and
// the cap's top. What a height field of the mushroom along +z approximates.
CObjTriMesh MakeMushroomHull(const MushroomSize& size = {});

// A box [0, 10] x [0, 10] x [0, 6] open at z = 0 with a shelf x in [10, 13],
// z in [4, 6] along its whole y range: the wall x = 10 below z = 4 faces +x
// but lies under the shelf, whose underside faces -z. Faces are grids of
// squares of side `cell` (it must divide 1), outward, one boundary loop
// around the open bottom.
CObjTriMesh MakeBoxWithOverhang(float cell = 0.5f);

// The unit axis of that jaw's arch after the tilt: (0, -sin 12°, cos 12°).
std::array<float, 3> TiltedJawAxis();

// The mesh written as binary STL (32-bit floats) and read back welded.
CObjTriMesh StlRoundTripped(const CObjTriMesh& mesh, const std::string& name);

}   // namespace orvena::test
