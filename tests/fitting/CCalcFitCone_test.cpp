/*
 * Fits cones to sampled points whose apex, axis and angle are known, and compares what comes back
 * with them. Most clouds go through a whole fit, as flat doubles into FitConeToPoints or as
 * records into FitConeToCloud. Other tests fill m_vPoints or m_vSample by hand and run one stage,
 * such as SetStartCone followed by CreateResultObject, or FitGaussianCone. The whole fits report
 * the full opening angle in degrees, while the single stages work with the half angle in radians.
 */
#include "fitting/CCalcFitCone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CylinderSamples.h"
#include "DriftingFit.h"
#include "objects/CObjCone.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::DistanceFromLine;
using orvena::test::LineAngleDegrees;
using orvena::test::SampleCone;

constexpr double kDegree = M_PI / 180.0;

// Lays the cloud out as x, y, z runs in point order, the form both FitConeToPoints and m_vSample
// take; 900 points become 2700 values.
std::vector<double> Triples(const CObjPtCloud& cloud)
{
    std::vector<double> points;
    for (const CORVAPt& p : cloud.m_vPoints)
        points.insert(points.end(), {p.x, p.y, p.z});
    return points;
}

// One cone to sample. The axis points from the apex into the cone and need not have length 1; from
// and to are heights above the apex along it.
struct ConeCase {
    const char* name;
    double apex[3];
    double axis[3];
    double halfAngleDegrees;
    double from, to;
};

const ConeCase kCones[] = {
    {"Tilted45", {1.0, 2.0, -1.0}, {0.0, 1.0, 1.0}, 20.0, 2.0, 8.0},
    {"Horizontal", {0.0, 0.0, 0.0}, {-1.0, 0.5, 0.0}, 35.0, 1.0, 5.0},
    {"Narrow", {0.0, 0.0, 5.0}, {0.2, -0.1, -1.0}, 8.0, 4.0, 20.0},
    {"Wide", {-2.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, 60.0, 1.0, 3.0},
};

class ConeCases : public ::testing::TestWithParam<ConeCase> {};

}   // namespace

TEST_P(ConeCases, FitsApexAngleAndTheCutEnds)
{
    const ConeCase& c = GetParam();
    CObjPtCloud cloud;
    SampleCone(cloud, c.apex, c.axis, c.halfAngleDegrees * kDegree, c.from, c.to, 900, 0.002, 4);
    CCalcFitCone fit;
    // The angle returned is the full opening angle in degrees, so a 20 degree half angle has to
    // come back as 40.
    double centre[3], d[3], angle, radius;
    auto object = fit.FitConeToPoints(Triples(cloud), centre, d, &angle, &radius);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetStatus(), "Fitted cone");
    EXPECT_NEAR(angle, 2.0 * c.halfAngleDegrees, 0.05);
    EXPECT_LT(LineAngleDegrees(d, c.axis), 0.05);
    // The direction points away from the apex.
    double unit[3] = {c.axis[0], c.axis[1], c.axis[2]};
    // Heights below are dot products with frame.w, so they are true lengths only because w is the
    // axis at unit length; c.axis itself may be longer, such as {0, 1, 1}.
    orvena::test::AxisFrame frame(unit);
    // A reversed direction would give about -1 here. The bound alone would let 8 degrees of tilt
    // pass; the angle check above is the tight one.
    EXPECT_GT(d[0] * frame.w[0] + d[1] * frame.w[1] + d[2] * frame.w[2], 0.99);
    // The centre is on the axis with the cone's radius there.
    EXPECT_LT(DistanceFromLine(centre, c.apex, c.axis), 0.005);
    // Height of the returned centre above the apex. The radius has to fit that height wherever the
    // centre lies: at height 5 and 20 degrees it is 5 * 0.364 = 1.82.
    const double h = (centre[0] - c.apex[0]) * frame.w[0] + (centre[1] - c.apex[1]) * frame.w[1] +
                     (centre[2] - c.apex[2]) * frame.w[2];
    EXPECT_NEAR(radius, h * std::tan(c.halfAngleDegrees * kDegree), 0.005);
    // Cut to the points: the ends' radii are the cone's at the extreme heights.
    auto* cone = static_cast<CObjCone*>(object.get());
    float b[3], t[3];
    cone->GetBaseCenter(b[0], b[1], b[2]);
    cone->GetTopCenter(t[0], t[1], t[2]);
    // The extremes are taken from the sampled points and not from c.from and c.to, so the check
    // does not depend on a sample landing exactly on either end.
    double hMin = 1e30, hMax = -1e30;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const double hp = (p.x - c.apex[0]) * frame.w[0] + (p.y - c.apex[1]) * frame.w[1] +
                          (p.z - c.apex[2]) * frame.w[2];
        hMin = std::min(hMin, hp);
        hMax = std::max(hMax, hp);
    }
    const double tanTheta = std::tan(c.halfAngleDegrees * kDegree);
    // The base is the wide end, farthest from the apex. For heights 2 to 8 at 20 degrees the radii
    // are about 2.91 at the base and 0.73 at the top.
    EXPECT_NEAR(cone->GetBaseRadius(), hMax * tanTheta, 0.01);
    EXPECT_NEAR(cone->GetTopRadius(), hMin * tanTheta, 0.01);
}

