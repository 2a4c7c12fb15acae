// The fit commands that add one element per selected object (line, polyline,
// inner and outer circle, plane, enclosing box, quadric, B-spline curves and
// surfaces, interpolation, the older cylinder), with their dialogs and
// messages scripted.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FitCommandTest.h"
#include "FitSamples.h"
#include "core/CMathMatrix.h"
#include "core/CORVAAfxObject.h"
#include "fitting/CFCRadSegDlg.h"
#include "fitting/CORVAFitElements.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjBox.h"
#include "objects/CObjCircle.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSplineCurve.h"
#include "objects/CObjTriMesh.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/FitCurveDialogs.h"
#include "platform/FitSurfaceDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;
using Command = void (CORVAFitElements::*)(const std::vector<CORVAObject*>&);

// Fills b as min x, max x, min y, max y, min z, max z; the index pairs used in the tests rely on
// this order.
void Box(const CORVAObject& o, float* b) { o.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]); }

CORVAPoint* NewPt(double x, double y, double z)
{
    return new CORVAPoint(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// Helpers that build a source and hand it to Place, which names it, computes its box and appends
// it to the document. Results come after the sources in the list, so a test finds them with
// Added(number of objects before the command).
class FitElementsTest : public orvena::test::FitCommandTest {
public:
    // z = f(x, y) sampled on an n x n grid over [-2, 2]^2.
    template <class F>
    CObjPtCloud* AddCloud(const std::string& name, int n, F f)
    {
        auto* cloud = new CObjPtCloud;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Dividing by n - 1 puts samples on both borders: n = 9 gives steps of 0.5 from -2
                // to 2. n must be at least 2, or this becomes 0/0.
                const double x = -2.0 + 4.0 * i / (n - 1), y = -2.0 + 4.0 * j / (n - 1);
                orvena::test::AddPoint(*cloud, x, y, f(x, y));
            }
        return Place(cloud, name);
    }
    template <class F>
    CObjPointCloud* AddPointers(const std::string& name, int n, F f)
    {
        // Same grid and point order as AddCloud, but with one CORVAPoint object allocated per
        // sample, so both cloud kinds can be compared on equal data.
        auto* cloud = new CObjPointCloud(0, 1);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double x = -2.0 + 4.0 * i / (n - 1), y = -2.0 + 4.0 * j / (n - 1);
                cloud->AddPoint(NewPt(x, y, f(x, y)));
            }
        return Place(cloud, name);
    }
    // Points along the line (1, 2, 3) + t (1, 1, 0), t in [0, 9].
    template <class Cloud>
    Cloud* AddAlongLine(const std::string& name)
    {
        Cloud* cloud = nullptr;
        // The two kinds differ in constructor and in how a point is added, so the choice must be
        // made at compile time: the branch that does not fit Cloud is discarded and never
        // instantiated.
        if constexpr (std::is_same_v<Cloud, CObjPtCloud>)
            cloud = new CObjPtCloud;
        else
            cloud = new CObjPointCloud(0, 1);
        // Ten points from (1, 2, 3) to (10, 11, 3), which gives the box limits that the line test
        // expects.
        for (int i = 0; i < 10; ++i) {
            const float t = static_cast<float>(i);
            if constexpr (std::is_same_v<Cloud, CObjPtCloud>)
                orvena::test::AddPoint(*cloud, 1.0 + t, 2.0 + t, 3.0);
            else
                cloud->AddPoint(NewPt(1.0 + t, 2.0 + t, 3.0));
        }
        return Place(cloud, name);
    }
    // The default argument is evaluated at each call, so every call without a mesh places a new
    // one with no vertices, the input that the failure rows need.
    CObjTriMesh* AddMesh(const std::string& name, CObjTriMesh* mesh = new CObjTriMesh) { return Place(mesh, name); }
};

