// The occlusal rim tool behind the wizard's panel, on a flat plate at z = 0
// with the occlusal plane z = 10 and an arch as the rim curve: opening from
// the stored values or the defaults, the field table with its range message
// through the panel's codes and the wizard's mirrors, the notch switch, the
// wheel over each handle (Ctrl: height mode) and its timer, the Ctrl key, the
// close refusal and the end through code -1.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/Vec3.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/COpenGLFunc.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/wizard/CKerbixBiteRimDlg.h"

namespace {

using Tool = CKerbixBiteRimDlg;

constexpr int kPixels = 600;
constexpr float kHalfView = 40.0f;

// The wizard as the tool sees it: a window with the mirror controls and the
// hand-back.
using RecordingWizard = orvena::test::RecordingOwner;

// The points run from (-r, 0) through the top near (0, r) to (r, 0). Dividing by 299, not 300,
// puts the last of the 300 points exactly on the right end (phi = 0).
CObjPtCloud Arch(float r, float z)
{
    CObjPtCloud curve;
    for (int i = 0; i < 300; ++i) {
        const double phi = std::numbers::pi * (1.0 - i / 299.0);
        const float p[3] = {r * static_cast<float>(std::cos(phi)), r * static_cast<float>(std::sin(phi)), z};
        curve.AddPoint(CORVAPt::At(p));
    }
    curve.ComputeBoundingBox();
    return curve;
}

// Each test gets a document with three objects, of which Open hands only the plate to the tool.
// The curve and the plane are just placed in the document under their names, so those names are
// part of the setup.
class BiteRimToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Centred on y = 15 because the arch of radius 25 lies in y 0 to 25 and x -25 to 25.
        // Handles have to be in view, as the tests reach them through client coordinates.
        td.views.Main().LookDownZ(0.0f, 15.0f, kHalfView, kPixels, kPixels);
        wizard = new RecordingWizard;
        wizard->Create(CInteractionDlg::EmptyTemplate);
        auto* plate = new CObjTriMesh(orvena::test::MakeSquareGrid(60, 120.0f));
        plate->ComputeBoundingBox();
        td.doc.AddObject(nullptr, plate, 0);
        plate->SetName("InitialTray");
        base = plate;
        // The curve starts at z = 3, away from the occlusal plane at z = 10, so a rim curve found
        // at z = 10 later shows that the tool has moved it there.
        auto* curve = new CObjPtCloud(Arch(25.0f, 3.0f));
        td.doc.AddObject(nullptr, curve, 0);
        curve->SetName("BiteRimCurve");
        // One vertex without triangles is enough for the plane: its position gives the height 10
        // and its normal the direction +z.
        auto* plane = new CObjTriMesh;
        CORVAPt p;
        p.z = 10.0f;
        p.nz = 1.0f;
        plane->AddVertex(p);
        td.doc.AddObject(nullptr, plane, 0);
        plane->SetName("OccPlane");
    }
    void TearDown() override
    {
        // A test that ends the tool itself sets the pointer to null, and the second check covers a
        // window that is already gone. The tool goes before the wizard, which is its parent.
        if (tool && !tool->IsWindowDestroyed())
            tool->DestroyWindow();
        wizard->DestroyWindow();
    }

    // Stored values have to be in the settings before this call, since the fields are filled
    // during Create. With 0 the defaults are used, with 1 the stored dimensions.
    void Open(int storeDimensions = 0)
    {
        td.app.m_Settings.m_nStoreDimensions = storeDimensions;
        tool = new Tool;
        tool->SetObjectList({base});
        tool->parentTool = wizard;
        tool->Create(Tool::Template);
    }

    CToolWindow& Window() { return *tool->GetWindow(); }
    CToolWindow& Mirrors() { return *wizard->GetWindow(); }
    // Sends what the panel would send. Codes 2 to 5 carry the text of a number field and 6 that of
    // the notch distance; 7 to 9 come with an empty text, the state being set in the panel's
    // controls beforehand; -1 ends the tool. The string has to live only for the duration of the
    // call.
    void Command(int code, const std::string& text) { tool->OnWizardMessage(code, const_cast<std::string*>(&text)); }

    // The cursor over a world point.
    void HoverAt(const float* p, int flags = 0)
    {
        // The projection gives whole pixels, so the cursor lands close to the point but not
        // exactly on it.
        int x = 0, y = 0;
        td.views.Main().GetOpenGL().WorldToClient(p[0], p[1], p[2], x, y);
        tool->OnMouseMove(x, y, flags);
    }

    orvena::test::ToolDocument td;
    RecordingWizard* wizard = nullptr;
    CObjTriMesh* base = nullptr;
    Tool* tool = nullptr;
};

