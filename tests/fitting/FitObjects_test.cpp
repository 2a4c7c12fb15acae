// The Fit Object command (Fit Circle, Fit Sphere) on a document selection,
// with the radius dialog scripted.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FitSamples.h"
#include "core/CORVAAfxObject.h"
#include "fitting/CCalcFitCircle.h"
#include "fitting/CCalcFitSphere.h"
#include "fitting/CFitCylinderDlg.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogModel;
using orvena::platform::MsgResult;

// Runs the circle and sphere fits against an in-memory document and checks what they leave behind.
// A fixture test fills the document, queues the expected dialog and error messages, calls
// FitObjects, then reads back the object list and, where it matters, the undo label and wait
// cursor depth. The script has to be queued before the call, because the command opens its dialog
// inside it. The last two tests need no document: one calls the dialog's handlers directly, the
// other reaches them through the model's callbacks.
class FitObjectsTest : public ::testing::Test {
protected:
    // m_override is declared after doc, so doc is already built when its address is taken and is
    // destroyed only after the override has gone.
    FitObjectsTest() : m_override(&doc, nullptr, nullptr) {}

    // A cloud in the document, sampled from a circle of radius 3 about
    // (1, 2, 3) in a tilted plane.
    CObjPtCloud* AddCircleCloud(const std::string& name)
    {
        auto* cloud = new CObjPtCloud;
        const double centre[3] = {1.0, 2.0, 3.0};
        // Already of unit length (0.36 + 0.64 = 1), which SampleCircle requires of its normal.
        double normal[3] = {0.0, 0.6, 0.8};
        // The end angle is not sampled: the 200th point lies at 199/200 of the turn, so the first
        // point is not repeated. The seed is fixed, so two clouds made by this helper hold the
        // same points.
        orvena::test::SampleCircle(*cloud, centre, normal, 3.0, 200, 0.0, 2 * M_PI, 0.005, 2);
        cloud->SetName(name);
        // Status and point size differ from what a fitted object is expected to carry, so a result
        // that merely copied them from its source would fail the checks.
        cloud->SetStatus("Scan");
        cloud->SetPointSize(4.0f);
        doc.AddObject(nullptr, cloud, 1);
        return cloud;
    }

    static void ScriptRadiusDialog(orvena::platform::testing::ScriptedUi& ui, const std::string& title, bool fixed,
                                   const std::string& text, bool ok = true)
    {
        // The lambda runs later, inside FitObjects, when the caller's temporary strings are gone;
        // it therefore captures by value.
        ui.ExpectDialog(CFitCylinderDlg::IDD, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), title);
            EXPECT_EQ(m.GetText(CFitCylinderDlg::IDC_VALUE), "");
            EXPECT_FALSE(m.GetBool(CFitCylinderDlg::IDC_FIXED));
            m.SetBool(CFitCylinderDlg::IDC_FIXED, fixed);
            m.SetText(CFitCylinderDlg::IDC_VALUE, text);
            return ok;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;

private:
    CORVAAfxObject::ScopedOverride m_override;
};

}   // namespace

