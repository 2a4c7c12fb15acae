// The min-max fit base: objective, step, angular coverage, degeneracy tests,
// the perpendicular, the report record, sampling, result names and the
// diagnostic logs, on the planar ring model of MinMaxSamples.h.

#include "fitting/CORVAMinMaxFitBase.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "MinMaxSamples.h"
#include "objects/CObjPtCloud.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::FillCloud;
using orvena::test::RingModel;
using orvena::test::RingXY;

// Written as the exact double value of the nearest float, about 1.7e-7 above the true 2 pi.
// EXPECT_DOUBLE_EQ below would notice that difference, so M_PI * 2 cannot replace it.
constexpr double kTwoPiF = 6.2831854820251465;   // 2 pi as a float

TEST(CORVAMinMaxFitBase, ObjectiveByFitType)
{
    // Distances from (0, 0) with r = 1: 1, 2, -0.5 (points at 2, 3 and 0.5).
    CObjPtCloud cloud;
    FillCloud(cloud, {{2, 0, 0}, {0, 3, 0}, {-0.5, 0, 0}});
    RingModel model(0, 0, 1);
    EXPECT_FLOAT_EQ(model.ComputeObjective(cloud, 0), 2.0f);
    // Circumscribing: the largest distance from the centre whatever r is.
    EXPECT_FLOAT_EQ(model.ComputeObjective(cloud, 1), 3.0f);
    // A radius far from the data shows that the circumscribing objective does not depend on it. It
    // stays at 7.5 for the remaining checks of this test.
    model.params[2] = 7.5;
    EXPECT_FLOAT_EQ(model.ComputeObjective(cloud, 1), 3.0f);
    // With r = 7.5 the signed distances are -5.5, -4.5 and -7, so the 0.5 expected for type 2 is
    // the smallest distance from the centre, again whatever r is.
    EXPECT_FLOAT_EQ(model.ComputeObjective(cloud, 2), 0.5f);
    EXPECT_FLOAT_EQ(model.ComputeObjective(cloud, 3), 0.0f);
    CObjPtCloud empty;
    EXPECT_FLOAT_EQ(model.ComputeObjective(empty, 0), 0.0f);
}

TEST(CORVAMinMaxFitBase, StepMovesEveryParameterColumnAndMeasuresTheObjective)
{
    CObjPtCloud cloud;
    FillCloud(cloud, {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}});
    {
        // Chebyshev: x[0] is the zone change, x[1..3] the parameter steps.
        RingModel model(0.5, 0, 1);
        double z = -1.0;
        // The step takes (0.5, 0, 1) to (0, 0, 2), the circle through all three points, so the
        // objective is 0. Adding x[0] to the old z would give -1.25 instead; the check on z
        // therefore proves that it is measured after the move.
        ASSERT_EQ(model.ApplyStep(cloud, z, {-0.25, -0.5, 0.0, 1.0}, 0), 0);
        EXPECT_EQ(model.params, (std::vector<double>{0.0, 0.0, 2.0}));
        EXPECT_DOUBLE_EQ(z, 0.0);
    }
    {
        // Circumscribing: x[0] moves the radius, which then becomes the
        // measured objective.
        RingModel model(0.5, 0, 1);
        double z = -1.0;
        // The step alone would make the radius 1 + 3 = 4. The largest distance from the moved
        // centre (0, 0) is 2, and both the radius and z must end at that value.
        ASSERT_EQ(model.ApplyStep(cloud, z, {3.0, -0.5, 0.0}, 1), 0);
        EXPECT_DOUBLE_EQ(model.params[0], 0.0);
        EXPECT_DOUBLE_EQ(model.params[2], 2.0);
        EXPECT_DOUBLE_EQ(z, 2.0);
    }
}

