/*
 * Runs CFeatureCore through its life cycle, its radius settings and its point grid, and checks
 * both return codes and public fields. Most tests follow one path: InitEdgeAnalysis, a load,
 * SetEdgeAnalysisRadius, BuildPointGrid, then QueryNeighbours, whose result stays in m_Neighbours
 * for Found to read. BruteForce works out the same answer by scanning the points, using the box,
 * cell size and squared radius held by the core, so it has to run after the grid is built. Because
 * results are compared as ordered lists, a change in the order of cells or entries fails the tests
 * just as a wrong point does.
 */
#include "fitting/CFeatureCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <tuple>
#include <vector>

#include "support/EdgeAnalysisClouds.h"

namespace {

using orvena::test::EdgeCloud;

// Passes the three coordinate arrays and their common length, and returns the core's own code,
// where 0 means the points were taken.
int Load(CFeatureCore& core, const EdgeCloud& cloud)
{
    return core.LoadEdgeAnalysisPoints(cloud.Count(), cloud.x.data(), cloud.y.data(), cloud.z.data());
}

// Keeps the order of the list, so an index reported by Found can be read as a position in the list
// the test wrote.
EdgeCloud FromPoints(const std::vector<std::array<double, 3>>& points)
{
    EdgeCloud cloud;
    for (const auto& p : points)
        cloud.Add(p[0], p[1], p[2]);
    return cloud;
}

// The indices of the points within r of q (inclusive), in the order the grid
// must give them: cells in x, y, z order, each cell's points ascending.
std::vector<int> BruteForce(const CFeatureCore& core, double x, double y, double z)
{
    // The tuple sorts by cell x, then y, then z, and the point index comes last, so points sharing
    // a cell end up ascending.
    std::vector<std::tuple<int, int, int, int>> keyed;
    // A point on the upper face divides out to n itself, one past the last cell, and is clamped
    // into cell n - 1. With an extent of 2.02 and cells of 0.505 the quotient is 4, which becomes
    // cell 3. Clamping happens on the double, before the conversion to int.
    auto cell = [&](double v, int k, int n) {
        const double c = std::floor((v - core.m_Box[k]) * core.m_dInvCellSize);
        return static_cast<int>(std::clamp(c, 0.0, n - 1.0));
    };
    for (int i = 0; i < core.m_nPoints; ++i) {
        const double* p = core.m_Points[static_cast<size_t>(i)].pos;
        const double d2 = (p[0] - x) * (p[0] - x) + (p[1] - y) * (p[1] - y) + (p[2] - z) * (p[2] - z);
        // Compares squares, so a point at exactly the radius counts. The core's m_dRadius2 is used
        // rather than the test's own radius, since building the grid in mode 2 can replace it.
        if (d2 <= core.m_dRadius2)
            keyed.emplace_back(cell(p[0], 0, core.m_nCellsX), cell(p[1], 1, core.m_nCellsY),
                               cell(p[2], 2, core.m_nCellsZ), i);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<int> out;
    for (const auto& k : keyed)
        out.push_back(std::get<3>(k));
    return out;
}

// Turns each entry's point pointer back into an index by subtracting the start of m_Points, so it
// must run before the points are reloaded or freed. It reads m_nNeighbours entries, as the list's
// capacity may be larger.
std::vector<int> Found(const CFeatureCore& core)
{
    std::vector<int> out;
    for (int i = 0; i < core.m_nNeighbours; ++i)
        out.push_back(static_cast<int>(core.m_Neighbours[static_cast<size_t>(i)].point - core.m_Points.data()));
    return out;
}

TEST(CFeatureCoreObject, NeverInitialisedObjectAnswersNotReadyWhateverItsStorageHeld)
{
    // The object is built over storage full of garbage: construction alone
    // must leave the marker clear.
    alignas(CFeatureCore) unsigned char storage[sizeof(CFeatureCore)];
    std::memset(storage, 0xA5, sizeof storage);
    // There are no parentheses after the type: with them, a class without its own constructor
    // would have its storage zeroed first, and the garbage would no longer test anything.
    auto* core = new (storage) CFeatureCore;
    EXPECT_FALSE(core->IsInitialised());
    const float x[2] = {0, 1}, y[2] = {0, 1}, z[2] = {0, 1};
    EXPECT_EQ(core->LoadEdgeAnalysisPoints(2, x, y, z), CFeatureCore::NotReady);
    EXPECT_EQ(core->GetPointCount(), 0);
    EXPECT_EQ(core->m_nFlags, 0u);
    EXPECT_EQ(core->m_pEdgeLines, nullptr);
    EXPECT_EQ(core->m_pBoundaryLines, nullptr);
    EXPECT_EQ(core->m_pProgress, nullptr);
    EXPECT_EQ(core->m_dRadius, 0.0);
    // Freeing an object that was not initialised must be harmless and must not set the marker.
    core->FreeEdgeAnalysis();
    EXPECT_FALSE(core->IsInitialised());
    EXPECT_EQ(core->BuildPointGrid(1), CFeatureCore::NotReady);
    EXPECT_EQ(core->QueryNeighbours(0, 0, 0), 0);
    // The object lives in a local array, so its destructor is called by hand; delete would try to
    // free stack memory.
    core->~CFeatureCore();
}

TEST(CFeatureCoreObject, InitialiseLoadFreeAndReload)
{
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    EXPECT_TRUE(core.IsInitialised());
    EXPECT_EQ(core.m_nNeighbourCapacity, 150);
    EXPECT_EQ(core.m_nGridMemoryLimit, 50);
    EXPECT_DOUBLE_EQ(core.m_dThresholdFraction, 0.84);

    // No points: -5, and the object stays initialised and empty.
    const float none = 0.0f;
    // The pointers are valid here, so it is the count of 0 that is refused. The call with a count
    // of 3 and null arrays below tests the opposite case.
    EXPECT_EQ(core.LoadEdgeAnalysisPoints(0, &none, &none, &none), CFeatureCore::NotReady);
    EXPECT_TRUE(core.IsInitialised());
    EXPECT_EQ(core.GetPointCount(), 0);
    EXPECT_EQ(core.m_nFlags, 0u);
    EXPECT_EQ(core.LoadEdgeAnalysisPoints(3, nullptr, nullptr, nullptr), CFeatureCore::NotReady);
    EXPECT_EQ(core.GetEdgeAnalysisSpacing(), 0.0);

    const EdgeCloud cloud = orvena::test::PlaneSurface({});
    // Sets flags of later analysis steps by hand. The load must replace them, leaving
    // FlagPointsLoaded alone, because results for the old points say nothing about the new ones.
    core.m_nFlags = CFeatureCore::FlagCurvatures | CFeatureCore::FlagEdgeLines;
    ASSERT_EQ(Load(core, cloud), 0);
    EXPECT_EQ(core.m_nFlags, CFeatureCore::FlagPointsLoaded);
    EXPECT_EQ(core.GetPointCount(), cloud.Count());
    const FeaturePoint& p = *core.GetPoint(7);
    EXPECT_EQ(p.pos[0], cloud.x[7]);
    // One sum covers the six normal and value fields, which a fresh load leaves at zero.
    EXPECT_EQ(p.normal[0] + p.normal[1] + p.normal[2] + p.value[0] + p.value[1] + p.value[2], 0.0);
    EXPECT_EQ(p.tag, 0);
    double rec[9];
    core.CopyPointRecord(7, rec);
    EXPECT_EQ(rec[1], cloud.y[7]);

    // The polyline lists outlive a release.
    ASSERT_EQ(CFeatureCore::AddPolyline(&core.m_pEdgeLines), 1);
    core.FreeEdgeAnalysis();
    EXPECT_EQ(core.GetPointCount(), 0);
    EXPECT_EQ(core.m_nFlags, 0u);
    EXPECT_EQ(core.m_nNeighbourCapacity, 0);
    EXPECT_EQ(CFeatureCore::GetPolylineCount(core.m_pEdgeLines), 1);
    // A second initialisation must not reset the list head either, or the polyline added above
    // would be lost.
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    EXPECT_EQ(CFeatureCore::GetPolylineCount(core.m_pEdgeLines), 1);
    EXPECT_EQ(Load(core, cloud), 0);
}

TEST(CFeatureCoreObject, RadiusSettersKeepWhatANegativeArgumentLeaves)
{
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    // Traces the two arguments separately: (2, 0) then (-1, 0.5) keeps radius 2 with square 4 and
    // takes inner 0.5; (3, -1) then gives square 9 and keeps inner 0.5. The square must follow the
    // radius, as queries compare against it.
    core.SetEdgeAnalysisRadius(2.0, 0.0);
    core.SetEdgeAnalysisRadius(-1.0, 0.5);
    EXPECT_EQ(core.GetEdgeAnalysisRadius(), 2.0);
    EXPECT_EQ(core.m_dRadius2, 4.0);
    EXPECT_EQ(core.m_dInnerRadius, 0.5);
    core.SetEdgeAnalysisRadius(3.0, -1.0);
    EXPECT_EQ(core.m_dRadius2, 9.0);
    EXPECT_EQ(core.m_dInnerRadius, 0.5);
    // The slot is checked after the last call, so the test requires that 1 is taken whatever the
    // calls before it did.
    for (const int slot : {2, 3, -1, 1})
        core.SetValueSlot(slot);
    EXPECT_EQ(core.m_nValueSlot, 1);
}

TEST(CFeatureCoreGrid, SpacingCountsAFlatCloudHalfAMillimetreHigh)
{
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    // 20 x 10 points at unit steps in the plane z = 3.
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j)
            points.push_back({double(i), double(j), 3.0});
    ASSERT_EQ(Load(core, FromPoints(points)), 0);
    const double s = core.GetEdgeAnalysisSpacing();
    // All points have z = 3, so the true height is 0; the box is raised to 0.5 to keep its volume
    // and side faces from vanishing.
    EXPECT_DOUBLE_EQ(core.m_Box[5] - core.m_Box[2], 0.5);
    // The spacing is the root of half the box's surface per point: 171 + 9.5 + 4.5 = 185, over 200
    // points gives 0.925, whose root is about 0.962.
    EXPECT_DOUBLE_EQ(s, std::sqrt((19.0 * 9.0 + 19.0 * 0.5 + 9.0 * 0.5) / 200.0));
    EXPECT_TRUE(core.m_Cells.empty());   // mode 0 builds the box only

    // A second load takes the new points' box, not the old one.
    std::vector<std::array<double, 3>> wide;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 10; ++j)
            wide.push_back({2.0 * i, double(j), 3.0});
    ASSERT_EQ(Load(core, FromPoints(wide)), 0);
    EXPECT_DOUBLE_EQ(core.GetEdgeAnalysisSpacing(), std::sqrt((78.0 * 9.0 + 78.0 * 0.5 + 9.0 * 0.5) / 400.0));
}

