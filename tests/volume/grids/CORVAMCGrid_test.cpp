/*
 * Checks a sparse voxel grid from end to end: objects are scanned into signed crossing distances
 * at grid nodes, grids are united, and the result is meshed by marching cubes. Voxels live in one
 * store that is reached by position, through hash chains by node, or through a sorted index, and
 * the tests watch that the three stay in step. Two plain reference routines here, a cube-by-cube
 * mesher and a node-by-node union, supply the expected results for the grid's own faster, threaded
 * paths. A grid needs its box set before voxels are added, and a sorted index before it is united
 * with another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "support/FreshTables.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/OneProcessor.h"
#include "volume/VolumeTestSupport.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/CORVAMCGrid.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::SignedVolume;
using orvena::test::ThreadOverride;

constexpr double Pi = 3.14159265358979323846;

// The bounding box is computed last, from the centre and radius just set, so the object handed out
// has a box that fits its shape.
std::unique_ptr<CObjSphere> SphereObject(std::array<float, 3> c, float r)
{
    auto sphere = std::make_unique<CObjSphere>(1);
    sphere->SetCenter(c[0], c[1], c[2]);
    sphere->SetRadius(r);
    sphere->ComputeBoundingBox();
    return sphere;
}

// Volume of the union of two spheres d apart.
double SphereUnionVolume(double r1, double r2, double d)
{
    // The lens shared by both spheres is subtracted once. The formula divides by d and holds for
    // spheres that cut each other, so d must be positive and neither sphere may contain the other.
    // For r1 = 2, r2 = 0.75, d = 1.5 the lens is about 1.585 and the union 35.277 - 1.585 = 33.69.
    // From d = r1 + r2 on there is no lens.
    const double lens = d >= r1 + r2 ? 0.0
                                     : Pi * (r1 + r2 - d) * (r1 + r2 - d) *
                                           (d * d + 2 * d * r2 - 3 * r2 * r2 + 2 * d * r1 - 3 * r1 * r1 + 6 * r1 * r2) /
                                           (12 * d);
    return 4.0 / 3.0 * Pi * (r1 * r1 * r1 + r2 * r2 * r2) - lens;
}

// The tolerance is a fraction of the volume, not an absolute amount. The signed volume is compared
// with a positive number, so a mesh wound inside out fails even though it is closed. A failed
// ASSERT leaves just this helper; the calling test goes on.
void ExpectClosedOutward(const CObjTriMesh& mesh, double volume, double tolerance)
{
    // Keeps an empty or nearly empty mesh from passing the topology checks for want of triangles
    // to examine.
    ASSERT_GT(mesh.GetNumTriangles(), 50);
    const auto check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    EXPECT_NEAR(SignedVolume(mesh), volume, tolerance * volume);
}

// Equality is exact and depends on order: the same points in the same places, the same corner
// order in each triangle. A NaN coordinate compares unequal to itself, so a mesh with one never
// matches, not even its own copy. Normals are not compared here.
bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    // The counts come first because the loops below index both meshes by the sizes of a.
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int p = 0; p < a.GetNumPoints(); ++p)
        if (a.m_vPoints[p].x != b.m_vPoints[p].x || a.m_vPoints[p].y != b.m_vPoints[p].y ||
            a.m_vPoints[p].z != b.m_vPoints[p].z || a.m_vPoints[p].tag != b.m_vPoints[p].tag)
            return false;
    for (int t = 0; t < a.GetNumTriangles(); ++t)
        if (a.m_vTriangles[t].i0 != b.m_vTriangles[t].i0 || a.m_vTriangles[t].i1 != b.m_vTriangles[t].i1 ||
            a.m_vTriangles[t].i2 != b.m_vTriangles[t].i2)
            return false;
    return true;
}

// A grid over a box of n nodes per axis without voxels.
void SetBox(CORVAMCGrid& grid, int32_t n) { grid.countX = grid.countY = grid.countZ = n; }

// Records the marker lines drawn into it.
class LineView : public CORVAView {
public:
    struct Line {
        std::array<float, 3> a, b;
        float width;
        int colour;
    };
    // Stores the coordinates by value, so a recorded line does not depend on the caller's arrays
    // after the call.
    void AddMarkerLine(const float start[3], const float end[3], float lineWidth, int paletteIndex) override
    {
        lines.push_back({{start[0], start[1], start[2]}, {end[0], end[1], end[2]}, lineWidth, paletteIndex});
    }
    std::vector<Line> lines;
};

TEST(CORVAMCGrid, BoxAndCellAreDrawnAsTwelveMarkerLines)
{
    CORVAMCGrid grid;
    LineView view;
    // The grid draws through this plain pointer, so the view has to outlive the drawing calls.
    grid.m_pView = &view;
    grid.origin[0] = 1.0f;
    grid.cellSize = 0.5f;
    grid.countX = 4;
    grid.countY = 2;
    grid.countZ = 6;
    grid.DrawBox();
    ASSERT_EQ(view.lines.size(), 12u);
    // The bounds start inverted, so the first end point replaces both of them; after the loop they
    // are the extent of the whole drawing.
    std::array<float, 3> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const LineView::Line& l : view.lines) {
        EXPECT_EQ(l.colour, 15);
        EXPECT_EQ(l.width, 1.0f);
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min({lo[c], l.a[c], l.b[c]});
            hi[c] = std::max({hi[c], l.a[c], l.b[c]});
        }
    }
    // The box spans count cells per axis, not count - 1: x runs from 1 to 1 + 4 * 0.5 = 3, y to 2
    // * 0.5 = 1, z to 6 * 0.5 = 3. These values are exact in binary, so plain equality will do.
    EXPECT_EQ(lo, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(hi, (std::array<float, 3>{3.0f, 1.0f, 3.0f}));
    view.lines.clear();
    // The recorded lines were cleared before this call, as the view only appends and the count of
    // twelve would otherwise include the box.
    grid.DrawCell(1, 0, 2);
    ASSERT_EQ(view.lines.size(), 12u);
    for (const LineView::Line& l : view.lines) {
        EXPECT_EQ(l.colour, 7);
        float length = 0.0f;
        // The sum of the coordinate differences equals the cell size for a line along one axis; a
        // face diagonal would give 1.0 instead of 0.5.
        for (int c = 0; c < 3; ++c)
            length += std::fabs(l.b[c] - l.a[c]);
        EXPECT_FLOAT_EQ(length, 0.5f);
        // Cell (1, 0, 2) starts at x = 1 + 1 * 0.5 = 1.5 and z = 2 * 0.5 = 1.0 and is 0.5 wide, so
        // the start points must fall within 1.5 to 2.0 and 1.0 to 1.5.
        EXPECT_TRUE(l.a[0] >= 1.5f && l.a[0] <= 2.0f && l.a[2] >= 1.0f && l.a[2] <= 1.5f);
    }
}

TEST(CORVAMCGrid, ACopyCarriesEveryMember)
{
    auto sphere = SphereObject({0.0f, 0.0f, 0.0f}, 1.0f);
    CORVAMCGrid grid;
    grid.ScanConvertObject(sphere.get(), 0.25f);
    const CORVAMCGrid copy(grid);
    EXPECT_EQ(copy.cellSize, grid.cellSize);
    EXPECT_EQ(copy.tolerance, grid.tolerance);
    EXPECT_EQ(copy.origin[2], grid.origin[2]);
    EXPECT_EQ(copy.countY, grid.countY);
    EXPECT_EQ(copy.workList, grid.workList);
    EXPECT_EQ(copy.hashHeads, grid.hashHeads);
    ASSERT_EQ(copy.voxels.size(), grid.voxels.size());
    // The byte comparison takes in the hash links as well as the distances, so the copied chains
    // must be identical too.
    EXPECT_EQ(std::memcmp(copy.voxels.data(), grid.voxels.data(), grid.voxels.size() * sizeof(CMCVoxel)), 0);
    // Looks up through the copy's own heads and links, which shows that the copied table works and
    // not merely that it has equal contents.
    for (const CMCVoxel& v : grid.voxels)
        ASSERT_NE(copy.FindVoxel(v.x, v.y, v.z), nullptr);
}

TEST(CORVAMCGrid, LookUpsStayInsideTheBox)
{
    CORVAMCGrid grid;
    SetBox(grid, 10);
    // Starts as true so that the refused calls below have to write false themselves; an untouched
    // flag would fail the test.
    bool added = true;
    EXPECT_EQ(grid.FindOrAddVoxel(-1, 0, 0, added), nullptr);
    EXPECT_FALSE(added);
    // With 10 nodes per axis the valid indices are 0 to 9, so 10 is the first one outside.
    EXPECT_EQ(grid.FindOrAddVoxel(0, 10, 0, added), nullptr);
    EXPECT_FALSE(added);
    CMCVoxel* v = grid.FindOrAddVoxel(3, 4, 5, added);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(added);
    EXPECT_EQ(v->hashNext, -1);
    EXPECT_EQ(v->ex + v->ey + v->ez, 0.0f);
    // Adding a node that is already there returns the stored voxel and reports that nothing was
    // added; callers use the flag to avoid overwriting its values.
    EXPECT_EQ(grid.FindOrAddVoxel(3, 4, 5, added), v);
    EXPECT_FALSE(added);
    EXPECT_EQ(grid.FindVoxel(3, 4, 5), v);
    EXPECT_EQ(grid.FindVoxel(3, 4, 6), nullptr);
    EXPECT_EQ(grid.GetVoxel(0), v);
    EXPECT_EQ(grid.GetVoxel(1), nullptr);
    EXPECT_EQ(grid.GetVoxel(-1), nullptr);
    // Adding voxels does not maintain the sorted index. Code that fills a grid by hand must build
    // the index itself before it needs one, as PatternGrid does.
    EXPECT_TRUE(grid.workList.empty());
}

TEST(CORVAMCGrid, DeleteVoxelRefillsItsPositionAndRelinksTheMovedVoxel)
{
    // Nodes 64 apart share a bucket: (1,1,1), (65,1,1) and (129,1,1) form one chain.
    const std::array<std::array<int32_t, 3>, 4> nodes = {{{1, 1, 1}, {65, 1, 1}, {2, 2, 2}, {129, 1, 1}}};
    // Fills positions 0 to 3 in the order of the node list. Each voxel's ex holds its x index, a
    // mark that shows later whether the values moved along with the voxel. The box of 130 makes
    // 129 the last valid index.
    const auto build = [&](CORVAMCGrid& grid) {
        SetBox(grid, 130);
        for (const auto& n : nodes) {
            bool added = false;
            grid.FindOrAddVoxel(n[0], n[1], n[2], added)->ex = static_cast<float>(n[0]);
        }
    };
    {
        SCOPED_TRACE("the last voxel");
        CORVAMCGrid grid;
        build(grid);
        EXPECT_EQ(grid.DeleteVoxel(129, 1, 1), 0);
        EXPECT_EQ(grid.voxels.size(), 3u);
        EXPECT_EQ(grid.FindVoxel(129, 1, 1), nullptr);
        // The chain runs 1, 65, 129 in the order of adding, so once the last is gone the voxel at
        // position 1 must end it.
        EXPECT_EQ(grid.voxels[1].hashNext, -1);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(grid.FindVoxel(nodes[p][0], nodes[p][1], nodes[p][2]), &grid.voxels[p]);
    }
    {
        SCOPED_TRACE("a chain head, refilled by the last voxel of the same chain");
        CORVAMCGrid grid;
        build(grid);
        // Position 0 is freed and the last voxel, at position 3, moves into it. The chain must
        // then start at (65, 1, 1), and that voxel's link must change from 3 to 0, or (129, 1, 1)
        // could no longer be found.
        EXPECT_EQ(grid.DeleteVoxel(1, 1, 1), 0);
        ASSERT_EQ(grid.voxels.size(), 3u);
        EXPECT_EQ(grid.FindVoxel(1, 1, 1), nullptr);
        EXPECT_EQ(grid.FindVoxel(129, 1, 1), &grid.voxels[0]);
        EXPECT_EQ(grid.voxels[0].ex, 129.0f);
        EXPECT_EQ(grid.FindVoxel(65, 1, 1), &grid.voxels[1]);
        EXPECT_EQ(grid.FindVoxel(2, 2, 2), &grid.voxels[2]);
    }
    {
        SCOPED_TRACE("another chain's voxel");
        CORVAMCGrid grid;
        build(grid);
        // The freed position 2 belongs to another chain than the voxel that fills it, so two
        // chains need repair: the deleted voxel leaves its own, and the link to (129, 1, 1)
        // changes from 3 to 2.
        EXPECT_EQ(grid.DeleteVoxel(2, 2, 2), 0);
        ASSERT_EQ(grid.voxels.size(), 3u);
        EXPECT_EQ(grid.FindVoxel(2, 2, 2), nullptr);
        EXPECT_EQ(grid.FindVoxel(129, 1, 1), &grid.voxels[2]);
        EXPECT_EQ(grid.FindVoxel(1, 1, 1), &grid.voxels[0]);
        EXPECT_EQ(grid.FindVoxel(65, 1, 1), &grid.voxels[1]);
    }
    {
        SCOPED_TRACE("missing and outside nodes");
        CORVAMCGrid grid;
        build(grid);
        EXPECT_EQ(grid.DeleteVoxel(3, 3, 3), -1);
        // 193 is 3 * 64 + 1 and so would share the bucket of the stored chain, but it lies outside
        // the box of 130.
        EXPECT_EQ(grid.DeleteVoxel(193, 1, 1), -1);
        EXPECT_EQ(grid.DeleteVoxel(-1, 1, 1), -1);
        // A refused deletion must leave the store as it was.
        EXPECT_EQ(grid.voxels.size(), 4u);
    }
    {
        SCOPED_TRACE("a broken chain");
        orvena::test::MonitorCapture log;
        CORVAMCGrid grid;
        build(grid);
        grid.voxels[1].hashNext = -1;   // (129, 1, 1) is no longer reachable
        // Deleting position 2 moves the last voxel, whose predecessor cannot be found through the
        // cut chain. The call reports that in the log and still returns 0.
        EXPECT_EQ(grid.DeleteVoxel(2, 2, 2), 0);
        EXPECT_TRUE(log.Contains("Error deleting voxel!\n"));
    }
}

TEST(CORVAMCGrid, FindNearestEdgePicksTheAxisFarthestFromANode)
{
    CORVAMCGrid grid;
    SetBox(grid, 10);
    grid.origin[0] = 1.0f;
    grid.cellSize = 0.5f;
    struct Case {
        std::array<float, 3> p;
        std::array<int32_t, 4> edge;
    };
    const Case cases[] = {
        {{1.6f, 0.02f, 0.49f}, {1, 0, 1, 0}},   // x 0.2 cells past node 1: the x edge from node 1
        {{2.0f, 0.7f, 1.01f}, {2, 1, 2, 1}},    // y 0.4 cells short of node 1: the y edge from node 1
        {{2.0f, 1.0f, 1.2f}, {2, 2, 2, 2}},
    };
    // The result is a node and an axis, 0 to 2 for x to z. In cell units a point is (p - origin) /
    // cellSize: the third case is (2, 2, 2.4), off its node in z alone, hence the z edge from node
    // (2, 2, 2).
    for (const Case& c : cases) {
        int32_t e[4];
        grid.FindNearestEdge(c.p.data(), e[0], e[1], e[2], e[3]);
        EXPECT_EQ((std::array<int32_t, 4>{e[0], e[1], e[2], e[3]}), c.edge) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    }
}

TEST(CORVAMCGrid, RaySphereHitsComeNearerFirstAndTangentsGiveNone)
{
    CORVAMCGrid grid;
    CObjPtCloud cloud;
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f}, down[3] = {0.0f, 0.0f, -1.0f};
    const float below[3] = {0.5f, 0.0f, -5.0f};
    // At x = 0.5 the unit sphere is crossed at z = +-sqrt(0.75), about +-0.866. The upward ray
    // meets the negative one first, the downward ray the positive one. Hits are appended, so the
    // cloud's count grows from call to call.
    grid.AddRaySphereHits(below, up, centre, 1.0f, cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_LT(cloud.m_vPoints[0].z, cloud.m_vPoints[1].z);
    const float above[3] = {0.5f, 0.0f, 5.0f};
    grid.AddRaySphereHits(above, down, centre, 1.0f, cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 4);
    EXPECT_GT(cloud.m_vPoints[2].z, cloud.m_vPoints[3].z);
    // At x = 1 the ray touches the sphere in one point without passing to the other side, so it
    // must add nothing, just like the ray at 1.5 that misses.
    const float tangent[3] = {1.0f, 0.0f, -5.0f};
    grid.AddRaySphereHits(tangent, up, centre, 1.0f, cloud);
    const float miss[3] = {1.5f, 0.0f, -5.0f};
    grid.AddRaySphereHits(miss, up, centre, 1.0f, cloud);
    EXPECT_EQ(cloud.GetNumPoints(), 4);
}

TEST(CORVAMCGrid, ScanConversionOfTheRadiusTwoSphereAtResolutionOne)
{
    orvena::test::MonitorCapture log;
    CORVAMCGrid grid;
    auto sphere = SphereObject({0.0f, 0.0f, 0.0f}, 2.0f);
    grid.ScanConvertObject(sphere.get(), 1.0f);
    EXPECT_TRUE(
        log.Contains("Scan conversion: 8 x 8 x 8, max 512 voxels, res = 1.000, minPt = -3.500, -3.500, -3.500\n"))
        << log.Text();
    // The sphere's box starts at -2 and the grid 1.5 cells before it, at -3.5. Eight nodes one
    // apart then reach 3.5, so the nodes lie at half-integers and never on the sphere's poles.
    EXPECT_FLOAT_EQ(grid.origin[0], -3.5f);
    EXPECT_EQ(grid.countX, 8);
    EXPECT_EQ(grid.countZ, 8);
    EXPECT_FLOAT_EQ(grid.tolerance, 0.01f);
    // The ray at x = y = -0.5 crosses at z = +-sqrt(3.5), in cells 1 and 5:
    // four voxels with the distances up to and back to the crossings.
    const double c = std::sqrt(3.5);
    // Node 1 lies at -2.5 and node 5 at 1.5. With c = 1.8708 the crossings are d0 = 0.6292 past
    // node 1 and d1 = 0.3708 past node 5.
    const auto d0 = static_cast<float>(-c + 3.5 - 1.0);
    const auto d1 = static_cast<float>(c + 3.5 - 5.0);
    const CMCVoxel* v[4] = {grid.FindVoxel(3, 3, 1), grid.FindVoxel(3, 3, 2), grid.FindVoxel(3, 3, 5),
                            grid.FindVoxel(3, 3, 6)};
    for (const CMCVoxel* p : v)
        ASSERT_NE(p, nullptr);
    // Positive means outside and negative inside. The lower end of a crossed edge holds the
    // distance up to the crossing, the upper end the distance back to it: 0.6292, -0.3708,
    // -0.3708, 0.6292 along this ray.
    EXPECT_NEAR(v[0]->ez, d0, 1e-5);
    EXPECT_NEAR(v[1]->ez, -(1.0f - d0), 1e-5);
    EXPECT_NEAR(v[2]->ez, -d1, 1e-5);
    EXPECT_NEAR(v[3]->ez, 1.0f - d1, 1e-5);
    // Nodes 0 and 7 at z = -3.5 and 3.5 are not on a crossed edge, so they have no voxel; the grid
    // stores the surroundings of the surface, not the whole box.
    EXPECT_EQ(grid.FindVoxel(3, 3, 0), nullptr);
    EXPECT_EQ(grid.FindVoxel(3, 3, 7), nullptr);
    // Every voxel has one side on all three axes; the sorted index lists
    // them all in (x, y, z) order.
    for (const CMCVoxel& p : grid.voxels) {
        EXPECT_EQ(p.ex > 0.0f, p.ey > 0.0f) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(p.ex > 0.0f, p.ez > 0.0f) << p.x << " " << p.y << " " << p.z;
    }
    // Equal sizes together with the strictly rising order below mean that no voxel is listed twice
    // and none is left out.
    ASSERT_EQ(grid.workList.size(), grid.voxels.size());
    for (size_t n = 1; n < grid.workList.size(); ++n) {
        const CMCVoxel& a = grid.voxels[static_cast<size_t>(grid.workList[n - 1])];
        const CMCVoxel& b = grid.voxels[static_cast<size_t>(grid.workList[n])];
        EXPECT_LT(std::make_tuple(a.x, a.y, a.z), std::make_tuple(b.x, b.y, b.z));
    }
    EXPECT_TRUE(log.Contains("X isect: ")) << log.Text();
    EXPECT_TRUE(log.Contains(std::string("Created ") + std::to_string(grid.voxels.size()) + " voxels\n"));
}

TEST(CORVAMCGrid, CrossingsNearANodeAreHeldAtTheTolerance)
{
    // The top face lies 0.003 above node 4 of the z rays (box from z = 0,
    // nodes from -1.5): stored 0.01 below it, the node above 0.99 back.
    CObjTriMesh box = orvena::test::MakeBox(0.0f, 0.0f, 0.0f, 2.3f, 2.1f, 2.503f);
    CORVAMCGrid grid;
    grid.ScanConvertObject(&box, 1.0f);
    // Node (2, 2) lies at x = y = 0.5, well inside the box's outline, so its z ray does pass
    // through the top face.
    const CMCVoxel* below = grid.FindVoxel(2, 2, 4);
    const CMCVoxel* above = grid.FindVoxel(2, 2, 5);
    ASSERT_NE(below, nullptr);
    ASSERT_NE(above, nullptr);
    // The sign of a distance carries the side, with only values above zero read as outside.
    // Holding the size at 0.01 or more keeps a crossing close to a node from shrinking to a zero
    // that has no side.
    EXPECT_FLOAT_EQ(below->ez, -0.01f);
    EXPECT_FLOAT_EQ(above->ez, 0.99f);
}

// A test object with its scan resolution and its exact volume. The object is made on demand, so
// the caller owns a fresh one.
struct Shape {
    const char* name;
    std::function<std::unique_ptr<CORVAObject>()> make;
    float res;
    double volume;
};

std::vector<Shape> Shapes()
{
    return {
        {"sphere object",
         [] {
             return std::unique_ptr<CORVAObject>(SphereObject({0.1f, -0.2f, 0.3f}, 2.0f));
         },
         0.2f, 4.0 / 3.0 * Pi * 8.0},
        {"icosphere mesh",
         [] {
             // The flat facets enclose slightly less than the sphere whose volume is expected; the
             // callers' relative tolerance has to cover that as well as the scan.
             return std::unique_ptr<CORVAObject>(
                 std::make_unique<CObjTriMesh>(orvena::test::MakeIcosphere(4, 2.0f, 0.13f, 0.07f, -0.11f)));
         },
         0.15f, 4.0 / 3.0 * Pi * 8.0},
        {"box mesh",
         [] {
             // The expected volume is the product of the side lengths: 1.11 + 1.03 = 2.14, 0.93 +
             // 0.71 = 1.64 and 0.77 + 0.52 = 1.29.
             return std::unique_ptr<CORVAObject>(
                 std::make_unique<CObjTriMesh>(orvena::test::MakeBox(-1.03f, -0.71f, -0.52f, 1.11f, 0.93f, 0.77f)));
         },
         0.1f, 2.14 * 1.64 * 1.29},
    };
}

TEST(CORVAMCGrid, ScanAndMarchingCubesRoundTripsAreClosedOutwardAndThreadFree)
{
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        auto object = s.make();
        CORVAMCGrid grid;
        grid.ScanConvertObject(object.get(), s.res);
        // Taken before meshing, because the mesher writes marks into the voxels and the check
        // below needs their state from before.
        const std::vector<CMCVoxel> before = grid.voxels;
        const std::vector<int32_t> heads = grid.hashHeads;
        CObjTriMesh mesh;
        {
            // The override lasts to the end of the block, so the second meshing further down does
            // not run under it.
            ThreadOverride many(16);
            ASSERT_EQ(grid.MeshMarchingCubes(mesh), 0);
        }
        ExpectClosedOutward(mesh, s.volume, 0.02);
        // Only the listed marks may change.
        ASSERT_EQ(grid.voxels.size(), before.size());
        EXPECT_EQ(grid.hashHeads, heads);
        for (size_t p = 0; p < before.size(); ++p) {
            CMCVoxel a = grid.voxels[p];
            // Takes over the old mark so that the byte comparison covers the rest of the voxel:
            // node, distances and hash link.
            a.flag = before[p].flag;
            ASSERT_EQ(std::memcmp(&a, &before[p], sizeof a), 0) << p;
        }
        CObjTriMesh one;
        {
            orvena::test::OneProcessor pinned;
            ASSERT_EQ(grid.MeshMarchingCubes(one), 0);
        }
        // Exact equality, including point order, so the mesher may not let the way work is split
        // among threads show in its output.
        EXPECT_TRUE(SameMesh(mesh, one));
        // Its edge tables and normals those of a fresh build.
        EXPECT_TRUE(orvena::test::HasFreshTablesAndNormals(mesh));
        EXPECT_TRUE(orvena::test::HasFreshTablesAndNormals(one));
        // A second scan of the same object gives the same grid.
        CORVAMCGrid again;
        again.ScanConvertObject(object.get(), s.res);
        ASSERT_EQ(again.voxels.size(), before.size());
        for (size_t p = 0; p < before.size(); ++p) {
            CMCVoxel v = again.voxels[p];
            // The fresh scan has not been meshed, so its marks are brought level with the first
            // grid's before the bytes are compared.
            v.flag = before[p].flag;
            ASSERT_EQ(std::memcmp(&v, &before[p], sizeof v), 0) << p;
        }
        EXPECT_EQ(again.workList, grid.workList);
    }
}

// Marching cubes of the grid cube by cube, as the mesher defines them: a
// vertex per crossed edge (x, y, z per voxel, in store order); the cubes
// around the crossings of the x list, then the y and the z list, each
// listed at the first of its own crossings in that sequence; the classic
// table's triangles of each listed cube from its corner signs.
CObjTriMesh CubeByCubeMarchingCubes(CORVAMCGrid& grid)
{
    // Node offsets of the cube's eight corners from its lowest corner; corner k also supplies bit
    // k of the table index.
    static constexpr int Offset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // For each cube edge its axis and the corner at its lower end, whose voxel owns the crossing.
    // Edge 2 joins corners 3 and 2 along x, so it is x edge of corner 3.
    static constexpr int Owner[12][2] = {{0, 0}, {1, 1}, {0, 3}, {1, 0}, {0, 4}, {1, 5},
                                         {0, 7}, {1, 4}, {2, 0}, {2, 1}, {2, 2}, {2, 3}};
    // For an edge along each axis, the lowest corners of the four cubes that share it, relative to
    // the edge's own node. The sequence matters, as it decides the order in which cubes are
    // listed.
    static constexpr int Around[3][4][3] = {{{0, 0, 0}, {0, -1, 0}, {0, -1, -1}, {0, 0, -1}},
                                            {{0, 0, 0}, {-1, 0, 0}, {-1, 0, -1}, {0, 0, -1}},
                                            {{0, 0, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}}};
    // The inverse of the table above: which of the four cubes around a crossing sees it as its
    // edge e. The corner offset of the edge's owner plus the entry of this slot gives zero; edge 5
    // starts at corner (1, 0, 1) and uses slot 2, (-1, 0, -1). All four tables must change
    // together.
    static constexpr int Slot[12] = {0, 1, 1, 0, 3, 2, 2, 3, 0, 1, 2, 3};
    const auto n = static_cast<int32_t>(grid.voxels.size());
    // Turns a node into a position in the store, or -1 where the node has no voxel.
    const auto position = [&](int32_t i, int32_t j, int32_t k) {
        const CMCVoxel* v = grid.FindVoxel(i, j, k);
        return v ? static_cast<int32_t>(v - grid.voxels.data()) : -1;
    };
    CObjTriMesh mesh;
    std::vector<int32_t> vertex[3], rank[3], list[3];
    for (auto& t : vertex)
        t.assign(static_cast<size_t>(n), -1);
    for (auto& t : rank)
        t.assign(static_cast<size_t>(n), -1);
    for (int32_t p = 0; p < n; ++p) {
        const CMCVoxel v = grid.voxels[static_cast<size_t>(p)];
        const float values[3] = {v.ex, v.ey, v.ez};
        for (int a = 0; a < 3; ++a) {
            // The voxel at the upper end of this edge. An edge counts as crossed if both ends have
            // voxels on different sides; the side is read from ex whatever the axis, and a missing
            // end gives no vertex.
            const int32_t w = position(v.x + (a == 0), v.y + (a == 1), v.z + (a == 2));
            if (w < 0 || (grid.voxels[static_cast<size_t>(w)].ex > 0.0f) == (v.ex > 0.0f))
                continue;
            CORVAPt pt;
            // The vertex starts at the node and moves along the edge's axis by the size of the
            // stored distance, whose sign merely tells the side.
            pt.x = grid.origin[0] + static_cast<float>(v.x) * grid.cellSize;
            pt.y = grid.origin[1] + static_cast<float>(v.y) * grid.cellSize;
            pt.z = grid.origin[2] + static_cast<float>(v.z) * grid.cellSize;
            (&pt.x)[a] += std::fabs(values[a]);
            // Names the edge uniquely by store position and axis: the z edge of voxel 5 gets 3 * 5
            // + 2 = 17.
            pt.tag = 3 * p + a;
            vertex[a][static_cast<size_t>(p)] = mesh.GetNumPoints();
            // The rank counts crossings within one axis, whereas the vertex number counts over all
            // axes mixed. Cube order needs the first, triangle corners the second.
            rank[a][static_cast<size_t>(p)] = static_cast<int32_t>(list[a].size());
            list[a].push_back(p);
            mesh.m_vPoints.push_back(pt);
        }
    }
    // Puts the three lists end to end: x crossings first, then y, then z.
    const int64_t start[3] = {0, static_cast<int64_t>(list[0].size()),
                              static_cast<int64_t>(list[0].size() + list[1].size())};
    for (int a = 0; a < 3; ++a)
        for (size_t r = 0; r < list[a].size(); ++r)
            for (int slot = 0; slot < 4; ++slot) {
                // A serial number for this crossing and cube. With 10 x crossings, the y crossing
                // of rank 2 at slot 3 gets 4 * (10 + 2) + 3 = 51.
                const int64_t place = 4 * (start[a] + static_cast<int64_t>(r)) + slot;
                const CMCVoxel owner = grid.voxels[static_cast<size_t>(list[a][r])];
                const int32_t node[3] = {owner.x + Around[a][slot][0], owner.y + Around[a][slot][1],
                                         owner.z + Around[a][slot][2]};
                // Cubes that begin below the box are skipped. Those that reach past its upper
                // faces stay, with corners that have no voxel.
                if (node[0] < 0 || node[1] < 0 || node[2] < 0)
                    continue;
                int32_t at[8];
                const CMCVoxel* corners[8];
                for (int k = 0; k < 8; ++k) {
                    at[k] = position(node[0] + Offset[k][0], node[1] + Offset[k][1], node[2] + Offset[k][2]);
                    corners[k] = at[k] >= 0 ? &grid.voxels[static_cast<size_t>(at[k])] : nullptr;
                }
                // A cube is met again from each of its crossed edges. It is handled only where the
                // current place is the smallest among them, so its triangles come out once and in
                // a fixed order.
                int64_t first = place;
                for (int e = 0; e < 12; ++e) {
                    const int32_t o = at[Owner[e][1]];
                    const int ax = Owner[e][0];
                    if (o >= 0 && rank[ax][static_cast<size_t>(o)] >= 0)
                        first = std::min(first, 4 * (start[ax] + rank[ax][static_cast<size_t>(o)]) + Slot[e]);
                }
                if (first != place)
                    continue;
                float signs[8];
                CORVAMCGrid::GetCubeCornerSigns(corners, signs);
                unsigned config = 0;
                // A set bit marks an outside corner: with corner 0 alone inside, the index is 254.
                for (int k = 0; k < 8; ++k)
                    config |= (signs[k] > 0.0f ? 1u : 0u) << k;
                const CMarchingCubes33::TableRow& row = CMarchingCubes33::ClassicTableRow(static_cast<uint8_t>(config));
                // A row lists edges in threes and ends at a negative entry. The bound on t allows
                // five triangles, from t = 0 to t = 12, and keeps the reads within 16 entries.
                for (int t = 0; t + 2 < 16 && row[static_cast<size_t>(t)] >= 0; t += 3) {
                    int32_t ids[3];
                    for (int k = 0; k < 3; ++k) {
                        const int e = row[static_cast<size_t>(t + k)];
                        const int32_t o = at[Owner[e][1]];
                        // An edge can look crossed from the filled-in corner signs and still have
                        // no vertex, if an end has no voxel. Its number is then -1 and the whole
                        // triangle is dropped.
                        ids[k] = o >= 0 ? vertex[Owner[e][0]][static_cast<size_t>(o)] : -1;
                    }
                    if (ids[0] >= 0 && ids[1] >= 0 && ids[2] >= 0)
                        mesh.m_vTriangles.emplace_back(ids[0], ids[1], ids[2]);
                }
            }
    return mesh;
}

TEST(CORVAMCGrid, MarchingCubesOfAScatteredGridAreTheCubeByCubeMesh)
{
    // Voxels at random nodes of a small block (about four in five, in random
    // store order), random sides: many cubes miss corners, many cubes touch
    // the box's faces. The box of 2100 nodes per axis has far more columns
    // than voxels: the mesher's look-ups take the hash chains there; the box
    // of 400 has enough columns for the column index to be built by all
    // threads. Tall columns (nodes 0 .. 79 in z, a few in x and y) hold runs
    // of every length side by side, each column's voxels at other ranks.
    struct Case {
        unsigned seed;
        int32_t box, top, draws;
    };
    // The 12000 draws fall on 12 * 12 * 80 = 11520 nodes and often hit one twice, so roughly a
    // third of the nodes stay empty and leave gaps in the columns.
    for (const Case& c :
         {Case{1u, 12, 11, 2500}, Case{7u, 12, 11, 2500}, Case{42u, 12, 11, 2500}, Case{5u, 2100, 11, 2500},
          Case{3u, 80, 79, 12000}, Case{11u, 80, 79, 12000}, Case{9u, 400, 11, 2500}, Case{13u, 400, 79, 12000}}) {
        const auto [seed, box, top, draws] = c;
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int32_t> node(0, 11);
        std::uniform_int_distribution<int32_t> height(0, top);
        std::uniform_real_distribution<float> value(-0.9f, 0.9f);
        CORVAMCGrid grid;
        SetBox(grid, box);
        grid.origin[0] = 0.5f;
        grid.origin[1] = -1.25f;
        for (int v = 0; v < draws; ++v) {
            bool added = false;
            CMCVoxel* voxel = grid.FindOrAddVoxel(node(random), node(random), height(random), added);
            // A repeated node keeps its first values. The three signs are drawn independently,
            // unlike those of a scan, so a mesher that read the side from ey or ez would differ
            // from the reference.
            if (added) {
                voxel->ex = value(random);
                voxel->ey = value(random);
                voxel->ez = value(random);
            }
        }
        const CObjTriMesh expected = CubeByCubeMarchingCubes(grid);
        // Guards against a comparison of two almost empty meshes.
        ASSERT_GT(expected.GetNumTriangles(), 200);
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(threads);
            ThreadOverride override(threads);
            CObjTriMesh mesh;
            ASSERT_EQ(grid.MeshMarchingCubes(mesh), 0);
            EXPECT_TRUE(SameMesh(mesh, expected));
            ASSERT_NE(mesh.GetMeshEdges(), nullptr);
            // The normals of a fresh update, bit for bit.
            CObjTriMesh updated = mesh;
            updated.UpdateNormals(false);
            for (int p = 0; p < mesh.GetNumPoints(); ++p)
                ASSERT_EQ(std::memcmp(&mesh.m_vPoints[p], &updated.m_vPoints[p], sizeof(CORVAPt)), 0) << p;
            for (int t = 0; t < mesh.GetNumTriangles(); ++t)
                ASSERT_EQ(std::memcmp(&mesh.m_vTriangles[t], &updated.m_vTriangles[t], sizeof(CORVAMeshTri)), 0) << t;
        }
    }
}

// The mesher sets the points' box itself: it must be the one
// ComputeBoundingBox makes, bit for bit, on any thread count, with a NaN
// coordinate at the first point or at a late one, and where the mesh had
// points before.
TEST(CORVAMCGrid, MarchingCubesSetTheBoxComputeBoundingBoxMakes)
{
    // The flags choose where a NaN coordinate appears; earlierPoints is the number of points put
    // into the mesh before meshing.
    struct Case {
        unsigned seed;
        bool nanFirst, nanLate;
        int earlierPoints;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c :
         {Case{3u, false, false, 0}, Case{11u, false, false, 0}, Case{3u, true, false, 0}, Case{11u, false, true, 0},
          Case{3u, true, true, 0}, Case{11u, false, false, 3}, Case{3u, true, false, 3}}) {
        SCOPED_TRACE(testing::Message() << c.seed << " " << c.nanFirst << c.nanLate << " " << c.earlierPoints);
        CORVAMCGrid grid;
        SetBox(grid, 80);
        grid.origin[0] = 0.5f;
        grid.origin[1] = -1.25f;
        bool added = false;
        // First in the store: a voxel inside and its +y neighbour outside,
        // apart from the random block, so the first point is that y edge's;
        // the same pair last in the store gives the last point.
        const auto pair = [&](int32_t i, float ey) {
            // Node (i, 0, 0) is inside and (i, 1, 0) outside, so the y edge between them yields
            // one vertex at a distance of |ey|. A NaN there spoils just that vertex's y: the sides
            // come from ex, which stays an ordinary number.
            CMCVoxel* in = grid.FindOrAddVoxel(i, 0, 0, added);
            in->ex = -0.2f, in->ey = ey, in->ez = 0.4f;
            CMCVoxel* out = grid.FindOrAddVoxel(i, 1, 0, added);
            out->ex = 0.6f, out->ey = 0.3f, out->ez = -0.7f;
        };
        // The random nodes stop at x = 11, so x = 14 has no neighbour among them and this pair
        // yields exactly one point, the first of all.
        pair(14, c.nanFirst ? nan : -0.35f);
        std::mt19937 random(c.seed);
        std::uniform_int_distribution<int32_t> node(0, 11);
        std::uniform_int_distribution<int32_t> height(0, 79);
        std::uniform_real_distribution<float> value(-0.9f, 0.9f);
        for (int v = 0; v < 12000; ++v) {
            CMCVoxel* voxel = grid.FindOrAddVoxel(node(random), node(random), height(random), added);
            if (added) {
                voxel->ex = value(random);
                voxel->ey = value(random);
                voxel->ez = value(random);
            }
        }
        // The pair at x = 12 touches the block, but a crossing between x = 11 and 12 belongs to
        // the voxel at 11, which comes earlier in the store. The pair's own y edge is therefore
        // still the last point.
        pair(12, c.nanLate ? nan : -0.45f);
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(threads);
            ThreadOverride override(threads);
            CObjTriMesh mesh;
            // Meshing keeps points that are already there and appends after them, so the box has
            // to cover both kinds.
            for (int k = 0; k < c.earlierPoints; ++k) {
                const float at[3] = {-3.0f + static_cast<float>(k), 40.0f, 0.5f * static_cast<float>(k)};
                mesh.m_vPoints.push_back(CORVAPt::At(at));
            }
            ASSERT_EQ(grid.MeshMarchingCubes(mesh), 0);
            ASSERT_GT(mesh.GetNumPoints(), 5000 + c.earlierPoints);
            // Confirms that the NaN really landed on the first new point, just behind the earlier
            // ones, and below on the last; without this the box check might never meet one.
            EXPECT_EQ(std::isnan(mesh.m_vPoints[static_cast<size_t>(c.earlierPoints)].y), c.nanFirst);
            EXPECT_EQ(std::isnan(mesh.m_vPoints.back().y), c.nanLate);
            EXPECT_TRUE(orvena::test::HasComputedBox(mesh));
        }
    }
}

TEST(CORVAMCGrid, MeshingAGridOfOneSideGivesNothing)
{
    CORVAMCGrid grid;
    SetBox(grid, 8);
    for (int32_t i = 2; i < 5; ++i) {
        bool added = false;
        CMCVoxel* v = grid.FindOrAddVoxel(i, 3, 3, added);
        // With one side throughout there is no sign change, and the missing neighbours do not
        // count as one. The mesher treats this as success with an empty mesh.
        v->ex = v->ey = v->ez = -1.0f;
    }
    CObjTriMesh mesh;
    EXPECT_EQ(grid.MeshMarchingCubes(mesh), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
}

TEST(CORVAMCGrid, TrianglesOnEdgesWithoutAVertexAreLeftOutAndCounted)
{
    // Two voxels on either side of one x edge and a lone inside voxel
    // diagonally off: the cube between them reads a second crossing on an
    // edge that has no vertex.
    orvena::test::MonitorCapture log;
    CORVAMCGrid grid;
    SetBox(grid, 8);
    // Gives the three axes the same value, whose sign sets the side.
    const auto put = [&](int32_t i, int32_t j, int32_t k, float v) {
        bool added = false;
        CMCVoxel* p = grid.FindOrAddVoxel(i, j, k, added);
        p->ex = p->ey = p->ez = v;
    };
    put(3, 3, 3, -0.5f);
    put(4, 3, 3, 0.5f);
    put(4, 4, 4, -1.0f);
    CObjTriMesh mesh;
    EXPECT_EQ(grid.MeshMarchingCubes(mesh), 0);
    // Only the x edge from (3, 3, 3) to (4, 3, 3) has voxels on different sides at both ends, so
    // it gives the single vertex.
    EXPECT_EQ(mesh.GetNumPoints(), 1);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(t.Corner(k) >= 0 && t.Corner(k) < mesh.GetNumPoints());
    EXPECT_TRUE(log.Contains("triangles on edges without a vertex left out")) << log.Text();
}

TEST(CORVAMCGrid, CubeCornerSignsFollowTheCycle)
{
    // Only ex is set, as the corner signs depend on nothing else in these voxels.
    CMCVoxel in, out;
    in.ex = -1.0f;
    out.ex = 1.0f;
    struct Case {
        std::array<int, 8> present;   // 0 none, 1 inside, 2 outside
        std::array<float, 8> values;
    };
    // A missing corner takes its side from another corner in the cycle. If no corner has a voxel
    // there is no side to take, and the cube counts as wholly outside, with +1 everywhere.
    const Case cases[] = {
        // Corner 3 first on the second lap: 0 takes 3's side.
        {{0, 0, 0, 1, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1, -1, -1}},
        // 4 and 5 follow 0; 1 has its own; 2, 6, 7, 3 follow 1.
        {{1, 2, 0, 0, 0, 0, 0, 0}, {-1, 1, 1, 1, -1, -1, 1, 1}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const CMCVoxel* corners[8];
        for (int k = 0; k < 8; ++k)
            corners[k] = c.present[k] == 0 ? nullptr : (c.present[k] == 1 ? &in : &out);
        float values[8];
        CORVAMCGrid::GetCubeCornerSigns(corners, values);
        EXPECT_EQ((std::array<float, 8>{values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                                        values[7]}),
                  c.values);
    }
}

TEST(CORVAMCGrid, CompletionsAddANeighbourLayerThatMeshesTheSame)
{
    auto sphere = SphereObject({0.1f, -0.2f, 0.3f}, 2.0f);
    // Serves twice: its mesh is the reference for both completions, and its voxels show what the
    // old ones must still hold.
    CORVAMCGrid base;
    base.ScanConvertObject(sphere.get(), 0.25f);
    CObjTriMesh reference;
    ASSERT_EQ(base.MeshMarchingCubes(reference), 0);
    const double volume = SignedVolume(reference);
    for (int byColumns = 0; byColumns < 2; ++byColumns) {
        SCOPED_TRACE(byColumns ? "by columns" : "27-neighbourhood");
        CORVAMCGrid grid;
        grid.ScanConvertObject(sphere.get(), 0.25f);
        const auto before = static_cast<int32_t>(grid.voxels.size());
        const std::vector<int32_t> index = grid.workList;
        const int32_t after = byColumns ? grid.CompleteVoxelsByColumns() : grid.CompleteVoxels();
        // The sorted index is left as it was.
        EXPECT_EQ(grid.workList, index);
        EXPECT_EQ(after, static_cast<int32_t>(grid.voxels.size()));
        EXPECT_GT(after, before);
        // Every old voxel keeps its values; every new one is a full cell on its side.
        for (int32_t p = 0; p < after; ++p) {
            const CMCVoxel& v = grid.voxels[static_cast<size_t>(p)];
            // New voxels are appended, so positions below the old count still hold the same voxels
            // as in the base grid.
            if (p < before) {
                EXPECT_EQ(std::memcmp(&v.ex, &base.voxels[static_cast<size_t>(p)].ex, 3 * sizeof(float)), 0);
                continue;
            }
            // An added node borders no crossing of its own, so it holds a full cell of 0.25 on all
            // axes, with the sign for its side.
            EXPECT_EQ(std::fabs(v.ex), 0.25f);
            EXPECT_EQ(v.ex, v.ey);
            EXPECT_EQ(v.ex, v.ez);
        }
        CObjTriMesh mesh;
        ASSERT_EQ(grid.MeshMarchingCubes(mesh), 0);
        ExpectClosedOutward(mesh, volume, 1e-4);
        // The added layer lies on the same side as the voxels it extends, so it must not create or
        // remove a crossing.
        EXPECT_EQ(mesh.GetNumTriangles(), reference.GetNumTriangles());
    }
}

TEST(CORVAMCGrid, CombineGridUnitesAtWholeCellOffsets)
{
    // A: radius 2 at the origin, nodes from -2.375; B: radius 0.75 at
    // (1.5, 0, 0), nodes from (0.375, -1.125, -1.125): (11, 5, 5) cells on.
    auto a = SphereObject({0.0f, 0.0f, 0.0f}, 2.0f);
    auto b = SphereObject({1.5f, 0.0f, 0.0f}, 0.75f);
    CORVAMCGrid ga, gb;
    ga.ScanConvertObject(a.get(), 0.25f);
    gb.ScanConvertObject(b.get(), 0.25f);
    const int32_t d[3] = {11, 5, 5};
    // The union works on whole nodes, so the two lattices must coincide: -2.375 + 11 * 0.25 =
    // 0.375 in x and -2.375 + 5 * 0.25 = -1.125 in y and z.
    for (int c = 0; c < 3; ++c)
        ASSERT_FLOAT_EQ(gb.origin[c], ga.origin[c] + 0.25f * static_cast<float>(d[c]));
    std::vector<int32_t> scratch;
    ASSERT_EQ(ga.CombineGrid(d[0], d[1], d[2], gb, scratch), 0);
    // The index must cover the voxels taken from the other grid too, so that the result can be
    // united again.
    ASSERT_EQ(ga.workList.size(), ga.voxels.size());
    CObjTriMesh mesh;
    ASSERT_EQ(ga.MeshMarchingCubes(mesh), 0);
    ExpectClosedOutward(mesh, SphereUnionVolume(2.0, 0.75, 1.5), 0.03);

    // The union with itself changes nothing.
    CORVAMCGrid g;
    g.ScanConvertObject(a.get(), 0.25f);
    const std::vector<CMCVoxel> before = g.voxels;
    // The same grid is passed as both operands, so the method must cope with reading and writing
    // one store.
    ASSERT_EQ(g.CombineGrid(0, 0, 0, g, scratch), 0);
    ASSERT_EQ(g.voxels.size(), before.size());
    EXPECT_EQ(std::memcmp(g.voxels.data(), before.data(), before.size() * sizeof(CMCVoxel)), 0);

    // Voxels shifted below the box are left out.
    CORVAMCGrid low;
    low.ScanConvertObject(a.get(), 0.25f);
    const size_t n = low.voxels.size();
    // The negated offsets push part of the smaller sphere to negative nodes. Those are dropped
    // without an error, and the grid keeps at least the voxels it had.
    ASSERT_EQ(low.CombineGrid(-11, -5, -5, gb, scratch), 0);
    for (const CMCVoxel& v : low.voxels)
        EXPECT_TRUE(v.x >= 0 && v.y >= 0 && v.z >= 0);
    EXPECT_GE(low.voxels.size(), n);
}

TEST(CORVAMCGrid, ASphereAndABoxUniteClosedOnAnyThreadCount)
{
    // The box from 0.5 to 1.75 pokes out of the radius 2 sphere at its far
    // corner; its nodes start at 0.125, 10 cells above the sphere's.
    auto a = SphereObject({0.0f, 0.0f, 0.0f}, 2.0f);
    CObjTriMesh box = orvena::test::MakeBox(0.5f, 0.5f, 0.5f, 1.75f, 1.75f, 1.75f);
    CORVAMCGrid ga, gb;
    ga.ScanConvertObject(a.get(), 0.25f);
    gb.ScanConvertObject(&box, 0.25f);
    for (int c = 0; c < 3; ++c)
        ASSERT_FLOAT_EQ(gb.origin[c], ga.origin[c] + 2.5f);
    std::vector<int32_t> scratch;
    ASSERT_EQ(ga.CombineGrid(10, 10, 10, gb, scratch), 0);
    // The box's part outside the sphere, by the midpoint rule.
    constexpr int N = 100;
    const double h = 1.25 / N;
    int outside = 0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            for (int k = 0; k < N; ++k) {
                const double x = 0.5 + (i + 0.5) * h, y = 0.5 + (j + 0.5) * h, z = 0.5 + (k + 0.5) * h;
                outside += x * x + y * y + z * z > 4.0 ? 1 : 0;
            }
    const double volume = 4.0 / 3.0 * Pi * 8.0 + outside * h * h * h;
    CObjTriMesh mesh;
    {
        ThreadOverride many(16);
        ASSERT_EQ(ga.MeshMarchingCubes(mesh), 0);
    }
    ExpectClosedOutward(mesh, volume, 0.02);
    CObjTriMesh one;
    {
        orvena::test::OneProcessor pinned;
        ASSERT_EQ(ga.MeshMarchingCubes(one), 0);
    }
    EXPECT_TRUE(SameMesh(mesh, one));
}

TEST(CORVAMCGrid, CombineGridNeedsSortedIndices)
{
    auto a = SphereObject({0.0f, 0.0f, 0.0f}, 1.0f);
    CORVAMCGrid ga, gb;
    ga.ScanConvertObject(a.get(), 0.25f);
    gb.ScanConvertObject(a.get(), 0.25f);
    std::vector<int32_t> scratch;
    // The missing index is tried on both sides: first on the other grid, then on the grid that
    // receives the union.
    gb.workList.clear();
    EXPECT_EQ(ga.CombineGrid(0, 0, 0, gb, scratch), -1);
    EXPECT_EQ(gb.CombineGrid(0, 0, 0, ga, scratch), -1);
    // An index left stale by a deletion is refused too.
    gb.ScanConvertObject(a.get(), 0.25f);
    // Held by value, because the deletion fills position 0 with another voxel and a reference
    // would change underneath.
    const CMCVoxel v = gb.voxels[0];
    ASSERT_EQ(gb.DeleteVoxel(v.x, v.y, v.z), 0);
    EXPECT_EQ(ga.CombineGrid(0, 0, 0, gb, scratch), -1);
    // An empty grid needs none.
    CORVAMCGrid empty;
    // Has a box but no voxels and no index; the union accepts it and changes nothing.
    empty.countX = ga.countX;
    empty.countY = ga.countY;
    empty.countZ = ga.countZ;
    const size_t n = ga.voxels.size();
    EXPECT_EQ(ga.CombineGrid(0, 0, 0, empty, scratch), 0);
    EXPECT_EQ(ga.voxels.size(), n);
}

// The union as one walk over both sorted lists, node by node: the plain
// statement of what CombineGrid computes, to hold its block-wise walk to.
void CombineByWalk(CORVAMCGrid& g, int32_t dx, int32_t dy, int32_t dz, const CORVAMCGrid& other)
{
    const auto key = [](int64_t i, int64_t j, int64_t k) { return std::make_tuple(i, j, k); };
    const auto side = [](float v) { return v > 0.0f ? 1.0f : -1.0f; };
    // A grid without voxels counts as having no index, whatever its list holds, so the walk cannot
    // read past an empty store.
    const std::vector<int32_t> mine = g.voxels.empty() ? std::vector<int32_t>() : g.workList;
    const std::vector<int32_t> theirs = other.voxels.empty() ? std::vector<int32_t>() : other.workList;
    std::vector<int32_t> order;
    // Both grids start as outside, since nothing has been entered before the first node. From then
    // on each value is the side at the last node visited and stands for the gap up to the next.
    float sThis = 1.0f, sOther = 1.0f;
    size_t a = 0, b = 0;
    while (a < mine.size() || b < theirs.size()) {
        // Fetched again in each round, because adding a voxel can move the store and leave older
        // pointers dangling.
        const CMCVoxel* v = a < mine.size() ? &g.voxels[static_cast<size_t>(mine[a])] : nullptr;
        const CMCVoxel* w = b < theirs.size() ? &other.voxels[static_cast<size_t>(theirs[b])] : nullptr;
        // On equal keys both flags are true and the two nodes are merged in one step; otherwise
        // the smaller key goes first. The other grid's nodes are shifted by the offset before
        // comparing.
        const bool takeV = v && (!w || key(v->x, v->y, v->z) <= key(w->x + dx, w->y + dy, w->z + dz));
        const bool takeW = w && (!v || key(w->x + dx, w->y + dy, w->z + dz) <= key(v->x, v->y, v->z));
        if (takeV) {
            sThis = side(v->ex);
            order.push_back(mine[a++]);
        }
        if (takeW) {
            sOther = side(w->ex);
            ++b;
        }
        if (takeV && takeW) {
            CMCVoxel& u = g.voxels[static_cast<size_t>(order.back())];
            // On a node that both have, the union takes the smaller signed distance per axis:
            // inside beats outside, and of two outside values the nearer crossing stays.
            u.ex = std::min(u.ex, w->ex);
            u.ey = std::min(u.ey, w->ey);
            u.ez = std::min(u.ez, w->ez);
        } else if (takeV && sOther < 0.0f) {
            // This node lies within the other shape, so its own crossings are no longer on the
            // surface. It stays in the store as a full cell inside.
            CMCVoxel& u = g.voxels[static_cast<size_t>(order.back())];
            u.ex = u.ey = u.ez = -g.cellSize;
        } else if (takeW && sThis > 0.0f) {
            // Reached for a node that only the other grid has, in a stretch where this one is
            // outside; where this one is inside, the node is left out as buried.
            const CMCVoxel copy = *w;
            bool isNew = false;
            // A node beyond the box gives null and is left out. Its side was noted before that and
            // still decides what happens to the following nodes of this grid.
            if (CMCVoxel* u = g.FindOrAddVoxel(copy.x + dx, copy.y + dy, copy.z + dz, isNew)) {
                u->ex = copy.ex;
                u->ey = copy.ey;
                u->ez = copy.ez;
                // The new voxel is last in the store but takes its sorted place in the order.
                order.push_back(static_cast<int32_t>(u - g.voxels.data()));
            }
        }
    }
    g.workList = order;
}

// A grid of n nodes per axis holding every node the predicate picks, with
// the side it gives, and its sorted index.
CORVAMCGrid PatternGrid(int32_t n, const std::function<int(int32_t, int32_t, int32_t)>& pick)
{
    CORVAMCGrid g;
    g.cellSize = 0.25f;
    SetBox(g, n);
    // The fill order, z outermost and x falling, differs on purpose from the (x, y, z) order of
    // the index, so a store position cannot stand in for a rank.
    for (int32_t k = 0; k < n; ++k)
        for (int32_t i = n - 1; i >= 0; --i)
            for (int32_t j = 0; j < n; ++j)
                if (const int s = pick(i, j, k)) {
                    bool added = false;
                    CMCVoxel* v = g.FindOrAddVoxel(i, j, k, added);
                    // All three values share the sign of s but differ in size, so swapped axes
                    // would show. The size of ez cycles through 0.05, 0.1 and 0.15.
                    v->ex = 0.1f * static_cast<float>(s);
                    v->ey = 0.25f * static_cast<float>(s);
                    v->ez = 0.05f * static_cast<float>(s * ((i + j + k) % 3 + 1));
                }
    std::vector<int32_t> order(g.voxels.size());
    for (size_t p = 0; p < order.size(); ++p)
        order[p] = static_cast<int32_t>(p);
    // Sorts positions, not voxels, so the store and its hash links stay untouched. No node occurs
    // twice, so the order is unique.
    std::sort(order.begin(), order.end(), [&](int32_t p, int32_t q) {
        const CMCVoxel &u = g.voxels[static_cast<size_t>(p)], &v = g.voxels[static_cast<size_t>(q)];
        return std::tie(u.x, u.y, u.z) < std::tie(v.x, v.y, v.z);
    });
    g.workList = order;
    return g;
}

TEST(CORVAMCGrid, CombineGridMatchesTheNodeByNodeWalk)
{
    const auto sphere = [](float cx, float cy, float cz, float r) {
        auto s = SphereObject({cx, cy, cz}, r);
        CORVAMCGrid g;
        g.ScanConvertObject(s.get(), 0.25f);
        return g;
    };
    // Signs that change along every column, so that runs of the grid turn
    // inside and nodes of the other are refused.
    const auto mixed = [](int32_t i, int32_t j, int32_t k) {
        // Along z the value grows by 5 modulo 11, so neighbours differ: from (0, 0, 0) upwards h
        // is 0, 5, 10, 4, which gives inside, outside, no voxel, outside.
        const int h = (i * 7 + j * 3 + k * 5) % 11;
        return h < 3 ? -1 : (h < 7 ? 1 : 0);
    };
    // This pattern fills the rows with j % 4 of 0 and 1, the next one those with 2 and 3. At
    // offset zero they share no node, and the walk has to switch grids within every x layer.
    const auto stripes = [](int32_t, int32_t j, int32_t k) { return j % 4 < 2 ? (k % 3 == 0 ? -1 : 1) : 0; };
    const auto others = [](int32_t, int32_t j, int32_t k) { return j % 4 >= 2 ? (k % 2 == 0 ? -1 : 1) : 0; };
    // Inside up to the last node in key order: the rest of the grid after it
    // turns inside.
    const auto endsInside = [](int32_t i, int32_t j, int32_t k) { return i + j + k > 20 ? -1 : (k % 5 == 0 ? 1 : 0); };
    const auto none = [](int32_t, int32_t, int32_t) { return 0; };
    // The grids come from functions, so a case can build its first operand twice.
    struct Case {
        const char* name;
        std::function<CORVAMCGrid()> mine, theirs;
        std::array<int32_t, 3> offset;
    };
    // The offsets are whole cells and need not match where the objects lie. For "nested" they do,
    // (-1.125 + 2.375) / 0.25 = 5; "overlapping" moves the smaller sphere off centre.
    const std::vector<Case> cases = {
        {"disjoint", [&] { return sphere(0, 0, 0, 1.0f); }, [&] { return sphere(5, 0, 0, 0.5f); }, {24, 2, 2}},
        {"disjoint before", [&] { return sphere(0, 0, 0, 1.0f); }, [&] { return sphere(0, 0, 0, 0.5f); }, {-9, 0, 0}},
        {"nested", [&] { return sphere(0, 0, 0, 2.0f); }, [&] { return sphere(0, 0, 0, 0.75f); }, {5, 5, 5}},
        {"containing", [&] { return sphere(0, 0, 0, 0.75f); }, [&] { return sphere(0, 0, 0, 2.0f); }, {-5, -5, -5}},
        {"overlapping", [&] { return sphere(0, 0, 0, 1.5f); }, [&] { return sphere(0, 0, 0, 1.0f); }, {6, 3, 1}},
        {"self", [&] { return sphere(0, 0, 0, 1.0f); }, [&] { return sphere(0, 0, 0, 1.0f); }, {0, 0, 0}},
        {"partly outside", [&] { return sphere(0, 0, 0, 1.0f); }, [&] { return sphere(0, 0, 0, 1.0f); }, {8, -4, 3}},
        {"interleaved", [&] { return PatternGrid(16, stripes); }, [&] { return PatternGrid(16, others); }, {0, 0, 0}},
        {"mixed signs", [&] { return PatternGrid(14, mixed); }, [&] { return PatternGrid(9, mixed); }, {2, 3, 1}},
        {"ends inside", [&] { return PatternGrid(14, mixed); }, [&] { return PatternGrid(12, endsInside); }, {1, 0, 0}},
        {"empty other", [&] { return sphere(0, 0, 0, 1.0f); }, [&] { return PatternGrid(8, none); }, {0, 0, 0}},
        {"empty this", [&] { return PatternGrid(20, none); }, [&] { return PatternGrid(9, mixed); }, {3, 4, 5}},
        {"both empty", [&] { return PatternGrid(8, none); }, [&] { return PatternGrid(8, none); }, {0, 0, 0}},
        // Long runs between the other grid's nodes; the spheres' boxes, over
        // 64 nodes across, share hash chains.
        {"large spheres", [&] { return sphere(0, 0, 0, 9.0f); }, [&] { return sphere(0, 0, 0, 8.0f); }, {8, 3, 2}},
        {"large interleaved",
         [&] { return PatternGrid(40, stripes); },
         [&] { return PatternGrid(40, others); },
         {0, 0, 0}},
        {"large mixed signs",
         [&] { return PatternGrid(36, mixed); },
         [&] { return PatternGrid(30, mixed); },
         {3, 2, 1}},
        {"large ends inside",
         [&] { return PatternGrid(36, mixed); },
         [&] { return PatternGrid(32, endsInside); },
         {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two separate builds of the same grid, since both routines change their operand in place.
        CORVAMCGrid fast = c.mine(), walked = c.mine();
        const CORVAMCGrid other = c.theirs();
        // The tested method gets its own copy, so the reference walk reads an operand that it
        // cannot have altered.
        CORVAMCGrid otherCopy = other;
        // Starts with leftover entries to show that the result does not depend on what the buffer
        // held before.
        std::vector<int32_t> scratch = {7, 7, 7};
        ASSERT_EQ(fast.CombineGrid(c.offset[0], c.offset[1], c.offset[2], otherCopy, scratch), 0);
        CombineByWalk(walked, c.offset[0], c.offset[1], c.offset[2], other);
        ASSERT_EQ(fast.voxels.size(), walked.voxels.size());
        // Equal bytes require the same store order and the same hash links, so new voxels must be
        // added in the same sequence as by the walk.
        EXPECT_EQ(std::memcmp(fast.voxels.data(), walked.voxels.data(), walked.voxels.size() * sizeof(CMCVoxel)), 0);
        EXPECT_EQ(fast.hashHeads, walked.hashHeads);
        EXPECT_EQ(fast.workList, walked.workList);
    }
}

}   // namespace
TEST(CORVAMCGrid, MarchingCubesOfALatticeOfThinRodsAreTheCubeByCubeMesh)
{
    // Every node of a 40^3 block has a voxel; the inside ones form rods along
    // the three axes (a node lies inside where at least `need` of its
    // coordinates are multiples of `period`). The surface's many handles
    // give far more triangles per crossing than a smooth surface does
    // (2.5 for period 2), in every block of crossings the threads take.
    struct Case {
        // With period 2 and need 2, node (2, 4, 5) has two even coordinates and is inside, while
        // (1, 4, 5) has one and is outside.
        int period, need;
    };
    for (const Case& c : {Case{2, 2}, Case{3, 2}, Case{4, 2}}) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << ", need " << c.need);
        constexpr int32_t n = 40;
        CORVAMCGrid grid;
        SetBox(grid, n);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                for (int32_t k = 0; k < n; ++k) {
                    bool added = false;
                    CMCVoxel* voxel = grid.FindOrAddVoxel(i, j, k, added);
                    // The loops reach each node once, so a voxel that already exists would mean a
                    // false match in the hash look-up.
                    ASSERT_TRUE(added);
                    const int on = (i % c.period == 0) + (j % c.period == 0) + (k % c.period == 0);
                    voxel->ex = voxel->ey = voxel->ez = on >= c.need ? -0.3f : 0.3f;
                }
        const CObjTriMesh expected = CubeByCubeMarchingCubes(grid);
        // A closed triangle mesh shaped like a sphere has 2V - 4 triangles for V points, and each
        // handle adds 4. More than two per point therefore confirms that the lattice really has
        // the many handles this test is about.
        ASSERT_GT(expected.GetNumTriangles(), 2 * expected.GetNumPoints());
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(threads);
            ThreadOverride override(threads);
            CObjTriMesh mesh;
            ASSERT_EQ(grid.MeshMarchingCubes(mesh), 0);
            EXPECT_TRUE(SameMesh(mesh, expected));
        }
    }
}
