// The locate implant tool driven headless through the views' protocol (client
// pixels through the CPU camera, flags, key codes, wheel deltas) and the
// implant panel's commands, with recording stand-ins for the wizard and its
// panel, on the tilted synthetic jaw with two implant posts: the event
// sequences as one table, then the axis detection on each post and on a
// smooth ridge, the close question and the overlay.

#include "tray/wizard/CKerbixLocateImplantDlg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "objects/document/CORVAWorkflowState.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/TrayFixtures.h"

namespace {

using Tool = CKerbixLocateImplantDlg;
using Values = CLocateImplantHost::ImplantValues;

// With kHalfView a view spans 20 mm over 600 pixels, so 1 mm is 30 pixels and rounding to a pixel
// costs at most about 0.03 mm. The tolerances on dragged positions rest on this.
constexpr int kPixels = 600;
constexpr float kHalfView = 10.0f;
// The tag a fixture's first implant is expected to carry. A second one placed in the same fixture
// must get the next number, 1700000001.
constexpr const char* kFirstTag = "1700000000_tag";

// The wizard as the tool sees it, on the block-out step.
class RecordingWizard : public orvena::test::RecordingStepWizard {
public:
    RecordingWizard() : RecordingStepWizard(3) {}
};

// The implant panel: its values, the wheel steps within the panel's ranges,
// the cap height flag and the enabled buttons.
class RecordingPanel : public CLocateImplantHost {
public:
    // Gives the fields that end up in the saved record different numbers, so a swapped slot shows
    // up. Diameter 4, length 8 and the open tray flag are not set here: they are the defaults of
    // ImplantValues, and the expected extents depend on them.
    RecordingPanel()
    {
        values.selection[0] = 1;
        values.selection[1] = 2;
        values.capHeight = 1.5f;
        values.channelHeight = 3.0f;
        values.postHeight = 9.0f;
    }
    Values ReadImplantPanel() override { return values; }
    // Counts the calls as well as keeping the values, because the reopen row expects exactly one
    // write when a stored implant is loaded back into the panel.
    void WriteImplantPanel(const Values& v) override
    {
        values = v;
        ++writes;
    }
    // Both steppers change the panel's own values, so the tool sees the result by reading the
    // panel again. The implant height is kept in the length field.
    int StepPostDiameter(float step) override { return Step(values.postDiameter, step, 2.0f, 10.0f); }
    int StepImplantHeight(float step) override { return Step(values.length, step, 0.5f, 20.0f); }
    bool IsCapHeightInvalid() const override { return capHeightInvalid; }
    void EnableImplantControl(int id, bool enable) override { enabled[id] = enable; }

    // Returns -1 only if the value already sits at a limit and the step points outwards; a step
    // that is merely cut short still counts. With high = 10, 9.98 + 0.05 gives 10 and returns 0,
    // and the next step up returns -1. The tool must not start its wheel pause on -1.
    static int Step(float& v, float step, float low, float high)
    {
        if ((v <= low && step < 0.0f) || (v >= high && step > 0.0f))
            return -1;
        v = std::clamp(v + step, low, high);
        return 0;
    }

    Values values;
    int writes = 0;
    bool capHeightInvalid = false;
    // Holds an entry for a control once the tool has switched it or a test has looked it up.
    // Reading an unknown id creates it as false, so an expected true needs a real call, or a value
    // the row set beforehand.
    std::map<int, bool> enabled;
};

struct Pixel {
    int x, y;
};

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The vectors need not have unit length, but neither may be zero. Rounding can push the cosine of
// two parallel vectors just past 1, where acos gives NaN, hence the clamp.
float AngleDegrees(const float* a, const float* b)
{
    const float c = Dot(a, b) / std::sqrt(Dot(a, a) * Dot(b, b));
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / std::numbers::pi_v<float>;
}

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Dot(d, d));
}

// Extent of a mesh along an axis from a point: lowest and highest axial
// coordinate and the largest distance from the axis.
struct AxialExtent {
    // The bounds start inverted so that the first point sets both. A mesh without points keeps low
    // above high and fails any extent check.
    float low = 1e30f, high = -1e30f, radius = 0.0f;
};
// The axis must have unit length, as the dot product is taken directly as the axial coordinate and
// the remainder as the radial part. With the origin at zero and the axis along z, the point (2, 0,
// -2.5) gives t = -2.5 and a radius of 2.
AxialExtent Extent(const CObjTriMesh& mesh, const float* origin, const float* axis)
{
    AxialExtent e;
    for (const CORVAPt& p : mesh.m_vPoints) {
        const float d[3] = {p.x - origin[0], p.y - origin[1], p.z - origin[2]};
        const float t = Dot(d, axis);
        e.low = std::min(e.low, t);
        e.high = std::max(e.high, t);
        const float r[3] = {d[0] - t * axis[0], d[1] - t * axis[1], d[2] - t * axis[2]};
        e.radius = std::max(e.radius, std::sqrt(Dot(r, r)));
    }
    return e;
}

// The jaw with its posts, built once for the program.
const orvena::test::JawWithImplantPosts& Jaw()
{
    // Shared by all tests of the program and therefore const. Each fixture works on its own copy
    // of the model, so a test may change triangle tags without touching the next one.
    static const orvena::test::JawWithImplantPosts jaw = orvena::test::MakeJawWithImplantPosts();
    return jaw;
}

