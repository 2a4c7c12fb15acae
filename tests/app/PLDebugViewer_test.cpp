// The detection debug viewer in the running program on a detection run of
// the synthetic stump: its "PL-Debug" panel docks over the view, the stump
// is hidden while all slices, the tracked line and the working cloud are
// drawn, and closing the panel shows the stump again. With ORVENA_SHOT_DIR
// set the screen is saved as "pl-debug.png".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/dialogs/CPLDebugDlg.h"
#include "prepline/dialogs/PLViewerDrawing.h"
#include "support/StumpShapes.h"

namespace {

using F = CPLViewerFrame;

TEST(PLDebugViewerApp, ShowsAllSlicesOverTheHiddenStumpAndGivesItBack)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(1000, 700);

    auto* stump = new CObjTriMesh(orvena::test::MakeStumpMesh(orvena::test::StumpShape{}, 120, 0.05f));
    stump->SetName("Stump");
    stump->ComputeBoundingBox();
    doc->AddObject(nullptr, stump, 1);
    doc->UpdateAllViews(0);

    CORVAPLDetection detector;
    CObjPtCloud worldLine;
    ASSERT_EQ(detector.DetectPrepLineCurve(stump, 80, worldLine), 0);
    std::vector<CORVAPLSlice> slices;
    detector.RestoreSlices(slices);
    CObjPtCloud line;
    ASSERT_EQ(detector.TrackPrepLine(slices, line, detector.m_fTopLimit, detector.m_fBottomLimit, false, false, false,
                                     -1),
              0);
    // The working cloud: the stump's vertices in the detection frame.
    CObjPtCloud work;
    for (const CORVAPt& p : stump->m_vPoints)
        work.AddPoint(orvena::pldraw::ToSliceFrame(p, detector.m_fFrameRotation, detector.m_fFrameTranslation));
    orvena::test::Settle(50);

    auto* viewer = new CPLDebugDlg;
    viewer->SetDebugData(work, slices, line, nullptr);
    viewer->Create(CPLDebugDlg::IDD);
    viewer->ShowWindow();
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(viewer->GetWindow());
    ASSERT_NE(window, nullptr);
    QWidget* panel = window->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(stump->GetVisible(), 0);
    auto find = [&](int id) { return panel->findChild<QAbstractButton*>(orvena::ui::ControlName(id)); };
    find(F::IDC_SHOW_ALL)->click();
    find(F::IDC_PL)->click();
    find(F::IDC_PL_FINAL)->click();
    orvena::test::Settle(80);
    orvena::test::ShootScreen("pl-debug", frame);

    panel->close();
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement(), nullptr);
    EXPECT_EQ(stump->GetVisible(), 1);
}

}   // namespace
