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

struct ProfilePoint {
    double r;
    double z;
};

// The corners joined by straight runs, each cut into pieces of at most
// `edge`; the corners themselves are kept.
std::vector<ProfilePoint> SampleRuns(const std::vector<ProfilePoint>& corners, double edge)
{
    std::vector<ProfilePoint> out{corners.front()};
    for (size_t k = 1; k < corners.size(); ++k) {
        const ProfilePoint a = corners[k - 1], b = corners[k];
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::hypot(b.r - a.r, b.z - a.z) / edge - 1e-9)));
        for (int s = 1; s <= pieces; ++s) {
            const double f = static_cast<double>(s) / pieces;
            out.push_back({a.r + f * (b.r - a.r), a.z + f * (b.z - a.z)});
        }
    }
    return out;
}

// A surface of revolution about z of a profile that runs from an open outer
// rim to a pole on the axis (its last point, r = 0). The profile's direction
// gives the orientation: walking it inwards along the plate faces +z.
CObjTriMesh Revolve(const std::vector<ProfilePoint>& profile, int segments)
{
    CObjTriMesh mesh;
    const int rings = static_cast<int>(profile.size()) - 1;   // the pole is not a ring
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i < segments; ++i) {
            const double a = 2.0 * Pi * i / segments;
            CORVAPt p;
            p.x = static_cast<float>(profile[static_cast<size_t>(j)].r * std::cos(a));
            p.y = static_cast<float>(profile[static_cast<size_t>(j)].r * std::sin(a));
            p.z = static_cast<float>(profile[static_cast<size_t>(j)].z);
            mesh.AddVertex(p);
        }
    }
    CORVAPt pole;
    pole.z = static_cast<float>(profile.back().z);
    mesh.AddVertex(pole);
    const int poleIndex = rings * segments;
    auto at = [segments](int j, int i) { return j * segments + (i % segments); };
    for (int j = 0; j + 1 < rings; ++j) {
        for (int i = 0; i < segments; ++i) {
            mesh.m_vTriangles.emplace_back(at(j, i), at(j, i + 1), at(j + 1, i));
            mesh.m_vTriangles.emplace_back(at(j, i + 1), at(j + 1, i + 1), at(j + 1, i));
        }
    }
    for (int i = 0; i < segments; ++i)
        mesh.m_vTriangles.emplace_back(at(rings - 1, i), at(rings - 1, i + 1), poleIndex);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace

CObjTriMesh MakeMushroom(const MushroomSize& s)
{
    const double top = static_cast<double>(s.stemHeight) + s.capHeight;
    return Revolve(SampleRuns({{s.plateRadius, 0.0},
                               {s.r1, 0.0},
                               {s.r1, s.stemHeight},
                               {s.r2, s.stemHeight},
                               {s.r2, top},
                               {0.0, top}},
                              s.edge),
                   s.segments);
}

CObjTriMesh MakeMushroomHull(const MushroomSize& s)
{
    const double top = static_cast<double>(s.stemHeight) + s.capHeight;
    return Revolve(SampleRuns({{s.plateRadius, 0.0}, {s.r2, 0.0}, {s.r2, top}, {0.0, top}}, s.edge), s.segments);
}

CObjTriMesh MakeBoxWithOverhang(float cell)
{
    // Voxels of side `cell`; the surface is every face between a full and an
    // empty voxel except the floor z = 0, which stays open.
    const int per = static_cast<int>(std::lround(1.0 / cell));
    const int nx = 13 * per, ny = 10 * per, nz = 6 * per;
    auto full = [&](int x, int y, int z) {
        if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz)
            return false;
        return x < 10 * per || z >= 4 * per;
    };
    CObjTriMesh mesh;
    std::map<std::tuple<int, int, int>, int> index;
    auto vertex = [&](int x, int y, int z) {
        const auto key = std::make_tuple(x, y, z);
        const auto found = index.find(key);
        if (found != index.end())
            return found->second;
        CORVAPt p;
        p.x = static_cast<float>(x) * cell;
        p.y = static_cast<float>(y) * cell;
        p.z = static_cast<float>(z) * cell;
        mesh.AddVertex(p);
        const int id = static_cast<int>(mesh.m_vPoints.size()) - 1;
        index.emplace(key, id);
        return id;
    };
    // A face of voxel (x, y, z) towards axis `a` (0, 1, 2) and side `sign`;
    // its corners counter-clockwise seen from outside.
    auto face = [&](int x, int y, int z, int a, int sign) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        int base[3] = {x, y, z};
        if (sign > 0)
            ++base[a];
        int corner[4][3];
        const int ub[4] = {0, 1, 1, 0}, uc[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
            corner[k][a] = base[a];
            corner[k][b] = base[b] + ub[k];
            corner[k][c] = base[c] + uc[k];
        }
        int v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = vertex(corner[k][0], corner[k][1], corner[k][2]);
        // (b, c) is right-handed about a, so this order faces +a.
        if (sign > 0) {
            mesh.m_vTriangles.emplace_back(v[0], v[1], v[2]);
            mesh.m_vTriangles.emplace_back(v[0], v[2], v[3]);
        } else {
            mesh.m_vTriangles.emplace_back(v[0], v[2], v[1]);
            mesh.m_vTriangles.emplace_back(v[0], v[3], v[2]);
        }
    };
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                if (!full(x, y, z))
                    continue;
                const int at[3] = {x, y, z};
                for (int a = 0; a < 3; ++a) {
                    for (int sign = -1; sign <= 1; sign += 2) {
                        int n[3] = {at[0], at[1], at[2]};
                        n[a] += sign;
                        if (full(n[0], n[1], n[2]) || (a == 2 && sign < 0 && z == 0))
                            continue;
                        face(x, y, z, a, sign);
                    }
                }
            }
        }
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjTriMesh MakeTiltedDentateJaw(int triangles) { return MakeSyntheticJaw(triangles); }