// Largest distance by which a point of `points` stands out of the box, in
// the box's own frame (negative: inside by that much).
double WorstOutside(const CObjBox& box, const std::vector<CORVAPt>& points)
{
    float r[9];
    box.GetRotation(r);
    // Start value below any real result; an empty point list returns it unchanged and so passes
    // every upper limit.
    double worst = -1e30;
    for (const CORVAPt& p : points) {
        const double d[3] = {static_cast<double>(p.x) - box.m_fBoxCenter[0],
                             static_cast<double>(p.y) - box.m_fBoxCenter[1],
                             static_cast<double>(p.z) - box.m_fBoxCenter[2]};
        for (int j = 0; j < 3; ++j) {
            // The box axes are the columns of the row-major rotation, so this is the transposed
            // matrix times d: the coordinate of the point along box axis j.
            const double local = r[j] * d[0] + r[3 + j] * d[1] + r[6 + j] * d[2];
            // Overshoot along one axis, not a Euclidean distance. With a side of 2, a coordinate
            // of 1.3 gives 0.3 (outside) and one of 0.4 gives -0.6 (inside).
            worst = std::max(worst, std::fabs(local) - 0.5 * box.m_fLengths[j]);
        }
    }
    return worst;
}

// Heights run from 0 at the centre to 0.8 at the grid corners. The factor 0.1 comes back as the
// expected quadric coefficients.
const auto kParaboloid = [](double x, double y) { return 0.1 * (x * x + y * y); };
// The zero term only keeps both parameters in use; the height is 0.5 everywhere.
const auto kFlat = [](double x, double y) { return 0.5 + 0.0 * (x + y); };

}   // namespace

// Two lines from the two cloud kinds; the mesh is reported by name. Undo takes
// both lines out and leaves the sources.
TEST_F(FitElementsTest, FitLineFitsBothCloudKindsAndReportsTheMesh)
{
    CObjPtCloud* cloud = AddAlongLine<CObjPtCloud>("Scan");
    CObjPointCloud* pointers = AddAlongLine<CObjPointCloud>("Picked");
    CObjTriMesh* mesh = AddMesh("Crown");
    services.ui.ExpectMessage("Error in Fit Line Object Crown");
    // The mesh stands between the two clouds, so its failure must not stop the loop before the
    // pointer cloud is fitted.
    CORVAFitElements().FitLine({cloud, mesh, pointers});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Line");
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    // Together with the depth of 0 above: the wait cursor went up, was not nested, and was taken
    // down again although one object failed.
    EXPECT_EQ(services.status.MaxWaitCursorDepth(), 1);
    // The first three objects are the sources, in the order they were placed.
    const std::vector<CORVAObject*> added = Added(3);
    ASSERT_EQ(added.size(), 2u);
    const char* names[] = {"Scan", "Picked"};
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(names[k]);
        ASSERT_EQ(added[k]->GetKind(), kindLine);
        EXPECT_EQ(added[k]->GetName(), names[k]);
        EXPECT_EQ(added[k]->GetStatus(), "Fitted line");
        // The segment spans the points: its box is theirs.
        float b[6];
        Box(*added[k], b);
        EXPECT_NEAR(b[0], 1.0f, 2e-2f);
        EXPECT_NEAR(b[1], 10.0f, 2e-2f);
        EXPECT_NEAR(b[2], 2.0f, 2e-2f);
        EXPECT_NEAR(b[3], 11.0f, 2e-2f);
        EXPECT_NEAR(b[4], 3.0f, 2e-2f);
    }
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
}

// A cloud of its own points only runs the diagnostic: every one is reported
// and nothing is added. A point-pointer cloud gets its height patch.
TEST_F(FitElementsTest, FitQuadricReportsPointCloudsAndFitsPointerClouds)
{
    CObjPtCloud* cloud = AddCloud("Scan", 9, kParaboloid);
    CObjPointCloud* pointers = AddPointers("Picked", 9, kParaboloid);
    services.ui.ExpectMessage("Error in Fit Quadric Object Scan");
    CORVAFitElements().FitQuadric({cloud, pointers});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Quadric");
    const std::vector<CORVAObject*> added = Added(2);
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0]->GetKind(), kindQuadric);
    EXPECT_EQ(added[0]->GetName(), "Picked");
    EXPECT_EQ(added[0]->GetStatus(), "Fitted quadric");
    const auto* quadric = static_cast<const CObjQuadric*>(added[0]);
    // Magnitudes are compared because the patch's height direction may point either way, which
    // flips the signs. For 0.1 (x² + y²), entries 0 and 2 hold 0.1 and entry 1 is zero.
    EXPECT_NEAR(std::fabs(quadric->m_fCoefficients[0]), 0.1f, 1e-3f);
    EXPECT_NEAR(std::fabs(quadric->m_fCoefficients[2]), 0.1f, 1e-3f);
    EXPECT_NEAR(quadric->m_fCoefficients[1], 0.0f, 1e-3f);
    // The patch spans the sampled grid, from -2 to 2.
    EXPECT_NEAR(quadric->m_fSize[0], 4.0f, 1e-3f);

    services.ui.ExpectMessage("Error in Fit Quadric Object Scan");
    CORVAFitElements().FitQuadric({cloud});
    EXPECT_TRUE(services.ui.Done());
    // Still the two sources and the quadric from the first run: the second run reported its cloud
    // and added nothing.
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
}

