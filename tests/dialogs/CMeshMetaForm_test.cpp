// The form of the meshing pipeline's "Mesh Cloud" (template 393) run through
// the Qt user interface with the model of CMeshMetaDlg, its controls reached
// by control id.

#include "dialogs/CMeshMetaForm.h"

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
#include "mesh/meshing/CMeshMetaDlg.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::dialogs::CMeshMetaForm;
using orvena::ui::ControlName;
using Meta = CMeshMetaDlg;

// Runs the meshing dialog's model through the real Qt user interface. Each test fills the model,
// arms a callback that operates the form once it opens, and then calls DoModal, which blocks until
// the callback has closed the form. What the form showed is checked inside the callback, and what
// the model received is checked after the call returns.
template <class W>
W* Find(QWidget* dialog, int id)
{
    // Gives null when no child has both this id and this widget type. The callers use the result
    // unchecked.
    return dialog->findChild<W*>(ControlName(id));
}

// The order of the members counts: services points at ui, so ui is built first and destroyed last.
// The English scope fixes the number format, on which texts such as "0.005" depend.
struct MeshMetaFormTest : ::testing::Test {
    MeshMetaFormTest() { orvena::dialogs::RegisterMeshMetaForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

// The presets with their labels and units; a smoothing level of 4 is
// refused with the range message and the form stays open; 3 is taken, and
// every field comes back. The form docks 3 pixels inside the main window's
// right edge, one pixel above the active view.
TEST_F(MeshMetaFormTest, ShowsThePresetsRefusesSmoothingFourAndDocksAtTheRightEdge)
{
    QWidget main;
    main.setGeometry(100, 80, 900, 700);
    QWidget view(&main);
    view.setGeometry(10, 40, 600, 500);
    main.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    // The main window and the view lookup are held outside this test and refer to its local
    // widgets, so both must be reset before the test returns.
    orvena::ui::DialogBase::SetMainWindow(&main);
    orvena::ui::DialogBase::SetActiveViewLookup([&] { return &view; });

    Meta dlg;
    dlg.m_fSampleRadius = 1.0f;
    dlg.m_nSmoothing = 1;
    dlg.m_fTolerance = 0.005f;
    dlg.m_fMaxHoleSize = 7.0f;
    dlg.m_nSplitLimit = 1000;
    std::vector<std::string> messages;
    bool seen = false, stayedOpen = false;
    orvena::test::WhenFormOpens<CMeshMetaForm>(
        [&](CMeshMetaForm* d) {
            EXPECT_EQ(d->windowTitle(), "Mesh Cloud");
            // Whole floats appear without decimals, so 1.0f reads "1" and 7.0f reads "7".
            EXPECT_EQ(Find<QLineEdit>(d, Meta::IDC_SAMPLE_RADIUS)->text(), "1");
            EXPECT_EQ(Find<QLineEdit>(d, Meta::IDC_SMOOTHING)->text(), "1");
            EXPECT_EQ(Find<QLineEdit>(d, Meta::IDC_TOLERANCE)->text(), "0.005");
            EXPECT_EQ(Find<QLineEdit>(d, Meta::IDC_MAX_HOLE_SIZE)->text(), "7");
            EXPECT_EQ(Find<QLineEdit>(d, Meta::IDC_SPLIT_LIMIT)->text(), "1000");
            EXPECT_FALSE(Find<QCheckBox>(d, Meta::IDC_KEEP_OLD_DATA)->isChecked());
            EXPECT_EQ(Find<QCheckBox>(d, Meta::IDC_KEEP_OLD_DATA)->text(), "Keep old data");
            QStringList labels;
            for (const QLabel* label : d->findChildren<QLabel*>())
                labels << label->text();
            for (const char* text :
                 {"Sample Radius:", "* avg. Pointdistance", "Smoothing:", "0: none ... 3: max", "Tolerance:", "mm",
                  "Max. Holesize:", "mm\u00b2", "Split Limit:", "Pts (<0 = largest)"})
                EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
            const QRect frame = main.frameGeometry();
            // QRect::right() is left + width - 1. Without a window border, a main window at x 100
            // and 900 wide has its right edge at 999, and the form's at 996.
            EXPECT_EQ(d->frameGeometry().right(), frame.right() - 3);
            // With the main window's content at y 80 and the view 40 below it, the view starts at
            // 120 on the screen and the form at 119.
            EXPECT_EQ(d->frameGeometry().top(), view.mapToGlobal(QPoint(0, 0)).y() - 1);

            bool boxSeen = false;
            // Armed before OK is clicked, because the message box opens inside that click and
            // blocks it until the box is answered. That is also why boxSeen can be checked
            // directly after the click.
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            Find<QLineEdit>(d, Meta::IDC_SMOOTHING)->setText("4");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            EXPECT_TRUE(boxSeen);
            stayedOpen = d->isVisible();
            Find<QLineEdit>(d, Meta::IDC_SMOOTHING)->setText("3");
            // Minus one is accepted here for the radius, the tolerance and the split limit, and
            // reaches the model unchanged.
            Find<QLineEdit>(d, Meta::IDC_SAMPLE_RADIUS)->setText("-1");
            Find<QLineEdit>(d, Meta::IDC_TOLERANCE)->setText("-1");
            Find<QLineEdit>(d, Meta::IDC_MAX_HOLE_SIZE)->setText("2.5");
            Find<QLineEdit>(d, Meta::IDC_SPLIT_LIMIT)->setText("-1");
            Find<QCheckBox>(d, Meta::IDC_KEEP_OLD_DATA)->setChecked(true);
            // With 3, the upper limit itself, in the smoothing field, this second OK passes the
            // check and ends DoModal.
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    const bool accepted = dlg.DoModal();
    // Both resets come before the first ASSERT that follows the dialog, since a failing ASSERT
    // returns at once and would leave pointers to destroyed widgets behind.
    orvena::ui::DialogBase::SetActiveViewLookup(nullptr);
    orvena::ui::DialogBase::SetMainWindow(nullptr);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    // Comparing the whole list also shows that the second OK raised no further message.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter a number between 0.000 and 3.000"}));
    EXPECT_EQ(dlg.m_nSmoothing, 3);
    EXPECT_EQ(dlg.m_fSampleRadius, -1.0f);
    EXPECT_EQ(dlg.m_fTolerance, -1.0f);
    EXPECT_EQ(dlg.m_fMaxHoleSize, 2.5f);
    EXPECT_EQ(dlg.m_nSplitLimit, -1);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);
}

// Cancel gives nothing back.
TEST_F(MeshMetaFormTest, CancelLeavesTheMembers)
{
    Meta dlg;
    dlg.m_nSmoothing = 2;
    bool seen = false;
    orvena::test::WhenFormOpens<CMeshMetaForm>(
        [](CMeshMetaForm* d) {
            // Zero lies within the permitted 0 to 3, so the member staying at 2 is due to Cancel
            // and not to a refused value.
            Find<QLineEdit>(d, Meta::IDC_SMOOTHING)->setText("0");
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nSmoothing, 2);
}

}   // namespace
