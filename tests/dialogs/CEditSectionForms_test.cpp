// The forms of "Cross Section" and "Thin" run through the Qt user interface
// with the models of their dialogs, their controls reached by control id:
// presets, the range checks of the neighbourhood and the thin factor, and
// Cancel.

#include "dialogs/CEditSectionForms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <functional>
#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"
#include "pointcloud/CEditIsectDlg.h"
#include "pointcloud/CThinObjDlg.h"

namespace {

using orvena::ui::ControlName;

// Checks two forms with one shared script, TypeAndAccept, which types a value, presses OK and, if
// the value is refused, answers the message and types a second one. The script is armed first and
// runs inside the model's DoModal, so the forms are operated while the modal call waits. The tests
// supply the field, the two texts, a check of the presets and the modal call, and then compare the
// messages and the model's members. Cancel is tested separately with its own callback.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// Collects the texts of the labels at any depth below the widget, so a test can look for a caption
// without knowing its control id.
QStringList Labels(QWidget* d)
{
    QStringList labels;
    for (const QLabel* label : d->findChildren<QLabel*>())
        labels << label->text();
    return labels;
}

struct EditSectionFormsTest : ::testing::Test {
    EditSectionFormsTest() { orvena::dialogs::RegisterEditSectionForms(); }
    orvena::platform::QtUi ui;
    // Keeps a pointer to ui and is therefore declared after it, to be destroyed before it.
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    // Texts such as 2.5 and the limits in the range message are written with a decimal point, so
    // the number format is fixed to English.
    NumericLocale::Scope english{NumericLocale::English};
};

// Runs the dialog (`doModal`, which must accept): types `first` into the
// field and presses OK; when that is refused (as `refused` expects), the
// range message is answered and `second` is typed and taken. Returns the
// messages shown.
template <class Form>
std::vector<std::string> TypeAndAccept(int field, const char* first, const char* second, bool refused, bool& stayedOpen,
                                       const std::function<void(Form*)>& check, const std::function<bool()>& doModal)
{
    std::vector<std::string> messages;
    bool seen = false;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            // Runs before anything is typed, so it sees the form with the model's presets.
            check(d);
            // Watched only where a message is due: a watcher left armed
            // would outlive this call.
            bool boxSeen = false;
            if (refused)
                orvena::test::WhenFormOpens<QMessageBox>(
                    [&](QMessageBox* box) {
                        messages.push_back(box->text().toStdString());
                        box->button(QMessageBox::Ok)->click();
                    },
                    &boxSeen);
            // With a refused value the click below opens the message box and comes back only after
            // the inner callback has answered it, so boxSeen is already final on the line after
            // it.
            Find<QLineEdit>(d, field)->setText(QString::fromUtf8(first));
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            EXPECT_EQ(boxSeen, refused);
            // Handed to the caller, who compares it with the expected refusal: an accepted value
            // hides the form on the first OK, a refused one leaves it visible.
            stayedOpen = d->isVisible();
            // Without the second value and OK the form would stay open after a refusal and doModal
            // would not return.
            if (stayedOpen) {
                Find<QLineEdit>(d, field)->setText(QString::fromUtf8(second));
                Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            }
        },
        &seen);
    // The callbacks run inside this call, which is why they can capture the locals of this
    // function by reference. It must return true in both branches, since a refused value is
    // followed by a valid one.
    EXPECT_TRUE(doModal()) << first;
    EXPECT_TRUE(seen);
    return messages;
}