// The surface commands preset their dialogs, add a surface per object named
// after it with the source's box, fit point-pointer clouds (the net is there)
// and add an empty surface for other kinds.
TEST_F(FitElementsTest, SurfaceCommandsAddOneSurfacePerObject)
{
    // One surface command per row: the dialog it opens, the undo label, an answer that checks the
    // presets before changing some of them, and the control net size that must follow from that
    // answer.
    struct Row {
        Command command;
        int templateId;
        const char* label;
        std::function<void(DialogModel&)> answer;
        int netU, netV;
    };
    const Row rows[] = {
        {&CORVAFitElements::FitBSplineSurface, dlg::FitBSplineSurfTemplate, "Fit B-Spline surface",
         [](DialogModel& m) {
             EXPECT_EQ(m.GetInt(dlg::FitBSplineSurfDegreeU), 3);
             EXPECT_EQ(m.GetInt(dlg::FitBSplineSurfDegreeV), 3);
             EXPECT_EQ(m.GetInt(dlg::FitBSplineSurfControlPointsU), 10);
             EXPECT_EQ(m.GetInt(dlg::FitBSplineSurfControlPointsV), 10);
             m.SetInt(dlg::FitBSplineSurfDegreeU, 2);
             m.SetInt(dlg::FitBSplineSurfControlPointsU, 5);
             // Control point counts are given directly here, so the net is 5 by 6 whatever the
             // degrees are.
             m.SetInt(dlg::FitBSplineSurfControlPointsV, 6);
         },
         5, 6},
        {&CORVAFitElements::FitBezierPatch, dlg::FitBezierTemplate, "Fit Bezier patch",
         [](DialogModel& m) {
             EXPECT_EQ(m.GetInt(dlg::FitBezierDegreeU), 3);
             EXPECT_EQ(m.GetInt(dlg::FitBezierDegreeV), 3);
             // This dialog only sets degrees; a Bezier patch has one control point more than its
             // degree in each direction, so degrees 3 and 2 give a net of 4 by 3.
             m.SetInt(dlg::FitBezierDegreeV, 2);
         },
         4, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Read again for each row because Undo removes only the surfaces: the two sources of a row
        // stay, so the count is 0 for the first row and 2 for the second.
        const int before = doc.GetObjects().GetCount();
        CObjPointCloud* pointers = AddPointers("Picked", 12, kParaboloid);
        CObjTriMesh* mesh = AddMesh("Crown");
        // Capturing `row` by reference is fine because the script runs inside the command call
        // below, within the same iteration.
        services.ui.ExpectDialog(row.templateId, [&row](DialogModel& m) {
            row.answer(m);
            return true;
        });
        (CORVAFitElements().*row.command)({pointers, mesh});
        EXPECT_TRUE(services.ui.Done());
        // The mesh cannot be fitted here, yet it must not raise a message: it gets an empty
        // surface instead.
        EXPECT_TRUE(services.ui.Messages().empty());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), row.label);
        const std::vector<CORVAObject*> added = Added(before + 2);
        ASSERT_EQ(added.size(), 2u);
        const CORVAObject* sources[] = {pointers, mesh};
        for (size_t k = 0; k < 2; ++k) {
            ASSERT_EQ(added[k]->GetKind(), kindBSplineSurface);
            EXPECT_EQ(added[k]->GetName(), sources[k]->GetName());
            EXPECT_EQ(added[k]->GetStatus(), "Fitted B-Spline surface");
            float a[6], b[6];
            Box(*added[k], a);
            Box(*sources[k], b);
            // Compared exactly: the surface must carry the source's box itself, not one worked out
            // from its control net.
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(a[i], b[i]);
        }
        const auto* fitted = static_cast<const CObjBSplineSurface*>(added[0]);
        ASSERT_NE(fitted->GetControlZ(), nullptr);
        int rows = 0, columns = 0;
        fitted->GetControlZ()->GetSize(rows, columns);
        // Only the product is compared, so either direction of the net may be stored as rows: 30
        // points for the first command and 12 for the second.
        EXPECT_EQ(rows * columns, row.netU * row.netV);
        // The surface made for the mesh has no control net at all, so code reading GetControlZ has
        // to expect null.
        EXPECT_EQ(static_cast<const CObjBSplineSurface*>(added[1])->GetControlZ(), nullptr);
        doc.m_Undo.Undo();
        EXPECT_EQ(doc.GetObjects().GetCount(), before + 2);
    }
}

