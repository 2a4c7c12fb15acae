// The min-max cone: constraints and their refusals, rows against the frame
// step, the three fit types on exact and noisy cones in several poses (one
// table), the start estimates, the thread count of the direction search, and
// the command through the scripted dialog with Undo.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CylinderSamples.h"
#include "MinMaxSamples.h"
#include "core/CORVAAfxObject.h"
#include "fitting/CCalcMinMaxCone.h"
#include "fitting/MinMaxFrame.h"
#include "objects/CObjCone.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/FitObjectDialogs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/LogCapture.h"

namespace {

namespace dlg = orvena::platform::dlg;

const float kZero[3] = {0, 0, 0};
const float kUp[3] = {0, 0, 1};

struct Cone {
    double apex[3];
    double axis[3];    // from the apex into the cone, normalised here
    double gamma;      // half-angle, radians
    double from, to;   // distances from the apex along the axis
};

void Sample(CObjPtCloud& cloud, Cone cone, int count, double sigma, uint32_t seed)
{
    orvena::test::Normalise(cone.axis);
    orvena::test::SampleCone(cloud, cone.apex, cone.axis, cone.gamma, cone.from, cone.to, count, sigma, seed);
}

struct Fit {
    int code = 0;
    float position[3] = {0, 0, 0}, second[3] = {0, 0, 0}, direction[3] = {0, 0, 1}, direction2[3] = {1, 0, 0};
    float radius = 1.0f, angle = 0.0f, length = 0.0f;
    CORVAMinMaxOutput output;
};

Fit RunFit(CCalcMinMaxCone& fit, CObjPtCloud& cloud, int type, const int* kinds, const float* position = kZero,
           float angle = 0.0f, const float* direction = kUp)
{
    Fit f;
    std::copy(position, position + 3, f.position);
    std::copy(direction, direction + 3, f.direction);
    f.angle = angle;
    f.code = fit.MinMaxFitCloud(cloud, f.position, f.second, f.direction, f.direction2, f.radius, f.angle, f.length,
                                kinds, {}, f.output, type);
    return f;
}

// Angles under which the points in front of the apex are seen from the axis
// (apex, unit d): the largest and the smallest.
void SeenAngles(const CObjPtCloud& cloud, const float* apex, const float* d, double& largest, double& smallest)
{
    largest = -1.0;
    smallest = 10.0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const double v[3] = {p.x - apex[0], p.y - apex[1], p.z - apex[2]};
        const double along = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
        if (!(along > 0.0))
            continue;
        const double c[3] = {v[1] * d[2] - v[2] * d[1], v[2] * d[0] - v[0] * d[2], v[0] * d[1] - v[1] * d[0]};
        const double a = std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), along);
        largest = std::max(largest, a);
        smallest = std::min(smallest, a);
    }
}

// Rings of `perRing` evenly spaced points at `rings` distances from..to from
// the apex: the circle across the axis and the profile line are exact.
void SampleRings(CObjPtCloud& cloud, Cone cone, int rings, int perRing)
{
    orvena::test::Normalise(cone.axis);
    const orvena::test::AxisFrame f(cone.axis);
    for (int i = 0; i < rings; ++i) {
        const double h = cone.from + (cone.to - cone.from) * i / (rings - 1), r = h * std::tan(cone.gamma);
        for (int j = 0; j < perRing; ++j) {
            const double a = 2 * M_PI * j / perRing + 0.3 * i;
            double p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = cone.apex[k] + h * f.w[k] + r * (std::cos(a) * f.u[k] + std::sin(a) * f.v[k]);
            orvena::test::AppendPoint(cloud, p);
        }
    }
    cloud.ComputeBoundingBox();
}

// Largest minus smallest signed distance of the points from a cone.
double ZoneAbout(const CObjPtCloud& cloud, const double* apex, const double* unitAxis, double gamma)
{
    double lo = 1e30, hi = -1e30;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const double v[3] = {p.x - apex[0], p.y - apex[1], p.z - apex[2]};
        const double z = v[0] * unitAxis[0] + v[1] * unitAxis[1] + v[2] * unitAxis[2];
        const double rho = std::sqrt(std::max(0.0, v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - z * z));
        const double s = rho * std::cos(gamma) - z * std::sin(gamma);
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    return hi - lo;
}

