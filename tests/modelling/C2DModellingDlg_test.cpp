// The 2D modelling tool driven headless through the views' protocol on a
// flat plate: the plane pick from above (two clicks, the rubber band, a
// plane that misses, the right button ending a pick too early), then, seen
// from the front, the right drag in the plane that lifts the area, a release
// at the press, the selection pick, Shift + right turning the view, a
// boundary plate above, the history arrows, OK and Cancel.

#include "modelling/C2DModellingDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "modelling/ModellingDialogs.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;
using Tool = C2DModellingDlg;

// The view spans 2 * 20 units over 400 pixels, so one pixel is 0.1 units. World points pass
// through whole pixels on their way to the tool, which is why picked coordinates are compared with
// 0.06 (half a pixel and a little more) and not exactly.
constexpr int kPixels = 400;
constexpr float kHalfView = 20.0f;
constexpr float kMaxRadius = 20.0f;   // R1 = R2 = 2 at the start
constexpr float kMaxMaterial = 10.0f;

struct Pixel {
    int x, y;
};

// Each test runs Open, then PickPlane with the camera above, then usually LookFromFront and
// RightDrag, and ends with Finish or leaves the closing to TearDown. The helpers project through
// the camera set at the time of the call, so the order of camera changes and clicks matters.
class Modelling2DTest : public ::testing::Test {
protected:
    void SetUp() override { Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels); }
    // Cancels a tool the test left open. The pointer must be null once the tool has closed by OK,
    // Cancel or Escape, otherwise this would call into it a second time.
    void TearDown() override
    {
        if (tool)
            tool->OnCancel();
    }
    orvena::test::RecordingView& Main() { return td.views.Main(); }

    // Adds a level plate at height z and gives up ownership to the document through release(). The
    // returned pointer is only borrowed, and serves as the tool's input or as a boundary.
    CObjTriMesh* AddPlate(float z, const std::string& name)
    {
        auto mesh = std::make_unique<CObjTriMesh>(orvena::test::MakeSquareGrid(80, 40.0f));
        for (CORVAPt& p : mesh->m_vPoints)
            p.z = z;
        mesh->UpdateNormals(false);
        mesh->SetName(name);
        mesh->SetColor(0x00204080u);
        CObjTriMesh* raw = mesh.get();
        td.doc.AddObject(nullptr, mesh.release(), 0);
        return raw;
    }
    // Returns void because ASSERT_NE leaves the enclosing function with a plain return. Boundary
    // plates must already be in the document, since their pointers are passed in here.
    void Open(std::vector<CObjTriMesh*> bounds = {})
    {
        input = AddPlate(0.0f, "Jaw");
        original = *input;
        orvena::modelling::Open2DModellingDialog(td.doc, *input, kMaxRadius, kMaxMaterial, std::move(bounds));
        // The dialog function hands nothing back, so the tool is taken from the views. The cast
        // gives null when no tool is current or when it is of another type.
        tool = dynamic_cast<Tool*>(td.views.Current());
        ASSERT_NE(tool, nullptr);
    }
    CToolWindow& Window() { return *tool->GetWindow(); }
    // Projects with the camera in force now, so a pixel computed before a camera change no longer
    // matches its world point. For example, from the front x = 5 gives 5 / 20 = 0.25 of the half
    // width, which is pixel 200 + 50 = 250.
    Pixel Client(float x, float y, float z)
    {
        Pixel p{0, 0};
        Main().GetOpenGL().WorldToClient(x, y, z, p.x, p.y);
        return p;
    }
    void LeftClick(Pixel p)
    {
        Main().OnLButtonDown(p.x, p.y, CORVAView::MK_LBUTTON);
        // The flags name the buttons still held, so the release carries none.
        Main().OnLButtonUp(p.x, p.y, 0);
    }
    // "Pick Plane", then clicks at two plate points seen from above: the
    // plane stands upright through them.
    void PickPlane(float x0, float y0, float x1, float y1)
    {
        // Needs the camera above the plate. From the front, y runs along the view line, so two
        // points that differ only in y would fall on the same pixel and span no plane.
        tool->OnCommand(Tool::IdPickPlane, NotifyClicked);
        LeftClick(Client(x0, y0, 0.0f));
        LeftClick(Client(x1, y1, 0.0f));
    }
    // The camera looking along +y onto the plane y = 0 (x to the right, z up).
    void LookFromFront()
    {
        const double s = 1.0 / kHalfView;
        // Column by column, as OpenGL reads it: x and y are scaled by 1/20, so that 20 units reach
        // the edge of the view, and the depth factor of 0.01 keeps points within 100 units of the
        // origin inside the clip range.
        const double projection[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1};
        // Also by columns: eye x = x, eye y = z, eye z = -y. The point (0, 0, 1) therefore lands
        // at 1/20 of the half height, 10 pixels above the centre.
        const double modelview[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        const int viewport[4] = {0, 0, kPixels, kPixels};
        Main().SetCamera(modelview, projection, viewport);
    }
    // A right drag through the view from one point of the plane y = 0 to another.
    void RightDrag(float x0, float z0, float x1, float z1, unsigned extra = 0)
    {
        // Both ends are projected before the press, so a drag that turns the view on its way still
        // ends at the pixel first intended.
        const Pixel a = Client(x0, 0.0f, z0), b = Client(x1, 0.0f, z1);
        const unsigned r = CORVAView::MK_RBUTTON | extra;
        Main().OnRButtonDown(a.x, a.y, r);
        Main().OnMouseMove((a.x + b.x) / 2, (a.y + b.y) / 2, r);
        Main().OnMouseMove(b.x, b.y, r);
        // The right button is no longer held at the release, but a modifier such as Shift still
        // is.
        Main().OnRButtonUp(b.x, b.y, extra);
    }
    void Finish(bool ok)
    {
        if (ok)
            tool->OnOK();
        else
            tool->OnCancel();
        // The tool has closed and must not be used again; null also keeps TearDown from cancelling
        // it.
        tool = nullptr;
    }
    // Height of the vertex nearest to (x, y), measured in the plane only, without interpolation.
    // Of equally near vertices the first one counts, and an empty mesh gives 0.
    static float ZNear(const CObjTriMesh& mesh, float x, float y)
    {
        float best = 1e30f, z = 0.0f;
        for (const CORVAPt& p : mesh.m_vPoints) {
            const float d = std::hypot(p.x - x, p.y - y);
            if (d < best) {
                best = d;
                z = p.z;
            }
        }
        return z;
    }
    static float Highest(const CObjTriMesh& mesh)
    {
        float z = -1e30f;
        for (const CORVAPt& p : mesh.m_vPoints)
            z = std::max(z, p.z);
        return z;
    }
    // Looks the mesh up by name, so it finds the result whether the document still holds the input
    // object or another one in its place. Null when there is no such mesh.
    CObjTriMesh* Result() const { return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("Jaw")); }

    ToolDocument td;
    // Both input and tool are borrowed pointers which the fixture never deletes.
    CObjTriMesh* input = nullptr;
    CObjTriMesh original;
    Tool* tool = nullptr;
};

