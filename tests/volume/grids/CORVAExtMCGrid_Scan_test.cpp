#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAPt.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjSphere.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVARandom.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/VoxelShapes.h"
#include "volume/grids/BlockLoop.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/CORVAMCGrid.h"

namespace {

using orvena::test::GridNodeState;
using orvena::test::ImplicitSolid;

struct ThreadOverride {
    explicit ThreadOverride(int n) { orvena::objects::SetMeshLoopThreadOverride(n); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

void Shift(CObjTriMesh& mesh, float dx, float dy, float dz)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
}

// An axis-parallel box mesh from lo to hi, outward.
CObjTriMesh MakeBoxMesh(std::array<float, 3> lo, std::array<float, 3> hi)
{
    CObjTriMesh mesh = orvena::test::MakeCube(1.0f);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = lo[0] + p.x * (hi[0] - lo[0]);
        p.y = lo[1] + p.y * (hi[1] - lo[1]);
        p.z = lo[2] + p.z * (hi[2] - lo[2]);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

std::unique_ptr<CObjSphere> MakeSphereObject(std::array<float, 3> c, float r)
{
    auto sphere = std::make_unique<CObjSphere>(1);
    sphere->SetCenter(c[0], c[1], c[2]);
    sphere->SetRadius(r);
    return sphere;
}

std::unique_ptr<CObjCylinder> MakeCylinderObject(std::array<float, 3> b, std::array<float, 3> e, float r)
{
    auto cylinder = std::make_unique<CObjCylinder>(1);
    cylinder->SetBaseCenter(b[0], b[1], b[2]);
    cylinder->SetTopCenter(e[0], e[1], e[2]);
    cylinder->SetRadius(r);
    return cylinder;
}

// The grid's bookkeeping after a scan: the order chain visits every voxel
// once in ascending (x, y, z) order; every edge point sits on its edge and
// is the one edgePoints names for it; every crossed edge has its point.
// With a solid, an edge with a node within the band of its surface may lack
// its point: a crossing on a node can be recorded on the node's other edge.
void CheckGridConsistency(const CORVAExtMCGrid& g, const ImplicitSolid* solid = nullptr, double band = 0.0)
{
    const size_t n = g.voxels.size();
    ASSERT_GT(n, 0u);
    const CExtMCVoxel* head = g.FindVoxel(g.headX, g.headY, g.headZ);
    ASSERT_NE(head, nullptr);
    size_t visited = 0;
    std::tuple<int32_t, int32_t, int32_t> last{INT32_MIN, INT32_MIN, INT32_MIN};
    for (int32_t p = static_cast<int32_t>(head - g.voxels.data()); p >= 0; p = g.voxels[size_t(p)].orderNext) {
        ASSERT_LT(size_t(p), n);
        const CExtMCVoxel& v = g.voxels[size_t(p)];
        const std::tuple<int32_t, int32_t, int32_t> here{v.x, v.y, v.z};
        ASSERT_LT(last, here) << "order chain not ascending at " << p;
        last = here;
        ASSERT_LE(++visited, n);
    }
    EXPECT_EQ(visited, n);

    ASSERT_EQ(g.edgePoints.size(), 3 * n);
    const auto& pts = g.normalCloud.m_vPoints;
    for (size_t i = 0; i < pts.size(); ++i) {
        const int32_t tag = pts[i].tag;
        ASSERT_GE(tag, 0);
        ASSERT_LT(size_t(tag), 3 * n);
        const CExtMCVoxel& v = g.voxels[size_t(tag / 3)];
        const int axis = tag % 3;
        const float q[3] = {pts[i].x, pts[i].y, pts[i].z};
        const int32_t c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            const float node = static_cast<float>(c[a]) * g.cellSize;
            if (a == axis) {
                EXPECT_GE(q[a], node - 1e-5f);
                EXPECT_LE(q[a], node + g.cellSize + 1e-5f);
            } else {
                EXPECT_NEAR(q[a], node, 1e-5f);
            }
        }
        const int32_t named = g.edgePoints[size_t(tag)];
        ASSERT_GE(named, int32_t(i)) << "edgePoints names an earlier point";
        EXPECT_EQ(pts[size_t(named)].tag, tag);
    }
    for (size_t e = 0; e < g.edgePoints.size(); ++e) {
        if (g.edgePoints[e] >= 0) {
            EXPECT_EQ(pts[size_t(g.edgePoints[e])].tag, int32_t(e));
        }
    }
    for (size_t p = 0; p < n; ++p) {
        const CExtMCVoxel& v = g.voxels[p];
        for (int a = 0; a < 3; ++a) {
            const CExtMCVoxel* w = g.FindVoxel(v.x + (a == 0), v.y + (a == 1), v.z + (a == 2));
            const auto onSurface = [&](const CExtMCVoxel& u) {
                return solid && std::fabs(solid->f({u.x * double(g.cellSize), u.y * double(g.cellSize),
                                                    u.z * double(g.cellSize)})) < band;
            };
            if (w && (v.ex > 0) != (w->ex > 0) && !onSurface(v) && !onSurface(*w)) {
                EXPECT_GE(g.edgePoints[3 * p + size_t(a)], 0)
                    << "crossed edge without point at " << v.x << "," << v.y << "," << v.z << " axis " << a;
            }
        }
    }
}

// Every node's state equals the solid's away from a band about the surface;
// every recorded crossing lies on the surface (within the clamp to a
// hundredth of a cell and the surface error).
void CheckAgainstSolid(const CORVAExtMCGrid& g, const ImplicitSolid& solid, double band, double surfaceError)
{
    const double s = g.cellSize;
    int wrongStates = 0, checked = 0;
    for (int32_t i = g.minX; i < g.minX + g.countX; ++i)
        for (int32_t j = g.minY; j < g.minY + g.countY; ++j)
            for (int32_t k = g.minZ; k < g.minZ + g.countZ; ++k) {
                const double f = solid.f({i * s, j * s, k * s});
                if (std::fabs(f) < band)
                    continue;
                ++checked;
                if (GridNodeState(g, i, j, k) != (f > 0 ? 1 : -1) && ++wrongStates <= 5)
                    ADD_FAILURE() << "node " << i << "," << j << "," << k << " f=" << f;
            }
    EXPECT_EQ(wrongStates, 0);
    EXPECT_GT(checked, 0);

    const double tol = g.tolerance + surfaceError;
    int badCrossings = 0, crossings = 0;
    for (const CExtMCVoxel& v : g.voxels) {
        const float values[3] = {v.ex, v.ey, v.ez};
        const int32_t c[3] = {v.x, v.y, v.z};
        const std::array<double, 3> node{v.x * s, v.y * s, v.z * s};
        if (std::fabs(solid.f(node)) < band)
            continue;
        for (int a = 0; a < 3; ++a) {
            const double d = std::fabs(values[a]);
            if (d > s - g.tolerance / 2)
                continue;
            ++crossings;
            // The value records the crossing on the +axis edge when the grid
            // changes side there, else the one on the -axis edge.
            auto up = node, down = node;
            up[a] += d;
            down[a] -= d;
            const CExtMCVoxel* next = g.FindVoxel(c[0] + (a == 0), c[1] + (a == 1), c[2] + (a == 2));
            const float nextValues[3] = {next ? next->ex : 0.0f, next ? next->ey : 0.0f, next ? next->ez : 0.0f};
            const bool plusEdge = next && (nextValues[a] > 0) != (values[a] > 0);
            // Without a change of side it may also be the first of two
            // crossings in the cell above (a line that only dips in).
            const double err = plusEdge ? std::fabs(solid.f(up))
                                        : std::min(std::fabs(solid.f(up)), std::fabs(solid.f(down)));
            if (err > tol && ++badCrossings <= 5)
                ADD_FAILURE() << "crossing off the surface by " << err << " at " << c[0] << "," << c[1] << "," << c[2]
                              << " axis " << a << " value " << values[a];
        }
    }
    EXPECT_EQ(badCrossings, 0);
    EXPECT_GT(crossings, 0);
}

// Two grids hold the same voxels in the same store positions, the same
// crossing points in the same order and the same tables.
void ExpectIdenticalGrids(const CORVAExtMCGrid& a, const CORVAExtMCGrid& b)
{
    ASSERT_EQ(a.voxels.size(), b.voxels.size());
    for (size_t p = 0; p < a.voxels.size(); ++p) {
        const CExtMCVoxel &u = a.voxels[p], &v = b.voxels[p];
        ASSERT_TRUE(u.x == v.x && u.y == v.y && u.z == v.z && u.hashNext == v.hashNext && u.ex == v.ex &&
                    u.ey == v.ey && u.ez == v.ez && u.orderNext == v.orderNext)
            << "voxel " << p;
    }
    ASSERT_EQ(a.normalCloud.GetNumPoints(), b.normalCloud.GetNumPoints());
    for (int i = 0; i < a.normalCloud.GetNumPoints(); ++i) {
        const CORVAPt &p = a.normalCloud.m_vPoints[size_t(i)], &q = b.normalCloud.m_vPoints[size_t(i)];
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.ny == q.ny && p.nz == q.nz &&
                    p.tag == q.tag && p.colour == q.colour)
            << "point " << i;
    }
    EXPECT_EQ(a.edgePoints, b.edgePoints);
    EXPECT_EQ(a.hashHeads, b.hashHeads);
    EXPECT_EQ(a.workList, b.workList);
    EXPECT_EQ(std::tie(a.headX, a.headY, a.headZ), std::tie(b.headX, b.headY, b.headZ));
}

// ---- scan conversion of solids, checked against the solid itself ---------------------------

struct ScanCase {
    const char* name;
    std::function<std::unique_ptr<CORVAObject>()> object;
    ImplicitSolid solid;
    float cell;
    double band;           // nodes this close to the surface are not judged
    double surfaceError;   // how far the object's surface may lie from the solid's
};

std::unique_ptr<CORVAObject> Icosphere(int level, float r, std::array<float, 3> c)
{
    return std::make_unique<CObjTriMesh>(orvena::test::MakeIcosphere(level, r, c[0], c[1], c[2]));
}

std::vector<ScanCase> ScanCases()
{
    const std::array<float, 3> c{0.013f, -0.021f, 0.034f};
    const std::array<double, 3> cd{c[0], c[1], c[2]};
    const std::array<float, 3> b{0.1f, -0.2f, -0.5f}, e{0.4f, 0.3f, 0.6f};
    return {
        {"icosphere_mesh", [c] { return Icosphere(4, 1.0f, c); }, orvena::test::SphereSolid(cd, 1.0), 0.1f, 0.005,
         2e-3},
        {"icosphere_mesh_fine", [c] { return Icosphere(3, 0.5f, c); }, orvena::test::SphereSolid(cd, 0.5), 0.03f, 0.004,
         4e-3},
        {"sphere_object", [c] { return MakeSphereObject(c, 1.0f); }, orvena::test::SphereSolid(cd, 1.0), 0.1f, 1e-4,
         1e-5},
        // Enough voxels for the order chain to be sorted on several threads.
        {"sphere_object_fine", [c] { return MakeSphereObject(c, 1.0f); }, orvena::test::SphereSolid(cd, 1.0), 0.02f,
         1e-4, 1e-5},
        {"sphere_object_coarse", [c] { return MakeSphereObject(c, 1.0f); }, orvena::test::SphereSolid(cd, 1.0), 0.25f,
         1e-4, 1e-5},
        {"tilted_cylinder", [b, e] { return MakeCylinderObject(b, e, 0.35f); },
         orvena::test::CapsuleSolid({b[0], b[1], b[2]}, {e[0], e[1], e[2]}, 0.35), 0.07f, 1e-4, 1e-5},
        {"z_cylinder",
         [] {
             return MakeCylinderObject({0.011f, 0.017f, -0.6f}, {0.011f, 0.017f, 0.55f}, 0.4f);
         },
         orvena::test::CapsuleSolid({0.011, 0.017, -0.6}, {0.011, 0.017, 0.55}, 0.4), 0.1f, 1e-4, 1e-5},
        {"overlapping_boxes_mesh",
         [] {
             CObjTriMesh m = orvena::test::MakeOverlappingCubes(1.0f);
             Shift(m, 0.013f, 0.027f, 0.041f);
             return std::make_unique<CObjTriMesh>(std::move(m));
         },
         orvena::test::UnionSolid(orvena::test::BoxSolid({0.513, 0.527, 0.541}, {0.5, 0.5, 0.5}),
                                  orvena::test::BoxSolid({1.013, 0.777, 0.666}, {0.5, 0.5, 0.5})),
         0.1f, 1e-4, 1e-5},
    };
}

class ScanSolidTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanSolidTest, NodeStatesCrossingsAndTablesMatchTheSolid)
{
    const ScanCase& sc = GetParam();
    auto object = sc.object();
    CORVAExtMCGrid grid;
    grid.ScanConvertObject(object.get(), sc.cell);
    CheckGridConsistency(grid);
    CheckAgainstSolid(grid, sc.solid, sc.band, sc.surfaceError);
    // Every voxel is a node next to a crossing or a neighbour the sign check added.
    for (const CExtMCVoxel& v : grid.voxels) {
        EXPECT_GE(v.x, grid.minX);
        EXPECT_LT(v.x, grid.minX + grid.countX);
        EXPECT_GE(v.y, grid.minY);
        EXPECT_LT(v.y, grid.minY + grid.countY);
        EXPECT_GE(v.z, grid.minZ);
        EXPECT_LT(v.z, grid.minZ + grid.countZ);
    }
}

