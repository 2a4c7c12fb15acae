// The curve tool driven headless through the views' protocol: the type table,
// the stroke states as tables of event sequences, plane-mode strokes on the
// synthetic jaw (a tray boundary, a 3D curve with a correction, a
// control-point drag and the versions), the offset, Escape, the polyline
// import, the detections that are not connected yet and the close question.
//
// The camera looks down -z onto the front of the jaw's arch (40 pixels per
// mm); strokes are loops of clicks around a point of the ridge.

#include "analysis/curves/CPreplineDlg.h"

#include <unistd.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/StumpShapes.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;

constexpr float kPi = 3.14159265f;
// The ridge crest at the front of the tilted arch, seen from above.
constexpr float kCentreX = 0.0f;
constexpr float kCentreY = 32.4f;
// The view spans 2 * 10 mm over 800 pixels, so one pixel is 0.025 mm. ToClient returns whole
// pixels, which is why positions of single picks are compared below with a tolerance of 0.03f.
constexpr float kHalfView = 10.0f;
constexpr int kViewPixels = 800;
// Picks 30 degrees apart on this radius are 2 * 4 * sin(15°) = 2.07 mm apart. That is far above
// the pick threshold of 0.3 mm, so each click of a loop adds a segment, and the pick at 330
// degrees is still clear of the start marker.
constexpr float kLoopRadius = 4.0f;

// The dialog that opened the tool: hears its end and its curve updates.
class StubCaller : public CInteractionDlg {
public:
    StubCaller() : CInteractionDlg(EmptyTemplate) {}
    // The code is the curve type and the result is 1 after an accept and 0 after a cancel. The
    // calls are kept as a list, so a test can show that an end was reported exactly once.
    void OnChildToolEnded(int code, int result) override { ended.push_back({code, result}); }
    void OnChildToolUpdate(void* pointer, int index) override
    {
        ++updates;
        // Kept for comparing addresses, to tell whether the stroke or the working curve was
        // reported; it is not dereferenced here.
        lastUpdate = pointer;
        lastIndex = index;
    }
    int GetIgnoreColorMarking() const override { return ignoreColorMarking; }
    void DisableIgnoreColorMarking() override { ignoreBoxDisabled = true; }

    // Tests that open several tools in a row clear this before each one, so that a size of 1
    // refers to the current tool.
    std::vector<std::pair<int, int>> ended;
    int updates = 0;
    void* lastUpdate = nullptr;
    int lastIndex = 0;
    // Set before the tool opens: 1 stands for a ticked box in the wizard and 0 for an unticked
    // one.
    int ignoreColorMarking = -1;
    bool ignoreBoxDisabled = false;
};

// Stands in for the workflow dialog in the close question: it returns a preset answer and notes
// the argument of each call, so a test can see that the tool passes its own argument on.
class StubWorkflow : public CORVAWorkflowState {
public:
    int GetCurrentStep() const override { return 4; }
    bool CanClose(bool closing) override
    {
        asked.push_back(closing);
        return answer;
    }
    bool answer = false;
    std::vector<bool> asked;
};

// A position in client pixels of the main view, the unit in which the mouse handlers of the tool
// take their coordinates.
struct Pixel {
    int x, y;
};

// The tool deletes itself when it ends, so the fixture holds it by a plain pointer and watches its
// life through a weak token. It follows one tool at a time: Open overwrites both, so an earlier
// tool has to be ended first or TearDown would no longer reach it.
class CurveToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto jaw = std::make_unique<CObjTriMesh>(orvena::test::MakeSyntheticJaw(25000));
        // The plain pointer is taken before release() hands the mesh over to the document.
        m_pJaw = jaw.get();
        td.doc.AddObject(nullptr, jaw.release(), 0);
        // The name shows up in results: the failure messages quote it, and an accepted 3D curve
        // takes it from its target.
        m_pJaw->SetName("WorkModel");
        td.views.Main().LookDownZ(kCentreX, kCentreY, kHalfView, kViewPixels, kViewPixels);
        caller = std::make_unique<StubCaller>();
    }

    void TearDown() override
    {
        // The token decides, not the pointer: a test that ended its tool with OnOK or OnCancel may
        // leave the pointer dangling. A tool still running is cancelled here, while the document
        // and the caller it refers to exist.
        if (!token.expired())
            tool->OnCancel();
        tool = nullptr;
    }

    // The tool of a type on the jaw (or another target), opened by the stub caller.
    CPreplineDlg* Open(int type, CORVAObject* target = nullptr, bool create = true)
    {
        // Type, caller and target are set before Create, because Create already runs the start of
        // the type: right after it the caption, the \"Colored\" box, the stroke state and any
        // detected line are in place.
        tool = new CPreplineDlg;
        token = tool->LifeToken();
        tool->SetCurveType(type);
        tool->parentTool = caller.get();
        tool->SetObjectList({target ? target : m_pJaw});
        if (create)
            tool->Create(CPreplineDlg::TemplateId);
        return tool;
    }

    // Asks the caller's record and not the tool, so it can be used after the tool has deleted
    // itself.
    bool Ended() const { return !caller->ended.empty(); }

    // Drops the height of a point: x and y alone give the pixel because the view looks straight
    // down -z without perspective. Points on the mesh and points on the view plane can therefore
    // be mapped by the same call.
    Pixel ToClient(float x, float y) const
    {
        Pixel p{0, 0};
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, p.x, p.y);
        return p;
    }
    Pixel OnLoop(float degrees, float radius = kLoopRadius) const
    {
        // The angle runs from +x towards +y, so rising angles go counter-clockwise in world x and
        // y. OnLoop(0) is the point (4, 32.4), and OnLoop(90, 5.5f) is (0, 37.9), which lies 1.5
        // mm outside the loop.
        const float a = degrees * kPi / 180.0f;
        return ToClient(kCentreX + radius * std::cos(a), kCentreY + radius * std::sin(a));
    }

    // Without flags this is hovering, which updates markers and the selection; DragOutwards passes
    // the left button to make it a drag.
    void Move(Pixel p, int flags = 0) { tool->OnMouseMove(p.x, p.y, flags); }
    // Sends move, press and release as a view would. The move comes first because the start marker
    // and the control-point selection react to hovering. The flags, such as Shift, go with the
    // press alone.
    void Click(Pixel p, int flags = 0)
    {
        // The press can accept the curve and delete the tool, so its life is watched from before
        // the press.
        const std::weak_ptr<char> token = tool->LifeToken();
        tool->OnMouseMove(p.x, p.y, 0);
        tool->OnLButtonDown(p.x, p.y, MouseKeyLeft | flags);
        // When the press closed the stroke of a type that accepts at stroke end, a release would
        // call into a deleted object. Clearing the fixture's pointer also keeps the test from
        // using it.
        if (token.expired()) {
            tool = nullptr;
            return;
        }
        tool->OnLButtonUp(p.x, p.y, 0);
    }

    // A freehand loop in plane mode: picks every 30 degrees from 0 to 330,
    // then a click back on the start closes it.
    void DrawLoop(float radius = kLoopRadius)
    {
        // Twelve clicks give eleven segments, and the thirteenth click on the start closes the
        // loop. Types from 15 on are accepted by that click and leave tool null; the others go
        // idle with a new version and wait for OnOK or OnCancel.
        tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
        for (int a = 0; a <= 330; a += 30)
            Click(OnLoop(static_cast<float>(a), radius));
        // The last pick at 330 degrees is about 2 mm from the start, so the pointer has to be
        // brought onto the marker before the closing click.
        Move(OnLoop(0.0f, radius));
        // A failed ASSERT leaves this helper but not the calling test, so the tests check the
        // resulting curve or state again themselves.
        ASSERT_EQ(tool->m_bNearStart, 1);
        Click(OnLoop(0.0f, radius));
    }

    // A loop closed by the view leaving its interaction mode (tools whose
    // strokes may stay open never see the start marker turn green).
    void DrawLoopEndedByView(bool clockwise = false)
    {
        // A factor of -1 mirrors the angles to 0, -30, -60 and so on, which draws the same loop
        // clockwise.
        const float turn = clockwise ? -1.0f : 1.0f;
        tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
        for (int a = 0; a <= 330; a += 30)
            Click(OnLoop(turn * static_cast<float>(a)));
        // The pointer is left between the last pick and the start, about 1 mm from the start. The
        // view then ends its interaction mode and the tool closes the stroke from there.
        Move(OnLoop(turn * 345.0f));
        td.views.Main().EndInteractionMode(true);
    }

    // Needs a running tool whose window was created; it returns a reference and does not check for
    // null.
    CToolWindow& Window() { return *tool->GetWindow(); }

    int CountNamed(const std::string& name) const
    {
        // Counting shows that an accepted curve was added once, which a search for the first match
        // could not tell from a double.
        int count = 0;
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            count += p->GetName() == name ? 1 : 0;
        return count;
    }
    CObjPtCloud* FindCurve(const std::string& name) const
    {
        // The cast also gives null for an object of another class that has this name, so the tests
        // check the result before they use it. The curve belongs to the document and stays valid
        // after the tool has ended.
        return dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName(name));
    }

    float DistanceToJaw(const CORVAPt& p) const
    {
        const CORVAMeshGrid* grid = m_pJaw->GetMeshGrid(3.0f * m_pJaw->GetAverageEdgeLength());
        // A failed search returns 1e9f and not the starting d of -1, which would pass an upper
        // bound. A curve point away from the jaw thus makes the largest distance fail.
        float s = 0, t = 0, d = -1;
        int location = 0;
        const float q[3] = {p.x, p.y, p.z};
        return grid->FindNearestTriangle(q, 1.0f, s, t, d, location, false) ? d : 1e9f;
    }

    // Declared first and so destroyed last: the caller goes before the document and the services,
    // and TearDown has ended the tool before either.
    ToolDocument td;
    // Not owned. Once a split has replaced the target in the document, the tests use this pointer
    // just for comparing addresses.
    CObjTriMesh* m_pJaw = nullptr;
    std::unique_ptr<StubCaller> caller;
    CPreplineDlg* tool = nullptr;
    // Expires when the tool deletes itself.
    std::weak_ptr<char> token;
};

// ---- the type table ------------------------------------------------------------------------

