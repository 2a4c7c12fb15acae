// The deviation colour scales: band limits and colours, the lookup at and
// around every limit, the out-of-range and undefined colours, the continuous
// ramp and the tolerance mode, the legend layouts, and the legend's pixels
// in a headless context.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "analysis/compare/CDeviationColorScale.h"
#include "objects/MeshObjectUtils.h"
#include "support/GLContext.h"

namespace {

// Expected colours shared by the tests. Grey stands for undefined values and for out-of-range
// bands that are switched off; the two dark colours mark values beyond the display or plot range.
const CDeviationColor Grey{0.75f, 0.75f, 0.75f};
const CDeviationColor Red{1, 0, 0}, Yellow{1, 1, 0}, Green{0, 1, 0}, Cyan{0, 1, 1}, Blue{0, 0, 1};
const CDeviationColor DarkRed{0.45f, 0, 0}, DarkBlue{0, 0, 0.45f};

std::string Str(const CDeviationColor& c)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%g, %g, %g)", c.r, c.g, c.b);
    return buffer;
}

// The small tolerance is for interpolated colours such as 1/3 and 2/3, which have no exact float.
// Tests that need identical colours compare with == instead.
void ExpectColor(const CDeviationColor& got, const CDeviationColor& want, const std::string& what)
{
    EXPECT_NEAR(got.r, want.r, 1e-6f) << what << ": " << Str(got);
    EXPECT_NEAR(got.g, want.g, 1e-6f) << what << ": " << Str(got);
    EXPECT_NEAR(got.b, want.b, 1e-6f) << what << ": " << Str(got);
}

// BuildColorTable runs last because limits and colours are derived from the values set before it.
// With the default radius of 2, values above 2 + 1 = 3 count as undefined.
CBandColorScale Scale(int n, float u, float t, bool outOfRange = true, float radius = 2.0f)
{
    CBandColorScale scale;
    scale.SetSegmentCount(n);
    scale.SetDisplayRange(u);
    scale.SetTolerance(t);
    scale.SetShowOutOfRange(outOfRange);
    scale.SetSearchRadius(radius);
    scale.BuildColorTable();
    return scale;
}

// ---- banded scale -----------------------------------------------------------

TEST(CBandColorScaleTest, LimitsAndColoursForElevenBands)
{
    // Eleven bands have ten limits. The two outer bands and the tolerance band leave (11 - 3) / 2
    // = 4 bands on each side, each (1.0 - 0.2) / 4 = 0.2 wide.
    const CBandColorScale scale = Scale(11, 1.0f, 0.2f);
    const std::vector<float> limits = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, -0.2f, -0.4f, -0.6f, -0.8f, -1.0f};
    ASSERT_EQ(scale.GetLimits().size(), limits.size());
    for (size_t k = 0; k < limits.size(); ++k)
        EXPECT_NEAR(scale.GetLimits()[k], limits[k], 1e-6f) << k;
    // Exactly mirrored halves.
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(scale.GetLimits()[9 - k], -scale.GetLimits()[k]);
    // Band 0 is out of range above, 5 is the tolerance band and 10 is out of range below. Between
    // them green rises in steps of 1/3 from red to yellow, and the negative side mirrors this from
    // cyan to blue.
    const CDeviationColor colours[] = {DarkRed, Red,  {1, 1.0f / 3, 0}, {1, 2.0f / 3, 0}, Yellow,
                                       Green,   Cyan, {0, 2.0f / 3, 1}, {0, 1.0f / 3, 1}, Blue,
                                       DarkBlue};
    // The table is flat, three floats for each band: 3 * 11 = 33.
    ASSERT_EQ(scale.GetColors().size(), 33u);
    for (int band = 0; band < 11; ++band)
        ExpectColor(scale.GetBandColor(band), colours[band], "band " + std::to_string(band));
    ExpectColor(scale.GetBandColor(-1), Grey, "undefined");
}