TEST_F(BiteRimToolTest, OpensWithTheDefaultsWhenDimensionsAreNotStored)
{
    // A stored width that must not show up: with storing off the field has to read 5.000, not
    // 7.000.
    td.app.m_Settings.m_fBiteRimFrontWidth = 7.0f;
    Open(0);
    EXPECT_EQ(Window().GetItemText(Tool::IdOcclusalDistance), "0.000");
    EXPECT_EQ(Window().GetItemText(Tool::IdFrontWidth), "5.000");
    EXPECT_EQ(Window().GetItemText(Tool::IdLeftWidth), "10.000");
    EXPECT_EQ(Window().GetItemText(Tool::IdRightWidth), "10.000");
    EXPECT_EQ(Window().GetItemText(Tool::IdNotchDistance), "10.000");
    EXPECT_EQ(Window().GetCheck(Tool::IdLeftDecrease), 1);
    EXPECT_EQ(Window().GetCheck(Tool::IdRightDecrease), 1);
    EXPECT_EQ(Window().GetCheck(Tool::IdNotchSwitch), 1);
    ASSERT_EQ(Window().GetItemCount(Tool::IdNotchType), 2);
    EXPECT_EQ(Window().GetItemString(Tool::IdNotchType, 0), "Cone");
    EXPECT_EQ(Window().GetItemString(Tool::IdNotchType, 1), "T-Shaped");
    EXPECT_EQ(Window().GetCurrentItem(Tool::IdNotchType), 0);
    EXPECT_EQ(tool->m_cRimValid, 1);
    EXPECT_FLOAT_EQ(tool->m_fFrontWidth, 5.0f);
    ASSERT_NE(tool->m_pRimCurve, nullptr);
    // The document's curve had 300 points at z = 3; the tool works on one of 200 points lying in
    // the rim plane.
    EXPECT_EQ(tool->m_pRimCurve->GetNumPoints(), 200);
    EXPECT_FLOAT_EQ(tool->m_pRimCurve->m_vPoints[0].z, 10.0f);
    EXPECT_EQ(tool->m_RimMesh.GetNumPoints(), 432);
    // Both ends lowered at opening, 1.5 below the plate.
    EXPECT_GT(tool->m_fLeftDecreaseLength, 0.0f);
    EXPECT_NEAR(tool->m_fLeftLowered[2], -1.5f, 1e-4f);
}

