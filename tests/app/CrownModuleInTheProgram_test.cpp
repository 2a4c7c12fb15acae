// The crown module's commands in the running program, as a technician would
// send them through the dispatcher: a pontic shape read as a cloud is meshed
// ("Mesh Shape"), its buccal reduction area found ("Find Reduction Area
// Front") and the pontic partly reduced inside it ("Partly Reduced Coping
// Pontic Front"); every modal dialog is the real window, accepted as it comes.

#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "restorations/crownbridge/CopingCommands.h"
#include "restorations/crownbridge/CrownShapeCommands.h"
#include "restorations/crownbridge/FindAreaCommands.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"

namespace {

struct CrownInTheProgram : orvena::test::RealDialogsProgram {
    CORVAObject* FindByStatus(const std::string& status) const
    {
        for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == status)
                return o;
        return nullptr;
    }
};

TEST_F(CrownInTheProgram, APonticIsMeshedItsAreaFoundAndItIsPartlyReduced)
{
    auto* shape = new CObjPtCloud;
    orvena::test::MakePonticShape(*shape, 72, 40);
    doc->AddObject(nullptr, shape, 1);
    shape->SetName("Pontic");
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);

    EXPECT_EQ(RunAcceptingDialogs(orvena::restorations::cmd::MeshShape, {shape}, "crown-mesh-shape-dialog"), 1);
    auto* mesh = dynamic_cast<CObjTriMesh*>(FindByStatus("Meshed"));
    ASSERT_NE(mesh, nullptr);
    const orvena::test::MeshCheck meshed = orvena::test::CheckMesh(*mesh);
    EXPECT_EQ(meshed.boundaryEdges, 0) << meshed.Describe();
    EXPECT_TRUE(meshed.oriented) << meshed.Describe();
    // The tooth axes come from the view: buccal toward the eye, mesial to the
    // right, occlusal up.
    view->OnResetView();
    const float right[3] = {1, 0, 0}, up[3] = {0, 0, 1}, eye[3] = {0, -1, 0};
    ASSERT_TRUE(view->SetViewAxes(right, up, eye));
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);
    orvena::test::ShootScreen("crown-meshed", frame);

    EXPECT_EQ(RunAcceptingDialogs(orvena::restorations::cmd::FindReductionAreaFront, {mesh}, "crown-find-area-dialog"),
              1);
    CORVAObject* curve = FindByStatus("Transition curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_GT(dynamic_cast<CObjPtCloud*>(curve)->GetNumPoints(), 10);
    orvena::test::ShootScreen("crown-transition-curve", frame);

    EXPECT_EQ(RunAcceptingDialogs(orvena::restorations::cmd::PartlyReducedCopingPonticFront, {mesh},
                                  "crown-partly-reduced-dialog"),
              2);
    auto* coping = dynamic_cast<CObjTriMesh*>(FindByStatus("Reduced Coping"));
    ASSERT_NE(coping, nullptr);
    EXPECT_GT(coping->GetNumTriangles(), 1000);
    orvena::test::ShootScreen("crown-partly-reduced", frame);
}

}   // namespace