TEST_F(Modelling2DTest, StartsWithOnlyPickPlaneAndTheSizesFromTheMaximumRadius)
{
    Open();
    EXPECT_EQ(tool->m_nState, 0);
    EXPECT_EQ(Main().GetInteractionMode(), 0);
    EXPECT_EQ(Main().GetHiddenObject(), tool->m_pWorkingMesh->GetId());
    EXPECT_EQ(Window().GetItemText(Tool::IdR1Edit), "2.00");
    EXPECT_EQ(Window().GetItemText(Tool::IdR2Edit), "2.00");
    EXPECT_EQ(Window().GetItemText(Tool::IdTransitionEdit), "90");
    // The trackbars run from 0 at the top for the maximum to 100 at the bottom for zero. R1 = 2 of
    // 20 is 10 percent, hence 100 - 10 = 90; a transition of 90 gives 100 - 90 = 10.
    EXPECT_EQ(Window().GetSliderPos(Tool::IdR1Slider), 90);
    EXPECT_EQ(Window().GetSliderPos(Tool::IdTransitionSlider), 10);
    for (int id : {Tool::IdOk, Tool::IdSelectionGroup, Tool::IdTransitionGroup, Tool::IdR1Label, Tool::IdR2Label,
                   Tool::IdR1Slider, Tool::IdR2Slider, Tool::IdTransitionSlider, Tool::IdR1Edit, Tool::IdR2Edit,
                   Tool::IdTransitionEdit, Tool::IdHistoryBack, Tool::IdHistoryForward, Tool::IdSelect})
        EXPECT_FALSE(Window().IsControlEnabled(id)) << id;
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdPickPlane));
    EXPECT_EQ(td.services.status.GetText(1), "LMB to move/rotate/zoom, then pick plane");
}

