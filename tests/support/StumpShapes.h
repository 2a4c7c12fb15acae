#pragma once
// A prepared tooth stump of revolution about a vertical axis through
// (centreX, centreY), for the preparation-line tests: a root flaring from
// radius 4.5 at z = 0 to 3.6 at the shoulder height 3, a horizontal shoulder
// in to radius 3.0 (its outer edge at radius 3.6 is the preparation line),
// the prepared part tapering to radius 2.2 at z = 7 and a rounded top
// closing at z = 7.5. Optionally a recess under the shoulder over a range
// of angles. As a mesh (open at z = 0, closed at the top, outward) and as a
// sampled cloud with outward normals; neither has a vertex on the axis or
// meridians at multiples of the slicing angles.

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

struct StumpShape {
    float centreX = 0.0f;
    float centreY = 0.0f;
    // Radius of the preparation line and its height.
    static constexpr float ShoulderRadius = 3.6f;
    static constexpr float ShoulderHeight = 3.0f;
    static constexpr float TopHeight = 7.5f;
    // A recess of this depth under the shoulder (0: none) between the two
    // angles (radians, counter-clockwise from +x).
    float recessDepth = 0.0f;
    float recessFrom = 0.0f;
    float recessTo = 0.0f;

    // Profile radius at height z (0 .. TopHeight) and angle.
    float Radius(float z, float angle) const;
};

// `around` segments about the axis, profile samples about `step` apart.
CObjTriMesh MakeStumpMesh(const StumpShape& shape, int around, float step);
// Points about `step` apart over the surface, normals outward.
CObjPtCloud MakeStumpCloud(const StumpShape& shape, float step);

}   // namespace orvena::test
