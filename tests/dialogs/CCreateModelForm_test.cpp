// "Create Model" (416) as a window: the presets by control id with their
// labels, the answers after OK, and a root length that is not a number
// refused by the data exchange while the dialog stays open.

#include "dialogs/CCreateModelForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "modelling/CCreateModelDlg.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::dialogs::CCreateModelForm;
using orvena::ui::ControlName;
using Dlg = CCreateModelDlg;

// W may be a base class of the real widget, since findChild matches by inheritance; this is how
// the OK button is found as a QAbstractButton. Null means that no such child has the name.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// ui is declared before services because services keeps a pointer to it, and reverse destruction
// then drops the services first. The number texts rely on the English scope for their decimal
// point.
struct CreateModelFormTest : ::testing::Test {
    CreateModelFormTest() { orvena::dialogs::RegisterCreateModelForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

TEST_F(CreateModelFormTest, ShowsThePresetsAndRefusesTextThatIsNotANumber)
{
    Dlg dlg;
    // The argument ends up as the state of "Keep Old Data": 1 shows it checked here, and 0 leaves
    // the member at 0 in the Cancel test.
    dlg.Preset(1);
    bool seen = false;
    bool stayedOpen = false;
    std::vector<std::string> messages;
    orvena::test::WhenFormOpens<CCreateModelForm>(
        [&](CCreateModelForm* d) {
            EXPECT_EQ(d->windowTitle(), "Create Model");
            EXPECT_EQ(Find<QLineEdit>(d, Dlg::IDC_ROOT_LENGTH)->text(), "10");
            EXPECT_EQ(Find<QLineEdit>(d, Dlg::IDC_ROOT_ANGLE)->text(), "5");
            auto* keep = Find<QCheckBox>(d, Dlg::IDC_KEEP_OLD_DATA);
            ASSERT_NE(keep, nullptr);
            EXPECT_EQ(keep->text(), "Keep Old Data");
            EXPECT_TRUE(keep->isChecked());
            QStringList labels;
            for (const QLabel* label : d->findChildren<QLabel*>())
                labels << label->text();
            // The last text is the degree sign as two UTF-8 bytes, so it must go through fromUtf8
            // to compare as one character.
            for (const char* text : {"Root Length :", "mm", "Root Angle", "\xC2\xB0"})
                EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;

            bool boxSeen = false;
            // Has to be registered before the OK click below, which does not return until the
            // message box is closed.
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            Find<QLineEdit>(d, Dlg::IDC_ROOT_LENGTH)->setText("ten");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            EXPECT_TRUE(boxSeen);
            stayedOpen = d->isVisible();
            Find<QLineEdit>(d, Dlg::IDC_ROOT_LENGTH)->setText("12.5");
            Find<QLineEdit>(d, Dlg::IDC_ROOT_ANGLE)->setText("0");
            // Toggles the box from its checked preset, so the member must come back as 0.
            keep->click();
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    // A single entry means that "ten" was refused once and the second OK, with 12.5 and 0, passed
    // without a message.
    EXPECT_EQ(messages, std::vector<std::string>{"Please enter only numeric values!"});
    EXPECT_FLOAT_EQ(dlg.m_fRootLength, 12.5f);
    EXPECT_FLOAT_EQ(dlg.m_fRootAngle, 0.0f);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
}

// The angle is overwritten with 9 before Cancel, so finding 5 afterwards shows that the typed text
// never reached the member. DoModal reports Cancel as false.
TEST_F(CreateModelFormTest, CancelLeavesTheMembers)
{
    Dlg dlg;
    dlg.Preset(0);
    bool seen = false;
    orvena::test::WhenFormOpens<CCreateModelForm>(
        [](CCreateModelForm* d) {
            Find<QLineEdit>(d, Dlg::IDC_ROOT_ANGLE)->setText("9");
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_FLOAT_EQ(dlg.m_fRootAngle, 5.0f);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
}

}   // namespace
