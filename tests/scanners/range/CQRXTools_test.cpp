// The range-scan cloud tools on small hand-made rasters and clouds: border
// weights, raster normals, segmentation by the scan cylinder, merging and
// sampling by seed and mark, limited smoothing, the fake scan and the mesh
// clip, with the edges of each and the thread-count independence of the
// parallel ones.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPixelArray.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/range/CQRXTools.h"
#include "support/MeshShapes.h"
#include "support/RangeScanner.h"

namespace {

// The row goes into the high 16 bits and the column into the low 16, so Packed(3, 2) is 2 * 65536
// + 3 = 131075. Both values must be non-negative and below 65536: a larger column would spill into
// the row bits. The same packing serves for a point's cell and for the raster size.
int32_t Packed(int column, int row) { return static_cast<int32_t>((uint32_t(row) << 16) | uint32_t(column)); }

// A width x height raster of the surface z = height(x, y), points column by
// column within a row as a reader makes them, with packed positions, the
// raster size and the given normal.
template <class Height>
CObjPtCloud MakeRaster(int width, int height, float spacing, Height&& surface, const float* normal = nullptr)
{
    // The row loop is the outer one, so the point of cell (c, r) lands at index r * width + c.
    // Several tests index or erase by that formula, so the loop order must stay.
    CObjPtCloud cloud;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const float x = spacing * static_cast<float>(c);
            const float y = spacing * static_cast<float>(r);
            const float p[3] = {x, y, surface(x, y)};
            cloud.AddPoint(CORVAPt::At(p, Packed(c, r), normal));
        }
    cloud.m_nScanGridSize = Packed(width, height);
    // The box is computed after the last point is in, so it covers the whole raster. A test that
    // appends a point afterwards computes it again.
    cloud.ComputeBoundingBox();
    return cloud;
}

CObjPtCloud MakeFlatRaster(int width, int height, const float* normal = nullptr)
{
    return MakeRaster(
        width, height, 1.0f, [](float, float) { return 0.0f; }, normal);
}

// The defaults give a point of weight 100 with its normal along +z, so a test spells out only what
// it varies. The tag serves as a weight in the merging tests and as a plain identifier in the
// segmentation test.
CORVAPt Point(float x, float y, float z, int32_t tag = 100, float nx = 0.0f, float ny = 0.0f, float nz = 1.0f)
{
    const float p[3] = {x, y, z};
    const float n[3] = {nx, ny, nz};
    return CORVAPt::At(p, tag, n);
}

CObjPtCloud CloudOf(const std::vector<CORVAPt>& points)
{
    CObjPtCloud cloud;
    for (const CORVAPt& p : points)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    return cloud;
}

// A wavy 150 x 150 patch with a little noise: large enough for the
// parallel loops.
CObjPtCloud MakeLargePatch()
{
    CObjPtCloud cloud;
    uint32_t state = 12345u;
    for (int r = 0; r < 150; ++r)
        for (int c = 0; c < 150; ++c) {
            // The unsigned state wraps modulo 2^32, which is well defined, so the noise is the
            // same sequence on every run and platform.
            state = state * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves a 24-bit integer, which a float holds exactly.
            // Dividing by 2^24 and subtracting 0.5 puts the noise in [-0.5, 0.5).
            const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
            // The shift in x is at most 0.015 against a column step of 0.1, so neighbouring
            // columns never swap or coincide.
            const float x = 0.1f * static_cast<float>(c) + 0.03f * noise;
            const float y = 0.1f * static_cast<float>(r);
            const float p[3] = {x, y, 0.3f * std::sin(x) * std::cos(y) + 0.01f * noise};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            // Tags run from 1 to 100 and start over: index 0 gets 1, index 99 gets 100, index 100
            // gets 1 again. None is zero, so each point has weight in a weighted merge. The common
            // +z normal is what lets the smoothing test compare x and y exactly.
            cloud.AddPoint(CORVAPt::At(p, 1 + (r * 150 + c) % 100, n));
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

void ExpectSamePoints(const CObjPtCloud& a, const CObjPtCloud& b)
{
    // The sizes must agree before the loop, which uses the indices of one cloud on the other. A
    // failed ASSERT leaves this helper only, not the test that called it.
    ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints());
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt& p = a.m_vPoints[i];
        const CORVAPt& q = b.m_vPoints[i];
        // The comparison is exact on purpose. Float sums depend on the order of their terms, so a
        // result that varied with the division of work among threads would show up here, where a
        // tolerance could hide it.
        ASSERT_EQ(p.x, q.x) << i;
        ASSERT_EQ(p.y, q.y) << i;
        ASSERT_EQ(p.z, q.z) << i;
        ASSERT_EQ(p.nx, q.nx) << i;
        ASSERT_EQ(p.ny, q.ny) << i;
        ASSERT_EQ(p.nz, q.nz) << i;
        ASSERT_EQ(p.tag, q.tag) << i;
    }
}

