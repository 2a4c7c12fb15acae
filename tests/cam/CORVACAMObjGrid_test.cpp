#include "cam/CORVACAMObjGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "cam/CAMStocks.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::test::kLow;

float Node(float min, int i, float res) { return min + static_cast<float>(i) * res; }

TEST(CORVACAMObjGrid, InitGridCentresOddCountsOnTheBox)
{
    struct Case {
        float lo[3], hi[3], res;
        int n[3];
    };
    // n = 2 ceil(half extent / res) + 1 per axis.
    const Case cases[] = {
        {{-15.0f, -15.0f, 0.0f}, {15.0f, 15.0f, 12.0f}, 0.15139f, {201, 201, 81}},
        {{1.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 3.5f}, 0.25f, {5, 1, 3}},
        {{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, 0.25f, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        CORVACAMObjGrid grid;
        ASSERT_EQ(grid.InitGrid(c.lo[0], c.hi[0], c.lo[1], c.hi[1], c.lo[2], c.hi[2], c.res, 0.06f,
                                CORVACAMObjGrid::StockBox, 0.0f, 0.0f, 2.0f),
                  0);
        const int n[3] = {grid.m_nX, grid.m_nY, grid.m_nZ};
        const float mins[3] = {grid.m_fXMin, grid.m_fYMin, grid.m_fZMin};
        const float maxs[3] = {grid.m_fXMax, grid.m_fYMax, grid.m_fZMax};
        for (int a = 0; a < 3; ++a) {
            SCOPED_TRACE(testing::Message() << "axis " << a << " res " << c.res);
            EXPECT_EQ(n[a], c.n[a]);
            EXPECT_EQ(n[a] % 2, 1);
            EXPECT_NEAR((mins[a] + maxs[a]) / 2.0f, (c.lo[a] + c.hi[a]) / 2.0f, 1e-5f);
            EXPECT_LE(mins[a], c.lo[a] + 1e-5f);
            EXPECT_GE(maxs[a], c.hi[a] - 1e-5f);
        }
        EXPECT_EQ(grid.m_vXY.size(), static_cast<size_t>(n[0] * n[1]));
        EXPECT_EQ(grid.m_vYZ.size(), static_cast<size_t>(n[1] * n[2]));
        EXPECT_EQ(grid.m_vZX.size(), static_cast<size_t>(n[2] * n[0]));
        // A box stock: one full-length segment per needle.
        EXPECT_FLOAT_EQ(grid.m_vXY[0].segments.at(0).lo, grid.m_fZMin);
        EXPECT_FLOAT_EQ(grid.m_vYZ.back().segments.at(0).hi, grid.m_fXMax);
        EXPECT_FLOAT_EQ(grid.m_vZX[0].segments.at(0).hi, grid.m_fYMax);
        EXPECT_FLOAT_EQ(grid.m_fToolRadius, -1.0f);
    }
}

TEST(CORVACAMObjGrid, InitGridRefusesWhatItCannotHold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float extent, res, sample;
    };
    const Case cases[] = {
        {"2^28 needles exceeded", 1000.0f, 0.05f, 0.06f},   // 3 x 20001² needles
        {"zero resolution", 10.0f, 0.0f, 0.06f},          {"NaN resolution", 10.0f, nan, 0.06f},
        {"zero sample distance", 10.0f, 0.1f, 0.0f},      {"NaN box", nan, 0.1f, 0.06f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVACAMObjGrid grid;
        ASSERT_EQ(orvena::test::MakeDiscStock(grid, kLow), 0);
        const size_t needles = grid.m_vXY.size();
        EXPECT_EQ(grid.InitGrid(-c.extent, c.extent, -c.extent, c.extent, -c.extent, c.extent, c.res, c.sample,
                                CORVACAMObjGrid::StockBox, 0.0f, 0.0f, 2.0f),
                  -1);
        // The grid stays as it was.
        EXPECT_EQ(grid.m_vXY.size(), needles);
        EXPECT_EQ(grid.m_nX, 201);
        EXPECT_FLOAT_EQ(grid.m_fResolution, kLow.resolution);
    }
}

TEST(CORVACAMObjGrid, DiscAndCylinderStocksFillTheirNeedles)
{
    CORVACAMObjGrid disc;
    ASSERT_EQ(disc.InitGrid(-2.0f, 2.0f, -2.0f, 2.0f, 0.0f, 0.9f, 0.25f, 0.06f, CORVACAMObjGrid::StockDisc, 3.0f, 0.0f,
                            1.0f),
              0);
    const float res = 0.25f;
    for (int j = 0; j < disc.m_nY; ++j)
        for (int i = 0; i < disc.m_nX; ++i) {
            const float x = Node(disc.m_fXMin, i, res), y = Node(disc.m_fYMin, j, res);
            const auto& segs = disc.m_vXY[static_cast<size_t>(i + j * disc.m_nX)].segments;
            if (x * x + y * y > 2.25f) {
                EXPECT_TRUE(segs.empty()) << i << " " << j;
            } else {
                ASSERT_EQ(segs.size(), 1u);
                EXPECT_FLOAT_EQ(segs[0].lo, 0.0f);
                EXPECT_FLOAT_EQ(segs[0].hi, 0.9f);
            }
        }
    // YZ needle (j, k) at y = 1, z = 0.45: x = ±sqrt(2.25 - 1); rows beyond the radius are empty.
    const int j1 = static_cast<int>(std::lround((1.0f - disc.m_fYMin) / res));
    const int kMid = static_cast<int>(std::lround((0.45f - disc.m_fZMin) / res));
    const auto& yz = disc.m_vYZ[static_cast<size_t>(j1 + kMid * disc.m_nY)].segments;
    ASSERT_EQ(yz.size(), 1u);
    EXPECT_NEAR(yz[0].hi, std::sqrt(1.25f), 1e-6f);
    EXPECT_NEAR(yz[0].lo, -std::sqrt(1.25f), 1e-6f);
    const int jOut = static_cast<int>(std::lround((1.75f - disc.m_fYMin) / res));
    EXPECT_TRUE(disc.m_vYZ[static_cast<size_t>(jOut + kMid * disc.m_nY)].segments.empty());
    // ZX needle (k, i) above the disc's top is empty.
    const int kTop = disc.m_nZ - 1;
    ASSERT_GT(Node(disc.m_fZMin, kTop, res), 0.9f);
    EXPECT_TRUE(disc.m_vZX[static_cast<size_t>(kTop + 8 * disc.m_nZ)].segments.empty());

    CORVACAMObjGrid cyl;
    ASSERT_EQ(cyl.InitGrid(-1.0f, 1.0f, -1.5f, 1.5f, -1.5f, 1.5f, 0.25f, 0.06f, CORVACAMObjGrid::StockCylinder, 2.0f,
                           2.0f, 1.0f),
              0);
    // XY needle at y = 0.5: z = ±sqrt(1 - 0.25); at y = 1.25 the row is empty.
    const int jHalf = static_cast<int>(std::lround((0.5f - cyl.m_fYMin) / res));
    const auto& xy = cyl.m_vXY[static_cast<size_t>(4 + jHalf * cyl.m_nX)].segments;
    ASSERT_EQ(xy.size(), 1u);
    EXPECT_NEAR(xy[0].hi, std::sqrt(0.75f), 1e-6f);
    const int jOut2 = static_cast<int>(std::lround((1.25f - cyl.m_fYMin) / res));
    EXPECT_TRUE(cyl.m_vXY[static_cast<size_t>(4 + jOut2 * cyl.m_nX)].segments.empty());
    // YZ needles span the work piece along X inside the radius.
    const int c = cyl.m_nY / 2;
    const auto& axis = cyl.m_vYZ[static_cast<size_t>(c + c * cyl.m_nY)].segments;
    ASSERT_EQ(axis.size(), 1u);
    EXPECT_FLOAT_EQ(axis[0].lo, -1.0f);
    EXPECT_FLOAT_EQ(axis[0].hi, 1.0f);
}

struct NeedleCase {
    const char* name;
    std::vector<CORVACAMSegment> before;
    float lo, hi;
    std::vector<CORVACAMSegment> after;   // in the order the update leaves them
    float removed;
};

// Grid minimum 0 and resolution 1 on the needle's axis: nodes at whole numbers.
const NeedleCase kNeedleCases[] = {
    {"no overlap", {{2.0f, 5.0f, 0}}, 5.0f, 6.0f, {{2.0f, 5.0f, 0}}, 0.0f},
    {"upper end cut", {{2.0f, 8.0f, 0}}, 6.5f, 9.0f, {{2.0f, 6.5f, 2}}, 1.5f},
    {"lower end cut", {{2.0f, 8.0f, 0}}, 1.0f, 3.5f, {{3.5f, 8.0f, 1}}, 1.5f},
    {"whole segment covered", {{2.0f, 8.0f, 0}}, 1.0f, 9.0f, {}, 6.0f},
    {"split inside", {{2.0f, 8.0f, 0}}, 4.5f, 5.5f, {{2.0f, 4.5f, 2}, {5.5f, 8.0f, 0}}, 1.0f},
    // The upper piece [7.2, 7.9] holds no node: it goes with the cut.
    {"split, upper piece without node", {{2.0f, 7.9f, 0}}, 4.5f, 7.2f, {{2.0f, 4.5f, 2}}, 3.4f},
    // The lower piece [2.1, 2.6] holds no node and is dropped whole.
    {"shortened piece without node", {{2.1f, 8.0f, 0}}, 2.6f, 9.0f, {}, 5.9f},
    {"split, lower piece without node", {{2.1f, 8.0f, 0}}, 2.6f, 5.5f, {{5.5f, 8.0f, 0}}, 3.4f},
    // The first segment is removed and the last one takes its place.
    {"swap-remove keeps walking",
     {{1.0f, 3.0f, 0}, {10.0f, 12.0f, 0}, {4.0f, 7.0f, 0}},
     0.5f,
     5.5f,
     {{5.5f, 7.0f, 1}, {10.0f, 12.0f, 0}},
     3.5f},
    {"marks accumulate", {{2.0f, 8.0f, 1}}, 6.0f, 9.0f, {{2.0f, 6.0f, 3}}, 2.0f},
};

TEST(CORVACAMObjGrid, UpdateNeedleCutsSplitsAndDropsPieces)
{
    CORVACAMObjGrid grid;
    grid.m_fResolution = 1.0f;
    for (const NeedleCase& c : kNeedleCases) {
        SCOPED_TRACE(c.name);
        CORVACAMNeedle needle;
        needle.segments = c.before;
        const float removed = grid.UpdateNeedle(needle, c.lo, c.hi, 0.0f);
        EXPECT_NEAR(removed, c.removed, 1e-5f);
        ASSERT_EQ(needle.segments.size(), c.after.size());
        for (size_t n = 0; n < c.after.size(); ++n) {
            EXPECT_FLOAT_EQ(needle.segments[n].lo, c.after[n].lo) << n;
            EXPECT_FLOAT_EQ(needle.segments[n].hi, c.after[n].hi) << n;
            EXPECT_EQ(needle.segments[n].marks, c.after[n].marks) << n;
        }
        EXPECT_EQ(needle.changed, c.removed > 0.0f || c.before.size() != c.after.size() ? 1 : 0);
    }
}

// A box stock [-3, 3]³ with resolution 0.75 (fine resolution 0.25: every
// snapped coordinate is exact in binary).
void MakeExactBox(CORVACAMObjGrid& grid)
{
    ASSERT_EQ(grid.InitGrid(-3.0f, 3.0f, -3.0f, 3.0f, -3.0f, 3.0f, 0.75f, 0.05f, CORVACAMObjGrid::StockBox, 0.0f, 0.0f,
                            1.0f),
              0);
}

TEST(CORVACAMObjGrid, PlungeSnapsToAThirdOfTheResolutionAndCutsTheRightNeedles)
{
    const float r = 1.0f, t = 0.25f;
    // Offsets of the tool from the grid minimum in fine cells: on a needle,
    // a third and two thirds past one, and half-way cases that round away
    // from zero (also below the grid minimum).
    const float offsets[][2] = {{12.0f, 12.0f}, {13.0f, 12.0f}, {14.0f, 13.0f}, {12.5f, 13.5f},
                                {-2.5f, 12.0f}, {14.5f, 1.0f},  {0.4f, 23.6f}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(testing::Message() << "offsets " << o[0] << ", " << o[1]);
        CORVACAMObjGrid grid;
        MakeExactBox(grid);
        const float x = grid.m_fXMin + o[0] * t, y = grid.m_fYMin + o[1] * t;
        const float z = 2.5f;   // the ball reaches 0.5 into the box's top
        const float hz = std::round((z - grid.m_fZMin) / t);
        const float start[3] = {x, y, z + 1.0f};
        const float end[3] = {x, y, z};
        float s = -7.0f, l = -7.0f, u = -7.0f;
        grid.MoveTo3Axis(start, r, 1, 1.0f, s, l, u);
        grid.MoveTo3Axis(end, r, 1, 1.0f, s, l, u);
        // The last sample of a plunge lies one sample short of its end.
        const float zLast = grid.m_vSamples.back().z;
        const float zSnap = grid.m_fZMin + std::round((zLast - grid.m_fZMin) / t) * t;
        (void)hz;
        const float sx = grid.m_fXMin + std::round(o[0]) * t;
        const float sy = grid.m_fYMin + std::round(o[1]) * t;
        for (int j = 0; j < grid.m_nY; ++j)
            for (int i = 0; i < grid.m_nX; ++i) {
                const float dx = Node(grid.m_fXMin, i, 0.75f) - sx, dy = Node(grid.m_fYMin, j, 0.75f) - sy;
                const float rho2 = dx * dx + dy * dy;
                const auto& segs = grid.m_vXY[static_cast<size_t>(i + j * grid.m_nX)].segments;
                ASSERT_EQ(segs.size(), 1u);
                if (rho2 < r * r - 1e-4f) {
                    // The lowest sample's ray decides: the deepest cut.
                    EXPECT_NEAR(segs[0].hi, zSnap - std::sqrt(r * r - rho2), 1e-5f) << i << " " << j;
                    EXPECT_EQ(segs[0].marks, CORVACAMSegment::UpperCut);
                } else if (rho2 > r * r + 1e-4f) {
                    EXPECT_FLOAT_EQ(segs[0].hi, grid.m_fZMax) << i << " " << j;
                }
            }
    }
}

TEST(CORVACAMObjGrid, FirstMoveOnlyPositionsAndZeroMovesRemoveNothing)
{
    CORVACAMObjGrid grid;
    ASSERT_EQ(orvena::test::MakeDiscStock(grid, kLow), 0);
    const std::vector<CORVACAMNeedle> before = grid.m_vXY;
    const float p[3] = {0.0f, 0.0f, 11.5f};
    float s = -7.0f, l = -7.0f, u = -7.0f;
    // After a reset the first move only stores the position; the figures stay.
    grid.MoveTo3Axis(p, 1.0f, 1, 1.0f, s, l, u);
    EXPECT_EQ(grid.m_nPrevPos, 1);
    EXPECT_FLOAT_EQ(s, -7.0f);
    EXPECT_FLOAT_EQ(l, -7.0f);
    EXPECT_FLOAT_EQ(u, -7.0f);
    EXPECT_TRUE(grid.m_vChangedCorners.empty());
    // A move of length zero: no sample, nothing removed, figures 0.
    grid.MoveTo3Axis(p, 1.0f, 1, 1.0f, s, l, u);
    EXPECT_TRUE(grid.m_vSamples.empty());
    EXPECT_FLOAT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(l, 0.0f);
    EXPECT_FLOAT_EQ(u, 0.0f);
    // A positioning move (cut flag 0) samples but removes nothing.
    const float q[3] = {3.0f, 0.0f, 11.5f};
    s = l = u = -7.0f;
    grid.MoveTo3Axis(q, 1.0f, 0, 1.0f, s, l, u);
    EXPECT_FALSE(grid.m_vSamples.empty());
    EXPECT_FLOAT_EQ(s, -7.0f);
    for (size_t n = 0; n < before.size(); ++n) {
        ASSERT_EQ(grid.m_vXY[n].segments.size(), before[n].segments.size());
        for (size_t m = 0; m < before[n].segments.size(); ++m)
            EXPECT_FLOAT_EQ(grid.m_vXY[n].segments[m].hi, before[n].segments[m].hi);
        EXPECT_EQ(grid.m_vXY[n].changed, 0);
    }
    // A reset forgets the position again.
    grid.ResetStock();
    EXPECT_EQ(grid.m_nPrevPos, 0);
    EXPECT_FLOAT_EQ(grid.m_fToolRadius, -1.0f);
}

TEST(CORVACAMObjGrid, SamplingCountsAndSpacing)
{
    CORVACAMObjGrid grid;
    ASSERT_EQ(orvena::test::MakeDiscStock(grid, kLow), 0);
    struct Case {
        float distance;
        size_t samples;
    };
    // count = int(d / 0.06), at least 1; the start is sampled, the end is not.
    const Case cases[] = {{0.33f, 5}, {0.01f, 1}, {0.061f, 1}, {1.0f, 16}};
    for (const Case& c : cases) {
        grid.m_fPos[0] = 1.0f, grid.m_fPos[1] = 2.0f, grid.m_fPos[2] = 3.0f;
        const float to[3] = {1.0f + c.distance, 2.0f, 3.0f};
        grid.SamplePath3Axis(to);
        ASSERT_EQ(grid.m_vSamples.size(), c.samples) << c.distance;
        EXPECT_FLOAT_EQ(grid.m_vSamples[0].x, 1.0f);
        EXPECT_NEAR(grid.m_vSamples.back().x, 1.0f + c.distance * static_cast<float>(c.samples - 1) / c.samples, 1e-6f);
    }
}

TEST(CORVACAMObjGrid, FourAxisStepsAndAngleWrap)
{
    CORVACAMObjGrid grid;
    ASSERT_EQ(orvena::test::MakeDiscStock(grid, kLow), 0);
    struct Case {
        float distance, from, to;
        int steps;
        float lastAngle;
    };
    // steps = max(ceil(d / 0.06), ceil(|turn| / 2), 1); the turn lies in (-180, 180].
    const Case cases[] = {
        {0.0f, 10.0f, 10.0f, 0, 0.0f},    {0.29f, 0.0f, 0.0f, 5, 0.0f},     {0.0f, 0.0f, 10.0f, 5, 8.0f},
        {0.01f, 0.0f, 0.5f, 1, 0.0f},     {0.3f, 0.0f, 30.0f, 15, 28.0f},   {0.0f, 350.0f, 10.0f, 10, 368.0f},
        {0.0f, 10.0f, 350.0f, 10, -8.0f}, {0.0f, 0.0f, 180.0f, 90, 178.0f}, {0.0f, 0.0f, -180.0f, 90, 178.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " mm, " << c.from << " -> " << c.to);
        grid.m_fPos[0] = grid.m_fPos[1] = grid.m_fPos[2] = 0.0f;
        grid.m_fAngle = c.from;
        const float to[3] = {c.distance, 0.0f, 0.0f};
        grid.SamplePath4Axis(to, c.to);
        ASSERT_EQ(static_cast<int>(grid.m_vSamples.size()), c.steps);
        if (c.steps > 0) {
            EXPECT_FLOAT_EQ(grid.m_vSamples[0].angle, c.from);
            EXPECT_NEAR(grid.m_vSamples.back().angle, c.steps > 1 ? c.lastAngle : c.from, 1e-4f);
        }
    }
}

TEST(CORVACAMObjGrid, GetRotatedCutterRoundsAndWraps)
{
    CORVACAMObjGrid grid;
    const float cases[][2] = {{-90.0f, 270}, {359.6f, 0},  {0.4f, 0},   {0.51f, 1}, {359.4f, 359},
                              {-0.3f, 0},    {-0.6f, 359}, {90.0f, 90}, {45.6f, 46}};
    for (const auto& c : cases)
        EXPECT_EQ(grid.GetRotatedCutter(c[0] * std::numbers::pi_v<float> / 180.0f), static_cast<int>(c[1])) << c[0];
}

TEST(CORVACAMObjGrid, RotatedCuttersReportProgressAndRescanOnlyForNewRadii)
{
    orvena::platform::testing::TestServices services;
    CORVAApp app;
    CORVACAMObjGrid grid;
    grid.m_pApp = &app;
    ASSERT_EQ(orvena::test::MakeCylinderStock(grid, kLow, 1.0f), 0);
    services.status.SetText(0, "Before");
    const float p[3] = {0.0f, 0.0f, 7.0f};
    grid.SetTool4Axis(p, 0.5f);
    ASSERT_EQ(grid.m_vRotatedCutters.size(), 360u);
    for (int b : {0, 90, 359})
        EXPECT_NEAR(grid.m_vRotatedCutters[static_cast<size_t>(b)].m_fAngle, b * std::numbers::pi_v<float> / 180.0f,
                    1e-6f);
    const std::vector<std::string> texts = services.status.Texts(0);
    ASSERT_EQ(texts.size(), 1u + 360u + 1u);
    EXPECT_EQ(texts[1], "Scan converting cutter: 0 %");
    EXPECT_EQ(texts[4], "Scan converting cutter: 1 %");
    EXPECT_EQ(texts[360], "Scan converting cutter: 100 %");
    EXPECT_EQ(texts.back(), "Before");
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(services.status.MaxWaitCursorDepth(), 1);
    // The same radius again scans nothing.
    grid.SetTool4Axis(p, 0.5f);
    EXPECT_EQ(services.status.Texts(0).size(), texts.size());
}

TEST(CORVACAMObjGrid, StraightCutFiguresScaleToCrossSectionAndRates)
{
    struct Case {
        float depth;
        bool upperPart;   // deeper than half the radius: the side removes too
    };
    const float r = 1.0f;
    for (const Case& c : {Case{0.3f, false}, Case{1.6f, true}}) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        CORVACAMObjGrid grid;
        ASSERT_EQ(orvena::test::MakeDiscStock(grid, kLow), 0);
        const float z = 12.0f - c.depth + r;
        const float a[3] = {-17.0f, 0.0f, z}, b[3] = {-5.0f, 0.0f, z};
        float s = 0.0f, l = 0.0f, u = 0.0f;
        grid.MoveTo3Axis(a, r, 0, 1.0f, s, l, u);
        const float feed = 2.0f;
        grid.MoveTo3Axis(b, r, 1, feed, s, l, u);
        // Cross-section of the groove: circular segment, plus the shank's
        // rectangle below the top when the ball is buried.
        const double d = std::min(c.depth, r);
        const double segment = r * r * std::acos((r - d) / r) - (r - d) * std::sqrt(2.0 * r * d - d * d);
        const double area = c.depth <= r ? segment : std::numbers::pi * r * r / 2.0 + 2.0 * r * (c.depth - r);
        // S is the largest sample's cross-section: snapping to a third of the
        // resolution makes single samples cut up to 5/3 of the mean.
        EXPECT_GE(s, 0.9 * area);
        EXPECT_LE(s, 2.0 * area);
        // Every removal is lower-part or upper-part, so the two maxima bound
        // the rate of the move.
        if (c.upperPart) {
            EXPECT_GT(u, 0.1f * l);
            EXPECT_LE(std::max(l, u), s * feed * 1.0001f);
            EXPECT_GE(l + u, s * feed * 0.9999f);
        } else {
            EXPECT_NEAR(l, s * feed, 1e-5f * s * feed);
            EXPECT_FLOAT_EQ(u, 0.0f);
        }
    }
}

TEST(CORVACAMObjGrid, FourAxisMeasuresOnlyTheNeedlesAlongTheRotaryAxis)
{
    orvena::platform::testing::TestServices services;
    CORVACAMObjGrid grid;
    ASSERT_EQ(orvena::test::MakeCylinderStock(grid, kLow, 2.0f), 0);
    const float r = 0.5f, depth = 0.3f;
    const float z = 6.0f - depth + r;
    float s = 0.0f, l = 0.0f, u = 0.0f;
    const float a[3] = {-9.0f, 0.0f, z}, b[3] = {4.0f, 0.0f, z};
    grid.MoveTo4Axis(a, 0.0f, r, 0, 1.0f, s, l, u);
    grid.MoveTo4Axis(b, 0.0f, r, 1, 1.0f, s, l, u);
    // Along X only the YZ needles see the groove's cross-section, once per sample.
    const double segment = r * r * std::acos((r - depth) / r) -
                           (r - depth) * std::sqrt(2.0 * r * depth - depth * depth);
    EXPECT_GE(s, 0.9 * segment);
    EXPECT_LE(s, 2.0 * segment);
    EXPECT_NEAR(l, s, 1e-5f * s);
    EXPECT_FLOAT_EQ(u, 0.0f);
    // Across X the YZ needles are cut over their whole chord at the first
    // sample, and barely after that; the figure is that maximum.
    CORVACAMObjGrid across;
    ASSERT_EQ(orvena::test::MakeCylinderStock(across, kLow, 2.0f), 0);
    const float c0[3] = {0.0f, -3.0f, z - 1.5f}, c1[3] = {0.0f, 3.0f, z - 1.5f};
    across.MoveTo4Axis(c0, 0.0f, r, 0, 1.0f, s, l, u);
    across.MoveTo4Axis(c1, 0.0f, r, 1, 1.0f, s, l, u);
    EXPECT_GT(s, 0.0f);
}

TEST(CORVACAMObjGrid, TurnStockTwiceRestoresEveryNeedle)
{
    CORVACAMObjGrid grid;
    ASSERT_EQ(orvena::test::MakeCylinderStock(grid, kLow), 0);
    orvena::test::Run3Axis(grid, {{-3.0f, 1.0f, 6.2f, 0}, {3.0f, 2.0f, 6.0f, 1}, {3.0f, -4.0f, 5.5f, 1}}, 1.0f);
    const auto xy = grid.m_vXY, yz = grid.m_vYZ, zx = grid.m_vZX;
    grid.TurnStock();
    EXPECT_TRUE(grid.m_vSlabs.empty());
    // Once turned, XY needle (i, j) holds (i, ny - 1 - j) negated.
    const int i = grid.m_nX / 2 + 3, j = grid.m_nY / 2 + 5;
    const auto& turned = grid.m_vXY[static_cast<size_t>(i + (grid.m_nY - 1 - j) * grid.m_nX)].segments;
    const auto& original = xy[static_cast<size_t>(i + j * grid.m_nX)].segments;
    ASSERT_EQ(turned.size(), original.size());
    for (size_t n = 0; n < turned.size(); ++n) {
        EXPECT_FLOAT_EQ(turned[n].lo, -original[n].hi);
        EXPECT_FLOAT_EQ(turned[n].hi, -original[n].lo);
    }
    grid.TurnStock();
    const auto same = [](const std::vector<CORVACAMNeedle>& a, const std::vector<CORVACAMNeedle>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t n = 0; n < a.size(); ++n) {
            if (a[n].changed != b[n].changed || a[n].segments.size() != b[n].segments.size())
                return false;
            for (size_t m = 0; m < a[n].segments.size(); ++m)
                if (a[n].segments[m].lo != b[n].segments[m].lo || a[n].segments[m].hi != b[n].segments[m].hi ||
                    a[n].segments[m].marks != b[n].segments[m].marks)
                    return false;
        }
        return true;
    };
    EXPECT_TRUE(same(grid.m_vXY, xy));
    EXPECT_TRUE(same(grid.m_vYZ, yz));
    EXPECT_TRUE(same(grid.m_vZX, zx));
}

