// The predefined views of the tool bar and the menu. While the tray wizard
// runs, each turns the view and fits what is shown into the part of the view
// that the panel, the step bubbles and the logo leave free (as "Center View"
// does there), also after the technician zoomed in; outside the wizard each
// turns the view only, its zoom and centre kept. With ORVENA_SHOT_DIR set, the
// screen is saved there as "predefined-view-<command>.png".

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "objects/document/COpenGLFunc.h"
#include "objects/document/CStorableVP.h"
#include "resources/CommandIds.h"

namespace {

using orvena::test::Settle;
namespace cmd = orvena::cmd;

struct PredefinedView {
    int command;
    const char* name;
    void (COpenGLFunc::*orientation)();   // what the command turns the view to
};

const std::vector<PredefinedView>& PredefinedViews()
{
    using G = COpenGLFunc;
    static const std::vector<PredefinedView> views = {
        {cmd::ID_VIEW_TOP, "top", &G::SetOrientationXY},
        {cmd::ID_VIEW_BOTTOM, "bottom", &G::SetOrientationBottom},
        {cmd::ID_VIEW_FRONT, "front", &G::SetOrientationFront},
        {cmd::ID_VIEW_BACK, "back", &G::SetOrientationXZ},
        {cmd::ID_VIEW_LEFT, "left", &G::SetOrientationYZ},
        {cmd::ID_VIEW_RIGHT, "right", &G::SetOrientationRight},
        {cmd::ID_VIEW_ISOMETRIC, "isometric", &G::SetOrientationIsometric},
        {cmd::ID_VIEW_XY_PROJECTION, "xy", &G::SetOrientationXY},
        {cmd::ID_VIEW_XZ_PROJECTION, "xz", &G::SetOrientationXZ},
        {cmd::ID_VIEW_YZ_PROJECTION, "yz", &G::SetOrientationYZ},
    };
    return views;
}

// The view is turned as the command turns it.
void ExpectOrientation(const COpenGLFunc& camera, const PredefinedView& predefined)
{
    COpenGLFunc reference;
    (reference.*predefined.orientation)();
    float got[3], want[3];
    camera.GetViewDirection(got);
    reference.GetViewDirection(want);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-6f) << "toward the eye " << k;
    camera.GetUpVector(got);
    reference.GetUpVector(want);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-6f) << "up " << k;
}

// The eight corners of a box (xmin, xmax, ymin, ymax, zmin, zmax).
std::vector<std::array<double, 3>> Corners(const float box[6])
{
    std::vector<std::array<double, 3>> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({box[(i & 1) ? 1 : 0], box[(i & 2) ? 3 : 2], box[(i & 4) ? 5 : 4]});
    return corners;
}

class PredefinedViewsInTheWizard : public orvena::test::TrayWizardApp {
protected:
    PredefinedViewsInTheWizard() : TrayWizardApp("predefined-view-") {}
    void TearDown() override { QuitUnsaved(); }
};

TEST_F(PredefinedViewsInTheWizard, EachTurnsTheViewAndFitsTheModelIntoTheFreePart)
{
    ASSERT_NO_FATAL_FAILURE(StartWithView("predefined-views", "P-1"));
    // 2/9: the scan imported, nothing computed yet.
    ASSERT_NO_FATAL_FAILURE(WalkSyntheticJawTo(2));
    ASSERT_NE(Named<CObjTriMesh>("ImportedModel"), nullptr);
    COpenGLFunc& camera = view->GetOpenGL();

    // Closer in, as the technician left it: the model reaches past the free part.
    CStorableVP closer;
    view->GetViewpoint(closer);
    closer.m_fZoom *= 0.4f;
    for (const PredefinedView& predefined : PredefinedViews()) {
        SCOPED_TRACE(predefined.name);
        view->SetViewpoint(closer);
        Settle(10);

        frame->ExecuteCommand(predefined.command);
        Settle(20);
        ExpectOrientation(camera, predefined);
        Shoot(predefined.name);

        const PixelRect free = view->FreeArea();
        ASSERT_LT(free.Width(), view->width()) << "the wizard's panel and bubbles leave part of the view";
        float box[6];
        ASSERT_TRUE(COpenGLFunc::GetSceneBox(doc, view->GetInteractionElement(), box));
        for (const auto& corner : Corners(box)) {
            double window[3];
            ASSERT_TRUE(camera.WorldToWindow(corner.data(), window));
            EXPECT_GE(window[0], free.left) << corner[0] << " " << corner[1] << " " << corner[2];
            EXPECT_LE(window[0], free.right);
            EXPECT_GE(window[1], free.bottom);
            EXPECT_LE(window[1], free.top);
        }
    }
}

class PredefinedViewsOutsideTheWizard : public orvena::test::CubeProgram {};

TEST_F(PredefinedViewsOutsideTheWizard, EachTurnsTheViewAndKeepsItsZoomAndCentre)
{
    ASSERT_NO_FATAL_FAILURE(StartOnCube(10.0f));
    ASSERT_EQ(doc->m_pWorkflowDlg, nullptr);
    COpenGLFunc& camera = view->GetOpenGL();
    CStorableVP chosen;
    view->GetViewpoint(chosen);
    chosen.m_fZoom *= 0.4f;
    chosen.m_fViewCenter[0] += 3.0f;
    chosen.m_fViewCenter[1] -= 2.0f;
    view->SetViewpoint(chosen);
    Settle(10);
    for (const PredefinedView& predefined : PredefinedViews()) {
        SCOPED_TRACE(predefined.name);
        frame->ExecuteCommand(predefined.command);
        Settle(10);
        ExpectOrientation(camera, predefined);
        EXPECT_FLOAT_EQ(camera.GetZoom(), chosen.m_fZoom);
        float centre[3];
        camera.GetViewCenter(centre);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(centre[k], chosen.m_fViewCenter[k]) << k;
    }
}

}   // namespace
