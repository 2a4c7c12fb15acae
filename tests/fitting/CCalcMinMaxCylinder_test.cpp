// The min-max cylinder: constraints, the direction search and its sample,
// rows against the frame step, the three fit types on exact and noisy
// cylinders in several poses, and the coverage refusal of a narrow strip.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "MinMaxSamples.h"
#include "core/CORVAAfxObject.h"
#include "fitting/CCalcMinMaxCylinder.h"
#include "fitting/MinMaxDirections.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/LogCapture.h"

namespace {

// Builds point clouds on cylinders of known axis and radius, runs CCalcMinMaxCylinder on them and
// compares the result with what went into the sample. Most tests go from SampleCylinder through
// RunFit to MinMaxFitCloud and then measure the points against the returned axis; the others call
// single steps of the class, so they must set up by hand the state those steps read. Expected log
// lines are part of the checks, which is why a capture shared by several cases is cleared between
// them where a leftover line could satisfy the next check. The fit types are 0 Chebyshev, 1
// circumscribing, 2 inscribing and 3 tangential, the last being refused for a cylinder.
const float kZero[3] = {0, 0, 0};
const float kUp[3] = {0, 0, 1};

// The thread count of the fitting loops for one scope.
struct ThreadOverride {
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    // Sets 0 and not the earlier value, so an inner override would also end an outer one. Keep
    // these scopes unnested.
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

// Stricter than == for zeros, as 0.0f and -0.0f differ here, and it lets a NaN equal itself when
// the bits agree.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The direction may have any length. SampleCylinder normalises its own copy, so a test that
// compares with d must normalise it as well.
struct Pose {
    double c[3];   // a point of the axis
    double d[3];   // axis direction (normalised here)
};

// `count` points on the cylinder of radius r about the pose's axis: heights
// 0 .. height, angles over `span` radians, radial noise of the amplitude.
void SampleCylinder(CObjPtCloud& cloud, Pose pose, double r, double height, int count, double span, double noise = 0.0,
                    uint32_t seed = 3)
{
    // The pose is passed by value, so the caller's direction keeps its length. This has to come
    // first: the axes u and v and the height along d all rely on a unit vector.
    orvena::test::Normalise(pose.d);
    double u[3], v[3];
    orvena::test::PlaneAxes(pose.d, u, v);
    orvena::test::UniformNoise rng(seed);
    for (int k = 0; k < count; ++k) {
        // The fractional parts of k * 0.618034 run 0, 0.618, 0.236, 0.854 and so on, which fills
        // the span evenly without random numbers. The heights use another factor, so that angle
        // and height do not rise together and the points do not line up on a single helix.
        const double a = span * ((k * 0.618034) - std::floor(k * 0.618034));
        const double h = height * ((k * 0.4142136) - std::floor(k * 0.4142136));
        // The generator is drawn from once per point and not at all without noise. The same
        // arguments therefore give the same cloud again, which the comparisons between runs depend
        // on.
        const double rr = r + (noise > 0.0 ? rng.Symmetric(noise) : 0.0);
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = pose.c[i] + h * pose.d[i] + rr * (std::cos(a) * u[i] + std::sin(a) * v[i]);
        orvena::test::AddPoint(cloud, p[0], p[1], p[2]);
    }
}

// Distance of p from the axis through b along the unit d.
double AxisDistance(const CORVAPt& p, const float* b, const float* d)
{
    // The length of w x d is the distance only while d has length 1. With w = (3, 4, 7) and d =
    // (0, 0, 1) the product is (4, -3, 0), so the distance is 5 whatever the height.
    const double w[3] = {p.x - b[0], p.y - b[1], p.z - b[2]};
    const double c[3] = {w[1] * d[2] - w[2] * d[1], w[2] * d[0] - w[0] * d[2], w[0] * d[1] - w[1] * d[0]};
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// The values are both input and output of a fit: the start or fixed values go in, and the fit
// writes its result over them.
struct Fit {
    int code = 0;
    float position[3] = {0, 0, 0}, second[3] = {0, 0, 0}, direction[3] = {0, 0, 1}, direction2[3] = {1, 0, 0};
    float radius = 1.0f, angle = 0.0f, length = 0.0f;
    CORVAMinMaxOutput output;
};

// `kinds` has one entry per group of values; entry 1 belongs to the direction and entry 3 to the
// radius. There 0 leaves the group free, 1 gives a start value and 2 fixes it. The fit object
// stays with the caller, who can inspect its state afterwards.
Fit RunFit(CCalcMinMaxCylinder& fit, CObjPtCloud& cloud, int type, const int* kinds, const float* direction = kUp,
           const float* position = kZero, float radius = 1.0f)
{
    Fit f;
    // Copied because the fit writes through these arrays; the defaults kUp and kZero are shared by
    // all tests and must not change.
    std::copy(direction, direction + 3, f.direction);
    std::copy(position, position + 3, f.position);
    f.radius = radius;
    // The empty braces stand where a vector of probe radii, one per point, can be passed.
    f.code = fit.MinMaxFitCloud(cloud, f.position, f.second, f.direction, f.direction2, f.radius, f.angle, f.length,
                                kinds, {}, f.output, type);
    return f;
}

TEST(CCalcMinMaxCylinder, RejectsUnsuitableConstraints)
{
    orvena::test::LogCapture log;
    const float shortDirection[3] = {0.0005f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        int kinds[5];
        const float* direction1;
        int fitType;
        int expected;
    };
    // A one-sided fit makes the radius as small or as large as the points permit, so a fixed
    // radius leaves it nothing to optimise. A start radius is no obstacle, and Chebyshev can still
    // narrow its zone by moving the axis.
    const Case cases[] = {
        {"tangential", {0, 0, 0, 0, 0}, kUp, 3, evWrongParameters},
        {"circumscribing with a fixed radius", {0, 0, 0, 2, 0}, kUp, 1, evWrongParameters},
        {"inscribing with a fixed radius", {0, 0, 0, 2, 0}, kUp, 2, evWrongParameters},
        {"a given direction shorter than 0.001", {0, 1, 0, 0, 0}, shortDirection, 0, evWrongParameters},
        {"Chebyshev with a fixed radius", {0, 0, 0, 2, 0}, kUp, 0, 0},
        {"inscribing with a start radius", {0, 0, 0, 1, 0}, kUp, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalcMinMaxCylinder fit;
        fit.m_pMonitor = log.Monitor();
        // The parameter line is expected in refused cases too. Without clearing, the line of the
        // preceding case would satisfy the check.
        log.Clear();
        EXPECT_EQ(fit.SetConstraints(kZero, c.direction1, kUp, 2.0f, 0.0f, c.kinds, c.fitType), c.expected);
        EXPECT_TRUE(log.Contains("Cylinder parameters: phiX, phiY, cX, cY, r\n"));
    }
}

TEST(CCalcMinMaxCylinder, InputChecks)
{
    orvena::test::LogCapture log;
    CCalcMinMaxCylinder fit;
    fit.m_pMonitor = log.Monitor();
    CObjPtCloud four, flat;
    // The four points do not share a plane, so their number alone is the reason for refusal: the
    // cylinder has five parameters. The ring is the opposite case, with twelve points but all of
    // them at z = 0.
    orvena::test::FillCloud(four, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    orvena::test::RingXY(flat, 0, 0, 2, 12, 0, 2 * M_PI);
    EXPECT_EQ(fit.CheckInput(four), evInsufficientPts);
    EXPECT_TRUE(log.Contains("Too less points!\n"));
    EXPECT_EQ(fit.CheckInput(flat), evDegeneratePtPos);
}

// The row holds the derivatives of the signed distance under the frame step
// (alpha, beta, cX, cY) and the radius; a point on the axis gives none.
TEST(CCalcMinMaxCylinder, RowIsTheDerivativeOfTheDistance)
{
    CCalcMinMaxCylinder fit;
    // A tilted and shifted frame, so that a mixed-up axis or sign in the row shows; in the
    // identity frame several such errors would cancel out.
    fit.frame.SetRotationAboutAxis(0.2, -0.1, 0.4, 0.6, 0.0, 0.8, 0.7);
    // The pose is held by the frame, so the first four parameters are zero and only the radius has
    // a value.
    fit.params = {0, 0, 0, 0, 2.0};
    // No fit runs here, so the tolerance is set by hand before the row is asked for.
    fit.tolerance = fit.GetTolerance();
    const float p[3] = {1.7f, -0.9f, 2.3f};
    std::vector<float> row(5, 0.0f);
    ASSERT_EQ(fit.GetConstraintRow(p, row), 0);
    // The distances are floats, so the step must not be too small: a rounding error of 1e-7
    // becomes 5e-5 after division by 2h = 2e-3, but would become 0.05 with h = 1e-6.
    const double h = 1e-3;
    const CORVAQTrafo start = fit.frame;
    for (int j = 0; j < 4; ++j) {
        double step[4] = {0, 0, 0, 0};
        step[j] = h;
        CORVAQTrafo s;
        // The last shift runs along the axis and cannot change the distance, so it stays 0 and has
        // no column in the row.
        s.SetFromAnglesAndShift(step[0], step[1], step[2], step[3], 0.0);
        // Both steps are composed with `start`, not with the current frame; otherwise the steps of
        // earlier columns would add up.
        fit.frame.CopyFrom(s.Compose(start));
        const double plus = fit.GetDistance(p, nullptr);
        s.SetFromAnglesAndShift(-step[0], -step[1], -step[2], -step[3], 0.0);
        fit.frame.CopyFrom(s.Compose(start));
        const double minus = fit.GetDistance(p, nullptr);
        EXPECT_NEAR(row[j], (plus - minus) / (2 * h), 2e-3) << j;
    }
    // The distance is measured from the surface, as distance to the axis minus r, so its
    // derivative by r is exactly -1 and needs no tolerance.
    EXPECT_EQ(row[4], -1.0f);
    // The loop leaves the frame at its last backward step. Without this reset the point built from
    // `start` would lie slightly off the axis.
    fit.frame.CopyFrom(start);
    float onAxis[3];
    start.InverseTransformPoint(0.0f, 0.0f, 1.5f, onAxis[0], onAxis[1], onAxis[2]);
    EXPECT_EQ(fit.GetConstraintRow(onAxis, row), -1);
}

// Exact cylinders in several poses: every fit type ends on the cylinder,
// the Chebyshev zone below 1e-5, the axis and radius of the sample.
TEST(CCalcMinMaxCylinder, ExactCylindersInAnyPose)
{
    orvena::test::LogCapture log;
    // The poses include an axis along z, one almost horizontal, near the rim of the searched
    // hemisphere, and one pointing down, which the hemisphere can only supply as its opposite.
    const Pose poses[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{1.5, -2.0, 3.0}, {0.3, -0.5, 0.81}},
        {{-4.0, 1.0, 0.5}, {1.0, 0.2, 0.05}},
        {{2.0, 2.0, -1.0}, {0.2, 0.4, -0.9}},
    };
    for (const Pose& pose : poses) {
        CObjPtCloud cloud;
        SampleCylinder(cloud, pose, 5.0, 8.0, 80, 2 * M_PI);
        double d[3] = {pose.d[0], pose.d[1], pose.d[2]};
        orvena::test::Normalise(d);
        for (int type : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << "pose " << d[0] << " " << d[1] << " " << d[2] << ", type " << type);
            CCalcMinMaxCylinder fit;
            fit.m_pMonitor = log.Monitor();
            log.Clear();
            const int kinds[5] = {0, 0, 0, 0, 0};
            const Fit f = RunFit(fit, cloud, type, kinds);
            ASSERT_EQ(f.code, 0);
            EXPECT_TRUE(log.Contains("Ini: calculated 9289/9289 fit circles\n"));
            if (type == 0) {
                EXPECT_LT(f.output.range, 1e-5);
            }
            EXPECT_NEAR(f.radius, 5.0f, 2e-5f);
            // The sign of an axis is arbitrary, hence fabs. A cosine within 2e-7 of 1 still allows
            // a tilt of about 6e-4 rad, or 5e-3 over the height of 8, so the distances checked
            // next are the sharper test.
            EXPECT_NEAR(std::fabs(f.direction[0] * d[0] + f.direction[1] * d[1] + f.direction[2] * d[2]), 1.0, 2e-7);
            for (const CORVAPt& p : cloud.m_vPoints)
                ASSERT_NEAR(AxisDistance(p, f.position, f.direction), 5.0, 2e-5);
            // The sampled heights stop short of 8: with 80 points the largest fraction is 0.99495
            // at k = 70, which gives 7.96. The tolerance covers this gap.
            EXPECT_NEAR(f.length, 8.0f, 0.2f);
        }
    }
}

// A start direction skips the search and the fit still finds the axis; a
// fixed one is kept (not written back) and only the position and radius move.
TEST(CCalcMinMaxCylinder, GivenDirectionSkipsTheSearch)
{
    orvena::test::LogCapture log;
    const Pose pose = {{1.0, 2.0, 3.0}, {0.0, 0.6, 0.8}};
    CObjPtCloud cloud;
    SampleCylinder(cloud, pose, 3.0, 6.0, 60, 2 * M_PI);
    // The first vector is tilted by atan(0.02), about 1.1 degrees, and is not quite of unit
    // length.
    const float tilted[3] = {0.02f, 0.6f, 0.8f}, exact[3] = {0.0f, 0.6f, 0.8f};
    struct Case {
        const char* name;
        int kind;
        const float* direction;
    };
    const Case cases[] = {{"start direction off by a degree", 1, tilted}, {"fixed direction", 2, exact}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalcMinMaxCylinder fit;
        fit.m_pMonitor = log.Monitor();
        log.Clear();
        const int kinds[5] = {0, c.kind, 0, 0, 0};
        const Fit f = RunFit(fit, cloud, 0, kinds, c.direction);
        ASSERT_EQ(f.code, 0);
        EXPECT_FALSE(log.Contains("/9289 fit circles"));
        // This line is expected for the start direction as well as for the fixed one; it shows
        // that the search was skipped, not that the direction cannot move.
        EXPECT_TRUE(log.Contains("Fixed direction:"));
        EXPECT_LT(f.output.range, 1e-5);
        EXPECT_NEAR(f.radius, 3.0f, 2e-5f);
        if (c.kind == 2) {
            // The order is phiX, phiY, cX, cY, r: the two angles are fixed, while the two shifts
            // across the axis remain free.
            EXPECT_EQ(fit.paramKinds, (std::vector<int32_t>{2, 2, 0, 0, 3}));
            // Compared without a tolerance, because a fixed direction must come back as given and
            // not after a round trip through the frame.
            EXPECT_EQ(f.direction[0], exact[0]);
        }
        EXPECT_NEAR(std::fabs(f.direction[1] * 0.6f + f.direction[2] * 0.8f), 1.0f, 1e-6f);
    }
}

// A cloud of 100 points is searched whole; 101 points are sampled down to
// 100 by the random sample of the editing functions.
TEST(CCalcMinMaxCylinder, SearchTakesAtMostOneHundredPoints)
{
    orvena::test::LogCapture log;
    const Pose pose = {{0.5, -1.0, 2.0}, {0.4, 0.1, 0.9}};
    for (int count : {100, 101}) {
        SCOPED_TRACE(count);
        CObjPtCloud cloud;
        // The noise makes the choice of points matter. On an exact cylinder different samples
        // would give nearly the same circle, and a wrong sample could go unnoticed.
        SampleCylinder(cloud, pose, 4.0, 5.0, count, 2 * M_PI, 0.05, 11);
        cloud.ComputeBoundingBox();
        CObjPtCloud searched;
        if (count > 100) {
            CORVAEditFunc edit;
            // The equalities below need the sample drawn inside ComputeInitialValues to pick the
            // same 100 points, though this call comes before it and nothing is reseeded in
            // between.
            edit.SampleCloudRandomly(cloud, searched, 100);
            ASSERT_EQ(searched.m_vPoints.size(), 100u);
        } else {
            searched = cloud;
        }
        CCalcMinMaxCylinder probe;
        float d[3], a[3], r = 0.0f;
        ASSERT_EQ(probe.SearchInitialDirection(searched, CCalcMinMaxCylinder::SearchStep, d, a, r), 0);

        CCalcMinMaxCylinder fit;
        fit.m_pMonitor = log.Monitor();
        log.Clear();
        const int kinds[5] = {0, 0, 0, 0, 0};
        // Must precede ComputeInitialValues: it sets the kinds, and with a free direction the
        // initial values come from the search.
        ASSERT_EQ(fit.SetConstraints(kZero, kUp, kUp, 1.0f, 0.0f, kinds, 0), 0);
        ASSERT_EQ(fit.ComputeInitialValues(cloud), 0);
        // Entry 4 of the parameters is the radius, and the first three constraint values are the
        // direction. Exact equality is right because both sides come from the same search on the
        // same points.
        EXPECT_EQ(fit.params[4], r);
        EXPECT_EQ(fit.constraintValues[0], d[0]);
        EXPECT_EQ(fit.constraintValues[1], d[1]);
        EXPECT_EQ(fit.constraintValues[2], d[2]);
    }
}

// The search on 1 and on 16 threads gives the same winner, bit for bit, as
// one circle after the other across the candidates in order (the first of
// the smallest scores), and the candidates are the 9289 of the hemisphere.
TEST(CCalcMinMaxCylinder, SearchIsTheSameOnAnyThreadCount)
{
    const std::vector<double> directions = orvena::fitting::HemisphereDirections(CCalcMinMaxCylinder::SearchStep);
    // The candidates lie in one flat array of x, y, z triples, which is why the loop below
    // advances by 3.
    ASSERT_EQ(directions.size(), 3u * 9289u);
    EXPECT_EQ(directions[0], 0.0);
    EXPECT_EQ(directions[2], 1.0);
    const Pose poses[] = {{{0.5, -1.0, 2.0}, {0.4, 0.1, 0.9}}, {{-3.0, 2.0, 1.0}, {0.9, -0.3, 0.1}}};
    for (const Pose& pose : poses) {
        CObjPtCloud cloud;
        SampleCylinder(cloud, pose, 4.0, 5.0, 100, 2 * M_PI, 0.05, 11);
        cloud.ComputeBoundingBox();

        // One candidate after the other through the circle of the class.
        CCalcMinMaxCylinder serial;
        float expectedD[3] = {0, 0, 0}, expectedA[3] = {0, 0, 0}, expectedR = 0.0f;
        double best = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < directions.size(); i += 3) {
            // The circle gets the direction as floats, while the score below uses the doubles. The
            // precision matters, since the winner is compared bit for bit and a rounding
            // difference could swap two close candidates.
            const float d[3] = {static_cast<float>(directions[i]), static_cast<float>(directions[i + 1]),
                                static_cast<float>(directions[i + 2])};
            float a[3], r = 0.0f;
            ASSERT_EQ(serial.FitCircleAcrossDirection(cloud, d, a, r), 0);
            double score = 0.0;
            for (const CORVAPt& p : cloud.m_vPoints) {
                const double v[3] = {p.x - static_cast<double>(a[0]), p.y - static_cast<double>(a[1]),
                                     p.z - static_cast<double>(a[2])};
                const double* dd = &directions[i];
                const double c[3] = {v[1] * dd[2] - v[2] * dd[1], v[2] * dd[0] - v[0] * dd[2],
                                     v[0] * dd[1] - v[1] * dd[0]};
                // The score is the sum of the absolute deviations from the circle's radius, not
                // the largest one, so a single noisy point does not decide the winner.
                score += std::fabs(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) - r);
            }
            // The strict comparison keeps the earlier of two equal scores. A search split over
            // threads has to settle ties by candidate order too, not by which thread finishes
            // first.
            if (score < best) {
                best = score;
                std::copy(d, d + 3, expectedD);
                std::copy(a, a + 3, expectedA);
                expectedR = r;
            }
        }
        for (int threads : {1, 16}) {
            SCOPED_TRACE(threads);
            ThreadOverride over(threads);
            orvena::test::LogCapture log;
            CCalcMinMaxCylinder fit;
            fit.m_pMonitor = log.Monitor();
            float d[3], a[3], r = 0.0f;
            ASSERT_EQ(fit.SearchInitialDirection(cloud, CCalcMinMaxCylinder::SearchStep, d, a, r), 0);
            EXPECT_TRUE(log.Contains("Ini: calculated 9289/9289 fit circles\n"));
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(SameBits(d[k], expectedD[k])) << k << ": " << d[k] << " " << expectedD[k];
                EXPECT_TRUE(SameBits(a[k], expectedA[k])) << k << ": " << a[k] << " " << expectedA[k];
            }
            EXPECT_TRUE(SameBits(r, expectedR)) << r << " " << expectedR;
        }
        double axis[3] = {pose.d[0], pose.d[1], pose.d[2]};
        orvena::test::Normalise(axis);
        // Agreement alone would not show that the winner is sensible. The candidates form a grid
        // and the points are noisy, so the axis is only required to be within 0.03 rad, about 1.7
        // degrees.
        EXPECT_GT(std::fabs(expectedD[0] * axis[0] + expectedD[1] * axis[1] + expectedD[2] * axis[2]), std::cos(0.03));
    }
}

