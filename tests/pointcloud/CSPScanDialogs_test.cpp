// The four scan-processing parameter dialogs without widgets: which fields
// the check boxes switch, what the dialogs hand back after OK and that Cancel
// hands back nothing. Clicks are the model's onChange, as the form sends them.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/ScanProcessingDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CSPAddScanNormalsDlg.h"
#include "pointcloud/CSPFilterCloudDlg.h"
#include "pointcloud/CSPFilterMeshDlg.h"
#include "pointcloud/CSPMergeScansDlg.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// A click on a check box of an open model.
void Click(DialogModel& m, int id, bool checked)
{
    // The flag changes before onChange runs, so a handler that reads the box sees the new state. A
    // failed ASSERT leaves only this helper; the calling script carries on with its next step.
    orvena::platform::DialogField& field = m.Field(id);
    field.flag = checked;
    ASSERT_TRUE(field.onChange) << id;
    field.onChange(field);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own services. The
// lambda given to ExpectDialog plays the user: returning true ends the dialog with OK, false with
// Cancel.
struct ScanDialogTest : ::testing::Test {
    orvena::platform::testing::TestServices services;
};

// ---- Merge Scans ------------------------------------------------------------------------

TEST_F(ScanDialogTest, MergeScansWithoutCylindersOffersNoMergingAndGivesRadiusMinusOne)
{
    CSPMergeScansDlg d;
    // Set before DoModal, because the fields are already switched when the script first sees the
    // model.
    d.m_bCylinderAllowed = 0;
    services.ui.ExpectDialog(CSPMergeScansDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Merge Scans");
        EXPECT_FALSE(m.GetBool(dlg::SPMergeScansRemoveOverlaps));
        for (int id : {dlg::SPMergeScansRemoveOverlaps, dlg::SPMergeScansMergeRadius, dlg::SPMergeScansCylinderLength})
            EXPECT_FALSE(m.Field(id).enabled) << id;
        EXPECT_TRUE(m.Field(dlg::SPMergeScansKeepOldData).enabled);
        // Whatever reaches the model, no merge radius comes back.
        m.SetBool(dlg::SPMergeScansRemoveOverlaps, true);
        // Disabled fields still accept values from the script. The 0.5 must not come back, while
        // the 0.3 below does: the missing permission suppresses the radius but not the length in
        // this dialog.
        m.SetFloat(dlg::SPMergeScansMergeRadius, 0.5);
        m.SetFloat(dlg::SPMergeScansCylinderLength, 0.3);
        return true;
    });
    ASSERT_TRUE(d.DoModal());
    EXPECT_EQ(d.m_fMergeRadius, -1.0f);
    EXPECT_FLOAT_EQ(d.m_fCylinderLength, 0.3f);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(ScanDialogTest, MergeScansEnableBoxSwitchesBothFieldsAndDecidesTheRadius)
{
    // One pass ends with the box ticked again, the other with it cleared.
    for (const bool leaveOn : {true, false}) {
        CSPMergeScansDlg d;
        d.m_nKeepOldData = 1;
        services.ui.ExpectDialog(CSPMergeScansDlg::IDD, [leaveOn](DialogModel& m) {
            EXPECT_TRUE(m.GetBool(dlg::SPMergeScansRemoveOverlaps));
            EXPECT_TRUE(m.GetBool(dlg::SPMergeScansKeepOldData));
            EXPECT_TRUE(m.Field(dlg::SPMergeScansMergeRadius).enabled);
            // One box governs both fields, so clearing it has to disable the radius and the length
            // together.
            Click(m, dlg::SPMergeScansRemoveOverlaps, false);
            EXPECT_FALSE(m.Field(dlg::SPMergeScansMergeRadius).enabled);
            EXPECT_FALSE(m.Field(dlg::SPMergeScansCylinderLength).enabled);
            if (leaveOn) {
                Click(m, dlg::SPMergeScansRemoveOverlaps, true);
                EXPECT_TRUE(m.Field(dlg::SPMergeScansMergeRadius).enabled);
                EXPECT_TRUE(m.Field(dlg::SPMergeScansCylinderLength).enabled);
            }
            // Written in both passes, after the clicks, so only the box can explain the different
            // results: 0.09 when it is on, -1 when it is off.
            m.SetFloat(dlg::SPMergeScansMergeRadius, 0.09);
            return true;
        });
        ASSERT_TRUE(d.DoModal());
        EXPECT_EQ(d.m_fMergeRadius, leaveOn ? 0.09f : -1.0f) << leaveOn;
        // Opened with 1 and never clicked, so it must come through OK unchanged.
        EXPECT_EQ(d.m_nKeepOldData, 1);
    }
}

// ---- Filter Cloud -----------------------------------------------------------------------

// The enabled state of every switched field for the group boxes and the
// cylinder permission at the dialog's opening.
TEST_F(ScanDialogTest, FilterCloudGroupsAndCylinderPermissionSwitchTheirFields)
{
    // The first five members are the dialog's state at opening. The list names the fields expected
    // to be enabled; whatever else stands in the list below must be disabled.
    struct Row {
        int outliers, space, smoothing, median;
        uint8_t allowed;
        std::vector<int> enabled;
    };
    // A field missing here is not checked at all, so a newly switched field needs an entry as well
    // as its place in the rows.
    const std::vector<int> all = {dlg::SPFilterCloudGrowRadius,           dlg::SPFilterCloudNumberOfPoints,
                                  dlg::SPFilterCloudSpaceRadius,          dlg::SPFilterCloudSpaceCylinderLength,
                                  dlg::SPFilterCloudSpaceUseCylinder,     dlg::SPFilterCloudSmoothRadius,
                                  dlg::SPFilterCloudSmoothCylinderLength, dlg::SPFilterCloudSmoothUseCylinder,
                                  dlg::SPFilterCloudIterations,           dlg::SPFilterCloudMaxDeviation,
                                  dlg::SPFilterCloudMedianRadius};
    // At most one group is on per row, so a field tied to the wrong group shows up. Space sampling
    // and smoothing appear twice: without the cylinder permission their cylinder length and
    // use-cylinder box drop out, while the other fields stay. The last row has every group off and
    // leaves nothing enabled.
    const Row rows[] = {
        // The defaults: only median sampling.
        {0, 0, 0, 1, 1, {dlg::SPFilterCloudMedianRadius}},
        {1, 0, 0, 0, 1, {dlg::SPFilterCloudGrowRadius, dlg::SPFilterCloudNumberOfPoints}},
        {0,
         1,
         0,
         0,
         1,
         {dlg::SPFilterCloudSpaceRadius, dlg::SPFilterCloudSpaceCylinderLength, dlg::SPFilterCloudSpaceUseCylinder}},
        {0, 1, 0, 0, 0, {dlg::SPFilterCloudSpaceRadius}},
        {0,
         0,
         1,
         0,
         1,
         {dlg::SPFilterCloudSmoothRadius, dlg::SPFilterCloudSmoothCylinderLength, dlg::SPFilterCloudSmoothUseCylinder,
          dlg::SPFilterCloudIterations, dlg::SPFilterCloudMaxDeviation}},
        {0, 0, 1, 0, 0, {dlg::SPFilterCloudSmoothRadius, dlg::SPFilterCloudIterations, dlg::SPFilterCloudMaxDeviation}},
        {0, 0, 0, 0, 1, {}},
    };
    for (const Row& row : rows) {
        CSPFilterCloudDlg d;
        d.m_nRemoveOutliers = row.outliers;
        d.m_nSpaceSampling = row.space;
        d.m_nSmoothing = row.smoothing;
        d.m_nMedianSampling = row.median;
        d.m_bCylinderAllowed = row.allowed;
        // Called directly, so no dialog has to be expected. The members must be set first, as the
        // enabled states are worked out from them here.
        d.OnInitDialog();
        for (int id : all) {
            // Fields outside the row's list get false, so a field that is wrongly enabled fails
            // just like one that is wrongly disabled.
            const bool expected = std::find(row.enabled.begin(), row.enabled.end(), id) != row.enabled.end();
            EXPECT_EQ(d.IsEnabled(id), expected)
                << id << " in row " << row.outliers << row.space << row.smoothing << row.median << int(row.allowed);
        }
    }
}

TEST_F(ScanDialogTest, FilterCloudClicksFollowTheUseCylinderBoxesAndLengthsComeBackMinusOneWithout)
{
    CSPFilterCloudDlg d;
    services.ui.ExpectDialog(CSPFilterCloudDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Filter Cloud");
        // Space sampling starts off and its use-cylinder box starts ticked, so this one click is
        // enough to enable the length.
        Click(m, dlg::SPFilterCloudSpaceSampling, true);
        EXPECT_TRUE(m.Field(dlg::SPFilterCloudSpaceCylinderLength).enabled);
        // The group stays on here; the length needs both the group and its use-cylinder box.
        Click(m, dlg::SPFilterCloudSpaceUseCylinder, false);
        EXPECT_FALSE(m.Field(dlg::SPFilterCloudSpaceCylinderLength).enabled);
        Click(m, dlg::SPFilterCloudSmoothing, true);
        EXPECT_TRUE(m.Field(dlg::SPFilterCloudSmoothCylinderLength).enabled);
        Click(m, dlg::SPFilterCloudSmoothing, false);
        // Switching the group off disables the use-cylinder box too, but leaves its tick in place,
        // which matters for the length handed back below.
        EXPECT_FALSE(m.Field(dlg::SPFilterCloudSmoothUseCylinder).enabled);
        EXPECT_FALSE(m.Field(dlg::SPFilterCloudIterations).enabled);
        Click(m, dlg::SPFilterCloudMedianSampling, false);
        EXPECT_FALSE(m.Field(dlg::SPFilterCloudMedianRadius).enabled);
        // Goes into a field that is disabled at this point, to show that the enabled state does
        // not decide what comes back.
        m.SetFloat(dlg::SPFilterCloudSmoothCylinderLength, 0.4);
        return true;
    });
    ASSERT_TRUE(d.DoModal());
    EXPECT_EQ(d.m_nSpaceSampling, 1);
    EXPECT_EQ(d.m_nSmoothing, 0);
    EXPECT_EQ(d.m_nMedianSampling, 0);
    EXPECT_EQ(d.m_fSpaceCylinderLength, -1.0f);   // its "Use Cylinder:" cleared
    // Smoothing is off, yet 0.4 returns because its use-cylinder box is still ticked. The box
    // decides between length and -1, not the group.
    EXPECT_FLOAT_EQ(d.m_fSmoothCylinderLength, 0.4f);

    // Without cylinders both lengths come back -1, whatever the boxes say.
    CSPFilterCloudDlg without;
    without.m_bCylinderAllowed = 0;
    services.ui.ExpectDialog(CSPFilterCloudDlg::IDD, [](DialogModel&) { return true; });
    ASSERT_TRUE(without.DoModal());
    // The permission overrides the lengths only; the box keeps its own value of 1.
    EXPECT_EQ(without.m_nSpaceUseCylinder, 1);
    EXPECT_EQ(without.m_fSpaceCylinderLength, -1.0f);
    EXPECT_EQ(without.m_fSmoothCylinderLength, -1.0f);
}

