// The clasp tool headless on the closed crowned jaw: opening values per
// kind, the profile values along the contour (tapers, carried-over wheel
// changes, arm type changes), the panel's fields and question, smoothing
// limits, OK with and without a gap, reopening from the record (also the
// old record version), Cancel, and refused edits.

#include "restorations/cast/CCastClaspDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CCastClaspFixtures.h"
#include "analysis/curves/CPreplineDlg.h"
#include "objects/ObjectParamRecord.h"
#include "restorations/cast/CCastClaspSmoothing.h"
#include "support/SolidChecks.h"

namespace {

using orvena::test::ClaspContour;
using orvena::test::ClaspToolDocument;
using Tool = CCastClaspDlg;
using orvena::platform::MsgResult;

// A profile tag holds two sizes in thousandths: the half width in the upper 16 bits, the height in
// the lower ones. PackProfile(1.0625, 0.0625) rounds 1062.5 and 62.5 up and gives (1063 << 16) |
// 63; these two helpers read such a tag back in millimetres.
float HalfWidthOf(const CORVAPt& p) { return CCastVolume::GetTagHalfWidth(p.tag); }
float HeightOf(const CORVAPt& p) { return CCastVolume::GetTagHeight(p.tag); }

// A straight curve along x with `count` points `step` apart.
CObjPtCloud StraightCurve(int count, float step)
{
    // The length is (count - 1) * step, so 41 points 0.5 apart make 20 mm and 13 points make 6 mm.
    // The normals all point up z.
    CObjPtCloud c;
    for (int i = 0; i < count; ++i) {
        CORVAPt p;
        p.x = step * static_cast<float>(i);
        p.nz = 1.0f;
        c.m_vPoints.push_back(p);
    }
    // The points went straight into the vector, so the box is computed once they are all there.
    c.ComputeBoundingBox();
    return c;
}

// The deepest a vertex of `mesh` lies inside `model` (0 when none does).
float DeepestInside(const CObjTriMesh& mesh, CObjTriMesh& model)
{
    // Distances inside the model are negative, so the result is zero or below and callers compare
    // it with a small negative limit. Only vertices are measured: a triangle that dips in between
    // its corners does not show.
    float deepest = 0.0f;
    for (const CORVAPt& p : mesh.m_vPoints)
        deepest = std::min(deepest, orvena::test::SignedDistanceTo(model, {p.x, p.y, p.z}, 2.0f));
    return deepest;
}

float NearestToModel(const CObjTriMesh& mesh, CObjTriMesh& model)
{
    // The result is capped at 2 mm: an empty mesh, or one farther away than that, also returns 2.
    float nearest = 2.0f;
    for (const CORVAPt& p : mesh.m_vPoints)
        nearest = std::min(nearest, orvena::test::SignedDistanceTo(model, {p.x, p.y, p.z}, 2.0f));
    return nearest;
}

// Compares vertices index by index, so both meshes must have been built in the same order. Of the
// triangles only the number is compared. A failed ASSERT in here leaves this helper only; the
// calling test goes on.
void ExpectSameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints());
    ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles());
    // One worst coordinate difference over the whole mesh gives a single failure line instead of
    // one per vertex.
    float worst = 0.0f;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        worst =
            std::max({worst, std::fabs(a.m_vPoints[i].x - b.m_vPoints[i].x),
                      std::fabs(a.m_vPoints[i].y - b.m_vPoints[i].y), std::fabs(a.m_vPoints[i].z - b.m_vPoints[i].z)});
    EXPECT_LT(worst, 1e-4f);
}

// Each test gets a fresh document, model and window through its own `d`. The remembered dimensions
// are reached through a free function instead, so a test that depends on them sets them itself.
class ClaspToolTest : public ::testing::Test {
protected:
    ClaspToolDocument d;
};

// ---- opening ----------------------------------------------------------------------------------

