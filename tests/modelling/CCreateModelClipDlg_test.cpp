// The clipping-plane tool driven headless: the plate's outline and mesh, its
// move, turn and scale limits in side and top views (through the views'
// drag claim and through the wheel), OK with and without a base, a
// non-numeric thickness, a failed unification, and the end of a model
// creation with OK and with Escape.

#include "modelling/CCreateModelClipDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/CreateModelCommands.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;
using Tool = CCreateModelClipDlg;

// 400 pixels show 2 × 60 mm, so one pixel is 0.3 mm in both camera set-ups; the drag distances in
// the tests rest on this ratio.
constexpr int kPixels = 400;
constexpr float kHalfView = 60.0f;

struct Box {
    float xmin, xmax, ymin, ymax, zmin, zmax;
};

// Bounds of the vertices alone; triangles are not looked at. A mesh without vertices gives an
// inverted box (xmin = 1e30, xmax = -1e30), so callers pass meshes that have points.
Box BoxOf(const CObjTriMesh& mesh)
{
    Box b{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    for (const CORVAPt& p : mesh.m_vPoints) {
        b.xmin = std::min(b.xmin, p.x);
        b.xmax = std::max(b.xmax, p.x);
        b.ymin = std::min(b.ymin, p.y);
        b.ymax = std::max(b.ymax, p.y);
        b.zmin = std::min(b.zmin, p.z);
        b.zmax = std::max(b.zmax, p.z);
    }
    return b;
}

// Shoelace sum over the closed outline, the last point joining the first. The sign carries the
// winding: the square (0,0), (1,0), (1,1), (0,1) would give +1, and the same points in reverse
// order -1. The products are formed in double so that the differences keep their precision.
double PolygonArea(const float (&pts)[Tool::OutlinePoints][2])
{
    double a = 0.0;
    for (int i = 0; i < Tool::OutlinePoints; ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % Tool::OutlinePoints];
        a += static_cast<double>(p[0]) * q[1] - static_cast<double>(q[0]) * p[1];
    }
    return a / 2.0;
}