TEST_F(Modelling2DTest, TwoClicksSetAnUprightPlaneThroughThem)
{
    Open();
    tool->OnCommand(Tool::IdPickPlane, NotifyClicked);
    EXPECT_EQ(Main().GetInteractionMode(), 1);
    EXPECT_EQ(td.services.status.GetText(1), "LMB to pick, RMB to end, ESC to cancel");
    LeftClick(Client(-5.0f, 0.0f, 0.0f));
    // The frame is cached after the first click, for the rubber band, and must be released when
    // the second click ends the pick.
    EXPECT_TRUE(Main().cachedFrame);
    ASSERT_EQ(tool->m_PlanePoints.GetNumPoints(), 1);
    // The rubber band follows the mouse at depth 0.1.
    const int paints = Main().immediateRedraws;
    const Pixel moved = Client(3.0f, 0.0f, 0.0f);
    Main().OnMouseMove(moved.x, moved.y, 0);
    EXPECT_NEAR(tool->m_fRubberBand[0], 3.0f, 0.11f);   // one pixel is 0.1 mm
    EXPECT_GT(Main().immediateRedraws, paints);

    LeftClick(Client(5.0f, 0.0f, 0.0f));
    ASSERT_EQ(tool->m_nState, 1);
    EXPECT_FALSE(Main().cachedFrame);
    EXPECT_EQ(Main().GetInteractionMode(), 4);
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    // The clicks run along x and the view along z, so the normal is +y or -y; the sign is left
    // open.
    EXPECT_NEAR(std::fabs(tool->m_fPlaneNormal[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(tool->m_fPlanePoint[1], 0.0f, 0.06f);
    EXPECT_FALSE(tool->m_vWorkingSections.empty());
    EXPECT_TRUE(tool->m_vBoundarySections.empty());
    EXPECT_EQ(tool->m_vSectionCodes.size(), static_cast<size_t>(tool->m_vWorkingSections[0]->GetNumPoints()));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdSelect));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdPickPlane));
    EXPECT_EQ(td.services.status.GetText(1), "2D Modelling, LMB to rotate, RMB to drag");
}

TEST_F(Modelling2DTest, APlaneThatMissesOrAnEarlyRightButtonLeavesNoPlane)
{
    Open();
    struct Row {
        const char* what;
        bool secondClick;
        float y;
    };
    // Beside the plate (it spans -20 .. 20): the plane y = 21 cuts nothing.
    const Row rows[] = {{"plane beside the plate", true, 21.0f}, {"right button after one click", false, 0.0f}};
    // Both rows use the same open tool, so the second also shows that a new pick can start after a
    // failed one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tool->OnCommand(Tool::IdPickPlane, NotifyClicked);
        // In the first row y = 21 projects 10 pixels beyond the edge of the view. The handlers are
        // called directly, so the click still arrives.
        LeftClick(Client(-5.0f, row.y, 0.0f));
        if (row.secondClick)
            LeftClick(Client(5.0f, row.y, 0.0f));
        else
            Main().OnRButtonDown(10, 10, CORVAView::MK_RBUTTON);
        EXPECT_EQ(tool->m_nState, 0);
        EXPECT_EQ(Main().GetInteractionMode(), 0);
        EXPECT_TRUE(tool->m_PlanePoints.m_vPoints.empty());
        EXPECT_TRUE(Window().IsControlEnabled(Tool::IdPickPlane));
        EXPECT_EQ(td.services.status.GetText(1), "LMB to move/rotate/zoom, then pick plane");
    }
}