TEST(CBandColorScaleTest, ValueOnALimitBelongsToTheBandBelow)
{
    const CBandColorScale scale = Scale(11, 1.0f, 0.2f);
    const std::vector<float>& L = scale.GetLimits();
    for (size_t k = 0; k < L.size(); ++k) {
        // The neighbouring floats are used so that even the smallest rounding error in the limit
        // comparison would show up as a wrong band.
        const float above = std::nextafter(L[k], 10.0f);
        const float below = std::nextafter(L[k], -10.0f);
        EXPECT_EQ(scale.FindBand(above), static_cast<int>(k)) << "just above limit " << k;
        EXPECT_EQ(scale.FindBand(L[k]), static_cast<int>(k) + 1) << "on limit " << k;
        EXPECT_EQ(scale.FindBand(below), static_cast<int>(k) + 1) << "just below limit " << k;
    }
    struct Row {
        float value;
        int band;
    };
    // Since a limit belongs to the band below it, 0.2 falls in the tolerance band 5 but -0.2
    // already in band 6. The undefined check works on the upper side only: 3.0 = R + 1 is still
    // band 0 and the next float gives -1, whereas -30 stays in band 10.
    const Row rows[] = {
        {0.0f, 5},
        {0.2f, 5},
        {-0.2f, 6},
        {1.0f, 1},
        {-1.0f, 10},
        {1.5f, 0},
        {-1.9f, 10},
        {2.9f, 0},
        {3.0f, 0},
        {-30.0f, 10},
        {std::nextafter(3.0f, 10.0f), -1},
        {4.0f, -1},   // above R + 1: undefined
    };
    for (const Row& row : rows)
        EXPECT_EQ(scale.FindBand(row.value), row.band) << row.value;
}

TEST(CBandColorScaleTest, OutOfRangeBandsAreGreyWhenNotShown)
{
    // Switching the outer bands off changes their colour and removes their boxes, not the limits.
    // So 0.9, between 0.8 and 1.0, stays red, and ten labels remain beside nine boxes.
    const CBandColorScale scale = Scale(11, 1.0f, 0.2f, false);
    ExpectColor(scale.GetValueColor(1.5f), Grey, "above U");
    ExpectColor(scale.GetValueColor(-1.5f), Grey, "below -U");
    ExpectColor(scale.GetValueColor(0.9f), Red, "band 1");
    ExpectColor(scale.GetValueColor(10.0f), Grey, "undefined");
    // Nine boxes, but every limit keeps its label.
    EXPECT_EQ(scale.GetLegendBoxes().size(), 9u);
    EXPECT_EQ(scale.GetLegendLabels(800).size(), 10u);
    EXPECT_EQ(Scale(11, 1.0f, 0.2f, true).GetLegendBoxes().size(), 11u);
}

TEST(CBandColorScaleTest, EqualRangeAndToleranceEmptiesTheMiddleBands)
{
    // With U equal to T the step between limits is 0, so four limits coincide at 0.5 and four at
    // -0.5. No value can fall between equal limits, and the lookup must jump from band 0 to 4 and
    // from 4 to 8.
    const CBandColorScale scale = Scale(9, 0.5f, 0.5f);
    std::vector<int> counts(9, 0);
    // All samples stay at or below 2, under the undefined threshold of 3; a band of -1 would index
    // far outside the vector. The 401 samples split into 150 + 100 + 151, where 0.5 goes to band 4
    // and -0.5 to band 8.
    for (int i = -200; i <= 200; ++i)
        ++counts[static_cast<size_t>(scale.FindBand(static_cast<float>(i) / 100.0f))];
    EXPECT_EQ(counts[0], 150);   // 0.51 .. 2.0
    EXPECT_EQ(counts[4], 100);   // the tolerance band (-0.5, 0.5]
    EXPECT_EQ(counts[8], 151);   // -2.0 .. -0.5
    for (int band : {1, 2, 3, 5, 6, 7})
        EXPECT_EQ(counts[static_cast<size_t>(band)], 0) << band;
}