TEST_F(ClaspToolTest, OpensWithTheKindsDefaultsAndRememberedDimensionsOnlyWhenStored)
{
    // Width is the full width as the panel shows it, twice the tool's halfWidth: "2.000" stands
    // for a half width of 1. Profile and arm type are the selected list entries.
    const struct {
        int kind;
        const char* caption;
        const char* width;
        const char* height;
        int profile, armType, endCaps;
    } cases[] = {{Tool::KindClasp, "Clasp", "2.000", "1.000", 0, 0, 0},
                 {Tool::KindLowerBase, "Lower Base", "4.000", "1.500", 1, 3, 1},
                 {Tool::KindConnectorBar, "Connector", "3.000", "2.000", 0, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // Something remembered for every kind, but "StoreDimensions" off.
        for (int k = 0; k < 3; ++k) {
            // None of these three values equals a default in the table, so a field filled from
            // them would be noticed at once.
            RememberedCastDimensions().claspWidth[k] = 7.0f;
            RememberedCastDimensions().claspHeight[k] = 3.0f;
            RememberedCastDimensions().claspOffset[k] = 0.25f;
        }
        Tool* tool = d.Open(c.kind);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(d.Window().GetCaption(), c.caption);
        EXPECT_EQ(d.Window().GetItemText(Tool::IdWidth), c.width);
        EXPECT_EQ(d.Window().GetItemText(Tool::IdHeight), c.height);
        EXPECT_EQ(d.Window().GetItemText(Tool::IdOffset), "0.000");
        EXPECT_EQ(d.Window().GetCurrentItem(Tool::IdProfile), c.profile);
        EXPECT_EQ(d.Window().GetCurrentItem(Tool::IdArmType), c.armType);
        EXPECT_EQ(d.Window().GetCurrentItem(Tool::IdAdjust), Tool::AdjustTotalSize);
        EXPECT_EQ(tool->sweptSolid.m_nEndCapMode, c.endCaps);
        EXPECT_EQ(tool->smoothingLevel, 2);
        // With no contour yet there is nothing to finish: OK is off, and Define stands where the
        // Adjust list appears later.
        EXPECT_FALSE(d.Window().IsControlEnabled(Tool::IdOk));
        EXPECT_FALSE(d.Window().IsControlShown(Tool::IdAdjust));
        EXPECT_FALSE(d.Window().IsControlShown(Tool::IdAdjustLabel));
        EXPECT_TRUE(d.Window().IsControlShown(Tool::IdDefine));
        ASSERT_NE(tool->GetElement(), nullptr);
        EXPECT_EQ(tool->GetElement()->GetStatus(), "CastConstIP");
        EXPECT_EQ(tool->GetElement()->GetColor(), 0x4A9543u);
        EXPECT_EQ(tool->GetElement()->GetName(), c.caption);
        // Local changes stay within a third and three times the half width.
        const float hw = tool->halfWidth;
        // For the clasp (half width 1) the limits are 0.333 and 3, for the lower base (half width
        // 2) 0.667 and 6.
        EXPECT_FLOAT_EQ(tool->sweptSolid.m_fHeightMin, hw / 3.0f);
        EXPECT_FLOAT_EQ(tool->sweptSolid.m_fHalfWidthMax, 3.0f * hw);
        // Closes the tool so that the next kind opens on a document without one.
        tool->OnCancel();
    }
    // Stored dimensions: the remembered triple of the kind; a kind with
    // nothing remembered yet starts from its defaults.
    d.td.app.m_Settings.m_nStoreDimensions = 1;
    // The loop above left 7.0, 3.0 and 0.25 in every slot. They must be cleared before only the
    // lower base's slot 1 is filled, or the clasp opened last would show 7.000 instead of its
    // default.
    RememberedCastDimensions() = CastRememberedDimensions{};
    RememberedCastDimensions().claspWidth[1] = 6.0f;
    RememberedCastDimensions().claspHeight[1] = 2.5f;
    RememberedCastDimensions().claspOffset[1] = 0.5f;
    ASSERT_NE(d.Open(Tool::KindLowerBase), nullptr);
    EXPECT_EQ(d.Window().GetItemText(Tool::IdWidth), "6.000");
    EXPECT_EQ(d.Window().GetItemText(Tool::IdHeight), "2.500");
    EXPECT_EQ(d.Window().GetItemText(Tool::IdOffset), "0.500");
    d.tool->OnCancel();
    ASSERT_NE(d.Open(Tool::KindClasp), nullptr);
    EXPECT_EQ(d.Window().GetItemText(Tool::IdWidth), "2.000");
    EXPECT_EQ(d.Window().GetItemText(Tool::IdOffset), "0.000");
}

// ---- profile values ---------------------------------------------------------------------------

TEST_F(ClaspToolTest, TapersFollowTheArmType)
{
    // No contour is drawn here: SetProfileValues is called directly on straight curves, which
    // makes the distance from an end simply index times step.
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    // 20 mm: points every 0.5 mm; 2.5 mm from an end the taper is at 3/4.
    const struct {
        // The taper runs linearly from half size at the tip to full size 5 mm in: at 2.5 mm it is
        // 0.5 + 0.5 * 2.5 / 5 = 0.75. The clasp opens with half width and height 1, so these
        // factors are millimetres as well.
        int armType;
        float start, quarter, middle, end;
    } cases[] = {{Tool::ArmDouble, 0.5f, 0.75f, 1.0f, 0.5f},
                 {Tool::ArmSingle1, 0.5f, 0.75f, 1.0f, 1.0f},
                 {Tool::ArmSingle2, 1.0f, 1.0f, 1.0f, 0.5f},
                 {Tool::ArmConstant, 1.0f, 1.0f, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.armType);
        tool->armType = c.armType;
        // A new curve per case, because the values are written into its tags. Point 5 lies at 2.5
        // mm, point 10 at 5 mm and point 20 at the middle, 10 mm from both ends, where neither
        // taper reaches.
        CObjPtCloud curve = StraightCurve(41, 0.5f);
        tool->SetProfileValues(curve, Tool::ModeUniform);
        const std::vector<CORVAPt>& p = curve.m_vPoints;
        EXPECT_NEAR(HalfWidthOf(p.front()), c.start * 1.0f, 1e-3f);
        EXPECT_NEAR(HeightOf(p.front()), c.start * 1.0f, 1e-3f);
        EXPECT_NEAR(HalfWidthOf(p[5]), c.quarter, 1e-3f);
        EXPECT_NEAR(HalfWidthOf(p[20]), c.middle, 1e-3f);
        EXPECT_NEAR(HeightOf(p.back()), c.end, 1e-3f);
        // The taper ends 5 mm in: full size at 5.0, none beyond.
        EXPECT_NEAR(HalfWidthOf(p[10]), 1.0f, 1e-3f);
    }
    // Under 10 mm with both ends tapered the regions overlap: the end
    // region's values win. At 2 mm of 6 mm: start 0.4, end 0.8 of the taper.
    tool->armType = Tool::ArmDouble;
    // Point 4 is 2 mm from the start and 4 mm from the end. The start's taper alone would give 0.5
    // + 0.5 * 2 / 5 = 0.7, the end's gives 0.5 + 0.5 * 4 / 5 = 0.9, and 0.9 is expected.
    CObjPtCloud shortCurve = StraightCurve(13, 0.5f);
    tool->SetProfileValues(shortCurve, Tool::ModeUniform);
    EXPECT_NEAR(HalfWidthOf(shortCurve.m_vPoints[4]), 0.5f + 0.5f * 0.8f, 1e-3f);
    // The tag: half width and height in thousandths, rounded half away from
    // zero.
    EXPECT_EQ(Tool::PackProfile(1.0625f, 0.0625f), (1063 << 16) | 63);
}

// The steps build on each other: the width measured after the wheel change is the reference for
// both the profile change and the arm type change that follow.
TEST_F(ClaspToolTest, WheelChangesSurviveProfileChangesAndArmTypeChangesResetOnlyTheEnds)
{
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(d.DefineContour(ClaspContour(*d.model, 24.0f)));
    ASSERT_GT(tool->GetElement()->GetNumTriangles(), 0);
    // An accepted contour turns the panel round: OK becomes available and Adjust takes the place
    // of Define.
    EXPECT_TRUE(d.Window().IsControlEnabled(Tool::IdOk));
    EXPECT_TRUE(d.Window().IsControlShown(Tool::IdAdjust));
    EXPECT_FALSE(d.Window().IsControlShown(Tool::IdDefine));
    // The swept curve is filled by the contour, so its middle can only be looked up from here on.
    const size_t middle = tool->sweptCurve.m_vPoints.size() / 2;
    // Copied by value: the rebuilds below refill the curve, while the width has to be measured at
    // the same place in space every time.
    const CORVAPt at = tool->sweptCurve.m_vPoints[middle];
    const float position[3] = {at.x, at.y, at.z};
    // Asks the solid and not the curve's tags, so it sees the local wheel changes. The height and
    // angle also returned are not needed.
    const auto widthAtMiddle = [&] {
        float hw = 0.0f, h = 0.0f, a = 0.0f;
        tool->sweptSolid.GetProfileAtPoint(position, hw, h, a);
        return hw;
    };
    EXPECT_NEAR(widthAtMiddle(), 1.0f, 1e-3f);
    // Four notches up at the middle: +0.2 mm there.
    tool->selectedPoint = static_cast<int>(middle);
    // A notch is 120 wheel units and adds 0.05 mm at the selected point, so 480 units add 0.2 mm.
    ASSERT_TRUE(tool->OnMouseWheel(0, 4 * 120, 0, 0));
    // This flag makes a later typed size ask before it discards the local changes.
    EXPECT_TRUE(tool->profileChanged);
    // The solid's nearest point grows by 0.2, its neighbours by 0.1; the
    // curve point lies between them.
    const float widened = widthAtMiddle();
    // The bounds follow from the neighbours at 1.1 and the nearest point at 1.2.
    EXPECT_GT(widened, 1.1f);
    EXPECT_LE(widened, 1.2f + 1e-3f);
    // Shift zooms instead.
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    // The profile changes, the local change stays.
    d.Window().SetCurrentItem(Tool::IdProfile, Tool::ProfileHalfDrop);
    // Setting the list entry alone does not tell the tool; the selection notification does, as it
    // would come from the real control.
    tool->OnCommand(Tool::IdProfile, NotifySelChange);
    // The curve carries its profile index in the object tag, which is how the sweep is given the
    // shape.
    EXPECT_EQ(tool->sweptCurve.GetObjectTag(), Tool::ProfileHalfDrop);
    EXPECT_NEAR(widthAtMiddle(), widened, 0.02f);
    EXPECT_NEAR(HalfWidthOf(tool->sweptCurve.m_vPoints.front()), 0.5f, 0.01f);
    // Single-Armed2: the start loses its taper, the end keeps one, the
    // middle its wheel change.
    d.Window().SetCurrentItem(Tool::IdArmType, Tool::ArmSingle2);
    tool->OnCommand(Tool::IdArmType, NotifySelChange);
    EXPECT_NEAR(HalfWidthOf(tool->sweptCurve.m_vPoints.front()), 1.0f, 0.01f);
    EXPECT_NEAR(HalfWidthOf(tool->sweptCurve.m_vPoints.back()), 0.5f, 0.01f);
    EXPECT_NEAR(widthAtMiddle(), widened, 0.02f);
    EXPECT_GT(tool->GetElement()->GetNumTriangles(), 0);
}

// ---- panel fields and keys --------------------------------------------------------------------

TEST_F(ClaspToolTest, TypedSizesAreCheckedAndAfterWheelChangesConfirmed)
{
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(d.DefineContour(ClaspContour(*d.model, 16.0f)));
    // Accepted widths run from 0.2 to 20. Accepted text stays as typed; refused text is replaced
    // by the last accepted width with three decimals. The order of rows matters: "20.5" falls back
    // to "20.000" only because "20" was accepted just before.
    const struct {
        const char* typed;
        const char* shown;
        float halfWidth;
    } widths[] = {{"0.1", "2.000", 1.0f},
                  {"abc", "2.000", 1.0f},
                  {"20", "20", 10.0f},
                  {"20.5", "20.000", 10.0f},
                  {"0.2", "0.2", 0.1f}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.typed);
        d.Window().SetItemText(Tool::IdWidth, w.typed);
        // The field is read when it loses the focus, not while text is being typed.
        tool->OnCommand(Tool::IdWidth, NotifyKillFocus);
        EXPECT_EQ(d.Window().GetItemText(Tool::IdWidth), w.shown);
        EXPECT_FLOAT_EQ(tool->halfWidth, w.halfWidth);
    }
    // The limits for local changes follow the typed width: "0.2" was accepted last, so the half
    // width is 0.1 and its lower limit a third of that.
    EXPECT_FLOAT_EQ(tool->sweptSolid.m_fHalfWidthMin, 0.1f / 3.0f);
    // Back to the opening width, so that the wheel change below works on the usual size.
    d.Window().SetItemText(Tool::IdWidth, "2");
    tool->OnCommand(Tool::IdWidth, NotifyKillFocus);
    // A wheel change, then a typed height: the question; No keeps both.
    tool->selectedPoint = tool->sweptCurve.GetNumPoints() / 2;
    ASSERT_TRUE(tool->OnMouseWheel(0, 240, 0, 0));
    // A copy, since the tool rebuilds its element in place and a pointer would compare the mesh
    // with itself.
    const CObjTriMesh adjusted = *tool->GetElement();
    // The message and its answer are announced before the command, because the question is asked
    // and answered within OnCommand.
    d.td.services.ui.ExpectMessage("All changes will be lost.\nDo you really want to continue?", MsgResult::No);
    d.Window().SetItemText(Tool::IdHeight, "1.5");
    tool->OnCommand(Tool::IdHeight, NotifyKillFocus);
    // After No the field must show the height still in force, not the refused 1.5.
    EXPECT_EQ(d.Window().GetItemText(Tool::IdHeight), "1.000");
    EXPECT_FLOAT_EQ(tool->height, 1.0f);
    EXPECT_TRUE(tool->profileChanged);
    ExpectSameMesh(*tool->GetElement(), adjusted);
    // Yes: the new height everywhere, the wheel change gone.
    d.td.services.ui.ExpectMessage("All changes will be lost.\nDo you really want to continue?", MsgResult::Yes);
    d.Window().SetItemText(Tool::IdHeight, "1.5");
    tool->OnCommand(Tool::IdHeight, NotifyKillFocus);
    EXPECT_FLOAT_EQ(tool->height, 1.5f);
    // Yes also clears the flag, which is why the next typed height goes through without a
    // question.
    EXPECT_FALSE(tool->profileChanged);
    EXPECT_NEAR(HeightOf(tool->sweptCurve.m_vPoints[tool->sweptCurve.m_vPoints.size() / 2]), 1.5f, 1e-3f);
    // Without wheel changes no question is asked.
    d.Window().SetItemText(Tool::IdHeight, "0.1");
    tool->OnCommand(Tool::IdHeight, NotifyKillFocus);
    // The height's field takes 0.1, a value the width's field refused above: the width is halved
    // before use, the height is not.
    EXPECT_FLOAT_EQ(tool->height, 0.1f);
    // Exactly the two questions about the height. The refused widths at the start were put back
    // without a message.
    EXPECT_EQ(d.td.services.ui.Messages().size(), 2u);
}

