// The third wax-layer tool driven headless through the views' protocol with a
// camera looking down on a plate and timers fired by hand: the three modes
// (each doing what its caption says), the edge band in the brushed region,
// the history arrows, Cancel, OK, the field and wheel bounds, the end of a
// stroke, the owner and the tray wizard's stage deletion.

#include "modelling/CORVAMeshModellingIIIDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "objects/document/CORVAWorkflowState.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::ToolDocument;
using Tool = CORVAMeshModellingIIIDlg;

// With a half view of 15 mm, the 600 pixels span 30 mm, so one pixel is 0.05 mm and the 20 mm
// plate leaves a margin of empty view around it.
constexpr int kPixels = 600;
constexpr float kHalfView = 15.0f;

// Stands in for the window that opened the tool. It logs each end notice as a (code, result) pair,
// and a test sets the close answer through `answer`.
class RecordingOwner : public CInteractionDlg {
public:
    RecordingOwner() : CInteractionDlg(EmptyTemplate) {}
    void OnChildToolEnded(int code, int result) override { ended.push_back({code, result}); }
    bool CanClose(bool) override { return answer; }
    std::vector<std::pair<int, int>> ended;
    bool answer = false;
};

class RecordingWizard : public CORVAWorkflowState {
public:
    int GetCurrentStep() const override { return 7; }
    bool DeleteObjectsFromStage(int stage) override
    {
        // Requests are only logged, so a test can compare the exact list, including that it stayed
        // empty.
        stages.push_back(stage);
        return true;
    }
    std::vector<int> stages;
};

// A 20 x 20 mm plate in z = 0, by default of 0.25 mm squares (diagonals just
// above 0.35), optionally with a round bump of 0.5 mm under the brush.
CObjTriMesh MakePlate(bool bump, int squares = 80)
{
    // The edge length follows from 20 mm / squares: 80 gives 0.25 mm with diagonals of 0.354, 220
    // gives about 0.091 mm.
    CObjTriMesh mesh = orvena::test::MakeSquareGrid(squares, 20.0f);
    if (bump)
        for (CORVAPt& p : mesh.m_vPoints) {
            const float r = std::hypot(p.x, p.y);
            // The cosine gives 0.5 mm at the centre, 0.25 at r = 0.5 and 0 at r = 1, where it
            // meets the flat plate without a step or a kink.
            if (r < 1.0f)
                p.z = 0.25f * (1.0f + std::cos(static_cast<float>(M_PI) * r));
        }
    // The bump moved points after the grid was built, so normals and bounding box are computed
    // again from the final positions.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Goes through triangle corners instead of the point array, because a stroke can leave points
// behind that no triangle uses. A mesh without triangles yields -1e9.
float MaxZ(const CObjTriMesh& mesh)
{
    float z = -1e9f;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            z = std::max(z, mesh.m_vPoints[t.Corner(k)].z);
    return z;
}

float MinZ(const CObjTriMesh& mesh)
{
    float z = 1e9f;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            z = std::min(z, mesh.m_vPoints[t.Corner(k)].z);
    return z;
}

// Compares coordinates and corner indices exactly and in order, with no tolerance, so a restored
// mesh must match number for number. Normals, tags, name and status are not compared.
bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    // Equal counts are established first, as the loops below index b with a's sizes.
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (size_t v = 0; v < a.m_vPoints.size(); ++v)
        if (a.m_vPoints[v].x != b.m_vPoints[v].x || a.m_vPoints[v].y != b.m_vPoints[v].y ||
            a.m_vPoints[v].z != b.m_vPoints[v].z)
            return false;
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t)
        if (a.m_vTriangles[t].i0 != b.m_vTriangles[t].i0 || a.m_vTriangles[t].i1 != b.m_vTriangles[t].i1 ||
            a.m_vTriangles[t].i2 != b.m_vTriangles[t].i2)
            return false;
    return true;
}