TEST(CPreplineDlgTypes, EveryTypeFromMinusThreeToNineteenHasOneRow)
{
    // Each flag is compared with a condition on the type, so a flag set on a wrong row fails just
    // as one missing on a right row does.
    for (int type = -3; type <= 19; ++type) {
        const CurveTypeInfo* info = CPreplineDlg::FindCurveType(type);
        ASSERT_NE(info, nullptr) << type;
        EXPECT_EQ(info->type, type);
        // Only what Accept adds under a name has one; the split and the cast operations add none.
        EXPECT_EQ(std::string(info->name).empty(), info->accept != CurveAcceptKind::NamedCurve) << type;
        // These types are accepted as soon as the stroke closes and, by the next check, start with
        // a freehand stroke. That is why Open leaves them armed and DrawLoop ends the tool.
        EXPECT_EQ(info->acceptsAtStrokeEnd, type >= 15) << type;
        EXPECT_EQ(info->start == CurveStartKind::Freehand, type >= 15) << type;
        EXPECT_EQ(info->reportsChanges, type == 6 || type == 7) << type;
        // The types that keep the drawing direction are not turned counter-clockwise when a curve
        // closes; the test with clockwise loops at the end checks both sides with types -3 and 11.
        EXPECT_EQ(info->keepsDirection, type == -3 || type == -2 || type == 6 || type == 7) << type;
        EXPECT_EQ(info->looksForAntagonist, type == 3 || type == 4 || type == 8 || type == 9) << type;
        EXPECT_EQ(info->leavesCastDisplay, type >= 12 && type <= 14) << type;
    }
    // The neighbours of the range, 20 and -4, give null and not the nearest row.
    EXPECT_EQ(CPreplineDlg::FindCurveType(20), nullptr);
    EXPECT_EQ(CPreplineDlg::FindCurveType(-4), nullptr);
    EXPECT_STREQ(CPreplineDlg::FindCurveType(15)->name, "TrayBoundaryCurve");
    EXPECT_STREQ(CPreplineDlg::FindCurveType(16)->name, "TrayLocBoundaryCurve");
    EXPECT_STREQ(CPreplineDlg::FindCurveType(17)->name, "TrayAreaBoundaryCurve");
    EXPECT_STREQ(CPreplineDlg::FindCurveType(18)->name, "TrayAreaBoundaryCurve");
    EXPECT_STREQ(CPreplineDlg::FindCurveType(19)->name, "BiteRimCurve");
}

// Caption, "Colored" on a mesh with and without vertex colours and with
// "Ignore Colors", pick threshold, open allowed and the state after the start.
TEST_F(CurveToolTest, EveryTypeStartsAsItsRowSays)
{
    // The expected start of one type. The plain columns also serve for a painted mesh while
    // colours are ignored, so two columns cover three variants.
    struct Expected {
        const char* caption;
        int coloredPlain;   // check state on a mesh without colours
        bool enabledPlain;
        int coloredPainted;   // with vertex colours
        bool enabledPainted;
    };
    // Types 0 and 2 are left out because they search for a line and show messages on opening; the
    // next test covers them. Reading a row: type 3 has the box clear and disabled on a plain mesh
    // but ticked and enabled on a painted one, while type 6 gets it enabled but still clear.
    const std::vector<std::pair<int, Expected>> rows = {
        {-3, {"2D-Curve", 0, false, 0, false}},
        {-2, {"3D-Curve", 1, false, 1, false}},
        {-1, {"Prepline", 1, true, 1, true}},
        {1, {"Prepline", 1, true, 1, true}},
        {3, {"Retention Area", 0, false, 1, true}},
        {4, {"Upper Base", 0, false, 1, true}},
        {5, {"Skeletonize", 0, false, 1, true}},
        {6, {"Enhancement", 0, false, 0, true}},
        {7, {"Define Contour", 0, false, 1, true}},
        {8, {"Occlusal Rest", 0, false, 0, true}},
        {9, {"Retention Area", 0, false, 1, true}},
        {10, {"Margin Line", 1, false, 1, false}},
        {11, {"Reduction Area", 0, false, 0, false}},
        {12, {"Insert Cut", 0, false, 0, false}},
        {13, {"Retention Beads", 0, false, 0, false}},
        {14, {"Reduction Area", 0, false, 0, false}},
        {15, {"Boundary", 0, false, 1, true}},
        {16, {"Boundary", 0, false, 1, true}},
        {17, {"Area", 0, false, 0, false}},
        {18, {"Area", 0, false, 0, false}},
        {19, {"Prepline", 0, false, 0, false}},
    };
    // These meshes never enter the document. The unique pointers keep them alive over the whole
    // loop, and each tool is cancelled before the next one opens on them.
    auto plain = std::make_unique<CObjTriMesh>(orvena::test::MakeGrid(6, 6));
    auto painted = std::make_unique<CObjTriMesh>(orvena::test::MakeGrid(6, 6));
    // The flag alone makes the grid count as painted; no colours are needed for the start.
    painted->m_bVertexColors = 1;
    for (const auto& [type, expected] : rows) {
        for (int variant = 0; variant < 3; ++variant) {
            // Variant 2: a painted mesh while "Ignore Colors" is on counts as plain.
            td.app.m_bIgnoreColors = variant == 2;
            // Otherwise the size check after OnCancel would count the ends of the earlier types as
            // well.
            caller->ended.clear();
            Open(type, variant == 0 ? plain.get() : painted.get());
            SCOPED_TRACE("type " + std::to_string(type) + " variant " + std::to_string(variant));
            EXPECT_EQ(Window().GetCaption(), expected.caption);
            const bool paintedRow = variant == 1;
            // The types 15 to 19 press "Freehand", which disables the box; what
            // the start decided is kept.
            EXPECT_EQ(Window().GetCheck(CPreplineDlg::IdColored),
                      paintedRow ? expected.coloredPainted : expected.coloredPlain);
            // Reads the tool's own flag and not the state of the control, which the armed types 15
            // to 19 have disabled in the window.
            EXPECT_EQ(tool->m_bColoredEnabled != 0, paintedRow ? expected.enabledPainted : expected.enabledPlain);
            // The finer threshold belongs to types 12 and 14; type 13 between them uses the normal
            // one.
            EXPECT_FLOAT_EQ(tool->m_fPickThreshold, type == 12 || type == 14 ? 0.1f : 0.3f);
            // The types that keep the drawing direction allow open strokes too, and type 19 joins
            // them although it does not keep the direction.
            EXPECT_EQ(tool->m_bOpenAllowed, type == -3 || type == -2 || type == 6 || type == 7 || type == 19);
            EXPECT_EQ(tool->m_nStrokeState, type >= 15 ? CPreplineDlg::StateFreehandArmed : CPreplineDlg::StateIdle);
            EXPECT_EQ(tool->m_nDetectionKind, -1);
            // Type 1 (no caller) keeps the controls of a detected line.
            EXPECT_EQ(Window().IsControlEnabled(CPreplineDlg::IdAccept), type == 1);
            EXPECT_EQ(Window().IsControlEnabled(CPreplineDlg::IdCorrect), type == 1);
            EXPECT_EQ(Window().IsControlEnabled(CPreplineDlg::IdFreehand), type < 15);
            // Version 0 is there from the start, so that the first committed stroke becomes
            // version 1 and can be stepped back.
            EXPECT_EQ(tool->m_Versions.size(), 1u);
            tool->OnCancel();
            ASSERT_EQ(caller->ended.size(), 1u);
            EXPECT_EQ(caller->ended[0], std::make_pair(type, 0));
        }
    }
    td.app.m_bIgnoreColors = false;
    tool = nullptr;
}

TEST_F(CurveToolTest, DetectionTypesStartEmptyWithBothMessages)
{
    for (const int type : {0, 2}) {
        // Both messages are announced before Open, because the detection runs and fails while the
        // tool is being created.
        td.services.ui.ExpectMessage("Automatic prepline detection in WorkModel failed");
        td.services.ui.ExpectMessage("Could not find prepline in object WorkModel");
        caller->ended.clear();
        Open(type);
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(tool->m_pWorkingCurve->GetNumPoints(), 0);
        // The kind records which detection was asked for even though it found nothing: 0 for type
        // 0 and 1 for type 2. Types without a detection have -1.
        EXPECT_EQ(tool->m_nDetectionKind, type == 0 ? 0 : 1);
        // There is no line, so there is nothing to correct; freehand drawing is the way on from
        // here.
        EXPECT_FALSE(Window().IsControlEnabled(CPreplineDlg::IdCorrect));
        EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
        tool->OnCancel();
    }
    tool = nullptr;
}

// Accept of a preparation line splits the target into jaw and cap; a line
// that encloses nothing leaves the document as it was.
TEST_F(CurveToolTest, AcceptOfAPreparationLineSplitsTheModelIntoCapAndJaw)
{
    Open(-1);
    // Plane mode: the line is drawn freehand on the view plane.
    Window().SetCheck(CPreplineDlg::IdColored, 0);
    DrawLoop();
    // Type -1 does not accept at stroke end, so the closed loop waits for OnOK.
    ASSERT_FALSE(Ended());
    ASSERT_GT(tool->m_pWorkingCurve->GetNumPoints(), 10);
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    std::vector<std::string> statuses;
    for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext()) {
        // The split puts new objects in place of the target, so the original pointer must no
        // longer be in the list.
        EXPECT_NE(p, m_pJaw);
        statuses.push_back(p->GetStatus());
    }
    // The order is checked as well: the jaw comes first and the cap second, which the fetch of the
    // cap through GetNext relies on.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Jaw", "Cap", "Prepline", "New Prepline"}));
    const auto* cap = dynamic_cast<const CObjTriMesh*>(td.doc.GetObjects().GetFirst()->GetNext());
    ASSERT_NE(cap, nullptr);
    EXPECT_GT(cap->GetNumTriangles(), 0);
    ASSERT_EQ(caller->ended.size(), 1u);
    EXPECT_EQ(caller->ended[0], std::make_pair(-1, 1));
    // One undo step takes back the whole accept, both parts and both curves, and brings the model
    // back under its name.
    td.doc.m_Undo.Undo();
    ASSERT_EQ(td.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(td.doc.GetObjects().GetFirst()->GetName(), "WorkModel");
}