// Runs the operation once on one thread and once on sixteen.
template <class Operation>
void ExpectSameForThreadCounts(Operation&& operation)
{
    // The thread count is a setting that outlives this call, so it is saved here and put back
    // before the checks; otherwise later tests would run with sixteen threads.
    const int saved = omp_get_max_threads();
    CObjPtCloud one, many;
    omp_set_num_threads(1);
    operation(one);
    omp_set_num_threads(16);
    operation(many);
    omp_set_num_threads(saved);
    // Two empty clouds would compare equal, so an operation that produced nothing on both runs has
    // to be caught separately.
    EXPECT_GT(one.GetNumPoints(), 0);
    ExpectSamePoints(one, many);
}

// ---- border filter -----------------------------------------------------------------

struct BorderCase {
    // The window reaches halfSize cells to each side, so it is 2 * halfSize + 1 cells wide: 5
    // gives 11 x 11, and 0 gives the cell alone.
    int width, height, halfSize;
    // Weight of the cell (c, r).
    int (*weight)(int c, int r, int width, int height);
};

class CQRXToolsBorderWindowTest : public ::testing::TestWithParam<BorderCase> {};

TEST_P(CQRXToolsBorderWindowTest, WeightsEveryPointByItsWindowRowByRow)
{
    const BorderCase& t = GetParam();
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud input = MakeFlatRaster(t.width, t.height, up);
    // The spacing is set by hand so that the test can see it arrive in the output unchanged.
    input.m_fAvgPointDistance = 1.0f;
    CObjPtCloud output;
    CQRXTools tools;
    ASSERT_EQ(tools.FilterCloudBorder(input, output, t.halfSize), 0);
    ASSERT_EQ(output.GetNumPoints(), t.width * t.height);
    EXPECT_EQ(output.m_nScanGridSize, input.m_nScanGridSize);
    EXPECT_EQ(output.m_fAvgPointDistance, 1.0f);
    for (int r = 0; r < t.height; ++r)
        for (int c = 0; c < t.width; ++c) {
            const CORVAPt& p = output.m_vPoints[static_cast<size_t>(r * t.width + c)];
            // After filtering, the tag still holds the packed cell, while nx holds the weight and
            // ny and nz are zero. PrepareCloud relies on both: it finds the neighbours by the cell
            // and takes the weight from nx.
            EXPECT_EQ(p.tag, Packed(c, r));
            EXPECT_EQ(p.nx, static_cast<float>(t.weight(c, r, t.width, t.height))) << c << "," << r;
            EXPECT_EQ(p.ny, 0.0f);
            EXPECT_EQ(p.nz, 0.0f);
        }
    // The input keeps its normals: a kept source is still a scan with normals.
    for (const CORVAPt& p : input.m_vPoints) {
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.nz, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, CQRXToolsBorderWindowTest,
                         ::testing::Values(
                             // Only the centre of 11 x 11 sees a full 11 x 11 window.
                             BorderCase{11, 11, 5, [](int c, int r, int, int) { return c == 5 && r == 5 ? 100 : 1; }},
                             BorderCase{11, 11, 0, [](int, int, int, int) { return 100; }},
                             BorderCase{6, 4, 1,
                                        [](int c, int r, int w, int h) {
                                            // With halfSize 1 a cell needs all eight neighbours.
                                            // In the 6 x 4 raster these are columns 1 to 4 of rows
                                            // 1 and 2, so 8 cells weigh 100 and the other 16 weigh
                                            // 1.
                                            return c > 0 && r > 0 && c < w - 1 && r < h - 1 ? 100 : 1;
                                        }},
                             // A window wider than the raster is never full.
                             BorderCase{5, 5, 3, [](int, int, int, int) { return 1; }}));

TEST(CQRXToolsBorder, AGapMarksItsNeighboursAsBorder)
{
    CObjPtCloud input = MakeFlatRaster(7, 7);
    // The cell (3, 3) is empty.
    input.m_vPoints.erase(input.m_vPoints.begin() + 3 * 7 + 3);
    CObjPtCloud output;
    CQRXTools tools;
    ASSERT_EQ(tools.FilterCloudBorder(input, output, 1), 0);
    ASSERT_EQ(output.GetNumPoints(), 48);
    for (const CORVAPt& p : output.m_vPoints) {
        // This undoes Packed: the low 16 bits are the column, the rest is the row. The position
        // has to come from the tag, since the erased point shifted the indices of all points after
        // it.
        const int c = p.tag & 0xFFFF, r = p.tag >> 16;
        const bool nearGap = std::abs(c - 3) <= 1 && std::abs(r - 3) <= 1;
        const bool edge = c == 0 || r == 0 || c == 6 || r == 6;
        // Of the 48 points, 24 lie on the raster's edge and 8 surround the gap, so 32 weigh 1. The
        // remaining 16 have a full 3 x 3 window and weigh 100.
        EXPECT_EQ(p.nx, nearGap || edge ? 1.0f : 100.0f) << c << "," << r;
    }
}

TEST(CQRXToolsBorder, ACloudWithoutARasterFails)
{
    CObjPtCloud input = MakeFlatRaster(3, 3);
    // A size of -1 stands for a cloud that has no raster. The points still carry packed cells, but
    // the filter refuses the cloud and leaves the output empty.
    input.m_nScanGridSize = -1;
    CObjPtCloud output;
    CQRXTools tools;
    EXPECT_EQ(tools.FilterCloudBorder(input, output, 1), -1);
    EXPECT_EQ(output.GetNumPoints(), 0);
}

// ---- raster normals ------------------------------------------------------------------

TEST(CQRXToolsPrepare, NormalsFromTheRasterAndWeightsAsTags)
{
    CObjPtCloud scan = MakeRaster(9, 7, 0.5f, [](float x, float y) { return 0.1f * x + 0.2f * y; });
    CObjPtCloud filtered, prepared;
    CQRXTools tools;
    ASSERT_EQ(tools.FilterCloudBorder(scan, filtered, 1), 0);
    // The copy is taken before PrepareCloud runs, both to read the weights from and to show at the
    // end that the input was not changed.
    const CObjPtCloud before = filtered;
    ASSERT_EQ(tools.PrepareCloud(filtered, prepared), 0);
    ASSERT_EQ(prepared.GetNumPoints(), 63);
    EXPECT_GT(prepared.m_fAvgPointDistance, 0.0f);
    EXPECT_EQ(prepared.m_fAvgPointDistance, filtered.m_fAvgPointDistance);
    // The plane's normal, up to its sense.
    const float len = std::sqrt(0.1f * 0.1f + 0.2f * 0.2f + 1.0f);
    for (size_t i = 0; i < prepared.m_vPoints.size(); ++i) {
        const CORVAPt& p = prepared.m_vPoints[i];
        // The weight moves from nx into the tag, since nx is now needed for the real normal. The
        // packed cell is gone from the prepared cloud.
        EXPECT_EQ(p.tag, static_cast<int32_t>(before.m_vPoints[i].nx));
        // The plane z = 0.1x + 0.2y has the normal (-0.1, -0.2, 1) of length sqrt(1.05), about
        // 1.025, so |nz| is about 0.976. Dividing nx and ny by nz in the next checks cancels both
        // the length and the sense.
        EXPECT_NEAR(std::fabs(p.nz), 1.0f / len, 1e-4f);
        EXPECT_NEAR(p.nx / p.nz, -0.1f, 1e-4f);
        EXPECT_NEAR(p.ny / p.nz, -0.2f, 1e-4f);
    }
    EXPECT_EQ(prepared.m_vPoints[0].tag, 1);
    // In a raster 9 wide, index 10 is column 1 of row 1, the first cell whose 3 x 3 window is
    // full; index 0 is a corner.
    EXPECT_EQ(prepared.m_vPoints[10].tag, 100);
    // The input is left as it was.
    ExpectSamePoints(filtered, before);
}

TEST(CQRXToolsPrepare, APointOffTheRasterGetsNoNormal)
{
    // The weights are written into nx by hand, which is the form FilterCloudBorder would leave
    // them in.
    CObjPtCloud filtered = MakeFlatRaster(5, 5);
    for (CORVAPt& p : filtered.m_vPoints)
        p.nx = 100.0f;
    // Column 40 lies outside the 5 x 5 raster: the raster holds no cell for it.
    filtered.AddPoint(Point(9, 9, 0, Packed(40, 2), 100.0f, 0.0f, 0.0f));
    filtered.ComputeBoundingBox();
    CObjPtCloud prepared;
    CQRXTools tools;
    ASSERT_EQ(tools.PrepareCloud(filtered, prepared), 0);
    ASSERT_EQ(prepared.GetNumPoints(), 25);
    for (const CORVAPt& p : prepared.m_vPoints) {
        // The raster's x values end at 4 and the added point has x = 9, so this tells that the
        // point dropped from the 26 is the right one.
        EXPECT_LT(p.x, 5.0f);
        EXPECT_EQ(p.tag, 100);
    }
}

TEST(CQRXToolsPrepare, WithoutAnyNormalItFailsAndLeavesTheInput)
{
    // One column: no point has a neighbour along the rows.
    CObjPtCloud scan = MakeFlatRaster(1, 5);
    CObjPtCloud filtered, prepared;
    CQRXTools tools;
    // With halfSize 0 each cell has a full window, so the filter succeeds here and the failure
    // that follows comes from the normals alone.
    ASSERT_EQ(tools.FilterCloudBorder(scan, filtered, 0), 0);
    const CObjPtCloud before = filtered;
    EXPECT_EQ(tools.PrepareCloud(filtered, prepared), -1);
    EXPECT_EQ(prepared.GetNumPoints(), 0);
    ExpectSamePoints(filtered, before);
}

// ---- segmentation --------------------------------------------------------------------

TEST(CQRXToolsSegment, KeepsThePointsInsideTheCylinderAboveItsBottom)
{
    // The bottom is exclusive and the radius inclusive: z = 11 is dropped and 11.01 kept, while a
    // distance of 35 is kept and 35.01 dropped. The point at z = 100 shows that height has no
    // upper limit at that level. The tags name the survivors 8, 10 and 12, in input order.
    CObjPtCloud input = CloudOf({Point(0, 0, 11, 7), Point(35, 0, 12, 8), Point(35.01f, 0, 12, 9),
                                 Point(0, -35, 100, 10), Point(0, 0, 10.99f, 11), Point(1, 1, 11.01f, 12)});
    input.m_nScanGridSize = 1234;
    input.m_fAvgPointDistance = 0.5f;
    CObjPtCloud output;
    CQRXTools tools;
    ASSERT_EQ(tools.SegmentCloud(input, output, 11.0f, 35.0f), 0);
    ASSERT_EQ(output.GetNumPoints(), 3);
    EXPECT_EQ(output.m_vPoints[0].tag, 8);
    EXPECT_EQ(output.m_vPoints[1].tag, 10);
    EXPECT_EQ(output.m_vPoints[2].tag, 12);
    EXPECT_EQ(output.m_nScanGridSize, 1234);
    EXPECT_EQ(output.m_fAvgPointDistance, 0.5f);
}

// ---- merging and sampling ----------------------------------------------------------

TEST(CQRXToolsMerge, TwinsAtRadiusZeroGiveThePointsBack)
{
    // This normal has length 5, so the merged one must come out as (0, 0.6, 0.8): merging
    // normalises.
    const float tilted[3] = {0.0f, 3.0f, 4.0f};
    CObjPtCloud a = MakeRaster(
        5, 4, 0.7f, [](float x, float y) { return 0.05f * x * y; }, tilted);
    // The tags must be positive, because they are the weights and a weightless group is dropped.
    // Being distinct, they also show that each point was merged with its own twin: the mean of t
    // and t is t.
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        a.m_vPoints[i].tag = 1 + static_cast<int32_t>(i);
    CObjPtCloud b = a;
    CObjPtCloud output;
    CQRXTools tools;
    ASSERT_EQ(tools.MergeClouds({&a, &b}, output, 0.0f), 0);
    ASSERT_EQ(output.GetNumPoints(), a.GetNumPoints());
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt& p = output.m_vPoints[i];
        const CORVAPt& q = a.m_vPoints[i];
        EXPECT_FLOAT_EQ(p.x, q.x);
        EXPECT_FLOAT_EQ(p.y, q.y);
        EXPECT_FLOAT_EQ(p.z, q.z);
        EXPECT_FLOAT_EQ(p.ny, 0.6f);
        EXPECT_FLOAT_EQ(p.nz, 0.8f);
        EXPECT_EQ(p.tag, q.tag);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    }
}

