#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "volume/VolumeTestSupport.h"
#include "volume/VoxelShapes.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/DualMCGridSupport.h"

namespace {

using orvena::test::BoxSolid;
using orvena::test::CopyIntoCutBox;
using orvena::test::CopyScrambled;
using orvena::test::FillGridFromSolid;
using orvena::test::ImplicitSolid;
using orvena::test::SignedVolume;
using orvena::test::SolidFixture;
using orvena::test::SolidFixtures;
using orvena::test::SphereSolid;
using orvena::test::ThreadOverride;
using orvena::test::UnionSolid;

TEST(CORVAExtMCGridMC, SolidsComeOutClosedManifoldOutwardWithTheirVolume)
{
    for (const SolidFixture& f : SolidFixtures()) {
        SCOPED_TRACE(f.name);
        CORVAExtMCGrid grid;
        FillGridFromSolid(grid, f.solid, f.cell);
        const std::vector<CExtMCVoxel> before = grid.voxels;
        grid.vertexCubes = {7, 8, 9};
        CObjTriMesh mesh;
        ASSERT_EQ(grid.MeshMarchingCubes(mesh), 0);
        ASSERT_GT(mesh.GetNumTriangles(), 100);
        const auto check = orvena::test::CheckMesh(mesh);
        EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.oriented) << check.Describe();
        EXPECT_EQ(check.unusedVertices, 0);
        EXPECT_NEAR(SignedVolume(mesh), f.volume, 0.02 * f.volume);
        // The grid is left alone; vertexCubes belongs to the dual mesher.
        EXPECT_EQ(grid.vertexCubes, (std::vector<int32_t>{7, 8, 9}));
        ASSERT_EQ(grid.voxels.size(), before.size());
        for (size_t p = 0; p < before.size(); ++p)
            ASSERT_TRUE(std::memcmp(&grid.voxels[p], &before[p], sizeof(CExtMCVoxel)) == 0) << p;
    }
}

TEST(CORVAExtMCGridMC, VerticesSitOnTheirGridEdgesAtTheEdgeValues)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SphereSolid({0.11, -0.07, 0.2}, 1.7), 0.3f);
    CObjTriMesh mesh;
    ASSERT_EQ(grid.MeshMarchingCubes(mesh), 0);
    const float s = grid.cellSize;
    int32_t previousTag = -1;
    for (const CORVAPt& p : mesh.m_vPoints) {
        // Store order, x before y before z per voxel.
        EXPECT_GT(p.tag, previousTag);
        previousTag = p.tag;
        const CExtMCVoxel* v = grid.GetVoxel(p.tag / 3);
        ASSERT_NE(v, nullptr);
        const int axis = p.tag % 3;
        const CExtMCVoxel* n = grid.FindVoxel(v->x + (axis == 0), v->y + (axis == 1), v->z + (axis == 2));
        ASSERT_NE(n, nullptr);
        EXPECT_NE(v->ex > 0, n->ex > 0);
        const float values[3] = {v->ex, v->ey, v->ez};
        const float expected[3] = {v->x * s + (axis == 0 ? std::fabs(values[0]) : 0.0f),
                                   v->y * s + (axis == 1 ? std::fabs(values[1]) : 0.0f),
                                   v->z * s + (axis == 2 ? std::fabs(values[2]) : 0.0f)};
        EXPECT_FLOAT_EQ(p.x, expected[0]);
        EXPECT_FLOAT_EQ(p.y, expected[1]);
        EXPECT_FLOAT_EQ(p.z, expected[2]);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    }
    // One vertex per crossed edge.
    int crossed = 0;
    for (const CExtMCVoxel& v : grid.voxels)
        for (int a = 0; a < 3; ++a) {
            const CExtMCVoxel* n = grid.FindVoxel(v.x + (a == 0), v.y + (a == 1), v.z + (a == 2));
            crossed += n && (n->ex > 0) != (v.ex > 0);
        }
    EXPECT_EQ(mesh.GetNumPoints(), crossed);
}

TEST(CORVAExtMCGridMC, ResultDoesNotDependOnThreads)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SolidFixtures()[1].solid, 0.25f);
    CObjTriMesh reference;
    {
        ThreadOverride one(1);
        ASSERT_EQ(grid.MeshMarchingCubes(reference), 0);
    }
    for (int threads : {2, 5, 16}) {
        ThreadOverride many(threads);
        CObjTriMesh mesh;
        ASSERT_EQ(grid.MeshMarchingCubes(mesh), 0);
        ASSERT_EQ(mesh.GetNumPoints(), reference.GetNumPoints());
        ASSERT_EQ(mesh.GetNumTriangles(), reference.GetNumTriangles());
        for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
            ASSERT_EQ(mesh.m_vPoints[v].tag, reference.m_vPoints[v].tag);
        for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& a = mesh.m_vTriangles[t];
            const CORVAMeshTri& b = reference.m_vTriangles[t];
            ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << threads << " threads, triangle " << t;
        }
    }
}