TEST(CFeatureCoreGrid, SmallRadiusFailsInModeOneAndFallsBackInModeTwo)
{
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    ASSERT_EQ(Load(core, orvena::test::PlaneSurface({})), 0);
    const double s = core.GetEdgeAnalysisSpacing();
    // 0.04 of the spacing lies under the limit of 0.05, so mode 1 refuses it. The failure must
    // leave the radius as set and no cells behind.
    core.SetEdgeAnalysisRadius(0.04 * s, 0.01);
    EXPECT_EQ(core.BuildPointGrid(1), CFeatureCore::RadiusTooSmall);
    EXPECT_TRUE(core.m_Cells.empty());
    EXPECT_EQ(core.GetEdgeAnalysisRadius(), 0.04 * s);
    // Mode 2 accepts the same radius by replacing it with three spacings, and it clears the inner
    // radius of 0.01 too.
    EXPECT_EQ(core.BuildPointGrid(2), 0);
    EXPECT_DOUBLE_EQ(core.GetEdgeAnalysisRadius(), 3.0 * s);
    EXPECT_DOUBLE_EQ(core.m_dRadius2, 9.0 * s * s);
    EXPECT_EQ(core.m_dInnerRadius, 0.0);
    // Cells are 1 percent wider than the radius, so the ball around a query point reaches no
    // further than the cells next to its own.
    EXPECT_DOUBLE_EQ(core.m_dCellSize, 1.01 * 3.0 * s);
    EXPECT_EQ(core.m_nCellCount, core.m_nCellsX * core.m_nCellsY * core.m_nCellsZ);
    EXPECT_EQ(static_cast<int>(core.m_Cells.size()), core.m_nCellCount);
}

