#pragma once
// A block of tooth with an inlay cavity, for the inlay preparation-line
// tests, scanned from above as a height field: the block's top at the rim
// height 0 over [-5, 5] x [-4, 4], the cavity a rounded rectangle (half sizes
// 2.5 x 2.0, corner radius 1.0) whose walls fall steeply from a sharp rim
// (the preparation line) and round off over 0.8 mm into a flat floor 1.5 mm
// below the rim. Optionally the rim and the top around it dip by
// `dipDepth` around the point of the rim at `dipAngle` (a Gaussian of width
// `dipWidth` along x and y around it), and the whole shape tilted by
// `tiltDegrees` about the x axis through the origin.
//
// The proximal-box variant (`proximalBox`) opens the cavity through the +x
// side of the tooth: a slot of half width SlotHalfY runs from the cavity's
// centre out through the tooth's outer side, whose top [-OuterHalfX,
// OuterHalfX] x [-OuterHalfY, OuterHalfY] falls with the slope OuterSlope to
// the ground GroundDepth below the rim. The slot's floor (the box's floor)
// ends in a ridge where it meets the outer side, so the preparation line runs
// along the top rim, down the edge of one box wall, along the ridge and up
// the other wall. Rim and FloorBorder give that line and the floor's border
// closed along the ridge. No dip in this variant.
//
// The cloud's points are the mesh's vertices: a grid `step` apart, offset a
// little from the multiples of the step, with analytic normals pointing out
// of the cavity (up).

#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

struct CavityShape {
    static constexpr float HalfX = 2.5f;
    static constexpr float HalfY = 2.0f;
    static constexpr float CornerRadius = 1.0f;
    // Horizontal width of the wall from the rim to the floor.
    static constexpr float WallWidth = 0.8f;
    static constexpr float Depth = 1.5f;
    static constexpr float BlockHalfX = 5.0f;
    static constexpr float BlockHalfY = 4.0f;

    float dipDepth = 0.0f;
    float dipAngle = 0.0f;   // radians, counter-clockwise from +x, seen from the cavity's centre
    float dipWidth = 1.0f;
    float tiltDegrees = 0.0f;
    bool proximalBox = false;

    static constexpr float SlotHalfY = 1.5f;
    static constexpr float OuterHalfX = 3.5f;
    static constexpr float OuterHalfY = 3.2f;
    static constexpr float OuterSlope = 6.0f;
    static constexpr float GroundDepth = 3.5f;
    // x of the box floor's ridge: the floor meets the outer side there.
    static constexpr float RidgeX = OuterHalfX + Depth / OuterSlope;

    // Untilted height of the surface over (x, y).
    float Height(float x, float y) const;
    // Untilted height of the top (and of the rim) over (x, y): 0 without a dip.
    float TopHeight(float x, float y) const;
    // Signed distance from the cavity's outline (negative inside).
    static float OutlineDistance(float x, float y);
    // The same for this shape's cavity (with the box's slot in the variant).
    float CavityOutlineDistance(float x, float y) const;
    // The rim as a closed polyline about `step` apart, tilted.
    std::vector<CORVAPt> Rim(float step) const;
    // The floor's border (where the walls meet the floor), tilted.
    std::vector<CORVAPt> FloorBorder(float step) const;
    // The tilted point and direction of (x, y, z) and (dx, dy, dz).
    void Tilt(float& x, float& y, float& z) const;
    void TiltDirection(float& x, float& y, float& z) const;
    // Largest distance of the points from the closed polyline.
    static float MaxDistanceToLoop(const std::vector<CORVAPt>& points, const std::vector<CORVAPt>& loop);
};

CObjTriMesh MakeCavityMesh(const CavityShape& shape, float step);
CObjPtCloud MakeCavityCloud(const CavityShape& shape, float step);

}   // namespace orvena::test
