// "Move PL" on the stump's shoulder: slider positions and offsets both ways,
// the opening preview at -0.100 (position 30), the typed offsets accepted and
// refused, OK replacing the line as one undo step, Cancel leaving everything
// as it was, and command 33432 with its "Select Stump" stage.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/curves/CSliderPLDlg.h"
#include "analysis/curves/MovePLCommands.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/DocumentDialogs.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CSliderPLDlg;
constexpr float kPi = 3.14159265f;
// On the shoulder (radius 3.0 to 3.6 at height 3), off the meridians.
constexpr float kLineRadius = 3.3f;
constexpr int kLinePoints = 120;

TEST(CSliderPLDlgConversion, PositionsAndOffsetsBothWays)
{
    struct Row {
        int position;
        float offset;
    };
    // Each of the 50 steps is worth 0.02, counted down from +0.5: position 30 gives 0.5 - 30 *
    // 0.02 = -0.1.
    for (const Row& r : {Row{0, 0.5f}, Row{25, 0.0f}, Row{50, -0.5f}, Row{30, -0.1f}, Row{10, 0.3f}, Row{45, -0.4f}})
        EXPECT_NEAR(Tool::OffsetOfPosition(r.position, 0.5f), r.offset, 1e-6f) << r.position;
    // Back from an offset the steps are cut, not rounded; outside the range
    // the ends.
    struct Back {
        float offset;
        int position;
    };
    // The rows agree with counting steps of 0.02 up from the -0.5 end and dropping the fraction:
    // -0.011 is 24.45 steps up, cut to 24, so position 50 - 24 = 26, while 0.011 is 25.55 steps,
    // cut to 25, so position 25. As a float, -0.4 lies a hair below five whole steps and is cut to
    // four, which is why position 45 comes back as 46. NaN has no defined conversion to int, so it
    // needs a fixed answer, here 50.
    for (const Back& b : {Back{-0.1f, 30}, Back{0.3f, 10}, Back{-0.4f, 46}, Back{Tool::OffsetOfPosition(45, 0.5f), 46},
                          Back{0.011f, 25}, Back{-0.011f, 26}, Back{0.039f, 24}, Back{-0.5f, 50}, Back{0.5f, 0},
                          Back{0.9f, 0}, Back{-0.9f, 50}, Back{NAN, 50}})
        EXPECT_EQ(Tool::PositionOfOffset(b.offset, 0.5f), b.position) << b.offset;
    // Positions beyond the slider's ends give the range's ends.
    EXPECT_FLOAT_EQ(Tool::OffsetOfPosition(-3, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Tool::OffsetOfPosition(60, 0.5f), -0.5f);
}

// Fixture with a stump and a closed preparation line on its shoulder, both in the document in that
// order. The line stays reachable through its raw pointer while the tool hides or replaces it, and
// reference keeps its starting points by value.
class SliderPLDlgTest : public ::testing::Test {
protected:
    SliderPLDlgTest()
    {
        stump = new CObjTriMesh(orvena::test::MakeStumpMesh(orvena::test::StumpShape{}, 90, 0.15f));
        stump->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, stump, 0);
        stump->SetName("Stump");
        line = new CObjPtCloud;
        for (int i = 0; i < kLinePoints; ++i) {
            // Points lie 3 degrees apart; the extra 0.0137 rad, about 0.8 degrees, turns the whole
            // ring so that samples do not start on a meridian.
            const float angle = 0.0137f + 2.0f * kPi * static_cast<float>(i) / kLinePoints;
            CORVAPt p;
            p.x = kLineRadius * std::cos(angle);
            p.y = kLineRadius * std::sin(angle);
            p.z = orvena::test::StumpShape::ShoulderHeight;
            // Points 0, 30, 60 and 90 become control points 0 to 3; the others carry -1.
            p.tag = i % 30 == 0 ? i / 30 : -1;
            line->AddPoint(p);
        }
        line->ComputeBoundingBox();
        // Colour, point size and display mode are set so that the opening test can see them
        // carried over to the preview.
        line->SetColor(0x00FF8000u);
        line->SetPointSize(3.0f);
        line->SetDisplayMode(2);
        tools.doc.AddObject(nullptr, line, 0);
        line->SetName("Prepline");
        line->SetStatus("Detected");
        reference = *line;
        // A step already on the undo record: as long as its label is still "Earlier", the tool has
        // not begun a step of its own.
        tools.doc.m_Undo.BeginStep("Earlier");
        tools.doc.m_Undo.AddCreatedObjectId(line->GetId());
    }

    Tool* Open()
    {
        auto* tool = new Tool;
        tool->SetObjectList({line});
        // The stump is set before Create because the first preview already exists when Create
        // returns.
        tool->mesh = stump;
        tool->Create(Tool::IDD);
        return tool;
    }
    // Lists the objects in document order, so comparing the result also checks which object comes
    // first.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            list.push_back(o);
        return list;
    }
    // The new position is stored before the notification goes out, so that the handler finds it
    // when it reads the slider.
    void Slide(Tool* tool, int position)
    {
        tool->GetWindow()->SetSliderPos(Tool::IDC_SLIDER, position);
        tool->OnCommand(Tool::IDC_SLIDER, NotifyScroll);
    }
    // Typed text takes effect when the field loses focus, not while it is being changed.
    void Type(Tool* tool, const std::string& text)
    {
        tool->GetWindow()->SetItemText(Tool::IDC_OFFSET, text);
        tool->OnCommand(Tool::IDC_OFFSET, NotifyKillFocus);
    }
    std::string Field(Tool* tool) const { return tool->GetWindow()->GetItemText(Tool::IDC_OFFSET); }
    int Slider(Tool* tool) const { return tool->GetWindow()->GetSliderPos(Tool::IDC_SLIDER); }
    // The moved line's points all lie at this radius on the shoulder.
    static void ExpectRadius(const CObjPtCloud& curve, float radius)
    {
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(curve.GetNumPoints(), kLinePoints);
        for (const CORVAPt& p : curve.m_vPoints) {
            EXPECT_NEAR(std::hypot(p.x, p.y), radius, 0.01f);
            EXPECT_NEAR(p.z, orvena::test::StumpShape::ShoulderHeight, 1e-3f);
        }
    }
    // Tags are returned in curve order, so a lost, doubled or swapped control point shows up in
    // the comparison.
    static std::vector<int> ControlTags(const CObjPtCloud& curve)
    {
        std::vector<int> tags;
        for (const CORVAPt& p : curve.m_vPoints)
            if (p.tag >= 0)
                tags.push_back(p.tag);
        return tags;
    }

    orvena::test::ToolDocument tools;
    CObjTriMesh* stump = nullptr;
    CObjPtCloud* line = nullptr;
    CObjPtCloud reference;
};