struct QueryCase {
    const char* name;
    EdgeCloud cloud;
    double radius;
};

std::vector<QueryCase> QueryCases()
{
    using namespace orvena::test;
    SampledCube cube;
    cube.side = 6.0;
    cube.spacing = 0.3;
    cube.noise = 0.02;
    RoundedBox box;
    box.size[0] = 8.0;
    box.size[1] = 6.0;
    box.size[2] = 5.0;
    box.spacing = 0.3;
    box.noise = 0.01;
    SampledPlane plane;
    plane.lx = 8.0;
    plane.ly = 5.0;
    plane.spacing = 0.2;
    // Points on a lattice whose extent is an exact multiple of the cell size
    // (1.01 x 0.5 per cell, 4 cells): the upper face lies on a cell border.
    std::vector<std::array<double, 3>> lattice;
    // Nine points per axis, 729 in all. The last coordinate is 8 x 0.2525 = 2.02, which equals 4
    // cells of 0.505.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            for (int k = 0; k <= 8; ++k)
                lattice.push_back({i * 0.2525, j * 0.2525, k * 0.2525});
    // The two cube radii change how the same cloud is divided: about 13 cells along a side at
    // 0.45, but about 3.5 at 1.7, where a query touches much of the grid.
    return {
        {"noisy cube, small radius", SampledCubeSurface(cube), 0.45},
        {"noisy cube, large radius", SampledCubeSurface(cube), 1.7},
        {"rounded box", RoundedBoxSurface(box), 0.9},
        {"flat plane", PlaneSurface(plane), 0.5},
        {"flat plane, radius beyond the height", PlaneSurface(plane), 2.5},
        {"lattice on cell borders", FromPoints(lattice), 0.5},
    };
}