TEST_P(ScanSolidTest, ResultDoesNotDependOnTheThreadCount)
{
    const ScanCase& sc = GetParam();
    auto object = sc.object();
    CORVAExtMCGrid many, one, seven;
    many.ScanConvertObject(object.get(), sc.cell);
    {
        ThreadOverride single(1);
        one.ScanConvertObject(object.get(), sc.cell);
    }
    {
        ThreadOverride uneven(7);
        seven.ScanConvertObject(object.get(), sc.cell);
    }
    ExpectIdenticalGrids(many, one);
    ExpectIdenticalGrids(many, seven);
}

// The conversion beside another, on a thread of its own, gives both grids
// as the conversions in turn; the second grid logs nothing meanwhile and
// gets its monitor back.
TEST_P(ScanSolidTest, TwoConversionsSideBySideGiveTheGridsOfTwoInTurn)
{
    const ScanCase& sc = GetParam();
    auto object = sc.object();
    auto mesh = Icosphere(3, 0.7f, {0.2f, 0.1f, -0.05f});
    CORVAExtMCGrid first, second;
    first.ScanConvertObject(object.get(), sc.cell);
    second.ScanConvertObject(mesh.get(), sc.cell);
    CORVAExtMCGrid beside, other;
    CORVAMonitor* const monitor = other.m_pMonitor;
    beside.ScanConvertBeside(object.get(), other, mesh.get(), sc.cell);
    ExpectIdenticalGrids(first, beside);
    ExpectIdenticalGrids(second, other);
    EXPECT_EQ(other.m_pMonitor, monitor);
    // The same object twice is converted in turn.
    CORVAExtMCGrid again, twice;
    again.ScanConvertBeside(object.get(), twice, object.get(), sc.cell);
    ExpectIdenticalGrids(first, again);
    ExpectIdenticalGrids(first, twice);
}

