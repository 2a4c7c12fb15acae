// The curve tool in the running program: the 3D and 2D curve commands open it
// on the mesh with its panel, Enter and Escape in the panel leave it open,
// the view puts the pointer back on the end of the stroke, and a stroke drawn
// with the mouse in the view is accepted as a curve of the document.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWheelEvent>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/CurveToolCommands.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "platform_qt/DialogBase.h"

namespace {

using orvena::test::OpenPanel;
using orvena::test::SendMouse;
using orvena::ui::ControlName;

void SendKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

QAbstractButton* Button(QWidget* panel, int id) { return panel->findChild<QAbstractButton*>(ControlName(id)); }

// The program with a 20 mm cube, seen from above.
struct CurveToolInTheProgram : orvena::test::CubeProgram {
    void SetUp() override { StartOnCube(20.0f); }
    CPreplineDlg* Tool() const { return dynamic_cast<CPreplineDlg*>(view->GetInteractionElement()); }
};

TEST_F(CurveToolInTheProgram, TheCurveCommandsOpenTheToolOnTheMeshAndEnterAndEscapeLeaveItOpen)
{
    struct Case {
        int command;
        int curveType;
        const char* caption;
    };
    for (const Case& c : {Case{orvena::analysis::CurveDrawing3D, -2, "3D-Curve"},
                          Case{orvena::analysis::CurveDrawing2D, -3, "2D-Curve"}}) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(frame->ExecuteCommand(c.command));
        CPreplineDlg* tool = Tool();
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->m_nCurveType, c.curveType);
        EXPECT_EQ(tool->m_bOpenAllowed, 1);
        ASSERT_EQ(tool->objects.size(), 1u);
        EXPECT_EQ(tool->objects[0], doc->GetObjects().GetFirst());
        QPointer<QWidget> panel = OpenPanel("dlg_435");
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->windowTitle(), c.caption);
        EXPECT_EQ(doc->m_nBusy, 1);
        EXPECT_FALSE(frame->ExecuteCommand(orvena::analysis::CurveDrawing3D)) << "disabled while a tool runs";
        EXPECT_FALSE(frame->ExecuteCommand(orvena::analysis::CurveDrawing2D));

        QWidget* field = panel->findChild<QLineEdit*>(ControlName(CPreplineDlg::IdOffset));
        for (QWidget* target : {panel.data(), field}) {
            SendKey(target, Qt::Key_Return);
            SendKey(target, Qt::Key_Escape);
        }
        orvena::test::Settle(20);
        EXPECT_EQ(Tool(), tool);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(doc->GetObjects().GetCount(), 1);

        Button(panel, CPreplineDlg::IdCancel)->click();
        EXPECT_EQ(view->GetInteractionElement(), nullptr);
        EXPECT_EQ(doc->m_nBusy, 0);
        EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    }

    // The other curve tool commands have nothing to open yet; without a mesh
    // the curve commands are disabled too.
    for (int id : {33120, 33208, 33210, 33244, 33685, 33686, 33699})
        EXPECT_FALSE(frame->ExecuteCommand(id)) << id;
    doc->OnClearAll();
    EXPECT_FALSE(frame->ExecuteCommand(orvena::analysis::CurveDrawing3D));
    EXPECT_EQ(view->GetInteractionElement(), nullptr);
}

// What the curve tool hears from the view, recorded in order.
class InputProbe : public CORVAInteractionElement {
public:
    void OnKeyDown(int key, int, int) override { heard.push_back("down " + std::to_string(key)); }
    void OnKeyUp(int key, int, int) override { heard.push_back("up " + std::to_string(key)); }
    bool OnMouseWheel(int, int delta, int, int) override
    {
        heard.push_back("wheel " + std::to_string(delta));
        return true;
    }
    void OnLButtonDblClk(int, int, int) override { heard.push_back("double click"); }
    void OnMButtonDown(int, int, int) override { heard.push_back("middle down"); }
    void OnMButtonUp(int, int, int) override { heard.push_back("middle up"); }
    void OnRButtonDown(int, int, int) override { heard.push_back("right down"); }
    void OnRButtonUp(int, int, int) override { heard.push_back("right up"); }
    std::vector<std::string> heard;
};

