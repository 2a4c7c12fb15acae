// The view animation of the wizard pages: key frames from one viewpoint to
// another, hold frames at the start, the shorter way round, and the end of
// the animation.

#include <gtest/gtest.h>

#include <cmath>

#include "document/CVelWizPropertyPage.h"
#include "objects/document/CStorableVP.h"
#include "support/ToolTestSupport.h"

namespace {

// A view whose camera is a viewpoint record.
class CameraView : public orvena::test::RecordingView, public CViewpointAccess {
public:
    void GetViewpoint(CStorableVP& viewpoint) override { viewpoint = camera; }
    void SetViewpoint(const CStorableVP& viewpoint) override
    {
        camera = viewpoint;
        ++sets;
    }
    CStorableVP camera;
    int sets = 0;
};

class Page : public CVelWizPropertyPage {
public:
    Page() : CVelWizPropertyPage(4711) {}
    void OnAnimationFinished() override { ++finished; }
    int finished = 0;
};

ViewStateRecord State(std::initializer_list<float> right, std::initializer_list<float> up,
                      std::initializer_list<float> eye, float radius = 10.0f, float zoom = 1.0f)
{
    ViewStateRecord s;
    std::copy(right.begin(), right.end(), s.right);
    std::copy(up.begin(), up.end(), s.up);
    std::copy(eye.begin(), eye.end(), s.towardEye);
    s.sceneRadius = radius;
    s.zoom = zoom;
    return s;
}

class ViewAnimationTest : public ::testing::Test {
protected:
    ViewAnimationTest() { page.animatedView = &view; }

    orvena::test::ToolDocument tools;
    CameraView view;
    Page page;
    const ViewStateRecord xy = State({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
};

TEST_F(ViewAnimationTest, StartAndTargetEqualGiveOnlyTheHoldFramesAndTheTarget)
{
    page.PlanViewAnimation(&xy, xy, 3, 10);
    ASSERT_EQ(page.keyFrames.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page.keyFrames[static_cast<size_t>(i)].hold, 1);
    EXPECT_EQ(page.keyFrames[3].hold, 0);
    EXPECT_TRUE(page.IsAnimating());
    EXPECT_EQ(tools.services.timers.Running(), 1);
    EXPECT_TRUE(view.GetNavigationLock()) << "the user cannot move the view meanwhile";

    // One step: no frames between either, whatever the target.
    const ViewStateRecord side = State({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 20.0f, 2.0f);
    page.PlanViewAnimation(&xy, side, 2, 1);
    EXPECT_EQ(page.keyFrames.size(), 3u);
    EXPECT_EQ(tools.services.timers.Running(), 1) << "one timer, restarted";
}

TEST_F(ViewAnimationTest, IntermediateFramesTurnTheShorterWayAndInterpolateTheRest)
{
    // A quarter turn about -z, given as three quarters about +z would be.
    ViewStateRecord target = State({0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 20.0f, 3.0f);
    target.centre[0] = 10.0f;
    page.PlanViewAnimation(&xy, target, 0, 2);
    ASSERT_EQ(page.keyFrames.size(), 2u);
    const ViewStateRecord& mid = page.keyFrames[0];
    EXPECT_NEAR(mid.right[0], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(mid.right[1], -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(mid.towardEye[2], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mid.sceneRadius, 15.0f);
    EXPECT_FLOAT_EQ(mid.zoom, 2.0f);
    EXPECT_FLOAT_EQ(mid.centre[0], 5.0f);

    // Exactly half a turn: a quarter of the way is a quarter turn either way
    // about the axis, the eye staying put.
    const ViewStateRecord turned = State({-1, 0, 0}, {0, -1, 0}, {0, 0, 1});
    page.PlanViewAnimation(&xy, turned, 0, 2);
    ASSERT_EQ(page.keyFrames.size(), 2u);
    EXPECT_NEAR(page.keyFrames[0].right[0], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(page.keyFrames[0].right[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(page.keyFrames[0].towardEye[2], 1.0f, 1e-5f);
}

TEST_F(ViewAnimationTest, HoldFramesKeepTheViewStillAndTheEndStopsTheAnimation)
{
    view.camera.m_fZoom = 7.0f;
    const ViewStateRecord target = State({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 20.0f, 2.0f);
    page.PlanViewAnimation(nullptr, target, 3, 4);   // the start is the view's own camera
    ASSERT_EQ(page.keyFrames.size(), 3u + 3u + 1u);
    EXPECT_FLOAT_EQ(page.keyFrames[0].zoom, 7.0f);
    for (size_t i = 0; i < 3; ++i)
        page.ShowKeyFrame(i);
    EXPECT_EQ(view.sets, 0);
    page.ShowKeyFrame(3);
    EXPECT_EQ(view.sets, 1);
    EXPECT_GE(view.redraws, 1);
    // The frame's centre is both view centre and rotation centre.
    EXPECT_EQ(view.camera.m_fViewCenter[0], view.camera.m_fRotationCenter[0]);

    page.ShowKeyFrame(page.keyFrames.size());
    EXPECT_FLOAT_EQ(view.camera.m_fRight[1], 1.0f);
    EXPECT_FLOAT_EQ(view.camera.m_fZoom, 2.0f);
    EXPECT_EQ(page.finished, 1);
    EXPECT_FALSE(page.IsAnimating());
    EXPECT_EQ(tools.services.timers.Running(), 0);
    EXPECT_FALSE(view.GetNavigationLock());

    // Played again on the same frames.
    page.RestartAnimation();
    EXPECT_TRUE(page.IsAnimating());
    EXPECT_EQ(page.nextFrame, 0u);
    page.StopAnimation();
    EXPECT_FALSE(page.IsAnimating());
}

}   // namespace
