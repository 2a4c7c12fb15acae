// Rectangle zoom and the display flags panel.

#include <gtest/gtest.h>

#include <vector>

#include "document/CRectZoomDlg.h"
#include "document/CSetDisplayFlagsDlg.h"
#include "objects/ObjectTestSupport.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::TestObject;
using orvena::test::ToolDocument;

// A 100 x 100 main view at one world unit per pixel: client (x, y) shows
// world (x - 50, 50 - y), the pick depth 0.1 lies at z 80, the eye looks
// down -z. One visible object with the box [-20, 20]² x [-5, 5] and a hidden
// one with a larger box.
class RectZoomTest : public ::testing::Test {
protected:
    RectZoomTest()
    {
        main.LookDownZ(0.0f, 0.0f, 50.0f, 100, 100);
        auto* visible = new TestObject(kindTriMesh);
        tools.doc.AddObject(nullptr, visible, 0);
        visible->SetBoundingBox(-20.0f, 20.0f, -20.0f, 20.0f, -5.0f, 5.0f);
        hidden = new TestObject(kindTriMesh);
        tools.doc.AddObject(nullptr, hidden, 0);
        hidden->SetBoundingBox(-90.0f, 90.0f, -90.0f, 90.0f, -90.0f, 90.0f);
        hidden->SetVisible(0);
    }

    // Drags from one client point to another and releases there; returns the
    // zoom the view got (the tool has ended).
    orvena::test::RecordingView::Zoom Drag(int x0, int y0, int x1, int y1)
    {
        auto* tool = new CRectZoomDlg;
        tool->Create(CInteractionDlg::EmptyTemplate);
        tool->OnLButtonDown(x0, y0, MouseKeyLeft);
        tool->OnMouseMove(x1, y1, MouseKeyLeft);
        tool->OnLButtonUp(x1, y1, 0);
        EXPECT_EQ(tools.views.Current(), nullptr);
        return main.zooms.back();
    }

    ToolDocument tools;
    orvena::test::RecordingView& main = tools.views.Main();
    TestObject* hidden = nullptr;
};