std::array<float, 3> TiltedJawAxis()
{
    const double tilt = 12.0 * Pi / 180.0;
    return {0.0f, static_cast<float>(-std::sin(tilt)), static_cast<float>(std::cos(tilt))};
}

}   // namespace orvena::test

namespace orvena::test {

float DomeShellInnerHeight(const DomeShellSize& size, float x, float y)
{
    const double r2 = double(x) * x + double(y) * y;
    const double dx = x - size.dipX, dy = y - size.dipY;
    const double dip = size.dipDepth * std::exp(-(dx * dx + dy * dy) / (double(size.dipRadius) * size.dipRadius));
    return static_cast<float>(size.height * (1.0 - r2 / (double(size.radius) * size.radius)) - dip);
}

CObjTriMesh MakeDomeShellWithDip(const DomeShellSize& size)
{
    CObjTriMesh mesh;
    const int nr = size.rings, ns = size.segments;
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
    auto ring = [ns](int base, int i, int j) { return base + 1 + (i - 1) * ns + (j % ns); };
    auto tri = [&mesh](int a, int b, int c, bool flip) {
        if (flip)
            mesh.m_vTriangles.emplace_back(a, c, b);
        else
            mesh.m_vTriangles.emplace_back(a, b, c);
    };
    for (int surface = 0; surface < 2; ++surface) {
        const int base = surface * perSurface;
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

CObjTriMesh MakeClosedCylinder(const std::array<float, 3>& base, const std::array<float, 3>& axis, float radius,
                               float length, int segments, int rings)
{
    // A frame (u, v, axis) with u across the axis.
    const std::array<double, 3> a = {axis[0], axis[1], axis[2]};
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
    object.m_ParamRecord.StoreImplantLocation(selection, points, std::bit_cast<int32_t>(implant.diameter), floats, 0);
}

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

std::array<float, 3> TiltedAxis(float degrees)
{
    const double angle = degrees * Pi / 180.0;
    return {0.0f, static_cast<float>(-std::sin(angle)), static_cast<float>(std::cos(angle))};
}

CObjTriMesh MakeShellHandle(const DomeShellSize& size, bool floating, float width, float height, float cell)
{
    const float outer = DomeShellInnerHeight(size, 0.0f, 0.0f) + size.thickness;
    const float z0 = floating ? outer + 5.0f : outer - 0.5f;
    const auto steps = [cell](float from, float to) {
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

ImplantPlacement ImplantOnTiltedJaw(CObjTriMesh& jaw, float archDegrees, float tiltDegrees)
{
    // The jaw's centreline x = 25 sin phi, y = 38 cos phi, turned with the
    // jaw by 12° about x.
    const double phi = archDegrees * Pi / 180.0, tilt = 12.0 * Pi / 180.0;
    const double x = 25.0 * std::sin(phi), y = 38.0 * std::cos(phi), z = 60.0;
    const float start[3] = {static_cast<float>(x), static_cast<float>(y * std::cos(tilt) - z * std::sin(tilt)),
                            static_cast<float>(y * std::sin(tilt) + z * std::cos(tilt))};
    const std::array<float, 3> d = TiltedJawAxis();
    const float down[3] = {-d[0], -d[1], -d[2]};
    jaw.ComputeBoundingBox();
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

CObjTriMesh ReadObjMesh(const std::string& path)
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
            mesh.m_vTriangles.emplace_back(a - 1, b - 1, c - 1);
        }
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjTriMesh StlRoundTripped(const CObjTriMesh& mesh, const std::string& name)
{
    // One file per process: ctest runs tests that round-trip under the same
    // name side by side.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("kerbix_" + name + "_" + std::to_string(::getpid()) + ".stl");
    CObjTriMesh copy = mesh;
    CObjTriMesh back;
    CORVAExportData writer;
    if (writer.WriteBinarySTL(path.string(), copy) == 0) {
        CORVAImportData reader;
        reader.ReadSTL(path.string(), back);
    }
    std::filesystem::remove(path);
    return back;
}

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
        const int first = jaw.model.GetNumTriangles();
        jaw.model.AppendMesh(cylinder);
        // The top cap's triangle whose centroid lies nearest the top centre.
        const float top[3] = {P[0] + jaw.height * A[0], P[1] + jaw.height * A[1], P[2] + jaw.height * A[2]};
        float best = 1e30f;
        for (int t = first; t < jaw.model.GetNumTriangles(); ++t) {
            const CORVAMeshTri& tri = jaw.model.m_vTriangles[static_cast<size_t>(t)];
            if (tri.nx * A[0] + tri.ny * A[1] + tri.nz * A[2] < 0.99f)
                continue;
            float c[3];
            jaw.model.GetTriangleCenter(t, c);
            const float d = (c[0] - top[0]) * (c[0] - top[0]) + (c[1] - top[1]) * (c[1] - top[1]) +
                            (c[2] - top[2]) * (c[2] - top[2]);
            if (d < best) {
                best = d;
                jaw.topTriangles[i] = t;
            }
        }
    }
    jaw.model.DeleteMeshEdges();
    jaw.model.DeleteMeshGrid();
    jaw.model.UpdateNormals(false);
    jaw.model.ComputeBoundingBox();
    jaw.model.ComputeAverageEdgeLength();
    return jaw;
}

}   // namespace orvena::test