// Type 0 on a stump opens with its detected line at the shoulder, and
// Accept splits the stump along it.
TEST_F(CurveToolTest, StumpOpensWithItsDetectedLineAndAcceptSplitsIt)
{
    auto stump = std::make_unique<CObjTriMesh>(orvena::test::MakeStumpMesh(orvena::test::StumpShape{}, 120, 0.06f));
    stump->SetName("Stump");
    stump->ComputeBoundingBox();
    // Kept before release() hands the stump to the document; after the split it is compared as an
    // address and not dereferenced.
    CObjTriMesh* target = stump.get();
    td.doc.AddObject(nullptr, stump.release(), 0);
    Open(0, target);
    EXPECT_TRUE(td.services.ui.Done()) << "no failure message";
    ASSERT_GT(tool->m_pWorkingCurve->GetNumPoints(), 50);
    for (const CORVAPt& p : tool->m_pWorkingCurve->m_vPoints) {
        // The line has to lie on the shoulder in both measures, distance from the axis and height.
        // Checking the radius alone would let a line at a wrong height pass.
        EXPECT_NEAR(std::hypot(p.x, p.y), orvena::test::StumpShape::ShoulderRadius, 0.12f);
        EXPECT_NEAR(p.z, orvena::test::StumpShape::ShoulderHeight, 0.12f);
    }
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    int parts = 0;
    for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        EXPECT_NE(o, target);
        // The document also holds the fixture's jaw and the curves that were added, so the two
        // halves are counted by status and not by the size of the list.
        parts += o->GetStatus() == "Jaw" || o->GetStatus() == "Cap" ? 1 : 0;
    }
    EXPECT_EQ(parts, 2);
    td.doc.m_Undo.Undo();
    // The fixture's jaw and the whole stump again.
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 2);
}

TEST_F(CurveToolTest, AcceptOfAPreparationLineReportsTheFailedSplit)
{
    Open(-1);
    Window().SetCheck(CPreplineDlg::IdColored, 0);
    DrawLoop();
    ASSERT_FALSE(Ended());
    // Two points enclose nothing: the split fails and nothing changes.
    tool->m_pWorkingCurve->m_vPoints.resize(2);
    td.services.ui.ExpectMessage("Could not segment object WorkModel");
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(td.doc.GetObjects().GetFirst(), m_pJaw);
    ASSERT_EQ(caller->ended.size(), 1u);
    // The caller still hears result 1: the accept ends the tool as usual, and the failed split is
    // reported by the message alone.
    EXPECT_EQ(caller->ended[0], std::make_pair(-1, 1));
}

// ---- the tray boundary -------------------------------------------------------------------

TEST_F(CurveToolTest, TrayBoundaryStrokeClosedNearItsStartIsAcceptedOnce)
{
    Open(15);
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StateFreehandArmed);
    for (int a = 0; a <= 330; a += 30) {
        Click(OnLoop(static_cast<float>(a)));
        // Eleven segments do not end the tool by themselves; it takes the click on the green start
        // marker.
        ASSERT_FALSE(Ended());
        EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateFreehandArmed);
        // Away from the start marker it stays blue.
        EXPECT_EQ(tool->m_bNearStart, 0);
    }
    // Every release put the pointer back on the end of the stroke.
    ASSERT_EQ(td.views.Main().cursorMoves.size(), 12u);
    // The pointer goes to the end of the projected stroke, which need not be the clicked pixel
    // exactly. The tolerance of 12 pixels is 0.3 mm at this scale.
    const auto& lastMove = td.views.Main().cursorMoves.back();
    const Pixel lastPick = OnLoop(330.0f);
    EXPECT_NEAR(lastMove[0], lastPick.x, 12);
    EXPECT_NEAR(lastMove[1], lastPick.y, 12);

    Move(OnLoop(0.0f));
    EXPECT_EQ(tool->m_bNearStart, 1);
    Click(OnLoop(0.0f));
    tool = nullptr;

    ASSERT_EQ(caller->ended.size(), 1u);
    // The closing click alone accepted the curve; no OnOK was sent.
    EXPECT_EQ(caller->ended[0], std::make_pair(15, 1));
    EXPECT_EQ(CountNamed("TrayBoundaryCurve"), 1);
    CObjPtCloud* curve = FindCurve("TrayBoundaryCurve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetStatus(), "Defined");
    EXPECT_EQ(curve->GetColor(), 0xFFFFu);
    EXPECT_EQ(curve->GetDisplayMode(), 5);
    EXPECT_FLOAT_EQ(curve->GetPointSize(), 3.0f);
    EXPECT_EQ(curve->m_cDrawFlags & (CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres),
              CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres);
    ASSERT_GT(curve->GetNumPoints(), 50);
    // Picks in plane mode lie on the view plane, far above the jaw. A largest distance of less
    // than 0.05 mm, or two pixels, shows that the stroke was projected onto the mesh before it was
    // added.
    float worst = 0.0f;
    for (const CORVAPt& p : curve->m_vPoints)
        worst = std::max(worst, DistanceToJaw(p));
    EXPECT_LT(worst, 0.05f);
    CORVAPtCloudFunc func;
    EXPECT_TRUE(func.IsCounterClockwiseByArea(*curve));
    // The loop runs around the picked centre at about the loop's radius.
    for (const CORVAPt& p : curve->m_vPoints)
        EXPECT_NEAR(std::hypot(p.x - kCentreX, p.y - kCentreY), kLoopRadius, 1.0f);
    EXPECT_EQ(td.app.m_nSharedToolState, 0);
}

TEST_F(CurveToolTest, TrayBoundaryFollowsTheWizardsColourMarkingBoxAtTheFirstPick)
{
    // The marking and the wizard's box are both set before Open. The tool starts with \"Colored\"
    // ticked because of the colours and takes the wizard's wish into account at the first pick, as
    // the checks before and after the click show.
    m_pJaw->m_bVertexColors = 1;
    caller->ignoreColorMarking = 1;
    Open(15);
    EXPECT_EQ(Window().GetCheck(CPreplineDlg::IdColored), 1);
    Click(OnLoop(0.0f));
    EXPECT_EQ(Window().GetCheck(CPreplineDlg::IdColored), 0);
    EXPECT_TRUE(caller->ignoreBoxDisabled);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateFreehandArmed);
    // The click that switched the mode also counts as the first pick of the stroke, so the user
    // need not click twice.
    EXPECT_EQ(tool->m_bStrokeStarted, 1);
}

TEST_F(CurveToolTest, TrayBoundaryOnAnUnmarkedModelStaysInPlaneMode)
{
    caller->ignoreColorMarking = 0;
    Open(16);
    EXPECT_EQ(Window().GetCheck(CPreplineDlg::IdColored), 0);
    Click(OnLoop(0.0f));
    EXPECT_EQ(Window().GetCheck(CPreplineDlg::IdColored), 0);
    // The wizard's box is disabled at the first pick in this case too, although there was nothing
    // to switch.
    EXPECT_TRUE(caller->ignoreBoxDisabled);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateFreehandArmed);
}

// ---- a 3D curve: freehand, correction, drag, versions ----------------------------------------

// Plane mode of the 3D-curve tool (its default is path mode, tested with the path strokes).
class CurveToolVersions : public CurveToolTest {
protected:
    void OpenPlane3D()
    {
        Open(-2);
        // For this type the box is ticked but disabled, so a user could not clear it; the test
        // does it through the window directly.
        Window().SetCheck(CPreplineDlg::IdColored, 0);
    }

    // A correction from the curve at 60 degrees out to 1.5 mm beyond it at
    // 90, back onto it at 120, ended by the view.
    void CorrectOutwards()
    {
        // Needs a committed loop. The clicks on the curve use multiples of 30 degrees because the
        // loop has its picks there and runs at the full radius; between picks it lies up to 0.14
        // mm further in.
        tool->OnCommand(CPreplineDlg::IdCorrect, NotifyClicked);
        EXPECT_EQ(tool->m_bCorrectionLook, 1);
        EXPECT_EQ(td.views.Main().GetInteractionMode(), 1);
        // A correction begins on the curve: this click moves the state from idle to armed. A click
        // that misses the curve leaves it idle, as the event tables show.
        Click(OnLoop(60.0f));
        EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateCorrectionArmed);
        Click(OnLoop(90.0f, kLoopRadius + 1.5f));
        EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateCorrectionArmed);
        // The end point is hovered and not clicked. The view's end then finishes the correction at
        // the pointer, which works because the pointer is back on the curve.
        Move(OnLoop(120.0f));
        td.views.Main().EndInteractionMode(true);
        EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
        EXPECT_EQ(tool->m_bCorrectionLook, 0);
    }

    // Drags the control point with the curve index 1 mm away from the loop's centre.
    void DragOutwards(int index)
    {
        // A copy, because the points of the working curve change with each step of the drag.
        const CORVAPt grip = tool->m_pWorkingCurve->m_vPoints[static_cast<size_t>(index)];
        const Pixel from = ToClient(grip.x, grip.y);
        // The direction from the loop's centre, scaled to length 1, gives a target exactly 1 mm
        // further out, or 40 pixels. The length is not zero as the control points lie about 4 mm
        // from the centre.
        const float gx = grip.x - kCentreX, gy = grip.y - kCentreY, gl = std::hypot(gx, gy);
        const Pixel to = ToClient(grip.x + gx / gl, grip.y + gy / gl);
        // Hovering selects the control point, and the press then grabs what is selected. Without
        // this move there would be no grip.
        Move(from);
        ASSERT_EQ(tool->m_ControlPoints.m_nSelected, index);
        tool->OnLButtonDown(from.x, from.y, MouseKeyLeft);
        // Multiplying before dividing keeps the whole-number steps exact at the end: with k = 4
        // the pointer is on the target pixel. Four separate moves also let a test count the
        // updates sent during a drag.
        for (int k = 1; k <= 4; ++k)
            Move({from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4}, MouseKeyLeft);
        tool->OnLButtonUp(to.x, to.y, 0);
        EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    }

    // A tag of 0 or more numbers a control point and -1 marks an ordinary point. The result holds
    // positions in the curve in rising order, not the tags themselves.
    static std::vector<int> ControlIndices(const CObjPtCloud& curve)
    {
        std::vector<int> controls;
        for (int i = 0; i < curve.GetNumPoints(); ++i)
            if (curve.m_vPoints[static_cast<size_t>(i)].tag >= 0)
                controls.push_back(i);
        return controls;
    }

    // Measured in x and y only, so the shape of the ridge does not affect it.
    static float FarthestFromCentre(const CObjPtCloud& curve)
    {
        float farthest = 0.0f;
        for (const CORVAPt& p : curve.m_vPoints)
            farthest = std::max(farthest, std::hypot(p.x - kCentreX, p.y - kCentreY));
        return farthest;
    }

    // Kept, or dropped as the repeat of a kept neighbour (the splice's clean-up).
    static bool Kept(const CORVAPt& p, const CObjPtCloud& curve)
    {
        // Compares by place and not by index, because a splice changes the count and with it the
        // positions of the points behind it. A point dropped as a repeat still passes if a
        // neighbour lies within 0.01 mm.
        float nearest = 1e9f;
        for (const CORVAPt& q : curve.m_vPoints)
            nearest = std::min(nearest, std::hypot(q.x - p.x, q.y - p.y, q.z - p.z));
        return nearest <= 0.01f;
    }
};

