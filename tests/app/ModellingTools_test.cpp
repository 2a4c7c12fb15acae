// 2D and 3D modelling in the running program, controls found by id: the
// commands 33118 and 33119 open the parameter dialog, whose OK opens the
// tool. 2D: "Pick Plane", two clicks seen from above, the front view, a
// right drag in the plane, OK. Shift + right turns the view instead. 3D: a
// click on the plate, the wheel over the view raising the material, OK; its
// notches paint over the view's kept frame as a full render would.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/C2DModellingDlg.h"
#include "modelling/C3DModellingDlg.h"
#include "modelling/ModellingDialogSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::SendMouse;
using orvena::test::Settle;

// Looks the control up by the object name that ControlName makes from its id. The result is null
// for a null panel, an unknown id or a control that isn't a W, so callers check it before use.
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel ? panel->findChild<W*>(orvena::ui::ControlName(id)) : nullptr;
}

// `held` is the button state after the event, as Qt defines it: a press includes its own button, a
// release leaves it out, and a move passes NoButton as `button`. sendEvent delivers at once, so
// the widget has handled the event when this returns.
void SendWithModifiers(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                       Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

// Scans every stored point, including points no triangle uses. An empty mesh gives -1e30.
float Highest(const CObjTriMesh& mesh)
{
    float z = -1e30f;
    for (const CORVAPt& p : mesh.m_vPoints)
        z = std::max(z, p.z);
    return z;
}

// Each test gets a fresh application with one plate named "Jaw", seen from above. Tests run a tool
// through Start, aim with Client, and find the result again by the plate's name.
class ModellingToolsApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
        doc = running->app->GetDocument();
        frame = running->app->GetMainFrame();
        frame->resize(1000, 760);
        view = frame->GetMainView();
        // plateSquares is read here, so a derived fixture has to change it before this SetUp runs.
        plate = new CObjTriMesh(orvena::test::MakeSquareGrid(plateSquares, 30.0f));
        plate->UpdateNormals(false);
        plate->ComputeBoundingBox();
        doc->AddObject(nullptr, plate, 1);
        plate->SetName("Jaw");
        doc->UpdateAllViews(0);
        // Client projects through the view's OpenGL state, so the context and a laid out widget
        // must be there before a test works out where to click.
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        view->OnViewXYProjection();
        Settle(60);
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when there may be no application to
        // stop.
        if (running)
            running->Stop();
    }

    // Squares of the plate along each side.
    int plateSquares = 60;

    // Null once no tool or dialog is active, which is how the tests see that OK has ended the
    // tool.
    CORVAInteractionElement* Current() const { return static_cast<CORVAView*>(view)->GetInteractionElement(); }
    // Accepts null, so the result of a failed cast can be passed straight in; a window of another
    // kind also gives null.
    static QWidget* PanelOf(CInteractionDlg* tool)
    {
        auto* window = tool ? dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow()) : nullptr;
        return window ? window->Panel() : nullptr;
    }
    // The command on the plate, then OK of the parameter dialog: the tool.
    template <class Tool>
    Tool* Start(int command)
    {
        // DispatchCommand receives only the document, so the selection, its slot and the command
        // id must all be set before the call.
        doc->m_Selection1 = {plate};
        doc->m_nSelectionSlot = 1;
        doc->m_nCommandId = command;
        DispatchCommand(doc);
        Settle(40);
        // At this point the current element is the parameter dialog; after its OK the same call
        // returns the tool. The check is an EXPECT because ASSERT can't be used in a function that
        // returns a value. Without a panel nothing is clicked, and the caller has to test the
        // returned pointer for null.
        QWidget* params = PanelOf(dynamic_cast<CInteractionDlg*>(Current()));
        EXPECT_NE(params, nullptr);
        if (auto* ok = Find<QAbstractButton>(params, orvena::ui::IDOK))
            ok->click();
        Settle(40);
        return dynamic_cast<Tool*>(Current());
    }
    // The pixel holds only for the view as it stands now. After turning the view, call this again
    // rather than reuse an older point.
    QPoint Client(float x, float y, float z) const
    {
        int px = 0, py = 0;
        view->GetOpenGL().WorldToClient(x, y, z, px, py);
        return {px, py};
    }
    void Click(QPoint at)
    {
        SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // The move is sent in two steps, halfway and then the end, with the right button held in both.
    // The modifiers go with all four events, the release included.
    void RightDrag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
    {
        SendWithModifiers(view, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton, modifiers);
        SendWithModifiers(view, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::RightButton, modifiers);
        SendWithModifiers(view, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton, modifiers);
        SendWithModifiers(view, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton, modifiers);
        Settle(30);
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    CORVADoc* doc = nullptr;
    CMainFrame* frame = nullptr;
    CORVAViewWidget* view = nullptr;
    CObjTriMesh* plate = nullptr;
};

TEST_F(ModellingToolsApp, PlanePickThenRightDragLiftsTheSectionAndOkKeepsIt)
{
    using Tool = C2DModellingDlg;
    Tool* tool = Start<Tool>(orvena::document::cmd::Start2DModelling);
    ASSERT_NE(tool, nullptr);
    QWidget* panel = PanelOf(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The frame reports 1 while the 2D tool runs, 2 for the 3D tool and 0 after either has ended.
    EXPECT_EQ(frame->GetModellingMode(), 1);
    auto* pickPlane = Find<QAbstractButton>(panel, Tool::IdPickPlane);
    auto* ok = Find<QAbstractButton>(panel, Tool::IdOk);
    auto* r1 = Find<QSlider>(panel, Tool::IdR1Slider);
    ASSERT_TRUE(pickPlane && ok && r1);
    EXPECT_EQ(r1->orientation(), Qt::Vertical);
    // R1 starts at a tenth of the maximum radius, 100 x the average edge length.
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IdR1Edit)->text().toStdString(),
              orvena::modelling::FormatReal(tool->m_fMaxRadius / 10.0f));
    EXPECT_NEAR(tool->m_fMaxRadius, 100.0f * plate->GetAverageEdgeLength(), 1e-3f);
    // OK stays disabled until a drag has changed something; it is checked again after the lift.
    EXPECT_FALSE(ok->isEnabled());

    pickPlane->click();
    // Both points have y = 0, so the picked line runs along x and the front view shows the
    // section's height, z, on the screen.
    Click(Client(-5.0f, 0.0f, 0.0f));
    Click(Client(5.0f, 0.0f, 0.0f));
    ASSERT_EQ(tool->m_nState, 1);
    EXPECT_EQ(view->GetInteractionMode(), 4);
    orvena::test::ShootScreen("modelling-2d-plane", frame);

    // Shift + right drag turns the view; the tool hears nothing.
    view->OnViewFront();
    Settle(60);
    float before[3], after[3];
    view->GetViewDirection(before);
    // The drag goes sideways as well as up, so the turn shows in the x or z part of the view
    // direction; the sum below accepts either.
    RightDrag(Client(0.0f, 0.0f, 0.0f), Client(4.0f, 0.0f, 2.0f), Qt::ShiftModifier);
    view->GetViewDirection(after);
    EXPECT_GT(std::fabs(after[0] - before[0]) + std::fabs(after[2] - before[2]), 1e-3f);
    EXPECT_EQ(tool->m_nState, 1);

    // Seen from the front again, a right drag lifts the point 1 mm in the plane.
    view->OnViewFront();
    Settle(60);
    // Client runs again here because the Shift drag had turned the view. Mouse positions are whole
    // pixels, so the target only comes near 1 mm, hence the tolerance of 0.1.
    RightDrag(Client(0.0f, 0.0f, 0.0f), Client(0.0f, 0.0f, 1.0f), Qt::NoModifier);
    ASSERT_EQ(tool->m_nState, 5);
    EXPECT_NEAR(tool->m_fDragTarget[2], 1.0f, 0.1f);
    EXPECT_TRUE(ok->isEnabled());
    orvena::test::ShootScreen("modelling-2d-dragged", frame);
    // Read before OK ends the tool. The result is compared with the height really reached, not the
    // nominal 1 mm, which allows the tighter tolerance of 1e-3.
    const float lift = tool->m_fDragTarget[2];
    ok->click();
    Settle(40);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(frame->GetModellingMode(), 0);
    auto* result = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName("Jaw"));
    ASSERT_NE(result, nullptr);
    // The name now leads to a new mesh, not to the plate the tool was started on.
    EXPECT_NE(result, plate);
    EXPECT_EQ(result->GetStatus(), "Modeled");
    EXPECT_NEAR(Highest(*result), lift, 1e-3f);
    EXPECT_EQ(doc->m_Undo.GetStepLabel(), "2D Modelling");
}

