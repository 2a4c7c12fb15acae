// The stump analysis commands in the running program: "Calc Axis" (33218)
// and "Calc Equator" (33219) on the bulge stump, then "Calc Fissures"
// (33226) on the grooved crown, each one undo step. With ORVENA_SHOT_DIR
// set the screens are saved as "stump-axis-equator.png" and
// "crown-fissures.png".

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"
#include "support/GroovedCrown.h"
#include "support/StumpShapes.h"

namespace {

// Runs three analysis commands through the dispatcher in a started program and judges them by the
// status texts of the objects they leave in the document. The helpers flatten the document's
// linked object list and search it by status. The test is one chain: the equator run starts from
// the document the axis run left, and each undo must take back just the command before it, so the
// order of the steps matters.
std::vector<CORVAObject*> Objects(CORVADoc* doc)
{
    std::vector<CORVAObject*> out;
    for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
        out.push_back(o);
    return out;
}

// rfind with position 0 can match only at the start, so this is a prefix test: "Fissure " counts
// "Fissure 1" and "Fissure 2" alike.
int CountWithStatus(CORVADoc* doc, const std::string& prefix)
{
    int n = 0;
    for (CORVAObject* o : Objects(doc))
        n += o->GetStatus().rfind(prefix, 0) == 0;
    return n;
}

// Needs both the type and the exact status, and gives the first match in document order or null.
template <class T>
T* WithStatus(CORVADoc* doc, const std::string& status)
{
    for (CORVAObject* o : Objects(doc))
        if (auto* t = dynamic_cast<T*>(o); t && o->GetStatus() == status)
            return t;
    return nullptr;
}

TEST(StumpAnalysisApp, AxisEquatorAndFissuresWithUndo)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(1000, 700);

    const orvena::test::BulgeStumpShape shape;
    auto* stump = new CObjTriMesh(orvena::test::MakeBulgeStumpMesh(shape, 160, 0.1f));
    stump->SetName("Stump");
    stump->ComputeBoundingBox();
    doc->AddObject(nullptr, stump, 1);
    doc->UpdateAllViews(0);

    // DispatchCommand gets only the document, so selection and command id must be stored there
    // first.
    const auto run = [&](CORVAObject* object, int id) {
        doc->m_Selection1 = {object};
        doc->m_nCommandId = id;
        DispatchCommand(doc);
        orvena::test::Settle(50);
    };

    run(stump, 33218);
    ASSERT_EQ(CountWithStatus(doc, "Axis"), 1);
    run(stump, 33219);
    // The equator command adds an axis object of its own beside the point cloud. One undo must
    // remove both, which is why the count falls back to 1 below.
    EXPECT_EQ(CountWithStatus(doc, "Axis"), 2);
    const CObjPtCloud* equator = WithStatus<CObjPtCloud>(doc, "Equator");
    ASSERT_NE(equator, nullptr);
    ASSERT_GT(equator->GetNumPoints(), 100);
    float worst = 0.0f;
    // Keeps the largest height error, so a single stray point fails the test.
    for (const CORVAPt& p : equator->m_vPoints)
        worst = std::max(worst, std::fabs(p.z - orvena::test::BulgeStumpShape::BulgeHeight));
    EXPECT_LT(worst, 0.2f);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("stump-axis-equator", frame);

    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle(30);
    EXPECT_EQ(WithStatus<CObjPtCloud>(doc, "Equator"), nullptr);
    EXPECT_EQ(CountWithStatus(doc, "Axis"), 1);

    stump->SetVisible(0);
    auto* crown = new CObjTriMesh(orvena::test::MakeGroovedCrownMesh(0.1f));
    crown->SetName("Crown");
    crown->ComputeBoundingBox();
    doc->AddObject(nullptr, crown, 1);
    doc->UpdateAllViews(0);
    run(crown, 33226);
    EXPECT_GE(CountWithStatus(doc, "Fissure "), 1);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("crown-fissures", frame);
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle(30);
    EXPECT_EQ(CountWithStatus(doc, "Fissure "), 0);
}

}   // namespace