TEST_F(EditSectionFormsTest, CrossSectionHoldsTheNeighbourhoodToZeroToAThousand)
{
    struct Case {
        const char* typed;
        bool refused;
        float taken;
    };
    // -0.5 and 1000.5 lie just outside the range and are refused, so the second text is taken and
    // 2 comes back. 0 and 1000 are accepted at once, which shows that both limits belong to the
    // range.
    for (const Case& c : {Case{"-0.5", true, 2.0f}, Case{"1000.5", true, 2.0f}, Case{"0", false, 0.0f},
                          Case{"1000", false, 1000.0f}, Case{"2.5", false, 2.5f}}) {
        CEditIsectDlg dlg;
        // Differs from the values expected back, so a form that failed to write its field would be
        // noticed.
        dlg.m_fNeighborhood = 1.0f;
        dlg.m_nKeepOldData = 1;
        bool stayedOpen = false;
        using Form = orvena::dialogs::CEditIsectForm;
        const std::vector<std::string> messages = TypeAndAccept<Form>(
            CEditIsectDlg::IDC_NEIGHBORHOOD, c.typed, "2", c.refused, stayedOpen,
            [](Form* d) {
                EXPECT_EQ(d->windowTitle(), "Cross Section");
                EXPECT_EQ(Find<QLineEdit>(d, CEditIsectDlg::IDC_NEIGHBORHOOD)->text(), "1");
                EXPECT_TRUE(Find<QCheckBox>(d, CEditIsectDlg::IDC_KEEP_OLD_DATA)->isChecked());
                for (const char* text : {"Neighborhood:", "* avg Pointdistance"})
                    EXPECT_TRUE(Labels(d).contains(QString::fromUtf8(text))) << text;
            },
            [&dlg] { return dlg.DoModal(); });
        // The refused flag of a case decides three things: whether the form stays open, whether a
        // message appears, and whether the typed or the second value ends up in the model.
        EXPECT_EQ(stayedOpen, c.refused) << c.typed;
        EXPECT_EQ(messages, c.refused ? std::vector<std::string>{"Please enter a number between 0.000 and 1000.000"}
                                      : std::vector<std::string>{})
            << c.typed;
        EXPECT_FLOAT_EQ(dlg.m_fNeighborhood, c.taken) << c.typed;
        // The check box is not clicked in this test, so its preset has to survive the round trip.
        EXPECT_EQ(dlg.m_nKeepOldData, 1);
    }
}

TEST_F(EditSectionFormsTest, ThinHoldsTheFactorToOneToAMillion)
{
    struct Case {
        const char* typed;
        bool refused;
        int taken;
    };
    // 0, -3 and 1000001 are refused and end with the second value, 5. The limits 1 and 1000000 are
    // taken as typed.
    for (const Case& c : {Case{"0", true, 5}, Case{"-3", true, 5}, Case{"1000001", true, 5}, Case{"1", false, 1},
                          Case{"1000000", false, 1000000}}) {
        CThinObjDlg dlg;
        dlg.m_nThinFactor = 3;
        bool stayedOpen = false;
        using Form = orvena::dialogs::CThinObjForm;
        const std::vector<std::string> messages = TypeAndAccept<Form>(
            CThinObjDlg::IDC_THIN_FACTOR, c.typed, "5", c.refused, stayedOpen,
            [](Form* d) {
                EXPECT_EQ(d->windowTitle(), "Thin");
                EXPECT_EQ(Find<QLineEdit>(d, CThinObjDlg::IDC_THIN_FACTOR)->text(), "3");
                // The model is given no preset for this flag, so the clear box shows its initial
                // state.
                EXPECT_FALSE(Find<QCheckBox>(d, CThinObjDlg::IDC_KEEP_OLD_DATA)->isChecked());
                EXPECT_TRUE(Labels(d).contains("Thinfactor:"));
            },
            [&dlg] { return dlg.DoModal(); });
        EXPECT_EQ(stayedOpen, c.refused) << c.typed;
        // Only the number of messages is compared here, one for a refusal and none otherwise, not
        // their wording.
        EXPECT_EQ(messages.size(), c.refused ? 1u : 0u) << c.typed;
        EXPECT_EQ(dlg.m_nThinFactor, c.taken) << c.typed;
    }
}

TEST_F(EditSectionFormsTest, CancelLeavesTheMembers)
{
    CThinObjDlg dlg;
    dlg.m_nThinFactor = 7;
    bool seen = false;
    using Form = orvena::dialogs::CThinObjForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            // Both controls are moved away from the model, 7 to 9 and clear to checked, so a write
            // on Cancel would show in either member.
            Find<QLineEdit>(d, CThinObjDlg::IDC_THIN_FACTOR)->setText("9");
            Find<QCheckBox>(d, CThinObjDlg::IDC_KEEP_OLD_DATA)->setChecked(true);
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nThinFactor, 7);
    // Still the initial value, although the box was checked when the form was cancelled.
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
}

}   // namespace
