// The sideways slider of curves on meshes: moves into and out of a loop,
// copies for a zero offset, control points carried and re-read for a new
// curve, loops cut, sections ending at the border and at the maximum
// distance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/curves/CSliderPLFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

constexpr float kPi = 3.14159265f;
// Curves on the grids are centred off the lattice: a section plane through a
// grid vertex fails by design, and such samples would drop control points.
constexpr float kCx = 0.0137f, kCy = 0.0291f;

CORVAPt Point(float x, float y, float z, int tag = -1)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.tag = tag;
    return p;
}

// A circle of `count` points about (cx, cy) in the plane z, counter-clockwise
// seen from above unless `clockwise`; the points at the listed indices are
// control points numbered in order.
CObjPtCloud Circle(float radius, int count, std::vector<int> controls = {}, bool clockwise = false, float z = 0.0f,
                   float cx = kCx, float cy = kCy)
{
    CObjPtCloud curve;
    for (int i = 0; i < count; ++i) {
        float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(count);
        if (clockwise)
            angle = -angle;
        const auto it = std::find(controls.begin(), controls.end(), i);
        const int tag = it == controls.end() ? -1 : static_cast<int>(it - controls.begin());
        curve.AddPoint(Point(cx + radius * std::cos(angle), cy + radius * std::sin(angle), z, tag));
    }
    curve.ComputeBoundingBox();
    return curve;
}

float Radius(const CORVAPt& p, float cx = kCx, float cy = kCy) { return std::hypot(p.x - cx, p.y - cy); }

std::vector<int> ControlTags(const CObjPtCloud& curve)
{
    std::vector<int> tags;
    for (const CORVAPt& p : curve.m_vPoints)
        if (p.tag >= 0)
            tags.push_back(p.tag);
    return tags;
}

// Whether two segments of a closed polyline in the XY plane cross properly.
bool SelfIntersects(const CObjPtCloud& curve)
{
    const auto& p = curve.m_vPoints;
    const size_t n = p.size();
    const auto orient = [](const CORVAPt& a, const CORVAPt& b, const CORVAPt& c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j + 1 == n)
                continue;
            const CORVAPt &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
            if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0)
                return true;
        }
    return false;
}

struct FlatCase {
    const char* name;
    bool clockwise;
    float offset;
    float radius;   // expected radius of the moved circle
};

// A closed boundary on a flat grid moves into its loop for a positive offset
// and out of it for a negative one, whichever way it runs.
TEST(CSliderPLFunc, MovesAClosedBoundaryIntoAndOutOfItsLoop)
{
    const FlatCase cases[] = {
        {"counter-clockwise, inwards", false, 0.5f, 4.5f},
        {"counter-clockwise, outwards", false, -0.5f, 5.5f},
        {"clockwise, inwards", true, 0.5f, 4.5f},
        {"clockwise, outwards", true, -0.8f, 5.8f},
    };
    CObjTriMesh grid = orvena::test::MakeSquareGrid(60, 15.0f);
    orvena::test::LogCapture log;
    for (const FlatCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud curve = Circle(5.0f, 90, {0, 30, 60}, c.clockwise);
        CSliderPLFunc slider;
        slider.m_pMonitor = log.Monitor();
        slider.SetMesh(&grid, 1.0f);
        slider.SetCurve(&curve, 1);
        EXPECT_EQ(slider.m_cOrientation, c.clockwise ? 1 : 0);
        slider.Move(c.offset);
        ASSERT_EQ(curve.GetNumPoints(), 90);
        for (const CORVAPt& p : curve.m_vPoints) {
            EXPECT_NEAR(Radius(p), c.radius, 0.02f);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_EQ(p.nz, 1.0f);
        }
        // The three control points come back, at their former angles.
        EXPECT_EQ(ControlTags(curve), (std::vector<int>{0, 1, 2}));
        for (const CORVAPt& p : curve.m_vPoints) {
            if (p.tag < 0)
                continue;
            const float expected = (c.clockwise ? -1.0f : 1.0f) * 2.0f * kPi * static_cast<float>(30 * p.tag) / 90.0f;
            EXPECT_NEAR(std::remainder(std::atan2(p.y - kCy, p.x - kCx) - expected, 2.0f * kPi), 0.0f, 0.05f) << p.tag;
        }
    }
}

