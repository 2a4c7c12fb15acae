// The cloud meshing commands reached through the dispatcher's table: each id
// opens its command's dialog on the selected clouds, and Cancel leaves the
// document and the last undo step as they were.

#include <gtest/gtest.h>

#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CMeshMetaDlg.h"
#include "mesh/meshing/CMeshOrgDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"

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

}   // namespace