TEST_F(FitObjectsTest, FitsEveryCloudAndReportsOtherObjects)
{
    CObjPtCloud* cloud = AddCircleCloud("Ring");
    auto* mesh = new CObjTriMesh;
    mesh->SetName("Crown");
    doc.AddObject(nullptr, mesh, 1);
    ScriptRadiusDialog(services.ui, "Fit Circle", false, "");
    // Only the mesh is expected to raise a message; the cloud beside it is fitted silently.
    services.ui.ExpectMessage("Error in Fit Object Crown", MsgResult::Ok);

    CCalcFitCircle fit;
    fit.FitObjects({cloud, mesh});

    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Object");
    // Depth back at 0 with a maximum of 1 means the wait cursor was shown once, without nesting,
    // and released again, even though one object failed.
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(services.status.MaxWaitCursorDepth(), 1);
    // Cloud, mesh and one new circle. This is an ASSERT because the lines below dereference the
    // last object and cast it by its kind.
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    CORVAObject* result = doc.GetObjects().GetLast();
    ASSERT_EQ(result->GetKind(), kindCircle);
    EXPECT_EQ(result->GetName(), "Ring");
    EXPECT_EQ(result->GetStatus(), "Fitted circle");
    EXPECT_EQ(result->GetPointSize(), 1.0f);
    auto* circle = static_cast<CObjCircle*>(result);
    EXPECT_NEAR(circle->GetRadius(), 3.0f, 0.005f);
    float c[3];
    circle->GetCenter(c[0], c[1], c[2]);
    const float expected[3] = {1.0f, 2.0f, 3.0f};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c[k], expected[k], 0.005f);
    float n[3];
    circle->GetNormal(n[0], n[1], n[2]);
    // A plane's normal may point either way, so the absolute dot product with (0, 0.6, 0.8) is
    // compared with 1. For a unit normal, the 1e-4 tolerance allows a tilt of about 0.014 radians.
    EXPECT_NEAR(std::fabs(0.6f * n[1] + 0.8f * n[2]), 1.0f, 1e-4f);
    // The source stays in the document.
    EXPECT_EQ(doc.GetObjects().FindById(cloud->GetId()), cloud);
}

TEST_F(FitObjectsTest, FixedRadiusHoldsForEveryCloud)
{
    CObjPtCloud* a = AddCircleCloud("A");
    CObjPtCloud* b = AddCircleCloud("B");
    // The points lie on radius 3, so a result of 2.5 can only come from the dialog. One dialog is
    // scripted for the two clouds.
    ScriptRadiusDialog(services.ui, "Fit Circle", true, "2.5");
    CCalcFitCircle fit;
    fit.FitObjects({a, b});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 4);
    int circles = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetKind() == kindCircle) {
            ++circles;
            // Exact comparison works because 2.5 has an exact float representation and a fixed
            // radius must not be adjusted by the fit.
            EXPECT_EQ(static_cast<CObjCircle*>(o)->GetRadius(), 2.5f);
        }
    EXPECT_EQ(circles, 2);
}

TEST_F(FitObjectsTest, CancelLeavesTheDocumentAlone)
{
    CObjPtCloud* cloud = AddCircleCloud("Ring");
    // An earlier step gives the undo label a known value; if the cancelled command opened a step
    // of its own, the label would change.
    doc.BeginUndoStep("Earlier");
    // Box and value are filled in before the dialog is refused, so the test also covers discarding
    // entered data.
    ScriptRadiusDialog(services.ui, "Fit Sphere", true, "2.0", false);
    CCalcFitSphere fit;
    fit.FitObjects({cloud});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(services.status.MaxWaitCursorDepth(), 0);
}