// Both curve commands share the label; the fit runs on point-pointer clouds
// and the curve takes the source's box.
TEST_F(FitElementsTest, CurveCommandsShareTheirLabelAndTakeTheSourceBox)
{
    // `degree` is the degree expected of the finished curve, which can differ from the one typed
    // into the dialog, as the constrained row shows.
    struct Row {
        Command command;
        int templateId;
        std::function<void(DialogModel&)> answer;
        int degree;
    };
    const Row rows[] = {
        {&CORVAFitElements::FitBSplineCurve, dlg::FitBSplineTemplate,
         [](DialogModel& m) {
             EXPECT_EQ(m.GetInt(dlg::FitBSplineDegree), 3);
             EXPECT_EQ(m.GetInt(dlg::FitBSplineControlPoints), 10);
             m.SetInt(dlg::FitBSplineControlPoints, 6);
         },
         3},
        {&CORVAFitElements::FitSmoothBSplineCurve, dlg::FitSSpline2Template,
         [](DialogModel& m) {
             EXPECT_EQ(m.GetInt(dlg::FitSSpline2Degree), 3);
             EXPECT_NEAR(m.GetFloat(dlg::FitSSpline2Smoothing), 0.1, 1e-9);
             EXPECT_FALSE(m.GetBool(dlg::FitSSpline2Constrained));
             m.SetInt(dlg::FitSSpline2Degree, 4);
         },
         4},
        // "&Constrained" fits degree 3 whatever degree was typed.
        {&CORVAFitElements::FitSmoothBSplineCurve, dlg::FitSSpline2Template,
         [](DialogModel& m) {
             m.SetInt(dlg::FitSSpline2Degree, 4);
             m.SetBool(dlg::FitSSpline2Constrained, true);
         },
         3},
        {&CORVAFitElements::FitSmoothingBSplineCurve, dlg::FitSSplineTemplate,
         [](DialogModel& m) {
             EXPECT_NEAR(m.GetFloat(dlg::FitSSplineTolerance), 0.1, 1e-6);
             EXPECT_FALSE(m.GetBool(dlg::FitSSplineFixedEnds));
         },
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.templateId);
        // Nothing is undone in this test, so each row leaves its source and its curve behind and
        // the count grows by two per row.
        const int before = doc.GetObjects().GetCount();
        CObjPointCloud* pointers = AddAlongLine<CObjPointCloud>("Picked");
        services.ui.ExpectDialog(row.templateId, [&row](DialogModel& m) {
            row.answer(m);
            return true;
        });
        (CORVAFitElements().*row.command)({pointers});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit B-Spline curve");
        const std::vector<CORVAObject*> added = Added(before + 1);
        ASSERT_EQ(added.size(), 1u);
        ASSERT_EQ(added[0]->GetKind(), kindSplineCurve);
        EXPECT_EQ(added[0]->GetStatus(), "Fitted B-Spline curve");
        // The kind alone does not settle the class, since CObjSplineCurve objects report
        // kindSplineCurve too; the dynamic cast does.
        const auto* curve = dynamic_cast<const CObjBSplineCurve*>(added[0]);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetDegree(), row.degree);
        EXPECT_GT(curve->GetControlPointCount(), 0);
        float a[6], b[6];
        Box(*curve, a);
        Box(*pointers, b);
        // Exact equality again: the box is the source's own, not one computed from the fitted
        // curve.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(a[i], b[i]);
    }
}