class ThirdWaxToolTest : public ::testing::Test {
protected:
    // The camera must be in place before any test turns millimetres into pixels.
    void SetUp() override { td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels); }
    void TearDown() override
    {
        // The tool deletes itself when it ends, so the raw pointer may be used only while the
        // token lives. A token never set also counts as expired, which covers a test that opened
        // no tool.
        if (!token.expired())
            tool->OnCancel();
        td.doc.m_pWorkflowDlg = nullptr;
    }

    // Adds a fresh plate to the document and starts a tool on it. Earlier plates are not removed,
    // and the previous tool must have ended first, since the fixture tracks a single tool and
    // token.
    Tool* Open(bool bump = false, int waxAdjustment = 0, bool withOwner = true, int squares = 80)
    {
        auto mesh = std::make_unique<CObjTriMesh>(MakePlate(bump, squares));
        source = mesh.get();
        // The document takes the mesh over here; `source` is only a borrowed pointer from now on.
        td.doc.AddObject(nullptr, mesh.release(), 0);
        source->SetName("WaxModel");
        source->SetStatus("Imported");
        // The reference copy is taken before the tool exists, so it holds the untouched geometry.
        original = *source;
        tool = new Tool;
        token = tool->LifeToken();
        // The inputs are set before Create, so the dialog's start-up can already see the source,
        // the mode and the owner.
        tool->m_pSourceMesh = source;
        tool->m_nWaxAdjustment = waxAdjustment;
        if (withOwner)
            tool->parentTool = &owner;
        tool->Create(Tool::TemplateId);
        return tool;
    }

    void Pixel(float x, float y, int& px, int& py) const
    {
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
    }
    void Move(float x, float y, int flags = 0)
    {
        int px = 0, py = 0;
        Pixel(x, y, px, py);
        tool->OnMouseMove(px, py, flags);
    }
    // A stroke of `ticks` timer ticks at (x, y).
    void Stroke(float x, float y, int ticks)
    {
        // The move comes first so that the brush is placed before the press. Each FireAll then
        // stands for one timer tick, and the release closes the stroke as one history step.
        int px = 0, py = 0;
        Pixel(x, y, px, py);
        tool->OnMouseMove(px, py, 0);
        tool->OnLButtonDown(px, py, MouseKeyLeft);
        for (int i = 0; i < ticks; ++i)
            td.services.timers.FireAll();
        tool->OnLButtonUp(px, py, 0);
    }
    void Check(int id)
    {
        // The radio group is switched by hand to exactly one checked button before the click is
        // sent, so the handler finds the states a real click would leave.
        for (int radio : {Tool::IdAddMaterial, Tool::IdRemoveMaterial, Tool::IdSmoothing})
            tool->GetWindow()->SetCheck(radio, radio == id ? 1 : 0);
        tool->OnCommand(id, NotifyClicked);
    }
    CObjTriMesh* Working() const { return tool->m_pWorkingMesh; }
    bool Enabled(int id) const { return tool->GetWindow()->IsControlEnabled(id); }

    ToolDocument td;
    RecordingOwner owner;
    CObjTriMesh* source = nullptr;
    // A full copy, not a pointer, so strokes and undo cannot alter what the results are compared
    // with.
    CObjTriMesh original;
    Tool* tool = nullptr;
    // A weak reference watches the tool's life without prolonging it; expiry is how the tests see
    // that the tool is gone.
    std::weak_ptr<char> token;
};

TEST_F(ThirdWaxToolTest, StartState)
{
    Open();
    EXPECT_EQ(tool->GetWindow()->GetCaption(), "Finalize Basis");
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdRadius), "3.00");
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdDepth), "50");
    EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IdSmoothing), 1);
    EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IdAddMaterial), 0);
    EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IdRemoveMaterial), 0);
    EXPECT_FALSE(Enabled(Tool::IdStepBack));
    EXPECT_FALSE(Enabled(Tool::IdStepForward));
    // While the tool is open, the working mesh answers to the source's name in the document.
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxModel"), Working());
    EXPECT_EQ(Working()->GetStatus(), "Modelled");
    EXPECT_EQ(Working()->m_cDrawFlags, 7);
    EXPECT_EQ(tool->keyHelp.size(), 3u);
    EXPECT_EQ(tool->m_BrushDisc.m_vPoints.size(), 51u);
    // With a centre at index 0 and 50 rim points from index 1, point 26 lies 25 rim steps on, half
    // a turn, hence x = -1.
    EXPECT_NEAR(tool->m_BrushDisc.m_vPoints[26].x, -1.0f, 1e-6f);
    // The first tool has to end before Open replaces the pointer and the token.
    tool->OnCancel();
    Open(false, 1);
    EXPECT_EQ(tool->GetWindow()->GetCaption(), "Adjust Wax Layer");
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdRadius), "5.00");
}

