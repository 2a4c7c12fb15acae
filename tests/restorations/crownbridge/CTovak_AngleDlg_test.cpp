/*
 * Drives the angle tool without a real window: the tests set fields and sliders by hand, send the
 * matching notification through OnCommand, then read back angles, texts, slider positions and the
 * count of curve computations. The fixture puts one meshed crown into a test document, and Open
 * starts a tool on it. A test ends its tool with OnOK or OnCancel and does not use that pointer
 * again. Whether the crown was replaced or kept is read from object statuses in the document.
 */
#include "restorations/crownbridge/CTovak_AngleDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/DialogModel.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownParameterJobs.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CTovak_AngleDlg;

// The order of the members matters, since doc is bound to a part of tools. The crown's status
// "Imported" marks the original, so a test can tell it from a "Reduced Coping" result without
// holding on to the pointer.
class AngleToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CObjPtCloud cloud;
        orvena::test::MakeStumpShape(cloud, 36, 20);
        shape = new CObjTriMesh;
        auto* border = new CObjPtCloud;
        CTovak_Tools shapes;
        // A fatal failure here leaves SetUp at once and the test body is not run, so no test works
        // with a shape that was never added. The border is only an output the call requires and is
        // dropped right after.
        ASSERT_EQ(shapes.MeshShape(cloud, *shape, *border), 0);
        delete border;
        doc.AddObject(nullptr, shape, 0);
        shape->SetName("Crown");
        shape->SetStatus("Imported");
        shape->SetDisplayMode(dispShadedExtras);
    }
    // Runs after each test, so the dialog and message announced in the failure test are settled
    // here as well.
    void TearDown() override { EXPECT_TRUE(tools.services.ui.Done()); }

    // The tool on the crown seen from -y, opened in its headless window.
    Tool* Open(int vertical, int horizontal, float distance = 0.3f)
    {
        const float buccal[3] = {0, -1, 0}, occlusal[3] = {0, 0, 1};
        auto* tool = new Tool(0, shape, nullptr, buccal, occlusal, distance, vertical, horizontal);
        EXPECT_TRUE(tool->Create(Tool::IDD));
        return tool;
    }

    // Typing and leaving are two steps: the text is put into the field, then the kill-focus
    // notification makes the tool read it.
    static void Leave(Tool* tool, int editId, const std::string& text)
    {
        tool->GetWindow()->SetItemText(editId, text);
        tool->OnCommand(editId, NotifyKillFocus);
    }

    std::vector<CORVAObject*> WithStatus(const std::string& status) const
    {
        return orvena::test::ObjectsWithStatus(doc, status);
    }

    // Must stay declared before doc, which is initialised from it.
    orvena::test::ToolDocument tools;
    CORVADoc& doc = tools.doc;
    CObjTriMesh* shape = nullptr;
};

// The view turns to look along buccal; the angles arrive clamped in
// sliders and fields, and the first curve is computed.
TEST_F(AngleToolTest, OpensAlongBuccalWithClampedAngles)
{
    // Both angles lie outside their ranges, one above and one below: 200 becomes 180 and -5
    // becomes 0.
    Tool* tool = Open(200, -5);
    float direction[3], right[3], up[3];
    const COpenGLFunc& camera = tools.views.Main().GetOpenGL();
    camera.GetViewDirection(direction);
    camera.GetRightVector(right);
    camera.GetUpVector(up);
    EXPECT_NEAR(direction[1], -1.0f, 1e-5f);
    EXPECT_NEAR(right[0], 1.0f, 1e-5f);
    EXPECT_NEAR(up[2], 1.0f, 1e-5f);

    CToolWindow& window = *tool->GetWindow();
    EXPECT_EQ(window.GetCaption(), "Angles Transition Curve");
    EXPECT_EQ(tool->GetVerticalAngle(), 180);
    EXPECT_EQ(tool->GetHorizontalAngle(), 0);
    EXPECT_EQ(window.GetItemText(Tool::IDC_VERTICAL_EDIT), "180");
    EXPECT_EQ(window.GetItemText(Tool::IDC_HORIZONTAL_EDIT), "0");
    EXPECT_EQ(window.GetSliderPos(Tool::IDC_VERTICAL_SLIDER), 180);
    // The sliders limit positions themselves, to 180 and 90, apart from the clamping of the
    // opening angles.
    window.SetSliderPos(Tool::IDC_VERTICAL_SLIDER, 500);
    EXPECT_EQ(window.GetSliderPos(Tool::IDC_VERTICAL_SLIDER), 180);
    window.SetSliderPos(Tool::IDC_HORIZONTAL_SLIDER, 500);
    EXPECT_EQ(window.GetSliderPos(Tool::IDC_HORIZONTAL_SLIDER), 90);
    // Still the computation from opening: the positions set above came without a scroll
    // notification.
    EXPECT_EQ(tool->GetCurveUpdateCount(), 1);
    tool->OnCancel();
}

