#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "cam/CAMCompare.h"
#include "cam/CAMStocks.h"
#include "cam/CORVACAMObjGrid.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::CAMPrecision;
using orvena::test::kHigh;
using orvena::test::kLow;
using orvena::test::PathPoint;

::testing::AssertionResult ClosedManifold(const CObjTriMesh& mesh)
{
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    if (mesh.GetNumTriangles() > 0 && check.closed && check.edgeManifold && check.vertexManifold && check.oriented &&
        check.indicesInRange && check.noDegenerate)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mesh.GetNumTriangles() << " triangles: " << check.Describe();
}

double StockVolume(CORVACAMObjGrid& grid)
{
    CObjTriMesh mesh;
    EXPECT_EQ(grid.CreateStockMesh(mesh), 0);
    return orvena::test::SignedVolume(mesh);
}

TEST(CORVACAMObjGridSurface, UntouchedDiscIsClosedWithItsVolume)
{
    for (const CAMPrecision& p : {kLow, kHigh}) {
        SCOPED_TRACE(p.name);
        orvena::test::LogCapture log;
        CORVACAMObjGrid grid;
        grid.m_pMonitor = log.Monitor();
        ASSERT_EQ(orvena::test::MakeDiscStock(grid, p), 0);
        CObjTriMesh mesh;
        ASSERT_EQ(grid.CreateStockMesh(mesh), 0);
        EXPECT_TRUE(ClosedManifold(mesh));
        const double volume = std::numbers::pi * 15.0 * 15.0 * 12.0;
        EXPECT_NEAR(orvena::test::SignedVolume(mesh), volume, 0.01 * volume);
        EXPECT_FALSE(log.Contains("Voxel not found!!\n"));
        EXPECT_EQ(grid.GetTriangleCount(), mesh.GetNumTriangles());
    }
}

// The tool height that snaps exactly to the fine grid nearest to z.
float SnappedHeight(const CORVACAMObjGrid& grid, float z)
{
    const float t = grid.m_fResolution / 3.0f;
    return grid.m_fZMin + std::round((z - grid.m_fZMin) / t) * t;
}

// Removed volume of a ball of radius r swept along a line of length len at
// depth d < r below a flat top: the groove plus the two half caps.
double GrooveVolume(double r, double d, double len)
{
    const double area = r * r * std::acos((r - d) / r) - (r - d) * std::sqrt(2.0 * r * d - d * d);
    return len * area + std::numbers::pi * d * d * (3.0 * r - d) / 3.0;
}

