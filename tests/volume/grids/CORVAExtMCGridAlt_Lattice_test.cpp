#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "volume/grids/CORVAExtMCGridAlt.h"

// The solids of the current grid's lattice table, whose surfaces run through
// lattice nodes and lie in lattice planes, scan-converted into the
// alternative grid with the mended sign repairs. The alternative grid
// anchors its lattice one and a half cells below the object's box, so each
// solid comes with a small tetrahedron further down whose corner puts that
// anchor on the world lattice the solids were made for.

namespace {

using namespace orvena::test;

CObjTriMesh Box(std::array<float, 3> lo, std::array<float, 3> hi)
{
    CObjTriMesh mesh = MakeCube(1.0f);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = lo[0] + p.x * (hi[0] - lo[0]);
        p.y = lo[1] + p.y * (hi[1] - lo[1]);
        p.z = lo[2] + p.z * (hi[2] - lo[2]);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjTriMesh Icosphere(float r)
{
    CObjTriMesh mesh;
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    CORVAMeshFunc().CreateIcosphere(centre, r, 3, mesh);
    return mesh;
}

// A square prism turned 45 degrees about z, base on z = 0.
CObjTriMesh DiamondPrism(float height, float half)
{
    CObjTriMesh mesh = Box({-half, -half, 0.0f}, {half, half, height});
    for (CORVAPt& p : mesh.m_vPoints) {
        const float x = p.x, y = p.y;
        p.x = x - y;
        p.y = x + y;
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The mesh with a tetrahedron of edge 1.5 cells whose lowest corner lies
// at (n + 1/2) cells, four cells below the mesh on every axis: the grid's
// minimum point is then a multiple of the cell.
CObjTriMesh Anchored(CObjTriMesh mesh, float s)
{
    float lo[3], hi[3];
    mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    float a[3];
    for (int k = 0; k < 3; ++k)
        a[k] = (std::floor(lo[k] / s) - 5.0f + 0.5f) * s;
    const float t = 1.5f * s;
    const float corners[4][3] = {{a[0], a[1], a[2]},
                                 {a[0] + t, a[1], a[2]},
                                 {a[0], a[1] + t, a[2]},
                                 {a[0], a[1], a[2] + t}};
    const auto first = static_cast<int32_t>(mesh.m_vPoints.size());
    for (const auto& c : corners) {
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        p.z = c[2];
        mesh.m_vPoints.push_back(p);
    }
    // Outward: the base (0, 2, 1) faces -z, and so on.
    const int32_t faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& f : faces)
        mesh.m_vTriangles.emplace_back(first + f[0], first + f[1], first + f[2]);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

struct LatticeCase {
    const char* name;
    std::function<CObjTriMesh()> mesh;
    float cell;
};

std::vector<LatticeCase> LatticeCases()
{
    return {
        {"icosphere_0_3", [] { return Icosphere(3.0f); }, 0.3f},
        {"icosphere_0_25", [] { return Icosphere(3.0f); }, 0.25f},
        {"box_on_planes_0_25",
         [] {
             return Box({-1.5f, -1.0f, 0.0f}, {1.5f, 1.0f, 3.0f});
         },
         0.25f},
        {"box_on_planes_0_3",
         [] {
             return Box({-1.5f, -1.2f, 0.0f}, {1.5f, 0.9f, 3.0f});
         },
         0.3f},
        {"box_base_on_plane",
         [] {
             return Box({-1.13f, -0.87f, 0.0f}, {1.21f, 0.94f, 2.17f});
         },
         0.3f},
        {"diamond_prism_0_25", [] { return DiamondPrism(1.37f, 0.75f); }, 0.25f},
        {"diamond_prism_faces_on_lines_0_3", [] { return DiamondPrism(4.13f, 0.75f); }, 0.3f},
        {"diamond_prism_faces_on_lines_0_2", [] { return DiamondPrism(4.13f, 0.5f); }, 0.2f},
        {"diamond_prism_faces_on_lines_0_4", [] { return DiamondPrism(4.13f, 0.6f); }, 0.4f},
    };
}

void PrintTo(const LatticeCase& lc, std::ostream* os) { *os << lc.name; }

int NodeSide(const CORVAExtMCGridAlt& grid, int32_t i, int32_t j, int32_t k)
{
    const CExtMCVoxel* v = grid.FindVoxel(i, j, k);
    if (!v)
        v = grid.FindPreviousVoxel(i, j, k);
    return v && !(v->ex > 0.0f) ? -1 : 1;
}

class AltGridLattice : public ::testing::TestWithParam<LatticeCase> {};

TEST_P(AltGridLattice, EveryCrossedEdgeHasItsPointAndBothMeshersClose)
{
    const LatticeCase& lc = GetParam();
    CObjTriMesh mesh = Anchored(lc.mesh(), lc.cell);
    const double volume = SignedVolume(mesh);
    CORVAExtMCGridAlt grid;
    grid.ScanConvertObject(&mesh, lc.cell);
    for (const float m : grid.minPt)
        ASSERT_NEAR(std::remainder(m, lc.cell), 0.0f, 1e-4f) << "the anchor puts the lattice on the world's";

    // Every crossed edge has its crossing point on it.
    int lacking = 0, crossed = 0;
    for (size_t p = 0; p < grid.voxels.size(); ++p) {
        const CExtMCVoxel& v = grid.voxels[p];
        for (int a = 0; a < 3; ++a) {
            const CExtMCVoxel* w = grid.FindVoxel(v.x + (a == 0), v.y + (a == 1), v.z + (a == 2));
            if (!w || (v.ex > 0) == (w->ex > 0))
                continue;
            ++crossed;
            const int32_t index = grid.edgePoints[3 * p + size_t(a)];
            if (index < 0) {
                ++lacking;
                continue;
            }
            EXPECT_EQ(grid.normalCloud.m_vPoints[size_t(index)].tag, int32_t(3 * p) + a);
        }
    }
    EXPECT_EQ(lacking, 0) << "of " << crossed << " crossed edges";
    // Where neighbouring nodes differ in side, both are voxels.
    int bad = 0;
    for (int32_t i = 0; i < grid.countX; ++i)
        for (int32_t j = 0; j < grid.countY; ++j)
            for (int32_t k = 0; k < grid.countZ; ++k) {
                const int here = NodeSide(grid, i, j, k);
                for (int a = 0; a < 3; ++a) {
                    const int32_t c[3] = {i + (a == 0), j + (a == 1), k + (a == 2)};
                    if (!grid.InBox(c[0], c[1], c[2]) || NodeSide(grid, c[0], c[1], c[2]) == here)
                        continue;
                    if (!grid.FindVoxel(i, j, k) || !grid.FindVoxel(c[0], c[1], c[2]))
                        ++bad;
                }
            }
    EXPECT_EQ(bad, 0);

    CObjTriMesh dmc, mc;
    ASSERT_EQ(grid.MeshDualMarchingCubes(dmc), 0);
    ASSERT_EQ(grid.MeshMarchingCubes(mc), 0);
    for (const CObjTriMesh* out : {&dmc, &mc}) {
        const MeshCheck check = CheckMesh(*out);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.indicesInRange)
            << (out == &dmc ? "DMC: " : "MC: ") << check.Describe();
        // Marching cubes cuts the sharp edges of the coarse boxes a little more.
        EXPECT_NEAR(SignedVolume(*out), volume, (out == &dmc ? 0.03 : 0.04) * volume) << (out == &dmc ? "DMC" : "MC");
    }
}

INSTANTIATE_TEST_SUITE_P(Lattice, AltGridLattice, ::testing::ValuesIn(LatticeCases()),
                         [](const ::testing::TestParamInfo<LatticeCase>& info) { return info.param.name; });

}   // namespace
