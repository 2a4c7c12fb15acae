// "Stich Patches" (33552) through the dispatcher: the mesh of the first
// stage, the patch clouds of the second without the mesh, the stitched mesh
// in place of both.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/repair/OutOfCoreMerging.h"
#include "mesh/repair/StitchDialogs.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::platform::DialogModel;

// A patch over the opening of the disc below, in its plane: a grid of
// points 0.3 mm apart within radius 2.4 mm, normals +z.
CObjPtCloud* Patch()
{
    auto* patch = new CObjPtCloud;
    for (int j = -8; j <= 8; ++j)
        for (int i = -8; i <= 8; ++i) {
            const float x = 0.3f * i, y = 0.3f * j;
            if (x * x + y * y > 2.4f * 2.4f)
                continue;
            const float p[3] = {x, y, 0.0f}, n[3] = {0.0f, 0.0f, 1.0f};
            patch->AddPoint(CORVAPt::At(p, 1000, n));
        }
    patch->m_bHasNormals = 1;
    patch->ComputeBoundingBox();
    return patch;
}

TEST(StitchPatchesCommand, TheMeshThenTheChosenCloudsGiveTheStitchedMesh)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // Matching: already aligned; merge: the points as they come.
    orvena::mesh::OutOfCoreMerging standIns;
    standIns.matching = [](std::vector<CObjPtCloud*>& clouds) { return clouds.size() < 2 ? 1 : 0; };
    standIns.merge = [](std::vector<CObjPtCloud*>& clouds, CObjPtCloud& out, float, int) {
        for (CObjPtCloud* c : clouds)
            out.AppendCloud(*c);
        out.m_bHasNormals = 1;
        return 0;
    };
    orvena::mesh::OutOfCoreMerging previous = orvena::mesh::SetOutOfCoreMerging(standIns);
    const int kod = CORVAApp::GetCurrent()->m_Settings.m_nKOD;
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;

    // A disc of radius 6 without its middle (radius 2) as the mesh.
    const CObjTriMesh disc = orvena::test::MakeDisc(12, 48, 6.0f);
    auto* mesh = new CObjTriMesh(orvena::test::WithoutTriangles(disc, [&](int t) {
        float c[3];
        disc.GetTriangleCenter(t, c);
        return c[0] * c[0] + c[1] * c[1] < 4.0f;
    }));
    doc.AddObject(nullptr, mesh, 0);
    mesh->SetName("Scan");
    CObjPtCloud* patch = Patch();
    doc.AddObject(nullptr, patch, 0);

    EXPECT_TRUE(CORVADispatcher::IsRegistered(cmd::StitchPatches));
    // The mesh is not offered as a patch, so the one cloud is taken at once
    // and the command runs without a selection window.
    services.ui.ExpectDialog(CStitchPatchDlg::IDD, [](DialogModel&) { return true; });
    doc.m_nCommandId = cmd::StitchPatches;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({mesh});
    DispatchCommand(&doc);
    EXPECT_TRUE(services.ui.Done());

    // The mesh and the patch went into the undo step.
    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetStatus(), "Stitched");
    EXPECT_GT(result->GetNumTriangles(), mesh->GetNumTriangles());
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(patch->GetVisible(), 0);

    CORVAApp::GetCurrent()->m_Settings.m_nKOD = kod;
    orvena::mesh::SetOutOfCoreMerging(std::move(previous));
}

}   // namespace
