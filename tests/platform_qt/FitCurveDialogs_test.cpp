// The Qt forms of the curve fit requests (templates 147, 149, 171, 177),
// driven through the Qt user interface by their control ids.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>

#include "QtTestSupport.h"
#include "platform/FitCurveDialogs.h"
#include "platform_qt/CFitBSplineDlg.h"
#include "platform_qt/CFitPolylineDlg.h"
#include "platform_qt/CFitSSplineDlg.h"
#include "platform_qt/CFitSSplineDlg2.h"
#include "platform_qt/QtUi.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::test::Settle;
using orvena::ui::ControlName;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;

// Edit, Check and Click look controls up by the name made from their id. A missing control gives
// null, which the tests use without a check, so a renamed control stops the run here.
QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(ControlName(id)); }
QCheckBox* Check(QWidget* dialog, int id) { return dialog->findChild<QCheckBox*>(ControlName(id)); }
void Click(QWidget* dialog, int id) { dialog->findChild<QAbstractButton*>(ControlName(id))->click(); }

struct FitCurveDialogsTest : ::testing::Test {
    QtUi ui;
    ScopedServices services{Services{&ui}};
};

TEST_F(FitCurveDialogsTest, ToleranceDialogSitsAtTheMainWindowsRightEdgeAndTheViewsTop)
{
    QWidget main;
    main.setGeometry(100, 80, 700, 500);
    main.show();
    QWidget view(&main);
    view.setGeometry(20, 60, 400, 300);
    view.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    // The main window and the view lookup are static state of DialogBase and refer to locals of
    // this test, so both are cleared again at its end.
    orvena::ui::DialogBase::SetMainWindow(&main);
    orvena::ui::DialogBase::SetActiveViewLookup([&] { return &view; });

    FitSSplineRequest r;
    r.tolerance = 0.5f;
    QRect frame;
    ModalScript script;
    script.Then(Is<CFitSSplineDlg>(), [&](QWidget* d) {
        // Lets the placement of the dialog finish before its frame is measured; the frame is
        // copied out because the dialog is closed by the time the test compares it.
        Settle();
        EXPECT_EQ(d->windowTitle(), "Fitting curve...");
        EXPECT_EQ(Edit(d, dlg::FitSSplineTolerance)->text(), "0.5");
        EXPECT_EQ(Check(d, dlg::FitSSplineFixedEnds)->text(), "Fixed Ends");
        EXPECT_FALSE(Check(d, dlg::FitSSplineFixedEnds)->isChecked());
        frame = d->frameGeometry();
        Edit(d, dlg::FitSSplineTolerance)->setText("0.25");
        Check(d, dlg::FitSSplineFixedEnds)->setChecked(true);
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(AskFitSSpline(r));
    EXPECT_FLOAT_EQ(r.tolerance, 0.25f);
    EXPECT_EQ(r.fixedEnds, 1);
    const QRect mainFrame = main.frameGeometry();
    // Frames are compared, borders included, so the outer right edges of the two windows must
    // meet.
    EXPECT_EQ(frame.x() + frame.width(), mainFrame.x() + mainFrame.width());
    // The view's top is mapped to the screen instead of being added up from 80 and 60, so the
    // check holds wherever the window manager put the main window.
    EXPECT_EQ(frame.y(), view.mapToGlobal(QPoint(0, 0)).y());

    ModalScript cancel;
    cancel.Then(Is<CFitSSplineDlg>(), [&](QWidget* d) {
        Edit(d, dlg::FitSSplineTolerance)->setText("9");
        Click(d, IDCANCEL);
    });
    cancel.Start();
    EXPECT_FALSE(AskFitSSpline(r));
    // The request still holds 0.25 from the accepted run, so the 9 typed before the cancel was not
    // taken over.
    EXPECT_FLOAT_EQ(r.tolerance, 0.25f);
    orvena::ui::DialogBase::SetActiveViewLookup(nullptr);
    orvena::ui::DialogBase::SetMainWindow(nullptr);
}

TEST_F(FitCurveDialogsTest, TheToleranceOnlyRequestLeavesFixedEndsAloneAndKeepsADouble)
{
    // This request is served by the same dialog class as the one above, and its own default
    // tolerance appears as "0.1".
    TheoEdgesRequest r;
    ModalScript script;
    script.Then(Is<CFitSSplineDlg>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Fitting curve...");
        EXPECT_EQ(Edit(d, dlg::FitSSplineTolerance)->text(), "0.1");
        EXPECT_FALSE(Check(d, dlg::FitSSplineFixedEnds)->isChecked());
        Edit(d, dlg::FitSSplineTolerance)->setText("0.0123456789");
        // The box can still be ticked, though the test reads back the tolerance alone.
        Check(d, dlg::FitSSplineFixedEnds)->setChecked(true);
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(AskTheoEdges(r));
    // Compared exactly on purpose: a detour through float would keep only about seven digits and
    // give a different double.
    EXPECT_EQ(r.tolerance, 0.0123456789);

    ModalScript cancel;
    cancel.Then(Is<CFitSSplineDlg>(), [&](QWidget* d) {
        Edit(d, dlg::FitSSplineTolerance)->setText("9");
        Click(d, IDCANCEL);
    });
    cancel.Start();
    EXPECT_FALSE(AskTheoEdges(r));
    EXPECT_EQ(r.tolerance, 0.0123456789);
}

TEST_F(FitCurveDialogsTest, WholeNumbersRefuseANegativeEntry)
{
    // The degree is not set here, so the "3" seen in the form is the request's default.
    FitBSplineRequest r;
    r.controlPoints = 10;
    ModalScript script;
    // The steps run in order, each on the window its predicate accepts: OK with -2 brings up a
    // message box, its button dismisses it, and the form is then there again for a second try.
    script
        .Then(Is<CFitBSplineDlg>(),
              [&](QWidget* d) {
                  EXPECT_EQ(d->windowTitle(), "Fitting Curve...");
                  EXPECT_EQ(Edit(d, dlg::FitBSplineDegree)->text(), "3");
                  EXPECT_EQ(Edit(d, dlg::FitBSplineControlPoints)->text(), "10");
                  Edit(d, dlg::FitBSplineDegree)->setText("-2");
                  Click(d, IDOK);
              })
        .Then(Is<QMessageBox>(), [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); })
        .Then(Is<CFitBSplineDlg>(), [&](QWidget* d) {
            // A refused OK leaves the dialog open, so the entry can be corrected without starting
            // over.
            EXPECT_TRUE(d->isVisible());
            Edit(d, dlg::FitBSplineDegree)->setText("2");
            Edit(d, dlg::FitBSplineControlPoints)->setText("24");
            Click(d, IDOK);
        });
    script.Start();
    ASSERT_TRUE(AskFitBSpline(r));
    // The results are compared as unsigned numbers, a type in which -2 would wrap to a huge count.
    EXPECT_EQ(r.degree, 2u);
    EXPECT_EQ(r.controlPoints, 24u);
}

TEST_F(FitCurveDialogsTest, PolylineAndSmoothingForms)
{
    FitPolylineRequest polyline;
    polyline.points = 5;
    // Each request gets its own script, started just before the call that opens its dialog.
    ModalScript first;
    first.Then(Is<CFitPolylineDlg>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Fit Polyline...");
        EXPECT_EQ(Edit(d, dlg::FitPolylinePoints)->text(), "5");
        Edit(d, dlg::FitPolylinePoints)->setText("7");
        Click(d, IDOK);
    });
    first.Start();
    ASSERT_TRUE(AskFitPolyline(polyline));
    EXPECT_EQ(polyline.points, 7u);

    FitSSpline2Request smoothing;
    smoothing.degree = 3;
    smoothing.smoothing = 0.1;
    ModalScript second;
    second.Then(Is<CFitSSplineDlg2>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Fitting curve...");
        EXPECT_EQ(Edit(d, dlg::FitSSpline2Degree)->text(), "3");
        EXPECT_EQ(Edit(d, dlg::FitSSpline2Smoothing)->text(), "0.1");
        // The box is disabled and nothing in the script touches it, so constrained is expected to
        // come back as 0.
        EXPECT_FALSE(Check(d, dlg::FitSSpline2Constrained)->isEnabled());
        Edit(d, dlg::FitSSpline2Smoothing)->setText("0.35");
        Click(d, IDOK);
    });
    second.Start();
    ASSERT_TRUE(AskFitSSpline2(smoothing));
    EXPECT_EQ(smoothing.degree, 3u);
    EXPECT_DOUBLE_EQ(smoothing.smoothing, 0.35);
    EXPECT_EQ(smoothing.constrained, 0);
}

}   // namespace