TEST(CORVAMinMaxFitBase, SectorAngleTable)
{
    // The expected coverage is the full circle less the largest gap between neighbouring angles. A
    // single point leaves a gap of the whole circle and so covers 0.
    struct Case {
        const char* name;
        int count;
        // The points lie span / count apart and end one step short of start + span. Nine points
        // over 0.9 from -0.4 are 0.1 apart and end at 0.4, which gives the coverage 0.8; the 100
        // degree arc is stretched by 11 / 10 for the same reason.
        double start, span;
        double expected;
    };
    const double pi = M_PI;
    const Case cases[] = {
        {"12 even points", 12, 0.1, 2 * pi, 2 * pi * 11 / 12},
        {"5 even points from the x axis", 5, 0.0, 2 * pi, 2 * pi * 4 / 5},
        {"arc of 100 degrees", 11, 0.3, 100.0 * pi / 180.0 * 11 / 10, 100.0 * pi / 180.0},
        {"arc across the x axis", 9, -0.4, 0.9, 0.8},
        {"one point", 1, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        RingXY(cloud, 3.0, -1.0, 2.0, c.count, c.start, c.span);
        RingModel model(3.0, -1.0, 2.0);
        // Starts at a value no case expects, so a call that leaves the angle unwritten fails.
        double angle = -1.0;
        model.ComputeSectorAngle2D(cloud, 3.0f, -1.0f, angle);
        EXPECT_NEAR(angle, c.expected, 2e-6);
    }
    // No usable point (all at the centre): 2 pi + 1.
    CObjPtCloud centre;
    // The two points differ in z alone, so both fall on the centre in the plane and have no
    // direction from it.
    FillCloud(centre, {{3, -1, 0}, {3, -1, 5}});
    RingModel model;
    double angle = 0.0;
    model.ComputeSectorAngle2D(centre, 3.0f, -1.0f, angle);
    // The result lies above any real coverage, so a caller can tell it from a measured angle.
    EXPECT_DOUBLE_EQ(angle, kTwoPiF + 1.0);
}

// The largest circular gap as the sorted neighbours give it.
float SortedGap(std::vector<float> angles)
{
    std::sort(angles.begin(), angles.end());
    // This start value is also the answer for an empty list, since the loop then does not run.
    float gap = -1.0f;
    for (size_t i = 0; i < angles.size(); ++i) {
        // The last angle is followed by the first one a turn later. For a single angle this is the
        // gap to itself, the whole circle; for two equal ones the gaps are 0 and the whole circle.
        const float next = i + 1 < angles.size() ? angles[i + 1] : angles.front() + CORVAMinMaxFitBase::TwoPi;
        // The subtraction is done in float on purpose: the tests compare for exact equality, and a
        // double difference could round to another value.
        gap = std::max(gap, next - angles[i]);
    }
    return gap;
}

// Checks the function against the plain sort above, with exact equality and on one and on sixteen
// threads, so neither the method nor the split of the work may change a single bit of the result.
TEST(CORVAMinMaxFitBase, LargestCircularGapIsTheSortedNeighboursGap)
{
    const float twoPi = CORVAMinMaxFitBase::TwoPi;
    // A fixed seed keeps the angles the same from run to run. The cases draw from this one
    // generator in turn, so a case inserted between them changes the data of those after it.
    std::mt19937 random(7);
    auto uniform = [&](int n, float lo, float hi) {
        std::uniform_real_distribution<float> d(lo, hi);
        std::vector<float> v(static_cast<size_t>(n));
        for (float& a : v)
            a = d(random);
        return v;
    };
    struct Case {
        const char* name;
        std::vector<float> angles;
    };
    std::vector<Case> cases = {
        {"none", {}},
        {"one", {1.0f}},
        {"two equal", {2.0f, 2.0f}},
        {"nine equal", std::vector<float>(9, 0.5f)},
        {"seven", uniform(7, 0.0f, twoPi)},
        {"eight", uniform(8, 0.0f, twoPi)},
        {"uniform, 100", uniform(100, 0.0f, twoPi)},
        {"uniform, 100,000", uniform(100000, 0.0f, twoPi)},
        {"a cap of a few degrees", uniform(5000, 1.0f, 1.05f)},
        {"both ends of the circle", {0.0f, twoPi, 0.0f, twoPi, 3.0f, 3.0f, 3.0f, 0.0f, 1e-7f, twoPi - 1e-6f}},
    };
    // Two clusters: the gap between them beside tiny gaps within.
    std::vector<float> clusters = uniform(4000, 0.2f, 0.2001f);
    for (float a : uniform(4000, 4.0f, 4.0001f))
        clusters.push_back(a);
    cases.push_back({"two tight clusters", clusters});
    // Equal gaps everywhere but one a hair wider, and many duplicates.
    std::vector<float> even;
    for (int k = 0; k < 1000; ++k)
        even.push_back(static_cast<float>(k) * 0.006f + (k > 500 ? 1e-6f : 0.0f));
    cases.push_back({"even steps, one wider", even});
    std::vector<float> repeated = uniform(50, 0.0f, twoPi);
    for (int k = 0; k < 6; ++k)
        repeated.insert(repeated.end(), repeated.begin(), repeated.begin() + 50);
    cases.push_back({"every angle seven times", repeated});
    // The OpenMP thread count outlives the test, so it is saved here and put back at the end;
    // otherwise later tests in the same process would run with 16.
    const int before = omp_get_max_threads();
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        const float expected = SortedGap(k.angles);
        for (int threads : {1, 16}) {
            SCOPED_TRACE(threads);
            omp_set_num_threads(threads);
            // A fresh copy for each thread count, so that both runs start from the same order even
            // if the call rearranges its argument.
            std::vector<float> angles = k.angles;
            EXPECT_EQ(CORVAMinMaxFitBase::LargestCircularGap(angles), expected);
        }
    }
    omp_set_num_threads(before);
}

