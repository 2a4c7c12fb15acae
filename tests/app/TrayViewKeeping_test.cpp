// A tool of the tray wizard keeps the view as the technician left it: a spot
// looked at in one tool is where it was in the next. With ORVENA_SHOT_DIR set,
// the screen is saved there as "tray-view-keeping-<name>.png".

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "objects/document/CStorableVP.h"

namespace {

using orvena::test::Settle;

class TrayViewKeeping : public orvena::test::TrayWizardApp {
protected:
    TrayViewKeeping() : TrayWizardApp("tray-view-keeping-") {}
    void TearDown() override { QuitUnsaved(); }

    CStorableVP Camera() const
    {
        CStorableVP vp;
        view->GetViewpoint(vp);
        return vp;
    }
    // The camera as `before`, within float noise.
    void ExpectCamera(const CStorableVP& before, const char* what) const
    {
        SCOPED_TRACE(what);
        const CStorableVP now = Camera();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(now.m_fRight[k], before.m_fRight[k], 1e-5f) << k;
            EXPECT_NEAR(now.m_fUp[k], before.m_fUp[k], 1e-5f) << k;
            EXPECT_NEAR(now.m_fTowardEye[k], before.m_fTowardEye[k], 1e-5f) << k;
            EXPECT_NEAR(now.m_fViewCenter[k], before.m_fViewCenter[k], 1e-4f) << k;
        }
        EXPECT_NEAR(now.m_fZoom, before.m_fZoom, 1e-5f * std::fabs(before.m_fZoom));
    }
};

TEST_F(TrayViewKeeping, TheAttachmentStepsToolsKeepTheViewTheTechnicianChose)
{
    ASSERT_NO_FATAL_FAILURE(StartWithView("tray-view-keeping", "V-1"));
    ASSERT_NO_FATAL_FAILURE(WalkSyntheticJawTo(7));
    ASSERT_EQ(Wizard()->GetCurrentStep(), 6);
    auto* workModel = Named<CObjTriMesh>("WorkModel");
    ASSERT_NE(workModel, nullptr);

    // A closer look from the side, as a technician turns the model to a spot.
    CStorableVP chosen = Camera();
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    for (int k = 0; k < 3; ++k) {
        const float right = chosen.m_fRight[k], eye = chosen.m_fTowardEye[k];
        chosen.m_fRight[k] = c * right - s * eye;
        chosen.m_fTowardEye[k] = s * right + c * eye;
    }
    chosen.m_fZoom *= 1.6f;
    view->SetViewpoint(chosen);
    Settle(30);
    const CStorableVP before = Camera();

    Press(1829);
    ASSERT_FALSE(WizardRuns()) << "Add Gingiva Stops runs";
    ExpectCamera(before, "Add Gingiva Stops opened");
    ClickAt(OnMesh(*workModel, 0.3, 0.6));
    Shoot("stops");
    Press(1879);
    ExpectBackAtStep(6, 1875, {1828, 1829});
    ExpectCamera(before, "Add Gingiva Stops accepted");
    ASSERT_GE(CountNamed("Attachment"), 1);

    Press(1880);
    ExpectCamera(before, "Delete Elements opened");
    Shoot("delete");
}

}   // namespace
