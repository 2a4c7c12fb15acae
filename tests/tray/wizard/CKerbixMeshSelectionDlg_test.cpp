// The block-out brush driven headless through the views' protocol, seen
// from above: strokes over a thin wall, the two-corner rule at OK, regions
// the flood cannot reach, the erasing mode, the brush radius on the wheel
// and its window, the keys and tool commands, the end, the close question,
// and the overlay by pixel probes.

#include "tray/wizard/CKerbixMeshSelectionDlg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "mesh/topology/RegionOffset.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/RegionOffsetRegistration.h"

namespace {

using Tool = CKerbixMeshSelectionDlg;

// 600 pixels show 40 mm, from -20 to 20, which makes 15 pixels per millimetre.
constexpr int kPixels = 600;
constexpr float kHalfView = 20.0f;

using orvena::test::ClosingWizard;
using orvena::test::RecordingOwner;

// Both ends are included, and each value is computed from its index so rounding errors do not add
// up. Steps(-15, 15, 0.5) takes 60 steps and returns 61 values. Rounding n keeps a quotient such
// as 59.99 from losing the last one.
std::vector<float> Steps(float from, float to, float step)
{
    std::vector<float> v;
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i)
        v.push_back(from + step * static_cast<float>(i));
    return v;
}

// A closed slab [x0, x1] x [-15, 15] x [-thickness, 0] with 0.5 mm faces:
// a thin wall seen from above.
CObjTriMesh MakeSlab(float x0, float x1, float thickness)
{
    // The top lies at z = 0 whatever the thickness, so the tests can pick out the side facing the
    // viewer by comparing p.z with 0.
    CObjTriMesh slab = orvena::test::MakeGridBox(Steps(x0, x1, 0.5f), Steps(-15.0f, 15.0f, 0.5f), {-thickness, 0.0f});
    slab.UpdateNormals(false);
    slab.ComputeBoundingBox();
    return slab;
}

// World point of a client pixel of the main view and back.
int PixelX(float x) { return static_cast<int>(std::lround((x / kHalfView + 1.0f) * 0.5f * kPixels)); }
// Client pixels count downwards while y points up, hence the subtraction: y = 0 gives 300 and y =
// 10 gives 150. PixelX has no such flip, so x = 10 gives 450.
int PixelY(float y) { return static_cast<int>(std::lround((1.0f - y / kHalfView) * 0.5f * kPixels)); }

// Each test adds the two models, opens the tool on them and feeds it mouse and key events
// directly. The tool reports its end to the RecordingOwner, whose list of number pairs is then
// compared.
class MeshSelectionTest : public ::testing::Test {
public:
    void SetUp() override { td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels); }

    // Gives vertices a repeating pattern of tags from -2 to 2 and triangles the tag 9, values the
    // tests can recognise. A write to the document's models then shows up, since OK leaves 1 or -1
    // on the wax triangles.
    CObjTriMesh* Add(CObjTriMesh mesh, const char* name)
    {
        auto owned = std::make_unique<CObjTriMesh>(std::move(mesh));
        CObjTriMesh* p = owned.get();
        for (size_t i = 0; i < p->m_vPoints.size(); ++i)
            p->m_vPoints[i].tag = static_cast<int32_t>(i % 5) - 2;
        for (size_t i = 0; i < p->m_vTriangles.size(); ++i)
            p->m_vTriangles[i].tag = 9;
        // release() hands the mesh over to the document; p stays behind as a plain pointer for the
        // test.
        td.doc.AddObject(nullptr, owned.release(), 0);
        p->SetName(name);
        return p;
    }
    // Both models have the same shape and therefore the same vertex numbering, so marks on one can
    // be compared index by index with marks on the other.
    void Standard(float thickness = 0.5f)
    {
        material = Add(MakeSlab(-18.0f, 18.0f, thickness), "MatModel");
        wax = Add(MakeSlab(-18.0f, 18.0f, thickness), "WaxModel");
    }
    // Each opening gets a fresh owner, so the recorded ends belong to this run alone. The result
    // is null when the tool refuses to start.
    Tool* Open()
    {
        owner = std::make_unique<RecordingOwner>();
        tool = Tool::Open(owner.get(), material, wax);
        return tool;
    }
    // Plays a whole stroke. The move without a button comes first because it places the brush on
    // the model, and a press paints only there. The first point is then repeated with the button
    // down, and the release reports no buttons. The list must not be empty.
    void Stroke(const std::vector<std::pair<float, float>>& points)
    {
        tool->OnMouseMove(PixelX(points.front().first), PixelY(points.front().second), 0);
        tool->OnLButtonDown(PixelX(points.front().first), PixelY(points.front().second), MouseKeyLeft);
        for (const auto& [x, y] : points)
            tool->OnMouseMove(PixelX(x), PixelY(y), MouseKeyLeft);
        tool->OnLButtonUp(PixelX(points.back().first), PixelY(points.back().second), 0);
    }

    // Declared first and so destroyed last: the models, which material and wax merely point to,
    // outlive the owner.
    orvena::test::ToolDocument td;
    CObjTriMesh* material = nullptr;
    CObjTriMesh* wax = nullptr;
    std::unique_ptr<RecordingOwner> owner;
    Tool* tool = nullptr;
};