// The sign of the stored notch distance holds the switch: -12 means off with 12 remembered. The
// field shows the magnitude, while the member keeps the sign.
TEST_F(BiteRimToolTest, StoredNegativeNotchDistanceOpensWithTheSwitchOff)
{
    CORVASettings& s = td.app.m_Settings;
    s.m_fBiteRimOccDistance = 1.5f;
    s.m_fBiteRimFrontWidth = 6.0f;
    s.m_fBiteRimLeftWidth = 8.0f;
    s.m_fBiteRimRightWidth = 9.0f;
    s.m_nBiteRimLeftDecrease = 0;
    s.m_nBiteRimRightDecrease = 1;
    s.m_fBiteRimNotchDistance = -12.0f;
    s.m_nBiteRimNotchType = 1;
    Open(1);
    EXPECT_EQ(Window().GetItemText(Tool::IdOcclusalDistance), "1.500");
    // The occlusal distance is added along the plane's normal: 10 + 1.5 = 11.5.
    EXPECT_FLOAT_EQ(tool->m_fRimPlanePoint[2], 11.5f);
    EXPECT_EQ(Window().GetCheck(Tool::IdLeftDecrease), 0);
    EXPECT_EQ(Window().GetCurrentItem(Tool::IdNotchType), 1);
    EXPECT_EQ(Window().GetItemText(Tool::IdNotchDistance), "12.000");
    EXPECT_EQ(Window().GetCheck(Tool::IdNotchSwitch), 0);
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdNotchDistance));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdNotchType));
    EXPECT_FLOAT_EQ(tool->m_fNotchDistance, -12.0f);
    // A length of -1 marks an end that is not lowered; a lowered end has a positive length.
    EXPECT_FLOAT_EQ(tool->m_fLeftDecreaseLength, -1.0f);

    // The panel's switch turns it on again: the distance becomes positive.
    Mirrors().SetCheck(1961, 1);
    // The message has no text, so the new state can come only from the panel's check box, which
    // therefore has to be set first. The distance goes from -12 to 12 without being entered again.
    Command(7, "");
    EXPECT_FLOAT_EQ(tool->m_fNotchDistance, 12.0f);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdNotchDistance));
    // The decrease boxes and the notch type follow the panel's.
    Mirrors().SetCheck(1959, 1);
    Command(8, "");
    EXPECT_EQ(Window().GetCheck(Tool::IdLeftDecrease), 1);
    // The length changes from -1 to a positive value within the call, so the box takes effect at
    // once and not only at OK.
    EXPECT_GT(tool->m_fLeftDecreaseLength, 0.0f);
    Mirrors().AddItem(1963, "Cone", 0);
    Mirrors().AddItem(1963, "T-Shaped", 1);
    // The stored type was 1, so picking 0 in the panel makes the change visible in the tool's own
    // list.
    Mirrors().SetCurrentItem(1963, 0);
    Command(9, "");
    EXPECT_EQ(Window().GetCurrentItem(Tool::IdNotchType), 0);
}

