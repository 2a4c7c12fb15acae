// The inlay detection debug viewer in the running program on radial
// sections of the synthetic inlay cavity: its "PL-Debug" panel docks over
// the view with the box "Planes" greyed, the cavity is hidden while all
// sections, their rim points and the line are drawn, and closing the panel
// shows the cavity again. With ORVENA_SHOT_DIR set the screen is saved as
// "pl-inlay-debug.png".

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "prepline/detection/CORVAPLEstimationInlay.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "prepline/dialogs/PLViewerDrawing.h"
#include "support/CavityShapes.h"

namespace {

using F = CPLViewerFrame;

TEST(PLInlayDebugViewerApp, ShowsTheCavitysRadialSectionsOverTheHiddenCloudAndGivesItBack)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(1000, 700);

    const orvena::test::CavityShape shape;
    auto* cavity = new CObjPtCloud(orvena::test::MakeCavityCloud(shape, 0.1f));
    cavity->SetName("Cavity");
    cavity->ComputeBoundingBox();
    doc->AddObject(nullptr, cavity, 1);
    doc->UpdateAllViews(0);

    // Radial sections about the cavity's axis; each slice's rim point is its
    // innermost point at the top, the line those points back around the axis.
    CObjPtCloud work(*cavity);
    std::vector<CORVAPLInlaySlice> slices;
    CORVAPLEstimationInlay estimation;
    ASSERT_EQ(estimation.SliceCloud(work, 60, 0.2f, slices), 0);
    ASSERT_EQ(slices.size(), 60u);
    CObjPtCloud line;
    for (CORVAPLInlaySlice& s : slices) {
        ASSERT_TRUE(s.Section);
        const CORVAPt* rim = nullptr;
        for (const CORVAPt& p : s.Section->m_vPoints)
            if (p.y > -0.05f && (!rim || p.x < rim->x))
                rim = &p;
        ASSERT_NE(rim, nullptr);
        s.TrackPoint = *rim;
        s.SmoothPoint = *rim;
        s.State = 1;
        line.AddPoint(orvena::pldraw::ToDetectionFrame(*rim, s.Rotation, s.Translation));
    }
    EXPECT_LT(orvena::test::CavityShape::MaxDistanceToLoop(line.m_vPoints, shape.Rim(0.05f)), 0.3f);
    orvena::test::Settle(50);

    auto* viewer = new CPLInlayDebugDlg;
    viewer->SetDebugData(work, slices, line, 1, nullptr);
    viewer->Create(CPLInlayDebugDlg::IDD);
    viewer->ShowWindow();
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(viewer->GetWindow());
    ASSERT_NE(window, nullptr);
    QWidget* panel = window->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(cavity->GetVisible(), 0);
    auto find = [&](int id) { return panel->findChild<QAbstractButton*>(orvena::ui::ControlName(id)); };
    EXPECT_FALSE(find(CPLInlayDebugDlg::IDC_PLANES)->isEnabled());
    find(F::IDC_RAW)->click();
    find(F::IDC_PL_FINAL)->click();
    orvena::test::Settle(80);
    orvena::test::ShootScreen("pl-inlay-debug", frame);

    panel->close();
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement(), nullptr);
    EXPECT_EQ(cavity->GetVisible(), 1);
    EXPECT_EQ(doc->GetObjects().GetFirst(), cavity);
    EXPECT_EQ(cavity->GetNext(), nullptr);
}

}   // namespace