// On a dome the same boundary, a circle of latitude, climbs towards the top
// for a positive offset and descends for a negative one, staying on the
// surface.
TEST(CSliderPLFunc, MovesALatitudeCircleOnADomeUpAndDown)
{
    CObjTriMesh dome = orvena::test::MakeHemisphere(48, 96, 10.0f);
    const float latitude = kPi / 6.0f;
    CObjPtCloud base = Circle(10.0f * std::cos(latitude) - 0.001f, 70, {0, 35}, false, 10.0f * std::sin(latitude), 0.0f,
                              0.0f);
    CSliderPLFunc slider;
    orvena::test::LogCapture log;
    slider.m_pMonitor = log.Monitor();
    slider.SetMesh(&dome, 1.0f);
    for (float offset : {0.8f, -0.8f}) {
        CObjPtCloud curve = base;
        slider.SetCurve(&curve, 1);
        slider.Move(offset);
        ASSERT_EQ(curve.GetNumPoints(), 70);
        for (const CORVAPt& p : curve.m_vPoints) {
            const float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            EXPECT_NEAR(r, 10.0f, 0.05f);
            // An arc of 0.8 on the sphere of radius 10 turns by 0.08 rad.
            EXPECT_NEAR(std::asin(p.z / r), latitude + offset / 10.0f, 0.01f);
        }
        EXPECT_EQ(ControlTags(curve), (std::vector<int>{0, 1}));
    }
}

TEST(CSliderPLFunc, ZeroOffsetGivesAnExactCopyTagsIncluded)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(40, 15.0f);
    CObjPtCloud original = Circle(4.0f, 37, {0, 5, 20});
    original.m_vPoints[7].colour = 0x123456u;
    original.m_vPoints[8].nx = 0.5f;
    for (uint8_t closed : {1, 0})
        for (float offset : {0.0f, 0.0009f, -0.0009f}) {
            SCOPED_TRACE(std::to_string(closed) + " " + std::to_string(offset));
            CObjPtCloud curve = original;
            CSliderPLFunc slider;
            slider.SetMesh(&grid, 1.0f);
            slider.SetCurve(&curve, closed);
            slider.Move(0.6f);
            ASSERT_NE(curve.GetNumPoints(), 0);
            slider.Move(offset);
            ASSERT_EQ(curve.GetNumPoints(), original.GetNumPoints());
            for (size_t i = 0; i < curve.m_vPoints.size(); ++i) {
                const CORVAPt &p = curve.m_vPoints[i], &q = original.m_vPoints[i];
                EXPECT_EQ(p.x, q.x);
                EXPECT_EQ(p.y, q.y);
                EXPECT_EQ(p.z, q.z);
                EXPECT_EQ(p.nx, q.nx);
                EXPECT_EQ(p.colour, q.colour);
                EXPECT_EQ(p.tag, q.tag);
            }
        }
}

TEST(CSliderPLFunc, EachMoveIsMeasuredFromTheBaseCurve)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(60, 15.0f);
    CObjPtCloud first = Circle(5.0f, 80, {0, 40});
    CObjPtCloud second = first;
    CSliderPLFunc a, b;
    a.SetMesh(&grid, 1.0f);
    b.SetMesh(&grid, 1.0f);
    a.SetCurve(&first, 1);
    b.SetCurve(&second, 1);
    a.Move(0.5f);
    a.Move(-0.3f);
    b.Move(-0.3f);
    ASSERT_EQ(first.GetNumPoints(), second.GetNumPoints());
    for (size_t i = 0; i < first.m_vPoints.size(); ++i) {
        EXPECT_EQ(first.m_vPoints[i].x, second.m_vPoints[i].x);
        EXPECT_EQ(first.m_vPoints[i].tag, second.m_vPoints[i].tag);
        EXPECT_NEAR(Radius(first.m_vPoints[i]), 5.3f, 0.02f);
    }
}

// A second curve brings its own control points: they are read from it at its
// first move, not taken over from the curve before.
TEST(CSliderPLFunc, ANewCurveHasItsControlPointsReadAgain)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(60, 15.0f);
    CObjPtCloud first = Circle(5.0f, 80, {0, 40});
    CObjPtCloud second = Circle(3.0f, 60, {10, 25, 45});
    CSliderPLFunc slider;
    slider.SetMesh(&grid, 1.0f);
    slider.SetCurve(&first, 1);
    slider.Move(0.4f);
    EXPECT_EQ(ControlTags(first), (std::vector<int>{0, 1}));
    slider.SetCurve(&second, 1);
    slider.Move(-0.4f);
    EXPECT_EQ(ControlTags(second), (std::vector<int>{0, 1, 2}));
    const int expectedIndex[] = {10, 25, 45};
    for (const CORVAPt& p : second.m_vPoints) {
        if (p.tag < 0)
            continue;
        const float expected = 2.0f * kPi * static_cast<float>(expectedIndex[p.tag]) / 60.0f;
        EXPECT_NEAR(std::remainder(std::atan2(p.y - kCy, p.x - kCx) - expected, 2.0f * kPi), 0.0f, 0.05f) << p.tag;
        EXPECT_NEAR(Radius(p), 3.4f, 0.02f);
    }
}

