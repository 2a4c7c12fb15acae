// The preparation-line correction tool driven headless through the views'
// protocol on the synthetic cavity (cloud and mesh) and stump: the states as
// a table of event sequences, a correction stroke, a freehand line, the
// history, Accept with Undo, the alternatives of the stump detection, and
// objects that carry no surface.
//
// The camera looks down -z onto the cavity (100 pixels per mm); the rim lies
// at z = 0 around the 5 x 4 mm opening.

#include "prepline/dialogs/CPLInlayCorrectionDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/CavityShapes.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;
using orvena::test::ToolDocument;
using Tool = CPLInlayCorrectionDlg;

// Half the view's extent in mm. 2 * 4 mm over 800 pixels gives the 100 pixels per mm that the
// pixel tolerances below rely on: 3 pixels are 0.03 mm. Changing one of the two constants alone
// changes what those tolerances mean.
constexpr float kHalfView = 4.0f;
constexpr int kViewPixels = 800;
constexpr float kPi = 3.14159265f;
const char* const kFailed = "Automatic prepline detection in Cavity failed";

struct Pixel {
    int x, y;
};

// One user action; x, y in world millimetres on the view plane.
enum class Ev { Correct, Freehand, Press, Release, Click, CtrlClick, Move, DoubleClick, Escape };
// x and y stay 0 for the commands and for Escape, which ignore the position. For the mouse kinds
// they are the point to hit, converted to pixels when the event is played.
struct Event {
    Ev kind;
    float x = 0.0f, y = 0.0f;
};

// Holds one document with its view and the tool opened last. The helpers add an object, open the
// tool on it and feed it events; the tests then read the tool's state through its getters. The
// camera is set before any object exists, so a position in millimetres maps to the same pixel in
// each test.
class CorrectionToolTest : public ::testing::Test {
protected:
    void SetUp() override { td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kViewPixels, kViewPixels); }
    // A test may have closed its tool already, and the pointer then may no longer be followed. It
    // is therefore only compared with the current tool of the views, and OnCancel runs only if the
    // two are the same.
    void TearDown() override
    {
        if (tool && td.views.Current() == tool)
            tool->OnCancel();
    }

    // Samples the cavity at 0.05 mm, the same step the tests pass to Rim() for the reference loop.
    // The name matters: Accept gives it to the objects it creates. The box is computed before the
    // object enters the document. A test that wants the object gone takes it out with RemoveById
    // and deletes it itself.
    CObjPtCloud* AddCavityCloud()
    {
        auto* cloud = new CObjPtCloud(orvena::test::MakeCavityCloud(CavityShape{}, 0.05f));
        cloud->SetName("Cavity");
        cloud->ComputeBoundingBox();
        td.doc.AddObject(nullptr, cloud, 0);
        return cloud;
    }
    CObjTriMesh* AddCavityMesh()
    {
        auto* mesh = new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape{}, 0.05f));
        mesh->SetName("Cavity");
        mesh->ComputeBoundingBox();
        td.doc.AddObject(nullptr, mesh, 0);
        return mesh;
    }

    // Mode, object list and Create have to come in this order, because Create already runs the
    // detection: a test that expects a failure message registers it before calling Open. Mode 0 is
    // the stump detection, 1 and 2 are the inlay detections and -1 detects nothing. The former
    // tool is not closed here, so a test that opens twice ends the first one itself.
    Tool* Open(int mode, CORVAObject* object)
    {
        tool = new Tool;
        tool->m_nMode = mode;
        tool->SetObjectList({object});
        tool->Create(Tool::TemplateId);
        return tool;
    }

    // Projects with the camera of the first view. With the default z = 0 the point lies in the
    // plane of the rim. Example: x = 3.4 mm is 340 pixels right of the centre column 400, so about
    // column 740.
    Pixel ToClient(float x, float y, float z = 0.0f) const
    {
        Pixel p{0, 0};
        td.views.views[0].GetOpenGL().WorldToClient(x, y, z, p.x, p.y);
        return p;
    }

    // Turns one event into the calls the views would make. Commands go straight to OnCommand, even
    // if the button is disabled at that moment, so a test can also check that such a command has
    // no effect.
    void Play(const Event& e)
    {
        const Pixel p = ToClient(e.x, e.y);
        switch (e.kind) {
        case Ev::Correct:
            tool->OnCommand(Tool::IdCorrect, NotifyClicked);
            break;
        case Ev::Freehand:
            tool->OnCommand(Tool::IdFreehand, NotifyClicked);
            break;
        // Moves first and then presses without releasing, which leaves the tool in the middle of a
        // segment; Release or the next event has to end it.
        case Ev::Press:
            tool->OnMouseMove(p.x, p.y, 0);
            tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
            break;
        case Ev::Release:
            tool->OnLButtonUp(p.x, p.y, 0);
            break;
        case Ev::Click:
            tool->OnMouseMove(p.x, p.y, 0);
            tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
            tool->OnLButtonUp(p.x, p.y, 0);
            break;
        // Sent without a preceding move, so the tool gets the new position with the button message
        // alone. The control flag stays set on the release as well.
        case Ev::CtrlClick:
            tool->OnLButtonDown(p.x, p.y, MouseKeyLeft | MouseKeyControl);
            tool->OnLButtonUp(p.x, p.y, MouseKeyControl);
            break;
        case Ev::Move:
            tool->OnMouseMove(p.x, p.y, 0);
            break;
        // A double click arrives as down, up, double click, up. Its first half is a complete
        // ordinary click, so it can set a point before the double click ends the line. Unlike the
        // other mouse calls, OnLButtonDblClk takes the flags first and the position after them.
        case Ev::DoubleClick:
            tool->OnMouseMove(p.x, p.y, 0);
            tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
            tool->OnLButtonUp(p.x, p.y, 0);
            tool->OnLButtonDblClk(MouseKeyLeft, p.x, p.y);
            tool->OnLButtonUp(p.x, p.y, 0);
            break;
        case Ev::Escape:
            tool->OnKeyDown(VirtualKeyEscape, 1, 0);
            break;
        }
    }

    // Reads status pane 1, where the tool writes the prompt for its current state.
    std::string Pane1()
    {
        std::string text;
        td.app.GetStatusText(text, 1);
        return text;
    }

    bool Enabled(int id) const { return tool->IsItemEnabled(id); }

    int CountStatus(const std::string& status) const
    {
        int count = 0;
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            count += p->GetStatus() == status ? 1 : 0;
        return count;
    }

    // Document, views and recorded services live as long as one test. Expected messages are
    // registered in td.services.ui, and Done() there tells whether the expectations have been met.
    ToolDocument td;
    // The tool opened last, not owned by the fixture. A test sets it back to null where the tool
    // has closed itself and another one may follow.
    Tool* tool = nullptr;
};

