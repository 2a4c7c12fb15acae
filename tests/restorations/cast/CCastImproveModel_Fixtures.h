#pragma once
// Fixtures of the model improvement: the crowned synthetic jaw with its 14
// crown sites, a work model whose crown tops are missing, a crown scan of
// some of the jaw's crowns under a known rigid transform, and a gingiva
// ring around a crown's neck. Shared by the tests and the benchmark, so only
// the objects library is used.
//
// "Upright" coordinates are the jaw's before its 12° tilt about x: there the
// jaw's axis is +z and the ridge's crest lies at height 22.8 mm.

#include <array>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

// A crown of the jaw: the point of its crest line at its middle (upright
// x, y), the highest surface vertex within 1.5 mm of it (jaw coordinates)
// and the crown's half width along the arch in radians of the arch angle.
struct CrownSite {
    float uprightX = 0.0f, uprightY = 0.0f;
    std::array<float, 3> top{};
    float angle = 0.0f, halfAngle = 0.0f;
};

// The arch angle of a jaw vertex (upright x = 25 sin a, y = 38 cos a).
float ArchAngleOf(const CORVAPt& p);
// Whether a jaw vertex is crown material (above the ridge's crest) of that
// crown: raised, and within the crown's arch angles.
bool IsOnCrown(const CORVAPt& p, const CrownSite& site);

// Jaw coordinates to upright ones and back (12° about x).
std::array<float, 3> ToUpright(const CORVAPt& p);
CORVAPt FromUpright(const std::array<float, 3>& q);

// The 14 crowns of a jaw made by MakeSyntheticJaw (any density), in arch
// order; empty when the jaw does not show 14.
std::vector<CrownSite> FindCrownSites(const CObjTriMesh& jaw);

// Upright distance of a jaw vertex from the crown's vertical axis.
float DistanceFromCrownAxis(const CORVAPt& p, const CrownSite& site);

// The jaw without the tops of the listed crowns: the triangles with a vertex
// within `radius` of a crown's axis and above upright height `above` go.
CObjTriMesh RemoveCrownTops(const CObjTriMesh& jaw, const std::vector<CrownSite>& sites, const std::vector<int>& crowns,
                            float radius = 3.0f, float above = 26.0f);

// The listed crowns cut from the jaw (triangles with all vertices within
// `radius` of a crown's axis and above upright height 20), moved by the
// rigid transform p -> R p + t (R row by row), each with a hole where the
// scanner missed the triangles within `hole` of its top. Vertex tags: the
// jaw's vertex index. Normals and bounding box computed.
CObjTriMesh CutCrownScan(const CObjTriMesh& jaw, const std::vector<CrownSite>& sites, const std::vector<int>& crowns,
                         const float* R, const float* t, float radius = 5.5f, float hole = 0.6f);

// The rotation of `degrees` about the unit axis, row by row.
std::array<float, 9> AxisRotation(const float* axis, float degrees);

// A ring of the jaw's surface around crown `site`: the triangles whose
// vertices lie between `inner` and `outer` upright distance from its axis
// and above upright height `floor`, lifted by `lift` along their normals.
// Two boundary loops; vertex colour flag clear.
CObjTriMesh CutGingivaRing(const CObjTriMesh& jaw, const CrownSite& site, float inner, float outer, float floor,
                           float lift);

// A work model and a crown scan of one surface: the jaw (seed 1) without
// the listed crowns' tops, and those crowns cut from a second jaw of the same
// tessellation (seed 2: other noise, other ragged edge) and moved by the
// rotation of `angle` degrees about `axis` and then by `shift`, named
// "PrimCrowns" in the colour 0x123456.
struct SceneMotion {
    std::vector<int> crowns{3, 7, 11};
    std::array<float, 3> axis{0.09950372f, 0.04975186f, 0.99380799f};
    float angle = 35.0f;
    std::array<float, 3> shift{8.0f, -5.0f, 3.0f};
};
struct MatchScene {
    explicit MatchScene(int triangles = 40000);
    MatchScene(int triangles, const SceneMotion& motion);

    // The scan's motion applied to a point.
    void Move(const float* p, float* out) const;
    // Pick pairs on the first `count` crowns of the scan (normal (0, 0, 1), as
    // the tool stores them): on the model the highest vertex 3.3-4 mm off the
    // crown's axis (the top is missing there), on the scan the same vertex of
    // the second jaw, moved.
    void MakePicks(int count, CObjPtCloud& crownPicks, CObjPtCloud& modelPicks) const;

    SceneMotion motion;
    CObjTriMesh jaw, second;
    std::vector<CrownSite> sites;
    std::array<float, 9> rotation{};
    CObjTriMesh workModel, scan;
};

// Distance from a point to the mesh's surface through its cached grid
// (3 mean edges), or `reach` + 1 when no triangle lies within reach.
float DistanceToMesh(CObjTriMesh& mesh, const float* p, float reach);

}   // namespace orvena::test
