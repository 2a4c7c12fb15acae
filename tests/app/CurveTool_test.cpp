// The curve tool in the running program: the 3D and 2D curve commands open it
// on the mesh with its panel, Enter and Escape in the panel leave it open,
// the view puts the pointer back on the end of the stroke, and a stroke drawn
// with the mouse in the view is accepted as a curve of the document; a cast
// border on the synthetic jaw shows its clearance map on A (with a picture).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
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
#include "support/SyntheticJaw.h"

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

// The retention border (type 3) on the synthetic jaw under an antagonist that
// lies 1.5 mm above the ridge on one side and dips into it on the other: A
// in the view shows the map, red where the jaw is covered and yellow-green
// where it has 1.5 mm of room.
TEST_F(CurveToolInTheProgram, TheClearanceMapOfACastBorderShowsOnA)
{
    doc->OnClearAll();
    auto* jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(25000));
    jaw->SetName("WorkModel");
    doc->AddObject(nullptr, jaw, 0);
    auto* antagonist = new CObjTriMesh(*jaw);
    for (CORVAPt& p : antagonist->m_vPoints) {
        const float d = p.x < 0.0f ? -0.5f : 1.5f;
        p.x += d * p.nx;
        p.y += d * p.ny;
        p.z += d * p.nz;
    }
    antagonist->ComputeBoundingBox();
    antagonist->SetName("Antagonist");
    doc->AddObject(nullptr, antagonist, 0);
    view->OnViewTop();
    const float centre[3] = {0.0f, 32.4f, 10.0f};
    view->ZoomToRegion(centre, centre, 14.0f);
    orvena::test::Settle(20);

    auto* tool = new CPreplineDlg;
    tool->SetCurveType(3);
    tool->SetObjectList({jaw});
    tool->Create(CPreplineDlg::TemplateId);
    tool->ShowWindow();
    QPointer<QWidget> panel = OpenPanel("dlg_435");
    ASSERT_TRUE(panel);
    ASSERT_EQ(tool->m_pAntagonist, antagonist);

    // A loop of 4 mm about the front of the ridge, clicked through the protocol.
    const float cx = 0.0f, cy = 32.4f, radius = 4.0f;
    const auto topAt = [&](float x, float y) {
        float z = -1e9f;
        for (const CORVAPt& p : jaw->m_vPoints)
            if (std::hypot(p.x - x, p.y - y) < 1.0f)
                z = std::max(z, p.z);
        return z;
    };
    const auto pixelAt = [&](float degrees) {
        const float a = degrees * 3.14159265f / 180.0f;
        const float x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
        QPoint p;
        int px = 0, py = 0;
        view->GetOpenGL().WorldToClient(x, y, topAt(x, y), px, py);
        p = QPoint(px, py);
        return p;
    };
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    for (int a = 0; a <= 330; a += 30) {
        const QPoint p = pixelAt(static_cast<float>(a));
        tool->OnMouseMove(p.x(), p.y(), 0);
        tool->OnLButtonDown(p.x(), p.y(), MouseKeyLeft);
        tool->OnLButtonUp(p.x(), p.y(), 0);
    }
    const QPoint start = pixelAt(0.0f);
    tool->OnMouseMove(start.x(), start.y(), 0);
    view->EndInteractionMode(true);
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    ASSERT_GT(tool->m_pWorkingCurve->GetNumPoints(), 10);

    view->setFocus();
    SendKey(view, Qt::Key_A);
    ASSERT_EQ(tool->m_bClearanceMap, 1);
    EXPECT_EQ(antagonist->GetVisible(), 0);
    ASSERT_GT(tool->m_ClearanceMesh.GetNumTriangles(), 50);
    view->update();
    orvena::test::Settle(50);
    const QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    int red = 0, yellowGreen = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 120 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
            yellowGreen += c.green() > 120 && c.red() > 40 && c.red() < c.green() - 30 && c.blue() < 60 ? 1 : 0;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(yellowGreen, 50);
    orvena::test::ShootScreen("curve-tool-clearance-map", frame, QRect(frame->pos(), frame->frameGeometry().size()));

    // Enter steps the antagonist's display; Cancel puts it back.
    SendKey(view, Qt::Key_Return);
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.75f);
    Button(panel, CPreplineDlg::IdCancel)->click();
    EXPECT_EQ(view->GetInteractionElement(), nullptr);
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