// Points on the detected rim (a side of the opening) and beside it.
constexpr float kRimX = CavityShape::HalfX;
// Only for small y: the point has to stay on the straight side at x = HalfX. The tests use -0.6 to
// 1.2.
Event OnRim(Ev kind, float y) { return {kind, kRimX, y}; }
// 0.5 mm beside the side means 50 pixels, far enough for a click not to count as a hit on the
// line.
Event Outside(Ev kind, float y) { return {kind, kRimX + 0.5f, y}; }
Event OnLoop(Ev kind, float degrees)
{
    // The circle of radius 3.4 mm runs on the top surface around the whole opening: even a square
    // corner of 5 x 4 mm lies only hypot(2.5, 2) = 3.2 mm from the centre. It also stays inside
    // the 4 mm half view, so the clicks land in the window.
    const float a = degrees * kPi / 180.0f;
    return {kind, 3.4f * std::cos(a), 3.4f * std::sin(a)};
}

TEST_F(CorrectionToolTest, OpeningDetectsTheRimAndButtonsFollowTheStates)
{
    CObjPtCloud* cloud = AddCavityCloud();
    // A colour unlike the 0xC0C0C0 the tool paints the object with while it is open, so that the
    // check after closing can tell a restored colour from a leftover one.
    cloud->SetColor(0x123456);
    Open(1, cloud);
    ASSERT_TRUE(td.services.ui.Done());
    ASSERT_GT(tool->GetWorkingLine()->GetNumPoints(), 100);
    // The line may stray from the true rim by three sampling steps of 0.05 mm. Only the distance
    // of the line's points to the rim is measured, which is why the point count is checked first.
    EXPECT_LT(CavityShape::MaxDistanceToLoop(tool->GetWorkingLine()->m_vPoints, CavityShape{}.Rim(0.05f)), 0.15f);
    // The detection result is history entry 0, so a fresh tool has one entry and nothing to step
    // back to.
    EXPECT_EQ(tool->GetHistorySize(), 1);
    EXPECT_EQ(cloud->GetColor(), 0xC0C0C0u);
    EXPECT_EQ(Pane1(), "Freehand, correct, accept or cancel prepline detection");

    // State 1 shows the line, 2 draws a correction stroke, 4 draws freehand and 5 is freehand with
    // the button held on a segment. View mode 1 means the view is in drawing mode, 0 means it is
    // not. The last two numbers are the history size and the points in the stroke.
    struct Case {
        const char* name;
        std::vector<Event> events;
        int state;
        int viewMode;
        // Freehand, Correct, Alternatives, <---, --->, Accept.
        std::array<bool, 6> enabled;
        int history;
        int stroke;
    };
    // Both kinds of Escape end in state 1 and view mode 0 but differ in the buttons: a cancelled
    // stroke leaves Correct and Accept enabled, since the old line still stands, while a cancelled
    // freehand line leaves only Freehand. A committed stroke stays readable: history 2, stroke
    // still 4 points.
    const Case cases[] = {
        {"correct", {{Ev::Correct}}, 1, 1, {false, false, false, false, false, true}, 1, 0},
        // The tool stays in state 1 until a click hits the line: Escape leaves the view drawing.
        {"correct, escape", {{Ev::Correct}, {Ev::Escape}}, 1, 1, {false, false, false, false, false, true}, 1, 0},
        {"click beside the line",
         {{Ev::Correct}, Outside(Ev::Click, 0.0f)},
         1,
         1,
         {false, false, false, false, false, true},
         1,
         0},
        {"click on the line",
         {{Ev::Correct}, OnRim(Ev::Click, -0.5f)},
         2,
         1,
         {false, false, false, false, false, true},
         1,
         1},
        {"stroke cancelled",
         {{Ev::Correct}, OnRim(Ev::Click, -0.5f), Outside(Ev::Click, 0.0f), {Ev::Escape}},
         1,
         0,
         {true, true, false, false, false, true},
         1,
         0},
        {"stroke ended beside the line",
         {{Ev::Correct}, OnRim(Ev::Click, -0.5f), Outside(Ev::Click, 0.0f), Outside(Ev::DoubleClick, 0.5f)},
         2,
         1,
         {false, false, false, false, false, true},
         1,
         3},
        {"stroke committed",
         {{Ev::Correct},
          OnRim(Ev::Click, -0.5f),
          Outside(Ev::Move, 0.0f),
          Outside(Ev::Click, 0.0f),
          OnRim(Ev::DoubleClick, 0.5f)},
         1,
         0,
         {true, true, false, true, false, true},
         2,
         4},
        {"freehand", {{Ev::Freehand}}, 4, 1, {false, false, false, false, false, false}, 1, 0},
        {"freehand, first point",
         {{Ev::Freehand}, OnLoop(Ev::Click, 0.0f)},
         4,
         1,
         {false, false, false, false, false, false},
         1,
         1},
        {"freehand, button down on a segment",
         {{Ev::Freehand}, OnLoop(Ev::Click, 0.0f), OnLoop(Ev::Press, 40.0f)},
         5,
         1,
         {false, false, false, false, false, false},
         1,
         1},
        {"freehand, segment released",
         {{Ev::Freehand}, OnLoop(Ev::Click, 0.0f), OnLoop(Ev::Click, 40.0f)},
         4,
         1,
         {false, false, false, false, false, false},
         1,
         1},
        {"freehand, escape",
         {{Ev::Freehand}, OnLoop(Ev::Click, 0.0f), {Ev::Escape}},
         1,
         0,
         {true, false, false, false, false, false},
         1,
         0},
        {"freehand, a click beside the object",
         {{Ev::Freehand}, {Ev::Click, 7.0f, 7.0f}},
         4,
         1,
         {false, false, false, false, false, false},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the tool of the preceding case, in the first round the one opened above. Each
        // case then runs on a fresh tool, and as the object gets its colour back in between, the
        // check after the loop covers all these openings.
        tool->OnCancel();
        // A case may have ended while the view was still drawing. Ending that mode here makes the
        // view mode checked below the result of this case's own events.
        td.views.Main().EndInteractionMode(false);
        Open(1, cloud);
        for (const Event& e : c.events)
            Play(e);
        EXPECT_EQ(tool->GetState(), c.state);
        EXPECT_EQ(td.views.Main().GetInteractionMode(), c.viewMode);
        // In the order of the enabled array; the two lists have to change together.
        const int ids[] = {Tool::IdFreehand, Tool::IdCorrect,     Tool::IdAlternatives,
                           Tool::IdStepBack, Tool::IdStepForward, Tool::IdAccept};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(Enabled(ids[k]), c.enabled[static_cast<size_t>(k)]) << ids[k];
        EXPECT_EQ(tool->GetHistorySize(), c.history);
        EXPECT_EQ(tool->GetStroke().GetNumPoints(), c.stroke);
        EXPECT_TRUE(td.services.ui.Done());
    }
    tool->OnCancel();
    // Closing gives the object its colour back.
    EXPECT_EQ(cloud->GetColor(), 0x123456u);
    EXPECT_EQ(td.views.Current(), nullptr);
    // The line and the strokes belong to the tool: without Accept the document still holds just
    // the cloud.
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
}

TEST_F(CorrectionToolTest, ACorrectionStrokeMovesTheStretchAndTheHistoryStepsBackAndForth)
{
    CObjPtCloud* cloud = AddCavityCloud();
    Open(1, cloud);
    // A copy, because the working line itself changes with the stroke.
    const CObjPtCloud detected = *tool->GetWorkingLine();
    for (const Event& e : {Event{Ev::Correct}, OnRim(Ev::Click, -0.6f), Outside(Ev::Move, 0.0f),
                           Outside(Ev::Click, 0.0f), OnRim(Ev::DoubleClick, 0.6f)})
        Play(e);
    ASSERT_EQ(tool->GetHistoryIndex(), 1);
    // A reference to the tool's live line. It is read only before the steps through the history,
    // which change what the working line holds.
    const CObjPtCloud& corrected = *tool->GetWorkingLine();
    // The stretch passes the outside click; the rest of the rim stays.
    float nearest = 1e9f;
    // Counts points of the middle of the stretch, |y| < 0.3, that lie more than 0.3 mm outside the
    // old side. On the detected rim the count would be 0.
    int far = 0;
    for (const CORVAPt& p : corrected.m_vPoints) {
        nearest = std::min(nearest, std::hypot(p.x - (kRimX + 0.5f), p.y));
        far += std::fabs(p.y) < 0.3f && p.x > kRimX + 0.3f ? 1 : 0;
    }
    EXPECT_LT(nearest, 0.15f);
    EXPECT_GT(far, 0);
    // The stroke leads 0.5 mm away from the rim, and 0.15 mm is the tolerance of the detection;
    // together 0.65. A larger distance would mean that the line bulges beyond the clicked point.
    EXPECT_LT(CavityShape::MaxDistanceToLoop(corrected.m_vPoints, CavityShape{}.Rim(0.05f)), 0.65f);
    EXPECT_FALSE(td.views.Main().HasCachedFrame());

    // Back to the detection, forward to the correction, back, and a commit
    // there drops the correction.
    tool->OnCommand(Tool::IdStepBack, NotifyClicked);
    EXPECT_EQ(tool->GetHistoryIndex(), 0);
    // Compared with the copy taken before the stroke: entry 0 must not have been altered by the
    // correction.
    EXPECT_EQ(tool->GetWorkingLine()->GetNumPoints(), detected.GetNumPoints());
    EXPECT_FALSE(Enabled(Tool::IdStepBack));
    EXPECT_TRUE(Enabled(Tool::IdStepForward));
    tool->OnCommand(Tool::IdStepForward, NotifyClicked);
    EXPECT_EQ(tool->GetHistoryIndex(), 1);
    EXPECT_FALSE(Enabled(Tool::IdStepForward));
    EXPECT_TRUE(Enabled(Tool::IdStepBack));
    tool->OnCommand(Tool::IdStepBack, NotifyClicked);
    // The second stroke runs from y = 0.8 to 1.2 and bends inwards, clear of the first one at -0.6
    // to 0.6. The two corrections can thus be told apart by looking at y = 0.
    for (const Event& e : {Event{Ev::Correct}, OnRim(Ev::Click, 0.8f), Event{Ev::Click, kRimX - 0.3f, 1.0f},
                           OnRim(Ev::DoubleClick, 1.2f)})
        Play(e);
    // Still 2 and not 3: committing at index 0 discards the entries after it before the new one is
    // added.
    EXPECT_EQ(tool->GetHistorySize(), 2);
    EXPECT_EQ(tool->GetHistoryIndex(), 1);
    // The entry after the committed one is the new stroke, not the old correction.
    float oldStretch = 1e9f;
    for (const CORVAPt& p : tool->GetHistoryEntry(1).m_vPoints)
        oldStretch = std::min(oldStretch, std::hypot(p.x - (kRimX + 0.5f), p.y));
    // Near y = 0 the new entry follows the detected side, which is 0.5 mm from the old outside
    // click. The dropped correction would come within 0.15 mm of it.
    EXPECT_GT(oldStretch, 0.3f);
    EXPECT_TRUE(td.services.ui.Done());
}

// A freehand loop on the top around the opening, closed on its start.
std::vector<Event> FreehandLoop()
{
    // Nine clicks from 0 to 320 degrees, a move to 355 that brings the pointer near the start, and
    // a double click on the start itself. Without the return to the start the double click would
    // not end the line.
    std::vector<Event> events{{Ev::Freehand}};
    for (int a = 0; a < 360; a += 40)
        events.push_back(OnLoop(Ev::Click, static_cast<float>(a)));
    events.push_back(OnLoop(Ev::Move, 355.0f));
    events.push_back(OnLoop(Ev::DoubleClick, 0.0f));
    return events;
}

TEST_F(CorrectionToolTest, FreehandLineClosesOnItsStartAndCtrlClickTakesBackASegment)
{
    CObjPtCloud* cloud = AddCavityCloud();
    Open(1, cloud);
    // A reference to the view's list of pointer moves, so the checks below see the entries added
    // by later events.
    auto& cursor = td.views.Main().cursorMoves;
    // A Ctrl+click before any segment does nothing.
    for (const Event& e : {Event{Ev::Freehand}, OnLoop(Ev::Click, 0.0f), OnLoop(Ev::CtrlClick, 20.0f)})
        Play(e);
    EXPECT_EQ(tool->GetState(), Tool::StateFreehand);
    EXPECT_TRUE(cursor.empty());
    // Two segments; the release after each puts the pointer on the line's end.
    Play(OnLoop(Ev::Click, 40.0f));
    ASSERT_EQ(cursor.size(), 1u);
    // The end is compared within 3 pixels, 0.03 mm, because the line ends on a point found on the
    // surface and not exactly on the clicked position.
    const Pixel end40 = ToClient(3.4f * std::cos(40.0f * kPi / 180.0f), 3.4f * std::sin(40.0f * kPi / 180.0f));
    EXPECT_LE(std::abs(cursor.back()[0] - end40.x), 3);
    EXPECT_LE(std::abs(cursor.back()[1] - end40.y), 3);
    const int afterOne = tool->GetFreehandLine().GetNumPoints();
    Play(OnLoop(Ev::Click, 80.0f));
    EXPECT_GT(tool->GetFreehandLine().GetNumPoints(), afterOne);
    // Ctrl+click takes the second segment back and leaves the pointer on its former end.
    Play(OnLoop(Ev::CtrlClick, 120.0f));
    // The count is back at its value after the first segment: the segment is removed with all its
    // points, not just its end point.
    EXPECT_EQ(tool->GetFreehandLine().GetNumPoints(), afterOne);
    const Pixel end80 = ToClient(3.4f * std::cos(80.0f * kPi / 180.0f), 3.4f * std::sin(80.0f * kPi / 180.0f));
    EXPECT_LE(std::abs(cursor.back()[0] - end80.x), 3);
    EXPECT_LE(std::abs(cursor.back()[1] - end80.y), 3);
    EXPECT_EQ(tool->GetState(), Tool::StateFreehand);
    // Two points are the least that make a segment, so there is a preview again right after the
    // segment was taken back.
    EXPECT_GE(tool->GetPreview().GetNumPoints(), 2);
    // Ending away from the start does not close the line: drawing goes on.
    Play(OnLoop(Ev::DoubleClick, 160.0f));
    EXPECT_EQ(tool->GetState(), Tool::StateFreehand);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 1);
    EXPECT_EQ(tool->GetHistorySize(), 1);

    // A whole loop closed on its start becomes the line, counter-clockwise.
    for (const Event& e : FreehandLoop())
        Play(e);
    EXPECT_EQ(tool->GetState(), Tool::StateLine);
    ASSERT_EQ(tool->GetHistorySize(), 2);
    const CObjPtCloud& line = *tool->GetWorkingLine();
    // Twice as many points as the loop's ten clicked positions, so the segments must carry points
    // between the clicks.
    ASSERT_GT(line.GetNumPoints(), 20);
    double area = 0.0;
    float radiusError = 0.0f;
    for (int i = 0, n = line.GetNumPoints(); i < n; ++i) {
        const CORVAPt& a = line.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& b = line.m_vPoints[static_cast<size_t>((i + 1) % n)];
        // Shoelace sum over the closed polygon, where (i + 1) % n adds the edge from the last
        // point to the first. A positive sum means counter-clockwise seen from +z, whatever way
        // the line was drawn.
        area += 0.5 * (a.x * b.y - b.x * a.y);
        radiusError = std::max(radiusError, std::fabs(std::hypot(a.x, a.y) - 3.4f));
        EXPECT_LT(std::fabs(a.z), 0.05f);
    }
    EXPECT_GT(area, 0.0);
    // Straight segments between clicks 40 degrees apart cut inside the circle by 3.4 * (1 - cos
    // 20) = 0.2 mm at their middle; the limit leaves as much again.
    EXPECT_LT(radiusError, 0.4f);
    EXPECT_TRUE(Enabled(Tool::IdAccept));
    EXPECT_TRUE(Enabled(Tool::IdCorrect));
    EXPECT_TRUE(td.services.ui.Done());
}