// Serves both the TEST_F cases and the table, which creates fixtures itself and calls SetUp and
// TearDown by hand. Its members are public because the row lambdas reach them from outside the
// class.
class LocateImplantTest : public ::testing::Test {
public:
    // The table of event sequences runs one fixture per row.
    void TestBody() override {}
    // Fills the document before a tool is opened on it: the jaw model, the direction object along
    // the tilted jaw axis, and the wizard. The camera ends up over post 0.
    void SetUp() override
    {
        td.app.m_Settings.m_fAlignFactor = 0.5f;
        auto model = std::make_unique<CObjTriMesh>(Jaw().model);
        jaw = model.get();
        // release() hands the mesh over to the document; jaw stays behind as a plain pointer that
        // must not be deleted here.
        td.doc.AddObject(nullptr, model.release(), 0);
        jaw->SetName("MatModel");
        auto direction = std::make_unique<CObjPtCloud>();
        const std::array<float, 3> axis = orvena::test::TiltedJawAxis();
        const float base[3] = {0.0f, 0.0f, 0.0f};
        // Two points 25 apart, both given the axis itself, describe the direction, so it agrees
        // with the tilt of the jaw rather than with the z axis.
        const float tip[3] = {25.0f * axis[0], 25.0f * axis[1], 25.0f * axis[2]};
        direction->AddPoint(CORVAPt::At(base, 0, axis.data()));
        direction->AddPoint(CORVAPt::At(tip, 0, axis.data()));
        direction->SetName("OptDir");
        td.doc.AddObject(nullptr, direction.release(), 0);
        td.doc.m_pWorkflowDlg = &wizard;
        LookAtPost(0);
    }
    void TearDown() override
    {
        // A tool still running at the end of a test is cancelled here. One that has already
        // reported its end must not get another command, which is why the rows set tool to null
        // after OK or Cancel and why the end list is checked as well.
        if (tool && wizard.ended.empty())
            tool->HandleToolCommand(Tool::CommandCancel);
        // The wizard is declared after td and so is destroyed before it. Clearing the pointer
        // keeps the document from holding a dead wizard while it is torn down itself.
        td.doc.m_pWorkflowDlg = nullptr;
        // Asked after the Cancel above, so that whatever the tool does with the user interface
        // while closing is covered too.
        EXPECT_TRUE(td.services.ui.Done());
    }

    // The post's top centre and axis.
    std::array<float, 3> Top(int post) const
    {
        const orvena::test::ImplantPlacement& p = Jaw().posts[post];
        const float h = Jaw().height;
        // The stored position is the foot of the post; its height along the post's own axis leads
        // to the top centre, which is therefore shifted in x and y as well for a tilted post.
        return {p.position[0] + h * p.axis[0], p.position[1] + h * p.axis[1], p.position[2] + h * p.axis[2]};
    }
    const float* Axis(int post) const { return Jaw().posts[post].axis.data(); }
    // Centres the 600 by 600 view on the post's top, looking along z and not along the post.
    // Pixels computed before a call are stale afterwards.
    void LookAtPost(int post)
    {
        const std::array<float, 3> top = Top(post);
        td.views.Main().LookDownZ(top[0], top[1], kHalfView, kPixels, kPixels);
    }
    // Projects through the current camera of the first view, so the camera must be in place before
    // the call.
    Pixel ToClient(const float* w) const
    {
        Pixel p{0, 0};
        td.views.views[0].GetOpenGL().WorldToClient(w[0], w[1], w[2], p.x, p.y);
        return p;
    }

    // Clears the list of ended tools first, so that Ended judges the tool opened last. Without an
    // edited object the tool starts in picking mode; with one it reopens that implant.
    Tool* Open(CORVAObject* edited = nullptr)
    {
        wizard.ended.clear();
        tool = Tool::Open(&wizard, &panel, jaw, edited);
        return tool;
    }
    // A click 0.4 mm off the post's top centre, as the view's pick mode
    // reports it, and the release of the button.
    void PickPost(int post)
    {
        // Moves the camera itself, so a row can pick either post without preparing the view.
        LookAtPost(post);
        std::array<float, 3> at = Top(post);
        // At 30 pixels per mm the 0.4 mm are 12 pixels: clearly off the centre, yet still on the
        // post's flat top.
        at[0] += 0.4f;
        const Pixel p = ToClient(at.data());
        tool->PickAndNotify(p.x, p.y, MouseKeyLeft);
        // Completes the click. The rows go on with hovering and dragging and rely on the tool
        // having seen the button come up.
        tool->OnLButtonUp(p.x, p.y, 0);
    }
    // Sends the move with no button flag, since the highlight follows the cursor only while no
    // button is held.
    void Hover(const float* w)
    {
        const Pixel p = ToClient(w);
        tool->OnMouseMove(p.x, p.y, 0);
    }
    // A point on the implant cylinder's top, away from both handles.
    std::array<float, 3> BodyPoint() const { return {tool->m_T[0] + 1.4f, tool->m_T[1] + 0.6f, tool->m_T[2]}; }
    // Walks the document's own list, so cylinders that have been taken out and are kept for undo
    // are not counted.
    int Count(const char* name) const
    {
        int n = 0;
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            n += p->GetName() == name;
        return n;
    }
    // Returns the first object of that name, or null if there is none or it is not a mesh. With
    // two implants in the document it cannot tell them apart, so the row with a second implant
    // uses the tool's own pointers.
    CObjTriMesh* Find(const char* name) const
    {
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            if (p->GetName() == name)
                return dynamic_cast<CObjTriMesh*>(p);
        return nullptr;
    }
    // Compares addresses without touching the object, so it can also be asked about one that has
    // left the document. It tells an original cylinder from a copy with the same name and tag.
    bool InDocument(const CORVAObject* object) const
    {
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            if (p == object)
                return true;
        return false;
    }
    // True only for a single report with the expected result, 1 for accepted and 0 for cancelled;
    // a tool that reports its end twice fails here.
    bool Ended(int accepted) const
    {
        return wizard.ended.size() == 1 && wizard.ended[0] == std::make_pair(Tool::ToolCode, accepted);
    }
    // A located and accepted implant on post 0.
    void AcceptedImplant()
    {
        Open();
        PickPost(0);
        tool->HandleToolCommand(Tool::CommandOk);
        // OK has ended the tool, so the pointer is dropped and TearDown leaves it alone.
        tool = nullptr;
    }

    // Declared first and so destroyed last, after the wizard and the panel that the tool and the
    // document refer to.
    orvena::test::ToolDocument td;
    RecordingWizard wizard;
    RecordingPanel panel;
    CObjTriMesh* jaw = nullptr;
    Tool* tool = nullptr;
};

// ---- event sequences -----------------------------------------------------------------------

struct Sequence {
    const char* name;
    // Gets a fixture that is already set up. The lambda returns void, as the ASSERT macros inside
    // it require.
    std::function<void(LocateImplantTest&)> run;
};

