// The retention offset tool headless: a shell that cannot be built leaves
// nothing behind, an unreadable offset keeps the tool open, and a built
// shell becomes "RetentionOffsetIP" in its own undo step and opens the
// holes-and-stops tool on it. Also the curve tool's follow-ups 9 and 13.

#include "tray/core/CCastRetentionOffsetDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "analysis/curves/CPreplineDlg.h"
#include "objects/CObjPtCloud.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/core/CCastRetentionAreaTZDlg.h"
#include "tray/core/CCastRetentionBeadsDlg.h"

namespace {

using orvena::test::ToolDocument;
using Tool = CCastRetentionOffsetDlg;

// Sets up the view and the remembered sizes only. Each test chooses the objects in the document
// itself, since a missing model or border is part of what is tested.
class OffsetToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, 15.0f, 600, 600);
        td.app.m_Settings.m_nStoreDimensions = 0;
        // The sizes are shared by all tools of the process. One test below expects an offset of 0
        // after a failure, which holds only from a cleared memory.
        RememberedRetentionSizes() = CastRetentionMemory{};
    }
    void TearDown() override
    {
        // In a test that never calls Open the token is empty and counts as expired, so the null
        // tool pointer is not used.
        if (!token.expired())
            tool->OnCancel();
        // A successful OnOK leaves the holes-and-stops tool as the current view. It is closed here
        // too, while the document and the views of the fixture still exist.
        if (auto* next = dynamic_cast<CCastRetentionAreaTZDlg*>(td.views.Current()))
            next->OnCancelButton();
    }
    // Adds the sphere, the closed border curve, or both, under the names by which the tool finds
    // them in the document.
    void AddModelAndBorder(bool model, bool border)
    {
        if (model) {
            auto sphere = std::make_unique<CObjTriMesh>(orvena::test::MakeIcosphere(5, 10.0f));
            sphere->SetName("FixedModel");
            td.doc.AddObject(nullptr, sphere.release(), 0);
        }
        if (border) {
            auto curve = std::make_unique<CObjPtCloud>();
            for (int k = 0; k < 72; ++k) {
                const double t = 2.0 * M_PI * k / 72.0;
                // With radius 4 the height is sqrt(84), about 9.17, which puts the curve on the
                // sphere of radius 10.
                const float p[3] = {static_cast<float>(4.0 * std::cos(t)), static_cast<float>(4.0 * std::sin(t)),
                                    static_cast<float>(std::sqrt(100.0 - 16.0))};
                curve->AddPoint(CORVAPt::At(p));
            }
            curve->ComputeBoundingBox();
            curve->SetName("RetentionBorder");
            td.doc.AddObject(nullptr, curve.release(), 0);
        }
    }
    // Nothing is handed to the tool here, unlike in the beads test: model and border are looked up
    // in the document.
    Tool* Open()
    {
        tool = new Tool;
        token = tool->LifeToken();
        tool->Create(Tool::TemplateId);
        tool->ShowWindow();
        return tool;
    }
    CORVAObject* Find(const char* name) { return td.doc.GetObjects().FindByName(name); }

    ToolDocument td;
    Tool* tool = nullptr;
    std::weak_ptr<char> token;
};

TEST_F(OffsetToolTest, AShellThatFailsLeavesNothingBehind)
{
    // Without a fixed model no shell can be built.
    AddModelAndBorder(false, true);
    Open();
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdOffset), "0.500");
    // The border curve is used up even though the shell fails. No undo step is left, and the
    // offset of 0.500 shown in the field is not remembered.
    tool->OnOK();
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(Find("RetentionOffsetIP"), nullptr);
    EXPECT_EQ(Find("RetentionBorder"), nullptr);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
    EXPECT_FLOAT_EQ(RememberedRetentionSizes().offset, 0.0f);
}

TEST_F(OffsetToolTest, AnUnreadableOffsetShowsInvalidParametersAndStaysOpen)
{
    AddModelAndBorder(true, true);
    Open();
    tool->GetWindow()->SetItemText(Tool::IdOffset, "abc");
    td.services.ui.ExpectMessage("Invalid parameters!");
    // The text is refused before anything is consumed, so the border curve is still there for a
    // second try. TearDown then cancels the open tool.
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_FALSE(token.expired());
    EXPECT_NE(Find("RetentionBorder"), nullptr);
    EXPECT_EQ(Find("RetentionOffsetIP"), nullptr);
}

