// The guide-curve slicing of the inlay detection: resampling from the
// curve's first point, the normal orientation around the closed sample
// sequence, the slice frames and the typing of the guide curve's dips.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

// The axis angle of a level stretch: at this angle TypedRing gives a slice a horizontal local z
// axis, so the curve neither rises nor falls there.
constexpr float HalfPi = 1.5707964f;

// The default normal points down, as on the guide curves used here. Resampling negates it, which
// is why the samples are expected with nz = +1.
CORVAPt Point(float x, float y, float z, float nx = 0.0f, float ny = 0.0f, float nz = -1.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    return p;
}

TEST(InlayGuideCurve, SamplesStartAtTheFirstPointAndFollowTheArcLength)
{
    // A 4 x 2 rectangle (perimeter 12) from (0, 0), counter-clockwise.
    CObjPtCloud guide;
    // The closing point is left out on purpose, so the fifth point counted after the call can only
    // come from the resampling itself.
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {4, 0}, {4, 2}, {0, 2}})
        guide.AddPoint(Point(x, y, 0.0f));
    CORVAPLDetectionInlay detector;
    CObjPtCloud samples, tangents;
    // The guide stands in for the cloud as well. 240 samples over the perimeter of 12 lie 0.05
    // apart, counted from the first point and without a second sample at the end.
    ASSERT_EQ(detector.ResampleGuideCurve(guide, guide, 240, samples, tangents), 0);
    EXPECT_EQ(guide.GetNumPoints(), 5) << "closed in place by a copy of its first point";
    ASSERT_EQ(samples.GetNumPoints(), 240);
    ASSERT_EQ(tangents.GetNumPoints(), 240);
    struct Row {
        int k;
        float x, y;
    };
    // Each position is k * 0.05 walked along the rectangle: k = 80 gives 4.0, the corner (4, 0); k
    // = 140 gives 7.0, which is 4 + 2 + 1 and so (3, 2); k = 230 gives 11.5, on the closing side
    // half a unit before the start.
    for (const Row row :
         {Row{0, 0, 0}, Row{10, 0.5f, 0}, Row{80, 4, 0}, Row{90, 4, 0.5f}, Row{140, 3, 2}, Row{230, 0, 0.5f}}) {
        SCOPED_TRACE(row.k);
        const CORVAPt& s = samples.m_vPoints[static_cast<size_t>(row.k)];
        EXPECT_NEAR(s.x, row.x, 1e-5f);
        EXPECT_NEAR(s.y, row.y, 1e-5f);
        EXPECT_FLOAT_EQ(s.nz, 1.0f) << "the guide curve's normal negated";
        EXPECT_EQ(s.tag, 0);
    }
    for (const CORVAPt& t : tangents.m_vPoints)
        EXPECT_NEAR(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z), 1.0f, 1e-5f);
    // Along the middle of the long lower side the smoothed tangent is +x.
    EXPECT_NEAR(tangents.m_vPoints[40].x, 1.0f, 1e-5f);
}

TEST(InlayGuideCurve, ResamplingRefusesCurvesWithoutTwoPointsOrLength)
{
    CORVAPLDetectionInlay detector;
    for (const int count : {0, 1}) {
        SCOPED_TRACE(count);
        CObjPtCloud guide;
        for (int i = 0; i < count; ++i)
            guide.AddPoint(Point(1, 2, 3));
        CObjPtCloud samples, tangents;
        // A refused curve must come back as it was: no samples are written and no closing copy is
        // added, so the count below stays at 0 or 1.
        EXPECT_EQ(detector.ResampleGuideCurve(guide, guide, 10, samples, tangents), -1);
        EXPECT_EQ(samples.GetNumPoints(), 0);
        EXPECT_EQ(guide.GetNumPoints(), count);
    }
    // Two points are enough by count, but both lie at the same place. The curve has no length to
    // divide into steps, so it is refused like a single point.
    CObjPtCloud same;
    same.AddPoint(Point(1, 2, 3));
    same.AddPoint(Point(1, 2, 3));
    CObjPtCloud samples, tangents;
    EXPECT_EQ(detector.ResampleGuideCurve(same, same, 10, samples, tangents), -1);
    // A repeated point only steps over its empty segment.
    CObjPtCloud repeated;
    // This square is already closed and its first segment is empty. The perimeter is 8, so eight
    // samples lie 1 apart; a division by the empty segment's length would show up as a non-finite
    // coordinate or a tangent that is not of unit length.
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}})
        repeated.AddPoint(Point(x, y, 0.0f));
    ASSERT_EQ(detector.ResampleGuideCurve(repeated, repeated, 8, samples, tangents), 0);
    for (const CORVAPt& s : samples.m_vPoints)
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
    for (const CORVAPt& t : tangents.m_vPoints)
        EXPECT_NEAR(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z), 1.0f, 1e-5f);
}

