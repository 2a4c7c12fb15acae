#pragma once
// Range images of the synthetic jaw with crowns (SyntheticJaw.h), for the jaw
// alignment from buccal views: ordered meshes as a scanner's camera leaves
// them. Each raster cell holds the first surface hit of a ray along the view
// direction through the cell (no point where the ray misses the left half of
// the arch, hits it from behind, or first meets the right half); the vertex
// of row r and column c carries the tag r << 16 | c, the mesh's raster size
// word is height << 16 | width, and triangles join neighbouring cells (two
// per square of four filled cells, one per three, none across a depth jump).
// Triangles face the camera; normals and bounding box computed.
//
// Both views look at the left half of the arch (x < 0) from the cheek side,
// along +x, with rows running along the arch and up the model from row to
// row: the buccal view, and the occlusal view, the additional scan that the
// scanner takes with the jaw scans and that the jaw alignment places onto
// the buccal view. The occlusal view's raster is shifted by half a cell
// against the buccal one's, so that no vertex of it is one of the buccal
// view's, and it is then moved by a known rigid motion, as an additional
// scan arrives in its own scanner frame.
//
// Why the occlusal view faces the cheek too: the alignment cuts both views
// into parts by their rows and maps each part's frame (normal at its centre,
// longest row chord) onto the other's before a best fit, so the two views
// must show the same surfaces with rows along the arch. Seen from above (45°
// down) the parts cover other surfaces and the pose lands millimetres off;
// a view a few degrees down already ends 0.05 to 0.7 mm off on this jaw.
//
// Motions are rotations row by row with a translation, p -> R·p + t. The same
// arguments give the same meshes bit for bit.
//
// Needs only the objects library, so the benchmarks compile it too (with
// IntraoralScans.cpp for ScanMotion and SyntheticJaw.cpp).

#include <cstdint>

#include "objects/CObjTriMesh.h"
#include "support/IntraoralScans.h"

namespace orvena::test {

struct BuccalScanSize {
    int jawTriangles;   // of the synthetic jaw the views are taken of
    int width;          // raster columns of each view
    int height;         // raster rows of each view
};
// Cheap for unit tests (well under 0.5 s to build), about 0.3 mm cells.
constexpr BuccalScanSize SmallBuccalScans{40000, 160, 100};
// The benchmark raster: 2,000 × 1,500 cells, about 0.025 mm.
constexpr BuccalScanSize BenchBuccalScans{300000, 2000, 1500};

struct BuccalScans {
    CObjTriMesh buccal;     // from the cheek side, in the jaw's place
    CObjTriMesh occlusal;   // the additional scan, moved by `motion`
    // What moved `occlusal` from its place on the jaw; an alignment of the
    // occlusal view onto the buccal one must find its inverse.
    ScanMotion motion;
    // Unit view directions (from the camera into the scene), in the jaw's
    // place (the occlusal one before the motion).
    float buccalDirection[3] = {1.0f, 0.0f, 0.0f};
    float occlusalDirection[3] = {1.0f, 0.0f, 0.0f};
    float cellMm = 0.0f;   // raster spacing of both views
};

// Both views, the occlusal one moved by MakeRandomMotion(seed, 15°, 5 mm)
// about its centre.
BuccalScans MakeBuccalScans(BuccalScanSize size = SmallBuccalScans, uint32_t seed = 1u);

// The buccal view alone, of `width` × `height` cells, of the jaw of
// `jawTriangles` triangles.
CObjTriMesh MakeBuccalView(int jawTriangles, int width, int height, uint32_t seed = 1u);

// The largest distance between the occlusal view's vertices moved by (R, t)
// (row by row) and where they lie on the jaw: the error of an alignment that
// was to undo `scans.motion`.
float OcclusalPoseError(const BuccalScans& scans, const float* R, const float* t);

}   // namespace orvena::test
