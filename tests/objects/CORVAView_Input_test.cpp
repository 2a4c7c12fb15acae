// What mouse, wheel, keys, timers and the view commands do to a view's
// camera and which of them reach the current tool, without a window: the
// view's window hooks are recorded.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CStorableVP.h"
#include "platform/testing/TestDoubles.h"

namespace {

// Stands in for the window: each hook the view would send to it is counted or stored here, so
// nothing is painted and no real timer runs. A test fires a timer itself by calling OnTimer with
// the id.
class RecordingView : public CORVAView {
public:
    using CORVAView::CORVAView;
    void Redraw() override { ++redraws; }
    void RedrawNow() override
    {
        // IsDragging is sampled inside the paint call because the view can set the flag for just
        // that paint; reading it after the call returns would miss it.
        ++immediate;
        dragWhilePainting.push_back(IsDragging());
    }
    void StartTimer(int id, int milliseconds) override
    {
        // timers holds what is running now, with its interval, and StopTimer erases the entry.
        // starts is not reduced on a stop, so a restart of a running timer shows up there as a
        // second count.
        timers[id] = milliseconds;
        ++starts[id];
    }
    void StopTimer(int id) override { timers.erase(id); }
    void ShowHoverText(const std::string& text, int, int) override { hover = text; }
    void HideHoverText() override { hover.clear(); }

