// The min-max fit of one cloud and its LP iterations on the circle and the
// 2-D line, against CGAL's minimum-width annulus and smallest enclosing
// circle, and the fit command through the scripted UI.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MinMaxPeers.h"
#include "MinMaxSamples.h"
#include "core/CORVAAfxObject.h"
#include "fitting/CCalcMinMaxCircle.h"
#include "fitting/CCalcMinMaxLine.h"
#include "fitting/CFitObjectDlg.h"
#include "objects/CObjCircle.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "support/LogCapture.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::test::FillCloud;
using orvena::test::RingXY;

// The in/out values of one fit, as the command keeps them.
struct Values {
    // These defaults are also the start values of a fit: the axis along z and radius 1. Tests that
    // expect a failure compare against them to see that nothing was written.
    float position[3] = {0, 0, 0};
    float second[3] = {0, 0, 0};
    float direction1[3] = {0, 0, 1};
    float direction2[3] = {1, 0, 0};
    float radius = 1.0f, angle = 0.0f, length = 0.0f;
    int kinds[5] = {0, 0, 0, 0, 0};
};

// The fields of v go in by reference, so a successful fit overwrites its own start values. Use a
// fresh Values for each independent fit. An empty probe list means no radius compensation is asked
// for.
int Fit(CORVAMinMaxFitBase& fit, CObjPtCloud& cloud, Values& v, CORVAMinMaxOutput& out, int fitType,
        const std::vector<float>& probe = {})
{
    return fit.MinMaxFitCloud(cloud, v.position, v.second, v.direction1, v.direction2, v.radius, v.angle, v.length,
                              v.kinds, probe, out, fitType);
}

TEST(MinMaxFit, ExactCircleStopsAtTheStartOfPassEight)
{
    orvena::test::LogCapture log;
    CObjPtCloud cloud;
    // Steps of 2 pi / 10 = 36 degrees from 0.2 rad. The end of the span is left out, so the first
    // point is not repeated.
    RingXY(cloud, 2.0, -1.0, 5.0, 10, 0.2, 2 * M_PI);
    CCalcMinMaxCircle fit;
    fit.m_pMonitor = log.Monitor();
    Values v;
    CORVAMinMaxOutput out;
    ASSERT_EQ(Fit(fit, cloud, v, out, 0), 0);
    // The exact count ties the test to the start values and the stop rule: a change to either can
    // alter it even when the circle stays correct.
    EXPECT_EQ(fit.lpCount, 8);
    EXPECT_TRUE(log.Contains("\n07: z = ")) << log.Text();
    EXPECT_FALSE(log.Contains("\n08: z = "));
    EXPECT_NEAR(v.radius, 5.0f, 2e-5f);
    EXPECT_NEAR(v.position[0], 2.0f, 2e-5f);
    EXPECT_NEAR(v.position[1], -1.0f, 2e-5f);
    EXPECT_LT(out.range, 1e-5);
    EXPECT_TRUE(log.Contains("Fitting: "));
}

TEST(MinMaxFit, LargeCloudsAreSampledAndGiveTheSameResultTwice)
{
    orvena::test::LogCapture log;
    CObjPtCloud cloud;
    // 1500 points exceed the limit of 1000 that the log reports below, which is what turns
    // sampling on.
    RingXY(cloud, 0.5, 0.25, 10.0, 1500, 0.0, 2 * M_PI, 0.05, 11);
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        std::vector<double> params[2];
        for (int run = 0; run < 2; ++run) {
            // Both runs share one log, so without this the second run could pass on text left by
            // the first.
            log.Clear();
            // The LP passes (the circumscribing circle alone is solved exactly).
            orvena::test::LpIteration<CCalcMinMaxCircle> fit;
            fit.m_pMonitor = log.Monitor();
            Values v;
            CORVAMinMaxOutput out;
            ASSERT_EQ(Fit(fit, cloud, v, out, type), 0);
            EXPECT_TRUE(log.Contains("Sampling on\n"));
            EXPECT_TRUE(log.Contains("#points = 1500, max = 1000\n"));
            EXPECT_GT(fit.lpCount, 0);
            // A Chebyshev LP takes up to two rows per point and a one-sided LP one, so 1000
            // sampled points give at most 2000 or 1000 rows.
            EXPECT_LE(fit.lpMaxRows, type == 0 ? 2000 : 1000);
            // The circumscribing circle holds every point, sampled or not.
            if (type == 1) {
                EXPECT_LE(out.outerDeviation, 1e-6);
            }
            params[run] = fit.params;
        }
        // Compared bit for bit, without a tolerance: the choice of sample points must be
        // repeatable from one run to the next.
        EXPECT_EQ(params[0], params[1]);
    }
}