TEST(CQRXToolsMerge, WeightsByTagsAndDropsWeightlessNeighbourhoods)
{
    // A pair merged by weight, a weightless pair, and a lone point.
    CObjPtCloud first = CloudOf({Point(0, 0, 0, 100), Point(5, 0, 0, 0), Point(9, 9, 9, 3)});
    CObjPtCloud second = CloudOf({Point(0.3f, 0, 0, 1, 1, 0, 0), Point(5.2f, 0, 0, 0)});
    CObjPtCloud output;
    CQRXTools tools;
    ASSERT_EQ(tools.MergeClouds({&first, &second}, output, 0.5f), 0);
    ASSERT_EQ(output.GetNumPoints(), 2);
    const CORVAPt& merged = output.m_vPoints[0];
    // The weighted mean is (100 * 0 + 1 * 0.3) / 101, about 0.003, so the merged point stays close
    // to the heavy one.
    EXPECT_FLOAT_EQ(merged.x, 0.3f * 1.0f / 101.0f);
    // The tag is the plain mean of the two tags, 50 after integer division. Weighting it by the
    // tags themselves would have given 99.
    EXPECT_EQ(merged.tag, 101 / 2);
    // The normals are weighted too: 100 * (0, 0, 1) + 1 * (1, 0, 0) = (1, 0, 100), which is then
    // normalised.
    const float len = std::sqrt(1.0f + 100.0f * 100.0f);
    EXPECT_FLOAT_EQ(merged.nx, 1.0f / len);
    EXPECT_FLOAT_EQ(merged.nz, 100.0f / len);
    EXPECT_FLOAT_EQ(output.m_vPoints[1].x, 9.0f);
    EXPECT_EQ(output.m_vPoints[1].tag, 3);
}

