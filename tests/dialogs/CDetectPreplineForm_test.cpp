// The form of "Detect Prepline" (template 203) run through the Qt user
// interface with the model of CDetectPreplineDlg, its controls reached by
// control id.

#include "dialogs/CDetectPreplineForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"
#include "platform_qt/QtUi.h"
#include "registration/features/CDetectPreplineDlg.h"

namespace {

using orvena::dialogs::CDetectPreplineForm;
using orvena::ui::ControlName;

// Gives null when the form has no line edit with the name made from this id.
QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(ControlName(id)); }
QCheckBox* UseAllPoints(QWidget* dialog)
{
    return dialog->findChild<QCheckBox*>(ControlName(CDetectPreplineDlg::IDC_USE_ALL_POINTS));
}

// services stores the address of ui, so the two must stay in this order. The English scope matters
// because the presets are compared as text, such as "0.75" and "4.5".
struct DetectPreplineFormTest : ::testing::Test {
    DetectPreplineFormTest() { orvena::dialogs::RegisterDetectPreplineForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

// The six numbers all differ, so two fields swapped in the form would show up in the text checks.
// m_bUseAllPoints is not set here and keeps the value the dialog class gives it.
CDetectPreplineDlg CommandPresets()
{
    CDetectPreplineDlg dlg;
    dlg.m_fBoxSizeAverage = 6.0f;
    dlg.m_fNeighbourhood = 1.0f;
    dlg.m_nSections = 200;
    dlg.m_fSeparation = 14.0f;
    dlg.m_fBoxSizeApprox = 4.5f;
    dlg.m_fZCutHeight = 0.75f;
    return dlg;
}

// Every number in its group with its unit; the answers come back on OK.
TEST_F(DetectPreplineFormTest, ShowsTheGroupsWithThePresetsAndReturnsTheAnswers)
{
    CDetectPreplineDlg dlg = CommandPresets();
    bool seen = false;
    orvena::test::WhenFormOpens<CDetectPreplineForm>(
        [](CDetectPreplineForm* d) {
            EXPECT_EQ(d->windowTitle(), "Detect Prepline");
            QStringList groups;
            for (const QGroupBox* g : d->findChildren<QGroupBox*>())
                groups << g->title();
            // The whole list is compared, so a missing, extra or reordered group fails. The last
            // two groups have no number field in the rows below.
            EXPECT_EQ(groups, (QStringList{"General", "Find Axis", "Cake-Cutting", "Sorting", "Analyse Slices",
                                           "Track Prepline"}));
            // Ties one edit to its text, to the title of the group box that holds it and to a
            // label expected in that same box.
            struct Row {
                int id;
                const char* text;
                const char* group;
                const char* label;
            };
            const Row rows[] = {
                {CDetectPreplineDlg::IDC_NEIGHBOURHOOD, "1", "General", "Neighborhood Size (all cuts):"},
                {CDetectPreplineDlg::IDC_Z_CUT_HEIGHT, "0.75", "Find Axis", "Height of Z-Cut:"},
                {CDetectPreplineDlg::IDC_BOX_SIZE_AVERAGE, "6", "Find Axis", "Gridsample Boxsize (for Average):"},
                {CDetectPreplineDlg::IDC_SECTIONS, "200", "Cake-Cutting", "Number of Sections:"},
                {CDetectPreplineDlg::IDC_SEPARATION, "14", "Sorting", "Min. Separation Distance:"},
                {CDetectPreplineDlg::IDC_BOX_SIZE_APPROX, "4.5", "Sorting", "Gridsample Boxsize (for Approx):"},
            };
            for (const Row& r : rows) {
                SCOPED_TRACE(r.label);
                QLineEdit* edit = Edit(d, r.id);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->text(), r.text);
                // The edit must be a direct child of its group box; with any other parent the cast
                // gives null and the check below stops the callback.
                auto* group = qobject_cast<QGroupBox*>(edit->parentWidget());
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->title(), r.group);
                QStringList labels;
                // Only labels inside this group are collected, so the right label in a
                // neighbouring group does not count.
                for (const QLabel* l : group->findChildren<QLabel*>())
                    labels << l->text();
                EXPECT_TRUE(labels.contains(r.label));
            }
            QStringList units;
            for (const QLabel* l : d->findChildren<QLabel*>())
                units << l->text();
            // Exact counts over the labels of the whole form: four fields measured in point
            // distances and one in the height of the bounding box make five units for six numbers,
            // and one unit too many fails as well.
            EXPECT_EQ(units.count("*avgptdist"), 4);
            EXPECT_EQ(units.count("of Z-BBox"), 1);
            ASSERT_NE(UseAllPoints(d), nullptr);
            EXPECT_EQ(UseAllPoints(d)->text(), "Use all original points");
            EXPECT_FALSE(UseAllPoints(d)->isChecked());
            EXPECT_FALSE(UseAllPoints(d)->isEnabled());
            // Three fields are edited and three left alone, so the checks after DoModal cover both
            // typed values and presets that pass through the form unchanged.
            Edit(d, CDetectPreplineDlg::IDC_SECTIONS)->setText("120");
            Edit(d, CDetectPreplineDlg::IDC_Z_CUT_HEIGHT)->setText("0.6");
            Edit(d, CDetectPreplineDlg::IDC_BOX_SIZE_APPROX)->setText("3.25");
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDOK))->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nSections, 120);
    // 0.6 has no exact binary form, so the comparison allows for float rounding.
    EXPECT_FLOAT_EQ(dlg.m_fZCutHeight, 0.6f);
    EXPECT_FLOAT_EQ(dlg.m_fBoxSizeApprox, 3.25f);
    EXPECT_FLOAT_EQ(dlg.m_fBoxSizeAverage, 6.0f);
    EXPECT_FLOAT_EQ(dlg.m_fNeighbourhood, 1.0f);
    EXPECT_FLOAT_EQ(dlg.m_fSeparation, 14.0f);
    EXPECT_EQ(dlg.m_bUseAllPoints, 0);
}