TEST(MinMaxFit, EveryPointRefusedGivesNoLp)
{
    orvena::test::LogCapture log;
    CObjPtCloud cloud;
    RingXY(cloud, 0, 0, 1, 12, 0, 2 * M_PI);
    for (int type : {0, 1}) {
        // The model starts on the exact solution of the ring, so the refused rows are the sole
        // reason for the error code.
        orvena::test::RingModel model(0, 0, 1);
        model.m_pMonitor = log.Monitor();
        model.refuseAll = true;
        log.Clear();
        // Type 0 has its own entry point, while the one-sided fits share MinMaxIterate and are
        // told apart by the type.
        const int r = type == 0 ? model.IterateChebyshev(cloud) : model.MinMaxIterate(cloud, type);
        EXPECT_EQ(r, evDegeneratePtPos);
        EXPECT_TRUE(log.Contains("12 points on axis\n")) << log.Text();
        EXPECT_EQ(model.lpCount, 0);
    }
}

// A step that fails ends the iteration with -4 and leaves the parameters at
// that step, not at the best iterate.
class FailingStep : public orvena::test::RingModel {
public:
    using RingModel::RingModel;
    // The base step runs first so that params already hold the new iterate when they are copied.
    // With failAt = 2 the first call returns 0 and the second returns 1, after its parameters have
    // been applied.
    int ApplyStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int fitType) override
    {
        RingModel::ApplyStep(cloud, objective, x, fitType);
        afterStep = params;
        return ++steps == failAt ? 1 : 0;
    }
    int steps = 0;
    // Failing on the second step leaves one good step before it, so an earlier iterate exists that
    // the code could wrongly fall back to.
    int failAt = 2;
    std::vector<double> afterStep;
};

TEST(MinMaxFit, FailedStepKeepsTheLastParameters)
{
    CObjPtCloud cloud;
    RingXY(cloud, 0, 0, 3, 40, 0.1, 2 * M_PI, 0.05, 9);
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        // The start is off centre by 0.5, so the steps have to move the parameters. The last check
        // below relies on this to tell the failed step from the start values.
        FailingStep model(0.4, -0.3, 3.0);
        const int r = type == 0 ? model.IterateChebyshev(cloud) : model.MinMaxIterate(cloud, type);
        EXPECT_EQ(r, evCalculationFailed);
        // No further step may follow the failed one.
        EXPECT_EQ(model.steps, 2);
        EXPECT_EQ(model.params, model.afterStep);
        EXPECT_NE(model.params, (std::vector<double>{0.4, -0.3, 3.0}));
    }
}

TEST(MinMaxFit, PointAtTheCentreGivesNoRow)
{
    orvena::test::LogCapture log;
    CObjPtCloud cloud;
    RingXY(cloud, 0, 0, 3, 12, 0.1, 2 * M_PI);
    // This point lies on the model's centre: its squared distance 0 is below the tolerance (0.001
    // * 3)^2 = 9e-6, so GetConstraintRow refuses it. The 12 ring points still give enough rows for
    // the fit to succeed.
    orvena::test::AddPoint(cloud, 0, 0, 0);
    orvena::test::RingModel model(0, 0, 3);
    model.m_pMonitor = log.Monitor();
    ASSERT_EQ(model.IterateChebyshev(cloud), 0);
    EXPECT_TRUE(log.Contains("1 points on axis\n")) << log.Text();
}