TEST(CQRXToolsSample, ATinyRadiusKeepsTheInputWithNormalisedNormals)
{
    const float longNormal[3] = {0.0f, 0.0f, 2.5f};
    CObjPtCloud input = MakeRaster(
        6, 5, 0.4f, [](float x, float) { return 0.1f * x * x; }, longNormal);
    CObjPtCloud output;
    CQRXTools tools;
    // Neighbours are at least 0.4 apart, so a radius of 0.01 leaves each seed alone in its
    // neighbourhood. A mean over one point changes nothing, hence the exact comparisons below.
    ASSERT_EQ(tools.SampleByRadius(input, output, 0.01f), 0);
    ASSERT_EQ(output.GetNumPoints(), input.GetNumPoints());
    for (size_t i = 0; i < input.m_vPoints.size(); ++i) {
        EXPECT_EQ(output.m_vPoints[i].x, input.m_vPoints[i].x);
        EXPECT_EQ(output.m_vPoints[i].z, input.m_vPoints[i].z);
        EXPECT_EQ(output.m_vPoints[i].nz, 1.0f);
        EXPECT_EQ(output.m_vPoints[i].tag, input.m_vPoints[i].tag);
    }
}

TEST(CQRXToolsSample, SeedsTakeTheirUnweightedNeighbourhoodInOrder)
{
    // 0 takes 1; 2 is taken by nobody before it and takes 3; 4 stays alone.
    CObjPtCloud input = CloudOf({Point(0, 0, 0, 10), Point(0.4f, 0, 0, 0), Point(0.8f, 0, 0, 7), Point(1.2f, 0, 0, 8),
                                 Point(3, 0, 0, 5, 1, 0, 0)});
    CObjPtCloud output;
    CQRXTools tools;
    // The radius is just above the step of 0.4, so rounding cannot lose a direct neighbour, while
    // points two steps away stay out.
    ASSERT_EQ(tools.SampleByRadius(input, output, 0.41f), 0);
    ASSERT_EQ(output.GetNumPoints(), 3);
    EXPECT_FLOAT_EQ(output.m_vPoints[0].x, 0.2f);
    // The tag is (10 + 0) / 2 = 5. The point with tag 0 counts as much as the other, both here and
    // in x, unlike in MergeClouds.
    EXPECT_EQ(output.m_vPoints[0].tag, 5);
    // Seed 2 also reaches the visited point 1.
    EXPECT_FLOAT_EQ(output.m_vPoints[1].x, (0.4f + 0.8f + 1.2f) / 3.0f);
    // Points 1, 2 and 3 give (0 + 7 + 8) / 3 = 5. A visited point can no longer be a seed but
    // still contributes to later means, so point 1 is used twice.
    EXPECT_EQ(output.m_vPoints[1].tag, 5);
    EXPECT_FLOAT_EQ(output.m_vPoints[2].x, 3.0f);
    EXPECT_EQ(output.m_vPoints[2].nx, 1.0f);
}