TEST(CBandColorScaleTest, FiveBandsHaveRedAndBlueSides)
{
    // Five bands leave one band per side, so there is nothing to interpolate: the sides are plain
    // red and blue, without the yellow and cyan that end the longer scales next to green.
    const CBandColorScale scale = Scale(5, 1.0f, 0.25f);
    const std::vector<float> limits = {1.0f, 0.25f, -0.25f, -1.0f};
    // Exact comparison works here because the limits are just U, T and their negatives, all of
    // which a float holds exactly.
    EXPECT_EQ(scale.GetLimits(), limits);
    const CDeviationColor colours[] = {DarkRed, Red, Green, Blue, DarkBlue};
    for (int band = 0; band < 5; ++band)
        ExpectColor(scale.GetBandColor(band), colours[band], "band " + std::to_string(band));
    ExpectColor(scale.GetValueColor(0.9f), Red, "0.9");
    ExpectColor(scale.GetValueColor(0.25f), Green, "T");
    ExpectColor(scale.GetValueColor(-0.3f), Blue, "-0.3");
    ExpectColor(scale.GetValueColor(-1.0f), DarkBlue, "-U");
}

TEST(CBandColorScaleTest, CountsOutsideTheControlsRangeStayOddAndInside)
{
    struct Row {
        int given;
        int used;
    };
    // The count is kept odd so that one band can sit in the middle, and within 5 to 29. So 12
    // becomes 11, 31 becomes 29, and 4 cannot go down to 3 but becomes 5.
    for (const Row& row : {Row{3, 5}, Row{4, 5}, Row{12, 11}, Row{31, 29}, Row{-7, 5}}) {
        const CBandColorScale scale = Scale(row.given, 1.0f, 0.2f);
        EXPECT_EQ(scale.GetSegmentCount(), row.used) << row.given;
        EXPECT_EQ(scale.GetLimits().size(), static_cast<size_t>(row.used - 1)) << row.given;
    }
}

TEST(CBandColorScaleTest, LegendPlacesBoxesAndLabelsByTheFormula)
{
    const CBandColorScale scale = Scale(11, 1.0f, 0.2f);
    const int W = 800;
    // The legend uses a 10 by 10 coordinate space. The bar runs from 9.5 down to 0.5, which gives
    // each of the 11 bands a height of 9 / 11.
    const float h = 9.0f / 11.0f;
    const std::vector<CLegendBox> boxes = scale.GetLegendBoxes();
    ASSERT_EQ(boxes.size(), 11u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Each box is drawn in by 0.025 at both ends, which leaves a gap of 0.05 between
        // neighbours.
        EXPECT_NEAR(boxes[i].top, 9.5f - static_cast<float>(i) * h - 0.025f, 1e-5f);
        EXPECT_NEAR(boxes[i].bottom, 9.5f - static_cast<float>(i + 1) * h + 0.025f, 1e-5f);
        EXPECT_TRUE(boxes[i].colorTop == scale.GetBandColor(static_cast<int>(i)));
    }
    const std::vector<CLegendLabel> labels = scale.GetLegendLabels(W);
    const char* texts[] = {"1.0000",  "0.8000",  "0.6000",  "0.4000",  "0.2000",
                           "-0.2000", "-0.4000", "-0.6000", "-0.8000", "-1.0000"};
    ASSERT_EQ(labels.size(), 10u);
    for (size_t k = 0; k < labels.size(); ++k) {
        EXPECT_EQ(labels[k].text, texts[k]);
        const float chars = static_cast<float>(std::string(texts[k]).size());
        // The text width is taken as 8 pixels per character plus 8 of margin, converted by 10 / W.
        // At W = 800, "1.0000" needs 56 pixels or 0.7 units and starts at 8.8; the minus sign adds
        // 0.1, so negative labels start at 8.7.
        EXPECT_NEAR(labels[k].x, 9.5f - (chars * 8 + 8) * 10.0f / W, 1e-5f) << k;
        // Label k belongs to the limit between box k and box k + 1, hence the factor k + 1. The
        // 0.05 lowers the text a little against that edge.
        EXPECT_NEAR(labels[k].y, 9.5f - static_cast<float>(k + 1) * h - 0.05f, 1e-5f) << k;
    }
    EXPECT_NEAR(labels[0].x, 8.8f, 1e-5f);
    EXPECT_NEAR(labels[5].x, 8.7f, 1e-5f);
}

