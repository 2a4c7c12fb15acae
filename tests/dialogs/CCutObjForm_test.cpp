// The form of "Cut" run through the Qt user interface with the model of its
// dialog, its controls reached by control id: the preset mode and check,
// the mode and check taken back on OK, no button set for no mode, Cancel.

#include "dialogs/CCutObjForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>

#include "DialogsTestSupport.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"
#include "pointcloud/CCutObjDlg.h"

namespace {

using orvena::ui::ControlName;
using Form = orvena::dialogs::CCutObjForm;

// Looks below the dialog for a W with the name that belongs to the id; null if none matches, which
// is why the tests check a control before reading its texts.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// ui comes before services, which keeps its address. No number locale is set because the form is
// driven only through buttons and a check box.
struct CutObjFormTest : ::testing::Test {
    CutObjFormTest() { orvena::dialogs::RegisterCutObjForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
};

// The position in this array equals the value of m_nCutMode: 0 inside, 1 outside, 2 split. The
// cases below use it both to pick a button and to state the expected mode.
constexpr int kRadios[] = {CCutObjDlg::IDC_INSIDE, CCutObjDlg::IDC_OUTSIDE, CCutObjDlg::IDC_SPLIT};

TEST_F(CutObjFormTest, ShowsThePresetsAndTakesBackTheClickedModeAndCheck)
{
    // keep and taken are the values expected after OK. In {0, 2, 1, 2} the form opens on Inside,
    // Split is clicked and mode 2 comes back; in {1, -1, 0, 1} nothing is clicked and the preset 1
    // stays.
    struct Case {
        int preset;    // -1: no button set
        int clicked;   // index into kRadios, -1: none clicked
        int keep;
        int taken;
    };
    for (const Case& c : {Case{0, 2, 1, 2}, Case{1, -1, 0, 1}, Case{2, 0, 1, 0}, Case{-1, 1, 0, 1}}) {
        SCOPED_TRACE(c.preset);
        CCutObjDlg dlg;
        dlg.m_nCutMode = c.preset;
        // The check box starts opposite to the expected result because the callback clicks it
        // exactly once: for keep = 1 it starts at 0 and ends at 1.
        dlg.m_nKeepOldData = 1 - c.keep;
        bool seen = false;
        orvena::test::WhenFormOpens<Form>(
            [&](Form* d) {
                EXPECT_EQ(d->windowTitle(), "Cut");
                const char* texts[] = {"&Inside", "&Outside", "&Split"};
                for (int k = 0; k < 3; ++k) {
                    auto* radio = Find<QRadioButton>(d, kRadios[k]);
                    ASSERT_NE(radio, nullptr);
                    EXPECT_EQ(radio->text(), texts[k]);
                    // With a preset of -1 no k matches, so all three buttons must be unchecked.
                    EXPECT_EQ(radio->isChecked(), k == c.preset) << k;
                }
                auto* keep = Find<QCheckBox>(d, CCutObjDlg::IDC_KEEP_OLD_DATA);
                ASSERT_NE(keep, nullptr);
                EXPECT_EQ(keep->text(), "Keep old data");
                EXPECT_EQ(keep->isChecked(), c.keep == 0);
                if (c.clicked >= 0)
                    Find<QRadioButton>(d, kRadios[c.clicked])->click();
                keep->click();
                Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            },
            &seen);
        EXPECT_TRUE(dlg.DoModal());
        EXPECT_TRUE(seen);
        EXPECT_EQ(dlg.m_nCutMode, c.taken);
        EXPECT_EQ(dlg.m_nKeepOldData, c.keep);
    }
}

// A freshly built dialog goes through OK untouched and keeps mode -1, then the same object is used
// again for Cancel.
TEST_F(CutObjFormTest, WithNoButtonSetOkGivesNoModeAndCancelLeavesTheMembers)
{
    CCutObjDlg dlg;
    bool seen = false;
    orvena::test::WhenFormOpens<Form>([](Form* d) { Find<QAbstractButton>(d, orvena::ui::IDOK)->click(); }, &seen);
    EXPECT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nCutMode, -1);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);

    // A mode other than the one clicked below: if Cancel copied the controls back, this would turn
    // into 2 and the check flag into 1.
    dlg.m_nCutMode = 0;
    seen = false;
    orvena::test::WhenFormOpens<Form>(
        [](Form* d) {
            Find<QRadioButton>(d, CCutObjDlg::IDC_SPLIT)->click();
            Find<QCheckBox>(d, CCutObjDlg::IDC_KEEP_OLD_DATA)->click();
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nCutMode, 0);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
}

}   // namespace