TEST_F(BiteRimToolTest, FieldTableWithItsBoundsThroughThePanel)
{
    Open(0);
    struct Case {
        int code;
        const char* text;
        const char* message;   // null: accepted
        int field;
        int mirror;
        // The text that both the tool's field and the panel's mirror must show after a refusal;
        // null skips that check for accepted input.
        const char* shown;
    };
    // The rows share one tool and build on each other. The refused distances expect 0.000 because
    // they come before the accepted -20 and 2.5; moving them would change what they fall back to.
    // The limits themselves are valid: -20, 20 and 1 are accepted, 20.5, 21 and 0.999 are not, and
    // text that is empty or no number gets the same range message.
    const Case cases[] = {
        {2, "abc", "Please enter a value between -20.000 and 20.000", Tool::IdOcclusalDistance, 1941, "0.000"},
        {2, "20.5", "Please enter a value between -20.000 and 20.000", Tool::IdOcclusalDistance, 1941, "0.000"},
        {2, "-20", nullptr, Tool::IdOcclusalDistance, 1941, nullptr},
        {2, "2.5", nullptr, Tool::IdOcclusalDistance, 1941, nullptr},
        {3, "0.999", "Please enter a value between 1.000 and 20.000", Tool::IdLeftWidth, 1947, "10.000"},
        {3, "", "Please enter a value between 1.000 and 20.000", Tool::IdLeftWidth, 1947, "10.000"},
        {4, "20", nullptr, Tool::IdFrontWidth, 1950, nullptr},
        {5, "21", "Please enter a value between 1.000 and 20.000", Tool::IdRightWidth, 1953, "10.000"},
        {5, "1", nullptr, Tool::IdRightWidth, 1953, nullptr},
    };
    for (const Case& c : cases) {
        // The panel already holds the typed text when the code arrives, so a refusal has to put
        // the last valid value back there as well as in the tool's field.
        Mirrors().SetItemText(c.mirror, c.text);
        if (c.message)
            td.services.ui.ExpectMessage(c.message);
        Command(c.code, c.text);
        EXPECT_TRUE(td.services.ui.Done()) << c.code << " " << c.text;
        if (c.shown) {
            EXPECT_EQ(Window().GetItemText(c.field), c.shown);
            EXPECT_EQ(Mirrors().GetItemText(c.mirror), c.shown);
        }
    }
    EXPECT_FLOAT_EQ(tool->m_fOcclusalDistance, 2.5f);
    // The distance counts from the occlusal plane and not from the last position: after -20 and
    // then 2.5 the curve is at 10 + 2.5 = 12.5, where adding up the steps would give -7.5. The
    // outline has to move along with it.
    EXPECT_FLOAT_EQ(tool->m_pRimCurve->m_vPoints[7].z, 12.5f);
    EXPECT_FLOAT_EQ(tool->m_RimOutline.m_vPoints[50].z, 12.5f);
    EXPECT_FLOAT_EQ(tool->m_fLeftWidth, 10.0f);
    EXPECT_FLOAT_EQ(tool->m_fFrontWidth, 20.0f);
    EXPECT_FLOAT_EQ(tool->m_fRightWidth, 1.0f);
    // The notch distance is only taken: read at OK.
    Command(6, "7.5");
    // The text stays as typed, not reformatted to 7.500, and the member keeps its opening value of
    // 10.
    EXPECT_EQ(Window().GetItemText(Tool::IdNotchDistance), "7.5");
    EXPECT_FLOAT_EQ(tool->m_fNotchDistance, 10.0f);
}

// Hover states 1, 2 and 3 are the left, middle and right handle; with Ctrl held they become 4, 5
// and 6. A wheel delta of 120 changes the value by 0.1.
TEST_F(BiteRimToolTest, WheelByHoveredHandleAndCtrlForHeight)
{
    Open(0);
    // Over no handle: not consumed.
    const float away[3] = {0.0f, 0.0f, 10.0f};
    // The arch's centre lies in the rim plane but 25 away from the curve, so no handle is near.
    HoverAt(away);
    EXPECT_EQ(tool->m_nHoverState, 0);
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 0, 0));

    struct Case {
        // Points into the tool's own array, so a row uses the handle where the earlier rows'
        // changes have left it, not where it was when the table was built.
        const float* handle;
        int flags;
        int state;
        int delta;
        float Tool::*value;
        float expected;
        int mirror;
        const char* shown;
    };
    // A delta of -240 takes the front width from 5.0 to 4.8. The depths start at 1.5 and run the
    // other way: +120 gives 1.4 and -120 gives 1.6, so turning the wheel up raises the lowered
    // end.
    const Case cases[] = {
        {tool->m_fLeftHandle, 0, 1, 120, &Tool::m_fLeftWidth, 10.1f, 1947, "10.100"},
        {tool->m_fMiddleHandle, 0, 2, -240, &Tool::m_fFrontWidth, 4.8f, 1950, "4.800"},
        {tool->m_fRightHandle, 0, 3, 120, &Tool::m_fRightWidth, 10.1f, 1953, "10.100"},
        // Height mode over a lowered end: its depth against the wheel.
        {tool->m_fLeftHandle, MouseKeyControl, 4, 120, &Tool::m_fLeftDecreaseDepth, 1.4f, 0, nullptr},
        {tool->m_fRightHandle, MouseKeyControl, 6, -120, &Tool::m_fRightDecreaseDepth, 1.6f, 0, nullptr},
        {tool->m_fMiddleHandle, MouseKeyControl, 5, 120, &Tool::m_fOcclusalDistance, 0.1f, 1941, "0.100"},
    };
    for (const Case& c : cases) {
        // The timer of the previous step lets go of the hover first.
        td.services.timers.FireAll();
        float at[3];
        orvena::core::Copy3(c.handle, at);
        HoverAt(at, c.flags);
        // The wheel acts on the hover state, so with a wrong state the checks below would look at
        // a value that was never addressed.
        ASSERT_EQ(tool->m_nHoverState, c.state);
        EXPECT_TRUE(tool->OnMouseWheel(c.flags, c.delta, 0, 0));
        EXPECT_NEAR(tool->*c.value, c.expected, 1e-5f) << c.state;
        if (c.shown) {
            EXPECT_EQ(Mirrors().GetItemText(c.mirror), c.shown);
        }
    }
    EXPECT_NEAR(tool->m_pRimCurve->m_vPoints[0].z, 10.1f, 1e-5f);

    // Without a lowered left end Ctrl over the left handle moves the top.
    td.services.timers.FireAll();
    Window().SetCheck(Tool::IdLeftDecrease, 0);
    // The box was changed directly and not through the panel's code, so the rim is rebuilt here
    // before the handle is read for the next hover.
    tool->RebuildRim();
    float left[3];
    orvena::core::Copy3(tool->m_fLeftHandle, left);
    HoverAt(left, MouseKeyControl);
    ASSERT_EQ(tool->m_nHoverState, 4);
    tool->OnMouseWheel(MouseKeyControl, 120, 0, 0);
    // The top goes on from the 0.1 of the last table row to 0.2, while the left depth stays at the
    // 1.4 set earlier.
    EXPECT_NEAR(tool->m_fOcclusalDistance, 0.2f, 1e-5f);
    EXPECT_NEAR(tool->m_fLeftDecreaseDepth, 1.4f, 1e-5f);
}

