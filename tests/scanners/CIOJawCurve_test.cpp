// The jaw curve: the horseshoe of its three numbers with its point counts,
// its symmetry and its arc lengths, anchored on a point; parameters that
// give no curve leave the previous one; frames, projections beyond the ends,
// trimming, the in-plane rotation fit, resampling and the document copy.

#include "scanners/intraoral/CIOJawCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/ToolTestSupport.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = 0.017453292f;
constexpr float kAnchor[3] = {4.0f, -2.0f, 1.5f};

double Dist(const CORVAPt& a, const CORVAPt& b)
{
    const double dx = a.x - double(b.x), dy = a.y - double(b.y), dz = a.z - double(b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The tool's curve: 33 mm lines at 17 deg, radius 18.5 mm, 0.5 mm steps.
void MakeDefault(CIOJawCurve& curve, const float anchor[3] = kAnchor)
{
    ASSERT_TRUE(curve.Create(anchor, 33.0f, 17.0f * kDeg, 18.5f, 0.5f));
}

struct Shape {
    float length, angleDeg, radius, step;
    int m, q;
};

class JawCurveShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(JawCurveShapes, LinesAndArcsOfTheCountsAnchoredAndSymmetric)
{
    const Shape s = GetParam();
    const float alpha = s.angleDeg * kDeg;
    CIOJawCurve curve;
    ASSERT_TRUE(curve.Create(kAnchor, s.length, alpha, s.radius, s.step));
    const std::vector<CORVAPt>& p = curve.GetPolyline().m_vPoints;
    const size_t n = p.size();
    ASSERT_EQ(n, static_cast<size_t>(2 * (s.m + s.q) + 1));
    EXPECT_FLOAT_EQ(curve.GetLineLength(), s.length);

    // The first point on the anchor, the line running from it along -y to
    // the tangent point, every point in the anchor's z plane with normal z.
    EXPECT_NEAR(p[0].x, kAnchor[0], 1e-4f);
    EXPECT_NEAR(p[0].y, kAnchor[1], 1e-4f);
    EXPECT_NEAR(p[0].z, kAnchor[2], 1e-4f);
    const CORVAPt& tangentPoint = p[static_cast<size_t>(s.m)];
    EXPECT_NEAR(tangentPoint.x, kAnchor[0], 1e-4f);
    EXPECT_NEAR(tangentPoint.y, kAnchor[1] - s.length, 1e-4f);
    for (const CORVAPt& q : p) {
        EXPECT_NEAR(q.z, kAnchor[2], 1e-4f);
        EXPECT_FLOAT_EQ(q.nz, 1.0f);
        EXPECT_EQ(q.colour, 0x00D0D0C0u);
        EXPECT_EQ(q.tag, 0);
    }

    // The mirror plane is the perpendicular bisector of the two ends: it
    // carries point i onto point n-1-i.
    const double mx = 0.5 * (p[0].x + double(p[n - 1].x)), my = 0.5 * (p[0].y + double(p[n - 1].y));
    double ax = p[n - 1].x - double(p[0].x), ay = p[n - 1].y - double(p[0].y);
    const double len = std::hypot(ax, ay);
    ax /= len;
    ay /= len;
    for (size_t i = 0; i < n; ++i) {
        const double d = (p[i].x - mx) * ax + (p[i].y - my) * ay;
        EXPECT_NEAR(p[i].x - 2.0 * d * ax, p[n - 1 - i].x, 1e-3) << i;
        EXPECT_NEAR(p[i].y - 2.0 * d * ay, p[n - 1 - i].y, 1e-3) << i;
    }
    // The arc points lie R from the circle's centre, which lies on the axis.
    const CORVAPt& middle = p[n / 2];
    const double cx = middle.x + double(s.radius) * (mx - middle.x) / std::hypot(mx - middle.x, my - middle.y);
    const double cy = middle.y + double(s.radius) * (my - middle.y) / std::hypot(mx - middle.x, my - middle.y);
    for (size_t i = static_cast<size_t>(s.m); i <= n / 2; ++i)
        EXPECT_NEAR(std::hypot(p[i].x - cx, p[i].y - cy), s.radius, 1e-3) << i;

    // Arc lengths: the running sum of the chords, m chords of L/m per line
    // and q chords of the arc step per arc.
    const std::vector<float>& a = curve.GetArcLengths();
    ASSERT_EQ(a.size(), n);
    EXPECT_EQ(a[0], 0.0f);
    double sum = 0.0;
    for (size_t i = 1; i < n; ++i) {
        sum += Dist(p[i - 1], p[i]);
        EXPECT_NEAR(a[i], sum, 1e-3) << i;
    }
    const double arcChord = 2.0 * s.radius * std::sin((kPi / 2.0 - alpha) / (2.0 * s.q));
    EXPECT_NEAR(curve.GetLength(), 2.0 * s.length + 2.0 * s.q * arcChord, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Shapes, JawCurveShapes,
                         ::testing::Values(Shape{33.0f, 17.0f, 18.5f, 0.5f, 66, 48},   // the tool's defaults
                                           Shape{10.0f, 0.0f, 10.0f, 1.0f, 10, 16},
                                           Shape{5.0f, 45.0f, 4.0f, 0.25f, 20, 13},
                                           Shape{0.3f, 80.0f, 2.0f, 0.5f, 1, 1}));

TEST(CIOJawCurve, ParametersThatGiveNoCurveKeepThePreviousOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Shape bad[] = {
        {33.0f, 90.0f, 18.5f, 0.5f, 0, 0}, {33.0f, 120.0f, 18.5f, 0.5f, 0, 0},  {0.0f, 17.0f, 18.5f, 0.5f, 0, 0},
        {-4.0f, 17.0f, 18.5f, 0.5f, 0, 0}, {33.0f, 17.0f, 0.0f, 0.5f, 0, 0},    {33.0f, 17.0f, -1.0f, 0.5f, 0, 0},
        {33.0f, 17.0f, 18.5f, 0.0f, 0, 0}, {33.0f, 17.0f, 18.5f, -0.5f, 0, 0},  {nan, 17.0f, 18.5f, 0.5f, 0, 0},
        {1e30f, 17.0f, 18.5f, 0.5f, 0, 0}, {1e-30f, 17.0f, 18.5f, 1e30f, 0, 0}, {33.0f, 17.0f, 18.5f, INFINITY, 0, 0},
    };
    for (const Shape& s : bad) {
        CIOJawCurve curve;
        MakeDefault(curve);
        const std::vector<CORVAPt> before = curve.GetPolyline().m_vPoints;
        EXPECT_FALSE(curve.Create(kAnchor, s.length, s.angleDeg * kDeg, s.radius, s.step))
            << s.length << " " << s.angleDeg << " " << s.radius << " " << s.step;
        ASSERT_EQ(curve.GetPolyline().m_vPoints.size(), before.size());
        EXPECT_EQ(curve.GetArcLengths().size(), before.size());
        EXPECT_FLOAT_EQ(curve.GetLineLength(), 33.0f);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(curve.GetPolyline().m_vPoints[i].x, before[i].x);
    }
    CIOJawCurve fresh;
    EXPECT_FALSE(fresh.Create(kAnchor, 33.0f, 90.0f * kDeg, 18.5f, 0.5f));
    EXPECT_EQ(fresh.GetPolyline().GetNumPoints(), 0);
    EXPECT_FLOAT_EQ(fresh.GetLineLength(), -1.0f);
}

TEST(CIOJawCurve, FramesAreRightHandedOnTheCurveAndBeyondItsEnds)
{
    CIOJawCurve curve;
    MakeDefault(curve);
    const float length = curve.GetLength();
    for (const float t : {-3.0f, 0.0f, 7.3f, 33.0f, length / 2.0f, length - 0.2f, length, length + 4.0f}) {
        for (const bool reversed : {false, true}) {
            float p[3], x[3], y[3], z[3];
            ASSERT_TRUE(curve.GetPointAndFrame(t, reversed, p, x, y, z));
            const double det = x[0] * (y[1] * double(z[2]) - y[2] * double(z[1])) -
                               x[1] * (y[0] * double(z[2]) - y[2] * double(z[0])) +
                               x[2] * (y[0] * double(z[1]) - y[1] * double(z[0]));
            EXPECT_NEAR(det, 1.0, 1e-5) << t;
            EXPECT_NEAR(x[0] * y[0] + x[1] * y[1] + x[2] * y[2], 0.0, 1e-6);
            EXPECT_NEAR(z[2], 1.0f, 1e-6f);
            EXPECT_NEAR(p[2], kAnchor[2], 1e-4f);
            // On the curve the point lies on the polyline at its arc length.
            if (t >= 0.0f && t <= length) {
                float tBack = 0.0f;
                EXPECT_NEAR(curve.ProjectPoint(p, tBack), 0.0f, 1e-3f);
                EXPECT_NEAR(tBack, t, 1e-3f);
            }
        }
    }
    // The start frame with the reversed tangent is the world frame.
    float p[3], x[3], y[3], z[3];
    ASSERT_TRUE(curve.GetPointAndFrame(0.0f, true, p, x, y, z));
    EXPECT_NEAR(x[0], 1.0f, 1e-5f);
    EXPECT_NEAR(y[1], 1.0f, 1e-5f);
    EXPECT_NEAR(p[0], kAnchor[0], 1e-4f);

    CIOJawCurve single;
    CORVAPt one;
    single.AddPoint(one);
    EXPECT_FALSE(single.GetPointAndFrame(0.0f, false, p, x, y, z));
}

TEST(CIOJawCurve, ReversedFramesTurnXAndYAround)
{
    CIOJawCurve curve;
    MakeDefault(curve);
    for (const float t : {2.0f, 40.0f, 90.0f}) {
        float p[3], x[3], y[3], z[3], rp[3], rx[3], ry[3], rz[3];
        ASSERT_TRUE(curve.GetPointAndFrame(t, false, p, x, y, z));
        ASSERT_TRUE(curve.GetPointAndFrame(t, true, rp, rx, ry, rz));
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(rp[k], p[k]);
            EXPECT_NEAR(rx[k], -x[k], 1e-6f);
            EXPECT_NEAR(ry[k], -y[k], 1e-6f);
        }
        // Forwards, y is the unit tangent: the next point lies along it.
        float q[3], qx[3], qy[3], qz[3];
        ASSERT_TRUE(curve.GetPointAndFrame(t + 0.1f, false, q, qx, qy, qz));
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR((q[k] - p[k]) / 0.1f, y[k], 0.02f) << t;
    }
}

TEST(CIOJawCurve, ProjectionsBeyondTheEndsFollowTheEndSegments)
{
    CIOJawCurve curve;
    MakeDefault(curve);
    const std::vector<CORVAPt>& p = curve.GetPolyline().m_vPoints;
    const float length = curve.GetLength();
    // The curve leaves the anchor along -y, so 5 mm before its start lies
    // at +y; 2 mm to the side of that.
    const float before[3] = {kAnchor[0] + 2.0f, kAnchor[1] + 5.0f, kAnchor[2]};
    float t = 0.0f;
    EXPECT_NEAR(curve.ProjectPoint(before, t), 2.0f, 1e-3f);
    EXPECT_NEAR(t, -5.0f, 1e-3f);

    const CORVAPt& last = p.back();
    const CORVAPt& secondLast = p[p.size() - 2];
    const float dx = last.x - secondLast.x, dy = last.y - secondLast.y;
    const float d = std::hypot(dx, dy);
    const float beyond[3] = {last.x + 3.0f * dx / d - 1.5f * dy / d, last.y + 3.0f * dy / d + 1.5f * dx / d, last.z};
    EXPECT_NEAR(curve.ProjectPoint(beyond, t), 1.5f, 1e-3f);
    EXPECT_NEAR(t, length + 3.0f, 1e-3f);

    // Inside: the plain distance to the polyline and the arc length of the foot.
    const float inside[3] = {kAnchor[0] - 0.7f, kAnchor[1] - 12.25f, kAnchor[2]};
    EXPECT_NEAR(curve.ProjectPoint(inside, t), 0.7f, 1e-3f);
    EXPECT_NEAR(t, 12.25f, 1e-3f);

    CIOJawCurve single;
    single.AddPoint(p[0]);
    EXPECT_EQ(single.ProjectPoint(inside, t), -1.0f);
}

TEST(CIOJawCurve, TrimAtCutsOnTheSegmentOfTheArcLength)
{
    CIOJawCurve curve;
    MakeDefault(curve);
    curve.TrimAt(10.25f);
    const std::vector<CORVAPt>& p = curve.GetPolyline().m_vPoints;
    // Points 0 ... 20 (0.5 mm apart) and the cut point.
    ASSERT_EQ(p.size(), 22u);
    ASSERT_EQ(curve.GetArcLengths().size(), 22u);
    EXPECT_NEAR(curve.GetLength(), 10.25f, 1e-4f);
    EXPECT_NEAR(p.back().x, kAnchor[0], 1e-4f);
    EXPECT_NEAR(p.back().y, kAnchor[1] - 10.25f, 1e-4f);
    EXPECT_NEAR(p.back().nz, 1.0f, 1e-6f);
    EXPECT_LT(curve.GetPolyline().m_fAvgPointDistance, 0.0f);

    // At or past the end nothing changes.
    for (const float t : {10.25f, 50.0f}) {
        curve.TrimAt(t);
        EXPECT_EQ(curve.GetPolyline().GetNumPoints(), 22);
    }
    // On a point: that point ends the curve, once.
    curve.TrimAt(5.0f);
    EXPECT_EQ(curve.GetPolyline().GetNumPoints(), 11);
    EXPECT_NEAR(curve.GetLength(), 5.0f, 1e-4f);
}

struct Frame {
    float turnDeg;   // about z
    float translation[3];
};

class JawCurveRotationFit : public ::testing::TestWithParam<Frame> {};

TEST_P(JawCurveRotationFit, FindsTheTurnOfTheCurveOntoThePoints)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    CIOJawCurve curve;
    MakeDefault(curve, origin);
    const Frame f = GetParam();
    const float c = std::cos(f.turnDeg * kDeg), s = std::sin(f.turnDeg * kDeg);
    const float frameR[9] = {c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    curve.SetFrameRotation(frameR);
    curve.SetFrameTranslation(f.translation);

    // The curve in its own frame, every third point turned by 12 deg about
    // the first point.
    CObjPtCloud local;
    CORVAPtCloudFunc().TransformCloudInverse(curve.GetPolyline(), local, frameR, f.translation);
    const CORVAPt& first = local.m_vPoints.front();
    const float tc = std::cos(12.0f * kDeg), ts = std::sin(12.0f * kDeg);
    std::vector<CORVAPt> points;
    for (size_t i = 0; i < local.m_vPoints.size(); i += 3) {
        CORVAPt q = local.m_vPoints[i];
        const float x = q.x - first.x, y = q.y - first.y;
        q.x = first.x + tc * x - ts * y;
        q.y = first.y + ts * x + tc * y;
        q.z = 0.0f;
        points.push_back(q);
    }
    float msd = -1.0f, R[9], t[3];
    ASSERT_TRUE(curve.FitRotation(points, msd, R, t));
    EXPECT_NEAR(msd, 0.0f, 1e-6f);
    // R, t carry the curve onto the points.
    for (size_t i = 0, k = 0; i < curve.GetPolyline().m_vPoints.size(); i += 3, ++k) {
        const CORVAPt& p = curve.GetPolyline().m_vPoints[i];
        const float x = R[0] * p.x + R[1] * p.y + R[2] * p.z + t[0];
        const float y = R[3] * p.x + R[4] * p.y + R[5] * p.z + t[1];
        EXPECT_NEAR(x, points[k].x, 1e-3f) << i;
        EXPECT_NEAR(y, points[k].y, 1e-3f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, JawCurveRotationFit,
                         ::testing::Values(Frame{0.0f, {0.0f, 0.0f, 0.0f}}, Frame{20.0f, {5.0f, -3.0f, 0.0f}}));

TEST(CIOJawCurve, RotationFitNeedsTwoPointsAndACurve)
{
    CIOJawCurve curve;
    MakeDefault(curve);
    float msd = -1.0f, R[9], t[3];
    EXPECT_FALSE(curve.FitRotation({CORVAPt()}, msd, R, t));
    EXPECT_EQ(msd, -1.0f);
    EXPECT_EQ(R[0], 1.0f);
    EXPECT_EQ(R[1], 0.0f);
    EXPECT_EQ(t[0], 0.0f);
    CIOJawCurve empty;
    EXPECT_FALSE(empty.FitRotation({CORVAPt(), CORVAPt()}, msd, R, t));
}

TEST(CIOJawCurve, ResampleKeepsTheShapeAtTheSpacing)
{
    CIOJawCurve curve;
    MakeDefault(curve);
    const CObjPtCloud original = curve.GetPolyline();
    // Every knot interval of the spline (one per point, 0.5 mm) gets two samples.
    ASSERT_TRUE(curve.Resample(0.05f, 0.25f));
    const std::vector<CORVAPt>& p = curve.GetPolyline().m_vPoints;
    const double expected = original.m_vPoints.size() * 2.0;
    ASSERT_GT(p.size(), expected * 0.9);
    EXPECT_LT(p.size(), expected * 1.1);
    CORVAPtCloudFunc func;
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const float q[3] = {p[i].x, p[i].y, p[i].z};
        EXPECT_LT(func.GetDistanceToPolyline(q, original, false), 0.1f) << i;
        EXPECT_NEAR(p[i].nz, 1.0f, 1e-5f);
        if (i > 0) {
            EXPECT_LT(Dist(p[i - 1], p[i]), 0.4) << i;
            sum += Dist(p[i - 1], p[i]);
            EXPECT_NEAR(curve.GetArcLengths()[i], sum, 1e-3);
        }
    }
    EXPECT_NEAR(p.front().x, original.m_vPoints.front().x, 1e-3f);
    EXPECT_NEAR(p.back().y, original.m_vPoints.back().y, 1e-3f);

    CIOJawCurve two;
    two.AddPoint(original.m_vPoints[0]);
    two.AddPoint(original.m_vPoints[1]);
    EXPECT_FALSE(two.Resample(0.05f, 0.1f));
    EXPECT_EQ(two.GetPolyline().GetNumPoints(), 2);
}

TEST(CIOJawCurve, AddToDocumentAddsAPolylineCopy)
{
    orvena::test::ToolDocument td;
    CIOJawCurve curve;
    MakeDefault(curve);
    CObjPtCloud* added = curve.AddToDocument("Arch", 0x00123456u);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(added->GetName(), "Arch");
    EXPECT_EQ(added->GetColor(), 0x00123456u);
    EXPECT_EQ(added->GetDisplayMode(), 5);
    EXPECT_EQ(added->GetNumPoints(), 229);

    CIOJawCurve empty;
    EXPECT_EQ(empty.AddToDocument("Arch", 0u), nullptr);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
}

TEST(CIOJawCurve, BoxIsThePolylinesAndTransformLeavesThePoints)
{
    CIOJawCurve curve;
    MakeDefault(curve);
    float b[6];
    curve.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_NEAR(b[3], kAnchor[1], 1e-4f);   // the ends are the curve's highest points
    const float x0 = curve.GetPolyline().m_vPoints[100].x;
    CORVAQTrafo shift;
    curve.Transform(shift);
    EXPECT_EQ(curve.GetPolyline().m_vPoints[100].x, x0);
}

}   // namespace
