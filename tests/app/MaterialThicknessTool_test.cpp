// "Material Thickness" (33662) in the running program: the Analysis menu's
// item is greyed without a "MergedTray", opens the tool on the 1.5 mm shell
// (readout 1.500 over the top wall, item checked, tray drawn by the tool) and
// closes it again when chosen a second time.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "AppTestSupport.h"
#include "analysis/inspection/CAnaMatThicknessDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "core/CORVAApp.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "resources/CommandIds.h"
#include "support/ThicknessShells.h"

namespace {

using namespace orvena::cmd;

// Finds an item of the Analysis menu by its command id, or returns null if there is none. It emits
// aboutToShow first, so the item comes back with its state refreshed; the tests therefore call it
// again before each check instead of relying on the earlier pointer's state. The comparison with
// FindAction also accepts an action whose data does not hold the id.
QAction* AnalysisItem(CMainFrame* frame, int id)
{
    for (QAction* top : frame->menuBar()->actions())
        if (top->text() == "&Analysis" && top->menu()) {
            emit top->menu()->aboutToShow();
            for (QAction* item : top->menu()->actions())
                if (item->data().toInt() == id || item == frame->FindAction(id))
                    return item;
        }
    return nullptr;
}

TEST(MaterialThicknessTool, OpensFromTheAnalysisMenuOnTheShellAndClosesAgain)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(1000, 700);
    auto* widget = frame->GetMainView();
    // The tool picks in the rendered view, so the test waits for a valid context and a usable
    // width before it goes on.
    ASSERT_TRUE(orvena::test::WaitFor([&] { return widget->HasValidContext() && widget->width() > 200; }));
    auto* view = static_cast<CORVAView*>(widget);

    QAction* item = AnalysisItem(frame, ID_MATERIAL_THICKNESS);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Material Thickness");
    EXPECT_FALSE(item->isEnabled()) << "greyed without a MergedTray";

    CObjTriMesh* tray = orvena::test::NewThicknessShellObject(orvena::test::ShellThinWall, 8);
    doc->AddObject(nullptr, tray, 1);
    doc->UpdateAllViews(0);
    // Looking from above puts the top wall under the middle of the window, which is where the
    // pointer is placed later.
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_TOP));
    orvena::test::Settle(50);

    item = AnalysisItem(frame, ID_MATERIAL_THICKNESS);
    ASSERT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    orvena::test::Settle(50);
    // The dynamic_cast gives null both when no tool is attached and when a different one is, so
    // one assertion covers both cases.
    auto* tool = dynamic_cast<CAnaMatThicknessDlg*>(view->GetInteractionElement());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(running->app->m_nMaterialThickness, 1);
    EXPECT_EQ(tray->GetVisible(), 0);
    item = AnalysisItem(frame, ID_MATERIAL_THICKNESS);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());

    // The pointer over the middle of the top wall.
    const QPoint at(widget->width() / 2, widget->height() / 2);
    // A plain move with no button held is enough to make the tool measure.
    orvena::test::SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    orvena::test::Settle(80);
    EXPECT_EQ(tool->readout, "1.500");
    // The picked point must lie on the shell's outer top face, at its full height, and not on the
    // inner side of the wall 1.5 mm below.
    EXPECT_NEAR(tool->pickedPoint[2], orvena::test::ShellSize[2], 1e-3f);
    orvena::test::ShootScreen("material-thickness", frame);

    item = AnalysisItem(frame, ID_MATERIAL_THICKNESS);
    item->trigger();
    orvena::test::Settle(50);
    // Closing has to undo everything that opening changed: the view's tool, the application's flag
    // and the tray's visibility.
    EXPECT_EQ(view->GetInteractionElement(), nullptr);
    EXPECT_EQ(running->app->m_nMaterialThickness, 0);
    EXPECT_EQ(tray->GetVisible(), 1);
    item = AnalysisItem(frame, ID_MATERIAL_THICKNESS);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
}

}   // namespace
