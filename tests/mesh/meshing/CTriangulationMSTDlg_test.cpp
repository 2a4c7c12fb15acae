#include "mesh/meshing/CTriangulationMSTDlg.h"

#include <gtest/gtest.h>

#include "platform/testing/TestDoubles.h"

namespace {

using Dlg = CTriangulationMSTDlg;
using orvena::platform::DialogModel;
using orvena::platform::FieldKind;

TEST(CTriangulationMSTDlg, FieldsCarryThePresetsAndOkTakesTheAnswersBack)
{
    orvena::platform::testing::TestServices services;
    Dlg dlg;
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
    EXPECT_EQ(dlg.m_fCubeSize, 0.0f);
    EXPECT_EQ(dlg.m_fSmoothingFactor, 0.0f);
    dlg.m_fRiemannRadius = 2.8f;
    dlg.m_fPlaneRadius = 3.5f;
    dlg.m_fCubeSize = 1.2f;
    dlg.m_fProjectionRadius = 3.0f;
    dlg.m_fSmoothingFactor = 0.5f;
    services.ui.ExpectDialog(Dlg::IDD, [](DialogModel& m) -> bool {
        EXPECT_EQ(m.Title(), "Mesh Unstructured Points");
        struct Row {
            int id;
            FieldKind kind;
            const char* label;
            double value;
        };
        const Row rows[] = {{Dlg::IDC_RIEMANN_RADIUS, FieldKind::Float, "Riemann Radius:", 2.8f},
                            {Dlg::IDC_PLANE_RADIUS, FieldKind::Float, "Plane Radius:", 3.5f},
                            {Dlg::IDC_CUBE_SIZE, FieldKind::Float, "Cubesize:", 1.2f},
                            {Dlg::IDC_PROJECTION_RADIUS, FieldKind::Float, "Projection Radius:", 3.0f},
                            {Dlg::IDC_SMOOTHING_FACTOR, FieldKind::Float, "Smoothing Factor:", 0.5f},
                            {Dlg::IDC_KEEP_OLD_DATA, FieldKind::Bool, "Keep old data", 0.0}};
        EXPECT_EQ(m.Fields().size(), 6u);
        if (m.Fields().size() != 6u)
            return false;
        for (size_t n = 0; n < 6; ++n) {
            const Row& row = rows[n];
            EXPECT_EQ(m.Fields()[n].controlId, row.id) << "shown in this order";
            EXPECT_EQ(m.Field(row.id).kind, row.kind) << row.label;
            EXPECT_EQ(m.Field(row.id).label, row.label);
            if (row.kind == FieldKind::Float) {
                EXPECT_EQ(m.GetFloat(row.id), row.value) << row.label;
            }
        }
        EXPECT_FALSE(m.GetBool(Dlg::IDC_KEEP_OLD_DATA));
        EXPECT_TRUE(m.Field(Dlg::IDC_SMOOTHING_FACTOR).hasRange);
        m.SetFloat(Dlg::IDC_RIEMANN_RADIUS, 2.0);
        m.SetFloat(Dlg::IDC_PLANE_RADIUS, 4.0);
        m.SetFloat(Dlg::IDC_CUBE_SIZE, 0.75);
        m.SetFloat(Dlg::IDC_PROJECTION_RADIUS, 2.5);
        m.SetFloat(Dlg::IDC_SMOOTHING_FACTOR, 0.25);
        m.SetBool(Dlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_EQ(dlg.m_fRiemannRadius, 2.0f);
    EXPECT_EQ(dlg.m_fPlaneRadius, 4.0f);
    EXPECT_EQ(dlg.m_fCubeSize, 0.75f);
    EXPECT_EQ(dlg.m_fProjectionRadius, 2.5f);
    EXPECT_EQ(dlg.m_fSmoothingFactor, 0.25f);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);

    services.ui.ExpectDialog(Dlg::IDD, [](DialogModel& m) {
        m.SetFloat(Dlg::IDC_CUBE_SIZE, 9.0);
        return false;
    });
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_EQ(dlg.m_fCubeSize, 0.75f) << "Cancel leaves the members";
    EXPECT_TRUE(services.ui.Done());
}

// Only a smoothing factor from 0 to 1 is taken; an answer outside counts as Cancel.
TEST(CTriangulationMSTDlg, TheSmoothingFactorIsHeldToZeroToOne)
{
    struct Row {
        double smoothing;
        bool taken;
    };
    const Row rows[] = {{-0.1, false}, {-1e-6, false}, {0.0, true}, {0.5, true},
                        {1.0, true},   {1.01, false},  {7.0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.smoothing);
        orvena::platform::testing::TestServices services;
        Dlg dlg;
        dlg.m_fSmoothingFactor = 0.5f;
        dlg.m_fCubeSize = 1.2f;
        services.ui.ExpectDialog(Dlg::IDD, [&row](DialogModel& m) {
            m.SetFloat(Dlg::IDC_SMOOTHING_FACTOR, row.smoothing);
            m.SetFloat(Dlg::IDC_CUBE_SIZE, 2.0);
            return true;
        });
        EXPECT_EQ(dlg.DoModal(), row.taken);
        EXPECT_EQ(dlg.m_fSmoothingFactor, row.taken ? static_cast<float>(row.smoothing) : 0.5f);
        EXPECT_EQ(dlg.m_fCubeSize, row.taken ? 2.0f : 1.2f);
    }
}

}   // namespace