TEST(MinMaxFit, ThreePointsOnACircle)
{
    orvena::test::LogCapture log;
    struct Case {
        const char* name;
        double span;       // of the three points
        int expected[3];   // by fit type 0, 1, 2
    };
    // RingXY divides the span by the count and leaves out its end. The second span is 135 degrees,
    // so the points sit at 0, 45 and 90 degrees from the start. The smallest circle around them
    // then rests on the outer two alone, not on the circle through all three.
    const Case cases[] = {
        {"120 degrees apart", 2 * M_PI, {0, 0, 0}},
        {"within a quarter circle", M_PI / 2 * 3 / 2, {0, evDegeneratePtPos, evDegeneratePtPos}},
    };
    for (const Case& c : cases) {
        for (int type = 0; type < 3; ++type) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            CObjPtCloud cloud;
            RingXY(cloud, 1.0, 2.0, 4.0, 3, 0.3, c.span);
            CCalcMinMaxCircle fit;
            fit.m_pMonitor = log.Monitor();
            Values v;
            CORVAMinMaxOutput out;
            ASSERT_EQ(Fit(fit, cloud, v, out, type), c.expected[type]);
            // The span test picks the first case. For the narrow arc a successful fit is checked
            // by its return code only.
            if (c.expected[type] == 0 && c.span > M_PI) {
                EXPECT_NEAR(v.radius, 4.0f, 2e-5f);
                EXPECT_NEAR(v.position[0], 1.0f, 2e-5f);
                EXPECT_NEAR(v.position[1], 2.0f, 2e-5f);
            }
            if (c.expected[type] != 0) {
                // 1.0 is the default in Values, not a fitted radius.
                EXPECT_EQ(v.radius, 1.0f);   // in/out values untouched
            }
        }
    }
}

TEST(MinMaxFit, ScaledLpReachesTheSameZone)
{
    CObjPtCloud cloud;
    RingXY(cloud, 3.0, 1.0, 10.0, 200, 0.0, 2 * M_PI, 0.05, 5);
    double zones[2];
    // Each variant gets its own fit, values and work cloud, because the iteration changes the
    // parameters inside the fit and the second must not start from the first's result.
    for (int scaled = 0; scaled < 2; ++scaled) {
        CCalcMinMaxCircle fit;
        Values v;
        const int kinds[5] = {0, 0, 0, 0, 0};
        ASSERT_EQ(fit.SetConstraints(v.position, v.direction1, v.direction2, 1.0f, 0.0f, kinds, 0), 0);
        CObjPtCloud work;
        // The steps that follow work on the returned cloud, not on the input. The initial values
        // must be computed in that same frame before either iteration runs.
        CObjPtCloud* f = fit.TransformToLocalFrame(cloud, work);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fit.ComputeInitialValues(*f), 0);
        ASSERT_EQ(scaled ? fit.IterateChebyshevScaled(*f) : fit.IterateChebyshev(*f), 0);
        CORVAMinMaxOutput out;
        fit.ComputeOutput(*f, out);
        zones[scaled] = out.range;
    }
    EXPECT_NEAR(zones[0], zones[1], 1e-5);
    // The external reference catches an error that both variants share, which the comparison above
    // would miss.
    EXPECT_NEAR(zones[0], orvena::test::PeerZoneWidth(cloud), 1e-5);
}

