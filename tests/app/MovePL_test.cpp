// "Move PL" (33432) in the running program: the line on the stump's
// shoulder, the stump taken as the one mesh, the panel found by control id,
// the slider and the field sliding the preview, OK replacing the line as
// "Move Prepline" and Edit/Undo bringing it back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSlider>

#include <cmath>

#include "AppTestSupport.h"
#include "analysis/curves/CSliderPLDlg.h"
#include "analysis/curves/MovePLCommands.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "resources/CommandIds.h"
#include "support/StumpShapes.h"

namespace {

using Tool = CSliderPLDlg;
// Each radius expected below is this value minus the offset shown in the field: -0.100 gives 3.4,
// 0.200 gives 3.1.
constexpr float kLineRadius = 3.3f;

// Looks the control up by the object name built from its id. The result is null when no child has
// both that name and the type W, so the slider and the field are asserted before use.
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel->findChild<W*>(orvena::ui::ControlName(id));
}

// Averages the distance from the z axis and ignores z, which measures the sideways slide because
// the test line is a circle around that axis. An empty curve gives 0 instead of a division by
// zero.
float MeanRadius(const CObjPtCloud& curve)
{
    double sum = 0.0;
    for (const CORVAPt& p : curve.m_vPoints)
        sum += std::hypot(p.x, p.y);
    return curve.GetNumPoints() ? static_cast<float>(sum / curve.GetNumPoints()) : 0.0f;
}

TEST(MovePLApp, TheSliderSlidesTheLineOnTheStumpAndOkReplacesItUntilUndo)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(1000, 700);

    auto* stump = new CObjTriMesh(orvena::test::MakeStumpMesh(orvena::test::StumpShape{}, 90, 0.15f));
    stump->ComputeBoundingBox();
    doc->AddObject(nullptr, stump, 1);
    stump->SetName("Stump");
    auto* line = new CObjPtCloud;
    for (int i = 0; i < 120; ++i) {
        // The points lie 3 degrees apart; the small start angle, about 0.8 degrees, keeps them off
        // the x and y axes.
        const float angle = 0.0137f + 2.0f * 3.14159265f * static_cast<float>(i) / 120.0f;
        CORVAPt p;
        p.x = kLineRadius * std::cos(angle);
        p.y = kLineRadius * std::sin(angle);
        p.z = orvena::test::StumpShape::ShoulderHeight;
        // Points 0, 30, 60 and 90 get the tags 0 to 3, the others -1.
        p.tag = i % 30 == 0 ? i / 30 : -1;
        line->AddPoint(p);
    }
    line->ComputeBoundingBox();
    line->SetDisplayMode(dispPolyline);
    line->m_cDrawFlags = CObjPtCloud::drawSpheres;
    line->SetColor(0x000000FFu);
    doc->AddObject(nullptr, line, 1);
    line->SetName("Prepline");
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);

    // The command takes its input from the document, so selection, slot and command id must be in
    // place before DispatchCommand.
    doc->m_Selection1 = {line};
    doc->m_nSelectionSlot = 1;
    doc->m_nCommandId = orvena::analysis::MovePrepline;
    DispatchCommand(doc);
    orvena::test::Settle(50);
    // The cast gives null when no tool opened or another one did, and the assertion then ends the
    // test before the pointer is used.
    auto* tool = dynamic_cast<Tool*>(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement());
    ASSERT_NE(tool, nullptr);
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    QWidget* panel = window->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Move PL");
    auto* slider = Find<QSlider>(panel, Tool::IDC_SLIDER);
    auto* field = Find<QLineEdit>(panel, Tool::IDC_OFFSET);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 50);
    // The slider runs against the offset in steps of 0.02 around its middle, 25: position 30 is
    // (25 - 30) * 0.02 = -0.100, position 15 is 0.200.
    EXPECT_EQ(slider->value(), 30);
    EXPECT_EQ(field->text().toStdString(), "-0.100");
    // The original is hidden, not removed, while the preview stands in for it.
    EXPECT_EQ(line->GetVisible(), 0);
    EXPECT_NEAR(MeanRadius(*tool->resultCurve), kLineRadius + 0.1f, 0.01f);

    // Up the slider: into the loop.
    slider->setValue(15);
    EXPECT_EQ(field->text().toStdString(), "0.200");
    EXPECT_NEAR(MeanRadius(*tool->resultCurve), kLineRadius - 0.2f, 0.01f);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("move-pl-slider", frame);

    // A typed offset beyond the range is refused, one within it taken.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // The message comes up while the focus event is being handled, so it has to be announced
    // first.
    running->ui.ExpectMessage("Please enter a number between -0.500 and 0.500");
    field->setText(QStringLiteral("0.51"));
    // Setting the text does not commit it; leaving the field does, which this event stands for.
    QApplication::sendEvent(field, &out);
    EXPECT_TRUE(running->ui.Done());
    EXPECT_EQ(field->text().toStdString(), "0.200");
    field->setText(QStringLiteral("-0.25"));
    QApplication::sendEvent(field, &out);
    // -0.25 lies between two slider steps, 25 + 12.5 = 37.5, and the slider shows 38.
    EXPECT_EQ(slider->value(), 38);
    EXPECT_NEAR(MeanRadius(*tool->resultCurve), kLineRadius + 0.25f, 0.01f);

    // Taken before OK, so that the object later found in the document can be compared with the
    // very curve that was previewed.
    CObjPtCloud* moved = tool->resultCurve.get();
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    orvena::test::Settle(50);
    EXPECT_EQ(doc->m_Undo.GetStepLabel(), "Move Prepline");
    // The stump and the moved line: the original has left the object list.
    ASSERT_EQ(doc->GetObjects().GetCount(), 2);
    EXPECT_EQ(doc->GetObjects().GetLast(), moved);
    EXPECT_EQ(moved->GetStatus(), "Moved");
    EXPECT_EQ(moved->GetName(), "Prepline");
    orvena::test::ShootScreen("move-pl-result", frame);

    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle();
    // Undo has to bring back the same object, not a copy, and make it visible again.
    EXPECT_EQ(doc->GetObjects().GetLast(), line);
    EXPECT_EQ(line->GetVisible(), 1);
    EXPECT_NEAR(MeanRadius(*line), kLineRadius, 0.01f);
}

}   // namespace
