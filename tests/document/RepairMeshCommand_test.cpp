// "Repair Mesh" as the dispatcher runs it on the stored selection: result in
// place of the source, one undo step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;

TEST(RepairMeshCommand, RepairsTheSelectedMeshesFromTheTableAndUndoes)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::RepairMesh));

    // 2562 vertices, above the command's part size of 1000; vertex 0 pulled
    // through the far wall.
    CObjTriMesh shape = orvena::test::MakeIcosphere(4, 10.0f);
    shape.m_vPoints[0].x *= -1.3f;
    shape.m_vPoints[0].y *= -1.3f;
    shape.m_vPoints[0].z *= -1.3f;
    shape.UpdateNormals();
    shape.ComputeBoundingBox();
    auto* mesh = new CObjTriMesh(shape);
    mesh->SetDisplayMode(dispWireframe);
    doc.AddObject(nullptr, mesh, 0);
    // Objects of other kinds are passed over.
    auto* cloud = new CObjPtCloud();
    cloud->AddPoint(CORVAPt{});
    doc.AddObject(nullptr, cloud, 0);

    doc.m_nCommandId = cmd::RepairMesh;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({mesh, cloud});
    DispatchCommand(&doc);

    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(doc.m_Objects.FindById(cloud->GetId()), cloud);
    ASSERT_NE(result, mesh);
    EXPECT_EQ(result->GetStatus(), "Repaired");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Repairing Mesh...", "Ready"}));
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(CORVAMeshFunc().FindSelfIntersections(*result, nullptr), 0);

    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Repair Mesh");
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
    EXPECT_EQ(mesh->GetNumTriangles(), shape.GetNumTriangles());
}

}   // namespace