// Each test gets one document with a recording main view and drives one tool at a time through it.
// Tools are created with new and never deleted by a test: closing one hands it to the delete hook,
// which parks it in finished, and TearDown frees it.
class ClipToolTest : public ::testing::Test {
protected:
    // A closed tool is kept until the test ends, so that the test can ask it
    // whether its window is gone.
    void SetUp() override
    {
        LookFromTop();
        previousDelete = CInteractionDlg::SetDeleteHook([this](CInteractionDlg* t) { finished.push_back(t); });
    }
    void TearDown() override
    {
        // A test may end with its tool still open, also after a failed ASSERT. Cancelling has to
        // come before the hook is restored, so that this tool too lands in finished and is freed
        // below.
        if (tool && !tool->IsWindowDestroyed())
            tool->OnBnClickedCancel();
        CInteractionDlg::SetDeleteHook(previousDelete);
        // The tools go while the fixture's current document still exists, since members are
        // destroyed only after TearDown.
        for (CInteractionDlg* t : finished)
            delete t;
    }
    // Owns the closed tools until TearDown; a pointer to a closed tool therefore stays valid for
    // IsWindowDestroyed.
    std::vector<CInteractionDlg*> finished;
    CInteractionDlg::DeleteHook previousDelete;
    orvena::test::RecordingView& Main() { return td().views.Main(); }
    void LookFromTop() { Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels); }
    // The camera looking along +y: x to the right, z up.
    void LookFromSide()
    {
        const double s = 1.0 / kHalfView;
        // Both matrices are column-major. The modelview turns a point (x, y, z) into (x, z, -y),
        // so height runs up the screen. With s = 1/60 a point at z = 60 lands on the upper edge,
        // and the depth factor -0.01 keeps y from -100 to 100 inside the clip range.
        const double projection[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1};
        const double modelview[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        const int viewport[4] = {0, 0, kPixels, kPixels};
        Main().SetCamera(modelview, projection, viewport);
    }
    CObjTriMesh* AddJaw()
    {
        auto mesh = std::make_unique<CObjTriMesh>(orvena::test::MakeSyntheticJaw(6000));
        mesh->SetName("Jaw");
        // The plain pointer is taken before release() empties the unique_ptr; from then on the
        // mesh belongs to the document and the pointer is only borrowed.
        CObjTriMesh* raw = mesh.get();
        td().doc.AddObject(nullptr, mesh.release(), 0);
        return raw;
    }
    // "Unify Z-Level" on the jaw.
    void OpenOnJaw()
    {
        jaw = AddJaw();
        // A copy by value, taken before the tool exists, so later comparisons show whether the
        // tool changed the jaw.
        original = *jaw;
        tool = new Tool;
        tool->SetObjectList({jaw});
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(tool->Create(Tool::TemplateId));
    }
    // The end of a model creation with a copy of the jaw as jaw model.
    void OpenAsContinuation(int mode)
    {
        jaw = AddJaw();
        original = *jaw;
        const Box b = BoxOf(*jaw);
        tool = new Tool;
        // The jaw model is handed over as a separate copy, while jaw stays in the document. The
        // limits run from 10 mm below the model to 1 mm under its top, unlike the plain command,
        // whose upper limit is the top itself. The plate is expected to start at b.zmin.
        tool->SetModelCreation(jaw, std::make_unique<CObjTriMesh>(*jaw), b.zmin - 10.0f, b.zmax - 1.0f, b.zmin, mode,
                               0.5f, 1);
        ASSERT_TRUE(tool->Create(CInteractionDlg::EmptyTemplate));
    }
    // One vertex is enough because the plate stays horizontal in all moves, so its vertices share
    // one height.
    float PlateZ() const { return tool->m_PlaneMesh.m_vPoints.front().z; }
    // A whole mouse gesture sent to the view, not to the tool, so it also covers how the view
    // passes a drag on. It moves in two steps: from (200, 200) to (300, 250) it passes (250, 225).
    // The right button moves the plate, the left one turns it.
    void Drag(bool right, int x0, int y0, int x1, int y1, unsigned extra = 0)
    {
        const unsigned b = (right ? CORVAView::MK_RBUTTON : CORVAView::MK_LBUTTON) | extra;
        if (right)
            Main().OnRButtonDown(x0, y0, b);
        else
            Main().OnLButtonDown(x0, y0, b);
        Main().OnMouseMove((x0 + x1) / 2, (y0 + y1) / 2, b);
        Main().OnMouseMove(x1, y1, b);
        if (right)
            Main().OnRButtonUp(x1, y1, extra);
        else
            Main().OnLButtonUp(x1, y1, extra);
    }
    std::vector<CObjTriMesh*> WithStatus(const std::string& status)
    {
        std::vector<CORVAObject*> all;
        td().doc.GetObjects().CollectByStatus(status, all);
        std::vector<CObjTriMesh*> found;
        // Objects of other types with the same status are left out. The pointers are borrowed from
        // the document and end with it.
        for (CORVAObject* o : all)
            if (auto* m = dynamic_cast<CObjTriMesh*>(o))
                found.push_back(m);
        return found;
    }
    // Moves the plate to height z in a side view.
    void PlateTo(float z)
    {
        // Set by hand because no drag comes first to find out the view direction; in a top view
        // MovePlane would ignore the height.
        tool->m_bSideView = 1;
        // The drag starts at the plate's present height, so the difference to z is the whole move.
        // The limits still apply: PlateTo(1e6f) stops at the upper limit.
        const float from[3] = {0.0f, 0.0f, PlateZ()};
        const float to[3] = {0.0f, 0.0f, z};
        tool->MovePlane(from, to);
    }

    // Goes through the pointer each time, so it follows when Fresh puts in another document. A
    // reference kept from before Fresh would dangle.
    ToolDocument& td() { return *m_pDocument; }
    // A new document for the next row of a table.
    void Fresh()
    {
        // The old document goes before the new one is built, so two never exist side by side.
        // Close the tool and clear the pointer to it first; jaw has to be set again by the next
        // opening.
        m_pDocument.reset();
        m_pDocument = std::make_unique<ToolDocument>();
        LookFromTop();
    }

    // Built with the fixture, hence before SetUp, which already needs the view for its camera.
    std::unique_ptr<ToolDocument> m_pDocument = std::make_unique<ToolDocument>();
    CObjTriMesh* jaw = nullptr;
    CObjTriMesh original;
    Tool* tool = nullptr;
};