TEST(CCalcMinMaxCone, RejectsUnsuitableConstraints)
{
    orvena::test::LogCapture log;
    const float nothing[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        int kinds[5];   // position, direction 1, direction 2, radius, angle
        const float* direction1;
        float angle;
        int fitType;
        int expected;
    };
    const Case cases[] = {
        {"tangential", {0, 0, 0, 0, 0}, kUp, 0.3f, 3, evWrongParameters},
        {"circumscribing without a fixed apex", {1, 0, 0, 0, 0}, kUp, 0.3f, 1, evWrongParameters},
        {"inscribing with a fixed apex and radius", {2, 0, 0, 2, 0}, kUp, 0.3f, 2, evWrongParameters},
        {"a given direction of length 0", {0, 1, 0, 0, 0}, nothing, 0.3f, 0, evWrongParameters},
        {"a given angle below 0.01 rad", {0, 0, 0, 0, 2}, kUp, 0.0099f, 0, evWrongParameters},
        {"a start angle above pi/2 - 0.01", {0, 0, 0, 0, 1}, kUp, 1.561f, 0, evWrongParameters},
        {"an angle out of range but not given", {0, 0, 0, 0, 0}, kUp, 2.0f, 0, 0},
        {"inscribing about a fixed apex", {2, 0, 0, 1, 0}, kUp, 0.3f, 2, 0},
        {"Chebyshev with a fixed angle at the limit", {0, 0, 0, 0, 2}, kUp, 0.01f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalcMinMaxCone fit;
        fit.m_pMonitor = log.Monitor();
        log.Clear();
        EXPECT_EQ(fit.SetConstraints(kZero, c.direction1, kUp, 1.0f, c.angle, c.kinds, c.fitType), c.expected);
        EXPECT_TRUE(log.Contains("Cone parameters: phiX, phiY, cX, cY, cZ/r, angle\n"));
    }
    // Refused by the whole fit: -3 and the in/out values untouched.
    CObjPtCloud cloud;
    Sample(cloud, {{0, 0, 0}, {0, 0, 1}, 0.4, 2.0, 6.0}, 60, 0.0, 1);
    CCalcMinMaxCone fit;
    const int kinds[5] = {0, 0, 0, 0, 2};
    const Fit f = RunFit(fit, cloud, 0, kinds, kZero, 1.6f);
    EXPECT_EQ(f.code, evWrongParameters);
    EXPECT_EQ(f.angle, 1.6f);
    EXPECT_EQ(f.output.range, -1.0);
}

TEST(CCalcMinMaxCone, InputChecks)
{
    orvena::test::LogCapture log;
    CCalcMinMaxCone fit;
    fit.m_pMonitor = log.Monitor();
    CObjPtCloud five, flat;
    orvena::test::FillCloud(five, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
    orvena::test::RingXY(flat, 0, 0, 2, 12, 0, 2 * M_PI);
    EXPECT_EQ(fit.CheckInput(five), evInsufficientPts);
    EXPECT_TRUE(log.Contains("Too less points!\n"));
    EXPECT_EQ(fit.CheckInput(flat), evDegeneratePtPos);
}

// The row holds the derivatives of the signed distance under the frame step,
// the fifth parameter (r0, or the shift cZ about a fixed apex) and the
// half-angle; a point on the axis gives none.
TEST(CCalcMinMaxCone, RowIsTheDerivativeOfTheDistance)
{
    for (bool apexFixed : {false, true}) {
        SCOPED_TRACE(apexFixed ? "apex fixed" : "apex free");
        CCalcMinMaxCone fit;
        const int kinds[5] = {apexFixed ? 2 : 0, 0, 0, 0, 0};
        ASSERT_EQ(fit.SetConstraints(kZero, kUp, kUp, 1.0f, 0.0f, kinds, 0), 0);
        fit.frame.SetRotationAboutAxis(0.2, -0.1, 0.4, 0.6, 0.0, 0.8, 0.7);
        fit.params = {0, 0, 0, 0, apexFixed ? 0.0 : 1.5, 0.45};
        fit.tolerance = fit.GetTolerance();
        const float p[3] = {1.7f, -0.9f, 2.3f};
        std::vector<float> row(6, 0.0f);
        ASSERT_EQ(fit.GetConstraintRow(p, row), 0);
        const double h = 1e-3;
        const CORVAQTrafo start = fit.frame;
        const std::vector<double> params = fit.params;
        for (int j = 0; j < 6; ++j) {
            double value[2];
            for (int side = 0; side < 2; ++side) {
                const double e = side == 0 ? h : -h;
                double step[5] = {0, 0, 0, 0, 0};
                fit.frame.CopyFrom(start);
                fit.params = params;
                if (j < 4 || (j == 4 && apexFixed)) {
                    step[j] = e;
                    CORVAQTrafo s;
                    s.SetFromAnglesAndShift(step[0], step[1], step[2], step[3], step[4]);
                    fit.frame.CopyFrom(s.Compose(start));
                } else {
                    fit.params[static_cast<size_t>(j)] += e;
                }
                value[side] = fit.GetDistance(p, nullptr);
            }
            EXPECT_NEAR(row[static_cast<size_t>(j)], (value[0] - value[1]) / (2 * h), 2e-3) << j;
        }
        fit.frame.CopyFrom(start);
        fit.params = params;
        float onAxis[3];
        start.InverseTransformPoint(0.0f, 0.0f, 1.5f, onAxis[0], onAxis[1], onAxis[2]);
        EXPECT_EQ(fit.GetConstraintRow(onAxis, row), -1);
    }
}

// Exact and noisy cones in arbitrary poses through the whole fit of one
// cloud: the Chebyshev zone (0 on exact samples, never wider than about the
// sampled cone), the apex, axis and half-angle, a fixed apex kept, and the
// circumscribing and inscribing half-angles about a fixed apex equal to the
// largest and smallest angle under which a point is seen.
TEST(CCalcMinMaxCone, FitsInAnyPose)
{
    orvena::test::LogCapture log;
    struct Case {
        const char* name;
        Cone cone;
        double sigma;
        int fitType;
        bool apexFixed;
        int belowApex;   // points added behind the apex
        int directionKind = 0;
    };
    const Case cases[] = {
        {"exact, upright", {{0, 0, 0}, {0, 0, 1}, 0.35, 2.0, 8.0}, 0.0, 0, false, 0},
        {"exact, tilted", {{1.0, -2.0, 3.0}, {0.3, 0.2, 0.9}, 0.5, 1.0, 6.0}, 0.0, 0, false, 0},
        {"exact, nearly lying", {{-3.0, 1.0, 0.5}, {0.9, -0.4, 0.15}, 0.25, 3.0, 9.0}, 0.0, 0, false, 0},
        {"exact, reversed opening", {{2.0, 1.0, 10.0}, {0.2, -0.3, -0.9}, 0.4, 2.0, 7.0}, 0.0, 0, false, 0},
        {"exact, wide", {{0.5, 0.5, -1.0}, {-0.1, 0.2, 1.0}, 1.1, 1.0, 4.0}, 0.0, 0, false, 0},
        {"exact, fixed apex", {{1.0, 2.0, -1.0}, {0.1, 0.5, 0.8}, 0.45, 2.0, 6.0}, 0.0, 0, true, 0},
        {"noisy, tilted", {{1.0, -2.0, 3.0}, {0.3, 0.2, 0.9}, 0.5, 1.0, 6.0}, 0.005, 0, false, 0},
        {"noisy, reversed, fixed apex", {{2.0, 1.0, 10.0}, {0.2, -0.3, -0.9}, 0.4, 2.0, 7.0}, 0.005, 0, true, 0},
        {"circumscribing", {{1.0, 2.0, -1.0}, {0.1, 0.5, 0.8}, 0.45, 2.0, 6.0}, 0.01, 1, true, 0},
        {"inscribing", {{1.0, 2.0, -1.0}, {0.1, 0.5, 0.8}, 0.45, 2.0, 6.0}, 0.01, 2, true, 0},
        {"circumscribing, points behind", {{1.0, 2.0, -1.0}, {0.1, 0.5, 0.8}, 0.45, 2.0, 6.0}, 0.01, 1, true, 12},
        {"inscribing, points behind", {{1.0, 2.0, -1.0}, {0.1, 0.5, 0.8}, 0.45, 2.0, 6.0}, 0.01, 2, true, 12},
        {"exact, start direction", {{1.0, -2.0, 3.0}, {0.3, 0.2, 0.9}, 0.5, 1.0, 6.0}, 0.0, 0, false, 0, 1},
        {"exact, fixed direction", {{1.0, -2.0, 3.0}, {0.3, 0.2, 0.9}, 0.5, 1.0, 6.0}, 0.0, 0, false, 0, 2},
        {"circumscribing, fixed direction", {{1.0, 2.0, -1.0}, {0.1, 0.5, 0.8}, 0.45, 2.0, 6.0}, 0.01, 1, true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        Sample(cloud, c.cone, 400, c.sigma, 5);
        double axis[3] = {c.cone.axis[0], c.cone.axis[1], c.cone.axis[2]};
        orvena::test::Normalise(axis);
        CObjPtCloud withBehind = cloud;
        for (int k = 0; k < c.belowApex; ++k) {
            // Behind the apex, off the axis and well outside every cone about it.
            const orvena::test::AxisFrame f(axis);
            const double back = 0.5 + 0.3 * k, side = 0.2 + 0.5 * (k % 4), a = 0.7 * k;
            double p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = c.cone.apex[i] - back * axis[i] + side * (std::cos(a) * f.u[i] + std::sin(a) * f.v[i]);
            orvena::test::AppendPoint(withBehind, p);
        }
        withBehind.ComputeBoundingBox();
        const float apex[3] = {static_cast<float>(c.cone.apex[0]), static_cast<float>(c.cone.apex[1]),
                               static_cast<float>(c.cone.apex[2])};
        const int kinds[5] = {c.apexFixed ? 2 : 0, c.directionKind, 0, 0, 0};
        // A given direction is the true one, reversed: the fit turns it into
        // the cone unless it is fixed.
        const float given[3] = {-static_cast<float>(axis[0]), -static_cast<float>(axis[1]),
                                -static_cast<float>(axis[2])};
        const float exactAxis[3] = {static_cast<float>(axis[0]), static_cast<float>(axis[1]),
                                    static_cast<float>(axis[2])};
        const float* direction = c.directionKind == 2 ? exactAxis : given;
        CCalcMinMaxCone fit;
        fit.m_pMonitor = log.Monitor();
        log.Clear();
        const Fit f = RunFit(fit, withBehind, c.fitType, kinds, c.apexFixed ? apex : kZero, 0.0f, direction);
        ASSERT_EQ(f.code, 0) << log.Text();
        EXPECT_EQ(log.Contains("/9289 Gaussian cones\n"), c.directionKind == 0);
        if (c.directionKind == 2) {
            EXPECT_EQ(fit.paramKinds[0], CORVAMinMaxFitBase::kindFixed);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(f.direction[k], exactAxis[k]) << k;
        }
        const double dot = f.direction[0] * axis[0] + f.direction[1] * axis[1] + f.direction[2] * axis[2];
        // The direction points from the apex into the cone.
        EXPECT_GT(dot, c.sigma > 0.0 ? 0.999 : 0.99999);
        if (c.apexFixed) {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(f.position[k], apex[k]) << k;
            EXPECT_EQ(fit.params[4], 0.0);
            EXPECT_EQ(fit.paramKinds[4], CORVAMinMaxFitBase::kindFixed);
        } else {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(f.position[k], c.cone.apex[k], c.sigma > 0.0 ? 0.05 : 1e-3) << k;
        }
        if (c.fitType == 0) {
            EXPECT_NEAR(f.angle, c.cone.gamma, c.sigma > 0.0 ? 5e-3 : 2e-5);
            if (c.sigma == 0.0) {
                EXPECT_LT(f.output.range, 1e-5);
            } else {
                // The minimum zone is no wider than the zone about the cone
                // the points were drawn from (about a fixed apex: the best
                // axis and angle about that apex).
                EXPECT_LE(f.output.range, ZoneAbout(cloud, c.cone.apex, axis, c.cone.gamma) + 1e-5);
            }
        } else {
            double largest, smallest;
            SeenAngles(cloud, f.position, f.direction, largest, smallest);
            EXPECT_NEAR(f.angle, c.fitType == 1 ? largest : smallest, 1e-6);
            EXPECT_NEAR(f.angle, c.cone.gamma, 0.01);
            if (c.belowApex > 0) {
                // The same cone as without the points behind the apex.
                CCalcMinMaxCone plain;
                const Fit g = RunFit(plain, cloud, c.fitType, kinds, apex);
                ASSERT_EQ(g.code, 0);
                EXPECT_NEAR(f.angle, g.angle, 1e-6);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(f.direction[k], g.direction[k], 1e-5) << k;
            }
        }
        // The second point is the top of the axis over the points.
        float top[3];
        fit.GetTopAxisPoint(withBehind, top);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(top[k], f.second[k], 1e-3) << k;
    }
}

// The estimates on exact cones: the Gaussian cone for the axis and for the
// reversed axis, the line estimate, the Gauss-Newton refinement of an axis
// off the cloud centre, and the direction search for 1 and 16 threads.
TEST(CCalcMinMaxCone, StartEstimates)
{
    orvena::test::LogCapture log;
    const Cone cone = {{1.0, -1.0, 2.0}, {0.2, 0.3, 0.9}, 0.3, 3.0, 10.0};
    double axis[3] = {cone.axis[0], cone.axis[1], cone.axis[2]};
    orvena::test::Normalise(axis);
    CObjPtCloud rings, cloud;
    SampleRings(rings, cone, 8, 12);
    Sample(cloud, cone, 200, 0.0, 9);
    const float a[3] = {static_cast<float>(axis[0]), static_cast<float>(axis[1]), static_cast<float>(axis[2])};
    auto near = [](const float* p, const double* q, double tol) {
        return std::fabs(p[0] - q[0]) < tol && std::fabs(p[1] - q[1]) < tol && std::fabs(p[2] - q[2]) < tol;
    };
    auto dot = [&axis](const float* d) { return d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]; };
    CCalcMinMaxCone fit;
    fit.m_pMonitor = log.Monitor();
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        float d[3] = {sign * a[0], sign * a[1], sign * a[2]}, apex[3], base[3], r0, gamma, mean;
        ASSERT_EQ(fit.EstimateConeForDirection(rings, 1, d, false, apex, base, r0, gamma, mean), 0);
        EXPECT_NEAR(dot(d), 1.0, 1e-6);   // turned into the cone
        EXPECT_TRUE(near(apex, cone.apex, 1e-4));
        EXPECT_NEAR(gamma, cone.gamma, 1e-5);
        EXPECT_LT(mean, 1e-5);
        // r0 is the radius at the base point, on the axis.
        const double h = (base[0] - cone.apex[0]) * axis[0] + (base[1] - cone.apex[1]) * axis[1] +
                         (base[2] - cone.apex[2]) * axis[2];
        EXPECT_NEAR(r0, h * std::tan(cone.gamma), 1e-4);
        // With a fixed apex and mode 0 the direction becomes the line from the
        // apex to the circle centre, and the apex stays.
        float fixedApex[3] = {static_cast<float>(cone.apex[0]), static_cast<float>(cone.apex[1]),
                              static_cast<float>(cone.apex[2])};
        float tilted[3] = {sign * (a[0] + 0.1f), sign * a[1], sign * a[2]};
        ASSERT_EQ(fit.EstimateConeForDirection(rings, 0, tilted, true, fixedApex, base, r0, gamma, mean), 0);
        EXPECT_GT(dot(tilted), 0.999);   // from 0.995
        EXPECT_EQ(fixedApex[0], static_cast<float>(cone.apex[0]));
    }
    {
        float apex[3], point[3], d[3], r0, gamma;
        ASSERT_EQ(fit.EstimateFromLine(rings, apex, point, d, r0, gamma), 0);
        EXPECT_NEAR(dot(d), 1.0, 1e-6);
        EXPECT_NEAR(gamma, cone.gamma, 1e-5);
        EXPECT_TRUE(near(apex, cone.apex, 1e-3));
        const double h = (point[0] - cone.apex[0]) * axis[0] + (point[1] - cone.apex[1]) * axis[1] +
                         (point[2] - cone.apex[2]) * axis[2];
        EXPECT_NEAR(r0, h * std::tan(cone.gamma), 1e-4);
        CObjPtCloud one;
        orvena::test::FillCloud(one, {{1, 2, 3}});
        EXPECT_EQ(fit.EstimateFromLine(one, apex, point, d, r0, gamma), -1);
    }
    {
        // Random points: their centre lies off the axis, which the steps move
        // onto it.
        for (int sign : {1, -1}) {
            SCOPED_TRACE(sign);
            float d[3] = {sign * a[0], sign * a[1], sign * a[2]}, apex[3], base[3], r0, gamma, mean;
            ASSERT_EQ(fit.EstimateGaussNewton(cloud, d, apex, base, r0, gamma, mean), 0);
            EXPECT_NEAR(dot(d), 1.0, 1e-6);
            EXPECT_NEAR(gamma, cone.gamma, 1e-4);
            EXPECT_TRUE(near(apex, cone.apex, 2e-3));
            EXPECT_LT(mean, 1e-4);
        }
        float d[3] = {a[0], a[1], a[2]}, apex[3], base[3], r0, gamma, mean;
        CObjPtCloud three;
        orvena::test::FillCloud(three, {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}});
        EXPECT_EQ(fit.EstimateGaussNewton(three, d, apex, base, r0, gamma, mean), -1);
    }
    // The search: the same winner for one thread and for sixteen.
    CObjPtCloud sample;
    Sample(sample, cone, 30, 0.002, 4);
    float found[2][3], apexes[2][3];
    for (int run = 0; run < 2; ++run) {
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
        log.Clear();
        float apex[3] = {0, 0, 0}, base[3], r0, gamma;
        ASSERT_EQ(fit.SearchInitialDirection(sample, CCalcMinMaxCone::SearchStep, false, apex, base, found[run], r0,
                                             gamma),
                  0);
        std::copy(apex, apex + 3, apexes[run]);
        EXPECT_TRUE(log.Contains("Ini: calculated ")) << log.Text();
        EXPECT_TRUE(log.Contains("/9289 Gaussian cones\n"));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(found[0][k], found[1][k]);
        EXPECT_EQ(apexes[0][k], apexes[1][k]);
    }
    EXPECT_GT(found[0][0] * axis[0] + found[0][1] * axis[1] + found[0][2] * axis[2], 0.99);
}

