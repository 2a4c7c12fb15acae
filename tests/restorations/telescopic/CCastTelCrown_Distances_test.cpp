// The per-vertex field filters of the telescopic crown: the neighbourhood
// table, the zero rule of the distance smoothing, the passes of the fill, the
// offset smoothing's two speeds, the 0.02 gap of the normal distances and
// their kernels; on flat grids where every neighbourhood can be counted by
// hand and on spheres for the thread-count check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/CTelNeighbourTable.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::LogCapture;

// Every vertex within radius of vertex i (itself included), ascending.
std::vector<int> BruteNeighbours(const CObjTriMesh& mesh, int i, float radius)
{
    std::vector<int> out;
    const CORVAPt& p = mesh.m_vPoints[i];
    for (int j = 0; j < mesh.GetNumPoints(); ++j) {
        const CORVAPt& q = mesh.m_vPoints[j];
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        if (dx * dx + dy * dy + dz * dz <= radius * radius)
            out.push_back(j);
    }
    return out;
}

// One mean pass over the brute neighbourhoods, as a reference.
std::vector<double> BruteMeans(const CObjTriMesh& mesh, const std::vector<float>& values, float radius)
{
    std::vector<double> means;
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        double sum = 0.0;
        const std::vector<int> near = BruteNeighbours(mesh, i, radius);
        for (int j : near)
            sum += values[j];
        means.push_back(sum / static_cast<double>(near.size()));
    }
    return means;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Index of vertex (i, j) of MakeGrid(nx, ny).
int GridIndex(int nx, int i, int j) { return j * (nx + 1) + i; }

class TelDistancesTest : public ::testing::Test {
protected:
    void SetUp() override { crown.m_pMonitor = log.Monitor(); }
    void TearDown() override { orvena::objects::SetMeshLoopThreadOverride(0); }

    LogCapture log;
    CCastTelCrown crown;
};

// The table lists exactly the points within the radius, each with itself, in
// n + 1 starts; the same for every thread count. The radii reach from below
// the vertex spacing (about 0.25; grid cells about 0.75) to several cells.
TEST_F(TelDistancesTest, NeighbourTableListsEveryPointWithinTheRadius)
{
    const CObjTriMesh mesh = orvena::test::MakeNoisySphere(40, 60, 3.0f, 0.05f);
    for (float radius : {0.1f, 0.6f, 1.1f, 2.3f}) {
        std::vector<std::vector<int>> tables[2];
        for (int run = 0; run < 2; ++run) {
            orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
            CObjPtCloud cloud;
            for (const CORVAPt& p : mesh.m_vPoints)
                cloud.AddPoint(p);
            CTelNeighbourTable table;
            const int64_t length = table.Build(cloud, radius);
            ASSERT_EQ(table.GetNumPoints(), mesh.GetNumPoints());
            ASSERT_EQ(table.m_vStart.front(), 0);
            ASSERT_EQ(table.m_vStart.back(), length);
            ASSERT_EQ(static_cast<int64_t>(table.m_vList.size()), length);
            for (int i = 0; i < table.GetNumPoints(); ++i)
                tables[run].emplace_back(table.First(i), table.Last(i));
        }
        EXPECT_EQ(tables[0], tables[1]) << radius;
        for (int i = 0; i < mesh.GetNumPoints(); ++i) {
            std::vector<int> listed = tables[0][i];
            std::sort(listed.begin(), listed.end());
            ASSERT_EQ(listed, BruteNeighbours(mesh, i, radius)) << "radius " << radius << ", point " << i;
        }
    }
}