TEST(CBandColorScaleTest, BatchColoursEqualTheSingleLookups)
{
    const CBandColorScale scale = Scale(15, 0.8f, 0.1f);
    std::vector<float> values;
    // The base values sweep -2 to 2 in steps of 0.001. Adding 5 to every seventh one moves it to 3
    // or more, so undefined values are mixed in across the whole array and into the parts that
    // different threads handle.
    for (int i = 0; i < 300000; ++i)
        values.push_back(static_cast<float>(i % 4001) * 0.001f - 2.0f + (i % 7 == 0 ? 5.0f : 0.0f));
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        std::vector<float> rgb;
        std::vector<int8_t> bands;
        scale.ComputeColors(values, rgb);
        scale.ComputeBands(values, bands);
        // The override is global, so it goes back to 0 before the ASSERTs; a failing one returns
        // at once and would otherwise leave it set for later tests.
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_EQ(rgb.size(), 3 * values.size());
        ASSERT_EQ(bands.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const int band = scale.FindBand(values[i]);
            // Band and colour must match exactly for both thread counts, so splitting the loop may
            // not change any result.
            ASSERT_EQ(bands[i], band) << i;
            const CDeviationColor c = scale.GetBandColor(band);
            ASSERT_TRUE(rgb[3 * i] == c.r && rgb[3 * i + 1] == c.g && rgb[3 * i + 2] == c.b) << i;
        }
    }
}

// ---- continuous ramp --------------------------------------------------------

CRampColorScale Ramp(float plot, float tolerance, float maxPositive, float maxNegative, float radius = 2.0f)
{
    CRampColorScale ramp;
    ramp.SetPlotRange(plot);
    ramp.SetTolerance(tolerance);
    ramp.SetSearchRadius(radius);
    ramp.SetExtremes(maxPositive, maxNegative);
    // The ends depend on the plot range and the extremes, so they are updated after all setters.
    ramp.UpdateEnds();
    return ramp;
}

TEST(CRampColorScaleTest, AnchorsAndLinearSegments)
{
    // P = 1, data from -0.6 to 1.4: E = 1, D = -0.6.
    const CRampColorScale ramp = Ramp(1.0f, 0.0f, 1.4f, -0.6f);
    // Each end is the data extreme limited to the plot range: 1.4 is cut to 1.0, while -0.6 lies
    // inside and is kept.
    EXPECT_EQ(ramp.GetUpperEnd(), 1.0f);
    EXPECT_EQ(ramp.GetLowerEnd(), -0.6f);
    struct Row {
        float value;
        CDeviationColor colour;
    };
    // Both sides are scaled on their own, by E = 1 above zero and D = -0.6 below. So 0.25 and
    // -0.15 are each a quarter of the way out, halfway from green to yellow and to cyan. Beyond P
    // the dark colours take over, and above R + 1 = 3 grey replaces them.
    const Row rows[] = {
        {1.0f, Red},   {0.75f, {1, 0.5f, 0}},  {0.5f, Yellow},     {0.25f, {0.5f, 1, 0}},
        {0.0f, Green}, {-0.15f, {0, 1, 0.5f}}, {-0.3f, Cyan},      {-0.45f, {0, 0.5f, 1}},
        {-0.6f, Blue}, {1.01f, DarkRed},       {-1.01f, DarkBlue}, {3.5f, Grey},
    };
    for (const Row& row : rows)
        ExpectColor(ramp.GetRampColor(row.value), row.colour, std::to_string(row.value));
}

TEST(CRampColorScaleTest, ZeroUpperEndMakesZeroYellow)
{
    // With no positive data the upper half shrinks to nothing and the value 0 sits on its middle
    // anchor, so it comes out yellow rather than green. The lookup must also get by without
    // dividing by E.
    const CRampColorScale ramp = Ramp(1.0f, 0.0f, 0.0f, -0.5f);
    ExpectColor(ramp.GetRampColor(0.0f), Yellow, "0 with E = 0");
    ExpectColor(ramp.GetRampColor(-0.5f), Blue, "D");
}