TEST(CORVACAMObjGrid, ChangedBoxAndCutPoints)
{
    CORVACAMObjGrid grid;
    ASSERT_EQ(orvena::test::MakeDiscStock(grid, kLow), 0);
    float box[6];
    EXPECT_EQ(grid.GetChangedBox(box[0], box[1], box[2], box[3], box[4], box[5]), -1);
    const float r = 1.0f;
    orvena::test::Run3Axis(grid, orvena::test::StraightCut(-2.0f, 2.0f, 0.0f, 0.4f, r), r);
    ASSERT_EQ(grid.GetChangedBox(box[0], box[1], box[2], box[3], box[4], box[5]), 0);
    const float z = 12.0f - 0.4f + r;
    EXPECT_FLOAT_EQ(box[0], -2.0f - r);
    EXPECT_LT(box[1], 2.0f + r);
    EXPECT_FLOAT_EQ(box[2], -r);
    EXPECT_FLOAT_EQ(box[3], r);
    EXPECT_FLOAT_EQ(box[4], z - r);
    EXPECT_FLOAT_EQ(box[5], z + orvena::test::kCutterLength);
    std::vector<float> points;
    grid.CollectCutPoints(points);
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(points.size() % 3, 0u);
    // Every cut point lies on the groove's floor: at the ball's radius from
    // the centres' path (up to snapping), below the top.
    const float last = -2.0f + 4.0f * 65.0f / 66.0f;
    for (size_t n = 0; n < points.size(); n += 3) {
        const float dx = points[n] < -2.0f ? points[n] + 2.0f : std::max(points[n] - last, 0.0f);
        const float dz = points[n + 2] - z;
        EXPECT_LE(points[n + 2], 12.0f);
        EXPECT_NEAR(std::sqrt(dx * dx + points[n + 1] * points[n + 1] + dz * dz), r, 0.05f) << points[n];
    }
    // Marks and changed flags are consumed.
    grid.CollectCutPoints(points);
    EXPECT_TRUE(points.empty());
}

}   // namespace