TEST_F(Modelling2DTest, RightDragInThePlaneLiftsTheAreaAndOkKeepsOneUndoStep)
{
    Open();
    PickPlane(-5.0f, 0.0f, 5.0f, 0.0f);
    ASSERT_EQ(tool->m_nState, 1);
    // Seen from above, the view line lies in the upright plane and a drag has no defined target
    // there, so the camera has to turn before the right drag.
    LookFromFront();
    RightDrag(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(tool->m_nState, 5);
    EXPECT_NEAR(tool->m_fDragTarget[2], 1.0f, 0.06f);
    EXPECT_TRUE(tool->m_Core.m_bPending);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdTransitionSlider));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdOk));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdHistoryBack));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdR1Slider));
    // Nothing is written before OK.
    EXPECT_FLOAT_EQ(Highest(*tool->m_pWorkingMesh), 0.0f);
    // Read before Finish, after which the tool is gone. The drag aims at 1, but the pixel grid
    // decides the exact height, so the result is compared with the target the tool really used.
    const float lift = tool->m_fDragTarget[2];
    Finish(true);
    CObjTriMesh* result = Result();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(result->GetStatus(), "Modeled");
    EXPECT_NEAR(ZNear(*result, 0.0f, 0.0f), lift, 1e-4f);   // deep inside: the full drag
    // The point (5, 5) is about 7.07 from the picked point, well outside the starting radii of 2.
    EXPECT_FLOAT_EQ(ZNear(*result, 5.0f, 5.0f), 0.0f);      // outside the area
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "2D Modelling");
    EXPECT_EQ(Main().GetHiddenObject(), -1);
    EXPECT_EQ(Main().GetInteractionMode(), 0);
}

TEST_F(Modelling2DTest, ShiftRightTurnsTheViewAndLeavesTheMeshAlone)
{
    Open();
    PickPlane(-5.0f, 0.0f, 5.0f, 0.0f);
    LookFromFront();
    float before[3];
    Main().GetViewDirection(before);
    RightDrag(0.0f, 0.0f, 3.0f, 1.0f, CORVAView::MK_SHIFT);
    float after[3];
    Main().GetViewDirection(after);
    // Sums the absolute changes of the three components, so a turn about whichever axis counts.
    EXPECT_GT(std::fabs(after[0] - before[0]) + std::fabs(after[1] - before[1]) + std::fabs(after[2] - before[2]),
              1e-3f);
    EXPECT_EQ(tool->m_nState, 1);
    EXPECT_FALSE(tool->m_Core.m_bPending);
}

TEST_F(Modelling2DTest, ADragSeenAlongThePlaneKeepsTheTargetAndAReleaseAtThePressMakesNoStep)
{
    Open();
    PickPlane(-5.0f, 0.0f, 5.0f, 0.0f);
    // Still looking down z: the view line lies in the plane (n . D = 0).
    const Pixel a = Client(0.0f, 0.0f, 0.0f);
    Main().OnRButtonDown(a.x, a.y, CORVAView::MK_RBUTTON);
    // Copied at the press, because the target is compared with this point after the mouse has
    // moved.
    const float picked[3] = {tool->m_fPickedPoint[0], tool->m_fPickedPoint[1], tool->m_fPickedPoint[2]};
    // A move of 30 and 40 pixels is 3 and 4 units in the view. A view line parallel to the plane
    // meets it in no single point, so the target has to stay at the picked point.
    Main().OnMouseMove(a.x + 30, a.y - 40, CORVAView::MK_RBUTTON);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(tool->m_fDragTarget[k], picked[k]);
    // Back to the press position and released there: no limits, no step.
    Main().OnMouseMove(a.x, a.y, CORVAView::MK_RBUTTON);
    Main().OnRButtonUp(a.x, a.y, 0);
    EXPECT_FALSE(tool->m_Core.m_bPending);
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdTransitionSlider));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdOk));
}

TEST_F(Modelling2DTest, APressWithoutASectionPointDoesNothing)
{
    Open();
    PickPlane(-5.0f, 0.0f, 5.0f, 0.0f);
    // The vector holds plain pointers, so the clouds are deleted before it is cleared. The codes
    // go with them, since they belong to the section points.
    for (CObjPtCloud* cloud : tool->m_vWorkingSections)
        delete cloud;
    tool->m_vWorkingSections.clear();
    tool->m_vSectionCodes.clear();
    RightDrag(0.0f, 0.0f, 2.0f, 2.0f);
    EXPECT_EQ(tool->m_nState, 1);
    // With no section point to start from, the start code stays at -1 and the state at 1.
    EXPECT_EQ(tool->m_nStartCode, -1);
    EXPECT_FALSE(tool->m_Core.m_bPending);
}