// The names become part of the test names, so each must be unique and hold only characters that
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Shapes, ConeCases, ::testing::ValuesIn(kCones),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CCalcFitCone, NegativeTopRadiusEndsAtTheApex)
{
    // A cone about +Z with its apex at height 4 (the frame's +Z points to the
    // apex), radius 2 at the origin; one point lies beyond the apex.
    CCalcFitCone fit;
    fit.ResetFrame();
    // The radius at height z is 2 - 0.5 * z. The heights 0, 2 and 5 give 2, 1 and -0.5, so the
    // last point would need a negative top radius and the cone has to stop at z = 4 instead.
    fit.m_vPoints = {2.0, 0.0, 0.0, 0.0, 1.0, 2.0, 0.0, 0.0, 5.0};
    std::vector<double> params;
    const double origin[3] = {0.0, 0.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
    const double halfAngle = std::atan(0.5);
    fit.SetStartCone(origin, up, halfAngle, 2.0, params);
    auto object = fit.CreateResultObject(params);
    auto* cone = static_cast<CObjCone*>(object.get());
    float b[3], t[3];
    cone->GetBaseCenter(b[0], b[1], b[2]);
    cone->GetTopCenter(t[0], t[1], t[2]);
    EXPECT_NEAR(b[2], 0.0f, 1e-6f);
    EXPECT_NEAR(cone->GetBaseRadius(), 2.0f, 1e-6f);
    EXPECT_NEAR(t[2], 4.0f, 1e-5f);
    EXPECT_EQ(cone->GetTopRadius(), 0.0f);
    // Without the far point the top is the highest foot with its radius.
    fit.m_vPoints.resize(6);
    object = fit.CreateResultObject(params);
    // Assigning object lets go of the first result, so the raw pointer has to be taken again
    // before it is used.
    cone = static_cast<CObjCone*>(object.get());
    cone->GetTopCenter(t[0], t[1], t[2]);
    EXPECT_NEAR(t[2], 2.0f, 1e-6f);
    EXPECT_NEAR(cone->GetTopRadius(), 1.0f, 1e-6f);
}

TEST(CCalcFitCone, GaussianConeAngleIsClamped)
{
    struct Row {
        double halfAngleDegrees;
        double expected;   // < 0: the angle itself
    };
    // A nearly flat cone starts at π/2 - 0.01, a needle at 0.01.
    const Row rows[] = {{89.7, CCalcFitCone::MaxStartAngle}, {0.3, CCalcFitCone::MinStartAngle}, {30.0, -1.0}};
    // In radians 89.7 degrees is 1.5656, above the upper limit of 1.5608, and 0.3 degrees is
    // 0.0052, below 0.01. The 30 degree row lies between the limits and must pass through
    // unclamped.
    for (const Row& row : rows) {
        CObjPtCloud cloud;
        const double apex[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 0.0, 1.0};
        const double theta = row.halfAngleDegrees * kDegree;
        // Heights giving radii 1 to 3. The algebraic circle across the axis
        // of points at several radii is only near the axis: the cone found is
        // a start, near the true one.
        SampleCone(cloud, apex, axis, theta, 1.0 / std::tan(theta), 3.0 / std::tan(theta), 100, 0.0, 8);
        CCalcFitCone fit;
        fit.m_vSample = Triples(cloud);
        const double up[3] = {0.0, 0.0, 1.0};
        double a[3], p[3], r0, halfAngle, mean;
        ASSERT_EQ(fit.FitGaussianCone(up, a, p, &r0, &halfAngle, &mean), 0) << row.halfAngleDegrees;
        // A clamped angle is the limit itself, so it is compared exactly; the free one only has to
        // be a usable start.
        if (row.expected > 0.0) {
            EXPECT_EQ(halfAngle, row.expected) << row.halfAngleDegrees;
        } else {
            EXPECT_NEAR(halfAngle, theta, 0.005);
        }
        // The needle's apex is not checked, because its place hangs on the angle: a radius of 2
        // lies 382 from the apex at 0.3 degrees but only 200 at 0.01 radians.
        if (row.halfAngleDegrees > 1.0) {
            EXPECT_NEAR(a[2], 0.0, 0.02);
        }
    }
}

TEST(CCalcFitCone, GaussianConeIsTheSameSeenFromEitherSense)
{
    // Two rings about the z axis: radius 2 at z = 0 and radius 1 at z = 1, so
    // the apex is at z = 2; seen along +Z or -Z the same cone comes out.
    CCalcFitCone fit;
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        fit.m_vSample.insert(fit.m_vSample.end(), {2 * std::cos(a), 2 * std::sin(a), 0.0});
        // The upper ring is turned by 0.3 radians against points 0.785 apart, so no generator of
        // the cone passes through a point of both rings.
        fit.m_vSample.insert(fit.m_vSample.end(), {std::cos(a + 0.3), std::sin(a + 0.3), 1.0});
    }
    for (double sense : {1.0, -1.0}) {
        const double d[3] = {0.0, 0.0, sense};
        double apex[3], p[3], r0, halfAngle, mean;
        ASSERT_EQ(fit.FitGaussianCone(d, apex, p, &r0, &halfAngle, &mean), 0);
        EXPECT_NEAR(apex[2], 2.0, 1e-5);
        EXPECT_NEAR(halfAngle, std::atan(1.0), 1e-5);
        EXPECT_NEAR(mean, 0.0, 1e-5);
    }
}