TEST_F(RectZoomTest, TheDraggedRectangleBecomesTheViewsRegion)
{
    auto* tool = new CRectZoomDlg;
    tool->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(main.GetInteractionMode(), 3) << "the view does not navigate while the tool runs";
    EXPECT_TRUE(main.HasCachedFrame());
    EXPECT_TRUE(tool->active);
    EXPECT_EQ(tools.doc.m_nBusy, 1);

    // Moving before pressing changes nothing.
    tool->OnMouseMove(70, 70, 0);
    EXPECT_TRUE(tool->bannerText.empty());
    EXPECT_FALSE(tool->dragging);

    tool->OnLButtonDown(40, 60, MouseKeyLeft);
    EXPECT_EQ(tool->bannerText, "X: 40, Y: 60\n");
    const int redraws = main.redraws;
    tool->OnMouseMove(30, 50, MouseKeyLeft);
    EXPECT_EQ(tool->bannerText, "-10 x -10");
    EXPECT_GT(main.redraws, redraws);
    EXPECT_FLOAT_EQ(tool->cornerA[0], -20.0f);
    EXPECT_FLOAT_EQ(tool->cornerA[1], -10.0f);
    EXPECT_FLOAT_EQ(tool->cornerB[0], -10.0f);
    EXPECT_FLOAT_EQ(tool->cornerB[1], 0.0f);

    tool->OnLButtonUp(30, 50, 0);
    ASSERT_EQ(main.zooms.size(), 1u);
    const auto& z = main.zooms[0];
    // The line of sight through the middle (-15, -5) meets the top of the box.
    EXPECT_NEAR(z.centre[0], -15.0f, 1e-3f);
    EXPECT_NEAR(z.centre[1], -5.0f, 1e-3f);
    EXPECT_NEAR(z.centre[2], 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ(z.rotationCentre[2], z.centre[2]);
    EXPECT_NEAR(z.size, 10.5f, 1e-4f);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_FALSE(main.HasCachedFrame());
    EXPECT_EQ(main.GetInteractionMode(), 0);
    EXPECT_EQ(tools.doc.m_nBusy, 0);
}

TEST_F(RectZoomTest, MirroredDragsZoomAlikeAndAThinRectangleZoomsToItsLength)
{
    const auto down = Drag(40, 60, 30, 50);
    const auto up = Drag(30, 50, 40, 60);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(down.centre[k], up.centre[k], 1e-4f);
    EXPECT_NEAR(down.size, up.size, 1e-4f);
    EXPECT_NEAR(Drag(10, 50, 90, 52).size, 84.0f, 1e-3f);
    // A release without a drag: a region of size 0 at the press point.
    const auto still = Drag(60, 40, 60, 40);
    EXPECT_EQ(still.size, 0.0f);
    EXPECT_NEAR(still.centre[0], 10.0f, 1e-3f);
}

TEST_F(RectZoomTest, OutsideTheSceneBoxTheCentreIsTheFootOnTheLineOfSight)
{
    // Middle at world (42.5, -42.5): the line misses the box and passes
    // closest to its centre at height 0.
    const auto z = Drag(90, 90, 95, 95);
    EXPECT_NEAR(z.centre[0], 42.5f, 1e-3f);
    EXPECT_NEAR(z.centre[1], -42.5f, 1e-3f);
    EXPECT_NEAR(z.centre[2], 0.0f, 1e-3f);
    // Without a visible object the box is -50 to 50.
    tools.doc.GetObjects().GetFirst()->SetVisible(0);
    const auto empty = Drag(90, 90, 95, 95);
    EXPECT_NEAR(empty.centre[2], 50.0f, 1e-3f);
}

TEST_F(RectZoomTest, TheRightButtonOrEscapeEndWithoutZooming)
{
    for (bool escape : {false, true}) {
        auto* tool = new CRectZoomDlg;
        tool->Create(CInteractionDlg::EmptyTemplate);
        tool->OnLButtonDown(40, 60, MouseKeyLeft);
        if (escape)
            tool->OnKeyDown(VirtualKeyEscape, 1, 0);
        else
            tool->OnRButtonDown(40, 60, MouseKeyRight);
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_TRUE(main.zooms.empty());
        EXPECT_FALSE(main.HasCachedFrame());
    }
}

TEST(DisplayFlags, BoxesShowTheFlagsOfAllObjectsAndAClickSetsThemOnAll)
{
    ToolDocument tools;
    TestObject a, b, c;
    a.m_cDrawFlags = 1 | 8;
    b.m_cDrawFlags = 1 | 2;
    c.m_cDrawFlags = 1;
    auto* tool = new CSetDisplayFlagsDlg;
    tool->SetObjectList({&a, &b, &c});
    tool->Create(CSetDisplayFlagsDlg::IDD);
    const CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCheck(CSetDisplayFlagsDlg::IDC_POINT_NUMBERS), 1) << "all";
    EXPECT_EQ(w->GetCheck(CSetDisplayFlagsDlg::IDC_LINE_CLOSED), 2) << "some: highlighted";
    EXPECT_EQ(w->GetCheck(CSetDisplayFlagsDlg::IDC_3D), 0) << "none";
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 0);

    const int updates = tools.views.updates;
    tool->GetWindow()->SetCheck(CSetDisplayFlagsDlg::IDC_LINE_CLOSED, 1);
    tool->OnCommand(CSetDisplayFlagsDlg::IDC_LINE_CLOSED, NotifyClicked);
    EXPECT_EQ(a.m_cDrawFlags, 1 | 2 | 8);
    EXPECT_EQ(b.m_cDrawFlags, 1 | 2);
    EXPECT_EQ(c.m_cDrawFlags, 1 | 2);
    EXPECT_GT(tools.views.updates, updates);
    EXPECT_EQ(tools.services.status.GetText(0), "Ready");
    tool->GetWindow()->SetCheck(CSetDisplayFlagsDlg::IDC_POINT_NUMBERS, 0);
    tool->OnCommand(CSetDisplayFlagsDlg::IDC_POINT_NUMBERS, NotifyClicked);
    EXPECT_EQ(a.m_cDrawFlags, 2 | 8);
    EXPECT_EQ(c.m_cDrawFlags, 2);
    tool->OnCancel();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.m_nBusy, 0);
}

}   // namespace
