#pragma once
// Meshes built in code for the tray tests: shapes whose undercuts, depths and
// hulls are known in closed form, and the tilted synthetic jaw.

#include <array>
#include <string>

#include "objects/CObjTriMesh.h"
#include "support/UndercutShapes.h"

namespace orvena::test {

// The synthetic jaw with crowns (MakeSyntheticJaw) at the fast density of
// about 20 000 triangles, tilted 12° about the x axis.
CObjTriMesh MakeTiltedDentateJaw(int triangles = 20000);

}   // namespace orvena::test

namespace orvena::test {

// A closed dome-shaped wall over the disc of `radius` about the z axis: the
// inner surface z = h(x, y) with h = height · (1 - r² / radius²) minus a
// Gaussian dip of depth dipDepth and width dipRadius centred at (dipX, dipY),
// the outer surface z = h + thickness (so every vertical line crosses a wall
// of exactly `thickness`), and a vertical band between the two rims at
// r = radius. Polar grid of `rings` rings and `segments` segments; outward
// (+z on the outer surface), normals and bounding box computed.
struct DomeShellSize {
    float radius = 10.0f;
    float height = 6.0f;
    float thickness = 2.0f;
    float dipDepth = 1.5f;
    float dipRadius = 2.5f;
    float dipX = 3.0f;
    float dipY = 0.0f;
    int rings = 40;
    int segments = 96;
};
CObjTriMesh MakeDomeShellWithDip(const DomeShellSize& size = {});
// Inner-surface height h of that shell at (x, y).
float DomeShellInnerHeight(const DomeShellSize& size, float x, float y);

}   // namespace orvena::test

namespace orvena::test {

// A closed cylinder from `base` along the unit `axis` for `length`, of
// `radius`: `segments` around, `rings` rings on the mantle, each cap a fan
// about its centre; outward, normals and bounding box computed.
CObjTriMesh MakeClosedCylinder(const std::array<float, 3>& base, const std::array<float, 3>& axis, float radius,
                               float length, int segments = 48, int rings = 8);

// An implant cylinder as the implant tool leaves it: named `name` ("ImpCyl"
// or "ChannelCyl"), the closed cylinder from P - 2.5 A to P + H A of
// diameter D, carrying the implant record (type 11) of P, A, D and H.
struct ImplantPlacement {
    std::array<float, 3> position = {0.0f, 0.0f, 0.0f};
    std::array<float, 3> axis = {0.0f, 0.0f, 1.0f};
    float diameter = 4.0f;
    float length = 8.0f;
};
void StoreImplantRecord(CORVAObject& object, const ImplantPlacement& implant);
CObjTriMesh MakeImplantCylinder(const ImplantPlacement& implant, const char* name);
// The unit axis tilted by `degrees` from +z about the x axis, towards -y.
std::array<float, 3> TiltedAxis(float degrees);

// Handles over the dome shell of `size`: a closed box of side `width` and
// `height` standing over the shell's top (x = y = 0), its bottom 0.5 below
// the outer surface there (crossing the wall into it), or, floating, 5 above
// it. Faces are grids of about `cell`.
CObjTriMesh MakeShellHandle(const DomeShellSize& size, bool floating, float width = 3.0f, float height = 6.0f,
                            float cell = 0.5f);

// A mesh kept as a fixture file (vertices "v x y z", triangles "f a b c"
// counted from 1, other lines ignored), with its normals and box; empty when
// the file is missing.
CObjTriMesh ReadObjFixture(const std::string& path);

// A post on the jaw of MakeTiltedDentateJaw: P where the line along the
// arch's axis through the centreline point at `archDegrees` (0 at the front,
// positive towards +x) first meets the jaw from above, sunk 1 into it; A the
// arch's axis tilted by `tiltDegrees` more about the x axis.
ImplantPlacement ImplantOnTiltedJaw(CObjTriMesh& jaw, float archDegrees, float tiltDegrees);

// The tilted jaw (MakeTiltedDentateJaw) with two implant posts of diameter 4
// standing in it as separate closed cylinders appended to the mesh: post 0
// along the arch's axis at -30° on the arch, post 1 tilted 22° more at +30°.
// Each post runs from its placement's position - 2.5 A to position + height A;
// topTriangles holds a triangle of each post's top cap near its centre.
struct JawWithImplantPosts {
    CObjTriMesh model;
    ImplantPlacement posts[2];
    float height = 6.0f;
    int topTriangles[2] = {-1, -1};
};
JawWithImplantPosts MakeJawWithImplantPosts(int triangles = 20000);

}   // namespace orvena::test