TEST_F(FitElementsTest, CancelInADialogChangesNothing)
{
    const std::pair<Command, int> rows[] = {
        {&CORVAFitElements::FitPolyline, dlg::FitPolylineTemplate},
        {&CORVAFitElements::FitBSplineCurve, dlg::FitBSplineTemplate},
        {&CORVAFitElements::FitSmoothBSplineCurve, dlg::FitSSpline2Template},
        {&CORVAFitElements::FitSmoothingBSplineCurve, dlg::FitSSplineTemplate},
        {&CORVAFitElements::FitBSplineSurface, dlg::FitBSplineSurfTemplate},
        {&CORVAFitElements::FitBezierPatch, dlg::FitBezierTemplate},
        {&CORVAFitElements::FitCylinderOld, CFCRadSegDlg::IDD},
    };
    CObjPointCloud* pointers = AddPointers("Picked", 8, kParaboloid);
    // A named step is opened first so that a command which began its own undo step before the
    // dialog was answered would show up as a changed label.
    doc.BeginUndoStep("Earlier");
    for (const auto& [command, templateId] : rows) {
        SCOPED_TRACE(templateId);
        // Returning false plays the Cancel button.
        services.ui.ExpectDialog(templateId, [](DialogModel&) { return false; });
        (CORVAFitElements().*command)({pointers});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
        EXPECT_EQ(doc.GetObjects().GetCount(), 1);
        // The maximum is kept over the whole loop, so zero means that no cancelled command raised
        // the wait cursor, not even briefly before its dialog.
        EXPECT_EQ(services.status.MaxWaitCursorDepth(), 0);
    }
}

