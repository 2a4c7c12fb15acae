#pragma once
// The mends of the initial tray, each run by one call after the step whose
// flaws it removes: after the spacer surface (step 7), after the outer offset
// (step 9), after the outer surface's smoothing (step 10) and after the
// stitched tray's smoothing (steps 12-14). Each mend is named with the flaw
// it removes and the step it follows.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "tray/core/TrayFlaws.h"

class KerbixLogSwitch;

namespace kerbix_tray {

// Grids of clouds and meshes: cells of three average spacings.
constexpr float GridCellFactor = 3.0f;
// Two triangles on one edge fold when their normals' dot product is below
// this (they face more than 154° apart).
constexpr float FoldedDot = -0.9f;

// The rim's grid for searches that reach `reach` from every vertex: cells of
// at least half the reach, so that a vertex far from the rim visits a few
// cells rather than the thousands of three point spacings (the nearest point
// found is the same).
inline CORVACloudGrid* RimGrid(CObjPtCloud& rim, float reach)
{
    rim.ComputeBoundingBox();
    const float spacing = rim.GetAveragePointDistance();
    return rim.GetCloudGrid(std::max({spacing > 0.0f ? GridCellFactor * spacing : 1.0f, 0.5f * reach, 1e-3f}));
}

// ---- the runners ---------------------------------------------------------------------------------

// The closing of the spacer offset over narrow slots, made beside the offset
// (step 7) where threads are spare: whether the offset has slots, and the
// closed offset with its ClosedOffset result when it was made, and the
// model's handles when they were counted meanwhile (else -1). An offset
// found without slots stops the closing: it is not needed.
struct SlotClosure {
    bool slots = false;
    bool made = false;
    int result = 0;
    int modelHandles = -1;
    CObjTriMesh closing;
};

// What the spacer surface's mends leave for the later ones.
struct SpacerSurfaceMends {
    // Slits of the model closed over a zero spacer.
    int slitsClosed = 0;
    // The crumpled vertices left on the spacer surface.
    std::vector<int32_t> crumpledSpots;
};

// Mends the spacer surface of step 7 (`collapsed`: the model with its short
// edges collapsed; else the offset of `base` by `offsets`), then makes its
// box and normals current. 0, or -1 on a failed closing or an empty surface.
int MendSpacerSurface(bool collapsed, CObjTriMesh& base, const std::vector<float>& offsets, float resolution,
                      SlotClosure& closure, CObjTriMesh& spacerSurface, KerbixLogSwitch& log,
                      SpacerSurfaceMends& mends);

// The outer walls as the outer offset gave them (measured after its mends),
// kept by the later mends against the smoothings.
struct OuterWalls {
    const CORVAMeshGrid* grid = nullptr;
    float reach = 0.0f;
    std::vector<float> walls, ceilings;
    // Each outer vertex's nearest triangle of the spacer surface, as the wall
    // searches last found it.
    std::vector<int32_t> nearest;
    // The border zone's width (mm).
    float width = 0.0f;
};

// Mends the outer offset of step 9 (`outer`, offset from the spacer surface
// by `offsets`), then readies the search for its walls (MeasureOuterWalls).
// 0, or -1 on a failed closing or when the search cannot be made.
int MendOuterOffset(CObjTriMesh& outer, CObjTriMesh& spacerSurface, const std::vector<float>& offsets, float resolution,
                    OuterWalls& walls);

// The walls of the mended outer offset as given, and how far out each vertex
// may stay (`width`: the border zone). Reads only `outer` and the spacer
// surface's search that MendOuterOffset made: it can run beside a task that
// works on another copy of the outer surface.
void MeasureOuterWalls(CObjTriMesh& outer, const CObjTriMesh& spacerSurface, float width, OuterWalls& walls);

// Mends the outer surface after its smoothing (step 10).
void MendSmoothedOuterSurface(CObjTriMesh& outer, const CObjTriMesh& spacerSurface, OuterWalls& walls);

// Mends the stitched tray after its smoothing (steps 12-14): the outer
// walls first, then (`nextStage` is called between, for the progress bar)
// crossings, folds and thin pleats. The tray is laid out outer surface
// (`outerVertices`) first. `shellBase` is the surface the outer walls were
// measured on (the spacer surface, or what it was before its reduction).
// `inspection` (if given) keeps the mended tray's inspection for every check
// with no openings, when the last mend's inspection of it can be completed;
// it stays as it was otherwise.
void MendStitchedTray(CObjTriMesh& tray, CObjTriMesh& spacerSurface, CObjTriMesh& shellBase, int outerVertices,
                      bool zeroSpacer, const SpacerSurfaceMends& spacerMends, OuterWalls& walls, KerbixLogSwitch& log,
                      const std::function<void()>& nextStage, TrayInspection* inspection = nullptr);

// ---- the mends and what they share ---------------------------------------------------------------

// A chord across a hairpin's mouth lies on the model when none of its points is farther from it than
// this (mm): one over a gap between two teeth stands higher, and the clip's cut would follow the
// model down into the gap and back beside itself again.
constexpr float HairpinChordLift = 0.5f;

// After step 1: hairpins of the contour, where it runs down a steep wall and back up beside itself.
// Two points of the closed curve closer than `width` while more than twice `width` apart along it
// (the shorter way) are the legs of a hairpin: the points between them go, and the chord between the
// outermost such legs takes their place with points at most `spacing` apart, where every point of
// that chord lies within HairpinChordLift of the model (`model`, the grid of the mesh the curve is
// drawn on); a hairpin whose chord would leave the model stays. The number of hairpins closed; a
// curve without one is left as it was, and so is one that would keep fewer than 3 points.
int CloseContourHairpins(CObjPtCloud& curve, float width, float spacing, const CORVAMeshGrid& model);

// The closing of a spacer surface over its slots (mm): offset out by this
// more than the spacer and back by as much, it fills every gap of the model
// narrower than twice the spacer and twice the closing.
constexpr float SlotClosing = 0.3f;
// The closing where SlotClosing leaves a tunnel under the bridge it makes
// over a slot (mm).
constexpr float TunnelClosing = 0.4f;
// The largest turn (radians) of a triangle whose corner the collapse after
// the closing's back offset moves along its rim (that rim is the spacer
// surface's): a rim triangle stood up there gives the outer offset a wrong
// side beyond the rim.
constexpr float ClosingRimMaxTurn = 0.5235988f;

// The offset of `source` by `offsets`, closed by `closing` over gaps
// narrower than the thinnest wall. 0; -1 on a failed offset. `stop`, when
// given, is a flag whose setting ends the closing where it stands: -1, no
// closed offset made.
int ClosedOffset(CObjTriMesh& source, const std::vector<float>& offsets, float resolution, CObjTriMesh& result,
                 bool quiet = false, float closing = SlotClosing, const std::atomic<bool>* stop = nullptr);
// After step 7: a tunnel under the closing's bridge over a slot, a handle the model does not have. 1 when closed wider.
// (`baseHandles`: Handles(base) when counted before, else negative.)
int CloseTunnels(CObjTriMesh& base, const std::vector<float>& offsets, float resolution, CObjTriMesh& closed,
                 int baseHandles = -1);
// Whether the spacer offset of step 7 has slots narrower than the thinnest wall.
bool HasNarrowSlots(CObjTriMesh& spacerSurface);
// After step 7 (zero spacer): slits of the model narrower than the thinnest wall, which would fill as fins.
// (`tunnels`, when given: 1 when CloseTunnels closed them wider.)
int CloseModelSlits(CObjTriMesh& base, float resolution, CObjTriMesh& spacerSurface, int* tunnels = nullptr);
// After step 7 (spacer offset): slots narrower than the thinnest wall, which would fill as loose fins.
int CloseNarrowSlots(CObjTriMesh& base, const std::vector<float>& offsets, float resolution, CObjTriMesh& spacerSurface,
                     bool slots, CObjTriMesh* closing = nullptr, int closingResult = 0, int* tunnels = nullptr,
                     int baseHandles = -1);
// After step 7 (spacer offset): pin holes, ears and turned-over rim slivers of the offset.
void MendSpacerOffset(CObjTriMesh& spacerSurface);
// After step 7: crumpled spots (folded slivers, pits) that leave the wall only as thick as their depth.
int SmoothCrumpledSpots(CObjTriMesh& surface, std::vector<int32_t>* left = nullptr);
// After step 9: pin holes of the outer offset where it pinches over cusps (every loop but the rim).
void CloseOffsetHoles(CObjTriMesh& outer);
// After step 9: the zig-zag tangle where the offset's fronts fold in a notch, cut out.
int CutOffsetFolds(CObjTriMesh& outer);
// Whether any edge of the mesh folds over.
bool FoldsAnywhere(CObjTriMesh& mesh);
// Handles of an open surface (tunnels through the wall where the offset's fronts met).
int Handles(const CObjTriMesh& mesh);
// The open loops of a surface.
int BoundaryLoops(CObjTriMesh& mesh);
// The spacer surface's nearest-triangle search for the wall mends.
const CORVAMeshGrid* WallGrid(CObjTriMesh& spacerSurface);
// How far the wall searches reach: beyond the thickest wall.
float WallReach(const std::vector<float>& offsets);
// The wall each of the first `count` outer vertices was given by the offset of step 9.
std::vector<float> GivenWalls(const CObjTriMesh& outer, int count, const CORVAMeshGrid& grid,
                              const CObjTriMesh& spacerSurface, float reach, std::vector<int32_t>& nearest);
// How far out each outer vertex may stay after the smoothings.
std::vector<float> WallCeilings(CObjTriMesh& outer, const std::vector<float>& walls, float width);
// After steps 10 and 13: walls that the smoothing pulled in (thinned) or filled up beyond their ceiling.
int KeepOuterWalls(CObjTriMesh& mesh, const CObjTriMesh& spacerSurface, const CORVAMeshGrid& grid,
                   const std::vector<float>& walls, const std::vector<float>& ceilings, float reach,
                   std::vector<int32_t>& nearest, float thickest = std::numeric_limits<float>::max());
// After step 14: the outer surface folding over itself so that the tray crosses itself.
int UntangleOuterFolds(CObjTriMesh& tray, int outerVertices, int innerCrossings);
// After step 13: the rim zone (within `width` of the outer rim) and the band follow the outer rim's moves that
// `moveOuter` makes. (The tray laid out as for SquareOuterRim.) Returns the vertices moved so.
int MoveRimZoneWithOuterRim(CObjTriMesh& tray, int outerVertices, int bandVertices, const std::vector<float>& walls,
                            float width, const std::function<void()>& moveOuter);
// After step 14: a knife edge at the rim, where the band leaves the inner surface at a sharp angle.
// (The tray laid out outer surface up to `outerVertices`, inner surface up to `bandVertices`, then the band.)
int SquareOuterRim(CObjTriMesh& tray, int outerVertices, int bandVertices, const std::vector<float>& walls,
                   float width);
// After step 14: folded edges left on the outer surface.
int MendOuterFolds(CObjTriMesh& tray, int outerVertices);

}   // namespace kerbix_tray