// A few points are pinned exactly, and the spacing, extent and area checks cover the others, so a
// point that is dropped, doubled or out of order shows up.
TEST(CCreateModelClipOutline, KeepsItsPointsShapeAndExtent)
{
    const auto& o = Tool::Outline();
    struct Row {
        int index;
        float x, y;
    };
    for (const Row& r : {Row{0, -25.056f, -28.375f}, Row{25, 30.898f, -28.884f}, Row{33, 39.196f, -14.678f},
                         Row{61, 0.711f, 28.952f}, Row{90, -39.274f, -15.638f}, Row{99, -27.294f, -28.399f}}) {
        EXPECT_FLOAT_EQ(o[r.index][0], r.x) << r.index;
        EXPECT_FLOAT_EQ(o[r.index][1], r.y) << r.index;
    }
    float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
    for (int i = 0; i < Tool::OutlinePoints; ++i) {
        xmin = std::min(xmin, o[i][0]);
        xmax = std::max(xmax, o[i][0]);
        ymin = std::min(ymin, o[i][1]);
        ymax = std::max(ymax, o[i][1]);
        // The modulo includes the closing edge: from point 99 (-27.294, -28.399) to point 0
        // (-25.056, -28.375) is about 2.24 mm, within the bounds below.
        const auto& n = o[(i + 1) % Tool::OutlinePoints];
        const float step = std::hypot(n[0] - o[i][0], n[1] - o[i][1]);
        EXPECT_GT(step, 1.2f) << i;
        EXPECT_LT(step, 3.2f) << i;
    }
    EXPECT_NEAR(xmax - xmin, 78.5f, 1.0f);
    EXPECT_NEAR(ymax - ymin, 57.8f, 1.0f);
    // Counter-clockwise, enclosing about 3467 mm².
    EXPECT_NEAR(PolygonArea(o), 3467.0, 120.0);
}

TEST_F(ClipToolTest, OpensWithThePlateCentredAtTheLowestPointAndTheDefaults)
{
    OpenOnJaw();
    const Box model = BoxOf(*jaw);
    const Box plate = BoxOf(tool->m_PlaneMesh);
    EXPECT_EQ(Main().GetInteractionMode(), Tool::InteractionMode);
    EXPECT_FLOAT_EQ(tool->m_fLowerLimit, model.zmin - 10.0f);
    EXPECT_FLOAT_EQ(tool->m_fUpperLimit, model.zmax);
    EXPECT_FLOAT_EQ(plate.zmin, model.zmin);
    EXPECT_FLOAT_EQ(plate.zmax, model.zmin);
    EXPECT_NEAR((plate.xmin + plate.xmax) / 2, (model.xmin + model.xmax) / 2, 1e-3f);
    EXPECT_NEAR((plate.ymin + plate.ymax) / 2, (model.ymin + model.ymax) / 2, 1e-3f);
    // A polygon of 100 points cut into triangles without further vertices gives 100 - 2 = 98, so
    // more than 98 means that the plate has vertices besides the outline.
    EXPECT_GT(tool->m_PlaneMesh.GetNumTriangles(), 98);
    // The outline stays the first hundred vertices.
    const auto& o = Tool::Outline();
    // Centring only shifts the outline, so the offset of point 0 must hold for all hundred; a
    // reordered border would break it.
    const float sx = tool->m_PlaneMesh.m_vPoints[0].x - o[0][0];
    for (int i = 0; i < Tool::OutlinePoints; ++i)
        EXPECT_NEAR(tool->m_PlaneMesh.m_vPoints[i].x - o[i][0], sx, 1e-3f) << i;
    CToolWindow& w = *tool->GetWindow();
    EXPECT_EQ(w.GetCheck(Tool::IdNone), 1);
    EXPECT_EQ(w.GetItemText(Tool::IdThickness), "0.5");
    EXPECT_EQ(w.GetCheck(Tool::IdApplyBase), 0);
    EXPECT_FALSE(tool->m_bSideView);
}