// The other rows: each selection, the messages it gives (in order) and the
// kinds and status texts of what it adds.
TEST_F(FitElementsTest, OtherCommandsByObjectKind)
{
    // `select` builds the row's objects only when the row is run, so the document does not hold
    // the sources of later rows. `answer` may be null where templateId is 0, because it is then
    // never called. `kinds` lists the expected results in order and is empty where everything
    // fails.
    struct Row {
        const char* name;
        Command command;
        int templateId;   // 0: no dialog
        std::function<void(DialogModel&)> answer;
        std::function<std::vector<CORVAObject*>(FitElementsTest&)> select;
        const char* label;
        std::vector<std::string> messages;
        std::vector<int> kinds;
        const char* status;
    };
    const auto polylinePoints = [](int count) {
        // `count` is captured by value since the returned lambda outlives this call.
        return [count](DialogModel& m) {
            EXPECT_EQ(m.GetInt(dlg::FitPolylinePoints), 5);
            m.SetInt(dlg::FitPolylinePoints, count);
        };
    };
    const Row rows[] = {
        {"polyline of pointer clouds; a cloud and a mesh fail",
         &CORVAFitElements::FitPolyline,
         dlg::FitPolylineTemplate,
         polylinePoints(5),
         [](FitElementsTest& t) -> std::vector<CORVAObject*> {
             // Only the pointer cloud yields a polyline; the other two each give one message, so
             // two are expected.
             return {t.AddAlongLine<CObjPointCloud>("Picked"), t.AddAlongLine<CObjPtCloud>("Scan"), t.AddMesh("Crown")};
         },
         "Fit Polyline",
         {"Fitting failed", "Fitting failed"},
         {kindPointCloud},
         "Fitted Polyline"},
        {"polyline of one point fails",
         &CORVAFitElements::FitPolyline,
         dlg::FitPolylineTemplate,
         polylinePoints(1),
         [](FitElementsTest& t) -> std::vector<CORVAObject*> { return {t.AddAlongLine<CObjPointCloud>("Picked")}; },
         "Fit Polyline",
         {"Fitting failed"},
         {},
         ""},
        {"plane of both cloud kinds and a mesh",
         &CORVAFitElements::FitPlane,
         0,
         nullptr,
         [](FitElementsTest& t) -> std::vector<CORVAObject*> {
             return {t.AddCloud("Scan", 6, kFlat), t.AddPointers("Picked", 6, kFlat),
                     t.AddMesh("Grid", new CObjTriMesh(orvena::test::MakeGrid(3, 3)))};
         },
         "Fit Plane",
         {},
         {kindPlane, kindPlane, kindPlane},
         "Fitted plane"},
        {"plane of a mesh without vertices fails",
         &CORVAFitElements::FitPlane,
         0,
         nullptr,
         [](FitElementsTest& t) -> std::vector<CORVAObject*> { return {t.AddMesh("Crown")}; },
         "Fit Plane",
         {"Error in Fit Plane Object Crown"},
         {},
         ""},
        {"interpolation of both cloud kinds and an empty curve for a mesh",
         &CORVAFitElements::InterpolateBSplineCurve,
         0,
         nullptr,
         [](FitElementsTest& t) -> std::vector<CORVAObject*> {
             // The order matters to the checks after the loop body's command: result 0 comes from
             // the cloud of its own points, 1 from the pointer cloud and 2 from the mesh.
             return {t.AddAlongLine<CObjPtCloud>("Scan"), t.AddAlongLine<CObjPointCloud>("Picked"), t.AddMesh("Crown")};
         },
         "Interpolate B-Spline curve",
         {},
         {kindSplineCurve, kindSplineCurve, kindSplineCurve},
         "Interpolated B-Spline curve"},
        {"older cylinder of both cloud kinds; a mesh fails",
         &CORVAFitElements::FitCylinderOld,
         CFCRadSegDlg::IDD,
         [](DialogModel&) {},
         [](FitElementsTest& t) -> std::vector<CORVAObject*> {
             auto* cloud = new CObjPtCloud;
             auto* pointers = new CObjPointCloud(0, 1);
             for (int i = 0; i < 40; ++i)
                 for (int j = 0; j < 24; ++j) {
                     // Dividing by 24 rather than 23 steps 15 degrees and stops at 345, so no ring
                     // repeats its first point. The 40 rings of radius 2 reach from z = 0 to 9.75.
                     const double a = 2.0 * M_PI * j / 24;
                     const double x = 2.0 * std::cos(a), y = 2.0 * std::sin(a), z = 0.25 * i;
                     orvena::test::AddPoint(*cloud, x, y, z);
                     pointers->AddPoint(NewPt(x, y, z));
                 }
             return {t.Place(cloud, "Scan"), t.Place(pointers, "Picked"), t.AddMesh("Crown")};
         },
         "Fit Cylinder",
         {"Error in Fit Cylinder Object Crown"},
         {kindCylinder, kindCylinder},
         "Fitted cylinder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = doc.GetObjects().GetCount();
        const std::vector<CORVAObject*> selection = row.select(*this);
        // Counted after `select` has placed its objects, so Added(sources) returns results only.
        const int sources = doc.GetObjects().GetCount();
        if (row.templateId)
            services.ui.ExpectDialog(row.templateId, [&row](DialogModel& m) {
                row.answer(m);
                return true;
            });
        // Expectations are queued before the command runs; Done() afterwards confirms that they
        // were used up.
        for (const std::string& text : row.messages)
            services.ui.ExpectMessage(text);
        (CORVAFitElements().*row.command)(selection);
        EXPECT_TRUE(services.ui.Done());
        // The undo step carries the command's label even in rows where every object fails and
        // nothing is added.
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), row.label);
        const std::vector<CORVAObject*> added = Added(sources);
        ASSERT_EQ(added.size(), row.kinds.size());
        for (size_t k = 0; k < added.size(); ++k) {
            EXPECT_EQ(added[k]->GetKind(), row.kinds[k]);
            EXPECT_EQ(added[k]->GetStatus(), row.status);
        }
        if (row.command == &CORVAFitElements::InterpolateBSplineCurve) {
            // The two cloud kinds end in different classes under one kind: a CObjSplineCurve from
            // the cloud of its own points, a CObjBSplineCurve from the pointer cloud. The mesh's
            // curve exists but has no control points.
            EXPECT_NE(dynamic_cast<CObjSplineCurve*>(added[0]), nullptr);
            const auto* bspline = dynamic_cast<CObjBSplineCurve*>(added[1]);
            ASSERT_NE(bspline, nullptr);
            EXPECT_EQ(bspline->GetDimension(), 3);
            EXPECT_GT(bspline->GetControlPointCount(), 0);
            EXPECT_EQ(dynamic_cast<CObjBSplineCurve*>(added[2])->GetControlPointCount(), 0);
            for (CORVAObject* curve : added) {
                EXPECT_EQ(curve->GetPointSize(), orvena::objects::GetDefaultPointSize(nullptr) + 1.0f);
                EXPECT_EQ(curve->GetMosaicIndex(), curve->GetId());
            }
        }
        if (row.command == &CORVAFitElements::FitPlane) {
            for (CORVAObject* plane : added) {
                float n[3];
                static_cast<CObjPlane*>(plane)->GetNormal(n[0], n[1], n[2]);
                // A plane's normal may point up or down, so only its size along z is checked.
                EXPECT_NEAR(std::fabs(n[2]), 1.0f, 1e-4f);
            }
        }
        if (row.command == &CORVAFitElements::FitCylinderOld) {
            for (CORVAObject* cylinder : added)
                EXPECT_NEAR(static_cast<CObjCylinder*>(cylinder)->GetRadius(), 2.0f, 1e-2f);
        }
        // The one-point row uses the same command but adds nothing, hence the test for an empty
        // list before reading added[0].
        if (row.command == &CORVAFitElements::FitPolyline && !added.empty()) {
            EXPECT_EQ(static_cast<CObjPointCloud*>(added[0])->GetNumPoints(), 5);
        }
        // Undo is called only where the row added something; the sources must survive it.
        if (!added.empty()) {
            doc.m_Undo.Undo();
            EXPECT_EQ(doc.GetObjects().GetCount(), sources);
        }
        (void)before;
    }
}

