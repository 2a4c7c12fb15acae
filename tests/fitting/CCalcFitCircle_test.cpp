#include "fitting/CCalcFitCircle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FitSamples.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPtCloud.h"
#include "support/TestSupport.h"

namespace {

using orvena::test::AddPoint;
using orvena::test::Normalise;
using orvena::test::SampleCircle;

double Dot(const float* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct CircleCase {
    const char* name;
    double centre[3];
    double normal[3];
    double radius;
    int count;
    double arc;     // radians, from angle 0
    double noise;   // mm, uniform
    double centreTolerance;
    double radiusTolerance;
};

}   // namespace

// Known circles (tilted, far from the origin, full and partial arcs, exact and
// noisy, more and fewer points than the iteration uses) are recovered within
// the noise.
TEST(CCalcFitCircle, RecoversKnownCircles)
{
    const CircleCase cases[] = {
        {"exact, tilted plane", {1.0, -2.0, 3.0}, {0.3, -0.4, 0.8}, 5.0, 60, 2 * M_PI, 0.0, 1e-4, 1e-4},
        {"noisy full circle", {120.0, 45.0, -30.0}, {0.0, 0.6, 0.8}, 12.0, 400, 2 * M_PI, 0.02, 0.01, 0.005},
        {"noisy, subsampled", {-5.0, 7.0, 2.0}, {1.0, 1.0, 1.0}, 8.0, 20000, 2 * M_PI, 0.02, 0.005, 0.005},
        {"noisy quarter arc", {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 20.0, 500, M_PI / 2, 0.01, 0.05, 0.05},
        {"three points", {2.0, 2.0, 2.0}, {0.0, 1.0, 0.0}, 3.0, 3, 2 * M_PI, 0.0, 1e-4, 1e-4},
    };
    for (const CircleCase& c : cases) {
        SCOPED_TRACE(c.name);
        double normal[3] = {c.normal[0], c.normal[1], c.normal[2]};
        Normalise(normal);
        CObjPtCloud cloud;
        SampleCircle(cloud, c.centre, normal, c.radius, c.count, 0.0, c.arc, c.noise, 17);
        CCalcFitCircle fit;
        float centre[3], radius, fitted[3];
        ASSERT_EQ(fit.FitCircle(cloud, centre, &radius, fitted), 0);
        EXPECT_TRUE(orvena::test::Near3(centre, c.centre, c.centreTolerance));
        EXPECT_NEAR(radius, c.radius, c.radiusTolerance);
        EXPECT_NEAR(std::sqrt(fitted[0] * fitted[0] + fitted[1] * fitted[1] + fitted[2] * fitted[2]), 1.0, 1e-6);
        EXPECT_NEAR(std::fabs(Dot(fitted, normal)), 1.0, 1e-4);
    }
}

// Gauss-Newton minimises the geometric error: on a noisy short arc the
// algebraic start is biased and the iteration moves closer to the truth.
TEST(CCalcFitCircle, IterationImprovesOnTheAlgebraicStart)
{
    const double centre[3] = {0.0, 0.0, 0.0};
    const double normal[3] = {0.0, 0.0, 1.0};
    CObjPtCloud cloud;
    SampleCircle(cloud, centre, normal, 10.0, 800, 0.0, M_PI / 3, 0.05, 3);
    CCalcFitCircle start;
    float algebraicCentre[3], algebraicRadius;
    ASSERT_EQ(start.FitCircleXY(cloud, algebraicCentre, &algebraicRadius), 0);

    CCalcFitCircle fit;
    float c[3], r, n[3];
    ASSERT_EQ(fit.FitCircle(cloud, c, &r, n), 0);
    EXPECT_LT(std::fabs(r - 10.0), std::fabs(algebraicRadius - 10.0));
    EXPECT_NEAR(r, 10.0, 0.05);

    // The geometric RMS error of the result is the smaller one.
    auto rms = [&](const float* cc, float rr) {
        double sum = 0.0;
        for (const CORVAPt& p : cloud.m_vPoints) {
            const double d = std::hypot(p.x - cc[0], p.y - cc[1]) - rr;
            sum += d * d;
        }
        return std::sqrt(sum / cloud.GetNumPoints());
    };
    EXPECT_LE(rms(c, r), rms(algebraicCentre, algebraicRadius));
}

TEST(CCalcFitCircle, FixedRadiusAndGivenNormal)
{
    const double centre[3] = {3.0, 1.0, -2.0};
    double normal[3] = {0.2, 0.1, 1.0};
    Normalise(normal);
    CObjPtCloud cloud;
    SampleCircle(cloud, centre, normal, 4.0, 200, 0.0, 2 * M_PI, 0.01, 5);

    CCalcFitCircle fit;
    float c[3], n[3];
    ASSERT_EQ(fit.FitCircleFixedRadius(cloud, c, 4.5f, n), 0);
    // A full circle with a fixed radius keeps its centre.
    EXPECT_TRUE(orvena::test::Near3(c, centre, 0.01));

    // The given normal is replaced by the fitted plane's normal.
    float given[3] = {1.0f, 0.0f, 0.0f}, r;
    ASSERT_EQ(fit.FitCircleWithNormal(cloud, c, &r, given), 0);
    EXPECT_NEAR(std::fabs(Dot(given, normal)), 1.0, 1e-4);
    EXPECT_NEAR(r, 4.0, 0.01);
    ASSERT_EQ(fit.FitCircleWithNormal(cloud, c, &r, nullptr), 0);
}

TEST(CCalcFitCircle, KeptDirectionDefinesThePlane)
{
    // Points of a circle in z = 0, measured within the plane perpendicular to
    // x + z: the kept direction is used even though the points say +z.
    const double centre[3] = {0.0, 0.0, 0.0};
    const double normal[3] = {0.0, 0.0, 1.0};
    CCalcFitCircle fit;
    CObjPtCloud cloud;
    SampleCircle(cloud, centre, normal, 2.0, 100, 0.0, 2 * M_PI, 0.0, 1);
    for (const CORVAPt& p : cloud.m_vPoints)
        fit.m_vPoints.insert(fit.m_vPoints.end(), {p.x, p.y, p.z});
    fit.m_dDirection[0] = 2.0;
    fit.m_dDirection[1] = 0.0;
    fit.m_dDirection[2] = 0.0;
    fit.m_bKeepDirection = 1;
    ASSERT_EQ(fit.PrepareData(), 0);
    EXPECT_NEAR(fit.m_dDirection[0], 1.0, 1e-12);
    // Every point's local z is its world x.
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
        EXPECT_NEAR(std::fabs(fit.m_vPoints[3 * i + 2]), std::fabs(cloud.m_vPoints[i].x), 1e-6);
}

TEST(CCalcFitCircle, ToPointsGivesWorldValuesAndAResultObject)
{
    const double centre[3] = {10.0, 20.0, 30.0};
    double normal[3] = {1.0, 0.0, 1.0};
    Normalise(normal);
    CObjPtCloud cloud;
    SampleCircle(cloud, centre, normal, 6.0, 90, 0.0, 2 * M_PI, 0.0, 2);
    std::vector<double> points;
    for (const CORVAPt& p : cloud.m_vPoints)
        points.insert(points.end(), {p.x, p.y, p.z});
    CCalcFitCircle fit;
    double c[3], n[3], r;
    std::unique_ptr<CORVAObject> object = fit.FitCircleToPoints(points, c, n, &r);
    ASSERT_TRUE(object);
    EXPECT_TRUE(orvena::test::Near3(c, centre, 1e-4));
    EXPECT_NEAR(r, 6.0, 1e-4);
    EXPECT_NEAR(std::fabs(n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2]), 1.0, 1e-9);
    ASSERT_EQ(object->GetKind(), kindCircle);
    auto* circle = static_cast<CObjCircle*>(object.get());
    float oc[3];
    circle->GetCenter(oc[0], oc[1], oc[2]);
    EXPECT_TRUE(orvena::test::Near3(oc, centre, 1e-4));
    EXPECT_NEAR(circle->GetRadius(), 6.0f, 1e-4);
    EXPECT_EQ(circle->GetStatus(), "Fitted circle");

    points.resize(6);
    EXPECT_EQ(fit.FitCircleToPoints(points, c, n, &r), nullptr);
}

// Point sets that determine no circle fail with -1 and leave the outputs as
// they were.
TEST(CCalcFitCircle, DegeneratePointSetsFail)
{
    struct Case {
        const char* name;
        std::vector<std::array<double, 3>> points;
    };
    std::vector<std::array<double, 3>> diagonal, equal;
    for (int i = 0; i < 20; ++i) {
        diagonal.push_back({1.0 + 0.3 * i, 2.0 - 0.7 * i, 0.5 + 0.2 * i});
        equal.push_back({4.0, 5.0, 6.0});
    }
    const Case cases[] = {
        {"no points", {}},
        {"two points", {{0, 0, 0}, {1, 0, 0}}},
        {"three points on a line along x", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"points on a skew line", diagonal},
        {"all points equal", equal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        for (const auto& p : c.points)
            AddPoint(cloud, p[0], p[1], p[2]);
        CCalcFitCircle fit;
        float centre[3] = {7, 7, 7}, radius = 7, normal[3] = {7, 7, 7};
        EXPECT_EQ(fit.FitCircle(cloud, centre, &radius, normal), -1);
        EXPECT_EQ(centre[0], 7.0f);
        EXPECT_EQ(radius, 7.0f);
        EXPECT_EQ(normal[2], 7.0f);
        EXPECT_EQ(fit.FitCircleXY(cloud, centre, &radius), -1);
        EXPECT_EQ(radius, 7.0f);
    }
}

TEST(CCalcFitCircle, AlgebraicCircleInTheXYPlane)
{
    CObjPtCloud cloud;
    // A circle of radius 2 about (3, -1) at z = 5, and the same points as
    // double triples.
    std::vector<double> array;
    for (int i = 0; i < 12; ++i) {
        const double t = i * M_PI / 6;
        AddPoint(cloud, 3 + 2 * std::cos(t), -1 + 2 * std::sin(t), 5.0);
        array.insert(array.end(), {3 + 2 * std::cos(t), -1 + 2 * std::sin(t), 5.0});
    }
    CCalcFitCircle fit;
    float c[3], r;
    ASSERT_EQ(fit.FitCircleXY(cloud, c, &r), 0);
    const float expected[3] = {3.0f, -1.0f, 5.0f};
    EXPECT_TRUE(orvena::test::Near3(c, expected, 1e-5));
    EXPECT_NEAR(r, 2.0f, 1e-5);
    double cd[3], rd;
    ASSERT_EQ(fit.FitCircleXYToArray(array, cd, &rd), 0);
    EXPECT_TRUE(orvena::test::Near3(cd, expected, 1e-12));
    EXPECT_NEAR(rd, 2.0, 1e-12);
}

// A point closer than 1e-6 to the centre gives a zero row that does not count
// as usable.
TEST(CCalcFitCircle, PointAtTheCentreGivesAZeroRow)
{
    CCalcFitCircle fit;
    fit.m_vPoints = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, -1.0, 0.0, 0.0};
    const std::vector<double> params = {0.0, 0.0, 1.0};
    ASSERT_EQ(fit.ComputeJacobian(params, {false, false, false}), 0);
    EXPECT_EQ(fit.m_nRows, 4);
    EXPECT_EQ(fit.m_nColumns, 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(fit.m_vJacobian[static_cast<size_t>(c) * 4], 0.0);
    EXPECT_DOUBLE_EQ(fit.m_vJacobian[1], -1.0);           // row 1, p0: -dx/d
    EXPECT_DOUBLE_EQ(fit.m_vJacobian[2 * 4 + 1], -1.0);   // row 1, p2
    // Only three usable rows remain with the point at the centre, which is
    // enough for three columns but not once another point is gone.
    fit.m_vPoints.resize(9);
    EXPECT_EQ(fit.ComputeJacobian(params, {false, false, false}), -1);
    // With the radius fixed two columns remain.
    EXPECT_EQ(fit.ComputeJacobian(params, {false, false, true}), 0);
    EXPECT_EQ(fit.m_nColumns, 2);
}