// The disabled box shows the caller's flag and hands it back unchanged;
// Cancel returns nothing.
TEST_F(DetectPreplineFormTest, KeepsTheCallersFlagAndCancelReturnsNothing)
{
    CDetectPreplineDlg dlg = CommandPresets();
    // The opposite of the value seen in the first test, so a form that cleared the flag or ignored
    // it would be noticed.
    dlg.m_bUseAllPoints = 1;
    bool seen = false;
    orvena::test::WhenFormOpens<CDetectPreplineForm>(
        [](CDetectPreplineForm* d) {
            EXPECT_TRUE(UseAllPoints(d)->isChecked());
            EXPECT_FALSE(UseAllPoints(d)->isEnabled());
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDOK))->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_bUseAllPoints, 1);

    // The same dialog object runs a second time, so the marker is reset; otherwise it would still
    // be true from the OK run.
    seen = false;
    orvena::test::WhenFormOpens<CDetectPreplineForm>(
        [](CDetectPreplineForm* d) {
            Edit(d, CDetectPreplineDlg::IDC_SECTIONS)->setText("7");
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDCANCEL))->click();
        },
        &seen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    // 7 was typed before Cancel, so 200 shows that the members were not written.
    EXPECT_EQ(dlg.m_nSections, 200);
}

// The form opens with its right edge on the main window's and its top on
// the active view's.
TEST_F(DetectPreplineFormTest, OpensAtTheMainWindowsRightEdgeAndTheViewsTop)
{
    QWidget main;
    main.setGeometry(100, 80, 900, 700);
    main.show();
    // As a child of main, the view has a position relative to it: its top lies 60 pixels below the
    // top of main's client area, not of the screen.
    QWidget view(&main);
    view.setGeometry(20, 60, 400, 300);
    view.show();
    // Frame positions are dependable only once the window is really on the screen, so the dialog
    // is not opened before this.
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    orvena::ui::DialogBase::SetMainWindow(&main);
    // The lookup captures the local view by reference, so it must not stay registered after this
    // test returns.
    orvena::ui::DialogBase::SetActiveViewLookup([&] { return &view; });
    CDetectPreplineDlg dlg = CommandPresets();
    QRect frame;
    bool seen = false;
    orvena::test::WhenFormOpens<CDetectPreplineForm>(
        [&](CDetectPreplineForm* d) {
            // Lets pending window events run, so that the frame is read after the form has reached
            // its place.
            orvena::test::Settle();
            // Copied out because the form is closed before the main window's frame is read for the
            // comparison.
            frame = d->frameGeometry();
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDCANCEL))->click();
        },
        &seen);
    EXPECT_FALSE(dlg.DoModal());
    // Both settings are static and would reach later tests with pointers to dead widgets. They are
    // cleared before the ASSERT below, which may leave the test early.
    orvena::ui::DialogBase::SetActiveViewLookup(nullptr);
    orvena::ui::DialogBase::SetMainWindow(nullptr);
    ASSERT_TRUE(seen);
    const QRect mainFrame = main.frameGeometry();
    // x + width is used on both sides because QRect::right() gives one less than that. With a main
    // frame from x = 100 and 900 wide, both sums would be 1000.
    EXPECT_EQ(frame.x() + frame.width(), mainFrame.x() + mainFrame.width());
    // The view's top is mapped to screen coordinates, so the check still holds if the window
    // manager moves main or adds a title bar. With the client area at y = 80 it would be 80 + 60 =
    // 140.
    EXPECT_EQ(frame.y(), view.mapToGlobal(QPoint(0, 0)).y());
}

}   // namespace