TEST_F(CorrectionToolTest, AcceptSplitsACloudAndAMeshInOneUndoStep)
{
    // The statuses of the objects after Accept, in document order. A mesh yields a second line,
    // "New Prepline", in addition to the three objects a cloud gives.
    struct Case {
        bool mesh;
        std::vector<std::string> added;
    };
    for (const Case& c :
         {Case{false, {"Jaw", "Cap", "Prepline"}}, Case{true, {"Jaw", "Cap", "Prepline", "New Prepline"}}}) {
        SCOPED_TRACE(c.mesh);
        CORVAObject* object = c.mesh ? static_cast<CORVAObject*>(AddCavityMesh()) : AddCavityCloud();
        // Id and colour are kept by value, because Accept takes the object out of the document and
        // the pointer is not used after that.
        const uint32_t id = object->GetId();
        const uint32_t colour = object->GetColor();
        // Mode 1 on a mesh detects on its vertices.
        Open(1, object);
        ASSERT_TRUE(td.services.ui.Done());
        EXPECT_LT(CavityShape::MaxDistanceToLoop(tool->GetWorkingLine()->m_vPoints, CavityShape{}.Rim(0.05f)), 0.15f);
        tool->OnCommand(Tool::IdAccept, NotifyClicked);
        // Accept closes the tool, so the pointer is dropped before TearDown or the next round
        // could use it.
        tool = nullptr;
        EXPECT_EQ(td.views.Current(), nullptr);
        ASSERT_TRUE(td.services.ui.Done());
        std::vector<std::string> statuses;
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext()) {
            statuses.push_back(p->GetStatus());
            EXPECT_EQ(p->GetName(), "Cavity");
            EXPECT_NE(p->GetId(), id);
        }
        EXPECT_EQ(statuses, c.added);
        // The third object, relying on the order of the statuses checked just above. On a mesh
        // this line is hidden.
        CORVAObject* prepline = td.doc.GetObjects().GetFirst()->GetNext()->GetNext();
        EXPECT_EQ(prepline->GetVisible(), c.mesh ? 0 : 1);
        EXPECT_EQ(prepline->GetColor(), 0x00FFFFu);
        EXPECT_EQ(td.doc.GetObjects().GetFirst()->GetNext()->GetColor(), 0x0000FFu);
        std::string label;
        td.doc.m_Undo.GetLabel(label);
        EXPECT_EQ(label, "Detect Prepline");
        // A single step has to remove the new objects and bring back the source with its own id
        // and its colour from before the tool was opened.
        td.doc.m_Undo.Undo();
        ASSERT_EQ(td.doc.GetObjects().GetCount(), 1);
        EXPECT_EQ(td.doc.GetObjects().GetFirst()->GetId(), id);
        EXPECT_EQ(td.doc.GetObjects().GetFirst()->GetColor(), colour);
        // The undo history is emptied before the object is deleted, so that no step is left that
        // concerns it. The next round then starts with an empty document.
        td.doc.m_Undo.Clear();
        delete td.doc.GetObjects().RemoveById(id);
    }
}

