// The older cylinder fitter: automatic start and refinement, the start for a
// known axis, the local frame and its Jacobian, and the variants no command
// reaches.

#include "fitting/CCalcFitCylinderOld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "OldCylinderSamples.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "fitting/CCalcFitCylinderOldFrame.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"
#include "support/LogCapture.h"
#include "support/PointSets.h"

namespace {

using namespace orvena::test;

// Base, unit axis, radius and length. The axis has length 1 (0.2304 + 0.36 + 0.4096), which lets
// tests use a dot product with it as a height along the cylinder.
const KnownCylinder kTilted{{3.0, -2.0, 5.0}, {0.48, 0.6, 0.64}, 2.5, 12.0};

// A fitter whose messages are captured. The log is declared before the fitter, so it is built
// first and destroyed last, and the monitor pointer stays valid for the fitter's whole life.
struct Fitter {
    LogCapture log;
    CCalcFitCylinderOld fit;
    Fitter() { fit.m_pMonitor = log.Monitor(); }
};

// The trimmed first start candidate: what FitCylinder gives when no
// refinement can succeed.
void TrimmedFirstCandidate(CCalcFitCylinderOld& fit, CObjPointCloud& cloud, float* base, float* top, float* radius)
{
    // Three candidates lie one after another with three floats to a point, so candidate k has its
    // base at bases + 3 * k and its radius at radii[k].
    float bases[9], tops[9], radii[3];
    ASSERT_EQ(fit.ComputeStartCandidates(cloud, bases, tops, radii), 0);
    std::copy(bases, bases + 3, base);
    std::copy(tops, tops + 3, top);
    *radius = radii[0];
    fit.TrimAxisToPoints(cloud, base, top);
}

TEST(CCalcFitCylinderOld, FitCylinderNeedsSixPointsAndReturnsTheTrimmedStartWhenNoRefinementCan)
{
    // Two rings of three points, 18 values; the first 15 of them make the five-point cloud that is
    // refused.
    const std::vector<double> ring = CylinderPoints(kTilted, 2, 3);   // 6 points
    {
        Fitter f;
        CObjPointCloud five(0, 1);
        FillPointCloud(five, std::vector<double>(ring.begin(), ring.begin() + 15));
        float base[3] = {7, 7, 7}, top[3] = {8, 8, 8}, radius = 9;
        // A refusal returns 1 and must not touch the outputs, which hold 7, 8 and 9 as markers.
        EXPECT_EQ(f.fit.FitCylinder(five, base, top, &radius), 1);
        EXPECT_EQ(base[0], 7.0f);
        EXPECT_EQ(top[2], 8.0f);
        EXPECT_EQ(radius, 9.0f);
    }
    Fitter f;
    CObjPointCloud six(0, 1);
    FillPointCloud(six, ring);
    float base[3], top[3], radius = 0.0f;
    // Every evaluation has fewer than 7 usable points.
    ASSERT_EQ(f.fit.FitCylinder(six, base, top, &radius), 0);
    float eb[3], et[3], er = 0.0f;
    TrimmedFirstCandidate(f.fit, six, eb, et, &er);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(base[k], eb[k]);
        EXPECT_EQ(top[k], et[k]);
    }
    EXPECT_EQ(radius, er);
    // The comparison above would also pass if both radii were the same infinity.
    EXPECT_TRUE(std::isfinite(radius));
}