// The camera changes after the tool has opened in a top view, so the tool has to notice the side
// view when the drag comes.
TEST_F(ClipToolTest, SideViewMovesOnlyVerticallyWithinTheLimitsAndNeitherTurnsNorScales)
{
    OpenOnJaw();
    LookFromSide();
    const Box before = BoxOf(tool->m_PlaneMesh);
    // Up by far more than the model is high, then down by far more than 10.
    Drag(true, 200, 300, 200, 0);
    EXPECT_TRUE(tool->m_bSideView);
    Box b = BoxOf(tool->m_PlaneMesh);
    EXPECT_FLOAT_EQ(b.zmin, tool->m_fUpperLimit);
    EXPECT_FLOAT_EQ(b.zmax, tool->m_fUpperLimit);
    EXPECT_FLOAT_EQ(b.xmin, before.xmin);
    EXPECT_FLOAT_EQ(b.ymin, before.ymin);
    // 399 pixels down are about 120 mm, and the 50 pixels to the right would be 15 mm in x if the
    // side view did not drop that part.
    Drag(true, 200, 0, 250, 399);
    b = BoxOf(tool->m_PlaneMesh);
    EXPECT_FLOAT_EQ(b.zmin, tool->m_fLowerLimit);
    EXPECT_FLOAT_EQ(b.xmax, before.xmax);
    // Turning and the wheel leave the plate alone; the wheel is still taken.
    const std::vector<CORVAPt> points = tool->m_PlaneMesh.m_vPoints;
    Drag(false, 100, 100, 300, 250);
    EXPECT_TRUE(Main().GetInteractionElement() == tool);
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 200, 200));
    EXPECT_FLOAT_EQ(tool->m_fScale, 1.0f);
    // Compared exactly: a turn or scaling that is undone again or nearly zero would still leave
    // rounding in x.
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(tool->m_PlaneMesh.m_vPoints[i].x, points[i].x) << i;
}

TEST_F(ClipToolTest, TopViewMovesAndTurnsOnlyHorizontally)
{
    OpenOnJaw();
    const float z = PlateZ();
    const Box before = BoxOf(tool->m_PlaneMesh);
    const float centreX = tool->m_fPlaneCenter[0];
    // 100 pixels right and 50 down are 30 mm in x and -15 mm in y here.
    Drag(true, 200, 200, 300, 250);
    Box b = BoxOf(tool->m_PlaneMesh);
    // Pixels times 120 mm / 400; the y value below is negative because window rows count
    // downwards.
    EXPECT_NEAR(b.xmin - before.xmin, 100.0f * 2 * kHalfView / kPixels, 0.05f);
    EXPECT_NEAR(b.ymin - before.ymin, -50.0f * 2 * kHalfView / kPixels, 0.05f);
    EXPECT_FLOAT_EQ(b.zmin, z);
    EXPECT_FLOAT_EQ(b.zmax, z);
    // The centre must travel with the plate, since the turn below is made about it.
    EXPECT_NEAR(tool->m_fPlaneCenter[0], centreX + 30.0f, 0.05f);

    // A left drag of a quarter of the width turns by -π/4 about the centre.
    const float c[2] = {tool->m_fPlaneCenter[0], tool->m_fPlaneCenter[1]};
    const CORVAPt p0 = tool->m_PlaneMesh.m_vPoints[0];
    Drag(false, 200, 200, 300, 200);
    const CORVAPt p1 = tool->m_PlaneMesh.m_vPoints[0];
    const float r0 = std::hypot(p0.x - c[0], p0.y - c[1]), r1 = std::hypot(p1.x - c[0], p1.y - c[1]);
    // An unchanged distance to the centre shows a pure turn, without shift or scaling.
    EXPECT_NEAR(r1, r0, 1e-3f);
    const float turned = std::atan2(p1.y - c[1], p1.x - c[0]) - std::atan2(p0.y - c[1], p0.x - c[0]);
    // The difference of two atan2 values can be off by a full turn, for example 7π/4 in place of
    // -π/4; remainder brings it back into -π to π.
    EXPECT_NEAR(std::remainder(turned, 2.0f * 3.1415927f), -3.1415927f / 4.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p1.z, z);
    EXPECT_EQ(tool->m_nDragState, Tool::DragNone);
}