TEST_F(CorrectionToolTest, TheInlayDetectionsFindTheRimOnTheCloudAndTheMesh)
{
    struct Case {
        int mode;
        bool mesh;
    };
    for (const Case c : {Case{1, false}, Case{1, true}, Case{2, false}, Case{2, true}}) {
        // Mode and object kind in one number: 21 is mode 2 on the mesh.
        SCOPED_TRACE(10 * c.mode + (c.mesh ? 1 : 0));
        CORVAObject* object = c.mesh ? static_cast<CORVAObject*>(AddCavityMesh()) : AddCavityCloud();
        Open(c.mode, object);
        ASSERT_TRUE(td.services.ui.Done());
        ASSERT_GT(tool->GetWorkingLine()->GetNumPoints(), 50);
        EXPECT_LT(CavityShape::MaxDistanceToLoop(tool->GetWorkingLine()->m_vPoints, CavityShape{}.Rim(0.05f)), 0.15f);
        EXPECT_TRUE(Enabled(Tool::IdAccept));
        EXPECT_FALSE(Enabled(Tool::IdAlternatives));
        // The tool has to close before the object is deleted, since closing writes the object's
        // colour back.
        tool->OnCancel();
        tool = nullptr;
        delete td.doc.GetObjects().RemoveById(object->GetId());
    }
}

