// The stump detection's commands in the running program, as a technician
// meets them from the dispatcher: "Undercuts" (33142) on a stump with a
// recess under its shoulder shows the undercut plot docked over the view
// (the recess once the points below the line count),
// "Prepline" (33127) the debug view of the run; neither changes the
// document, and closing gives the stump back.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "prepline/dialogs/CPLDebugDlg.h"
#include "prepline/dialogs/CPLUndercutDlg.h"
#include "support/StumpShapes.h"

namespace {

TEST(StumpDetectionInTheProgram, UndercutsAndTheDebugViewOpenOnARecessedStumpAndLeaveItAsItWas)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(1000, 700);
    CORVADoc* doc = running->app->GetDocument();
    orvena::test::StumpShape shape;
    shape.recessDepth = 0.3f;
    shape.recessFrom = 0.0f;
    shape.recessTo = 2.0f * 3.14159265f * 12.0f / 80.0f;
    auto* stump = new CObjTriMesh(orvena::test::MakeStumpMesh(shape, 120, 0.06f));
    stump->SetName("Stump");
    stump->ComputeBoundingBox();
    doc->AddObject(nullptr, stump, 1);
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);

    struct Case {
        int command;
        const char* shot;
    };
    for (const Case c : {Case{33142, "stump-undercuts"}, Case{33127, "stump-debug-view"}}) {
        SCOPED_TRACE(c.command);
        doc->m_Selection1 = {stump};
        doc->m_nCommandId = c.command;
        DispatchCommand(doc);
        orvena::test::Settle(80);
        auto* tool =
            dynamic_cast<CInteractionDlg*>(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement());
        ASSERT_NE(tool, nullptr);
        if (auto* display = dynamic_cast<CPLUndercutDlg*>(tool)) {
            // The recess lies under the line: with the points below it
            // counted, the plot's scale reaches about its depth.
            EXPECT_EQ(display->GetScaleMaximum(), 0.0f) << "nothing above the line is undercut";
            display->GetWindow()->SetCheck(CPLUndercutDlg::IDC_IGNORE_BELOW, 0);
            display->OnCommand(CPLUndercutDlg::IDC_IGNORE_BELOW, NotifyClicked);
            EXPECT_GT(display->GetScaleMaximum(), 0.15f);
            EXPECT_LT(display->GetScaleMaximum(), 0.45f);
        } else {
            EXPECT_NE(dynamic_cast<CPLDebugDlg*>(tool), nullptr);
        }
        EXPECT_EQ(doc->GetObjects().GetCount(), 1);
        orvena::test::Settle(50);
        orvena::test::ShootScreen(c.shot, frame);
        tool->OnCancel();
        orvena::test::Settle(50);
        EXPECT_EQ(doc->GetObjects().GetCount(), 1);
        EXPECT_EQ(doc->GetObjects().GetFirst(), stump);
        EXPECT_EQ(stump->GetVisible(), 1);
    }
}

}   // namespace