// Runs every row as its own small test on a fresh fixture, so document, undo history and tags
// start anew and the order of the rows does not matter.
TEST(LocateImplantTool, EventSequences)
{
    const Sequence rows[] = {
        {"place: one pick gives both cylinders along the post, OK and X enabled",
         [](LocateImplantTest& f) {
             f.Open();
             EXPECT_EQ(f.tool->pickMode, PickModeObjects);
             EXPECT_EQ(f.td.views.Main().GetInteractionMode(), 2);
             // The value stays at -1 while the tool is open, on reopening too, and becomes 1 on
             // accept.
             EXPECT_EQ(f.td.doc.m_nToolUndoState, -1);
             f.PickPost(0);
             ASSERT_TRUE(f.tool->m_bLocated);
             EXPECT_EQ(f.tool->m_nDrag, Tool::DragNone);
             // The cursor still rests on the implant after the pick, so the body is highlighted
             // without another move.
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightBody);
             EXPECT_TRUE(f.panel.enabled[Tool::IdPanelOk]);
             EXPECT_TRUE(f.panel.enabled[Tool::IdPanelDelete]);
             const auto top = f.Top(0);
             // The pick was 0.4 mm off the centre, so a distance below 0.2 shows that the base
             // comes from the fitted circle and not from the point hit.
             EXPECT_LT(Distance(f.tool->m_B, top.data()), 0.2f);
             EXPECT_LT(AngleDegrees(f.tool->m_A, f.Axis(0)), 2.0f);
             CObjTriMesh* implant = f.Find("ImpCyl");
             CObjTriMesh* channel = f.Find("ChannelCyl");
             ASSERT_TRUE(implant && channel);
             // Both cylinders carry the same tag, which marks them as one pair.
             EXPECT_EQ(implant->GetTag(), kFirstTag);
             EXPECT_EQ(channel->GetTag(), kFirstTag);
             EXPECT_EQ(implant->GetStatus(), "Added");
             EXPECT_EQ(implant->GetColor(), Tool::ImplantColour);
             EXPECT_EQ(channel->GetColor(), Tool::ChannelColour);
             EXPECT_EQ(implant->GetDisplayMode(), 11);
             EXPECT_EQ(channel->m_nLockFlag, 0);
             // Template box scaled: diameter 4, from B - 2.5 A to B + 8 A, the
             // channel on to 7.5 further.
             const AxialExtent e = Extent(*implant, f.tool->m_B, f.tool->m_A);
             EXPECT_NEAR(e.low, -2.5f, 1e-3f);
             EXPECT_NEAR(e.high, 8.0f, 1e-3f);
             EXPECT_NEAR(e.radius, 2.0f, 1e-3f);
             const AxialExtent c = Extent(*channel, f.tool->m_B, f.tool->m_A);
             EXPECT_NEAR(c.low, 8.0f, 1e-3f);
             EXPECT_NEAR(c.high, 15.5f, 1e-3f);
             // T is B moved along A by the panel's length of 8. The implant ends there and the
             // channel begins.
             EXPECT_NEAR(Distance(f.tool->m_T, f.tool->m_B), 8.0f, 1e-4f);
         }},
        {"closed tray: the channel is locked, command 2 with an open tray unlocks it",
         [](LocateImplantTest& f) {
             f.panel.values.channelFlag = 0;
             f.Open();
             f.PickPost(0);
             EXPECT_EQ(f.Find("ImpCyl")->m_nLockFlag, 0);
             // The pointer is kept across the update command on purpose: the lock must change on
             // the existing channel, not on a replacement.
             const CObjTriMesh* channel = f.tool->m_pChannelCylinder;
             EXPECT_EQ(channel->m_nLockFlag, 1);
             EXPECT_EQ(channel->GetTag(), kFirstTag);
             f.panel.values.channelFlag = 1;
             f.tool->HandleToolCommand(Tool::CommandUpdate);
             EXPECT_EQ(channel->m_nLockFlag, 0);
         }},
        {"picks are ignored while located, with the cap height invalid, and outside the model",
         [](LocateImplantTest& f) {
             // The invalid cap height makes the tool drop a pick that would otherwise succeed; the
             // same pick works later in the row once the flag is cleared.
             f.panel.capHeightInvalid = true;
             f.Open();
             f.PickPost(0);
             EXPECT_FALSE(f.tool->m_bLocated);
             f.panel.capHeightInvalid = false;
             const float hit[3] = {0.0f, 0.0f, 0.0f};
             // The triangle count is one past the last valid index and -1 stands for no triangle.
             // Both must be turned away before the index is used.
             f.tool->OnObjectPicked(f.jaw, -1, f.jaw->GetNumTriangles(), hit, MouseKeyLeft);
             f.tool->OnObjectPicked(f.jaw, -1, -1, hit, MouseKeyLeft);
             EXPECT_FALSE(f.tool->m_bLocated);
             EXPECT_EQ(f.Count("ImpCyl"), 0);
             f.PickPost(0);
             const auto top = f.Top(1);
             // A valid triangle on the other post, picked while an implant is located. The counts
             // stay at one and the axis stays that of post 0, so the pick neither adds nor moves
             // anything.
             f.tool->OnObjectPicked(f.jaw, -1, Jaw().topTriangles[1], top.data(), MouseKeyLeft);
             EXPECT_EQ(f.Count("ImpCyl"), 1);
             EXPECT_EQ(f.Count("ChannelCyl"), 1);
             EXPECT_LT(AngleDegrees(f.tool->m_A, f.Axis(0)), 2.0f);
         }},
        {"hover: base beats top beats body; nothing off the implant",
         [](LocateImplantTest& f) {
             f.Open();
             f.PickPost(0);
             // The point lies 1.4 and 0.6 beside T, about 1.52 from it: inside the radius of 2 but
             // clear of the top handle.
             f.Hover(f.BodyPoint().data());
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightBody);
             f.Hover(f.tool->m_T);
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightTop);
             f.Hover(f.tool->m_B);
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightBase);
             // 6 mm aside in both x and y is about 8.5 mm from the base, far outside the radius of
             // 2 yet still inside the view's half width of 10.
             const float away[3] = {f.tool->m_B[0] + 6.0f, f.tool->m_B[1] + 6.0f, f.tool->m_B[2]};
             f.Hover(away);
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightNone);
             // With nothing highlighted the wheel is reported as not handled. Over the base it is
             // reported as handled although no value changes.
             EXPECT_FALSE(f.tool->OnMouseWheel(0, 120, 0, 0));
             // A held button leaves the highlight alone.
             const Pixel p = f.ToClient(f.tool->m_T);
             f.tool->OnMouseMove(p.x, p.y, MouseKeyRight);
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightNone);
         }},
        {"wheel over the body widens by 0.05 per notch; the pause keeps the highlight",
         [](LocateImplantTest& f) {
             f.Open();
             f.PickPost(0);
             f.Hover(f.BodyPoint().data());
             // One notch is a delta of 120. The diameter goes from 4 to 4.05, so the radius of the
             // rebuilt cylinder is 2.025.
             EXPECT_TRUE(f.tool->OnMouseWheel(0, 120, 0, 0));
             EXPECT_NEAR(f.panel.values.postDiameter, 4.05f, 1e-5f);
             EXPECT_NEAR(Extent(*f.tool->m_pImplantCylinder, f.tool->m_B, f.tool->m_A).radius, 2.025f, 1e-3f);
             EXPECT_TRUE(f.tool->m_bWheelPause);
             EXPECT_EQ(f.td.services.timers.Running(), 1);
             // The wheel delta is a signed 16-bit value.
             EXPECT_TRUE(f.tool->OnMouseWheel(0, 0x10000 - 240, 0, 0));
             // 0x10000 - 240 is 65296, which read as signed 16 bits is -240 or two notches down:
             // 4.05 - 2 * 0.05 = 3.95.
             EXPECT_NEAR(f.panel.values.postDiameter, 3.95f, 1e-5f);
             // A second turn of the wheel during the pause must not leave two timers running.
             EXPECT_EQ(f.td.services.timers.Running(), 1);
             // During the pause the new target is only noted as pending. The body stays
             // highlighted, so further notches keep acting on the diameter even if the cursor
             // slips onto a handle.
             f.Hover(f.tool->m_B);
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightBody);
             EXPECT_EQ(f.tool->m_nPendingHighlight, Tool::HighlightBase);
             // No drag starts during the pause.
             f.tool->OnLButtonDown(0, 0, MouseKeyLeft);
             EXPECT_EQ(f.tool->m_nDrag, Tool::DragNone);
             // When the timer fires, the pending highlight takes effect and is cleared, and the
             // timer does not run on.
             EXPECT_EQ(f.td.services.timers.FireAll(), 1);
             EXPECT_FALSE(f.tool->m_bWheelPause);
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightBase);
             EXPECT_EQ(f.tool->m_nPendingHighlight, Tool::HighlightNone);
             EXPECT_EQ(f.td.services.timers.Running(), 0);
         }},
        {"wheel over the top changes the height, over the base nothing; limits start no pause",
         [](LocateImplantTest& f) {
             f.Open();
             f.PickPost(0);
             f.Hover(f.tool->m_T);
             EXPECT_TRUE(f.tool->OnMouseWheel(0, -240, 0, 0));
             // Two notches down at 0.05 each take the length from 8 to 7.9. T moves with it while
             // the base stays put.
             EXPECT_NEAR(f.panel.values.length, 7.9f, 1e-5f);
             EXPECT_NEAR(Distance(f.tool->m_T, f.tool->m_B), 7.9f, 1e-4f);
             // Ends the pause; otherwise the next hover would only be noted as pending and the
             // wheel would still act on the top.
             f.td.services.timers.FireAll();
             f.Hover(f.tool->m_B);
             const Values before = f.panel.values;
             EXPECT_TRUE(f.tool->OnMouseWheel(0, 120, 0, 0));
             EXPECT_EQ(f.panel.values.length, before.length);
             EXPECT_EQ(f.panel.values.postDiameter, before.postDiameter);
             EXPECT_FALSE(f.tool->m_bWheelPause);
             f.Hover(f.BodyPoint().data());
             // Puts the diameter at the panel's upper limit, so the step returns -1. The wheel
             // still counts as handled, but no timer starts because nothing changed.
             f.panel.values.postDiameter = 10.0f;
             EXPECT_TRUE(f.tool->OnMouseWheel(0, 120, 0, 0));
             EXPECT_FALSE(f.tool->m_bWheelPause);
             EXPECT_EQ(f.td.services.timers.Running(), 0);
         }},
        {"drag the base: over the model it follows, off the model it stays",
         [](LocateImplantTest& f) {
             f.Open();
             f.PickPost(0);
             // Starts from a known navigation mode, so that the switch to 1 during the drag and
             // the return to 0 on release can both be seen.
             f.td.views.Main().SetNavigationMode(0);
             Pixel p = f.ToClient(f.tool->m_B);
             // The press takes its kind of drag from the highlight, so the cursor has to hover
             // over the base before the button goes down.
             f.tool->OnMouseMove(p.x, p.y, 0);
             f.tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
             EXPECT_EQ(f.tool->m_nDrag, Tool::DragMoveBase);
             EXPECT_EQ(f.td.views.Main().GetNavigationMode(), 1);
             // Onto the post's top 1 mm aside: the cursor's first model hit.
             const float aside[3] = {f.tool->m_B[0] + 1.0f, f.tool->m_B[1], f.tool->m_B[2]};
             p = f.ToClient(aside);
             f.tool->OnMouseMove(p.x, p.y, MouseKeyLeft);
             // The target passes through whole pixels of about 0.033 mm, hence the tolerance of
             // 0.05.
             EXPECT_NEAR(f.tool->m_B[0], aside[0], 0.05f);
             EXPECT_NEAR(f.tool->m_B[1], aside[1], 0.05f);
             // The whole implant moves along with its base, so the length stays 8.
             EXPECT_NEAR(Distance(f.tool->m_T, f.tool->m_B), 8.0f, 1e-4f);
             const std::array<float, 3> before = {f.tool->m_B[0], f.tool->m_B[1], f.tool->m_B[2]};
             // Moves the view far away from the jaw, so the cursor in the middle of the window
             // meets no model. The base must then keep its last position exactly.
             f.td.views.Main().LookDownZ(500.0f, 500.0f, kHalfView, kPixels, kPixels);
             f.tool->OnMouseMove(300, 300, MouseKeyLeft);
             EXPECT_EQ(f.tool->m_B[0], before[0]);
             EXPECT_EQ(f.tool->m_B[2], before[2]);
             // The old camera has to be back before the pixel is computed again, so that the
             // release happens over the model at the dragged position.
             f.LookAtPost(0);
             p = f.ToClient(aside);
             f.tool->OnLButtonUp(p.x, p.y, MouseKeyLeft);
             EXPECT_EQ(f.tool->m_nDrag, Tool::DragNone);
             EXPECT_EQ(f.td.views.Main().GetNavigationMode(), 0);
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightBase);
         }},
        {"tilt: a drag by the smaller client side turns the axis by 90° across the drag",
         [](LocateImplantTest& f) {
             f.Open();
             f.PickPost(0);
             // Copies are needed because the tool changes its axis and base in place during the
             // drag.
             const std::array<float, 3> before = {f.tool->m_A[0], f.tool->m_A[1], f.tool->m_A[2]};
             const std::array<float, 3> baseBefore = {f.tool->m_B[0], f.tool->m_B[1], f.tool->m_B[2]};
             const Pixel p = f.ToClient(f.tool->m_T);
             f.tool->OnMouseMove(p.x, p.y, 0);
             ASSERT_EQ(f.tool->m_nHighlight, Tool::HighlightTop);
             f.tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
             EXPECT_EQ(f.tool->m_nDrag, Tool::DragTilt);
             // The view is 600 by 600, so a move of 600 pixels is one full client side and must
             // give 90 degrees.
             f.tool->OnMouseMove(p.x + kPixels, p.y, MouseKeyLeft);
             EXPECT_NEAR(AngleDegrees(f.tool->m_A, before.data()), 90.0f, 0.1f);
             // Turned about an axis across the drag: a screen drag along x
             // tips the axis over towards x.
             EXPECT_GT(f.tool->m_A[0], 0.9f);
             // The tilt turns about the base: B stays exactly where it was and T swings around it
             // at the unchanged length.
             EXPECT_EQ(f.tool->m_B[0], baseBefore[0]);
             EXPECT_NEAR(Distance(f.tool->m_T, f.tool->m_B), 8.0f, 1e-4f);
             f.tool->OnLButtonUp(p.x + kPixels, p.y, MouseKeyLeft);
             EXPECT_EQ(f.tool->m_nDrag, Tool::DragNone);
         }},
        {"Delete and X return to picking; OK off again; Escape through a view does nothing",
         [](LocateImplantTest& f) {
             f.Open();
             f.PickPost(0);
             // A key coming through a view is treated differently from one in the tool's own
             // window: Escape is ignored here, while PreTranslateKey cancels on it.
             f.tool->OnKeyDown(VirtualKeyEscape, 1, 0);
             EXPECT_TRUE(f.wizard.ended.empty());
             f.tool->OnKeyDown(Tool::KeyDelete, 1, 0);
             EXPECT_FALSE(f.tool->m_bLocated);
             EXPECT_EQ(f.Count("ImpCyl") + f.Count("ChannelCyl"), 0);
             EXPECT_EQ(f.tool->pickMode, PickModeObjects);
             EXPECT_EQ(f.td.views.Main().GetInteractionMode(), 2);
             EXPECT_FALSE(f.panel.enabled[Tool::IdPanelOk]);
             EXPECT_FALSE(f.panel.enabled[Tool::IdPanelDelete]);
             // Picking the other post after a deletion shows that nothing of the first fit lingers
             // in the new axis.
             f.PickPost(1);
             EXPECT_LT(AngleDegrees(f.tool->m_A, f.Axis(1)), 2.0f);
             // The panel's command, the view's Delete key and the Delete key in the tool's window
             // must all lead to the same result without ending the tool.
             f.tool->HandleToolCommand(Tool::CommandDelete);
             EXPECT_EQ(f.Count("ImpCyl"), 0);
             f.PickPost(0);
             f.tool->PreTranslateKey(Tool::KeyDelete);
             EXPECT_EQ(f.Count("ImpCyl"), 0);
             EXPECT_TRUE(f.wizard.ended.empty());
         }},
        {"cancel of a new implant removes both cylinders",
         [](LocateImplantTest& f) {
             f.Open();
             f.PickPost(0);
             f.tool->HandleToolCommand(Tool::CommandCancel);
             f.tool = nullptr;
             EXPECT_TRUE(f.Ended(0));
             EXPECT_EQ(f.Count("ImpCyl") + f.Count("ChannelCyl"), 0);
             EXPECT_TRUE(f.wizard.autosaves.empty());
         }},
        {"Escape in the tool's own window cancels as Cancel does: a new implant leaves nothing",
         [](LocateImplantTest& f) {
             f.Open();
             f.PickPost(0);
             // True means the tool has used up the key. It has also ended the tool, so the pointer
             // is dropped next.
             EXPECT_TRUE(f.tool->PreTranslateKey(Tool::KeyEscape));
             f.tool = nullptr;
             EXPECT_TRUE(f.Ended(0));
             EXPECT_EQ(f.Count("ImpCyl") + f.Count("ChannelCyl"), 0);
             EXPECT_TRUE(f.wizard.autosaves.empty());
         }},
        {"accept stores the record in both, one undo step, autosave 0; Undo takes them out",
         [](LocateImplantTest& f) {
             // The closed tray is chosen so that the stored flag of 0 differs from both the
             // default and the -1 the variable starts with below.
             f.panel.values.channelFlag = 0;
             f.AcceptedImplant();
             EXPECT_TRUE(f.Ended(1));
             EXPECT_EQ(f.wizard.autosaves, std::vector<int>{0});
             EXPECT_EQ(f.td.doc.m_nToolUndoState, 1);
             EXPECT_EQ(f.td.doc.m_Undo.GetStepLabel(), "Locate Implant");
             // Both cylinders belong to the same undo step, so the single Undo at the end of the
             // row removes them together.
             EXPECT_EQ(f.td.doc.m_Undo.GetCreatedIds().size(), 2u);
             for (const char* name : {"ImpCyl", "ChannelCyl"}) {
                 const CObjTriMesh* cylinder = f.Find(name);
                 ASSERT_NE(cylinder, nullptr) << name;
                 int32_t selection[4], diameter = 0, channel = -1;
                 float points[6], floats[4];
                 ASSERT_EQ(cylinder->m_ParamRecord.LoadImplantLocation(selection, points, diameter, floats, channel),
                           0);
                 EXPECT_EQ(selection[0], 1);
                 EXPECT_EQ(selection[1], 2);
                 // The record keeps the diameter as the bit pattern of a float in an integer slot:
                 // 4.0f is stored as 0x40800000, not as the number 4. A plain conversion would
                 // read it wrongly.
                 EXPECT_EQ(std::bit_cast<float>(diameter), 4.0f);
                 EXPECT_EQ(floats[0], 1.5f);
                 EXPECT_EQ(floats[1], 3.0f);
                 EXPECT_EQ(floats[2], 9.0f);
                 EXPECT_EQ(floats[3], 8.0f);
                 EXPECT_EQ(channel, 0);
                 // The last three of the six point values hold the axis.
                 EXPECT_LT(AngleDegrees(points + 3, f.Axis(0)), 2.0f);
             }
             f.td.doc.m_Undo.Undo();
             EXPECT_EQ(f.Count("ImpCyl") + f.Count("ChannelCyl"), 0);
         }},
        {"two implants within one second get their own tags",
         [](LocateImplantTest& f) {
             f.AcceptedImplant();
             f.Open();
             f.PickPost(1);
             // The first implant already uses the number of this second, so the next one up is
             // taken. Sharing a tag would tie the cylinders of two implants together.
             EXPECT_EQ(f.tool->m_pImplantCylinder->GetTag(), "1700000001_tag");
             EXPECT_EQ(f.tool->m_pChannelCylinder->GetTag(), "1700000001_tag");
             f.tool->HandleToolCommand(Tool::CommandOk);
             f.tool = nullptr;
             EXPECT_EQ(f.Count("ImpCyl"), 2);
         }},
        {"reopen: the undo step begins at once, copies stand in, Cancel puts the pair back",
         [](LocateImplantTest& f) {
             f.AcceptedImplant();
             CObjTriMesh* implant = f.Find("ImpCyl");
             CObjTriMesh* channel = f.Find("ChannelCyl");
             // Puts a different value into the panel, so that the 4 read back below can only come
             // from the implant's record.
             f.panel.values.postDiameter = 6.0f;
             f.Open(implant);
             EXPECT_EQ(f.panel.writes, 1);
             EXPECT_EQ(f.panel.values.postDiameter, 4.0f);
             EXPECT_EQ(f.td.doc.m_Undo.GetStepLabel(), "Locate Implant");
             EXPECT_TRUE(f.td.doc.m_Undo.IsStepOpen());
             EXPECT_EQ(f.td.doc.m_nToolUndoState, -1);
             // The originals leave the document but stay alive in the open undo step. The tool
             // edits copies with the same names and tags, which is why the count below is still
             // one.
             EXPECT_FALSE(f.InDocument(implant));
             EXPECT_FALSE(f.InDocument(channel));
             EXPECT_TRUE(f.tool->m_bLocated);
             // Reopening starts in a state that waits for the button to come up, so the click that
             // opened the implant is not taken as the start of a drag.
             EXPECT_EQ(f.tool->m_nDrag, Tool::DragRelease);
             EXPECT_EQ(f.tool->m_nHighlight, Tool::HighlightBody);
             EXPECT_NE(f.tool->pickMode, PickModeObjects);
             EXPECT_EQ(f.tool->m_pImplantCylinder->GetTag(), kFirstTag);
             EXPECT_EQ(f.tool->m_pChannelCylinder->GetTag(), kFirstTag);
             EXPECT_EQ(f.Count("ImpCyl"), 1);
             // The release of the click that reopened it changes nothing.
             f.tool->OnLButtonUp(0, 0, 0);
             EXPECT_EQ(f.tool->m_nDrag, Tool::DragNone);
             f.Hover(f.BodyPoint().data());
             // Changes the copy before the Cancel, so the row covers dropping an edited pair. The
             // checks below ask for the original objects by address, not for equal ones.
             f.tool->OnMouseWheel(0, 120, 0, 0);
             f.tool->HandleToolCommand(Tool::CommandCancel);
             f.tool = nullptr;
             EXPECT_TRUE(f.Ended(0));
             EXPECT_TRUE(f.InDocument(implant));
             EXPECT_TRUE(f.InDocument(channel));
             EXPECT_EQ(f.Count("ImpCyl"), 1);
             EXPECT_EQ(f.Count("ChannelCyl"), 1);
         }},
        {"reopen, move and accept replaces the pair; Undo brings it back",
         [](LocateImplantTest& f) {
             f.AcceptedImplant();
             CObjTriMesh* implant = f.Find("ImpCyl");
             CObjTriMesh* channel = f.Find("ChannelCyl");
             f.Open(implant);
             // Clears the waiting state first, so that the hover and the wheel below act on the
             // implant.
             f.tool->OnLButtonUp(0, 0, 0);
             f.Hover(f.BodyPoint().data());
             f.tool->OnMouseWheel(0, 240, 0, 0);
             f.tool->HandleToolCommand(Tool::CommandOk);
             f.tool = nullptr;
             EXPECT_TRUE(f.Ended(1));
             EXPECT_FALSE(f.InDocument(implant));
             EXPECT_EQ(f.Count("ImpCyl"), 1);
             // The step records the two originals as removed. Undo therefore has to take out the
             // accepted copies and put the same two objects back, which the address checks
             // confirm.
             EXPECT_EQ(f.td.doc.m_Undo.GetRemovedObjects().size(), 2u);
             f.td.doc.m_Undo.Undo();
             EXPECT_TRUE(f.InDocument(implant));
             EXPECT_TRUE(f.InDocument(channel));
             EXPECT_EQ(f.Count("ImpCyl"), 1);
             EXPECT_EQ(f.Count("ChannelCyl"), 1);
         }},
        {"reopen, delete and accept removes the implant; OK stays enabled",
         [](LocateImplantTest& f) {
             f.AcceptedImplant();
             // Set beforehand so that the check below catches a tool that switches OK off. For a
             // new implant a deletion does disable OK; for a reopened one OK must remain, as it
             // confirms the removal.
             f.panel.enabled[Tool::IdPanelOk] = true;
             f.Open(f.Find("ImpCyl"));
             f.tool->HandleToolCommand(Tool::CommandDelete);
             EXPECT_TRUE(f.panel.enabled[Tool::IdPanelOk]);
             EXPECT_FALSE(f.panel.enabled[Tool::IdPanelDelete]);
             f.tool->HandleToolCommand(Tool::CommandOk);
             f.tool = nullptr;
             EXPECT_EQ(f.Count("ImpCyl") + f.Count("ChannelCyl"), 0);
             // The step holds removals only, since the copies were deleted before the accept. Undo
             // alone must still bring back both cylinders.
             EXPECT_TRUE(f.td.doc.m_Undo.GetCreatedIds().empty());
             f.td.doc.m_Undo.Undo();
             EXPECT_EQ(f.Count("ImpCyl"), 1);
             EXPECT_EQ(f.Count("ChannelCyl"), 1);
         }},
        {"reopen of an implant without its channel builds the channel from the record",
         [](LocateImplantTest& f) {
             f.AcceptedImplant();
             CObjTriMesh* implant = f.Find("ImpCyl");
             // Leaves an implant with a complete record but no partner, so the channel's size and
             // lock can come only from that record.
             f.td.doc.GetObjects().DeleteById(f.Find("ChannelCyl")->GetId());
             f.Open(implant);
             CObjTriMesh* channel = f.Find("ChannelCyl");
             ASSERT_NE(channel, nullptr);
             EXPECT_EQ(channel->GetTag(), kFirstTag);
             EXPECT_EQ(channel->m_nLockFlag, 0);
             const AxialExtent c = Extent(*channel, f.tool->m_B, f.tool->m_A);
             EXPECT_NEAR(c.low, 8.0f, 1e-3f);
             EXPECT_NEAR(c.high, 15.5f, 1e-3f);
             f.tool->HandleToolCommand(Tool::CommandCancel);
             f.tool = nullptr;
             EXPECT_TRUE(f.InDocument(implant));
             // Cancel also drops the channel that was built on reopening, so the document is left
             // with the lone implant it had before.
             EXPECT_EQ(f.Count("ChannelCyl"), 0);
         }},
    };
    for (const Sequence& row : rows) {
        // Adds the row's name to any failure. A failed ASSERT leaves only the row's lambda, so
        // TearDown still runs and the remaining rows follow.
        SCOPED_TRACE(row.name);
        LocateImplantTest f;
        f.SetUp();
        row.run(f);
        f.TearDown();
    }
}