// The function works from cosines and a side flag instead of angles. It must give the very float
// that results from computing the angles with acos first and taking their largest gap.
TEST(CORVAMinMaxFitBase, LargestPolarGapIsTheGapOfTheFloatAngles)
{
    // The cosine alone fixes an angle from 0 to pi; the flag tells whether it is taken as it is or
    // mirrored to 2 pi minus it.
    struct Key {
        float cosine;
        bool upper;
    };
    std::mt19937 random(11);
    auto at = [](double theta) {
        // The comparison is strict, so theta = 0 has sine 0 and counts as lower: its angle becomes
        // 2 pi - acos(1) = 2 pi, not 0.
        return Key{std::clamp(static_cast<float>(std::cos(theta)), -1.0f, 1.0f), std::sin(theta) > 0.0};
    };
    auto arc = [&](int n, double lo, double hi) {
        // The limits may be negative or cross pi, because only the cosine and the sign of the sine
        // are kept. An angle of -0.3 becomes 2 pi - 0.3.
        std::uniform_real_distribution<double> d(lo, hi);
        std::vector<Key> keys;
        for (int i = 0; i < n; ++i)
            keys.push_back(at(d(random)));
        return keys;
    };
    auto join = [](std::vector<Key> a, const std::vector<Key>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        std::vector<Key> keys;
    };
    std::vector<Case> cases = {
        {"none", {}},
        {"seven", arc(7, 0.0, 6.28)},
        {"eight", arc(8, 0.0, 6.28)},
        {"whole circle, 100,000", arc(100000, 0.0, 6.2831)},
        {"half circle, 100,000", arc(100000, 0.0, 3.1416)},
        {"across the zero angle", arc(20000, -0.3, 0.3)},
        {"a cap at the half turn", arc(20000, 3.0, 3.3)},
        {"all equal", std::vector<Key>(50, Key{0.25f, true})},
        {"one side only, both ends", std::vector<Key>{{1.0f, false},
                                                      {-1.0f, false},
                                                      {1.0f, true},
                                                      {0.0f, false},
                                                      {0.5f, true},
                                                      {-0.5f, false},
                                                      {1.0f, false},
                                                      {-1.0f, true}}},
        {"a number missing", join(arc(100, 0.0, 6.0), {{std::nanf(""), true}})},
    };
    // Cosines next to each other where the arc cosine is steepest.
    std::vector<Key> steep;
    // A step of 6e-8 is about the spacing of floats just below 1. There the first two cosines
    // below 1 have angles of about 3.5e-4 and 4.9e-4, so one step in the cosine moves the angle by
    // more than 1e-4.
    for (int k = 0; k < 3000; ++k) {
        steep.push_back({std::nextafter(1.0f, 0.0f) - static_cast<float>(k) * 6e-8f, k % 2 == 0});
        steep.push_back({-1.0f + static_cast<float>(k) * 6e-8f, k % 3 == 0});
    }
    cases.push_back({"cosines near one and minus one", steep});
    // Two gaps of nearly one width, the wider one second.
    std::vector<Key> hair = join(join(arc(5000, 0.0, 1.0), arc(5000, 1.5, 3.0)), arc(5000, 3.5000004, 6.0));
    // The random arcs stop somewhere short of their limits, so the ends are added by hand. They
    // fix the two gaps at 0.5 and 0.5000004, a difference of about two float steps at this size.
    for (double theta : {1.0, 1.5, 3.0, 3.5000004})
        hair.push_back(at(theta));
    cases.push_back({"two gaps a hair apart", hair});
    // Even steps round the whole circle: every gap one of the widest.
    std::vector<Key> even;
    for (int k = 0; k < 2000; ++k)
        even.push_back(at(k * (2.0 * M_PI / 2000.0)));
    cases.push_back({"even steps", even});
    // Even steps but for one gap three steps wide: wider than the fine
    // buckets, not than the coarse ones.
    std::vector<Key> step;
    // Leaving out 1000 and 1001 joins 999 to 1002. The gap there is 3 * 2 pi / 3000 = 0.00628
    // against 0.00209 elsewhere.
    for (int k = 0; k < 3000; ++k)
        if (k != 1000 && k != 1001)
            step.push_back(at(k * (2.0 * M_PI / 3000.0)));
    cases.push_back({"even steps, one gap of three", step});
    std::vector<Key> repeated = arc(40, 0.0, 6.0);
    for (int k = 0; k < 5; ++k)
        repeated.insert(repeated.end(), repeated.begin(), repeated.begin() + 40);
    cases.push_back({"every key six times", repeated});
    const int before = omp_get_max_threads();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<float> angles, cosines;
        std::vector<uint8_t> upper;
        for (const Key& key : k.keys) {
            const float a = std::acos(key.cosine);
            angles.push_back(key.upper ? a : CORVAMinMaxFitBase::TwoPi - a);
            cosines.push_back(key.cosine);
            upper.push_back(key.upper ? 1 : 0);
        }
        // The reference is the function checked against the sort in the test before; a fault there
        // would show in that test first.
        const float expected = CORVAMinMaxFitBase::LargestCircularGap(angles);
        for (int threads : {1, 16}) {
            SCOPED_TRACE(threads);
            omp_set_num_threads(threads);
            const float gap = CORVAMinMaxFitBase::LargestPolarGap(cosines, upper);
            // Comparing the bytes lets a NaN result match the same NaN, which == would refuse, and
            // tells 0 from -0. The case with a NaN cosine is the reason.
            EXPECT_EQ(std::memcmp(&gap, &expected, sizeof gap), 0) << gap << " against " << expected;
        }
    }
    omp_set_num_threads(before);
}

