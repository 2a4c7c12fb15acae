#pragma once
// A stump of revolution about the z axis for the preparation check, open at
// its outer rim, whose areas per taper class are known. Its profile (radius,
// height), from the border loop at radius 8 to the axis:
//   flange at z = 0 from radius 8 in to 4.5, facing up (taper 90); from the
//     border in to radius 6.5 it lies within 1.5 of the border loop, inside
//     radius 5 it lies under the overhang;
//   overhang from (4.5, 0) out to (5, 1), facing outward and down (undercut);
//   steep wall, 4 degrees of taper, up to z = 5;
//   tapered wall, 12 degrees, up to z = 8;
//   chamfer, 30 degrees, up to z = 9.5;
//   flat top at z = 9.5 closing on the axis (taper 90).
// Triangles face outward; vertex normals from the triangles.

#include <array>
#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::test {

struct PrepCheckBand {
    float r0, z0, r1, z1;
    // The classes of the preparation check this band counts in (-1: none).
    int firstClass;
    int secondClass;
    // Its area (a frustum, or a flat annulus).
    float Area() const;
};

// The bands of the profile, in order.
const std::vector<PrepCheckBand>& PrepCheckStumpBands();
// The expected percentages of the six classes.
std::array<float, 6> PrepCheckStumpClasses();
// `around` segments about the axis, profile rings about `step` apart.
CObjTriMesh MakePrepCheckStump(int around, float step);

}   // namespace orvena::test
