// The stump detection's command: mode 0 splits every stump into "Jaw",
// "Cap" and "Prepline" in one undo step, an object without a line is named
// in a message, modes 1 and 2 open their views and change no object; the
// objects the views hide come back when they close.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/dialogs/CPLDebugDlg.h"
#include "prepline/dialogs/CPLUndercutDlg.h"
#include "support/MeshShapes.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::StumpShape;

struct DetectCommand : ::testing::Test {
    DetectCommand()
    {
        StumpShape shape;
        shape.centreX = 4.0f;
        mesh = new CObjTriMesh(orvena::test::MakeStumpMesh(shape, 120, 0.06f));
        mesh->SetName("Stump");
        mesh->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, mesh, 0);
    }
    std::vector<std::string> Statuses() const
    {
        std::vector<std::string> out;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o->GetStatus());
        return out;
    }

    orvena::test::ToolDocument tools;
    CObjTriMesh* mesh = nullptr;
};

TEST_F(DetectCommand, ModeZeroSplitsTheStumpNamesWhatFailsAndUndoBringsTheStumpBack)
{
    // A flat plate first has no stump axis: its name goes into the message,
    // and the stump after it is split all the same.
    auto* plate = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
    plate->SetName("Plate %s");
    plate->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, plate, 0);
    tools.services.ui.ExpectMessage("Could not find prepline in object Plate %s");
    CORVAPLDetection detector;
    detector.DetectPrepLine(std::vector<CORVAObject*>{plate, mesh}, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Detect Prepline");
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "Jaw", "Cap", "Prepline"}));
    auto* jaw = dynamic_cast<CObjTriMesh*>(tools.doc.GetObjects().GetFirst()->GetNext());
    auto* cap = dynamic_cast<CObjTriMesh*>(jaw ? jaw->GetNext() : nullptr);
    auto* line = dynamic_cast<CObjPtCloud*>(cap ? cap->GetNext() : nullptr);
    ASSERT_TRUE(jaw && cap && line);
    EXPECT_EQ(cap->GetColor(), 255u);
    EXPECT_EQ(line->GetColor(), 0xFFFFu);
    EXPECT_EQ(line->GetDisplayMode(), 5);
    EXPECT_EQ(line->m_cDrawFlags & 6, 6);
    EXPECT_EQ(line->GetNumPoints(), 80);
    // World coordinates: the line at the shoulder of the stump at x = 4.
    for (const CORVAPt& p : line->m_vPoints) {
        EXPECT_NEAR(std::hypot(p.x - 4.0f, p.y), StumpShape::ShoulderRadius, 0.1f);
        EXPECT_NEAR(p.z, StumpShape::ShoulderHeight, 0.1f);
    }
    float box[6];
    cap->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(box[4], StumpShape::ShoulderHeight, 0.15f);
    EXPECT_NEAR(box[5], StumpShape::TopHeight, 0.01f);
    EXPECT_GT(jaw->GetNumTriangles(), 0);

    tools.doc.m_Undo.Undo();
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 2);
    bool stumpBack = false;
    for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        stumpBack = stumpBack || o == mesh;
    EXPECT_TRUE(stumpBack);
}

TEST_F(DetectCommand, ModesOneAndTwoOpenTheirViewsWithoutChangingTheDocument)
{
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        CORVAPLDetection detector;
        detector.DetectPrepLine(std::vector<CORVAObject*>{mesh}, mode);
        ASSERT_TRUE(tools.services.ui.Done());
        EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
        auto* tool = dynamic_cast<CInteractionDlg*>(tools.views.Current());
        ASSERT_NE(tool, nullptr);
        if (mode == 2)
            EXPECT_NE(dynamic_cast<CPLUndercutDlg*>(tool), nullptr);
        else
            EXPECT_NE(dynamic_cast<CPLDebugDlg*>(tool), nullptr);
        tool->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
        EXPECT_EQ(mesh->GetVisible(), 1) << "the view gives the stump back";
    }
    std::string label;
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1) << "nothing changed, so there is nothing to undo";
}

}   // namespace
