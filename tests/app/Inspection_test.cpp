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
#include "registration/RegistrationCases.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "resources/CommandIds.h"

namespace {

using Tool = CInspectionMetaDlg;
using namespace orvena::test::registration;

// Finds an object in the document by address, walking the linked list from GetFirst() and never
// dereferencing the pointer it looks for. The test below samples a point cloud from the jaw, keeps
// those points as the expected result, then moves the cloud. It drives the tool through its panel
// buttons and pick callbacks, and compares the registered points with the kept ones index by
// index, so the point order has to survive every step.
bool InDocument(CORVADoc* doc, const CORVAObject* object)
{
    for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o == object)
            return true;
    return false;
}

TEST(Inspection, ThreePicksAndTheBestFitBringAMovedScanBackOntoTheJaw)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(900, 600);
    auto* jaw = new CObjTriMesh(Jaw());
    jaw->SetName("Jaw");
    jaw->ComputeBoundingBox();
    doc->AddObject(nullptr, jaw, 1);
    const std::vector<CORVAPt> jawBefore = jaw->m_vPoints;
    auto* scan = new CObjPtCloud;
    CORVAMeshFunc().SampleSurfaceRandom(*jaw, *scan, 40000);
    // Copied before MovePoints changes the cloud in place; this copy later serves both as the jaw
    // picks and as the expected positions.
    const std::vector<CORVAPt> unmoved = scan->m_vPoints;
    // The axis has unit length: 0.36 + 0.64 = 1.
    const float axis[3] = {0.6f, 0.0f, 0.8f};
    const float shift[3] = {5.0f, 0.0f, 0.0f};
    MovePoints(scan->m_vPoints, MakeMotion(axis, 30.0f, JawCentre(), shift));
    // MovePoints gets only the point vector, so the box has to be computed after it to enclose the
    // moved points.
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
    EXPECT_TRUE(button(Tool::IDC_COMPARE)->isEnabled());

    button(Tool::IDC_PRE_REGISTRATION)->click();
    const size_t n = unmoved.size();
    // Spread through the cloud by index: with n = 40000 they are 5714, 20000 and 33333.
    const std::vector<size_t> picks = {n / 7, n / 2, (5 * n) / 6};
    for (size_t i : picks) {
        const CORVAPt& p = scan->m_vPoints[i];
        const float hit[3] = {p.x, p.y, p.z};
        tool->OnObjectPicked(scan, static_cast<int>(i), -1, hit, 0);
    }
    // Return (13) closes the picks on the scan; the next three go to the jaw in the same order, so
    // pick k on one side pairs with pick k on the other.
    tool->OnKeyDown(13, 1, 0);
    for (size_t i : picks) {
        const float hit[3] = {unmoved[i].x, unmoved[i].y, unmoved[i].z};
        // The three calls differ only in the hit position, taken from the unmoved sample, which
        // lies on the jaw.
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
    // Has to hold before the loop, which reads both vectors with one index.
    ASSERT_EQ(result->m_vPoints.size(), n);
    double sum = 0.0;
    float worstNormal = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = unmoved[i];
        const CORVAPt& r = result->m_vPoints[i];
        sum += (a.x - r.x) * (a.x - r.x) + (a.y - r.y) * (a.y - r.y) + (a.z - r.z) * (a.z - r.z);
        // For unit normals the dot product is the cosine of the angle between them. A normal at
        // right angles to the axis that missed the 30° turn would give 0.866, an error of 0.134
        // against the limit of 0.001.
        worstNormal = std::max(worstNormal, std::fabs(a.nx * r.nx + a.ny * r.ny + a.nz * r.nz - 1.0f));
    }
    EXPECT_LT(std::sqrt(sum / static_cast<double>(n)), 0.01);
    EXPECT_LT(worstNormal, 1e-3f);
    EXPECT_TRUE(SameBits(jaw->m_vPoints, jawBefore));
    tool->DestroyWindow();
    orvena::test::Settle();
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle();
    // The address is only compared, so this holds whether or not the undo step still keeps the
    // copy.
    EXPECT_FALSE(InDocument(doc, result));
    EXPECT_TRUE(InDocument(doc, jaw));
}

}   // namespace