TEST_F(MeshSelectionTest, OpeningHidesTheWaxModelAndSetsTheRadiiAndTheDisc)
{
    Standard();
    Open();
    ASSERT_EQ(td.views.Current(), tool);
    EXPECT_FALSE(tool->IsInactive());
    EXPECT_EQ(wax->GetVisible(), 0);
    EXPECT_FLOAT_EQ(tool->GetSelectRadius(), 7.0f);
    EXPECT_FLOAT_EQ(tool->GetDeselectRadius(), 2.0f);
    EXPECT_EQ(tool->GetMode(), Tool::ModeSelect);
    // One centre point and 50 rim points on a unit circle. Point 1 is at angle 0, so point 13 is
    // at 12/50 of a turn, where y is about 0.998.
    ASSERT_EQ(tool->GetDisc().GetNumPoints(), 51);
    EXPECT_FLOAT_EQ(tool->GetDisc().m_vPoints[0].x, 0.0f);
    EXPECT_NEAR(tool->GetDisc().m_vPoints[1].x, 1.0f, 1e-6f);
    EXPECT_NEAR(tool->GetDisc().m_vPoints[13].y, std::sin(2.0f * 3.14159265f * 12.0f / 50.0f), 1e-6f);
    // A tag of -1 means that the brush is not on the model; no mouse move has come yet.
    EXPECT_EQ(tool->GetWaxBrush().tag, -1);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    EXPECT_EQ(wax->GetVisible(), 1);
    // The second number tells whether something was accepted: 0 here after Escape, 1 after an OK
    // with painted triangles.
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(MeshSelectionTest, AStrokeOverAThinWallMarksTheFacingSideWithinTheRadiusOnly)
{
    // With a wall of 0.5 mm the underside is well within the 7 mm radius, so distance alone would
    // mark it too.
    Standard(0.5f);
    Open();
    Stroke({{0.0f, 0.0f}});
    const auto& marks = tool->GetWaxMarks();
    int marked = 0;
    for (size_t i = 0; i < marks.size(); ++i) {
        const CORVAPt& p = wax->m_vPoints[i];
        const float r = std::hypot(p.x, p.y);
        if (marks[i] != 0) {
            ++marked;
            EXPECT_FLOAT_EQ(p.z, 0.0f) << "only the side facing the viewer";
            EXPECT_LT(r, 7.0f + 1e-4f);
        } else if (p.z == 0.0f && r < 6.9f) {
            // The limit is 6.9 and not 7, which leaves a narrow band at the rim where a vertex may
            // be marked or not.
            ADD_FAILURE() << "unmarked top vertex inside the brush at " << p.x << ", " << p.y;
        }
    }
    // The disc covers about 154 square millimetres, and a 0.5 mm grid has 4 vertices on each, so
    // some 616 are expected; 500 leaves room for the rim.
    EXPECT_GT(marked, 500);
    // The material copy is painted alike; the document's models keep their tags.
    EXPECT_EQ(tool->GetMaterialMarks(), marks);
    for (size_t i = 0; i < wax->m_vPoints.size(); ++i) {
        ASSERT_EQ(wax->m_vPoints[i].tag, static_cast<int32_t>(i % 5) - 2);
        ASSERT_EQ(material->m_vPoints[i].tag, static_cast<int32_t>(i % 5) - 2);
    }
    // Painting keeps its marks inside the tool; the triangle tags change when OK is pressed.
    for (const CORVAMeshTri& tri : wax->m_vTriangles)
        ASSERT_EQ(tri.tag, 9);
    EXPECT_FALSE(tool->IsPainting());
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

TEST_F(MeshSelectionTest, OkTagsOnlyTrianglesWithAllThreeCornersMarked)
{
    Standard();
    Open();
    Stroke({{-3.0f, 0.0f}, {0.0f, 0.3f}, {3.0f, 0.0f}});
    // A copy, not a reference, because the marks are needed after Return has ended the tool.
    const std::vector<int32_t> marks = tool->GetWaxMarks();
    tool->OnKeyDown(Tool::KeyReturn, 1, 0);
    int tagged = 0, twoCorners = 0;
    for (const CORVAMeshTri& tri : wax->m_vTriangles) {
        // Counts the marked corners, 0 to 3. Two are not enough: such a triangle gets -1 like one
        // without any mark.
        const int corners = (marks[tri.i0] > 0) + (marks[tri.i1] > 0) + (marks[tri.i2] > 0);
        EXPECT_EQ(tri.tag, corners == 3 ? 1 : -1);
        tagged += tri.tag == 1;
        twoCorners += corners == 2;
    }
    EXPECT_GT(tagged, 100);
    // Makes sure the two-corner case really occurs, since otherwise the rule above would hold
    // without being tested.
    EXPECT_GT(twoCorners, 0) << "the brush's rim cuts triangles with two marked corners";
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(wax->GetVisible(), 1);
    EXPECT_EQ(td.views.Current(), nullptr);
}

TEST_F(MeshSelectionTest, OkWithoutAFullyPaintedTriangleAcceptsNothing)
{
    Standard();
    Open();
    // Off the model a click does not paint.
    tool->OnMouseMove(2, 2, 0);
    // Pixel (2, 2) is about x = -19.9, y = 19.9, outside the slab, which ends at 18 and 15.
    tool->OnLButtonDown(2, 2, MouseKeyLeft);
    EXPECT_FALSE(tool->IsPainting());
    tool->OnWizardMessage(Tool::CommandOk, nullptr);
    // Even without paint OK rewrites the tags, from 9 to -1, but the end is reported as on a
    // cancel.
    for (const CORVAMeshTri& tri : wax->m_vTriangles)
        ASSERT_EQ(tri.tag, -1);
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(MeshSelectionTest, RegionsNotConnectedToTheTriangleUnderTheCursorStayUnmarked)
{
    // Two slabs side by side with a 1 mm gap: the brush at x = -2 reaches
    // across the gap, the flood does not.
    CObjTriMesh left = MakeSlab(-18.0f, -0.5f, 0.5f);
    // Appending puts both slabs into one mesh but joins no triangles, so there is no path from one
    // to the other.
    left.AppendMesh(MakeSlab(0.5f, 18.0f, 0.5f));
    left.UpdateNormals(false);
    left.ComputeBoundingBox();
    material = Add(left, "MatModel");
    wax = Add(left, "WaxModel");
    Open();
    Stroke({{-2.0f, 0.0f}});
    int leftMarked = 0;
    for (size_t i = 0; i < wax->m_vPoints.size(); ++i) {
        if (tool->GetWaxMarks()[i] == 0)
            continue;
        // The brush centre at -2 with radius 7 reaches x = 5, and the right slab starts at 0.5.
        // Distance alone would therefore mark vertices there.
        EXPECT_LT(wax->m_vPoints[i].x, 0.0f);
        ++leftMarked;
    }
    EXPECT_GT(leftMarked, 100);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

TEST_F(MeshSelectionTest, TheSecondModeErasesWithItsOwnSmallerBrush)
{
    Standard();
    Open();
    Stroke({{0.0f, 0.0f}});
    tool->OnKeyDown(Tool::KeySpace, 1, 0);
    EXPECT_EQ(tool->GetMode(), Tool::ModeDeselect);
    // The same spot again, now with the 2 mm brush, so a ring from 2 to 7 mm should stay marked.
    Stroke({{0.0f, 0.0f}});
    for (size_t i = 0; i < wax->m_vPoints.size(); ++i) {
        const CORVAPt& p = wax->m_vPoints[i];
        // The underside was not painted in the first place and says nothing about erasing.
        if (p.z != 0.0f)
            continue;
        const float r = std::hypot(p.x, p.y);
        // The limits 1.9 and 2.1 leave out the vertices right at the eraser's rim, where either
        // result is accepted.
        if (r < 1.9f) {
            EXPECT_EQ(tool->GetWaxMarks()[i], 0) << r;
        } else if (r > 2.1f && r < 6.9f) {
            EXPECT_EQ(tool->GetWaxMarks()[i], 1) << r;
        }
    }
    // The panel's check box toggles on its own: back to selecting.
    tool->OnWizardMessage(Tool::CommandToggle, nullptr);
    EXPECT_EQ(tool->GetMode(), Tool::ModeSelect);
    tool->OnWizardMessage(Tool::CommandCancel, nullptr);
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(MeshSelectionTest, TheWheelChangesTheRadiusOfTheCurrentModeWithinItsWindow)
{
    Standard();
    Open();
    // Plain wheel: the view zooms.
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 300, 300));
    // One wheel notch is 120 and changes the radius by 0.2 mm, so 7.0 becomes 7.2. Shift also
    // opens the window in which plain wheel steps count.
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 300, 300));
    EXPECT_NEAR(tool->GetSelectRadius(), 7.2f, 1e-5f);
    EXPECT_TRUE(tool->IsWheelWindowOpen());
    // Within the window plain steps go on, and the middle button keeps the drag.
    EXPECT_TRUE(tool->OnMouseWheel(0, -120, 300, 300));
    EXPECT_NEAR(tool->GetSelectRadius(), 7.0f, 1e-5f);
    // The return value tells whether the tool lets the view use the drag: with the window open the
    // middle button is withheld, the right one is not.
    EXPECT_FALSE(tool->OnMouseDrag(300, 300, MouseKeyMiddle));
    EXPECT_TRUE(tool->OnMouseDrag(300, 300, MouseKeyRight));
    // Firing the single running timer stands in for the passing of time and closes the window.
    EXPECT_EQ(td.services.timers.FireAll(), 1);
    EXPECT_FALSE(tool->IsWheelWindowOpen());
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 300, 300));
    EXPECT_TRUE(tool->OnMouseDrag(300, 300, MouseKeyMiddle));
    // Clamped to 15 and 2; the other mode's radius stays.
    for (int i = 0; i < 60; ++i)
        tool->OnMouseWheel(MouseKeyMiddle, 120, 300, 300);
    // 60 steps of 0.2 mm would lead from 7 to 19, so the upper limit has to stop them. The middle
    // button serves as modifier here just as Shift does.
    EXPECT_FLOAT_EQ(tool->GetSelectRadius(), 15.0f);
    EXPECT_FLOAT_EQ(tool->GetDeselectRadius(), 2.0f);
    tool->ToggleSelectionMode();
    tool->OnMouseWheel(MouseKeyShift, -120, 300, 300);
    // Already at the lower limit of 2, so a step down changes nothing.
    EXPECT_FLOAT_EQ(tool->GetDeselectRadius(), 2.0f);
    tool->OnMouseWheel(MouseKeyShift, 240, 300, 300);
    // A delta of 240 counts as two notches: 2.0 + 2 * 0.2 = 2.4.
    EXPECT_NEAR(tool->GetDeselectRadius(), 2.4f, 1e-5f);
    EXPECT_FLOAT_EQ(tool->GetSelectRadius(), 15.0f);
    // While painting the wheel is consumed and changes nothing.
    tool->OnMouseMove(300, 300, 0);
    tool->OnLButtonDown(300, 300, MouseKeyLeft);
    ASSERT_TRUE(tool->IsPainting());
    EXPECT_EQ(td.views.Main().GetNavigationMode(), 1);
    // Returning true keeps the view from zooming during a stroke, although the radius stays the
    // same.
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 300, 300));
    EXPECT_NEAR(tool->GetDeselectRadius(), 2.4f, 1e-5f);
    tool->OnLButtonUp(300, 300, 0);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    EXPECT_EQ(td.services.timers.Running(), 0) << "the end stops the window's timer";
}