// Without a single circle the search fails on any thread count: two points
// (no circle, one thread) and five equal points (every circle singular).
TEST(CCalcMinMaxCylinder, SearchWithoutCirclesFails)
{
    CObjPtCloud two, same;
    orvena::test::FillCloud(two, {{0, 0, 0}, {1, 2, 3}});
    orvena::test::FillCloud(same, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    for (CObjPtCloud* cloud : {&two, &same}) {
        cloud->ComputeBoundingBox();
        for (int threads : {1, 16}) {
            SCOPED_TRACE(::testing::Message() << cloud->m_vPoints.size() << " points, " << threads << " threads");
            ThreadOverride over(threads);
            orvena::test::LogCapture log;
            CCalcMinMaxCylinder fit;
            fit.m_pMonitor = log.Monitor();
            // The sevens are markers: a failed search must leave the caller's values as they were.
            float d[3] = {7, 7, 7}, a[3] = {7, 7, 7}, r = 7.0f;
            EXPECT_EQ(fit.SearchInitialDirection(*cloud, CCalcMinMaxCylinder::SearchStep, d, a, r), -1);
            EXPECT_TRUE(log.Contains("Ini: calculated 0/9289 fit circles\n"));
            EXPECT_EQ(d[0], 7.0f);
            EXPECT_EQ(r, 7.0f);
        }
    }
}

// The whole fit of a noisy cloud that is sampled for the search and the
// linear programs ends on the same cylinder on 1 and on 16 threads.
TEST(CCalcMinMaxCylinder, FitIsTheSameOnAnyThreadCount)
{
    const Pose pose = {{1.0, -2.0, 0.5}, {0.3, 0.2, 0.9}};
    CObjPtCloud cloud;
    SampleCylinder(cloud, pose, 5.0, 12.0, 1000, 2 * M_PI, 0.02, 23);
    const int kinds[5] = {0, 0, 0, 0, 0};
    Fit fits[2];
    for (int run = 0; run < 2; ++run) {
        // The override has to live until the fit has ended, so it is declared in the loop body
        // ahead of the fit.
        ThreadOverride over(run == 0 ? 1 : 16);
        CCalcMinMaxCylinder fit;
        fits[run] = RunFit(fit, cloud, 0, kinds);
        ASSERT_EQ(fits[run].code, 0);
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(SameBits(fits[0].position[k], fits[1].position[k])) << k;
        EXPECT_TRUE(SameBits(fits[0].direction[k], fits[1].direction[k])) << k;
    }
    EXPECT_TRUE(SameBits(fits[0].radius, fits[1].radius));
    EXPECT_TRUE(SameBits(fits[0].length, fits[1].length));
    EXPECT_EQ(fits[0].output.range, fits[1].output.range);
    EXPECT_EQ(fits[0].output.distances, fits[1].output.distances);
    // The noise keeps the points within 0.02 of the true cylinder, which is itself a zone of width
    // 0.04. The narrowest zone cannot be wider, apart from rounding and the solver's tolerance.
    EXPECT_LT(fits[0].output.range, 0.045);
}

// Types 1 and 2 end with the largest and smallest distance from the final
// axis; a strip of 90 degrees is refused for them but fitted by Chebyshev.
TEST(CCalcMinMaxCylinder, OneSidedFitsAndNarrowStrips)
{
    orvena::test::LogCapture log;
    const Pose pose = {{-1.0, 0.5, 2.0}, {0.5, 0.5, 0.7}};
    CObjPtCloud noisy, strip;
    SampleCylinder(noisy, pose, 6.0, 10.0, 300, 2 * M_PI, 0.02, 5);
    // A quarter of the circumference does not pin down a one-sided fit. The smallest circle round
    // a 90 degree arc of radius 6 has radius 6 sin 45 = 4.24, and an empty circle on its open side
    // can grow without limit.
    SampleCylinder(strip, pose, 6.0, 10.0, 60, 0.5 * M_PI);
    const int kinds[5] = {0, 0, 0, 0, 0};
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        CCalcMinMaxCylinder fit;
        fit.m_pMonitor = log.Monitor();
        const Fit f = RunFit(fit, noisy, type, kinds);
        ASSERT_EQ(f.code, 0);
        double lo = 1e30, hi = 0.0;
        for (const CORVAPt& p : noisy.m_vPoints) {
            const double a = AxisDistance(p, f.position, f.direction);
            lo = std::min(lo, a);
            hi = std::max(hi, a);
        }
        // The extremes are measured from the axis the fit returned, not from the pose, because
        // with noise the two axes differ a little.
        EXPECT_NEAR(f.radius, type == 1 ? hi : lo, 1e-4);
        EXPECT_NEAR(f.radius, 6.0, 0.03);
        CCalcMinMaxCylinder narrow;
        narrow.m_pMonitor = log.Monitor();
        EXPECT_EQ(RunFit(narrow, strip, type, kinds).code, evDegeneratePtPos);
    }
    CCalcMinMaxCylinder chebyshev;
    chebyshev.m_pMonitor = log.Monitor();
    const Fit f = RunFit(chebyshev, strip, 0, kinds);
    ASSERT_EQ(f.code, 0);
    EXPECT_LT(f.output.range, 1e-5);
    EXPECT_NEAR(f.radius, 6.0f, 1e-4f);
}

