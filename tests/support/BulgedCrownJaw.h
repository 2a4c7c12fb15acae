#pragma once
// The crowned synthetic jaw (MakeSyntheticJaw) turned so that its arch axis
// is +z, with a bulge around the ridge just above the crowns' necks: the
// walls are pushed outward (away from the arch's centre line on the outer
// wall, toward it on the inner one) by up to `bulge` mm in a band of 4 mm
// about z = 19, tapered off toward the ends of the arch, so that the band's
// lower flank is an undercut along +z. The
// crowns alone are height bumps without undercuts. Normals and bounding box
// computed; every vertex keeps its index, tags 0. Closed (MakeClosedSyntheticJaw)
// unless `closed` is false.

#include "objects/CObjTriMesh.h"

namespace orvena::test {

CObjTriMesh MakeBulgedCrownJaw(int triangles, float bulge = 0.8f, bool closed = true);

}   // namespace orvena::test