TEST_F(MeshSelectionTest, TheBrushMovesOnlyAfterThreeTenthsAndLeavesTheModel)
{
    Standard();
    Open();
    tool->OnMouseMove(300, 300, 0);
    // Taken after the first move, so that the count covers just the moves that follow.
    const int redraws = td.views.Main().redraws;
    ASSERT_GE(tool->GetWaxBrush().tag, 0);
    const float x0 = tool->GetWaxBrush().x;
    // One pixel is 0.067 mm: no move.
    tool->OnMouseMove(301, 300, 0);
    EXPECT_FLOAT_EQ(tool->GetWaxBrush().x, x0);
    // A move below the threshold costs no redraw either.
    EXPECT_EQ(td.views.Main().redraws, redraws);
    // Ten pixels are about 0.67 mm, beyond the threshold of 0.3 mm, so the brush follows.
    tool->OnMouseMove(310, 300, 0);
    EXPECT_GT(tool->GetWaxBrush().x, x0 + 0.3f);
    EXPECT_GE(tool->GetMaterialBrush().tag, 0);
    tool->OnMouseMove(2, 2, 0);
    EXPECT_EQ(tool->GetWaxBrush().tag, -1);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

TEST_F(MeshSelectionTest, WithoutBothMeshesTheToolEndsAtOnce)
{
    material = Add(MakeSlab(-5.0f, 5.0f, 0.5f), "MatModel");
    owner = std::make_unique<RecordingOwner>();
    // Null is returned, yet the owner is still told of the end, so whoever opened the tool gets
    // its notice in this case too.
    EXPECT_EQ(Tool::Open(owner.get(), material, nullptr), nullptr);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(MeshSelectionTest, CloseQuestionGoesToTheWizardElseMessage393Vetoes)
{
    Standard();
    Open();
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    // Without a wizard the tool answers itself: it shows the message and refuses to close.
    EXPECT_FALSE(tool->CanClose(true));
    ClosingWizard wizard(3, true);
    td.doc.m_pWorkflowDlg = &wizard;
    EXPECT_TRUE(tool->CanClose(false));
    // The wizard receives the same flag that was passed to CanClose(), and its own answer is
    // returned. No second message is expected.
    EXPECT_EQ(wizard.questions, std::vector<bool>{false});
    // wizard is a local object, so the document's pointer to it is cleared before it goes out of
    // scope.
    td.doc.m_pWorkflowDlg = nullptr;
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

TEST_F(MeshSelectionTest, OverlayShowsPaintedVerticesRedAndTheBrushDisc)
{
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    Standard();
    material->SetColor(0x00FF00);   // green
    wax->SetColor(0x00FF00);
    Open();
    Stroke({{-10.0f, 0.0f}});
    tool->OnMouseMove(PixelX(10.0f), PixelY(0.0f), 0);   // the brush away from the painted spot
    // 32 mm on 64 pixels make 0.5 mm per pixel, so column 12 is near x = -10, column 52 near x =
    // 10 and row 56 near y = 12.
    gl.SetupOrtho(-16.0, 16.0, -16.0, 16.0);
    // Draw() is called directly here, so the view it draws for has to be set beforehand.
    tool->currentView = &td.views.Main();
    tool->Draw();
    const auto painted = gl.ReadPixel(12, 32);   // x = -10
    EXPECT_GT(painted[0], 150);
    EXPECT_LT(painted[1], 60);
    const auto plain = gl.ReadPixel(32, 56);   // x = 0, y = 12: the model colour
    EXPECT_GT(plain[1], 150);
    EXPECT_LT(plain[0], 60);
    const auto brush = gl.ReadPixel(52, 32);   // x = 10 under the translucent disc
    // The model's green has no blue part, so blue at this pixel comes from the disc; the green
    // below it is dimmed, as the disc is translucent.
    EXPECT_GT(brush[2], 40) << "the disc's blue-green";
    EXPECT_LT(brush[1], plain[1]);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

}   // namespace

namespace {

// The brush on the synthetic jaw seen from above (the wax model a copy of
// it, as the automatic block-out leaves it), and the tray core's block-out
// of what OK tagged.
TEST(MeshSelectionOnJaw, APaintedRegionIsBlockedOut)
{
    orvena::test::ToolDocument td;
    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
    jaw.UpdateNormals(false);
    jaw.ComputeBoundingBox();
    float x0, x1, y0, y1, z0, z1;
    jaw.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
    // Half the larger extent would just fit the jaw; 0.55 leaves a margin of a tenth around it.
    const float half = 0.55f * std::max(x1 - x0, y1 - y0);
    td.views.Main().LookDownZ(cx, cy, half, kPixels, kPixels);
    std::vector<CObjTriMesh*> models;
    for (const char* name : {"MatModel", "WaxModel"}) {
        auto owned = std::make_unique<CObjTriMesh>(jaw);
        models.push_back(owned.get());
        td.doc.AddObject(nullptr, owned.release(), 0);
        models.back()->SetName(name);
    }
    RecordingOwner owner;
    Tool* tool = Tool::Open(&owner, models[0], models[1]);
    ASSERT_NE(tool, nullptr);
    // A stroke over the highest tooth tip.
    const CORVAPt* top = &jaw.m_vPoints[0];
    // Finds the highest vertex, which faces the viewer looking down and so can be painted.
    for (const CORVAPt& p : jaw.m_vPoints)
        top = p.z > top->z ? &p : top;
    // The same mapping as PixelX, but for a view centred on the jaw with its own half width.
    const int px = static_cast<int>(std::lround(((top->x - cx) / half + 1.0f) * 0.5f * kPixels));
    const int py = static_cast<int>(std::lround((1.0f - (top->y - cy) / half) * 0.5f * kPixels));
    tool->OnMouseMove(px - 20, py, 0);
    // A press off the model would not paint, and the test would then fail later for a less obvious
    // reason.
    ASSERT_NE(tool->GetWaxBrush().tag, -1) << "the stroke starts on the jaw";
    tool->OnLButtonDown(px - 20, py, MouseKeyLeft);
    // Moves 40 pixels across the tip in steps of 2, with the button held down.
    for (int x = px - 20; x <= px + 20; x += 2)
        tool->OnMouseMove(x, py, MouseKeyLeft);
    tool->OnLButtonUp(px + 20, py, 0);
    tool->OnKeyDown(Tool::KeyReturn, 1, 0);
    ASSERT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{1, 1}}));
    int tagged = 0;
    for (const CORVAMeshTri& tri : models[1]->m_vTriangles)
        tagged += tri.tag == 1;
    EXPECT_GT(tagged, 50);
    // The wizard's hand-back then lets the tray core block the region out.
    const int before = models[1]->GetId();
    // Registers the offset function for the block-out that follows. The registration is global, so
    // it is emptied again right after the call.
    orvena::volume::RegisterRegionOffset();
    EXPECT_EQ(CORVAKerbixCore().BlockOutManually(*models[1]), 0);
    orvena::mesh::SetRegionOffsetFunction({});
    // Looked up by name instead of through models[1], because the block-out may have put a new
    // object in its place; the changed id is the sign that a result was stored.
    const CORVAObject* wax = td.doc.GetObjects().FindByName("WaxModel");
    ASSERT_NE(wax, nullptr);
    EXPECT_NE(wax->GetId(), before);
}

}   // namespace