TEST(CORVAMinMaxFitBase, SectorAngleUsesTheFrameAndLogsDegreesInUtf8)
{
    orvena::test::LogCapture log;
    // A half ring about the origin, moved by (10, 0, 0); the frame moves it
    // back, so the coverage about (0, 0) is that of the half ring.
    CObjPtCloud cloud;
    // Seven points over 7 pi / 6 are pi / 6 apart and run from 0 to exactly pi.
    RingXY(cloud, 10.0, 0.0, 1.0, 7, 0.0, M_PI * 7 / 6);
    RingModel model;
    model.m_pMonitor = log.Monitor();
    // Without the frame the points would be seen from 10 units away and cover only a narrow angle
    // about (0, 0).
    model.frame.m_dTx = -10.0;
    double angle = -1.0;
    model.ComputeSectorAngle2D(cloud, 0.0f, 0.0f, angle);
    EXPECT_NEAR(angle, M_PI, 2e-6);
    // Only the first digit is compared, because rounding may print the half circle as 180 or as
    // slightly less. The radians below are cut to 3.141 for the same reason.
    EXPECT_TRUE(log.Contains("sector angle = 1")) << log.Text();
    EXPECT_TRUE(log.Contains("\xC2\xB0 (rad: = 3.141")) << log.Text();
}

TEST(CORVAMinMaxFitBase, CoverageLimitIsInclusive)
{
    RingModel model;
    EXPECT_EQ(model.CheckCoverage(3.4906586011250815), 0);
    // The next smaller double must already fail, which pins the limit to this exact value and
    // rules out a tolerance or a comparison rounded to float.
    EXPECT_EQ(model.CheckCoverage(std::nextafter(3.4906586011250815, 0.0)), evDegeneratePtPos);
    EXPECT_EQ(model.CheckCoverage(kTwoPiF), 0);
}

TEST(CORVAMinMaxFitBase, StandAloneCoverageOfAModelWithoutSectorAngleFails)
{
    // The base measures no angle; the test must then see the untouched start
    // value -1 and refuse, not read an arbitrary angle.
    CObjPtCloud cloud;
    // This ring covers 2 pi * 35 / 36 = 6.11, well above the limit, so the refusal can only come
    // from the angle not being measured.
    RingXY(cloud, 0, 0, 1, 36, 0, 2 * M_PI);
    RingModel model;
    EXPECT_EQ(model.CheckCloudCoverage(cloud), evDegeneratePtPos);
}

TEST(CORVAMinMaxFitBase, Perpendicular)
{
    RingModel model;
    struct Case {
        float d[3];
        float expected[3];
    };
    const float h = static_cast<float>(M_SQRT1_2);
    // The expected vectors follow one rule: the component of largest size and the next one in the
    // cycle x, y, z are exchanged, the first changes sign, the third is 0, and the result gets
    // unit length. For (0.5, 1, -3) these are z and x, which gives (3, 0, 0.5) over sqrt(9.25).
    const Case cases[] = {
        {{1, 1, 0}, {h, -h, 0}},   // x wins the tie
        {{0, 2, 2}, {0, h, -h}},   // y wins the tie with z
        {{0.5f, 1, -3}, {3 / std::sqrt(9.25f), 0, 0.5f / std::sqrt(9.25f)}},
    };
    for (const Case& c : cases) {
        float out[3] = {9, 9, 9};
        ASSERT_EQ(model.GetPerpendicular(c.d, out), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.expected[k], 1e-6f) << k;
        EXPECT_NEAR(out[0] * c.d[0] + out[1] * c.d[1] + out[2] * c.d[2], 0.0f, 1e-6f);
    }
    const float zero[3] = {0, 0, 0};
    // Three different values show that a zero direction leaves every component of the output as it
    // was, not merely that it fails.
    float out[3] = {9, 8, 7};
    EXPECT_EQ(model.GetPerpendicular(zero, out), -1);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(out[1], 8.0f);
    EXPECT_EQ(out[2], 7.0f);
}

