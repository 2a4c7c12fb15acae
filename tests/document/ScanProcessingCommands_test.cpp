// The scan-processing commands through the dispatcher: which ids are bound,
// Add Mesh Normals in its two rounds (the scans, then "Select Mesh"), and the
// commands that mesh clouds.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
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
#include "pointcloud/CSPFilterMeshDlg.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Checks that the scan-processing ids are bound, then runs four of the commands from stored
// selection to finished result. Each of those runs builds its own document, scripts the dialog
// answer, puts command id, slot and selection into the document and dispatches. The dialog is
// answered during the dispatch, so the expectation has to be queued before it and the results can
// be read straight after. The checks cover the number of objects, the name or status of the result
// and its geometry, and in three of the runs that Undo restores the earlier objects.
TEST(ScanProcessingCommands, TheCommandsWithTheirOperationsBuiltAreBound)
{
    // EXPECT rather than ASSERT, with the id streamed out, so one run lists every id that is not
    // bound.
    for (int id : {cmd::MergeScans, cmd::FilterScanClouds, cmd::FillScanHoles, cmd::ReduceScanMesh, cmd::FilterScanMesh,
                   cmd::AddMeshNormals, cmd::MeshScanClouds, cmd::AddScanNormals})
        EXPECT_TRUE(CORVADispatcher::IsRegistered(id)) << id;
}

// Filter Mesh on a noisy scanned ball with the dialog's presets: the limited
// HC smoothing, the spike filter and the largest part give one closed
// "Filtered" mesh in the ball's place, which Undo takes out again.
TEST(ScanProcessingCommands, FilterMeshSmoothsTheScannedBallInItsPlaceAndUndoes)
{
    // Declared before the document so that it is destroyed after it; the override below points at
    // doc and therefore comes last.
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* ball = new CObjTriMesh(orvena::test::MakeNoisySphere(24, 48, 5.0f, 0.02f));
    ball->SetName("Ball");
    ball->ComputeBoundingBox();
    doc.AddObject(nullptr, ball, 0);
    // A copy taken before the dispatch, so the comparison below does not depend on what the
    // command does to the ball itself.
    const std::vector<CORVAPt> before = ball->m_vPoints;

    bool asked = false;
    services.ui.ExpectDialog(CSPFilterMeshDlg::IDD, [&asked](DialogModel&) {
        asked = true;
        return true;
    });
    doc.m_nCommandId = cmd::FilterScanMesh;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({ball});
    DispatchCommand(&doc);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    auto* filtered = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetFirst());
    ASSERT_NE(filtered, nullptr);
    ASSERT_NE(filtered, ball);
    EXPECT_EQ(filtered->GetName(), "Ball");
    EXPECT_EQ(filtered->GetStatus(), "Filtered");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Filtering Mesh");
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*filtered);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    // The filter has to keep the vertex count; the loop below also relies on it, since it indexes
    // both arrays with the same i.
    ASSERT_EQ(filtered->m_vPoints.size(), before.size());
    // One coordinate that differs at all is enough: this shows that the smoothing ran, not how
    // good it is.
    bool moved = false;
    for (size_t i = 0; i < before.size(); ++i)
        moved = moved || filtered->m_vPoints[i].x != before[i].x || filtered->m_vPoints[i].y != before[i].y ||
                filtered->m_vPoints[i].z != before[i].z;
    EXPECT_TRUE(moved) << "the smoothing moves the noisy points";
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    // The original object itself comes back, not a rebuilt copy.
    EXPECT_EQ(doc.m_Objects.GetFirst(), ball);
}

TEST(ScanProcessingCommands, AddMeshNormalsAsksForTheMeshThenTransfersItsNormals)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
    doc.AddObject(nullptr, mesh, 0);
    auto* scan = new CObjPtCloud;
    // Two points above the same spot (2, 2), at z = 0.5 and z = 3: the result is expected to hold
    // the lower one and leave out the higher.
    for (const float z : {0.5f, 3.0f}) {
        const float position[3] = {2.0f, 2.0f, z};
        scan->AddPoint(CORVAPt::At(position));
    }
    scan->ComputeBoundingBox();
    scan->SetName("Scan");
    doc.AddObject(nullptr, scan, 0);

    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        // Mesh Cloud uses the same dialog template, so the title is what tells that the right
        // command opened it.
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
    // An exact comparison: the command adds a normal but must not move the point, and 0.5 has an
    // exact float value.
    EXPECT_EQ(result->m_vPoints[0].z, 0.5f);
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.FindById(scan->GetId()), scan);
}