// Normals in the x-z plane at the given angles from +z (degrees).
CObjPtCloud NormalRing(const std::vector<float>& degrees)
{
    CObjPtCloud samples;
    for (size_t i = 0; i < degrees.size(); ++i) {
        const float a = degrees[i] * 3.14159265f / 180.0f;
        // The position only numbers the sample along x; the angle sits in the normal. 0 degrees
        // gives +z, 180 gives -z, and two neighbours disagree when their angles differ by more
        // than 90 degrees.
        samples.AddPoint(Point(static_cast<float>(i), 0, 0, std::sin(a), 0, std::cos(a)));
    }
    return samples;
}

// The ring is closed, so the last sample is also compared with the first. A flipped run shows as
// two sign changes, and the shorter of the two parts between them is turned; that part may run
// across index 0, and the log then lists it in ring order, as in 9, 0, 1.
TEST(InlayGuideCurve, SampleNormalsAreMadeConsistentAroundTheRing)
{
    struct Case {
        const char* name;
        std::vector<float> degrees;
        std::vector<int> inverted;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"consistent", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, ""},
        {"a short flipped run", {0, 0, 0, 180, 180, 180, 0, 0, 0, 0}, {3, 4, 5}, "3 nrvs inverted: 3  4  5  \n"},
        // The flipped run is the longer part: the rest of the ring turns.
        {"a long flipped run", {0, 0, 180, 180, 180, 180, 180, 180, 180, 0}, {9, 0, 1}, "3 nrvs inverted: 9  0  1  \n"},
        // One sign change (between 5 and 0); the least aligned link, 2 -> 3
        // at 84 degrees, closes the pair.
        {"an odd number of changes", {0, 0, 0, 84, 84, 96}, {3, 4, 5}, "3 nrvs inverted: 3  4  5  \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CORVAPLDetectionInlay detector;
        detector.m_pMonitor = log.Monitor();
        CObjPtCloud samples = NormalRing(c.degrees);
        // The normals are turned in place, so the input is kept to compare against. A sample not
        // listed must keep its normal, a listed one must have it negated.
        const CObjPtCloud before = samples;
        detector.OrientSampleNormals(samples);
        std::vector<bool> expected(c.degrees.size(), false);
        for (const int i : c.inverted)
            expected[static_cast<size_t>(i)] = true;
        for (size_t i = 0; i < c.degrees.size(); ++i) {
            const float sign = expected[i] ? -1.0f : 1.0f;
            EXPECT_FLOAT_EQ(samples.m_vPoints[i].nx, sign * before.m_vPoints[i].nx) << i;
            EXPECT_FLOAT_EQ(samples.m_vPoints[i].nz, sign * before.m_vPoints[i].nz) << i;
        }
        // The whole text is compared, spacing included, and a ring that is already consistent must
        // log nothing at all.
        EXPECT_EQ(log.Text(), c.log);
    }
}

TEST(InlayGuideCurve, SliceFrameHasTheNormalAsYAndRunsAgainstTheCurve)
{
    // The rows of R are the local axes in world coordinates: y is the normal m, z is -t, and x is
    // their cross product y x z, here (0, -1, 0).
    const float p[3] = {1, 2, 3}, m[3] = {0, 0, 1}, t[3] = {1, 0, 0};
    float R[9], tr[3];
    CORVAPLDetectionInlay::SetSliceFrame(p, m, t, R, tr);
    const float expected[9] = {0, -1, 0, 0, 0, 1, -1, 0, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_FLOAT_EQ(R[k], expected[k]) << k;
    // The translation takes the slice's origin p to the local origin. Here R * p is (-2, 3, -1),
    // so tr has to be (2, -3, 1).
    for (int r = 0; r < 3; ++r)
        EXPECT_FLOAT_EQ(R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2] + tr[r], 0.0f);
}

