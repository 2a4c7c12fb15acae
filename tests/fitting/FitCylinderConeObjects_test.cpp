// Fit Cylinder and Fit Cone as commands (CORVAFitBase::FitObjects) on scans
// of real size, with the radius dialog scripted.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CylinderSamples.h"
#include "core/CORVAAfxObject.h"
#include "fitting/CCalcFitCone.h"
#include "fitting/CCalcFitCylinder.h"
#include "fitting/CFitCylinderDlg.h"
#include "objects/CObjCone.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::DistanceFromLine;
using orvena::test::LineAngleDegrees;

constexpr double kDegree = M_PI / 180.0;
constexpr int kScanPoints = 100000;
// Scanner noise along the surface normal, mm.
constexpr double kScanSigma = 0.02;

// Each test places a sampled cloud, runs a command on it and reads the result back from the end of
// the document's object list. Any radius dialog has to be scripted before FitObjects runs.
class FitCylinderConeTest : public ::testing::Test {
protected:
    FitCylinderConeTest() : m_override(&doc, nullptr, nullptr) {}

    // The cloud joins the document while still empty; the caller samples points into it afterwards
    // through the returned pointer.
    CObjPtCloud* AddCloud(const std::string& name)
    {
        auto* cloud = new CObjPtCloud;
        cloud->SetName(name);
        doc.AddObject(nullptr, cloud, 1);
        return cloud;
    }

    void ScriptCylinderDialog(bool fixed, const std::string& text)
    {
        // The lambda copies `fixed` and `text` because it runs later, inside FitObjects, when
        // these parameters are gone. Returning true accepts the dialog.
        services.ui.ExpectDialog(CFitCylinderDlg::IDD, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Fit Cylinder");
            m.SetBool(CFitCylinderDlg::IDC_FIXED, fixed);
            m.SetText(CFitCylinderDlg::IDC_VALUE, text);
            return true;
        });
    }

    orvena::platform::testing::TestServices services;
    // Members are built in declaration order and destroyed in reverse, so `doc` must stay above
    // m_override, which takes its address.
    CORVADoc doc;

private:
    CORVAAfxObject::ScopedOverride m_override;
};

// A 45-degree cylinder of radius 3, 12 mm long.
const double kCylBase[3] = {4.0, -3.0, 1.0};
// Not of unit length (it is sqrt(2) long): only its direction counts in the checks below.
const double kCylAxis[3] = {1.0, 0.0, 1.0};
// A cone of half angle 18 degrees, 3 to 11 mm from its apex, tilted 45 degrees.
const double kConeApex[3] = {-2.0, 5.0, 0.0};
const double kConeAxis[3] = {0.0, -1.0, 1.0};
constexpr double kConeHalfAngle = 18.0 * kDegree;

}   // namespace

TEST_F(FitCylinderConeTest, CylinderScanGivesOneCylinderOnTheAxis)
{
    CObjPtCloud* cloud = AddCloud("Post");
    orvena::test::SampleCylinder(*cloud, kCylBase, kCylAxis, 3.0, 12.0, kScanPoints, kScanSigma, 101);
    ScriptCylinderDialog(false, "");
    CCalcFitCylinder fit;
    fit.FitObjects({cloud});
    EXPECT_TRUE(services.ui.Done());
    // The source plus one result. This is an ASSERT because GetLast would otherwise return the
    // cloud itself and the cast below would be wrong.
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    CORVAObject* result = doc.GetObjects().GetLast();
    ASSERT_EQ(result->GetKind(), kindCylinder);
    EXPECT_EQ(result->GetName(), "Post");
    EXPECT_EQ(result->GetStatus(), "Fitted cylinder");
    EXPECT_EQ(result->GetPointSize(), 1.0f);
    auto* cylinder = static_cast<CObjCylinder*>(result);
    float b[3], t[3];
    cylinder->GetBaseCenter(b[0], b[1], b[2]);
    cylinder->GetTopCenter(t[0], t[1], t[2]);
    const double d[3] = {t[0] - b[0], t[1] - b[1], t[2] - b[2]};
    const double pb[3] = {b[0], b[1], b[2]};
    EXPECT_LT(LineAngleDegrees(d, kCylAxis), 0.5);
    // Tests the true base point against the fitted line, not against the fitted base centre, so
    // the fitted ends may lie anywhere along the axis. The 0.01 mm limit is half the noise of a
    // single point.
    EXPECT_LT(DistanceFromLine(kCylBase, pb, d), 0.01);
    EXPECT_NEAR(cylinder->GetRadius(), 3.0, 0.01);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fit Object");
}

