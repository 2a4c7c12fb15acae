// The retention beads tool headless on a closed sphere "FixedModel" seen from
// above, its area curve "RetBeadsArea" a circle about the top: the opening
// diameter, typed and wheel diameters, moving the pattern, and OK, which
// replaces the model by its union with the beads.

#include "tray/core/CCastRetentionBeadsDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "objects/CObjPtCloud.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/core/CCastRetentionAreaTZDlg.h"

namespace {

using orvena::test::ToolDocument;
using Tool = CCastRetentionBeadsDlg;

// The view is square, so one scale in pixels per millimetre serves both directions.
constexpr int kPixels = 600;
constexpr float kRadius = 10.0f;

// Puts the model and the area curve into a fresh document and owns no tool: the dialog is created
// with new and ends its own life in OnOK or OnCancel, so the fixture follows it through a weak
// token.
class BeadsToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 600 pixels span 30 mm, twice the 15 given here, which makes the 20 pixels per
        // millimetre that the drag test counts on.
        td.views.Main().LookDownZ(0.0f, 0.0f, 15.0f, kPixels, kPixels);
        td.app.m_Settings.m_nStoreDimensions = 0;
        // The remembered sizes outlive a tool and a test. Without this reset the diameter accepted
        // in one test could become the opening value of the next.
        RememberedRetentionSizes() = CastRetentionMemory{};
        auto sphere = std::make_unique<CObjTriMesh>(orvena::test::MakeIcosphere(5, kRadius));
        sphere->SetName("FixedModel");
        sphere->SetStatus("Scan");
        // The pointer is taken before release() hands the sphere to the document. It stays valid
        // only as long as the document keeps that object, which OnOK ends.
        model = sphere.get();
        td.doc.AddObject(nullptr, sphere.release(), 0);
        // A circle of radius 4 about the top, counter-clockwise from above, on the sphere.
        auto curve = std::make_unique<CObjPtCloud>();
        // 72 points lie 5 degrees apart, at the constant height sqrt(100 - 16), about 9.17, so
        // that all of them lie on the sphere. The last point does not repeat the first.
        for (int k = 0; k < 72; ++k) {
            const double t = 2.0 * M_PI * k / 72.0;
            const float p[3] = {static_cast<float>(4.0 * std::cos(t)), static_cast<float>(4.0 * std::sin(t)),
                                static_cast<float>(std::sqrt(kRadius * kRadius - 16.0))};
            curve->AddPoint(CORVAPt::At(p));
        }
        curve->ComputeBoundingBox();
        curve->SetName("RetBeadsArea");
        td.doc.AddObject(nullptr, curve.release(), 0);
    }
    void TearDown() override
    {
        // After OnOK or OnCancel the tool is gone and the pointer dangles, so the token is asked
        // before the tool is touched. A test that stopped early still gets its tool closed here.
        if (!token.expired())
            tool->OnCancel();
    }
    // The model has to be set before Create, in the place of the caller that normally hands it
    // over. The token is fetched at once, while the tool certainly exists.
    Tool* Open()
    {
        tool = new Tool;
        token = tool->LifeToken();
        tool->m_pModel = model;
        tool->Create(Tool::TemplateId);
        tool->ShowWindow();
        return tool;
    }
    std::string Field() { return tool->GetWindow()->GetItemText(Tool::IdDiameter); }

    ToolDocument td;
    CObjTriMesh* model = nullptr;
    Tool* tool = nullptr;
    std::weak_ptr<char> token;
};

TEST_F(BeadsToolTest, OpensWithBeadsOfPointFourOverTheArea)
{
    Open();
    EXPECT_EQ(Field(), "0.400");
    EXPECT_GT(tool->m_TurnedRegion.GetNumTriangles(), 0);
    // Spheres of the template, several of them, every one within the area.
    ASSERT_GT(tool->m_Preview.GetNumPoints(), 0);
    // The preview is made of whole copies of the sphere template, so its point count divided by
    // the template's gives the number of beads, and a remainder would mean a broken copy.
    const int perSphere = tool->m_Builder.GetSphereTemplate().GetNumPoints();
    ASSERT_GT(perSphere, 0);
    EXPECT_EQ(tool->m_Preview.GetNumPoints() % perSphere, 0);
    EXPECT_GT(tool->m_Preview.GetNumPoints() / perSphere, 10);
    for (const CORVAPt& p : tool->m_Preview.m_vPoints)
        EXPECT_LT(std::hypot(p.x, p.y), 4.0f + 0.5f);
}

