// The forms of "Remove Outliers", "Space Sampling" and "LOP Filter" run
// through the Qt user interface with the models of their dialogs, their
// controls reached by control id.

#include "dialogs/CPointCloudParamForms.h"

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
#include "pointcloud/CEditRemoveOutliersDlg.h"
#include "pointcloud/CEditSpaceSamplingDlg.h"
#include "pointcloud/CLOPFilterParamDlg.h"

namespace {

using orvena::ui::ControlName;

// Searches the form and its nested children by the object name made from the id. Null means that
// there is no such name or that the widget is of another class; callers here use the result
// directly.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// Gathers the texts of all labels in the form at the moment of the call. Labels are checked by
// text, so the tests need no ids for them.
QStringList Labels(QWidget* d)
{
    QStringList labels;
    for (const QLabel* label : d->findChildren<QLabel*>())
        labels << label->text();
    return labels;
}

// ui has to be declared before services, which keeps its address. The English scope fixes the
// decimal point both for the presets shown and for the numbers typed, so "0.25" reads the same on
// every machine.
struct PointCloudParamFormsTest : ::testing::Test {
    PointCloudParamFormsTest() { orvena::dialogs::RegisterPointCloudParamForms(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

// A repulsion above 0.5 is refused with the range message and the form
// stays open; 0.5 is taken, and every field comes back.
TEST_F(PointCloudParamFormsTest, LOPFilterRefusesARepulsionAboveHalf)
{
    // The dialog object is the model: its members fill the form when it opens and receive the
    // fields on an accepted OK.
    CLOPFilterParamDlg dlg;
    dlg.m_fSampleRadius = 0.1f;
    dlg.m_fSearchRadius = 0.4f;
    dlg.m_fRepulsion = 0.3f;
    dlg.m_nIterations = 10;
    std::vector<std::string> messages;
    bool seen = false, stayedOpen = false;
    using Form = orvena::dialogs::CLOPFilterParamForm;
    // Set up in advance, because DoModal does not return while the form is open. The code inside
    // runs against the live form and has to close it, here with the second OK.
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "LOP Filter");
            EXPECT_EQ(Find<QLineEdit>(d, CLOPFilterParamDlg::IDC_SAMPLE_RADIUS)->text(), "0.1");
            EXPECT_EQ(Find<QLineEdit>(d, CLOPFilterParamDlg::IDC_SEARCH_RADIUS)->text(), "0.4");
            EXPECT_EQ(Find<QLineEdit>(d, CLOPFilterParamDlg::IDC_REPULSION)->text(), "0.3");
            EXPECT_EQ(Find<QLineEdit>(d, CLOPFilterParamDlg::IDC_ITERATIONS)->text(), "10");
            for (const char* text :
                 {"Sample Radius:", "Search Radius:", "mm", "Repulsion:", "0 ... 0.5", "Iterations:"})
                EXPECT_TRUE(Labels(d).contains(QString::fromUtf8(text))) << text;
            bool boxSeen = false;
            // The message box opens inside the OK click below and blocks it, so its answer must be
            // arranged first.
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            // 0.6 is a proper number but above the limit, so it is the range check that refuses it
            // and not the conversion.
            Find<QLineEdit>(d, CLOPFilterParamDlg::IDC_REPULSION)->setText("0.6");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            EXPECT_TRUE(boxSeen);
            // Taken before the second OK, which closes the form; afterwards it could no longer
            // tell whether the refusal kept it open.
            stayedOpen = d->isVisible();
            // The upper limit itself is accepted. The sample radius is not typed again, so it has
            // to come back from its preset text.
            Find<QLineEdit>(d, CLOPFilterParamDlg::IDC_REPULSION)->setText("0.5");
            Find<QLineEdit>(d, CLOPFilterParamDlg::IDC_SEARCH_RADIUS)->setText("0.25");
            Find<QLineEdit>(d, CLOPFilterParamDlg::IDC_ITERATIONS)->setText("4");
            Find<QCheckBox>(d, CLOPFilterParamDlg::IDC_KEEP_OLD_DATA)->setChecked(true);
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    // Comparing the whole list checks the count as well as the wording: one message, with the
    // limits written to three decimals.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter a number between 0.000 and 0.500"}));
    EXPECT_FLOAT_EQ(dlg.m_fRepulsion, 0.5f);
    EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, 0.25f);
    // 0.1 has no exact float value and has been through text and back, so a comparison with a
    // small tolerance is used.
    EXPECT_FLOAT_EQ(dlg.m_fSampleRadius, 0.1f);
    EXPECT_EQ(dlg.m_nIterations, 4);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);
}

// "Remove Outliers" shows its presets with their units and moves to the
// main window's right edge, 3 pixels in, at the active view's top.
TEST_F(PointCloudParamFormsTest, RemoveOutliersDocksAtTheMainWindowsRightEdge)
{
    // The view's offset of (10, 40) keeps its top apart from the main window's, so the position
    // check shows which of them the form follows.
    QWidget main;
    main.setGeometry(100, 80, 900, 700);
    QWidget view(&main);
    view.setGeometry(10, 40, 600, 500);
    main.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    // These static settings point at locals of this test and are cleared again right after the
    // form has closed.
    orvena::ui::DialogBase::SetMainWindow(&main);
    orvena::ui::DialogBase::SetActiveViewLookup([&] { return &view; });
    CEditRemoveOutliersDlg dlg;
    dlg.m_fGrowRadius = 2.0f;
    dlg.m_nMinSize = 1000;
    bool seen = false;
    using Form = orvena::dialogs::CEditRemoveOutliersForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "Remove Outliers");
            EXPECT_EQ(Find<QLineEdit>(d, CEditRemoveOutliersDlg::IDC_GROW_RADIUS)->text(), "2");
            EXPECT_EQ(Find<QLineEdit>(d, CEditRemoveOutliersDlg::IDC_MIN_SIZE)->text(), "1000");
            for (const char* text : {"Grow Radius:", "* avg. Pointdistance", "Minimum Size:", "Points / Triangles"})
                EXPECT_TRUE(Labels(d).contains(QString::fromUtf8(text))) << text;
            const QRect frame = main.frameGeometry();
            // Both sides use QRect::right(), so its minus one cancels. Without window decoration
            // the main window gives 100 + 900 - 1 = 999 and the form 996.
            EXPECT_EQ(d->frameGeometry().right(), frame.right() - 3);
            // The view's origin is turned into screen coordinates because frameGeometry of a
            // top-level window is in those too.
            EXPECT_EQ(d->frameGeometry().top(), view.mapToGlobal(QPoint(0, 0)).y());
            // Just the minimum size is changed; the grow radius has to come back as 2 from the
            // text it was shown as.
            Find<QLineEdit>(d, CEditRemoveOutliersDlg::IDC_MIN_SIZE)->setText("50");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    // The result is stored and asserted only after the resets, since a failing ASSERT returns at
    // once and would skip them.
    const bool accepted = dlg.DoModal();
    orvena::ui::DialogBase::SetActiveViewLookup(nullptr);
    orvena::ui::DialogBase::SetMainWindow(nullptr);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nMinSize, 50);
    EXPECT_FLOAT_EQ(dlg.m_fGrowRadius, 2.0f);
}

