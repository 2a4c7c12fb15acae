// The form of "Fit Cylinder" (template 298) run through the Qt user
// interface with the model of CFCRadSegDlg, its check box reached by control
// id.

#include "dialogs/CFCRadSegForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>

#include <functional>

#include "DialogsTestSupport.h"
#include "fitting/CFCRadSegDlg.h"
#include "platform/Services.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::dialogs::CFCRadSegForm;
using orvena::ui::ControlName;

// Runs one dialog model through the form twice, first with OK and then with Cancel. The callback
// armed before each DoModal checks the box, changes it and closes the form. The first run must
// store the new state in the model, and the second must start from that state and leave it as it
// was.
QCheckBox* Box(QWidget* dialog) { return dialog->findChild<QCheckBox*>(ControlName(1260)); }

// Fixes the form type of the shared helper, so the tests can pass a plain lambda without naming
// the type. As with the helper, it has to be called before the modal call.
void WhenFormOpens(std::function<void(CFCRadSegForm*)> act, bool* seen)
{
    orvena::test::WhenFormOpens<CFCRadSegForm>(std::move(act), seen);
}

struct FCRadSegFormTest : ::testing::Test {
    FCRadSegFormTest() { orvena::dialogs::RegisterFCRadSegForm(); }
    orvena::platform::QtUi ui;
    // Points to ui and is declared after it, so that it is destroyed first.
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
};

TEST_F(FCRadSegFormTest, ShowsTheBoxClearAndReturnsItsStateOnOkOnly)
{
    // Shared by both runs, which is what lets the second one show the result of the first.
    CFCRadSegDlg dialog;
    bool seen = false;
    WhenFormOpens(
        [](CFCRadSegForm* d) {
            EXPECT_EQ(d->windowTitle(), "Fit Cylinder");
            ASSERT_NE(Box(d), nullptr);
            EXPECT_EQ(Box(d)->text(), "Radial segmentation");
            EXPECT_FALSE(Box(d)->isChecked());
            Box(d)->setChecked(true);
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDOK))->click();
        },
        &seen);
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialog.m_nRadialSegmentation, 1);

    // Cleared again, since otherwise the flag of the first run would pass for the second form.
    seen = false;
    WhenFormOpens(
        [](CFCRadSegForm* d) {
            // The box was accepted as checked in the first run, so the model now presets it to
            // checked.
            EXPECT_TRUE(Box(d)->isChecked());
            Box(d)->setChecked(false);
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDCANCEL))->click();
        },
        &seen);
    EXPECT_FALSE(dialog.DoModal());
    EXPECT_TRUE(seen);
    // The form was cancelled with a clear box, so a 0 here would mean that Cancel had written it
    // back.
    EXPECT_EQ(dialog.m_nRadialSegmentation, 1);
}

}   // namespace