TEST_F(CurveToolVersions, CorrectionReplacesTheNearerArcOnly)
{
    OpenPlane3D();
    DrawLoopEndedByView();
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    ASSERT_EQ(tool->m_nCurrentVersion, 1);
    // Copied, because the working curve is replaced or changed by the correction and has to be
    // compared with its earlier shape.
    const CObjPtCloud before = *tool->m_pWorkingCurve;
    ASSERT_GT(before.GetNumPoints(), 50);
    // The type allows open strokes, yet a loop ended by the view near its start is closed.
    EXPECT_EQ(tool->m_bOpenCurve, 0);
    EXPECT_TRUE(Window().IsControlEnabled(CPreplineDlg::IdAccept));
    EXPECT_TRUE(Window().IsControlEnabled(CPreplineDlg::IdStepBack));

    CorrectOutwards();
    EXPECT_EQ(tool->m_nCurrentVersion, 2);
    const CObjPtCloud& after = *tool->m_pWorkingCurve;
    // The outer pick lies at 5.5 mm, so reaching beyond 5 mm shows that the curve took the detour.
    EXPECT_GT(FarthestFromCentre(after), kLoopRadius + 1.0f);
    // The far side of the loop is untouched.
    for (const CORVAPt& p : before.m_vPoints) {
        const float angle = std::atan2(p.y - kCentreY, p.x - kCentreX) * 180.0f / kPi;
        // The correction ran from 60 to 120 degrees. The checked range from -150 to 0 keeps at
        // least 60 degrees of distance from it, so the blending at the joints cannot disturb the
        // check.
        if (angle > -150.0f && angle < 0.0f) {
            EXPECT_TRUE(Kept(p, after)) << angle;
        }
    }
}

TEST_F(CurveToolVersions, ControlPointDragReshapesOnlyItsStretch)
{
    OpenPlane3D();
    DrawLoopEndedByView();
    const CObjPtCloud before = *tool->m_pWorkingCurve;
    const std::vector<int> controls = ControlIndices(before);
    // The check below reads controls[5], so six control points are the least that will do.
    ASSERT_GE(controls.size(), 6u);
    DragOutwards(controls[3]);
    ASSERT_EQ(tool->m_nCurrentVersion, 2);
    // Points away from the dragged stretch (beyond the neighbouring control points) are kept.
    const CObjPtCloud& after = *tool->m_pWorkingCurve;
    // Moving control point 3 reshapes the curve towards its neighbours 2 and 4. The check starts
    // one control point further out, before 1 and behind 5.
    for (int i = 0; i < before.GetNumPoints(); ++i)
        if (i < controls[1] || i > controls[5]) {
            EXPECT_TRUE(Kept(before.m_vPoints[static_cast<size_t>(i)], after)) << i;
        }
    // The grip moved from about 4 mm to about 5 mm from the centre, so 4.5 mm separates a drag
    // that worked from one that did nothing.
    EXPECT_GT(FarthestFromCentre(after), kLoopRadius + 0.5f);
}

// Freehand, correction and drag commit three versions; three steps back
// reach version 0, and a new stroke there drops the later ones.
TEST_F(CurveToolVersions, StepsBackReachVersionZeroAndANewStrokeDropsLaterVersions)
{
    OpenPlane3D();
    DrawLoopEndedByView();
    CorrectOutwards();
    DragOutwards(ControlIndices(*tool->m_pWorkingCurve)[3]);
    // Version 0 is the empty start, followed by the stroke, the correction and the drag.
    ASSERT_EQ(tool->m_Versions.size(), 4u);
    ASSERT_EQ(tool->m_nCurrentVersion, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(Window().IsControlEnabled(CPreplineDlg::IdStepBack));
        tool->OnCommand(CPreplineDlg::IdStepBack, NotifyClicked);
        // The current version runs 2, 1, 0 for k = 0, 1, 2, and each step has to bring that
        // version's points back into the working curve.
        EXPECT_EQ(tool->m_pWorkingCurve->GetNumPoints(), tool->m_Versions[static_cast<size_t>(2 - k)]->GetNumPoints());
    }
    EXPECT_EQ(tool->m_nCurrentVersion, 0);
    EXPECT_FALSE(Window().IsControlEnabled(CPreplineDlg::IdStepBack));
    EXPECT_TRUE(Window().IsControlEnabled(CPreplineDlg::IdStepForward));
    EXPECT_EQ(tool->m_pWorkingCurve->GetNumPoints(), 0);
    // Version 0 has no points, so there is nothing to accept.
    EXPECT_FALSE(Window().IsControlEnabled(CPreplineDlg::IdAccept));

    tool->OnCommand(CPreplineDlg::IdStepForward, NotifyClicked);
    EXPECT_EQ(tool->m_nCurrentVersion, 1);
    EXPECT_TRUE(Window().IsControlEnabled(CPreplineDlg::IdAccept));
    // Back to 0 after trying the step forward, so that the new stroke starts with three later
    // versions waiting to be dropped.
    tool->OnCommand(CPreplineDlg::IdStepBack, NotifyClicked);
    ASSERT_EQ(tool->m_nCurrentVersion, 0);

    DrawLoopEndedByView();
    // The empty version 0 and the new stroke remain: the commit cut the list behind the current
    // version before adding its own.
    EXPECT_EQ(tool->m_Versions.size(), 2u);
    EXPECT_EQ(tool->m_nCurrentVersion, 1);
    EXPECT_FALSE(Window().IsControlEnabled(CPreplineDlg::IdStepForward));

    // Accept adds the curve with the target as source: its name, status "Curve".
    tool->OnOK();
    ASSERT_EQ(caller->ended.size(), 1u);
    EXPECT_EQ(caller->ended[0], std::make_pair(-2, 1));
    ASSERT_EQ(td.doc.GetObjects().GetCount(), 2);
    auto* curve = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().GetLast());
    ASSERT_NE(curve, nullptr);
    // The name is the target's, so both objects are now called WorkModel; the status tells them
    // apart.
    EXPECT_EQ(curve->GetName(), "WorkModel");
    EXPECT_EQ(curve->GetStatus(), "Curve");
    EXPECT_NE(curve->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
}

// A version ended open by a right click is open again after a step back.
TEST_F(CurveToolTest, AStepBackRestoresWhetherTheVersionWasOpen)
{
    Open(7);
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    Click(OnLoop(0.0f));
    Click(OnLoop(40.0f));
    // A right click ends a stroke here because type 7 allows open curves. For type 11 the same
    // button turns the view and the stroke goes on, as the event tables show.
    tool->OnRButtonDown(OnLoop(80.0f).x, OnLoop(80.0f).y, MouseKeyRight);
    ASSERT_EQ(tool->m_bOpenCurve, 1);
    DrawLoopEndedByView();
    ASSERT_EQ(tool->m_bOpenCurve, 0);
    tool->OnCommand(CPreplineDlg::IdStepBack, NotifyClicked);
    EXPECT_EQ(tool->m_bOpenCurve, 1);
    // The control points keep their own closed flag, which has to follow the version; otherwise a
    // drag near the ends would treat the open line as a ring.
    EXPECT_EQ(tool->m_ControlPoints.m_cClosed, 0);
    tool->OnOK();
    CObjPtCloud* line = FindCurve("ContourLine");
    ASSERT_NE(line, nullptr);
    // The restored open state also reaches the object that Accept adds to the document.
    EXPECT_EQ(line->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
}

// ---- state transitions as event tables -----------------------------------------------------

enum class Ev { Freehand, Correct, Click, ShiftClick, Move, DblClk, RDown, RUp, Key, Wheel, Timer, Wizard, ViewEnd };
// One step of a sequence. Events without a position, such as keys, the timer or the view's end,
// ignore angle and radius; key is read for Ev::Key alone.
struct Event {
    Ev kind;
    float angle = 0.0f;   // on the loop (degrees)
    float radius = kLoopRadius;
    int key = 0;
    int state = 0;   // the state expected after the event
};
struct Sequence {
    const char* name;
    int type;
    // Runs DrawLoop before the first event, so the sequence starts idle with version 1 and with
    // freehand as the last mode used.
    bool withCurve;   // a committed loop first
    std::vector<Event> events;
};

TEST_F(CurveToolTest, StateTransitionsFollowTheEventTables)
{
    using P = CPreplineDlg;
    // Clicks with a radius of 40 land 40 mm from the centre, outside the 10 mm half view, and hit
    // nothing: a freehand stroke stays armed without a pick and a correction stays idle. The two
    // correction tables differ at their end: at 4 mm the pointer is on the curve and the view's
    // end finishes it, at 5.5 mm it is off the curve and the correction stays armed until Escape.
    const std::vector<Sequence> sequences = {
        {"freehand picks and release",
         11,
         false,
         {{Ev::Freehand, 0, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 0, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 30, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 60, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::ShiftClick, 60, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::DblClk, 60, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Key, 0, 0, P::KeyEscape, P::StateIdle}}},
        {"a miss adds nothing",
         11,
         false,
         {{Ev::Freehand, 0, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 0, 40.0f, 0, P::StateFreehandArmed},
          {Ev::Wizard, 0, 0, 0, P::StateIdle}}},
        {"right and middle buttons turn the view",
         11,
         false,
         {{Ev::Freehand, 0, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 0, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::RDown, 30, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::RUp, 30, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Wheel, 0, 0, 0, P::StateFreehandArmed},
          {Ev::Timer, 0, 0, 0, P::StateFreehandArmed}}},
        {"right click ends an open stroke",
         7,
         false,
         {{Ev::Freehand, 0, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 0, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 40, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::RDown, 80, kLoopRadius, 0, P::StateIdle}}},
        {"freehand closed by the view",
         11,
         false,
         {{Ev::Freehand, 0, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 0, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 90, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Click, 180, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::Move, 270, kLoopRadius, 0, P::StateFreehandArmed},
          {Ev::ViewEnd, 0, 0, 0, P::StateIdle}}},
        {"correction from the curve back to it",
         11,
         true,
         {{Ev::Correct, 0, 0, 0, P::StateIdle},
          {Ev::Click, 0, 40.0f, 0, P::StateIdle},
          {Ev::Click, 45, kLoopRadius, 0, P::StateCorrectionArmed},
          {Ev::Click, 70, kLoopRadius + 1.0f, 0, P::StateCorrectionArmed},
          {Ev::Move, 100, kLoopRadius, 0, P::StateCorrectionArmed},
          {Ev::ViewEnd, 0, 0, 0, P::StateIdle}}},
        {"a correction ending off the curve stays open",
         11,
         true,
         {{Ev::Correct, 0, 0, 0, P::StateIdle},
          {Ev::Click, 45, kLoopRadius, 0, P::StateCorrectionArmed},
          {Ev::Click, 70, kLoopRadius + 1.5f, 0, P::StateCorrectionArmed},
          {Ev::Move, 100, kLoopRadius + 1.5f, 0, P::StateCorrectionArmed},
          {Ev::ViewEnd, 0, 0, 0, P::StateCorrectionArmed},
          {Ev::Key, 0, 0, P::KeyEscape, P::StateIdle}}},
        {"after a freehand stroke a click starts the next one",
         11,
         true,
         {{Ev::Click, 200, kLoopRadius, 0, P::StateFreehandArmed}, {Ev::Key, 0, 0, P::KeyEscape, P::StateIdle}}},
        {"after Correct a click on the idle curve starts a correction",
         11,
         true,
         {{Ev::Correct, 0, 0, 0, P::StateIdle},
          {Ev::Key, 0, 0, P::KeyEscape, P::StateIdle},
          {Ev::Click, 200, kLoopRadius, 0, P::StateCorrectionArmed},
          {Ev::Key, 0, 0, P::KeyEscape, P::StateIdle}}},
    };
    // Each sequence gets a tool of its own, so a state left over from one table cannot help the
    // next.
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.name);
        caller->ended.clear();
        Open(seq.type);
        if (seq.withCurve)
            DrawLoop();
        for (size_t i = 0; i < seq.events.size(); ++i) {
            const Event& e = seq.events[i];
            const Pixel p = OnLoop(e.angle, e.radius);
            switch (e.kind) {
            case Ev::Freehand:
                tool->OnCommand(P::IdFreehand, NotifyClicked);
                break;
            case Ev::Correct:
                tool->OnCommand(P::IdCorrect, NotifyClicked);
                break;
            case Ev::Click:
                Click(p);
                break;
            case Ev::ShiftClick:
                Click(p, MouseKeyShift);
                break;
            case Ev::Move:
                Move(p);
                break;
            case Ev::DblClk:
                // The position is the same as for a single click, but the double click arrives as
                // one event without a move before it.
                tool->OnLButtonDblClk(0, p.x, p.y);
                break;
            case Ev::RDown:
                tool->OnRButtonDown(p.x, p.y, MouseKeyRight);
                break;
            case Ev::RUp:
                tool->OnRButtonUp(p.x, p.y, 0);
                break;
            case Ev::Key:
                tool->OnKeyDown(e.key, 1, 0);
                break;
            case Ev::Wheel:
                tool->OnMouseWheel(0, 120, p.x, p.y);
                break;
            case Ev::Timer:
                // Fires the timer started by the wheel event before it, which brings the overlays
                // back and must leave the stroke armed.
                td.services.timers.FireAll();
                break;
            case Ev::Wizard:
                tool->OnWizardMessage(-1, nullptr);
                break;
            case Ev::ViewEnd:
                td.views.Main().EndInteractionMode(true);
                break;
            }
            EXPECT_EQ(tool->m_nStrokeState, e.state) << "after event " << i;
        }
        // The types in the tables, 7 and 11, do not accept at stroke end, so the tool is still
        // there to be cancelled.
        tool->OnCancel();
    }
    tool = nullptr;
}

