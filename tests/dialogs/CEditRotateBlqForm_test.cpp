// The form of "BLQ Rotate" through the Qt user interface with its model,
// its controls reached by control id.

#include "dialogs/CEditRotateBlqForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"
#include "pointcloud/CEditRotateBlqDlg.h"

namespace {

using orvena::ui::ControlName;
using Blq = CEditRotateBlqDlg;

// Drives the form from a callback that runs while the model's DoModal is waiting, and reads the
// model's members afterwards. The fixture registers the form, installs the Qt services and fixes
// the number format. The callback checks the presets, provokes one refusal with a text that is no
// number, then types valid values and accepts. A second callback, armed inside the first, answers
// the message box of the refusal.
QLineEdit* Field(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(ControlName(id)); }

struct EditRotateBlqFormTest : ::testing::Test {
    EditRotateBlqFormTest() { orvena::dialogs::RegisterEditRotateBlqForm(); }
    orvena::platform::QtUi ui;
    // Declared after ui because it keeps a pointer to it and has to be destroyed first.
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    // The fields are compared and typed as text with a decimal point, such as -12.5, so the
    // English number format holds for the whole test.
    NumericLocale::Scope english{NumericLocale::English};
};

// The presets show in their fields; a field that is no number is refused
// and the form stays open; the answers come back after OK.
TEST_F(EditRotateBlqFormTest, ShowsPresetsRefusesTextAndReturnsTheAnswers)
{
    Blq dlg;
    dlg.m_fDeltaAngle = 90.0f;
    dlg.m_fX = 160.0f;
    dlg.m_fZ = 736.0f;
    std::vector<std::string> messages;
    bool seen = false, stayedOpen = false;
    using Form = orvena::dialogs::CEditRotateBlqForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "BLQ Rotate");
            EXPECT_EQ(Field(d, Blq::IDC_DELTA_ANGLE)->text(), "90");
            EXPECT_EQ(Field(d, Blq::IDC_X)->text(), "160");
            EXPECT_EQ(Field(d, Blq::IDC_Z)->text(), "736");
            QStringList labels;
            for (const QLabel* label : d->findChildren<QLabel*>())
                labels << label->text();
            // One text is written as UTF-8 bytes, hence the conversion with fromUtf8 before the
            // comparison.
            for (const char* text : {"Delta angle:", "\xC2\xB0", "X:", "Z:"})
                EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
            bool boxSeen = false;
            // Armed before OK is pressed: the message box opens during that click, and the click
            // returns only once the box has been answered.
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            Field(d, Blq::IDC_Z)->setText("abc");
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDOK))->click();
            EXPECT_TRUE(boxSeen);
            // Sampled between the two OK clicks and checked after DoModal has returned, when the
            // form is closed either way.
            stayedOpen = d->isVisible();
            // Only Z and the angle get new values. X is left alone, so its preset of 160 has to
            // come back through the form.
            Field(d, Blq::IDC_Z)->setText("-12.5");
            Field(d, Blq::IDC_DELTA_ANGLE)->setText("45");
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDOK))->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    // Comparing the whole list also proves that the second OK raised no further message.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter only numeric values!"}));
    EXPECT_FLOAT_EQ(dlg.m_fDeltaAngle, 45.0f);
    EXPECT_FLOAT_EQ(dlg.m_fX, 160.0f);
    EXPECT_FLOAT_EQ(dlg.m_fZ, -12.5f);
}

}   // namespace
