// The "PL-Debug" panel under Xvfb on the slices of a detection run on the
// synthetic stump: its controls by id, the slice field clamped into the 80
// slices when it loses the focus, the slider, "Show all" and closing, which
// gives the document's objects their visibility back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>

#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/dialogs/CPLDebugDlg.h"
#include "support/StumpShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using F = CPLViewerFrame;
using orvena::test::Find;

// Setting the text alone does not take the value over; the field does that when it loses the
// focus. Sending the event directly needs no real keyboard focus, and sendEvent delivers it before
// returning, so callers can check the result on the next line.
void Leave(QLineEdit* field, const char* text)
{
    field->setText(QString::fromUtf8(text));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Detection supplies the slices, the panel is driven through its controls, and the viewer's state
// is compared after each step.
TEST(PLDebugPanel, SliceFieldSliderAndShowAllByControlId)
{
    orvena::test::PanelDocument tools;
    CObjTriMesh stump = orvena::test::MakeStumpMesh(orvena::test::StumpShape{}, 120, 0.05f);
    CORVAPLDetection detector;
    CObjPtCloud line;
    // 80 slices are asked for, which makes 0..79 the range of the slider and of the slice field
    // below.
    ASSERT_EQ(detector.DetectPrepLineCurve(&stump, 80, line), 0);
    std::vector<CORVAPLSlice> slices;
    detector.RestoreSlices(slices);
    CObjPtCloud work;
    work.m_vPoints = stump.m_vPoints;

    // One visible and one hidden object: closing has to give back each one's former state, and
    // simply showing both would fail.
    auto* shown = new CObjPtCloud(work);
    tools.doc.AddObject(nullptr, shown, 0);
    auto* hidden = new CObjPtCloud(line);
    tools.doc.AddObject(nullptr, hidden, 0);
    hidden->SetVisible(0);

    auto* viewer = new CPLDebugDlg;
    // The data goes in before Create and ShowWindow, and the panel is expected to come up with its
    // slider range already set.
    viewer->SetDebugData(work, slices, line, nullptr);
    viewer->Create(CPLDebugDlg::IDD);
    viewer->ShowWindow();
    // GetWindow is not specific to Qt, so the cast is needed to reach the panel and its widgets.
    auto* window = dynamic_cast<CQtToolWindow*>(viewer->GetWindow());
    ASSERT_NE(window, nullptr);
    // A QPointer turns null when the widget is destroyed, which the last check relies on.
    QPointer<CToolPanel> panel = window->Panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle().toStdString(), "PL-Debug");
    auto* slider = Find<QSlider>(panel, F::IDC_SLIDER);
    auto* field = Find<QLineEdit>(panel, F::IDC_SLICE_EDIT);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 79);
    EXPECT_EQ(field->text().toStdString(), "0");
    for (int id : {F::IDC_CLASS1, F::IDC_CLASS2, F::IDC_CLASS3, F::IDC_CORRECT, F::IDC_PL, F::IDC_PL_FINAL,
                   F::IDC_UNDERCUT, F::IDC_OBJECT, F::IDC_AXIS, F::IDC_SHOW_ALL})
        EXPECT_NE(Find<QAbstractButton>(panel, id), nullptr) << id;
    EXPECT_TRUE(Find<QRadioButton>(panel, F::IDC_SORTED)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(panel, F::IDC_NONE)->isChecked());
    // Opening the viewer has hidden the object that was visible.
    EXPECT_EQ(shown->GetVisible(), 0);

    // Out-of-range entries are clamped, not refused: 999 becomes 79, the last index, and -5
    // becomes 0. Field, slider and viewer have to agree each time.
    Leave(field, "999");
    EXPECT_EQ(field->text().toStdString(), "79");
    EXPECT_EQ(slider->value(), 79);
    EXPECT_EQ(viewer->GetCurrentSlice(), 79);
    Leave(field, "-5");
    EXPECT_EQ(field->text().toStdString(), "0");
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(viewer->GetCurrentSlice(), 0);

    // The opposite direction: moving the slider updates the viewer and rewrites the field.
    slider->setValue(33);
    EXPECT_EQ(viewer->GetCurrentSlice(), 33);
    EXPECT_EQ(field->text().toStdString(), "33");

    // "Show all" also moves the radio choice from sorted to none and ticks the object box.
    Find<QAbstractButton>(panel, F::IDC_SHOW_ALL)->click();
    EXPECT_EQ(viewer->Frame().GetShowAll(), 1);
    EXPECT_TRUE(Find<QRadioButton>(panel, F::IDC_NONE)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(panel, F::IDC_SORTED)->isChecked());
    EXPECT_TRUE(Find<QAbstractButton>(panel, F::IDC_OBJECT)->isChecked());
    // Read through the window's GetCheck instead of the widget, so the path from control id to
    // state is covered too.
    Find<QRadioButton>(panel, F::IDC_RAW)->click();
    EXPECT_EQ(viewer->GetWindow()->GetCheck(F::IDC_RAW), 1);

    // From here on the test looks at the document and the panel pointer and no longer at the
    // viewer.
    panel->close();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(shown->GetVisible(), 1);
    EXPECT_EQ(hidden->GetVisible(), 0);
    // The widget may be destroyed after close() has returned, so the test waits for the pointer to
    // clear.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
