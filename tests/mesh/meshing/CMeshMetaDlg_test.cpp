/*
 * Runs the cloud meshing dialog against scripted answers and checks the way from members to form
 * and back. The first test fixes the order, kinds and labels of the fields and then takes a full
 * answer; the second tries the range of the smoothing level. In both, the answer is registered
 * before DoModal is called, and the members are compared after it returns.
 */
#include "mesh/meshing/CMeshMetaDlg.h"

#include <gtest/gtest.h>

#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogModel;
using orvena::platform::FieldKind;

TEST(CMeshMetaDlg, FieldsInExchangeOrderStartAtZeroAndOkTakesTheAnswersBack)
{
    orvena::platform::testing::TestServices services;
    CMeshMetaDlg dlg;
    EXPECT_EQ(dlg.m_fSampleRadius, 0.0f);
    EXPECT_EQ(dlg.m_nSmoothing, 0);
    EXPECT_EQ(dlg.m_fTolerance, 0.0f);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
    EXPECT_EQ(dlg.m_fMaxHoleSize, 0.0f);
    EXPECT_EQ(dlg.m_nSplitLimit, 0);
    // Each member gets a value that differs from its scripted answer, so a field that is not read
    // back is noticed. Keep old data stays at 0 because its answer is true.
    dlg.m_fSampleRadius = 1.0f;
    dlg.m_nSmoothing = 1;
    dlg.m_fTolerance = 0.005f;
    dlg.m_fMaxHoleSize = 7.0f;
    dlg.m_nSplitLimit = 1000;
    services.ui.ExpectDialog(CMeshMetaDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Mesh Cloud");
        struct Row {
            int id;
            FieldKind kind;
            const char* label;
        };
        const Row rows[] = {{CMeshMetaDlg::IDC_SAMPLE_RADIUS, FieldKind::Float, "Sample Radius:"},
                            {CMeshMetaDlg::IDC_SMOOTHING, FieldKind::Int, "Smoothing:"},
                            {CMeshMetaDlg::IDC_TOLERANCE, FieldKind::Float, "Tolerance:"},
                            {CMeshMetaDlg::IDC_KEEP_OLD_DATA, FieldKind::Bool, "Keep old data"},
                            {CMeshMetaDlg::IDC_MAX_HOLE_SIZE, FieldKind::Float, "Max. Holesize:"},
                            {CMeshMetaDlg::IDC_SPLIT_LIMIT, FieldKind::Int, "Split Limit:"}};
        EXPECT_EQ(m.Fields().size(), std::size(rows));
        // The size check above does not stop the test, so the loop is bounded by both sizes and a
        // missing field cannot cause a read past the end.
        for (size_t i = 0; i < std::size(rows) && i < m.Fields().size(); ++i) {
            EXPECT_EQ(m.Fields()[i].controlId, rows[i].id) << rows[i].label;
            EXPECT_EQ(m.Fields()[i].kind, rows[i].kind) << rows[i].label;
            EXPECT_EQ(m.Fields()[i].label, rows[i].label);
        }
        const auto& smoothing = m.Field(CMeshMetaDlg::IDC_SMOOTHING);
        EXPECT_TRUE(smoothing.hasRange);
        EXPECT_EQ(smoothing.minimum, 0.0);
        EXPECT_EQ(smoothing.maximum, 3.0);
        // The negative radius, tolerance and split limit are meant to be accepted: they must
        // arrive in the members as -1.
        m.SetFloat(CMeshMetaDlg::IDC_SAMPLE_RADIUS, -1.0);
        m.SetInt(CMeshMetaDlg::IDC_SMOOTHING, 3);
        m.SetFloat(CMeshMetaDlg::IDC_TOLERANCE, -1.0);
        m.SetBool(CMeshMetaDlg::IDC_KEEP_OLD_DATA, true);
        m.SetFloat(CMeshMetaDlg::IDC_MAX_HOLE_SIZE, 2.5);
        m.SetInt(CMeshMetaDlg::IDC_SPLIT_LIMIT, -1);
        return true;
    });
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(dlg.m_fSampleRadius, -1.0f);
    EXPECT_EQ(dlg.m_nSmoothing, 3);
    EXPECT_EQ(dlg.m_fTolerance, -1.0f);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);
    EXPECT_EQ(dlg.m_fMaxHoleSize, 2.5f);
    EXPECT_EQ(dlg.m_nSplitLimit, -1);
}

// Levels 0 to 3 pass; a level outside, as Cancel, leaves every member.
TEST(CMeshMetaDlg, ASmoothingLevelOutsideZeroToThreeIsRefused)
{
    struct Row {
        int level;
        bool accepted;
    };
    // Both bounds are included, their direct neighbours 4 and -1 are not, and 100 stands for a
    // value far outside.
    for (const Row row : {Row{0, true}, Row{3, true}, Row{4, false}, Row{-1, false}, Row{100, false}}) {
        orvena::platform::testing::TestServices services;
        CMeshMetaDlg dlg;
        dlg.m_nSmoothing = 1;
        dlg.m_nSplitLimit = 1000;
        services.ui.ExpectDialog(CMeshMetaDlg::IDD, [row](DialogModel& m) {
            m.SetInt(CMeshMetaDlg::IDC_SMOOTHING, row.level);
            // A split limit of 5 is fine by itself, yet it must be dropped with a refused level:
            // the member then stays at 1000, as the answer is taken whole or not at all.
            m.SetInt(CMeshMetaDlg::IDC_SPLIT_LIMIT, 5);
            return true;
        });
        EXPECT_EQ(dlg.DoModal(), row.accepted) << row.level;
        EXPECT_EQ(dlg.m_nSmoothing, row.accepted ? row.level : 1) << row.level;
        EXPECT_EQ(dlg.m_nSplitLimit, row.accepted ? 5 : 1000) << row.level;
    }
}

}   // namespace