// n slices whose origins have the heights h and whose local z axes make the
// angles g with +z.
std::vector<CORVAPLInlaySlice> TypedRing(const std::vector<float>& h, const std::vector<float>& g)
{
    std::vector<CORVAPLInlaySlice> slices(h.size());
    for (size_t i = 0; i < h.size(); ++i) {
        const float p[3] = {static_cast<float>(i), 0.0f, h[i]};
        // m and t are built perpendicular for any angle. As the local z axis is -t, it becomes
        // (sin g, 0, cos g), which makes the angle g with +z.
        const float m[3] = {-std::cos(g[i]), 0.0f, std::sin(g[i])};
        const float t[3] = {-std::sin(g[i]), 0.0f, -std::cos(g[i])};
        CORVAPLDetectionInlay::SetSliceFrame(p, m, t, slices[i].Rotation, slices[i].Translation);
    }
    return slices;
}

TEST(InlayGuideCurve, DipsAreTypedByTheirBottomAndSides)
{
    // 200 slices; a dip of `down` falling slices, `bottom` level ones at
    // height -1 and `up` rising ones, starting at slice `start` (modulo 200).
    struct Case {
        const char* name;
        int start, down, bottom, up;
        bool typed;
        int upTyped;   // typed rising slices (a side ends a quarter after the bottom)
    };
    // With 200 slices, 2.5 % is 5 slices and 25 % is 50, so the bottoms of 4 and 60 and the side
    // of 4 fall just outside. In the long rise the bottom ends at slice 69 and the typed side
    // covers 70 to 118, which is 49 slices; the other 11 stay 0.
    const std::vector<Case> cases = {
        {"box-shaped dip", 40, 10, 20, 10, true, 10},    {"across the first slice", 190, 10, 20, 10, true, 10},
        {"bottom below 2.5 %", 40, 10, 4, 10, false, 0}, {"bottom above 25 %", 40, 10, 60, 10, false, 0},
        {"side below 2.5 %", 40, 4, 20, 10, false, 0},   {"long rising side", 40, 10, 20, 60, true, 49},
        {"level curve", 40, 0, 0, 0, false, 0},
    };
    const int n = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> h(n, 0.0f), g(n, HalfPi);
        std::vector<int> expected(n, 0);
        for (int j = 0; j < c.down; ++j) {
            // The modulo lets a dip run over the end of the ring: from 190, the fall takes 190 to
            // 199, the bottom 0 to 19 and the rise 20 to 29.
            const int i = (c.start + j) % n;
            // Dividing by down + 1 keeps the side strictly between the rim at 0 and the bottom at
            // -1: ten slices run from -1/11 to -10/11.
            h[static_cast<size_t>(i)] = -static_cast<float>(j + 1) / static_cast<float>(c.down + 1);
            g[static_cast<size_t>(i)] = 0.3f;
            expected[static_cast<size_t>(i)] = c.typed ? 2 : 0;
        }
        for (int j = 0; j < c.bottom; ++j) {
            const int i = (c.start + c.down + j) % n;
            // The bottom keeps the level axis angle, the same as the slices outside the dip. The
            // angle alone therefore cannot tell them apart, and the slices outside must still come
            // out as 0.
            h[static_cast<size_t>(i)] = -1.0f;
            expected[static_cast<size_t>(i)] = c.typed ? 1 : 0;
        }
        for (int j = 0; j < c.up; ++j) {
            const int i = (c.start + c.down + c.bottom + j) % n;
            h[static_cast<size_t>(i)] = -1.0f + static_cast<float>(j + 1) / static_cast<float>(c.up + 1);
            g[static_cast<size_t>(i)] = 0.3f;
            expected[static_cast<size_t>(i)] = j < c.upTyped ? 2 : 0;
        }
        std::vector<CORVAPLInlaySlice> slices = TypedRing(h, g);
        CORVAPLDetectionInlay detector;
        detector.ClassifySliceTypes(slices);
        std::vector<int> types;
        for (const CORVAPLInlaySlice& s : slices)
            types.push_back(s.State);
        EXPECT_EQ(types, expected);
    }
}

}   // namespace