TEST_F(BiteRimToolTest, WheelClampsAndTheTimerHoldsTheHoverState)
{
    Open(0);
    Command(3, "19.95");
    float left[3];
    orvena::core::Copy3(tool->m_fLeftHandle, left);
    HoverAt(left);
    ASSERT_EQ(tool->m_nHoverState, 1);
    // Two steps of 0.1 would give 19.95 + 0.2 = 20.15. The wheel stops at the limit of 20 without
    // the range message that typed input gets.
    EXPECT_TRUE(tool->OnMouseWheel(0, 240, 0, 0));
    EXPECT_FLOAT_EQ(tool->m_fLeftWidth, 20.0f);
    EXPECT_EQ(Window().GetItemText(Tool::IdLeftWidth), "20.000");
    EXPECT_EQ(tool->m_cWheelTimer, 1);
    EXPECT_EQ(td.services.timers.Running(), 1);

    // While the timer runs the hover goes to the pending state.
    const float away[3] = {0.0f, 0.0f, 10.0f};
    HoverAt(away);
    // The wheel keeps acting on the left handle although the cursor has left it; the new state
    // waits in m_nPendingState.
    EXPECT_EQ(tool->m_nHoverState, 1);
    EXPECT_EQ(tool->m_nPendingState, 0);
    tool->OnControlKeyDown();
    // Ctrl has no handle to switch here: a pending state of 0 stays 0 and does not become a height
    // state.
    EXPECT_EQ(tool->m_nPendingState, 0);
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_FLOAT_EQ(tool->m_fLeftWidth, 20.0f);
    // A further wheel step while the timer runs does not add a second one.
    EXPECT_EQ(td.services.timers.Running(), 1);
    EXPECT_EQ(td.services.timers.FireAll(), 1);
    EXPECT_EQ(tool->m_cWheelTimer, 0);
    // The waiting state 0 takes over only when the timer fires, and the timer does not start
    // again.
    EXPECT_EQ(tool->m_nHoverState, 0);
    EXPECT_EQ(td.services.timers.Running(), 0);

    // Ctrl turns a hovered handle into height mode and back.
    HoverAt(left);
    // Key code 17 is Ctrl. The state moves from 1 to 4 and back without a mouse move.
    tool->OnKeyDown(17, 1, 0);
    EXPECT_EQ(tool->m_nHoverState, 4);
    tool->OnKeyUp(17, 1, 0);
    EXPECT_EQ(tool->m_nHoverState, 1);
}