TEST_F(CurveToolTest, PicksCloserThanTheThresholdAddNoSegment)
{
    // 0.2 mm apart on the view plane: type 0 (0.3 mm) adds nothing and takes
    // the second as the new last pick; type 12 (0.1 mm) adds a segment.
    for (const int type : {0, 12}) {
        caller->ended.clear();
        // Type 0 looks for a line on opening and finds none on the synthetic jaw, so its two
        // messages have to be announced here; type 12 shows none.
        if (type == 0) {
            td.services.ui.ExpectMessage("Automatic prepline detection in WorkModel failed");
            td.services.ui.ExpectMessage("Could not find prepline in object WorkModel");
        }
        Open(type);
        // The user switches a preparation line to plane mode.
        Window().SetCheck(CPreplineDlg::IdColored, 0);
        tool->OnCommand(CPreplineDlg::IdColored, NotifyClicked);
        tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
        Click(ToClient(kCentreX, kCentreY));
        // 0.2 mm are 8 pixels, a distance between the two thresholds of 0.1 mm and 0.3 mm.
        const Pixel second = ToClient(kCentreX + 0.2f, kCentreY);
        Move(second);
        // Press and release are sent apart because the pick list differs between them: the press
        // stores the new pick in it, and the release replaces that with the anchor of the next
        // segment.
        tool->OnLButtonDown(second.x, second.y, MouseKeyLeft);
        EXPECT_EQ(tool->m_SegmentStarts.size(), type == 12 ? 1u : 0u) << type;
        EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints() > 0, type == 12) << type;
        ASSERT_EQ(tool->m_PickList.GetNumPoints(), 1);
        EXPECT_NEAR(tool->m_PickList.m_vPoints[0].x, kCentreX + 0.2f, 0.03f) << type;
        // The release anchors the next segment at the end of the stroke (the start without one).
        tool->OnLButtonUp(second.x, second.y, 0);
        EXPECT_NEAR(tool->m_PickList.m_vPoints[0].x, type == 12 ? kCentreX + 0.2f : kCentreX, 0.03f) << type;
        tool->OnCancel();
    }
    tool = nullptr;
}

TEST_F(CurveToolTest, StepBackShowsTheRemovedSegmentAgainUnderThePointer)
{
    Open(11);
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    for (const float a : {0.0f, 40.0f, 80.0f, 120.0f})
        Click(OnLoop(a));
    // Four picks make three segments, as the first pick only sets the start.
    ASSERT_EQ(tool->m_SegmentStarts.size(), 3u);
    // The index of the first point of the last segment. Taking that segment back must cut the
    // stroke to exactly this many points.
    const int cut = tool->m_SegmentStarts.back();
    const size_t movesBefore = td.views.Main().cursorMoves.size();
    Click(OnLoop(120.0f), MouseKeyShift);
    EXPECT_EQ(tool->m_SegmentStarts.size(), 2u);
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), cut);
    // The rubber band now spans the removed stretch, so the user sees what was taken back and can
    // place it again.
    EXPECT_GT(tool->m_RubberBand.GetNumPoints(), 1);
    EXPECT_GT(td.views.Main().cursorMoves.size(), movesBefore);
    // A double click takes back two more.
    tool->OnLButtonDblClk(0, OnLoop(120.0f).x, OnLoop(120.0f).y);
    EXPECT_EQ(tool->m_SegmentStarts.size(), 0u);
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 0);
}

TEST_F(CurveToolTest, EscapeDropsAStrokeAndLeavesACorrectedCurveAsItWas)
{
    Open(11);
    DrawLoop();
    // A copy to compare with, because Escape must bring back the curve the correction was started
    // on.
    const CObjPtCloud curve = *tool->m_pWorkingCurve;
    ASSERT_GT(curve.GetNumPoints(), 0);

    // During a correction: the curve stays.
    tool->OnCommand(CPreplineDlg::IdCorrect, NotifyClicked);
    Click(OnLoop(45.0f));
    Click(OnLoop(70.0f, kLoopRadius + 1.0f));
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StateCorrectionArmed);
    // The return value true means that the key was consumed. Escape ends the correction here and
    // not the tool.
    EXPECT_TRUE(tool->PreTranslateKey(CPreplineDlg::KeyEscape));
    EXPECT_FALSE(Ended());
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    EXPECT_EQ(tool->m_bCorrectionLook, 0);
    // ASSERT and not EXPECT, because the loop below indexes both curves with the same i.
    ASSERT_EQ(tool->m_pWorkingCurve->GetNumPoints(), curve.GetNumPoints());
    for (int i = 0; i < curve.GetNumPoints(); ++i)
        EXPECT_EQ(tool->m_pWorkingCurve->m_vPoints[static_cast<size_t>(i)].x,
                  curve.m_vPoints[static_cast<size_t>(i)].x);
    EXPECT_TRUE(Window().IsControlEnabled(CPreplineDlg::IdAccept));
    EXPECT_EQ(tool->m_nCurrentVersion, 1);

    // During a freehand stroke: the curve is gone and Accept is disabled.
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    Click(OnLoop(0.0f));
    Click(OnLoop(60.0f));
    EXPECT_TRUE(tool->PreTranslateKey(CPreplineDlg::KeyEscape));
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    // Starting freehand gave up the old curve, so dropping the stroke leaves an empty one. The
    // version number stays at 1, as checked below, since Escape commits nothing.
    EXPECT_EQ(tool->m_pWorkingCurve->GetNumPoints(), 0);
    EXPECT_FALSE(Window().IsControlEnabled(CPreplineDlg::IdAccept));
    EXPECT_TRUE(Window().IsControlEnabled(CPreplineDlg::IdFreehand));
    EXPECT_EQ(tool->m_nCurrentVersion, 1);
    // Enter, Delete and I are consumed as well and end nothing; other keys are not.
    EXPECT_TRUE(tool->PreTranslateKey(CPreplineDlg::KeyEnter));
    EXPECT_TRUE(tool->PreTranslateKey(CPreplineDlg::KeyDelete));
    // Saved first because the key toggles the flag, whose value at this point the test does not
    // assume.
    const uint8_t info = tool->infoFlag;
    EXPECT_TRUE(tool->PreTranslateKey(CPreplineDlg::KeyInfoLower));
    EXPECT_NE(tool->infoFlag, info);
    EXPECT_FALSE(tool->PreTranslateKey(65));
    EXPECT_FALSE(Ended());
}

TEST_F(CurveToolTest, EscapeEndsTheTrayToolsAsCancel)
{
    Open(17);
    Click(OnLoop(0.0f));
    // Unlike type 11, where Escape drops the stroke and the tool stays open, this type ends with
    // the stroke: the caller hears result 0 and nothing is added.
    tool->OnKeyDown(CPreplineDlg::KeyEscape, 1, 0);
    tool = nullptr;
    ASSERT_EQ(caller->ended.size(), 1u);
    EXPECT_EQ(caller->ended[0], std::make_pair(17, 0));
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
}

