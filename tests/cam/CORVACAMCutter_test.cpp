/*
 * Tests a ball-end cutter, a half ball of radius r centred on the origin below a cylinder that
 * reaches up to z = L, first ray by ray and then as rasters of parallel rays. IntersectRay is held
 * against distances worked out by hand. The scans are judged by their grid sizes, their miss
 * markers, the volume their ray lengths add up to and, at angle zero, by IntersectRay itself. A
 * raster entry below m_fEmpty is a miss, so that comparison has to come before a length is used.
 * Sizes that are refused must leave the checked rasters empty.
 */
#include "cam/CORVACAMCutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The directions have unit length, so entry and exit are signed distances from start, negative
// behind it. The z ray at x = 0.6, for example, meets the ball at -sqrt(1 - 0.36) = -0.8 and the
// top disc at 2. A result of -1 is a miss, and the two distances are then not compared.
struct RayCase {
    const char* name;
    float start[3];
    float direction[3];
    int result;
    float entry;
    float exit;
};

// Radius 1, length 2.
const RayCase kRays[] = {
    {"axis upwards: ball bottom to top disc", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0, -1.0f, 2.0f},
    {"axis from below", {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 0, 4.0f, 7.0f},
    {"z ray off the axis", {0.6f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0, -0.8f, 2.0f},
    {"x ray through the ball", {0.0f, 0.0f, -0.6f}, {1.0f, 0.0f, 0.0f}, 0, -0.8f, 0.8f},
    {"x ray through the shank", {0.0f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.0f}, 0, -0.8660254f, 0.8660254f},
    {"x ray above the top disc", {0.0f, 0.0f, 2.5f}, {1.0f, 0.0f, 0.0f}, -1, 0.0f, 0.0f},
    {"x ray outside the radius", {0.0f, 1.2f, 0.5f}, {1.0f, 0.0f, 0.0f}, -1, 0.0f, 0.0f},
    {"z ray outside the radius", {1.1f, 0.0f, -3.0f}, {0.0f, 0.0f, 1.0f}, -1, 0.0f, 0.0f},
    // Enters the cylinder's side and leaves through the top disc.
    {"slanted ray into the top disc", {-2.0f, 0.0f, 0.0f}, {0.70710678f, 0.0f, 0.70710678f}, 0, 1.4142135f, 2.8284271f},
};

TEST(CORVACAMCutter, IntersectRayFindsEntryAndExitOfBallShankAndTop)
{
    CORVACAMCutter cutter;
    cutter.m_fRadius = 1.0f;
    cutter.m_fLength = 2.0f;
    for (const RayCase& c : kRays) {
        SCOPED_TRACE(c.name);
        float entry = 0.0f, exit = 0.0f;
        ASSERT_EQ(cutter.IntersectRay(c.start, c.direction, entry, exit), c.result);
        if (c.result == 0) {
            EXPECT_NEAR(entry, c.entry, 1e-5f);
            EXPECT_NEAR(exit, c.exit, 1e-5f);
        }
    }
}

// k is the number of whole steps in one radius. For r 0.5, L 1 and t 0.3, r / t = 1.67 gives k =
// 1, and 1 + 3.33 + 1 = 5.33 gives nz = 5.
struct UprightCase {
    float radius, length, resolution;
    int k, nz;
};

TEST(CORVACAMCutter, UprightScanSizesAndMarkers)
{
    // k = int(r / t); nz = int(k + L / t + 1) with L / t a real number.
    const UprightCase cases[] = {
        {1.0f, 3.0f, 0.05f, 20, 81},
        {0.5f, 1.0f, 0.3f, 1, 5},
        {0.04f, 1.0f, 0.05f, 0, 21},   // a radius below the resolution: one column across
        {1.0f, 0.1f, 0.25f, 4, 5},
    };
    for (const UprightCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.radius << " L " << c.length << " t " << c.resolution);
        CORVACAMCutter cutter;
        ASSERT_EQ(cutter.ScanConvert(c.radius, c.length, c.resolution), 0);
        // 2k + 1 is odd, so there is a middle column on the axis even when k is 0.
        EXPECT_EQ(cutter.m_nX, 2 * c.k + 1);
        EXPECT_EQ(cutter.m_nY, 2 * c.k + 1);
        EXPECT_EQ(cutter.m_nZ, c.nz);
        // The marker lies between the lowest possible entry, -r, and the fill value, -3r, so one
        // comparison separates hits from misses.
        EXPECT_FLOAT_EQ(cutter.m_fEmpty, -2.0f * c.radius);
        EXPECT_EQ(cutter.m_vZEntry.size(), static_cast<size_t>(cutter.m_nX * cutter.m_nY));
        EXPECT_EQ(cutter.m_vXEntry.size(), static_cast<size_t>(cutter.m_nY * cutter.m_nZ));
        // The axis ray enters at the ball's bottom and leaves at the top.
        const size_t centre = static_cast<size_t>(c.k + c.k * cutter.m_nX);
        EXPECT_FLOAT_EQ(cutter.m_vZEntry[centre], -c.radius);
        EXPECT_FLOAT_EQ(cutter.m_vZExit[centre], c.length);
        // Every ray that misses keeps the fill value at both ends.
        for (size_t n = 0; n < cutter.m_vXEntry.size(); ++n) {
            if (cutter.m_vXEntry[n] < cutter.m_fEmpty) {
                EXPECT_FLOAT_EQ(cutter.m_vXEntry[n], -3.0f * c.radius);
                EXPECT_FLOAT_EQ(cutter.m_vXExit[n], -3.0f * c.radius);
            }
        }
    }
}

// Volume of the solid from each raster: the sum of ray lengths times t².
double RasterVolume(const std::vector<float>& entries, const std::vector<float>& exits, float empty, float t)
{
    // Each ray stands for a column of cross-section t by t. Only exit minus entry is summed, so it
    // makes no difference whether a raster measures from the origin or from a box corner.
    double sum = 0.0;
    for (size_t n = 0; n < entries.size(); ++n)
        if (entries[n] >= empty)
            sum += exits[n] - entries[n];
    return sum * t * t;
}

TEST(CORVACAMCutter, TurnedScanHoldsTheSolidAtEveryAngle)
{
    const float r = 1.0f, L = 2.0f, t = 0.05f;
    // Half a ball plus a cylinder: 2.094 + 6.283 = 8.378, so the 2 % tolerance below allows about
    // 0.168.
    const double volume = 2.0 / 3.0 * std::numbers::pi * r * r * r + std::numbers::pi * r * r * L;
    for (const float degrees : {0.0f, 37.0f, 90.0f, 180.0f, 271.0f}) {
        SCOPED_TRACE(testing::Message() << degrees << " degrees");
        CORVACAMCutter cutter;
        ASSERT_EQ(cutter.ScanConvertRotated(degrees * std::numbers::pi_v<float> / 180.0f, r, L, t), 0);
        EXPECT_FLOAT_EQ(cutter.m_fEmpty, -(r + L));
        // The count depends on r but not on L or the angle: the turn leaves the cutter's extent
        // along X unchanged.
        EXPECT_EQ(cutter.m_nX, static_cast<int>(std::ceil(2.0f * (r + CORVACAMCutter::TurnedMargin) / t) + 1));
        for (const auto* raster : {&cutter.m_vXEntry, &cutter.m_vYEntry, &cutter.m_vZEntry}) {
            // The raster is recognised by its address, which pairs it with the exits of the same
            // axis.
            const auto* exits = raster == &cutter.m_vXEntry   ? &cutter.m_vXExit
                                : raster == &cutter.m_vYEntry ? &cutter.m_vYExit
                                                              : &cutter.m_vZExit;
            EXPECT_NEAR(RasterVolume(*raster, *exits, cutter.m_fEmpty, t), volume, 0.02 * volume);
        }
    }
}

TEST(CORVACAMCutter, TurnedScanAtAngleZeroMeasuresFromTheBoxCorner)
{
    const float r = 1.0f, L = 2.0f, t = 0.1f;
    CORVACAMCutter turned;
    ASSERT_EQ(turned.ScanConvertRotated(0.0f, r, L, t), 0);
    const float m = CORVACAMCutter::TurnedMargin;
    EXPECT_FLOAT_EQ(turned.m_fOX, -(r + m));
    EXPECT_FLOAT_EQ(turned.m_fOY, -(r + m));
    EXPECT_FLOAT_EQ(turned.m_fOZ, -(r + m));
    // An X ray's entry is its entry coordinate plus r + m.
    for (int j = 0; j < turned.m_nZ; ++j)
        for (int i = 0; i < turned.m_nY; ++i) {
            const size_t ray = static_cast<size_t>(i + j * turned.m_nY);
            if (turned.m_vXEntry[ray] < turned.m_fEmpty)
                continue;
            // With x = 0 at the start and +X as direction, the distance returned is the X
            // coordinate itself. A ray through the axis enters at -r, which the raster stores as
            // m.
            const float start[3] = {0.0f, turned.m_fOY + static_cast<float>(i) * t,
                                    turned.m_fOZ + static_cast<float>(j) * t};
            const float dir[3] = {1.0f, 0.0f, 0.0f};
            float entry = 0.0f, exit = 0.0f;
            ASSERT_EQ(turned.IntersectRay(start, dir, entry, exit), 0);
            EXPECT_NEAR(turned.m_vXEntry[ray], entry + r + m, 1e-5f);
        }
}

TEST(CORVACAMCutter, RefusesSizesItCannotHold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN rows matter because a test such as t <= 0 is false for NaN. The last row is refused
    // for its size: 1000 / 1e-4 is ten million steps per radius, and a raster of that many steps
    // squared is beyond a 32-bit count.
    const float cases[][3] = {{1.0f, 2.0f, 0.0f}, {1.0f, 2.0f, -0.1f}, {nan, 2.0f, 0.1f},
                              {1.0f, 2.0f, nan},  {0.0f, 2.0f, 0.1f},  {1000.0f, 2.0f, 1e-4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
        CORVACAMCutter cutter;
        EXPECT_EQ(cutter.ScanConvert(c[0], c[1], c[2]), -1);
        EXPECT_TRUE(cutter.m_vZEntry.empty());
        EXPECT_EQ(cutter.m_nX, 0);
        EXPECT_EQ(cutter.ScanConvertRotated(0.3f, c[0], c[1], c[2]), -1);
        EXPECT_TRUE(cutter.m_vXEntry.empty());
    }
}

}   // namespace