TEST_F(BiteRimToolTest, RefusesToCloseAndEndsThroughTheCancelCode)
{
    Open(0);
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    EXPECT_FALSE(tool->CanClose(true));
    EXPECT_TRUE(td.services.ui.Done());
    // This ends the tool, so the pointer is dropped right after it and TearDown does not touch the
    // tool again. The curve leaves the document, and the wizard is told exactly once.
    Command(-1, "");
    tool = nullptr;
    EXPECT_EQ(td.doc.GetObjects().FindByName("BiteRimCurve"), nullptr);
    EXPECT_EQ(wizard->ended, (std::vector<std::pair<int, int>>{{29, 0}}));
}

}   // namespace

namespace {

TEST_F(BiteRimToolTest, ControlPointDragReshapesTheRimInThePlane)
{
    Open(0);
    // The reference is used again after the drag, so the tool has to change this curve in place
    // and not put another object in its stead.
    CObjPtCloud& curve = *tool->m_pRimCurve;
    // The control point nearest the arch's top, dragged 3 mm outwards.
    int index = -1;
    // A tag of 0 or more marks a control point; the other curve points have negative tags. The
    // smallest |x| picks the control point closest to the top of the arch.
    for (int i = 0; i < curve.GetNumPoints(); ++i)
        if (curve.m_vPoints[static_cast<size_t>(i)].tag >= 0 &&
            (index < 0 || std::fabs(curve.m_vPoints[static_cast<size_t>(i)].x) <
                              std::fabs(curve.m_vPoints[static_cast<size_t>(index)].x)))
            index = i;
    ASSERT_GE(index, 0);
    // Taken as a copy, because the drag moves the point in the curve while the target is still
    // worked out from where it began.
    const CORVAPt start = curve.m_vPoints[static_cast<size_t>(index)];
    const float middleBefore = tool->m_fMiddleHandle[1];
    HoverAt(&start.x);
    // Hovering selects the point, and the press that follows starts the drag on it, so the move
    // has to come first.
    EXPECT_EQ(tool->m_ControlPointEditor.m_nSelected, index);
    int x = 0, y = 0;
    td.views.Main().GetOpenGL().WorldToClient(start.x, start.y, start.z, x, y);
    tool->OnLButtonDown(x, y, MouseKeyLeft);
    ASSERT_EQ(tool->m_ControlPointEditor.m_cDragging, 1);
    const float to[3] = {start.x, start.y + 3.0f, start.z};
    td.views.Main().GetOpenGL().WorldToClient(to[0], to[1], to[2], x, y);
    tool->OnMouseMove(x, y, MouseKeyLeft);
    tool->OnLButtonUp(x, y, 0);
    EXPECT_EQ(tool->m_ControlPointEditor.m_cDragging, 0);
    // The curve stays in the rim plane and the rebuilt rim follows it.
    for (const CORVAPt& p : curve.m_vPoints)
        EXPECT_FLOAT_EQ(p.z, 10.0f);
    // The handle is not the dragged point itself, so the test asks for more than 2 of the 3 units
    // instead of an exact value.
    EXPECT_GT(tool->m_fMiddleHandle[1], middleBefore + 2.0f);
    EXPECT_EQ(tool->m_RimMesh.GetNumPoints(), 432);
    // The editor took the curve again: its list matches the tags.
    int controls = 0;
    for (const CORVAPt& p : curve.m_vPoints)
        controls += p.tag >= 0 ? 1 : 0;
    EXPECT_EQ(tool->m_ControlPointEditor.m_ControlPoints.GetNumPoints(), controls);
}

}   // namespace