TEST(CCalcFitCylinderOld, FitCylinderRecoversCylindersWhereverTheyLie)
{
    struct Case {
        const char* name;
        KnownCylinder cylinder;
        // Noise put on the sampled points, and the tolerance the fit is held to. The noisy case
        // gets 20 times the tolerance of the exact one, and the far cloud twice as much, since
        // floats are coarser at coordinates around 200.
        double noise;
        double tolerance;
    };
    const Case cases[] = {
        {"tilted", kTilted, 0.0, 1e-3},
        {"noisy", kTilted, 0.02, 2e-2},
        {"along x", {{0.0, 4.0, -1.0}, {1.0, 0.0, 0.0}, 1.5, 8.0}, 0.0, 1e-3},
        // Centroid at the origin: the start axis gets length 1.
        {"centred on the origin", {{-3.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 2.0, 6.0}, 0.0, 1e-3},
        {"far from the origin", {{200.0, 150.0, -80.0}, {0.0, 0.6, 0.8}, 4.0, 20.0}, 0.0, 2e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fitter f;
        CObjPointCloud cloud(0, 1);
        // Fifteen rings of 24 points, 360 in all, spread over the whole length so that the trimmed
        // ends can be compared too.
        FillPointCloud(cloud, CylinderPoints(c.cylinder, 15, 24, c.noise));
        float base[3], top[3], radius = 0.0f;
        ASSERT_EQ(f.fit.FitCylinder(cloud, base, top, &radius), 0);
        ExpectCylinder(base, top, radius, c.cylinder, c.tolerance);
        EXPECT_TRUE(f.log.Contains("**Start fitting cylinder**"));
        EXPECT_TRUE(f.log.Contains("  Iteration 1:  avg error: "));
        EXPECT_TRUE(f.log.Contains("**End fitting cylinder**"));
    }
}

TEST(CCalcFitCylinderOld, ACentroidAtTheOriginGivesStartAxesOfLengthOne)
{
    // Rings of radius 2 about the z axis whose coordinates sum to exactly 0.
    Fitter f;
    CObjPointCloud cloud(0, 1);
    // The points come in opposite pairs, each at distance 2 (1.2² + 1.6² = 4), and the heights
    // cancel as well. The sums are therefore exactly 0 in floats; a rounding rest would leave the
    // centroid off the origin and miss the case.
    const float ring[8][2] = {{2, 0},       {-2, 0},        {0, 2},        {0, -2},
                              {1.2f, 1.6f}, {-1.2f, -1.6f}, {1.6f, -1.2f}, {-1.6f, 1.2f}};
    for (float z : {-3.0f, 3.0f, -1.0f, 1.0f})
        for (const auto& p : ring)
            cloud.AddNewPoint(p[0], p[1], z);
    cloud.ComputeBoundingBox();
    float bases[9], tops[9], radii[3];
    ASSERT_EQ(f.fit.ComputeStartCandidates(cloud, bases, tops, radii), 0);
    // All three candidates share the centroid as their base, and it has to be exactly zero for the
    // axis lengths below to mean anything.
    for (int k = 0; k < 9; ++k)
        ASSERT_EQ(bases[k], 0.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(Distance(bases + 3 * k, tops + 3 * k), 1.0, 1e-5) << k;
        EXPECT_TRUE(std::isfinite(radii[k])) << k;
    }
    // e3, the line direction, is the axis; its radius is the cylinder's.
    const double z[3] = {0.0, 0.0, 1.0};
    EXPECT_NEAR(AxisAlignment(bases + 6, tops + 6, z), 1.0, 1e-5);
    EXPECT_NEAR(radii[2], 2.0f, 1e-5f);
    float base[3], top[3], radius = 0.0f;
    ASSERT_EQ(f.fit.FitCylinder(cloud, base, top, &radius), 0);
    ExpectCylinder(base, top, radius, KnownCylinder{{0.0, 0.0, -3.0}, {0.0, 0.0, 1.0}, 2.0, 6.0}, 1e-4);
}

TEST(CCalcFitCylinderOld, ACandidateWhoseRefinementFailsNeverWins)
{
    // 94 points on a line and 6 on a ring about its middle: the candidate
    // along the line has only the 6 ring points off its axis, so its
    // refinement fails; the two across it succeed.
    const double start[3] = {5.0, 5.0, -5.0}, z[3] = {0.0, 0.0, 1.0};
    Fitter f;
    CObjPointCloud cloud(0, 1);
    // One hundred points in all. For an axis along the line, 94 of them have no direction away
    // from it, which leaves 6 usable where at least 7 are needed.
    FillLineWithRing(cloud, start, z, 20.0, 94, 6, 1.0);
    float bases[9], tops[9], radii[3];
    ASSERT_EQ(f.fit.ComputeStartCandidates(cloud, bases, tops, radii), 0);
    ASSERT_NEAR(AxisAlignment(bases + 6, tops + 6, z), 1.0, 1e-5);
    {
        // The iteration works on copies, so the candidate arrays stay as computed and can be
        // compared with afterwards.
        float b[3], t[3], r = radii[2], e = -1.0f;
        std::copy(bases + 6, bases + 9, b);
        std::copy(tops + 6, tops + 9, t);
        // A failed iteration leaves e as it was passed in, so its return code has to be looked at
        // before its error is compared with another candidate's.
        EXPECT_EQ(f.fit.IterateGaussNewton(cloud, b, t, &r, &e), 1);
        EXPECT_EQ(e, -1.0f);   // untouched
        EXPECT_EQ(b[0], bases[6]);
    }
    float base[3], top[3], radius = 0.0f;
    ASSERT_EQ(f.fit.FitCylinder(cloud, base, top, &radius), 0);
    // The line is the z direction, so a winner clearly off z must have come from one of the other
    // two candidates.
    EXPECT_LT(AxisAlignment(base, top, z), 0.99);
}

TEST(CCalcFitCylinderOld, RefineCylinderAcceptsOnlyARefinementThatBeatsTheStart)
{
    // Success: a perturbed start refines onto the cylinder, spanning its data.
    {
        Fitter f;
        CObjPointCloud cloud(0, 1);
        FillPointCloud(cloud, CylinderPoints(kTilted, 12, 20));
        // The start is off by up to 0.2 in position and 0.3 in radius, and its axis is only about
        // 1 long. ExpectCylinder wants the full length of 12, so the ends must come from the data
        // and not from the start.
        float base[3] = {3.2f, -2.1f, 5.1f};
        float top[3] = {3.2f + 0.5f, -2.1f + 0.55f, 5.1f + 0.7f};
        float radius = 2.2f;
        ASSERT_EQ(f.fit.RefineCylinder(cloud, base, top, &radius), 0);
        ExpectCylinder(base, top, radius, kTilted, 1e-3);
    }
    // Rejections leave the inputs as they were.
    struct Case {
        const char* name;
        bool iterationFails;
    };
    for (const Case& c : {Case{"at most 6 points off the axis", true}, Case{"error above the start", false}}) {
        SCOPED_TRACE(c.name);
        Fitter f;
        CObjPointCloud cloud(0, 1);
        float base[3], top[3], radius;
        if (c.iterationFails) {
            const double start[3] = {1.0, 2.0, 3.0}, x[3] = {1.0, 0.0, 0.0};
            FillLineWithRing(cloud, start, x, 10.0, 40, 6, 0.5);
            // The start axis runs exactly along the line of 40 points, so only the 6 ring points
            // count.
            const float b[3] = {1.0f, 2.0f, 3.0f}, t[3] = {11.0f, 2.0f, 3.0f};
            std::copy(b, b + 3, base);
            std::copy(t, t + 3, top);
            radius = 0.5f;
        } else {
            // A small blob of no cylindrical shape: the error, divided by
            // the scale of a cloud this small, exceeds the mean squared
            // distance from the start axis.
            FillRandomCloud(cloud, 60, 3u, 0.1f, 0.1f, 0.1f, 0.0f);
            const float b[3] = {0.05f, 0.05f, 0.0f}, t[3] = {0.05f, 0.05f, 0.1f};
            std::copy(b, b + 3, base);
            std::copy(t, t + 3, top);
            radius = 0.04f;
            // A trial run on copies gives the error that a refinement from this start reaches,
            // without moving the start itself.
            float cb[3] = {b[0], b[1], b[2]}, ct[3] = {t[0], t[1], t[2]}, cr = radius, e = 0.0f;
            ASSERT_EQ(f.fit.IterateGaussNewton(cloud, cb, ct, &cr, &e), 0);
            // Mean squared distance of the points from the start axis, not from the cylinder's
            // surface. This is the figure a refinement has to beat.
            double m = 0.0;
            for (const CORVAPoint* p : cloud.m_vPoints) {
                const float q[3] = {p->x, p->y, p->z};
                const double zAxis[3] = {0.0, 0.0, 1.0}, at[3] = {0.05, 0.05, 0.0};
                m += std::pow(LineDistance(q, at, zAxis), 2);
            }
            // Makes sure the blob really produces the wanted case: the iteration succeeds, yet its
            // error is above the start's, so the rejection below cannot be due to a failed
            // iteration.
            ASSERT_LT(m / cloud.GetNumPoints(), e);
        }
        // The inputs are kept so that a rejection can be checked for exact equality, not merely
        // for closeness.
        const float b0[3] = {base[0], base[1], base[2]}, t0[3] = {top[0], top[1], top[2]};
        const float r0 = radius;
        EXPECT_EQ(f.fit.RefineCylinder(cloud, base, top, &radius), 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(base[k], b0[k]);
            EXPECT_EQ(top[k], t0[k]);
        }
        EXPECT_EQ(radius, r0);
    }
    Fitter f;
    CObjPointCloud five(0, 1);
    // Fifteen equal values make five points at one place; five is already below the minimum of
    // six.
    FillPointCloud(five, std::vector<double>(15, 1.0));
    float base[3] = {0, 0, 0}, top[3] = {0, 0, 1}, radius = 1.0f;
    EXPECT_EQ(f.fit.RefineCylinder(five, base, top, &radius), 1);
}

TEST(CCalcFitCylinderOld, TrimmingPutsBaseAndTopAtTheOutermostFeet)
{
    CCalcFitCylinderOld fit;
    CObjPointCloud cloud(0, 1);
    // Parameters along the line: 0.5, -2, 3, -2 (a tie: the earlier wins), 1.
    const float xs[] = {0.5f, -2.0f, 3.0f, -2.0f, 1.0f};
    // The two points at x = -2 get different y values, so the tie is between distinct points with
    // the same foot on the axis.
    for (int i = 0; i < 5; ++i)
        cloud.AddNewPoint(xs[i], i == 3 ? 1.0f : -1.0f, 2.0f);
    float base[3] = {0, 0, 0}, top[3] = {1, 0, 0};
    EXPECT_EQ(fit.TrimAxisToPoints(cloud, base, top), 0);
    EXPECT_EQ(base[0], -2.0f);
    EXPECT_EQ(top[0], 3.0f);
    // The ends are feet on the axis, not cloud points: y and z stay 0 although the points lie at y
    // = -1 or 1 and z = 2.
    EXPECT_EQ(base[1], 0.0f);
    EXPECT_EQ(top[2], 0.0f);
    // The record form gives the same.
    CObjPtCloud records;
    // The records are added in the same order, so the tie is met in the same order too.
    for (const CORVAPoint* p : cloud.m_vPoints)
        AddPoint(records, p->x, p->y, p->z);
    float b2[3] = {0, 0, 0}, t2[3] = {1, 0, 0};
    fit.TrimAxisToCloud(records, b2, t2);
    EXPECT_EQ(b2[0], base[0]);
    EXPECT_EQ(t2[0], top[0]);
}

TEST(CCalcFitCylinderOld, TheLocalFrameTurnsTheAxisOntoPlusZ)
{
    struct Case {
        const char* name;
        float direction[3];
        // Set where the axis lies along x. A turn about x then changes nothing, so that angle is
        // free and the frame has to settle on 0.
        bool alphaZero;
    };
    const Case cases[] = {
        {"along x", {2.0f, 0.0f, 0.0f}, true},        {"along -x", {-2.0f, 0.0f, 0.0f}, true},
        {"along y", {0.0f, 3.0f, 0.0f}, false},       {"along -z", {0.0f, 0.0f, -1.0f}, false},
        {"along z", {0.0f, 0.0f, 1.0f}, false},       {"tilted", {0.3f, -0.5f, 0.8f}, false},
        {"tilted down", {-0.3f, 0.5f, -0.8f}, false},
    };
    CObjPointCloud cloud(0, 1);
    FillPointCloud(cloud, CylinderPoints(kTilted, 4, 8));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalcFitCylinderOld fit;
        const float base[3] = {1.0f, 2.0f, 3.0f};
        const float top[3] = {base[0] + c.direction[0], base[1] + c.direction[1], base[2] + c.direction[2]};
        std::vector<float> local;
        // Parameters of the local frame: p[0] and p[1] place the axis, which runs through X =
        // -p[0], Y = -p[1] after the turn; p[2] and p[3] are the two turning angles and p[4] is
        // the radius.
        float p[5];
        ASSERT_EQ(fit.SetupLocalFrame(cloud, local, base, top, 2.0f, p), 0);
        if (c.alphaZero) {
            EXPECT_EQ(p[2], 0.0f);
        }
        const orvena::fitting::oldcylinder::Rotation R(p[2], p[3]);
        float turned[3];
        orvena::fitting::oldcylinder::Rotation::Apply(R.m, c.direction, turned);
        const float length = std::sqrt(c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] +
                                       c.direction[2] * c.direction[2]);
        EXPECT_NEAR(turned[0], 0.0f, 1e-5f * length);
        EXPECT_NEAR(turned[1], 0.0f, 1e-5f * length);
        // The sign matters: a direction along -z has to be turned right round, not left alone. The
        // tolerances grow with the length because the directions are not unit vectors.
        EXPECT_NEAR(turned[2], length, 1e-5f * length);
        // The farthest local point lies at distance 10; the frame round-trips.
        float farthest = 0.0f;
        for (size_t i = 0; i < local.size(); i += 3)
            farthest = std::max(farthest, std::sqrt(local[i] * local[i] + local[i + 1] * local[i + 1] +
                                                    local[i + 2] * local[i + 2]));
        EXPECT_NEAR(farthest, 10.0f, 1e-4f);
        float b[3], t[3], r = 0.0f, e = 1.0f;
        // Back in the cloud's own units, the radius has to be the 2 that went in, and an error of
        // 1 comes back divided by the scale.
        fit.ParametersToCylinder(b, t, &r, p, &e);
        EXPECT_NEAR(r, 2.0f, 1e-5f);
        EXPECT_FLOAT_EQ(e, 1.0f / fit.m_fScale);
        // The returned base may have slid along the axis, so its distance from the original line
        // is checked and not its position.
        EXPECT_NEAR(LineDistance(b, std::vector<double>{1.0, 2.0, 3.0}.data(),
                                 std::vector<double>{c.direction[0] / length, c.direction[1] / length,
                                                     c.direction[2] / length}
                                     .data()),
                    0.0, 1e-4);
        // A positive dot product means that base to top still runs the way it was given.
        EXPECT_GT((t[0] - b[0]) * c.direction[0] + (t[1] - b[1]) * c.direction[1] + (t[2] - b[2]) * c.direction[2],
                  0.0f);
    }
}

