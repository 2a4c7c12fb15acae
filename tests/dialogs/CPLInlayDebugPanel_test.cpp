// The "PL-Debug" panel of the inlay viewers under Xvfb, by control id: the
// box 1364 captioned "Planes" and enabled only for the curve-aligned
// sections (variant 2), its switch to the 40 plane sections with the slice
// field clamped into them, and the estimate viewer keeping "U-Cut".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "platform_qt/DialogBase.h"
#include "prepline/dialogs/CPLEstInlayDebugDlg.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "prepline/dialogs/InlayViewerSlices.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using F = CPLViewerFrame;
using orvena::test::Find;

// Types a text and then plays the loss of focus that makes the panel take it over. The event is
// handled before sendEvent returns, so no waiting is needed.
void Leave(QLineEdit* field, const char* text)
{
    field->setText(QString::fromUtf8(text));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Gives a null pointer when the viewer has no window or not a Qt one; callers assert on it before
// use. The QPointer also lets them see later that the panel is gone.
QPointer<CToolPanel> PanelOf(CInteractionDlg* viewer)
{
    auto* window = dynamic_cast<CQtToolWindow*>(viewer->GetWindow());
    return window ? QPointer<CToolPanel>(window->Panel()) : QPointer<CToolPanel>();
}

// Each pass opens, checks and closes its own viewer on its own document, so no state carries over
// from one variant to the next.
TEST(PLInlayDebugPanel, PlanesIsEnabledOnlyForCurveAlignedSections)
{
    for (int variant = 0; variant < 4; ++variant) {
        // The same lines run four times; the trace adds the variant to a failure message.
        SCOPED_TRACE(variant);
        orvena::test::PanelDocument tools;
        const auto slices = orvena::test::MakeInlaySlices(orvena::test::LayoutOfVariant(variant, 12));
        // The plane sections are handed to all four variants, so the box's enabled state must
        // follow from the variant and not from whether planes were given.
        const auto planes = orvena::test::MakeInlaySlices(orvena::test::LayoutOfVariant(3, 4));
        auto* viewer = new CPLInlayDebugDlg;
        viewer->SetDebugData(orvena::test::MakeWorkCloud(), slices, orvena::test::MakeLine(3), variant, &planes);
        viewer->Create(CPLInlayDebugDlg::IDD);
        viewer->ShowWindow();
        QPointer<CToolPanel> panel = PanelOf(viewer);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->windowTitle().toStdString(), "PL-Debug");
        auto* planesBox = Find<QAbstractButton>(panel, CPLInlayDebugDlg::IDC_PLANES);
        ASSERT_NE(planesBox, nullptr);
        EXPECT_EQ(planesBox->text().toStdString(), "Planes");
        // True for variant 2 and false for 0, 1 and 3.
        EXPECT_EQ(planesBox->isEnabled(), variant == 2);
        EXPECT_FALSE(planesBox->isChecked());
        EXPECT_TRUE(Find<QAbstractButton>(panel, F::IDC_SHOW_ALL)->isChecked());
        // 12 slices give the indices 0..11.
        EXPECT_EQ(Find<QSlider>(panel, F::IDC_SLIDER)->maximum(), 11);
        panel->close();
        EXPECT_EQ(tools.views.Current(), nullptr);
        // Waiting inside the loop lets the panel go before this pass's document leaves its scope.
        EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    }
}

