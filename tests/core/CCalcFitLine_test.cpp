/*
 * Checks the line fitter CCalcFitLine with GoogleTest: full fits, principal axes, fitted segments
 * and the trimming of a given line to a cloud. PointSet holds one set of points both as pointers
 * and as records, so entry points that take either form run on the same data. AllForms wraps five
 * of these entry points in one signature that returns a status and writes a centre and a
 * direction, and the first three tests loop over it. The other tests call the fitter directly,
 * because axes, segments and trimmed ends have outputs of their own. Fitted directions are
 * compared without regard to sign, since a line may come out pointing either way.
 */
#include "core/CCalcFitLine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "core/CFitMath.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "support/TestSupport.h"

namespace {

using orvena::test::Near3;

// The same points as a point list and as cloud records.
struct PointSet {
    // A deque, because list keeps pointers to these elements: growing a deque at its end leaves
    // them where they are, while a growing vector would move them and leave the pointers dangling.
    std::deque<CORVAPoint> storage;
    std::vector<CORVAPoint*> list;
    std::vector<CORVAPt> records;

    void Add(float x, float y, float z)
    {
        // The point must be stored before its address is taken, so the order of these two steps
        // matters. Index i then means the same point in storage, list and records.
        storage.emplace_back(x, y, z);
        list.push_back(&storage.back());
        CORVAPt r;
        r.x = x;
        r.y = y;
        r.z = z;
        records.push_back(r);
    }
    // Sums in double, so that rounding to float happens once, at the end. An empty set gives (0,
    // 0, 0) instead of a division by zero.
    void Mean(float* c) const
    {
        double s[3] = {0, 0, 0};
        for (const auto& r : records) {
            s[0] += r.x;
            s[1] += r.y;
            s[2] += r.z;
        }
        for (int k = 0; k < 3; ++k)
            c[k] = records.empty() ? 0.0f : static_cast<float>(s[k] / records.size());
    }
};

struct LineForm {
    std::string name;
    // Returns the fitter's status, 0 for success, and writes the centre and then the direction.
    // The direction array is also read by the principal axes forms, which preload their axes from
    // it.
    std::function<int(CCalcFitLine&, const PointSet&, float*, float*)> fit;
};

std::vector<LineForm> AllForms()
{
    return {
        {"FitLineToPointList",
         [](CCalcFitLine& f, const PointSet& s, float* c, float* d) { return f.FitLineToPointList(s.list, c, d); }},
        {"FitLineToObjPointCloud",
         [](CCalcFitLine& f, const PointSet& s, float* c, float* d) { return f.FitLineToObjPointCloud(s.list, c, d); }},
        {"FitLine",
         [](CCalcFitLine& f, const PointSet& s, float* c, float* d) {
             float mean[3];
             s.Mean(mean);
             return f.FitLine(s.records, mean, c, d);
         }},
        {"GetPrincipalAxes (third axis)",
         [](CCalcFitLine& f, const PointSet& s, float* c, float* d) {
             // All three axes start as copies of the caller's direction. The copy back below runs
             // even when the fit fails, so a failed call that writes no axes hands the caller its
             // own values again, as DegenerateInputs expects.
             float mean[3], axes[9] = {d[0], d[1], d[2], d[0], d[1], d[2], d[0], d[1], d[2]};
             s.Mean(mean);
             int r = f.GetPrincipalAxes(s.records, mean, c, axes);
             // The nine floats are three axes in a row, and elements 6 to 8 hold the one with the
             // most spread, which is the direction of the line.
             std::copy(axes + 6, axes + 9, d);
             return r;
         }},
        {"GetPrincipalAxesOfObjPointCloud (third axis)",
         [](CCalcFitLine& f, const PointSet& s, float* c, float* d) {
             float axes[9] = {d[0], d[1], d[2], d[0], d[1], d[2], d[0], d[1], d[2]};
             int r = f.GetPrincipalAxesOfObjPointCloud(s.list, c, axes);
             std::copy(axes + 6, axes + 9, d);
             return r;
         }},
    };
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const float* a) { return std::sqrt(Dot(a, a)); }

TEST(CCalcFitLineTest, EveryFormRecoversANoisyLine)
{
    // The direction is (1, -2, 0.5) divided by its length, the root of 5.25, so that t below is a
    // true distance along the line.
    const float len = std::sqrt(1.0f + 4.0f + 0.25f);
    const float d[3] = {1.0f / len, -2.0f / len, 0.5f / len};
    const float c[3] = {-400.0f, 250.0f, 900.0f};
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> along(-30.0f, 30.0f), noise(-0.02f, 0.02f);
    PointSet s;
    for (int i = 0; i < 1500; ++i) {
        const float t = along(rng);
        s.Add(c[0] + t * d[0] + noise(rng), c[1] + t * d[1] + noise(rng), c[2] + t * d[2] + noise(rng));
    }
    for (const auto& form : AllForms()) {
        // Each form gets a fitter of its own, so no result can depend on a fit made before it.
        CCalcFitLine fit;
        float centre[3], dir[3] = {0, 0, 0};
        ASSERT_EQ(form.fit(fit, s, centre, dir), 0) << form.name;
        EXPECT_NEAR(Length(dir), 1.0f, 1e-5) << form.name;
        // The absolute value accepts both signs of the direction. A dot product above 1 - 1e-5
        // means an angle below about 0.0045 radians.
        EXPECT_GT(std::fabs(Dot(dir, d)), 1.0f - 1e-5f) << form.name;
        // The centre lies on the line.
        const float off[3] = {centre[0] - c[0], centre[1] - c[1], centre[2] - c[2]};
        // The centre follows the mean of random samples and may sit some way along the line from
        // c. Only what remains after removing that part, the distance from the line, has to be
        // small.
        const float t = Dot(off, d);
        const float perp[3] = {off[0] - t * d[0], off[1] - t * d[1], off[2] - t * d[2]};
        EXPECT_LT(Length(perp), 0.01f) << form.name;
    }
}

TEST(CCalcFitLineTest, TwoPointsGiveTheirDirection)
{
    PointSet s;
    s.Add(1, 2, 3);
    s.Add(4, -2, 3);
    // The difference of the two points is (3, -4, 0) with length 5, which gives (0.6, -0.8, 0).
    // Their midpoint is the expected centre.
    const float d[3] = {0.6f, -0.8f, 0.0f};
    const float mid[3] = {2.5f, 0.0f, 3.0f};
    for (const auto& form : AllForms()) {
        CCalcFitLine fit;
        float centre[3], dir[3];
        ASSERT_EQ(form.fit(fit, s, centre, dir), 0) << form.name;
        EXPECT_NEAR(std::fabs(Dot(dir, d)), 1.0f, 1e-6) << form.name;
        EXPECT_TRUE(Near3(centre, mid, 1e-6)) << form.name;
    }
}

TEST(CCalcFitLineTest, DegenerateInputs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::string name;
        std::vector<std::array<float, 3>> points;
        // Fewer than two points or a coordinate that is not finite gives -1. Coinciding points
        // still count as a successful fit.
        int result;
    } cases[] = {
        {"no points", {}, -1},
        {"one point", {{1, 2, 3}}, -1},
        {"NaN coordinate", {{0, 0, 0}, {1, nan, 0}, {2, 0, 0}}, -1},
        {"infinite coordinate", {{0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}}, -1},
        {"all points equal", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, 0},
    };
    for (const auto& c : cases) {
        PointSet s;
        for (const auto& p : c.points)
            s.Add(p[0], p[1], p[2]);
        for (const auto& form : AllForms()) {
            CCalcFitLine fit;
            // The value 7 marks both outputs, so that any write by a failing fit shows up in the
            // exact comparisons below.
            float centre[3] = {7, 7, 7}, dir[3] = {7, 7, 7};
            EXPECT_EQ(form.fit(fit, s, centre, dir), c.result) << c.name << ", " << form.name;
            const float untouched[3] = {7, 7, 7};
            if (c.result != 0) {
                EXPECT_TRUE(Near3(dir, untouched, 0.0)) << c.name << ", " << form.name;
                // The centre must stay as it was only when there are too few points. For
                // coordinates that are not finite, just the direction is required to be unchanged.
                if (c.points.size() < 2) {
                    EXPECT_TRUE(Near3(centre, untouched, 0.0)) << c.name << ", " << form.name;
                }
            } else {
                // Any unit vector fits points that do not spread.
                EXPECT_NEAR(Length(dir), 1.0f, 1e-5) << c.name << ", " << form.name;
            }
        }
    }
}