// n points spread evenly over the upper half of the sphere of radius 10 mm
// (golden-angle spiral), without normals.
CObjPtCloud* AddDome(CORVADoc& doc, int n, float x0, const char* name)
{
    // Successive points turn by the golden angle, about 137.5 degrees, and go down in equal steps
    // of z, which cut the sphere into bands of equal area. The half step keeps z strictly between
    // 0 and 1: with n = 4 the heights are 0.875, 0.625, 0.375 and 0.125, so no point falls on the
    // pole or on the rim.
    auto* cloud = new CObjPtCloud;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z);
        const float p[3] = {x0 + 10.0f * static_cast<float>(r * std::cos(golden * i)),
                            10.0f * static_cast<float>(r * std::sin(golden * i)), 10.0f * static_cast<float>(z)};
        cloud->AddPoint(CORVAPt::At(p));
    }
    cloud->ComputeBoundingBox();
    doc.AddObject(nullptr, cloud, 0);
    cloud->SetName(name);
    return cloud;
}

TEST(ScanProcessingCommands, MeshCloudMeshesEachCloudReportsTheOneThatFailsAndUndoes)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CObjPtCloud* dome = AddDome(doc, 1200, 0.0f, "Dome");
    // Two points cannot span a triangle, so this cloud is the one that has to fail.
    auto* pair = new CObjPtCloud;
    for (const float x : {50.0f, 51.0f}) {
        const float position[3] = {x, 0.0f, 0.0f};
        pair->AddPoint(CORVAPt::At(position));
    }
    pair->ComputeBoundingBox();
    doc.AddObject(nullptr, pair, 0);

    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Mesh Cloud");
        // Keeping the old data leaves both clouds in the document, so the one new mesh makes three
        // objects.
        m.SetBool(dlg::KeepOldDataCheck, true);
        return true;
    });
    // The number fits the pair's place in the selection counted from zero: the dome is 0, the pair
    // is 1.
    services.ui.ExpectMessage("Error meshing cloud 1");
    doc.m_nCommandId = cmd::MeshScanClouds;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({dome, pair});
    DispatchCommand(&doc);
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 3);
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "Dome");
    EXPECT_EQ(mesh->GetStatus(), "Meshed");
    // Every point of the dome becomes a vertex; none is dropped or merged.
    EXPECT_EQ(mesh->GetNumPoints(), 1200);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*mesh);
    // Closedness is not asked for, because half a sphere has an open rim.
    EXPECT_TRUE(check.noDegenerate && check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    // With the mesh gone the pair, added second, is last in the list again.
    EXPECT_EQ(doc.m_Objects.GetLast(), pair);
}

TEST(ScanProcessingCommands, AddScanNormalsTakesTheNormalsOfARoughMesh)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // The centre has to be at x = 0: the check below measures each point's direction from the
    // origin.
    CObjPtCloud* dome = AddDome(doc, 3000, 0.0f, "Scan");
    services.ui.ExpectDialog(dlg::SPAddScanNormalsTemplate, [](DialogModel& m) {
        m.SetBool(dlg::SPAddScanNormalsKeepOldData, true);
        return true;
    });
    doc.m_nCommandId = cmd::AddScanNormals;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({dome});
    DispatchCommand(&doc);
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    auto* result = dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Normals added");
    EXPECT_EQ(result->m_bHasNormals, 1);
    ASSERT_GT(result->GetNumPoints(), 0);
    // The dome's normals are radial: each transferred normal lies along its
    // point's direction from the centre (either way round).
    int radial = 0;
    for (const CORVAPt& p : result->m_vPoints) {
        const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const float dot = (p.x * p.nx + p.y * p.ny + p.z * p.nz) / length;
        // For a normal of unit length, 0.9 allows a tilt of about 26 degrees from the radial
        // direction.
        radial += std::fabs(dot) > 0.9f ? 1 : 0;
    }
    // Measured against the result's own count, which may differ from the dome's. For 3000 points
    // the limit is 2700, so at least 2701 have to be radial; the rest leaves room for strays.
    EXPECT_GT(radial, result->GetNumPoints() * 9 / 10);
}

}   // namespace