TEST_F(Modelling2DTest, SelectionPickEnablesTheSizesAndTheirTrackbarsReselect)
{
    Open();
    PickPlane(-5.0f, 0.0f, 5.0f, 0.0f);
    LookFromFront();
    tool->OnCommand(Tool::IdSelect, NotifyClicked);
    EXPECT_EQ(tool->m_nState, 2);
    EXPECT_EQ(td.services.status.GetText(1), "LMB to rotate, RMB to pick point for selection");
    RightDrag(0.0f, 0.0f, 0.0f, 2.0f);   // a selection pick: the drag is ignored
    EXPECT_EQ(tool->m_nState, 3);
    EXPECT_FALSE(tool->m_Core.m_bPending);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdR1Slider));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdR2Edit));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdTransitionSlider));
    EXPECT_EQ(td.services.status.GetText(1), "Use sliders to change area");
    const size_t before = tool->m_Core.m_vAreaVertices.size();
    ASSERT_GT(before, 0u);
    // R1 to its top (the maximum radius): a longer area along the section.
    Window().SetSliderPos(Tool::IdR1Slider, 0);
    // Setting the position only moves the control; the tool reads it when the scroll notification
    // arrives. The same holds for the edit fields and their loss of focus.
    tool->OnCommand(Tool::IdR1Slider, NotifyScroll);
    EXPECT_EQ(Window().GetItemText(Tool::IdR1Edit), "20.00");
    EXPECT_GT(tool->m_Core.m_vAreaVertices.size(), before);
    // R2 to the bottom: an empty area.
    Window().SetItemText(Tool::IdR2Edit, "-3");
    // The negative entry is limited to 0 and written back to both controls: the edit shows 0.00
    // and the trackbar stands at 100 - 0 = 100.
    tool->OnCommand(Tool::IdR2Edit, NotifyKillFocus);
    EXPECT_EQ(Window().GetItemText(Tool::IdR2Edit), "0.00");
    EXPECT_EQ(Window().GetSliderPos(Tool::IdR2Slider), 100);
    EXPECT_TRUE(tool->m_Core.m_vAreaVertices.empty());
    Window().SetItemText(Tool::IdR2Edit, "two");
    // Text that is no number is replaced by the value in force, here still 0.
    tool->OnCommand(Tool::IdR2Edit, NotifyKillFocus);
    EXPECT_EQ(Window().GetItemText(Tool::IdR2Edit), "0.00");
}

TEST_F(Modelling2DTest, ABoundaryPlateAboveStopsTheTargetAndTheVertices)
{
    // The cover lies at z = 1 while the drag aims at z = 3, so the boundary and not the mouse
    // decides where the target ends.
    CObjTriMesh* cover = AddPlate(1.0f, "Cover");
    Open({cover});
    PickPlane(-5.0f, 0.0f, 5.0f, 0.0f);
    ASSERT_EQ(tool->m_nState, 1);
    EXPECT_FALSE(tool->m_vBoundarySections.empty());
    LookFromFront();
    RightDrag(0.0f, 0.0f, 0.0f, 3.0f);
    ASSERT_EQ(tool->m_nState, 5);
    EXPECT_NEAR(tool->m_fDragTarget[2], 1.0f, 1e-4f);   // the target stops at the boundary
    Finish(true);
    // The vertices stop 0.005 short of the boundary, although the target itself reaches it: 1 -
    // 0.005 = 0.995.
    EXPECT_NEAR(Highest(*Result()), 0.995f, 1e-4f);
}