TEST_F(FitObjectsTest, FitSphereAddsASphereAndReportsFailures)
{
    auto* cloud = new CObjPtCloud;
    const double centre[3] = {-1.0, 0.5, 2.0};
    const double axis[3] = {0.0, 0.0, 1.0};
    // A half-angle of π/2 gives the hemisphere above z = 2, so centre and radius must be recovered
    // from one side of the ball only.
    orvena::test::SampleSphere(*cloud, centre, 4.0, axis, 600, M_PI / 2, 0.005, 5);
    cloud->SetName("Ball");
    doc.AddObject(nullptr, cloud, 1);
    // Three points: too few for a sphere.
    auto* small = new CObjPtCloud;
    for (int i = 0; i < 3; ++i)
        orvena::test::AddPoint(*small, i, 0.0, 0.0);
    small->SetName("Tiny");
    doc.AddObject(nullptr, small, 1);

    ScriptRadiusDialog(services.ui, "Fit Sphere", false, "");
    services.ui.ExpectMessage("Error in Fit Object Tiny", MsgResult::Ok);
    CCalcFitSphere fit;
    // The failing cloud goes first, to show that an error does not stop the objects after it from
    // being fitted.
    fit.FitObjects({small, cloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    CORVAObject* result = doc.GetObjects().GetLast();
    ASSERT_EQ(result->GetKind(), kindSphere);
    EXPECT_EQ(result->GetName(), "Ball");
    EXPECT_EQ(result->GetStatus(), "Fitted sphere");
    EXPECT_NEAR(static_cast<CObjSphere*>(result)->GetRadius(), 4.0f, 0.01f);
}

TEST(CFitCylinderDlg, ControlsFollowTheCheckBox)
{
    CFitCylinderDlg dlg;
    // Must be set before OnInitDialog, which formats it into the kept text with five decimals.
    dlg.m_fValue = 1.0f;
    dlg.OnInitDialog();
    // Box clear: the field is empty and disabled, its text kept.
    EXPECT_FALSE(dlg.m_bEditEnabled);
    EXPECT_EQ(dlg.m_strEditText, "");
    EXPECT_EQ(dlg.m_strKeptValue, "1.00000");
    EXPECT_TRUE(dlg.m_bOkEnabled);

    // The handlers work on the dialog's members, so the test changes a member first and then calls
    // the handler a control event would trigger.
    dlg.m_bCheckControl = true;
    dlg.OnFixedCheck();
    EXPECT_TRUE(dlg.m_bEditEnabled);
    EXPECT_EQ(dlg.m_strEditText, "1.00000");
    EXPECT_TRUE(dlg.m_bOkEnabled);

    // Clearing the field while the box is checked disables OK.
    dlg.m_strEditText.clear();
    dlg.OnValueChange();
    EXPECT_FALSE(dlg.m_bOkEnabled);
    dlg.m_strEditText = "2.5";
    dlg.OnValueChange();
    EXPECT_TRUE(dlg.m_bOkEnabled);
    dlg.OnOK();
    EXPECT_EQ(dlg.m_nFixed, 1);
    EXPECT_EQ(dlg.m_fValue, 2.5f);

    // Text that does not parse leaves the value; a clear box gives -1.
    dlg.m_strEditText = "abc";
    // The value is still 2.5 from the previous OnOK, which shows that the failed parse did not
    // overwrite it.
    dlg.OnOK();
    EXPECT_EQ(dlg.m_fValue, 2.5f);
    dlg.m_bCheckControl = false;
    dlg.OnFixedCheck();
    EXPECT_FALSE(dlg.m_bEditEnabled);
    dlg.OnOK();
    EXPECT_EQ(dlg.m_nFixed, 0);
    EXPECT_EQ(dlg.m_fValue, -1.0f);
}

TEST(CFitCylinderDlg, ModelCallbacksRunTheHandlers)
{
    orvena::platform::testing::TestServices services;
    CFitCylinderDlg dlg;
    dlg.m_strTitle = "Fit Circle";
    // Capturing dlg by reference is fine here, as the script runs during DoModal while dlg is
    // still in scope.
    services.ui.ExpectDialog(CFitCylinderDlg::IDD, [&](DialogModel& m) {
        auto& check = m.Field(CFitCylinderDlg::IDC_FIXED);
        EXPECT_EQ(check.label, "Fixed Radius");
        EXPECT_EQ(m.Field(CFitCylinderDlg::IDC_VALUE).label, "Radius:");
        EXPECT_FALSE(m.Field(CFitCylinderDlg::IDC_VALUE).enabled);
        check.flag = true;
        // Writing to the field does not notify the dialog by itself; the script calls onChange to
        // play the user's click.
        check.onChange(check);
        // Checking the box brings the kept text back into the enabled field.
        EXPECT_TRUE(m.Field(CFitCylinderDlg::IDC_VALUE).enabled);
        // This test never sets m_fValue, so the text also pins the dialog's initial radius of 1.
        EXPECT_EQ(m.GetText(CFitCylinderDlg::IDC_VALUE), "1.00000");
        auto& edit = m.Field(CFitCylinderDlg::IDC_VALUE);
        edit.text = "";
        edit.onChange(edit);
        EXPECT_FALSE(dlg.m_bOkEnabled);
        edit.text = "3.25";
        edit.onChange(edit);
        return true;
    });
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(dlg.m_nFixed, 1);
    EXPECT_EQ(dlg.m_fValue, 3.25f);
}