// ---- the close question --------------------------------------------------------------------

TEST_F(LocateImplantTest, CloseQuestionGoesToTheWizardElseMessage393)
{
    Open();
    wizard.closeAnswer = false;
    EXPECT_FALSE(tool->CanClose(true));
    wizard.closeAnswer = true;
    EXPECT_TRUE(tool->CanClose(false));
    // Both arguments must have reached the wizard unchanged and in order; the answers alone would
    // not show that.
    EXPECT_EQ(wizard.closeQuestions, (std::vector<bool>{true, false}));
    td.doc.m_pWorkflowDlg = nullptr;
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    // Without a wizard to ask, the tool shows its message and refuses to close.
    EXPECT_FALSE(tool->CanClose(true));
    // Put back before TearDown, which cancels the tool that is still open.
    td.doc.m_pWorkflowDlg = &wizard;
}

// ---- axis detection ------------------------------------------------------------------------

TEST_F(LocateImplantTest, DetectionOnEachPostTopFindsThePostsAxis)
{
    Open();
    // The model's own triangle tags stay as they were.
    for (size_t t = 0; t < jaw->m_vTriangles.size(); ++t)
        jaw->m_vTriangles[t].tag = static_cast<int32_t>(t % 7);
    for (int post = 0; post < 2; ++post) {
        SCOPED_TRACE(post);
        const auto top = Top(post);
        const int seed = Jaw().topTriangles[post];
        float hit[3];
        // The centre of the seed triangle serves as the hit point, so the pick lies on the mesh
        // and belongs to that triangle.
        jaw->GetTriangleCenter(seed, hit);
        float B[3], A[3];
        tool->FindImplantAxis(*jaw, seed, hit, B, A);
        EXPECT_LT(AngleDegrees(A, Axis(post)), 2.0f);
        // A fitted circle leaves the sign of its axis open; the tool must choose the one on the
        // side of the insertion direction.
        EXPECT_GT(Dot(A, tool->m_fInsertionDirection), 0.0f);
        EXPECT_LT(Distance(B, hit), 5.0f);
        EXPECT_LT(Distance(B, top.data()), 0.1f);
        // The patch is the top cap: marks 0 there, -1 elsewhere.
        const std::vector<int8_t>& marks = tool->GetPatchMarks();
        ASSERT_EQ(marks.size(), jaw->m_vTriangles.size());
        EXPECT_EQ(marks[static_cast<size_t>(seed)], 0);
        int inPatch = 0;
        for (size_t t = 0; t < marks.size(); ++t)
            if (marks[t] == 0) {
                ++inPatch;
                // Passes the address of nx as a vector, which relies on nx, ny and nz lying next
                // to each other in the triangle. A cosine of 0.99 allows about 8 degrees.
                EXPECT_GT(Dot(&jaw->m_vTriangles[t].nx, Axis(post)), 0.99f);
            }
        // The normals alone would also pass for a patch that stopped growing too early; the count
        // makes sure the whole cap was reached.
        EXPECT_EQ(inPatch, 48);
    }
    // The values cycling from 0 to 6 reveal any tag the detection has overwritten. ASSERT stops at
    // the first difference instead of reporting thousands.
    for (size_t t = 0; t < jaw->m_vTriangles.size(); ++t)
        ASSERT_EQ(jaw->m_vTriangles[t].tag, static_cast<int32_t>(t % 7));
}

