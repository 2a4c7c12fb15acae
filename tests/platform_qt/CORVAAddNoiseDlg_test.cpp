// The "Add Noise" form behind the Qt-free request: presets shown by control
// id, the answers read back, a distance that is not a number refused.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>

#include "QtTestSupport.h"
#include "core/NumericLocale.h"
#include "platform/EditTransformDialogs.h"
#include "platform_qt/CORVAAddNoiseDlg.h"
#include "platform_qt/QtUi.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::test::Settle;
using orvena::ui::ControlName;
using orvena::ui::IDOK;

// Finds the field by the object name made from its control id; the result is null if the dialog
// has no such line edit.
QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(ControlName(id)); }
QCheckBox* Check(QWidget* dialog, int id) { return dialog->findChild<QCheckBox*>(ControlName(id)); }
void Click(QWidget* dialog, int id) { dialog->findChild<QAbstractButton*>(ControlName(id))->click(); }

struct AddNoiseFormTest : ::testing::Test {
    QtUi ui;
    // Must come after ui: it points to it, and being destroyed first it restores the previous
    // services while ui still exists.
    ScopedServices services{Services{&ui}};
};

TEST_F(AddNoiseFormTest, ShowsThePresetsAndReturnsTheAnswers)
{
    // Pins the number format for the whole test, so that 0.25 with a decimal point is read the
    // same way whatever the machine's own locale is.
    NumericLocale::Scope english(NumericLocale::English);
    AddNoiseRequest r;
    r.keepOldData = 1;
    ModalScript script;
    script.Then(Is<CORVAAddNoiseDlg>(), [&](QWidget* d) {
        Settle();
        EXPECT_EQ(d->windowTitle(), "Add Noise");
        // The default distance 1.0 is shown without a decimal point or trailing zeros.
        EXPECT_EQ(Edit(d, dlg::AddNoiseDistance)->text(), "1");
        EXPECT_TRUE(Check(d, dlg::AddNoiseX)->isChecked());
        EXPECT_TRUE(Check(d, dlg::AddNoiseY)->isChecked());
        EXPECT_FALSE(Check(d, dlg::AddNoiseZ)->isChecked());
        EXPECT_TRUE(Check(d, dlg::AddNoiseKeepOldData)->isChecked());
        Edit(d, dlg::AddNoiseDistance)->setText("0.25");
        // X, Z and keep-old-data are each turned to the opposite of their preset while Y is left
        // alone, so the result 0, 1, 1 covers both changed and untouched boxes.
        Check(d, dlg::AddNoiseX)->setChecked(false);
        Check(d, dlg::AddNoiseZ)->setChecked(true);
        Check(d, dlg::AddNoiseKeepOldData)->setChecked(false);
        Click(d, IDOK);
    });
    // The script has to be started first, because AskAddNoise does not return until the dialog is
    // closed.
    script.Start();
    ASSERT_TRUE(AskAddNoise(r));
    EXPECT_TRUE(script.Finished());
    EXPECT_FLOAT_EQ(r.distance, 0.25f);
    EXPECT_EQ(r.axis[0], 0);
    EXPECT_EQ(r.axis[1], 1);
    EXPECT_EQ(r.axis[2], 1);
    EXPECT_EQ(r.keepOldData, 0);
}

TEST_F(AddNoiseFormTest, ADistanceThatIsNotANumberKeepsTheDialogOpen)
{
    NumericLocale::Scope english(NumericLocale::English);
    AddNoiseRequest r;
    ModalScript script;
    // The three steps follow one refused input: OK with a word in the distance field, the message
    // box it raises, and then the form again, still open for a correction.
    script.Then(Is<CORVAAddNoiseDlg>(), [&](QWidget* d) {
        Edit(d, dlg::AddNoiseDistance)->setText("far");
        Click(d, IDOK);
    });
    script.Then(Is<QMessageBox>(), [&](QWidget* w) {
        EXPECT_EQ(static_cast<QMessageBox*>(w)->text(), NotNumericMessage);
        // The box is modal, so it has to be dismissed before the next step can reach the form
        // behind it.
        static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    script.Then(Is<CORVAAddNoiseDlg>(), [&](QWidget* d) {
        Edit(d, dlg::AddNoiseDistance)->setText("2");
        Click(d, IDOK);
    });
    script.Start();
    // A single call covers both presses of OK. It returns true only after the second one, with the
    // corrected 2 and not the preset 1.
    ASSERT_TRUE(AskAddNoise(r));
    EXPECT_FLOAT_EQ(r.distance, 2.0f);
}

}   // namespace