// Each button does what its caption says; "Smoothing", checked at start,
// smooths the first stroke.
TEST_F(ThirdWaxToolTest, ModesDoWhatTheirCaptionsSay)
{
    struct Row {
        int radio;   // 0: leave the start state
        bool bump;
        const char* what;
    };
    for (const Row& row : {Row{0, true, "smooth"}, Row{Tool::IdSmoothing, true, "smooth"},
                           Row{Tool::IdAddMaterial, false, "raise"}, Row{Tool::IdRemoveMaterial, false, "lower"}}) {
        SCOPED_TRACE(std::to_string(row.radio));
        Open(row.bump);
        if (row.radio)
            Check(row.radio);
        Stroke(0.0f, 0.0f, 20);
        EXPECT_EQ(tool->m_nSteps, 20);
        const std::string what = row.what;
        if (what == "raise") {
            // The height is ticks x depth x 0.0003 mm: 20 x 50 x 0.0003 = 0.3 mm at the brush
            // centre.
            EXPECT_NEAR(MaxZ(*Working()), 20 * 50 * 0.0003f, 0.01f);
            // Raising must not push any used point below the plate; the lowering case checks the
            // opposite side.
            EXPECT_GE(MinZ(*Working()), 0.0f);
        } else if (what == "lower") {
            EXPECT_NEAR(MinZ(*Working()), -20 * 50 * 0.0003f, 0.01f);
            EXPECT_LE(MaxZ(*Working()), 0.0f);
        } else {
            // Smoothing must take at least a fifth off the 0.5 mm bump, leaving less than 0.4 mm.
            EXPECT_LT(MaxZ(*Working()), 0.5f * 0.8f) << "the bump is flattened";
            // Averaging may leave tiny rounding errors below zero, so this bound is not exact.
            EXPECT_GE(MinZ(*Working()), -1e-6f);
        }
        EXPECT_TRUE(tool->m_bModified);
        tool->OnCancel();
        EXPECT_TRUE(token.expired());
    }
}

// In the brushed region every edge ends up in the band: split at 0.35,
// collapsed at 0.1 (diagonals of 0.354 are split, the new short ones merged).
TEST_F(ThirdWaxToolTest, BrushedEdgesStayInTheBand)
{
    Open();
    Check(Tool::IdAddMaterial);
    // Thirty ticks raise the centre by about 0.45 mm, which stretches edges while the remesher
    // works.
    Stroke(0.0f, 0.0f, 30);
    const CObjTriMesh& mesh = *Working();
    // An edge shared by two triangles is counted once from each, in both totals, so their ratio is
    // hardly affected.
    int inner = 0, shortEdges = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[t.Corner(k)];
            const CORVAPt& q = mesh.m_vPoints[t.Corner((k + 1) % 3)];
            // Only edges with both ends within 2 mm count. The brush radius is 3 mm, and edges
            // near its rim may be only partly adapted.
            if (std::hypot(p.x, p.y) > 2.0f || std::hypot(q.x, q.y) > 2.0f)
                continue;
            // The length is taken in space, since a raised edge is longer than its outline in the
            // plane.
            const float length =
                std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
            ++inner;
            EXPECT_LT(length, Tool::MaxEdgeLength);
            shortEdges += length <= Tool::MinEdgeLength;
        }
    EXPECT_GT(inner, 0);
    // The upper limit is strict for every edge, but fewer than one in fifty may be short: of 1000
    // counted edges, 19 pass and 20 fail.
    EXPECT_LT(shortEdges * 50, inner) << "nearly every edge above 0.1";
    EXPECT_GT(mesh.GetNumTriangles(), original.GetNumTriangles()) << "the diagonals were split";
    // Splits and collapses rewrite the triangle table, so the whole mesh is checked for sound
    // connections, not just the brushed part.
    const auto check = CheckMesh(mesh);
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate) << check.Describe();
}

TEST_F(ThirdWaxToolTest, DepthZeroStillAdaptsEdges)
{
    Open();
    Check(Tool::IdAddMaterial);
    tool->GetWindow()->SetItemText(Tool::IdDepth, "0");
    // Typed text takes effect when the field loses focus; setting the text alone does not reach
    // the tool.
    tool->OnCommand(Tool::IdDepth, NotifyKillFocus);
    Stroke(0.0f, 0.0f, 3);
    // Exact zero is expected: at depth 0 nothing moves, and points made by splitting edges in the
    // plane z = 0 stay in it.
    EXPECT_EQ(MaxZ(*Working()), 0.0f);
    EXPECT_EQ(MinZ(*Working()), 0.0f);
    EXPECT_GT(Working()->GetNumTriangles(), original.GetNumTriangles());
}

