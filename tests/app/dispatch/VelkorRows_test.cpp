// The Velkor scanner command table in the running program: the cylinder and
// circle fits share their parameter dialog, the rotary matching asks for
// its mode; each case calls once and updates the views once, with the
// scanner values at 0 as every start leaves them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "core/CORVAApp.h"
#include "document/CommandCase.h"
#include "fitting/CFitCylinderDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "scanners/velkor/CRivIRORotMatchingDlg.h"

ORVENA_DISPATCH_ROWS_COVER(VelkorRows, 33081, 33126, 33188);

namespace {

using orvena::document::CasePattern;
using orvena::platform::DialogModel;

constexpr int FitCylinder = 33081;
constexpr int FitCircle = 33126;
constexpr int RotaryMatching = 33188;

class VelkorRows : public orvena::test::dispatch::DispatchRows {
protected:
    // Points on the cylinder of radius 3 about the z axis, z from 0 to 10.
    CObjPtCloud* AddCylinderScan()
    {
        auto* cloud = new CObjPtCloud;
        for (int ring = 0; ring <= 10; ++ring)
            for (int k = 0; k < 36; ++k) {
                const float angle = static_cast<float>(k) * 3.1415927f / 18.0f;
                CORVAPt p;
                p.x = 3.0f * std::cos(angle);
                p.y = 3.0f * std::sin(angle);
                p.z = static_cast<float>(ring);
                cloud->AddPoint(p);
            }
        cloud->ComputeBoundingBox();
        AddObject(cloud, "Calibration");
        return cloud;
    }
};

TEST_F(VelkorRows, EachCaseIsBoundOnceWithTheRecordOfItsRow)
{
    const auto call = [](int id, const char* what) {
        return orvena::test::dispatch::RecordRow{.id = id,
                                                 .pattern = CasePattern::Call,
                                                 .call = what,
                                                 .ending = "leaves"};
    };
    orvena::test::dispatch::ExpectTableRecords("velkor", {call(FitCylinder, "CRivIROFitCylinder::FitCylinder"),
                                                          call(FitCircle, "CRivIROFitCircle::FitCircle"),
                                                          call(RotaryMatching, "CRivIROMatching::MatchRotaryScans")});
}

// The scanner values start at 0 and nothing loads them.
TEST_F(VelkorRows, TheScannerValuesStartAtZero)
{
    const CORVAApp* app = CORVAApp::GetCurrent();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->m_Settings.m_RivIRO.m_fCylRad, 0.0f);
    EXPECT_EQ(app->m_Settings.m_RivIRO.m_fResolution, 0.0f);
}

// "Fixed Radius" unticked: the radius is fitted too; the cylinder stands
// beside its cloud, and the dialog has no caption.
TEST_F(VelkorRows, FitCylinderWithAFreeRadius)
{
    CObjPtCloud* scan = AddCylinderScan();
    Select(1, {scan});
    AnswerDialog(CFitCylinderDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "");
        EXPECT_FALSE(m.GetBool(CFitCylinderDlg::IDC_FIXED));
        return true;
    });
    EXPECT_TRUE(Dispatch(FitCylinder));
    // The fit redraws the views once itself; the case's update follows.
    EXPECT_EQ(ViewHints(), (std::vector<int>{1, 1}));
    const std::vector<CORVAObject*> fitted = ObjectsWithStatus("Fitted cylinder");
    ASSERT_EQ(fitted.size(), 1u) << ::testing::PrintToString(StatusTexts());
    auto* cylinder = dynamic_cast<CObjCylinder*>(fitted.front());
    ASSERT_NE(cylinder, nullptr);
    EXPECT_NEAR(cylinder->GetRadius(), 3.0f, 1e-3f);
    EXPECT_EQ(Objects().front(), scan);
    EXPECT_EQ(UndoLabel(), "Fit Cylinder");
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{scan});
}

// Ticked, the field shows "CylRad", which is 0: a fixed radius of 0 fits
// nothing, for the cylinder and the circle alike, and ends in the fit's
// failure message.
TEST_F(VelkorRows, AFixedRadiusOfZeroFails)
{
    for (int id : {FitCylinder, FitCircle}) {
        SCOPED_TRACE(id);
        CObjPtCloud* scan = AddCylinderScan();
        Select(1, {scan});
        AnswerDialog(CFitCylinderDlg::IDD, [](DialogModel& m) {
            auto& check = m.Field(CFitCylinderDlg::IDC_FIXED);
            check.flag = true;
            check.onChange(check);
            EXPECT_EQ(m.GetText(CFitCylinderDlg::IDC_VALUE), "0.00000");
            return true;
        });
        ExpectMessage("Fitting failed");
        EXPECT_TRUE(Dispatch(id));
        EXPECT_EQ(ViewHints().back(), 1);
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{scan});
        NextRow();
    }
}

// The circle fit opens the same dialog under its own caption; Cancel
// changes nothing and the views are updated all the same.
TEST_F(VelkorRows, FitCircleUsesTheSameDialogCaptioned)
{
    CObjPtCloud* scan = AddCylinderScan();
    Select(1, {scan});
    AnswerDialog(CFitCylinderDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fit Circle");
        return false;
    });
    EXPECT_TRUE(Dispatch(FitCircle));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{scan});
    EXPECT_EQ(UndoLabel(), "");
}

// A cancelled matching changes nothing; the views are updated in any case.
TEST_F(VelkorRows, RotaryMatchingCancelledChangesNothing)
{
    CObjPtCloud* a = AddCubeCloud();
    CObjPtCloud* b = AddCubeCloud("Second");
    Select(1, {a, b});
    AnswerCancel(CRivIRORotMatchingDlg::IDD);
    EXPECT_TRUE(Dispatch(RotaryMatching));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
    EXPECT_EQ(UndoLabel(), "");
}

// With "Resolution" at 0 the matching runs to its end in its preset mode:
// two cube clouds are no rotary scans, so it changes nothing and shows no
// message; the views are updated once.
TEST_F(VelkorRows, RotaryMatchingRunsWithTheUnsetResolution)
{
    CObjPtCloud* a = AddCubeCloud();
    CObjPtCloud* b = AddCubeCloud("Second");
    Select(1, {a, b});
    AnswerOk(CRivIRORotMatchingDlg::IDD);
    EXPECT_TRUE(Dispatch(RotaryMatching));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b})) << ::testing::PrintToString(StatusTexts());
}

}   // namespace