TEST(CQRXToolsSample, SameResultOnOneAndSixteenThreads)
{
    CObjPtCloud input = MakeLargePatch();
    CQRXTools tools;
    ExpectSameForThreadCounts([&](CObjPtCloud& out) {
        // Each run works on its own copy, so nothing the first run stores in its input cloud can
        // reach the second.
        CObjPtCloud copy = input;
        tools.SampleByRadius(copy, out, 0.17f);
    });
    ExpectSameForThreadCounts([&](CObjPtCloud& out) {
        CObjPtCloud a = input, b = input;
        tools.MergeClouds({&a, &b}, out, 0.12f);
    });
}

// ---- limited smoothing ---------------------------------------------------------------

TEST(CQRXToolsSmooth, LimitZeroMovesNothingButAveragesNormalsAndTagsInOrder)
{
    // Neighbours within 1: {0, 1}, {0, 1, 2}, {1, 2}.
    CObjPtCloud input =
        CloudOf({Point(0, 0, 0, 10, 1, 0, 0), Point(1, 0, 0, 20, 0, 1, 0), Point(2, 0, 0, 40, 0, 0, 1)});
    CObjPtCloud output;
    CQRXTools tools;
    // The neighbours lie exactly 1 apart and count, so the radius is inclusive. A limit of 0 pins
    // the positions, which leaves the tags and normals as the only visible effect.
    ASSERT_EQ(tools.SmoothCloudLimited(input, output, 1.0f, 5, 0.0f), 0);
    ASSERT_EQ(output.GetNumPoints(), 3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(output.m_vPoints[i].x, input.m_vPoints[i].x);
        EXPECT_EQ(output.m_vPoints[i].y, 0.0f);
        EXPECT_EQ(output.m_vPoints[i].z, 0.0f);
    }
    // Each point sees the tags and normals its predecessors already took.
    EXPECT_EQ(output.m_vPoints[0].tag, 15);
    // Point 0 already became (10 + 20) / 2 = 15, so this is 75 / 3 = 25. Point 2 then sees 25
    // rather than 20 and gets 65 / 2 = 32. Values taken from the untouched input would give 23 and
    // 30 instead.
    EXPECT_EQ(output.m_vPoints[1].tag, (15 + 20 + 40) / 3);
    EXPECT_EQ(output.m_vPoints[2].tag, (25 + 40) / 2);
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(output.m_vPoints[0].nx, h, 1e-6f);
    EXPECT_NEAR(output.m_vPoints[0].ny, h, 1e-6f);
    // This is the sum of point 0's new normal (h, h, 0) and the old normals (0, 1, 0) and (0, 0,
    // 1). Its length is about 2.101, so the result is about (0.337, 0.813, 0.476).
    const float s[3] = {h, h + 1.0f, 1.0f};
    const float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    EXPECT_NEAR(output.m_vPoints[1].nx, s[0] / len, 1e-6f);
    EXPECT_NEAR(output.m_vPoints[1].ny, s[1] / len, 1e-6f);
    EXPECT_NEAR(output.m_vPoints[1].nz, s[2] / len, 1e-6f);
    // Caches of the moved copy are forgotten.
    EXPECT_LT(output.m_fAvgPointDistance, 0.0f);
    EXPECT_EQ(output.GetCachedCloudGrid(), nullptr);
}