TEST_F(CorrectionToolTest, ObjectsWithoutASurfaceFailDetectionPicksAndAccept)
{
    auto* line = new CObjLine(0);
    line->SetName("Axis");
    td.doc.AddObject(nullptr, line, 0);
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        // Registered before Open, because the message already appears while the tool is being
        // created.
        td.services.ui.ExpectMessage("Automatic prepline detection in Axis failed");
        Open(mode, line);
        ASSERT_TRUE(td.services.ui.Done());
        EXPECT_EQ(tool->GetWorkingLine()->GetNumPoints(), 0);
        EXPECT_EQ(Pane1(), "Freehand or cancel prepline detection");
        EXPECT_TRUE(Enabled(Tool::IdFreehand));
        EXPECT_FALSE(Enabled(Tool::IdCorrect));
        EXPECT_FALSE(Enabled(Tool::IdAccept));
        // Only the stump detection offers alternatives, also after a failure.
        EXPECT_EQ(Enabled(Tool::IdAlternatives), mode == 0);
        for (const Event& e : {Event{Ev::Freehand}, OnLoop(Ev::Click, 0.0f), OnLoop(Ev::Click, 90.0f)})
            Play(e);
        // A click that meets no surface sets no point, but the tool stays in freehand and waits
        // for a usable one.
        EXPECT_EQ(tool->GetStroke().GetNumPoints(), 0);
        EXPECT_EQ(tool->GetState(), Tool::StateFreehand);
        // OnOK is called directly although the Accept button is disabled. The segmentation fails
        // with a message, the tool closes all the same, and the document keeps the same object for
        // the next mode.
        td.services.ui.ExpectMessage("Could not segment object Axis");
        tool->OnOK();
        tool = nullptr;
        ASSERT_TRUE(td.services.ui.Done());
        ASSERT_EQ(td.doc.GetObjects().GetCount(), 1);
        EXPECT_EQ(td.doc.GetObjects().GetFirst(), line);
    }
}