// The voxel index laid over the grid's box (several threads) or over the
// voxels' bounds (one thread, or a voxel outside the grid's box) answers
// every lookup alike: each voxel's position, misses around the voxels, and
// the voxels' bounds.
TEST(CORVAExtMCGridMC, VoxelIndexAnswersAlikeOverTheGridBoxAndTheVoxelBounds)
{
    using orvena::volume::detail::VoxelIndex;
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, SolidFixtures()[1].solid, 0.25f);
    ASSERT_GT(grid.voxels.size(), 1000u);
    VoxelIndex reference;
    {
        ThreadOverride one(1);
        reference.Build(grid);
    }
    ASSERT_TRUE(reference.Dense());
    int32_t lo[3], hi[3];
    ASSERT_TRUE(reference.Bounds(lo, hi));
    const auto expectAlike = [&](const CORVAExtMCGrid& g, const std::string& what) {
        for (const int threads : {1, 4, 16}) {
            ThreadOverride override(threads);
            VoxelIndex index;
            index.Build(g);
            ASSERT_TRUE(index.Dense()) << what << ", " << threads << " threads";
            int32_t l[3], h[3];
            ASSERT_TRUE(index.Bounds(l, h));
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(l[a], lo[a]) << what;
                EXPECT_EQ(h[a], hi[a]) << what;
            }
            for (const CExtMCVoxel& v : g.voxels)
                for (const int32_t dz : {-1, 0, 1})
                    for (const int32_t dx : {-1, 0, 1}) {
                        ASSERT_EQ(index.Find(v.x + dx, v.y, v.z + dz), reference.Find(v.x + dx, v.y, v.z + dz))
                            << what << ", " << threads << " threads";
                        ASSERT_EQ(index.Find(v.x, v.y + dx, v.z + dz), reference.Find(v.x, v.y + dx, v.z + dz))
                            << what << ", " << threads << " threads";
                    }
            EXPECT_EQ(index.Find(lo[0] - 1, lo[1], lo[2]), -1) << what;
            EXPECT_EQ(index.Find(hi[0] + 1, hi[1], hi[2]), -1) << what;
        }
    };
    expectAlike(grid, "the grid's box");
    // A box that leaves voxels outside (not made by the grid): the lay falls
    // back to the voxels' bounds instead of writing past the table.
    CORVAExtMCGrid shrunk = grid;
    shrunk.minX = lo[0] + 1;
    shrunk.countX = hi[0] - lo[0] - 1;
    shrunk.countY = 1;
    expectAlike(shrunk, "a box smaller than the voxels");
    // A box of millions of columns around the voxels: the columns are
    // counted through shared counters instead of a count per share.
    CORVAExtMCGrid wide = grid;
    wide.minX = lo[0] - 1000;
    wide.countX = 2000;
    wide.minY = lo[1] - 700;
    wide.countY = 1500;
    ASSERT_LT(hi[0], wide.minX + wide.countX);
    ASSERT_LT(hi[1], wide.minY + wide.countY);
    expectAlike(wide, "a box far larger than the voxels");
}

void ExpectSameMesh(const CObjTriMesh& a, const CObjTriMesh& b, const std::string& what)
{
    ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints()) << what;
    ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles()) << what;
    for (size_t v = 0; v < a.m_vPoints.size(); ++v)
        ASSERT_EQ(std::memcmp(&a.m_vPoints[v], &b.m_vPoints[v], sizeof(CORVAPt)), 0) << what << ", vertex " << v;
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t)
        ASSERT_EQ(std::memcmp(&a.m_vTriangles[t], &b.m_vTriangles[t], sizeof(CORVAMeshTri)), 0)
            << what << ", triangle " << t;
}