TEST(CCalcFitCylinderOld, TheJacobianIsTheDerivativeOfTheNearestPoint)
{
    CCalcFitCylinderOld fit;
    CObjPointCloud cloud(0, 1);
    // Noise keeps the points off the surface, so the residuals are not all near zero. The 15
    // points give 45 rows, three for each point.
    FillPointCloud(cloud, CylinderPoints(kTilted, 3, 5, 0.3));
    const float base[3] = {3.1f, -2.2f, 5.0f}, top[3] = {3.7f, -1.5f, 5.6f};
    std::vector<float> local;
    float p[5];
    ASSERT_EQ(fit.SetupLocalFrame(cloud, local, base, top, 2.0f, p), 0);
    const int rows = static_cast<int>(local.size());
    CMathFloatVector r0(rows), r1(rows), r2(rows);
    CMathFloatMatrix J(rows, 5);
    float e = 0.0f;
    ASSERT_EQ(fit.EvaluateResiduals(local, p, r0, J, &e), 0);
    float eOnly = 0.0f;
    ASSERT_EQ(fit.EvaluateResidualsOnly(local, p, r1, &eOnly), 0);
    // The evaluation without derivatives has to give exactly the same error, since it stands in
    // for the full one in the differences below.
    EXPECT_EQ(eOnly, e);
    for (int j = 0; j < 5; ++j) {
        // Central differences in floats need a step that is neither too small nor too large. Local
        // coordinates reach 10, where floats are about 1e-6 apart, so rounding alone adds around
        // 5e-4 after the division by 2 * h.
        const float h = 1e-3f;
        float plus[5], minus[5];
        std::copy(p, p + 5, plus);
        std::copy(p, p + 5, minus);
        plus[j] += h;
        minus[j] -= h;
        fit.EvaluateResidualsOnly(local, plus, r1, &eOnly);
        fit.EvaluateResidualsOnly(local, minus, r2, &eOnly);
        for (int i = 0; i < rows; ++i) {
            // r = q - s, so ds/dp = -dr/dp.
            const double numeric = -(double(r1.data[i]) - r2.data[i]) / (2.0 * h);
            // The matrix is stored column by column: with 45 rows, the derivative of row 4 by p[2]
            // is at 4 + 2 * 45 = 94. The tolerance has a fixed and a relative part, for small and
            // large entries.
            EXPECT_NEAR(J.data[i + j * rows], numeric, 2e-2 + 2e-2 * std::fabs(numeric)) << "row " << i << " p" << j;
        }
    }
}

