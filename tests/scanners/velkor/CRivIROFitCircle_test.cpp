// The Velkor circle fit: the planar fit on exact and noisy arcs, its failures,
// the best-iterate rule, points on the centre, the fit in space, and command
// 33126 through the dispatcher with the scripted radius dialog.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../ScannerCommandTest.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "fitting/CFitCylinderDlg.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "scanners/velkor/CRivIROFitCircle.h"
#include "scanners/velkor/VelkorFitCommands.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::platform::DialogModel;
using orvena::platform::MsgResult;
namespace cmd = orvena::scanners::cmd;

// n points on the arc [from, to) of the circle (cx, cy, r) in z = 0, each
// moved radially by a fixed pseudo-random amount up to ±noise.
CObjPtCloud ArcCloud(float cx, float cy, float r, int n, double from = 0.0, double to = 2.0 * M_PI, float noise = 0.0f)
{
    CObjPtCloud cloud;
    // The seed restarts on each call, so the same arguments give the same cloud and a failing
    // noisy case can be repeated exactly.
    unsigned state = 12345u;
    for (int i = 0; i < n; ++i) {
        // The end angle is left out so that a full turn does not repeat its first point. With n =
        // 2 over 2π the points sit at 0 and π, opposite each other.
        const double t = from + (to - from) * i / n;
        state = state * 1103515245u + 12345u;
        // Bits 8 to 23 of the state give 0 to 65535, which maps to -1 to +1: 0 yields -noise,
        // 65535 yields +noise. A noise of zero leaves the radius exactly r.
        const double jitter = noise * (static_cast<double>((state >> 8) & 0xFFFF) / 32767.5 - 1.0);
        const double rr = r + jitter;
        const float p[3] = {static_cast<float>(cx + rr * std::cos(t)), static_cast<float>(cy + rr * std::sin(t)), 0.0f};
        cloud.AddPoint(CORVAPt::At(p));
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// One row of the table for the planar fit. The angles are in radians, and the single tolerance
// bounds both centre coordinates and the radius, so it is wider for short or noisy arcs.
struct PlanarCase {
    const char* name;
    double from, to;
    int points;
    float noise;
    float radiusIn;   // < 0: fitted
    float tolerance;
};

class CircleFit2D : public ::testing::TestWithParam<PlanarCase> {
protected:
    // Captures the monitor text of one case. The fixture is built anew for each case, so lines
    // from an earlier fit cannot satisfy the checks.
    orvena::test::MonitorCapture log;
};

TEST_P(CircleFit2D, FindsTheCircle)
{
    const PlanarCase& c = GetParam();
    const CObjPtCloud cloud = ArcCloud(1.5f, -2.0f, 5.333f, c.points, c.from, c.to, c.noise);
    CRivIROFitCircle fit;
    float centre[2] = {0.0f, 0.0f};
    // The radius is passed in and out: a negative value asks for it to be fitted, any other is
    // held while only the centre moves.
    float radius = c.radiusIn;
    ASSERT_EQ(fit.FitCircle2D(cloud, centre, &radius), 0);
    EXPECT_NEAR(centre[0], 1.5f, c.tolerance);
    EXPECT_NEAR(centre[1], -2.0f, c.tolerance);
    EXPECT_NEAR(radius, 5.333f, c.tolerance);
    // A held radius must come back bit for bit. The tolerance check above would still pass if the
    // iteration had shifted it slightly.
    if (c.radiusIn >= 0.0f) {
        EXPECT_EQ(radius, c.radiusIn);
    }
    // FitCircle2D derives this flag from the sign of the incoming radius. Tests that call
    // IterateCircle or ComputeResidualsAndJacobian directly bypass that step and have to set it
    // themselves.
    EXPECT_EQ(fit.radiusFixed, c.radiusIn >= 0.0f ? 1 : 0);
    EXPECT_TRUE(log.Contains("**Start fitting circle**")) << log.Text();
    // "Mittlerer Fehler" is German for mean error. Only the line for iteration 0 is required,
    // because the number of further iterations depends on the case.
    EXPECT_TRUE(log.Contains(" 0: Mittlerer Fehler: ")) << log.Text();
    EXPECT_TRUE(log.Contains("**End fitting circle**\n\n")) << log.Text();
}

// ThreePoints is the smallest input that determines three unknowns. QuarterArc starts at 0.3 so
// that its ends do not fall on the axes, and the fixed cases reuse the true radius 5.333, so the
// centre is still the known one.
INSTANTIATE_TEST_SUITE_P(Arcs, CircleFit2D,
                         ::testing::Values(PlanarCase{"Full", 0.0, 2.0 * M_PI, 360, 0.0f, -1.0f, 1e-4f},
                                           PlanarCase{"QuarterArc", 0.3, 0.3 + M_PI / 2, 200, 0.0f, -1.0f, 1e-3f},
                                           PlanarCase{"ThreePoints", 0.0, 2.0 * M_PI, 3, 0.0f, -1.0f, 1e-3f},
                                           PlanarCase{"FixedRadius", 0.0, M_PI, 100, 0.0f, 5.333f, 1e-4f},
                                           PlanarCase{"NoisyHalf", 0.0, M_PI, 2000, 0.01f, -1.0f, 5e-3f},
                                           PlanarCase{"NoisyFixed", 1.0, 2.5, 2000, 0.01f, 5.333f, 1e-2f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CircleFit2DFailures, TooFewCollinearOrCoincidentPointsFail)
{
    orvena::test::MonitorCapture log;
    // The points are (5, 0) and (-5, 0) up to rounding. With a fixed radius only two unknowns
    // remain, yet two points are still expected to fail.
    CObjPtCloud two = ArcCloud(0.0f, 0.0f, 5.0f, 2);
    CObjPtCloud line;
    // These points all satisfy y = x / 2 - 1, for example (0, -1) and (1, -0.5), so no finite
    // circle passes through them.
    for (int i = 0; i < 20; ++i) {
        const float p[3] = {0.5f * i, 0.25f * i - 1.0f, 0.0f};
        line.AddPoint(CORVAPt::At(p));
    }
    CObjPtCloud same;
    for (int i = 0; i < 10; ++i) {
        const float p[3] = {3.0f, 4.0f, 0.0f};
        same.AddPoint(CORVAPt::At(p));
    }
    // A null cloud pointer stands for the empty cloud declared below the table.
    const struct {
        const char* name;
        const CObjPtCloud* cloud;
        float radius;
    } cases[] = {{"empty", nullptr, -1.0f},   {"two points", &two, -1.0f},      {"two points fixed", &two, 5.0f},
                 {"collinear", &line, -1.0f}, {"collinear fixed", &line, 2.0f}, {"coincident", &same, -1.0f}};
    const CObjPtCloud empty;
    for (const auto& c : cases) {
        CRivIROFitCircle fit;
        // The 7s are markers: a failed fit must leave the caller's centre and radius as they were,
        // so a caller can keep its earlier values.
        float centre[2] = {7.0f, 7.0f};
        float radius = c.radius;
        EXPECT_EQ(fit.FitCircle2D(c.cloud ? *c.cloud : empty, centre, &radius), -1) << c.name;
        EXPECT_EQ(centre[0], 7.0f) << c.name;
        EXPECT_EQ(radius, c.radius) << c.name;
    }
}

TEST(CircleFitIteration, ExactDataStoppingInIterationOneReturnsIterationZero)
{
    orvena::test::MonitorCapture log;
    const CObjPtCloud cloud = ArcCloud(0.0f, 0.0f, 5.0f, 100);
    CRivIROFitCircle fit;
    fit.radiusFixed = 0;
    // A start 2e-4 off the centre: its error lies above the stop value 1e-6,
    // one Gauss-Newton step brings the error below it.
    float centre[2] = {2e-4f, 0.0f};
    // With the true radius, the offset gives radial residuals of about 2e-4 · cos t, a root mean
    // square near 1.4e-4. That is well above the stop value, so iteration 0 cannot end the loop.
    float radius = 5.0f;
    // Stopping early counts as success, even though the values handed back are the start values.
    ASSERT_EQ(fit.IterateCircle(cloud, centre, &radius), 0);
    ASSERT_TRUE(log.Contains(" 1: Mittlerer Fehler: 0.000000")) << log.Text();
    EXPECT_FALSE(log.Contains(" 2: Mittlerer Fehler")) << log.Text();
    EXPECT_TRUE(log.Contains("Stopped due to val < limit")) << log.Text();
    // Iteration 1 is never kept, however good.
    EXPECT_EQ(centre[0], 2e-4f);
    EXPECT_EQ(centre[1], 0.0f);
    EXPECT_EQ(radius, 5.0f);
}

TEST(CircleFitIteration, IterationTwoOnReplacesABetterIterationZero)
{
    orvena::test::MonitorCapture log;
    const CObjPtCloud cloud = ArcCloud(0.0f, 0.0f, 5.0f, 100, 0.0, 2.0 * M_PI, 0.02f);
    CRivIROFitCircle fit;
    fit.radiusFixed = 0;
    // The start is about 0.36 off the centre and 0.5 short in radius. The noise keeps the mean
    // error near 0.01, far above the stop value, so the loop must run past iteration 1. A result
    // within 5e-3 can then only come from a later iterate.
    float centre[2] = {0.3f, -0.2f};
    float radius = 4.5f;
    ASSERT_EQ(fit.IterateCircle(cloud, centre, &radius), 0);
    EXPECT_TRUE(log.Contains(" 2: Mittlerer Fehler")) << log.Text();
    EXPECT_NEAR(centre[0], 0.0f, 5e-3f);
    EXPECT_NEAR(centre[1], 0.0f, 5e-3f);
    EXPECT_NEAR(radius, 5.0f, 5e-3f);
}

TEST(CircleFitIteration, APointOnTheCentreCountsInTheErrorOnly)
{
    // The 99 ring points come first, so the added centre point has index 99. Each point owns two
    // rows, which puts it in rows 198 and 199.
    CObjPtCloud cloud = ArcCloud(0.0f, 0.0f, 5.0f, 99);
    const float centrePoint[3] = {0.0f, 0.0f, 0.0f};
    cloud.AddPoint(CORVAPt::At(centrePoint));
    CRivIROFitCircle fit;
    fit.radiusFixed = 0;
    const float params[3] = {0.0f, 0.0f, 5.0f};
    // Both start with the wrong size on purpose; ComputeResidualsAndJacobian has to resize them to
    // the cloud.
    CMathFloatMatrix A(1, 1);
    CMathFloatVector b(1);
    float error = 0.0f;
    ASSERT_EQ(fit.ComputeResidualsAndJacobian(cloud, params, 5.0f, A, b, &error), 0);
    // These are assertions because the indices below depend on the shape: the data is stored
    // column by column, so row r of column c is at r + 200 · c.
    ASSERT_EQ(A.rows, 200);
    ASSERT_EQ(A.columns, 3);
    // The centre point's rows: no derivative, but its distance 5 from the
    // circle enters the error over all 100 points.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(A.data[198 + 200 * c], 0.0f);
        EXPECT_EQ(A.data[199 + 200 * c], 0.0f);
    }
    // The direction from the centre to a point on it is undefined, so only the length of the
    // residual is checked, not how it splits into x and y.
    EXPECT_NEAR(std::hypot(b.data[198], b.data[199]), 5.0f, 1e-6f);
    // The error is a root mean square: the ring contributes almost nothing, leaving sqrt(5² / 100)
    // = 0.5.
    EXPECT_NEAR(error, 0.5f, 1e-5f);

    // The fit keeps the circle of the other points.
    orvena::test::MonitorCapture log;
    float centre[2];
    float radius = -1.0f;
    // The start values come from the ring alone, while the iteration below runs on the cloud with
    // the centre point. This tests the iteration's handling of that point apart from the start
    // values.
    const CObjPtCloud ring = ArcCloud(0.0f, 0.0f, 5.0f, 99);
    float start[2];
    float startRadius = 0.0f;
    fit.radiusFixed = 0;
    ASSERT_EQ(fit.ComputeStartValues(ring, start, &startRadius), 0);
    // IterateCircle overwrites its centre and radius in place, so it gets copies of the start
    // values.
    centre[0] = start[0];
    centre[1] = start[1];
    radius = startRadius;
    ASSERT_EQ(fit.IterateCircle(cloud, centre, &radius), 0);
    EXPECT_NEAR(centre[0], 0.0f, 1e-4f);
    EXPECT_NEAR(centre[1], 0.0f, 1e-4f);
    EXPECT_NEAR(radius, 5.0f, 1e-4f);
}

TEST(CircleFitIteration, FewerUsablePointsThanParametersFail)
{
    // Two of three points lie within 0.001 r of the centre.
    CObjPtCloud cloud;
    // The limit is 0.001 · 5 = 0.005. The second and third points lie 0.001 and 0.002 from the
    // centre, so only the first is usable.
    const float points[3][3] = {{5.0f, 0.0f, 0.0f}, {0.001f, 0.0f, 0.0f}, {0.0f, 0.002f, 0.0f}};
    for (const auto& p : points)
        cloud.AddPoint(CORVAPt::At(p));
    CRivIROFitCircle fit;
    CMathFloatMatrix A;
    CMathFloatVector b(1);
    float error = -1.0f;
    const float params[3] = {0.0f, 0.0f, 5.0f};
    fit.radiusFixed = 0;
    EXPECT_EQ(fit.ComputeResidualsAndJacobian(cloud, params, 5.0f, A, b, &error), -1);
    // Holding the radius leaves two unknowns, but still one usable point. Points are counted here,
    // not rows: the two rows of that point would otherwise match the two unknowns.
    fit.radiusFixed = 1;
    EXPECT_EQ(fit.ComputeResidualsAndJacobian(cloud, params, 5.0f, A, b, &error), -1);
    // The error keeps its marker value, as it is written only on success.
    EXPECT_EQ(error, -1.0f);
}

// A circle of radius 5 about (1, 2, 3) in the plane with normal (0, 0.6, 0.8).
CObjPtCloud TiltedCircle(int n)
{
    // u and v are unit vectors at right angles to each other and to the normal (0.8 · 0.6 - 0.6 ·
    // 0.8 = 0), so each point is exactly 5 from the centre. For example, t = 0 gives (6, 2, 3) and
    // t = π/2 gives (1, 6, 0).
    const double u[3] = {1.0, 0.0, 0.0}, v[3] = {0.0, 0.8, -0.6};
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * i / n;
        float p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<float>((k == 0   ? 1.0
                                       : k == 1 ? 2.0
                                                : 3.0) +
                                      5.0 * (std::cos(t) * u[k] + std::sin(t) * v[k]));
        cloud.AddPoint(CORVAPt::At(p));
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(CircleFitInSpace, ACloudWithANonFinitePointFails)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud = TiltedCircle(40);
    // Written straight into the point list after the bounding box was computed, so the stored box
    // still describes finite points.
    cloud.m_vPoints[3].z = INFINITY;
    CRivIROFitCircle fit;
    CObjCircle circle;
    // A marker radius: the output circle must stay unchanged when the fit fails.
    circle.SetRadius(2.0f);
    EXPECT_EQ(fit.FitCircleToCloud(cloud, -1.0f, circle), -1);
    EXPECT_EQ(circle.GetRadius(), 2.0f);
    // The planar fit fails on such points by itself.
    cloud.m_vPoints[3].z = 0.0f;
    // Point 3 is finite again, so the NaN alone has to cause this failure.
    cloud.m_vPoints[5].x = NAN;
    float centre[2], radius = -1.0f;
    EXPECT_EQ(fit.FitCircle2D(cloud, centre, &radius), -1);
}

TEST(CircleFitInSpace, TiltedCircleWithItsPlaneNormal)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud = TiltedCircle(180);
    // The second pass holds a radius of 4 on a circle of 5. Each point then misses by 1 and the
    // error can never reach the stop value, but by symmetry the best centre is unchanged and the
    // fit must still succeed.
    for (const float radius : {-1.0f, 4.0f}) {
        CRivIROFitCircle fit;
        CObjCircle circle;
        ASSERT_EQ(fit.FitCircleToCloud(cloud, radius, circle), 0);
        float x, y, z;
        circle.GetCenter(x, y, z);
        EXPECT_NEAR(x, 1.0f, 1e-3f);
        EXPECT_NEAR(y, 2.0f, 1e-3f);
        EXPECT_NEAR(z, 3.0f, 1e-3f);
        EXPECT_NEAR(circle.GetRadius(), radius < 0.0f ? 5.0f : 4.0f, 1e-4f);
        circle.GetNormal(x, y, z);
        // A plane has two opposite unit normals and either is accepted, hence the absolute value
        // of the dot product with (0, 0.6, 0.8).
        EXPECT_NEAR(std::fabs(0.6f * y + 0.8f * z), 1.0f, 1e-5f);
        EXPECT_NEAR(x, 0.0f, 1e-5f);
    }
}

// Registers the commands and sets the radius setting for each test, then undoes both. The setting
// belongs to the application object, so without the restore it would leak into later tests.
class CircleCommandTest : public orvena::test::ScannerCommandTest {
protected:
    CircleCommandTest()
    {
        orvena::scanners::RegisterVelkorFitCommands();
        m_saved = CORVAApp::GetCurrent()->m_Settings.m_RivIRO.m_fCylRad;
        // Differs from the radius 5 of the test circles, so a setting used by mistake in place of
        // the fitted radius would show.
        CORVAApp::GetCurrent()->m_Settings.m_RivIRO.m_fCylRad = 5.333f;
    }
    ~CircleCommandTest() override
    {
        CORVAApp::GetCurrent()->m_Settings.m_RivIRO.m_fCylRad = m_saved;
        CORVADispatcher::Unregister(cmd::VelkorFitCircle);
        CORVADispatcher::Unregister(cmd::VelkorFitCylinder);
    }

    // The radius dialog, checked as it opens; `fixed` with `text` typed.
    void ScriptDialog(bool fixed, const std::string& text, bool ok = true)
    {
        // The callback runs later, when the command opens the dialog. It captures by value because
        // the arguments of ScriptDialog are gone by then.
        log.services.ui.ExpectDialog(CFitCylinderDlg::IDD, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Fit Circle");
            EXPECT_FALSE(m.GetBool(CFitCylinderDlg::IDC_FIXED));
            auto& check = m.Field(CFitCylinderDlg::IDC_FIXED);
            check.flag = true;
            // Setting the flag does not notify the dialog, so the handler is called by hand, as a
            // click would do.
            check.onChange(check);
            // Checked, the edit shows the "CylRad" setting.
            EXPECT_EQ(m.GetText(CFitCylinderDlg::IDC_VALUE), "5.33300");
            // The box is switched on first in either case, so a fitted run also covers switching
            // it off again.
            check.flag = fixed;
            check.onChange(check);
            // The text goes in after the handler has run, since the handler fills the edit with
            // the setting and could replace what was typed.
            if (fixed)
                m.SetText(CFitCylinderDlg::IDC_VALUE, text);
            return ok;
        });
    }

private:
    float m_saved = 0.0f;
};

TEST_F(CircleCommandTest, FitsEveryGoodCloudAndReportsEachBadOne)
{
    CObjPtCloud* ring = Add(TiltedCircle(90), "Ring");
    CObjPtCloud* two = Add(ArcCloud(0.0f, 0.0f, 5.0f, 2), "Two");
    CObjPtCloud line;
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {1.0f * i, 2.0f * i, 3.0f * i};
        line.AddPoint(CORVAPt::At(p));
    }
    line.ComputeBoundingBox();
    CObjPtCloud* straight = Add(std::move(line), "Line");
    CObjTriMesh* mesh = Add(CObjTriMesh(), "Mesh");
    ScriptDialog(false, "");
    // One message is expected for each of the two-point cloud, the straight line and the mesh,
    // which is no point cloud.
    for (int i = 0; i < 3; ++i)
        log.services.ui.ExpectMessage("Fitting failed", MsgResult::Ok);
    // A bad cloud comes before the good one, so the command has to carry on after a failure.
    Run(cmd::VelkorFitCircle, {two, ring, straight, mesh});
    // Done requires the whole script to be used up: one dialog serves all four objects, and none
    // of the three messages is missing.
    EXPECT_TRUE(log.services.ui.Done());

    const auto circles = WithStatus("Fitted circle");
    ASSERT_EQ(circles.size(), 1u);
    auto* circle = dynamic_cast<CObjCircle*>(circles[0]);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetName(), "Ring");
    EXPECT_NEAR(circle->GetRadius(), 5.0f, 1e-4f);
    // Four inputs plus one circle; the failed objects add nothing to the document.
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Circle");

    // One undo step removes the circle and leaves the inputs in place.
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 4);
    EXPECT_TRUE(WithStatus("Fitted circle").empty());
}

