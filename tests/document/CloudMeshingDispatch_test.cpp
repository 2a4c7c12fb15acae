// The cloud meshing commands reached through the dispatcher's table: each id
// opens its command's dialog on the selected clouds (Patch Mesh after its
// second stage), and Cancel leaves the document and the last undo step as
// they were.

#include <gtest/gtest.h>

#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CMeshMetaDlg.h"
#include "mesh/meshing/CMeshOrgDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;

TEST(CloudMeshingDispatch, EachIdOpensItsDialogAndCancelLeavesTheDocument)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* cloud = new CObjPtCloud();
    CORVAPt p{};
    cloud->AddPoint(p);
    cloud->ComputeBoundingBox();
    doc.AddObject(nullptr, cloud, 0);
    doc.BeginUndoStep("Earlier");
    struct Row {
        int id;
        int templateId;
        const char* title;
    };
    const Row rows[] = {{cmd::MeshCloud, CMeshOrgDlg::IDD, "Mesh Cloud"},
                        {cmd::MeshCloudMeshing, CMeshOrgDlg::IDD, "Mesh Cloud"},
                        {cmd::InterpolateCloud, orvena::platform::dlg::SingleParamTemplate, "Interpolate Cloud"},
                        {cmd::MeshCloudMeta, CMeshMetaDlg::IDD, "Mesh Cloud"}};
    for (const Row& row : rows) {
        ASSERT_TRUE(CORVADispatcher::IsRegistered(row.id)) << row.id;
        services.ui.ExpectDialog(row.templateId, [row](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), row.title) << row.id;
            return false;
        });
        doc.m_nCommandId = row.id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection({cloud});
        EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
        EXPECT_TRUE(services.ui.Done()) << row.id;
    }
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
}

// Patch Mesh works in two stages: at stage 1 it asks for the cloud among
// every cloud (the primary selection is not left out; the only one is taken
// at once), at stage 2 it meshes with the first primary object as the mesh.
// A cloud first is no mesh to patch: the command opens nothing.
TEST(CloudMeshingDispatch, PatchMeshAsksForTheCloudAndPatchesTheFirstObject)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(2, 2));
    doc.AddObject(nullptr, mesh, 0);
    auto* cloud = new CObjPtCloud();
    CORVAPt p{};
    cloud->AddPoint(p);
    cloud->ComputeBoundingBox();
    doc.AddObject(nullptr, cloud, 0);
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::PatchMesh));
    const auto run = [&](std::vector<CORVAObject*> selection) {
        doc.m_nCommandId = cmd::PatchMesh;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    };
    run({cloud});
    EXPECT_TRUE(services.ui.Dialogs().empty());
    EXPECT_EQ(doc.m_Selection2, (std::vector<CORVAObject*>{cloud}));
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Patch Mesh");
        return false;
    });
    run({mesh, cloud});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Selection2, (std::vector<CORVAObject*>{cloud}));
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
}

}   // namespace