TEST(CCalcFitLineTest, PrincipalAxesRunFromLeastToMostSpread)
{
    // Spreads 10, 3 and 0.5 along three orthonormal axes e1, e2, e3.
    const float e1[3] = {2.0f / 3, 2.0f / 3, 1.0f / 3};
    const float e2[3] = {-2.0f / 3, 1.0f / 3, 2.0f / 3};
    const float e3[3] = {1.0f / 3, -2.0f / 3, 2.0f / 3};
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    PointSet s;
    for (int i = 0; i < 3000; ++i) {
        const float a = 10 * u(rng), b = 3 * u(rng), c = 0.5f * u(rng);
        // Each sample is (5, 6, 7) plus a e1 + b e2 + c e3, so the spread along each axis is known
        // although none of them is a coordinate axis.
        s.Add(5 + a * e1[0] + b * e2[0] + c * e3[0], 6 + a * e1[1] + b * e2[1] + c * e3[1],
              7 + a * e1[2] + b * e2[2] + c * e3[2]);
    }
    CCalcFitLine fit;
    float centre[3], axes[9];
    ASSERT_EQ(fit.GetPrincipalAxesOfObjPointCloud(s.list, centre, axes), 0);
    EXPECT_GT(std::fabs(Dot(axes, e3)), 0.999f);   // a plane normal first
    EXPECT_GT(std::fabs(Dot(axes + 3, e2)), 0.999f);
    EXPECT_GT(std::fabs(Dot(axes + 6, e1)), 0.999f);   // the line direction last
    // Checks all nine dot products between the axes: 1 on the diagonal for unit length, 0
    // elsewhere for right angles.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(Dot(axes + 3 * i, axes + 3 * j), i == j ? 1.0f : 0.0f, 1e-5);
    const float expected[3] = {5, 6, 7};
    // The tolerance leaves room for sampling error: the mean of 3000 uniform values within 10 of
    // zero typically strays by about 0.1 along e1.
    EXPECT_TRUE(Near3(centre, expected, 0.2));
}