TEST_F(ScanDialogTest, CancelHandsBackWhatTheDialogOpenedWith)
{
    CSPFilterCloudDlg d;
    services.ui.ExpectDialog(CSPFilterCloudDlg::IDD, [](DialogModel& m) {
        Click(m, dlg::SPFilterCloudRemoveOutliers, true);
        Click(m, dlg::SPFilterCloudKeepOldData, true);
        m.SetFloat(dlg::SPFilterCloudGrowRadius, 3.0);
        // Cancel: DoModal returns false and the three edits above are dropped.
        return false;
    });
    EXPECT_FALSE(d.DoModal());
    EXPECT_EQ(d.m_nRemoveOutliers, 0);
    EXPECT_EQ(d.m_nKeepOldData, 0);
    // The opening value, not the 3.0 written by the script.
    EXPECT_FLOAT_EQ(d.m_fGrowRadius, 0.15f);
    EXPECT_FLOAT_EQ(d.m_fSpaceCylinderLength, 0.2f);
}

// ---- Filter Mesh ------------------------------------------------------------------------

TEST_F(ScanDialogTest, FilterMeshPartLimitAngleAndIterationsFollowTheirBoxes)
{
    // Four switches go in; the rest is what the getters and the part size field must show for
    // them.
    struct Row {
        int laplace, spike, smallParts, onlyLargest;
        int iterations;
        float angle;
        int partLimit;
        bool partSizeEnabled;
    };
    // Degrees to radians: 65 * 0.017453292 is about 1.1345. With spike removal off the angle is -1
    // degree put through the same factor, so callers get about -0.01745 and not -1.
    const float rad = 0.017453292f;
    // The part limit has three outcomes: -1 for keeping only the largest part, the minimum size
    // (1000 by default) when that box is clear, and -2 when small parts are not removed. The third
    // row has the only-largest box ticked without small parts and still gives -2, so small parts
    // is tested first. Iterations fall to 0 without Laplace.
    const Row rows[] = {
        {1, 0, 1, 1, 3, -rad, -1, false},   // the defaults
        {1, 1, 1, 0, 3, 65.0f * rad, 1000, true},
        {0, 1, 0, 1, 0, 65.0f * rad, -2, false},
        {0, 0, 0, 0, 0, -rad, -2, false},
    };
    for (const Row& row : rows) {
        CSPFilterMeshDlg d;
        d.m_nLaplace = row.laplace;
        d.m_nSpike = row.spike;
        d.m_nSmallParts = row.smallParts;
        d.m_nKeepOnlyLargest = row.onlyLargest;
        d.OnInitDialog();
        EXPECT_EQ(d.GetIterations(), row.iterations);
        EXPECT_FLOAT_EQ(d.GetSpikeAngle(), row.angle);
        EXPECT_EQ(d.GetPartLimit(), row.partLimit);
        EXPECT_EQ(d.IsEnabled(dlg::SPFilterMeshMinPartSize), row.partSizeEnabled);
        EXPECT_EQ(d.IsEnabled(dlg::SPFilterMeshKeepOnlyLargest), row.smallParts != 0);
        EXPECT_EQ(d.IsEnabled(dlg::SPFilterMeshAngle), row.spike != 0);
        EXPECT_EQ(d.IsEnabled(dlg::SPFilterMeshIterations), row.laplace != 0);
        EXPECT_EQ(d.IsEnabled(dlg::SPFilterMeshMaxDeviation), row.laplace != 0);
    }
}