// A field recomputes only when its clamped value changes; text that is no
// integer keeps the angle and shows it again.
TEST_F(AngleToolTest, FieldsClampAndRecomputeOnlyOnChange)
{
    Tool* tool = Open(110, 30);
    CToolWindow& window = *tool->GetWindow();
    // A copy, because the tool's curve changes during the steps and is compared with this one at
    // the end.
    const std::vector<CORVAPt> at110 = tool->GetCurve().m_vPoints;
    EXPECT_GT(at110.size(), 0u);

    // updates is the running total since opening, which itself counts as 1, so the rows depend on
    // their order.
    struct Step {
        int id;
        const char* typed;
        const char* shown;
        int angle;
        int updates;
    };
    // From 110 and 30, "200" clamps to 180 and gives update 2. "180" and "999" end at the same 180
    // and "abc" is rejected, so the count stays 2. " 70x" is read as 70, update 3. In the other
    // field "95" becomes 90 and "-3" becomes 0, updates 4 and 5, while "0" changes nothing. The
    // last two rows restore the first angles.
    const Step steps[] = {
        {Tool::IDC_VERTICAL_EDIT, "200", "180", 180, 2}, {Tool::IDC_VERTICAL_EDIT, "180", "180", 180, 2},
        {Tool::IDC_VERTICAL_EDIT, "999", "180", 180, 2}, {Tool::IDC_VERTICAL_EDIT, "abc", "180", 180, 2},
        {Tool::IDC_VERTICAL_EDIT, " 70x", "70", 70, 3},  {Tool::IDC_HORIZONTAL_EDIT, "95", "90", 90, 4},
        {Tool::IDC_HORIZONTAL_EDIT, "-3", "0", 0, 5},    {Tool::IDC_HORIZONTAL_EDIT, "0", "0", 0, 5},
        {Tool::IDC_HORIZONTAL_EDIT, "30", "30", 30, 6},  {Tool::IDC_VERTICAL_EDIT, "110", "110", 110, 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        Leave(tool, s.id, s.typed);
        EXPECT_EQ(window.GetItemText(s.id), s.shown);
        const bool vertical = s.id == Tool::IDC_VERTICAL_EDIT;
        EXPECT_EQ(vertical ? tool->GetVerticalAngle() : tool->GetHorizontalAngle(), s.angle);
        EXPECT_EQ(window.GetSliderPos(vertical ? Tool::IDC_VERTICAL_SLIDER : Tool::IDC_HORIZONTAL_SLIDER), s.angle);
        EXPECT_EQ(tool->GetCurveUpdateCount(), s.updates);
    }
    // Back at the first angles: the same curve again.
    ASSERT_EQ(tool->GetCurve().m_vPoints.size(), at110.size());
    // Compared without tolerance: the curve may depend only on the current angles, not on those
    // passed through before.
    for (size_t i = 0; i < at110.size(); ++i)
        EXPECT_EQ(tool->GetCurve().m_vPoints[i].x, at110[i].x);
    tool->OnCancel();
}

// A slider that moves writes its field and recomputes; one that reports
// its old position does nothing.
TEST_F(AngleToolTest, SlidersUpdateFieldAndCurve)
{
    Tool* tool = Open(110, 30);
    CToolWindow& window = *tool->GetWindow();
    const size_t redraws = static_cast<size_t>(tools.views.updates);
    window.SetSliderPos(Tool::IDC_VERTICAL_SLIDER, 70);
    tool->OnCommand(Tool::IDC_VERTICAL_SLIDER, NotifyScroll);
    EXPECT_EQ(window.GetItemText(Tool::IDC_VERTICAL_EDIT), "70");
    EXPECT_EQ(tool->GetVerticalAngle(), 70);
    EXPECT_EQ(tool->GetCurveUpdateCount(), 2);
    EXPECT_GT(static_cast<size_t>(tools.views.updates), redraws);
    // The slider still stands at 70, the angle already taken over, so the count must stay at 2.
    tool->OnCommand(Tool::IDC_VERTICAL_SLIDER, NotifyScroll);
    EXPECT_EQ(tool->GetCurveUpdateCount(), 2);
    window.SetSliderPos(Tool::IDC_HORIZONTAL_SLIDER, 45);
    tool->OnCommand(Tool::IDC_HORIZONTAL_SLIDER, NotifyScroll);
    EXPECT_EQ(window.GetItemText(Tool::IDC_HORIZONTAL_EDIT), "45");
    EXPECT_EQ(tool->GetCurveUpdateCount(), 3);
    tool->OnCancel();
}

// OK builds the coping in the shape's place and closes; the hidden object
// is none again afterwards.
TEST_F(AngleToolTest, OkReplacesTheShapeAndCloses)
{
    // Hidden beforehand, so that the -1 checked below shows a reset and not merely an untouched
    // default.
    tools.views.SetHiddenObject(shape->GetId());
    Tool* tool = Open(110, 30);
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.views.Main().GetHiddenObject(), -1);
    const std::vector<CORVAObject*> results = WithStatus("Reduced Coping");
    ASSERT_EQ(results.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(results[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Crown");
    EXPECT_EQ(result->GetMosaicIndex(), result->GetId());
    // The original has left the document, so the fixture's shape pointer is not used from here on.
    EXPECT_TRUE(WithStatus("Imported").empty());
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(tools.services.status.Texts(0).back(), "Ready");
    // No undo step of its own.
    EXPECT_NE(doc.m_Undo.GetStepLabel(), "Reduced Coping");
}

// A reduction that fails (the asked distance cancelled) says so, keeps the
// shape and closes all the same; Cancel closes without a result.
TEST_F(AngleToolTest, FailureAndCancelKeepTheShape)
{
    // With the distance -1 OnOK asks for one in a dialog. The handler returns false, which cancels
    // it, and the failure message follows. Both are announced before OnOK because they come up
    // during that call.
    Tool* tool = Open(110, 30, -1.0f);
    tools.services.ui.ExpectDialog(CTovak_PartlyRedCopingDlg::IDD,
                                   [](orvena::platform::DialogModel&) { return false; });
    tools.services.ui.ExpectMessage("Offsetting failed");
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(WithStatus("Imported").size(), 1u);
    EXPECT_EQ(tools.services.status.Texts(0).back(), "Ready");

    // The crown is still usable because the failed run kept it. A second tool on it checks that
    // Cancel also resets the hidden object.
    tools.views.SetHiddenObject(shape->GetId());
    tool = Open(110, 30);
    tool->OnCancel();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.views.Main().GetHiddenObject(), -1);
    EXPECT_EQ(WithStatus("Imported").size(), 1u);
    EXPECT_TRUE(WithStatus("Reduced Coping").empty());
}

}   // namespace