// "Space Sampling" shows its presets; Cancel gives nothing back.
TEST_F(PointCloudParamFormsTest, SpaceSamplingShowsItsPresetsAndCancels)
{
    // m_nKeepOldData is not set, so the unchecked box expected below comes from the model's
    // default.
    CEditSpaceSamplingDlg dlg;
    dlg.m_fSampleRadius = 3.0f;
    dlg.m_nSmoothing = 1;
    bool seen = false;
    using Form = orvena::dialogs::CEditSpaceSamplingForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "Space Sampling");
            EXPECT_EQ(Find<QLineEdit>(d, CEditSpaceSamplingDlg::IDC_SAMPLE_RADIUS)->text(), "3");
            EXPECT_TRUE(Find<QCheckBox>(d, CEditSpaceSamplingDlg::IDC_SMOOTHING)->isChecked());
            EXPECT_FALSE(Find<QCheckBox>(d, CEditSpaceSamplingDlg::IDC_KEEP_OLD_DATA)->isChecked());
            for (const char* text : {"Sample Radius:", "* avg. Pointdistance", "Smoothing:"})
                EXPECT_TRUE(Labels(d).contains(QString::fromUtf8(text))) << text;
            // A valid number is typed on purpose: if Cancel did hand the fields back, the model
            // would hold 5 instead of 3.
            Find<QLineEdit>(d, CEditSpaceSamplingDlg::IDC_SAMPLE_RADIUS)->setText("5");
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    // DoModal reports the cancel as false, and seen confirms that the form had really opened,
    // since a false result alone would not show that.
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_fSampleRadius, 3.0f);
}

}   // namespace