TEST(CORVACAMObjGridSurface, BallGrooveRemovesTheAnalyticVolume)
{
    const float r = 1.0f;
    for (const CAMPrecision& p : {kLow, kHigh}) {
        SCOPED_TRACE(p.name);
        CORVACAMObjGrid grid;
        ASSERT_EQ(orvena::test::MakeDiscStock(grid, p), 0);
        const double before = StockVolume(grid);
        const float zc = SnappedHeight(grid, 12.5f);
        const double depth = 12.0 - (zc - r);
        ASSERT_LT(depth, r);
        const float x0 = -5.0f, x1 = 5.0f;
        orvena::test::Run3Axis(grid, {{x0, 0.0f, zc, 0}, {x1, 0.0f, zc, 1}}, r);
        CObjTriMesh mesh;
        ASSERT_EQ(grid.CreateStockMesh(mesh), 0);
        EXPECT_TRUE(ClosedManifold(mesh));
        // The end point is not sampled: the groove ends at the last sample.
        const int count = static_cast<int>((x1 - x0) / p.sampleDistance);
        const double len = (x1 - x0) * (count - 1) / count;
        const double expected = GrooveVolume(r, depth, len);
        EXPECT_NEAR(before - orvena::test::SignedVolume(mesh), expected, 0.02 * expected);

        // Exact intervals: the YZ needle (along X) at y = 0 one node below
        // the top is split where the first and the last sample's rays leave it.
        const float t = grid.m_fResolution / 3.0f;
        const CORVACAMCutter& c = grid.m_Cutter;
        const int64_t kc = (c.m_nX - 1) / 2;
        const int64_t hz = std::lround((zc - grid.m_fZMin) / t);
        const int jc = grid.m_nY / 2;
        const int kk = static_cast<int>(std::floor((12.0f - grid.m_fZMin) / grid.m_fResolution));
        const int64_t cz = 3 * kk - hz + kc;
        const int64_t cy = kc;   // y = 0 is the centre row
        ASSERT_GE(cz, 0);
        const size_t ray = static_cast<size_t>(cy + cz * c.m_nY);
        ASSERT_GE(c.m_vXEntry[ray], c.m_fEmpty);
        const auto snapX = [&](float x) { return grid.m_fXMin + std::round((x - grid.m_fXMin) / t) * t; };
        const float first = snapX(x0);
        const float last = snapX(x0 + (x1 - x0) * static_cast<float>(count - 1) / static_cast<float>(count));
        std::vector<CORVACAMSegment> segs = grid.m_vYZ[static_cast<size_t>(jc + kk * grid.m_nY)].segments;
        ASSERT_EQ(segs.size(), 2u);
        std::sort(segs.begin(), segs.end(), [](const auto& a, const auto& b) { return a.lo < b.lo; });
        EXPECT_FLOAT_EQ(segs[0].hi, first + c.m_vXEntry[ray]);
        EXPECT_FLOAT_EQ(segs[1].lo, last + c.m_vXExit[ray]);
        EXPECT_EQ(segs[0].marks, CORVACAMSegment::UpperCut);
        // The XY needle under the groove's middle: its floor one ball radius
        // below the centre, to within the sampling's sideways snap.
        const int ic = grid.m_nX / 2;
        const auto& xy = grid.m_vXY[static_cast<size_t>(ic + jc * grid.m_nX)].segments;
        ASSERT_EQ(xy.size(), 1u);
        EXPECT_GE(xy[0].hi, zc - r);
        EXPECT_LE(xy[0].hi, zc - r + 0.001f);
    }
}

struct Job {
    const char* name;
    bool fourAxis;
    bool turnBetween;   // a second pass on the other side
};

const Job kJobs[] = {{"straight cut", false, false},
                     {"zig-zag pocket", false, false},
                     {"two sides", false, true},
                     {"4-axis round a cylinder", true, false}};

class MilledStock : public ::testing::TestWithParam<std::tuple<CAMPrecision, Job>> {};

