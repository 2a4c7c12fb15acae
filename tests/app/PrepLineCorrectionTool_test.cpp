// The preparation-line correction tool in the running program: command 33131
// opens it on the cavity cloud with its panel (template 358), the buttons
// follow the tool's states, and a correction stroke drawn with the mouse in
// the view replaces a stretch of the detected line; Escape in the panel ends
// a stroke and leaves the tool open.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "prepline/dialogs/CPLInlayCorrectionDlg.h"
#include "support/CavityShapes.h"

namespace {

using orvena::test::SendMouse;
using orvena::ui::ControlName;
using Tool = CPLInlayCorrectionDlg;

// Looks the button up by the object name that ControlName makes from its id. It gives null when
// the panel has no such button, so the loop in the test asserts every id once before the later
// calls use the result unchecked.
QAbstractButton* Button(QWidget* panel, int id) { return panel->findChild<QAbstractButton*>(ControlName(id)); }

struct CorrectionToolInTheProgram : orvena::test::CubeProgram {
    void SetUp() override { StartOnCube(20.0f); }
    // Null when no tool is active and also when the active one is of another type, so one null
    // check covers both.
    Tool* Current() const { return dynamic_cast<Tool*>(view->GetInteractionElement()); }
    // Projects a world point at z = 0 to view pixels with the camera as it stands at the call.
    // Positions taken before the view is redrawn or turned no longer match the scene afterwards.
    QPoint ToClient(float x, float y) const
    {
        int cx = 0, cy = 0;
        view->GetOpenGL().WorldToClient(x, y, 0.0f, cx, cy);
        return {cx, cy};
    }
};

TEST_F(CorrectionToolInTheProgram, TheButtonsFollowTheStatesAndAStrokeDrawnInTheViewCorrectsTheLine)
{
    // The fixture starts with its cube in the document. Clearing it leaves the cavity as the only
    // object, which the final object count of 1 relies on.
    doc->OnClearAll();
    auto* cavity = new CObjPtCloud(orvena::test::MakeCavityCloud(orvena::test::CavityShape{}, 0.05f));
    cavity->SetName("Cavity");
    cavity->ComputeBoundingBox();
    doc->AddObject(nullptr, cavity, 1);
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);

    // DispatchCommand gets nothing but the document, so the selection and the command id have to
    // be in place there before the call.
    doc->m_Selection1 = {cavity};
    doc->m_nCommandId = 33131;
    DispatchCommand(doc);
    Tool* tool = Current();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->m_nMode, 1);
    // A QPointer turns null by itself when the widget is destroyed. The last check of this test
    // waits for exactly that, which a plain pointer could not show.
    QPointer<QWidget> panel = orvena::test::OpenPanel("dlg_358");
    ASSERT_TRUE(panel);
    struct Control {
        int id;
        const char* text;
    };
    for (const Control c :
         {Control{Tool::IdFreehand, "Freehand"}, Control{Tool::IdCorrect, "Correct"},
          Control{Tool::IdAlternatives, "Alternatives"}, Control{Tool::IdStepBack, "<---"},
          Control{Tool::IdStepForward, "--->"}, Control{Tool::IdAccept, "Accept"}, Control{Tool::IdCancel, "Cancel"}}) {
        ASSERT_NE(Button(panel, c.id), nullptr) << c.id;
        EXPECT_EQ(Button(panel, c.id)->text().toStdString(), c.text);
    }
    // Gives one digit per button in the order of the list below, 1 for enabled. "1100011" thus
    // means that Freehand, Correct, Accept and Cancel can be pressed, while Alternatives and both
    // step buttons are grey.
    const auto enabled = [&] {
        std::string s;
        for (int id : {Tool::IdFreehand, Tool::IdCorrect, Tool::IdAlternatives, Tool::IdStepBack, Tool::IdStepForward,
                       Tool::IdAccept, Tool::IdCancel})
            s += Button(panel, id)->isEnabled() ? '1' : '0';
        return s;
    };
    ASSERT_GT(tool->GetWorkingLine()->GetNumPoints(), 100);
    EXPECT_EQ(enabled(), "1100011");

    Button(panel, Tool::IdCorrect)->click();
    // While a stroke is being drawn only Accept and Cancel stay enabled, so no second stroke and
    // no history step can start in the middle of it.
    EXPECT_EQ(enabled(), "0000011");
    EXPECT_EQ(view->GetInteractionMode(), 1);
    const float x = orvena::test::CavityShape::HalfX;
    // Start and end lie at x = HalfX, at y = -0.6 and 0.6, and the middle point is moved out by
    // 0.5. The stroke therefore bulges away from the straight connection.
    const QPoint start = ToClient(x, -0.6f), outside = ToClient(x + 0.5f, 0.0f), end = ToClient(x, 0.6f);
    ASSERT_GT((end - start).manhattanLength(), 20) << "the cavity fills the view";
    SendMouse(view, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tool->GetState(), Tool::StateCorrecting);
    // Escape in the panel ends the stroke, not the tool.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the panel and not to the view, after a first click has already put the tool
    // into its correcting state.
    QCoreApplication::sendEvent(panel, &escape);
    orvena::test::Settle(20);
    ASSERT_EQ(Current(), tool);
    EXPECT_EQ(tool->GetState(), Tool::StateLine);
    EXPECT_EQ(tool->GetStroke().GetNumPoints(), 0);
    EXPECT_EQ(view->GetInteractionMode(), 0);
    EXPECT_EQ(enabled(), "1100011");
    // Escape has dropped the first stroke and returned to StateLine, so the button must be pressed
    // again before new clicks count as a stroke.
    Button(panel, Tool::IdCorrect)->click();
    SendMouse(view, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseMove, outside, Qt::NoButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonPress, outside, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseMove, end, Qt::NoButton, Qt::NoButton);
    // Two points are clicked and the mouse has only moved on to the third. The preview must
    // already hold a drawable line, that is at least two points.
    EXPECT_GE(tool->GetPreview().GetNumPoints(), 2);
    orvena::test::Settle(50);
    orvena::test::ShootScreen("prepline-correction-stroke", frame);

    SendMouse(view, QEvent::MouseButtonPress, end, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    // Qt reports a double click as press, release, double click, release. The whole sequence is
    // sent so that the tool sees what a real mouse would give it, and the stroke is finished
    // afterwards.
    SendMouse(view, QEvent::MouseButtonDblClick, end, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tool->GetState(), Tool::StateLine);
    // The history now holds the line before and after the correction. Hence the fourth digit
    // below, step back, turns to 1, while step forward stays 0 because nothing has been undone
    // yet.
    EXPECT_EQ(tool->GetHistorySize(), 2);
    EXPECT_EQ(enabled(), "1101011");

    Button(panel, Tool::IdStepBack)->click();
    // One step back reaches the oldest entry, so the two step buttons swap: back is grey and
    // forward is enabled.
    EXPECT_EQ(enabled(), "1100111");
    Button(panel, Tool::IdCancel)->click();
    EXPECT_EQ(view->GetInteractionElement(), nullptr);
    EXPECT_EQ(doc->GetObjects().GetCount(), 1);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
