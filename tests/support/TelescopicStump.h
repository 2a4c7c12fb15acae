#pragma once
// A prepared tooth for the telescopic crown tests: a frustum stump of
// revolution about the z axis, Ø 7 at its foot to Ø 5 at the top 5 higher,
// its top edge rounded, standing on a 0.5 wide horizontal shoulder (a ring
// from radius 3.5 out to 4.0) on a root of radius 4 that rises from the top
// of a 20 x 20 block. Heights: block top z = 0 (its sides down to z = -4,
// the bottom open, as a model scan leaves it), shoulder z = 2, stump top
// z = 7. The margin line runs round the stump wall just above the shoulder,
// so the part it encloses is the stump alone. An open surface, triangles
// facing out of the model, spacing about even over the stump.

#include <string>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

struct TelescopicStump {
    static constexpr float BlockHalf = 10.0f;
    static constexpr float BlockDepth = 4.0f;
    static constexpr float RootRadius = 4.0f;
    static constexpr float ShoulderHeight = 2.0f;
    static constexpr float FootRadius = 3.5f;
    static constexpr float TopRadius = 2.5f;
    static constexpr float TopHeight = 7.0f;
    static constexpr float EdgeRounding = 1.0f;
    // The margin line's height above the shoulder.
    static constexpr float MarginLift = 0.1f;

    // Fast: edges about 0.3 (about 6 k triangles); realistic: about 0.1 as
    // a lab scan (about 90 k triangles, the preparation about 25 k).
    static constexpr float FastSpacing = 0.3f;
    static constexpr float RealisticSpacing = 0.1f;

    // Radius of the stump wall at height z (ShoulderHeight .. TopHeight,
    // the rounding included).
    static float WallRadius(float z);
};

// The model mesh with edges about `spacing` long.
CObjTriMesh MakeTelescopicStump(float spacing = TelescopicStump::FastSpacing);
// The margin line as the user draws it: a closed polyline of points about
// `spacing` apart on the stump wall MarginLift above the shoulder,
// counter-clockwise seen from +Z unless `clockwise`.
CObjPtCloud MakeTelescopicMarginLine(float spacing = 0.2f, bool clockwise = false);

// What CCastTelCrown::GenerateAreas gives on a model and its margin line.
struct TelescopicAreas {
    int result = -1;
    CObjTriMesh preparation;
    CObjTriMesh baseBody;
    // The margin line after the call (its projection onto the model).
    CObjPtCloud marginLine;
    CObjPtCloud occlusalLine;
    CObjPtCloud lateralLine;
    float lateralHeight = 0.0f;
};

// GenerateAreas on the stump at `spacing` and its counter-clockwise margin
// line (on a construction object of its own).
TelescopicAreas MakeTelescopicAreas(float spacing = TelescopicStump::FastSpacing);
// GenerateAreas on the given model and margin line (copies of them).
TelescopicAreas RunGenerateAreas(const CObjTriMesh& model, const CObjPtCloud& marginLine);

}   // namespace orvena::test