TEST_F(CurveToolTest, WheelHidesTheOverlaysUntilTheTimerFires)
{
    Open(11);
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    // False is returned so that the view still handles the wheel and zooms.
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 10, 10));
    EXPECT_EQ(tool->m_bOverlaysHidden, 1);
    EXPECT_EQ(td.services.timers.Running(), 1);
    // A second step restarts the one timer.
    EXPECT_FALSE(tool->OnMouseWheel(0, -120, 10, 10));
    EXPECT_EQ(td.services.timers.Running(), 1);
    // Counted from here, so the comparison covers just the redraw that follows when the overlays
    // come back.
    const int updates = td.views.updates;
    td.services.timers.FireAll();
    EXPECT_EQ(tool->m_bOverlaysHidden, 0);
    EXPECT_EQ(td.services.timers.Running(), 0);
    EXPECT_GT(td.views.updates, updates);
}

// ---- offset ------------------------------------------------------------------------------------

TEST_F(CurveToolTest, OffsetFieldAndSliderFollowTheRange)
{
    Open(11);
    // The offset controls are enabled once there is a curve to shift, so the loop has to come
    // first.
    DrawLoop();
    ASSERT_TRUE(Window().IsControlEnabled(CPreplineDlg::IdOffset));
    EXPECT_EQ(Window().GetItemText(CPreplineDlg::IdOffset), "0.000");
    // The slider runs from 0 to 50 with offset 0 in the middle and is reversed: position 0 is +1
    // mm and position 50 is -1 mm.
    EXPECT_EQ(Window().GetSliderPos(CPreplineDlg::IdSlider), 25);
    struct FieldRow {
        const char* text;
        bool accepted;
        float offset;   // afterwards
        int slider;
    };
    // The order of the rows matters: a rejected text leaves the offset of the row before it, so
    // \"1.5\" and \"abc\" both keep the -1. For 0.5 the shift is 12.5 positions, cut to 12, which
    // gives 13.
    const FieldRow rows[] = {
        {"1", true, 1.0f, 0},      {"-1", true, -1.0f, 50},      {"1.5", false, -1.0f, 50},
        {"abc", false, -1.0f, 50}, {"0.5", true, 0.5f, 25 - 12},
    };
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(row.text);
        if (!row.accepted)
            td.services.ui.ExpectMessage("Please enter a number between -1.000 and 1.000");
        Window().SetItemText(CPreplineDlg::IdOffset, row.text);
        // The text takes effect when the field loses the focus, not while it is being typed.
        tool->OnCommand(CPreplineDlg::IdOffset, NotifyKillFocus);
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_FLOAT_EQ(tool->m_fOffset, row.offset);
        EXPECT_EQ(Window().GetSliderPos(CPreplineDlg::IdSlider), row.slider);
        if (!row.accepted) {
            // A rejected entry is replaced by the text of the offset still in force, so field and
            // value do not drift apart.
            EXPECT_EQ(Window().GetItemText(CPreplineDlg::IdOffset), "-1.000");
        }
    }
    struct SliderRow {
        int position;
        float offset;
        const char* text;
    };
    // An offset is (25 - position) / 25 of the range, so position 10 gives 15 / 25 = 0.6.
    for (const SliderRow& row : {SliderRow{25, 0.0f, "0.000"}, SliderRow{0, 1.0f, "1.000"},
                                 SliderRow{50, -1.0f, "-1.000"}, SliderRow{10, 0.6f, "0.600"}}) {
        Window().SetSliderPos(CPreplineDlg::IdSlider, row.position);
        tool->OnCommand(CPreplineDlg::IdSlider, NotifyScroll);
        EXPECT_NEAR(tool->m_fOffset, row.offset, 1e-6f) << row.position;
        EXPECT_EQ(Window().GetItemText(CPreplineDlg::IdOffset), row.text) << row.position;
    }
    // The offset is no version of its own: the next commit carries it.
    EXPECT_EQ(tool->m_nCurrentVersion, 1);
}

TEST(CPreplineDlgOffset, SliderPositionsAndOffsetsMapBothWays)
{
    EXPECT_EQ(CPreplineDlg::SliderPositionFromOffset(0.0f, 1.0f), 25);
    EXPECT_EQ(CPreplineDlg::SliderPositionFromOffset(1.0f, 1.0f), 0);
    EXPECT_EQ(CPreplineDlg::SliderPositionFromOffset(-1.0f, 1.0f), 50);
    // Offsets outside the range stop at the ends of the slider: 5 goes to position 0 and -5 to
    // position 50.
    EXPECT_EQ(CPreplineDlg::SliderPositionFromOffset(5.0f, 1.0f), 0);
    EXPECT_EQ(CPreplineDlg::SliderPositionFromOffset(-5.0f, 1.0f), 50);
    EXPECT_FLOAT_EQ(CPreplineDlg::OffsetFromSliderPosition(25, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(CPreplineDlg::OffsetFromSliderPosition(0, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(CPreplineDlg::OffsetFromSliderPosition(50, 1.0f), -1.0f);
    // Position 80 would give (25 - 80) / 25 = -2.2 and is held at -1.
    EXPECT_FLOAT_EQ(CPreplineDlg::OffsetFromSliderPosition(80, 1.0f), -1.0f);
}

// ---- control points by arc length -------------------------------------------------------------

class ArcLengthTags : public CPreplineDlg {
public:
    using CPreplineDlg::SetControlPointsByArcLength;
};

TEST(CPreplineDlgArcLength, OneControlPointPerTenMillimetres)
{
    // A straight 45 mm line of 451 points: closed gives 0 to 4 (the closing
    // segment doubles its length), open gives 0 to 5 with 5 on the end point.
    orvena::platform::testing::TestServices services;
    CObjPtCloud line;
    for (int i = 0; i <= 450; ++i) {
        CORVAPt p;
        p.x = 0.1f * static_cast<float>(i);
        line.AddPoint(p);
    }
    // This tool is never created as a window and nothing ends it, so the test deletes it itself.
    auto* tool = new ArcLengthTags;
    // Returns pairs of tag and point index, so that numbering and placement can be checked
    // separately.
    const auto tagsOf = [](const CObjPtCloud& c) {
        std::vector<std::pair<int, int>> tags;
        for (int i = 0; i < c.GetNumPoints(); ++i)
            if (c.m_vPoints[static_cast<size_t>(i)].tag >= 0)
                tags.push_back({c.m_vPoints[static_cast<size_t>(i)].tag, i});
        return tags;
    };
    // The tags are written into the curve itself, so the call gets a copy.
    CObjPtCloud open = line;
    tool->SetControlPointsByArcLength(open, false);
    const auto openTags = tagsOf(open);
    ASSERT_EQ(openTags.size(), 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(openTags[static_cast<size_t>(k)].first, k);
    // The first control point sits on point 1, not on point 0, in the open and in the closed case.
    EXPECT_EQ(openTags.front().second, 1);
    EXPECT_EQ(openTags.back().second, 450);
    // 45 mm are divided into 5 equal stretches and not into 10 mm steps with a rest. At 0.1 mm per
    // point the second control point falls near index 90.
    EXPECT_NEAR(openTags[1].second, 90, 1);   // 45 / 5 = 9 mm apart

    // A closed square of 45 mm perimeter: 0 to 4, the first on point 1.
    CObjPtCloud square;
    // Four sides of 45 points, 0.25 mm apart, make sides of 11.25 mm. Each side stops one step
    // before its corner and the next side starts on it, so no point occurs twice.
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < 45; ++i) {
            CORVAPt p;
            const float t = 0.25f * static_cast<float>(i);
            p.x = side == 0 ? t : side == 1 ? 11.25f : side == 2 ? 11.25f - t : 0.0f;
            p.y = side == 0 ? 0.0f : side == 1 ? t : side == 2 ? 11.25f : 11.25f - t;
            square.AddPoint(p);
        }
    tool->SetControlPointsByArcLength(square, true);
    const auto closedTags = tagsOf(square);
    // The same 5 stretches as before, but one control point less: on a ring the end is the start,
    // so the last point gets no tag.
    ASSERT_EQ(closedTags.size(), 5u);
    EXPECT_EQ(closedTags.front(), std::make_pair(0, 1));
    EXPECT_EQ(closedTags.back().first, 4);
    delete tool;
}

// ---- import, follow-ups, close question --------------------------------------------------------

TEST_F(CurveToolTest, ImportedPolylineIsAcceptedAsTheTrayBoundary)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("curve_tool_import_" + std::to_string(::getpid()) + ".xyz");
    {
        // The inner block closes the stream, so the whole file is written before the tool reads
        // it.
        std::ofstream out(file);
        const CObjPtCloud contour = orvena::test::MakeJawContour(64);
        for (const CORVAPt& p : contour.m_vPoints)
            out << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.nx << ' ' << p.ny << ' ' << p.nz << '\n';
    }
    Open(15);
    // The answer is queued beforehand, because ImportPolyline opens the file dialog and waits for
    // it.
    td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
    // Type 15 accepts an imported line at once, as it does a closed stroke, so the tool has
    // deleted itself when the call returns 0.
    EXPECT_EQ(tool->ImportPolyline(), 0);
    tool = nullptr;
    ASSERT_EQ(td.services.ui.FileDialogs().size(), 1u);
    const auto& request = td.services.ui.FileDialogs()[0];
    EXPECT_EQ(request.title, "Import Polyline");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].first, "Polylines(*.xyz)");
    EXPECT_EQ(request.filters[1].first, "All Files (*.*)");
    ASSERT_EQ(caller->ended.size(), 1u);
    EXPECT_EQ(caller->ended[0], std::make_pair(15, 1));
    CObjPtCloud* curve = FindCurve("TrayBoundaryCurve");
    ASSERT_NE(curve, nullptr);
    // As many points as were written: the import does not resample the line.
    EXPECT_EQ(curve->GetNumPoints(), 64);
    EXPECT_EQ(curve->GetStatus(), "Defined");
    std::filesystem::remove(file);
}

TEST_F(CurveToolTest, AFailedImportKeepsTheCurve)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("curve_tool_import_bad_" + std::to_string(::getpid()) + ".xyz");
    {
        std::ofstream out(file);
        out << "no numbers here\n";
    }
    Open(11);
    DrawLoop();
    const int points = tool->m_pWorkingCurve->GetNumPoints();
    ASSERT_GT(points, 0);
    td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
    EXPECT_EQ(tool->ImportPolyline(), -1);
    // An empty list stands for a dialog closed without a choice. It gives the same -1 as the
    // unreadable file and shows no sign in the curve either.
    td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    EXPECT_EQ(tool->ImportPolyline(), -1);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(tool->m_pWorkingCurve->GetNumPoints(), points);
    std::filesystem::remove(file);
}

