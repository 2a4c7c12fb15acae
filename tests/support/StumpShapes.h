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

#include <cstdint>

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

    // The margin stump (MakeMarginStumpCloud), a second shape of this record
    // that the makers above ignore: a frustum with a rounded top over a
    // 45-degree chamfer step whose outer edge is the margin, above a gingiva
    // band that steps in under the margin and runs down to z = 0. The axis is
    // vertical through (centreX, centreY); the top lies at MarginTopHeight.
    // The margin runs at MarginHeight(angle) = marginHeight + marginTilt
    // cos(angle) plus a raised-cosine rise of steepRise over the angles
    // steepFrom .. steepTo (radians, counter-clockwise from +x).
    static constexpr float MarginTopHeight = 7.6f;
    float marginHeight = 3.0f;
    float marginTilt = 0.0f;
    float steepRise = 0.0f;
    float steepFrom = 0.0f;
    float steepTo = 0.0f;
    // False: no chamfer and no band; the frustum widens down to z = 0.
    bool shoulder = true;
    // A scan gap over the angles gapFrom .. gapTo (radians, counter-clockwise,
    // gapFrom < gapTo): no points in the band from gapBelow under the margin
    // to gapAbove over it; the points above and below are kept.
    float gapFrom = 0.0f;
    float gapTo = 0.0f;
    float gapBelow = 0.06f;
    float gapAbove = 0.06f;
    // Seeded noise along the surface normal, uniform within +-noise.
    float noise = 0.0f;
    uint32_t noiseSeed = 1;

    // The margin stump's margin height at `angle` (radians, counter-clockwise
    // from +x about the axis).
    float MarginHeight(float angle) const;
    // Its frustum radius at height z and the margin's radius at `angle`.
    static float WallRadius(float z);
    float MarginRadius(float angle) const;
};

// `around` segments about the axis, profile samples about `step` apart.
CObjTriMesh MakeStumpMesh(const StumpShape& shape, int around, float step);
// Points about `step` apart over the surface, normals outward.
CObjPtCloud MakeStumpCloud(const StumpShape& shape, float step);
// The margin stump as points about `step` apart over its surface (0.1 gives
// about 19k points, 0.05 about 77k, 0.036 about 150k), outward normals, no
// point on the axis and the meridians off the multiples of small slice angles.
CObjPtCloud MakeMarginStumpCloud(const StumpShape& shape, float step);

// A crown-like stump of revolution for the axis and the equator: its widest
// radius BulgeRadius lies at BulgeHeight, where the profile is the parabola
// r = BulgeRadius - Curvature (z - BulgeHeight)^2 within BulgeHalfSpan of it
// and continues straight with the parabola's slope below and above, up to
// the rim at RimHeight, where a dome (a quarter ellipse in the profile)
// closes it at TopHeight. Open at z = 0. The axis runs
// vertically through (centreX, centreY) and is then tilted by `tilt` radians
// about the line through (centreX, centreY, 0) along +x (toward -y).
struct BulgeStumpShape {
    float centreX = 0.0f;
    float centreY = 0.0f;
    float tilt = 0.0f;
    static constexpr float BulgeRadius = 4.0f;
    static constexpr float BulgeHeight = 5.0f;
    static constexpr float Curvature = 0.1f;
    static constexpr float BulgeHalfSpan = 2.0f;
    static constexpr float RimHeight = 8.0f;
    static constexpr float TopHeight = 9.0f;

    // Profile radius at height z (0 .. TopHeight) of the upright stump.
    float Radius(float z) const;
    // The shape's axis direction (unit) and its point at height z.
    void Axis(float direction[3]) const;
    void AxisPoint(float z, float point[3]) const;
};

// `around` meridians, profile samples about `step` apart (normals outward).
CObjTriMesh MakeBulgeStumpMesh(const BulgeStumpShape& shape, int around, float step);
// Rings of points about `step` apart over the surface, normals outward.
CObjPtCloud MakeBulgeStumpCloud(const BulgeStumpShape& shape, float step);

}   // namespace orvena::test