TEST_F(ClaspToolTest, SmoothingLevelsStopAtZeroAndSeven)
{
    // The table is indexed by the level itself, 0 to 7; two of its entries are pinned here.
    EXPECT_EQ(CastContourSmoothingLevels[1].halfWindow, 5u);
    EXPECT_EQ(CastContourSmoothingLevels[7].iterations, 20);
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(d.DefineContour(ClaspContour(*d.model, 16.0f)));
    // The tool opens at level 2, so five presses reach 7. The sixth changes nothing but still
    // counts as handled.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(tool->PreTranslateKey(Tool::KeyPageDown));
    EXPECT_EQ(tool->smoothingLevel, 7);
    const CObjTriMesh atSeven = *tool->GetElement();
    // At the limit a further press must neither rebuild the element nor redraw the view, so the
    // update count has to stand still.
    const int updates = d.td.views.updates;
    tool->OnKeyDown(Tool::KeyPageDown, 1, 0);
    EXPECT_EQ(tool->smoothingLevel, 7);
    EXPECT_EQ(d.td.views.updates, updates);
    ExpectSameMesh(*tool->GetElement(), atSeven);
    // Seven presses lead from 7 to 0, the eighth is held at 0.
    for (int i = 0; i < 8; ++i)
        tool->OnKeyDown(Tool::KeyPageUp, 1, 0);
    EXPECT_EQ(tool->smoothingLevel, 0);
    // Level 0: the swept curve is the contour as drawn.
    ASSERT_EQ(tool->sweptCurve.GetNumPoints(), tool->contour.GetNumPoints());
    // Exact comparison is right here: level 0 hands the coordinates on without calculating.
    EXPECT_EQ(tool->sweptCurve.m_vPoints[3].x, tool->contour.m_vPoints[3].x);
    // Smoothing never moves a point deeper into the model.
    tool->smoothingLevel = 7;
    // Smoothing works on this copy and keeps the number and order of points, which lets each
    // smoothed point be compared with its own drawn one.
    CObjPtCloud smoothed = tool->contour;
    tool->SmoothContourByLevel(smoothed, *d.model, 7);
    for (size_t i = 0; i < smoothed.m_vPoints.size(); ++i) {
        const CORVAPt& a = smoothed.m_vPoints[i];
        const CORVAPt& b = tool->contour.m_vPoints[i];
        EXPECT_GE(orvena::test::SignedDistanceTo(*d.model, {a.x, a.y, a.z}, 2.0f),
                  orvena::test::SignedDistanceTo(*d.model, {b.x, b.y, b.z}, 2.0f) - 1e-3f);
    }
}