// The sweep over the cube set (the fast path) against the cube-by-cube loop
// over the list: the same vertices, triangles, order and normals, on whole
// grids, on scrambled ones with holes and on ones whose index box cuts the
// surface, on one thread and on several.
TEST(CORVAExtMCGridMC, CubeSweepGivesTheMeshOfTheCubeByCubeLoop)
{
    struct Restore {
        ~Restore() { orvena::volume::detail::ForceGeneralCubePath(false); }
    } restore;
    for (const SolidFixture& f : SolidFixtures()) {
        CORVAExtMCGrid whole;
        FillGridFromSolid(whole, f.solid, f.cell);
        CORVAExtMCGrid scrambled, cut;
        CopyScrambled(whole, scrambled);
        CopyIntoCutBox(scrambled, cut);
        for (CORVAExtMCGrid* grid : {&whole, &scrambled, &cut})
            for (int threads : {1, 5}) {
                const std::string what = std::string(f.name) +
                                         (grid == &whole ? "" : (grid == &scrambled ? ", scrambled" : ", cut box")) +
                                         ", " + std::to_string(threads) + " threads";
                ThreadOverride override(threads);
                CObjTriMesh general, sweep;
                orvena::volume::detail::ForceGeneralCubePath(true);
                ASSERT_EQ(grid->MeshMarchingCubes(general), 0) << what;
                orvena::volume::detail::ForceGeneralCubePath(false);
                ASSERT_EQ(grid->MeshMarchingCubes(sweep), 0) << what;
                ASSERT_GT(sweep.GetNumTriangles(), 0) << what;
                ExpectSameMesh(sweep, general, what);
                // The box the mesher set is the points' box.
                for (const CObjTriMesh* mesh : {&general, &sweep}) {
                    CObjTriMesh copy = *mesh;
                    copy.ComputeBoundingBox();
                    float set[6], points[6];
                    mesh->GetBoundingBox(set[0], set[1], set[2], set[3], set[4], set[5]);
                    copy.GetBoundingBox(points[0], points[1], points[2], points[3], points[4], points[5]);
                    EXPECT_EQ(std::memcmp(set, points, sizeof set), 0) << what;
                }
            }
    }
}

TEST(CORVAExtMCGridMC, EmptyGridAndNonEmptyTarget)
{
    orvena::test::MonitorCapture capture;
    CORVAExtMCGrid grid;
    grid.Reset(0.5f, 0, 0, 0, 4, 4, 4);
    CObjTriMesh mesh;
    EXPECT_EQ(grid.MeshMarchingCubes(mesh), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
    for (const char* line : {"  Calculated 0 points: ", "  Calculated 0 cubes intersecting surface: ",
                             "  Calculating 0 tris: ", "  Normals: ", "Tot meshing: "})
        EXPECT_TRUE(capture.Contains(line)) << line << "\n" << capture.Text();

    FillGridFromSolid(grid, SphereSolid({0, 0, 0}, 1.0), 0.3f);
    CObjTriMesh cube = orvena::test::MakeCube();
    capture.Clear();
    EXPECT_EQ(grid.MeshMarchingCubes(cube), -1);
    EXPECT_EQ(cube.GetNumPoints(), 8);
    EXPECT_EQ(cube.GetNumTriangles(), 12);
    // The refusal is the one line logged: no step is timed.
    EXPECT_EQ(capture.Text(), "Meshing marching cubes: the target mesh is not empty\n");
}

// A cube with only two voxels: the missing corners copy their neighbours'
// signs, which makes the table cross edges whose far voxel is missing. Those
// triangles are left out instead of naming a vertex that does not exist.
TEST(CORVAExtMCGridMC, TrianglesOnEdgesWithoutVertexAreLeftOut)
{
    orvena::test::MonitorCapture capture;
    CORVAExtMCGrid grid;
    grid.Reset(1.0f, -2, -2, -2, 5, 5, 5);
    bool added = false;
    CExtMCVoxel* a = grid.FindOrAddVoxel(0, 0, 0, added);
    a->ex = a->ey = a->ez = 0.4f;
    CExtMCVoxel* b = grid.FindOrAddVoxel(1, 0, 0, added);
    b->ex = b->ey = b->ez = -0.6f;
    CObjTriMesh mesh;
    ASSERT_EQ(grid.MeshMarchingCubes(mesh), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 1);
    EXPECT_FLOAT_EQ(mesh.m_vPoints[0].x, 0.4f);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(t.Corner(k), 0);
            EXPECT_LT(t.Corner(k), mesh.GetNumPoints());
        }
    EXPECT_TRUE(capture.Contains(" triangles on edges without a vertex left out\n")) << capture.Text();
}

