/*
 * Drives CMeshOrgDlg without a screen and checks how its values travel between members and dialog
 * fields. MakeModel turns the current members into a DialogModel that can be read directly;
 * DoModal passes such a model to a handler queued with ExpectDialog, and the handler's return
 * value stands for OK or Cancel. After OK the field values come back into the members, after
 * Cancel they do not. The handler has to be queued before DoModal runs, and a preset has to be
 * applied before the model is made.
 */
#include "mesh/meshing/CMeshOrgDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogModel;
using orvena::platform::FieldKind;

TEST(CMeshOrgDlg, MembersStartAtZeroAndTheCaptionReplacesMeshCloud)
{
    CMeshOrgDlg dlg;
    EXPECT_EQ(dlg.m_fMaxAngle, 0.0f);
    EXPECT_EQ(dlg.m_fSearchRadius, 0.0f);
    EXPECT_EQ(dlg.m_fRelativeRadius, 0.0f);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
    EXPECT_EQ(dlg.m_nPostProcessing, 0);
    EXPECT_EQ(dlg.m_nLimitedRadius, 0);
    // With no caption set the title falls back to Mesh Cloud. The model is made anew on each call,
    // so the caption assigned next shows up in the second one.
    EXPECT_EQ(dlg.MakeModel().Title(), "Mesh Cloud");
    dlg.m_strCaption = "Patch Mesh";
    EXPECT_EQ(dlg.MakeModel().Title(), "Patch Mesh");
}

TEST(CMeshOrgDlg, FieldsCarryThePresetsAndOkTakesTheAnswersBack)
{
    orvena::platform::testing::TestServices services;
    CMeshOrgDlg dlg;
    dlg.m_fSearchRadius = 4.0f;
    dlg.m_fMaxAngle = 120.0f;
    dlg.m_fRelativeRadius = -1.0f;
    // Limited radius stays at 0 while postprocessing is 1, so the handler meets one check box
    // clear and one set, and then swaps both.
    dlg.m_nPostProcessing = 1;
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, [](DialogModel& m) {
        struct Row {
            int id;
            FieldKind kind;
            const char* label;
        };
        const Row rows[] = {{CMeshOrgDlg::IDC_SEARCH_RADIUS, FieldKind::Float, "Search Radius:"},
                            {CMeshOrgDlg::IDC_MAX_ANGLE, FieldKind::Float, "Max. Angle:"},
                            {CMeshOrgDlg::IDC_RELATIVE_RADIUS, FieldKind::Float, "Relative Radius:"},
                            {CMeshOrgDlg::IDC_LIMITED_RADIUS, FieldKind::Bool, "Limited Radius:"},
                            {CMeshOrgDlg::IDC_POSTPROCESSING, FieldKind::Bool, "Postprocessing:"},
                            {CMeshOrgDlg::IDC_KEEP_OLD_DATA, FieldKind::Bool, "Keep old data"}};
        // Fields are looked up by control id, so the order of the rows does not matter.
        for (const Row& row : rows) {
            EXPECT_EQ(m.Field(row.id).kind, row.kind) << row.label;
            EXPECT_EQ(m.Field(row.id).label, row.label);
        }
        EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_SEARCH_RADIUS), 4.0);
        EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_MAX_ANGLE), 120.0);
        EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_RELATIVE_RADIUS), -1.0);
        EXPECT_TRUE(m.GetBool(CMeshOrgDlg::IDC_POSTPROCESSING));
        EXPECT_FALSE(m.GetBool(CMeshOrgDlg::IDC_LIMITED_RADIUS));
        // Every field gets a value different from its preset, so an answer that is not copied back
        // shows up after DoModal. 2.5, 90 and 3 are exact in float, which lets the members be
        // compared with EXPECT_EQ.
        m.SetFloat(CMeshOrgDlg::IDC_SEARCH_RADIUS, 2.5);
        m.SetFloat(CMeshOrgDlg::IDC_MAX_ANGLE, 90.0);
        m.SetFloat(CMeshOrgDlg::IDC_RELATIVE_RADIUS, 3.0);
        m.SetBool(CMeshOrgDlg::IDC_LIMITED_RADIUS, true);
        m.SetBool(CMeshOrgDlg::IDC_POSTPROCESSING, false);
        m.SetBool(CMeshOrgDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_EQ(dlg.m_fSearchRadius, 2.5f);
    EXPECT_EQ(dlg.m_fMaxAngle, 90.0f);
    EXPECT_EQ(dlg.m_fRelativeRadius, 3.0f);
    EXPECT_EQ(dlg.m_nLimitedRadius, 1);
    EXPECT_EQ(dlg.m_nPostProcessing, 0);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);

    // Cancel leaves the members as they were, whatever the fields say.
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, [](DialogModel& m) {
        m.SetFloat(CMeshOrgDlg::IDC_SEARCH_RADIUS, 9.0);
        return false;
    });
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_EQ(dlg.m_fSearchRadius, 2.5f);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace

namespace {

// The three commands' presets, as the dialog then shows them.
TEST(CMeshOrgDlg, PresetsOfTheBorderFindingTheCloudMeshingAndThePatchMeshing)
{
    struct Row {
        const char* title;
        void (CMeshOrgDlg::*preset)(int);
        float searchRadius;
        float relativeRadius;   // 0 where the command leaves it
        bool postProcessing;
    };
    const Row rows[] = {
        {"Find Border", &CMeshOrgDlg::PresetFindBorder, 4.0f, 0.0f, true},
        {"Mesh Cloud", &CMeshOrgDlg::PresetMeshCloud, 4.0f, -1.0f, false},
        {"Patch Mesh", &CMeshOrgDlg::PresetPatchMesh, 2.0f, 0.0f, false},
    };
    for (const Row& row : rows) {
        // The argument shows up in the keep-old-data field alone; the other expectations are the
        // same for 0 and 1.
        for (const int keep : {0, 1}) {
            SCOPED_TRACE(std::string(row.title) + (keep ? ", keep" : ""));
            // A fresh dialog per round keeps the relative radius of -1 set by PresetMeshCloud from
            // carrying over into rows that expect the untouched 0.
            CMeshOrgDlg dlg;
            (dlg.*row.preset)(keep);
            const DialogModel m = dlg.MakeModel();
            EXPECT_EQ(m.Title(), row.title);
            EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_SEARCH_RADIUS), row.searchRadius);
            EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_MAX_ANGLE), 120.0);
            EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_RELATIVE_RADIUS), row.relativeRadius);
            EXPECT_FALSE(m.GetBool(CMeshOrgDlg::IDC_LIMITED_RADIUS));
            EXPECT_EQ(m.GetBool(CMeshOrgDlg::IDC_POSTPROCESSING), row.postProcessing);
            EXPECT_EQ(m.GetBool(CMeshOrgDlg::IDC_KEEP_OLD_DATA), keep == 1);
        }
    }
}

}   // namespace