// The result object, the axis ends from the points and the local cloud of
// the debug display.
TEST(CCalcMinMaxCylinder, ResultObjectAxisEndsAndLocalCloud)
{
    orvena::test::LogCapture log;
    CORVADoc doc;
    // CreateResultObjects and ShowLocalCloud take no document, so the override makes `doc` the one
    // they add to. It is declared after `doc` and therefore ends before it.
    CORVAAfxObject::ScopedOverride over(&doc, nullptr, nullptr);
    auto* cloud = new CObjPtCloud;
    const Pose pose = {{1.0, 1.0, 1.0}, {0.0, 0.0, 1.0}};
    SampleCylinder(*cloud, pose, 2.0, 4.0, 40, 2 * M_PI);
    doc.AddObject(nullptr, cloud, 1);
    const char* names[3] = {"Chebyshev cylinder", "Circumscribing cylinder", "Inscribing cylinder"};
    for (int type = 0; type < 3; ++type) {
        CCalcMinMaxCylinder fit;
        fit.m_pMonitor = log.Monitor();
        const int kinds[5] = {0, 0, 0, 0, 0};
        const Fit f = RunFit(fit, *cloud, type, kinds);
        ASSERT_EQ(f.code, 0);
        // Works from what the fit object holds after the run, so it must follow a successful fit
        // on the same object.
        fit.CreateResultObjects(*cloud, type);
        // New objects are appended, so the last one belongs to this pass even though the results
        // of earlier types remain in the document.
        auto* cylinder = dynamic_cast<CObjCylinder*>(doc.GetObjects().GetLast());
        ASSERT_NE(cylinder, nullptr);
        EXPECT_EQ(cylinder->GetStatus(), names[type]);
        EXPECT_NEAR(cylinder->GetRadius(), 2.0f, 2e-5f);
        // The axis ends from the points are the ends of the reported axis.
        float top[3];
        // GetAxisEnds writes the lower end into constraintValues 3 to 5, so the values of the fit
        // are copied before the call.
        const std::vector<double> before = fit.constraintValues;
        fit.GetAxisEnds(*cloud, top);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(fit.constraintValues[3 + k], before[3 + k], 1e-4) << k;
            EXPECT_NEAR(top[k], fit.m_fTop[k], 1e-4) << k;
        }
        // The reported position is one end of the axis and not its middle, so its distance from
        // the top is the full length.
        EXPECT_NEAR(std::hypot(top[0] - f.position[0], top[1] - f.position[1], top[2] - f.position[2]), f.length, 1e-4);
    }
    CCalcMinMaxCylinder fit;
    const int kinds[5] = {0, 0, 0, 0, 0};
    ASSERT_EQ(RunFit(fit, *cloud, 0, kinds).code, 0);
    // Counted just before the call, since the loop above has already added three cylinders to the
    // document.
    const int count = doc.GetObjects().GetCount();
    fit.ShowLocalCloud(*cloud);
    ASSERT_EQ(doc.GetObjects().GetCount(), count + 1);
    auto* local = dynamic_cast<CObjPtCloud*>(doc.GetObjects().GetLast());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->GetName(), "2D cloud");
    ASSERT_EQ(local->m_vPoints.size(), cloud->m_vPoints.size());
    // In local coordinates the fitted axis is the z axis, so x and y alone give the radius of 2,
    // whatever the height.
    for (const CORVAPt& p : local->m_vPoints)
        EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 2e-5);
}

}   // namespace