TEST_F(CurveToolTest, FollowUpToolsComeFromTheRegistry)
{
    // Type 17 with a follow-up that takes the caller over: the caller hears nothing.
    int opened = 0;
    // The registry outlives this test and the handler refers to local variables by reference, so
    // the previous handler is kept and put back before they go out of scope.
    const auto previous = CPreplineDlg::SetFollowUpTool(17, [&](CPreplineDlg& ending) {
        ++opened;
        EXPECT_EQ(ending.m_nCurveType, 17);
        // The handler runs while the ending tool still knows its caller, which lets a follow-up
        // tool take that caller over.
        EXPECT_EQ(ending.parentTool, caller.get());
        // True means that the follow-up now answers to the caller, so the ending tool does not
        // report its own end.
        return true;
    });
    Open(17);
    DrawLoop();
    tool = nullptr;
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(caller->ended.empty());
    // The curve was added although the caller heard nothing: the follow-up replaces the report,
    // not the accept.
    EXPECT_EQ(CountNamed("TrayAreaBoundaryCurve"), 1);
    CPreplineDlg::SetFollowUpTool(17, previous);

    // Without a follow-up the caller hears the end as for any type.
    Open(18);
    DrawLoop();
    tool = nullptr;
    ASSERT_EQ(caller->ended.size(), 1u);
    EXPECT_EQ(caller->ended[0], std::make_pair(18, 1));
}

TEST_F(CurveToolTest, CloseQuestionGoesToTheWorkflowDialog)
{
    Open(11);
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    // No workflow dialog is set in the document yet, so the tool refuses by itself and says why.
    EXPECT_FALSE(tool->CanClose(true));
    EXPECT_TRUE(td.services.ui.Done());

    StubWorkflow wizard;
    // The document holds a plain pointer to a local object, so it is set back to null before the
    // test ends and TearDown cancels the tool.
    td.doc.m_pWorkflowDlg = &wizard;
    EXPECT_FALSE(tool->CanClose(true));
    wizard.answer = true;
    EXPECT_TRUE(tool->CanClose(false));
    // The first call, made without a workflow dialog, is not in the list; the arguments of the
    // other two arrive unchanged.
    EXPECT_EQ(wizard.asked, (std::vector<bool>{true, false}));
    td.doc.m_pWorkflowDlg = nullptr;
}

TEST_F(CurveToolTest, ChangesOfContourLinesReachTheCaller)
{
    Open(7);
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    // Pressing \"Freehand\" already sends an update, so the clicks are counted from here.
    const int afterFreehand = caller->updates;
    EXPECT_GT(afterFreehand, 0);
    Click(OnLoop(0.0f));
    Click(OnLoop(40.0f));
    EXPECT_EQ(caller->updates, afterFreehand + 2);
    // While a line is being drawn the caller gets the projected stroke; after the end it gets the
    // working curve. It has to take the pointer from each update and not keep an old one.
    EXPECT_EQ(caller->lastUpdate, &tool->m_ProjectedStroke);
    EXPECT_EQ(caller->lastIndex, -1);
    // A right click ends the open line: its last point carries the last control-point number.
    tool->OnRButtonDown(OnLoop(80.0f).x, OnLoop(80.0f).y, MouseKeyRight);
    EXPECT_EQ(tool->m_bOpenCurve, 1);
    EXPECT_EQ(caller->lastUpdate, tool->m_pWorkingCurve.get());
    ASSERT_GT(tool->m_pWorkingCurve->GetNumPoints(), 1);
    // Tags start at 0 on the first control point, so the end of a line with at least two of them
    // carries 1 or more.
    EXPECT_GE(tool->m_pWorkingCurve->m_vPoints.back().tag, 1);
    tool->OnOK();
    tool = nullptr;
    CObjPtCloud* line = FindCurve("ContourLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
}

}   // namespace

namespace {

TEST_F(CurveToolTest, CutAndReductionGoToTheCastModulesHook)
{
    // Without the cast module nothing happens, and the log says why.
    td.CaptureLog();
    Open(12);
    DrawLoop();
    tool->OnOK();
    EXPECT_NE(td.LogText().find("Cast cut: not installed"), std::string::npos);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    ASSERT_EQ(caller->ended.size(), 1u);
    // The tool ends as accepted even when no hook took the curve.
    EXPECT_EQ(caller->ended[0], std::make_pair(12, 1));

    // Holds the number of points and not the curve, because the hook gets a reference to a curve
    // of the tool, which is gone when the test looks at the calls.
    struct Call {
        int type;
        CORVAObject* target;
        int points;
        bool windowShown;
    };
    std::vector<Call> calls;
    const auto previous = CPreplineDlg::SetCastCutHook([&](int type, CORVAObject* target, CObjPtCloud& curve) {
        // The visibility has to be read inside the hook: it is the state at the moment of the call
        // that differs between the types.
        calls.push_back({type, target, curve.GetNumPoints(), tool->GetWindow()->IsVisible()});
    });
    for (const int type : {12, 14}) {
        caller->ended.clear();
        Open(type);
        // The window is shown first, so that a hidden window in the hook means that the tool hid
        // it.
        tool->ShowWindow();
        DrawLoop();
        tool->OnOK();
        ASSERT_EQ(caller->ended.size(), 1u);
        EXPECT_EQ(caller->ended[0], std::make_pair(type, 1));
    }
    // Put back before the checks: the hook refers to the local list, and a failing ASSERT would
    // otherwise leave it installed with a dangling reference.
    CPreplineDlg::SetCastCutHook(previous);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].type, 12);
    EXPECT_EQ(calls[1].type, 14);
    for (const Call& call : calls) {
        EXPECT_EQ(call.target, m_pJaw);
        EXPECT_GT(call.points, 50);
    }
    // The reduction hides the tool's window first; the cut leaves it shown.
    EXPECT_TRUE(calls[0].windowShown);
    EXPECT_FALSE(calls[1].windowShown);
    // The curve itself is not added.
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
}

}   // namespace

namespace {

// The cast objects are shown transparent while a tool runs and shaded after
// it was cancelled; Cancel of a margin line (type 10) also brings the cast
// views back.
TEST_F(CurveToolTest, CastObjectsAreShownAsTheTypeWants)
{
    // Adds a small mesh to the document, which takes it over, and gives it display mode 6. The
    // tool uses 11 for transparent and 12 for shaded, so each change it makes can be told from the
    // start.
    const auto add = [&](const char* name, const char* status, int visible) {
        auto* object = new CObjTriMesh(orvena::test::MakeGrid(2, 2));
        td.doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        object->SetStatus(status);
        object->SetVisible(visible);
        object->SetDisplayMode(6);
        return object;
    };
    // The visibilities are the opposite of what the cancel of type 10 has to produce, so none of
    // the last checks can pass by itself.
    CObjTriMesh* cast = add("FinalConstruction", "CastConst", 0);
    CObjTriMesh* fixedModel = add("FixedModel", "", 0);
    CObjTriMesh* cone = add("Cone", "ConeSegmented", 1);

    Open(13);   // leaves the cast display alone at the start
    EXPECT_EQ(cast->GetDisplayMode(), 6);
    tool->OnCancel();
    EXPECT_EQ(cast->GetDisplayMode(), 12);

    // The cancel before this left mode 12, so the mode is set back to make the next change
    // visible.
    cast->SetDisplayMode(6);
    Open(5);   // transparent while it runs, left so after a cancel
    EXPECT_EQ(cast->GetDisplayMode(), 11);
    tool->OnCancel();
    EXPECT_EQ(cast->GetDisplayMode(), 11);

    Open(10);
    tool->OnCancel();
    tool = nullptr;
    EXPECT_EQ(fixedModel->GetVisible(), 1);
    EXPECT_EQ(fixedModel->GetDisplayMode(), 12);
    EXPECT_EQ(cone->GetVisible(), 0);
    EXPECT_EQ(cast->GetVisible(), 1);
    EXPECT_EQ(cast->GetDisplayMode(), 12);
}

}   // namespace

namespace {

TEST(CPreplineDlgTags, CurvesTaggedAtIndicesAndEvenly)
{
    CObjPtCloud curve;
    for (int i = 0; i < 10; ++i)
        curve.AddPoint(CORVAPt());
    const auto tags = [&] {
        std::vector<int> t;
        for (const CORVAPt& p : curve.m_vPoints)
            t.push_back(p.tag);
        return t;
    };
    // The last point is no control point of a closed curve.
    CPreplineDlg::TagCurveAtIndices(curve, {0, 4, 9}, false);
    EXPECT_EQ(tags(), (std::vector<int>{0, -1, -1, -1, 1, -1, -1, -1, -1, -1}));
    // Index 12 lies behind the end of the curve and is skipped without using up a number.
    CPreplineDlg::TagCurveAtIndices(curve, {0, 4, 9, 12}, true);
    EXPECT_EQ(tags(), (std::vector<int>{0, -1, -1, -1, 1, -1, -1, -1, -1, 2}));
    // Control point k goes to 10 * k / 4 rounded down, which gives the points 0, 2, 5 and 7. Tags
    // from the call before are cleared first, as point 9 shows.
    CPreplineDlg::TagCurveEvenly(curve, 4);
    EXPECT_EQ(tags(), (std::vector<int>{0, -1, 1, -1, -1, 2, -1, 3, -1, -1}));
    // Zero control points clear the curve and must not end in a division by zero.
    CPreplineDlg::TagCurveEvenly(curve, 0);
    EXPECT_EQ(tags(), std::vector<int>(10, -1));
}

}   // namespace

