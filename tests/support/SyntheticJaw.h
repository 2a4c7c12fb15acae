#pragma once
// A synthetic scanned jaw model at any density, for tests and benchmarks
// that need a mesh of the size and shape a dental laboratory opens: a
// horseshoe arch about 60 mm wide and 45 mm deep, plaster base walls 15 mm
// high, a ridge with 14 crowns on top, an open ragged lower edge, scanner
// noise of about 0.01 mm, tilted 12° off +z. An open surface whose one border
// runs along the lower edges and across the two ends of the arch.
//
// Needs only the objects library, so the benchmarks compile it too.

#include <cstdint>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

// About `triangles` triangles (within a few per cent), every vertex at a
// distinct position, outward orientation; normals and bounding box computed.
// The same arguments give the same mesh bit for bit. Without crowns the
// ridge is smooth, as on an edentulous jaw.
CObjTriMesh MakeSyntheticJaw(int triangles, uint32_t seed = 1u, bool crowns = true);

// The same jaw closed: a flat band across the bottom between the two lower
// edges and a fan over each end of the arch; about `triangles` triangles in
// all, outward orientation, no border.
CObjTriMesh MakeClosedSyntheticJaw(int triangles, uint32_t seed = 1u);

// What a scanner leaves on a jaw, added to a mesh of MakeSyntheticJaw:
// `holes` small holes (each the one-ring of a vertex well inside the
// surface), a floating fragment of two triangles above the model and one
// triangle that touches the surface at a single vertex (a bow-tie vertex).
// Normals and bounding box recomputed.
struct ScanDefects {
    int holes = 0;
    int fragmentTriangles = 0;
    int bowTieTriangles = 0;
};
ScanDefects AddScanDefects(CObjTriMesh& jaw, int holes);

// Vertex colours that change with position (a plaster grey whose red and
// green channels follow x and y), so that a colour names where it came from;
// sets the mesh's vertex-colour flag.
void PaintJaw(CObjTriMesh& jaw);

// A closed contour around the ridge of MakeSyntheticJaw: along the outer and
// the inner wall 8 mm above the lower edge, and over the ridge 3 mm inside
// each end of the arch, on the noiseless surface (so within about 0.02 mm of
// any jaw). `points` points (at least 8), counter-clockwise seen from above
// (from +z, where the ridge's normals face) unless clockwise; normals point
// down along the tilted model's axis (into the model from above), tags 0.
CObjPtCloud MakeJawContour(int points, bool clockwise = false);

// The colour marking a technician paints on the plaster: every vertex plaster
// grey 0xD0D0C0, and near-black 0x202020 within halfWidthMm of the closed
// polyline `contour` (its closing segment included); sets the mesh's
// vertex-colour flag. Fast enough for jaws of a million triangles.
void PaintJawBorderLine(CObjTriMesh& jaw, const CObjPtCloud& contour, float halfWidthMm = 0.5f);

}   // namespace orvena::test