TEST_P(MilledStock, StaysClosedAndTwoManifoldAndRemovesTheCut)
{
    const float r = 1.0f;
    const CAMPrecision& p = std::get<0>(GetParam());
    const Job& job = std::get<1>(GetParam());
    {
        orvena::test::LogCapture log;
        CORVACAMObjGrid grid;
        grid.m_pMonitor = log.Monitor();
        double expected = -1.0;
        double tolerance = 0.0;
        if (job.fourAxis) {
            ASSERT_EQ(orvena::test::MakeCylinderStock(grid, p), 0);
        } else if (job.turnBetween) {
            ASSERT_EQ(grid.InitGrid(-15.0f, 15.0f, -15.0f, 15.0f, -6.0f, 6.0f, p.resolution, p.sampleDistance,
                                    CORVACAMObjGrid::StockDisc, 30.0f, 0.0f, orvena::test::kCutterLength),
                      0);
        } else
            ASSERT_EQ(orvena::test::MakeDiscStock(grid, p), 0);
        CObjTriMesh mesh;
        ASSERT_EQ(grid.CreateStockMesh(mesh), 0);
        EXPECT_TRUE(ClosedManifold(mesh)) << "before";
        const double before = orvena::test::SignedVolume(mesh);
        if (job.fourAxis) {
            const float zc = SnappedHeight(grid, 6.5f);
            orvena::test::Run4Axis(grid, orvena::test::TurnAround(0.0f, 6.0f - (zc - r), r, 1.0f), r);
            // The ball turned about X: per x its section's nearest point to
            // the axis sweeps a ring.
            const double c = zc, R = 6.0;
            expected = 0.0;
            const int steps = 20000;
            for (int n = 0; n < steps; ++n) {
                const double x = -r + (n + 0.5) * 2.0 * r / steps;
                const double nearest = c - std::sqrt(r * r - x * x);
                if (nearest < R)
                    expected += std::numbers::pi * (R * R - nearest * nearest) * 2.0 * r / steps;
            }
            // Round the ring the snapped centres scatter by up to a sixth of
            // the resolution, and the union of the balls follows the deepest
            // of them: allow a quarter of that over the groove's floor.
            const double d = R - (c - r);
            const double floorArea = 2.0 * std::numbers::pi * R * 2.0 * std::sqrt(2.0 * r * d - d * d);
            tolerance = floorArea * grid.m_fResolution / 12.0;
        } else if (job.turnBetween) {
            const float zc = SnappedHeight(grid, 6.5f);
            orvena::test::Run3Axis(grid, {{-5.0f, 2.0f, zc, 0}, {5.0f, 2.0f, zc, 1}}, r);
            grid.TurnStock();
            orvena::test::Run3Axis(grid, {{-5.0f, 2.0f, zc, 0}, {5.0f, 2.0f, zc, 1}}, r);
            const int count = static_cast<int>(10.0f / p.sampleDistance);
            expected = 2.0 * GrooveVolume(r, 6.0 - (zc - r), 10.0 * (count - 1) / count);
        } else if (std::string(job.name) == "straight cut") {
            orvena::test::Run3Axis(grid, orvena::test::StraightCut(-20.0f, 3.0f, 4.0f, 1.7f, r), r);
        } else {
            orvena::test::Run3Axis(grid, orvena::test::ZigZagPocket(-5.0f, 5.0f, -3.0f, 3.0f, 0.8f, 0.6f, r), r);
        }
        ASSERT_EQ(grid.CreateStockMesh(mesh), 0);
        EXPECT_TRUE(ClosedManifold(mesh)) << "after";
        const double removed = before - orvena::test::SignedVolume(mesh);
        EXPECT_GT(removed, 0.5);
        if (expected > 0.0) {
            EXPECT_NEAR(removed, expected, 0.02 * expected + tolerance);
        }
        EXPECT_FALSE(log.Contains("Voxel not found!!\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(CAMJobs, MilledStock,
                         ::testing::Combine(::testing::Values(kLow, kHigh), ::testing::ValuesIn(kJobs)),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                std::get<1>(info.param).name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

using orvena::test::FarthestMiss;
using orvena::test::SlabVertices;

TEST(CORVACAMObjGridSurface, LocalUpdatesMatchAFullRebuild)
{
    const float r = 0.8f;
    CORVACAMObjGrid grid;
    ASSERT_EQ(orvena::test::MakeDiscStock(grid, kLow), 0);
    grid.UpdateSurface();
    const int untouched = grid.GetTriangleCount();
    // A wavy finishing line, points 0.1 apart, dipping in and out of the top.
    std::vector<PathPoint> path;
    for (int n = 0; n <= 400; ++n) {
        const float s = static_cast<float>(n) * 0.1f;
        path.push_back({-16.0f + s * 0.8f, 6.0f * std::sin(s * 0.25f), 12.0f + r - 0.9f + 0.6f * std::sin(s * 0.7f),
                        n == 0 ? 0 : 1});
    }
    float fs = 0.0f, fl = 0.0f, fu = 0.0f;
    for (size_t n = 0; n < path.size(); ++n) {
        const float pos[3] = {path[n].x, path[n].y, path[n].z};
        grid.MoveTo3Axis(pos, r, path[n].cut, 1.0f, fs, fl, fu);
        if (n % 10 == 9)
            grid.UpdateSurface();
    }
    grid.UpdateSurface();
    EXPECT_TRUE(grid.m_vChangedCorners.empty());
    const std::vector<std::array<float, 3>> local = SlabVertices(grid);
    const int localCount = grid.GetTriangleCount();
    EXPECT_NE(localCount, untouched);
    CObjTriMesh mesh;
    ASSERT_EQ(grid.CreateStockMesh(mesh), 0);
    EXPECT_TRUE(ClosedManifold(mesh));
    const std::vector<std::array<float, 3>> full = SlabVertices(grid);
    const float tenth = 0.1f * grid.m_fResolution;
    EXPECT_LE(FarthestMiss(local, full, tenth), tenth);
    EXPECT_LE(FarthestMiss(full, local, tenth), tenth);
    EXPECT_EQ(localCount, grid.GetTriangleCount());
}

TEST(CORVACAMObjGridSurface, EdgeValueRulesOnABoxStock)
{
    // Box [-1, 1]³ at resolution 0.25: the needle ends lie exactly on nodes
    // and are clamped 0.01 cells above them.
    CORVACAMObjGrid grid;
    ASSERT_EQ(grid.InitGrid(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 0.25f, 0.06f, CORVACAMObjGrid::StockBox, 0.0f, 0.0f,
                            1.0f),
              0);
    grid.UpdateSurface();
    const CORVAMCGrid& voxels = grid.m_VoxelGrid;
    const float cell = 0.25f, tol = 0.01f * cell;
    EXPECT_FLOAT_EQ(voxels.tolerance, tol);
    EXPECT_FLOAT_EQ(voxels.origin[2], grid.m_fZMin - cell);
    EXPECT_EQ(voxels.countZ, grid.m_nZ + 3);
    // A middle XY needle: needle node k is voxel k + 1. Its upper end on the
    // top node leaves that node inside by the tolerance; its lower end on the
    // bottom node leaves that node outside by it.
    const int i = grid.m_nX / 2 + 1, j = grid.m_nY / 2 - 1;
    const CMCVoxel* top = voxels.FindVoxel(i + 1, j + 1, grid.m_nZ);
    const CMCVoxel* above = voxels.FindVoxel(i + 1, j + 1, grid.m_nZ + 1);
    const CMCVoxel* bottom = voxels.FindVoxel(i + 1, j + 1, 1);
    const CMCVoxel* inside = voxels.FindVoxel(i + 1, j + 1, 2);
    ASSERT_TRUE(top && above && bottom && inside);
    EXPECT_FLOAT_EQ(top->ez, -tol);
    EXPECT_FLOAT_EQ(above->ez, cell - tol);
    EXPECT_FLOAT_EQ(bottom->ez, tol);
    EXPECT_FLOAT_EQ(inside->ez, -(cell - tol));
    // The other two axes carry the side.
    EXPECT_FLOAT_EQ(above->ex, cell);
    EXPECT_FLOAT_EQ(inside->ex, -cell);

    // A segment whose two ends lie in one cell adds no voxel values.
    for (auto* family : {&grid.m_vXY, &grid.m_vYZ, &grid.m_vZX})
        for (CORVACAMNeedle& needle : *family)
            needle.segments.clear();
    grid.m_vXY[4].segments.push_back({0.3f, 0.45f, 0});
    grid.m_VoxelGrid.voxels.clear();
    grid.m_VoxelGrid.hashHeads.assign(grid.m_VoxelGrid.hashHeads.size(), -1);
    std::vector<int32_t> crossing[3];
    grid.SetEdgeValues(0, grid.m_nX, 0, grid.m_nY, 0, grid.m_nZ, crossing);
    EXPECT_TRUE(grid.m_VoxelGrid.voxels.empty());
    // One spanning a node gives two voxels per end and one crossing per end.
    grid.m_vXY[4].segments[0] = {0.3f, 0.6f, 0};
    grid.SetEdgeValues(0, grid.m_nX, 0, grid.m_nY, 0, grid.m_nZ, crossing);
    EXPECT_EQ(grid.m_VoxelGrid.voxels.size(), 3u);   // nodes below, between and above
    EXPECT_EQ(crossing[2].size(), 2u);
    EXPECT_TRUE(crossing[0].empty());
}

TEST(CORVACAMObjGridSurface, HeightColourRunsFromRedToGreen)
{
    CORVACAMObjGrid grid;
    grid.m_fZMin = 0.0f;
    grid.m_fZMax = 12.0f;
    struct Case {
        float z, rgb[3];
    };
    const Case cases[] = {{0.0f, {1, 0, 0}},    {3.0f, {1, 0.5f, 0}}, {6.0f, {1, 1, 0}},
                          {9.0f, {0.5f, 1, 0}}, {12.0f, {0, 1, 0}},   {-5.0f, {1, 0, 0}}};
    for (const Case& c : cases) {
        float rgb[3];
        grid.GetHeightColour(c.z, rgb);
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(rgb[a], c.rgb[a]) << c.z << " " << a;
    }
    // A flat grid box is yellow all over.
    grid.m_fZMax = 0.0f;
    float rgb[3];
    grid.GetHeightColour(0.0f, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(rgb[1], 1.0f);
    EXPECT_FLOAT_EQ(rgb[2], 0.0f);
}

}   // namespace