TEST(MinMaxFit, NoisyRingsMatchCgal)
{
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        CObjPtCloud cloud;
        // At k = 19 this gives centre (8.3, 5.7), 250 points and noise 0.115. All the clouds stay
        // below 1000 points, so each LP can use every point.
        RingXY(cloud, 0.7 * k - 5.0, 0.3 * k, 10.0, 60 + 10 * k, 0.1 * k, 2 * M_PI, 0.02 + 0.005 * k,
               static_cast<uint32_t>(100 + k));
        const double zone = orvena::test::PeerZoneWidth(cloud);
        const double enclosing = orvena::test::PeerEnclosingRadius(cloud);
        CCalcMinMaxCircle chebyshev, circumscribing;
        Values v0, v1;
        CORVAMinMaxOutput out0, out1;
        ASSERT_EQ(Fit(chebyshev, cloud, v0, out0, 0), 0);
        ASSERT_EQ(Fit(circumscribing, cloud, v1, out1, 1), 0);
        // Each type is judged by what it minimises: the zone width for type 0, the radius for type
        // 1.
        EXPECT_NEAR(out0.range, zone, 1e-5);
        EXPECT_NEAR(v1.radius, enclosing, 1e-5);
        // The circumscribing circle holds every point.
        EXPECT_LT(out1.outerDeviation, 1e-5);
    }
}

TEST(MinMaxFit, LineThroughTwoAndCollinearPoints)
{
    struct Case {
        const char* name;
        std::vector<orvena::test::Xyz> points;
    };
    const Case cases[] = {
        {"two points", {{1, 2, 3}, {4, 6, 3}}},
        {"collinear points", {{1, 2, 3}, {2.5, 4, 3}, {4, 6, 3}, {7, 10, 3}}},
    };
    for (const Case& c : cases) {
        for (int type : {0, 3}) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            CObjPtCloud cloud;
            for (const auto& p : c.points)
                orvena::test::AddPoint(cloud, p.x, p.y, p.z);
            CCalcMinMaxLine fit;
            Values v;
            CORVAMinMaxOutput out;
            ASSERT_EQ(Fit(fit, cloud, v, out, type), 0);
            EXPECT_LT(out.range, 1e-5);
            const auto& last = c.points.back();
            // The length is measured from the first point (1, 2), so each list must begin and end
            // with its extreme points. Expected are hypot(3, 4) = 5 and hypot(6, 8) = 10.
            EXPECT_NEAR(v.length, std::hypot(last.x - 1, last.y - 2), 2e-5);
            // Type 3 reports two lines, through position and second; with a zone of zero they
            // coincide.
            if (type == 3) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(v.second[k], v.position[k], 1e-5);
            }
        }
    }
}

TEST(MinMaxFit, LineZoneOfAStrip)
{
    // Points in the strip 0 <= y <= 1 touching both sides: zone 1, the
    // Chebyshev line y = 0.5 and tangential lines on y = 1 and y = 0.
    CObjPtCloud cloud;
    // The contacts alternate along x: low at 0, high at 1, low at 3, high at 4, low at 6. Tilting
    // the strip would therefore widen it, which makes the expected zone of 1 unique.
    FillCloud(cloud, {{0, 0, 0}, {1, 1, 0}, {2, 0.2, 0}, {3, 0, 0}, {4, 1, 0}, {5, 0.7, 0}, {6, 0, 0}});
    for (int type : {0, 3}) {
        CCalcMinMaxLine fit;
        Values v;
        CORVAMinMaxOutput out;
        ASSERT_EQ(Fit(fit, cloud, v, out, type), 0);
        EXPECT_NEAR(out.range, 1.0, 1e-5);
        // The line may run either way, so the sign is dropped.
        EXPECT_NEAR(std::fabs(v.direction1[0]), 1.0f, 1e-5f);
        if (type == 0) {
            EXPECT_NEAR(v.position[1], 0.5f, 1e-5f);
        } else {
            EXPECT_NEAR(std::fabs(v.position[1] - v.second[1]), 1.0f, 1e-5f);
            // A difference of 1 and a sum of 1 leave just y = 0 and y = 1, whichever line is
            // reported first.
            EXPECT_NEAR(v.position[1] + v.second[1], 1.0f, 1e-5f);
        }
    }
}

// ---- the command ----------------------------------------------------------------------

class MinMaxCommandTest : public ::testing::Test {
protected:
    MinMaxCommandTest() : m_override(&doc, nullptr, nullptr) {}

    CObjPtCloud* AddRing(const std::string& name, double cx, double r, int count, double noise = 0.0)
    {
        auto* cloud = new CObjPtCloud;
        RingXY(*cloud, cx, 0.0, r, count, 0.1, 2 * M_PI, noise, 3);
        cloud->SetName(name);
        doc.AddObject(nullptr, cloud, 1);
        return cloud;
    }