TEST_F(Modelling2DTest, ArrowsStepBackAndForwardAndATransitionChangeRedisplaces)
{
    Open();
    PickPlane(-5.0f, 0.0f, 5.0f, 0.0f);
    LookFromFront();
    RightDrag(0.0f, 0.0f, 0.0f, 1.0f);
    // Transition 0: the area moves rigidly (state 5 only).
    Window().SetSliderPos(Tool::IdTransitionSlider, 100);
    // The drag is still pending, so the new transition applies to it and makes no step of its own.
    // Position 100 is the bottom of the trackbar and means 0.
    tool->OnCommand(Tool::IdTransitionSlider, NotifyScroll);
    EXPECT_EQ(Window().GetItemText(Tool::IdTransitionEdit), "0");
    // Taken while the step is pending, to compare with the heights after going back and forward.
    const float lift = tool->m_fDragTarget[2];
    tool->OnCommand(Tool::IdHistoryBack, NotifyClicked);   // commits, then back over it
    EXPECT_EQ(tool->m_nState, 2);
    EXPECT_FLOAT_EQ(Highest(*tool->m_pWorkingMesh), 0.0f);
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdHistoryBack));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdHistoryForward));
    tool->OnCommand(Tool::IdHistoryForward, NotifyClicked);
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdHistoryForward));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdHistoryBack));
    // Rigid: every area vertex rose by the whole drag, also near the rim.
    EXPECT_NEAR(ZNear(*tool->m_pWorkingMesh, 0.0f, 0.0f), lift, 1e-4f);
    // The vertex near (1, 1) is about 1.41 from the centre, inside the radius of 2, and has to
    // rise as far as the centre itself.
    EXPECT_NEAR(ZNear(*tool->m_pWorkingMesh, 1.0f, 1.0f), lift, 1e-4f);
    // The sections follow the committed surface.
    float top = -1.0f;
    for (const CObjPtCloud* cloud : tool->m_vWorkingSections)
        for (const CORVAPt& p : cloud->m_vPoints)
            top = std::max(top, p.z);
    EXPECT_NEAR(top, lift, 1e-4f);
}

// The arrows come back as they stood when the plane pick began, also when
// "Pick Plane" is pressed with a plane already set.
TEST_F(Modelling2DTest, ANewPlanePickGivesTheArrowsBackAsTheyStood)
{
    Open();
    PickPlane(-5.0f, 0.0f, 5.0f, 0.0f);
    LookFromFront();
    RightDrag(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(Window().IsControlEnabled(Tool::IdHistoryBack));
    // The front camera is still set, and from there the two clicks below, at y = -5 and y = 5,
    // would hit the same pixel.
    Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
    tool->OnCommand(Tool::IdPickPlane, NotifyClicked);   // commits the step first
    // The arrows are disabled while the pick runs, although there is a committed step to go back
    // to.
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdHistoryBack));
    LeftClick(Client(0.0f, -5.0f, 0.0f));
    LeftClick(Client(0.0f, 5.0f, 0.0f));
    ASSERT_EQ(tool->m_nState, 1);
    // These clicks run along y, so the new plane's normal lies along x, with either sign.
    EXPECT_NEAR(std::fabs(tool->m_fPlaneNormal[0]), 1.0f, 1e-5f);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdHistoryBack));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdHistoryForward));
    EXPECT_NEAR(Highest(*tool->m_pWorkingMesh), 1.0f, 0.1f);   // the committed step
}

TEST_F(Modelling2DTest, CancelAndEscapeRestoreTheInput)
{
    // Both ways of closing run in one test, so each round has to leave the document and the camera
    // ready for the next Open.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        Open();
        PickPlane(-5.0f, 0.0f, 5.0f, 0.0f);
        LookFromFront();
        RightDrag(0.0f, 0.0f, 0.0f, 1.0f);
        if (escape) {
            Main().OnKeyDown(VirtualKeyEscape, 1, 0);
            // Escape closes the tool without going through Finish, so the pointer is reset by
            // hand.
            tool = nullptr;
        } else {
            Finish(false);
        }
        EXPECT_EQ(td.views.Current(), nullptr);
        CObjTriMesh* back = Result();
        // The same object has to come back, not an equal copy, so pointers held elsewhere stay
        // valid.
        ASSERT_EQ(back, input);
        EXPECT_FLOAT_EQ(Highest(*back), 0.0f);
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
        EXPECT_EQ(Main().GetInteractionMode(), 0);
        // Removes this round's plate, so that the lookup by name in the next round can only find
        // the new one.
        td.doc.GetObjects().DeleteById(back->GetId());
        // The next PickPlane needs the view from above again.
        Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
    }
}

}   // namespace