// The wanted points get the lists of the full table, in its order, on 1 and
// 16 threads; the others list nothing; a wanted list of the wrong length is
// refused with every neighbourhood empty.
TEST_F(TelDistancesTest, NeighbourTableForWantedPointsListsOnlyThose)
{
    const CObjTriMesh mesh = orvena::test::MakeNoisySphere(30, 40, 3.0f, 0.05f);
    const int n = mesh.GetNumPoints();
    auto cloudOf = [&] {
        CObjPtCloud cloud;
        for (const CORVAPt& p : mesh.m_vPoints)
            cloud.AddPoint(p);
        return cloud;
    };
    CObjPtCloud fullCloud = cloudOf();
    CTelNeighbourTable full;
    ASSERT_GT(full.Build(fullCloud, 0.8f), 0);
    std::vector<uint8_t> wanted(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; i += 7)
        wanted[i] = 1;
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CObjPtCloud cloud = cloudOf();
        CTelNeighbourTable part;
        const int64_t length = part.BuildFor(cloud, 0.8f, wanted);
        ASSERT_EQ(part.GetNumPoints(), n);
        ASSERT_EQ(part.m_vStart.back(), length);
        for (int i = 0; i < n; ++i) {
            const std::vector<int> got(part.First(i), part.Last(i));
            const std::vector<int> expected = wanted[i] ? std::vector<int>(full.First(i), full.Last(i))
                                                        : std::vector<int>();
            ASSERT_EQ(got, expected) << "threads " << threads << ", point " << i;
        }
    }
    CObjPtCloud cloud = cloudOf();
    CTelNeighbourTable refused;
    wanted.pop_back();
    EXPECT_EQ(refused.BuildFor(cloud, 0.8f, wanted), -1);
    EXPECT_EQ(refused.GetNumPoints(), n);
    EXPECT_EQ(refused.m_vStart.back(), 0);
    EXPECT_TRUE(refused.m_vList.empty());
}

TEST_F(TelDistancesTest, NeighbourTableOfAnEmptyCloudHasOneStart)
{
    CObjPtCloud cloud;
    CTelNeighbourTable table;
    EXPECT_EQ(table.Build(cloud, 1.0f), 0);
    EXPECT_EQ(table.m_vStart, std::vector<int>{0});
    EXPECT_TRUE(table.m_vList.empty());
}

// Values within 0.001 of zero end as exactly +0 after any positive number of
// passes, whatever their neighbours hold; the others take the Jacobi mean.
TEST_F(TelDistancesTest, SmoothDistancesPinsNearZeroValues)
{
    struct Row {
        float centre;
        int passes;
        bool pinned;
    };
    const Row rows[] = {
        {0.0005f, 1, true}, {-0.0009f, 3, true}, {-0.0f, 10, true},
        {0.0f, 2, true},    {0.0011f, 1, false}, {-0.002f, 3, false},
    };
    CObjTriMesh mesh = orvena::test::MakeGrid(8, 8);
    const int centre = GridIndex(8, 4, 4);
    for (const Row& row : rows) {
        std::vector<float> field(mesh.GetNumPoints(), -1.0f);
        field[centre] = row.centre;
        ASSERT_EQ(crown.SmoothDistances(field, mesh, row.passes, 1.5f), 0);
        if (row.pinned) {
            EXPECT_EQ(field[centre], 0.0f) << row.centre;
            EXPECT_FALSE(std::signbit(field[centre])) << row.centre;
        } else {
            EXPECT_LT(field[centre], -0.1f) << row.centre;
        }
    }
}

TEST_F(TelDistancesTest, SmoothDistancesPassIsTheMeanOfThePreviousValues)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(6, 5);
    std::vector<float> field(mesh.GetNumPoints());
    for (int i = 0; i < mesh.GetNumPoints(); ++i)
        field[i] = -0.1f * static_cast<float>((i * 7) % 11) - 0.01f;
    field[GridIndex(6, 3, 2)] = 0.0f;
    const std::vector<double> means = BruteMeans(mesh, field, 1.0f);
    std::vector<float> smoothed = field;
    ASSERT_EQ(crown.SmoothDistances(smoothed, mesh, 1, 1.0f), 0);
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        const double expected = std::fabs(field[i]) < 0.001f ? 0.0 : means[i];
        EXPECT_NEAR(smoothed[i], expected, 1e-6) << i;
    }
    EXPECT_TRUE(log.Contains("Smoothing distances: "));
}