// In both cases the element object itself remains in the tool and only its mesh is emptied, so
// GetElement() stays usable.
TEST_F(ClaspToolTest, ContourOfOnePointOrACancelledCurveToolLeavesNoElement)
{
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    CObjPtCloud curve = ClaspContour(*d.model, 12.0f);
    tool->OnCurveChanged(&curve, Tool::ModeUniform);
    EXPECT_GT(tool->GetElement()->GetNumTriangles(), 0);
    // A single point has no direction to sweep along. The mesh from the longer curve must not be
    // left standing.
    curve.m_vPoints.resize(1);
    tool->OnCurveChanged(&curve, Tool::ModeUniform);
    EXPECT_EQ(tool->GetElement()->GetNumPoints(), 0);
    // The curve tool cancelled: empty element, Define still there.
    tool->OnDefine();
    // OnDefine makes the curve tool the current view; cancelling that one has to hand the view
    // back to the clasp tool.
    auto* curveTool = dynamic_cast<CPreplineDlg*>(d.td.views.Current());
    ASSERT_NE(curveTool, nullptr);
    curveTool->OnCancel();
    EXPECT_EQ(d.td.views.Current(), tool);
    // No contour was accepted through the curve tool, so the panel stays in its first state:
    // Define on, OK off.
    EXPECT_FALSE(tool->editing);
    EXPECT_EQ(tool->GetElement()->GetNumPoints(), 0);
    EXPECT_TRUE(d.Window().IsControlEnabled(Tool::IdDefine));
    EXPECT_FALSE(d.Window().IsControlEnabled(Tool::IdOk));
}