TEST_F(CorrectionToolTest, WithoutDetectionOnlyFreehandIsOffered)
{
    CObjPtCloud* cloud = AddCavityCloud();
    Open(-1, cloud);
    EXPECT_TRUE(td.services.ui.Done());
    // The history has an entry even without a detection, an empty line, so there is always a
    // working line to read.
    EXPECT_EQ(tool->GetHistorySize(), 1);
    EXPECT_EQ(tool->GetHistoryEntry(0).GetNumPoints(), 0);
    EXPECT_EQ(Pane1(), "Freehand or cancel prepline detection");
    EXPECT_TRUE(Enabled(Tool::IdFreehand));
    for (const int id : {Tool::IdCorrect, Tool::IdAccept, Tool::IdAlternatives, Tool::IdStepBack, Tool::IdStepForward})
        EXPECT_FALSE(Enabled(id)) << id;
    // Alternatives does nothing outside the stump detection.
    tool->OnCommand(Tool::IdAlternatives, NotifyClicked);
    EXPECT_EQ(tool->GetState(), Tool::StateLine);
    EXPECT_EQ(tool->GetObjectList(), (std::vector<CORVAObject*>{cloud}));
}

TEST_F(CorrectionToolTest, AlternativesOfTheStumpDetectionRetrackThroughThePickedPoint)
{
    auto* stump = new CObjPtCloud(orvena::test::MakeStumpCloud(orvena::test::StumpShape{}, 0.1f));
    stump->SetName("Stump");
    stump->ComputeBoundingBox();
    td.doc.AddObject(nullptr, stump, 0);
    Open(0, stump);
    ASSERT_TRUE(td.services.ui.Done());
    // One point for each detection slice, so the index in the line is the slice number. The check
    // on point 5 further down depends on that.
    ASSERT_EQ(tool->GetWorkingLine()->GetNumPoints(), Tool::DetectionSlices);
    EXPECT_TRUE(Enabled(Tool::IdAlternatives));
    tool->OnCommand(Tool::IdAlternatives, NotifyClicked);
    EXPECT_EQ(tool->GetState(), Tool::StateAlternatives);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 2);
    EXPECT_EQ(Pane1(), "LMB to pick, mouse to transform view, DoubleClick LMB to end");
    for (const int id : {Tool::IdFreehand, Tool::IdCorrect, Tool::IdAccept, Tool::IdAlternatives})
        EXPECT_FALSE(Enabled(id)) << id;
    // While alternatives are offered, the object list holds only the cloud of candidates in place
    // of the stump, so a pick can hit nothing else.
    ASSERT_EQ(tool->GetObjectList().size(), 1u);
    auto* candidates = dynamic_cast<CObjPtCloud*>(tool->GetObjectList().front());
    ASSERT_NE(candidates, nullptr);
    // The last candidate of slice 5 other than its first.
    int chosen = -1;
    // A candidate's tag is slice * 65536 + its rank within the slice. Example: 327682 = 5 * 65536
    // + 2 is rank 2 in slice 5. Rank 0 is left out so that the pick is not simply the slice's
    // first candidate.
    for (int i = 0; i < candidates->GetNumPoints(); ++i)
        if (candidates->m_vPoints[static_cast<size_t>(i)].tag / 65536 == 5 &&
            candidates->m_vPoints[static_cast<size_t>(i)].tag % 65536 > 0)
            chosen = i;
    ASSERT_GE(chosen, 0);
    // A copy of the point, because the candidates are replaced once the pick has been handled.
    const CORVAPt picked = candidates->m_vPoints[static_cast<size_t>(chosen)];
    const float hit[3] = {picked.x, picked.y, picked.z};
    tool->OnObjectPicked(candidates, chosen, -1, hit, MouseKeyLeft);
    ASSERT_TRUE(td.services.ui.Done());
    EXPECT_EQ(tool->GetState(), Tool::StateLine);
    EXPECT_EQ(tool->GetHistorySize(), 2);
    // Point 5 of the retracked line belongs to slice 5 and has to pass the picked point within
    // 0.15 mm, measured in space by the nested hypot.
    const CORVAPt& through = tool->GetWorkingLine()->m_vPoints[5];
    EXPECT_LT(std::hypot(std::hypot(through.x - picked.x, through.y - picked.y), through.z - picked.z), 0.15f);
    EXPECT_TRUE(Enabled(Tool::IdAlternatives));
    EXPECT_TRUE(Enabled(Tool::IdAccept));
    // Slice 5 offers only the chosen point now.
    tool->OnCommand(Tool::IdAlternatives, NotifyClicked);
    int inSlice5 = 0;
    for (const CORVAPt& p : tool->GetCandidates().m_vPoints)
        inSlice5 += p.tag / 65536 == 5 ? 1 : 0;
    EXPECT_EQ(inSlice5, 1);
    // Escape gives the choice up without a new version.
    Play({Ev::Escape});
    EXPECT_EQ(tool->GetState(), Tool::StateLine);
    EXPECT_EQ(tool->GetHistorySize(), 2);
    EXPECT_TRUE(Enabled(Tool::IdAlternatives));
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
}

}   // namespace