TEST_F(TelDistancesTest, SmoothDistancesWithoutPassesKeepsTheField)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);
    std::vector<float> field(mesh.GetNumPoints());
    for (int i = 0; i < mesh.GetNumPoints(); ++i)
        field[i] = 0.0003f * static_cast<float>(i) - 0.004f;
    for (int passes : {0, -3}) {
        std::vector<float> copy = field;
        EXPECT_EQ(crown.SmoothDistances(copy, mesh, passes, 2.0f), 0);
        EXPECT_TRUE(SameBits(copy, field)) << passes;
    }
}

// A field whose length is not the vertex count is refused, not read past.
TEST_F(TelDistancesTest, FiltersRefuseAFieldOfTheWrongLength)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(3, 3);
    std::vector<float> field(5, -1.0f);
    EXPECT_EQ(crown.SmoothDistances(field, mesh, 2, 1.0f), -1);
    EXPECT_EQ(crown.SmoothOffsets(field, mesh, 2, 1.0f, -1.0f), -1);
    EXPECT_EQ(crown.BlurDistances(field, mesh, 2, 1.0f), -1);
    EXPECT_EQ(field, std::vector<float>(5, -1.0f));
    EXPECT_FALSE(log.Contains("distances: ")) << log.Text();
}

TEST_F(TelDistancesTest, AnEmptyMeshLeavesAnEmptyField)
{
    CObjTriMesh mesh, target = orvena::test::MakeGrid(2, 2);
    std::vector<float> field;
    EXPECT_EQ(crown.SmoothDistances(field, mesh, 3, 1.0f), 0);
    EXPECT_EQ(crown.SmoothOffsets(field, mesh, 3, 1.0f, -1.0f), 0);
    EXPECT_EQ(crown.BlurDistances(field, mesh, 3, 1.0f), 0);
    EXPECT_EQ(crown.ComputeNormalDistances(mesh, target, field), 0);
    EXPECT_TRUE(field.empty());
}

// The fill on a strip of 10 x 2 vertices (unit squares, radius 1): known
// values in column 0 reach one column further per pass.
TEST_F(TelDistancesTest, BlurDistancesFillsFromTheKnownBorderInwards)
{
    struct Row {
        const char* name;
        int knownColumns;   // columns 0 .. knownColumns - 1 start known
        int maxPasses;
        int unset;      // returned
        int lastPass;   // of the last "Iter" line; -1: none
    };
    const Row rows[] = {
        {"all known", 10, 50, 0, 0},
        {"one column, enough passes", 1, 50, 0, 8},
        {"one column, three passes", 1, 3, 12, 2},
        {"nothing known", 0, 4, 20, 3},
        {"no passes", 1, 0, 18, -1},
    };
    CObjTriMesh mesh = orvena::test::MakeGrid(9, 1);
    for (const Row& row : rows) {
        log.Clear();
        std::vector<float> field(mesh.GetNumPoints(), 0.1f);
        for (int i = 0; i < row.knownColumns; ++i) {
            field[GridIndex(9, i, 0)] = -1.0f;
            field[GridIndex(9, i, 1)] = -2.0f;
        }
        EXPECT_EQ(crown.BlurDistances(field, mesh, row.maxPasses, 1.0f), row.unset) << row.name;
        const std::string last = "Iter: " + std::to_string(row.lastPass) + ", NoSets: " + std::to_string(row.unset);
        if (row.lastPass >= 0) {
            EXPECT_TRUE(log.Contains(last + "\n")) << row.name << "\n" << log.Text();
            EXPECT_FALSE(log.Contains("Iter: " + std::to_string(row.lastPass + 1) + ",")) << row.name;
            EXPECT_TRUE(log.Contains("Blurring distances: ")) << row.name;
        } else {
            EXPECT_FALSE(log.Contains("Iter: ")) << row.name;
        }
        // Each row copies its known neighbour: the lower row -1, the upper
        // -2 (the corner neighbours lie beyond radius 1).
        const int reached = row.knownColumns == 0 ? 0 : std::min(10, row.knownColumns + row.maxPasses);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(field[GridIndex(9, i, 0)], i < reached ? -1.0f : 0.1f) << row.name << " column " << i;
            EXPECT_EQ(field[GridIndex(9, i, 1)], i < reached ? -2.0f : 0.1f) << row.name << " column " << i;
        }
    }
}