// ---- OK, reopening, Cancel --------------------------------------------------------------------

TEST_F(ClaspToolTest, OffsetOutsideZeroToFiveIsRefusedAndTheToolStaysOpen)
{
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(d.DefineContour(ClaspContour(*d.model, 12.0f)));
    // Above the range, below it and no number at all. Each pass runs on the same open tool, so a
    // refusal must leave it fit for another try.
    for (const char* typed : {"5.5", "-0.1", "x"}) {
        SCOPED_TRACE(typed);
        d.td.services.ui.ExpectMessage("Offset must be between 0 and 5 mm!");
        d.Window().SetItemText(Tool::IdOffset, typed);
        tool->OnCommand(Tool::IdOk, NotifyClicked);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(tool->GetElement()->GetStatus(), "CastConstIP");
        // The offset is checked before anything is finished: the element keeps its in-progress
        // status and no record is written.
        EXPECT_TRUE(tool->GetElement()->m_ParamRecord.IsEmpty());
    }
}

// Every value set before OK differs from its default where possible, so that after reopening it
// can only have come from the record.
TEST_F(ClaspToolTest, OkCutsTheModelOutAndReopensWithTheSameValuesAndGeometry)
{
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(d.DefineContour(ClaspContour(*d.model, 20.0f)));
    // A third of the way along, the wheel change lies off the middle; 360 units are three notches,
    // or 0.15 mm.
    tool->selectedPoint = tool->sweptCurve.GetNumPoints() / 3;
    ASSERT_TRUE(tool->OnMouseWheel(0, 360, 0, 0));
    // Raises the smoothing from the opening level 2 to 3, which the reopened tool has to show.
    tool->OnKeyDown(Tool::KeyPageDown, 1, 0);
    d.Window().SetCurrentItem(Tool::IdArmType, Tool::ArmSingle1);
    tool->OnCommand(Tool::IdArmType, NotifySelChange);
    // OK replaces the swept mesh with the one cut by the model. The reopened tool must show this
    // uncut mesh again, so it is copied first.
    const CObjTriMesh unfinished = *tool->GetElement();
    // The rebuild that keeps the values, to compare with the reopened tool's.
    // The solid's own curve is what the record keeps: put it back after.
    CObjTriMesh rebuilt;
    {
        // SweepClasp overwrites the solid's curve and angles. Without saving them and putting them
        // back, OK would store the state of this extra sweep in the record.
        const CObjPtCloud solidCurve = tool->sweptSolid.m_SweptCurve;
        const std::vector<float> solidAngles = tool->sweptSolid.m_vPointAngles;
        // A local copy, so that the tool's own swept curve stays as it is.
        CObjPtCloud swept = tool->sweptCurve;
        tool->SetProfileValues(swept, Tool::ModeKeep);
        swept.SetObjectTag(tool->profileIndex);
        tool->SweepClasp(swept, rebuilt);
        tool->sweptSolid.m_SweptCurve = solidCurve;
        tool->sweptSolid.m_vPointAngles = solidAngles;
    }
    // Taken before OK: the tool is gone afterwards, and the finished element is looked up in the
    // document by this id.
    const int elementId = tool->GetElement()->GetId();
    tool->OnCommand(Tool::IdOk, NotifyClicked);
    ASSERT_FALSE(d.IsOpen());
    CORVAObject* found = d.td.doc.GetObjects().FindById(elementId);
    auto* element = dynamic_cast<CObjTriMesh*>(found);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetStatus(), "CastConst");
    EXPECT_EQ(element->GetColor(), 0x4A9543u);
    EXPECT_EQ(element->m_ParamRecord.m_nType, Tool::RecordType);
    EXPECT_EQ(orvena::test::SolidFaults(*element, "clasp"), "");
    // The cut may leave vertices up to 0.01 mm inside the model, but no deeper.
    EXPECT_GT(DeepestInside(*element, *d.model), -0.01f);
    EXPECT_EQ(d.Find("ContourLine"), nullptr);
    // The full width is remembered, not the half width of 1.
    EXPECT_EQ(RememberedCastDimensions().claspWidth[0], 2.0f);
    EXPECT_TRUE(d.td.doc.m_bChanged);

    // Reopened: the values, the unfinished mesh, the same rebuild.
    d.td.app.m_Settings.m_nStoreDimensions = 0;
    // The kind passed in is deliberately a different one: for an existing element the record
    // decides, so the clasp's caption and its 2.000 appear instead of the connector's 3.000.
    Tool* again = d.Open(Tool::KindConnectorBar, element);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->kind, Tool::KindClasp);
    EXPECT_EQ(d.Window().GetCaption(), "Clasp");
    EXPECT_EQ(again->armType, Tool::ArmSingle1);
    EXPECT_EQ(again->smoothingLevel, 3);
    EXPECT_EQ(d.Window().GetItemText(Tool::IdWidth), "2.000");
    EXPECT_EQ(d.Window().GetCurrentItem(Tool::IdArmType), Tool::ArmSingle1);
    EXPECT_TRUE(again->editing);
    EXPECT_TRUE(d.Window().IsControlEnabled(Tool::IdOk));
    ExpectSameMesh(*again->GetElement(), unfinished);
    ASSERT_NE(d.Find("ContourLine"), nullptr);
    EXPECT_EQ(d.Find("ContourLine")->GetStatus(), "Defined");
    // The same rebuild as before OK. Nothing needs to be put back this time, since the tool is
    // only cancelled afterwards.
    CObjTriMesh rebuiltAgain;
    {
        CObjPtCloud swept = again->sweptCurve;
        again->SetProfileValues(swept, Tool::ModeKeep);
        swept.SetObjectTag(again->profileIndex);
        again->SweepClasp(swept, rebuiltAgain);
    }
    ExpectSameMesh(rebuiltAgain, rebuilt);
    // The edited element moved into the tool's step; Cancel brings it back.
    EXPECT_EQ(d.td.doc.GetObjects().FindById(elementId), nullptr);
    again->OnCancel();
    EXPECT_NE(d.td.doc.GetObjects().FindById(elementId), nullptr);
    EXPECT_EQ(d.Find("ContourLine"), nullptr);
}

