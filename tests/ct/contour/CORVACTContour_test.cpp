/*
 * Checks how a surface mesh is moved onto the edge seen in a CT volume, first in stages and then
 * as a whole pass. The stage tests cover the header, the slice window, sampling along a line,
 * merging and slopes, and locating the edge by threshold or by steepest gradient, on small inputs
 * whose results can be worked out by hand. The pass tests run a sphere mesh against a blurred
 * sphere volume. The window moves only towards higher slices, and a pass is expected to close the
 * file and release the window even when a vertex throws.
 */
#include "ct/contour/CORVACTContour.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CFloatHistogram.h"
#include "core/CORVAAfxObject.h"
#include "ct/contour/ContourFixtures.h"
#include "objects/CObjTriMesh.h"
#include "support/CtFixtures.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace fs = std::filesystem;
using orvena::test::CtVolumeSpec;
using orvena::test::LogCapture;
using orvena::test::MakeIcosphere;

namespace {

fs::path TempFile(const std::string& name) { return orvena::test::ContourTempFile(name); }

// Raw value of the linear test volume; exact under bilinear interpolation.
uint32_t LinearRaw(int x, int y, int z) { return uint32_t(100 + 7 * x + 3 * y + 11 * z); }

// GoogleTest builds a new fixture object for each test, so the captured log and the override last
// for one test only.
class ContourTest : public ::testing::Test {
protected:
    LogCapture log;
    CORVAAfxObject::ScopedOverride afx{nullptr, nullptr, nullptr};
};

// ---- header ---------------------------------------------------------------------------------------

TEST_F(ContourTest, HeaderChecksTheExactSizeAndPlacesTheGrid)
{
    // The zeros in the refused rows are not compared. In the first row 8 voxels of 0.1 mm start at
    // 0.05 - 0.4 = -0.35, and 5 slices of 0.08 mm reach 2 x 0.08 = 0.16 to each side.
    struct Row {
        const char* what;
        CtVolumeSpec spec;
        int extraBytes;
        int result;
        int bytesPerValue;
        float xMin, xMax, zMin, zMax;
    };
    const Row rows[] = {
        {"exact size", {8, 4, 5, 2, 100.0f, 80.0f}, 0, 0, 2, -0.35f, 0.35f, -0.16f, 0.16f},
        {"one byte more", {8, 4, 5, 2, 100.0f, 80.0f}, 1, -1, 2, 0, 0, 0, 0},
        {"one byte less", {8, 4, 5, 2, 100.0f, 80.0f}, -1, -1, 2, 0, 0, 0, 0},
        {"width 1000 pads to 1024", {1000, 1, 1, 1, 100.0f, 100.0f}, 0, 0, 1, -51.15f, 48.75f, 0.0f, 0.0f},
        {"width 2000 pads to 2048", {2000, 1, 1, 1, 100.0f, 100.0f}, 0, 0, 1, -102.35f, 97.55f, 0.0f, 0.0f},
        {"width 3000 stays at 2048", {3000, 1, 1, 1, 100.0f, 100.0f}, 0, 0, 1, -102.35f, 197.55f, 0.0f, 0.0f},
        {"12 bits take one byte", {4, 4, 2, 1, 100.0f, 100.0f, 12}, 0, 0, 1, -0.15f, 0.15f, -0.05f, 0.05f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path path = TempFile("header.rek");
        ASSERT_TRUE(orvena::test::WriteRekRaw(path, row.spec, LinearRaw, 0xA5));
        if (row.extraBytes > 0) {
            std::ofstream(path, std::ios::binary | std::ios::app).put('x');
        } else if (row.extraBytes < 0) {
            fs::resize_file(path, fs::file_size(path) - 1);
        }
        CORVACTContour contour;
        contour.m_pMonitor = log.Monitor();
        EXPECT_EQ(contour.ReadHeader(path.string()), row.result);
        // The message must appear for the refused rows and for no others, which is why the log is
        // cleared at the end of each round.
        EXPECT_EQ(log.Contains("Invalid file size!\n"), row.result != 0);
        if (row.result == 0) {
            EXPECT_EQ(contour.m_nBytesPerValue, row.bytesPerValue);
            EXPECT_EQ(contour.m_nWidth, row.spec.width);
            EXPECT_NEAR(contour.m_fXMin, row.xMin, 1e-4);
            EXPECT_NEAR(contour.m_fXMax, row.xMax, 1e-4);
            EXPECT_NEAR(contour.m_fZMin, row.zMin, 1e-5);
            EXPECT_NEAR(contour.m_fZMax, row.zMax, 1e-5);
            EXPECT_NEAR(contour.m_fPixelSize, row.spec.pixelSizeUm * 0.001f, 1e-7);
        }
        contour.CloseFile();
        log.Clear();
    }
    CORVACTContour contour;
    contour.m_pMonitor = log.Monitor();
    EXPECT_EQ(contour.ReadHeader(TempFile("missing.rek").string()), -1);
    EXPECT_TRUE(log.Contains("Creating file failed!\n"));
}

TEST_F(ContourTest, BufferSlicesFollowTheMegabytesAndTheSliceCount)
{
    CORVACTContour contour;
    contour.m_pMonitor = log.Monitor();
    // The byte width keeps its default here, and 1 MB a slice implies that it is 2: 1024 x 512 x
    // 2.
    contour.m_nWidth = 1024;
    contour.m_nHeight = 512;   // 1 MB a slice
    contour.m_nNumSlices = 300;
    EXPECT_EQ(contour.GetBufferSlices(20.0f), 20);
    EXPECT_EQ(contour.GetBufferSlices(20.5f), 20);
    EXPECT_EQ(contour.GetBufferSlices(0.0f), 0);
    // The slice count caps the result: 500 MB would hold 500 slices, but there are only 300.
    EXPECT_EQ(contour.GetBufferSlices(-1.0f), 300) << "a negative size means 500 MB";
    contour.m_nNumSlices = 800;
    EXPECT_EQ(contour.GetBufferSlices(-1.0f), 500);
    // Slices of 0 bytes all fit, even into 0 MB. This case has to be caught before anything is
    // divided by the slice size.
    contour.m_nWidth = 0;
    EXPECT_EQ(contour.GetBufferSlices(0.0f), 800) << "empty slices";
}

// ---- slice window ---------------------------------------------------------------------------------

TEST_F(ContourTest, TheWindowMovesUpAndReadsTheFileOnceFrontToBack)
{
    // The value x + 10 y + 100 z differs for each voxel, because x + 10 y is at most 24 here, so a
    // slice in the wrong place cannot match.
    const CtVolumeSpec spec{5, 3, 250, 2, 100.0f, 100.0f};
    const fs::path path = TempFile("window.rek");
    ASSERT_TRUE(
        orvena::test::WriteRekRaw(path, spec, [](int x, int y, int z) { return uint32_t(x + 10 * y + 100 * z); }));
    CORVACTContour contour;
    contour.m_pMonitor = log.Monitor();
    ASSERT_EQ(contour.ReadHeader(path.string()), 0);
    // A copy read in one go serves as the reference for each window position.
    CORVACTVolume whole;
    ASSERT_EQ(contour.ReadWholeVolume(path.string(), whole), 0);
    ASSERT_EQ(contour.AllocateWindow(100, 3), 0);

    // A move keeps the last 2 x 3 + 1 = 7 slices and reads on from there. At slice 97 the window
    // 0...99 is too short for 97 + 3, so 93...99 stay and 100...192 are read, 93 new slices. At
    // 189 the reach ends exactly on 192 and the window still moves; at 249 it already ends at the
    // top slice and stays. The imports add up to 100 + 93 + 57 = 250, so each slice is read once.
    struct Step {
        int slice;
        int first, last, loaded;
    };
    // B = 100, depth 3: keeps 7 slices on every move.
    const Step steps[] = {{0, 0, 99, 100},
                          {50, 0, 99, 100},
                          {97, 93, 192, 100},
                          {189, 186, 249, 64},
                          {249, 186, 249, 64}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.slice);
        ASSERT_EQ(contour.MoveWindow(step.slice, step.slice), 0);
        EXPECT_EQ(contour.m_nFirst, step.first);
        EXPECT_EQ(contour.m_nLast, step.last);
        EXPECT_EQ(contour.m_Volume.m_nLoadedSlices, step.loaded);
        EXPECT_EQ(contour.CompareBuffer(whole), 0);
    }
    EXPECT_TRUE(log.Contains("slices = 0...99, valid slices = 100, imported: 100\n"));
    EXPECT_TRUE(log.Contains("slices = 93...192, valid slices = 100, imported: 93\n"));
    EXPECT_TRUE(log.Contains("slices = 186...249, valid slices = 64, imported: 57\n"));
    EXPECT_FALSE(log.Contains("Compare: failed!"));
    // A vertex below a window that already ends at the top slice.
    EXPECT_EQ(contour.MoveWindow(0, 10), -1);
}

TEST_F(ContourTest, SearchLinesSampleTheGridPlanesWithFaceValues)
{
    const CtVolumeSpec spec{16, 16, 16, 2, 100.0f, 100.0f};
    const fs::path path = TempFile("linear.rek");
    ASSERT_TRUE(orvena::test::WriteRekRaw(path, spec, LinearRaw));
    CORVACTContour contour;
    contour.m_pMonitor = log.Monitor();
    ASSERT_EQ(contour.ReadHeader(path.string()), 0);
    ASSERT_EQ(contour.AllocateWindow(16, 1), 0);
    ASSERT_EQ(contour.MoveWindow(0, 0), 0);
    // A line starts at the given point and runs 2 x 0.25 = 0.5 mm in its direction.
    contour.m_fLineHalfLength = 0.25f;
    {
        // Before the window holds slices no line has samples.
        CORVACTContour empty;
        ASSERT_EQ(empty.ReadHeader(path.string()), 0);
        ASSERT_EQ(empty.AllocateWindow(16, 1), 0);
        empty.m_fLineHalfLength = 0.25f;
        std::vector<float> points, values;
        const float start[3] = {0.013f, 0.021f, 0.037f};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        empty.SampleLine(start, up, points, values);
        EXPECT_TRUE(values.empty());
    }
    const float p = 0.1f;
    // The value the linear volume has at a point (exact for bilinear faces).
    auto expected = [&](const float* q) {
        // Millimetres are turned back into voxel indices. At the centre of the volume each index
        // is 7.5, so the value is 100 + 21 x 7.5 = 257.5.
        const double x = (q[0] - contour.m_fXMin) / p, y = (q[1] - contour.m_fYMin) / p,
                     z = (q[2] - contour.m_fZMin) / p;
        return 100.0 + 7.0 * x + 3.0 * y + 11.0 * z;
    };

    // Samples lie where the line crosses voxel planes, at -0.75 + 0.1 i. From x = 0.013 to 0.513
    // these are 0.05, 0.15, 0.25, 0.35 and 0.45, so 5 samples. The diagonal covers 0.289 mm on
    // each axis and crosses 3 planes there, 9 in all. From z = -0.78 the line first meets the
    // window at its bottom plane, -0.75.
    struct Row {
        const char* what;
        float start[3];
        float direction[3];
        size_t samples;
        bool firstOnBoundary;
    };
    const float d = 1.0f / std::sqrt(3.0f);
    const Row rows[] = {
        {"along +x inside", {0.013f, 0.021f, 0.037f}, {1, 0, 0}, 5, false},
        {"along -y inside", {0.013f, 0.021f, 0.037f}, {0, -1, 0}, 5, false},
        {"diagonal", {0.013f, 0.021f, 0.037f}, {d, d, d}, 9, false},
        {"from below the window", {0.013f, 0.021f, -0.78f}, {0, 0, 1}, 5, true},
        {"too far from the window", {0.013f, 0.021f, -1.5f}, {0, 0, 1}, 0, false},
        {"away from the window", {0.013f, 0.021f, -0.78f}, {0, 0, -1}, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<float> points;
        std::vector<float> values;
        contour.SampleLine(row.start, row.direction, points, values);
        ASSERT_EQ(points.size(), 3 * values.size());
        if (row.samples > 0) {
            EXPECT_EQ(values.size(), row.samples);
        }
        float before = -1.0f;
        for (size_t q = 0; q < values.size(); ++q) {
            const float* pt = &points[3 * q];
            EXPECT_NEAR(values[q], expected(pt), 1e-2) << q;
            float along = 0.0f;
            for (int c = 0; c < 3; ++c)
                along += (pt[c] - row.start[c]) * row.direction[c];
            EXPECT_GE(along, -1e-5f);
            EXPECT_LE(along, 0.5f + 1e-5f);
            EXPECT_GE(along + 1e-6f, before) << "in line order";
            before = along;
        }
        if (row.firstOnBoundary) {
            EXPECT_NEAR(points[2], contour.m_fZMin, 1e-5) << "entry on the window's bottom face";
        }
    }
}

TEST_F(ContourTest, MergingSlopesAndTheResampledProfile)
{
    CORVACTContour contour;
    contour.m_pMonitor = log.Monitor();
    // The first two gaps, 0.004 each, are below this limit and the last, 0.012, is above it. Three
    // samples become one at their mean, position 0.004 and value (1.0 + 0.8 + 0.6) / 3 = 0.8, and
    // both vectors shrink in place.
    contour.m_fMinPointDistance = 0.01f;
    std::vector<float> points = {0, 0, 0, 0.004f, 0, 0, 0.008f, 0, 0, 0.02f, 0, 0};
    std::vector<float> values = {1.0f, 0.8f, 0.6f, 0.2f};
    EXPECT_EQ(contour.MergeCloseSamples(points, values), 2);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(points[0], 0.004f, 1e-7);
    EXPECT_NEAR(values[0], 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(points[3], 0.02f);
    EXPECT_FLOAT_EQ(values[1], 0.2f);

    std::vector<float> positions, slopes;
    const std::vector<float> line = {0, 0, 0, 0, 0.1f, 0, 0, 0.3f, 0};
    const std::vector<float> grey = {1.0f, 0.9f, 0.5f};
    // n samples give n - 1 slopes, each placed midway between its two samples: (0.5 - 0.9) / 0.2 =
    // -2 at position 0.2. A single sample therefore gives none.
    EXPECT_EQ(contour.GetProfileSlopes(line, grey, positions, slopes), 2);
    EXPECT_NEAR(positions[0], 0.05f, 1e-6);
    EXPECT_NEAR(positions[1], 0.2f, 1e-6);
    EXPECT_NEAR(slopes[0], -1.0f, 1e-5);
    EXPECT_NEAR(slopes[1], -2.0f, 1e-5);
    EXPECT_EQ(contour.GetProfileSlopes({0, 0, 0}, {1.0f}, positions, slopes), 0);

    // A straight ramp resamples onto the same ramp, along the same line.
    std::vector<float> ramp, rampValues;
    // Value and position are tied by value = 1 - x, so each resampled point can be checked on its
    // own, whatever the new spacing is.
    for (int q = 0; q < 6; ++q) {
        ramp.insert(ramp.end(), {0.1f * q, 0.0f, 0.0f});
        rampValues.push_back(1.0f - 0.1f * q);
    }
    contour.ResampleProfile(ramp, rampValues);
    ASSERT_GT(rampValues.size(), 6u);
    for (size_t q = 0; q < rampValues.size(); ++q) {
        EXPECT_NEAR(rampValues[q], 1.0f - ramp[3 * q], 2e-3);
        EXPECT_NEAR(ramp[3 * q + 1], 0.0f, 1e-6);
    }
}

// ---- edge location --------------------------------------------------------------------------------

// A profile along x with samples 0.1 mm apart.
std::vector<float> LinePoints(size_t n)
{
    std::vector<float> points;
    for (size_t q = 0; q < n; ++q)
        points.insert(points.end(), {0.1f * float(q), 0.0f, 0.0f});
    return points;
}

TEST_F(ContourTest, LocalThresholdFindsTheLevelCrossingOrRefuses)
{
    CORVACTContour contour;
    contour.m_pMonitor = log.Monitor();
    contour.m_fS1 = 0.01f;
    contour.m_fCalibration = 1.0f;
    struct Row {
        const char* what;
        std::vector<float> values;
        int a;
        int result;
        float x;   // the crossing
    };
    // The level lies halfway between the values at the two ends of the edge. For the step it is
    // (0.9 + 0.1) / 2 = 0.5, crossed between 0.6 at 0.3 and 0.1 at 0.4, so x = 0.3 + 0.1 x 0.1 /
    // 0.5 = 0.32. A nearest sample at either end of the profile is refused, even though the values
    // do cross the level.
    const Row rows[] = {
        {"a step", {0.9f, 0.9f, 0.9f, 0.6f, 0.1f, 0.1f, 0.1f}, 3, 0, 0.32f},
        // No slope reaches -G: bounds 0 and n - 2, level (1.0 + 0.0) / 2.
        {"an even fall", {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, -0.2f}, 2, 0, 0.25f},
        // A level exactly on a sample is no strict crossing.
        {"a level on a sample", {0.9f, 0.9f, 0.9f, 0.5f, 0.1f, 0.1f, 0.1f}, 3, -1, 0},
        {"nearest sample first", {0.9f, 0.5f, 0.1f}, 0, -1, 0},
        {"nearest sample last", {0.9f, 0.5f, 0.1f}, 2, -1, 0},
        {"rising across the edge", {0.1f, 0.1f, 0.5f, 0.9f, 0.9f}, 2, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> points = LinePoints(row.values.size());
        // No crossing can lie at -7, so a write on the refusing path would be seen.
        float at[3] = {-7.0f, -7.0f, -7.0f};
        EXPECT_EQ(contour.FindLocalThreshold(points, row.values, row.a, at), row.result);
        if (row.result == 0) {
            EXPECT_NEAR(at[0], row.x, 1e-5);
        } else {
            EXPECT_EQ(at[0], -7.0f) << "no position written";
        }
    }
    // Calibration 0.5 moves the level a quarter of the way down from the top.
    contour.m_fCalibration = 0.5f;
    // Calibration 1 puts the level halfway down, 0.5 a quarter: 0.9 - 0.8 / 4 = 0.7, crossed
    // between 0.9 at 0.2 and 0.6 at 0.3.
    const std::vector<float> step = {0.9f, 0.9f, 0.9f, 0.6f, 0.1f, 0.1f, 0.1f};
    float at[3];
    ASSERT_EQ(contour.FindLocalThreshold(LinePoints(step.size()), step, 3, at), 0);
    EXPECT_NEAR(at[0], 0.2f + 0.1f * 0.2f / 0.3f, 1e-5);
}

TEST_F(ContourTest, MaxGradientCodesAndCalibration)
{
    CORVACTContour contour;
    contour.m_pMonitor = log.Monitor();
    contour.m_fS1 = 0.01f;
    contour.m_fS2 = 0.01f;
    contour.m_fS3 = 0.5f;
    contour.m_fCalibration = 1.0f;
    // Slopes of a symmetric dip around u = 0.5.
    std::vector<float> positions, slopes;
    // Seven slopes, at u = 0.2 to 0.8, form the dip, from -0.28 at its ends to -1 in the middle;
    // the four outside it are 0.
    for (int q = 0; q <= 10; ++q) {
        const float u = 0.1f * q;
        positions.push_back(u);
        slopes.push_back(std::fabs(u - 0.5f) < 0.35f ? -(1.0f - 8.0f * (u - 0.5f) * (u - 0.5f)) : 0.0f);
    }
    float t = 0.0f;
    int size = 0;
    ASSERT_EQ(contour.FindMaxGradient(positions, slopes, 2, t, size), CORVACTContour::GradientOk);
    EXPECT_NEAR(t, 0.5f, 1e-4);
    EXPECT_EQ(size, 9) << "the run of 7 with the slope on either side";

    // Calibration 0 and 2 give the inner and the outer root of the level
    // S3 x peak; 0.5 and 1.5 lie halfway between them and the vertex.
    auto at = [&](float calibration, float s3) {
        contour.m_fCalibration = calibration;
        contour.m_fS3 = s3;
        float where = -1.0f;
        // Error codes come back as multiples of 100, far from the positions 0 to 1, so a failure
        // cannot pass for a position.
        const int code = contour.FindMaxGradient(positions, slopes, 5, where, size);
        return code == 0 ? where : float(code) * 100.0f;
    };
    const float vertex = at(1.0f, 0.5f);
    const float r1 = at(0.0f, 0.5f);
    const float r2 = at(2.0f, 0.5f);
    EXPECT_NEAR(vertex, 0.5f, 1e-4);
    EXPECT_LT(r1, vertex - 0.05f);
    EXPECT_NEAR(r2 - vertex, vertex - r1, 1e-4) << "a symmetric parabola";
    EXPECT_NEAR(at(0.5f, 0.5f), (r1 + vertex) / 2.0f, 1e-4);
    EXPECT_NEAR(at(1.5f, 0.5f), (r2 + vertex) / 2.0f, 1e-4);
    EXPECT_NEAR(at(0.5f, 0.999f), vertex, 0.02f) << "a level near the peak leaves little to move";
    // A level of 1.5 x peak lies beyond the vertex, where the parabola has no roots. It is refused
    // even at calibration 1, whose result would be the vertex itself.
    EXPECT_EQ(at(1.0f, 1.5f), float(CORVACTContour::GradientCalibrationError) * 100.0f);

    contour.m_fCalibration = 1.0f;
    // Two slopes: a weighted position, never a fit.
    EXPECT_EQ(contour.FindMaxGradient({0.05f, 0.15f}, {-1.0f, -3.0f}, 1, t, size), 0);
    EXPECT_EQ(size, 2);
    // Each slope weighs in with its size less 0.02: 2.98 at 0.15 and 0.98 at 0.05 give 0.496 /
    // 3.96 = 0.1253.
    EXPECT_NEAR(t, (2.98f * 0.15f + 0.98f * 0.05f) / (2.98f + 0.98f), 1e-4);
    // No slope reaches the level.
    EXPECT_EQ(contour.FindMaxGradient({0.05f, 0.15f, 0.25f}, {0.1f, 0.2f, 0.1f}, 1, t, size),
              CORVACTContour::GradientSegmentationError);
    // The size is written on failure too, so the 2 from the call before does not survive.
    EXPECT_EQ(size, 0);
    // Growing a run: the centre moves to the nearest slope at the level, the
    // run reaches the first slopes above it on either side.
    const std::vector<float> run = {0.0f, -1.0f, -3.0f, -1.0f, 0.0f, 0.0f};
    // From index 5 the nearest slope at or below -0.5 is at index 3, and the centre comes back
    // moved there. The run below the level covers 1 to 3; with 0 and 4, the first slopes above it,
    // the count is 5.
    int first = 0, centre = 5, last = 4;
    EXPECT_EQ(contour.GrowEdgeSegment(run, -0.5f, first, centre, last), 5);
    EXPECT_EQ(centre, 3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
    first = 0, centre = 2, last = 5;
    EXPECT_EQ(contour.GrowEdgeSegment(run, -5.0f, first, centre, last), 0);
    // Three collinear slopes: c2 = 0, no minimum.
    float peak = 0, c0 = 0, c1 = 0, c2 = 0;
    // This fit and the next fail for different reasons. Here equal steps leave no curvature. In
    // the next one the rate of change falls from 10 to 5 between the two intervals, so it reaches
    // 0 at 0.35, past the last position 0.3.
    EXPECT_EQ(contour.FitGradientParabola({0.1f, 0.2f, 0.3f}, {-1.0f, -2.0f, -3.0f}, 0, 2, t, peak, c0, c1, c2),
              CORVACTContour::GradientQRInvalid);
    // A vertex outside its run.
    EXPECT_EQ(contour.FitGradientParabola({0.1f, 0.2f, 0.3f}, {-3.0f, -2.0f, -1.5f}, 0, 2, t, peak, c0, c1, c2),
              CORVACTContour::GradientQRInvalid);
    ASSERT_EQ(contour.FitGradientParabola({0.1f, 0.2f, 0.3f}, {-1.0f, -2.0f, -1.0f}, 0, 2, t, peak, c0, c1, c2), 0);
    EXPECT_NEAR(t, 0.2f, 1e-5);
    EXPECT_NEAR(peak, -2.0f, 1e-4);
}

// The plot windows get the profile as an x-y curve with the extra points.
TEST_F(ContourTest, ProfileWindowsShowTheirCurves)
{
    struct Shown {
        std::string title;
        std::vector<float> x, y, extraX, extraY;
        bool created = false;
    };
    struct RecordingWindow : IHistogramWindow {
        explicit RecordingWindow(Shown* into) : shown(into) {}
        void SetHistogram(float, float, float, std::vector<int32_t>) override {}
        void SetTableColumns(std::vector<float>, std::vector<float>, std::vector<float>) override {}
        void SetXYCurve(std::vector<float> x, std::vector<float> y, std::vector<float> ex,
                        std::vector<float> ey) override
        {
            shown->x = std::move(x);
            shown->y = std::move(y);
            shown->extraX = std::move(ex);
            shown->extraY = std::move(ey);
        }
        // The window deletes itself here, so a caller must give up its unique_ptr before this
        // call, or the object would be deleted twice. What it received is recorded outside the
        // window so that it can still be read afterwards.
        void Create() override
        {
            shown->created = true;
            delete this;
        }
        Shown* shown;
    };
    std::vector<Shown> windows;
    // The windows keep pointers into this vector, so it must not reallocate; room for 4 covers the
    // 2 created here.
    windows.reserve(4);
    const HistogramWindowFactory saved = CFloatHistogram::SetWindowFactory([&windows](const std::string& title) {
        windows.push_back(Shown{title, {}, {}, {}, {}, false});
        return std::unique_ptr<IHistogramWindow>(new RecordingWindow(&windows.back()));
    });
    CORVACTContour contour;
    contour.m_pMonitor = log.Monitor();
    contour.ShowGreyValueProfile({0, 0, 0, 0, 0.3f, 0.4f}, {0.9f, 0.2f});
    contour.ShowGradientProfile({0.1f, 0.2f}, {-1.0f, -2.0f}, {0.1f, 0.15f, 0.2f}, {-1.1f, -1.9f, -2.1f});
    // Restored before the first ASSERT, since an early return would leave a factory behind that
    // refers to the local vector.
    CFloatHistogram::SetWindowFactory(saved);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].title, "Greyvalue Profile");
    EXPECT_TRUE(windows[0].created);
    ASSERT_EQ(windows[0].x.size(), 2u);
    EXPECT_NEAR(windows[0].x[1], 0.5f, 1e-6) << "distance from the first sample";
    EXPECT_EQ(windows[0].y, (std::vector<float>{0.9f, 0.2f}));
    EXPECT_TRUE(windows[0].extraX.empty());
    EXPECT_EQ(windows[1].title, "Gradient Profile");
    EXPECT_EQ(windows[1].extraY, (std::vector<float>{-1.1f, -1.9f, -2.1f}));
    EXPECT_TRUE(log.Contains("t = 0.500000, greyval = 0.200000\n"));
    EXPECT_TRUE(log.Contains("t = 0.200000, gradient = -2.000000\n"));
}

// ---- the pass -------------------------------------------------------------------------------------

class ContourPassTest : public ContourTest {
protected:
    // Runs once before the first test of the suite, so the volume is written a single time and the
    // tests read it through s_path.
    static void SetUpTestSuite()
    {
        s_path = TempFile("sphere.rek");
        ASSERT_TRUE(orvena::test::WriteBlurredSphere(s_path));
    }

    static CObjTriMesh Ball(float radius, float cx = 0.0f)
    {
        CObjTriMesh mesh = MakeIcosphere(4, radius, cx, 0.0f, 0.0f);
        mesh.ComputeBoundingBox();
        return mesh;
    }

    // The radius is measured from the origin, so a shifted ball would show its shift as an error.
    // An empty mesh gives 0, which is why a caller has to check the point count as well.
    static double WorstRadiusError(const CObjTriMesh& mesh, double radius)
    {
        double worst = 0.0;
        for (const CORVAPt& p : mesh.m_vPoints) {
            float x, y, z;
            p.GetCoords(x, y, z);
            worst = std::max(worst, std::fabs(std::sqrt(double(x) * x + double(y) * y + double(z) * z) - radius));
        }
        return worst;
    }

    static inline fs::path s_path;
};

TEST_F(ContourPassTest, BothMethodsMoveASphereOntoTheVolumesSurface)
{
    // The ball starts 0.5 mm inside the surface at radius 10, and each method has to bring even
    // the worst vertex to within 0.05 mm of it.
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        CObjTriMesh input = Ball(9.5f);
        CObjTriMesh output;
        CORVACTContour contour;
        contour.m_pMonitor = log.Monitor();
        ASSERT_EQ(contour.CalculateContour(input, method, 3.0f, 8.0f, 0.01f, 0.01f, 0.5f, 0.01f, 1.0f, 20.0f,
                                           s_path.string(), output),
                  0);
        EXPECT_EQ(output.GetNumPoints(), input.GetNumPoints());
        EXPECT_LT(WorstRadiusError(output, 10.0), 0.05);
        EXPECT_NEAR(WorstRadiusError(input, 9.5), 0.0, 1e-4) << "the input stays";
        EXPECT_TRUE(log.Contains(std::to_string(input.GetNumPoints()) + "/" + std::to_string(input.GetNumPoints()) +
                                 " vertices changed, 0 unchanged\n"));
        EXPECT_FALSE(contour.m_bFileOpen);
        EXPECT_EQ(contour.m_Volume.m_nSliceCapacity, 0) << "the window is released";
    }
    EXPECT_TRUE(log.Contains("QR failed: 0, QR invalid: 0, segmentation error: 0, calibration error: 0, ok: "));
}

TEST_F(ContourPassTest, OneAndSixteenThreadsGiveTheSameMesh)
{
    std::vector<CObjTriMesh> results;
    // The thread count would outlast this test, so it is saved here and put back after both runs.
    const int saved = omp_get_max_threads();
    for (int threads : {1, 16}) {
        omp_set_num_threads(threads);
        // One mesh is both input and output. A vertex worked out from a neighbour that had already
        // moved would then depend on which thread came first.
        CObjTriMesh mesh = Ball(9.6f, 0.3f);
        CORVACTContour contour;
        contour.m_pMonitor = log.Monitor();
        // A small buffer makes the window move several times.
        ASSERT_EQ(contour.CalculateContour(mesh, 0, 3.0f, 8.0f, 0.01f, 0.01f, 0.5f, 0.01f, 1.0f, 1.0f, s_path.string(),
                                           mesh),
                  0);
        results.push_back(mesh);
    }
    omp_set_num_threads(saved);
    ASSERT_EQ(results[0].GetNumPoints(), results[1].GetNumPoints());
    for (int v = 0; v < results[0].GetNumPoints(); ++v) {
        float a[3], b[3];
        results[0].m_vPoints[size_t(v)].GetCoords(a[0], a[1], a[2]);
        results[1].m_vPoints[size_t(v)].GetCoords(b[0], b[1], b[2]);
        // Compared bit for bit, because a tolerance would hide small differences caused by the
        // order of the threads.
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << v;
    }
    EXPECT_TRUE(log.Contains("i = ")) << "the window moved";
}

TEST_F(ContourPassTest, TheSerialVariantMovesEveryVertexAsThePassDoes)
{
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        CObjTriMesh input = Ball(9.5f);
        CObjTriMesh parallel;
        CObjTriMesh serial;
        // Separate objects, so no window or file state passes from one variant to the other.
        CORVACTContour first;
        CORVACTContour second;
        ASSERT_EQ(first.CalculateContour(input, method, 3.0f, 8.0f, 0.01f, 0.01f, 0.5f, 0.01f, 1.0f, 1.0f,
                                         s_path.string(), parallel),
                  0);
        ASSERT_EQ(second.CalculateContourSerial(input, method, 3.0f, 8.0f, 0.01f, 0.01f, 0.5f, 0.01f, 1.0f, 1.0f,
                                                s_path.string(), serial),
                  0);
        ASSERT_EQ(serial.GetNumPoints(), parallel.GetNumPoints());
        for (int v = 0; v < serial.GetNumPoints(); ++v) {
            float a[3], b[3];
            serial.m_vPoints[size_t(v)].GetCoords(a[0], a[1], a[2]);
            parallel.m_vPoints[size_t(v)].GetCoords(b[0], b[1], b[2]);
            ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << v;
        }
    }
}

TEST_F(ContourPassTest, AFailingVertexStopsThePassWithAnException)
{
    // The hook is static, so it is not tied to one contour object and has to be cleared after the
    // call. OpenMP lets no exception leave a parallel region: an error raised by a vertex there
    // must be caught inside and reported afterwards, here as an int.
    CORVACTContour::SetVertexFaultForTests([](int vertex) {
        if (vertex == 700)
            throw std::runtime_error("vertex work failed");
    });
    CObjTriMesh input = Ball(9.5f);
    CObjTriMesh output;
    CORVACTContour contour;
    contour.m_pMonitor = log.Monitor();
    int raised = 0;
    try {
        contour.CalculateContour(input, 0, 3.0f, 8.0f, 0.01f, 0.01f, 0.5f, 0.01f, 1.0f, 20.0f, s_path.string(), output);
    } catch (int code) {
        raised = code;
    }
    CORVACTContour::SetVertexFaultForTests({});
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(log.Contains("exType = 3\n"));
    // An exception must give back the file and the window just as a normal end does.
    EXPECT_FALSE(contour.m_bFileOpen);
    EXPECT_EQ(contour.m_Volume.m_nSliceCapacity, 0);
}

TEST_F(ContourPassTest, RefusalsLeaveTheOutputAlone)
{
    struct Row {
        const char* what;
        float cx;
        float bufferMB;
    };
    // A buffer of 0 MB holds 0 slices. The shifted ball covers x from 50.5 to 69.5 and so misses
    // the volume altogether.
    const Row rows[] = {
        {"a buffer of 0 MB", 0.0f, 0.0f},
        {"a mesh beside the volume", 60.0f, 20.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjTriMesh input = Ball(9.5f, row.cx);
        CObjTriMesh output;
        CORVACTContour contour;
        contour.m_pMonitor = log.Monitor();
        EXPECT_EQ(contour.CalculateContour(input, 0, 3.0f, 3.0f, 0.01f, 0.01f, 0.01f, 0.01f, 1.0f, row.bufferMB,
                                           s_path.string(), output),
                  -1);
        EXPECT_EQ(output.GetNumPoints(), 0);
        EXPECT_FALSE(contour.m_bFileOpen);
    }
    // A usable mesh and buffer leave the missing file as the reason to refuse.
    CObjTriMesh input = Ball(9.5f);
    CObjTriMesh output;
    EXPECT_EQ(CORVACTContour().CalculateContour(input, 0, 3.0f, 3.0f, 0.01f, 0.01f, 0.01f, 0.01f, 1.0f, 20.0f,
                                                TempFile("absent.rek").string(), output),
              -1);
}

}   // namespace
