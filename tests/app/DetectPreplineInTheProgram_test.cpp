// "Detect Prepline" (32906) and "Mesh Slices" (32935) in the running program
// on a scanned stump: the dialogs are answered with their defaults, the
// matching library's finder cuts the stump at its margin and the slices are
// meshed.

#include <gtest/gtest.h>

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
struct StumpInTheProgram : orvena::test::RealDialogsProgram {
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

    int Run(int command, CObjPointCloud* stump, const std::string& shot)
    {
        return RunAcceptingDialogs(command, {stump}, shot);
    }

    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }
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