INSTANTIATE_TEST_SUITE_P(Solids, ScanSolidTest, ::testing::ValuesIn(ScanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- random solids: every node off the surface on its right side --------------------------

// A box mesh with half sizes h about centre c, turned by angle about z, as
// BoxSolid describes it.
CObjTriMesh MakeTurnedBoxMesh(std::array<float, 3> c, std::array<float, 3> h, float angle)
{
    CObjTriMesh mesh = MakeBoxMesh({-h[0], -h[1], -h[2]}, {h[0], h[1], h[2]});
    const float ca = std::cos(angle), sa = std::sin(angle);
    for (CORVAPt& p : mesh.m_vPoints) {
        const float x = p.x, y = p.y;
        p.x = c[0] + ca * x - sa * y;
        p.y = c[1] + sa * x + ca * y;
        p.z += c[2];
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

struct RandomDraw {
    CORVARandom random{1000000, 1};
    explicit RandomDraw(int seed) : random(1000000, seed) {}
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(random.Draw()) / 999999.0f; }
    std::array<float, 3> Point(float extent)
    {
        const float x = Uniform(-extent, extent), y = Uniform(-extent, extent);
        return {x, y, Uniform(-extent, extent)};
    }
};

std::array<double, 3> ToDouble(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

// Random capsules, spheres, icospheres and turned boxes at cell sizes from a
// tenth to about half their thickness, so that many lines graze the surface
// and cross it twice in one cell. The first capsules reproduce lines that
// once left inside voxels well outside the solid.
std::vector<ScanCase> RandomSolidCases()
{
    std::vector<ScanCase> cases;
    const auto capsule = [&](std::array<float, 3> p, std::array<float, 3> q, float r, float cell) {
        cases.push_back({"capsule", [p, q, r] { return MakeCylinderObject(p, q, r); },
                         orvena::test::CapsuleSolid(ToDouble(p), ToDouble(q), r), cell, 0.03 * cell, 1e-5});
    };
    capsule({0.04f, -6.17f, -1.03f}, {0.52f, -5.78f, 1.46f}, 1.02f, 0.5f);
    capsule({-2.0f, 0.5f, 6.5f}, {2.5f, -0.5f, 5.5f}, 1.5f, 0.5f);
    RandomDraw draw(20261218);
    for (int i = 0; i < 40; ++i) {
        const auto p = draw.Point(3.0f);
        std::array<float, 3> q = p;
        for (float& c : q)
            c += draw.Uniform(-2.5f, 2.5f);
        capsule(p, q, draw.Uniform(0.3f, 1.6f), draw.Uniform(0.1f, 0.6f));
    }
    for (int i = 0; i < 16; ++i) {
        const auto c = draw.Point(3.0f);
        const float r = draw.Uniform(0.3f, 1.8f);
        cases.push_back({"sphere", [c, r] { return MakeSphereObject(c, r); }, orvena::test::SphereSolid(ToDouble(c), r),
                         draw.Uniform(0.1f, 0.6f), 0.03 * 0.6, 1e-5});
    }
    for (int i = 0; i < 12; ++i) {
        const auto c = draw.Point(2.0f);
        const float r = draw.Uniform(0.6f, 1.5f);
        const float cell = draw.Uniform(0.1f, 0.4f);
        // A level 4 icosphere lies within 0.0025 r of its sphere.
        const double error = 0.0025 * r;
        cases.push_back({"icosphere", [c, r] { return Icosphere(4, r, c); }, orvena::test::SphereSolid(ToDouble(c), r),
                         cell, std::max(0.03 * cell, 2 * error), error});
    }
    for (int i = 0; i < 12; ++i) {
        const auto c = draw.Point(2.0f);
        const std::array<float, 3> h{draw.Uniform(0.1f, 1.2f), draw.Uniform(0.1f, 1.2f), draw.Uniform(0.1f, 1.2f)};
        const float angle = i % 3 == 0 ? 0.0f : draw.Uniform(0.0f, 3.1f);
        cases.push_back(
            {"turned_box", [c, h, angle] { return std::make_unique<CObjTriMesh>(MakeTurnedBoxMesh(c, h, angle)); },
             orvena::test::BoxSolid(ToDouble(c), ToDouble(h), angle), draw.Uniform(0.08f, 0.5f), 0.03 * 0.5, 1e-4});
    }
    return cases;
}

void PrintTo(const ScanCase& sc, std::ostream* os) { *os << sc.name << " at cell " << sc.cell; }

class RandomSolidScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(RandomSolidScanTest, NodesOffTheSurfaceHaveTheSolidsSide)
{
    const ScanCase& sc = GetParam();
    auto object = sc.object();
    CORVAExtMCGrid grid;
    grid.ScanConvertObject(object.get(), sc.cell);
    // A node on the surface may still have a crossed edge without its point:
    // a line tangent to the surface at the node adds no crossing.
    CheckGridConsistency(grid, &sc.solid, sc.band);
    CheckAgainstSolid(grid, sc.solid, sc.band, sc.surfaceError);
}

INSTANTIATE_TEST_SUITE_P(Random, RandomSolidScanTest, ::testing::ValuesIn(RandomSolidCases()),
                         [](const auto& info) { return std::string(info.param.name) + std::to_string(info.index); });

// ---- solids lying on the lattice: every crossed edge has its point -----------------------

// Surfaces through lattice nodes and flat faces on lattice planes: lines
// that only touch them there add no crossing, and the sign checks may turn
// a node, yet every crossed edge must carry a crossing point for the
// meshers to close the surface.
struct LatticeCase {
    const char* name;
    std::function<std::unique_ptr<CORVAObject>()> object;
    float cell;
    double volume;   // <= 0: the object's mesh's own volume
    // When set, every node farther than 0.03 cell from the surface is checked
    // against it.
    ImplicitSolid solid = {};
};

double MeshVolume(const CObjTriMesh& mesh)
{
    double v = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[size_t(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[size_t(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[size_t(t.i2)];
        v += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
              double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
              double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
             6.0;
    }
    return v;
}

std::unique_ptr<CORVAObject> LatticeIcosphere(float r)
{
    auto mesh = std::make_unique<CObjTriMesh>();
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    CORVAMeshFunc().CreateIcosphere(centre, r, 3, *mesh);
    return mesh;
}

std::unique_ptr<CORVAObject> BoxObject(std::array<float, 3> lo, std::array<float, 3> hi)
{
    return std::make_unique<CObjTriMesh>(MakeBoxMesh(lo, hi));
}

// A square prism turned 45 degrees about z, base on z = 0: its vertical
// edges run through (+-2 half, 0) and (0, +-2 half), nodes where 2 half is
// a multiple of the cell.
std::unique_ptr<CORVAObject> DiamondPrism(float height, float half = 0.75f)
{
    CObjTriMesh mesh = MakeBoxMesh({-half, -half, 0.0f}, {half, half, height});
    for (CORVAPt& p : mesh.m_vPoints) {
        const float x = p.x, y = p.y;
        p.x = x - y;
        p.y = x + y;
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return std::make_unique<CObjTriMesh>(std::move(mesh));
}

// The solid of DiamondPrism: the box turned 45 degrees and widened by sqrt 2.
ImplicitSolid DiamondPrismSolid(double height, double half)
{
    constexpr double pi = 3.14159265358979;
    const double h = half * std::sqrt(2.0);
    return orvena::test::BoxSolid({0.0, 0.0, 0.5 * height}, {h, h, 0.5 * height}, 0.25 * pi);
}

LatticeCase DiamondPrismCase(const char* name, float height, float half, float cell)
{
    return {name, [height, half] { return DiamondPrism(height, half); }, cell, 0.0, DiamondPrismSolid(height, half)};
}

std::vector<LatticeCase> LatticeCases()
{
    constexpr double pi = 3.14159265358979;
    return {
        {"icosphere_0_3", [] { return LatticeIcosphere(3.0f); }, 0.3f, 0.0},
        {"icosphere_0_25", [] { return LatticeIcosphere(3.0f); }, 0.25f, 0.0},
        {"box_on_planes_0_25",
         [] {
             return BoxObject({-1.5f, -1.0f, 0.0f}, {1.5f, 1.0f, 3.0f});
         },
         0.25f, 0.0},
        {"box_on_planes_0_3",
         [] {
             return BoxObject({-1.5f, -1.2f, 0.0f}, {1.5f, 0.9f, 3.0f});
         },
         0.3f, 0.0},
        {"box_base_on_plane",
         [] {
             return BoxObject({-1.13f, -0.87f, 0.0f}, {1.21f, 0.94f, 2.17f});
         },
         0.3f, 0.0},
        {"diamond_prism_0_25", [] { return DiamondPrism(1.37f); }, 0.25f, 0.0},
        {"diamond_prism_0_3", [] { return DiamondPrism(1.37f, 0.6f); }, 0.3f, 0.0},
        {"wide_diamond_prism_0_25", [] { return DiamondPrism(1.37f, 1.0f); }, 0.25f, 0.0},
        // Half diagonals that are multiples of the cell: the slanted faces
        // hold whole z lines, which cross nothing there.
        DiamondPrismCase("diamond_prism_faces_on_lines_0_3", 4.13f, 0.75f, 0.3f),
        DiamondPrismCase("diamond_prism_faces_on_lines_0_2", 4.13f, 0.5f, 0.2f),
        DiamondPrismCase("diamond_prism_faces_on_lines_0_4", 4.13f, 0.6f, 0.4f),
        DiamondPrismCase("diamond_prism_faces_on_lines_0_1", 4.13f, 0.75f, 0.1f),
        {"sphere_on_node_0_3",
         [] {
             return MakeSphereObject({0.6f, 0.3f, -0.3f}, 2.4f);
         },
         0.3f, 4.0 / 3.0 * pi * 2.4 * 2.4 * 2.4},
        {"sphere_on_node_0_25",
         [] {
             return MakeSphereObject({0.0f, 0.0f, 0.0f}, 2.0f);
         },
         0.25f, 4.0 / 3.0 * pi * 8.0},
    };
}

void PrintTo(const LatticeCase& lc, std::ostream* os) { *os << lc.name; }

// Every crossed edge names a point on the edge, tagged with it, with a unit
// normal.
void ExpectEveryCrossedEdgeHasItsPoint(const CORVAExtMCGrid& g)
{
    const float s = g.cellSize;
    int lacking = 0, crossedEdges = 0;
    for (size_t p = 0; p < g.voxels.size(); ++p) {
        const CExtMCVoxel& v = g.voxels[p];
        for (int a = 0; a < 3; ++a) {
            const CExtMCVoxel* w = g.FindVoxel(v.x + (a == 0), v.y + (a == 1), v.z + (a == 2));
            if (!w || (v.ex > 0) == (w->ex > 0))
                continue;
            ++crossedEdges;
            const int32_t index = g.edgePoints[3 * p + size_t(a)];
            if (index < 0) {
                if (++lacking <= 5)
                    ADD_FAILURE() << "crossed edge without point at " << v.x << "," << v.y << "," << v.z << " axis "
                                  << a;
                continue;
            }
            const CORVAPt& q = g.normalCloud.m_vPoints[size_t(index)];
            EXPECT_EQ(q.tag, int32_t(3 * p) + a);
            const float at[3] = {q.x, q.y, q.z};
            const int32_t c[3] = {v.x, v.y, v.z};
            for (int b = 0; b < 3; ++b) {
                const float node = float(c[b]) * s;
                if (b == a) {
                    EXPECT_GE(at[b], node - 1e-5f);
                    EXPECT_LE(at[b], node + s + 1e-5f);
                } else {
                    EXPECT_NEAR(at[b], node, 1e-5f);
                }
            }
            EXPECT_NEAR(std::sqrt(q.nx * q.nx + q.ny * q.ny + q.nz * q.nz), 1.0f, 1e-4f);
        }
    }
    EXPECT_EQ(lacking, 0) << "of " << crossedEdges << " crossed edges";
    EXPECT_GT(crossedEdges, 0);
}

// Where two neighbouring nodes are on different sides, both are voxels.
void ExpectSideChangesBetweenVoxels(const CORVAExtMCGrid& g)
{
    int bad = 0;
    for (int32_t i = g.minX; i < g.minX + g.countX; ++i)
        for (int32_t j = g.minY; j < g.minY + g.countY; ++j)
            for (int32_t k = g.minZ; k < g.minZ + g.countZ; ++k) {
                const int here = GridNodeState(g, i, j, k);
                for (int a = 0; a < 3; ++a) {
                    const int32_t i2 = i + (a == 0), j2 = j + (a == 1), k2 = k + (a == 2);
                    if (i2 >= g.minX + g.countX || j2 >= g.minY + g.countY || k2 >= g.minZ + g.countZ)
                        continue;
                    if (GridNodeState(g, i2, j2, k2) == here)
                        continue;
                    const bool a1 = g.FindVoxel(i, j, k) != nullptr, a2 = g.FindVoxel(i2, j2, k2) != nullptr;
                    if (!(a1 && a2) && ++bad <= 10)
                        ADD_FAILURE() << "side change without voxels at " << i << "," << j << "," << k << " axis " << a
                                      << " voxels " << a1 << a2 << " state " << here;
                }
            }
    EXPECT_EQ(bad, 0);
}

class LatticeSolidScanTest : public ::testing::TestWithParam<LatticeCase> {};

TEST_P(LatticeSolidScanTest, EveryCrossedEdgeHasItsPointAndBothMeshersClose)
{
    const LatticeCase& lc = GetParam();
    auto object = lc.object();
    const auto* mesh = dynamic_cast<const CObjTriMesh*>(object.get());
    const double volume = lc.volume > 0.0 ? lc.volume : MeshVolume(*mesh);
    CORVAExtMCGrid grid;
    grid.ScanConvertObject(object.get(), lc.cell);
    ExpectEveryCrossedEdgeHasItsPoint(grid);
    ExpectSideChangesBetweenVoxels(grid);
    CheckGridConsistency(grid);
    if (lc.solid.f) {
        const double s = grid.cellSize;
        int wrong = 0;
        for (int32_t i = grid.minX; i < grid.minX + grid.countX; ++i)
            for (int32_t j = grid.minY; j < grid.minY + grid.countY; ++j)
                for (int32_t k = grid.minZ; k < grid.minZ + grid.countZ; ++k) {
                    const double f = lc.solid.f({i * s, j * s, k * s});
                    if (std::fabs(f) > 0.03 * s && GridNodeState(grid, i, j, k) != (f > 0 ? 1 : -1) && ++wrong <= 5)
                        ADD_FAILURE() << "node " << i << "," << j << "," << k << " f=" << f;
                }
        EXPECT_EQ(wrong, 0);
    }

    for (const bool dual : {true, false}) {
        CObjTriMesh out;
        ASSERT_EQ(dual ? grid.MeshDualMarchingCubes(out, true) : grid.MeshMarchingCubes(out), 0);
        const auto check = orvena::test::CheckMesh(out);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.indicesInRange)
            << (dual ? "DMC: " : "MC: ") << check.Describe();
        EXPECT_NEAR(MeshVolume(out), volume, 0.03 * volume) << (dual ? "DMC" : "MC");
    }
}

TEST_P(LatticeSolidScanTest, ResultDoesNotDependOnTheThreadCount)
{
    const LatticeCase& lc = GetParam();
    auto object = lc.object();
    CORVAExtMCGrid many, one;
    many.ScanConvertObject(object.get(), lc.cell);
    {
        ThreadOverride single(1);
        one.ScanConvertObject(object.get(), lc.cell);
    }
    ExpectIdenticalGrids(many, one);
}

INSTANTIATE_TEST_SUITE_P(Lattice, LatticeSolidScanTest, ::testing::ValuesIn(LatticeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the index box and its limits -------------------------------------------------------

TEST(ScanConvertObject, IndexBoxReachesTwoCellsBelowAndThreeBeyond)
{
    struct Row {
        std::function<std::unique_ptr<CORVAObject>()> object;
        float cell;
        std::array<int32_t, 3> min, count;
        const char* log;
    };
    const Row rows[] = {
        {[] {
             return MakeSphereObject({0, 0, 0}, 1.0f);
         },
         0.25f,
         {-6, -6, -6},
         {13, 13, 13},
         "Scan conversion: 13 x 13 x 13, max 2197 voxels, minIdx = -6, -6, -6, res = 0.250\n"},
        {[] {
             return MakeCylinderObject({0, 0, -0.5f}, {0, 0, 0.5f}, 0.5f);
         },
         0.25f,
         {-4, -4, -6},
         {9, 9, 13},
         "Scan conversion: 9 x 9 x 13, max 1053 voxels, minIdx = -4, -4, -6, res = 0.250\n"},
        {[] {
             return std::make_unique<CObjTriMesh>(MakeBoxMesh({-1, -1, -1}, {1, 1, 1}));
         },
         0.25f,
         {-6, -6, -6},
         {13, 13, 13},
         "Scan conversion: 13 x 13 x 13, max 2197 voxels, minIdx = -6, -6, -6, res = 0.250\n"},
    };
    for (const Row& row : rows) {
        orvena::test::LogCapture log;
        auto object = row.object();
        CORVAExtMCGrid grid;
        grid.m_pMonitor = log.Monitor();
        grid.ScanConvertObject(object.get(), row.cell);
        EXPECT_EQ((std::array<int32_t, 3>{grid.minX, grid.minY, grid.minZ}), row.min);
        EXPECT_EQ((std::array<int32_t, 3>{grid.countX, grid.countY, grid.countZ}), row.count);
        EXPECT_TRUE(log.Contains(row.log)) << log.Text();
        for (const char* label : {"Z isect, ", "X isect, ", "Y isect, ", "Building voxels: ", "X isect: ", "Y isect: ",
                                  "Sorted voxel indices: ", "Scan conversion total: "})
            EXPECT_TRUE(log.Contains(label)) << label;
        EXPECT_EQ(log.Contains("Removed "), object->GetKind() == kindTriMesh);
        EXPECT_EQ(log.Contains("Grid: "), object->GetKind() == kindTriMesh);
    }
}

TEST(ScanConvertObject, RefusesABoxTooWideForLineCodes)
{
    // A cylinder along z of radius 0.3 about (0.5, 0.5) at cell 1: 6 x 6
    // coordinates across, and no node line comes near enough to meet it; its
    // length sets the z count to ceil(L + 0.3) + 6.
    struct Row {
        float length;
        int32_t countZ;
        bool refused;
    };
    for (const Row row : {Row{65529.5f, 65536, false}, Row{65530.5f, 65537, true}, Row{200000.0f, 200007, true}}) {
        orvena::test::LogCapture log;
        auto cylinder = MakeCylinderObject({0.5f, 0.5f, 0}, {0.5f, 0.5f, row.length}, 0.3f);
        CORVAExtMCGrid grid;
        grid.m_pMonitor = log.Monitor();
        grid.ScanConvertObject(MakeSphereObject({0, 0, 0}, 1.0f).get(), 0.5f);
        ASSERT_GT(grid.GetNumVoxels(), 0);
        grid.ScanConvertObject(cylinder.get(), 1.0f);
        EXPECT_EQ(grid.countZ, row.countZ);
        EXPECT_EQ(grid.countX, 6);
        EXPECT_EQ(log.Contains("Scan conversion refused"), row.refused) << log.Text();
        EXPECT_EQ(log.Contains("Scan conversion: 6 x 6 x 65536, max 2359296 voxels"), !row.refused) << log.Text();
        EXPECT_EQ(grid.GetNumVoxels(), 0);
        EXPECT_EQ(grid.normalCloud.GetNumPoints(), 0);
    }
}

TEST(ScanConvertObject, LogsAVoxelCountBeyondInt32)
{
    // 1307 cells per axis: 2,232,681,443 possible voxels, more than an int32 holds.
    orvena::test::LogCapture log;
    auto cylinder = MakeCylinderObject({0, 0, 0}, {1300.0f, 1300.0f, 1300.0f}, 0.3f);
    CORVAExtMCGrid grid;
    grid.m_pMonitor = log.Monitor();
    grid.ScanConvertObject(cylinder.get(), 1.0f);
    ASSERT_EQ(grid.countX, 1307);
    EXPECT_TRUE(log.Contains("Scan conversion: 1307 x 1307 x 1307, max 2232681443 voxels")) << log.Text();
    EXPECT_GT(grid.GetNumVoxels(), 0);
}

TEST(ScanConvertObject, OtherObjectsAndBadCellSizesLeaveAnEmptyGrid)
{
    auto sphere = MakeSphereObject({0, 0, 0}, 1.0f);
    CObjPtCloud cloud;
    struct Row {
        CORVAObject* object;
        float cell;
    };
    for (const Row row : {Row{&cloud, 0.1f}, Row{nullptr, 0.1f}, Row{sphere.get(), 0.0f}, Row{sphere.get(), -0.5f},
                          Row{sphere.get(), std::nanf("")}}) {
        orvena::test::LogCapture log;
        CORVAExtMCGrid grid;
        grid.m_pMonitor = log.Monitor();
        grid.ScanConvertObject(sphere.get(), 0.25f);
        ASSERT_GT(grid.GetNumVoxels(), 0);
        grid.ScanConvertObject(row.object, row.cell);
        EXPECT_EQ(grid.GetNumVoxels(), 0);
        EXPECT_EQ(grid.normalCloud.GetNumPoints(), 0);
        EXPECT_TRUE(log.Contains("Scan conversion")) << log.Text();
    }
}

// ---- single crossings ---------------------------------------------------------------------

TEST(ScanConvertObject, CrossingsNextToANodeAreKeptAHundredthOfACellAway)
{
    // The z line through the centre of a sphere at the origin meets it at
    // z = +-r. Cell 0.25, tolerance 0.0025.
    struct Row {
        float radius;
        int32_t z;
        float ez;
    };
    const Row rows[] = {
        {1.0f, -4, 0.0025f},        // crossing on node -4: recorded just above it, outside
        {1.0f, -3, -0.2475f},       // the node above sees it a cell less a hundredth away, inside
        {1.0f, 4, -0.0025f},        // exit on node 4: the node itself counts inside
        {1.0f, 5, 0.2475f},         //
        {1.00001f, -5, 0.2475f},    // entry just below node -4: a hundredth below it
        {1.00001f, -4, -0.0025f},   //
        {0.99999f, 3, -0.2475f},    // exit just below node 4
        {0.99999f, 4, 0.0025f},     //
    };
    for (const Row& row : rows) {
        auto sphere = MakeSphereObject({0, 0, 0}, row.radius);
        CORVAExtMCGrid grid;
        grid.ScanConvertObject(sphere.get(), 0.25f);
        const CExtMCVoxel* v = grid.FindVoxel(0, 0, row.z);
        ASSERT_NE(v, nullptr) << row.radius << " " << row.z;
        EXPECT_NEAR(v->ez, row.ez, 1e-5f) << row.radius << " " << row.z;
    }
}

TEST(ScanConvertObject, ALineThatOnlyTouchesTheSphereAddsNoCrossingButTheNodeItTouchesIsClosed)
{
    auto sphere = MakeSphereObject({0, 0, 0}, 1.0f);
    CORVAExtMCGrid grid;
    grid.ScanConvertObject(sphere.get(), 0.25f);
    // The z line through (1, 0) touches the sphere at node (4, 0, 0) and
    // crosses nothing.
    CObjPtCloud hits;
    const float origin[3] = {1.0f, 0.0f, -5.0f}, dir[3] = {0.0f, 0.0f, 1.0f}, centre[3] = {0, 0, 0};
    CORVAExtMCGrid::IntersectLineSphere(origin, dir, centre, 1.0f, hits);
    EXPECT_EQ(hits.GetNumPoints(), 0);
    // The x line puts the node inside, its z neighbours are outside: both z
    // edges at the node are crossed and get their crossing at the node, where
    // the surface touches the line, recorded by the values on both sides.
    const float s = grid.cellSize, t = grid.tolerance;
    const CExtMCVoxel* node = grid.FindVoxel(4, 0, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_LE(node->ex, 0.0f);
    for (const int32_t k : {-1, 1}) {
        const CExtMCVoxel* w = grid.FindVoxel(4, 0, k);
        ASSERT_NE(w, nullptr) << k;
        EXPECT_GT(w->ex, 0.0f) << k;
        const size_t lower = size_t((k < 0 ? w : node) - grid.voxels.data());
        const int32_t index = grid.edgePoints[3 * lower + 2];
        ASSERT_GE(index, 0) << k;
        const CORVAPt& q = grid.normalCloud.m_vPoints[size_t(index)];
        EXPECT_EQ(q.x, 1.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_NEAR(q.z, 0.0f, 1.01f * t) << k;
        EXPECT_NEAR(q.nx, 1.0f, 1e-3f) << k;
        EXPECT_NEAR(w->ez, s - t, 1e-6f) << k;
    }
    EXPECT_NEAR(node->ez, -t, 1e-6f);
    for (int32_t k = grid.minZ; k < grid.minZ + grid.countZ; ++k)
        if (const CExtMCVoxel* v = grid.FindVoxel(4, 0, k); v && std::abs(k) > 1) {
            EXPECT_GT(std::fabs(v->ez), s - t) << k;
        }
}

TEST(ScanConvertObject, AWallThinnerThanACellLeavesBothNodesOutside)
{
    // A slab 0.03 thick inside the z cell [0, 0.1]: every z line through it
    // crosses twice in that one cell.
    CObjTriMesh slab = MakeBoxMesh({-0.52f, -0.47f, 0.032f}, {0.49f, 0.51f, 0.062f});
    CORVAExtMCGrid grid;
    grid.ScanConvertObject(&slab, 0.1f);
    ASSERT_GT(grid.GetNumVoxels(), 0);
    for (const CExtMCVoxel& v : grid.voxels) {
        EXPECT_GT(v.ex, 0.0f);
        EXPECT_GT(v.ey, 0.0f);
        EXPECT_GT(v.ez, 0.0f);
    }
    const CExtMCVoxel* lower = grid.FindVoxel(0, 0, 0);
    const CExtMCVoxel* upper = grid.FindVoxel(0, 0, 1);
    ASSERT_TRUE(lower && upper);
    EXPECT_NEAR(lower->ez, 0.032f, 1e-5f);
    EXPECT_NEAR(upper->ez, 0.1f - 0.062f, 1e-5f);
    for (int32_t i = grid.minX; i < grid.minX + grid.countX; ++i)
        for (int32_t k = grid.minZ; k < grid.minZ + grid.countZ; ++k)
            EXPECT_EQ(GridNodeState(grid, i, 0, k), 1);
}

TEST(ScanConvertObject, ANeighbourTheSignCheckAddsTakesItsNodesSide)
{
    // The y line (x, z) = (-2, -4) at cell 0.5 grazes the capsule and crosses
    // it twice in the cell from y node -14 to -13. The sign check of the y
    // pass then adds the missing neighbour (-2, -12, -4), 0.41 outside: it
    // carries +cellSize on every axis, the side its z line gives it.
    auto capsule = MakeCylinderObject({0.04f, -6.17f, -1.03f}, {0.52f, -5.78f, 1.46f}, 1.02f);
    const ImplicitSolid solid = orvena::test::CapsuleSolid({0.04, -6.17, -1.03}, {0.52, -5.78, 1.46}, 1.02);
    CORVAExtMCGrid grid;
    grid.ScanConvertObject(capsule.get(), 0.5f);
    const CExtMCVoxel* v = grid.FindVoxel(-2, -12, -4);
    ASSERT_NE(v, nullptr);
    EXPECT_GT(solid.f({-1.0, -6.0, -2.0}), 0.4);
    EXPECT_EQ(v->ex, 0.5f);
    EXPECT_EQ(v->ey, 0.5f);
    EXPECT_EQ(v->ez, 0.5f);
    for (int32_t k = -4; k < grid.minZ + grid.countZ; ++k)
        EXPECT_EQ(GridNodeState(grid, -2, -12, k), 1) << k;
}

TEST(ScanConvertObject, ACrossingThroughANodeIsFiledUnderTheEdgeItCrosses)
{
    // The capsule's surface runs through node (2, -13, 4) at cell 0.5. The x
    // line meets it a hair before the node and puts the node outside, the z
    // line puts it inside, and the sign check sides with z: the crossing then
    // lies on the node's +x edge, which must carry the point, while the -x
    // edge, no longer crossed, has none.
    auto capsule = MakeCylinderObject({0.04f, -6.17f, -1.03f}, {0.52f, -5.78f, 1.46f}, 1.02f);
    CORVAExtMCGrid grid;
    grid.ScanConvertObject(capsule.get(), 0.5f);
    const CExtMCVoxel* before = grid.FindVoxel(1, -13, 4);
    const CExtMCVoxel* node = grid.FindVoxel(2, -13, 4);
    const CExtMCVoxel* after = grid.FindVoxel(3, -13, 4);
    ASSERT_TRUE(before && node && after);
    EXPECT_LT(before->ex, 0.0f);
    EXPECT_LT(node->ex, 0.0f);
    EXPECT_GT(after->ex, 0.0f);
    const auto pointOf = [&](const CExtMCVoxel* v) { return grid.edgePoints[3 * size_t(v - grid.voxels.data())]; };
    EXPECT_EQ(pointOf(before), -1);
    const int32_t point = pointOf(node);
    ASSERT_GE(point, 0);
    const CORVAPt& q = grid.normalCloud.m_vPoints[size_t(point)];
    EXPECT_NEAR(q.x, 1.0f, grid.tolerance);
    EXPECT_EQ(q.tag, 3 * int32_t(node - grid.voxels.data()));
    CheckGridConsistency(grid);
}

TEST(ScanConvertObject, EveryLineChecksBothNodesOfItsFirstCrossing)
{
    // Two thin boxes met by two y lines only, (0, 0) and (0, 2) in (x, z):
    // the first leaves through y cell 10, the second enters through y cell
    // 10. The second line's first crossing still puts both its nodes on the
    // check list, which the grid keeps after the y pass.
    CObjTriMesh mesh = MakeBoxMesh({-0.05f, 0.23f, -0.05f}, {0.05f, 1.03f, 0.05f});
    mesh.AppendMesh(MakeBoxMesh({-0.05f, 1.07f, 0.15f}, {0.05f, 1.55f, 0.25f}));
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    CORVAExtMCGrid grid;
    grid.ScanConvertObject(&mesh, 0.1f);
    std::vector<std::array<int32_t, 3>> checked;
    for (const int32_t p : grid.workList) {
        const CExtMCVoxel& v = grid.voxels[size_t(p)];
        checked.push_back({v.x, v.y, v.z});
    }
    const std::vector<std::array<int32_t, 3>> expected = {{0, 2, 0},  {0, 3, 0},  {0, 10, 0}, {0, 11, 0},
                                                          {0, 10, 2}, {0, 11, 2}, {0, 15, 2}, {0, 16, 2}};
    EXPECT_EQ(checked, expected);
}

// ---- line intersections -------------------------------------------------------------------

TEST(IntersectLineCylinder, RoundedEndsMantleAndMisses)
{
    // Base (0, 0, 0), top (0, 0, 2), radius 0.5.
    struct Row {
        const char* name;
        std::array<float, 3> origin, dir;
        int hits;
        std::array<float, 3> first, firstNormal, second, secondNormal;
    };
    const Row rows[] = {
        {"along the axis: r beyond each end centre",
         {0, 0, -5},
         {0, 0, 1},
         2,
         {0, 0, -0.5f},
         {0, 0, -1},
         {0, 0, 2.5f},
         {0, 0, 1}},
        {"against the axis", {0, 0, 5}, {0, 0, -1}, 2, {0, 0, 2.5f}, {0, 0, 1}, {0, 0, -0.5f}, {0, 0, -1}},
        {"across the mantle", {-5, 0, 1}, {1, 0, 0}, 2, {-0.5f, 0, 1}, {-1, 0, 0}, {0.5f, 0, 1}, {1, 0, 0}},
        {"across the base sphere",
         {-5, 0, -0.3f},
         {1, 0, 0},
         2,
         {-0.4f, 0, -0.3f},
         {-0.8f, 0, -0.6f},
         {0.4f, 0, -0.3f},
         {0.8f, 0, -0.6f}},
        {"past the top sphere", {-5, 0, 2.6f}, {1, 0, 0}, 0, {}, {}, {}, {}},
        {"beside the mantle", {0.6f, -5, 1}, {0, 1, 0}, 0, {}, {}, {}, {}},
    };
    const float base[3] = {0, 0, 0}, top[3] = {0, 0, 2};
    for (const Row& row : rows) {
        CObjPtCloud hits;
        CORVAExtMCGrid::IntersectLineCylinder(row.origin.data(), row.dir.data(), base, top, 0.5f, hits);
        ASSERT_EQ(hits.GetNumPoints(), row.hits) << row.name;
        if (row.hits == 0)
            continue;
        const CORVAPt& a = hits.m_vPoints[0];
        const CORVAPt& b = hits.m_vPoints[1];
        const std::array<float, 3> got[4] = {{a.x, a.y, a.z}, {a.nx, a.ny, a.nz}, {b.x, b.y, b.z}, {b.nx, b.ny, b.nz}};
        const std::array<float, 3> want[4] = {row.first, row.firstNormal, row.second, row.secondNormal};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[k][c], want[k][c], 1e-4f) << row.name << " item " << k;
        EXPECT_EQ(a.tag, 0);
        EXPECT_EQ(b.tag, 0);
    }
}

TEST(IntersectLine, LinesThroughSharedEdgesAndCornersCrossAClosedMeshOncePerSide)
{
    // The scan's parity rule needs exactly one hit where a line crosses the
    // surface, also where it passes through an edge or a corner that several
    // triangles share: axis lines through every vertex and every edge
    // midpoint of an icosphere, and through the diagonals of a cube's faces.
    struct Row {
        const char* name;
        CObjTriMesh mesh;
    };
    std::vector<Row> rows;
    rows.push_back({"icosphere", orvena::test::MakeIcosphere(3, 1.0f)});
    rows.push_back({"cube", MakeBoxMesh({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f})});
    for (Row& row : rows) {
        CObjTriMesh& mesh = row.mesh;
        mesh.ComputeAverageEdgeLength();
        mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
        std::vector<std::array<float, 3>> through;
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const CORVAPt& u = mesh.m_vPoints[size_t(t.Corner(k))];
                const CORVAPt& w = mesh.m_vPoints[size_t(t.Corner((k + 1) % 3))];
                through.push_back({u.x, u.y, u.z});
                for (const float f : {0.5f, 0.25f})
                    through.push_back({u.x + f * (w.x - u.x), u.y + f * (w.y - u.y), u.z + f * (w.z - u.z)});
            }
        int lines = 0;
        for (const auto& p : through)
            for (int a = 0; a < 3; ++a) {
                // Lines that only graze the surface may give 0 hits; skip the
                // outer rim of the icosphere and the cube's side faces.
                const float r2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - p[size_t(a)] * p[size_t(a)];
                const bool onRim = std::string(row.name) == "icosphere"
                                       ? r2 > 0.9f
                                       : std::min({p[(a + 1) % 3], 1.0f - p[(a + 1) % 3], p[(a + 2) % 3],
                                                   1.0f - p[(a + 2) % 3]}) < 1e-6f;
                if (onRim)
                    continue;
                float origin[3] = {p[0], p[1], p[2]};
                origin[a] = -3.0f;
                float dir[3] = {0.0f, 0.0f, 0.0f};
                dir[a] = 1.0f;
                CObjPtCloud hits;
                mesh.IntersectLine(origin, dir, hits);
                ++lines;
                ASSERT_EQ(hits.GetNumPoints(), 2)
                    << row.name << " axis " << a << " through " << p[0] << "," << p[1] << "," << p[2];
                const auto& h = hits.m_vPoints;
                EXPECT_LT(h[0].nx * dir[0] + h[0].ny * dir[1] + h[0].nz * dir[2], 0.0f);
                EXPECT_GT(h[1].nx * dir[0] + h[1].ny * dir[1] + h[1].nz * dir[2], 0.0f);
            }
        EXPECT_GT(lines, 20) << row.name;
    }
}

TEST(IntersectLineSphere, TwoHitsInLineOrderWithOutwardNormals)
{
    CObjPtCloud hits;
    const float origin[3] = {-3, 0.6f, 0}, dir[3] = {1, 0, 0}, centre[3] = {0, 0, 0};
    CORVAExtMCGrid::IntersectLineSphere(origin, dir, centre, 1.0f, hits);
    ASSERT_EQ(hits.GetNumPoints(), 2);
    EXPECT_NEAR(hits.m_vPoints[0].x, -0.8f, 1e-5f);
    EXPECT_NEAR(hits.m_vPoints[0].nx, -0.8f, 1e-5f);
    EXPECT_NEAR(hits.m_vPoints[0].ny, 0.6f, 1e-5f);
    EXPECT_NEAR(hits.m_vPoints[1].x, 0.8f, 1e-5f);
    EXPECT_NEAR(hits.m_vPoints[1].nx, 0.8f, 1e-5f);
    EXPECT_EQ(hits.m_vPoints[1].colour, CORVAPt::DefaultColour);
}

TEST(RemoveNestedHits, KeepsOnlyTheOutermostEntryAndExit)
{
    // Signs of normal . direction along the line: - enters, + leaves.
    struct Row {
        std::vector<int> signs;
        std::vector<int> kept;   // indices into signs
        int removed;
    };
    const Row rows[] = {
        {{-1, 1}, {0, 1}, 0},
        {{-1, -1, 1, 1}, {0, 3}, 2},         // a shell inside another
        {{-1, 1, -1, 1}, {0, 1, 2, 3}, 0},   // two shells one after the other
        {{1, -1}, {}, 2},                    // leaves first: depth -1, then back to 0
        {{-1, -1, 1}, {0}, 2},               // an open shell: the exit never comes
        {{0, 1}, {}, 2},                     // a grazing normal counts as leaving
        {{-1, -1, 1, -1, 1, 1}, {0, 5}, 4},
    };
    for (const Row& row : rows) {
        CObjPtCloud hits;
        CORVAPt before;
        before.tag = 99;
        hits.AddPoint(before);   // belongs to an earlier line and stays
        for (size_t i = 0; i < row.signs.size(); ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.nz = static_cast<float>(row.signs[i]);
            p.tag = static_cast<int32_t>(i);
            hits.AddPoint(p);
        }
        const float dir[3] = {0, 0, 1};
        EXPECT_EQ(RemoveNestedHits(hits, 1, dir), row.removed);
        ASSERT_EQ(hits.GetNumPoints(), 1 + static_cast<int>(row.kept.size()));
        EXPECT_EQ(hits.m_vPoints[0].tag, 99);
        for (size_t k = 0; k < row.kept.size(); ++k)
            EXPECT_EQ(hits.m_vPoints[k + 1].tag, row.kept[k]);
    }
}

// ---- overlapping shells in one mesh ----------------------------------------------------------

TEST(ScanConvertObject, OverlappingShellsGiveTheirUnionAndCountTheNestedHits)
{
    // Two unit cubes, the second moved by (0.5, 0.25, 0.125); all moved off
    // the node planes. A line through both cross-sections meets the second
    // cube's entry and the first's exit inside the other: two nested hits.
    CObjTriMesh mesh = orvena::test::MakeOverlappingCubes(1.0f);
    const float shift[3] = {0.013f, 0.027f, 0.041f};
    Shift(mesh, shift[0], shift[1], shift[2]);
    const float s = 0.1f;
    orvena::test::LogCapture log;
    CORVAExtMCGrid grid;
    grid.m_pMonitor = log.Monitor();
    grid.ScanConvertObject(&mesh, s);

    const float lo[2][3] = {{shift[0], shift[1], shift[2]}, {shift[0] + 0.5f, shift[1] + 0.25f, shift[2] + 0.125f}};
    const auto inside = [&](int cube, int axis, int32_t index) {
        const float c = static_cast<float>(index) * s;
        return c > lo[cube][axis] && c < lo[cube][axis] + 1.0f;
    };
    const int32_t mins[3] = {grid.minX, grid.minY, grid.minZ}, counts[3] = {grid.countX, grid.countY, grid.countZ};
    long long expected = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        for (int32_t i = mins[u]; i < mins[u] + counts[u]; ++i)
            for (int32_t j = mins[w]; j < mins[w] + counts[w]; ++j)
                if (inside(0, u, i) && inside(0, w, j) && inside(1, u, i) && inside(1, w, j))
                    expected += 2;
    }
    ASSERT_GT(expected, 0);
    EXPECT_TRUE(log.Contains("Removed " + std::to_string(expected) + " SIs using nrv idx\n")) << log.Text();
    // Nothing of the inner walls survives: no crossing inside the union.
    const auto solid =
        orvena::test::UnionSolid(orvena::test::BoxSolid({shift[0] + 0.5, shift[1] + 0.5, shift[2] + 0.5},
                                                        {0.5, 0.5, 0.5}),
                                 orvena::test::BoxSolid({shift[0] + 1.0, shift[1] + 0.75, shift[2] + 0.625},
                                                        {0.5, 0.5, 0.5}));
    for (const CORVAPt& p : grid.normalCloud.m_vPoints)
        EXPECT_NEAR(solid.f({p.x, p.y, p.z}), 0.0, 1e-4) << p.x << "," << p.y << "," << p.z;
}

// ---- rescan -----------------------------------------------------------------------------

TEST(RescanMesh, FillsTheSameNodesAsTheScanWithSmoothedNormals)
{
    CObjTriMesh mesh = orvena::test::MakeIcosphere(3, 1.0f, 0.013f, -0.021f, 0.034f);
    CORVAExtMCGrid scanned;
    scanned.ScanConvertObject(&mesh, 0.1f);
    CORVAExtMCGrid empty, rescanned;
    rescanned.Reset(scanned.cellSize, scanned.minX, scanned.minY, scanned.minZ, scanned.countX, scanned.countY,
                    scanned.countZ);
    rescanned.RescanMesh(mesh, empty);
    CheckGridConsistency(rescanned);
    ASSERT_EQ(rescanned.GetNumVoxels(), scanned.GetNumVoxels());
    for (const CExtMCVoxel& v : scanned.voxels) {
        const CExtMCVoxel* r = rescanned.FindVoxel(v.x, v.y, v.z);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->ex, v.ex, 1e-6f);
        EXPECT_NEAR(r->ey, v.ey, 1e-6f);
        EXPECT_NEAR(r->ez, v.ez, 1e-6f);
    }
    // Smoothed normals lie nearer the sphere's radial direction than the facets'.
    double facetError = 0, smoothError = 0;
    for (const CORVAPt& p : scanned.normalCloud.m_vPoints) {
        const double r[3] = {p.x - 0.013, p.y + 0.021, p.z - 0.034};
        facetError += 1.0 - (p.nx * r[0] + p.ny * r[1] + p.nz * r[2]);
    }
    for (const CORVAPt& p : rescanned.normalCloud.m_vPoints) {
        const double r[3] = {p.x - 0.013, p.y + 0.021, p.z - 0.034};
        smoothError += 1.0 - (p.nx * r[0] + p.ny * r[1] + p.nz * r[2]);
    }
    EXPECT_LT(smoothError, facetError);
}

TEST(RescanMesh, LinesStartOnTheSeedGridsSide)
{
    // A seed that holds the whole box inside (its first voxel is inside)
    // makes every line start inside: the rescan gives the complement.
    CObjTriMesh mesh = orvena::test::MakeIcosphere(2, 1.0f, 0.013f, -0.021f, 0.034f);
    CORVAExtMCGrid scanned;
    scanned.ScanConvertObject(&mesh, 0.2f);
    CORVAExtMCGrid seed, rescanned;
    seed.Reset(scanned.cellSize, scanned.minX, scanned.minY, scanned.minZ, scanned.countX, scanned.countY,
               scanned.countZ);
    bool added = false;
    CExtMCVoxel* v = seed.FindOrAddVoxel(scanned.minX, scanned.minY, scanned.minZ, added);
    v->ex = v->ey = v->ez = -0.2f;
    rescanned.Reset(scanned.cellSize, scanned.minX, scanned.minY, scanned.minZ, scanned.countX, scanned.countY,
                    scanned.countZ);
    rescanned.RescanMesh(mesh, seed);
    ASSERT_GT(rescanned.GetNumVoxels(), 0);
    // The z values that record crossings come from the z pass alone.
    int compared = 0;
    for (const CExtMCVoxel& s : scanned.voxels) {
        if (std::fabs(s.ez) > scanned.cellSize - scanned.tolerance / 2)
            continue;
        const CExtMCVoxel* r = rescanned.FindVoxel(s.x, s.y, s.z);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->ez, -s.ez, 1e-5f) << s.x << "," << s.y << "," << s.z;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(SmoothHitNormals, AddsTheVertexNormalsWithinTwentyDegrees)
{
    CObjTriMesh mesh = orvena::test::MakeTetrahedron();
    const auto unit = [](float deg) {
        return std::array<float, 3>{std::sin(deg * 0.0174532925f), 0.0f, std::cos(deg * 0.0174532925f)};
    };
    const std::array<float, 3> normals[3] = {unit(0), unit(10), unit(30)};
    const CORVAMeshTri& tri = mesh.m_vTriangles[0];
    for (int k = 0; k < 3; ++k) {
        CORVAPt& p = mesh.m_vPoints[size_t(tri.Corner(k))];
        p.nx = normals[k][0];
        p.ny = normals[k][1];
        p.nz = normals[k][2];
    }
    CObjPtCloud hits;
    CORVAPt untouched;
    untouched.nz = 1.0f;
    untouched.tag = 0;
    hits.AddPoint(untouched);
    CORVAPt hit;
    hit.nz = 1.0f;
    hit.tag = 0;
    hits.AddPoint(hit);
    CORVAExtMCGrid grid;
    grid.SmoothHitNormals(mesh, hits, 1);
    const float sum[3] = {0 + 0 + normals[1][0], 0, 1 + 1 + normals[1][2]};
    const float len = std::sqrt(sum[0] * sum[0] + sum[2] * sum[2]);
    EXPECT_NEAR(hits.m_vPoints[1].nx, sum[0] / len, 1e-6f);
    EXPECT_NEAR(hits.m_vPoints[1].nz, sum[2] / len, 1e-6f);
    EXPECT_EQ(hits.m_vPoints[0].nx, 0.0f);
}

// ---- tags from the reference mesh ------------------------------------------------------------

TEST(TransferVertexTags, InterpolatesTagsAndColoursAndMarksUntaggedTriangles)
{
    // Two triangles in z = 0; the second has an untagged corner.
    CObjTriMesh reference;
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const int32_t tags[4] = {100, 201, 300, -1};
    const uint32_t colours[4] = {0xFF0A6400u, 0x0015C8FFu, 0x001E29FFu, 0x00FFFFFFu};
    for (int k = 0; k < 4; ++k) {
        CORVAPt p;
        p.x = corners[k][0];
        p.y = corners[k][1];
        p.tag = tags[k];
        p.colour = colours[k];
        reference.m_vPoints.push_back(p);
    }
    reference.m_vTriangles.emplace_back(0, 1, 2);
    reference.m_vTriangles.emplace_back(1, 3, 2);
    reference.UpdateNormals(false);
    reference.ComputeBoundingBox();

    struct Row {
        std::array<float, 3> at;
        bool colourFlag;
        int32_t tag;
        uint32_t colour;
    };
    const uint32_t keep = 0x00123456u;
    // At (0.25, 0.25) the weights are 0.5, 0.25, 0.25: tag 175.25, red 17.75,
    // green 110.25, blue 127.5, all truncated; the top byte is dropped.
    const Row rows[] = {
        {{0.25f, 0.25f, 0.001f}, true, 175, 0x00116E7Fu},
        {{0.25f, 0.25f, -0.001f}, false, 175, keep},
        {{0.8f, 0.8f, 0.0f}, true, -1, keep},     // nearest triangle has the untagged corner
        {{0.25f, 0.25f, 0.5f}, true, -1, keep},   // farther than the distance allowed
    };
    for (const Row& row : rows) {
        reference.m_bVertexColors = row.colourFlag ? 1 : 0;
        CObjTriMesh mesh;
        CORVAPt v;
        v.x = row.at[0];
        v.y = row.at[1];
        v.z = row.at[2];
        v.tag = 7;
        v.colour = keep;
        mesh.m_vPoints.push_back(v);
        CORVAExtMCGrid grid;
        grid.referenceMesh = &reference;
        grid.TransferVertexTags(mesh, 0.01f);
        EXPECT_EQ(mesh.m_vPoints[0].tag, row.tag) << row.at[0];
        EXPECT_EQ(mesh.m_vPoints[0].colour, row.colour) << std::hex << mesh.m_vPoints[0].colour;
    }
}

TEST(TransferVertexTags, WithoutAReferenceMeshNothingChanges)
{
    CObjTriMesh mesh = orvena::test::MakeTetrahedron();
    mesh.m_vPoints[0].tag = 5;
    CORVAExtMCGrid grid;
    grid.TransferVertexTags(mesh, 0.01f);
    EXPECT_EQ(mesh.m_vPoints[0].tag, 5);
}

// ---- the milling grid's record --------------------------------------------------------------

TEST(CORVAMCGrid, StartsEmptyWithItsDefaults)
{
    CORVAMCGrid grid;
    EXPECT_EQ(grid.cellSize, 1.0f);
    EXPECT_FLOAT_EQ(grid.tolerance, 0.01f);
    EXPECT_EQ((std::array<float, 3>{grid.origin[0], grid.origin[1], grid.origin[2]}), (std::array<float, 3>{}));
    EXPECT_EQ(grid.countX + grid.countY + grid.countZ, 0);
    EXPECT_EQ(grid.hashSize, 262144);
    EXPECT_EQ(grid.hashDim, 64);
    ASSERT_EQ(grid.hashHeads.size(), 262144u);
    EXPECT_TRUE(std::all_of(grid.hashHeads.begin(), grid.hashHeads.end(), [](int32_t h) { return h == -1; }));
    EXPECT_TRUE(grid.voxels.empty());
    EXPECT_GE(grid.voxels.capacity(), 2000000u);
    const CMCVoxel v;
    EXPECT_EQ(v.hashNext, -1);
    EXPECT_EQ(v.flag, 0);
    EXPECT_EQ(v.ex + v.ey + v.ez, 0.0f);
}

}   // namespace

// ---- the ray loop ----------------------------------------------------------------------------

namespace {

TEST(RunBlocks, BlocksJoinedInOrderVisitEveryIndexOnceForAnyThreadCount)
{
    struct Row {
        int32_t count, blocks;
        int threads;
    };
    for (const Row row : {Row{0, 24, 24}, Row{5, 24, 24}, Row{100, 24, 1}, Row{100, 24, 7}, Row{1000, 24, 24},
                          Row{1000, 24, 40}, Row{37, 1, 4}, Row{1000, 192, 24}, Row{100, 192, 24}, Row{5000, 192, 3}}) {
        std::vector<std::vector<int32_t>> seen(static_cast<size_t>(row.blocks));
        const int status = orvena::volume::RunBlocks(row.count, row.blocks, row.threads,
                                                     [&](int32_t b, int32_t i) { seen[size_t(b)].push_back(i); });
        EXPECT_EQ(status, 0);
        std::vector<int32_t> joined;
        for (const auto& list : seen)
            joined.insert(joined.end(), list.begin(), list.end());
        ASSERT_EQ(joined.size(), size_t(row.count)) << row.count << " " << row.threads;
        for (int32_t i = 0; i < row.count; ++i)
            EXPECT_EQ(joined[size_t(i)], i);
    }
}

TEST(RunBlocks, AThrowingBodyBecomesTheStatusAndStopsTheLoop)
{
    struct Row {
        int threads;
        int32_t throwAt;
    };
    for (const Row row : {Row{1, 0}, Row{1, 57}, Row{24, 57}, Row{4, 999}}) {
        std::vector<std::vector<int32_t>> seen(24);
        const int status = orvena::volume::RunBlocks(1000, 24, row.threads, [&](int32_t b, int32_t i) {
            seen[size_t(b)].push_back(i);
            if (i == row.throwAt)
                throw std::runtime_error("line failed");
        });
        EXPECT_EQ(status, -1);
        size_t visited = 0;
        for (const auto& list : seen)
            visited += list.size();
        // One thread stops right at the failing index.
        if (row.threads == 1) {
            EXPECT_EQ(visited, size_t(row.throwAt) + 1);
        }
    }
}

}   // namespace