TEST_F(OffsetToolTest, ABuiltShellOpensTheHolesAndStopsToolOnIt)
{
    AddModelAndBorder(true, true);
    Open();
    tool->GetWindow()->SetItemText(Tool::IdOffset, "0.6");
    tool->OnOK();
    EXPECT_TRUE(token.expired());
    auto* offset = dynamic_cast<CObjTriMesh*>(Find("RetentionOffsetIP"));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->GetStatus(), "Calculated");
    // The count kept in this member is the number of triangles the next tool takes as its work
    // mesh, as compared below. Zero would leave that tool with an empty mesh.
    EXPECT_GT(offset->m_nScanGridSize, 0);
    EXPECT_EQ(Find("RetentionBorder"), nullptr);
    EXPECT_FLOAT_EQ(RememberedRetentionSizes().offset, 0.6f);
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Retention Area");
    // The offset tool has already ended, so its follower is reached through the current view.
    auto* next = dynamic_cast<CCastRetentionAreaTZDlg*>(td.views.Current());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_WorkMesh.GetNumTriangles(), offset->m_nScanGridSize);
    // Its Cancel takes the offset out again through the same undo step.
    next->OnCancelButton();
    EXPECT_EQ(Find("RetentionOffsetIP"), nullptr);
    EXPECT_EQ(Find("RetentionArea"), nullptr);
}

TEST_F(OffsetToolTest, TheCurveToolOpensTheOffsetAndBeadsToolsForTypesNineAndThirteen)
{
    // The curve tool knows its followers only through a table filled at run time, so the
    // registration has to come before its OnOK.
    RegisterCastRetentionFollowUps();
    AddModelAndBorder(true, false);
    // The same model serves both rounds, which works because cancelling either follower leaves it
    // in the document.
    auto* model = dynamic_cast<CObjTriMesh*>(Find("FixedModel"));
    for (int type : {9, 13}) {
        auto* curveTool = new CPreplineDlg;
        curveTool->SetCurveType(type);
        curveTool->SetObjectList({model});
        curveTool->Create(CPreplineDlg::TemplateId);
        // The curve is given directly in place of one drawn with the mouse. OnOK turns it into the
        // border or the area curve and opens the follower for the type.
        curveTool->m_pWorkingCurve = std::make_unique<CObjPtCloud>();
        for (int k = 0; k < 72; ++k) {
            const double t = 2.0 * M_PI * k / 72.0;
            const float p[3] = {static_cast<float>(4.0 * std::cos(t)), static_cast<float>(4.0 * std::sin(t)),
                                static_cast<float>(std::sqrt(100.0 - 16.0))};
            curveTool->m_pWorkingCurve->AddPoint(CORVAPt::At(p));
        }
        curveTool->OnOK();
        if (type == 9) {
            auto* offsetTool = dynamic_cast<CCastRetentionOffsetDlg*>(td.views.Current());
            ASSERT_NE(offsetTool, nullptr);
            EXPECT_NE(offsetTool->m_pBorderCurve, nullptr);
            // Closing the follower here clears the current view and its curve before the second
            // type runs.
            offsetTool->OnCancel();
            EXPECT_EQ(Find("RetentionBorder"), nullptr);
        } else {
            auto* beads = dynamic_cast<CCastRetentionBeadsDlg*>(td.views.Current());
            ASSERT_NE(beads, nullptr);
            EXPECT_EQ(beads->m_pModel, model);
            beads->OnCancel();
            EXPECT_EQ(Find("RetBeadsArea"), nullptr);
        }
    }
    // The table belongs to the class and outlives the fixture, so both entries are emptied to keep
    // later tests of the curve tool from opening these dialogs.
    CPreplineDlg::SetFollowUpTool(9, {});
    CPreplineDlg::SetFollowUpTool(13, {});
}

}   // namespace