// The bounding rows fit point-pointer clouds only: a cloud of its own points,
// a mesh and a pointer cloud of two points each get "Fitting failed"; the
// tilted ring of pointers gets its circle or box beside it, and Undo takes it
// out again.
TEST_F(FitElementsTest, BoundingCommandsFitPointerCloudsAndReportTheRest)
{
    // A ring of radius 3 about (1, 2, 3), 0.5 mm thick across its plane,
    // turned 30 degrees about x.
    const double c = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
    std::vector<CORVAPt> ringPoints;
    auto* ring = new CObjPointCloud(0, 1);
    for (int i = 0; i < 48; ++i) {
        // h alternates between -0.25 and 0.25 from point to point, which makes the ring 0.5 thick
        // while its projection along the normal stays a circle of radius 3.
        const double a = 2.0 * M_PI * i / 48, h = (i % 2) ? 0.25 : -0.25;
        const double x = 3.0 * std::cos(a), y = 3.0 * std::sin(a);
        // Turns (x, y, h) about x by 30 degrees and shifts it to the centre. The ring's normal (0,
        // 0, 1) becomes (0, -sn, c), the direction used in the normal check below.
        ring->AddPoint(NewPt(1.0 + x, 2.0 + c * y - sn * h, 3.0 + sn * y + c * h));
        float p[3];
        // Read back from the cloud so that the box is checked against the float coordinates
        // actually stored, not the unrounded doubles.
        ring->GetPoint(i)->GetCoords(p[0], p[1], p[2]);
        CORVAPt q;
        q.x = p[0];
        q.y = p[1];
        q.z = p[2];
        ringPoints.push_back(q);
    }
    auto* pair = new CObjPointCloud(0, 1);
    pair->AddPoint(NewPt(0, 0, 0));
    pair->AddPoint(NewPt(1, 1, 1));
    struct Row {
        Command command;
        const char* label;
        int kind;
        const char* status;
    };
    const Row rows[] = {{&CORVAFitElements::FitInnerCircle, "Fit Inner Circle", kindCircle, "Inner circle"},
                        {&CORVAFitElements::FitOuterCircle, "Fit Outer Circle", kindCircle, "Outer circle"},
                        {&CORVAFitElements::FitEnclosingBox, "Fit Box", kindBox, "Enclosing Box"}};
    // Objects are placed here, in list order, although `ring` and `pair` were allocated earlier.
    // These four make up the offset in Added(4).
    const std::vector<CORVAObject*> selection = {AddAlongLine<CObjPtCloud>("Scan"), Place(ring, "Ring"),
                                                 AddMesh("Crown"), Place(pair, "Pair")};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        for (int k = 0; k < 3; ++k)
            services.ui.ExpectMessage("Fitting failed");
        (CORVAFitElements().*row.command)(selection);
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), row.label);
        EXPECT_EQ(services.status.WaitCursorDepth(), 0);
        const std::vector<CORVAObject*> added = Added(4);
        ASSERT_EQ(added.size(), 1u);
        ASSERT_EQ(added[0]->GetKind(), row.kind);
        EXPECT_EQ(added[0]->GetName(), "Ring");
        EXPECT_EQ(added[0]->GetStatus(), row.status);
        float b[6];
        Box(*added[0], b);
        EXPECT_LT(b[0], b[1]);
        if (row.kind == kindCircle) {
            const auto* circle = static_cast<const CObjCircle*>(added[0]);
            float n[3], m[3];
            circle->GetNormal(n[0], n[1], n[2]);
            circle->GetCenter(m[0], m[1], m[2]);
            // Inner and outer circle must agree, since all projected points lie at radius 3. The
            // tolerance also tells points from chords: a circle touching the chords of the
            // 48-sided polygon would have radius 3 cos 3.75° = 2.9936, off by 0.0064.
            EXPECT_NEAR(circle->GetRadius(), 3.0f, 2e-3f);
            EXPECT_NEAR(std::fabs(n[1] * -sn + n[2] * c), 1.0f, 1e-4f);
            EXPECT_NEAR(m[0], 1.0f, 2e-3f);
            EXPECT_NEAR(m[1], 2.0f, 2e-3f);
            EXPECT_NEAR(m[2], 3.0f, 2e-3f);
        } else {
            const auto* box = static_cast<const CObjBox*>(added[0]);
            EXPECT_LE(WorstOutside(*box, ringPoints), 1e-5);
            const float volume = box->m_fLengths[0] * box->m_fLengths[1] * box->m_fLengths[2];
            // The limit is 18.36. An axis-aligned box round the tilted ring would exceed 110, so
            // the box has to follow the tilt to pass.
            EXPECT_LT(volume, 6.0f * 6.0f * 0.5f * 1.02f);   // the ring's square slab, nearly
        }
        // Needed in each pass, or the next command's result would be the second entry of Added(4)
        // and the size check would fail.
        doc.m_Undo.Undo();
        EXPECT_EQ(doc.GetObjects().GetCount(), 4);
    }
}