// Clouds above 30 points are sampled down to 30 for the start estimate; a
// probe radius offsets the cone along its normals: the same axis and
// half-angle, the apex moved by the probe / sin(gamma) along the axis.
TEST(CCalcMinMaxCone, EstimateSampleAndProbeRadius)
{
    orvena::test::LogCapture log;
    const Cone cone = {{0.5, -1.0, 2.0}, {0.4, 0.1, 0.9}, 0.5, 2.0, 8.0};
    double axis[3] = {cone.axis[0], cone.axis[1], cone.axis[2]};
    orvena::test::Normalise(axis);
    for (int count : {30, 31}) {
        SCOPED_TRACE(count);
        CObjPtCloud cloud;
        Sample(cloud, cone, count, 0.01, 13);
        CObjPtCloud searched;
        if (count > 30) {
            CORVAEditFunc edit;
            edit.SampleCloudRandomly(cloud, searched, 30);
        } else {
            searched = cloud;
        }
        CCalcMinMaxCone probe;
        float apex[3] = {0, 0, 0}, base[3], d[3], r0, gamma;
        ASSERT_EQ(probe.SearchInitialDirection(searched, CCalcMinMaxCone::SearchStep, false, apex, base, d, r0, gamma),
                  0);
        CCalcMinMaxCone fit;
        fit.m_pMonitor = log.Monitor();
        const int kinds[5] = {0, 0, 0, 0, 0};
        ASSERT_EQ(fit.SetConstraints(kZero, kUp, kUp, 1.0f, 0.0f, kinds, 0), 0);
        ASSERT_EQ(fit.ComputeInitialValues(cloud), 0);
        float z[3];
        orvena::fitting::FrameAxisZ(fit.frame, z);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(z[k], d[k], 1e-6) << k;
        EXPECT_EQ(static_cast<float>(fit.params[4]), r0);
        EXPECT_EQ(static_cast<float>(fit.params[5]), gamma);
    }
    CObjPtCloud cloud;
    Sample(cloud, cone, 300, 0.0, 13);
    for (float probe : {0.3f, -0.2f}) {
        SCOPED_TRACE(probe);
        CCalcMinMaxCone fit;
        Fit f;
        const int kinds[5] = {0, 0, 0, 0, 0};
        const std::vector<float> probes(cloud.m_vPoints.size(), probe);
        f.code = fit.MinMaxFitCloud(cloud, f.position, f.second, f.direction, f.direction2, f.radius, f.angle, f.length,
                                    kinds, probes, f.output, 0);
        ASSERT_EQ(f.code, 0);
        EXPECT_LT(f.output.range, 1e-5);
        EXPECT_NEAR(f.angle, cone.gamma, 2e-5);
        const double shift = -probe / std::sin(cone.gamma);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(f.position[k], cone.apex[k] + shift * axis[k], 1e-3) << k;
    }
}

