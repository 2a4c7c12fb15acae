#pragma once
// Measurements of a finished tray against the work model it was built on:
// inside tests, distances, the inner surface, the wall along its normals,
// how it covers the model and whether it lifts off along the insertion
// direction. The tests that build trays state their own limits on the
// figures.

#include <array>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/SolidChecks.h"

namespace orvena::test {

using TrayVec = std::array<float, 3>;

// The name of a kind of tray flaw (TrayFlawKind) in the tests' reports.
const char* TrayFlawName(int kind);

// Folded edges: two triangles on one edge whose unit normals have a dot
// below `limit` (one turned against the other). Edges of more than two
// triangles and triangles without area are left out.
struct FoldFigures {
    int count = 0;
    float worstDot = 1.0f;
    TrayVec worstAt{};   // the middle of the worst edge
    std::string Describe() const;
};
FoldFigures FoldedEdges(const CObjTriMesh& mesh, float limit = -0.9f);

// The topology of a closed mesh from its index lists alone: its parts
// (triangles joined through shared vertices), V - E + F over the used
// vertices, and the genus summed over the parts, (2 parts - (V - E + F)) / 2.
struct GenusFigures {
    int parts = 0;
    long long euler = 0;
    int genus = 0;
    std::string Describe() const;
};
GenusFigures Genus(const CObjTriMesh& mesh);

// The thinnest piece of material of a closed, outward mesh: from each vertex
// a ray into the solid (against the vertex normal, the area-weighted mean of
// its triangles' normals from the corners) to the first triangle that faces
// the other way (the far side: its normal's dot with the ray above 0.25, not
// grazed), at most `range` away; the triangles around the vertex are left
// out. At a vertex on a sharp convex edge (two of its
// triangles turned apart by more than 60 degrees, each behind the other's
// plane: a tray's rim), from a point 0.1 in from the vertex on each of its
// triangles along that triangle's normal, to a side facing it by more than
// 60 degrees; the least of these. Degenerate triangles (see below) neither
// measure nor count as a far side. Rays that find no far side within range
// count as `range`.
struct ThicknessFigures {
    size_t measured = 0;
    float thinnest = 0.0f;
    TrayVec thinnestAt{};
    // Rays shorter than the limit.
    int thin = 0;
    std::string Describe() const;
};
ThicknessFigures ThinnestPiece(const CObjTriMesh& mesh, float limit = 0.45f, float range = 1.0f);

// Triangles without area (below 1e-8 mm²), with a corner repeated, or with
// an angle under 0.5 degrees.
struct DegenerateFigures {
    int count = 0;
    TrayVec firstAt{};   // the centre of the first one
    std::string Describe() const;
};
DegenerateFigures DegenerateTriangles(const CObjTriMesh& mesh);

// Edges of more than two triangles, and vertices (on no such edge) where
// fans of triangles meet that share no edge of two triangles there.
struct NonManifoldFigures {
    int edges = 0;
    TrayVec edgeAt{};
    int vertices = 0;
    TrayVec vertexAt{};
    std::string Describe() const;
};
NonManifoldFigures NonManifold(const CObjTriMesh& mesh);

float MedianOf(std::vector<float> values);
float DistanceToCurve(const CObjPtCloud& curve, const TrayVec& p);

// The tray's inner surface: vertices within spacer + 0.3 of the work model
// whose normal faces it (away from the tray's solid, towards the model).
std::vector<int> InnerTrayVertices(CObjTriMesh& tray, CObjTriMesh& work, float spacer);

// A tray with what it was built from.
struct TrayUnderTest {
    CObjTriMesh tray;
    CObjTriMesh workModel;
    // The contour on the work model and the tray's inner border curve.
    CObjPtCloud boundary;
    CObjPtCloud innerBorder;
    TrayVec d{0.0f, 0.0f, 1.0f};
    float spacer = 0.0f;
    // The strip along the rim a library material's inner bead takes (0: none).
    float beadZone = 0.0f;
    // An open channel: P, A and D of its implant (D 0: none).
    TrayVec channelP{}, channelA{};
    float channelD = 0.0f;
    // Within `margin` of the channel's opening: the cylinder of radius D/2
    // about the axis from 3 below P outwards, where the channel opens the
    // tray by design.
    bool NearChannel(const TrayVec& p, float margin) const;
};

// The wall along the inner vertices' normals: rays into the solid to its
// far side, clear of the rim band (0.3, or the bead zone).
struct WallFigures {
    size_t innerVertices = 0;
    // Walls beyond the blend to the edge thickness (4 from the rim) and
    // within 1 of the rim.
    std::vector<float> away, rim;
    float thinnest = 1e9f;
    float thinnestFromRim = 0.0f;
    // Walls below 0.45.
    int thin = 0;
};
WallFigures MeasureWall(TrayUnderTest& t);

// Work-model vertices inside the contour on the model, 1 (or the bead zone)
// clear of it and seen from above along d, against the tray; and inner vertices that the model blocks
// when the tray is moved along d.
struct CoverFigures {
    int covered = 0;
    // Farther than `allowed` from the tray.
    int far = 0;
    float widest = 0.0f, widestFromRim = 0.0f;
    // More than 0.01 inside the tray.
    int insideTray = 0;
    float deepest = 0.0f, deepestFromRim = 0.0f;
    size_t innerVertices = 0;
    int blocked = 0;
    float blockedFromRim = 1e9f;
    std::string Describe() const;
};
CoverFigures MeasureCover(TrayUnderTest& t, float allowed);

}   // namespace orvena::test
