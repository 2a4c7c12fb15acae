// The form of "Automated Cylinder Detection" (template 276) run through the
// Qt user interface with the model of CFitDetectCylinderDlg, its edit reached
// by control id.

#include "dialogs/CFitDetectCylinderForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <functional>

#include "DialogsTestSupport.h"
#include "fitting/CFitDetectCylinderDlg.h"
#include "platform/Services.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::dialogs::CFitDetectCylinderForm;
using orvena::ui::ControlName;

// Returns null when the form has no QLineEdit under this id, so the first run asserts on it before
// use.
QLineEdit* Edit(QWidget* dialog) { return dialog->findChild<QLineEdit*>(ControlName(1259)); }

// The member order matters: services holds the address of ui, so ui is built first and destroyed
// last.
struct FitDetectCylinderFormTest : ::testing::Test {
    FitDetectCylinderFormTest() { orvena::dialogs::RegisterFitDetectCylinderForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
};

TEST_F(FitDetectCylinderFormTest, ShowsTheFactorAndReturnsItOnOkOnly)
{
    CFitDetectCylinderDlg dialog;
    dialog.m_fSearchRadiusFactor = 3.5f;
    bool seen = false;
    // DoModal blocks until the form closes, so the callback has to be set up before it; the click
    // at its end is what lets DoModal return.
    orvena::test::WhenFormOpens<CFitDetectCylinderForm>(
        [](CFitDetectCylinderForm* d) {
            EXPECT_EQ(d->windowTitle(), "Automated Cylinder Detection");
            QStringList labels;
            for (const QLabel* l : d->findChildren<QLabel*>())
                labels << l->text();
            EXPECT_TRUE(labels.contains("Search Radius:"));
            EXPECT_TRUE(labels.contains("* average pointdistance"));
            ASSERT_NE(Edit(d), nullptr);
            EXPECT_EQ(Edit(d)->text(), "3.5");
            Edit(d)->setText("2.25");
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDOK))->click();
        },
        &seen);
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_TRUE(seen);
    // 3.5 was replaced by the typed 2.25; both are exact in a float.
    EXPECT_FLOAT_EQ(dialog.m_fSearchRadiusFactor, 2.25f);

    // Cleared because the true left by the first run would satisfy the second check as well.
    seen = false;
    orvena::test::WhenFormOpens<CFitDetectCylinderForm>(
        [](CFitDetectCylinderForm* d) {
            Edit(d)->setText("7");
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDCANCEL))->click();
        },
        &seen);
    EXPECT_FALSE(dialog.DoModal());
    EXPECT_TRUE(seen);
    // The model still holds 2.25 from the first OK; the 7 typed before Cancel must not reach it.
    EXPECT_FLOAT_EQ(dialog.m_fSearchRadiusFactor, 2.25f);
}

}   // namespace
