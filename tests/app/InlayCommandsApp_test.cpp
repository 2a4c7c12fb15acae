// The inlay preparation-line commands in the running program on the
// synthetic inlay cavity: "Find Base" (33197) adds the floor's border and
// direction, "Estimation" (33198) the estimated line around the rim, and
// the guide-curve detection's debug run (33132) docks its "PL-Debug" viewer
// over the hidden cavity and gives the document back as it was, its undo
// step too: Undo then takes the estimation away. With ORVENA_SHOT_DIR set
// the screens are saved as "inlay-base-estimation.png" and
// "inlay-detection-debug.png".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "resources/CommandIds.h"
#include "support/CavityShapes.h"

namespace {

using orvena::test::CavityShape;

std::vector<CORVAObject*> Objects(CORVADoc* doc)
{
    std::vector<CORVAObject*> out;
    for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
        out.push_back(o);
    return out;
}

CObjPtCloud* CloudWithStatus(CORVADoc* doc, const std::string& status)
{
    for (CORVAObject* o : Objects(doc))
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(o); cloud && cloud->GetStatus() == status)
            return cloud;
    return nullptr;
}

TEST(InlayCommandsApp, FindBaseEstimationAndTheDebugRunOnTheCavityWithUndo)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(1000, 700);

    const CavityShape shape;
    auto* cavity = new CObjPtCloud(orvena::test::MakeCavityCloud(shape, 0.05f));
    cavity->SetName("Cavity");
    cavity->ComputeBoundingBox();
    doc->AddObject(nullptr, cavity, 1);
    doc->UpdateAllViews(0);

    const auto run = [&](int id) {
        doc->m_Selection1 = {cavity};
        doc->m_nCommandId = id;
        DispatchCommand(doc);
        orvena::test::Settle(50);
    };

    run(33197);
    const CObjPtCloud* base = CloudWithStatus(doc, "Base curve");
    ASSERT_NE(base, nullptr);
    EXPECT_LT(CavityShape::MaxDistanceToLoop(base->m_vPoints, shape.FloorBorder(0.05f)), 0.5f);

    run(33198);
    const CObjPtCloud* estimation = CloudWithStatus(doc, "Estimation");
    ASSERT_NE(estimation, nullptr);
    EXPECT_GT(estimation->GetNumPoints(), 100);
    EXPECT_LT(CavityShape::MaxDistanceToLoop(estimation->m_vPoints, shape.Rim(0.05f)), 0.15f);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("inlay-base-estimation", frame);

    const std::vector<CORVAObject*> before = Objects(doc);
    run(33132);
    auto* view = static_cast<CORVAView*>(frame->GetMainView());
    auto* viewer = dynamic_cast<CInteractionDlg*>(view->GetInteractionElement());
    ASSERT_NE(viewer, nullptr);
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(viewer->GetWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(cavity->GetVisible(), 0);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("inlay-detection-debug", frame);
    window->Panel()->close();
    orvena::test::Settle(50);
    EXPECT_EQ(view->GetInteractionElement(), nullptr);
    EXPECT_EQ(Objects(doc), before);
    EXPECT_EQ(cavity->GetVisible(), 1);

    // The debug run left the undo step alone: Undo takes the estimation away.
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle(30);
    EXPECT_EQ(CloudWithStatus(doc, "Estimation"), nullptr);
    EXPECT_NE(CloudWithStatus(doc, "Base curve"), nullptr);
    EXPECT_EQ(Objects(doc).size(), 3u);
}

}   // namespace