TEST(CORVAMinMaxFitBase, DegeneracyTests)
{
    orvena::test::LogCapture log;
    RingModel model;
    model.m_pMonitor = log.Monitor();
    // The line fit has a monitor of its own, and one of the messages checked below may come from
    // the fit.
    model.lineFit.m_pMonitor = log.Monitor();

    CObjPtCloud one, empty, two, same;
    FillCloud(one, {{1, 2, 3}});
    FillCloud(two, {{1, 2, 3}, {1, 2, 3.5}});
    FillCloud(same, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    // One point counts as identical to itself, but an empty cloud does not count as identical.
    EXPECT_TRUE(model.AllPointsIdentical(one));
    EXPECT_TRUE(model.AllPointsIdentical(same));
    EXPECT_FALSE(model.AllPointsIdentical(empty));
    EXPECT_FALSE(model.AllPointsIdentical(two));
    EXPECT_TRUE(log.Contains("All points identical!\n"));

    // 41 points along a 10 mm line with a zigzag sideways scatter of the
    // given fraction of its length (peak to the line).
    auto scatter = [](CObjPtCloud& cloud, double fraction) {
        for (int k = 0; k <= 40; ++k) {
            // The sideways direction (0.6, 0.8) has length 1, so s is the true offset: 0.05 for
            // the fraction 0.005 and 0.2 for 0.02. The first must pass as collinear and the second
            // must not, so the limit lies between them.
            const double s = (k % 2 ? 1.0 : -1.0) * fraction * 10.0;
            orvena::test::AddPoint(cloud, 1.0 + 0.25 * k, 2.0 + 0.6 * s, 3.0 + 0.8 * s);
        }
    };
    CObjPtCloud thin, wide;
    scatter(thin, 0.005);
    scatter(wide, 0.02);
    // Cleared so that the next message must come from the collinear test and not from the calls
    // above.
    log.Clear();
    EXPECT_TRUE(model.AllPointsCollinear(thin));
    EXPECT_TRUE(log.Contains("All points collinear\n"));
    EXPECT_FALSE(model.AllPointsCollinear(wide));
    // Coincident points give no line direction, yet the test must answer true. Either message is
    // accepted, as the fit may fail or return a line of length 0.
    EXPECT_TRUE(model.AllPointsCollinear(same));
    EXPECT_TRUE(log.Contains("Check collinear: Fit line length = 0!\n") ||
                log.Contains("Check collinear: Fit line failed!\n"));

    // A flat ring is coplanar; the same ring with a point 1 mm off is not.
    CObjPtCloud flat;
    RingXY(flat, 0, 0, 5, 20, 0, 2 * M_PI);
    EXPECT_TRUE(model.AllPointsCoplanar(flat));
    flat.m_vPoints[3].z = 1.0f;
    EXPECT_FALSE(model.AllPointsCoplanar(flat));
}

// The one-fit form of the two degeneracy tests answers and logs as the two
// one after the other, wherever the deciding point lies.
TEST(CORVAMinMaxFitBase, CollinearOrCoplanarAnswersAndLogsAsTheTwoTests)
{
    auto zigzag = [](CObjPtCloud& cloud, double fraction, bool lifted) {
        for (int k = 0; k <= 40; ++k) {
            const double s = (k % 2 ? 1.0 : -1.0) * fraction * 10.0;
            // The zigzag lies in the plane of the x axis and (0, 0.6, 0.8). Raising point 7 by 1
            // in z takes it 0.6 out of that plane, enough to stop the cloud being coplanar.
            orvena::test::AddPoint(cloud, 1.0 + 0.25 * k, 2.0 + 0.6 * s, 3.0 + 0.8 * s + (lifted && k == 7 ? 1.0 : 0));
        }
    };
    CObjPtCloud same, thin, flatZigzag, liftedZigzag, flat, offFirst, offLast, withNaN;
    FillCloud(same, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    zigzag(thin, 0.005, false);
    zigzag(flatZigzag, 0.02, false);
    zigzag(liftedZigzag, 0.02, true);
    RingXY(flat, 0, 0, 5, 20, 0, 2 * M_PI);
    RingXY(offFirst, 0, 0, 5, 20, 0, 2 * M_PI);
    offFirst.m_vPoints.front().z = 1.0f;
    RingXY(offLast, 0, 0, 5, 20, 0, 2 * M_PI);
    offLast.m_vPoints.back().z = 1.0f;
    RingXY(withNaN, 0, 0, 5, 20, 0, 2 * M_PI);
    withNaN.m_vPoints[5].z = std::nanf("");
    const struct {
        const char* name;
        CObjPtCloud* cloud;
    } cases[] = {{"identical", &same},
                 {"collinear", &thin},
                 {"zigzag in a plane", &flatZigzag},
                 {"zigzag lifted", &liftedZigzag},
                 {"flat ring", &flat},
                 {"ring, first point off", &offFirst},
                 {"ring, last point off", &offLast},
                 {"ring with a NaN", &withNaN}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        orvena::test::LogCapture twoLog, oneLog;
        RingModel two, one;
        // The model and both its fits write to one log, so the comparison below covers the order
        // of their messages too.
        two.m_pMonitor = two.lineFit.m_pMonitor = two.planeFit.m_pMonitor = twoLog.Monitor();
        one.m_pMonitor = one.lineFit.m_pMonitor = one.planeFit.m_pMonitor = oneLog.Monitor();
        // Each model gets its own copy, so nothing one of them does to its cloud can reach the
        // other.
        CObjPtCloud a = *k.cloud, b = *k.cloud;
        // The || skips the plane test once the points are collinear. The combined test must then
        // log nothing from a plane test either.
        const bool expected = two.AllPointsCollinear(a) || two.AllPointsCoplanar(a);
        EXPECT_EQ(one.AllPointsCollinearOrCoplanar(b), expected);
        EXPECT_EQ(oneLog.Text(), twoLog.Text());
    }
}

TEST(CORVAMinMaxFitBase, MaxDistancesAndReportRecord)
{
    orvena::test::LogCapture log;
    // Distances from the circle (0, 0, 2): -0.5, 1, 0.25, -0.5, 1.
    CObjPtCloud cloud;
    FillCloud(cloud, {{1.5, 0, 0}, {0, 3, 0}, {-2.25, 0, 0}, {0, -1.5, 0}, {3, 0, 0}});
    RingModel model(0, 0, 2);
    model.m_pMonitor = log.Monitor();
    // The inner value comes back as a positive depth, 0.5 for the signed distance -0.5.
    float inner = 0, outer = 0;
    model.GetMaxDistances(cloud, inner, outer);
    EXPECT_FLOAT_EQ(inner, 0.5f);
    EXPECT_FLOAT_EQ(outer, 1.0f);

    CORVAMinMaxOutput out;
    out.sectorAngle = 5.0;   // a reused record: the base measures no angle
    model.paramKinds = {2, 0, 3};
    model.ComputeOutput(cloud, out);
    EXPECT_EQ(out.sectorAngle, -1.0);
    EXPECT_EQ(out.sectorAngle2, -1.0);
    EXPECT_EQ(out.innerIndex, 0);   // the first of equal minima
    EXPECT_EQ(out.outerIndex, 1);
    EXPECT_DOUBLE_EQ(out.innerDeviation, 0.5);
    EXPECT_DOUBLE_EQ(out.outerDeviation, 1.0);
    EXPECT_DOUBLE_EQ(out.range, 1.5);
    EXPECT_DOUBLE_EQ(out.sumOfSquares, 0.25 + 1 + 0.0625 + 0.25 + 1);
    // 5 points, 3 parameters, one fixed: 3 degrees of freedom.
    EXPECT_DOUBLE_EQ(out.stdDeviation, std::sqrt(2.5625 / 3));
    ASSERT_EQ(out.distances.size(), 5u);
    EXPECT_DOUBLE_EQ(out.distances[2], 0.25);
    // The directions hold x, y, z for each point in turn, so 6 is the x of point 2. That point
    // lies outside on the negative x axis and its deviation points outwards, at -x.
    EXPECT_DOUBLE_EQ(out.directions[6], -1.0);
    EXPECT_DOUBLE_EQ(out.directions[9 + 1], 1.0);   // (0, -1.5) lies inside: its deviation points at +y
    EXPECT_TRUE(log.Contains("extremal inner point = 0, deviation = 0.50000000\n"));
    EXPECT_TRUE(log.Contains("range = 1.500000\n"));

    // Every point outside: no inner point; a scale divides the deviations.
    CObjPtCloud outside;
    FillCloud(outside, {{3, 0, 0}, {0, 4, 0}, {-5, 0, 0}});
    // The distances 1, 2 and 3 become 0.5, 1 and 1.5. The record is reused from the call before,
    // so the fields of the missing inner point must be reset to -1, not left alone.
    model.scale = 2.0f;
    model.ComputeOutput(outside, out);
    EXPECT_EQ(out.innerIndex, -1);
    EXPECT_EQ(out.innerDeviation, -1.0);
    EXPECT_EQ(out.outerIndex, 2);
    EXPECT_DOUBLE_EQ(out.outerDeviation, 1.5);
    // With all points on one side the range is the largest less the smallest deviation, 1.5 - 0.5,
    // and not the distance from the circle to the farthest point.
    EXPECT_DOUBLE_EQ(out.range, 1.0);
    // 3 points, 3 parameters, one fixed: one degree of freedom.
    EXPECT_DOUBLE_EQ(out.stdDeviation, std::sqrt(0.25 + 1 + 2.25));

    // All inside: no outer point.
    CObjPtCloud inside;
    FillCloud(inside, {{1, 0, 0}, {0, 0.5, 0}});
    model.scale = 1.0f;
    model.ComputeOutput(inside, out);
    EXPECT_EQ(out.outerIndex, -1);
    EXPECT_EQ(out.outerDeviation, -1.0);
    EXPECT_DOUBLE_EQ(out.innerDeviation, 1.5);
    // Two points less two free parameters leave 0, and the deviation is set to 0 instead of
    // dividing by it.
    EXPECT_EQ(out.stdDeviation, 0.0);   // no degrees of freedom
}

TEST(CORVAMinMaxFitBase, SampleTakesTheWorstHalfAndKeepsItsRandomPart)
{
    // 50 points on the unit circle, point k moved out by k / 1000.
    CObjPtCloud cloud;
    for (int k = 0; k < 50; ++k) {
        const double a = 2 * M_PI * k / 50, r = 1.0 + k / 1000.0;
        orvena::test::AddPoint(cloud, r * std::cos(a), r * std::sin(a), 0.0);
        // The tag records the index in the cloud, which lets the checks below tell which points
        // were taken.
        cloud.m_vPoints.back().tag = k;
    }
    RingModel model(0, 0, 1);
    CObjPtCloud sample;
    model.SampleCloud(cloud, 10, sample);
    ASSERT_EQ(sample.m_vPoints.size(), 10u);
    // The five worst first, in descending order.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sample.m_vPoints[static_cast<size_t>(i)].tag, 49 - i);
    std::vector<int> random;
    for (size_t i = 5; i < 10; ++i) {
        const int tag = sample.m_vPoints[i].tag;
        EXPECT_GE(tag, 0);
        EXPECT_LE(tag, 48);   // the last point is never drawn
        random.push_back(tag);
    }
    // The same cloud gives the same sample.
    CObjPtCloud again;
    // A new model has drawn nothing yet, so equal tags show that the draw does not depend on
    // earlier use.
    RingModel other(0, 0, 1);
    other.SampleCloud(cloud, 10, again);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(again.m_vPoints[i].tag, sample.m_vPoints[i].tag);

    // A later pass: the random points keep their identity and follow the
    // cloud's coordinates; the worst half is chosen anew.
    for (CORVAPt& p : cloud.m_vPoints)
        p.z = 0.125f;
    // Point 0 was the best of all, at distance 0; now it lies 4 outside the circle and must lead
    // the worst half.
    cloud.m_vPoints[0].x = 5.0f;
    // Both the model and the sample are those of the first pass; a new model would make its draw
    // afresh.
    model.SampleCloud(cloud, 10, sample);
    EXPECT_EQ(sample.m_vPoints[0].tag, 0);
    for (size_t i = 5; i < 10; ++i) {
        EXPECT_EQ(sample.m_vPoints[i].tag, random[i - 5]);
        EXPECT_EQ(sample.m_vPoints[i].z, 0.125f);
    }
}

TEST(CORVAMinMaxFitBase, SampleRanksTheWorstOfLargeCloudsLikeAFullSort)
{
    // Points on the x axis, point i at distance offset(i) from the unit ring:
    // spread, tied, with the largest only on every 32nd point or only off
    // it, growing with the index, and a cloud too small for a bound.
    struct Case {
        const char* name;
        int count;
        double (*offset)(int);
    };
    const Case cases[] = {
        {"spread", 40000, [](int i) { return std::sin(i * 0.7071) * std::cos(i * 0.013); }},
        {"tied", 40000, [](int i) { return 0.01 * ((i * 7919) % 61 - 30); }},
        {"largest on every 32nd", 40000, [](int i) { return i % 32 == 0 ? 2.0 + i * 1e-6 : 0.001 * (i % 7); }},
        {"largest off every 32nd", 40000, [](int i) { return i % 32 != 0 ? 0.5 + (i % 97) * 1e-3 : 3.0; }},
        {"growing", 30000, [](int i) { return i * 1e-5 - 0.1; }},
        {"small", 3000, [](int i) { return std::sin(i * 0.37); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        for (int i = 0; i < c.count; ++i) {
            orvena::test::AddPoint(cloud, 1.0 + c.offset(i), 0.0, 0.0);
            cloud.m_vPoints.back().tag = i;
        }
        for (int type : {0, 1, 2}) {
            SCOPED_TRACE(type);
            RingModel model(0, 0, 1);
            model.sampleFitType = type;
            std::vector<std::pair<float, int>> reference;
            for (const CORVAPt& p : cloud.m_vPoints) {
                // The reference takes the distance from the model and the stored float
                // coordinates, so rounding affects both rankings alike.
                const float q[3] = {p.x, p.y, p.z};
                const float d = model.GetDistance(q, nullptr);
                // Type 1 ranks the points farthest outside first, type 2 those farthest inside,
                // and type 0 goes by size on either side.
                reference.emplace_back(type == 1 ? d : type == 2 ? -d : std::fabs(d), p.tag);
            }
            // std::sort does not keep the order of equal elements, so ties are settled by the
            // lower index. The tied case has at most 61 different offsets for 40,000 points, and
            // there this rule decides most places.
            std::sort(reference.begin(), reference.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first > b.first : a.second < b.second;
            });
            const int m = 1000;
            CObjPtCloud sample;
            model.SampleCloud(cloud, m, sample);
            ASSERT_EQ(sample.m_vPoints.size(), static_cast<size_t>(m));
            // Only the first 500 are compared, since the second half of the sample is the random
            // part.
            for (int i = 0; i < m / 2; ++i)
                ASSERT_EQ(sample.m_vPoints[static_cast<size_t>(i)].tag, reference[static_cast<size_t>(i)].second) << i;
        }
    }
}

TEST(CORVAMinMaxFitBase, ResultNames)
{
    CORVAMinMaxResultNames names;
    const std::pair<int, const char*> known[] = {{0, "evOk"},
                                                 {-1, "evInsufficientPts"},
                                                 {-2, "evDegeneratePtPos"},
                                                 {-3, "evWrongParameters"},
                                                 {-4, "evCalculationFailed"},
                                                 {-5, "evExceptionalError"},
                                                 {1, "evWarning"}};
    for (const auto& [code, name] : known)
        EXPECT_EQ(names.Name(code), name);
    // Looking up the known codes has added nothing to the table.
    EXPECT_EQ(names.Size(), 7u);
    EXPECT_EQ(names.Name(-17), "");
    // Asking for an unknown code does add an entry, so the lookup changes the table and its size
    // goes from 7 to 8.
    EXPECT_EQ(names.Size(), 8u);
}

TEST(CORVAMinMaxFitBase, DiagnosticLogs)
{
    orvena::test::LogCapture log;
    CObjPtCloud cloud;
    FillCloud(cloud, {{1.5, 0, 0}, {0, 3, 0}, {-2.25, 0, 0}});
    for (int k = 0; k < 3; ++k)
        cloud.m_vPoints[static_cast<size_t>(k)].tag = k + 4;
    RingModel model(0, 0, 2);
    model.m_pMonitor = log.Monitor();
    // The signed distances are -0.5, 1 and 0.25 for the tags 4, 5 and 6. The two largest by size
    // are listed in descending order, without sign and under their tags, so 6 is left out.
    model.LogDistances(cloud, 2);
    EXPECT_TRUE(log.Contains("Distances:\n  005: 1.000000000000000\n  004: 0.500000000000000\n")) << log.Text();
    EXPECT_FALSE(log.Contains("006:"));
    log.Clear();
    // The values are given row by row, two rows of three.
    model.LogMatrix({1, 2, 3, 4, 5, 6}, 2, 3);
    EXPECT_EQ(log.Text(), "1.000000  2.000000  3.000000  \n4.000000  5.000000  6.000000  \n\n");
    log.Clear();
    model.LogPoints(cloud);
    EXPECT_EQ(log.Text(), "1.500  0.000  0.000\n0.000  3.000  0.000\n-2.250  0.000  0.000\n");
}

}   // namespace