TEST_F(ClaspToolTest, OffsetHalfAMillimetreKeepsTheGap)
{
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(d.DefineContour(ClaspContour(*d.model, 14.0f)));
    // No focus notification is sent: OK reads the offset from the field itself.
    d.Window().SetItemText(Tool::IdOffset, "0.5");
    const int elementId = tool->GetElement()->GetId();
    tool->OnCommand(Tool::IdOk, NotifyClicked);
    // If OK was refused, the last message shown is printed as the reason.
    ASSERT_FALSE(d.IsOpen()) << (d.td.services.ui.Messages().empty() ? "" : d.td.services.ui.Messages().back());
    auto* element = dynamic_cast<CObjTriMesh*>(d.td.doc.GetObjects().FindById(elementId));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(orvena::test::SolidFaults(*element, "clasp with gap"), "");
    // A vertex may come up to 0.05 mm closer than the typed gap.
    EXPECT_GE(NearestToModel(*element, *d.model), 0.45f);
    EXPECT_FLOAT_EQ(RememberedCastDimensions().claspOffset[0], 0.5f);
}

TEST_F(ClaspToolTest, AHalfRingContourFinishesToASolid)
{
    // The sweep closes its tube with a band from tip to tip; on a half ring
    // that band runs through the air, where the model cuts nothing away.
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    CObjPtCloud ring;
    // 121 points over 180 degrees at radius 10, about 0.26 mm apart. The tips end up at x = 10 and
    // x = -10, so the closing band spans 20 mm.
    for (int i = 0; i <= 120; ++i) {
        const float a = 3.14159265f * static_cast<float>(i) / 120.0f;
        CORVAPt p;
        p.x = 10.0f * std::cos(a);
        p.y = 10.0f * std::sin(a);
        // 10 mm above the top of the model's box, far beyond the clasp's height of 1, so the model
        // cannot touch it.
        p.z = d.model->m_fBBox[5] + 10.0f;
        p.nz = 1.0f;
        ring.m_vPoints.push_back(p);
    }
    ring.ComputeBoundingBox();
    // Hands the curve over directly, without the curve tool.
    tool->OnCurveChanged(&ring, Tool::ModeUniform);
    CObjTriMesh result;
    ASSERT_EQ(tool->FinishWithoutOffset(result), 0);
    EXPECT_EQ(orvena::test::SolidFaults(result, "half ring clasp"), "");
}

