// The repair tools' patch stitching on the out-of-core pipeline installed at
// start-up: a flat sheet with a round opening and three scan patches over
// it, matched by CWU_Main::ExecuteMatching and merged by
// CWU_Main::MergeFilterSample, close the opening; the stitcher's switches
// (logging off, `SplitLimit` 0) are back afterwards.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/repair/CORVAStitchPatches2.h"
#include "mesh/repair/OutOfCoreMerging.h"
#include "mesh/repair/StitchDialogs.h"
#include "mesh/repair/StitchSheet.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "scanners/outofcore/OutOfCoreCommands.h"
#include "support/MonitorCapture.h"

namespace {

using namespace orvena::test::stitch;

// A disc of points in the sheet's plane on a 0.4 mm grid, normals +z, full
// weight.
CObjPtCloud PatchAt(float cx, float cy, float radius = 4.2f)
{
    constexpr float spacing = 0.4f;
    CObjPtCloud patch;
    const int n = static_cast<int>(radius / spacing);
    for (int j = -n; j <= n; ++j)
        for (int i = -n; i <= n; ++i) {
            const float x = static_cast<float>(i) * spacing, y = static_cast<float>(j) * spacing;
            if (x * x + y * y > radius * radius)
                continue;
            const float p[3] = {cx + x, cy + y, 0.0f}, normal[3] = {0.0f, 0.0f, 1.0f};
            patch.AddPoint(CORVAPt::At(p, 1000, normal));
        }
    patch.m_bHasNormals = 1;
    patch.ComputeBoundingBox();
    return patch;
}

class CWU_MainStitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = orvena::mesh::SetOutOfCoreMerging({});
        orvena::scanners::InstallOutOfCoreMerging();
        auto& wu = CORVAApp::GetCurrent()->m_Settings.m_WU;
        savedWU = wu;
        wu.m_fMergeRad = 0.44f;   // merges at 0.4 mm
        wu.m_nSmoothVal = 2;
        wu.m_nQuadFilter = 1;
        wu.m_nSplitLimit = -1;
    }
    void TearDown() override
    {
        orvena::mesh::SetOutOfCoreMerging(std::move(previous));
        CORVAApp::GetCurrent()->m_Settings.m_WU = savedWU;
    }

    orvena::test::MonitorCapture capture;
    orvena::mesh::OutOfCoreMerging previous;
    CORVASettings::WUSettings savedWU;
};

TEST_F(CWU_MainStitchTest, ThreePatchesCloseTheOpeningThroughThePipeline)
{
    ASSERT_TRUE(orvena::mesh::CheckOutOfCoreMerging());
    CObjTriMesh mesh = SheetWithOpening();
    const int trianglesBefore = mesh.GetNumTriangles();
    std::vector<CObjPtCloud> patches;
    for (int k = 0; k < 3; ++k) {
        const double a = 2.0 * std::numbers::pi * k / 3.0;
        patches.push_back(PatchAt(1.5f * static_cast<float>(std::cos(a)), 1.5f * static_cast<float>(std::sin(a))));
    }
    std::vector<CObjPtCloud*> list;
    for (CObjPtCloud& patch : patches)
        list.push_back(&patch);

    CObjTriMesh out;
    CORVAStitchPatches2 stitcher;
    ASSERT_EQ(stitcher.StitchPatches(mesh, list, 1.5f, 3.0f, out), 0);

    // The only border left is the sheet's rim; the filling lies in the plane.
    for (const auto& [a, b] : BorderEdges(out))
        EXPECT_TRUE(OnRim(out.m_vPoints[a]) && OnRim(out.m_vPoints[b]))
            << out.m_vPoints[a].x << " " << out.m_vPoints[a].y;
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    EXPECT_GT(out.GetNumTriangles(), trianglesBefore);
    // The stitcher's switches are back.
    EXPECT_EQ(CORVAApp::GetCurrent()->m_Settings.m_WU.m_nSplitLimit, -1);
    EXPECT_TRUE(GetMonitor()->m_bLogging);
    // The pipeline ran with the log switched off.
    EXPECT_FALSE(capture.Contains("*** ExecuteMatching ***"));
    EXPECT_FALSE(capture.Contains("*** Merging:"));
}

// "Stich Patches" through the dispatcher: the sheet, then its one patch
// (taken at once), stitched into one mesh in the place of both; Undo brings
// them back.
TEST_F(CWU_MainStitchTest, TheCommandStitchesThroughThePipelineAndUndoes)
{
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    const int kod = CORVAApp::GetCurrent()->m_Settings.m_nKOD;
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    auto* mesh = new CObjTriMesh(SheetWithOpening());
    doc.AddObject(nullptr, mesh, 0);
    mesh->SetName("Scan");
    auto* patch = new CObjPtCloud(PatchAt(0.0f, 0.0f, 5.6f));
    doc.AddObject(nullptr, patch, 0);

    capture.services.ui.ExpectDialog(CStitchPatchDlg::IDD, [](orvena::platform::DialogModel&) { return true; });
    doc.m_nCommandId = orvena::document::cmd::StitchPatches;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({mesh});
    DispatchCommand(&doc);
    EXPECT_TRUE(capture.services.ui.Done());

    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Stitched");
    EXPECT_GT(result->GetNumTriangles(), mesh->GetNumTriangles());
    for (const auto& [a, b] : BorderEdges(*result))
        EXPECT_TRUE(OnRim(result->m_vPoints[a]) && OnRim(result->m_vPoints[b]));
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = kod;
}

}   // namespace