TEST(CCalcFitCylinderOld, FitCylinderFromAxisFitsTheCircleAcrossTheAxis)
{
    Fitter f;
    CObjPtCloud empty;
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    float base[3] = {9, 9, 9}, top[3] = {9, 9, 9}, radius = 9.0f;
    // An empty cloud is refused with -1 here, and the outputs keep their 9s.
    EXPECT_EQ(f.fit.FitCylinderFromAxis(empty, axis, base, top, &radius), -1);
    EXPECT_EQ(base[0], 9.0f);
    EXPECT_EQ(radius, 9.0f);

    CObjPointCloud cloud(0, 1);
    FillPointCloud(cloud, CylinderPoints(kTilted, 10, 16));
    // The axis as given (not unit): top = base + axis.
    const float given[3] = {0.96f, 1.2f, 1.28f};
    ASSERT_EQ(f.fit.FitCylinderToObject(cloud, given, base, top, &radius), 0);
    EXPECT_NEAR(radius, 2.5f, 1e-3f);
    EXPECT_NEAR(LineDistance(base, kTilted.base, kTilted.axis), 0.0, 1e-3);
    // The axis passed in has length 2 and so does the result: this start does not stretch the
    // cylinder to the 12 units its points cover.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(top[k], base[k] + given[k]);
    // At the mean height of the points: the middle of the cylinder.
    const double h = (base[0] - kTilted.base[0]) * kTilted.axis[0] + (base[1] - kTilted.base[1]) * kTilted.axis[1] +
                     (base[2] - kTilted.base[2]) * kTilted.axis[2];
    // The rings are spread evenly over a length of 12, so their mean height is 6.
    EXPECT_NEAR(h, 6.0, 1e-3);
    // A zero axis has no direction to lay a circle across.
    const float none[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(f.fit.FitCylinderToObject(cloud, none, base, top, &radius), -1);
}

// The refinement measures the cloud's average point distance (its
// tolerance) only where the frame could depend on it: from every start the
// result is the one of a cloud whose distance is known beforehand.
TEST(CCalcFitCylinderOld, RefinementMeasuresItsToleranceOnlyWhereTheFrameNeedsIt)
{
    // The start axis for this cylinder runs from (-4, 1.1, 2) to (6, 1.1, 2): off the true line by
    // 0.1, but exactly along x, which is the case where the tolerance is needed.
    const KnownCylinder alongX{{-4.0, 1.0, 2.0}, {1.0, 0.0, 0.0}, 3.0, 10.0};
    const KnownCylinder upright{{1.0, 2.0, -3.0}, {0.0, 0.0, 1.0}, 0.02, 0.5};
    struct Case {
        const char* name;
        std::vector<double> points;
        float base[3], top[3], radius;
        bool measures;   // the start's axis lies on x: the frame asks for the tolerance
        int code;        // on x the frame's turn about x is free: that iteration fails
    };
    const Case cases[] = {
        {"tilted, few points",
         CylinderPoints(kTilted, 10, 16, 0.01),
         {3.1f, -2.0f, 5.0f},
         {3.6f, -1.4f, 5.6f},
         2.4f,
         false,
         0},
        {"tilted, sampled distance",
         CylinderPoints(kTilted, 40, 40, 0.01),
         {3.1f, -2.0f, 5.0f},
         {3.6f, -1.4f, 5.6f},
         2.4f,
         false,
         0},
        {"axis on x", CylinderPoints(alongX, 30, 30, 0.01), {-4.0f, 1.1f, 2.0f}, {6.0f, 1.1f, 2.0f}, 2.9f, true, 1},
        {"thin and short",
         CylinderPoints(upright, 12, 24, 0.0005),
         {1.0f, 2.0f, -3.0f},
         {1.0f, 2.001f, -2.5f},
         0.021f,
         false,
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Two clouds with the same points; they differ only in whether the average distance has
        // been measured before the refinement.
        CObjPointCloud lazy(0, 1), known(0, 1);
        FillPointCloud(lazy, k.points);
        FillPointCloud(known, k.points);
        // This call is what makes the second cloud the known one, so it has to come before either
        // refinement.
        ASSERT_GE(known.GetAveragePointDistance(), 0.0f);
        Fitter a, b;
        float baseA[3], topA[3], radiusA = k.radius, baseB[3], topB[3], radiusB = k.radius;
        std::copy(k.base, k.base + 3, baseA);
        std::copy(k.base, k.base + 3, baseB);
        std::copy(k.top, k.top + 3, topA);
        std::copy(k.top, k.top + 3, topB);
        const int ra = a.fit.RefineCylinder(lazy, baseA, topA, &radiusA);
        EXPECT_EQ(ra, b.fit.RefineCylinder(known, baseB, topB, &radiusB));
        // The codes must agree with each other and with the table, so two runs that fail alike
        // where a fit is expected do not pass.
        EXPECT_EQ(ra, k.code);
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(baseA[m], baseB[m]);
            EXPECT_EQ(topA[m], topB[m]);
        }
        EXPECT_EQ(radiusA, radiusB);
        // The stored distance is negative until it has been measured, so its sign shows whether
        // the refinement asked for it.
        EXPECT_EQ(lazy.m_fAvgPointDistance >= 0.0f, k.measures);
        // Without a measurement the two tolerances need not agree, so they are compared only where
        // the frame used them.
        if (k.measures) {
            EXPECT_EQ(a.fit.m_fTolerance, b.fit.m_fTolerance);
        }
    }
}

// The start for a known axis turns the cloud's points straight into the work
// cloud: the same points, box and circle as through a record copy.
TEST(CCalcFitCylinderOld, FitCylinderToObjectGivesWhatARecordCopyGives)
{
    // Only the first axis is the cylinder's own. The other two give a poor circle, which does no
    // harm: the test is about both routes agreeing.
    const float axes[][3] = {{0.96f, 1.2f, 1.28f}, {0.0f, 0.0f, 1.0f}, {1.0f, -0.2f, 0.1f}};
    for (const auto& axis : axes) {
        CObjPointCloud cloud(0, 1);
        FillPointCloud(cloud, CylinderPoints(kTilted, 20, 24, 0.02));
        CObjPtCloud records;
        CORVAEditFunc().ConvertPointCloudToPtCloud(cloud, records);
        Fitter a, b;
        float baseA[3], topA[3], radiusA = 0.0f, baseB[3], topB[3], radiusB = 0.0f;
        const int ra = a.fit.FitCylinderToObject(cloud, axis, baseA, topA, &radiusA);
        ASSERT_EQ(ra, b.fit.FitCylinderFromAxis(records, axis, baseB, topB, &radiusB));
        // Both calls could fail with the same code and still match, so success is asked for
        // separately.
        ASSERT_EQ(ra, 0);
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(baseA[m], baseB[m]);
            EXPECT_EQ(topA[m], topB[m]);
        }
        EXPECT_EQ(radiusA, radiusB);
        const std::vector<CORVAPt>& pa = a.fit.m_WorkCloud.m_vPoints;
        const std::vector<CORVAPt>& pb = b.fit.m_WorkCloud.m_vPoints;
        // Checked before the loop, which indexes both clouds by the size of the first.
        ASSERT_EQ(pa.size(), pb.size());
        for (size_t i = 0; i < pa.size(); ++i) {
            EXPECT_EQ(pa[i].x, pb[i].x);
            EXPECT_EQ(pa[i].y, pb[i].y);
            EXPECT_EQ(pa[i].z, pb[i].z);
        }
        // The box is compared as well, since it belongs to the work cloud that each route builds
        // in its own way.
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(a.fit.m_WorkCloud.m_fBBox[m], b.fit.m_WorkCloud.m_fBBox[m]);
    }
}