// A closed curve's last point is never a control point, even when a control
// point sits there.
TEST(CSliderPLFunc, TheLastPointOfAClosedCurveIsNeverAControlPoint)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(60, 15.0f);
    CObjPtCloud curve = Circle(5.0f, 50, {0, 49});
    CSliderPLFunc slider;
    slider.SetMesh(&grid, 1.0f);
    slider.SetCurve(&curve, 1);
    slider.Move(0.3f);
    ASSERT_EQ(curve.GetNumPoints(), 50);
    EXPECT_EQ(curve.m_vPoints.back().tag, -1);
    EXPECT_EQ(curve.m_vPoints.front().tag, 0);
}

// An open line across a flat grid moves sideways by the offset, one way for
// each sign; its last control point at the end comes from the last moved
// sample unchanged.
TEST(CSliderPLFunc, AnOpenCurveMovesSidewaysAndKeepsItsEnds)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(60, 15.0f);
    CObjPtCloud line;
    for (int i = 0; i <= 40; ++i)
        line.AddPoint(Point(-4.99f + 0.2497f * static_cast<float>(i), 0.3f, 0.0f, i == 0 ? 0 : (i == 40 ? 1 : -1)));
    line.ComputeBoundingBox();
    float previousY = 0.0f;
    for (float offset : {0.5f, -0.5f}) {
        CObjPtCloud curve = line;
        CSliderPLFunc slider;
        slider.SetMesh(&grid, 1.0f);
        slider.SetCurve(&curve, 0);
        slider.Move(offset);
        ASSERT_EQ(curve.GetNumPoints(), 41);
        const float y = curve.m_vPoints[20].y;
        EXPECT_NEAR(std::fabs(y - 0.3f), 0.5f, 0.01f);
        for (const CORVAPt& p : curve.m_vPoints)
            EXPECT_NEAR(p.y, y, 0.01f);
        EXPECT_NEAR(curve.m_vPoints.front().x, line.m_vPoints.front().x, 0.01f);
        EXPECT_NEAR(curve.m_vPoints.back().x, line.m_vPoints.back().x, 0.01f);
        EXPECT_EQ(curve.m_vPoints.front().tag, 0);
        EXPECT_EQ(curve.m_vPoints.back().tag, 1);
        if (offset < 0.0f) {
            EXPECT_NEAR(y - 0.3f, -(previousY - 0.3f), 0.01f);
        }
        previousY = y;
    }
}

// A circle with a narrow notch into it, pushed outwards: the two walls of the
// notch cross; the loop between them is cut out and logged.
TEST(CSliderPLFunc, LoopsOfTheMovedCurveAreCutAndLogged)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(80, 16.0f);
    CObjPtCloud curve;
    // From the notch's right wall round the circle to its left wall, then
    // down and up the notch (1 mm wide, 3 mm deep), counter-clockwise.
    const float half = 0.5f, radius = 5.0f;
    const float start = std::asin(half / radius);
    for (int i = 0; i <= 60; ++i) {
        const float angle = -kPi / 2.0f + start + (2.0f * kPi - 2.0f * start) * static_cast<float>(i) / 60.0f;
        curve.AddPoint(Point(radius * std::cos(angle), radius * std::sin(angle), 0.0f, i == 30 ? 0 : -1));
    }
    const float rim = -radius * std::cos(start);
    for (int i = 1; i <= 12; ++i)
        curve.AddPoint(Point(-half, rim + 3.0f * static_cast<float>(i) / 12.0f, 0.0f));
    for (int i = 11; i >= 1; --i)
        curve.AddPoint(Point(half, rim + 3.0f * static_cast<float>(i) / 12.0f, 0.0f));
    curve.ComputeBoundingBox();
    const int count = curve.GetNumPoints();

    orvena::test::LogCapture log;
    CSliderPLFunc slider;
    slider.m_pMonitor = log.Monitor();
    slider.SetMesh(&grid, 1.5f);
    slider.SetCurve(&curve, 1);
    ASSERT_EQ(slider.m_cOrientation, 0);
    slider.Move(-0.8f);
    EXPECT_TRUE(log.Contains("self-intersection: point ")) << log.Text();
    ASSERT_EQ(curve.GetNumPoints(), count);
    EXPECT_FALSE(SelfIntersects(curve));
    EXPECT_EQ(ControlTags(curve), (std::vector<int>{0}));
    // What is left of the notch is shallower than the notch was deep.
    float lowest = 0.0f;
    for (const CORVAPt& p : curve.m_vPoints)
        if (std::fabs(p.x) < 0.3f)
            lowest = std::min(lowest, p.y - rim);
    EXPECT_GT(lowest, -0.9f);
}

