/*
 * Follows the two values a curvature dialog holds through construction, preset, a cancelled run
 * and an accepted one. Each DoModal is answered by a callback queued beforehand with ExpectDialog,
 * whose return value plays OK (true) or Cancel (false). One dialog object serves both runs, so the
 * second starts from what the first left.
 */
#include "analysis/curves/CSpiderCurvatureDlg.h"

#include <gtest/gtest.h>

#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogModel;

// Zero until the command presets four sections of 0.8 mm; the answers come
// back after OK, and Cancel leaves the preset.
TEST(CSpiderCurvatureDlg, StartsAtZeroAndTakesThePresetAndTheAnswers)
{
    CSpiderCurvatureDlg dlg;
    EXPECT_EQ(dlg.m_nSections, 0);
    EXPECT_EQ(dlg.m_fLength, 0.0f);
    dlg.Preset();
    EXPECT_EQ(dlg.m_nSections, 4);
    EXPECT_FLOAT_EQ(dlg.m_fLength, 0.8f);

    orvena::platform::testing::TestServices services;
    services.ui.ExpectDialog(CSpiderCurvatureDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.GetInt(CSpiderCurvatureDlg::IDC_SECTIONS), 4);
        // Writing 7 before cancelling shows that the edit is dropped, not merely never made.
        m.SetInt(CSpiderCurvatureDlg::IDC_SECTIONS, 7);
        return false;
    });
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_EQ(dlg.m_nSections, 4);
    services.ui.ExpectDialog(CSpiderCurvatureDlg::IDD, [](DialogModel& m) {
        m.SetInt(CSpiderCurvatureDlg::IDC_SECTIONS, 7);
        m.SetFloat(CSpiderCurvatureDlg::IDC_LENGTH, 1.25);
        return true;
    });
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_EQ(dlg.m_nSections, 7);
    EXPECT_FLOAT_EQ(dlg.m_fLength, 1.25f);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