TEST(CCalcFitLineTest, SegmentEndsAtTheExtremeFeet)
{
    // Points on the x axis in shuffled order, one off the line at each end.
    PointSet s;
    for (float x : {3.0f, -1.0f, 7.0f, 0.5f, 2.0f})
        s.Add(x, 0.0f, 0.0f);
    s.Add(-4.0f, 0.0f, 0.0f);
    s.Add(9.0f, 0.0f, 0.0f);
    // The smallest and largest x among the points, although neither is added first or last.
    const float lo[3] = {-4, 0, 0}, hi[3] = {9, 0, 0};

    CCalcFitLine fit;
    float a[3], b[3];
    ASSERT_EQ(fit.FitLineSegmentToObjPointCloud(s.list, a, b), 0);
    // Which end is first follows the direction's sign.
    const bool forward = a[0] < b[0];
    EXPECT_TRUE(Near3(forward ? a : b, lo, 1e-5));
    EXPECT_TRUE(Near3(forward ? b : a, hi, 1e-5));

    float mean[3];
    s.Mean(mean);
    float a2[3], b2[3];
    // The record form takes the mean from the caller, while the pointer form above needs only the
    // points. Both must end at the same two places.
    ASSERT_EQ(fit.FitLineSegment(s.records, mean, a2, b2), 0);
    const bool forward2 = a2[0] < b2[0];
    EXPECT_TRUE(Near3(forward2 ? a2 : b2, lo, 1e-5));
    EXPECT_TRUE(Near3(forward2 ? b2 : a2, hi, 1e-5));

    PointSet one;
    one.Add(1, 1, 1);
    float keep[3] = {6, 6, 6}, keep2[3] = {6, 6, 6};
    EXPECT_EQ(fit.FitLineSegmentToObjPointCloud(one.list, keep, keep2), -1);
    // The array keep serves as both the mean and the first end here, so the second end alone shows
    // that a failed call writes nothing.
    EXPECT_EQ(fit.FitLineSegment(one.records, keep, keep, keep2), -1);
    EXPECT_EQ(keep2[0], 6.0f);
}

