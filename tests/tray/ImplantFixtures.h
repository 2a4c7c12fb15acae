#pragma once
// Fixtures of the implant alignment and the emergence profile, built in code.
//
// Implant head (local frame): a flat platform at z = 0 from the border loop
// (radius 1.704 around the origin) out to radius 2.5, a wall down to z = -3
// and a closed bottom. The border loop is the mesh's only boundary. Notched:
// five border vertices around +x sit at radius 2.0, so the loop leaves the
// circle there and the gap points along +x. The platform faces +z, so the
// implant axis (against the border's mean normal) is -z.
//
// Implant site: a channel surface of revolution widening from radius 2.5 at
// z = 0.5 to radius 3.5 at z = 3 (its rim, the mesh's upper boundary), with
// an optional flat flange from the rim out to radius 6; a platform curve of
// radius 2 at z = 0 and a gingival curve of radius 3.5 at z = 3 (on the rim).

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

constexpr float ImplantBorderRadius = 1.704f;
constexpr int ImplantSegments = 72;

// Vertices 0 .. 71 are the border loop (vertex j at angle j x 5 degrees).
CObjTriMesh MakeImplantHead(bool notched, float borderRadius = ImplantBorderRadius);

// The channel surface's radius at height z (0.5 <= z <= 3).
float ChannelRadius(float z);
CObjTriMesh MakeImplantSite(bool flange, int segments = 120);
// Closed circles of `points` points in the plane z = height, counter-clockwise
// seen from +z unless `clockwise`, the first point at `startDegrees`.
CObjPtCloud MakeCircleCurve(float radius, float height, int points, bool clockwise, float startDegrees);

}   // namespace orvena::test