// Fit Box on scans: the vertices of synthetic jaws of 20,000 and 60,000
// triangles (about 10,000 and 30,000 points) as point-pointer clouds. The box
// holds every point, to float rounding of coordinates of about 60 mm, and is
// never larger than the clouds' axis-aligned box it starts from.
TEST_F(FitElementsTest, FitBoxEnclosesEveryPointOfAScan)
{
    for (int triangles : {20000, 60000}) {
        SCOPED_TRACE(triangles);
        const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(triangles);
        auto* scan = new CObjPointCloud(0, 1);
        for (const CORVAPt& p : jaw.m_vPoints)
            scan->AddPoint(NewPt(p.x, p.y, p.z));
        Place(scan, "Jaw");
        // Taken after the scan is placed, so neither it nor the scan and box left from the
        // previous size count as added.
        const int before = doc.GetObjects().GetCount();
        CORVAFitElements().FitEnclosingBox({scan});
        EXPECT_TRUE(services.ui.Done());
        const std::vector<CORVAObject*> added = Added(before);
        ASSERT_EQ(added.size(), 1u);
        ASSERT_EQ(added[0]->GetKind(), kindBox);
        const auto* box = static_cast<const CObjBox*>(added[0]);
        // Near 60 mm neighbouring floats lie about 4e-6 apart, so the allowance is roughly five
        // such steps.
        EXPECT_LE(WorstOutside(*box, jaw.m_vPoints), 2e-5);
        float b[6];
        Box(*scan, b);
        const double axisAligned = static_cast<double>(b[1] - b[0]) * (b[3] - b[2]) * (b[5] - b[4]);
        // The fitted box may equal the axis-aligned one but not exceed it; the small factor covers
        // the rounding of the float side lengths.
        EXPECT_LE(static_cast<double>(box->m_fLengths[0]) * box->m_fLengths[1] * box->m_fLengths[2],
                  axisAligned * (1.0 + 1e-6));
    }
}