TEST_F(ScanDialogTest, FilterMeshKeepOnlyLargestDisablesThePartSizeAndWinsOverIt)
{
    CSPFilterMeshDlg d;
    // Cleared so that the part size starts enabled; by default this box is ticked and the field is
    // disabled.
    d.m_nKeepOnlyLargest = 0;
    services.ui.ExpectDialog(CSPFilterMeshDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Filter Mesh");
        EXPECT_TRUE(m.Field(dlg::SPFilterMeshMinPartSize).enabled);
        // Entered while the field is still enabled, to be followed through the clicks to the
        // result.
        m.SetInt(dlg::SPFilterMeshMinPartSize, 5);
        Click(m, dlg::SPFilterMeshKeepOnlyLargest, true);
        EXPECT_FALSE(m.Field(dlg::SPFilterMeshMinPartSize).enabled);
        // Disables the only-largest box without clearing it. When small parts comes back on, the
        // remembered tick has to keep the part size disabled.
        Click(m, dlg::SPFilterMeshSmallParts, false);
        EXPECT_FALSE(m.Field(dlg::SPFilterMeshKeepOnlyLargest).enabled);
        Click(m, dlg::SPFilterMeshSmallParts, true);
        EXPECT_TRUE(m.Field(dlg::SPFilterMeshKeepOnlyLargest).enabled);
        EXPECT_FALSE(m.Field(dlg::SPFilterMeshMinPartSize).enabled);
        return true;
    });
    ASSERT_TRUE(d.DoModal());
    // The 5 is handed back although its field ended disabled, but the limit below is -1: the
    // ticked box outranks the stored size.
    EXPECT_EQ(d.m_nMinPartSize, 5);
    EXPECT_EQ(d.GetPartLimit(), -1);
}