// An open keyhole: two tails 0.5 apart lead into a loop of radius 3. Moved
// so that the tails cross at the neck, the loop between the crossing
// segments is cut, although it holds most of the points; the tails and the
// control points at the two ends stay.
TEST(CSliderPLFunc, AnOpenCurveKeepsItsEndsWhenALoopIsCut)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(60, 15.0f);
    CObjPtCloud keyhole;
    for (int i = 0; i <= 20; ++i)
        keyhole.AddPoint(Point(-5.0f + 0.25f * static_cast<float>(i) + kCx, 0.25f + kCy, 0.0f, i == 0 ? 0 : -1));
    const float open = std::asin(0.25f / 3.0f);
    for (int i = 1; i < 72; ++i) {
        const float angle = kPi - open - (2.0f * kPi - 2.0f * open) * static_cast<float>(i) / 72.0f;
        keyhole.AddPoint(Point(3.0f + 3.0f * std::cos(angle) + kCx, 3.0f * std::sin(angle) + kCy, 0.0f));
    }
    for (int i = 0; i <= 20; ++i)
        keyhole.AddPoint(Point(-0.25f * static_cast<float>(i) + kCx, -0.25f + kCy, 0.0f, i == 20 ? 1 : -1));
    keyhole.ComputeBoundingBox();
    const int count = keyhole.GetNumPoints();
    orvena::test::LogCapture log;
    CSliderPLFunc slider;
    slider.m_pMonitor = log.Monitor();
    slider.SetMesh(&grid, 1.0f);
    slider.SetCurve(&keyhole, 0);
    slider.Move(0.4f);
    EXPECT_TRUE(log.Contains("self-intersection: point ")) << log.Text();
    ASSERT_EQ(keyhole.GetNumPoints(), count);
    EXPECT_NEAR(keyhole.m_vPoints.front().x - kCx, -5.0f, 0.2f);
    EXPECT_NEAR(keyhole.m_vPoints.back().x - kCx, -5.0f, 0.2f);
    for (const CORVAPt& p : keyhole.m_vPoints)
        EXPECT_LT(p.x - kCx, 1.0f);
    EXPECT_EQ(ControlTags(keyhole), (std::vector<int>{0, 1}));
}

// Sections end at the mesh border: a circle near the edge of the grid,
// pushed out of its loop, stops there.
TEST(CSliderPLFunc, SectionsEndAtTheBorder)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(44, 11.0f);   // border at +-5.5
    CObjPtCloud curve = Circle(5.0f, 90, {0});
    CSliderPLFunc slider;
    slider.SetMesh(&grid, 2.0f);
    slider.SetCurve(&curve, 1);
    for (const CSliderSection& section : slider.m_vSections) {
        ASSERT_EQ(section.valid, 1);
        for (const CORVAPt& p : section.secondHalf.m_vPoints)
            EXPECT_LE(std::max(std::fabs(p.x), std::fabs(p.y)), 5.5f + 1e-4f);
    }
    slider.Move(-1.0f);
    int atBorder = 0;
    for (const CORVAPt& p : curve.m_vPoints) {
        const float reach = std::max(std::fabs(p.x), std::fabs(p.y));
        EXPECT_LE(reach, 5.5f + 1e-4f);
        atBorder += reach > 5.5f - 0.05f ? 1 : 0;
    }
    EXPECT_GT(atBorder, 0);
}

