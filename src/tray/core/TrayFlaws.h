#pragma once
// What keeps a tray from being a sound solid for the printer, found on the
// finished mesh: places where the surface crosses itself, folded edges (two
// neighbouring triangles turned against each other), open edges, edges of
// more than two triangles, misoriented edges, vertices where separate fans
// of triangles meet, triangles without area or with a needle angle, several
// parts, handles beyond the openings cut into it on purpose, and material
// thinner than a printer can make. Each flaw comes with how many there are,
// in how many places, and one place to show.
//
//   TrayFlaws flaws = InspectTray(tray, channels);
//   if (!flaws.Clean())
//       ... flaws.Get(TrayFlawKind::Crossings).where ...
//
// The inspection reads the mesh only (it works on a private copy of its
// points and triangles, so stale caches of the mesh do not matter), runs on
// all processors (a mesh of fewer than 20,000 triangles on one) and gives the
// same figures for any thread count.
// Lengths in millimetres.

#include <array>
#include <cstdint>
#include <vector>

#include "objects/CObjTriMesh.h"

class CORVAMeshGrid;

// The values are stored (as the tags of the places shown): new kinds go last.
enum class TrayFlawKind : uint8_t {
    // Open edges (edges of one triangle).
    NotClosed = 0,
    // More than one connected piece.
    SeveralParts,
    // Triangle pairs whose surfaces pass through each other.
    Crossings,
    // Edges whose two triangles' unit normals have a dot below FoldDot.
    Folds,
    // Handles (through-holes) beyond the openings the caller expects.
    Handles,
    // Material thinner than ThinLimit between opposite-facing sides.
    ThinMaterial,
    // Edges of more than two triangles.
    NonManifoldEdges,
    // Edges of two triangles whose windings run the same way along them.
    Misoriented,
    // Vertices where two or more fans of triangles meet that share no edge
    // there (vertices on an edge of more than two triangles not counted).
    NonManifoldVertices,
    // Triangles of an area below TrayDegenerateArea, or with an angle below
    // TrayDegenerateDegrees (corners repeated included).
    Degenerate,
};
inline constexpr int TrayFlawKindCount = 10;

// Which checks run: bit (1 << kind).
using TrayFlawChecks = uint32_t;
inline constexpr TrayFlawChecks AllTrayChecks = (1u << TrayFlawKindCount) - 1u;
constexpr TrayFlawChecks TrayCheck(TrayFlawKind kind) { return 1u << static_cast<unsigned>(kind); }
// The edges that keep a mesh from being a closed, oriented surface: open,
// of more than two triangles, misoriented.
inline constexpr TrayFlawChecks TrayEdgeChecks = TrayCheck(TrayFlawKind::NotClosed) |
                                                 TrayCheck(TrayFlawKind::NonManifoldEdges) |
                                                 TrayCheck(TrayFlawKind::Misoriented);

struct TrayFlaw {
    // Edges, parts, triangle pairs, folded edges, extra handles, thin
    // vertices, vertices or triangles (0: none of this kind).
    int count = 0;
    // The separate spots they make (connected runs of flawed triangles,
    // edges or vertices); for parts and handles the same as count.
    int places = 0;
    // A point of the first place (lowest triangle or edge index, or the
    // lowest vertex); for thin material the thinnest vertex.
    std::array<float, 3> where{0.0f, 0.0f, 0.0f};
    // Thin material: the thinnest wall found (mm); otherwise 0.
    float measure = 0.0f;
    // Every flawed element: the midpoints of the edges, the points where an
    // edge passes through a triangle, the thin or non-manifold vertices, the
    // centres of the degenerate triangles (in element order; empty for
    // parts and handles).
    std::vector<std::array<float, 3>> points;
    // One point per place to show: the place's first element; for thin
    // material its thinnest vertex, the thinnest place first; for parts a
    // point of each but the largest, the smallest first; none for handles.
    std::vector<std::array<float, 3>> placePoints;
};

struct TrayFlaws {
    // One entry per kind (index: the kind's value); kinds not checked stay
    // at count 0.
    std::array<TrayFlaw, TrayFlawKindCount> flaws{};
    // What the figures rest on: the mesh's Euler characteristic and parts,
    // and its handles (genus summed over the parts; -1 when the mesh is not
    // closed, so that no genus is defined).
    int euler = 0;
    int parts = 0;
    int handles = -1;
    // The inspection could not run (a corner outside the points, or a fault
    // in the search); the figures are then meaningless.
    bool failed = false;