TEST(CQRXToolsSmooth, PointsStayOnTheirNormalWithinTheLimit)
{
    CObjPtCloud input = MakeLargePatch();
    CObjPtCloud output;
    CQRXTools tools;
    const float limit = 0.004f;
    ASSERT_EQ(tools.SmoothCloudLimited(input, output, 0.25f, 4, limit), 0);
    ASSERT_EQ(output.GetNumPoints(), input.GetNumPoints());
    int moved = 0;
    for (size_t i = 0; i < input.m_vPoints.size(); ++i) {
        const CORVAPt& p = output.m_vPoints[i];
        const CORVAPt& o = input.m_vPoints[i];
        // The patch's normals all point along z, so a move along the normal leaves x and y exactly
        // as they were and shows up in z alone.
        ASSERT_EQ(p.x, o.x);
        ASSERT_EQ(p.y, o.y);
        // The factor leaves room for float rounding when a point is stopped right at the limit.
        ASSERT_LE(std::fabs(p.z - o.z), limit * 1.0001f);
        moved += p.z != o.z ? 1 : 0;
    }
    // Without this, a smoothing that did nothing would pass the limit check.
    EXPECT_GT(moved, input.GetNumPoints() / 2);
    ExpectSameForThreadCounts([&](CObjPtCloud& out) { tools.SmoothCloudLimited(input, out, 0.25f, 3, 0.01f); });
}

// ---- clouds with no spacing ----------------------------------------------------------

TEST(CQRXToolsSpacing, ACloudOfOnePointGivesAnEmptyResultAndNoGrid)
{
    CQRXTools tools;
    const float view[3] = {0.0f, 0.0f, 1.0f};
    // A spacing needs at least two points, so both an empty cloud and a single point are tried.
    // The calls report success, yet the single point is not passed on.
    for (const auto& points : {std::vector<CORVAPt>{}, std::vector<CORVAPt>{Point(1, 2, 3)}}) {
        CObjPtCloud input = CloudOf(points);
        CObjPtCloud sampled, smoothed, faked, merged;
        EXPECT_EQ(tools.SampleByRadius(input, sampled, 1.0f), 0);
        EXPECT_EQ(tools.SmoothCloudLimited(input, smoothed, 1.0f, 3, 0.1f), 0);
        EXPECT_EQ(tools.FakeScan(input, faked, 1.0f, view), 0);
        EXPECT_EQ(tools.MergeClouds({&input}, merged, 1.0f), 0);
        // Counts are not negative, so a sum of zero means that each of the four results is empty.
        EXPECT_EQ(sampled.GetNumPoints() + smoothed.GetNumPoints() + faked.GetNumPoints() + merged.GetNumPoints(), 0);
        EXPECT_EQ(input.GetCachedCloudGrid(), nullptr);
        EXPECT_EQ(smoothed.GetCachedCloudGrid(), nullptr);
    }
}

// ---- fake scan ------------------------------------------------------------------------

struct FakeScanCase {
    float view[3];
    int tag;
};

class CQRXToolsFakeScanTest : public ::testing::TestWithParam<FakeScanCase> {};

TEST_P(CQRXToolsFakeScanTest, TagsByTheAngleToTheView)
{
    const FakeScanCase& t = GetParam();
    CObjPtCloud input = MakeFlatRaster(8, 8);
    // A point far off has too few neighbours for a normal.
    input.AddPoint(Point(50, 50, 50));
    // MakeFlatRaster computed the box before the far point was added, so it has to be computed
    // again to include it.
    input.ComputeBoundingBox();
    input.m_fAvgPointDistance = 1.0f;
    CObjPtCloud output;
    CQRXTools tools;
    ASSERT_EQ(tools.FakeScan(input, output, 2.5f, t.view), 0);
    // Of the 65 input points only the 64 of the raster come out: a point without a normal is left
    // out rather than given tag 0.
    ASSERT_EQ(output.GetNumPoints(), 64);
    for (const CORVAPt& p : output.m_vPoints) {
        EXPECT_EQ(p.tag, t.tag);
        EXPECT_NEAR(std::fabs(p.nz), 1.0f, 1e-5f);
        // Turned towards the viewer.
        EXPECT_GE(p.nx * t.view[0] + p.ny * t.view[1] + p.nz * t.view[2], 0.0f);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    }
}

// The first two views are opposite and both give 100, because the normal is turned towards the
// viewer before the tag can depend on its sense.
INSTANTIATE_TEST_SUITE_P(Views, CQRXToolsFakeScanTest,
                         ::testing::Values(FakeScanCase{{0.0f, 0.0f, 1.0f}, 100},
                                           FakeScanCase{{0.0f, 0.0f, -1.0f}, 100},
                                           // Perpendicular to the view: tag 0.
                                           FakeScanCase{{1.0f, 0.0f, 0.0f}, 0}));

// ---- mesh clip ------------------------------------------------------------------------