TEST(CRampColorScaleTest, ToleranceModeHasThreeColoursAndGreyWins)
{
    const CRampColorScale ramp = Ramp(1.0f, 0.1f, 0.5f, -0.5f, 0.5f);
    struct Row {
        float value;
        CDeviationColor colour;
    };
    // A tolerance above 0 switches to three colours. Both limits belong to green, unlike the
    // banded scale, where -T falls into the band below. There is no dark red past P = 1: 1.5 is
    // still red, and above R + 1 = 1.5 the colour is grey.
    const Row rows[] = {{0.1f, Green},  {std::nextafter(0.1f, 1.0f), Red},
                        {-0.1f, Green}, {std::nextafter(-0.1f, -1.0f), Blue},
                        {1.5f, Red},    {1.51f, Grey}};
    for (const Row& row : rows)
        ExpectColor(ramp.GetRampColor(row.value), row.colour, std::to_string(row.value));
    ExpectColor(Ramp(1.0f, 0.0f, 0.5f, -0.5f, 0.5f).GetRampColor(1.51f), Grey, "ramp mode");
}

TEST(CRampColorScaleTest, LegendsGainTheOutOfRangeBoxes)
{
    const int W = 400;
    const CRampColorScale inside = Ramp(2.0f, 0.0f, 0.8f, -0.4f);
    EXPECT_EQ(inside.GetRampLegendBoxes().size(), 4u);
    const std::vector<CLegendLabel> labels = inside.GetRampLegendLabels(W);
    ASSERT_EQ(labels.size(), 9u);
    // Labels start at 0 and go up in quarters of E = 0.8, then down in quarters of D = -0.4. One
    // quarter is one legend unit from the middle at 5, less 0.05 for the text, so 0.2 sits at 5.95
    // and -0.1 at 3.95.
    const std::vector<std::pair<std::string, float>> expected = {{"0.0000", 4.95f},  {"0.2000", 5.95f},
                                                                 {"0.4000", 6.95f},  {"0.6000", 7.95f},
                                                                 {"0.8000", 8.95f},  {"-0.1000", 3.95f},
                                                                 {"-0.2000", 2.95f}, {"-0.3000", 1.95f},
                                                                 {"-0.4000", 0.95f}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(labels[i].text, expected[i].first);
        EXPECT_FLOAT_EQ(labels[i].y, expected[i].second);
        EXPECT_NEAR(labels[i].x, 9.5f - (labels[i].text.size() * 8.0f + 8.0f) * 10.0f / W, 1e-5f);
    }
    // The data passes the plot range of 0.5 on both sides, so a box and a label are appended for
    // each. The added labels show the data extremes 0.8 and -0.7, not the plot range.
    const CRampColorScale clipped = Ramp(0.5f, 0.0f, 0.8f, -0.7f);
    const std::vector<CLegendBox> boxes = clipped.GetRampLegendBoxes();
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_TRUE(boxes[4].colorTop == DarkRed);
    EXPECT_FLOAT_EQ(boxes[4].bottom, 9.25f);
    EXPECT_TRUE(boxes[5].colorTop == DarkBlue);
    EXPECT_FLOAT_EQ(boxes[5].top, 0.75f);
    const std::vector<CLegendLabel> clippedLabels = clipped.GetRampLegendLabels(W);
    ASSERT_EQ(clippedLabels.size(), 11u);
    EXPECT_EQ(clippedLabels[9].text, "0.8000");
    EXPECT_FLOAT_EQ(clippedLabels[9].y, 9.45f);
    EXPECT_EQ(clippedLabels[10].text, "-0.7000");
    EXPECT_FLOAT_EQ(clippedLabels[10].y, 0.45f);

    const CRampColorScale tolerance = Ramp(1.0f, 0.3f, 0.2f, -0.9f);
    const std::vector<CLegendLabel> t = tolerance.GetToleranceLegendLabels(W);
    ASSERT_EQ(t.size(), 5u);
    // The inner labels are the tolerance limits. The outer ones are held at T or beyond, because a
    // positive extreme of 0.2 would otherwise be printed above the limit of 0.3.
    EXPECT_EQ(t[1].text, "0.3000");
    EXPECT_EQ(t[2].text, "-0.3000");
    EXPECT_EQ(t[3].text, "0.3000");    // max(0.2, T)
    EXPECT_EQ(t[4].text, "-0.9000");   // min(-0.9, -T)
    EXPECT_EQ(tolerance.GetToleranceLegendBoxes().size(), 3u);
}