TEST_F(TelDistancesTest, BlurDistancesTakesTheMeanOfTheKnownNeighboursOnly)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 1);   // 3 x 2 vertices
    std::vector<float> field(mesh.GetNumPoints(), 0.5f);
    field[GridIndex(2, 0, 0)] = -1.0f;
    field[GridIndex(2, 2, 0)] = -3.0f;
    field[GridIndex(2, 1, 1)] = -0.0f;   // a measured zero: unset, but counted in the mean
    EXPECT_EQ(crown.BlurDistances(field, mesh, 1, 1.0f), 1);
    // (1, 0) sees (0, 0), (2, 0) and (1, 1) known within radius 1.
    EXPECT_FLOAT_EQ(field[GridIndex(2, 1, 0)], -4.0f / 3.0f);
    // (1, 1) sees only itself as known: its mean is 0, it stays unset.
    EXPECT_EQ(field[GridIndex(2, 1, 1)], 0.0f);
    EXPECT_TRUE(std::signbit(field[GridIndex(2, 1, 1)]));
    // (0, 1) and (2, 1) see (0, 0) or (2, 0), and the zero of (1, 1).
    EXPECT_FLOAT_EQ(field[GridIndex(2, 0, 1)], -0.5f);
    EXPECT_FLOAT_EQ(field[GridIndex(2, 2, 1)], -1.5f);
}

// Height -1: values rise to the neighbourhood mean at once and sink by a
// fifth of the gap per pass.
TEST_F(TelDistancesTest, SmoothOffsetsRisesAtOnceAndSinksByAFifth)
{
    struct Row {
        float centre, others;
    };
    const Row rows[] = {{-1.0f, 0.0f}, {0.0f, -1.0f}, {-0.3f, -0.2f}, {-0.2f, -0.3f}};
    CObjTriMesh mesh = orvena::test::MakeGrid(6, 6);
    const int centre = GridIndex(6, 3, 3);
    for (const Row& row : rows) {
        std::vector<float> field(mesh.GetNumPoints(), row.others);
        field[centre] = row.centre;
        const double mean = BruteMeans(mesh, field, 1.0f)[centre];
        ASSERT_EQ(crown.SmoothOffsets(field, mesh, 1, 1.0f, -1.0f), 0);
        const double expected = row.centre > mean ? row.centre - (row.centre - mean) / 5.0 : mean;
        EXPECT_NEAR(field[centre], expected, 1e-6) << row.centre << " among " << row.others;
    }
}