TEST(CCalcFitCylinderOld, TheOtherStartsAndIterationsFindTheCylinder)
{
    CObjPointCloud cloud(0, 1);
    FillPointCloud(cloud, CylinderPoints(kTilted, 30, 30));
    CObjPtCloud records;
    FillPtCloud(records, CylinderPoints(kTilted, 30, 30));
    {
        SCOPED_TRACE("line start");
        // A long cylinder: the line fit runs along the axis.
        const KnownCylinder longOne{{1.0, 2.0, 3.0}, {0.0, 0.6, 0.8}, 1.0, 30.0};
        // Along a length of 30 the points' variance is about 30² / 12 = 75, against 0.5 across for
        // a radius of 1, so the direction of greatest spread is clearly the axis.
        Fitter f;
        CObjPointCloud c(0, 1);
        FillPointCloud(c, CylinderPoints(longOne, 40, 12));
        float base[3], top[3], radius = 0.0f;
        ASSERT_EQ(f.fit.FitCylinderFromLine(c, base, top, &radius), 0);
        ExpectCylinder(base, top, radius, longOne, 1e-3);
    }
    {
        SCOPED_TRACE("regression");
        Fitter f;
        float base[3] = {9, 9, 9}, top[3], radius = 0.0f;
        ASSERT_EQ(f.fit.FitCylinderRegression(cloud, base, top, &radius), 0);
        ExpectCylinder(base, top, radius, kTilted, 1e-3);
        // A cylinder has five free parameters, so four points cannot fix one. The call returns 1
        // and leaves the 9s alone.
        CObjPointCloud four(0, 1);
        FillPointCloud(four, CylinderPoints(kTilted, 1, 4));
        float b[3] = {9, 9, 9}, t[3] = {9, 9, 9}, r = 9.0f;
        EXPECT_EQ(f.fit.FitCylinderRegression(four, b, t, &r), 1);
        EXPECT_EQ(b[0], 9.0f);
        EXPECT_EQ(r, 9.0f);
    }
    {
        SCOPED_TRACE("damped iteration");
        Fitter f;
        // The iteration is called directly here, so the test sets the tolerance itself, to a
        // hundredth of the average point distance.
        f.fit.m_fTolerance = 0.01f * cloud.GetAveragePointDistance();
        float base[3] = {3.2f, -2.1f, 5.1f}, top[3] = {3.7f, -1.55f, 5.8f}, radius = 2.2f, e = 0.0f;
        ASSERT_EQ(f.fit.IterateLevenbergMarquardt(cloud, base, top, &radius, &e), 0);
        ExpectCylinder(base, top, radius, kTilted, 1e-3, false);
        EXPECT_TRUE(f.log.Contains("Iteration 1: lambda = 0.001000\n"));
        EXPECT_TRUE(f.log.Contains("  Inner Step 1\n"));
        EXPECT_TRUE(f.log.Contains("**End fitting cylinder**\n\n"));
    }
    {
        SCOPED_TRACE("sampled, free radius");
        Fitter f;
        // The radius is also an input: a negative value leaves it free to be fitted, while the 2.5
        // in the next block is held.
        float base[3], top[3], radius = -1.0f;
        ASSERT_EQ(f.fit.FitCylinderSampled(records, base, top, &radius), 0);
        ExpectCylinder(base, top, radius, kTilted, 2e-3);
        EXPECT_TRUE(f.log.Contains("Starting values: calculated "));
        EXPECT_TRUE(f.log.Contains(" 1: Mittlerer Fehler: "));
        EXPECT_TRUE(f.log.Contains("radius = "));
    }
    {
        SCOPED_TRACE("sampled, radius held");
        Fitter f;
        float base[3], top[3], radius = 2.5f;
        ASSERT_EQ(f.fit.FitCylinderSampled(records, base, top, &radius), 0);
        // Compared exactly, because a held radius must not pass through the fit at all.
        EXPECT_EQ(radius, 2.5f);
        ExpectCylinder(base, top, radius, kTilted, 2e-3);
    }
    {
        SCOPED_TRACE("quadric start");
        Fitter f;
        float base[3], top[3], radius = 0.0f;
        ASSERT_EQ(f.fit.StartFromQuadric(records, base, top, &radius), 0);
        ExpectCylinder(base, top, radius, kTilted, 1e-2, false);
    }
    {
        SCOPED_TRACE("normals start");
        Fitter f;
        CObjPtCloud dense;
        // The axis comes from surface normals, so this start gets a denser cloud, 3600 points, and
        // is still held to looser bounds than the fits above.
        FillPtCloud(dense, CylinderPoints(kTilted, 60, 60));
        float axis[3], base[3], top[3], radius = 0.0f;
        ASSERT_EQ(f.fit.StartFromNormals(dense, axis, base, top, &radius), 0);
        const float zero[3] = {0, 0, 0};
        // The axis is a direction and not a point, so the origin serves as its other end.
        EXPECT_NEAR(AxisAlignment(zero, axis, kTilted.axis), 1.0, 1e-2);
        EXPECT_NEAR(radius, 2.5f, 0.1f);
    }
}