// The two slice sets have different lengths, 120 and 40, so a range or index taken from the wrong
// set shows up in the numbers.
TEST(PLInlayDebugPanel, PlanesBrowsesThePlaneSectionsAndTheFieldClampsIntoThem)
{
    orvena::test::PanelDocument tools;
    auto* shown = new CObjPtCloud(orvena::test::MakeWorkCloud());
    tools.doc.AddObject(nullptr, shown, 0);
    const auto slices = orvena::test::MakeInlaySlices(orvena::test::LayoutOfVariant(2, 120));
    const auto planes = orvena::test::MakeInlaySlices(orvena::test::LayoutOfVariant(3, 40));
    auto* viewer = new CPLInlayDebugDlg;
    viewer->SetDebugData(orvena::test::MakeWorkCloud(), slices, orvena::test::MakeLine(3), 2, &planes);
    viewer->Create(CPLInlayDebugDlg::IDD);
    viewer->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(viewer);
    ASSERT_TRUE(panel);
    EXPECT_EQ(shown->GetVisible(), 0);
    auto* slider = Find<QSlider>(panel, F::IDC_SLIDER);
    auto* field = Find<QLineEdit>(panel, F::IDC_SLICE_EDIT);
    auto* planesBox = Find<QAbstractButton>(panel, CPLInlayDebugDlg::IDC_PLANES);
    ASSERT_TRUE(slider && field && planesBox);
    EXPECT_EQ(slider->maximum(), 119);

    // 75 is valid among the 120 sections but lies beyond the 40 planes, so the switch below cannot
    // simply keep the index.
    Leave(field, "75");
    EXPECT_EQ(viewer->GetCurrentSlice(), 75);
    // Switching to the planes changes the slider's range to 0..39 and starts at 0.
    planesBox->click();
    EXPECT_TRUE(viewer->ShowsPlanes());
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 39);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(field->text().toStdString(), "0");
    // 100 would be valid among the 120 sections; ending at 39 shows that the clamp uses the set
    // now on display.
    Leave(field, "100");
    EXPECT_EQ(field->text().toStdString(), "39");
    EXPECT_EQ(slider->value(), 39);
    EXPECT_EQ(viewer->GetCurrentSlice(), 39);
    slider->setValue(12);
    EXPECT_EQ(viewer->GetCurrentSlice(), 12);
    EXPECT_EQ(field->text().toStdString(), "12");

    // Switching back returns to 75, the place left in the first set, not to the plane index 12.
    planesBox->click();
    EXPECT_FALSE(viewer->ShowsPlanes());
    EXPECT_EQ(slider->maximum(), 119);
    EXPECT_EQ(slider->value(), 75);
    EXPECT_EQ(field->text().toStdString(), "75");
    EXPECT_EQ(viewer->GetCurrentSlice(), 75);

    // The work cloud hidden at the start has to be visible again after closing.
    panel->close();
    EXPECT_EQ(shown->GetVisible(), 1);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

// The estimate viewer takes neither a variant nor plane sections, and it opens with other boxes
// ticked than the inlay viewer.
TEST(PLInlayDebugPanel, TheEstimateViewerKeepsUCutAndItsOwnStates)
{
    orvena::test::PanelDocument tools;
    orvena::test::InlaySliceLayout layout;
    // Just the count is changed from the layout's defaults; 16 slices give the slider maximum 15.
    layout.count = 16;
    const auto slices = orvena::test::MakeInlaySlices(layout);
    auto* viewer = new CPLEstInlayDebugDlg;
    viewer->SetDebugData(orvena::test::MakeWorkCloud(), slices, orvena::test::MakeLine(3));
    viewer->Create(CPLEstInlayDebugDlg::IDD);
    viewer->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(viewer);
    ASSERT_TRUE(panel);
    auto* box = Find<QAbstractButton>(panel, F::IDC_UNDERCUT);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "U-Cut");
    EXPECT_TRUE(box->isEnabled());
    // The reverse of the inlay viewer above, which opens with "Show all" ticked.
    EXPECT_TRUE(Find<QAbstractButton>(panel, F::IDC_SORTED)->isChecked());
    EXPECT_FALSE(Find<QAbstractButton>(panel, F::IDC_SHOW_ALL)->isChecked());
    EXPECT_EQ(Find<QSlider>(panel, F::IDC_SLIDER)->maximum(), 15);
    // Ticking "U-Cut" must not move the current slice.
    box->click();
    EXPECT_EQ(viewer->GetCurrentSlice(), 0);
    // 99 is clamped to 15, the last of the 16 slices.
    Leave(Find<QLineEdit>(panel, F::IDC_SLICE_EDIT), "99");
    EXPECT_EQ(viewer->GetCurrentSlice(), 15);
    panel->close();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