TEST_F(ClaspToolTest, FootPointsMissingTheOffsetSurfaceFailWithTheirCounts)
{
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    // Must be switched on before the failing call, as the counts are read from the log.
    d.td.CaptureLog();
    // Normals turned into the model: nothing ahead of the points.
    CObjPtCloud curve = ClaspContour(*d.model, 6.0f);
    for (CORVAPt& p : curve.m_vPoints) {
        // The normal is turned first because the 5 mm shift below goes along the turned direction,
        // into the jaw.
        p.nx = -p.nx;
        p.ny = -p.ny;
        p.nz = -p.nz;
        p.x += 5.0f * p.nx;
        p.y += 5.0f * p.ny;
        p.z += 5.0f * p.nz;
    }
    CObjTriMesh surface = orvena::test::ClaspJaw();
    CObjPtCloud feet;
    EXPECT_EQ(tool->ShootFootPoints(curve, surface, feet), 0) << "inside the jaw the rays meet its far side";
    // Now the points lie 1 mm below the model's box and look further down, so no ray can meet the
    // surface and every foot point is lost.
    for (CORVAPt& p : curve.m_vPoints) {
        p.nx = 0.0f;
        p.ny = 0.0f;
        p.nz = -1.0f;
        p.z = d.model->m_fBBox[4] - 1.0f;
    }
    EXPECT_EQ(tool->ShootFootPoints(curve, surface, feet), -1);
    // The log must name both counts: all points of the curve against zero feet.
    EXPECT_NE(d.td.LogText().find("#points = " + std::to_string(curve.GetNumPoints()) + ", #foot points = 0\n"),
              std::string::npos);
}

