// Clouds above the points-per-LP limit go through the sampled passes: the
// circumscribing circle and sphere and the Chebyshev circle of noisy rings
// and spheres reach the optimum that CGAL computes on every point, and the
// other sampled fits reach the optimum of the LPs over every point.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FitSamples.h"
#include "MinMaxPeers.h"
#include "MinMaxSamples.h"
#include "fitting/CCalcMinMaxCircle.h"
#include "fitting/CCalcMinMaxCylinder.h"
#include "fitting/CCalcMinMaxPlane.h"
#include "fitting/CCalcMinMaxSphere.h"
#include "objects/CObjPtCloud.h"
#include "support/LogCapture.h"

namespace {

struct Values {
    float position[3] = {0, 0, 0};
    float second[3] = {0, 0, 0};
    float direction1[3] = {0, 0, 1};
    float direction2[3] = {1, 0, 0};
    float radius = 1.0f, angle = 0.0f, length = 0.0f;
    int kinds[5] = {0, 0, 0, 0, 0};
};

int Fit(CORVAMinMaxFitBase& fit, CObjPtCloud& cloud, Values& v, CORVAMinMaxOutput& out, int fitType)
{
    return fit.MinMaxFitCloud(cloud, v.position, v.second, v.direction1, v.direction2, v.radius, v.angle, v.length,
                              v.kinds, {}, out, fitType);
}

TEST(MinMaxSampled, RingsReachTheEnclosingCircleAndTheZone)
{
    struct Case {
        double cx, cy, r;
        int count;
        double span, noise;
        uint32_t seed;
    };
    // Whole rings and arcs of 220 and 300 degrees, thin and wide noise.
    const Case cases[] = {
        {1.5, -2.0, 10.0, 1500, 2 * M_PI, 0.05, 31},        {-4.0, 3.0, 6.0, 2500, 2 * M_PI, 0.2, 32},
        {0.0, 0.0, 20.0, 5000, 2 * M_PI, 0.01, 33},         {2.0, 1.0, 8.0, 3000, 220 * M_PI / 180, 0.05, 34},
        {7.0, -7.0, 12.0, 4000, 300 * M_PI / 180, 0.1, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CObjPtCloud cloud;
        orvena::test::RingXY(cloud, c.cx, c.cy, c.r, c.count, 0.3, c.span, c.noise, c.seed);
        for (int type : {1, 0}) {
            SCOPED_TRACE(type);
            orvena::test::LogCapture log;
            // The sampled LP passes, for the circumscribing circle too.
            orvena::test::LpIteration<CCalcMinMaxCircle> fit;
            fit.m_pMonitor = log.Monitor();
            Values v;
            CORVAMinMaxOutput out;
            ASSERT_EQ(Fit(fit, cloud, v, out, type), 0);
            EXPECT_TRUE(log.Contains("Sampling on\n"));
            EXPECT_LE(fit.lpMaxRows, type == 0 ? 2000 : 1000);
            if (type == 1) {
                EXPECT_NEAR(v.radius, orvena::test::PeerEnclosingRadius(cloud), 1e-5);
                EXPECT_LT(out.outerDeviation, 1e-5);
            } else {
                EXPECT_NEAR(out.range, orvena::test::PeerZoneWidth(cloud), 1e-5);
            }
        }
        // The circumscribing circle itself is solved exactly, without LPs.
        CCalcMinMaxCircle fit;
        Values v;
        CORVAMinMaxOutput out;
        ASSERT_EQ(Fit(fit, cloud, v, out, 1), 0);
        EXPECT_EQ(fit.lpCount, 0);
        EXPECT_NEAR(v.radius, orvena::test::PeerEnclosingRadius(cloud), 1e-5);
        EXPECT_LT(out.outerDeviation, 1e-5);
    }
}

TEST(MinMaxSampled, SpheresReachTheEnclosingSphere)
{
    struct Case {
        double c[3], axis[3], r;
        int count;
        double cap, noise;
        uint32_t seed;
    };
    // Whole spheres and a cap of 150 degrees, in tilted poses.
    const Case cases[] = {
        {{1.0, -2.0, 3.0}, {0, 0, 1}, 12.0, 1500, M_PI, 0.05, 41},
        {{-5.0, 4.0, 0.5}, {0.3, 0.5, 0.81}, 6.0, 3000, M_PI, 0.2, 42},
        {{0.0, 0.0, 0.0}, {1, 0, 0}, 20.0, 5000, M_PI, 0.01, 43},
        {{2.0, 2.0, -1.0}, {0.6, 0.0, 0.8}, 9.0, 4000, 150 * M_PI / 180, 0.05, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        double axis[3] = {c.axis[0], c.axis[1], c.axis[2]};
        orvena::test::Normalise(axis);
        CObjPtCloud cloud;
        orvena::test::SampleSphere(cloud, c.c, c.r, axis, c.count, c.cap, c.noise, c.seed);
        orvena::test::LogCapture log;
        CCalcMinMaxSphere fit;
        fit.m_pMonitor = log.Monitor();
        Values v;
        CORVAMinMaxOutput out;
        ASSERT_EQ(Fit(fit, cloud, v, out, 1), 0);
        EXPECT_TRUE(log.Contains("Sampling on\n"));
        EXPECT_LE(fit.lpMaxRows, 1000);
        EXPECT_NEAR(v.radius, orvena::test::PeerEnclosingSphereRadius(cloud), 1e-5);
        EXPECT_LT(out.outerDeviation, 1e-5);
    }
}

// The same fit with every point in each LP.
template <class Fit>
class EveryPoint : public Fit {
public:
    int GetMaxPointsPerLP() const override { return 1 << 30; }
};

// Points on the cylinder of radius r about the axis through c along unit d
// (heights 0 .. height), with uniform radial noise.
void NoisyCylinder(CObjPtCloud& cloud, const double* c, const double* d, double r, double height, int count,
                   double noise, uint32_t seed)
{
    double u[3], v[3];
    orvena::test::PlaneAxes(d, u, v);
    orvena::test::UniformNoise rng(seed);
    for (int k = 0; k < count; ++k) {
        const double a = 2 * M_PI * rng.Unit(), h = height * rng.Unit(), rr = r + rng.Symmetric(noise);
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = c[i] + h * d[i] + rr * (std::cos(a) * u[i] + std::sin(a) * v[i]);
        orvena::test::AddPoint(cloud, p[0], p[1], p[2]);
    }
}

// Points of the square of half side h in the plane through c with unit
// normal nrm, with uniform noise along the normal.
void NoisyPlate(CObjPtCloud& cloud, const double* c, const double* nrm, double h, int count, double noise,
                uint32_t seed)
{
    double u[3], v[3];
    orvena::test::PlaneAxes(nrm, u, v);
    orvena::test::UniformNoise rng(seed);
    for (int k = 0; k < count; ++k) {
        const double a = rng.Symmetric(h), b = rng.Symmetric(h), w = rng.Symmetric(noise);
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = c[i] + a * u[i] + b * v[i] + w * nrm[i];
        orvena::test::AddPoint(cloud, p[0], p[1], p[2]);
    }
}

// Zone (type 0) or radius (types 1, 2) of a fit, and the most rows of one
// of its LPs.
template <class Primitive>
double Value(CObjPtCloud& cloud, int type, int& rows)
{
    Primitive fit;
    Values v;
    CORVAMinMaxOutput out;
    EXPECT_EQ(Fit(fit, cloud, v, out, type), 0);
    rows = fit.lpMaxRows;
    return type == 0 ? out.range : v.radius;
}

TEST(MinMaxSampled, SampledFitsMatchTheFitOfEveryPoint)
{
    CObjPtCloud ring, arc, ball, plate, tube;
    orvena::test::RingXY(ring, 1.0, 2.0, 10.0, 2000, 0.0, 2 * M_PI, 0.05, 51);
    orvena::test::RingXY(arc, -3.0, 0.5, 7.0, 1600, 0.2, 260 * M_PI / 180, 0.1, 52);
    double centre[3] = {1.0, 2.0, -3.0}, axis[3] = {0.2, -0.4, 0.9};
    orvena::test::Normalise(axis);
    orvena::test::SampleSphere(ball, centre, 8.0, axis, 1500, M_PI, 0.05, 53);
    NoisyPlate(plate, centre, axis, 20.0, 2000, 0.03, 54);
    NoisyCylinder(tube, centre, axis, 5.0, 12.0, 1500, 0.02, 55);
    struct Case {
        const char* name;
        CObjPtCloud* cloud;
        int type;
        double (*sampled)(CObjPtCloud&, int, int&);
        double (*whole)(CObjPtCloud&, int, int&);
    };
    const Case cases[] = {
        {"inscribing circle", &ring, 2, Value<CCalcMinMaxCircle>, Value<EveryPoint<CCalcMinMaxCircle>>},
        {"inscribing circle of an arc", &arc, 2, Value<CCalcMinMaxCircle>, Value<EveryPoint<CCalcMinMaxCircle>>},
        {"circumscribing circle of an arc", &arc, 1, Value<orvena::test::LpIteration<CCalcMinMaxCircle>>,
         Value<EveryPoint<orvena::test::LpIteration<CCalcMinMaxCircle>>>},
        {"Chebyshev sphere", &ball, 0, Value<CCalcMinMaxSphere>, Value<EveryPoint<CCalcMinMaxSphere>>},
        {"inscribing sphere", &ball, 2, Value<CCalcMinMaxSphere>, Value<EveryPoint<CCalcMinMaxSphere>>},
        {"Chebyshev plane", &plate, 0, Value<CCalcMinMaxPlane>, Value<EveryPoint<CCalcMinMaxPlane>>},
        {"Chebyshev cylinder", &tube, 0, Value<CCalcMinMaxCylinder>, Value<EveryPoint<CCalcMinMaxCylinder>>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rows = 0, wholeRows = 0;
        const double value = c.sampled(*c.cloud, c.type, rows);
        const double reference = c.whole(*c.cloud, c.type, wholeRows);
        const int count = static_cast<int>(c.cloud->m_vPoints.size());
        EXPECT_LE(rows, c.type == 0 ? 2000 : 1000);
        EXPECT_EQ(wholeRows, c.type == 0 ? 2 * count : count);
        EXPECT_NEAR(value, reference, 1e-5);
    }
}

// The record without the per-point deviations (as the coverage of a one-sided
// fit asks for it) holds the same values as the full record: its distances
// are those of the state the fit ended at, whichever pass left it.
TEST(MinMaxSampled, PlaneRecordWithoutDeviationsMatchesTheFullRecord)
{
    struct Case {
        double size;
        int count;
        double noise;
        uint32_t seed;
    };
    const Case cases[] = {
        {20.0, 2000, 0.03, 61}, {20.0, 5000, 0.01, 62},   {40.0, 30000, 0.02, 63},
        {5.0, 12000, 0.2, 64},  {60.0, 100000, 0.05, 65}, {10.0, 1200, 0.001, 66},
    };
    double centre[3] = {-2.0, 4.0, 1.0}, axis[3] = {0.3, 0.2, 0.9};
    orvena::test::Normalise(axis);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        CObjPtCloud plate;
        NoisyPlate(plate, centre, axis, c.size, c.count, c.noise, c.seed);
        CORVAMinMaxOutput full, bare;
        Values v, w;
        CCalcMinMaxPlane withDeviations, without;
        without.reportPoints = false;
        ASSERT_EQ(Fit(withDeviations, plate, v, full, 0), 0);
        ASSERT_EQ(Fit(without, plate, w, bare, 0), 0);
        EXPECT_EQ(full.distances.size(), plate.m_vPoints.size());
        EXPECT_TRUE(bare.distances.empty());
        EXPECT_TRUE(bare.directions.empty());
        EXPECT_EQ(bare.range, full.range);
        EXPECT_EQ(bare.innerIndex, full.innerIndex);
        EXPECT_EQ(bare.outerIndex, full.outerIndex);
        EXPECT_EQ(bare.innerDeviation, full.innerDeviation);
        EXPECT_EQ(bare.outerDeviation, full.outerDeviation);
        EXPECT_EQ(bare.sumOfSquares, full.sumOfSquares);
        EXPECT_EQ(bare.stdDeviation, full.stdDeviation);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(w.position[k], v.position[k]);
            EXPECT_EQ(w.direction1[k], v.direction1[k]);
        }
    }
}

}   // namespace
