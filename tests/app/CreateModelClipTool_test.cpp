// "Unify Z-Level" (33462) in the running program, controls found by id: the
// panel of template 108 on the selected jaw, "Milling" and a thickness set,
// a right drag over the view claimed by the tool, OK gives "ModelJaw"; a
// thickness that is not a number keeps the panel open.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/CCreateModelClipDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::SendMouse;
using orvena::test::Settle;
using Tool = CCreateModelClipDlg;

// Walks the clip tool from the dispatched command to its result. The fixture starts the program,
// puts a synthetic jaw into the document and looks down on it; the one test then selects the jaw,
// dispatches the command and works the panel as a user would. Controls are looked up by id inside
// the tool's panel, while the view is asked which tool is active. The steps build on each other:
// the drag needs the open tool, the refused OK has to leave that same tool in place, and only the
// second OK may produce an object.
template <class W>
W* Find(QWidget* panel, int id)
{
    // A null panel gives null, and so does an id whose widget is of another class than W, so the
    // caller has to assert the result before using it.
    return panel ? panel->findChild<W*>(orvena::ui::ControlName(id)) : nullptr;
}

class CreateModelClipApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        // A fatal failure here makes gtest skip the test body but still call TearDown, with the
        // pointers below still null.
        ASSERT_TRUE(running->started);
        doc = running->app->GetDocument();
        frame = running->app->GetMainFrame();
        frame->resize(1000, 760);
        view = frame->GetMainView();
        jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(6000));
        doc->AddObject(nullptr, jaw, 1);
        jaw->SetName("Jaw");
        doc->UpdateAllViews(0);
        // The new size reaches the view only while events are handled, so this polls for a context
        // and a real width before the projection is set.
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        view->OnViewXYProjection();
        Settle(60);
    }
    void TearDown() override
    {
        if (running)
            running->Stop();
    }
    // Null both when no tool is active and when the active one is of another class.
    Tool* Current() const { return dynamic_cast<Tool*>(static_cast<CORVAView*>(view)->GetInteractionElement()); }
    static QWidget* PanelOf(CInteractionDlg* tool)
    {
        auto* window = tool ? dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow()) : nullptr;
        return window ? window->Panel() : nullptr;
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    CORVADoc* doc = nullptr;
    CMainFrame* frame = nullptr;
    CORVAViewWidget* view = nullptr;
    CObjTriMesh* jaw = nullptr;
};

TEST_F(CreateModelClipApp, PanelDragAndOkGiveModelJaw)
{
    // DispatchCommand gets nothing but the document, so selection, slot and command id must all be
    // set before it.
    doc->m_Selection1 = {jaw};
    doc->m_nSelectionSlot = 1;
    doc->m_nCommandId = orvena::document::cmd::UnifyZLevelClip;
    DispatchCommand(doc);
    Settle(40);
    Tool* tool = Current();
    ASSERT_NE(tool, nullptr);
    QWidget* panel = PanelOf(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    auto* none = Find<QAbstractButton>(panel, Tool::IdNone);
    auto* milling = Find<QAbstractButton>(panel, Tool::IdMilling);
    auto* thickness = Find<QLineEdit>(panel, Tool::IdThickness);
    auto* ok = Find<QAbstractButton>(panel, orvena::ui::IDOK);
    ASSERT_TRUE(none && milling && thickness && ok);
    EXPECT_TRUE(none->isChecked());
    EXPECT_EQ(thickness->text(), QStringLiteral("0.5"));

    // A right drag over the view from above moves the plate sideways.
    const float x0 = tool->m_PlaneMesh.m_vPoints.front().x;
    const QPoint a(400, 300), b(480, 300);
    SendMouse(view, QEvent::MouseButtonPress, a, Qt::RightButton, Qt::RightButton);
    // The halfway point is (440, 300): the tool sees two moves with the right button held, 80
    // pixels to the right in all and none vertically.
    SendMouse(view, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::RightButton);
    SendMouse(view, QEvent::MouseMove, b, Qt::NoButton, Qt::RightButton);
    SendMouse(view, QEvent::MouseButtonRelease, b, Qt::RightButton, Qt::NoButton);
    Settle(30);
    EXPECT_GT(tool->m_PlaneMesh.m_vPoints.front().x, x0);
    orvena::test::ShootScreen("create_model_clip_plate", frame);

    thickness->setText(QStringLiteral("abc"));
    // Announced before the click, because click() runs the OK handler, and with it the message,
    // before it returns.
    running->ui.ExpectMessage("Please enter only numeric values!");
    ok->click();
    Settle(30);
    ASSERT_EQ(Current(), tool);

    thickness->setText(QStringLiteral("0.5"));
    milling->click();
    ok->click();
    Settle(60);
    EXPECT_EQ(Current(), nullptr);
    std::vector<CORVAObject*> results;
    doc->GetObjects().CollectByStatus("ModelJaw", results);
    // Exactly one result also shows that the refused OK left no object behind.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front()->GetDisplayMode(), 12);
    view->OnViewXZProjection();
    orvena::test::ShootScreen("create_model_clip_result", frame);
}

}   // namespace