TEST_F(ClaspToolTest, CancelLeavesTheDocumentAsItWas)
{
    // The ids are collected in list order, so the comparison also notices an object that came back
    // in a different place.
    std::vector<int> ids;
    for (const CORVAObject* o = d.td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        ids.push_back(o->GetId());
    // A full copy, since the tool works with the document's own model.
    const CObjTriMesh modelBefore = *d.model;
    Tool* tool = d.Open(Tool::KindLowerBase);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(d.DefineContour(ClaspContour(*d.model, 12.0f)));
    // Shows that the helper line really was in the document, so that its disappearance after
    // Cancel means something.
    ASSERT_NE(d.Find("ContourLine"), nullptr);
    tool->OnCommand(Tool::IdCancel, NotifyClicked);
    EXPECT_FALSE(d.IsOpen());
    std::vector<int> after;
    for (const CORVAObject* o = d.td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        after.push_back(o->GetId());
    EXPECT_EQ(after, ids);
    ExpectSameMesh(*d.model, modelBefore);
    // The state is 2 once a contour is accepted; Cancel has to return it to 0.
    EXPECT_EQ(d.td.app.m_nSharedToolState, 0);
}

TEST_F(ClaspToolTest, AnElementWithoutItsRecordIsRefused)
{
    auto stray = std::make_unique<CObjTriMesh>(orvena::test::ClaspJaw());
    // release() gives the mesh up to the document, so the test must not delete it; `raw` is only
    // used to look at it.
    CObjTriMesh* raw = stray.release();
    d.td.doc.AddObject(nullptr, raw, 0);
    raw->SetStatus("CastConst");
    const int count = d.td.doc.GetObjects().GetCount();
    d.td.services.ui.ExpectMessageStartingWith("Editing not possible!");
    EXPECT_EQ(d.Open(Tool::KindClasp, raw), nullptr);
    EXPECT_EQ(d.td.doc.GetObjects().GetCount(), count);
    // The refused attempt must leave the element unlocked and in its place in the document, still
    // open to other tools.
    EXPECT_EQ(raw->m_nLockFlag, 0);
    EXPECT_EQ(d.td.doc.GetObjects().FindById(raw->GetId()), raw);
    // A record of another tool too.
    const CObjPtCloud two = StraightCurve(2, 1.0f);
    // Now the record is no longer empty but belongs to a stabilizer, so it is the record's type
    // that has to be checked.
    raw->m_ParamRecord.StoreStabilizer(2.0f, two);
    d.td.services.ui.ExpectMessageStartingWith("Editing not possible!");
    EXPECT_EQ(d.Open(Tool::KindClasp, raw), nullptr);
    EXPECT_EQ(d.td.doc.GetObjects().GetCount(), count);
}

TEST_F(ClaspToolTest, OldRecordsReopenWithTheirSizesConverted)
{
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(d.DefineContour(ClaspContour(*d.model, 12.0f)));
    const int elementId = tool->GetElement()->GetId();
    tool->OnCommand(Tool::IdOk, NotifyClicked);
    ASSERT_FALSE(d.IsOpen());
    auto* element = dynamic_cast<CObjTriMesh*>(d.td.doc.GetObjects().FindById(elementId));
    ASSERT_NE(element, nullptr);
    // The old form: one size (no second float), the mode in the first int.
    // Mode 1 scales the size by 1.25 and stays 1 (a lower base).
    ObjectParamRecord& record = element->m_ParamRecord;
    // The byte positions used below hold for this version only; with another layout the test stops
    // here.
    ASSERT_EQ(record.m_nVersion, 2);
    std::vector<uint8_t> bytes = record.m_Bytes;
    // Bytes 4 to 7 are the second float. Taking them out moves everything behind them down by
    // four, which puts the first int at byte 8.
    bytes.erase(bytes.begin() + 4, bytes.begin() + 8);
    const int32_t mode = 1;
    std::memcpy(bytes.data() + 8, &mode, sizeof mode);
    record.m_Bytes = bytes;
    // The version tells the reader which layout to expect, so it has to change together with the
    // bytes.
    record.m_nVersion = 1;
    Tool* again = d.Open(Tool::KindClasp, element);
    ASSERT_NE(again, nullptr);
    // The one stored size is 1.0: it becomes a half width of 1.0 * 1.25 = 1.25, shown as 2.500,
    // while the height takes it unscaled.
    EXPECT_FLOAT_EQ(again->halfWidth, 1.25f);
    EXPECT_FLOAT_EQ(again->height, 1.0f);
    // The kind comes from the old mode, not from the KindClasp passed to Open.
    EXPECT_EQ(again->kind, Tool::KindLowerBase);
    EXPECT_EQ(again->sweptSolid.m_nEndCapMode, 1);
    EXPECT_EQ(d.Window().GetItemText(Tool::IdWidth), "2.500");
    EXPECT_GT(again->GetElement()->GetNumTriangles(), 0);
}

TEST_F(ClaspToolTest, AntagonistDisplayCyclesAndTagsTheClearance)
{
    CObjTriMesh* antagonist = d.AddAntagonistBelow(1.0f);
    // The highest z of the antagonist's box, the level from which the clearances are counted.
    const float top = antagonist->m_fBBox[5];
    Tool* tool = d.Open(Tool::KindClasp);
    ASSERT_NE(tool, nullptr);
    // Before the contour is accepted the toggle does nothing.
    tool->ToggleAntagonist();
    EXPECT_FALSE(tool->clearance.IsOn());
    ASSERT_TRUE(d.DefineContour(ClaspContour(*d.model, 12.0f)));
    EXPECT_EQ(d.td.app.m_nSharedToolState, 2);
    // The A key does the same as ToggleAntagonist, now that a contour has been accepted.
    EXPECT_TRUE(tool->PreTranslateKey('A'));
    ASSERT_TRUE(tool->clearance.IsOn());
    EXPECT_EQ(d.td.app.m_nSharedToolState, 3);
    EXPECT_EQ(tool->GetElement()->m_cDrawFlags, 16);
    // Switching on starts with the antagonist hidden and only the clearance shown on the element.
    EXPECT_EQ(antagonist->GetVisible(), 0);
    // Every tag the height above the slab in whole micrometres, also after
    // a wheel change rebuilt the element.
    const auto expectClearanceTags = [&] {
        // Counts the wrong tags and reports once instead of failing per vertex. The cast cuts off
        // the fraction, 1.2345 mm giving 1234, so a difference of one is allowed.
        int off = 0;
        for (const CORVAPt& p : tool->GetElement()->m_vPoints)
            off += std::abs(p.tag - static_cast<int32_t>((p.z - top) * 1000.0f)) > 1 ? 1 : 0;
        EXPECT_EQ(off, 0);
    };
    expectClearanceTags();
    tool->selectedPoint = 10;
    ASSERT_TRUE(tool->OnMouseWheel(0, 240, 0, 0));
    expectClearanceTags();
    // The readout under the mouse: looking down onto the clasp's middle,
    // the clearance where the ray meets it.
    const CORVAPt& mid = tool->contour.m_vPoints[tool->contour.m_vPoints.size() / 2];
    // Half a millimetre out along the contour's normal, so that the view ray goes through the
    // clasp's body and not along the contour at its edge.
    const float cx = mid.x + 0.5f * mid.nx, cy = mid.y + 0.5f * mid.ny;
    d.td.views.Main().LookDownZ(cx, cy, 10.0f, 400, 400);
    // The centre of the 400 by 400 view, which looks down exactly at (cx, cy).
    tool->OnMouseMove(200, 200, 0);
    ASSERT_FALSE(tool->clearance.Readout().empty());
    EXPECT_NEAR(std::stof(tool->clearance.Readout()), tool->clearance.ReadoutPoint()[2] - top, 0.05f);
    // Enter steps from hidden through these three transparencies, then to display mode 12 and back
    // to hidden: five presses make a full round.
    const float transparency[] = {0.75f, 0.5f, 0.25f};
    for (float t : transparency) {
        tool->OnKeyDown(Tool::KeyEnter, 1, 0);
        EXPECT_FLOAT_EQ(antagonist->m_fTransparency, t);
        EXPECT_EQ(antagonist->GetVisible(), 1);
    }
    tool->OnKeyDown(Tool::KeyEnter, 1, 0);
    EXPECT_EQ(antagonist->GetDisplayMode(), 12);
    tool->OnKeyDown(Tool::KeyEnter, 1, 0);
    EXPECT_EQ(antagonist->GetVisible(), 0);
    tool->ToggleAntagonist();
    EXPECT_FALSE(tool->clearance.IsOn());
    EXPECT_EQ(tool->GetElement()->m_cDrawFlags, 0);
    // The last Enter left the antagonist hidden; switching off has to show it again whatever step
    // the cycle was at.
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_EQ(d.td.app.m_nSharedToolState, 2);
}

}   // namespace