TEST(CCalcFitCone, CloudFitFromGivenEnds)
{
    CObjPtCloud cloud;
    const double apex[3] = {0.0, 0.0, 10.0}, axis[3] = {0.0, 0.0, -1.0};
    SampleCone(cloud, apex, axis, 15.0 * kDegree, 2.0, 9.0, 500, 0.001, 6);
    const double tanTheta = std::tan(15.0 * kDegree);
    for (int useStart : {0, 1}) {
        CCalcFitCone fit;
        // Start: a little off, wide end low.
        float a[3] = {0.05f, 0.0f, 1.0f}, b[3] = {0.0f, 0.05f, 8.0f};
        float ra = 2.2f, rb = 0.5f;
        float centre[3], d[3], angle, radius;
        ASSERT_EQ(fit.FitConeToCloud(cloud.m_vPoints, useStart, a, &ra, b, &rb, centre, d, &angle, &radius), 0)
            << useStart;
        EXPECT_NEAR(angle, 30.0f, 0.05f);
        EXPECT_NEAR(d[2], -1.0f, 1e-4f);
        // Ends and radii are overwritten by the fit. Each radius is checked at the height of its
        // own returned end, so the test does not fix where the cut falls.
        EXPECT_NEAR(ra, (10.0 - a[2]) * tanTheta, 0.005);
        EXPECT_NEAR(rb, (10.0 - b[2]) * tanTheta, 0.005);
        EXPECT_NEAR(radius, (10.0 - centre[2]) * tanTheta, 0.005);
    }
    // Equal end radii give no apex to start from.
    {
        CCalcFitCone fit;
        // The angle of 5 is a marker: after the refusal it and the ends must still hold what was
        // passed in.
        float a[3] = {0.0f, 0.0f, 1.0f}, b[3] = {0.0f, 0.0f, 8.0f}, ra = 1.0f, rb = 1.0f;
        float centre[3], d[3], angle = 5.0f, radius;
        EXPECT_EQ(fit.FitConeToCloud(cloud.m_vPoints, 1, a, &ra, b, &rb, centre, d, &angle, &radius), -1);
        EXPECT_EQ(angle, 5.0f);
        EXPECT_EQ(a[2], 1.0f);
    }
    // Fewer than 6 points.
    CCalcFitCone fit;
    std::vector<CORVAPt> five(cloud.m_vPoints.begin(), cloud.m_vPoints.begin() + 5);
    float a[3], b[3], ra = 1, rb = 0, centre[3], d[3], angle, radius;
    EXPECT_EQ(fit.FitConeToCloud(five, 0, a, &ra, b, &rb, centre, d, &angle, &radius), -1);
}

