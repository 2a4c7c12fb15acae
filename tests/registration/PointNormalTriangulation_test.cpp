// "Mesh Points Using Normals" (32886) with the matching library's
// triangulation installed as at start-up: a sphere cloud with its normal file
// becomes a closed triangle cloud in the document.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CORVAExportData.h"
#include "document/CommandIds.h"
#include "document/MeshPointNormals.h"
#include "mesh/repair/StitchDialogs.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "registration/matchlib/PointNormalTriangulation.h"
#include "support/TriangCloudEdges.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::platform::DialogModel;

// Gives the command a private data folder, a current application and document, and the installed
// triangulator, and puts the global state back afterwards.
class PointNormalTriangulationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's files; the
        // folder is then emptied of leftovers from an earlier run with the same id.
        folder = std::filesystem::path(::testing::TempDir()) / ("orvena_kp_nrv_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        app.m_Settings.m_strDataPath = folder.string();
        // The old application has to be read before it is replaced, so that TearDown can restore
        // it.
        previous = CORVAApp::GetCurrent();
        CORVAApp::SetCurrent(&app);
        orvena::registration::InstallPointNormalTriangulation();
    }
    void TearDown() override
    {
        // The triangulator is set globally, so an empty one is put back lest later tests inherit
        // it.
        orvena::document::SetPointNormalTriangulator({});
        CORVAApp::SetCurrent(previous);
        std::filesystem::remove_all(folder);
    }

    orvena::platform::testing::TestServices services;
    CORVAApp app;
    CORVAApp* previous = nullptr;
    CORVADoc doc;
    // Declared after `doc` and `app`, whose addresses it takes, so it is destroyed before them.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, &app};
    std::filesystem::path folder;
};

}   // namespace

TEST_F(PointNormalTriangulationTest, ASphereCloudWithItsNormalsBecomesAClosedTriangleCloud)
{
    // 3000 points spread over a sphere of radius 10 and their unit normals.
    CObjPointCloud* cloud = new CObjPointCloud(0, 1);
    std::ofstream normals(folder / "Ball.nrv");
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        // Equal steps in z cut a sphere into bands of equal area, which keeps the points evenly
        // dense. The half step avoids the poles: z runs from about 0.9997 to -0.9997, so r never
        // reaches 0.
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float r = std::sqrt(1.0f - z * z);
        const float a = 2.39996323f * static_cast<float>(i);
        cloud->AddNewPoint(10.0f * r * std::cos(a), 10.0f * r * std::sin(a), 10.0f * z);
        // One line per point, in the order the points are added. The normal is the position
        // divided by 10, so it points outwards.
        normals << r * std::cos(a) << " " << r * std::sin(a) << " " << z << "\n";
    }
    // Closing flushes the file, which must be complete before the command runs.
    normals.close();
    cloud->ComputeBoundingBox();
    doc.AddObject(nullptr, cloud, 0);
    // The name matches the stem of Ball.nrv in the data folder.
    cloud->SetName("Ball");
    services.ui.ExpectDialog(CSurfRecDlg::IDD, [](DialogModel&) { return true; });
    doc.m_nCommandId = cmd::MeshPointNormals;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({cloud});
    DispatchCommand(&doc);
    ASSERT_TRUE(services.ui.Done());

    CObjTriangCloud* meshed = nullptr;
    for (CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
        if (auto* t = dynamic_cast<CObjTriangCloud*>(p))
            meshed = t;
    ASSERT_NE(meshed, nullptr);
    EXPECT_EQ(meshed->GetStatus(), "Meshed");
    ASSERT_GT(meshed->GetNumTriangles(), 1000);
    EXPECT_GT(meshed->GetMinSideLength(), 0.0f);
    // Closed: every edge is shared by exactly two triangles, run both ways.
    EXPECT_EQ(orvena::test::UnmatchedDirectedEdges(*meshed), 0);

    // It exports as binary STL: 80 header bytes, the count, 50 bytes a facet.
    const std::filesystem::path stl = folder / "Ball.stl";
    CORVAExportData writer;
    ASSERT_EQ(writer.WriteTriangCloudBinarySTL(stl.string(), *meshed), CORVAExportData::WriteOk);
    // The 84 is the 80 header bytes plus a four-byte count; 2000 triangles, for example, would
    // make 100084 bytes.
    EXPECT_EQ(std::filesystem::file_size(stl), 84u + 50u * static_cast<uintmax_t>(meshed->GetNumTriangles()));
}
