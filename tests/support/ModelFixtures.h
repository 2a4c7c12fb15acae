#pragma once
// The scene of the model creation tests and benchmarks: the synthetic jaw
// with two stump-like domes standing on its ridge, each cut off below by a
// ragged border, and a preparation line around each (the outer edge of the
// stump's shoulder, a closed polyline of 100 points).
//
// The stumps are separate open meshes (outward, no vertex on their axes);
// their axes are vertical. Everything is built from the arguments alone:
// the same arguments give the same scene bit for bit.

#include <array>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CORVADoc;

namespace orvena::test {

struct ModelScene {
    CObjTriMesh jaw;
    std::vector<CObjTriMesh> stumps;
    std::vector<CObjPtCloud> preplines;
    // The stumps' axis points at their base (x, y, z).
    std::vector<std::array<float, 3>> bases;
};

// Lowest height of a stump's ragged border above its base, and the ragged
// border's height at an angle (radians, counter-clockwise from +x).
constexpr float StumpBorderLow = 0.35f;
float StumpBorderHeight(float angle);

// About `jawTriangles` in the jaw and `stumpTriangles` in each stump.
ModelScene MakeModelScene(int jawTriangles, int stumpTriangles);

// The scene's objects in the document: "Jaw" (status "Jaw"), "Stump 1" and
// "Stump 2" (status "Cap"), and their lines "Prepline 1", "Prepline 2"
// (status "Prepline", display mode 5, colour 0x00FFFF). The pointers are
// the document's objects, in that order.
struct SceneObjects {
    CObjTriMesh* jaw = nullptr;
    std::vector<CObjTriMesh*> stumps;
    std::vector<CObjPtCloud*> preplines;
};
SceneObjects AddModelScene(CORVADoc& doc, const ModelScene& scene);

}   // namespace orvena::test
