/*
 * Samples points from spheres of known centre and radius, fits them and compares the results with
 * the truth. FitSphere refines by iteration what FitSphereAlgebraic gives directly, and the tests
 * check the two apart and against each other. Other cases hold the radius fixed or pass the points
 * as a flat array of coordinates. Success is 0 and failure -1, and a failed fit must leave the
 * caller's outputs as they were.
 */
#include "fitting/CCalcFitSphere.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "FitSamples.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "support/TestSupport.h"

namespace {

using orvena::test::AddPoint;
using orvena::test::Normalise;
using orvena::test::SampleSphere;

// The true values are doubles, although FitSphere returns floats. capDegrees is the angle from the
// axis to the rim of the sampled part, so 180 is the whole sphere and 90 a hemisphere.
struct SphereCase {
    const char* name;
    double centre[3];
    double radius;
    double axis[3];
    double capDegrees;
    int count;
    double noise;
    double centreTolerance;
    double radiusTolerance;
};

}   // namespace

TEST(CCalcFitSphere, RecoversKnownSpheres)
{
    // Tolerances widen as the cap shrinks: at equal noise of 0.01 the hemisphere gets 0.01 and the
    // 60 degree cap 0.05, because a smaller cap ties down centre and radius less firmly. Four
    // points are the fewest that can determine a sphere.
    const SphereCase cases[] = {
        {"exact whole sphere", {1.0, 2.0, 3.0}, 4.0, {0, 0, 1}, 180, 50, 0.0, 1e-4, 1e-4},
        {"noisy whole sphere, subsampled", {-40.0, 25.0, 110.0}, 9.0, {0, 1, 0}, 180, 30000, 0.02, 0.005, 0.005},
        {"noisy hemisphere", {5.0, 5.0, 5.0}, 6.0, {1, 1, 0}, 90, 2000, 0.01, 0.01, 0.01},
        {"noisy 60 degree cap", {0.0, 0.0, 0.0}, 10.0, {0.3, -0.2, 1.0}, 60, 3000, 0.01, 0.05, 0.05},
        {"four points", {0.0, 0.0, 0.0}, 2.0, {0, 0, 1}, 180, 4, 0.0, 1e-4, 1e-4},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The table's axes are not unit vectors, for example {1, 1, 0}, so a copy is normalised
        // before sampling.
        double axis[3] = {c.axis[0], c.axis[1], c.axis[2]};
        Normalise(axis);
        CObjPtCloud cloud;
        SampleSphere(cloud, c.centre, c.radius, axis, c.count, c.capDegrees * M_PI / 180.0, c.noise, 23);
        CCalcFitSphere fit;
        float centre[3], radius;
        ASSERT_EQ(fit.FitSphere(cloud, centre, &radius), 0);
        EXPECT_TRUE(orvena::test::Near3(centre, c.centre, c.centreTolerance));
        EXPECT_NEAR(radius, c.radius, c.radiusTolerance);
    }
}

// On a noisy cap the algebraic start is close but biased; the iteration ends
// nearer the true sphere.
TEST(CCalcFitSphere, IterationImprovesOnTheAlgebraicStart)
{
    const double centre[3] = {2.0, -3.0, 4.0};
    const double axis[3] = {0.0, 0.0, 1.0};
    CObjPtCloud cloud;
    SampleSphere(cloud, centre, 10.0, axis, 900, M_PI / 6, 0.05, 8);
    CCalcFitSphere fit;
    float startCentre[3], startRadius;
    ASSERT_EQ(fit.FitSphereAlgebraic(cloud, startCentre, &startRadius), 0);
    float c[3], r;
    ASSERT_EQ(fit.FitSphere(cloud, c, &r), 0);
    // A strict comparison of the two radius errors on one noisy 30 degree cap. It depends on this
    // sample, so changing the count, the noise or the last argument may upset it.
    EXPECT_LT(std::fabs(r - 10.0), std::fabs(startRadius - 10.0));
    EXPECT_NEAR(r, 10.0, 0.2);
}

TEST(CCalcFitSphere, FixedRadiusHoldsTheRadius)
{
    const double centre[3] = {1.0, 1.0, 1.0};
    const double axis[3] = {0.0, 0.0, 1.0};
    CObjPtCloud cloud;
    SampleSphere(cloud, centre, 5.0, axis, 500, M_PI, 0.01, 4);
    CCalcFitSphere fit;
    float c[3];
    ASSERT_EQ(fit.FitSphereFixedRadius(cloud, c, 5.0f), 0);
    EXPECT_TRUE(orvena::test::Near3(c, centre, 0.01));
    // On a cap, a larger fixed radius moves the centre away from the cap.
    CObjPtCloud cap;
    SampleSphere(cap, centre, 5.0, axis, 500, M_PI / 3, 0.0, 4);
    ASSERT_EQ(fit.FitSphereFixedRadius(cap, c, 6.0f), 0);
    // The cap opens towards +z, with its top at z = 6 and its rim at z = 3.5, 4.33 from the axis.
    // Radius 6 puts the centre at z = 0 to meet the top and near -0.65 to meet the rim, so it must
    // fall well below 0.5.
    EXPECT_LT(c[2], 1.0f - 0.5f);
    EXPECT_NEAR(c[0], 1.0f, 0.05f);
}

