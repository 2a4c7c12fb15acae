// The form of "Fit Object" (template 384) run through the Qt user interface
// with the model of CFitObjectDlg: the handlers' states reach the widgets,
// and the values and choices come back on OK only.

#include "dialogs/CFitObjectForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "DialogsTestSupport.h"
#include "fitting/CFitObjectDlg.h"
#include "platform/Services.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::test::WhenFormOpens;

using orvena::dialogs::CFitObjectForm;
using orvena::ui::ControlName;
namespace dlg = orvena::platform::dlg;

// Looks up by the common button base, so the same helper serves the checkable choices and the OK
// and Cancel buttons.
QAbstractButton* Button(QWidget* d, int id) { return d->findChild<QAbstractButton*>(ControlName(id)); }
// Used where only the enabled state counts, so labels and edits can share one lookup without
// naming their class.
QWidget* Widget(QWidget* d, int id) { return d->findChild<QWidget*>(ControlName(id)); }

// The constructor body runs after the members are built, so the form is registered once the Qt
// interface is already installed as a service.
struct FitObjectFormTest : ::testing::Test {
    FitObjectFormTest() { orvena::dialogs::RegisterFitObjectForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
};

TEST_F(FitObjectFormTest, ConeHandlersReachTheWidgets)
{
    CFitObjectDlg dialog;
    // The object kind decides title and states: 7 gives "Fit Cone" here, while the untouched model
    // of the circle test gives "Fit Circle".
    dialog.m_nObjectKind = 7;
    bool seen = false;
    WhenFormOpens<CFitObjectForm>(
        [](CFitObjectForm* d) {
            EXPECT_EQ(d->windowTitle(), "Fit Cone");
            ASSERT_NE(Button(d, dlg::FitObjectCircumscribing), nullptr);
            // The state before any click; the position edits are still disabled, which the click
            // on Circumscribing below changes.
            EXPECT_TRUE(Button(d, dlg::FitObjectChebyshev)->isChecked());
            EXPECT_FALSE(Button(d, dlg::FitObjectTangential)->isEnabled());
            EXPECT_TRUE(Button(d, dlg::FitObjectAngleS)->isEnabled());
            EXPECT_FALSE(Widget(d, dlg::FitObjectDirection2Label)->isEnabled());
            EXPECT_FALSE(Widget(d, dlg::FitObjectPositionX)->isEnabled());
            // click() runs the handler before it returns, so the lines below read the new state:
            // position jumps to its F choice, the N choices of position and angle are disabled,
            // and the position edits open up.
            Button(d, dlg::FitObjectCircumscribing)->click();
            EXPECT_TRUE(Button(d, dlg::FitObjectPositionF)->isChecked());
            EXPECT_FALSE(Button(d, dlg::FitObjectPositionN)->isEnabled());
            EXPECT_FALSE(Button(d, dlg::FitObjectAngleN)->isEnabled());
            EXPECT_FALSE(Widget(d, dlg::FitObjectAngleLabel)->isEnabled());
            EXPECT_TRUE(Widget(d, dlg::FitObjectPositionX)->isEnabled());
            // Z was chosen as the last coordinate: it must arrive at index 2 of m_dPosition. The
            // edit could only be used after the click above enabled the position.
            d->findChild<QLineEdit*>(ControlName(dlg::FitObjectPositionZ))->setText("4.5");
            Button(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialog.m_nFitType, 1);
    // The kinds are stored as numbers per row: the F choice, set by the handler and not by a click
    // of the test, comes back as 2, and the S choice of the circle test as 1.
    EXPECT_EQ(dialog.m_nKinds[CFitObjectDlg::rowPosition], 2);
    EXPECT_EQ(dialog.m_nKinds[CFitObjectDlg::rowAngle], 0);
    // 4.5 has an exact binary form, so the plain comparison of doubles holds.
    EXPECT_EQ(dialog.m_dPosition[2], 4.5);
}

TEST_F(FitObjectFormTest, CircleValuesReturnOnOkOnly)
{
    CFitObjectDlg dialog;
    bool seen = false;
    WhenFormOpens<CFitObjectForm>(
        [](CFitObjectForm* d) {
            EXPECT_EQ(d->windowTitle(), "Fit Circle");
            EXPECT_FALSE(Button(d, dlg::FitObjectTangential)->isEnabled());
            EXPECT_TRUE(Button(d, dlg::FitObjectInscribing)->isEnabled());
            // The radius can be edited only after a choice that needs it; the click on S below
            // enables the field, so the click has to come before the typing.
            EXPECT_FALSE(Widget(d, dlg::FitObjectRadius)->isEnabled());
            Button(d, dlg::FitObjectRadiusS)->click();
            EXPECT_TRUE(Widget(d, dlg::FitObjectRadius)->isEnabled());
            d->findChild<QLineEdit*>(ControlName(dlg::FitObjectRadius))->setText("2.5");
            // A negative probe radius is accepted and has to keep its sign on the way back.
            d->findChild<QLineEdit*>(ControlName(dlg::FitObjectProbeRadius))->setText("-0.5");
            Button(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialog.m_nKinds[CFitObjectDlg::rowRadius], 1);
    EXPECT_EQ(dialog.m_dRadius, 2.5);
    EXPECT_EQ(dialog.m_dProbeRadius, -0.5);
    // No fit type was clicked, so the model keeps 0; the cone test gets 1 from its click on
    // Circumscribing.
    EXPECT_EQ(dialog.m_nFitType, 0);

    // A second model, so that the 2.5 accepted above cannot hide a value that Cancel let through.
    CFitObjectDlg cancelled;
    seen = false;
    WhenFormOpens<CFitObjectForm>(
        [](CFitObjectForm* d) {
            Button(d, dlg::FitObjectRadiusF)->click();
            Button(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(cancelled.DoModal());
    EXPECT_TRUE(seen);
    // The test never sets this radius: 1.0 is what the model starts with, and it survives the
    // click on F followed by Cancel.
    EXPECT_EQ(cancelled.m_dRadius, 1.0);
}

}   // namespace
