/*
 * Tests the lingual band of CCastTelCrown in three stages: the plain rules in telcrown, drag edits
 * on an ideal circle of profile points, and whole bands built on a stump preparation. The edits
 * act on m_BandProfile, whose point tags hold the widths in thousandths, and on m_vBandAngle,
 * which runs parallel to it with one inclination per point. Segment drags also keep a start point,
 * a summed length and the widths saved at the start, so the order of calls within a drag test
 * matters. Each test makes its own crown, so no state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/TelCrownBandRules.h"
#include "support/TelescopicStump.h"

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Expected share of a change at c points from the picked one, worked out apart from the table
// under test. It falls smoothly from 1 at c = 0 to 0 at c = 10: c = 1 gives 0.002 - 0.03 + 1 =
// 0.972 and c = 5 gives 0.25 - 0.75 + 1 = 0.5.
float Weight(int c)
{
    // The cast comes before the division because c / 10 in whole numbers would be 0 for every c
    // below 10.
    const float s = static_cast<float>(c) / 10.0f;
    return 2.0f * s * s * s - 3.0f * s * s + 1.0f;
}

// A horizontal circle of `count` profile points, radius 3 at height 4,
// every width `width`, every direction outward and level, every inclination 0.
void SetCircleProfile(CCastTelCrown& crown, int count, float width)
{
    crown.m_BandProfile.Clear();
    for (int i = 0; i < count; ++i) {
        const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(count);
        CORVAPt p;
        p.x = 3.0f * std::cos(a);
        p.y = 3.0f * std::sin(a);
        p.z = 4.0f;
        p.nx = std::cos(a);
        p.ny = std::sin(a);
        // The tag is an int, so a width of 0.5 is stored as 500 and anything finer than a
        // thousandth is cut off. The width tolerances of the tests below follow from this.
        p.tag = static_cast<int>(width * 1000.0f);
        crown.m_BandProfile.AddPoint(p);
    }
    // One inclination per profile point; an adjustment is refused when the two lengths differ.
    crown.m_vBandAngle.assign(static_cast<size_t>(count), 0.0f);
    // -1 means that no segment drag is under way, so the next one saves the widths afresh.
    crown.m_nDragIndex = -1;
    // Narrow limits on purpose: from a width of 0.5 or an inclination of 0, a change of 0.8 has to
    // be cut to 0.5.
    crown.m_fBandMaxWidth = 1.0f;
    crown.m_fBandMinAngle = -0.5f;
    crown.m_fBandMaxAngle = 0.5f;
}

// Turns the tag's thousandths back into a width; i must be a valid index, as it is not wrapped
// here.
float WidthAt(const CCastTelCrown& crown, int i)
{
    return static_cast<float>(crown.m_BandProfile.m_vPoints[static_cast<size_t>(i)].tag) / 1000.0f;
}

// Returns a copy of the position, so a test can pick the same spot again after an edit has changed
// the profile.
std::array<float, 3> PointOf(const CCastTelCrown& crown, int i)
{
    const CORVAPt& p = crown.m_BandProfile.m_vPoints[static_cast<size_t>(i)];
    return {p.x, p.y, p.z};
}

TEST(TelCrownBandRules, NeighboursAlternateWithCubicWeights)
{
    // The list holds 21 entries in the order 0, 1, -1, 2, -2 up to 10, -10, so offset c sits at 2c
    // - 1 and offset -c at 2c.
    const auto& list = telcrown::BandNeighbours();
    EXPECT_EQ(list[0].offset, 0);
    EXPECT_EQ(list[0].weight, 1.0f);
    for (int c = 1; c <= 10; ++c) {
        EXPECT_EQ(list[static_cast<size_t>(2 * c - 1)].offset, c);
        EXPECT_EQ(list[static_cast<size_t>(2 * c)].offset, -c);
        EXPECT_NEAR(list[static_cast<size_t>(2 * c)].weight, Weight(c), 1e-6f);
    }
    // Entry 20 is offset -10: the outermost neighbours are listed but get no share of the change.
    EXPECT_NEAR(list[20].weight, 0.0f, 1e-6f);
    EXPECT_NEAR(list[9].weight, 0.5f, 1e-6f);   // offset 5
}

TEST(TelCrownBandRules, CyclicIndexAndCutChange)
{
    // Negative indices must wrap upward, which the plain % of C++ does not do: -13 with 5 points
    // is -13 + 15 = 2. With a single point every index becomes 0.
    struct Index {
        int index, count, expected;
    } indices[] = {{0, 5, 0}, {7, 5, 2}, {-1, 5, 4}, {-10, 5, 0}, {-13, 5, 2}, {-10, 3, 2}, {12, 1, 0}};
    for (const Index& c : indices)
        EXPECT_EQ(telcrown::CyclicIndex(c.index, c.count), c.expected) << c.index << " mod " << c.count;
    // The expected change is what remains after value + change is held within low and high: 0.5 +
    // 0.8 is held at 1.0, which leaves 0.5. A value already out of range is brought back to the
    // limit even against the sign of the change: 1.2 + 0.1 is held at 1.0 and gives -0.2.
    struct Cut {
        float value, change, low, high, expected;
    } cuts[] = {
        {0.5f, 0.3f, 0.0f, 1.0f, 0.3f},  {0.5f, 0.8f, 0.0f, 1.0f, 0.5f},  {0.5f, -0.8f, 0.0f, 1.0f, -0.5f},
        {1.2f, 0.1f, 0.0f, 1.0f, -0.2f}, {0.2f, -0.1f, 0.3f, 1.0f, 0.1f},
    };
    for (const Cut& c : cuts)
        EXPECT_NEAR(telcrown::CutChange(c.value, c.change, c.low, c.high), c.expected, 1e-6f) << c.value;
}

TEST(TelCrownBandRules, SegmentGapFactors)
{
    const std::vector<float> segments(40, 0.2f);
    // Beyond each end of the gap the factor climbs as 1 - Weight(k + 1) for the k-th point: 1 -
    // 0.896 = 0.104 at the first, 0.5 at the fourth and 1 at the ninth.
    const float f1 = 0.104f, f9 = 1.0f;
    struct Case {
        float length;
        std::vector<int> zeroed;   // points of the run
        // A length of 0.5 over segments of 0.2 passes the points at 0, 0.2 and 0.4, so 5, 6 and 7
        // are zeroed. A negative length runs toward lower indices, which puts "before" on the
        // higher side of the start.
        int before, after;         // the first blended point beyond each end
    } cases[] = {
        {0.5f, {5, 6, 7}, 4, 8},
        {0.1f, {5}, 4, 6},
        {-0.5f, {5, 4, 3}, 6, 2},
        {-0.1f, {5}, 6, 4},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the check for 0 proves the call wrote it; 0 reports a drag shorter
        // than the loop.
        float loop = -1.0f;
        const std::vector<float> f = telcrown::SegmentGapFactors(segments, 5, c.length, loop);
        EXPECT_EQ(loop, 0.0f);
        for (const int z : c.zeroed)
            EXPECT_EQ(f[static_cast<size_t>(z)], 0.0f) << c.length << " at " << z;
        EXPECT_NEAR(f[static_cast<size_t>(c.before)], f1, 1e-3f) << c.length;
        EXPECT_NEAR(f[static_cast<size_t>(c.after)], f1, 1e-3f) << c.length;
        const int step = c.length > 0.0f ? 1 : -1;
        // The blend can run past index 0: from point 2, eight steps back is -6, which is point 34
        // of 40.
        EXPECT_NEAR(f[static_cast<size_t>(telcrown::CyclicIndex(c.after + step * 8, 40))], f9, 1e-6f);
        EXPECT_NEAR(f[static_cast<size_t>(telcrown::CyclicIndex(c.after + step * 3, 40))], 0.5f, 1e-6f);
        int ones = 0;
        for (const float v : f)
            ones += v == 1.0f ? 1 : 0;
        // Eight points on each side stay below 1, as the ninth has reached it. For the run of
        // three that leaves 40 - 3 - 16 = 21.
        EXPECT_EQ(ones, 40 - static_cast<int>(c.zeroed.size()) - 16) << c.length;
    }
    // The loop is 40 * 0.2 = 8 long. A drag of that length or more, in either direction, zeroes
    // every point and reports the loop length, with which the caller can limit its sum.
    for (const float length : {8.0f, 9.0f, -8.5f}) {
        float loop = 0.0f;
        const std::vector<float> f = telcrown::SegmentGapFactors(segments, 5, length, loop);
        EXPECT_NEAR(loop, 8.0f, 1e-4f);
        for (const float v : f)
            EXPECT_EQ(v, 0.0f);
    }
    float loop = -1.0f;
    for (const float v : telcrown::SegmentGapFactors(segments, 5, 0.0f, loop))
        EXPECT_EQ(v, 1.0f);
}

TEST(CCastTelCrownBand, WidthChangeIsCutAtTheMaximumAndFallsOff)
{
    CCastTelCrown crown;
    SetCircleProfile(crown, 60, 0.5f);
    CObjTriMesh band;
    const auto picked = PointOf(crown, 20);
    crown.AdjustBandWidthAndAngle(picked.data(), 0.8f, 0.0f, band);
    // The centre's change is cut to 0.5 and the neighbours get the cut change.
    EXPECT_NEAR(WidthAt(crown, 20), 1.0f, 1e-3f);
    for (int c = 1; c <= 10; ++c) {
        EXPECT_NEAR(WidthAt(crown, 20 + c), 0.5f + 0.5f * Weight(c), 1.5e-3f) << c;
        EXPECT_NEAR(WidthAt(crown, 20 - c), 0.5f + 0.5f * Weight(c), 1.5e-3f) << c;
    }
    EXPECT_NEAR(WidthAt(crown, 40), 0.5f, 1e-6f);
    // Shrinking stops at zero width; the neighbours lose the cut change.
    crown.AdjustBandWidthAndAngle(picked.data(), -3.0f, 0.0f, band);
    // The width was 1.0, so -3.0 is cut to -1.0. Point 21 goes from 0.986 to 0.986 - 0.972 =
    // 0.014, which is 0.5 - 0.5 * Weight(1).
    EXPECT_EQ(WidthAt(crown, 20), 0.0f);
    EXPECT_NEAR(WidthAt(crown, 21), 0.5f - 0.5f * Weight(1), 2e-3f);
    EXPECT_NEAR(WidthAt(crown, 25), 0.5f - 0.5f * Weight(5), 2e-3f);
}

TEST(CCastTelCrownBand, AngleChangeTiltsTheDirections)
{
    CCastTelCrown crown;
    SetCircleProfile(crown, 60, 0.5f);
    CObjTriMesh band;
    const auto picked = PointOf(crown, 0);
    crown.AdjustBandWidthAndAngle(picked.data(), 0.0f, 0.8f, band);
    struct Case {
        int point;
        float inclination;
    } cases[] = {{0, 0.5f}, {1, 0.5f * Weight(1)}, {59, 0.5f * Weight(1)}, {5, 0.25f}, {10, 0.0f}, {30, 0.0f}};
    // Point 59 checks that the neighbours wrap around the start of the profile; 10 and 30 must
    // stay level.
    for (const Case& c : cases) {
        EXPECT_NEAR(crown.m_vBandAngle[static_cast<size_t>(c.point)], c.inclination, 1e-5f) << c.point;
        const CORVAPt& p = crown.m_BandProfile.m_vPoints[static_cast<size_t>(c.point)];
        const float t = std::atan(c.inclination);
        // The level unit direction gets the arc tangent of the inclination as its z part and is
        // then brought back to length 1. For 0.5 that is 0.4636 / 1.1023, about 0.4206.
        EXPECT_NEAR(p.nz, t / std::sqrt(1.0f + t * t), 1e-5f) << c.point;
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-5f);
    }
    // Widths stay.
    EXPECT_NEAR(WidthAt(crown, 0), 0.5f, 1e-6f);
}

TEST(CCastTelCrownBand, AdjustOnAShortProfileWrapsAndVisitsPointsTwice)
{
    for (const int count : {1, 3, 5, 20}) {
        CCastTelCrown crown;
        SetCircleProfile(crown, count, 0.0f);
        // Set high so that no limit hides the sums: with one point all 21 offsets land on it and
        // add up to 1 + 2 * 4.5 = 10.
        crown.m_fBandMaxWidth = 100.0f;
        CObjTriMesh band;
        const auto picked = PointOf(crown, 0);
        crown.AdjustBandWidthAndAngle(picked.data(), 1.0f, 0.0f, band);
        // Every offset adds its weighted change to the point it lands on.
        std::vector<float> expected(static_cast<size_t>(count), 0.0f);
        expected[0] = 1.0f;
        for (int c = 1; c <= 10; ++c)
            for (const int offset : {c, -c})
                expected[static_cast<size_t>(((offset % count) + count) % count)] += Weight(c);
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(WidthAt(crown, i), expected[static_cast<size_t>(i)], 0.011f) << count << " at " << i;
    }
}

TEST(CCastTelCrownBand, AdjustDoesNothingWithoutChangeOrProfile)
{
    CCastTelCrown crown;
    CObjTriMesh band;
    const float at[3] = {0.0f, 0.0f, 0.0f};
    // The new crown has an empty profile, so there is no nearest point to pick, and the segment
    // call must not begin a drag either.
    crown.AdjustBandWidthAndAngle(at, 1.0f, 1.0f, band);
    crown.AdjustBandSegment(at, 1.0f, band);
    EXPECT_EQ(crown.m_nDragIndex, -1);
    SetCircleProfile(crown, 30, 0.5f);
    crown.AdjustBandWidthAndAngle(at, 0.0f, 0.0f, band);
    crown.AdjustBandSegment(at, 0.0f, band);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(WidthAt(crown, i), 0.5f);
    EXPECT_EQ(crown.m_nDragIndex, -1);
    // An inclination list that does not match the profile changes nothing.
    crown.m_vBandAngle.resize(29);
    crown.AdjustBandWidthAndAngle(at, 0.2f, 0.0f, band);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(WidthAt(crown, i), 0.5f);
}

TEST(CCastTelCrownBand, SegmentDragLongerThanTheLoopAndBack)
{
    CCastTelCrown crown;
    SetCircleProfile(crown, 60, 0.5f);
    CObjTriMesh band;
    const auto picked = PointOf(crown, 10);
    // Length of the chord between neighbouring points of the circle, about 0.314. Drag lengths are
    // measured along these chords, so the loop is 60 chords and slightly shorter than the circle
    // itself.
    const float segment = 2.0f * 3.0f * std::sin(Pi / 60.0f);
    const float loop = 60.0f * segment;

    crown.AdjustBandSegment(picked.data(), 0.5f * segment, band);
    EXPECT_EQ(crown.m_nDragIndex, 10);
    EXPECT_EQ(WidthAt(crown, 10), 0.0f);
    EXPECT_NEAR(WidthAt(crown, 11), 0.5f * 0.104f, 2e-3f);
    EXPECT_NEAR(WidthAt(crown, 30), 0.5f, 1e-6f);

    crown.AdjustBandSegment(picked.data(), 2.0f * loop, band);
    // The summed length is held at one loop. Without that limit the sum would be 2.5 segments
    // beyond two loops, less the step back below, and the profile would remain fully zeroed.
    EXPECT_NEAR(crown.m_fDragLength, loop, 1e-3f);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(WidthAt(crown, i), 0.0f);

    // Back: the widths come from the ones saved when the drag began.
    crown.AdjustBandSegment(picked.data(), -(loop - 2.5f * segment), band);
    EXPECT_NEAR(crown.m_fDragLength, 2.5f * segment, 1e-3f);
    for (const int i : {10, 11, 12})
        EXPECT_EQ(WidthAt(crown, i), 0.0f) << i;
    EXPECT_NEAR(WidthAt(crown, 13), 0.5f * 0.104f, 2e-3f);
    EXPECT_NEAR(WidthAt(crown, 9), 0.5f * 0.104f, 2e-3f);
    EXPECT_NEAR(WidthAt(crown, 40), 0.5f, 1e-6f);

    // Taking back the whole sum brings the length to exactly 0, where every factor is 1 and the
    // saved widths return.
    crown.AdjustBandSegment(picked.data(), -crown.m_fDragLength, band);
    EXPECT_EQ(crown.m_fDragLength, 0.0f);
    for (int i = 0; i < 60; ++i)
        EXPECT_NEAR(WidthAt(crown, i), 0.5f, 1e-6f) << i;

    // Backward beyond the start, then longer than the loop backward.
    crown.AdjustBandSegment(picked.data(), -1.5f * segment, band);
    for (const int i : {10, 9})
        EXPECT_EQ(WidthAt(crown, i), 0.0f) << i;
    EXPECT_NEAR(WidthAt(crown, 11), 0.5f * 0.104f, 2e-3f);
    crown.AdjustBandSegment(picked.data(), -2.0f * loop, band);
    EXPECT_NEAR(crown.m_fDragLength, -loop, 1e-3f);
}

TEST(CCastTelCrownBand, SegmentDragFromAnotherPointStartsANewDrag)
{
    CCastTelCrown crown;
    SetCircleProfile(crown, 60, 0.5f);
    CObjTriMesh band;
    const float segment = 2.0f * 3.0f * std::sin(Pi / 60.0f);
    const auto first = PointOf(crown, 10);
    crown.AdjustBandSegment(first.data(), 0.5f * segment, band);
    const auto second = PointOf(crown, 40);
    crown.AdjustBandSegment(second.data(), 0.5f * segment, band);
    EXPECT_EQ(crown.m_nDragIndex, 40);
    EXPECT_NEAR(crown.m_fDragLength, 0.5f * segment, 1e-6f);
    // The first gap is kept: the new drag saved the widths with it.
    EXPECT_EQ(WidthAt(crown, 10), 0.0f);
    EXPECT_EQ(WidthAt(crown, 40), 0.0f);
    ASSERT_EQ(crown.m_vSavedWidth.size(), 60u);
    EXPECT_EQ(crown.m_vSavedWidth[10], 0.0f);
}

}   // namespace

namespace {

// The band on the stump's preparation traced from its margin line.
struct StumpBand {
    // Declared ahead of the rest and filled before the constructor body runs, which reads its
    // result.
    orvena::test::TelescopicAreas areas = orvena::test::MakeTelescopicAreas();
    CCastTelCrown crown;
    CObjPtCloud bandLine;
    CObjTriMesh band;
    // Stays -1 when the areas could not be made, so a test's check of result covers both steps.
    int result = -1;
    explicit StumpBand(float height)
    {
        // Wide enough that the width 0.5, the inclination 0.2 and the later widening to 0.8 are
        // not cut.
        crown.m_fBandMaxWidth = 1.5f;
        crown.m_fBandMinAngle = -1.0f;
        crown.m_fBandMaxAngle = 1.0f;
        if (areas.result == 0)
            result = crown.BuildLingualBand(areas.preparation, areas.marginLine, 0.5f, 0.2f, height, bandLine, band);
    }
};

TEST(CCastTelCrownBand, BandAtHeightZeroRunsOnTheBaseCurve)
{
    StumpBand stump(0.0f);
    ASSERT_EQ(stump.result, 0);
    const CObjPtCloud& margin = stump.areas.marginLine;
    ASSERT_EQ(stump.bandLine.GetNumPoints(), margin.GetNumPoints());
    // A copy turned to start at the base curve's start.
    const CORVAPt& first = stump.bandLine.m_vPoints[0];
    EXPECT_NEAR(first.x, margin.m_vPoints[0].x, 1e-5f);
    EXPECT_NEAR(first.y, margin.m_vPoints[0].y, 1e-5f);
    // The base line: the base curve at 0.2, reversed.
    CObjPtCloud resampled;
    CORVAPtCloudFunc().ResampleClosedPolylineBySpacing(margin, resampled, 0.2f, -1);
    ASSERT_EQ(stump.crown.m_BandLine.GetNumPoints(), resampled.GetNumPoints());
    // Front against back shows the reversal, which equal point counts alone would not reveal.
    EXPECT_EQ(stump.crown.m_BandLine.m_vPoints.front().x, resampled.m_vPoints.back().x);
    EXPECT_EQ(stump.crown.m_BandLine.m_vPoints.back().y, resampled.m_vPoints.front().y);
    EXPECT_EQ(stump.crown.m_BandProfile.m_vPoints.front().tag, 500);
    EXPECT_EQ(stump.crown.m_vBandAngle.size(), stump.crown.m_BandProfile.m_vPoints.size());
    // A single closed strip between two loops of n points has 2n triangles, so the band must be
    // more than one strip.
    EXPECT_GT(stump.band.GetNumTriangles(), 2 * stump.crown.m_BandProfile.GetNumPoints());
}

TEST(CCastTelCrownBand, RebuildKeepsTheBandLineWhenTheTraceFails)
{
    StumpBand stump(1.0f);
    ASSERT_EQ(stump.result, 0);
    const CObjPtCloud before = stump.bandLine;
    const CObjPtCloud baseLine = stump.crown.m_BandLine;
    // A mesh without triangles gives the trace nothing to follow; the call must return -1 before
    // it touches the caller's band line.
    CObjTriMesh empty;
    EXPECT_EQ(stump.crown.RebuildLingualBand(empty, stump.areas.marginLine, 0.5f, 0.0f, 0.0f, stump.bandLine,
                                             stump.band),
              -1);
    ASSERT_EQ(stump.bandLine.GetNumPoints(), before.GetNumPoints());
    EXPECT_EQ(stump.bandLine.m_vPoints[3].z, before.m_vPoints[3].z);
    // Height 0 traces at 0.001: not the base curve's copy.
    ASSERT_EQ(stump.crown.RebuildLingualBand(stump.areas.preparation, stump.areas.marginLine, 0.5f, 0.0f, 0.0f,
                                             stump.bandLine, stump.band),
              0);
    EXPECT_NE(stump.bandLine.GetNumPoints(), stump.areas.marginLine.GetNumPoints());
    EXPECT_EQ(stump.crown.m_BandLine.GetNumPoints(), baseLine.GetNumPoints());
    EXPECT_EQ(stump.crown.m_nDragIndex, -1);
}

TEST(CCastTelCrownBand, ReshapeKeepsLocalWidthsOnlyWhenAsked)
{
    for (const bool keep : {true, false}) {
        // Built anew in each pass, so the widening kept in the first cannot reach the second.
        StumpBand stump(1.0f);
        ASSERT_EQ(stump.result, 0);
        const std::array<float, 3> picked = PointOf(stump.crown, 7);
        stump.crown.AdjustBandWidthAndAngle(picked.data(), 0.3f, 0.0f, stump.band);
        ASSERT_NEAR(WidthAt(stump.crown, 7), 0.8f, 1e-3f);
        ASSERT_EQ(stump.crown.ReshapeLingualBand(stump.bandLine, 0.5f, 0.4f, stump.band, keep), 0);
        CObjPtCloud& profile = stump.crown.m_BandProfile;
        // Looked up by position because reshaping may renumber the profile. The subtraction below
        // holds only while the returned pointer refers into this same vector, hence the reference
        // instead of a copy.
        const CORVAPt* nearest = profile.FindNearestPoint(picked[0], picked[1], picked[2]);
        const int i = static_cast<int>(nearest - profile.m_vPoints.data());
        EXPECT_NEAR(WidthAt(stump.crown, i), keep ? 0.8f : 0.5f, 1e-3f) << keep;
        // The inclination comes with the kept width, or is the new angle.
        EXPECT_NEAR(stump.crown.m_vBandAngle[static_cast<size_t>(i)], keep ? 0.2f : 0.4f, 1e-6f) << keep;
    }
}

}   // namespace