TEST_F(SliderPLDlgTest, OpeningHidesTheLineAndPreviewsItOneTenthOutwards)
{
    Tool* tool = Open();
    EXPECT_EQ(Field(tool), "-0.100");
    EXPECT_EQ(Slider(tool), 30);
    EXPECT_FLOAT_EQ(tool->currentOffset, -0.1f);
    EXPECT_FLOAT_EQ(tool->maxOffset, 0.5f);
    EXPECT_TRUE(tool->active);
    EXPECT_EQ(line->GetVisible(), 0);
    ASSERT_NE(tool->resultCurve, nullptr);
    EXPECT_EQ(tool->resultCurve->GetColor(), 0x00FF8000u);
    EXPECT_EQ(tool->resultCurve->GetPointSize(), 3.0f);
    EXPECT_EQ(tool->resultCurve->GetDisplayMode(), 2);
    // A negative offset goes outwards: 3.3 + 0.1 = 3.4, still inside the shoulder's 3.0 to 3.6.
    ExpectRadius(*tool->resultCurve, kLineRadius + 0.1f);
    EXPECT_EQ(ControlTags(*tool->resultCurve), (std::vector<int>{0, 1, 2, 3}));
    // Only the preview: the document holds the line and the stump as before.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{stump, line}));
    tool->OnCancel();
}

TEST_F(SliderPLDlgTest, TheSliderMovesTheLineFromItsStartEachTime)
{
    Tool* tool = Open();
    struct Row {
        int position;
        const char* text;
        float radius;
    };
    // Offsets are measured from the original line and do not add up. Position 10 gives 0.3 and
    // radius 3.0; position 35 then gives -0.2 and must land at 3.5, whereas a move from the
    // previous result would end at 3.2.
    for (const Row& r : {Row{10, "0.300", kLineRadius - 0.3f}, Row{35, "-0.200", kLineRadius + 0.2f},
                         Row{20, "0.100", kLineRadius - 0.1f}}) {
        Slide(tool, r.position);
        EXPECT_EQ(Field(tool), r.text);
        ExpectRadius(*tool->resultCurve, r.radius);
    }
    // The middle gives the line itself, tags and all.
    Slide(tool, 25);
    EXPECT_EQ(Field(tool), "0.000");
    ASSERT_EQ(tool->resultCurve->GetNumPoints(), kLinePoints);
    // Exact equality, since a zero offset has to return the points themselves and not a recomputed
    // line.
    for (int i = 0; i < kLinePoints; ++i) {
        EXPECT_EQ(tool->resultCurve->m_vPoints[static_cast<size_t>(i)].x,
                  reference.m_vPoints[static_cast<size_t>(i)].x);
        EXPECT_EQ(tool->resultCurve->m_vPoints[static_cast<size_t>(i)].tag,
                  reference.m_vPoints[static_cast<size_t>(i)].tag);
    }
    tool->OnCancel();
}