TEST(CCalcFitCone, LogWritesTheDegreeSignAsUtf8)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud;
    const double apex[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 1.0, 0.0};
    SampleCone(cloud, apex, axis, 25.0 * kDegree, 1.0, 4.0, 300, 0.0, 2);
    CCalcFitCone fit;
    double centre[3], d[3], angle, radius;
    ASSERT_TRUE(fit.FitConeToPoints(Triples(cloud), centre, d, &angle, &radius));
    EXPECT_TRUE(log.Contains("Ini: calculated ")) << log.Text();
    EXPECT_TRUE(log.Contains("/9289 Gaussian cones in "));
    EXPECT_TRUE(log.Contains("Resulting parameters: ctr = "));
    EXPECT_TRUE(log.Contains("phi = 50.0000") || log.Contains("phi = 49.9999"));
    EXPECT_TRUE(log.Contains("\xC2\xB0, rad = "));
    // No lone Windows-1252 degree byte anywhere.
    const std::string& text = log.Text();
    // In UTF-8 the degree sign is the pair C2 B0, so a B0 byte is right only straight after a C2.
    // The assertion on i comes first because text[i - 1] has no meaning at 0.
    for (size_t i = text.find('\xB0'); i != std::string::npos; i = text.find('\xB0', i + 1)) {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(text[i - 1], '\xC2');
    }
}

TEST(CCalcFitCone, SameResultOnOneAndSixteenThreads)
{
    CObjPtCloud cloud;
    const double apex[3] = {0.0, 1.0, 0.0}, axis[3] = {0.5, 1.0, -0.3};
    SampleCone(cloud, apex, axis, 22.0 * kDegree, 1.0, 6.0, 3000, 0.01, 12);
    double result[2][8];
    for (int run = 0; run < 2; ++run) {
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
        CCalcFitCone fit;
        // The eight results share one row: centre in 0 to 2, direction in 3 to 5, then angle and
        // radius.
        double* r = result[run];
        const bool ok = fit.FitConeToPoints(Triples(cloud), r, r + 3, r + 6, r + 7) != nullptr;
        // The override is put back before the assertion, which leaves the test on failure and
        // would otherwise carry the thread count into later tests.
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_TRUE(ok);
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(result[0][k], result[1][k]) << k;
}

using DriftingConeFit = orvena::test::DriftingFit<CCalcFitCone>;

TEST(CCalcFitCone, BestIterateKeepsItsAxis)
{
    CObjPtCloud cloud;
    const double apex[3] = {0.0, 0.0, 0.0}, axis[3] = {1.0, 0.0, 1.0};
    SampleCone(cloud, apex, axis, 25.0 * kDegree, 2.0, 8.0, 700, 0.002, 19);
    DriftingConeFit fit;
    std::vector<double> params(6, 0.0);
    ASSERT_EQ(fit.FitCloud(cloud, params, std::vector<bool>(6, false)), 0);
    // Fewer steps would say little about which iterate is kept, so the run has to be long enough
    // first.
    ASSERT_GE(fit.steps, 5);
    double point[3], d[3], halfAngle, r0;
    // The fitter turns the parameters back into an axis after the run has ended, so they must
    // still match the frame it holds at that moment. The half angle comes back in radians and is
    // not doubled.
    fit.ParametersToAxis(params, point, d, &halfAngle, &r0);
    EXPECT_LT(LineAngleDegrees(d, axis), 0.05);
    EXPECT_LT(DistanceFromLine(point, apex, axis), 0.005);
    EXPECT_NEAR(halfAngle, 25.0 * kDegree, 1e-3);
}