TEST(CCalcFitCylinderOld, CoveredArcsBandsAndGenerators)
{
    const KnownCylinder z{{0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 2.0, 4.0};
    CCalcFitCylinderOld fit;
    CObjCylinder cylinder(0);
    cylinder.SetBaseCenter(0, 0, 0);
    cylinder.SetTopCenter(0, 0, 4);
    cylinder.SetRadius(2.0f);
    struct Case {
        const char* name;
        double from, to;
        int arcs;
        double covered;   // radians
    };
    // A ring that stops short of the full turn leaves out its end angle, so 36 points have 35 gaps
    // between them: the half turn covers π * 35 / 36 = 3.05. The whole circle is expected as the
    // full 2π, not as 35 gaps.
    const Case cases[] = {
        {"whole", 0.0, 2.0 * M_PI, 1, 2.0 * M_PI},
        {"half", 0.3, 0.3 + M_PI, 1, M_PI * 35.0 / 36.0},
        {"quarter", 1.0, 1.0 + 0.5 * M_PI, 1, 0.5 * M_PI * 35.0 / 36.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        FillPtCloud(cloud, CylinderPoints(z, 3, 36, 0.0, c.from, c.to));
        AddPoint(cloud, 0.0, 0.0, 1.0);   // on the axis: passed over
        EXPECT_EQ(fit.ComputeCoveredArcs(cloud, cylinder, 0.3f), c.arcs);
        // The arcs are stored in the cylinder as start and end angles. The same cylinder serves
        // every case, so the size check also shows that each call replaces the pairs of the one
        // before.
        const std::vector<float>& pairs = cylinder.GetValuePairs();
        ASSERT_EQ(pairs.size(), 2u * c.arcs);
        double span = pairs[1] - pairs[0];
        // An arc running through angle 0 ends at a smaller angle than it starts: from 6.0 to 0.5
        // the difference is -5.5, and adding 2π gives 0.78.
        if (span < 0.0)
            span += 2.0 * M_PI;
        EXPECT_NEAR(span, c.covered, 0.1);
    }
    {
        // Two patches opposite each other: two arcs, one running through 2π.
        CObjPtCloud cloud;
        // This patch lies on both sides of angle 0. Points within a patch are about 0.1 apart,
        // while the empty stretches between the patches are more than 2 radians wide.
        FillPtCloud(cloud, CylinderPoints(z, 1, 10, 0.0, -0.5, 0.5));
        FillPtCloud(cloud, CylinderPoints(z, 1, 10, 0.0, M_PI - 0.5, M_PI + 0.5));
        EXPECT_EQ(fit.ComputeCoveredArcs(cloud, cylinder, 0.5f), 2);
    }

    CObjPtCloud generators;
    const float base[3] = {0, 0, 0}, top[3] = {0, 0, 4};
    fit.AddCylinderGenerators(8, base, top, 2.0f, generators);
    // Eight generators give two points each, the base end first and the top end straight after it.
    ASSERT_EQ(generators.GetNumPoints(), 16);
    for (int k = 0; k < 8; ++k) {
        const CORVAPt& b = generators.m_vPoints[2 * k];
        const CORVAPt& t = generators.m_vPoints[2 * k + 1];
        EXPECT_NEAR(std::hypot(b.x, b.y), 2.0f, 1e-5f);
        EXPECT_NEAR(b.z, 0.0f, 1e-6f);
        EXPECT_NEAR(t.z, 4.0f, 1e-6f);
        EXPECT_FLOAT_EQ(t.x, b.x);
    }
    // Radii 1.9, 2, 2.1 and 2.5 against the band 2 ± 0.15 (strictly inside).
    CObjPtCloud band;
    for (float r : {1.9f, 2.0f, 2.1f, 2.5f, 2.15f})
        AddPoint(band, r, 0.0, 1.0);
    // Counted are 1.9, 2.0 and 2.1; the point at 2.15 sits on the upper edge and stays out, as
    // does the one at 2.5.
    EXPECT_EQ(fit.CountPointsInBand(band, base, top, 2.0f, 0.15f), 3);
}

TEST(CCalcFitCylinderOld, TaubinsEigenproblemGivesTheSphereAndItsSurfaceIsShown)
{
    Fitter f;
    // A sphere about (1, 2, 3) of radius 2: its quadric is |x - c|² - 4.
    CObjPtCloud sphere;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 16; ++j) {
            // The half steps keep the samples off the poles, where all 16 points of a ring would
            // fall together.
            const double th = M_PI * (i + 0.5) / 12, ph = 2.0 * M_PI * j / 16;
            AddPoint(sphere, 1.0 + 2.0 * std::sin(th) * std::cos(ph), 2.0 + 2.0 * std::sin(th) * std::sin(ph),
                     3.0 + 2.0 * std::cos(th));
        }
    sphere.ComputeBoundingBox();
    const double c[3] = {1.0, 2.0, 3.0};
    // 1, x, y, z, x², xy, xz, y², yz, z² of |x - c|² - 4.
    double expected[10] =
        {c[0] * c[0] + c[1] * c[1] + c[2] * c[2] - 4.0, -2 * c[0], -2 * c[1], -2 * c[2], 1, 0, 0, 1, 0, 1};
    // An eigenvector is fixed only up to a factor, so the expected one is scaled to length 1. Its
    // squares sum to 100 + 4 + 16 + 36 + 3 = 159, which makes the norm about 12.61.
    double norm = 0.0;
    for (double v : expected)
        norm += v * v;
    norm = std::sqrt(norm);
    // M and N as FitQuadricTaubin builds them, in double for the reference.
    float M[100] = {}, N[100] = {};
    for (const CORVAPt& p : sphere.m_vPoints) {
        // The ten monomials at the point, in the order of the coefficients; the rows of g are
        // their derivatives by x, y and z.
        const float v[10] = {1, p.x, p.y, p.z, p.x * p.x, p.x * p.y, p.x * p.z, p.y * p.y, p.y * p.z, p.z * p.z};
        const float g[3][10] = {{0, 1, 0, 0, 2 * p.x, p.y, p.z, 0, 0, 0},
                                {0, 0, 1, 0, 0, p.x, 0, 2 * p.y, p.z, 0},
                                {0, 0, 0, 1, 0, 0, p.x, 0, p.y, 2 * p.z}};
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                // M is the mean of v * v^T and N the same for the gradients. Taubin's fit looks
                // for the coefficients with the smallest ratio of the two, the mean squared value
                // of the quadric over its mean squared gradient.
                M[i + 10 * j] += v[i] * v[j] / sphere.GetNumPoints();
                for (int k = 0; k < 3; ++k)
                    N[i + 10 * j] += g[k][i] * g[k][j] / sphere.GetNumPoints();
            }
    }
    float a[10];
    ASSERT_EQ(f.fit.SolveGeneralizedEigen(M, N, a), 0);
    // The solver may return the vector with either sign; making the x² coefficient positive
    // settles it.
    const double sign = a[4] > 0.0f ? 1.0 : -1.0;
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(sign * a[k], expected[k] / norm, 1e-3) << k;

    // The surface: 10,000 rays from the box centre, each meeting the sphere
    // once, the same rays for every call whatever was drawn before.
    const float coefficients[10] = {10, -2, -4, -6, 1, 0, 0, 1, 0, 1};
    CObjPtCloud bounds, first, second;
    // The box is the sphere's with one unit to spare on each side, so its centre is the sphere's
    // centre (1, 2, 3) and no ray leaves the box before it meets the surface.
    AddPoint(bounds, -2.0, -1.0, 0.0);
    AddPoint(bounds, 4.0, 5.0, 6.0);
    bounds.ComputeBoundingBox();
    f.fit.SampleQuadricSurface(coefficients, bounds, first);
    // Draws a number between the two calls, so the second would differ if the rays depended on the
    // state the generator was left in.
    CORVARandom::NextRaw();
    f.fit.SampleQuadricSurface(coefficients, bounds, second);
    ASSERT_EQ(first.GetNumPoints(), 10000);
    ASSERT_EQ(second.GetNumPoints(), 10000);
    for (int i = 0; i < 10000; ++i) {
        const CORVAPt& p = first.m_vPoints[static_cast<size_t>(i)];
        ASSERT_NEAR(std::sqrt((p.x - 1) * (p.x - 1) + (p.y - 2) * (p.y - 2) + (p.z - 3) * (p.z - 3)), 2.0f, 1e-4f);
        ASSERT_EQ(p.x, second.m_vPoints[static_cast<size_t>(i)].x);
    }
    CORVAView view;
    f.fit.m_pView = &view;
    f.fit.m_pDoc = nullptr;
    // The call returns -1 even when it has done its work, so the log and the view have to show
    // what happened.
    EXPECT_EQ(f.fit.FitQuadricTaubin(sphere), -1);
    EXPECT_TRUE(f.log.Contains("Taubin's method\n"));
    // The constant monomial has a zero gradient, so the first row and column of N are zero and its
    // rank is 9, not 10.
    EXPECT_TRUE(f.log.Contains("Pivoted Cholesky: rank = 9\n"));
    ASSERT_EQ(view.GetTemporaryClouds().size(), 1u);
    // The sphere's samples stop short of its poles, and so does their box.
    EXPECT_GT(view.GetTemporaryClouds()[0]->GetNumPoints(), 5000);
    EXPECT_FLOAT_EQ(view.GetTemporaryClouds()[0]->GetPointSize(), 2.0f);
    CObjPtCloud four;
    FillPtCloud(four, std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(f.fit.FitQuadricTaubin(four), -1);
    // Since -1 comes back either way, the unchanged number of clouds is what shows that four
    // points were refused.
    EXPECT_EQ(view.GetTemporaryClouds().size(), 1u);
}

TEST(CCalcFitCylinderOld, SelfTestsReturnMinusOneWithTheirLogLines)
{
    Fitter f;
    CORVAView view;
    f.fit.m_pView = &view;
    f.fit.m_pDoc = nullptr;
    // The self-tests have no success code to check, so the log lines below carry the result.
    EXPECT_EQ(f.fit.TestRotations(), -1);
    EXPECT_EQ(f.fit.TestTriangleIntersection(), -1);
    EXPECT_EQ(f.fit.TestGeneralizedEigen(), -1);
    const std::string& log = f.log.Text();
    EXPECT_TRUE(f.log.Contains("INTERSECTION!\n"));
    // The message checked above is also the tail of this one, so it would be found in either case;
    // only both checks together show that an intersection was reported.
    EXPECT_FALSE(f.log.Contains("NO INTERSECTION!\n"));
    EXPECT_TRUE(f.log.Contains("GE TEST CASE: solve a*v=lambda*b*v\n"));
    EXPECT_TRUE(f.log.Contains("  Rank(b) = 3\n"));
    EXPECT_TRUE(f.log.Contains("  b*L2\n"));
    // The matrix and the quaternion transform turn every point alike.
    size_t at = 0;
    int pairs = 0;
    // Walks the log pair by pair. Both labels are 5 characters long, so at + 5 is where the
    // numbers start, and going on from nextEnd keeps a pair from being read twice.
    while ((at = log.find("Old: ", at)) != std::string::npos) {
        const size_t end = log.find('\n', at);
        const size_t next = log.find("New: ", end);
        ASSERT_NE(next, std::string::npos);
        const size_t nextEnd = log.find('\n', next);
        EXPECT_EQ(log.substr(at + 5, end - at - 5), log.substr(next + 5, nextEnd - next - 5));
        at = nextEnd;
        ++pairs;
    }
    // Without this count the loop would also pass on a log that holds no pairs at all.
    EXPECT_EQ(pairs, 8);
    EXPECT_EQ(view.GetMarkerLines().size(), 6u);

    // Matrices row by row from column-major storage, full or lower only.
    f.log.Clear();
    const float m[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.5f, -6.0f};   // 2 x 3, leading dimension 2
    f.fit.LogMatrix(m, 2, 3, 2, "  full");
    // With lower set, a row stops at the diagonal: the 3.0 stored above it is not printed, though
    // it is still there in the array.
    f.fit.LogMatrix(m, 2, 2, 2, "  lower", true);
    EXPECT_EQ(f.log.Text(),
              "  full\n\t1.0000\t3.0000\t5.5000\n\t2.0000\t4.0000\t-6.0000\n"
              "  lower\n\t1.0000\n\t2.0000\t4.0000\n");
}

// The evaluation four points at a time against the point-by-point rows, bit
// for bit in every residual and derivative, the used count and the sum: on
// counts that are and are not multiples of four, with the radius free and
// held, without derivatives, with points on the axis, just inside and just
// outside the near-axis limit, a point holding a NaN and huge coordinates,
// on 1 and 16 threads.
TEST(CCalcFitCylinderOld, TheEvaluationFourPointsAtATimeGivesEachPointsRows)
{
    namespace oc = orvena::fitting::oldcylinder;
    struct Case {
        const char* name;
        size_t points;
        bool radiusHeld, derivatives;
        int special;   // 0 none; 1 axis points and the near-axis limit; 2 a NaN and huge coordinates
    };
    // The counts leave 0, 3, 1, 2, 1 and 3 points over after groups of four, so every possible
    // remainder occurs, and the last case has no full group at all.
    const Case cases[] = {
        {"a multiple of four", 40000, false, true, 0},   {"three left over", 40003, false, true, 1},
        {"radius held", 20001, true, true, 1},           {"residuals only", 20002, false, false, 1},
        {"a NaN and huge values", 1001, false, true, 2}, {"fewer than four", 3, false, true, 1},
    };
    const float p[5] = {0.31f, -0.27f, 0.4f, -0.85f, 2.5f};
    const oc::Rotation R(p[2], p[3]);
    const double nearAxis = 1e-4 * static_cast<double>(p[4]);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Seeding with the count gives each case its own points and the same ones on every run.
        std::mt19937 random(static_cast<unsigned>(k.points));
        std::uniform_real_distribution<float> uniform(-4.0f, 4.0f);
        std::vector<float> local(3 * k.points);
        for (float& x : local)
            x = uniform(random);
        // Points whose rotated X, Y land on -p0, -p1 plus a small offset:
        // on the axis, or at distances about the near-axis limit.
        const auto onAxis = [&](size_t i, float offset) {
            // The point is chosen in the turned frame, where the axis is at X = -p[0], Y = -p[1],
            // and the transposed rotation takes it back to local coordinates. The offset is then
            // its distance from the axis, up to rounding.
            const float P[3] = {-p[0] + offset, -p[1], uniform(random)};
            oc::Rotation::ApplyTransposed(R.m, P, &local[3 * i]);
        };
        if (k.special == 1)
            for (size_t i = 0; i < k.points; i += 7) {
                // With a radius of 2.5 the limit is 2.5e-4, so the offsets are 0, 1.25e-4, 2.5e-4
                // and 5e-4. Steps of 7 put these points at different places within a group of
                // four: points 0, 7, 14 and 21 come at places 0, 3, 2 and 1.
                const float offsets[] = {0.0f, 0.5f * float(nearAxis), float(nearAxis), 2.0f * float(nearAxis)};
                onAxis(i, offsets[(i / 7) % 4]);
            }
        if (k.special == 2) {
            // One coordinate of point 500 is a NaN. The square of 3e18 still fits into a float,
            // while that of 2e19, 4e38, is above the largest float.
            local[3 * 500 + 1] = std::nanf("");
            local[3 * 17] = 3e18f;
            local[3 * 18 + 2] = -2e19f;
        }
        const size_t rows = 3 * k.points;
        const size_t columns = k.radiusHeld ? 4 : 5;
        // The 7s mark entries that were never written: a row that one evaluation fills and the
        // other leaves alone shows up in the byte comparison.
        std::vector<float> r0(rows, 7.0f), j0(rows * 5, 7.0f);
        int used0 = 0;
        double sum0 = 0.0;
        // The reference: one point after another, with the squares of the used points added in
        // index order. The grouped evaluation has to reach the same bits, so it must keep to that
        // order of rounding.
        for (size_t i = 0; i < k.points; ++i)
            if (oc::EvaluatePoint(local, i, rows, p, R, nearAxis, r0.data(), k.derivatives ? j0.data() : nullptr,
                                  k.radiusHeld)) {
                ++used0;
                for (size_t c = 0; c < 3; ++c)
                    sum0 += static_cast<double>(r0[3 * i + c]) * r0[3 * i + c];
            }
        for (int threads : {1, 16}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            std::vector<float> r(rows, 7.0f), j(rows * 5, 7.0f);
            const oc::Evaluation e = oc::EvaluateCylinder(local, p, r.data(), k.derivatives ? j.data() : nullptr,
                                                          k.radiusHeld);
            orvena::objects::SetMeshLoopThreadOverride(0);
            EXPECT_EQ(e.used, used0) << threads;
            // Two NaNs can differ in their bits, so a NaN sum is only asked to be a NaN. Other
            // sums are compared as bytes, which also tells 0 from -0.
            if (std::isnan(sum0)) {
                EXPECT_TRUE(std::isnan(e.sum)) << threads;
            } else {
                EXPECT_EQ(std::memcmp(&e.sum, &sum0, sizeof sum0), 0) << threads;
            }
            EXPECT_EQ(std::memcmp(r.data(), r0.data(), sizeof(float) * rows), 0) << threads;
            // With the radius held there are only four columns to compare. Without derivatives
            // both arrays still hold their 7s, so the check passes only if nothing was written.
            EXPECT_EQ(std::memcmp(j.data(), j0.data(), sizeof(float) * rows * columns), 0) << threads;
        }
        if (k.special == 1) {
            // Makes sure the axis points were really turned away; otherwise the special rows would
            // test nothing.
            EXPECT_LT(used0, static_cast<int>(k.points));
        }
    }
}

}   // namespace