TEST_F(LocateImplantTest, MedianNormalTakesEachComponentAtHalfTheCount)
{
    CObjTriMesh mesh;
    // The expected median (0.6, 0.8, 0) already has length 1, so the test does not depend on
    // whether the result is normalised.
    const float normals[4][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.6f, 0.8f, 0.0f}};
    for (const auto& n : normals) {
        CORVAMeshTri tri(0, 0, 0);
        tri.nx = n[0];
        tri.ny = n[1];
        tri.nz = n[2];
        mesh.m_vTriangles.push_back(tri);
    }
    // x sorted 0 0 0.6 1, y 0 0 0.8 1, z 0 0 0 1: index 2 gives (0.6, 0.8, 0).
    float median[3];
    Tool::MedianTriangleNormal(mesh, median);
    EXPECT_NEAR(median[0], 0.6f, 1e-6f);
    EXPECT_NEAR(median[1], 0.8f, 1e-6f);
    EXPECT_NEAR(median[2], 0.0f, 1e-6f);
}

TEST_F(LocateImplantTest, SmoothRidgeFallsBackToThePickAndTheMedianNormal)
{
    // A long thin tube of radius 0.3 lying along x: its patch is a narrow
    // strip whose straight sides give circles far too large and whose ends
    // are too small, so no part wins any support.
    CObjTriMesh tube = orvena::test::MakeClosedCylinder({-30.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.3f, 60.0f, 48, 240);
    // The tube never enters the document, so its average edge length is worked out here before the
    // detection uses the mesh.
    tube.ComputeAverageEdgeLength();
    // Started before the tool opens, because the lines checked at the end are the evidence for
    // which path the detection took.
    td.CaptureLog();
    Open();
    const float up[3] = {0.0f, 0.0f, 1.0f};
    int seed = -1;
    // Finds the triangle whose centre is nearest to (0, 0, 0.3), the crest of the tube halfway
    // along its run from x = -30 to 30, far from both end caps.
    float best = 1e30f;
    for (int t = 0; t < tube.GetNumTriangles(); ++t) {
        float c[3];
        tube.GetTriangleCenter(t, c);
        const float d = c[0] * c[0] + c[1] * c[1] + (c[2] - 0.3f) * (c[2] - 0.3f);
        if (d < best) {
            best = d;
            seed = t;
        }
    }
    float hit[3];
    tube.GetTriangleCenter(seed, hit);
    // Replaces the fixture's tilted direction with z, so that the fallback axis is expected to
    // point straight up from the crest.
    tool->m_fInsertionDirection[0] = 0.0f;
    tool->m_fInsertionDirection[1] = 0.0f;
    tool->m_fInsertionDirection[2] = 1.0f;
    float B[3], A[3];
    tool->FindImplantAxis(tube, seed, hit, B, A);
    // Compared exactly: the fallback takes over the picked point as it is, without any fitting.
    EXPECT_EQ(B[0], hit[0]);
    EXPECT_EQ(B[1], hit[1]);
    EXPECT_EQ(B[2], hit[2]);
    // The 48 facets around the tube are 7.5 degrees apart, so the median normal may lean by about
    // one facet.
    EXPECT_LT(AngleDegrees(A, up), 10.0f);
    const std::string log = td.LogText();
    EXPECT_NE(log.find("triIdx = "), std::string::npos);
    EXPECT_NE(log.find("Length boundary = "), std::string::npos);
    EXPECT_NE(log.find("Final fit with 0 points"), std::string::npos) << log;
    EXPECT_NE(log.find("Finding circle failed: fallback!"), std::string::npos) << log;
}

// ---- the overlay ---------------------------------------------------------------------------

// Read back from a headless context looking down on post 0: the base and top
// spheres red, the one under the cursor yellow.
TEST_F(LocateImplantTest, OverlayDrawsTheHandlesRedAndTheHighlightedYellow)
{
    constexpr int kSize = 64;
    // 8 mm across: the 10-pixel markers (1.25 mm) at B and T stay apart.
    constexpr float kHalf = 4.0f;
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    // The context has to be current before the tool draws and before pixels are read back.
    gl.MakeCurrent();
    Open();
    PickPost(0);
    const auto top = Top(0);
    // PickPost has left the 600 pixel camera behind. The view must match the small context, or the
    // markers sized in pixels would come out at the wrong scale.
    td.views.Main().LookDownZ(top[0], top[1], kHalf, kSize, kSize);
    // Maps a world point to the pixel of the projection set below. The post's centre gives (0 + 4)
    // / 8 * 64 = 32, the middle; y grows upwards as in OpenGL, so it is not flipped.
    const auto pixelAt = [&](const float* w) {
        const int px = static_cast<int>((w[0] - top[0] + kHalf) / (2.0f * kHalf) * kSize);
        const int py = static_cast<int>((w[1] - top[1] + kHalf) / (2.0f * kHalf) * kSize);
        return gl.ReadPixel(px, py);
    };
    // Sets the projection again for each drawing and waits with glFinish, so the pixels read
    // afterwards are those of the finished picture.
    const auto draw = [&] {
        gl.SetupOrtho(top[0] - kHalf, top[0] + kHalf, top[1] - kHalf, top[1] + kHalf);
        tool->Draw();
        glFinish();
    };
    // Set directly, since the pick leaves the body highlighted and the first drawing should show
    // both handles in their plain colour.
    tool->m_nHighlight = Tool::HighlightNone;
    draw();
    auto b = pixelAt(tool->m_B);
    auto t = pixelAt(tool->m_T);
    EXPECT_GT(b[0], 100);
    // Red and yellow differ in the green channel, so a low green means a plain handle and a high
    // one the highlighted handle. The loose limits leave room for shading.
    EXPECT_LT(b[1], 30);
    EXPECT_GT(t[0], 100);
    EXPECT_LT(t[1], 30);
    tool->m_nHighlight = Tool::HighlightTop;
    draw();
    t = pixelAt(tool->m_T);
    b = pixelAt(tool->m_B);
    EXPECT_GT(t[0], 100);
    EXPECT_GT(t[1], 100);
    EXPECT_LT(b[1], 30);
    // 3.5 mm aside lands on pixel 60 of 64, still inside the picture but away from both handles,
    // where the background must stay black.
    const float away[3] = {top[0] + 3.5f, top[1] + 3.5f, top[2]};
    EXPECT_EQ(pixelAt(away)[0], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}   // namespace