TEST_F(SliderPLDlgTest, TypedOffsetsWithinHalfAMillimetreAreTakenOthersRefused)
{
    Tool* tool = Open();
    struct Accepted {
        const char* text;
        float offset;
        int position;
    };
    // A comma counts as a decimal point. -0.25 lies 12.5 steps above the lower end, cut to 12, so
    // the slider shows 50 - 12 = 38. This last row leaves -0.25 in force, on which the rest of the
    // test relies.
    for (const Accepted& a : {Accepted{"0.5", 0.5f, 0}, Accepted{"-0.5", -0.5f, 50}, Accepted{"0,2", 0.2f, 15},
                              Accepted{"-0.25", -0.25f, 38}}) {
        Type(tool, a.text);
        EXPECT_FLOAT_EQ(tool->currentOffset, a.offset) << a.text;
        EXPECT_EQ(Slider(tool), a.position) << a.text;
        // Beyond 0.3 the line leaves the shoulder.
        if (std::fabs(a.offset) <= 0.3f)
            ExpectRadius(*tool->resultCurve, kLineRadius - a.offset);
    }
    // The offset in force again: no move, no redraw.
    const int updates = tools.views.updates;
    Type(tool, "-0.250");
    EXPECT_EQ(tools.views.updates, updates);

    // Out-of-range numbers are refused, not clamped to the nearest end. "nan" and "inf" are listed
    // because standard number parsing accepts them as values, so parsing alone does not rule them
    // out. After each refusal the field, slider and curve must show the last accepted offset
    // again.
    for (const char* text : {"0.51", "-0.5001", "abc", "", "nan", "inf"}) {
        tools.services.ui.ExpectMessage("Please enter a number between -0.500 and 0.500");
        Type(tool, text);
        EXPECT_TRUE(tools.services.ui.Done()) << text;
        EXPECT_FLOAT_EQ(tool->currentOffset, -0.25f) << text;
        EXPECT_EQ(Field(tool), "-0.250") << text;
        EXPECT_EQ(Slider(tool), 38) << text;
        ExpectRadius(*tool->resultCurve, kLineRadius + 0.25f);
    }
    tool->OnCancel();
}

TEST_F(SliderPLDlgTest, OkReplacesTheLineAsOneUndoStep)
{
    Tool* tool = Open();
    Slide(tool, 35);
    // Fetched before OK, because the check below expects the preview object itself in the
    // document, not a copy of it.
    CObjPtCloud* moved = tool->resultCurve.get();
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    ASSERT_EQ(Objects(), (std::vector<CORVAObject*>{stump, moved}));
    EXPECT_EQ(moved->GetName(), "Prepline");
    EXPECT_EQ(moved->GetStatus(), "Moved");
    EXPECT_EQ(moved->GetVisible(), 1);
    ExpectRadius(*moved, kLineRadius + 0.2f);
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Move Prepline");
    // The undo step holds the original line object, so Undo can put the same pointer back.
    EXPECT_EQ(tools.doc.m_Undo.GetRemovedObjects(), std::vector<CORVAObject*>{line});

    tools.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{stump, line}));
    // The tool hid the line while it was open, yet after a single Undo it has to be visible again.
    EXPECT_EQ(line->GetVisible(), 1);
    ExpectRadius(*line, kLineRadius);
}