// The evaluation runs on several threads for large clouds: residuals,
// Jacobian, error and the refined cylinder are the same bits on 1 and 8
// threads, points on the axis (zero rows) included.
TEST(CCalcFitCylinderOld, LargeCloudsGiveTheSameFitOnOneAndEightThreads)
{
    std::vector<double> xyz = CylinderPoints(kTilted, 120, 400, 0.02);
    // Fifty points exactly on the axis at heights 0 to 9.8, added to the 48,000 on the surface.
    // They have no direction away from the axis, so their rows are the zero ones.
    for (int i = 0; i < 50; ++i)
        for (int k = 0; k < 3; ++k)
            xyz.push_back(kTilted.base[k] + 0.2 * i * kTilted.axis[k]);
    CObjPointCloud cloud(0, 1);
    FillPointCloud(cloud, xyz);
    const float base[3] = {float(kTilted.base[0]), float(kTilted.base[1]), float(kTilted.base[2])};
    const float top[3] = {base[0] + float(kTilted.axis[0]), base[1] + float(kTilted.axis[1]),
                          base[2] + float(kTilted.axis[2])};
    struct Run {
        std::vector<float> residuals, jacobian, fitted;
        float error = 0.0f;
        int refined = -1;
    };
    Run runs[2];
    for (int run = 0; run < 2; ++run) {
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 8);
        Fitter f;
        std::vector<float> local;
        float p[5];
        ASSERT_EQ(f.fit.SetupLocalFrame(cloud, local, base, top, float(kTilted.radius), p), 0);
        const int rows = static_cast<int>(local.size());
        CMathFloatVector r(rows);
        CMathFloatMatrix J(rows, 5);
        ASSERT_EQ(f.fit.EvaluateResiduals(local, p, r, J, &runs[run].error), 0);
        runs[run].residuals.assign(r.data, r.data + rows);
        runs[run].jacobian.assign(J.data, J.data + 5 * rows);
        // The radius starts at 2 where the true one is 2.5, so the refinement has something to do
        // on both thread counts.
        float b[3] = {base[0], base[1], base[2]}, t[3] = {top[0], top[1], top[2]}, radius = 2.0f;
        runs[run].refined = f.fit.RefineCylinder(cloud, b, t, &radius);
        runs[run].fitted = {b[0], b[1], b[2], t[0], t[1], t[2], radius};
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    // Equal results alone would not be enough, as two failed runs would also agree.
    EXPECT_EQ(runs[0].refined, 0);
    EXPECT_EQ(runs[1].refined, runs[0].refined);
    EXPECT_EQ(std::memcmp(&runs[1].error, &runs[0].error, sizeof(float)), 0);
    EXPECT_TRUE(runs[1].residuals == runs[0].residuals);
    EXPECT_TRUE(runs[1].jacobian == runs[0].jacobian);
    EXPECT_TRUE(runs[1].fitted == runs[0].fitted);
    ExpectCylinder(runs[0].fitted.data(), runs[0].fitted.data() + 3, runs[0].fitted[6], kTilted, 0.05);
}