    int redraws = 0;
    int immediate = 0;
    std::vector<bool> dragWhilePainting;
    std::map<int, int> timers;
    std::map<int, int> starts;
    std::string hover;
};

// Logs the slots the view calls.
class LoggingElement : public CORVAInteractionElement {
public:
    void OnClick(int, int, int) override { log.push_back("click"); }
    void OnBeforePick(int, int, int) override { log.push_back("before pick"); }
    void OnMouseMove(int, int, int) override { log.push_back("move"); }
    // The return value decides who gets the drag: true lets the view navigate with it, false keeps
    // it for the tool and the camera stays still.
    bool OnMouseDrag(int, int, int) override
    {
        log.push_back("drag");
        return allowDrag;
    }
    void OnLButtonDown(int, int, int) override { log.push_back("ldown"); }
    void OnLButtonUp(int, int, int) override { log.push_back("lup"); }
    void OnRButtonDown(int, int, int) override { log.push_back("rdown"); }
    void OnRButtonUp(int, int, int) override { log.push_back("rup"); }
    void OnMButtonDown(int, int, int) override { log.push_back("mdown"); }
    void OnMButtonUp(int, int, int) override { log.push_back("mup"); }
    // Writes the flags and x into the entry, so a double click at x = 7 with Shift held reads
    // "dblclk 4 7".
    void OnLButtonDblClk(int flags, int x, int) override
    {
        log.push_back("dblclk " + std::to_string(flags) + " " + std::to_string(x));
    }
    void OnKeyUp(int key, int, int) override { log.push_back("keyup " + std::to_string(key)); }
    void Cancel() override { log.push_back("cancel"); }
    void OnEnd(bool redraw) override { log.push_back(redraw ? "end redraw" : "end"); }
    bool OnMouseWheel(int, int, int, int) override
    {
        log.push_back("wheel");
        return consumeWheel;
    }
    // A nonzero result takes the wheel from the view, but it counts only while the modelling mode
    // provider returns 2.
    int OnMouseWheelModel(int) override { return takeWheelModel; }
    // A bit set of MouseKeyLeft and MouseKeyRight that tells the view which buttons' drags this
    // element wants for itself.
    int ClaimedDragButtons() const override { return claimed; }
    // The OnDrag slots serve the left button and the OnDrag2 slots the right one. DragSlots finds
    // these entries by their "l-" and "r-" prefixes, so a change of wording here must be made
    // there too.
    void OnDragBegin(int x, int y) override { log.push_back("l-begin " + Where(x, y)); }
    void OnDragMove(int x, int y, int) override { log.push_back("l-move " + Where(x, y)); }
    void OnDragEnd(int x, int y) override { log.push_back("l-end " + Where(x, y)); }
    void OnDrag2Begin(int x, int y) override { log.push_back("r-begin " + Where(x, y)); }
    void OnDrag2Move(int x, int y, int) override { log.push_back("r-move " + Where(x, y)); }
    void OnDrag2End(int x, int y) override { log.push_back("r-end " + Where(x, y)); }
    static std::string Where(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    int claimed = 0;
    bool allowDrag = true;
    bool consumeWheel = false;
    int takeWheelModel = 0;
    std::vector<std::string> log;
};

// Holds ten floats and nothing else, so there is no padding between the members and Same may
// compare the raw bytes. A member of another size or type could break that.
struct Camera {
    float right[3], eye[3], center[3], zoom;
};

Camera Snapshot(const CORVAView& view)
{
    Camera c{};
    view.GetOpenGL().GetRightVector(c.right);
    view.GetOpenGL().GetViewDirection(c.eye);
    view.GetOpenGL().GetViewCenter(c.center);
    c.zoom = view.GetOpenGL().GetZoom();
    return c;
}

bool Same(const Camera& a, const Camera& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ViewInput : public ::testing::Test {
protected:
    // The members are built in the order they are declared, so the services exist before the app,
    // document and view, and are destroyed after them.
    ViewInput() : view(&doc, &app)
    {
        // The size fixes the scale of the drags: with 200 pixels of width, a move of 100 is half
        // the view.
        view.GetOpenGL().Resize(200, 200);
        view.SetInteractionElement(&element);
        element.m_pView = &view;
    }
    // A drag from (50, 50) by (dx, dy) with the button of `flags`.
    void Drag(unsigned flags, int dx, int dy)
    {
        // The right button is tested first, then the middle one, and anything else becomes a left
        // press. Other bits such as MK_SHIFT pass through unchanged. The button is still down on
        // return, so a caller that goes on must end the drag itself.
        if (flags & CORVAView::MK_RBUTTON)
            view.OnRButtonDown(50, 50, flags);
        else if (flags & CORVAView::MK_MBUTTON)
            view.OnMButtonDown(50, 50, flags);
        else
            view.OnLButtonDown(50, 50, flags);
        view.OnMouseMove(50 + dx, 50 + dy, flags);
    }

    orvena::platform::testing::TestServices services;
    CORVAApp app;
    CORVADoc doc;
    RecordingView view;
    LoggingElement element;
};

// Runs one press and move per row and compares the camera before and after. The view is shared by
// the rows, so each sets both modes and the camera again before it takes its snapshot.
TEST_F(ViewInput, DragsNavigateByModeAndTheLeftButtonNever)
{
    struct Row {
        int navigationMode;
        int interactionMode;
        unsigned flags;
        bool moves;
    };
    const unsigned R = CORVAView::MK_RBUTTON, M = CORVAView::MK_MBUTTON, L = CORVAView::MK_LBUTTON;
    const Row rows[] = {
        {2, 0, R, true},  {2, 0, M, true},  {2, 0, L, false},   // rotate, pan, tool's drag
        {3, 0, R, true},  {4, 0, R, true},                      // zoom and move modes still turn
        {1, 0, R, false}, {1, 0, M, false},                     // Nothing: no drag navigates
        {2, 1, R, false}, {2, 3, M, false},                     // the tool owns the mouse
        {2, 2, R, true},                                        // pick mode navigates
        {5, 0, R, true},  {6, 0, R, true},  {7, 0, R, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "navigation " << row.navigationMode << " interaction "
                                          << row.interactionMode << " flags " << row.flags);
        // Starting from the same fitted view keeps a row from depending on how far the earlier
        // drags turned or moved the camera.
        view.GetOpenGL().SetOrientationXY();
        view.GetOpenGL().FitToDocument(&doc, nullptr);
        view.SetNavigationMode(row.navigationMode);
        view.SetInteractionMode(row.interactionMode);
        const Camera before = Snapshot(view);
        // Both offsets are nonzero, so a mode that follows just one direction of the mouse still
        // has something to turn by.
        Drag(row.flags, 20, 9);
        EXPECT_EQ(!Same(before, Snapshot(view)), row.moves);
        // The release and the move with no button flags leave nothing held, whichever button the
        // row pressed, so the next press starts a new drag.
        view.OnLButtonUp(0, 0, 0);
        view.OnMouseMove(0, 0, 0);
    }
}

// The drag slots the element hears, in order, for one press, move and release.
std::vector<std::string> DragSlots(const std::vector<std::string>& log)
{
    std::vector<std::string> slots;
    // The dash is what separates the drag slots from the plain button slots: "l-begin 50,50" is
    // kept, while "ldown" and "rup" are not.
    for (const std::string& entry : log)
        if (entry.compare(0, 2, "l-") == 0 || entry.compare(0, 2, "r-") == 0)
            slots.push_back(entry);
    return slots;
}

// For each row checks both sides of the choice: what the element heard and whether the camera
// turned. A drag handed to the element must not also navigate, and an unclaimed right drag in
// modes 4 and 5 falls back to the view.
TEST_F(ViewInput, ClaimedDragsGoToTheElementInModesFourAndFiveWithoutShift)
{
    const unsigned R = CORVAView::MK_RBUTTON, L = CORVAView::MK_LBUTTON, S = CORVAView::MK_SHIFT;
    const int cl = MouseKeyLeft, cr = MouseKeyRight;
    const std::vector<std::string> none;
    const std::vector<std::string> right = {"r-begin 50,50", "r-move 70,59", "r-end 70,59"};
    const std::vector<std::string> left = {"l-begin 50,50", "l-move 70,59", "l-end 70,59"};
    struct Row {
        int interactionMode;
        int claimed;
        unsigned flags;
        std::vector<std::string> slots;
        bool turns;   // the camera moved
    };
    const Row rows[] = {
        {4, cr, R, right, false},
        {5, cr, R, right, false},
        {5, cl | cr, R, right, false},
        {4, cr, R | S, none, true},   // Shift: the view turns
        {5, cl | cr, L | S, none, false},
        {4, cl, R, none, true},   // only the left claimed: the right turns
        {5, cl, L, left, false},
        {4, cl | cr, L, left, false},
        {0, cr, R, none, true},
        {2, cr, R, none, true},   // other modes never hand drags over
        {1, cl | cr, L, none, false},
        {3, cr, R, none, false},
        {4, 0, R, none, true},   // the base claims nothing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "interaction " << row.interactionMode << " claimed " << row.claimed << " flags " << row.flags);
        view.GetOpenGL().SetOrientationXY();
        view.GetOpenGL().FitToDocument(&doc, nullptr);
        view.SetInteractionMode(row.interactionMode);
        element.claimed = row.claimed;
        element.log.clear();
        const Camera before = Snapshot(view);
        Drag(row.flags, 20, 9);
        // The release carries the row's flags without the released button, so Shift stays held in
        // the Shift rows. It happens where the move ended, which is why the end entry repeats
        // 70,59.
        if (row.flags & R)
            view.OnRButtonUp(70, 59, row.flags & ~R);
        else
            view.OnLButtonUp(70, 59, row.flags & ~L);
        EXPECT_EQ(DragSlots(element.log), row.slots);
        EXPECT_EQ(!Same(before, Snapshot(view)), row.turns);
        // Holds for the unclaimed rows as well: after a release no button may still count as
        // handed over.
        EXPECT_EQ(view.GetClaimedDrag(), 0);
        view.OnMouseMove(0, 0, 0);
    }
}

TEST_F(ViewInput, AClaimedDragKeepsItsOwnerUntilItEnds)
{
    view.SetInteractionMode(4);
    element.claimed = MouseKeyRight;
    const unsigned R = CORVAView::MK_RBUTTON;
    // Shift pressed during the drag changes nothing: the press decided.
    view.OnRButtonDown(10, 10, R);
    view.OnMouseMove(12, 10, R | CORVAView::MK_SHIFT);
    // A move without the button (its release went elsewhere) ends the drag there.
    view.OnMouseMove(14, 10, 0);
    // The button flag is back but there was no new press, so this move starts nothing, and the
    // release after it sends no second end. The log therefore stops at "r-end 14,10".
    view.OnMouseMove(16, 10, R);
    view.OnRButtonUp(16, 10, 0);
    EXPECT_EQ(DragSlots(element.log), (std::vector<std::string>{"r-begin 10,10", "r-move 12,10", "r-end 14,10"}));

    // Ending the interaction mode or changing the element drops a running drag.
    element.log.clear();
    // Two drags are begun and dropped, the first by leaving the mode, the second by swapping the
    // element. A dropped drag sends no end to the old element and nothing to the new one, so the
    // log holds two begins.
    view.OnRButtonDown(10, 10, R);
    view.EndInteractionMode(false);
    view.OnRButtonUp(10, 10, 0);
    view.SetInteractionMode(5);
    view.OnRButtonDown(10, 10, R);
    LoggingElement other;
    view.SetInteractionElement(&other);
    view.OnMouseMove(20, 10, R);
    view.OnRButtonUp(20, 10, 0);
    EXPECT_EQ(DragSlots(element.log), (std::vector<std::string>{"r-begin 10,10", "r-begin 10,10"}));
    EXPECT_TRUE(DragSlots(other.log).empty());
    // The view outlives the local element, so the fixture's own one goes back in before other is
    // destroyed.
    view.SetInteractionElement(&element);
}

// A drag over half the 200 pixel width is a quarter turn: the right vector ends on the z axis,
// while the up vector stays on y because it is the axis of the turn.
TEST_F(ViewInput, RightDragRotatesByTheNavigationModesAxis)
{
    view.SetNavigationMode(CORVAView::NavRotateY);
    Drag(CORVAView::MK_RBUTTON, 100, 0);   // half the width about the up axis
    float r[3], u[3];
    view.GetOpenGL().GetRightVector(r);
    view.GetOpenGL().GetUpVector(u);
    EXPECT_NEAR(r[2], 1.0f, 1e-5f);
    EXPECT_NEAR(u[1], 1.0f, 1e-5f);
}

// The expected log is the whole sequence: the repeated move adds no entry, a move with the button
// down gives "move" and then "drag", and key 27 arrives as "cancel".
TEST_F(ViewInput, TheToolSeesEveryEventFirstAndMayKeepTheDrag)
{
    view.OnMouseMove(10, 10, 0);
    view.OnMouseMove(10, 10, 0);   // same point: nothing
    view.OnRButtonDown(10, 10, CORVAView::MK_RBUTTON);
    element.allowDrag = false;
    const Camera before = Snapshot(view);
    view.OnMouseMove(30, 10, CORVAView::MK_RBUTTON);
    EXPECT_TRUE(Same(before, Snapshot(view)));   // the tool kept the drag
    view.OnRButtonUp(30, 10, 0);
    view.OnLButtonDblClk(CORVAView::MK_SHIFT, 7, 8);
    view.OnKeyDown(27, 1, 0);
    view.OnKeyUp(65, 1, 0);
    EXPECT_EQ(element.log,
              (std::vector<std::string>{"move", "rdown", "move", "drag", "rup", "dblclk 4 7", "cancel", "keyup 65"}));
    // The fixture assigns m_pView but not currentView, so this value was filled in by the view.
    EXPECT_EQ(element.currentView, &view);
}

// Order matters here: the pick entry must come before "ldown", so that a tool already has the pick
// result when it handles the press.
TEST_F(ViewInput, LeftClickInPickModeRunsThePickFirst)
{
    element.pickMode = PickModeTool;
    view.SetInteractionMode(2);
    view.OnLButtonDown(5, 5, CORVAView::MK_LBUTTON);
    view.OnLButtonUp(5, 5, 0);
    // Pick mode 0 in the view's pick mode: OnClick, never OnBeforePick.
    EXPECT_EQ(element.log, (std::vector<std::string>{"click", "ldown", "lup"}));

    element.log.clear();
    element.pickMode = PickModeObjects;
    view.OnLButtonDown(5, 5, CORVAView::MK_LBUTTON);
    EXPECT_EQ(element.log, (std::vector<std::string>{"before pick", "ldown"}));

    element.log.clear();
    // The element still has PickModeObjects set, so it is the interaction mode that suppresses the
    // pick. The cursor mode follows the interaction mode to 1 and returns to 0 when the mode ends.
    view.SetInteractionMode(1);
    view.OnLButtonDown(5, 5, CORVAView::MK_LBUTTON);
    EXPECT_EQ(element.log, (std::vector<std::string>{"ldown"}));
    EXPECT_EQ(view.GetCursorMode(), 1);

    element.log.clear();
    view.EndInteractionMode(true);
    EXPECT_EQ(view.GetInteractionMode(), 0);
    EXPECT_EQ(view.GetCursorMode(), 0);
    EXPECT_EQ(element.log, (std::vector<std::string>{"end redraw"}));
    element.log.clear();
    view.EndInteractionMode(true);   // already 0: nothing
    EXPECT_TRUE(element.log.empty());
}

// Modes 1 and 3 keep the wheel from the view unless the element sets allowWheelZoom; modes 0 and 2
// zoom unless the element consumes the event.
TEST_F(ViewInput, WheelZoomsUnlessTheToolOwnsOrConsumesIt)
{
    struct Row {
        int interactionMode;
        bool allowWheelZoom;
        bool consume;
        int modellingTakes;
        bool zooms;
    };
    const Row rows[] =
        {
            {0, false, false, 0, true}, {1, false, false, 0, false}, {3, false, false, 0, false},
            {1, true, false, 0, true},  {0, true, true, 0, false},   {2, false, false, 0, true},
            {0, false, false, 1, true},   // the modelling tool is asked only in modelling mode 2
        };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "interaction " << row.interactionMode);
        view.SetInteractionMode(row.interactionMode);
        element.allowWheelZoom = row.allowWheelZoom;
        element.consumeWheel = row.consume;
        element.takeWheelModel = row.modellingTakes;
        // Read again for each row, because the zoom steps add up from row to row.
        const float before = view.GetOpenGL().GetZoom();
        view.OnMouseWheel(0, 120, 10, 10);
        EXPECT_EQ(view.GetOpenGL().GetZoom() != before, row.zooms);
        if (row.zooms) {
            // One notch forward divides the zoom by 1.06, so a smaller value is closer: 1.0
            // becomes about 0.943.
            EXPECT_NEAR(view.GetOpenGL().GetZoom(), before / 1.06f, 1e-6f);
        }
    }
    // In modelling mode 2 a tool that takes the wheel stops the zoom.
    CORVAView::SetModellingModeProvider([] { return 2; });
    view.SetInteractionMode(0);
    // The last row left consumeWheel false and mode 0 zooms by default, so this value alone is
    // what stops the zoom below.
    element.takeWheelModel = 1;
    const float before = view.GetOpenGL().GetZoom();
    view.OnMouseWheel(0, 120, 10, 10);
    EXPECT_EQ(view.GetOpenGL().GetZoom(), before);
    // The provider is set on the class, not on this view, so it would stay at modelling mode 2 for
    // later tests if it were not cleared.
    CORVAView::SetModellingModeProvider({});
}

TEST_F(ViewInput, NothingModeStillZoomsWithTheWheel)
{
    view.SetNavigationMode(CORVAView::NavNothing);
    const float before = view.GetOpenGL().GetZoom();
    // A notch the other way multiplies by the same 1.06. Navigation mode Nothing stops drags but
    // not the wheel.
    view.OnMouseWheel(0, -120, 0, 0);
    EXPECT_NEAR(view.GetOpenGL().GetZoom(), before * 1.06f, 1e-5f);
}

TEST_F(ViewInput, WheelWithReduceDrawsReducedAtOnceAndFullAfter500ms)
{
    app.m_Settings.m_nReduce = 1;
    view.OnMouseWheel(0, 120, 0, 0);
    view.OnMouseWheel(0, 120, 0, 0);
    // One immediate reduced paint per notch: the drag flag is set while it paints.
    EXPECT_EQ(view.dragWhilePainting, (std::vector<bool>{true, true}));
    EXPECT_FALSE(view.IsDragging());
    EXPECT_EQ(view.timers.at(CORVAView::WheelTimer), 500);
    EXPECT_EQ(view.starts[CORVAView::WheelTimer], 2);   // restarted by each notch
    // The full paint is a normal Redraw made when the timer fires, and the timer is then stopped,
    // so it runs once and not every 500 ms.
    const int redraws = view.redraws;
    view.OnTimer(CORVAView::WheelTimer);
    EXPECT_EQ(view.redraws, redraws + 1);
    EXPECT_EQ(view.timers.count(CORVAView::WheelTimer), 0u);

    // Without reduction there is nothing to paint again at full detail, so a notch must not start
    // the timer.
    app.m_Settings.m_nReduce = 0;
    view.OnMouseWheel(0, 120, 0, 0);
    EXPECT_EQ(view.timers.count(CORVAView::WheelTimer), 0u);
}

TEST_F(ViewInput, ZoomAnimationGoesOutInAndBackBy115PerTick)
{
    view.GetOpenGL().SetZoom(0.8f, true);
    // The chord M + I + K starts it.
    services.env.keysDown = {'M', 'I', 'K'};
    view.OnKeyDown('K', 1, 0);
    services.env.keysDown.clear();
    // State 0 is the running animation's first phase and 3 means it is finished. The assert ends
    // the test here if the chord did not start it, before the timer is looked up.
    ASSERT_EQ(view.GetZoomAnimationState(), 0);
    EXPECT_EQ(view.timers.at(CORVAView::ZoomAnimationTimer), 30);
    view.StartZoomAnimation();   // running: ignored
    EXPECT_EQ(view.starts[CORVAView::ZoomAnimationTimer], 1);

    float highest = 0.0f, lowest = 1e9f, previous = view.GetOpenGL().GetZoom();
    int ticks = 0;
    // The tick limit keeps an animation that never finishes from hanging the test. Going from 0.8
    // up to 30 takes 26 steps of 1.15 (0.8 * 37.9 is about 30.3), so the limit leaves ample room.
    while (view.GetZoomAnimationState() != 3 && ticks < 10000) {
        view.OnTimer(CORVAView::ZoomAnimationTimer);
        const float z = view.GetOpenGL().GetZoom();
        // Ticks that leave the zoom alone have no ratio to check. The tick that reaches state 3 is
        // left out because it puts back the starting zoom, which need not be a full step away.
        if (z != previous && view.GetZoomAnimationState() != 3) {
            const float ratio = z > previous ? z / previous : previous / z;
            EXPECT_NEAR(ratio, 1.15f, 1e-4f);
        }
        highest = std::max(highest, z);
        lowest = std::min(lowest, z);
        previous = z;
        ++ticks;
    }
    EXPECT_EQ(view.GetZoomAnimationState(), 3);
    EXPECT_GE(highest, 30.0f);
    EXPECT_LE(lowest, 0.005f);
    // An exact comparison: the starting value has to be stored and set again, since repeated steps
    // of 1.15 would not land on it reliably.
    EXPECT_EQ(view.GetOpenGL().GetZoom(), 0.8f);
    EXPECT_EQ(view.timers.count(CORVAView::ZoomAnimationTimer), 0u);
}

TEST_F(ViewInput, ArrowCommandsStepByNavigationMode)
{
    // Each row brings its own check of the camera before and after. Modes 5 and 6 each answer one
    // pair of commands: 32795 does nothing in mode 5, and 32793 nothing in mode 6.
    struct Row {
        int mode;
        int command;
        std::function<bool(const Camera&, const Camera&)> changed;
    };
    // From a zoom of 1, a step in gives about 0.980 and a step out 1.02, far enough apart for the
    // tolerance to tell them from each other and from no step.
    auto zoomedIn = [](const Camera& a, const Camera& b) { return std::fabs(b.zoom - a.zoom / 1.02f) < 1e-5f; };
    auto zoomedOut = [](const Camera& a, const Camera& b) { return std::fabs(b.zoom - a.zoom * 1.02f) < 1e-5f; };
    auto turned = [](const Camera& a, const Camera& b) { return std::memcmp(a.right, b.right, sizeof a.right) != 0; };
    // The zoom must be exactly equal, so a step that moves the centre and also zooms does not pass
    // as a move.
    auto moved = [](const Camera& a, const Camera& b) {
        return std::memcmp(a.center, b.center, sizeof a.center) != 0 && a.zoom == b.zoom;
    };
    auto still = [](const Camera& a, const Camera& b) { return Same(a, b); };
    const Row rows[] = {
        {3, 32793, zoomedIn},  {3, 32794, zoomedOut},
        {3, 32795, zoomedOut}, {3, 32796, zoomedIn},
        {2, 32795, turned},    {4, 32793, moved},
        {5, 32795, still},     {5, 32793, [](auto& a, auto& b) { return !Same(a, b); }},
        {6, 32793, still},     {6, 32796, turned},
        {7, 32795, turned},    {1, 32793, still},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << row.mode << " command " << row.command);
        view.SetNavigationMode(row.mode);
        const Camera before = Snapshot(view);
        const int redraws = view.redraws;
        view.OnArrowCommand(row.command);
        EXPECT_TRUE(row.changed(before, Snapshot(view)));
        EXPECT_EQ(view.redraws, redraws + 1);   // also when the mode has no step
    }
    // With interaction mode 1 the command is dropped before it does anything, so even the redraw
    // that a mode without a step still makes is missing.
    view.SetNavigationMode(2);
    view.SetInteractionMode(1);
    const Camera before = Snapshot(view);
    const int redraws = view.redraws;
    view.OnArrowCommand(32796);
    EXPECT_TRUE(Same(before, Snapshot(view)));
    EXPECT_EQ(view.redraws, redraws);
}