TEST_F(SliderPLDlgTest, CancelLeavesTheDocumentAndTheLineAsTheyWere)
{
    // Run for a visible and a hidden line: Cancel must restore the former state, not simply show
    // the line. The second round reuses the same line, so anything left behind by the first would
    // show.
    for (int visible : {1, 0}) {
        line->SetVisible(visible);
        Tool* tool = Open();
        Slide(tool, 5);
        Type(tool, "0.35");
        tool->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{stump, line}));
        EXPECT_EQ(line->GetVisible(), visible);
        EXPECT_EQ(line->GetStatus(), "Detected");
        EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Earlier");
        for (size_t i = 0; i < reference.m_vPoints.size(); ++i)
            EXPECT_EQ(line->m_vPoints[i].x, reference.m_vPoints[i].x);
    }
}

TEST_F(SliderPLDlgTest, OkOnALineWithNothingLeftOnTheMeshKeepsTheToolOpen)
{
    // A line far beside the stump: no section can be traced, nothing moves.
    for (CORVAPt& p : line->m_vPoints)
        p.x += 40.0f;
    // The box is recomputed because the points were shifted by 40 in x.
    line->ComputeBoundingBox();
    Tool* tool = Open();
    // The preview object exists but holds no points; that is the state OK has to refuse.
    EXPECT_EQ(tool->resultCurve->GetNumPoints(), 0);
    tools.services.ui.ExpectMessage(Tool::EmptyResultMessage);
    tool->OnOK();
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(tools.views.Current(), tool);
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Earlier");
    // After the refused OK, Cancel still works as usual and shows the line again.
    tool->OnCancel();
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{stump, line}));
    EXPECT_EQ(line->GetVisible(), 1);
}

TEST_F(SliderPLDlgTest, CommandAsksForTheStumpThenOpensTheTool)
{
    // The command has to be registered before it can be dispatched.
    orvena::analysis::RegisterMovePLTools();
    // A curve first: the one mesh is taken at once.
    tools.doc.m_nCommandId = orvena::analysis::MovePrepline;
    tools.doc.m_nSelectionSlot = 1;
    tools.doc.StoreSelection({line});
    const int updates = tools.views.updates;
    DispatchCommand(&tools.doc);
    // The cast gives null both when no tool is open and when a different dialog is current, so the
    // assertion below covers either case.
    auto* tool = dynamic_cast<Tool*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    // Both stages return without the view update: the one there is the
    // tool's own, as it hides the line.
    EXPECT_EQ(tools.views.updates, updates + 1);
    EXPECT_EQ(tool->GetTemplateId(), Tool::IDD);
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{line});
    EXPECT_EQ(tool->mesh, stump);
    EXPECT_EQ(tool->sourceCurve, line);
    EXPECT_EQ(Field(tool), "-0.100");
    tool->OnOK();
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(tools.doc.GetObjects().GetLast()->GetStatus(), "Moved");
    // Brings the original line back, which the next stages select again.
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{stump, line}));

    // Two stumps: the single-object dialog asks "Select Stump".
    auto* second = new CObjTriMesh(*stump);
    tools.doc.AddObject(nullptr, second, 0);
    tools.doc.m_nCommandId = orvena::analysis::MovePrepline;
    tools.doc.m_nSelectionSlot = 1;
    tools.doc.StoreSelection({line});
    DispatchCommand(&tools.doc);
    auto* chooser = dynamic_cast<CObjectSelectionDlg*>(tools.views.Current());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetTemplateId(), orvena::document::dlg::ObjectSelectionSinTemplate);
    EXPECT_EQ(chooser->title, "Select Stump");
    // Cancelling the chooser ends the command at its first stage; the next dispatch starts afresh.
    chooser->OnCancel();

    // The stump request leaves the first selection out: with the line and
    // one stump chosen, the other stump is the only candidate and is taken
    // at once.
    tools.doc.m_nCommandId = orvena::analysis::MovePrepline;
    tools.doc.m_nSelectionSlot = 1;
    tools.doc.StoreSelection({line, stump});
    DispatchCommand(&tools.doc);
    tool = dynamic_cast<Tool*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    // The stump in the selection is passed over as a candidate, which leaves the copy.
    EXPECT_EQ(tool->mesh, second);
    EXPECT_EQ(tool->sourceCurve, line);
    tool->OnCancel();
    EXPECT_EQ(tools.views.Current(), nullptr);

    // A mesh first (no curve): the stump is asked for, but nothing opens.
    tools.doc.m_nCommandId = orvena::analysis::MovePrepline;
    tools.doc.m_nSelectionSlot = 1;
    tools.doc.StoreSelection({stump});
    DispatchCommand(&tools.doc);
    // Without a curve in the first selection there is nothing to move, even though a mesh can be
    // found.
    EXPECT_EQ(tools.views.Current(), nullptr);
}

}   // namespace