TEST_F(FitCylinderConeTest, ConeScanGivesOneConeOnTheAxis)
{
    CObjPtCloud* cloud = AddCloud("Abutment");
    orvena::test::SampleCone(*cloud, kConeApex, kConeAxis, kConeHalfAngle, 3.0, 11.0, kScanPoints, kScanSigma, 202);
    CCalcFitCone fit;
    fit.FitObjects({cloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    CORVAObject* result = doc.GetObjects().GetLast();
    ASSERT_EQ(result->GetKind(), kindCone);
    EXPECT_EQ(result->GetStatus(), "Fitted cone");
    auto* cone = static_cast<CObjCone*>(result);
    float b[3], t[3];
    cone->GetBaseCenter(b[0], b[1], b[2]);
    cone->GetTopCenter(t[0], t[1], t[2]);
    const double d[3] = {t[0] - b[0], t[1] - b[1], t[2] - b[2]};
    const double pb[3] = {b[0], b[1], b[2]};
    // The base is the wide end, so d runs towards the apex, against kConeAxis. The angle must
    // therefore be one between undirected lines.
    EXPECT_LT(LineAngleDegrees(d, kConeAxis), 0.5);
    // The base is the wide end, far from the apex; the radius at mid-height
    // (7 mm from the apex) read off the cut cone.
    const orvena::test::AxisFrame frame(kConeAxis);
    double mid[3];
    for (int k = 0; k < 3; ++k)
        mid[k] = kConeApex[k] + 7.0 * frame.w[k];
    EXPECT_LT(DistanceFromLine(mid, pb, d), 0.01);
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Projects the mid point on the axis to get its distance from the base, then interpolates the
    // radius linearly. With ends at 11 and 3 mm from the apex, the radii are 3.574 and 0.975,
    // `along` is 4 of 8, and the result is 2.274 = 7 tan 18.
    const double along = ((mid[0] - b[0]) * d[0] + (mid[1] - b[1]) * d[1] + (mid[2] - b[2]) * d[2]) / length;
    const double radius = cone->GetBaseRadius() + (cone->GetTopRadius() - cone->GetBaseRadius()) * along / length;
    EXPECT_NEAR(radius, 7.0 * std::tan(kConeHalfAngle), 0.01);
    EXPECT_GT(cone->GetBaseRadius(), cone->GetTopRadius());
}

TEST_F(FitCylinderConeTest, FixedRadiusFromTheDialogHoldsForTheFit)
{
    CObjPtCloud* cloud = AddCloud("Post");
    orvena::test::SampleCylinder(*cloud, kCylBase, kCylAxis, 3.0, 12.0, 3000, 0.005, 7);
    // The held radius differs clearly from the sampled 3, so a fit that ignored the dialog would
    // fail the radius check.
    ScriptCylinderDialog(true, "2.0");
    CCalcFitCylinder fit;
    fit.FitObjects({cloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    auto* cylinder = static_cast<CObjCylinder*>(doc.GetObjects().GetLast());
    EXPECT_EQ(cylinder->GetRadius(), 2.0f);
    // The same cylinder as the fit with the radius held at 2.
    float a[3], b[3], radius = 2.0f;
    // Runs the fit directly on the same cloud with the radius held, and expects the command to
    // have stored the same two end centres: `a` is the base and `b` the top.
    CCalcFitCylinder direct;
    ASSERT_EQ(direct.FitCylinderToCloud(*cloud, 0, a, b, &radius, 1), 0);
    float base[3], top[3];
    cylinder->GetBaseCenter(base[0], base[1], base[2]);
    cylinder->GetTopCenter(top[0], top[1], top[2]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(base[k], a[k], 1e-4f);
        EXPECT_NEAR(top[k], b[k], 1e-4f);
    }
}
