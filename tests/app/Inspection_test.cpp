// "Inspection" (33217) in the running program: a jaw scan moved by 30° and
// 5 mm, the jaw chosen as nominal by the dispatcher's second round, three
// picks on each side and the panel's "Best-Fit Registration" bring the scan
// back onto the jaw; its normals turn with it, the jaw's stay; Edit/Undo
// takes the registered copy out again.

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <cmath>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "resources/CommandIds.h"
#include "support/SyntheticJaw.h"

namespace {

using Tool = CInspectionMetaDlg;

bool InDocument(CORVADoc* doc, const CORVAObject* object)
{
    for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o == object)
            return true;
    return false;
}

// Rotation row by row by `degrees` about the unit axis through c, then the shift.
void Move(std::vector<CORVAPt>& points, const float axis[3], float degrees, const float c[3], const float shift[3])
{
    const float a = degrees * 3.14159265f / 180.0f;
    const float co = std::cos(a), s = std::sin(a), k = 1.0f - co;
    const float x = axis[0], y = axis[1], z = axis[2];
    const float R[9] = {co + x * x * k,    x * y * k - z * s, x * z * k + y * s, y * x * k + z * s, co + y * y * k,
                        y * z * k - x * s, z * x * k - y * s, z * y * k + x * s, co + z * z * k};
    for (CORVAPt& p : points) {
        const float d[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
        const float n[3] = {p.nx, p.ny, p.nz};
        p.x = R[0] * d[0] + R[1] * d[1] + R[2] * d[2] + c[0] + shift[0];
        p.y = R[3] * d[0] + R[4] * d[1] + R[5] * d[2] + c[1] + shift[1];
        p.z = R[6] * d[0] + R[7] * d[1] + R[8] * d[2] + c[2] + shift[2];
        p.nx = R[0] * n[0] + R[1] * n[1] + R[2] * n[2];
        p.ny = R[3] * n[0] + R[4] * n[1] + R[5] * n[2];
        p.nz = R[6] * n[0] + R[7] * n[1] + R[8] * n[2];
    }
}

TEST(Inspection, ThreePicksAndTheBestFitBringAMovedScanBackOntoTheJaw)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(900, 600);
    auto* jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(40000));
    jaw->SetName("Jaw");
    jaw->ComputeBoundingBox();
    doc->AddObject(nullptr, jaw, 1);
    const std::vector<CORVAPt> jawBefore = jaw->m_vPoints;
    auto* scan = new CObjPtCloud;
    CORVAMeshFunc().SampleSurfaceRandom(*jaw, *scan, 40000);
    const std::vector<CORVAPt> unmoved = scan->m_vPoints;
    float b[6];
    jaw->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const float centre[3] = {0.5f * (b[0] + b[1]), 0.5f * (b[2] + b[3]), 0.5f * (b[4] + b[5])};
    const float axis[3] = {0.6f, 0.0f, 0.8f};
    const float shift[3] = {5.0f, 0.0f, 0.0f};
    Move(scan->m_vPoints, axis, 30.0f, centre, shift);
    scan->ComputeBoundingBox();
    scan->SetName("Scan");
    doc->AddObject(nullptr, scan, 1);
    doc->UpdateAllViews(0);

    doc->m_Selection1 = {scan};
    doc->m_nCommandId = 33217;
    doc->m_nSelectionSlot = 1;
    DispatchCommand(doc);
    orvena::test::Settle();
    auto* tool = dynamic_cast<Tool*>(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetNominals(), std::vector<CORVAObject*>{jaw});
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    QWidget* panel = window->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    const auto button = [panel](int id) { return panel->findChild<QAbstractButton*>(orvena::ui::ControlName(id)); };
    EXPECT_FALSE(button(Tool::IDC_COMPARE)->isEnabled());

    button(Tool::IDC_PRE_REGISTRATION)->click();
    const size_t n = unmoved.size();
    const std::vector<size_t> picks = {n / 7, n / 2, (5 * n) / 6};
    for (size_t i : picks) {
        const CORVAPt& p = scan->m_vPoints[i];
        const float hit[3] = {p.x, p.y, p.z};
        tool->OnObjectPicked(scan, static_cast<int>(i), -1, hit, 0);
    }
    tool->OnKeyDown(13, 1, 0);
    for (size_t i : picks) {
        const float hit[3] = {unmoved[i].x, unmoved[i].y, unmoved[i].z};
        tool->OnObjectPicked(jaw, 0, -1, hit, 0);
    }
    ASSERT_EQ(tool->GetMeasured().size(), 1u);
    EXPECT_EQ(tool->GetMeasured()[0]->GetStatus(), "Pre-Registrated");
    ASSERT_TRUE(button(Tool::IDC_BEST_FIT)->isEnabled());
    button(Tool::IDC_BEST_FIT)->click();
    orvena::test::Settle();
    ASSERT_EQ(tool->GetMeasured().size(), 1u);
    auto* result = dynamic_cast<CObjPtCloud*>(tool->GetMeasured()[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Registrated");
    ASSERT_EQ(result->m_vPoints.size(), n);
    double sum = 0.0;
    float worstNormal = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = unmoved[i];
        const CORVAPt& r = result->m_vPoints[i];
        sum += (a.x - r.x) * (a.x - r.x) + (a.y - r.y) * (a.y - r.y) + (a.z - r.z) * (a.z - r.z);
        worstNormal = std::max(worstNormal, std::fabs(a.nx * r.nx + a.ny * r.ny + a.nz * r.nz - 1.0f));
    }
    EXPECT_LT(std::sqrt(sum / static_cast<double>(n)), 0.01);
    EXPECT_LT(worstNormal, 1e-3f);
    ASSERT_EQ(jaw->m_vPoints.size(), jawBefore.size());
    for (size_t i = 0; i < jawBefore.size(); ++i) {
        ASSERT_EQ(jaw->m_vPoints[i].x, jawBefore[i].x);
        ASSERT_EQ(jaw->m_vPoints[i].nx, jawBefore[i].nx);
        ASSERT_EQ(jaw->m_vPoints[i].nz, jawBefore[i].nz);
    }
    tool->DestroyWindow();
    orvena::test::Settle();
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle();
    EXPECT_FALSE(InDocument(doc, result));
    EXPECT_TRUE(InDocument(doc, jaw));
}

}   // namespace