// ---- legend pixels ----------------------------------------------------------

TEST(DeviationLegendTest, BandLegendPixelsShowTheBandColoursAtTheirHeights)
{
    constexpr int W = 400, H = 360;
    orvena::test::GLContext gl(W, H);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    gl.SetupOrtho(0, 1, 0, 1);
    const CBandColorScale scale = Scale(9, 1.0f, 0.2f, false);
    scale.DrawLegend(W, false, nullptr);
    glFinish();
    // Legend units become pixels through W / 10, so 9.625 is column 385, inside the bar.
    const int x = static_cast<int>(9.625f / 10.0f * W);
    const float h = 9.0f / 9.0f;
    auto byte = [](float c) { return static_cast<int>(std::lround(c * 255.0f)); };
    for (int band = 0; band < 9; ++band) {
        const float middle = 9.5f - (static_cast<float>(band) + 0.5f) * h;
        const auto px = gl.ReadPixel(x, static_cast<int>(middle / 10.0f * H));
        const CDeviationColor c = scale.GetBandColor(band);
        // The outer bands are switched off, so their places stay black, but the other boxes keep
        // their heights. Band 1, for example, has its middle at 8.0, which is row 288.
        const bool drawn = band != 0 && band != 8;
        EXPECT_NEAR(px[0], drawn ? byte(c.r) : 0, 1) << "band " << band;
        EXPECT_NEAR(px[1], drawn ? byte(c.g) : 0, 1) << "band " << band;
        EXPECT_NEAR(px[2], drawn ? byte(c.b) : 0, 1) << "band " << band;
    }
    // The gap between two boxes and the space beside the bar stay clear.
    const auto gap = gl.ReadPixel(x, static_cast<int>((9.5f - 3.0f * h) / 10.0f * H));
    // The gap is 0.05 units, only 1.8 pixels at this height, so a changed inset or window height
    // could make this row hit a box.
    EXPECT_EQ(gap[0] + gap[1] + gap[2], 0);
    // Row 180 runs through the middle of the green box; the pixel is clear solely because column
    // 376 lies left of the bar.
    const auto beside = gl.ReadPixel(static_cast<int>(9.4f / 10.0f * W), H / 2);
    EXPECT_EQ(beside[0] + beside[1] + beside[2], 0);
    // The matrices come back as they were.
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    // A stack depth of 1 means that whatever the legend pushed on the projection stack was popped
    // again.
    EXPECT_EQ(depth, 1);
}

TEST(DeviationLegendTest, RampLegendRunsFromBlueToRed)
{
    constexpr int W = 400, H = 400;
    orvena::test::GLContext gl(W, H);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    gl.SetupOrtho(0, 1, 0, 1);
    const CRampColorScale ramp = Ramp(1.0f, 0.0f, 1.0f, -1.0f);
    ramp.DrawRampLegend(W, false, nullptr);
    glFinish();
    const int x = static_cast<int>(9.625f / 10.0f * W);
    struct Row {
        float y;
        CDeviationColor colour;
    };
    // With the ends at 1 and -1 the five anchors lie two legend units apart, from blue at 1 to red
    // at 9.
    for (const Row& row : {Row{1.0f, Blue}, Row{3.0f, Cyan}, Row{5.0f, Green}, Row{7.0f, Yellow}, Row{9.0f, Red}}) {
        // Just inside the bar at the anchor's height.
        const int y = std::clamp(static_cast<int>(row.y / 10.0f * H), 41, 359);
        const auto px = gl.ReadPixel(x, y);
        // The clamp moves the end anchors to rows 41 and 359, up to 1.5 pixels off. Colours change
        // by 255 over 80 rows, about 3.2 per row, so the shift costs about 5, within the allowed
        // 8.
        EXPECT_NEAR(px[0], row.colour.r * 255, 8) << row.y;
        EXPECT_NEAR(px[1], row.colour.g * 255, 8) << row.y;
        EXPECT_NEAR(px[2], row.colour.b * 255, 8) << row.y;
    }
}

}   // namespace