namespace {

// Closed curves become counter-clockwise unless the type keeps the drawing direction.
TEST_F(CurveToolTest, ClosedCurvesTurnCounterClockwiseUnlessTheTypeKeepsTheDirection)
{
    CORVAPtCloudFunc func;
    for (const int type : {-3, 11}) {
        for (const bool clockwise : {false, true}) {
            caller->ended.clear();
            Open(type);
            Window().SetCheck(CPreplineDlg::IdColored, 0);
            // Closing through the view works for both types, while type -3 allows open strokes and
            // would not show the green marker that DrawLoop waits for.
            DrawLoopEndedByView(clockwise);
            ASSERT_GT(tool->m_pWorkingCurve->GetNumPoints(), 50);
            const bool keeps = type == -3;
            // Type 11 has to end counter-clockwise for both loops. Type -3 stays as drawn, so its
            // clockwise loop must still be clockwise.
            EXPECT_EQ(func.IsCounterClockwiseByArea(*tool->m_pWorkingCurve), keeps ? !clockwise : true)
                << type << " " << clockwise;
            tool->OnCancel();
        }
    }
    tool = nullptr;
}

}   // namespace

namespace {

// What a user sees of the plane-mode overlays, read back from a headless frame.
TEST_F(CurveToolTest, OverlaysShowTheStrokeTheMarkerAndTheLighterCurveWhileCorrecting)
{
    constexpr int kSize = 400;
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    gl.MakeCurrent();
    // The view gets the size of the frame, now 20 pixels per mm, so that clicks, drawing and the
    // pixels read back share one scale.
    td.views.Main().LookDownZ(kCentreX, kCentreY, kHalfView, kSize, kSize);
    // 'y' yellow, 'l' light yellow, 'o' orange, 'b' blue, '-' none, around a world point.
    const auto classAt = [&](float x, float y) {
        // Maps the world position to the frame in a straight line: x = 0 gives 10 / 20 * 400 =
        // 200, the middle.
        const int cx = static_cast<int>((x - (kCentreX - kHalfView)) / (2.0f * kHalfView) * kSize);
        const int cy = static_cast<int>((y - (kCentreY - kHalfView)) / (2.0f * kHalfView) * kSize);
        // Searches 5 by 5 pixels, since a thin line may miss the computed pixel by rounding. The
        // first pixel with a known colour decides, so test points are chosen clear of other
        // overlays.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const auto c = gl.ReadPixel(cx + dx, cy + dy);
                // Yellow and light yellow differ in the blue part alone, below 60 against above
                // 150. The gap between them keeps blended edge pixels from counting as either.
                if (c[0] > 200 && c[1] > 200 && c[2] < 60)
                    return 'y';
                if (c[0] > 200 && c[1] > 200 && c[2] > 150)
                    return 'l';
                if (c[0] > 200 && c[1] > 90 && c[1] < 170 && c[2] < 60)
                    return 'o';
                if (c[2] > 100 && c[2] > 3 * c[1] && c[2] > 3 * c[0])
                    return 'b';
            }
        return '-';
    };
    const auto draw = [&] {
        // The same extents as in LookDownZ; with others the drawn lines and the picks would not
        // meet.
        gl.SetupOrtho(kCentreX - kHalfView, kCentreX + kHalfView, kCentreY - kHalfView, kCentreY + kHalfView);
        tool->Draw();
        // The frame has to be finished before its pixels are read.
        glFinish();
    };
    Open(11);
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    Click(OnLoop(0.0f));
    Click(OnLoop(90.0f));
    // The rubber band runs from the last pick towards the pointer.
    Move(OnLoop(180.0f));
    draw();
    const CORVAPt& mid =
        tool->m_ProjectedStroke.m_vPoints[static_cast<size_t>(tool->m_ProjectedStroke.GetNumPoints() / 2)];
    EXPECT_EQ(classAt(mid.x, mid.y), 'y');
    EXPECT_EQ(classAt(tool->m_fStartMarker[0], tool->m_fStartMarker[1]), 'b');
    ASSERT_GT(tool->m_RubberBand.GetNumPoints(), 2);
    const CORVAPt& band = tool->m_RubberBand.m_vPoints[static_cast<size_t>(tool->m_RubberBand.GetNumPoints() / 2)];
    EXPECT_EQ(classAt(band.x, band.y), 'o');
    // The centre shows nothing: the stroke and the band are chords between points 90 degrees apart
    // and pass it at about 4 * cos(45°) = 2.8 mm.
    EXPECT_EQ(classAt(kCentreX, kCentreY), '-');

    // While the wheel turns, the rubber band is not drawn.
    tool->OnMouseWheel(0, 120, 0, 0);
    draw();
    EXPECT_EQ(classAt(band.x, band.y), '-');
    td.services.timers.FireAll();

    tool->OnCancel();
    Open(11);
    DrawLoop();
    // Halfway between two control points, clear of their markers.
    std::vector<int> controls;
    for (int i = 0; i < tool->m_pWorkingCurve->GetNumPoints(); ++i)
        if (tool->m_pWorkingCurve->m_vPoints[static_cast<size_t>(i)].tag >= 0)
            controls.push_back(i);
    // The point checked lies between controls[1] and controls[2], so three control points are
    // needed.
    ASSERT_GE(controls.size(), 3u);
    const CORVAPt& onCurve = tool->m_pWorkingCurve->m_vPoints[static_cast<size_t>((controls[1] + controls[2]) / 2)];
    draw();
    EXPECT_EQ(classAt(onCurve.x, onCurve.y), 'y');
    tool->OnCommand(CPreplineDlg::IdCorrect, NotifyClicked);
    draw();
    // The same spot that was yellow before \"Correct\" was pressed, so the change comes from the
    // correction look and not from the place.
    EXPECT_EQ(classAt(onCurve.x, onCurve.y), 'l');
}

}   // namespace

namespace {

TEST_F(CurveToolTest, ShiftOnTheGreenMarkerTakesBackASegmentInsteadOfClosing)
{
    Open(11);
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    for (int a = 0; a <= 330; a += 30)
        Click(OnLoop(static_cast<float>(a)));
    ASSERT_EQ(tool->m_SegmentStarts.size(), 11u);
    Move(OnLoop(0.0f));
    ASSERT_EQ(tool->m_bNearStart, 1);
    // Shift is looked at before the marker: a press that would close the loop takes a segment back
    // instead.
    Click(OnLoop(0.0f), MouseKeyShift);
    EXPECT_EQ(tool->m_SegmentStarts.size(), 10u);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateFreehandArmed);
    // Still the empty start version, so the press has not committed anything.
    EXPECT_EQ(tool->m_nCurrentVersion, 0);
    // The segment to 330 degrees was taken back, so it is drawn again before the loop is closed.
    Click(OnLoop(330.0f));
    Move(OnLoop(0.0f));
    Click(OnLoop(0.0f));
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    EXPECT_EQ(tool->m_nCurrentVersion, 1);
}

TEST_F(CurveToolVersions, EveryDragStepOfAContourLineReachesTheCaller)
{
    Open(7);
    DrawLoopEndedByView();
    const std::vector<int> controls = ControlIndices(*tool->m_pWorkingCurve);
    ASSERT_GE(controls.size(), 4u);
    // The stroke has sent updates of its own, so the drag is counted from here.
    const int before = caller->updates;
    DragOutwards(controls[2]);
    // Four drag steps and the committed version.
    EXPECT_GE(caller->updates - before, 5);
    EXPECT_EQ(caller->lastUpdate, tool->m_pWorkingCurve.get());
    EXPECT_EQ(tool->m_nCurrentVersion, 2);
}

}   // namespace

namespace {

// The first pick of a stroke is the pick list until the release anchors it.
TEST_F(CurveToolTest, TheFirstPickStartsTheStrokeOnTheViewPlane)
{
    Open(-3);
    const Pixel p = OnLoop(0.0f);
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    Move(p);
    // The press is sent without its release, because the state, the pick list and the tracking
    // flag checked here last only until the release.
    tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateFreehandPick);
    ASSERT_EQ(tool->m_PickList.GetNumPoints(), 1);
    EXPECT_NEAR(tool->m_PickList.m_vPoints[0].x, kCentreX + kLoopRadius, 0.03f);
    // On the view plane (depth 0.1 of the camera, z = 80), not on the mesh.
    EXPECT_NEAR(tool->m_PickList.m_vPoints[0].z, 80.0f, 0.01f);
    EXPECT_NEAR(tool->m_fStartMarker[0], kCentreX + kLoopRadius, 0.03f);
    // The marker is put on the jaw and not on the view plane, so its height is far below the
    // pick's 80.
    EXPECT_LT(tool->m_fStartMarker[2], 50.0f);
    // The 2D curve never marks a pick as in progress.
    EXPECT_FALSE(tool->IsTracking());
    tool->OnLButtonUp(p.x, p.y, 0);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateFreehandArmed);

    tool->OnCancel();
    Open(11);
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    Move(p);
    tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
    // For type 11 a pick is in progress from press to release, in contrast to the 2D curve above.
    EXPECT_TRUE(tool->IsTracking());
    tool->OnLButtonUp(p.x, p.y, 0);
    EXPECT_FALSE(tool->IsTracking());
}

}   // namespace

namespace {

// The cast borders under the opposing jaw find the antagonist: a finished
// stroke marks the shared tool state, and the end restores the antagonist.
TEST_F(CurveToolTest, CastBordersFindTheAntagonistAndRestoreIt)
{
    // Added under the name the tool looks for, with display values unlike those set further down.
    auto* antagonist = new CObjTriMesh(orvena::test::MakeGrid(3, 3));
    td.doc.AddObject(nullptr, antagonist, 0);
    antagonist->SetName("Antagonist");
    antagonist->SetDisplayMode(6);
    antagonist->m_fTransparency = 0.3f;
    Open(3);
    EXPECT_EQ(tool->m_pAntagonist, antagonist);
    DrawLoop();
    EXPECT_EQ(td.app.m_nSharedToolState, 2);
    // These changes stand for what happens to the display while the tool runs. Without them the
    // checks after the cancel would pass even if nothing were restored.
    antagonist->SetVisible(0);
    antagonist->SetDisplayMode(11);
    antagonist->m_fTransparency = 0.75f;
    tool->OnCancel();
    tool = nullptr;
    // The finished stroke raised the shared state to 2; the end of the tool has to take it back to
    // 0 for the tools that follow.
    EXPECT_EQ(td.app.m_nSharedToolState, 0);
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_EQ(antagonist->GetDisplayMode(), 6);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.3f);

    // Other types leave it alone.
    Open(11);
    // The antagonist is still in the document, so null shows that this type does not look for it.
    EXPECT_EQ(tool->m_pAntagonist, nullptr);
    DrawLoop();
    EXPECT_EQ(td.app.m_nSharedToolState, 0);
}

}   // namespace