    // Scripts the dialog: optional clicks, then OK (or Cancel).
    void ScriptDialog(std::vector<int> clicks, bool ok = true, double probe = 0.0, double radius = 1.0)
    {
        // The handler runs later, inside the command, so it captures the arguments by copy. Call
        // this before MinMaxFitObjects.
        log.services.ui.ExpectDialog(dlg::FitObjectTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Fit Circle");
            for (int id : clicks) {
                // Setting the flag alone would not run the dialog's reaction to a click, so the
                // change callback is called by hand.
                auto& field = m.Field(id);
                field.flag = true;
                field.onChange(field);
            }
            // Written after the clicks, so these numbers replace anything a click handler put into
            // the two fields.
            m.SetFloat(dlg::FitObjectProbeRadius, probe);
            m.SetFloat(dlg::FitObjectRadius, radius);
            return ok;
        });
    }

    // Clouds and lines are skipped by the cast, and the circles keep the document's order. The
    // tests index this list by order of creation.
    std::vector<CObjCircle*> Circles()
    {
        std::vector<CObjCircle*> out;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (auto* c = dynamic_cast<CObjCircle*>(o))
                out.push_back(c);
        return out;
    }

    orvena::test::LogCapture log;
    CORVADoc doc;

private:
    // Declared after doc, so it is built once doc exists and is destroyed before it.
    CORVAAfxObject::ScopedOverride m_override;
};

TEST_F(MinMaxCommandTest, CancelChangesNothing)
{
    CObjPtCloud* cloud = AddRing("Ring", 0, 5, 30);
    ScriptDialog({dlg::FitObjectRadiusS}, false);
    CCalcMinMaxCircle fit;
    fit.m_pMonitor = log.Monitor();
    fit.MinMaxFitObjects({cloud});
    EXPECT_TRUE(log.services.ui.Done());
    // The one object is the ring itself.
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_NE(doc.m_Undo.GetStepLabel(), "Fit Object");
    EXPECT_FALSE(log.Contains("Fitting"));
}

TEST_F(MinMaxCommandTest, SecondCloudStartsFromTheFirstRadius)
{
    // Radius kind S, typed 1: the first ring (r = 5) starts from 1, the
    // second (r = 7) from the first's result.
    CObjPtCloud* a = AddRing("A", 0, 5, 40);
    CObjPtCloud* b = AddRing("B", 30, 7, 40);
    ScriptDialog({dlg::FitObjectRadiusS});
    CCalcMinMaxCircle fit;
    fit.m_pMonitor = log.Monitor();
    fit.MinMaxFitObjects({a, b});
    EXPECT_TRUE(log.services.ui.Done());
    const size_t first = log.Text().find("Initial values: C = ");
    // If the first search fails, npos + 1 wraps to 0 and this search fails too, so the single
    // assertion below covers both.
    const size_t second = log.Text().find("Initial values: C = ", first + 1);
    ASSERT_NE(second, std::string::npos) << log.Text();
    // The 15 characters are 6 for ", R = ", 8 for the number and 1 for the line end.
    EXPECT_EQ(log.Text().substr(log.Text().find(", R = ", first), 15), ", R = 1.000000\n");
    EXPECT_EQ(log.Text().substr(log.Text().find(", R = ", second), 15), ", R = 5.000000\n");
    const auto circles = Circles();
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_NEAR(circles[0]->GetRadius(), 5.0f, 2e-5f);
    EXPECT_NEAR(circles[1]->GetRadius(), 7.0f, 2e-5f);
    EXPECT_EQ(circles[1]->GetStatus(), "Chebyshev circle");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Object");
    // The depth is back to zero while its maximum was above zero, so the wait cursor was shown and
    // every begin had its end.
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
    EXPECT_GT(log.services.status.MaxWaitCursorDepth(), 0);
    EXPECT_EQ(log.services.status.GetText(0), "Ready");
}

