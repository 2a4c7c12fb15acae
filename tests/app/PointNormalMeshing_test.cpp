// "Mesh Points Using Normals" (32886) in the running program: the matching
// library's triangulation installed at start-up meshes a ball cloud with its
// normal file into one closed triangle cloud "Meshed".

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "support/TriangCloudEdges.h"

namespace {

TEST(PointNormalMeshing, MeshPointsUsingNormalsMeshesABallWithItsNormalFile)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                         ("orvena_app_nrv_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    running->app->m_Settings.m_strDataPath = folder.string();

    // 3000 points of a ball of radius 8 and their normals in "Ball.nrv".
    CORVADoc* doc = running->app->GetDocument();
    auto* cloud = new CObjPointCloud(0, 1);
    {
        // The inner block closes the stream, so the file is fully written before the command runs.
        std::ofstream normals(folder / "Ball.nrv");
        const int n = 3000;
        for (int i = 0; i < n; ++i) {
            // Equal steps in z give bands of equal area on a sphere, so the points are spread
            // evenly. The half step keeps them off the poles: z runs from about 0.99967 to
            // -0.99967, and r never becomes 0.
            const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            const float r = std::sqrt(1.0f - z * z);
            const float a = 2.39996323f * static_cast<float>(i);
            cloud->AddNewPoint(8.0f * r * std::cos(a), 8.0f * r * std::sin(a), 8.0f * z);
            // The normal is the point's direction without the factor 8, so it has unit length and
            // points outward. Lines are written in the order the points are added.
            normals << r * std::cos(a) << " " << r * std::sin(a) << " " << z << "\n";
        }
    }
    cloud->ComputeBoundingBox();
    doc->AddObject(nullptr, cloud, 1);
    cloud->SetName("Ball");
    doc->UpdateAllViews(0);

    int forms = 0;
    QTimer answer;
    // DispatchCommand blocks while the form is open, so the timer, started beforehand, accepts it
    // from within the form's own event loop. The counter then shows that exactly one form
    // appeared.
    QObject::connect(&answer, &QTimer::timeout, [&forms] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++forms;
            orvena::test::ShootScreen("point-normal-meshing-form", dialog);
            dialog->accept();
        }
    });
    answer.start(20);
    // DispatchCommand receives only the document, so the selection and the command id have to be
    // set on it first.
    doc->m_Selection1 = {cloud};
    doc->m_nCommandId = 32886;
    DispatchCommand(doc);
    answer.stop();
    EXPECT_EQ(forms, 1);

    CObjTriangCloud* meshed = nullptr;
    for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
        if (auto* t = dynamic_cast<CObjTriangCloud*>(o))
            meshed = t;
    ASSERT_NE(meshed, nullptr);
    EXPECT_EQ(meshed->GetStatus(), "Meshed");
    // This is a loose lower bound: a closed, sphere-like mesh using all 3000 points would have 2 *
    // 3000 - 4 = 5996 triangles.
    ASSERT_GT(meshed->GetNumTriangles(), 1000);
    // Closed and oriented: every directed edge once, and its reverse too.
    EXPECT_EQ(orvena::test::UnmatchedDirectedEdges(*meshed), 0);
    orvena::test::Settle(50);
    orvena::test::ShootScreen("point-normal-meshing-result", running->app->GetMainFrame());
    std::filesystem::remove_all(folder);
}

}   // namespace