TEST_F(BeadsToolTest, DiameterByFieldAndWheel)
{
    Open();
    const int before = tool->m_Preview.GetNumPoints();
    // The same value again: no message, nothing rebuilt.
    tool->GetWindow()->SetItemText(Tool::IdDiameter, "0.4");
    // Leaving the field is what makes the tool read it. The text stays "0.4" instead of turning
    // into "0.400", which shows that an unchanged value does not even rewrite the field.
    tool->OnCommand(Tool::IdDiameter, NotifyKillFocus);
    EXPECT_EQ(Field(), "0.4");
    // The expected message is announced before the action that raises it. 1.2 lies above the upper
    // limit, so the field falls back to the last accepted 0.400.
    td.services.ui.ExpectMessage("Please enter a value between 0.150 and 1.000");
    tool->GetWindow()->SetItemText(Tool::IdDiameter, "1.2");
    tool->OnCommand(Tool::IdDiameter, NotifyKillFocus);
    EXPECT_EQ(Field(), "0.400");
    EXPECT_TRUE(td.services.ui.Done());
    tool->GetWindow()->SetItemText(Tool::IdDiameter, "0.8");
    tool->OnCommand(Tool::IdDiameter, NotifyKillFocus);
    EXPECT_FLOAT_EQ(tool->m_fDiameter, 0.8f);
    // Larger beads need more room in the same area, so fewer fit and the preview has fewer points.
    EXPECT_LT(tool->m_Preview.GetNumPoints(), before);
    // SHIFT: the view zooms; otherwise delta / 2400, clamped.
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_FLOAT_EQ(tool->m_fDiameter, 0.8f);
    // One notch of 120 adds 120 / 2400 = 0.05, taking 0.8 to 0.85.
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_EQ(Field(), "0.850");
    // Ten more notches would reach 1.35, so the value has to stop at the upper limit of 1.000.
    for (int k = 0; k < 10; ++k)
        tool->OnMouseWheel(0, 120, 0, 0);
    EXPECT_EQ(Field(), "1.000");
}

TEST_F(BeadsToolTest, ShiftsStayWithinOneDiameterAndRotationsKeepTheCentre)
{
    Open();
    const float centre[2] = {tool->m_fPatternCentre[0], tool->m_fPatternCentre[1]};
    // A whole view height turns by pi (vertical movement dominating).
    tool->OnRotateObject(300, 0);
    // The first call of a drag only sets its starting point. From there the mouse moves 10 pixels
    // sideways and 600 down, so the vertical part decides the angle.
    tool->OnRotateObject(310, kPixels);
    EXPECT_NEAR(tool->m_fRowDirection[0], -1.0f, 1e-4f);
    EXPECT_NEAR(tool->m_fColumnDirection[1], -1.0f, 1e-4f);
    tool->OnRotateObjectEnd(310, kPixels);
    EXPECT_EQ(tool->m_nDragState, Tool::DragNone);
    EXPECT_NEAR(tool->m_fPatternCentre[0], centre[0], 1e-4f);
    EXPECT_NEAR(tool->m_fPatternCentre[1], centre[1], 1e-4f);
    // 20 pixels are 1 mm here: 0.2 mm is taken, then 1 mm more is refused.
    tool->OnShiftObject(300, 300);
    // 4 pixels at 20 per millimetre move the centre by 0.2 mm.
    tool->OnShiftObject(304, 300);
    EXPECT_NEAR(tool->m_fPatternCentre[0] - centre[0], 0.2f, 1e-3f);
    // Another 20 pixels would bring the shift to 1.2 mm, beyond the bead diameter of 0.4. The step
    // is dropped as a whole, so the centre stays at 0.2 and is not moved up to the limit.
    tool->OnShiftObject(324, 300);
    EXPECT_NEAR(tool->m_fPatternCentre[0] - centre[0], 0.2f, 1e-3f);
    tool->OnShiftObjectEnd(324, 300);
    EXPECT_EQ(tool->m_nDragState, Tool::DragNone);
}

TEST_F(BeadsToolTest, OkReplacesTheModelByItsUnionWithTheBeads)
{
    Open();
    // The volume is read before OnOK, because the model is replaced there and must not be read
    // through the old pointer afterwards.
    const double volume = orvena::test::SignedVolume(*model);
    tool->OnOK();
    EXPECT_TRUE(token.expired());
    auto* result = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("FixedModel"));
    ASSERT_NE(result, nullptr);
    // Only the two addresses are compared. The result is a new object that took over the name and
    // the status of the model.
    EXPECT_NE(result, model);
    EXPECT_EQ(result->GetStatus(), "Scan");
    EXPECT_EQ(td.doc.GetObjects().FindByName("RetBeadsArea"), nullptr);
    EXPECT_TRUE(orvena::test::CheckMesh(*result).closed);
    EXPECT_GT(orvena::test::SignedVolume(*result), volume);
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Retention Beads");
    // OnOK stores the diameter in use, so the next opening can start from it.
    EXPECT_FLOAT_EQ(RememberedRetentionSizes().beadDiameter, 0.4f);
}

TEST_F(BeadsToolTest, CancelDeletesTheAreaCurveAndLeavesTheModel)
{
    Open();
    tool->OnCancel();
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(td.doc.GetObjects().FindByName("RetBeadsArea"), nullptr);
    // The same address, not just the same name, shows that Cancel did not swap the model.
    EXPECT_EQ(td.doc.GetObjects().FindByName("FixedModel"), model);
}

}   // namespace
