#pragma once
// A contour drawn on a jaw of MakeSyntheticJaw or MakeClosedSyntheticJaw, as
// a technician draws a clasp or a bar: along the outer wall 8 mm above the
// lower edge, centred on the front of the arch.

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

// About `length` mm of the wall line, a point every 0.25 mm, each with the
// normal of the jaw's nearest triangle (outward), tags 0.
CObjPtCloud JawWallContour(const CObjTriMesh& jaw, float length);

}   // namespace orvena::test