TEST_F(CircleCommandTest, FixedRadiusStaysAndCancelChangesNothing)
{
    CObjPtCloud* ring = Add(TiltedCircle(90), "Ring");
    // The radius is typed before cancelling, so this shows that entered values are dropped too.
    ScriptDialog(true, "4.25", false);
    Run(cmd::VelkorFitCircle, {ring});
    EXPECT_EQ(Count(), 1);

    ScriptDialog(true, "4.25");
    Run(cmd::VelkorFitCircle, {ring});
    EXPECT_TRUE(log.services.ui.Done());
    const auto circles = WithStatus("Fitted circle");
    ASSERT_EQ(circles.size(), 1u);
    // Exact equality is possible because 4.25 has an exact float representation. The cloud's own
    // radius is 5, so a fitted value could not pass.
    EXPECT_EQ(dynamic_cast<CObjCircle*>(circles[0])->GetRadius(), 4.25f);
}

}   // namespace

namespace {

TEST(CircleFitNormalEquations, SolvesRegularSystemsAndRefusesSingularOnes)
{
    // Row by row with a stride of 3.
    const double regular[9] = {4.0, 2.0, 0.0, 2.0, 3.0, 1.0, 0.0, 1.0, 2.0};
    const double b[3] = {6.0, 6.0, 3.0};   // x = (1, 1, 1)
    float x[3] = {0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(CRivIROFitCircle::SolveNormalEquations(3, regular, b, x));
    for (const float v : x)
        EXPECT_NEAR(v, 1.0f, 1e-6f);
    // The upper-left 2 × 2 alone: 4x + 2y = 6, 2x + 3y = 6.
    float x2[2] = {0.0f, 0.0f};
    // The stride stays 3 for a 2 × 2 system: entries 0, 1, 3 and 4 are read. Reading the matrix as
    // packed would take 0 and 2 as the second row and give another solution.
    ASSERT_TRUE(CRivIROFitCircle::SolveNormalEquations(2, regular, b, x2));
    EXPECT_NEAR(x2[0], 0.75f, 1e-6f);
    EXPECT_NEAR(x2[1], 1.5f, 1e-6f);

    // The first two rows are equal, so the determinant is zero although no diagonal entry is.
    const double singular[9] = {1.0, 1.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    const double zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Comparisons with NaN are false, so a pivot check that only asks whether the value is too
    // small would let this matrix through.
    const double notFinite[9] = {NAN, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const double* A : {singular, zero, notFinite}) {
        // The solution is written only on success; a refused system leaves the caller's values
        // alone.
        float kept[3] = {7.0f, 7.0f, 7.0f};
        EXPECT_FALSE(CRivIROFitCircle::SolveNormalEquations(3, A, b, kept));
        EXPECT_EQ(kept[0], 7.0f);
    }
}

}   // namespace
