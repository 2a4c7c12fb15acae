/*
 * Scripts the user's side of two modal dialogs and checks how members and controls exchange
 * values. Each test presets members, queues a handler under the dialog's id, then calls DoModal,
 * which runs it on the dialog's model. The handler's return value becomes DoModal's result: true
 * for OK, false for Cancel.
 */
#include <gtest/gtest.h>

#include "platform/testing/TestDoubles.h"
#include "tray/core/CCAM25DReMeshingDlg.h"
#include "tray/core/CCAMOptimalDirectionDlg.h"

namespace {

using orvena::platform::DialogModel;
using orvena::platform::testing::TestServices;

TEST(CCAMOptimalDirectionDlg, ShowsThePresetsByControlIdAndReadsThemBackOnOk)
{
    TestServices services;
    CCAMOptimalDirectionDlg dlg;
    // Not preset below, so the handler's unchecked 1407 shows this constructor default.
    EXPECT_EQ(dlg.m_nApplyTransformation, 0);
    dlg.m_fSampleResolution = 0.5f;
    dlg.m_nKeepOldData = 1;
    services.ui.ExpectDialog(387, [](DialogModel& model) {
        EXPECT_EQ(model.Title(), "Find Optimal Direction");
        EXPECT_FLOAT_EQ(static_cast<float>(model.GetFloat(1406)), 0.5f);
        EXPECT_TRUE(model.GetBool(1015));
        EXPECT_FALSE(model.GetBool(1407));
        model.SetFloat(1406, 1.25);
        model.SetBool(1015, false);
        model.SetBool(1407, true);
        return true;
    });
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_FLOAT_EQ(dlg.m_fSampleResolution, 1.25f);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
    EXPECT_EQ(dlg.m_nApplyTransformation, 1);

    // Cancel leaves the members as they were.
    services.ui.ExpectDialog(387, [](DialogModel& model) {
        // Written and then cancelled: the member must still hold 1.25 from the first run, not 9.
        model.SetFloat(1406, 9.0);
        return false;
    });
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_FLOAT_EQ(dlg.m_fSampleResolution, 1.25f);
    EXPECT_TRUE(services.ui.Done());
}

TEST(CCAM25DReMeshingDlg, ShowsThePresetsByControlIdAndReadsThemBackOnOk)
{
    TestServices services;
    CCAM25DReMeshingDlg dlg;
    dlg.m_fGridResolution = 0.2f;
    dlg.m_nKeepOldData = 1;
    services.ui.ExpectDialog(388, [](DialogModel& model) {
        EXPECT_EQ(model.Title(), "Remesh 2.5D");
        // The cast takes the model's value back to float, since 0.2 differs between float and
        // double.
        EXPECT_FLOAT_EQ(static_cast<float>(model.GetFloat(1408)), 0.2f);
        EXPECT_FALSE(model.GetBool(1409));
        EXPECT_TRUE(model.GetBool(1015));
        model.SetFloat(1408, 0.1);
        model.SetBool(1409, true);
        return true;
    });
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_FLOAT_EQ(dlg.m_fGridResolution, 0.1f);
    EXPECT_EQ(dlg.m_nCompleteRegion, 1);
    // The handler leaves 1015 alone, so the preset 1 must survive the round trip through OK.
    EXPECT_EQ(dlg.m_nKeepOldData, 1);

    services.ui.ExpectDialog(388, [](DialogModel&) { return false; });
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_EQ(dlg.m_nCompleteRegion, 1);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
