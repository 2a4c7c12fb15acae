// The "Create Model" form (445): the command's presets in their controls,
// the radio groups and the check box read back, and a field that is no number
// refused with the kit's message while the form stays open.

#include "dialogs/CCreateModelNewForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "modelling/CCreateModelNewDlg.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::ui::ControlName;
using orvena::ui::DialogBase;
using Dlg = CCreateModelNewDlg;

// Finds a control of type W by the name made from its id, at any depth below the dialog, and gives
// null if there is none. A radio button asked for as a QLineEdit is therefore not found.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// The services point at ui, so ui must be built first and destroyed last. The English scope lets
// "0.5" and "3.5" be shown and read with a point.
struct CreateModelNewFormTest : ::testing::Test {
    CreateModelNewFormTest() { orvena::dialogs::RegisterCreateModelNewForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

// The form is first refused, then corrected and accepted within one DoModal call, so the members
// checked at the end come from the second OK alone.
TEST_F(CreateModelNewFormTest, ShowsThePresetsAndReturnsTheAnswers)
{
    Dlg dialog;
    dialog.Preset(1);
    bool seen = false, messageSeen = false;
    std::vector<std::string> messages;
    orvena::test::WhenFormOpens<DialogBase>(
        [&](DialogBase* d) {
            EXPECT_EQ(d->windowTitle(), QString("Create Model"));
            const std::pair<int, const char*> shown[] = {
                {Dlg::IDC_ROOT_LENGTH, "10"},  {Dlg::IDC_ROOT_ANGLE, "5"},  {Dlg::IDC_DISTANCE, "2"},
                {Dlg::IDC_ENLARGEMENT, "0.5"}, {Dlg::IDC_THICKNESS, "0.5"}, {Dlg::IDC_HOLE_RADIUS, "2"},
            };
            // The id is added to a failure message because all six checks share this line.
            for (const auto& [id, text] : shown)
                EXPECT_EQ(Find<QLineEdit>(d, id)->text(), QString(text)) << id;
            EXPECT_TRUE(Find<QRadioButton>(d, Dlg::IDC_CONE_STUMP)->isChecked());
            EXPECT_TRUE(Find<QRadioButton>(d, Dlg::IDC_RP)->isChecked());
            EXPECT_TRUE(Find<QCheckBox>(d, Dlg::IDC_KEEP_OLD_DATA)->isChecked());
            // A text that is no number keeps the form open with the message.
            Find<QLineEdit>(d, Dlg::IDC_ROOT_ANGLE)->setText("steep");
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &messageSeen);
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            // The click above returns only after the message box has been dismissed, so this looks
            // at the form after the refusal.
            EXPECT_TRUE(d->isVisible());
            Find<QLineEdit>(d, Dlg::IDC_ROOT_ANGLE)->setText("3.5");
            // Both radio groups are moved off their presets, so the values read back, 1 for the
            // cone axis and 0 for the manufacturing type, come from the clicks.
            Find<QRadioButton>(d, Dlg::IDC_CONE_Z)->click();
            Find<QRadioButton>(d, Dlg::IDC_MILLING)->click();
            Find<QCheckBox>(d, Dlg::IDC_KEEP_OLD_DATA)->click();
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(messageSeen);
    // Guards the access to messages[0] and shows that the second OK raised no further message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please enter only numeric values!");
    // 3.5 has an exact binary form, so plain equality is enough for a float here.
    EXPECT_EQ(dialog.m_fRootAngle, 3.5f);
    EXPECT_EQ(dialog.m_nConeAxis, 1);
    EXPECT_EQ(dialog.m_nManufacturingType, 0);
    EXPECT_EQ(dialog.m_nKeepOldData, 0);
    // The root length was not edited; its preset must survive the trip through the text "10".
    EXPECT_EQ(dialog.m_fRootLength, 10.0f);
}

}   // namespace