// ---- the command ----------------------------------------------------------------------

class MinMaxConeCommandTest : public ::testing::Test {
protected:
    MinMaxConeCommandTest() : m_override(&doc, nullptr, nullptr) {}

    std::vector<CObjCone*> Cones()
    {
        std::vector<CObjCone*> out;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (auto* c = dynamic_cast<CObjCone*>(o))
                out.push_back(c);
        return out;
    }

    orvena::test::LogCapture log;
    CORVADoc doc;

private:
    CORVAAfxObject::ScopedOverride m_override;
};

TEST_F(MinMaxConeCommandTest, ChebyshevAndCircumscribingConesWithUndo)
{
    auto* cloud = new CObjPtCloud;
    const Cone cone = {{1.0, 2.0, -1.0}, {0.1, 0.5, 0.8}, 0.45, 2.0, 6.0};
    Sample(*cloud, cone, 300, 0.0, 2);
    cloud->SetName("Scan");
    doc.AddObject(nullptr, cloud, 1);
    struct Row {
        int button;
        const char* status;
    };
    const Row rows[] = {{dlg::FitObjectChebyshev, "Chebyshev cone"},
                        {dlg::FitObjectCircumscribing, "Circumscribing cone"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        const int before = doc.GetObjects().GetCount();
        log.services.ui.ExpectDialog(dlg::FitObjectTemplate, [&](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Fit Cone");
            auto& type = m.Field(row.button);
            type.flag = true;
            type.onChange(type);
            // Circumscribing selects the fixed apex itself; it is typed here.
            m.SetFloat(dlg::FitObjectPositionX, cone.apex[0]);
            m.SetFloat(dlg::FitObjectPositionY, cone.apex[1]);
            m.SetFloat(dlg::FitObjectPositionZ, cone.apex[2]);
            return true;
        });
        CCalcMinMaxCone fit;
        fit.m_pMonitor = log.Monitor();
        fit.MinMaxFitObjects({cloud});
        EXPECT_TRUE(log.services.ui.Done());
        EXPECT_TRUE(log.Contains("Fitting returned: evOk\n")) << log.Text();
        ASSERT_EQ(doc.GetObjects().GetCount(), before + 1);
        const auto cones = Cones();
        ASSERT_EQ(cones.size(), 1u);
        CObjCone* result = cones.back();
        EXPECT_EQ(result->GetStatus(), row.status);
        EXPECT_EQ(result->GetBaseRadius(), 0.0f);
        float b[3], t[3];
        result->GetBaseCenter(b[0], b[1], b[2]);
        result->GetTopCenter(t[0], t[1], t[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(b[k], cone.apex[k], 1e-3) << k;
        const double height = std::hypot(t[0] - b[0], t[1] - b[1], t[2] - b[2]);
        EXPECT_NEAR(result->GetTopRadius(), height * std::tan(cone.gamma), 1e-3);
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Object");
        EXPECT_EQ(log.services.status.GetText(0), "Ready");
        doc.m_Undo.Undo();
        EXPECT_EQ(doc.GetObjects().GetCount(), before);
        EXPECT_TRUE(Cones().empty());
    }
}

TEST_F(MinMaxConeCommandTest, AngleOutOfRangeIsReportedByName)
{
    auto* cloud = new CObjPtCloud;
    Sample(*cloud, {{0, 0, 0}, {0, 0, 1}, 0.4, 2.0, 6.0}, 100, 0.0, 2);
    cloud->SetName("Scan");
    doc.AddObject(nullptr, cloud, 1);
    log.services.ui.ExpectDialog(dlg::FitObjectTemplate, [](orvena::platform::DialogModel& m) {
        auto& fixed = m.Field(dlg::FitObjectAngleF);
        fixed.flag = true;
        fixed.onChange(fixed);
        m.SetFloat(dlg::FitObjectAngle, 90.0);   // half angle in degrees
        return true;
    });
    log.services.ui.ExpectMessage("Error in Fit Object Scan, val = evWrongParameters");
    CCalcMinMaxCone fit;
    fit.m_pMonitor = log.Monitor();
    fit.MinMaxFitObjects({cloud});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_TRUE(Cones().empty());
}

}   // namespace