TEST(CQRXToolsClip, KeepsThePartTheNormalPointsTo)
{
    CObjTriMesh sphere = orvena::test::MakeSphere(8, 12, 2.0f);
    CObjTriMesh clipped;
    CQRXTools tools;
    const float point[3] = {0.0f, 0.0f, 0.5f};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(tools.ClipMeshAtPlane(sphere, clipped, point, normal), 0);
    EXPECT_GT(clipped.GetNumTriangles(), 0);
    EXPECT_LT(clipped.GetNumTriangles(), sphere.GetNumTriangles());
    // The tolerance is for vertices on the cutting plane itself, whose z may be rounded to
    // slightly below 0.5.
    for (const CORVAPt& p : clipped.m_vPoints)
        EXPECT_GE(p.z, 0.5f - 1e-5f);
}

// ---- scans of the synthetic range scanner --------------------------------------------

// The largest and the mean distance of the cloud's points from the model's
// surface.
struct Deviation {
    float worst = 0.0f;
    double mean = 0.0;
};

Deviation DeviationFromModel(const orvena::test::RangeScanner& scanner, const CObjPtCloud& cloud)
{
    // The scanner hands out its model as const, while GetMeshGrid is called on a non-const mesh,
    // hence the cast.
    CObjTriMesh& model = const_cast<CObjTriMesh&>(scanner.Model());
    const CORVAMeshGrid* grid = model.GetMeshGrid(1.0f);
    Deviation deviation;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float w[3] = {p.x, p.y, p.z};
        // The search reaches 1.0 from the point. If it finds no triangle, the distance becomes
        // 1e30, so one stray point breaks both the worst and the mean limit instead of being
        // passed over.
        float s, t, d = 1e30f;
        int location;
        if (!grid->FindNearestTriangle(w, 1.0f, s, t, d, location, false))
            d = 1e30f;
        deviation.worst = std::max(deviation.worst, d);
        deviation.mean += d;
    }
    // The divisor is at least 1, so an empty cloud gives a mean of 0 and no division by zero.
    // Callers therefore check the point counts themselves.
    deviation.mean /= std::max(1, cloud.GetNumPoints());
    return deviation;
}

TEST(CQRXToolsScans, EightStumpScansComeOutWeightedAndMergedOnTheModel)
{
    const orvena::test::RangeScanner scanner;
    CQRXTools tools;
    CORVAPtCloudFunc move;
    std::vector<CObjPtCloud> prepared;
    for (orvena::test::RangeScan& scan : scanner.ScanAll()) {
        // The steps depend on each other: the filter leaves weights in nx, PrepareCloud turns them
        // into tags and computes normals, and only then may the cloud be moved, since the raster
        // cells are no longer needed.
        CObjPtCloud filtered, normals;
        ASSERT_EQ(tools.FilterCloudBorder(scan.cloud, filtered, 2), 0);
        ASSERT_EQ(filtered.GetNumPoints(), scan.cloud.GetNumPoints());
        int interior = 0;
        for (const CORVAPt& p : filtered.m_vPoints)
            interior += p.nx == 100.0f ? 1 : 0;
        EXPECT_GT(interior, 0);
        EXPECT_LT(interior, filtered.GetNumPoints());
        // The read scan keeps its initial weights.
        for (const CORVAPt& p : scan.cloud.m_vPoints)
            ASSERT_EQ(p.nx, 1.0f);
        ASSERT_EQ(tools.PrepareCloud(filtered, normals), 0);
        EXPECT_GT(normals.GetNumPoints(), filtered.GetNumPoints() * 9 / 10);
        for (const CORVAPt& p : normals.m_vPoints) {
            ASSERT_TRUE(p.tag == 1 || p.tag == 100) << p.tag;
            ASSERT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
        }
        CObjPtCloud placed, segmented;
        // The scan's true pose brings the cloud into the model's frame. This has to come before
        // the segmentation, whose cylinder stands around the z axis of that frame.
        move.TransformCloud(normals, placed, scan.truth.R, scan.truth.T);
        // The model stands inside the scan cylinder.
        ASSERT_EQ(tools.SegmentCloud(placed, segmented, 11.0f, 35.0f), 0);
        EXPECT_EQ(segmented.GetNumPoints(), placed.GetNumPoints());
        prepared.push_back(segmented);
    }
    // The pointers are collected only after all scans are stored: a push_back into the vector can
    // move its elements and would leave earlier pointers dangling.
    std::vector<CObjPtCloud*> clouds;
    int total = 0;
    for (CObjPtCloud& c : prepared) {
        clouds.push_back(&c);
        total += c.GetNumPoints();
    }
    const float spacing = prepared.front().GetAveragePointDistance();
    CObjPtCloud merged, sampled, smoothed;
    ASSERT_EQ(tools.MergeClouds(clouds, merged, 0.5f * spacing), 0);
    EXPECT_GT(merged.GetNumPoints(), total / 8);
    EXPECT_LT(merged.GetNumPoints(), total);
    // Each input tag is 1 or 100, and the integer mean of such values cannot leave the range from
    // 1 to 100.
    for (const CORVAPt& p : merged.m_vPoints)
        ASSERT_TRUE(p.tag >= 1 && p.tag <= 100) << p.tag;
    // Weighted means of close points from different scans stay on the
    // surface, up to the stump's sharp shoulder.
    const Deviation mergedDeviation = DeviationFromModel(scanner, merged);
    EXPECT_LT(mergedDeviation.worst, 0.05f);
    EXPECT_LT(mergedDeviation.mean, 0.003);
    ASSERT_EQ(tools.SampleByRadius(merged, sampled, 0.8f * merged.GetAveragePointDistance()), 0);
    EXPECT_LT(sampled.GetNumPoints(), merged.GetNumPoints());
    ASSERT_EQ(tools.SmoothCloudLimited(sampled, smoothed, 2.6f * sampled.GetAveragePointDistance(), 2, 0.2f), 0);
    ASSERT_EQ(smoothed.GetNumPoints(), sampled.GetNumPoints());
    // The smoothing rounds the shoulder, never by more than its limit.
    const Deviation smoothedDeviation = DeviationFromModel(scanner, smoothed);
    // The bound adds the smoothing limit of 0.2 to the 0.05 already allowed for the merged cloud.
    EXPECT_LT(smoothedDeviation.worst, 0.2f + 0.05f);
    EXPECT_LT(smoothedDeviation.mean, 0.02);
    // Smoothing keeps the number and order of the points, so equal indices are the same point
    // before and after. The full 3D distance is needed here because these normals point in many
    // directions.
    for (size_t i = 0; i < sampled.m_vPoints.size(); ++i) {
        const CORVAPt& p = smoothed.m_vPoints[i];
        const CORVAPt& o = sampled.m_vPoints[i];
        ASSERT_LE(std::hypot(p.x - o.x, p.y - o.y, p.z - o.z), 0.2f * 1.001f);
    }
}

