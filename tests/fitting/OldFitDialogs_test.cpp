// The requests of the older fit commands' dialogs: "Fit Cylinder" (template
// 298) and the tolerance on "Fitting curve..." (template 149), answered by
// scripts.

#include <gtest/gtest.h>

#include "fitting/CFCRadSegDlg.h"
#include "fitting/CTheoEdgesDlg.h"
#include "platform/FitCurveDialogs.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogModel;
using orvena::platform::testing::TestServices;
namespace dlg = orvena::platform::dlg;

// Each script is queued before the DoModal call it answers, and its return value decides the
// outcome: true accepts the dialog, false cancels it.
TEST(OldFitDialogs, FitCylinderAsksForRadialSegmentationOffByDefault)
{
    TestServices t;
    CFCRadSegDlg dialog;
    EXPECT_EQ(dialog.m_nRadialSegmentation, 0);
    t.ui.ExpectDialog(298, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fit Cylinder");
        EXPECT_EQ(m.Fields().size(), 1u);
        EXPECT_EQ(m.Field(1260).label, "Radial segmentation");
        // The box must show the member's initial 0 as unticked, and ticking it must come back as 1
        // once the dialog is accepted.
        EXPECT_FALSE(m.GetBool(1260));
        m.SetBool(1260, true);
        return true;
    });
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_EQ(dialog.m_nRadialSegmentation, 1);
    // Cancel keeps the answer given before, even when the box was changed.
    t.ui.ExpectDialog(298, [](DialogModel& m) {
        // The second opening starts from the accepted 1, so the member also supplies the initial
        // state of the box.
        EXPECT_TRUE(m.GetBool(1260));
        m.SetBool(1260, false);
        return false;
    });
    EXPECT_FALSE(dialog.DoModal());
    EXPECT_EQ(dialog.m_nRadialSegmentation, 1);
    EXPECT_TRUE(t.ui.Done());
}

TEST(OldFitDialogs, TheoreticalEdgesAskOnlyTheToleranceAsADouble)
{
    TestServices t;
    CTheoEdgesDlg dialog;
    EXPECT_EQ(dialog.m_dTolerance, 0.1);
    t.ui.ExpectDialog(dlg::FitSSplineTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fitting curve...");
        EXPECT_EQ(m.Fields().size(), 1u);
        EXPECT_FALSE(m.Has(dlg::FitSSplineFixedEnds));
        EXPECT_EQ(m.Field(1017).label, "Tolerance:");
        EXPECT_EQ(m.GetFloat(1017), 0.1);
        // This value has more digits than a float can hold, so the exact comparison after DoModal
        // fails if the tolerance is narrowed to float on its way back to m_dTolerance.
        m.SetFloat(1017, 0.0123456789);
        return true;
    });
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_EQ(dialog.m_dTolerance, 0.0123456789);
    t.ui.ExpectDialog(dlg::FitSSplineTemplate, [](DialogModel& m) {
        // The script writes 5.0 and then cancels, so the edit must not reach the member.
        m.SetFloat(1017, 5.0);
        return false;
    });
    EXPECT_FALSE(dialog.DoModal());
    EXPECT_EQ(dialog.m_dTolerance, 0.0123456789);
    EXPECT_TRUE(t.ui.Done());
}

}   // namespace