TEST_F(ViewInput, ViewCommandsRespectTheLockAndTheStoredViewpoint)
{
    EXPECT_FALSE(view.CanRestoreViewport());
    view.StoreViewpoint();   // the tools' store does not enable Restore
    EXPECT_FALSE(view.CanRestoreViewport());
    view.OnViewFront();
    view.OnStoreViewport();
    EXPECT_TRUE(view.CanRestoreViewport());
    // Leaves the stored front view, so the y component of 1 checked below can come only from the
    // restore.
    view.OnViewIsometric();
    view.OnRestoreViewport();
    float e[3];
    view.GetOpenGL().GetViewDirection(e);
    EXPECT_NEAR(e[1], 1.0f, 1e-6f);
    // The two questions differ in pick mode: navigation is still allowed there, but restoring is
    // not. Mode 3 refuses navigation too.
    view.SetInteractionMode(2);
    EXPECT_FALSE(view.CanRestoreViewport());
    EXPECT_TRUE(view.CanNavigate());
    view.SetInteractionMode(3);
    EXPECT_FALSE(view.CanNavigate());
    // Back to mode 0, so that the lock is the one thing holding the camera in the next steps.
    view.SetInteractionMode(0);

    view.SetViewLock(true);
    const Camera before = Snapshot(view);
    view.OnViewTop();
    view.OnResetView();
    view.OnCenterView();
    EXPECT_TRUE(Same(before, Snapshot(view)));
    view.SetViewLock(false);
    view.OnViewTop();
    view.GetOpenGL().GetViewDirection(e);
    EXPECT_NEAR(e[2], 1.0f, 1e-6f);
}

