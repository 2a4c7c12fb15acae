#pragma once
// A crown with its occlusal side towards +z, for the fissure tests: a body
// of revolution about the z axis (radius 2.8 at the open bottom z = -3,
// bulging to 4.4 at z = 3, narrowing to about 3.9 at z = 5.2 and rounded
// over an elliptic shoulder onto a flat top at z = 6 of radius 3.13). Two
// V-grooves cross on the top at the origin, one along x and one along y:
// 45° flanks, a bottom of radius 0.15 and a depth of 0.6, both fading out
// between 2.2 and 2.9 from the axis; where they cross their depths add up
// (a pit of 1.2). Everything else is convex.
//
// The top is a square grid mapped onto the disc ring by ring (ring k has
// 8k points evenly around), so that both groove bottoms run along grid
// lines; the wall rings share the top's outermost angles. As a mesh (open at
// the bottom, outward) and as a cloud of the mesh's vertices with their normals.

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

struct GroovedCrown {
    static constexpr float TopHeight = 6.0f;
    static constexpr float TopRadius = 3.13f;
    static constexpr float BulgeHeight = 3.0f;
    static constexpr float BottomHeight = -3.0f;
    static constexpr float GrooveDepth = 0.6f;
    static constexpr float GrooveBottomRadius = 0.15f;
    // The grooves have their full depth up to this distance from the axis
    // and none from FadeEnd on.
    static constexpr float FadeStart = 2.2f;
    static constexpr float FadeEnd = 2.9f;

    // Height of the top surface at (x, y) within TopRadius.
    static float TopZ(float x, float y);
};

// Rings and wall levels about `step` apart.
CObjTriMesh MakeGroovedCrownMesh(float step);
// The vertices of MakeGroovedCrownMesh(step) with their outward normals.
CObjPtCloud MakeGroovedCrownCloud(float step);

}   // namespace orvena::test
