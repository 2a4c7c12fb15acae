// The scan-processing commands through the dispatcher: which ids are bound,
// and Add Mesh Normals in its two rounds (the scans, then "Select Mesh").

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/ScanProcessingDialogs.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

TEST(ScanProcessingCommands, TheCommandsWithTheirOperationsBuiltAreBound)
{
    for (int id :
         {cmd::MergeScans, cmd::FilterScanClouds, cmd::FillScanHoles, cmd::ReduceScanMesh, cmd::AddMeshNormals})
        EXPECT_TRUE(CORVADispatcher::IsRegistered(id)) << id;
    // Waiting for the cloud meshing and the limited HC smoothing of meshes.
    for (int id : {cmd::MeshScanClouds, cmd::FilterScanMesh, cmd::AddScanNormals})
        EXPECT_FALSE(CORVADispatcher::IsRegistered(id)) << id;
}

TEST(ScanProcessingCommands, AddMeshNormalsAsksForTheMeshThenTransfersItsNormals)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
    doc.AddObject(nullptr, mesh, 0);
    auto* scan = new CObjPtCloud;
    for (const float z : {0.5f, 3.0f}) {
        const float position[3] = {2.0f, 2.0f, z};
        scan->AddPoint(CORVAPt::At(position));
    }
    scan->ComputeBoundingBox();
    scan->SetName("Scan");
    doc.AddObject(nullptr, scan, 0);

    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Add Mesh Normals");
        m.SetBool(dlg::KeepOldDataCheck, false);
        return true;
    });
    doc.m_nCommandId = cmd::AddMeshNormals;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({scan});
    DispatchCommand(&doc);
    EXPECT_TRUE(services.ui.Done());
    // The one mesh is taken at once; the scan is replaced by its result.
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    auto* result = dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetStatus(), "Normals added");
    ASSERT_EQ(result->GetNumPoints(), 1);
    EXPECT_EQ(result->m_vPoints[0].z, 0.5f);
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.FindById(scan->GetId()), scan);
}

}   // namespace