// Clearing needs both the permission and Ctrl in the flags of the release. The later releases come
// without a new press, so the decision rests on the release itself.
TEST_F(ViewInput, CtrlRightReleaseClearsTemporariesOnlyWhileAllowed)
{
    const float p[3] = {0, 0, 0};
    view.AddMarkerPoint(p, 3.0f, 0);
    view.SetAllowClearTemporary(false);
    view.OnRButtonDown(1, 1, CORVAView::MK_RBUTTON);
    view.OnRButtonUp(1, 1, CORVAView::MK_CONTROL);
    EXPECT_EQ(view.GetMarkerPoints().size(), 1u);
    view.SetAllowClearTemporary(true);
    view.OnRButtonUp(1, 1, 0);   // without Ctrl
    EXPECT_EQ(view.GetMarkerPoints().size(), 1u);
    view.OnRButtonUp(1, 1, CORVAView::MK_CONTROL);
    EXPECT_TRUE(view.GetMarkerPoints().empty());
}

TEST_F(ViewInput, SetViewAxesRefusesVectorsThatAreNotFinite)
{
    const float nan = std::nanf("");
    const float good[3] = {0, 1, 0}, right[3] = {1, 0, 0}, bad[3] = {nan, 0, 1};
    const Camera before = Snapshot(view);
    const int redraws = view.redraws;
    // The bad vector is tried as the viewing direction and then as the right vector. A refusal
    // must come before anything is stored: neither the camera nor the redraw count may change.
    EXPECT_FALSE(view.SetViewAxes(right, good, bad));
    EXPECT_FALSE(view.SetViewAxes(bad, good, right));
    EXPECT_TRUE(Same(before, Snapshot(view)));
    EXPECT_EQ(view.redraws, redraws);
    const float eye[3] = {0, 0, -1};
    EXPECT_TRUE(view.SetViewAxes(right, good, eye));
    EXPECT_EQ(view.redraws, redraws + 1);
}