TEST(CFeatureCoreGrid, QueriesMatchBruteForceInEntryOrder)
{
    for (const QueryCase& c : QueryCases()) {
        SCOPED_TRACE(c.name);
        CFeatureCore core;
        ASSERT_EQ(core.InitEdgeAnalysis(), 0);
        ASSERT_EQ(Load(core, c.cloud), 0);
        core.SetEdgeAnalysisRadius(c.radius, 0.0);
        ASSERT_EQ(core.BuildPointGrid(1), 0);
        EXPECT_LE(core.m_nCellsX * core.m_nCellsY * core.m_nCellsZ, 6553600);
        std::vector<std::array<double, 3>> queries;
        // Brute force scans the whole cloud for each query, so every 37th point is sampled.
        for (int i = 0; i < c.cloud.Count(); i += 37)
            queries.push_back(c.cloud.Point(i));
        // The points on the upper faces of the box, and spots beside it.
        for (int i = 0; i < c.cloud.Count(); ++i) {
            const auto p = c.cloud.Point(i);
            if (p[0] == core.m_Box[3] || p[1] == core.m_Box[4] || p[2] == core.m_Box[5])
                queries.push_back(p);
        }
        // Three spots outside the box: the first two may still reach points, so they test clamping
        // to the border cells. The third is three radii beyond the x face and must find nothing.
        queries.push_back({core.m_Box[0] - 0.5 * c.radius, core.m_Box[1], core.m_Box[2]});
        queries.push_back({core.m_Box[3] + 0.3 * c.radius, core.m_Box[4] + 0.3 * c.radius, core.m_Box[5]});
        queries.push_back({core.m_Box[3] + 3.0 * c.radius, core.m_Box[4], core.m_Box[5]});
        for (const auto& q : queries) {
            const int n = core.QueryNeighbours(q[0], q[1], q[2]);
            const std::vector<int> expected = BruteForce(core, q[0], q[1], q[2]);
            // Sizes are compared first, so that a miscount stops the test with the coordinates of
            // the query.
            ASSERT_EQ(n, static_cast<int>(expected.size())) << q[0] << " " << q[1] << " " << q[2];
            ASSERT_EQ(Found(core), expected);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(core.m_Neighbours[static_cast<size_t>(i)].work, 0.0);
        }
        // Releasing the grid also gives up the neighbour list, and a query without a grid must
        // answer 0 rather than read freed cells.
        core.ReleasePointGrid();
        EXPECT_TRUE(core.m_Cells.empty());
        EXPECT_EQ(core.m_nNeighbourCapacity, 0);
        EXPECT_EQ(core.QueryNeighbours(queries[0][0], queries[0][1], queries[0][2]), 0);
    }
}