TEST_F(ModellingToolsApp, PickThenWheelOverTheViewRaisesTheAreaAndOkKeepsIt)
{
    using Tool = C3DModellingDlg;
    Tool* tool = Start<Tool>(orvena::document::cmd::Start3DModelling);
    ASSERT_NE(tool, nullptr);
    QWidget* panel = PanelOf(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(frame->GetModellingMode(), 2);
    auto* material = Find<QSlider>(panel, Tool::IdMaterialSlider);
    auto* materialEdit = Find<QLineEdit>(panel, Tool::IdMaterialEdit);
    auto* ok = Find<QAbstractButton>(panel, Tool::IdOk);
    ASSERT_TRUE(material && materialEdit && ok);
    EXPECT_EQ(material->value(), 50);

    Click(Client(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(tool->m_nState, 3);
    const float zoom = view->GetOpenGL().GetZoom();
    const QPoint at = Client(0.0f, 0.0f, 0.0f);
    // An angle delta of 120 is one standard wheel step. It takes the slider from 50 to 48 while
    // m_fM becomes positive, so a lower slider value means more material.
    QWheelEvent wheel(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    Settle(30);
    EXPECT_EQ(view->GetOpenGL().GetZoom(), zoom);   // the tool took the wheel
    EXPECT_EQ(material->value(), 48);
    EXPECT_EQ(tool->m_nState, 4);
    // Copied before OK, since the tool is gone afterwards. The plate lies at z = 0, so its highest
    // point must end up at this value.
    const float m = tool->m_fM;
    EXPECT_GT(m, 0.0f);
    EXPECT_EQ(materialEdit->text().toStdString(), orvena::modelling::FormatReal(m));
    orvena::test::ShootScreen("modelling-3d-raised", frame);
    ok->click();
    Settle(40);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(frame->GetModellingMode(), 0);
    auto* result = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName("Jaw"));
    ASSERT_NE(result, nullptr);
    EXPECT_NEAR(Highest(*result), m, 1e-3f);
    EXPECT_EQ(doc->m_Undo.GetStepLabel(), "3D Modelling");
}

// A plate of enough triangles for the view's pixels that keeping its frame pays.
class ModellingToolsAppFine : public ModellingToolsApp {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which builds the plate: 160 x 160 = 25600 squares
        // instead of 60 x 60 = 3600.
        plateSquares = 160;
        ModellingToolsApp::SetUp();
    }
};

TEST_F(ModellingToolsAppFine, WheelNotchesPaintOverTheKeptFrameAsAFullRenderWould)
{
    using Tool = C3DModellingDlg;
    Tool* tool = Start<Tool>(orvena::document::cmd::Start3DModelling);
    ASSERT_NE(tool, nullptr);
    view->GetOpenGL().RotateFree(0, -250);   // from the side: the raised area hides the plate behind it
    view->Redraw();
    Settle(30);
    Click(Client(2.0f, 1.0f, 0.0f));
    ASSERT_EQ(tool->m_nState, 3);
    // RGB32 has no alpha, so the images are compared by colour alone.
    const auto grab = [this] { return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32); };
    // The image is dropped; the grab is there to have the view painted, so that a frame has been
    // kept before the next check.
    grab();
    EXPECT_TRUE(view->HasKeptSceneFrame());
    const QPoint at = Client(2.0f, 1.0f, 0.0f);
    for (int notch = 1; notch <= 4; ++notch) {
        SCOPED_TRACE(notch);
        // Read anew for each notch, because the full redraw used for comparison further down would
        // otherwise be counted too.
        const uint64_t renders = view->GetRenderCount(), overlays = view->GetOverlayPaintCount();
        // Three notches of 240 go up and the last goes back by 240. The total of 480 leaves some
        // material raised, and the last notch tests a shrinking area, where the plate behind has
        // to reappear.
        QWheelEvent wheel(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, notch == 4 ? -240 : 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
        const QImage overlaid = grab();
        EXPECT_EQ(view->GetRenderCount(), renders) << "a notch rendered fully";
        EXPECT_EQ(view->GetOverlayPaintCount(), overlays + 1);
        // Forces a full render of the same state, the reference for the pixel by pixel comparison
        // with the overlaid image.
        view->Redraw();
        EXPECT_TRUE(overlaid == grab()) << "the notch's paint differs from a full render";
        view->RedrawOverlay();   // the next notch paints over the frame kept anew
        grab();
    }
    EXPECT_NE(tool->m_fM, 0.0f);
    orvena::test::ShootScreen("modelling-3d-notches", frame);
    // Ends the tool without keeping its result, before TearDown stops the application.
    tool->OnCancel();
    Settle(30);
}

}   // namespace