    const TrayFlaw& Get(TrayFlawKind kind) const { return flaws[static_cast<size_t>(kind)]; }
    TrayFlaw& Get(TrayFlawKind kind) { return flaws[static_cast<size_t>(kind)]; }
    bool Has(TrayFlawKind kind) const { return Get(kind).count > 0; }
    bool Clean() const;
    // The kinds present, in kind order.
    std::vector<TrayFlawKind> Kinds() const;
    // Kinds of which `other` has a flaw where this has none: a flawed
    // element farther than TrayFlawNear from every flawed element of the
    // same kind here; for parts more of them, for handles any other number;
    // failed counts as every kind. What a copy of a mesh (its reduction)
    // gained, whatever flaws the mesh itself has.
    std::vector<TrayFlawKind> WorseIn(const TrayFlaws& other) const;
};

// Flawed elements of two meshes this near (mm) count as the same flaw.
inline constexpr float TrayFlawNear = 1.0f;
// Thinner than this between opposite-facing sides is a flaw.
inline constexpr float TrayThinLimit = 0.45f;
// Adjacent unit normals with a dot below this make a folded edge.
inline constexpr float TrayFoldDot = -0.9f;
// Sides whose normals have a dot below this face each other across the
// material (sides of a wedge sharper than 60° count, blunter edges not).
inline constexpr float TrayOppositeDot = -0.5f;
// A far side that the segment from a vertex against its normal meets at a
// dot (of that side's normal with the segment) below this is grazed, not
// faced: the other side of a corner beside the vertex, not the material's.
inline constexpr float TrayGrazingDot = 0.25f;
// A triangle smaller than this (mm²), or with an angle below this, is
// degenerate.
inline constexpr double TrayDegenerateArea = 1e-8;
inline constexpr double TrayDegenerateDegrees = 0.5;
// Where two triangles of a vertex's fan have normals with a dot below this,
// the vertex sits on a sharp edge (the rim of a tray): its material is
// measured from a point of each of its triangles, TrayEdgeInset in from the
// vertex along one of the triangle's sides or towards its centre (at most
// to their ends), the one farthest from the lines of the vertex's sharp
// edges and half the inset off them at least (nearer lies on an edge's
// crest), along that triangle's normal, to a side facing it across the material
// (TrayOppositeDot); an averaged normal there points along one of the sides.
inline constexpr float TraySharpEdgeDot = 0.5f;
inline constexpr float TrayEdgeInset = 0.1f;

// The flaws of `tray` for the checks asked. `openings` is the number of
// channels and holes cut through it: that many handles are expected.
TrayFlaws InspectTray(const CObjTriMesh& tray, int openings, TrayFlawChecks checks = AllTrayChecks);
// The same on `grid`, a triangle grid of `tray` itself built on it as it is
// now at its average edge length (at least 0.01 mm; as its self-intersection
// search leaves it), in place of a copy of the tray and a grid of its own.
TrayFlaws InspectTray(const CObjTriMesh& tray, int openings, TrayFlawChecks checks, CORVAMeshGrid& grid);

// A fingerprint of what an inspection reads: the positions and the corners of
// `mesh`, word by word (the same value for any thread count).
uint64_t TrayFingerprint(const CObjTriMesh& mesh);

// One inspection kept with the mesh it was made of (its fingerprint and
// sizes), the openings it expected and the checks it ran, so that the same
// question about the same mesh is not asked twice.
struct TrayInspection {
    bool valid = false;
    uint64_t fingerprint = 0;
    size_t points = 0, triangles = 0;
    int openings = 0;
    TrayFlawChecks checks = 0;
    TrayFlaws flaws;

    // Keeps `inspected`, InspectTray(mesh, openings, checks), for the mesh of
    // `meshFingerprint` (TrayFingerprint).
    void Keep(uint64_t meshFingerprint, const CObjTriMesh& mesh, int openings, TrayFlawChecks checks,
              TrayFlaws inspected);
    // Whether the kept flaws answer InspectTray(mesh, openings, checks): the
    // same mesh, every check asked run, and the same openings unless the
    // handles are not asked for.
    bool Answers(uint64_t meshFingerprint, const CObjTriMesh& mesh, int openings, TrayFlawChecks checks) const;
    // The kept flaws of the kinds in `checks` (the others at count 0).
    TrayFlaws For(TrayFlawChecks checks) const;
};