TEST_F(CurveToolInTheProgram, TheViewHandsCtrlDeleteEscapeWheelDoubleClickAndTheOtherButtonsToTheTool)
{
    InputProbe probe;
    view->SetInteractionElement(&probe);
    for (Qt::Key key : {Qt::Key_Control, Qt::Key_Delete, Qt::Key_Escape})
        SendKey(view, key);
    const QPoint at(view->width() / 2, view->height() / 2);
    QWheelEvent wheel(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    for (Qt::MouseButton button : {Qt::MiddleButton, Qt::RightButton}) {
        SendMouse(view, QEvent::MouseButtonPress, at, button, button);
        SendMouse(view, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    view->SetInteractionElement(nullptr);
    const std::vector<std::string> expected = {"down 17",     "up 17",     "down 46",    "up 46",
                                               "down 27",     "up 27",     "wheel 120",  "double click",
                                               "middle down", "middle up", "right down", "right up"};
    EXPECT_EQ(probe.heard, expected);
}

TEST_F(CurveToolInTheProgram, TheViewMovesThePointerAndTakesTheFocusOnRequest)
{
    // The pointer is shared by every test program on the display: the
    // request is repeated until it holds, in case another program moved the
    // pointer in between.
    const QPoint at(30, 40);
    EXPECT_TRUE(orvena::test::WaitFor([&] {
        view->MoveCursorTo(at.x(), at.y());
        return QCursor::pos() == view->mapToGlobal(at);
    })) << QCursor::pos().x()
        << "," << QCursor::pos().y();
    EXPECT_EQ(view->LastCursorRequest(), view->mapToGlobal(at));
    frame->activateWindow();
    frame->setFocus();
    view->TakeFocus();
    // The main window's focus widget: whether the window is the active one
    // is up to the display, which other test programs share.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return view->window()->focusWidget() == view; }));
}

TEST_F(CurveToolInTheProgram, AStrokeDrawnWithTheMouseBecomesACurveOfTheDocument)
{
    ASSERT_TRUE(frame->ExecuteCommand(orvena::analysis::CurveDrawing2D));
    CPreplineDlg* tool = Tool();
    ASSERT_NE(tool, nullptr);
    QPointer<QWidget> panel = OpenPanel("dlg_435");
    ASSERT_TRUE(panel);
    Button(panel, CPreplineDlg::IdFreehand)->click();
    // Freehand gives the view the keyboard focus back (within the main
    // window; which window is active is up to the shared display).
    EXPECT_TRUE(orvena::test::WaitFor([&] { return view->window()->focusWidget() == view; }));

    // Three picks on the cube's top face: after each the tool puts the
    // pointer on the end of the stroke, which lies under the pick. (The
    // request is checked, not the pointer: other test programs on the same
    // display move it too.)
    const QPoint centre(view->width() / 2, view->height() / 2);
    for (const QPoint offset : {QPoint(-20, -20), QPoint(20, -20), QPoint(20, 20)}) {
        const QPoint at = centre + offset;
        SendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        const QPoint target = view->mapToGlobal(at);
        const QPoint asked = view->LastCursorRequest();
        EXPECT_LE((asked - target).manhattanLength(), 2)
            << "pointer asked at " << asked.x() << "," << asked.y() << ", pick at " << target.x() << "," << target.y();
    }
    // A right click ends the stroke as an open curve.
    const QPoint last = centre + QPoint(-20, 20);
    SendMouse(view, QEvent::MouseMove, last, Qt::NoButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonPress, last, Qt::RightButton, Qt::RightButton);
    SendMouse(view, QEvent::MouseButtonRelease, last, Qt::RightButton, Qt::NoButton);
    ASSERT_GT(tool->m_pWorkingCurve->GetNumPoints(), 3);
    EXPECT_TRUE(Button(panel, CPreplineDlg::IdAccept)->isEnabled());

    CORVAObject* cube = doc->GetObjects().GetFirst();
    Button(panel, CPreplineDlg::IdAccept)->click();
    EXPECT_EQ(view->GetInteractionElement(), nullptr);
    ASSERT_EQ(doc->GetObjects().GetCount(), 2);
    CORVAObject* curve = doc->GetObjects().GetFirst()->GetNext();
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(curve, cube);
    EXPECT_EQ(curve->GetStatus(), "Curve");
    // Drawn on the top face, 10 mm above the centre.
    const auto* cloud = dynamic_cast<CObjPtCloud*>(curve);
    ASSERT_NE(cloud, nullptr);
    for (const CORVAPt& p : cloud->m_vPoints)
        EXPECT_NEAR(p.z, 10.0f, 1e-3f);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

TEST(CurveToolInGerman, ThePanelAndTheToolsTextsComeFromTheCatalogue)
{
    orvena::test::ResetSettings();
    const auto stl = orvena::test::HomeFolder() / "cube.stl";
    orvena::test::WriteCubeStl(stl, 20.0f);
    auto running = orvena::test::StartApp({stl.string()}, nullptr, false);
    ASSERT_TRUE(running->started);
    ASSERT_TRUE(running->app->IsGermanLoaded());
    ASSERT_TRUE(running->app->GetMainFrame()->ExecuteCommand(orvena::analysis::CurveDrawing3D));
    QPointer<QWidget> panel = OpenPanel("dlg_435");
    ASSERT_TRUE(panel);
    const std::vector<std::pair<int, const char*>> buttons = {
        {CPreplineDlg::IdAccept, "Übernehmen"}, {CPreplineDlg::IdCancel, "Abbrechen"},
        {CPreplineDlg::IdFreehand, "Freihand"}, {CPreplineDlg::IdCorrect, "Korrigieren"},
        {CPreplineDlg::IdColored, "Farbig"},
    };
    for (const auto& [id, text] : buttons)
        EXPECT_EQ(Button(panel, id)->text(), QString::fromUtf8(text)) << id;
    // The offset in the program's numeric locale.
    EXPECT_EQ(panel->findChild<QLineEdit*>(ControlName(CPreplineDlg::IdOffset))->text(), "0,000");
    // The captions and guidance the tool loads by id.
    EXPECT_EQ(running->app->GetString(391, "Boundary"), "Begrenzung");
    EXPECT_EQ(running->app->GetString(528, "Freehand or cancel contour definition"),
              "Freihand oder Konturdefinition abbrechen");
    Button(panel, CPreplineDlg::IdCancel)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