TEST(CCalcFitLineTest, TrimMovesTheGivenEndsToTheFeet)
{
    PointSet s;
    s.Add(2, 1, 0);
    s.Add(-3, -1, 5);
    s.Add(6, 2, -1);
    s.Add(1, 0, 0);
    CCalcFitLine fit;
    // Line along x through (0, 0, 0) and (1, 0, 0): feet at x = -3 and x = 6.
    const float lo[3] = {-3, 0, 0}, hi[3] = {6, 0, 0};
    float a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    // The line passes through the origin with a step of one along x, so each point's parameter is
    // its x: 2, -3, 6 and 1. The y and z offsets drop out of the feet.
    fit.TrimLineToObjPointCloud(s.list, a, b);
    EXPECT_TRUE(Near3(a, lo, 0.0));
    EXPECT_TRUE(Near3(b, hi, 0.0));
    // Reversed line: the first end follows the smallest parameter.
    float c[3] = {1, 0, 0}, d[3] = {0, 0, 0};
    // Starting at x = 1 and running towards 0, the parameter is 1 - x. The point at x = 6 has -5,
    // the smallest, so the first end goes to 6 and the second to -3.
    fit.TrimLineToPtCloud(s.records, c, d);
    EXPECT_TRUE(Near3(c, hi, 0.0));
    EXPECT_TRUE(Near3(d, lo, 0.0));

    // One point: both ends at its foot. No points: nothing moves.
    PointSet one;
    one.Add(4, 3, 3);
    // The foot at x = 4 lies beyond both given ends, so trimming can lengthen a line as well as
    // shorten it.
    float e[3] = {0, 0, 0}, f[3] = {2, 0, 0};
    fit.TrimLineToObjPointCloud(one.list, e, f);
    const float foot[3] = {4, 0, 0};
    EXPECT_TRUE(Near3(e, foot, 0.0));
    EXPECT_TRUE(Near3(f, foot, 0.0));
    float g[3] = {0, 0, 0}, h[3] = {2, 0, 0};
    fit.TrimLineToPtCloud({}, g, h);
    EXPECT_EQ(h[0], 2.0f);
}

// The trimmed ends are, bit for bit, the projections of the points with the
// least and the largest parameter (the first of equal ones), on lines along
// no axis, through one point only, and with a point that is not a number.
TEST(CCalcFitLineTest, TrimEndsAreTheExtremePointsProjections)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::array<float, 3> a, b;
        int count;
        int nanAt;   // index of a point made not a number, or -1
    };
    const Case cases[] = {
        {"oblique line, random points", {0.3f, -1.7f, 2.2f}, {1.9f, 0.4f, -0.6f}, 5000, -1},
        {"line through one point", {1.5f, 2.5f, -3.5f}, {1.5f, 2.5f, -3.5f}, 64, -1},
        {"a later point not a number", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, 700, 3},
    };
    CFitMath math;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> u(-20.0f, 20.0f);
        PointSet s;
        for (int i = 0; i < c.count; ++i)
            s.Add(u(rng), u(rng), u(rng));
        // Only the record is changed, which is enough because the reference loop and
        // TrimLineToPtCloud both read records.
        if (c.nanAt >= 0)
            s.records[static_cast<size_t>(c.nanAt)].x = nan;
        // The reference: every point projected, strict comparisons.
        float tMin = 0.0f, tMax = 0.0f, lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        for (size_t i = 0; i < s.records.size(); ++i) {
            const float p[3] = {s.records[i].x, s.records[i].y, s.records[i].z};
            float t, foot[3], d2;
            math.ProjectPointOnLine(p, c.a.data(), c.b.data(), &t, foot, &d2);
            // The first point sets both extremes, and strict comparisons then keep the earliest of
            // equal parameters. A parameter that is not a number fails both tests, so such a point
            // is passed over as long as it is not the first.
            if (i == 0 || t < tMin) {
                tMin = t;
                std::copy(foot, foot + 3, lo);
            }
            if (i == 0 || t > tMax) {
                tMax = t;
                std::copy(foot, foot + 3, hi);
            }
        }
        float first[3] = {c.a[0], c.a[1], c.a[2]}, second[3] = {c.b[0], c.b[1], c.b[2]};
        CCalcFitLine().TrimLineToPtCloud(s.records, first, second);
        for (int k = 0; k < 3; ++k) {
            // Exact equality is intended: a trim that picked another of two tied points, or
            // computed the foot with different rounding, would fail here.
            EXPECT_EQ(first[k], lo[k]) << k;
            EXPECT_EQ(second[k], hi[k]) << k;
            EXPECT_FALSE(std::isnan(first[k]));
            EXPECT_FALSE(std::isnan(second[k]));
        }
    }
}

}   // namespace