TEST_F(ThirdWaxToolTest, HistoryStepsBackAndForward)
{
    Open();
    Check(Tool::IdAddMaterial);
    Stroke(0.0f, 0.0f, 10);
    // A copy is needed, because the working mesh changes with the next history step.
    const CObjTriMesh first = *Working();
    EXPECT_TRUE(Enabled(Tool::IdStepBack));
    EXPECT_FALSE(Enabled(Tool::IdStepForward));
    // All ten ticks form one step, so a single click returns to the start and leaves nothing
    // further to step back to.
    tool->OnCommand(Tool::IdStepBack, NotifyClicked);
    EXPECT_TRUE(SameGeometry(*Working(), original));
    EXPECT_FALSE(Enabled(Tool::IdStepBack));
    EXPECT_TRUE(Enabled(Tool::IdStepForward));
    tool->OnCommand(Tool::IdStepForward, NotifyClicked);
    EXPECT_TRUE(SameGeometry(*Working(), first));
    EXPECT_TRUE(Enabled(Tool::IdStepBack));
    EXPECT_FALSE(Enabled(Tool::IdStepForward));

    // After "<--" a new stroke replaces the redo state; the remesher goes
    // back with its mesh, so the new stroke works on a consistent table.
    tool->OnCommand(Tool::IdStepBack, NotifyClicked);
    Check(Tool::IdRemoveMaterial);
    Stroke(3.0f, 3.0f, 10);
    const CObjTriMesh second = *Working();
    EXPECT_LT(MinZ(second), 0.0f);
    // The maximum is exactly 0 only if none of the first stroke's 0.15 mm rise is left.
    EXPECT_EQ(MaxZ(second), 0.0f) << "the first stroke is gone";
    tool->OnCommand(Tool::IdStepBack, NotifyClicked);
    EXPECT_TRUE(SameGeometry(*Working(), original));
    tool->OnCommand(Tool::IdStepForward, NotifyClicked);
    EXPECT_TRUE(SameGeometry(*Working(), second));
    const auto check = CheckMesh(*Working());
    EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
}

TEST_F(ThirdWaxToolTest, CancelRestoresTheSourceExactly)
{
    Open();
    // Counted with the tool open; the same count after Cancel means the source takes the working
    // mesh's place again.
    const int count = td.doc.GetObjects().GetCount();
    Check(Tool::IdAddMaterial);
    Stroke(0.0f, 0.0f, 10);
    Check(Tool::IdSmoothing);
    Stroke(1.0f, 0.0f, 10);
    tool->OnCancel();
    ASSERT_TRUE(token.expired());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
    // The very same object must be back, not a copy of it.
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxModel"), source);
    EXPECT_TRUE(SameGeometry(*source, original));
    EXPECT_EQ(source->GetStatus(), "Imported");
    EXPECT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{0, 0}}));
    std::string label;
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), -1) << "nothing left to undo";
}

TEST_F(ThirdWaxToolTest, OkKeepsOneUndoStepAndNoUnusedVertex)
{
    // At 20 / 220 = 0.091 mm the grid sides lie below the 0.1 limit, so collapses are certain to
    // occur.
    Open(false, 0, true, 220);   // squares of 0.09: the brushed edges collapse
    Check(Tool::IdAddMaterial);
    Stroke(0.0f, 0.0f, 5);
    // The pointer remains usable after OK because the document keeps the mesh.
    CObjTriMesh* result = Working();
    // Collapsed points stay in the array during modelling; OK is what removes them.
    EXPECT_GT(CheckMesh(*result).unusedVertices, 0);
    tool->OnOK();
    ASSERT_TRUE(token.expired());
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxModel"), result);
    EXPECT_EQ(CheckMesh(*result).unusedVertices, 0);
    EXPECT_EQ(result->m_cDrawFlags, 0);
    EXPECT_EQ(result->GetStatus(), "Modelled");
    EXPECT_EQ(td.doc.m_nToolUndoState, 1);
    EXPECT_EQ(td.doc.m_bChanged, 1);
    EXPECT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{0, 1}}));
    std::string label;
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Finalize Basis");
    // One undo covers the whole session and brings the original object back.
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxModel"), source);
    EXPECT_TRUE(SameGeometry(*source, original));
}