// The limit is tested against the scale before a step, so the last accepted step overshoots: after
// 21 steps up the scale is 1.99 and the 22nd still counts, giving 2.06. From there no step is
// accepted in either direction, though the wheel event still counts as taken.
TEST_F(ClipToolTest, WheelScalesUntilPastTheLimitThenRefusesEveryStep)
{
    struct Row {
        int delta;
        int stepsTaken;   // steps until the accumulated scale is past the limit
    };
    // 1.0333^22 = 2.06 > 2; 0.9667^21 = 0.49 < 0.5.
    for (const Row r : {Row{120, 22}, Row{-120, 21}}) {
        SCOPED_TRACE(r.delta);
        OpenOnJaw();
        const float width0 = BoxOf(tool->m_PlaneMesh).xmax - BoxOf(tool->m_PlaneMesh).xmin;
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(tool->OnMouseWheel(0, r.delta, 200, 200));
        // One notch of 120 changes the scale by 120/3600, a factor of 1.0333 up or 0.9667 down,
        // and the factors multiply.
        const float expected = std::pow(1.0f + r.delta / 3600.0f, static_cast<float>(r.stepsTaken));
        EXPECT_NEAR(tool->m_fScale, expected, 1e-4f);
        const Box b = BoxOf(tool->m_PlaneMesh);
        EXPECT_NEAR((b.xmax - b.xmin) / width0, expected, 1e-3f);
        // The other direction is refused too.
        EXPECT_TRUE(tool->OnMouseWheel(0, -r.delta, 200, 200));
        EXPECT_NEAR(tool->m_fScale, expected, 1e-4f);
        // Shift leaves the wheel to the view.
        EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, r.delta, 200, 200));
        // Closed before Fresh drops the document it was opened on; the pointer is cleared so that
        // the next row starts without a tool.
        tool->OnBnClickedCancel();
        tool = nullptr;
        Fresh();
    }
}

TEST_F(ClipToolTest, OkAddsModelJawWithAndWithoutABaseInOneUndoStep)
{
    for (int base : {0, 1}) {
        SCOPED_TRACE(base);
        OpenOnJaw();
        const float level = BoxOf(*jaw).zmin + 3.0f;
        PlateTo(level);
        CToolWindow& w = *tool->GetWindow();
        // The None box is checked when the tool opens, so it is cleared here along with checking
        // the milling one.
        w.SetCheck(Tool::IdNone, 0);
        w.SetCheck(Tool::IdMilling, 1);
        w.SetCheck(Tool::IdApplyBase, base);
        w.SetCheck(Tool::IdKeepOldData, 1);
        tool->OnKeyDown(Tool::KeyEnter, 1, 0);
        ASSERT_TRUE(tool->IsWindowDestroyed());
        tool = nullptr;
        const std::vector<CObjTriMesh*> results = WithStatus("ModelJaw");
        ASSERT_EQ(results.size(), 1u);
        CObjTriMesh& result = *results.front();
        EXPECT_EQ(result.GetDisplayMode(), 12);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(result);
        EXPECT_TRUE(check.closed) << check.Describe();
        EXPECT_TRUE(check.oriented) << check.Describe();
        // Without a base the result ends at the cut. With one it reaches 8.5 mm below: for a cut
        // at zmin + 3 the lowest point is zmin - 5.5.
        EXPECT_NEAR(BoxOf(result).zmin, base ? level - 8.5f : level, 0.01f);
        EXPECT_EQ(Main().GetInteractionMode(), 0);
        std::string label;
        ASSERT_EQ(td().doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, "Unify Z-Level");
        // Kept old data: the jaw is still there and untouched.
        EXPECT_EQ(jaw->m_vPoints.size(), original.m_vPoints.size());
        // One Undo has to take away the whole result, which shows that OK recorded a single step.
        td().doc.m_Undo.Undo();
        EXPECT_TRUE(WithStatus("ModelJaw").empty());
        Fresh();
    }
}

