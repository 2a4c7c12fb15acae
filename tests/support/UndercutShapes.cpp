#include "support/UndercutShapes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"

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

std::array<float, 3> TiltedJawAxis()
{
    const double tilt = 12.0 * Pi / 180.0;
    return {0.0f, static_cast<float>(-std::sin(tilt)), static_cast<float>(std::cos(tilt))};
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

}   // namespace orvena::test