TEST_F(TelDistancesTest, SmoothOffsetsProfileModeHoldsLowValuesAtZero)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(6, 6);
    std::vector<float> field(mesh.GetNumPoints(), 1.0f);
    field[GridIndex(6, 3, 3)] = 0.05f;   // below 0.1 x height
    ASSERT_EQ(crown.SmoothOffsets(field, mesh, 3, 1.0f, 1.0f), 0);
    EXPECT_EQ(field[GridIndex(6, 3, 3)], 0.0f);
    // A corner far from it sees only ones: C = 1 gives the height.
    EXPECT_FLOAT_EQ(field[GridIndex(6, 0, 0)], 1.0f);
    for (float v : field)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(TelDistanceKernels, EmptyRangesAndTheRoundedProfile)
{
    const std::vector<float> values = {0.0f, -1.0f, 2.0f, 1.0f, 1.6f, -0.5f, 3.0f, 2.5f};
    struct Row {
        const char* name;
        std::vector<int> list;
        float height;
        float mean, meanOrMinusOne, nonPositive, profile;
    };
    const Row rows[] = {
        {"empty", {}, 1.0f, 0.0f, -1.0f, 1.0f, -1.0f},
        {"zero sum", {1, 2, 1}, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f},
        {"below the half", {0, 5}, -1.0f, -0.25f, -0.25f, -0.25f, 0.0f},
        {"C = 0.5 is half the height", {3}, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"C = 1 is the height", {3, 3}, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"C = 1.25", {7}, 2.0f, 2.5f, 2.5f, 1.0f, static_cast<float>(2.0 * (0.5 + std::sqrt(0.1875)))},
        {"C = 1.5 is half the height again", {6}, 2.0f, 3.0f, 3.0f, 1.0f, 1.0f},
        {"beyond 1.5 heights", {4}, 1.0f, 1.6f, 1.6f, 1.0f, 0.0f},
        {"height 0", {4}, 0.0f, 1.6f, 1.6f, 1.0f, 0.0f},
    };
    for (const Row& row : rows) {
        const int* first = row.list.data();
        const int* last = first + row.list.size();
        EXPECT_FLOAT_EQ(CCastTelCrown::MeanOfRange(values, first, last), row.mean) << row.name;
        EXPECT_FLOAT_EQ(CCastTelCrown::MeanOfRangeOrMinusOne(values, first, last), row.meanOrMinusOne) << row.name;
        EXPECT_FLOAT_EQ(CCastTelCrown::MeanOfNonPositive(values, first, last), row.nonPositive) << row.name;
        const float profile = CCastTelCrown::RoundedProfileOfRange(values, first, last, row.height);
        EXPECT_TRUE(std::isfinite(profile)) << row.name;
        EXPECT_NEAR(profile, row.profile, 1e-6) << row.name;
    }
}

// A sheet of 0.2 mm squares facing +z above a target sheet in z = 0: each
// vertex measures its height less the 0.02 gap, never below zero.
class TelNormalDistancesTest : public TelDistancesTest {
protected:
    CObjTriMesh Target(float size)
    {
        CObjTriMesh target = orvena::test::MakeSquareGrid(20, size);
        target.ComputeBoundingBox();
        target.GetMeshGrid(target.GetAverageEdgeLength());
        return target;
    }
    static CObjTriMesh Sheet(float height)
    {
        CObjTriMesh sheet = orvena::test::MakeSquareGrid(10, 2.0f);
        for (CORVAPt& p : sheet.m_vPoints)
            p.z = height;
        sheet.ComputeBoundingBox();
        return sheet;
    }
};

TEST_F(TelNormalDistancesTest, HitsKeepTheGapAndDistanceIsFromTheVertex)
{
    struct Row {
        float height;   // of the sheet above the target
        float value;    // expected field value
    };
    // -0.7: the target lies 0.7 above the vertex, between it and the ray's
    // start one millimetre out.
    const Row rows[] = {{0.5f, -0.48f}, {0.03f, -0.01f}, {0.02f, -0.0f}, {0.005f, -0.0f}, {-0.7f, -0.68f}};
    CObjTriMesh target = Target(6.0f);
    for (const Row& row : rows) {
        log.Clear();
        CObjTriMesh sheet = Sheet(row.height);
        std::vector<float> field;
        ASSERT_EQ(crown.ComputeNormalDistances(sheet, target, field), 0);
        ASSERT_EQ(static_cast<int>(field.size()), sheet.GetNumPoints());
        for (float v : field) {
            EXPECT_NEAR(v, row.value, 1e-5) << row.height;
            EXPECT_TRUE(std::signbit(v)) << row.height;
        }
        EXPECT_TRUE(log.Contains("NoHits: 0\n")) << row.height;
        EXPECT_FALSE(log.Contains("Iter: ")) << row.height;
        const float single = crown.DistanceAlongNormal(sheet.m_vPoints[0], target);
        EXPECT_NEAR(single, -row.value, 1e-5) << row.height;
    }
}