// The triangles' and the vertices' normals four side by side give the bits
// of the one-by-one routines: on ordinary, degenerate (coinciding corners,
// corners in a line), tiny (the cross product underflows to zero) and huge
// (it overflows) triangles, and on runs whose length leaves a rest of 0 to
// 3 after the groups of four; the corners and tags stay as they were.
TEST(CORVAExtMCGridMC, NormalsSideBySideGiveTheOneByOneBits)
{
    const float huge = 0.5f * std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        float p[3][3];
    };
    const Case cases[] = {
        {"ordinary", {{0.1f, 0.2f, 0.3f}, {1.3f, -0.2f, 0.7f}, {0.4f, 0.9f, -0.6f}}},
        {"two corners coincide", {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.5f, 0.2f, 0.1f}}},
        {"all corners coincide", {{2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f}}},
        {"corners in a line", {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {2.0f, 4.0f, 6.0f}}},
        {"tiny", {{0.0f, 0.0f, 0.0f}, {1e-23f, 0.0f, 0.0f}, {0.0f, 1e-23f, 0.0f}}},
        {"small", {{0.0f, 0.0f, 0.0f}, {3e-19f, 1e-20f, 0.0f}, {0.0f, 2e-19f, 1e-21f}}},
        {"huge", {{-huge, 0.0f, 0.0f}, {huge, 1e30f, 0.0f}, {0.0f, huge, -huge}}},
        {"on a grid cell", {{4.366f, 2.1830f, 1.0f}, {4.366f, 2.4013f, 1.2183f}, {4.5843f, 2.1830f, 1.2183f}}},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> uniform(-30.0f, 30.0f);
    const CORVAMathCore math;
    // Lengths 0 to 11, and a long run whose later corners are asked for
    // ahead of their groups.
    for (const int length : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 150}) {
        // Each run mixes the cases with random triangles, in every lane.
        CObjTriMesh mesh;
        for (int t = 0; t < length; ++t) {
            const auto base = static_cast<int32_t>(mesh.m_vPoints.size());
            for (int k = 0; k < 3; ++k) {
                CORVAPt point;
                const Case& c = cases[static_cast<size_t>(t + length) % std::size(cases)];
                const bool random = (t + length) % 3 == 0;
                point.x = random ? uniform(rng) : c.p[k][0];
                point.y = random ? uniform(rng) : c.p[k][1];
                point.z = random ? uniform(rng) : c.p[k][2];
                // Vertex sums of any size, zero included, for the vertices' pass.
                point.nx = k == 0 ? 0.0f : c.p[k][0] - c.p[0][0];
                point.ny = k == 0 ? 0.0f : c.p[k][1] - c.p[0][1];
                point.nz = k == 0 ? 0.0f : c.p[k][2] - c.p[0][2];
                mesh.m_vPoints.push_back(point);
            }
            // Corners in a shuffled order, so that the lanes read scattered points.
            mesh.m_vTriangles.emplace_back(base + 2, base, base + 1);
            // A tag of every bit pattern's sort, which the normals' writes leave.
            mesh.m_vTriangles.back().tag = -1 - 7919 * t;
        }
        std::vector<CORVAMeshTri> expected = mesh.m_vTriangles;
        for (CORVAMeshTri& tri : expected)
            orvena::volume::detail::SetTriangleUnitNormal(math, mesh.m_vPoints[static_cast<size_t>(tri.i0)],
                                                          mesh.m_vPoints[static_cast<size_t>(tri.i1)],
                                                          mesh.m_vPoints[static_cast<size_t>(tri.i2)], tri);
        orvena::volume::detail::SetTriangleUnitNormals(mesh.m_vPoints.data(), mesh.m_vTriangles.data(),
                                                       mesh.m_vTriangles.data() + mesh.m_vTriangles.size());
        std::vector<CORVAPt> expectedPoints = mesh.m_vPoints;
        for (CORVAPt& point : expectedPoints)
            math.Normalize(point.nx, point.ny, point.nz);
        orvena::volume::detail::NormalizePointNormals(mesh.m_vPoints.data(),
                                                      mesh.m_vPoints.data() + mesh.m_vPoints.size());
        for (size_t t = 0; t < expected.size(); ++t) {
            const float want[3] = {expected[t].nx, expected[t].ny, expected[t].nz};
            const float got[3] = {mesh.m_vTriangles[t].nx, mesh.m_vTriangles[t].ny, mesh.m_vTriangles[t].nz};
            EXPECT_EQ(std::memcmp(want, got, sizeof want), 0)
                << "run of " << length << ", triangle " << t << ": " << want[0] << " " << want[1] << " " << want[2]
                << " against " << got[0] << " " << got[1] << " " << got[2];
            const CORVAMeshTri& tri = mesh.m_vTriangles[t];
            EXPECT_TRUE(tri.i0 == expected[t].i0 && tri.i1 == expected[t].i1 && tri.i2 == expected[t].i2 &&
                        tri.tag == expected[t].tag)
                << "run of " << length << ", triangle " << t << ": corners or tag changed";
        }
        for (size_t v = 0; v < expectedPoints.size(); ++v) {
            const float want[3] = {expectedPoints[v].nx, expectedPoints[v].ny, expectedPoints[v].nz};
            const float got[3] = {mesh.m_vPoints[v].nx, mesh.m_vPoints[v].ny, mesh.m_vPoints[v].nz};
            EXPECT_EQ(std::memcmp(want, got, sizeof want), 0) << "run of " << length << ", vertex " << v;
        }
    }
}

}   // namespace
