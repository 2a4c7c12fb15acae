/*
 * Builds the meshes the tray tests work on: a thin dome shell, a handle for it, implant cylinders,
 * a tilted jaw with posts standing in it, and meshes read from text. Each builder adds vertices in
 * a fixed order, computes triangle corners from that order by index arithmetic, then updates
 * normals and the bounding box. Winding is chosen so that the closed shapes face outward. The jaw
 * with posts is assembled in steps: a ray finds the surface, the post is placed relative to the
 * hit, and a cylinder is appended at that place.
 */
#include "tray/TrayFixtures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjPtCloud.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;

}   // namespace

CObjTriMesh MakeTiltedDentateJaw(int triangles) { return MakeSyntheticJaw(triangles); }

}   // namespace orvena::test

namespace orvena::test {

// A paraboloid that is `height` at the centre and 0 at r = radius, minus a Gaussian dip. The dip
// is dipDepth deep at (dipX, dipY) and has faded to about 37 % of that at a distance of dipRadius,
// so it reaches beyond that radius, and slightly lowers the rim too.
float DomeShellInnerHeight(const DomeShellSize& size, float x, float y)
{
    const double r2 = double(x) * x + double(y) * y;
    const double dx = x - size.dipX, dy = y - size.dipY;
    const double dip = size.dipDepth * std::exp(-(dx * dx + dy * dy) / (double(size.dipRadius) * size.dipRadius));
    return static_cast<float>(size.height * (1.0 - r2 / (double(size.radius) * size.radius)) - dip);
}

// Builds two copies of the same height field, the outer one raised by `thickness`, and closes them
// with a band at the rim. The thickness is therefore measured along z, not across the wall, so the
// shell is thinner than that where the dome slopes.
CObjTriMesh MakeDomeShellWithDip(const DomeShellSize& size)
{
    CObjTriMesh mesh;
    const int nr = size.rings, ns = size.segments;
    // One apex plus nr rings of ns points. Surface 0 (outer) starts at index 0 and surface 1
    // (inner) at perSurface, which the index arithmetic below relies on.
    const int perSurface = 1 + nr * ns;
    auto add = [&mesh](double x, double y, double z) {
        const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        mesh.AddVertex(CORVAPt::At(p));
    };
    for (int surface = 0; surface < 2; ++surface) {
        const double lift = surface == 0 ? size.thickness : 0.0;
        add(0.0, 0.0, DomeShellInnerHeight(size, 0.0f, 0.0f) + lift);
        for (int i = 1; i <= nr; ++i) {
            const double r = size.radius * double(i) / nr;
            for (int j = 0; j < ns; ++j) {
                const double a = 2.0 * Pi * j / ns;
                const double x = r * std::cos(a), y = r * std::sin(a);
                add(x, y, DomeShellInnerHeight(size, float(x), float(y)) + lift);
            }
        }
    }
    // Ring i counts from 1, since the apex takes the surface's first index. The modulo joins the
    // last segment to the first: with ns = 4 and base = 9, ring(9, 2, 4) is 9 + 1 + 4 + 0 = 14,
    // the same vertex as ring(9, 2, 0).
    auto ring = [ns](int base, int i, int j) { return base + 1 + (i - 1) * ns + (j % ns); };
    auto tri = [&mesh](int a, int b, int c, bool flip) {
        if (flip)
            mesh.m_vTriangles.emplace_back(a, c, b);
        else
            mesh.m_vTriangles.emplace_back(a, b, c);
    };
    for (int surface = 0; surface < 2; ++surface) {
        const int base = surface * perSurface;
        // The outer surface winds counter-clockwise seen from above, so it faces up. The inner one
        // has the same layout and must be flipped to face down, out of the wall.
        const bool flip = surface == 1;
        for (int j = 0; j < ns; ++j)
            tri(base, ring(base, 1, j), ring(base, 1, j + 1), flip);
        for (int i = 1; i < nr; ++i) {
            for (int j = 0; j < ns; ++j) {
                const int a = ring(base, i, j), b = ring(base, i, j + 1);
                const int c = ring(base, i + 1, j), d = ring(base, i + 1, j + 1);
                tri(a, c, d, flip);
                tri(a, d, b, flip);
            }
        }
    }
    // The rim band reuses the last ring of both surfaces instead of adding vertices, so every rim
    // edge is shared by two triangles and the shell is closed.
    for (int j = 0; j < ns; ++j) {
        const int t0 = ring(0, nr, j), t1 = ring(0, nr, j + 1);
        const int b0 = ring(perSurface, nr, j), b1 = ring(perSurface, nr, j + 1);
        tri(t0, b0, b1, false);
        tri(t0, b1, t1, false);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::test

namespace orvena::test {

// Expects a unit `axis`: it is not normalised here, and another length would scale the height and
// distort the round section. `base` is the centre of the bottom cap, `rings` counts the bands
// along the side and must be at least 1.
CObjTriMesh MakeClosedCylinder(const std::array<float, 3>& base, const std::array<float, 3>& axis, float radius,
                               float length, int segments, int rings)
{
    // A frame (u, v, axis) with u across the axis.
    const std::array<double, 3> a = {axis[0], axis[1], axis[2]};
    // The helper must not be parallel to the axis, or the cross product vanishes and the division
    // by its length fails. Below 0.9 the x axis is far enough away; otherwise the y component is
    // at most about 0.44, so the y axis is.
    std::array<double, 3> helper = std::fabs(a[0]) < 0.9 ? std::array<double, 3>{1.0, 0.0, 0.0}
                                                         : std::array<double, 3>{0.0, 1.0, 0.0};
    std::array<double, 3> u = {a[1] * helper[2] - a[2] * helper[1], a[2] * helper[0] - a[0] * helper[2],
                               a[0] * helper[1] - a[1] * helper[0]};
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u)
        c /= ul;
    const std::array<double, 3> v = {a[1] * u[2] - a[2] * u[1], a[2] * u[0] - a[0] * u[2], a[0] * u[1] - a[1] * u[0]};

    CObjTriMesh mesh;
    const auto add = [&](double along, double c, double s, double r) {
        const float p[3] = {static_cast<float>(base[0] + along * a[0] + r * (c * u[0] + s * v[0])),
                            static_cast<float>(base[1] + along * a[1] + r * (c * u[1] + s * v[1])),
                            static_cast<float>(base[2] + along * a[2] + r * (c * u[2] + s * v[2]))};
        mesh.AddVertex(CORVAPt::At(p));
    };
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const double angle = 2.0 * Pi * j / segments;
            add(length * i / rings, std::cos(angle), std::sin(angle), radius);
        }
    // The cap centres come after the (rings + 1) * segments side vertices, so at() needs no
    // offset. Their radius is 0, which makes the angle passed to add() irrelevant.
    const int bottom = mesh.GetNumPoints();
    add(0.0, 1.0, 0.0, 0.0);
    const int top = mesh.GetNumPoints();
    add(length, 1.0, 0.0, 0.0);
    const auto at = [&](int i, int j) { return i * segments + (j % segments); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            mesh.m_vTriangles.emplace_back(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    // The caps are fans that share the end rings with the side. They wind in opposite directions
    // so that the bottom faces against the axis and the top along it.
    for (int j = 0; j < segments; ++j) {
        mesh.m_vTriangles.emplace_back(bottom, at(0, j + 1), at(0, j));
        mesh.m_vTriangles.emplace_back(top, at(rings, j), at(rings, j + 1));
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

void StoreImplantRecord(CORVAObject& object, const ImplantPlacement& implant)
{
    const int32_t selection[4] = {1, 2, 0, 0};
    const float points[6] = {implant.position[0], implant.position[1], implant.position[2],
                             implant.axis[0],     implant.axis[1],     implant.axis[2]};
    // Byte 40 holds the post diameter, byte 56 the implant length.
    const float floats[4] = {0.0f, 0.0f, 0.0f, implant.length};
    // The diameter goes through an integer parameter as its raw float bits, not as a rounded
    // number: 4.0f is passed as 0x40800000, not as 4.
    object.m_ParamRecord.StoreImplantLocation(selection, points, std::bit_cast<int32_t>(implant.diameter), floats, 0);
}

// The cylinder begins 2.5 below the implant position and is longer by the same amount, so its top
// stays at position + length * axis. A length of 10 gives a cylinder of 12.5. The stored record
// keeps the undropped position and length.
CObjTriMesh MakeImplantCylinder(const ImplantPlacement& implant, const char* name)
{
    constexpr float Drop = 2.5f;
    const std::array<float, 3>& P = implant.position;
    const std::array<float, 3>& A = implant.axis;
    CObjTriMesh cylinder = MakeClosedCylinder({P[0] - Drop * A[0], P[1] - Drop * A[1], P[2] - Drop * A[2]}, A,
                                              0.5f * implant.diameter, implant.length + Drop);
    cylinder.SetName(name);
    StoreImplantRecord(cylinder, implant);
    return cylinder;
}

// The z axis turned about x by `degrees`, a unit vector leaning towards -y: 12° gives about (0,
// -0.208, 0.978).
std::array<float, 3> TiltedAxis(float degrees)
{
    const double angle = degrees * Pi / 180.0;
    return {0.0f, static_cast<float>(-std::sin(angle)), static_cast<float>(std::cos(angle))};
}

CObjTriMesh MakeShellHandle(const DomeShellSize& size, bool floating, float width, float height, float cell)
{
    const float outer = DomeShellInnerHeight(size, 0.0f, 0.0f) + size.thickness;
    // An attached handle starts 0.5 under the outer surface at the centre, so the two meshes
    // overlap there instead of just touching; a floating one leaves a gap of 5. The height at the
    // centre already includes the dip.
    const float z0 = floating ? outer + 5.0f : outer - 0.5f;
    const auto steps = [cell](float from, float to) {
        // Rounding up keeps each step no longer than `cell`, apart from rounding. The small
        // subtraction stops float noise from adding a step: a ratio of 2.0000002 gives 2 steps,
        // not 3. A range shorter than one cell still gets one step.
        const int n = std::max(1, static_cast<int>(std::ceil((to - from) / cell - 1e-6f)));
        std::vector<float> values;
        for (int i = 0; i <= n; ++i)
            values.push_back(from + (to - from) * static_cast<float>(i) / static_cast<float>(n));
        return values;
    };
    CObjTriMesh handle = MakeGridBox(steps(-0.5f * width, 0.5f * width), steps(-0.5f * width, 0.5f * width),
                                     steps(z0, z0 + height));
    handle.SetName("Attachment");
    handle.UpdateNormals();
    handle.ComputeBoundingBox();
    return handle;
}

// Shoots a ray down the jaw's axis from above the arch and sets the implant 1 below the hit.
// tiltDegrees is relative to the jaw, so 0 stands parallel to its axis and 22 leans 34° from z.
// Without a hit the placement comes back with its default values. The jaw is not const because its
// box, edge length and grid are filled in here.
ImplantPlacement ImplantOnTiltedJaw(CObjTriMesh& jaw, float archDegrees, float tiltDegrees)
{
    // The jaw's centreline x = 25 sin phi, y = 38 cos phi, turned with the
    // jaw by 12° about x.
    const double phi = archDegrees * Pi / 180.0, tilt = 12.0 * Pi / 180.0;
    // Height 60 is the ray's start in the untilted frame; the rotation below then tilts the point
    // as the jaw is tilted. An arch angle of 30° gives x = 12.5 and y of about 32.9, and a
    // negative angle mirrors x.
    const double x = 25.0 * std::sin(phi), y = 38.0 * std::cos(phi), z = 60.0;
    const float start[3] = {static_cast<float>(x), static_cast<float>(y * std::cos(tilt) - z * std::sin(tilt)),
                            static_cast<float>(y * std::sin(tilt) + z * std::cos(tilt))};
    const std::array<float, 3> d = TiltedJawAxis();
    const float down[3] = {-d[0], -d[1], -d[2]};
    jaw.ComputeBoundingBox();
    // Must come before the grid, whose size argument is three times this average.
    jaw.ComputeAverageEdgeLength();
    jaw.GetMeshGrid(3.0f * jaw.GetAverageEdgeLength());
    CObjPtCloud hits;
    jaw.IntersectRay(start, down, hits);
    ImplantPlacement implant;
    if (hits.m_vPoints.empty())
        return implant;
    const CORVAPt& top = hits.m_vPoints.front();
    implant.position = {top.x - d[0], top.y - d[1], top.z - d[2]};
    implant.axis = TiltedAxis(12.0f + tiltDegrees);
    return implant;
}

// The posts are appended as separate closed cylinders that reach into the jaw; the surfaces are
// not merged. One post is parallel to the jaw's axis, the other leans 22° from it.
JawWithImplantPosts MakeJawWithImplantPosts(int triangles)
{
    JawWithImplantPosts jaw;
    jaw.model = MakeTiltedDentateJaw(triangles);
    const float arch[2] = {-30.0f, 30.0f};
    const float tilt[2] = {0.0f, 22.0f};
    for (int i = 0; i < 2; ++i) {
        ImplantPlacement& post = jaw.posts[i];
        post = ImplantOnTiltedJaw(jaw.model, arch[i], tilt[i]);
        const std::array<float, 3>& P = post.position;
        const std::array<float, 3>& A = post.axis;
        const CObjTriMesh cylinder = MakeClosedCylinder({P[0] - 2.5f * A[0], P[1] - 2.5f * A[1], P[2] - 2.5f * A[2]}, A,
                                                        0.5f * post.diameter, jaw.height + 2.5f);
        // Taken before the append, so the search below sees only this post's triangles. The
        // indices kept in topTriangles rely on later posts being added behind the existing
        // triangles.
        const int first = jaw.model.GetNumTriangles();
        jaw.model.AppendMesh(cylinder);
        // The top cap's triangle whose centroid lies nearest the top centre.
        const float top[3] = {P[0] + jaw.height * A[0], P[1] + jaw.height * A[1], P[2] + jaw.height * A[2]};
        float best = 1e30f;
        for (int t = first; t < jaw.model.GetNumTriangles(); ++t) {
            const CORVAMeshTri& tri = jaw.model.m_vTriangles[static_cast<size_t>(t)];
            // Keeps triangles whose normal is within about 8° of the post's axis, which leaves out
            // the side and the bottom cap.
            if (tri.nx * A[0] + tri.ny * A[1] + tri.nz * A[2] < 0.99f)
                continue;
            float c[3];
            jaw.model.GetTriangleCenter(t, c);
            const float d = (c[0] - top[0]) * (c[0] - top[0]) + (c[1] - top[1]) * (c[1] - top[1]) +
                            (c[2] - top[2]) * (c[2] - top[2]);
            // The cap is a fan, so its centroids are all about equally far from the centre; the
            // strict comparison keeps the first of equal ones.
            if (d < best) {
                best = d;
                jaw.topTriangles[i] = t;
            }
        }
    }
    // The grid was built while placing the last post, before its triangles were appended, so it no
    // longer matches the mesh and is dropped together with the edges.
    jaw.model.DeleteMeshEdges();
    jaw.model.DeleteMeshGrid();
    jaw.model.UpdateNormals(false);
    jaw.model.ComputeBoundingBox();
    jaw.model.ComputeAverageEdgeLength();
    return jaw;
}

// Reads only "v" and "f" lines and skips the rest. Faces must be triangles given as three plain
// positive vertex numbers. A file that cannot be opened yields an empty mesh, not an error.
CObjTriMesh ReadObjFixture(const std::string& path)
{
    CObjTriMesh mesh;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "v") {
            float p[3];
            fields >> p[0] >> p[1] >> p[2];
            mesh.AddVertex(CORVAPt::At(p));
        } else if (kind == "f") {
            int32_t a = 0, b = 0, c = 0;
            fields >> a >> b >> c;
            // The text counts vertices from 1 and the mesh from 0, so "f 1 2 3" becomes (0, 1, 2).
            mesh.m_vTriangles.emplace_back(a - 1, b - 1, c - 1);
        }
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::test