// ---- Add Scan Normals -------------------------------------------------------------------

TEST_F(ScanDialogTest, AddScanNormalsMergesOnlyMoreThanOneScan)
{
    // 0 and 1 lie below the threshold, 2 is the first count that can merge.
    for (const int scans : {0, 1, 2, 5}) {
        CSPAddScanNormalsDlg d;
        d.m_nNumberOfScans = scans;
        // Merging is requested every time, so a cleared box can only come from the number of
        // scans.
        d.m_nMergeScans = 1;
        services.ui.ExpectDialog(CSPAddScanNormalsDlg::IDD, [scans](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Add Scan Normals");
            EXPECT_EQ(m.GetBool(dlg::SPAddScanNormalsMergeScans), scans > 1) << scans;
            EXPECT_EQ(m.Field(dlg::SPAddScanNormalsMergeScans).enabled, scans > 1) << scans;
            EXPECT_FLOAT_EQ(m.GetFloat(dlg::SPAddScanNormalsSampleRadius), 10.0);
            return true;
        });
        ASSERT_TRUE(d.DoModal());
        // With 0 or 1 scans the requested 1 returns as 0, so a caller reading the member after OK
        // does not merge a single scan.
        EXPECT_EQ(d.m_nMergeScans, scans > 1 ? 1 : 0);
    }
}

}   // namespace
