// "Repair Mesh" as the dispatcher runs it on the stored selection: result in
// place of the source, one undo step, and a message naming the mesh where
// the repair leaves a hole open.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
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

// A torus of four segments round the tube (radii 8 and 2) and 1040 vertices,
// above the command's part size: six rings 36° apart, as on a torus of ten
// segments round, and 254 crowded into the rest of the circle. Its vertex 10
// (ring 2, on the tube's inner side) is pulled through the tube to the
// mirror point across the tube's centre line: the crossing removal reaches
// round the tube there, and the fill of what is left finds no patch that
// keeps every edge at two triangles, so one hole, too large for the small
// holes' fill, stays open.
CObjTriMesh PulledThroughCrowdedTorus()
{
    constexpr float kPi = 3.14159265f, kMajor = 8.0f, kMinor = 2.0f;
    std::vector<float> angles;
    for (int i = 0; i < 6; ++i)
        angles.push_back(2.0f * kPi * static_cast<float>(i) / 10.0f);
    const float from = angles.back();
    for (int i = 1; i <= 254; ++i)
        angles.push_back(from + (2.0f * kPi - from) * static_cast<float>(i) / 255.0f);
    CObjTriMesh mesh;
    const int around = static_cast<int>(angles.size());
    for (const float u : angles)
        for (int j = 0; j < 4; ++j) {
            const float v = 2.0f * kPi * static_cast<float>(j) / 4.0f;
            CORVAPt p;
            p.x = (kMajor + kMinor * std::cos(v)) * std::cos(u);
            p.y = (kMajor + kMinor * std::cos(v)) * std::sin(u);
            p.z = kMinor * std::sin(v);
            mesh.m_vPoints.push_back(p);
        }
    const auto vertex = [around](int i, int j) { return (i % around) * 4 + j % 4; };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < 4; ++j) {
            mesh.m_vTriangles.emplace_back(vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1));
        }
    CORVAPt& pulled = mesh.m_vPoints[10];
    const float radial = std::sqrt(pulled.x * pulled.x + pulled.y * pulled.y);
    pulled.x = 2.0f * kMajor * pulled.x / radial - pulled.x;
    pulled.y = 2.0f * kMajor * pulled.y / radial - pulled.y;
    pulled.z = -pulled.z;
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// The message names the mesh and the holes, in the text the program's
// language gives string 61301: the English one, or the table's.
TEST(RepairMeshCommand, NamesTheMeshWhoseHoleTheRepairLeavesOpen)
{
    class TableApp : public CORVAApp {
    public:
        std::string GetString(int id, const char* englishText) const override
        {
            return id == 61301 ? "Offene Löcher in %s: %d" : CORVAApp::GetString(id, englishText);
        }
    };
    struct Row {
        const char* language;
        bool table;
        std::string message;
    };
    const Row rows[] = {
        {"English", false,
         "Repair Mesh left holes open in Torus: 1. No patch closes them without giving an edge a third triangle. "
         "Check the result."},
        {"the table's", true, "Offene Löcher in Torus: 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        orvena::platform::testing::TestServices services;
        TableApp table;
        CORVAApp* previous = CORVAApp::GetCurrent();
        if (row.table)
            CORVAApp::SetCurrent(&table);
        CORVADoc doc;
        CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
        auto* mesh = new CObjTriMesh(PulledThroughCrowdedTorus());
        ASSERT_GT(mesh->GetNumPoints(), 1000);
        mesh->SetName("Torus");
        doc.AddObject(nullptr, mesh, 0);

        services.ui.ExpectMessage(row.message);
        doc.m_nCommandId = cmd::RepairMesh;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection({mesh});
        DispatchCommand(&doc);
        EXPECT_TRUE(services.ui.Done());
        CORVAApp::SetCurrent(previous);

        // The result is kept, with the open hole the message speaks of.
        ASSERT_EQ(doc.m_Objects.GetCount(), 1);
        auto* result = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetStatus(), "Repaired");
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
        EXPECT_GT(check.boundaryEdges, 0) << check.Describe();
        EXPECT_TRUE(check.edgeManifold) << check.Describe();
    }
}

}   // namespace