// The target covers only x < 0.3 of the sheet: the rest misses, keeps 0.1
// until the fill gives it the measured neighbours' value.
TEST_F(TelNormalDistancesTest, MissesAreCountedAndFilledFromTheHits)
{
    CObjTriMesh target = orvena::test::MakeSquareGrid(20, 2.6f);
    for (CORVAPt& p : target.m_vPoints)
        p.x -= 1.0f;   // x from -2.3 to 0.3
    target.ComputeBoundingBox();
    target.GetMeshGrid(target.GetAverageEdgeLength());
    CObjTriMesh sheet = Sheet(0.3f);
    int outside = 0;
    for (const CORVAPt& p : sheet.m_vPoints)
        outside += p.x > 0.31f ? 1 : 0;
    ASSERT_GT(outside, 0);
    std::vector<float> field;
    ASSERT_EQ(crown.ComputeNormalDistances(sheet, target, field), 0);
    EXPECT_TRUE(log.Contains("NoHits: " + std::to_string(outside) + "\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Iter: 0, NoSets: "));
    for (float v : field)
        EXPECT_NEAR(v, -0.28f, 1e-6);
    // The single-point form reports the miss.
    CORVAPt far = sheet.m_vPoints.back();
    ASSERT_GT(far.x, 0.31f);
    EXPECT_EQ(crown.DistanceAlongNormal(far, target), -1.0f);
}

// Old entries of a longer field stay where the ray misses; a grid the caller
// did not build is built, and a target without triangles is all misses.
TEST_F(TelNormalDistancesTest, TargetWithoutGridOrTriangles)
{
    CObjTriMesh sheet = Sheet(0.5f);
    CObjTriMesh target = orvena::test::MakeSquareGrid(20, 6.0f);
    target.ComputeBoundingBox();
    std::vector<float> field;
    ASSERT_EQ(crown.ComputeNormalDistances(sheet, target, field), 0);
    for (float v : field)
        EXPECT_NEAR(v, -0.48f, 1e-5);

    CObjTriMesh empty;
    std::vector<float> unset;
    log.Clear();
    ASSERT_EQ(crown.ComputeNormalDistances(sheet, empty, unset), 0);
    EXPECT_TRUE(log.Contains("NoHits: " + std::to_string(sheet.GetNumPoints()) + "\n"));
    EXPECT_TRUE(log.Contains("Iter: 49, NoSets: " + std::to_string(sheet.GetNumPoints())));
    EXPECT_EQ(unset, std::vector<float>(sheet.GetNumPoints(), 0.1f));
}

// Every filter and the measurement give the same bits on 1 and 16 threads.
TEST_F(TelDistancesTest, OneAndSixteenThreadsGiveTheSameFields)
{
    CObjTriMesh mesh = orvena::test::MakeNoisySphere(40, 60, 3.0f, 0.05f);
    CObjTriMesh target = orvena::test::MakeIcosphere(4, 2.6f, 0.3f, 0.0f, 0.0f);
    target.ComputeBoundingBox();
    target.GetMeshGrid(target.GetAverageEdgeLength());
    const float edge = mesh.GetAverageEdgeLength();
    std::vector<float> results[2][5];
    for (int run = 0; run < 2; ++run) {
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
        std::vector<float> start(mesh.GetNumPoints());
        for (int i = 0; i < mesh.GetNumPoints(); ++i)
            start[i] = i % 5 == 0 ? 0.0f : -0.01f * static_cast<float>(i % 37);
        std::vector<float>* out = results[run];
        out[0] = start;
        ASSERT_EQ(crown.SmoothDistances(out[0], mesh, 3, 2.5f * edge), 0);
        out[1] = start;
        ASSERT_EQ(crown.SmoothOffsets(out[1], mesh, 10, 0.5f, -1.0f), 0);
        out[2] = start;
        for (size_t i = 0; i < out[2].size(); i += 3)
            out[2][i] = 0.1f;
        crown.BlurDistances(out[2], mesh, 50, 0.5f);
        ASSERT_EQ(crown.ComputeNormalDistances(mesh, target, out[3]), 0);
        out[4] = start;
        ASSERT_EQ(crown.SmoothOffsets(out[4], mesh, 2, 0.5f, 0.3f), 0);
    }
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(SameBits(results[0][k], results[1][k])) << "field " << k;
}

}   // namespace