// A section half runs to the first crossing beyond the maximum distance, and
// a move farther than that stops at its last point.
TEST(CSliderPLFunc, SectionsEndBeyondTheMaximumDistance)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(60, 15.0f);
    CObjPtCloud curve = Circle(5.0f, 90, {0});
    CSliderPLFunc slider;
    slider.SetMesh(&grid, 0.6f);
    slider.SetCurve(&curve, 1);
    int valid = 0;
    for (size_t i = 0; i < slider.m_vSections.size(); ++i) {
        const CSliderSection& section = slider.m_vSections[i];
        if (!section.valid)
            continue;
        ++valid;
        const CORVAPt& s = slider.m_ResampledCurve.m_vPoints[i];
        for (const CObjPtCloud* half : {&section.firstHalf, &section.secondHalf}) {
            const auto& pts = half->m_vPoints;
            ASSERT_GE(pts.size(), 2u);
            for (size_t k = 0; k + 1 < pts.size(); ++k)
                EXPECT_LE(std::hypot(pts[k].x - s.x, pts[k].y - s.y), 0.6f + 1e-3f);
            EXPECT_GT(std::hypot(pts.back().x - s.x, pts.back().y - s.y), 0.6f - 1e-3f);
        }
        // The first half lies on the left of the running direction: inside.
        EXPECT_LT(Radius(section.firstHalf.m_vPoints.back()), Radius(s));
        EXPECT_GT(Radius(section.secondHalf.m_vPoints.back()), Radius(s));
    }
    EXPECT_GT(valid, 90);
    slider.Move(2.0f);
    for (const CORVAPt& p : curve.m_vPoints) {
        EXPECT_LT(Radius(p), 5.0f - 0.5f);
        EXPECT_GT(Radius(p), 5.0f - 0.6f - 0.4f);
    }
}

// A curve off the mesh has no sections: a move leaves the target empty, and
// a zero offset still gives the copy.
TEST(CSliderPLFunc, ACurveOffTheMeshGivesNoMovedCurve)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(20, 10.0f);
    CObjPtCloud curve = Circle(3.0f, 40, {0, 20}, false, 2.0f);
    CSliderPLFunc slider;
    slider.SetMesh(&grid, 1.0f);
    slider.SetCurve(&curve, 1);
    for (const CSliderSection& section : slider.m_vSections)
        EXPECT_EQ(section.valid, 0);
    slider.Move(0.5f);
    EXPECT_EQ(curve.GetNumPoints(), 0);
    slider.Move(0.0f);
    EXPECT_EQ(curve.GetNumPoints(), 40);
}

// The move-prep-line form: a separate target, the source untouched.
TEST(CSliderPLFunc, SetMeshAndCurveWritesTheSeparateTarget)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(60, 15.0f);
    const CObjPtCloud source = Circle(5.0f, 64, {0, 16, 32, 48});
    CObjPtCloud curve = source, result;
    CSliderPLFunc slider;
    slider.SetMeshAndCurve(&grid, &curve, &result, 0.5f);
    slider.Move(-0.1f);
    ASSERT_EQ(result.GetNumPoints(), 64);
    for (const CORVAPt& p : result.m_vPoints)
        EXPECT_NEAR(Radius(p), 5.1f, 0.02f);
    EXPECT_EQ(ControlTags(result), (std::vector<int>{0, 1, 2, 3}));
    for (size_t i = 0; i < curve.m_vPoints.size(); ++i)
        EXPECT_EQ(curve.m_vPoints[i].x, source.m_vPoints[i].x);
}

// A curve without control points moves like any other instead of vanishing.
TEST(CSliderPLFunc, ACurveWithoutControlPointsStillMoves)
{
    CObjTriMesh grid = orvena::test::MakeSquareGrid(60, 15.0f);
    CObjPtCloud curve = Circle(5.0f, 48);
    CSliderPLFunc slider;
    slider.SetMesh(&grid, 1.0f);
    slider.SetCurve(&curve, 1);
    slider.Move(0.25f);
    ASSERT_EQ(curve.GetNumPoints(), 48);
    for (const CORVAPt& p : curve.m_vPoints) {
        EXPECT_NEAR(Radius(p), 4.75f, 0.02f);
        EXPECT_EQ(p.tag, -1);
    }
}

TEST(CSliderPLFunc, DirectionBetweenAndIsClockwise)
{
    CSliderPLFunc slider;
    const float a[3] = {1, 1, 1}, b[3] = {1, 4, 5};
    float d[3], e[3];
    slider.DirectionBetween(a, b, d, e);
    EXPECT_FLOAT_EQ(d[1], 0.6f);
    EXPECT_FLOAT_EQ(e[2], 0.8f);
    CObjPtCloud ccw = Circle(2.0f, 12), cw = Circle(2.0f, 12, {}, true);
    slider.SetCurve(&ccw, 1);
    EXPECT_FALSE(slider.IsClockwise());
    slider.SetCurve(&cw, 1);
    EXPECT_TRUE(slider.IsClockwise());
}

}   // namespace