// The residuals' sum of squares on several threads against the plain loop,
// bit for bit: on noise, on terms whose size keeps growing (the sum crossing
// many powers of two inside and between blocks), on terms that land on half
// steps of the sum's grid (3² added to a sum between 2^53 and 2^54, where
// the grid is 2), with zeros, and with a NaN.
TEST(CCalcFitCylinderOld, TheSumOfSquaresOnManyThreadsIsThePlainLoops)
{
    struct Case {
        const char* name;
        size_t count;
        int kind;
    };
    const Case cases[] = {
        {"noise", 2000000, 0}, {"growing terms", 1500000, 1}, {"half steps", 600000, 2},
        {"zeros", 900000, 3},  {"a NaN", 500000, 4},          {"below four blocks", 200000, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::mt19937 random(static_cast<unsigned>(7 + k.kind));
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        std::vector<float> r(k.count);
        for (size_t j = 0; j < k.count; ++j) {
            const float x = uniform(random);
            // Kind 1 grows to nearly 1e8, with squares up to 1e16. Kind 2 starts at 1.5 * 2^26,
            // whose square is 1.125 * 2^53; each 9 added then falls halfway between 8 and 10 and
            // rounds to 8. Two terms in turn add 16, while a block summed apart would bring 18.
            // Kind 3 has whole runs of 70,000 zeros.
            if (k.kind == 0)
                r[j] = x;
            else if (k.kind == 1)
                r[j] = x * std::pow(10.0f, static_cast<float>(j) * 8.0f / static_cast<float>(k.count));
            else if (k.kind == 2)
                r[j] = j == 0 ? 1.5f * 67108864.0f : 3.0f;
            else if (k.kind == 3)
                r[j] = j % 3 == 0 || (j / 70000) % 2 == 1 ? 0.0f : x;
            else
                r[j] = j == k.count / 2 ? std::nanf("") : x;
        }
        // The reference adds strictly from left to right. The square of a float is exact in a
        // double, so only the additions round, and their order decides the last bits.
        double plain = 0.0;
        for (float x : r)
            plain += static_cast<double>(x) * x;
        for (int threads : {1, 16}) {
            // The thread count is passed directly here, so no override has to be set and put back.
            const double sum = orvena::fitting::oldcylinder::OrderedSquareSum(r.data(), r.size(), threads);
            if (std::isnan(plain)) {
                EXPECT_TRUE(std::isnan(sum)) << threads;
            } else {
                EXPECT_EQ(std::memcmp(&sum, &plain, sizeof sum), 0) << threads << " threads: " << sum << " " << plain;
            }
        }
    }
}
