// "Detect Prepline" (32906) and "Mesh Slices" (32935) in the running program
// on a scanned stump: the dialogs are answered with their defaults, the
// matching library's finder cuts the stump at its margin and the slices are
// meshed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "support/StumpShapes.h"

namespace {

// The program with its real dialogs and message boxes, as a technician sees it.
struct StumpInTheProgram : ::testing::Test {
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp({}, nullptr, true, true);
        ASSERT_TRUE(running->started);
        frame = running->app->GetMainFrame();
        doc = running->app->GetDocument();
        view = frame->GetMainView();
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
    }
    void TearDown() override
    {
        running.reset();
        orvena::test::Settle(20);
    }

    CObjPointCloud* AddStump(const orvena::test::StumpShape& shape)
    {
        doc->OnClearAll();
        auto* cloud = new CObjPointCloud(0, 1);
        for (const CORVAPt& p : orvena::test::MakeMarginStumpCloud(shape, 0.05f).m_vPoints)
            cloud->AddNewPoint(p.x, p.y, p.z);
        cloud->ComputeBoundingBox();
        doc->AddObject(nullptr, cloud, 1);
        cloud->SetName("Stump");
        doc->UpdateAllViews(0);
        orvena::test::Settle(50);
        return cloud;
    }

    // Runs a command on the stump, accepting every modal dialog it opens as
    // it comes (and shooting the first).
    int Run(int command, CObjPointCloud* stump, const std::string& shot)
    {
        int dialogs = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (dialogs++ == 0)
                    orvena::test::ShootScreen(shot, dialog);
                dialog->accept();
            }
        });
        answer.start(20);
        doc->m_Selection1 = {stump};
        doc->m_nCommandId = command;
        DispatchCommand(doc);
        answer.stop();
        doc->UpdateAllViews(0);
        orvena::test::Settle(50);
        return dialogs;
    }

    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
};

TEST_F(StumpInTheProgram, DetectPreplineAddsTheCutAndTheLineOnTheMargin)
{
    orvena::test::StumpShape shape;
    shape.marginTilt = 1.0f;
    CObjPointCloud* stump = AddStump(shape);
    EXPECT_EQ(Run(orvena::document::cmd::DetectPrepline, stump, "detect-prepline-dialog"), 1);
    orvena::test::ShootScreen("detect-prepline-result", frame);

    CObjPointCloud* cut = nullptr;
    CObjPointCloud* line = nullptr;
    for (CORVAObject* o : Objects())
        if (auto* c = dynamic_cast<CObjPointCloud*>(o)) {
            if (c->GetStatus() == "Cut")
                cut = c;
            else if (c->GetStatus() == "Prepline")
                line = c;
        }
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetNumPoints(), 200);
    // On the dialog's defaults the line keeps within 0.2 mm of a sharp margin.
    for (int i = 0; i < line->GetNumPoints(); ++i) {
        const auto* p = line->GetPoint(i);
        EXPECT_NEAR(p->z, shape.MarginHeight(std::atan2(p->y - shape.centreY, p->x - shape.centreX)), 0.2f) << i;
    }
    EXPECT_LT(cut->GetNumPoints(), stump->GetNumPoints());

    doc->m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{stump});
}

TEST_F(StumpInTheProgram, MeshSlicesMeshesTheStumpOnTheFinderSlices)
{
    CObjPointCloud* stump = AddStump(orvena::test::StumpShape{});
    EXPECT_GE(Run(32935, stump, "mesh-slices-dialog"), 1);
    orvena::test::ShootScreen("mesh-slices-result", frame);
    CObjTriangCloud* meshed = nullptr;
    for (CORVAObject* o : Objects())
        if (auto* t = dynamic_cast<CObjTriangCloud*>(o))
            meshed = t;
    ASSERT_NE(meshed, nullptr);
    EXPECT_GT(meshed->GetNumTriangles(), 1000);
}

}   // namespace
