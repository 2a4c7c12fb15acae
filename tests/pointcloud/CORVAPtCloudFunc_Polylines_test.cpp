/*
 * Checks the polyline functions of CORVAPtCloudFunc, which treat the point order of a cloud as a
 * chain that may be closed from its last point to its first. Covered are lengths, projection,
 * orientation, resampling, removal of loops, ray hits and planar intersection checks. Most
 * expected values follow by hand from a unit square, a straight line or a figure eight. The
 * orientation by area is also compared with a slow reference that tests each pair of segments that
 * are not neighbours. Log text is checked too, so a test clears the log where an earlier call
 * could have left the same message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PtCloudTestSupport.h"
#include "core/CORVAMathCore.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/TestSupport.h"

using orvena::test::CloudOf;
using orvena::test::LogCapture;
using orvena::test::Near3;
using orvena::test::Pt;
using orvena::test::UnitSquare;

namespace {

// f is destroyed before log, so the monitor it was given outlives it.
class PolylineTest : public ::testing::Test {
protected:
    void SetUp() override { f.m_pMonitor = log.Monitor(); }
    LogCapture log;
    CORVAPtCloudFunc f;
};

// The points lie on the x axis from 0, so x equals the arc length and tests can compare x values
// alone.
CObjPtCloud Line(int n, float step = 1.0f)
{
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i)
        cloud.AddPoint(Pt(static_cast<float>(i) * step, 0.0f, 0.0f));
    cloud.ComputeBoundingBox();
    return cloud;
}

std::vector<float> Xs(const CObjPtCloud& cloud)
{
    std::vector<float> out;
    for (const CORVAPt& p : cloud.m_vPoints)
        out.push_back(p.x);
    return out;
}

// The size check ends only this helper, before the loop could read past the shorter list; the
// calling test goes on.
void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-5f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "index " << i;
}

// Figure eight: a large counter-clockwise lobe on the right and a small
// clockwise one on the left, crossing at the origin.
CObjPtCloud FigureEight()
{
    // Points 0 to 4 form the right lobe and 5 to 7 the left one. The segments 4->5 and 7->0 cross
    // at the origin.
    return CloudOf({{0.5f, -0.5f, 0},
                    {3, -1, 0},
                    {4, 0, 0},
                    {3, 1, 0},
                    {0.5f, 0.5f, 0},
                    {-0.5f, -0.5f, 0},
                    {-1, 0, 0},
                    {-0.5f, 0.5f, 0}});
}

}   // namespace

TEST_F(PolylineTest, LengthsFollowTheClosingRules)
{
    CObjPtCloud square = UnitSquare();
    // The square has four sides of length 1: three of them form the open chain, and the flag adds
    // the side from point 3 back to point 0.
    EXPECT_FLOAT_EQ(f.GetPolylineLength(square, false), 3.0f);
    EXPECT_FLOAT_EQ(f.GetPolylineLength(square, true), 4.0f);
    // Two points: no closing segment even with the closed flag.
    CObjPtCloud two = CloudOf({{0, 0, 0}, {3, 4, 0}});
    // Counting the way back would give 10.
    EXPECT_FLOAT_EQ(f.GetPolylineLength(two, true), 5.0f);
    EXPECT_EQ(f.GetPolylineLength(CloudOf({{1, 1, 1}}), true), 0.0f);

    CObjPtCloud line = Line(5);
    struct Case {
        // An end index past the last point is cut to it: from 1 to 99 runs to point 4, giving 3. A
        // start at or after the end gives 0.
        int from, to;
        float expected;
    } cases[] = {{0, 4, 4.0f}, {1, 3, 2.0f}, {1, 99, 3.0f}, {3, 1, 0.0f}, {4, 4, 0.0f}, {2, 2, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(f.GetPolylineLengthBetween(line, c.from, c.to), c.expected) << c.from << " " << c.to;
}

TEST_F(PolylineTest, ProjectPointOntoPolylineReportsFootSegmentAndArcLength)
{
    CObjPtCloud square = UnitSquare();
    float foot[3] = {7, 7, 7}, arc = 0;
    int segment = 0;
    // The nearest point is (1, 0.5) on segment 1, which runs from (1, 0) to (1, 1): arc length 1 +
    // 0.5 = 1.5.
    const float p[3] = {1.5f, 0.5f, 0.0f};
    f.ProjectPointOntoPolyline(p, square, foot, &arc, &segment, false);
    const float expected[3] = {1, 0.5f, 0};
    EXPECT_TRUE(Near3(foot, expected, 1e-6));
    EXPECT_EQ(segment, 1);
    EXPECT_FLOAT_EQ(arc, 1.5f);

    // The closing segment counts only with the closed flag.
    const float left[3] = {-0.5f, 0.25f, 0.0f};
    // Segment 3 runs from (0, 1) back to (0, 0). Its foot (0, 0.25) lies 0.75 along it, so the arc
    // length is 3 + 0.75.
    f.ProjectPointOntoPolyline(left, square, foot, &arc, &segment, true);
    EXPECT_EQ(segment, 3);
    EXPECT_FLOAT_EQ(arc, 3.75f);

    // Closed two-point polyline: an equidistant point reports segment 0.
    CObjPtCloud two = CloudOf({{0, 0, 0}, {2, 0, 0}});
    const float above[3] = {1, 1, 0};
    f.ProjectPointOntoPolyline(above, two, foot, &arc, &segment, true);
    EXPECT_EQ(segment, 0);
    // The closing segment passes through the same foot at arc length 2 + 1 = 3, so a value of 1
    // confirms that the first segment won.
    EXPECT_FLOAT_EQ(arc, 1.0f);

    // Empty: -1 and the foot untouched; one point: that point.
    CObjPtCloud empty;
    float untouched[3] = {9, 9, 9};
    f.ProjectPointOntoPolyline(p, empty, untouched, &arc, &segment, false);
    EXPECT_EQ(segment, -1);
    EXPECT_EQ(arc, -1.0f);
    EXPECT_EQ(untouched[0], 9.0f);
    CObjPtCloud one = CloudOf({{4, 5, 6}});
    f.ProjectPointOntoPolyline(p, one, foot, &arc, &segment, true);
    const float only[3] = {4, 5, 6};
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(arc, 0.0f);
    // Tolerance 0: the single point must come back unchanged, not computed.
    EXPECT_TRUE(Near3(foot, only, 0));
}

TEST_F(PolylineTest, DistanceToPolylineNeedsASegment)
{
    CObjPtCloud square = UnitSquare();
    const float p[3] = {-1.0f, 0.5f, 0.0f};
    float foot[3] = {0, 0, 0};
    // Open: the nearest is the corner (0, 1) of segment 2 or (0, 0) of
    // segment 0; closed: the closing segment's foot (0, 0.5).
    EXPECT_NEAR(f.GetDistanceToPolyline(p, square, false, foot), std::sqrt(1.25f), 1e-6);
    // Only the closing side passes straight beside the point, at distance 1. The corners are
    // sqrt(1 + 0.25) away.
    EXPECT_FLOAT_EQ(f.GetDistanceToPolyline(p, square, true, foot), 1.0f);
    const float expected[3] = {0, 0.5f, 0};
    EXPECT_TRUE(Near3(foot, expected, 1e-6));
    // A single point has no segment and gives -1 here, while ProjectPointOntoPolyline accepts it
    // as the foot.
    EXPECT_EQ(f.GetDistanceToPolyline(p, CloudOf({{0, 0, 0}}), true, foot), -1.0f);
    EXPECT_EQ(f.GetDistanceToPolyline(p, CObjPtCloud(), true), -1.0f);
}

TEST_F(PolylineTest, OrientationTestsAndMakeCounterClockwise)
{
    CObjPtCloud ccw = UnitSquare();
    CObjPtCloud cw = CloudOf({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    EXPECT_TRUE(f.IsCounterClockwiseByTurning(ccw));
    EXPECT_FALSE(f.IsCounterClockwiseByTurning(cw));
    EXPECT_TRUE(f.IsCounterClockwiseByArea(ccw));
    EXPECT_FALSE(f.IsCounterClockwiseByArea(cw));
    // Two points make no turn, so the answer is false.
    EXPECT_FALSE(f.IsCounterClockwiseByTurning(CloudOf({{0, 0, 0}, {1, 0, 0}})));

    f.MakeCounterClockwise(cw);
    EXPECT_TRUE(f.IsCounterClockwiseByTurning(cw));
    // Reversing turns the last point (1, 0) into the first.
    EXPECT_EQ(cw.m_vPoints[0].x, 1.0f);   // reversed order
    f.MakeCounterClockwise(ccw);
    EXPECT_EQ(ccw.m_vPoints[1].x, 1.0f);   // unchanged
}

TEST_F(PolylineTest, AreaTestCutsTheShorterLobeOfAFigureEight)
{
    CObjPtCloud eight = FigureEight();
    EXPECT_TRUE(f.IsCounterClockwiseByArea(eight));
    // "cleaned" is the number of points left. The stretch from point 4 to point 7 is about 2.83
    // long, less than half of the 12.17 around the curve, so points 4 to 7 go and 0 to 3 stay.
    EXPECT_TRUE(log.Contains("PL points: 8, cleaned: 4\n")) << log.Text();
    EXPECT_TRUE(log.Contains("signed areas: ar = ")) << log.Text();
    // The same figure traced the other way round.
    CObjPtCloud reversed = eight;
    reversed.ReverseOrder();
    // The same lobe is cut, and the one that stays now runs clockwise.
    EXPECT_FALSE(f.IsCounterClockwiseByArea(reversed));
    // The input is left as it was.
    for (const CORVAPt& p : eight.m_vPoints)
        EXPECT_EQ(p.tag, 0);
}

namespace {

// The area orientation test as a plain test of every pair of segments: the
// reference the crossing search must agree with, point count for point count.
std::pair<bool, int> AreaOrientationOfEveryPair(const CObjPtCloud& polyline)
{
    CORVAPtCloudFunc func;
    CORVAMathCore core;
    // Only this copy is marked: tag 0 means kept, -1 cut. z is dropped because orientation is
    // judged in the xy plane.
    std::vector<CORVAPt> q = polyline.m_vPoints;
    for (CORVAPt& p : q) {
        p.z = 0.0f;
        p.tag = 0;
    }
    // Lengths are measured on this flat cloud, which stays whole while q is being marked. Earlier
    // cuts therefore do not change which side of a later crossing is shorter.
    CObjPtCloud planar;
    planar.m_vPoints = q;
    const int n = static_cast<int>(q.size());
    const float length = func.GetPolylineLength(planar, true);
    // k starts at a + 2 because segments a and a + 1 share a point and would meet there without a
    // real crossing.
    for (int a = 0; a + 2 < n; ++a) {
        for (int k = a + 2; k < n; ++k) {
            // The closing segment n - 1 ends at point 0, where segment 0 starts, so these two are
            // neighbours as well.
            if (a == 0 && k == n - 1)
                continue;
            const float A0[2] = {q[a].x, q[a].y}, A1[2] = {q[a + 1].x, q[a + 1].y};
            // The modulo makes segment n - 1 run back to point 0.
            const float B0[2] = {q[k].x, q[k].y}, B1[2] = {q[(k + 1) % n].x, q[(k + 1) % n].y};
            float crossing[2];
            if (core.IntersectSegments2D(A0, A1, B0, B1, crossing) != 0)
                continue;
            // A crossing splits the closed curve into two loops, and the shorter one is cut. If
            // the stretch from a to k is less than half of the whole, points a to k go.
            if (0.5f * length > func.GetPolylineLengthBetween(planar, a, k)) {
                for (int i = a; i <= k; ++i)
                    q[i].tag = -1;
            } else {
                // Otherwise the other loop goes, which wraps round the end: k to n - 1, then 0 to
                // a. Points a and k are cut in both cases. Marked segments are still tested
                // against later ones, and marks are not taken back, so the order of the pairs does
                // not matter.
                for (int i = k; i < n; ++i)
                    q[i].tag = -1;
                for (int i = 0; i <= a; ++i)
                    q[i].tag = -1;
            }
        }
    }
    int kept = 0;
    float area = 0.0f;
    std::vector<const CORVAPt*> keptPoints;
    for (const CORVAPt& p : q)
        if (p.tag != -1)
            keptPoints.push_back(&p);
    kept = static_cast<int>(keptPoints.size());
    // With no point kept the loop is not entered, so the modulo by kept is not reached; the area
    // stays 0.
    for (int i = 0; i < kept; ++i) {
        const CORVAPt& p0 = *keptPoints[i];
        const CORVAPt& p1 = *keptPoints[(i + 1) % kept];
        // Shoelace terms add up to twice the signed area. The factor does not matter, as only the
        // sign is used.
        area += p0.x * p1.y - p1.x * p0.y;
    }
    // Positive means counter-clockwise; an area of 0 counts as not counter-clockwise.
    return {area > 0.0f, kept};
}

}   // namespace

// Scribbles that cross themselves many times, loops traced back over
// themselves, dense tool curves with repeated points, and a star of long
// chords: the crossing search gives the same orientation and the same
// cleaned point count as the test of every pair.
TEST_F(PolylineTest, AreaTestAgreesWithTheTestOfEveryPairOnCrossingCurves)
{
    // The fixed seed gives the same curves on each run, so a mismatch can be repeated.
    std::mt19937 random(7u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<std::pair<std::string, CObjPtCloud>> curves;
    for (int c = 0; c < 12; ++c) {
        CObjPtCloud walk;
        float x = 0.0f, y = 0.0f;
        const int n = 20 + 40 * c;
        for (int i = 0; i < n; ++i) {
            // Every third walk takes x steps up to ten times as long as its y steps, which mixes
            // long flat segments with the tight scribbles of the others.
            x += unit(random) * (c % 3 == 0 ? 5.0f : 0.5f);
            y += unit(random) * 0.5f;
            // The random z must not matter: the reference sets it to 0, and the answers still have
            // to agree.
            walk.AddPoint(Pt(x, y, unit(random)));
        }
        curves.emplace_back("random walk " + std::to_string(c), walk);
    }
    for (int c = 0; c < 6; ++c) {
        // A loop of 20 mm with a wobble that makes small crossing lobes, and
        // every tenth point repeated.
        CObjPtCloud loop;
        const int n = 500 + 400 * c;
        for (int i = 0; i < n; ++i) {
            const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            // The radius swings by 0.4 for c = 0 and by up to 2.4 for c = 5, so later loops wobble
            // more.
            const float r = 20.0f + (c + 1) * 0.4f * std::sin(37.0f * t);
            const float wx = 1.5f * std::cos(53.0f * t), wy = 1.5f * std::sin(53.0f * t);
            loop.AddPoint(Pt(r * std::cos(t) + wx, r * std::sin(t) + wy, 0.0f));
            if (i % 10 == 0)
                loop.AddPoint(loop.m_vPoints.back());
        }
        // Every second loop is turned round so that clockwise curves are compared too.
        if (c % 2 == 1)
            loop.ReverseOrder();
        curves.emplace_back("wobbly loop " + std::to_string(c), loop);
    }
    CObjPtCloud star;
    for (int i = 0; i < 301; ++i) {
        // 150 and 301 have no common factor, so each of the 301 angles is used once. A step turns
        // by 150/301 of a circle, about 179.4 degrees, which makes each chord pass close to the
        // centre and cross most others.
        const float t = 6.2831853f * static_cast<float>((i * 150) % 301) / 301.0f;
        star.AddPoint(Pt(30.0f * std::cos(t), 30.0f * std::sin(t), 0.0f));
    }
    curves.emplace_back("star of chords", star);
    curves.emplace_back("figure eight", FigureEight());
    curves.emplace_back("square", UnitSquare());

    // Counts the curves that lose points, so that the agreement cannot rest on curves without
    // crossings alone.
    int curvesCut = 0;
    for (const auto& [name, curve] : curves) {
        const auto [ccw, kept] = AreaOrientationOfEveryPair(curve);
        curvesCut += kept < curve.GetNumPoints() ? 1 : 0;
        // Cleared for each curve, so the line found below belongs to this call.
        log.Clear();
        EXPECT_EQ(f.IsCounterClockwiseByArea(curve), ccw) << name;
        const std::string cleaned = "PL points: " + std::to_string(curve.GetNumPoints()) +
                                    ", cleaned: " + std::to_string(kept) + "\n";
        EXPECT_TRUE(log.Contains(cleaned)) << name << ": " << log.Text();
    }
    // The cases cross themselves: most of them lose points to the cut.
    EXPECT_GE(curvesCut, 15);
}

TEST_F(PolylineTest, OpenResamplingByCount)
{
    CObjPtCloud line = Line(3, 2.0f);   // 0, 2, 4
    CObjPtCloud out;
    // Five points with the end included leave four gaps over a length of 4, so the spacing is 1.
    f.ResampleOpenPolylineByCount(line, out, 5, true);
    ExpectNear(Xs(out), {0, 1, 2, 3, 4});
    CObjPtCloud shorter;
    // Without the end the spacing stays 1 and the last point is left out: four points, not five.
    f.ResampleOpenPolylineByCount(line, shorter, 5, false);
    ExpectNear(Xs(shorter), {0, 1, 2, 3});
    CObjPtCloud single;
    // A count of 1 leaves no gap to divide: the first point alone comes out, and nothing at all
    // when the end is not wanted.
    f.ResampleOpenPolylineByCount(line, single, 1, true);
    ExpectNear(Xs(single), {0});
    CObjPtCloud none;
    f.ResampleOpenPolylineByCount(line, none, 1, false);
    f.ResampleOpenPolylineByCount(CObjPtCloud(), none, 5, true);
    f.ResampleOpenPolylineByCount(line, none, 0, true);
    EXPECT_EQ(none.GetNumPoints(), 0);

    // Normals are interpolated and normalised; computed points get the
    // default colour and tag 0.
    CObjPtCloud bent = CloudOf({{0, 0, 0}, {2, 0, 0}});
    // The normals are (0, 0, 1) and (0, 1, 0). Halfway their mean is (0, 0.5, 0.5), which has to
    // be scaled to sqrt(0.5) for unit length.
    bent.m_vPoints[0].nz = 1;
    bent.m_vPoints[1].ny = 1;
    // Set so that the first output point shows whether it was copied (5) or computed (0).
    bent.m_vPoints[0].tag = 5;
    CObjPtCloud mid;
    f.ResampleOpenPolylineByCount(bent, mid, 3, true);
    ASSERT_EQ(mid.GetNumPoints(), 3);
    const float n[3] = {mid.m_vPoints[1].nx, mid.m_vPoints[1].ny, mid.m_vPoints[1].nz};
    const float expected[3] = {0, std::sqrt(0.5f), std::sqrt(0.5f)};
    EXPECT_TRUE(Near3(n, expected, 1e-6));
    EXPECT_EQ(mid.m_vPoints[1].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(mid.m_vPoints[1].tag, 0);
    EXPECT_EQ(mid.m_vPoints[0].tag, 0);     // first point is computed
    EXPECT_EQ(mid.m_vPoints[2].ny, 1.0f);   // last point is a copy
}

TEST_F(PolylineTest, OpenResamplingBySpacing)
{
    CObjPtCloud two = CloudOf({{0, 0, 0}, {10, 0, 0}});
    CObjPtCloud out;
    f.ResampleOpenPolylineBySpacing(two, out, 1.0f);
    // At most one point is placed in a segment, so 2, 3 and so on are missing although they would
    // fit; the last input point closes the result.
    ExpectNear(Xs(out), {0, 1, 10});
    // One point per segment; the rest of a segment is not carried over.
    CObjPtCloud line = Line(4, 0.6f);   // 0, 0.6, 1.2, 1.8
    // out still holds the result before, so the call has to replace it.
    f.ResampleOpenPolylineBySpacing(line, out, 1.0f);
    // The first 0.6 falls short of the spacing, so the point lies 0.4 into the second segment, at
    // 1.0. The last segment is too short for another one, and 1.8 is the end point.
    ExpectNear(Xs(out), {0, 1.0f, 1.8f});
    // Spacing 0 (or negative) and short inputs assign the input.
    CObjPtCloud copy;
    f.ResampleOpenPolylineBySpacing(line, copy, 0.0f);
    ExpectNear(Xs(copy), Xs(line));
    f.ResampleOpenPolylineBySpacing(line, copy, -1.0f);
    ExpectNear(Xs(copy), Xs(line));
    f.ResampleOpenPolylineBySpacing(CObjPtCloud(), copy, 1.0f);
    EXPECT_EQ(copy.GetNumPoints(), 0);
    // In place.
    f.ResampleOpenPolylineBySpacing(two, two, 4.0f);
    ExpectNear(Xs(two), {0, 4, 10});
}

TEST_F(PolylineTest, ClosedResampling)
{
    CObjPtCloud square = UnitSquare();
    CObjPtCloud bySpacing;
    f.ResampleClosedPolylineBySpacing(square, bySpacing, 0.3f, -1);
    // The spacing is kept as given: 4 / 0.3 = 13.3, so points lie at 0, 0.3 and so on up to 3.9,
    // and the gap back to the start is only 0.1.
    ASSERT_EQ(bySpacing.GetNumPoints(), 14);
    float arc = 0;
    int segment = 0;
    float foot[3];
    for (int k = 0; k < 14; ++k) {
        const CORVAPt& q = bySpacing.m_vPoints[static_cast<size_t>(k)];
        const float p[3] = {q.x, q.y, q.z};
        // Projecting a point back onto the square gives its arc length, which has to be k
        // spacings. Point 0 lies on the corner where 0 and 4 meet, and the first segment wins.
        f.ProjectPointOntoPolyline(p, square, foot, &arc, &segment, true);
        EXPECT_NEAR(arc, 0.3f * static_cast<float>(k), 1e-5) << k;
    }
    CObjPtCloud minimum;
    // The spacing alone would give 14 points, fewer than the minimum of 20. The points are then
    // spread evenly, 4 / 20 = 0.2 apart.
    f.ResampleClosedPolylineBySpacing(square, minimum, 0.3f, 20);
    ASSERT_EQ(minimum.GetNumPoints(), 20);
    for (int k = 0; k < 20; ++k) {
        const CORVAPt& q = minimum.m_vPoints[static_cast<size_t>(k)];
        const float p[3] = {q.x, q.y, q.z};
        f.ProjectPointOntoPolyline(p, square, foot, &arc, &segment, true);
        EXPECT_NEAR(arc, 0.2f * static_cast<float>(k), 1e-5) << k;
    }
    CObjPtCloud byCount;
    // Eight points on a length of 4 lie 0.5 apart, without a second point at the start. Point 7 is
    // at 3.5, halfway down the closing side.
    f.ResampleClosedPolylineByCount(square, byCount, 8);
    ASSERT_EQ(byCount.GetNumPoints(), 8);
    EXPECT_NEAR(byCount.m_vPoints[1].x, 0.5f, 1e-6);
    EXPECT_NEAR(byCount.m_vPoints[7].y, 0.5f, 1e-6);

    // Empty input and zero spacing leave the output unchanged.
    CObjPtCloud untouched = CloudOf({{5, 5, 5}});
    f.ResampleClosedPolylineBySpacing(CObjPtCloud(), untouched, 0.3f, -1);
    f.ResampleClosedPolylineBySpacing(square, untouched, 0.0f, -1);
    f.ResampleClosedPolylineByCount(CObjPtCloud(), untouched, 4);
    f.ResampleClosedPolyline(square, untouched, 0, 0.1f);
    EXPECT_EQ(untouched.GetNumPoints(), 1);
    // A spacing far below any curve's is refused rather than exhausting memory.
    f.ResampleClosedPolylineBySpacing(square, untouched, 1e-12f, -1);
    EXPECT_EQ(untouched.GetNumPoints(), 1);

    // A negative spacing counts no points: only a minimum count spreads them.
    f.ResampleClosedPolylineBySpacing(square, untouched, -0.3f, -1);
    EXPECT_EQ(untouched.GetNumPoints(), 1);
    CObjPtCloud spread;
    // The minimum count sets the spacing to 4 / 8 = 0.5, the same points as
    // ResampleClosedPolylineByCount gives for 8.
    f.ResampleClosedPolylineBySpacing(square, spread, -0.3f, 8);
    ASSERT_EQ(spread.GetNumPoints(), 8);
    EXPECT_NEAR(spread.m_vPoints[1].x, 0.5f, 1e-6);
    EXPECT_NEAR(spread.m_vPoints[7].y, 0.5f, 1e-6);
}

TEST_F(PolylineTest, ResamplingAtFractionsGivesPointsAndSegments)
{
    CObjPtCloud square = UnitSquare();
    CObjPtCloud out;
    // The -7 entries must all be replaced.
    std::vector<int> segments(4, -7);
    f.ResampleClosedPolylineAtFractions(square, out, {0.0f, 0.25f, 0.5f, 0.75f}, segments);
    ASSERT_EQ(out.GetNumPoints(), 4);
    const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int k = 0; k < 4; ++k) {
        const float p[3] = {out.m_vPoints[static_cast<size_t>(k)].x, out.m_vPoints[static_cast<size_t>(k)].y,
                            out.m_vPoints[static_cast<size_t>(k)].z};
        EXPECT_TRUE(Near3(p, corners[k], 1e-6)) << k;
    }
    // A fraction that falls on a corner belongs to the segment ending there: 0.25 is arc length 1,
    // the end of segment 0 and not the start of segment 1.
    EXPECT_EQ(segments, (std::vector<int>{0, 0, 1, 2}));

    // Going back searches from the start; an unsized segment list grows.
    std::vector<int> grown;
    CObjPtCloud back;
    // Fractions need not rise. 0.9 is arc length 3.6, which lies 0.6 down the closing segment at y
    // = 0.4; 0.1 is 0.4 along segment 0.
    f.ResampleClosedPolylineAtFractions(square, back, {0.9f, 0.1f}, grown);
    EXPECT_EQ(grown, (std::vector<int>{3, 0}));
    EXPECT_NEAR(back.m_vPoints[0].y, 0.4f, 1e-5);
    EXPECT_NEAR(back.m_vPoints[1].x, 0.4f, 1e-5);

    CObjPtCloud none;
    f.ResampleClosedPolylineAtFractions(CObjPtCloud(), none, {0.5f}, grown);
    f.ResampleClosedPolylineAtFractions(square, none, {}, grown);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST_F(PolylineTest, DensifyInsertsPointsEverySpacing)
{
    CObjPtCloud segment = CloudOf({{0, 0, 0}, {1.25f, 0, 0}, {1.75f, 0, 0}});
    // The tag and the normal are set to show that the output takes positions only, even for points
    // that were in the input.
    segment.m_vPoints[0].tag = 9;
    segment.m_vPoints[0].nz = 1;
    CObjPtCloud out;
    f.DensifyPolyline(segment, out, 0.5f);
    // A segment exactly one spacing long gets no inserted point.
    ExpectNear(Xs(out), {0, 0.5f, 1.0f, 1.25f, 1.75f});
    for (const CORVAPt& p : out.m_vPoints) {
        EXPECT_EQ(p.tag, 0);
        EXPECT_EQ(p.nz, 0.0f);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    }
    CObjPtCloud copy;
    f.DensifyPolyline(CObjPtCloud(), copy, 0.5f);
    EXPECT_EQ(copy.GetNumPoints(), 0);
    f.DensifyPolyline(segment, copy, 0.0f);
    EXPECT_EQ(copy.GetNumPoints(), 3);
    EXPECT_EQ(copy.m_vPoints[0].tag, 9);   // assigned, not rebuilt

    // A negative spacing inserts nothing but still rebuilds from positions.
    CObjPtCloud rebuilt;
    f.DensifyPolyline(segment, rebuilt, -0.5f);
    // The output has the same three positions as the input, so only the cleared tag and normal
    // tell it from a copy.
    ExpectNear(Xs(rebuilt), {0, 1.25f, 1.75f});
    EXPECT_EQ(rebuilt.m_vPoints[0].tag, 0);
    EXPECT_EQ(rebuilt.m_vPoints[0].nz, 0.0f);
}

TEST_F(PolylineTest, SamplePolylineByDistanceThinsIntoRuns)
{
    CObjPtCloud line = Line(10);
    // One tagged point in the line: its tag must reach the output point at 2.5, which stands for
    // points 2 and 3. The other output points get -1.
    line.m_vPoints[3].tag = 1;
    CObjPtCloud out;
    f.SamplePolylineByDistance(line, out, 2.5f, 1);
    // With 1 as last argument a run is replaced by the middle of its points, such as 0.5 for 0 and
    // 1. With 0, below, its first point is taken. The end point 9 comes out as itself in both
    // cases.
    ExpectNear(Xs(out), {0.5f, 2.5f, 4.5f, 6.5f, 9.0f});
    EXPECT_EQ(orvena::test::Tags(out), (std::vector<int32_t>{-1, 1, -1, -1, -1}));
    CObjPtCloud firsts;
    f.SamplePolylineByDistance(line, firsts, 2.5f, 0);
    ExpectNear(Xs(firsts), {0, 2, 4, 6, 9});
    CObjPtCloud empty;
    f.SamplePolylineByDistance(CObjPtCloud(), empty, 2.5f, 1);
    EXPECT_EQ(empty.GetNumPoints(), 0);
}

TEST_F(PolylineTest, RemoveSelfIntersectionLoopsCutsTheSmallLoop)
{
    // A closed rectangle whose bottom edge makes a small loop: segment 1
    // (2,0)->(3,1) crosses segment 3 (2,1)->(3,0) at (2.5, 0.5).
    CObjPtCloud curve =
        CloudOf({{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 1, 0}, {3, 0, 0}, {6, 0, 0}, {6, 4, 0}, {0, 4, 0}});
    CObjPtCloud out;
    EXPECT_EQ(f.RemoveSelfIntersectionLoops(curve, out, 0.05f, true), 2);
    EXPECT_TRUE(log.Contains("self-intersection: point 2 -> 3\n")) << log.Text();
    // Points 2 and 3, between the crossing segments, are gone, so the former point 4 at (3, 0) is
    // now at index 2.
    ASSERT_EQ(out.GetNumPoints(), 6);
    EXPECT_EQ(out.m_vPoints[2].x, 3.0f);
    EXPECT_EQ(out.m_vPoints[2].y, 0.0f);

    // In place; a second pass (tolerance a tenth of the longest segment)
    // finds nothing and copies.
    CObjPtCloud inPlace = curve;
    EXPECT_EQ(f.RemoveSelfIntersectionLoops(inPlace, inPlace, 0.05f, true), 2);
    EXPECT_EQ(inPlace.GetNumPoints(), 6);
    // A distance cannot be negative, so this value says that none is known for the shortened
    // curve.
    EXPECT_LT(inPlace.m_fAvgPointDistance, 0.0f);
    CObjPtCloud again;
    // The longest segment left is the top edge of length 6, so the tolerance becomes 0.6.
    EXPECT_EQ(f.RemoveSelfIntersectionLoops(inPlace, again, -1.0f, true), 0);
    EXPECT_EQ(again.GetNumPoints(), 6);

    // A loop holding more than half of the points: the closed curve loses
    // the other side, the open polyline the loop.
    CObjPtCloud bow = CloudOf({{2, 0, 0}, {3, 1, 0}, {2, 1, 0}, {3, 0, 0}});
    CObjPtCloud closedOut, openOut;
    log.Clear();
    // Segment 0 crosses segment 2. The closed curve drops points 3 and 0, a range that wraps round
    // the end, and keeps 1 and 2 at y = 1. The open polyline below drops 1 and 2 and keeps its two
    // ends at y = 0.
    EXPECT_EQ(f.RemoveSelfIntersectionLoops(bow, closedOut, 0.05f, true), 2);
    EXPECT_TRUE(log.Contains("self-intersection: point 3 -> 0\n")) << log.Text();
    ASSERT_EQ(closedOut.GetNumPoints(), 2);
    EXPECT_EQ(closedOut.m_vPoints[0].y, 1.0f);
    EXPECT_EQ(f.RemoveSelfIntersectionLoops(bow, openOut, 0.05f, false), 2);
    ASSERT_EQ(openOut.GetNumPoints(), 2);
    EXPECT_EQ(openOut.m_vPoints[0].y, 0.0f);
    EXPECT_EQ(openOut.m_vPoints[1].y, 0.0f);

    CObjPtCloud single = CloudOf({{1, 1, 1}});
    // out held six points from before, so the size of 1 shows that the input was copied over them.
    EXPECT_EQ(f.RemoveSelfIntersectionLoops(single, out, -1.0f, false), 0);
    EXPECT_EQ(out.GetNumPoints(), 1);
}

TEST_F(PolylineTest, RemoveSelfIntersectionLoops2D)
{
    CObjPtCloud square = UnitSquare();
    CObjPtCloud out;
    // Without a crossing the input is still copied to the output.
    EXPECT_EQ(f.RemoveSelfIntersectionLoops2D(square, out), 0);
    EXPECT_TRUE(log.Contains("No SI\n"));
    EXPECT_EQ(out.GetNumPoints(), 4);

    CObjPtCloud eight = FigureEight();
    log.Clear();
    // The result is 1 although the three points 5 to 7 are removed, so it is not a count of
    // points. Input and output are the same cloud here.
    EXPECT_EQ(f.RemoveSelfIntersectionLoops2D(eight, eight), 1);
    EXPECT_TRUE(log.Contains("self-intersection: edge 4->5 and 7->0\n")) << log.Text();
    // i - a = 3 is below 8/2: the points between the crossing segments go.
    ASSERT_EQ(eight.GetNumPoints(), 5);
    EXPECT_EQ(eight.m_vPoints[0].x, 0.5f);
    EXPECT_EQ(eight.m_vPoints[4].x, 0.5f);
    EXPECT_LT(eight.m_fAvgPointDistance, 0.0f);
}

TEST_F(PolylineTest, RayCrossing)
{
    // The crossing is found in the xy plane. The right side is raised to z = 2 to show that the
    // hit takes its height from the crossed segment.
    CObjPtCloud square = CloudOf({{0, 0, 0}, {4, 0, 2}, {4, 4, 2}, {0, 4, 0}});
    const float origin[2] = {1, 1};
    const float right[2] = {1, 0};
    float hit[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(f.IntersectRayWithPolyline(origin, right, square, true, hit), 3.0f);
    const float expected[3] = {4, 1, 2};
    EXPECT_TRUE(Near3(hit, expected, 1e-6));
    // The direction's length scales the parameter; the closing segment
    // counts only with the flag.
    const float left[2] = {-2, 0};
    // The left side is 1 away and the direction is 2 long, so the parameter is 0.5. That side is
    // the closing segment, which is why the open polyline below gives -1 and leaves the hit as it
    // was.
    EXPECT_FLOAT_EQ(f.IntersectRayWithPolyline(origin, left, square, true, hit), 0.5f);
    float untouched[3] = {7, 7, 7};
    EXPECT_EQ(f.IntersectRayWithPolyline(origin, left, square, false, untouched), -1.0f);
    EXPECT_EQ(untouched[0], 7.0f);
    // A ray running along a segment never hits it.
    CObjPtCloud edge = CloudOf({{0, 0, 0}, {5, 0, 0}});
    const float onEdge[2] = {-1, 0};
    EXPECT_EQ(f.IntersectRayWithPolyline(onEdge, right, edge, false, untouched), -1.0f);
    EXPECT_EQ(f.IntersectRayWithPolyline(origin, right, CObjPtCloud(), true, untouched), -1.0f);
}

TEST_F(PolylineTest, CentroidAndMeanNormalOfListedPoints)
{
    CObjPtCloud cloud = CloudOf({{0, 0, 0}, {2, 0, 0}, {1, 3, 0}});
    cloud.m_vPoints[0].nz = 1;
    cloud.m_vPoints[1].nz = 1;
    std::vector<CORVAPt*> list;
    cloud.GetPointPointers(list);
    float c[3], n[3];
    // The result is the number of points averaged, which is 0 for an empty list.
    EXPECT_EQ(f.ComputeCentroidOfPoints(list, c), 3.0f);
    const float centroid[3] = {1, 1, 0};
    EXPECT_TRUE(Near3(c, centroid, 1e-6));
    EXPECT_EQ(f.ComputeMeanNormal(list, n), 0);
    // Exactly 1 means the mean was scaled to unit length: the plain sum would be 2 and the mean
    // over three points 2/3.
    EXPECT_EQ(n[2], 1.0f);
    // Opposite normals cancel out, which leaves no direction: the result is -1 and the normal is
    // zero. The list points into the cloud, so it sees the change.
    cloud.m_vPoints[1].nz = -1;
    EXPECT_EQ(f.ComputeMeanNormal(list, n), -1);
    EXPECT_EQ(n[2], 0.0f);
    EXPECT_EQ(f.ComputeCentroidOfPoints({}, c), 0.0f);
}

TEST_F(PolylineTest, CheckPlanarIntersectionsNamesCrossingPairs)
{
    CObjPtCloud a = UnitSquare(), b = UnitSquare(), c = UnitSquare();
    // Moved by 0.5, b still crosses the outline of a. c moves by 5 and is clear of both.
    for (CORVAPt& p : b.m_vPoints)
        p.x += 0.5f;
    for (CORVAPt& p : c.m_vPoints)
        p.x += 5.0f;
    a.SetName("A");
    b.SetName("B");
    c.SetName("C");
    // The points were moved directly, so the boxes have to be computed again before the check.
    b.ComputeBoundingBox();
    c.ComputeBoundingBox();
    CORVAView view;   // looks along -z: the view direction is +z
    // f keeps only a pointer, so the view has to live until the last check is done.
    f.m_pView = &view;
    // The expected message is set before the call that shows it. Of the three pairs only A and B
    // may be named.
    log.services.ui.ExpectMessage("Intersection between cloud 'A' and cloud 'B'  \n");
    f.CheckPlanarIntersections({&a, &b, &c});
    log.services.ui.ExpectMessage("No intersection");
    f.CheckPlanarIntersections({&a, &c});
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    EXPECT_EQ(log.services.status.Texts(0).front(), "Checking intersections...");
    // The wait cursor has to be taken off again after each check, and also after the error below.
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);

    // A null entry must end in the error message and not be skipped.
    CObjPtCloud* notACloud = nullptr;
    log.services.ui.ExpectMessage("Error checking planar intersections!");
    f.CheckPlanarIntersections({&a, notACloud});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
}

// Degenerate chains take the documented paths without crashing.
TEST_F(PolylineTest, DegenerateInputs)
{
    const float nan = orvena::test::NaNf();
    std::vector<CObjPtCloud> inputs;
    inputs.push_back(CObjPtCloud());
    inputs.push_back(CloudOf({{1, 2, 3}}));
    inputs.push_back(CloudOf({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
    // Each of the first three points has its NaN in another coordinate, and the last is finite, so
    // segments with only one usable end occur too.
    inputs.push_back(CloudOf({{nan, 0, 0}, {1, nan, 0}, {2, 2, nan}, {0, 1, 0}}));
    // The results are not compared; each call only has to return. out is shared by the calls of a
    // round, so they also meet what an earlier one left in it.
    for (CObjPtCloud& in : inputs) {
        CObjPtCloud out;
        const float p[3] = {0.5f, 0.5f, 0};
        float foot[3] = {0, 0, 0}, arc = 0, hit[3];
        int segment = 0;
        (void)f.GetPolylineLength(in, true);
        f.ProjectPointOntoPolyline(p, in, foot, &arc, &segment, true);
        (void)f.GetDistanceToPolyline(p, in, true, foot);
        (void)f.IsCounterClockwiseByTurning(in);
        (void)f.IsCounterClockwiseByArea(in);
        f.ResampleOpenPolylineByCount(in, out, 10, true);
        f.ResampleOpenPolylineBySpacing(in, out, 0.1f);
        f.ResampleClosedPolylineBySpacing(in, out, 0.1f, 5);
        f.ResampleClosedPolylineByCount(in, out, 7);
        std::vector<int> segments;
        f.ResampleClosedPolylineAtFractions(in, out, {0.1f, 0.6f}, segments);
        f.DensifyPolyline(in, out, 0.1f);
        f.SamplePolylineByDistance(in, out, 0.5f, 1);
        (void)f.RemoveSelfIntersectionLoops(in, out, -1.0f, true);
        (void)f.RemoveSelfIntersectionLoops2D(in, out);
        const float o[2] = {0, 0}, d[2] = {1, 1};
        (void)f.IntersectRayWithPolyline(o, d, in, true, hit);
    }
    // All points equal: no length, no resampled points.
    CObjPtCloud equal = inputs[2], out;
    EXPECT_EQ(f.GetPolylineLength(equal, true), 0.0f);
    f.ResampleClosedPolylineByCount(equal, out, 7);
    EXPECT_EQ(out.GetNumPoints(), 0);
}