TEST_F(MinMaxCommandTest, FailuresAreReportedByName)
{
    CObjPtCloud* two = AddRing("Pair", 0, 5, 2);
    auto* line = new CObjLine(0);
    line->SetName("Edge");
    doc.AddObject(nullptr, line, 1);
    // The good ring comes last, so its circle shows that the command carries on after two
    // failures.
    CObjPtCloud* ring = AddRing("Ring", 20, 5, 30);
    ScriptDialog({});
    log.services.ui.ExpectMessage("Error in Fit Object Pair, val = evInsufficientPts");
    log.services.ui.ExpectMessage("Error in Fit Object Edge, val = evWrongParameters");
    CCalcMinMaxCircle fit;
    fit.m_pMonitor = log.Monitor();
    fit.MinMaxFitObjects({two, line, ring});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_TRUE(log.Contains("Fitting returned: evInsufficientPts\n"));
    EXPECT_TRUE(log.Contains("Fitting returned: evOk\n"));
    EXPECT_EQ(Circles().size(), 1u);
}

TEST_F(MinMaxCommandTest, ProbeRadiusIsGivenToEveryPoint)
{
    // An outer probe of 0.5 on a ring of 5: the compensated circle has 4.5.
    CObjPtCloud* a = AddRing("A", 0, 5, 40);
    CObjPtCloud* b = AddRing("B", 30, 5, 50);
    // The negative sign selects the outer probe; the log prints the magnitude.
    ScriptDialog({}, true, -0.5);
    CCalcMinMaxCircle fit;
    fit.m_pMonitor = log.Monitor();
    fit.MinMaxFitObjects({a, b});
    EXPECT_TRUE(log.Contains("Constant outer probe radius = 0.500000\n")) << log.Text();
    // The clouds differ in size (40 and 50) so that this shows the list being refilled to match
    // the last cloud.
    EXPECT_EQ(fit.probeRadii, std::vector<float>(50, -0.5f));
    const auto circles = Circles();
    ASSERT_EQ(circles.size(), 2u);
    for (CObjCircle* c : circles)
        EXPECT_NEAR(c->GetRadius(), 4.5f, 2e-5f);
}

TEST_F(MinMaxCommandTest, ChebyshevAndCircumscribingCirclesMatchCgal)
{
    CObjPtCloud* ring = AddRing("Ring", 2, 10, 400, 0.05);
    const double zone = orvena::test::PeerZoneWidth(*ring);
    const double enclosing = orvena::test::PeerEnclosingRadius(*ring);
    for (int type : {0, 1}) {
        // Each command run uses up one scripted dialog, so it is scripted again for every type.
        ScriptDialog({type == 0 ? dlg::FitObjectChebyshev : dlg::FitObjectCircumscribing});
        CCalcMinMaxCircle fit;
        fit.m_pMonitor = log.Monitor();
        fit.MinMaxFitObjects({ring});
        const auto circles = Circles();
        // The circle of the first pass stays in the document, so the count is 1 and then 2, with
        // the new circle at the back.
        ASSERT_EQ(circles.size(), static_cast<size_t>(type + 1));
        CObjCircle* c = circles.back();
        EXPECT_EQ(c->GetStatus(), type == 0 ? "Chebyshev circle" : "Circumscribing circle");
        if (type == 1) {
            EXPECT_NEAR(c->GetRadius(), enclosing, 1e-5);
            continue;
        }
        // The zone about the fitted centre.
        float cx, cy, cz;
        c->GetCenter(cx, cy, cz);
        // The zone is measured again from the stored circle and the cloud, independently of the
        // fit's own output. The extreme start values make the first point set both bounds.
        double lo = 1e30, hi = -1e30;
        for (const CORVAPt& p : ring->m_vPoints) {
            const double rho = std::hypot(p.x - cx, p.y - cy);
            lo = std::min(lo, rho);
            hi = std::max(hi, rho);
        }
        EXPECT_NEAR(hi - lo, zone, 1e-5);
    }
}

}   // namespace
