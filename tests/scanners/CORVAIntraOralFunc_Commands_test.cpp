// The feature-point commands as the dispatcher runs them: 33287 asks for
// the meshes in its second stage and writes the file, 33295 adds the
// concave and convex feature clouds of each mesh in one undo step.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScannerCommandTest.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "scanners/intraoral/IntraOralCommands.h"
#include "support/GroovedCrown.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

namespace cmd = orvena::scanners::cmd;
namespace pdlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

class IntraOralCommandTest : public orvena::test::ScannerCommandTest {
protected:
    IntraOralCommandTest() { orvena::scanners::RegisterIntraOralCommands(); }
    ~IntraOralCommandTest() override
    {
        CORVADispatcher::Unregister(cmd::StoreFeaturePoints);
        CORVADispatcher::Unregister(cmd::CalculateFeaturePoints);
    }
};

TEST_F(IntraOralCommandTest, StoreFeaturePointsAsksForTheMeshesInItsSecondStage)
{
    CObjPtCloud features;
    CORVAPt p;
    features.AddPoint(p);
    features.ComputeBoundingBox();
    CObjPtCloud* cloud = Add(std::move(features), "features");
    Add(orvena::test::MakeGrid(3, 3), "mesh");
    Run(cmd::StoreFeaturePoints, {cloud});
    // One mesh to choose from: the gathering hands it over at once.
    const std::filesystem::path file = log.services.env.userDataFolder / "FeaturePts.bin";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 12u);
    EXPECT_TRUE(log.Contains("Mesh 0: 1/1 points\n")) << log.Text();
}

// On a first start the user's data folder is not there yet: the file is
// written all the same.
TEST_F(IntraOralCommandTest, StoreFeaturePointsMakesTheUsersDataFolder)
{
    const std::filesystem::path saved = log.services.env.userDataFolder;
    log.services.env.userDataFolder = saved / "not yet made";
    std::filesystem::remove_all(log.services.env.userDataFolder);
    CObjPtCloud features;
    features.AddPoint(CORVAPt());
    CObjPtCloud* cloud = Add(std::move(features), "features");
    Add(orvena::test::MakeGrid(3, 3), "mesh");
    Run(cmd::StoreFeaturePoints, {cloud});
    const std::filesystem::path file = log.services.env.userDataFolder / "FeaturePts.bin";
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove_all(log.services.env.userDataFolder);
    log.services.env.userDataFolder = saved;
}

TEST_F(IntraOralCommandTest, CalculateFeaturePointsAddsConcaveAndConvexClouds)
{
    const int savedPtSize = CORVAApp::GetCurrent()->m_Settings.m_nDefaultPtSize;
    CORVAApp::GetCurrent()->m_Settings.m_nDefaultPtSize = 2;
    CObjTriMesh* crown = Add(orvena::test::MakeGroovedCrownMesh(0.1f), "crown");
    crown->SetStatus("Scan");
    CObjTriMesh* flat = Add(orvena::test::MakeGrid(6, 6), "flat");

    // Cancel: nothing happens.
    log.services.ui.ExpectDialog(pdlg::KeepOldDataTemplate, [](DialogModel&) { return false; });
    Run(cmd::CalculateFeaturePoints, {crown, flat});
    EXPECT_EQ(Count(), 2);

    log.services.ui.ExpectDialog(pdlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Calculate Feature Points");
        EXPECT_TRUE(m.GetBool(pdlg::KeepOldDataCheck));
        m.SetBool(pdlg::KeepOldDataCheck, false);
        return true;
    });
    Run(cmd::CalculateFeaturePoints, {crown, flat});
    CORVAApp::GetCurrent()->m_Settings.m_nDefaultPtSize = savedPtSize;
    EXPECT_TRUE(log.services.ui.Done());

    const auto concave = WithStatus("Concave Features");
    const auto convex = WithStatus("Convex Features");
    ASSERT_EQ(concave.size(), 1u);   // the flat mesh has none
    ASSERT_EQ(convex.size(), 1u);
    for (CORVAObject* o : {concave[0], convex[0]}) {
        auto* c = dynamic_cast<CObjPtCloud*>(o);
        ASSERT_NE(c, nullptr);
        EXPECT_GT(c->GetNumPoints(), 0);
        EXPECT_EQ(c->GetName(), "crown");
        EXPECT_EQ(c->GetPointSize(), 7.0f);
        for (const CORVAPt& q : c->m_vPoints) {
            EXPECT_EQ(q.tag, 0);
            EXPECT_EQ(q.nx * q.nx + q.ny * q.ny + q.nz * q.nz, 0.0f);
        }
    }
    EXPECT_EQ(concave[0]->GetColor(), 0xFF0000u);
    EXPECT_EQ(convex[0]->GetColor(), 0x0000FFu);
    // The grooves are concave, far from the crown's convex rims.
    for (const CORVAPt& q : static_cast<CObjPtCloud*>(concave[0])->m_vPoints)
        EXPECT_GT(q.z, 4.0f);
    // Keep old data cleared: both meshes left into the undo step.
    EXPECT_EQ(Count(), 2);
    ASSERT_FALSE(log.services.status.Texts(0).empty());
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(WithStatus("Scan").size(), 1u);
}

}   // namespace