// ---- helpers --------------------------------------------------------------------------

TEST(CQRXToolsHelpers, ConfidenceFromTheNormal)
{
    CQRXTools tools;
    struct Case {
        float n[3];
        int tag;
    };
    const float h = std::sqrt(0.5f);
    // The sense of the normal does not matter, and a zero normal gives 0. At 45 degrees the tag is
    // 50, so it is not simply 100 * |nz|, which would be about 71; rounding may shift it by one.
    for (const Case& c : {Case{{0, 0, 1}, 100}, Case{{0, 0, -1}, 100}, Case{{1, 0, 0}, 0}, Case{{0, -1, 0}, 0},
                          Case{{0, h, h}, 50}, Case{{0, 0, 0}, 0}}) {
        // The starting tag of -7 is none of the expected values, so a call that failed to store
        // its result would be noticed.
        CORVAPt p = Point(0, 0, 0, -7, c.n[0], c.n[1], c.n[2]);
        const int tag = tools.SetConfidenceFromNormal(p);
        EXPECT_EQ(p.tag, tag);
        EXPECT_NEAR(tag, c.tag, c.tag == 50 ? 1 : 0) << c.n[0] << " " << c.n[1] << " " << c.n[2];
    }
}

TEST(CQRXToolsHelpers, AveragesRefuseEmptyListsAndWeightlessOnes)
{
    CQRXTools tools;
    // The nines are a marker: after the three refused calls, x must still be 9, so a failed
    // average does not touch its output.
    CORVAPt out = Point(9, 9, 9, 9);
    EXPECT_EQ(tools.AveragePoints({}, out), -1);
    EXPECT_EQ(tools.AveragePointsWeighted({}, out), -1);
    CORVAPt a = Point(0, 0, 0, 0), b = Point(2, 0, 0, 0);
    EXPECT_EQ(tools.AveragePointsWeighted({&a, &b}, out), -1);
    EXPECT_EQ(out.x, 9.0f);
    ASSERT_EQ(tools.AveragePoints({&a, &b}, out), 0);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.tag, 0);
    a.tag = 3;
    b.tag = 1;
    // With weights 3 and 1, x is (3 * 0 + 1 * 2) / 4 = 0.5, where the unweighted mean above gave
    // 1. The tag is (3 + 1) / 2 = 2.
    ASSERT_EQ(tools.AveragePointsWeighted({&a, &b}, out), 0);
    EXPECT_FLOAT_EQ(out.x, 0.5f);
    EXPECT_EQ(out.tag, 2);
    EXPECT_EQ(out.nz, 1.0f);
}

TEST(CQRXToolsHelpers, ComputeAndSmoothNormalsCountsTheNormalsSet)
{
    CObjPtCloud scan = MakeFlatRaster(5, 5);
    CORVAPixelArray pixels;
    ASSERT_TRUE(pixels.BuildFromCloud(scan, true));
    CQRXTools tools;
    // The array works on the scan's own points: the normals set through it are read from the scan
    // below. The cloud must therefore outlive the array and keep its points in place.
    EXPECT_EQ(tools.ComputeAndSmoothNormals(pixels, 1.5f), 25);
    for (const CORVAPt& p : scan.m_vPoints)
        EXPECT_NEAR(std::fabs(p.nz), 1.0f, 1e-6f);
    CObjPtCloud column = MakeFlatRaster(1, 4);
    CORVAPixelArray thin;
    ASSERT_TRUE(thin.BuildFromCloud(column, true));
    // A single column offers no neighbour along the rows, so no normal is set. Here that is a
    // count of 0; PrepareCloud reports the same situation as -1.
    EXPECT_EQ(tools.ComputeAndSmoothNormals(thin, 1.5f), 0);
}

}   // namespace