TEST_F(ThirdWaxToolTest, FieldAndWheelBounds)
{
    Open();
    struct FieldRow {
        int id;
        const char* typed;
        const char* shown;
    };
    // Unreadable text counts as 0 and is then clamped, giving 1.00 for the radius and 0 for the
    // depth. A decimal comma is accepted. The last row for each field leaves the values checked
    // below.
    for (const FieldRow& row : {FieldRow{Tool::IdRadius, "0.5", "1.00"}, FieldRow{Tool::IdRadius, "12", "10.00"},
                                FieldRow{Tool::IdRadius, "abc", "1.00"}, FieldRow{Tool::IdRadius, "4,5", "4.50"},
                                FieldRow{Tool::IdDepth, "150", "100"}, FieldRow{Tool::IdDepth, "x", "0"},
                                FieldRow{Tool::IdDepth, "-3", "0"}, FieldRow{Tool::IdDepth, "40", "40"}}) {
        tool->GetWindow()->SetItemText(row.id, row.typed);
        tool->OnCommand(row.id, NotifyKillFocus);
        EXPECT_EQ(tool->GetWindow()->GetItemText(row.id), row.shown) << row.typed;
    }
    EXPECT_FLOAT_EQ(tool->m_fRadius, 4.5f);
    EXPECT_EQ(tool->m_nDepth, 40);

    struct WheelRow {
        int flags, delta;
        bool consumed;
        const char* radius;
        const char* depth;
    };
    // The wheel rows build on each other from 9.9. A notch of 120 is 0.1 mm with Shift or one
    // depth unit with Ctrl, so 9.9 goes to 10.0, stays at the limit, then drops to 9.8. Fifty
    // notches down from 41 stop at 0.
    tool->GetWindow()->SetItemText(Tool::IdRadius, "9.9");
    tool->OnCommand(Tool::IdRadius, NotifyKillFocus);
    for (const WheelRow& row :
         {WheelRow{MouseKeyShift, 120, true, "10.00", "40"}, WheelRow{MouseKeyShift, 120, true, "10.00", "40"},
          WheelRow{MouseKeyShift, -240, true, "9.80", "40"}, WheelRow{MouseKeyControl, 120, true, "9.80", "41"},
          WheelRow{MouseKeyControl, -120 * 50, true, "9.80", "0"}, WheelRow{0, 120, false, "9.80", "0"}}) {
        EXPECT_EQ(tool->OnMouseWheel(row.flags, row.delta, 0, 0), row.consumed);
        EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdRadius), row.radius);
        EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdDepth), row.depth);
    }
    // A radius change re-weighs a placed brush.
    Move(0.0f, 0.0f);
    // A tag of -1 means that no brush is placed.
    ASSERT_NE(tool->m_Brush.tag, -1);
    int selected = 0;
    for (const CORVAPt& p : Working()->m_vPoints)
        selected += (p.tag & CORVAMeshModelling::SelectedBit) != 0;
    // Fifty notches take the radius from 9.8 to 4.8 mm without a mouse move, so fewer points may
    // carry the selected bit.
    tool->OnMouseWheel(MouseKeyShift, -120 * 50, 0, 0);
    int after = 0;
    for (const CORVAPt& p : Working()->m_vPoints)
        after += (p.tag & CORVAMeshModelling::SelectedBit) != 0;
    EXPECT_LT(after, selected);
}