TEST_F(ClipToolTest, RefusedInputAndAFailedUnificationLeaveTheDocumentAsItWas)
{
    OpenOnJaw();
    // An earlier step is put on the undo stack so that the label check at the end can tell whether
    // a refused OK left a step of its own. The object count is taken after this addition.
    td().doc.BeginUndoStep("Earlier");
    td().doc.AddObject(jaw, new CObjTriMesh(orvena::test::MakeSphere(4, 6)), 1);
    const int objects = td().doc.GetObjects().GetCount();
    CToolWindow& w = *tool->GetWindow();
    w.SetItemText(Tool::IdThickness, "thick");
    // Messages are announced before the action that raises them; Done() further down confirms that
    // both appeared.
    td().services.ui.ExpectMessage("Please enter only numeric values!");
    tool->OnBnClickedOk();
    EXPECT_FALSE(tool->IsWindowDestroyed());
    // At the upper limit the cut leaves nothing.
    w.SetItemText(Tool::IdThickness, "0.5");
    PlateTo(1e6f);
    td().services.ui.ExpectMessage("Error unifying Z-Level!");
    tool->OnBnClickedOk();
    EXPECT_TRUE(td().services.ui.Done());
    EXPECT_FALSE(tool->IsWindowDestroyed());
    EXPECT_EQ(td().doc.GetObjects().GetCount(), objects);
    ASSERT_EQ(jaw->m_vPoints.size(), original.m_vPoints.size());
    for (size_t i = 0; i < original.m_vPoints.size(); ++i)
        ASSERT_EQ(jaw->m_vPoints[i].z, original.m_vPoints[i].z);
    std::string label;
    ASSERT_EQ(td().doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Earlier");
    // Escape closes; nothing is added for the command's own model.
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_TRUE(tool->IsWindowDestroyed());
    tool = nullptr;
    EXPECT_EQ(td().doc.GetObjects().GetCount(), objects);
}

// Both endings must leave exactly one jaw model in the document: OK the clipped one, Escape the
// unclipped one, even after an OK that failed.
TEST_F(ClipToolTest, EndOfAModelCreationAddsTheJawModelOnOkAndOnEscape)
{
    struct Row {
        bool ok;
        bool failFirst;
    };
    for (const Row r : {Row{true, false}, Row{false, false}, Row{false, true}}) {
        SCOPED_TRACE(testing::Message() << r.ok << r.failFirst);
        OpenAsContinuation(0);
        const Box model = BoxOf(original);
        EXPECT_FLOAT_EQ(PlateZ(), model.zmin);
        if (r.failFirst) {
            // Above the upper limit the plate cannot go; a copy of the jaw
            // model takes the failure.
            tool->m_fUpperLimit = 1e6f;
            // With the limit raised the plate really goes to 1e6, far above the jaw, so the cut
            // leaves nothing and the tool stays open.
            PlateTo(1e6f);
            td().services.ui.ExpectMessage("Error unifying Z-Level!");
            tool->OnKeyDown(Tool::KeyEnter, 1, 0);
            EXPECT_FALSE(tool->IsWindowDestroyed());
        }
        if (r.ok) {
            PlateTo(model.zmin + 3.0f);
            tool->OnKeyDown(Tool::KeyEnter, 1, 0);
        } else {
            tool->OnKeyDown(VirtualKeyEscape, 1, 0);
        }
        ASSERT_TRUE(tool->IsWindowDestroyed());
        tool = nullptr;
        const std::vector<CObjTriMesh*> results = WithStatus("ModelJaw");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front()->GetDisplayMode(), 12);
        if (r.ok) {
            EXPECT_NEAR(BoxOf(*results.front()).zmin, model.zmin + 3.0f, 0.01f);
            EXPECT_TRUE(orvena::test::CheckMesh(*results.front()).closed);
        } else {
            // Unclipped: the jaw model as it was built.
            ASSERT_EQ(results.front()->m_vPoints.size(), original.m_vPoints.size());
            EXPECT_EQ(BoxOf(*results.front()).zmin, model.zmin);
        }
        EXPECT_TRUE(td().services.ui.Done());
        Fresh();
    }
}

TEST_F(ClipToolTest, UnifyZLevelCommandOpensOnAMeshOnly)
{
    orvena::modelling::RegisterCreateModelCommands();
    jaw = AddJaw();
    auto* cloud = new CObjPtCloud;
    cloud->m_vPoints.resize(3);
    td().doc.AddObject(nullptr, cloud, 0);
    auto* empty = new CObjTriMesh;
    td().doc.AddObject(nullptr, empty, 0);
    // The row that opens a tool comes last, so its tool is still there for the checks after the
    // loop, and TearDown closes it.
    struct Row {
        CORVAObject* first;
        bool opens;
    };
    for (const Row r : {Row{nullptr, false}, Row{cloud, false}, Row{empty, false}, Row{jaw, true}}) {
        td().doc.m_Selection1.clear();
        if (r.first)
            td().doc.m_Selection1.push_back(r.first);
        td().doc.m_nCommandId = orvena::document::cmd::UnifyZLevelClip;
        // The return value only tells that a case ran: the cloud and the empty mesh give true as
        // well, yet no tool opens for them.
        EXPECT_EQ(CORVADispatcher::Dispatch(td().doc), r.first != nullptr) << "an empty selection runs no case";
        tool = dynamic_cast<Tool*>(td().views.Current());
        EXPECT_EQ(tool != nullptr, r.opens);
    }
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdThickness), "0.5");
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{jaw});
    // The registration is not tied to the test's document, so it is taken back here to keep it
    // from later tests.
    CORVADispatcher::Unregister(orvena::document::cmd::UnifyZLevelClip);
}

}   // namespace
