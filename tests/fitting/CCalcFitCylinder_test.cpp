#include "fitting/CCalcFitCylinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CylinderSamples.h"
#include "DriftingFit.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"

namespace {

using orvena::test::DistanceFromLine;
using orvena::test::LineAngleDegrees;
using orvena::test::SampleCylinder;

struct ThreadOverride {
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

// Axis direction of a fitted frame: its +Z in world coordinates.
void FrameAxis(const CORVAFitBase& fit, double* axis)
{
    for (int k = 0; k < 3; ++k)
        axis[k] = fit.m_dFrameRotation[6 + k];
}

struct CylinderCase {
    const char* name;
    double base[3];
    double axis[3];
    double radius;
    double length;
    double fromAngle, toAngle;
};

const CylinderCase kCylinders[] = {
    {"Tilted45", {1.0, -2.0, 0.5}, {0.0, 1.0, 1.0}, 3.0, 8.0, 0.0, 2 * M_PI},
    // Horizontal: the equator ring holds both senses of the axis.
    {"Horizontal", {0.0, 0.0, 2.0}, {std::cos(0.3), std::sin(0.3), 0.0}, 3.0, 10.0, 0.0, 2 * M_PI},
    {"Vertical", {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 1.5, 4.0, 0.0, 2 * M_PI},
    // Half a tube seen from one side, as a scanner sees it.
    {"HalfTube", {2.0, 1.0, -1.0}, {1.0, 0.2, -0.4}, 2.5, 6.0, 0.0, M_PI},
};

class CylinderCases : public ::testing::TestWithParam<CylinderCase> {};

}   // namespace

TEST(CCalcFitCylinder, ScanCoversTheHemisphereRingByRing)
{
    const std::vector<double>& d = CCalcFitCylinder::ScanDirections();
    ASSERT_EQ(d.size(), 3u * CCalcFitCylinder::ScanDirectionCount);
    // One direction at the pole, 240 on the equator, 61 rings of constant z.
    EXPECT_EQ(d[2], 1.0);
    int rings = 0, equator = 0;
    double lastZ = 2.0;
    for (size_t i = 0; i < d.size(); i += 3) {
        EXPECT_NEAR(d[i] * d[i] + d[i + 1] * d[i + 1] + d[i + 2] * d[i + 2], 1.0, 1e-12);
        EXPECT_GT(d[i + 2], -1e-6);
        if (d[i + 2] != lastZ) {
            ++rings;
            lastZ = d[i + 2];
        }
        if (std::fabs(d[i + 2]) < 1e-6)
            ++equator;
    }
    EXPECT_EQ(rings, 61);
    EXPECT_EQ(equator, 240);
}

TEST_P(CylinderCases, FitsAxisRadiusAndEndsAtTheExtremeProjections)
{
    const CylinderCase& c = GetParam();
    CObjPtCloud cloud;
    SampleCylinder(cloud, c.base, c.axis, c.radius, c.length, 800, 0.002, 11, c.fromAngle, c.toAngle);

    // The scan alone lands within its spacing of the axis.
    CCalcFitCylinder scan;
    scan.ResetFrame();
    for (const CORVAPt& p : cloud.m_vPoints)
        scan.m_vPoints.insert(scan.m_vPoints.end(), {p.x, p.y, p.z});
    std::vector<double> start(5, 0.0);
    ASSERT_EQ(scan.ComputeStartValues(start, std::vector<bool>(5, false)), 0);
    double startAxis[3];
    FrameAxis(scan, startAxis);
    EXPECT_LT(LineAngleDegrees(startAxis, c.axis), 1.5);
    EXPECT_EQ(scan.m_vSample.size(), 3u * CCalcFitCylinder::ScanSampleSize);

    // Both flags 0: every output written, world coordinates.
    CCalcFitCylinder fit;
    float a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, radius = 0.0f;
    ASSERT_EQ(fit.FitCylinderToCloud(cloud, 0, a, b, &radius, 0), 0);
    EXPECT_NEAR(radius, c.radius, 0.002);
    const double da[3] = {a[0], a[1], a[2]};
    const double axis[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    EXPECT_LT(LineAngleDegrees(axis, c.axis), 0.05);
    EXPECT_LT(DistanceFromLine(c.base, da, axis), 0.005);
    // At most 1000 points: all of them are used, and the ends are the feet of
    // the lowest and highest point.
    double tMin = 1e30, tMax = -1e30;
    const double l = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (const CORVAPt& p : cloud.m_vPoints) {
        const double t = ((p.x - a[0]) * axis[0] + (p.y - a[1]) * axis[1] + (p.z - a[2]) * axis[2]) / l;
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    EXPECT_NEAR(tMin, 0.0, 1e-4);
    EXPECT_NEAR(tMax, l, 1e-4);
    EXPECT_NEAR(l, c.length, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CylinderCases, ::testing::ValuesIn(kCylinders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CCalcFitCylinder, FixedRadiusIsKeptAndOnlyTheAxisFitted)
{
    // Radius 2 on points of radius 3: the best axis for that radius is tilted
    // a little against the true one. The scanned start and a start on the
    // true axis reach the same one, and the radius stays 2.
    CObjPtCloud cloud;
    const double base[3] = {0.0, 1.0, 0.0}, axis[3] = {1.0, 0.0, 1.0};
    SampleCylinder(cloud, base, axis, 3.0, 8.0, 600, 0.002, 5);
    float ends[2][6];
    for (int useStart : {0, 1}) {
        CCalcFitCylinder fit;
        float* a = ends[useStart];
        float* b = a + 3;
        const float start[6] = {0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        std::copy(start, start + 6, a);
        float radius = 2.0f;
        ASSERT_EQ(fit.FitCylinderToCloud(cloud, useStart, a, b, &radius, 1), 0);
        EXPECT_EQ(radius, 2.0f);
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        EXPECT_LT(LineAngleDegrees(d, axis), 5.0);
    }
    const double d0[3] = {ends[0][3] - ends[0][0], ends[0][4] - ends[0][1], ends[0][5] - ends[0][2]};
    const double d1[3] = {ends[1][3] - ends[1][0], ends[1][4] - ends[1][1], ends[1][5] - ends[1][2]};
    const double p1[3] = {ends[1][0], ends[1][1], ends[1][2]};
    const double p0[3] = {ends[0][0], ends[0][1], ends[0][2]};
    EXPECT_LT(LineAngleDegrees(d0, d1), 0.01);
    EXPECT_LT(DistanceFromLine(p0, p1, d1), 0.001);
}

TEST(CCalcFitCylinder, GivenStartAxisIsRefined)
{
    CObjPtCloud cloud;
    const double base[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 1.0, 1.0};
    SampleCylinder(cloud, base, axis, 3.0, 8.0, 600, 0.002, 9);
    CCalcFitCylinder fit;
    // A start a few degrees and a little off the axis.
    float a[3] = {0.2f, 0.0f, 0.0f}, b[3] = {0.2f, 0.8f, 1.0f}, radius = 2.5f;
    ASSERT_EQ(fit.FitCylinderToCloud(cloud, 1, a, b, &radius, 0), 0);
    EXPECT_NEAR(radius, 3.0f, 0.002f);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    EXPECT_LT(LineAngleDegrees(d, axis), 0.05);
}

namespace {

// FitCylinderToCloud refuses the cloud (from the axis a0 -> b0 of radius r0
// when useStart) with -1 and leaves the axis and the radius as they were.
void ExpectRefusedUntouched(CObjPtCloud& cloud, int useStart, const float* a0, const float* b0, float r0)
{
    CCalcFitCylinder fit;
    float a[3] = {a0[0], a0[1], a0[2]}, b[3] = {b0[0], b0[1], b0[2]}, radius = r0;
    EXPECT_EQ(fit.FitCylinderToCloud(cloud, useStart, a, b, &radius, 0), -1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a[k], a0[k]) << k;
        EXPECT_EQ(b[k], b0[k]) << k;
    }
    EXPECT_EQ(radius, r0);
}

}   // namespace

TEST(CCalcFitCylinder, StartAxisOfOnePointFails)
{
    CObjPtCloud cloud;
    const double base[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 1.0, 1.0};
    SampleCylinder(cloud, base, axis, 3.0, 8.0, 200, 0.002, 9);
    const float a[3] = {1.0f, 2.0f, 3.0f};
    ExpectRefusedUntouched(cloud, 1, a, a, 3.0f);
}

TEST(CCalcFitCylinder, CircleForADirection)
{
    CObjPtCloud cloud;
    const double base[3] = {1.0, 2.0, 3.0}, axis[3] = {0.0, 0.0, 1.0};
    SampleCylinder(cloud, base, axis, 2.0, 5.0, 300, 0.0, 3);
    CCalcFitCylinder fit;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float p[3], q[3], radius = 7.0f;
    ASSERT_EQ(fit.GetCylinderForDirection(cloud, up, p, q, &radius, 0), 0);
    EXPECT_NEAR(radius, 2.0f, 1e-4f);
    EXPECT_NEAR(p[0], 1.0f, 1e-4f);
    EXPECT_NEAR(p[1], 2.0f, 1e-4f);
    EXPECT_NEAR(q[2] - p[2], 1.0f, 1e-5f);
    // The kept radius stays as the caller gave it.
    radius = 7.0f;
    ASSERT_EQ(fit.GetCylinderForDirection(cloud, up, p, q, &radius, 1), 0);
    EXPECT_EQ(radius, 7.0f);
    // Points on one line across the direction give no circle; outputs unwritten.
    CObjPtCloud line;
    for (int i = 0; i < 10; ++i)
        orvena::test::AppendPoint(line, std::vector<double>{static_cast<double>(i), 0.0, 0.0}.data());
    p[0] = 42.0f;
    EXPECT_EQ(fit.GetCylinderForDirection(line, up, p, q, &radius, 0), -1);
    EXPECT_EQ(p[0], 42.0f);
    // So does a direction of no length.
    const float none[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(fit.GetCylinderForDirection(cloud, none, p, q, &radius, 0), -1);
    EXPECT_EQ(p[0], 42.0f);
}

TEST(CCalcFitCylinder, DegenerateCloudsFailWithOutputsUntouched)
{
    CObjPtCloud fewer, line;
    for (int i = 0; i < 4; ++i)
        orvena::test::AppendPoint(fewer, std::vector<double>{std::cos(i), std::sin(i), 0.1 * i}.data());
    // Every direction sees the points of a line on a line or on one spot.
    for (int i = 0; i < 50; ++i)
        orvena::test::AppendPoint(line, std::vector<double>{static_cast<double>(i), 0.0, 0.0}.data());
    const float a[3] = {5, 5, 5}, b[3] = {6, 6, 6};
    for (CObjPtCloud* cloud : {&fewer, &line})
        ExpectRefusedUntouched(*cloud, 0, a, b, 1.0f);
}

TEST(CCalcFitCylinder, PointsFitReturnsCentroidFootAndObject)
{
    CObjPtCloud cloud;
    const double base[3] = {0.0, 0.0, 0.0}, axis[3] = {1.0, 1.0, 0.0};
    SampleCylinder(cloud, base, axis, 1.0, 6.0, 1500, 0.001, 21);
    std::vector<double> points;
    for (const CORVAPt& p : cloud.m_vPoints)
        points.insert(points.end(), {p.x, p.y, p.z});
    CCalcFitCylinder fit;
    double foot[3], d[3];
    auto object = fit.FitCylinderToPoints(points, foot, d);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetStatus(), "Fitted cylinder");
    EXPECT_NEAR(static_cast<CObjCylinder*>(object.get())->GetRadius(), 1.0f, 0.002f);
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 1e-12);
    EXPECT_LT(LineAngleDegrees(d, axis), 0.05);
    // The foot lies on the axis, about half way along.
    EXPECT_LT(DistanceFromLine(foot, base, axis), 0.005);
    EXPECT_NEAR((foot[0] + foot[1]) / std::sqrt(2.0), 3.0, 0.3);
    // More than 1000 points: the iteration works on a sample of 1000.
    EXPECT_EQ(fit.m_vPoints.size(), 3000u);
}

using DriftingCylinderFit = orvena::test::DriftingFit<CCalcFitCylinder>;

TEST(CCalcFitCylinder, BestIterateKeepsItsAxis)
{
    CObjPtCloud cloud;
    const double base[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 1.0, 1.0};
    SampleCylinder(cloud, base, axis, 3.0, 8.0, 600, 0.002, 17);
    DriftingCylinderFit fit;
    std::vector<double> params(5, 0.0);
    ASSERT_EQ(fit.FitCloud(cloud, params, std::vector<bool>(5, false)), 0);
    // The loop went on past the good iterates.
    ASSERT_GE(fit.steps, 5);
    auto object = fit.CreateResultObject(params);
    auto* cylinder = static_cast<CObjCylinder*>(object.get());
    float b[3], t[3];
    cylinder->GetBaseCenter(b[0], b[1], b[2]);
    cylinder->GetTopCenter(t[0], t[1], t[2]);
    const double d[3] = {t[0] - b[0], t[1] - b[1], t[2] - b[2]};
    const double pb[3] = {b[0], b[1], b[2]};
    EXPECT_LT(LineAngleDegrees(d, axis), 0.05);
    EXPECT_LT(DistanceFromLine(base, pb, d), 0.005);
    EXPECT_NEAR(cylinder->GetRadius(), 3.0f, 0.002f);
}

TEST(CCalcFitCylinder, SameResultOnOneAndSixteenThreads)
{
    CObjPtCloud cloud;
    const double base[3] = {0.5, 0.0, 0.0}, axis[3] = {0.3, 1.0, 0.8};
    SampleCylinder(cloud, base, axis, 2.0, 6.0, 5000, 0.01, 33);
    float result[2][7];
    for (int run = 0; run < 2; ++run) {
        ThreadOverride threads(run == 0 ? 1 : 16);
        CCalcFitCylinder fit;
        float* r = result[run];
        ASSERT_EQ(fit.FitCylinderToCloud(cloud, 0, r, r + 3, r + 6, 0), 0);
    }
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(result[0][k], result[1][k]) << k;
}
