#pragma once
// Small steps of the initial tray and its border zone: the search grid of a
// polyline, the corner codes of traced boundary loops, the removal of rim
// slivers turned over and of rim ears, the flip of rim caps, the mend of
// thin pleats, the wall searches' nearest triangle near a known one and the
// reduction of the offset surfaces.

#include <cstdint>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/TrayFlaws.h"

struct CORVAKerbixCore::NoGoInnerOffset {
    // The offset over the inner surface turned outward, the rotation that
    // turns the insertion direction into +z, the cell of the offset's grid.
    CObjTriMesh offset;
    float rotation[9] = {};
    float gridCell = 0.0f;
};

namespace kerbix_tray {

// The cloud's grid with cells of three average point distances (a cloud of
// one point has no spacing; any cell serves it). The box is recomputed first.
inline CORVACloudGrid* SpacingGrid(CObjPtCloud& cloud)
{
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    return cloud.GetCloudGrid(spacing > 0.0f ? 3.0f * spacing : 1.0f);
}

// The boundary tracer's corner code 3 · triangle + corner of each point
// becomes that corner's vertex index; false when a code names no corner.
inline bool CornerCodesToVertices(const CObjTriMesh& mesh, CObjPtCloud& loop)
{
    const int64_t corners = 3 * static_cast<int64_t>(mesh.m_vTriangles.size());
    for (CORVAPt& p : loop.m_vPoints) {
        if (p.tag < 0 || p.tag >= corners)
            return false;
        p.tag = mesh.m_vTriangles[p.tag / 3].Corner(p.tag % 3);
    }
    return true;
}

// A rim triangle with two open edges (an ear) gets a band triangle on the
// same three vertices from the stitch, which pinches the shell along its
// third edge; an offset surface drops its ears (and the corners they leave
// unused) first. An edge is open when no other triangle has it, a round
// removes every ear of the surface it finds, and the rounds stop at the
// first without an ear, at one where every triangle left is an ear (they
// stay), or after eight. Returns how many went; the box and the normals are
// updated, the adjacency and the grid dropped, when any went.
int RemoveRimEars(CObjTriMesh& surface);

// Removes the rim triangles turned over onto their inner neighbours (one
// open edge, facing more than 90° away from the sum of their neighbours'
// normals), a round at a time, and returns how many went. The vertices
// left unused go; the normals and the box are updated when any went.
int RemoveFoldedRimTriangles(CObjTriMesh& surface);

// Flips the long edge of each cap at the rim: a triangle whose angle at a
// rim vertex is above about 160° (its third corner nearly on the line of the
// other two), when that edge is inside the surface, the flipped edge is new
// and both new triangles face the way the neighbour across it does. A few
// rounds; vertices stay where they are. Returns the edges flipped; the
// flipped triangles get their normals, the vertex normals are the caller's
// to update. The adjacency stays built when nothing flipped.
int FlipRimCaps(CObjTriMesh& surface);

// Removes the needles and caps of a surface, open or closed (an angle below half a
// degree, no area, or an open edge under 3 micrometres, which would give the band
// one), the shortest edges first: a cap's longest edge is flipped when it lies inside the surface
// and the flip leaves no needle, or the cap dropped when that edge is open
// and its third corner is not, or a flat ear of the rim (a corner of no
// other triangle, above 150 degrees and under 0.02 mm off the edge across)
// dropped; a needle's shortest edge is collapsed into
// one of its ends (a border vertex stays where it is; two border vertices
// only along an open edge) when the surface stays a manifold and no
// triangle turns over. Where that edge cannot go, a corner inside the
// surface within 0.02 mm of a rim vertex of its ring is collapsed into it,
// or a rim ear that small between the edge's ends goes. A few rounds; the
// unused vertices go, none moves. Returns the mends; the normals and the
// box are updated, the adjacency and the grid dropped, when any was made.
// The vertices flagged in `held` (by index, when given) keep their fans.
int RemoveNeedleTriangles(CObjTriMesh& surface, const std::vector<char>* held = nullptr);

// Edges of a beads' union shorter than this (mm) are welded shut.
constexpr double WeldEdge = 0.01;

// Welds the edges shorter than WeldEdge whose two ends a union's seams set
// a few micrometres apart: such a pair keeps a sliver beside it that is
// neither a needle nor a cap itself (a fair angle and a tiny area), and the
// needle mend's flips and collapses at the sliver next to it would turn a
// triangle over. The shortest edge first: the higher end's index goes into
// the lower's where the edge has two triangles, the ends share no
// neighbour but the edge's far corners, no other triangle turns over and no
// end is `held` (by index; any other size: none held). A weld's ring waits
// for the next round, which takes the edges as the welds left them (a short
// edge beside a welded one, or a chain of them), until a round welds
// nothing. Returns the number of edges welded; the unused vertices go and
// the normals follow.
int WeldShortEdges(CObjTriMesh& mesh, const std::vector<char>& held);

// The Boolean's seam round a body cut out of a tray or united with it (a
// hole, an engraving, an attachment) leaves needles and caps of no area (up
// to a few hundred along a hole through a steep wall): flipped or
// collapsed, kept where that makes no open, non-manifold, misoriented,
// crossing or folded edge near the body that the Boolean's result does not
// have. Only the triangles near the body (as TrianglesNear with a 2 mm
// margin) change.
void MendSeamNeedles(CObjTriMesh& cut, const CObjTriMesh& body);

// The triangles of `mesh` with a corner flagged in `inside`, as a mesh of
// their own (corners renumbered in the order they are met); `source`, when
// given, gets each of its vertices' index in `mesh`.
CObjTriMesh TrianglesWithCornerIn(const CObjTriMesh& mesh, const std::vector<char>& inside,
                                  std::vector<int32_t>* source = nullptr);

// After the seam mends of a union or a cut: the thin spots, folds,
// crossings and degenerate triangles the seam leaves within 1.5 mm of an
// attachment or a cut body (a pocket or fin of the smoothed patch beside an
// attachment's sharp edge, a tangle where a union grazes the tray), smoothed
// locally as the thin pleats are; taken back when that gives the tray a
// flaw of these kinds it did not have. Where smoothing leaves a flaw (a
// fold in a corner of a coarse seam patch), the patch there is made anew,
// or else the triangles round the flaw are cut out and the hole filled,
// each taken only when it leaves fewer flawed vertices, no new flaw and the
// tray closed and manifold. Returns the flawed vertices left there; the
// normals of the moved vertices' triangles are renewed.
int MendSeamFlawSpots(CObjTriMesh& tray, const std::vector<CObjTriMesh*>& attachments);

// The triangles of `mesh` with a corner inside the box of `around` grown by
// `margin` (mm), as a mesh of their own: the part of a tray round a body cut
// out of it or united with it, to inspect there alone.
CObjTriMesh TrianglesNear(const CObjTriMesh& mesh, const CObjTriMesh& around, float margin);
// The flags (1 by vertex index) of the vertices of `mesh` inside that box.
std::vector<char> VerticesNear(const CObjTriMesh& mesh, const CObjTriMesh& around, float margin);
// What a cut or union with `body` would add to a tray round the body: the
// kinds of `checks` that `after` has among its TrianglesNear(body, margin)
// and `before` has not there (TrayFlaws::WorseIn); empty where either
// inspection could not run, as it then knows of no flaw. `thinnest`, where
// given, receives the thinnest material found in `after` there.
std::vector<TrayFlawKind> FlawsAddedNear(const CObjTriMesh& before, const CObjTriMesh& after, const CObjTriMesh& body,
                                         float margin, TrayFlawChecks checks, double* thinnest = nullptr);

// Smooths the thin pleats out of a closed tray laid out outer surface first
// (its first `outerVertices` vertices), then the inner surface and the band:
// spots where, from a vertex inwards against its normal, the surface comes
// back facing away within the thinnest wall (MinTrayThickness). They are
// looked for around the rough vertices (a triangle there facing more than
// 60° away from the vertex's normal) and around `spots`. Each round the thin
// vertices and the rings around them (one more each round) are smoothed and
// looked at again. The rim, joined to the band, stays, and so does the inner
// surface unless `innerMoves`. Returns the thin vertices left; the tray's
// adjacency and normals must be current.
int MendThinPleats(CObjTriMesh& tray, int outerVertices, bool innerMoves, const std::vector<int32_t>& spots);

// After MendThinPleats: the vertices the tray's flaw check finds thin across
// a sharp edge (a knife edge), smoothed as the pleats are; an outer vertex
// never goes nearer the spacer surface than the thinnest wall. The rim
// stays, the inner surface unless `innerMoves`. Returns the thin vertices
// left that could move; the tray's adjacency must be current. `inspection`
// (if given) keeps the inspection of the tray as it returns it, for every
// check with no openings, when its looks at the tray can be completed into
// one (it stays as it was otherwise).
int MendKnifeEdges(CObjTriMesh& tray, int outerVertices, bool innerMoves, CObjTriMesh& spacerSurface,
                   TrayInspection* inspection = nullptr);

// The nearest triangle of `surface` (the mesh of `grid`) within `reach` of
// `position`, with its parameters, distance and location code, exactly as
// grid.FindNearestTriangle(position, reach, ...) gives them, told a triangle
// `known` (an index into the surface's triangles; -1 or out of range: none)
// near the point: the search first reaches only a little beyond the known
// triangle's nearest corner, where the nearest triangle lies too, and starts
// from the known triangle as its best (FindNearestTriangleNear); it goes on
// to the full reach only when it finds nothing there. The nearest triangle within a reach is the same for
// every reach beyond its distance: the grid visits the cells in the same
// order and only a strictly nearer triangle replaces the best, so ties go
// the same way. `known` becomes the triangle found (and stays when none is).
const CORVAMeshTri* NearestNearKnown(const CORVAMeshGrid& grid, const CObjTriMesh& surface, const float* position,
                                     float reach, int32_t& known, float& s, float& t, float& distance, int& location,
                                     bool signedDistance);

// Results of ReduceOffsetSurface.
constexpr int ReduceDone = 1;
constexpr int ReduceKept = 0;
constexpr int ReduceCancelled = -2;
// Passes of the offset surfaces' reduction, as the work model's.
constexpr int OffsetReductionPasses = 3;

// Reduces an offset surface of the tray by vertex removal so that every
// removed vertex lies within `toleranceMm` of the result: no vertex moves,
// the rim keeps all of its vertices, and no removal folds an edge or lets
// the surface cross itself (CORVAMeshDecimation); with maxEdgeMm > 0 no new
// triangle gets a longer edge. The kept vertices keep
// their order and tags; normals, box and adjacency are renewed. ReduceDone;
// ReduceKept with the surface as it was when the reducer failed or had
// nothing to reduce; ReduceCancelled when the user pressed Escape.
int ReduceOffsetSurface(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm = -1.0f);

// ReduceOffsetSurface that also keeps every vertex whose `keep` entry is
// non-zero (one per vertex); on ReduceDone `keptFrom` gives each vertex its
// index before the reduction, otherwise it is empty.
int ReduceOffsetSurfaceKeeping(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm,
                               const std::vector<uint8_t>& keep, std::vector<int32_t>& keptFrom);

// ReduceOffsetSurfaceKeeping with two edge limits: no new triangle made
// among the vertices marked in `tight` (one entry per vertex, or fewer: the
// rest unmarked) gets an edge longer than tightEdgeMm, none elsewhere one
// longer than maxEdgeMm. The unmarked part is reduced first with the marked
// vertices held, then the marked part with every unmarked vertex held and
// every marked one that lost a neighbour in the first reduction, so that
// the second leaves the first one's new triangles as they are: every removed
// vertex lies within toleranceMm of the result. `keptFrom` and the results
// as ReduceOffsetSurfaceKeeping's; ReduceCancelled leaves the surface part
// reduced (the caller gives it up).
int ReduceOffsetSurfaceTwoLimits(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm, float tightEdgeMm,
                                 const std::vector<uint8_t>& keep, const std::vector<uint8_t>& tight,
                                 std::vector<int32_t>& keptFrom);

}   // namespace kerbix_tray