TEST(CCalcFitSphere, AlgebraicFitsAgree)
{
    const double centre[3] = {100.0, -50.0, 20.0};
    const double axis[3] = {0.0, 1.0, 0.0};
    CObjPtCloud cloud;
    SampleSphere(cloud, centre, 3.0, axis, 200, M_PI, 0.0, 9);
    // Three consecutive values per point, the same points as in the cloud.
    std::vector<double> array;
    for (const CORVAPt& p : cloud.m_vPoints)
        array.insert(array.end(), {p.x, p.y, p.z});
    CCalcFitSphere fit;
    float c[3], r;
    ASSERT_EQ(fit.FitSphereAlgebraic(cloud, c, &r), 0);
    EXPECT_TRUE(orvena::test::Near3(c, centre, 1e-3));
    EXPECT_NEAR(r, 3.0f, 1e-3);
    double cd[3], rd;
    ASSERT_EQ(fit.FitSphereAlgebraicToArray(array, cd, &rd), 0);
    // The array form returns doubles and is held to 1e-5, where the float results above are
    // allowed 1e-3.
    EXPECT_TRUE(orvena::test::Near3(cd, centre, 1e-5));
    EXPECT_NEAR(rd, 3.0, 1e-5);

    std::unique_ptr<CORVAObject> object = fit.FitSphereToPoints(array, cd, &rd);
    ASSERT_TRUE(object);
    // The kind is asserted before the static_cast, which does no check of its own. The sphere
    // pointer is borrowed, and the object stays owned by the unique_ptr.
    ASSERT_EQ(object->GetKind(), kindSphere);
    auto* sphere = static_cast<CObjSphere*>(object.get());
    EXPECT_NEAR(sphere->GetRadius(), 3.0f, 1e-5);
    EXPECT_EQ(sphere->GetStatus(), "Fitted sphere");
}

// Point sets that determine no sphere fail with -1 and leave the outputs as
// they were.
TEST(CCalcFitSphere, DegeneratePointSetsFail)
{
    struct Case {
        const char* name;
        std::vector<std::array<double, 3>> points;
    };
    // A circle, like any three points off a line, lies on infinitely many spheres, while the other
    // planar sets, the line and the single repeated point fit no unique sphere either.
    std::vector<std::array<double, 3>> coplanar, tiltedCoplanar, line, equal;
    for (int i = 0; i < 30; ++i) {
        const double t = i * 2 * M_PI / 30;
        coplanar.push_back({3 * std::cos(t), 3 * std::sin(t), 2.0});
        // Scattered points of the plane x + y + z = 1.
        const double a = std::cos(3.0 * i), b = std::sin(5.0 * i);
        tiltedCoplanar.push_back({a, b, 1.0 - a - b});
        line.push_back({0.5 * i, 0.25 * i, -0.1 * i});
        equal.push_back({1.0, 2.0, 3.0});
    }
    const Case cases[] = {
        {"three points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"a circle in a plane", coplanar},
        {"points in a tilted plane", tiltedCoplanar},
        {"points on a line", line},
        {"all points equal", equal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        std::vector<double> array;
        // Each set goes in both as a cloud and as an array, so all three fits meet the same
        // degenerate input.
        for (const auto& p : c.points) {
            AddPoint(cloud, p[0], p[1], p[2]);
            array.insert(array.end(), {p[0], p[1], p[2]});
        }
        CCalcFitSphere fit;
        float centre[3] = {7, 7, 7}, radius = 7;
        EXPECT_EQ(fit.FitSphere(cloud, centre, &radius), -1);
        EXPECT_EQ(centre[0], 7.0f);
        EXPECT_EQ(radius, 7.0f);
        EXPECT_EQ(fit.FitSphereAlgebraic(cloud, centre, &radius), -1);
        EXPECT_EQ(radius, 7.0f);
        double cd[3] = {7, 7, 7}, rd = 7;
        EXPECT_EQ(fit.FitSphereAlgebraicToArray(array, cd, &rd), -1);
        EXPECT_EQ(rd, 7.0);
    }
}

TEST(CCalcFitSphere, FittingTheSameCloudTwiceGivesTheSameResult)
{
    const double centre[3] = {0.0, 0.0, 0.0};
    const double axis[3] = {0.0, 0.0, 1.0};
    CObjPtCloud cloud;
    SampleSphere(cloud, centre, 7.0, axis, 5000, M_PI / 2, 0.05, 31);
    CCalcFitSphere a, b;
    float ca[3], ra, cb[3], rb;
    ASSERT_EQ(a.FitSphere(cloud, ca, &ra), 0);
    ASSERT_EQ(b.FitSphere(cloud, cb, &rb), 0);
    // Exact equality between two separate objects: the choice of the sample and the iteration must
    // be repeatable and must not depend on earlier calls.
    EXPECT_EQ(ra, rb);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(ca[k], cb[k]);
    // The iteration ran on the 1000-point sample.
    EXPECT_EQ(a.m_vPoints.size(), 3000u);
}