TEST(CFeatureCoreGrid, RadiusIsInclusiveAndTheListGrowsInStepsOfFifty)
{
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    // A 9 x 9 x 9 unit lattice: from its centre, 6 points lie at exactly 1.
    std::vector<std::array<double, 3>> lattice;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k)
                lattice.push_back({double(i), double(j), double(k)});
    ASSERT_EQ(Load(core, FromPoints(lattice)), 0);
    core.SetEdgeAnalysisRadius(1.0, 0.0);
    ASSERT_EQ(core.BuildPointGrid(1), 0);
    // The centre point itself counts, which makes 1 + 6 = 7. A strict comparison would give 1.
    EXPECT_EQ(core.QueryNeighbours(4, 4, 4), 7);

    // Radius 3.5: 179 lattice points; the list grows from 150 to 200.
    core.SetEdgeAnalysisRadius(3.5, 0.0);
    // The cell size depends on the radius, so the grid is built again after the change.
    ASSERT_EQ(core.BuildPointGrid(1), 0);
    const int n = core.QueryNeighbours(4, 4, 4);
    EXPECT_EQ(n, static_cast<int>(BruteForce(core, 4, 4, 4).size()));
    EXPECT_GT(n, 150);
    EXPECT_EQ(core.m_nNeighbourCapacity, 200);
    EXPECT_EQ(Found(core), BruteForce(core, 4, 4, 4));
}

TEST(CFeatureCoreGrid, CellCapEnlargesTheCells)
{
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    // 2000 points spread over a 1000 mm cube: a 2 mm radius would need about
    // 1.2e8 cells of 2.02 mm.
    std::vector<std::array<double, 3>> points = {{0, 0, 0}, {1000, 1000, 1000}, {0.3, 0.1, 0.2}};
    orvena::test::EdgeCloudNoise random(500.0, 17);
    while (points.size() < 2000)
        points.push_back({500.0 + random.Next(), 500.0 + random.Next(), 500.0 + random.Next()});
    ASSERT_EQ(Load(core, FromPoints(points)), 0);
    core.SetEdgeAnalysisRadius(2.0, 0.0);
    // Makes sure mode 1 will not refuse the radius: the spacing is about the root of 3,000,000 /
    // 2000, or 38.7, and 0.05 of that is 1.94, just under 2.
    ASSERT_GE(2.0, 0.05 * core.GetEdgeAnalysisSpacing());
    ASSERT_EQ(core.BuildPointGrid(1), 0);
    // Multiplied as double, so a product beyond the range of int would show up as too large
    // instead of wrapping.
    const double n = double(core.m_nCellsX) * core.m_nCellsY * core.m_nCellsZ;
    EXPECT_LE(n, 6553600.0);
    // The cells may grow no more than the cap demands. The cube root of 6553600 is about 187, so
    // they end up near 5.34 wide instead of 2.02.
    EXPECT_GT(n, 6553600.0 * 0.9);
    EXPECT_GT(core.m_dCellSize, 0.999 * 1000.0 / std::cbrt(6553600.0));
    EXPECT_EQ(core.m_nCellCount, static_cast<int>(n));
    EXPECT_EQ(core.QueryNeighbours(0.1, 0.0, 0.0), 2);
    EXPECT_EQ(Found(core), BruteForce(core, 0.1, 0.0, 0.0));
    EXPECT_EQ(core.QueryNeighbours(1000, 1000, 999.5), 1);
    for (size_t i = 0; i < points.size(); i += 97) {
        const auto& q = points[i];
        core.QueryNeighbours(q[0], q[1], q[2]);
        ASSERT_EQ(Found(core), BruteForce(core, q[0], q[1], q[2]));
    }
}

TEST(CFeatureCoreGrid, DropInnerNeighboursFillsGapsFromTheEnd)
{
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    // One cell: entries in point order with squared distances 0, 9, 0.25, 4.
    ASSERT_EQ(Load(core, FromPoints({{0, 0, 0}, {3, 0, 0}, {0.5, 0, 0}, {2, 0, 0}})), 0);
    // Gives cells of 3.535, wider than the extent of 3 along x, so the entries follow point order.
    core.SetEdgeAnalysisRadius(3.5, 0.0);
    ASSERT_EQ(core.BuildPointGrid(1), 0);
    ASSERT_EQ(core.QueryNeighbours(0, 0, 0), 4);
    EXPECT_EQ(Found(core), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(core.DropInnerNeighbours(), 4);   // inner radius 0 keeps the query point
    // The negative first argument keeps the outer radius at 3.5, so the list from the last query
    // can still be used without a new grid.
    core.SetEdgeAnalysisRadius(-1.0, 1.0);
    EXPECT_EQ(core.DropInnerNeighbours(), 2);
    // Point 0 goes first and the last entry, 3, takes its place, giving 3, 1, 2. Point 2, at
    // squared distance 0.25, is then the last and is cut off. The rest are no longer in cell
    // order.
    EXPECT_EQ(Found(core), (std::vector<int>{3, 1}));
}

}   // namespace