// Entering the first picture stores the viewpoint, switching to the second must not overwrite it,
// and leaving gives it back. If the switch stored again, the first picture's view would come back
// instead.
TEST_F(ViewInput, PictureModeChordsKeepAndGiveBackTheViewpoint)
{
    view.OnViewFront();
    view.GetOpenGL().Zoom(0, 100);
    CStorableVP before;
    view.GetOpenGL().GetViewpoint(before);
    services.env.keysDown = {'V', 'F', 'B'};
    view.OnKeyDown('B', 1, 0);
    EXPECT_EQ(view.GetPictureMode(), 1);
    EXPECT_EQ(view.GetOpenGL().GetZoom(), 1.0f);
    EXPECT_NEAR(view.GetOpenGL().GetSceneRadius(), 100.0f * std::sqrt(2.0f), 1e-3f);
    // Three chords in these tests end with K, so the set of held keys decides which one is meant.
    // It is replaced before each press, not added to.
    services.env.keysDown = {'S', 'V', 'K'};
    view.OnKeyDown('K', 1, 0);   // the other picture: the first viewpoint stays stored
    EXPECT_EQ(view.GetPictureMode(), 2);
    services.env.keysDown = {'O', 'K'};
    view.OnKeyDown('K', 1, 0);
    services.env.keysDown.clear();
    EXPECT_EQ(view.GetPictureMode(), 0);
    CStorableVP after;
    view.GetOpenGL().GetViewpoint(after);
    // Compares 17 floats starting at m_fRight, which relies on CStorableVP keeping them in one
    // unbroken run. Adding or reordering members there means this count has to be checked again.
    EXPECT_EQ(std::memcmp(&before.m_fRight, &after.m_fRight, sizeof(float) * 17), 0);
}

TEST_F(ViewInput, DrawOriginAddsThreeAxisLines)
{
    view.OnDrawOrigin();
    const auto& lines = view.GetMarkerLines();
    ASSERT_EQ(lines.size(), 3u);
    // Each line's end point sits in ends[3] to ends[5] as x, y, z, so the three lines run along x,
    // y and z in turn. With a scene radius of 100, each would reach 20.
    const float L = 0.2f * view.GetOpenGL().GetSceneRadius();
    EXPECT_EQ(lines[0].ends[3], L);
    EXPECT_EQ(lines[1].ends[4], L);
    EXPECT_EQ(lines[2].ends[5], L);
    // The palette indices go 0, 2, 1 for x, y, z and not in counting order.
    EXPECT_EQ(lines[0].colour, CORVAView::GetPaletteColor(0));
    EXPECT_EQ(lines[1].colour, CORVAView::GetPaletteColor(2));
    EXPECT_EQ(lines[2].colour, CORVAView::GetPaletteColor(1));
}

}   // namespace