TEST_F(ThirdWaxToolTest, StrokesEndOnButtonOrShiftRelease)
{
    Open();
    Check(Tool::IdAddMaterial);
    int px = 0, py = 0;
    Pixel(0.0f, 0.0f, px, py);
    // A mode other than NavNothing is set first, so that both its suspension during the stroke and
    // its return afterwards can be seen.
    td.views.Main().SetNavigationMode(CORVAView::NavRotateFree);
    tool->OnMouseMove(px, py, 0);
    tool->OnLButtonDown(px, py, MouseKeyLeft);
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavNothing);
    // The timer's id is kept here so that it can still be queried after the stroke has ended.
    const int timer = tool->m_nStrokeTimer;
    EXPECT_TRUE(td.services.timers.IsRunning(timer));
    td.services.timers.FireAll();
    tool->OnKeyUp(Tool::VirtualKeyShift, 1, 0);
    EXPECT_FALSE(tool->m_bStroke);
    EXPECT_FALSE(td.services.timers.IsRunning(timer));
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavRotateFree);
    EXPECT_EQ(tool->m_Brush.tag, -1) << "the brush is cleared";
    // FireAll returns the number of timers it fired; zero shows that no tick can reach the ended
    // stroke.
    EXPECT_EQ(td.services.timers.FireAll(), 0);
    EXPECT_EQ(tool->m_nSteps, 1);
    EXPECT_TRUE(Enabled(Tool::IdStepBack));

    // The left button's release ends a stroke and places the brush again.
    tool->OnLButtonDown(px, py, MouseKeyLeft);
    td.services.timers.FireAll();
    tool->OnLButtonUp(px, py, 0);
    EXPECT_FALSE(tool->m_bStroke);
    EXPECT_NE(tool->m_Brush.tag, -1);
    // The step count runs on across strokes: one tick from the first and one from this.
    EXPECT_EQ(tool->m_nSteps, 2);
    // The right button without Shift takes the brush away, with Shift it stays.
    tool->OnMouseMove(px, py, MouseKeyRight | MouseKeyShift);
    EXPECT_NE(tool->m_Brush.tag, -1);
    tool->OnMouseMove(px, py, MouseKeyRight);
    EXPECT_EQ(tool->m_Brush.tag, -1);
    // Off the mesh no brush, no step.
    Move(14.0f, 14.0f);
    EXPECT_EQ(tool->m_Brush.tag, -1);
}

TEST_F(ThirdWaxToolTest, CloseQuestionGoesToTheOwner)
{
    Open();
    owner.answer = false;
    EXPECT_FALSE(tool->CanClose(true));
    owner.answer = true;
    EXPECT_TRUE(tool->CanClose(true));
    // CanClose only answers the question, so the tool is still open and must be ended before the
    // next Open.
    tool->OnCancel();
    Open(false, 0, false);
    // With no owner to ask, the tool allows closing itself.
    EXPECT_TRUE(tool->CanClose(true));
}

// A wax-adjustment OK after modelling has the wizard delete stage 3 on.
TEST_F(ThirdWaxToolTest, WaxAdjustmentOkDeletesLaterStages)
{
    struct Row {
        int waxAdjustment;
        bool model;
        bool wizard;
        std::vector<int> stages;
    };
    // Only the first row meets all three conditions: wax adjustment, a stroke made and a wizard
    // present. Each other row drops one of them and expects no request.
    for (const Row& row :
         {Row{1, true, true, {3}}, Row{1, false, true, {}}, Row{0, true, true, {}}, Row{1, true, false, {}}}) {
        SCOPED_TRACE(std::to_string(row.waxAdjustment) + (row.model ? " modelled" : "") +
                     (row.wizard ? " wizard" : ""));
        // A new wizard per row starts with an empty list, so requests cannot carry over.
        RecordingWizard wizard;
        td.doc.m_pWorkflowDlg = row.wizard ? &wizard : nullptr;
        Open(false, row.waxAdjustment);
        if (row.model) {
            Check(Tool::IdAddMaterial);
            Stroke(0.0f, 0.0f, 2);
        }
        tool->OnOK();
        EXPECT_TRUE(token.expired());
        EXPECT_EQ(wizard.stages, row.stages);
        // The document's pointer is cleared before the local wizard goes out of scope.
        td.doc.m_pWorkflowDlg = nullptr;
    }
}

TEST_F(ThirdWaxToolTest, WithoutSourceTheToolOnlyCloses)
{
    // Built by hand, because Open always supplies a source mesh.
    tool = new Tool;
    token = tool->LifeToken();
    tool->parentTool = &owner;
    tool->Create(Tool::TemplateId);
    // Even with Shift held, the wheel is not consumed when there is nothing to model.
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    tool->OnMouseMove(300, 300, 0);
    tool->OnLButtonDown(300, 300, MouseKeyLeft);
    td.services.timers.FireAll();
    // OK still ends the tool and reports result 1 to the owner, although no mesh was worked on.
    tool->OnOK();
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{0, 1}}));
}

}   // namespace
