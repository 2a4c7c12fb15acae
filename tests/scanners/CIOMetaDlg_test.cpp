// The intraoral merge tool without windows: its modes and button states, the
// scans it owns, the placement and its corrections, played through the
// headless window, the recording views and scripted message boxes.

#include "scanners/intraoral/CIOMetaDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "objects/document/CORVAView.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "support/IntraoralScans.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::platform::MsgResult;
using orvena::test::ToolDocument;
using Tool = CIOMetaDlg;

constexpr int kWidth = 400;
constexpr int kHeight = 400;
constexpr int kTriangles = 30000;

// What the scripted tool hands out and what it was asked to merge; it lives
// outside the tool, which deletes itself when it closes.
struct Script {
    std::deque<std::unique_ptr<CObjTriMesh>> imports;
    int mergeResult = 0;
    // A merge that reports success with nothing in its result.
    bool mergeEmpty = false;
    int merges = 0;
    std::vector<size_t> mergedScanCounts;
};

// The tool with its import and merge scripted: each Add Scan takes the next
// mesh of the script, each merge appends the scans it is given (or fails).
class ScriptedTool final : public CIOMetaDlg {
public:
    explicit ScriptedTool(Script& script) : m_script(script) {}

protected:
    CObjTriMesh* ImportScan() override
    {
        if (m_script.imports.empty())
            return nullptr;
        CObjTriMesh* scan = m_script.imports.front().release();
        m_script.imports.pop_front();
        return scan;
    }
    int MergeScans(const std::vector<CObjTriMesh*>& scans, CObjTriMesh& result) override
    {
        ++m_script.merges;
        m_script.mergedScanCounts.push_back(scans.size());
        if (m_script.mergeResult != 0 || m_script.mergeEmpty)
            return m_script.mergeResult;
        for (CObjTriMesh* scan : scans)
            result.AppendMesh(*scan);
        result.ComputeBoundingBox();
        return 0;
    }

private:
    Script& m_script;
};

std::unique_ptr<CObjTriMesh> Named(const CObjTriMesh& mesh, const std::string& name)
{
    auto copy = std::make_unique<CObjTriMesh>(mesh);
    copy->SetName(name);
    copy->ComputeBoundingBox();
    return copy;
}

float LargestShift(const CObjTriMesh& a, const CObjTriMesh& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        largest = std::max(largest, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
    }
    return largest;
}

class IOMetaDlgTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        pair = new orvena::test::IntraoralScanPair(orvena::test::MakeIntraoralScans({kTriangles, 0.5f}));
    }
    static void TearDownTestSuite()
    {
        delete pair;
        pair = nullptr;
    }
    void SetUp() override
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, 60.0f, kWidth, kHeight);
        td.app.m_Settings.m_IntraOral.m_nSmoothIter = 0;
        td.app.m_Settings.m_IntraOral.m_fRegSeachRadFac = 3.0f;
    }
    void TearDown() override
    {
        if (Running()) {
            if (!tool->GetPlacedScans().empty() || tool->GetCurrentScan())
                td.services.ui.ExpectMessage(Tool::AbortQuestion, MsgResult::Yes);
            tool->OnAbort();
        }
        EXPECT_TRUE(td.services.ui.Done());
    }

    void Open()
    {
        tool = new ScriptedTool(script);
        ASSERT_TRUE(tool->Create(Tool::IDD));
    }
    bool Running() const { return tool && td.views.Current() == tool; }
    void Queue(const CObjTriMesh& mesh, const std::string& name) { script.imports.push_back(Named(mesh, name)); }
    // Both scans of the pair added; the second is moved away from its place.
    void AddBoth() { AddBoth(*pair); }
    void AddBoth(const orvena::test::IntraoralScanPair& scans)
    {
        Queue(scans.first, "Left");
        tool->OnAddScan();
        Queue(scans.second, "Right");
        tool->OnAddScan();
    }
    std::vector<bool> Buttons() const
    {
        std::vector<bool> enabled;
        for (const Tool::ButtonInfo& b : Tool::Buttons)
            enabled.push_back(tool->IsButtonEnabled(b.id));
        return enabled;
    }
    std::string Status(int pane)
    {
        std::string text;
        td.app.GetStatusText(text, pane);
        return text;
    }
    CORVAView& View() { return td.views.Main(); }
    // The largest distance of the current scan's overlap vertices from their
    // place on the jaw (where the first scan lies).
    float PlacementError() const
    {
        const CORVAScanTransform back = CORVAScanTransform(pair->motion.R, pair->motion.t).Inverse();
        float largest = 0.0f;
        for (int v : pair->secondOverlap) {
            float home[3];
            const CORVAPt& imported = pair->second.m_vPoints[static_cast<size_t>(v)];
            const float p[3] = {imported.x, imported.y, imported.z};
            back.ApplyToPoint(p, home);
            const CORVAPt& now = tool->GetCurrentScan()->m_vPoints[static_cast<size_t>(v)];
            largest = std::max(largest, std::hypot(now.x - home[0], now.y - home[1], now.z - home[2]));
        }
        return largest;
    }

    static orvena::test::IntraoralScanPair* pair;
    ToolDocument td;
    Script script;
    ScriptedTool* tool = nullptr;
};

orvena::test::IntraoralScanPair* IOMetaDlgTest::pair = nullptr;

TEST_F(IOMetaDlgTest, ButtonsFollowTheScansFromTheStart)
{
    Open();
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false, false, false, false, true}));
    EXPECT_EQ(tool->GetMode(), Tool::ModeIdle);
    EXPECT_EQ(tool->pickMode, PickModeNone);
    EXPECT_EQ(Status(1), "Current Scan: None");
    EXPECT_EQ(tool->GetWindow()->GetItemToolTip(Tool::IDC_PICK_POINT_ALIGNMENT), "Pick Point Alignment");
    float e[6];
    EXPECT_FALSE(tool->GetExtent(e[0], e[1], e[2], e[3], e[4], e[5]));

    // The first scan: only what needs a second one stays off.
    Queue(pair->first, "Left");
    tool->OnAddScan();
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, false, false, true, true}));
    EXPECT_EQ(tool->GetScanNames(), (std::vector<std::string>{"None", "Left"}));
    EXPECT_EQ(Status(0), "Ready");
    // The alignments are refused even when called: the first scan never moves.
    tool->OnInteractiveAlignment();
    tool->OnPickPointAlignment();
    tool->OnBestFitRegistration();
    EXPECT_EQ(tool->GetMode(), Tool::ModeIdle);
    EXPECT_EQ(LargestShift(*tool->GetCurrentScan(), pair->first), 0.0f);

    // The second scan: everything on.
    td.services.ui.AllowMessageStartingWith(Tool::AutoAlignFailed);
    Queue(pair->second, "Right");
    tool->OnAddScan();
    EXPECT_EQ(Buttons(), (std::vector<bool>(7, true)));
    EXPECT_EQ(tool->GetPlacedScans().size(), 1u);
    EXPECT_EQ(tool->GetPlacedMesh().GetNumTriangles(), pair->first.GetNumTriangles());
    EXPECT_EQ(LargestShift(*tool->GetPlacedScans()[0], pair->first), 0.0f);

    // Delete Last Scan: back to one placed scan, nothing to align.
    tool->OnDeleteLastScan();
    EXPECT_EQ(tool->GetCurrentScan(), nullptr);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false, false, false, true, true}));
    EXPECT_EQ(tool->GetScanNames(), (std::vector<std::string>{"None", "Left"}));
}

TEST_F(IOMetaDlgTest, TheSmoothingSettingDecidesWhetherTheScanItselfIsSmoothed)
{
    for (int iterations : {0, 2}) {
        SCOPED_TRACE(iterations);
        td.app.m_Settings.m_IntraOral.m_nSmoothIter = iterations;
        Open();
        Queue(pair->first, "Left");
        tool->OnAddScan();
        const float scanMoved = LargestShift(*tool->GetCurrentScan(), pair->first);
        const float featureMoved = LargestShift(tool->GetFeatureMesh(), pair->first);
        ASSERT_EQ(tool->GetFeatureMesh().GetNumPoints(), pair->first.GetNumPoints());
        if (iterations == 0) {
            EXPECT_EQ(scanMoved, 0.0f);
            EXPECT_GT(featureMoved, 0.0f);   // the features are computed on a smoothed copy
        } else {
            EXPECT_GT(scanMoved, 0.0f);
            EXPECT_EQ(LargestShift(tool->GetFeatureMesh(), *tool->GetCurrentScan()), 0.0f);
        }
        td.services.ui.ExpectMessage(Tool::AbortQuestion, MsgResult::Yes);
        tool->OnAbort();
        EXPECT_FALSE(Running());
    }
}

TEST_F(IOMetaDlgTest, AbortAsksOnceAScanIsThereAndNoKeepsTheTool)
{
    Open();
    tool->OnAbort();   // nothing imported: closes without asking
    EXPECT_FALSE(Running());

    Open();
    Queue(pair->first, "Left");
    tool->OnAddScan();
    td.services.ui.ExpectMessage(Tool::AbortQuestion, MsgResult::No);
    tool->OnAbort();
    ASSERT_TRUE(Running());
    EXPECT_NE(tool->GetCurrentScan(), nullptr);
    td.services.ui.ExpectMessage(Tool::AbortQuestion, MsgResult::Yes);
    tool->OnAbort();
    EXPECT_FALSE(Running());
    EXPECT_EQ(td.doc.GetObjects().GetFirst(), nullptr);
}

TEST_F(IOMetaDlgTest, AnImportThatGivesNothingKeepsThePlacedScans)
{
    Open();
    Queue(pair->first, "Left");
    tool->OnAddScan();
    tool->OnAddScan();   // the script is empty: the first scan is placed, nothing current
    EXPECT_EQ(tool->GetPlacedScans().size(), 1u);
    EXPECT_EQ(tool->GetCurrentScan(), nullptr);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false, false, false, true, true}));
    tool->OnDeleteLastScan();   // nothing current: nothing deleted
    EXPECT_EQ(tool->GetPlacedScans().size(), 1u);
}

TEST_F(IOMetaDlgTest, EscapeEndsOnlyTheAlignmentAndPickingModes)
{
    Open();
    td.services.ui.AllowMessageStartingWith(Tool::AutoAlignFailed);
    AddBoth();

    // Idle: nothing happens.
    td.app.SetStatusText("marker", 0);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    EXPECT_EQ(Status(0), "marker");

    tool->OnInteractiveAlignment();
    EXPECT_EQ(tool->GetMode(), Tool::ModeAlign);
    EXPECT_EQ(View().GetInteractionMode(), Tool::ViewModeDrag);
    EXPECT_EQ(Status(0), Tool::AlignHint);
    EXPECT_FALSE(tool->IsButtonEnabled(Tool::IDC_ADD_SCAN));

    // During a drag (modes 1 and 2) Escape does nothing either.
    for (bool right : {false, true}) {
        SCOPED_TRACE(right);
        if (right)
            View().OnRButtonDown(200, 200, CORVAView::MK_RBUTTON);
        else
            View().OnLButtonDown(200, 200, CORVAView::MK_LBUTTON);
        const int dragging = right ? Tool::ModeMoving : Tool::ModeRotating;
        EXPECT_EQ(tool->GetMode(), dragging);
        tool->OnKeyDown(Tool::KeyEscape, 1, 0);
        EXPECT_EQ(tool->GetMode(), dragging);
        if (right)
            View().OnRButtonUp(200, 200, 0);
        else
            View().OnLButtonUp(200, 200, 0);
        EXPECT_EQ(tool->GetMode(), Tool::ModeAlign);
    }

    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    EXPECT_EQ(tool->GetMode(), Tool::ModeIdle);
    EXPECT_EQ(View().GetInteractionMode(), 0);
    EXPECT_EQ(Status(0), "Ready");
    EXPECT_EQ(Buttons(), (std::vector<bool>(7, true)));

    // Picking on the current scan, then on the placed ones.
    for (int escapeIn : {Tool::ModePickMeasured, Tool::ModePickNominal}) {
        SCOPED_TRACE(escapeIn);
        tool->OnPickPointAlignment();
        EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false, false, false, true}));
        EXPECT_EQ(View().GetInteractionMode(), Tool::ViewModePick);
        if (escapeIn == Tool::ModePickNominal) {
            CObjTriMesh& scan = *tool->GetCurrentScan();
            tool->OnObjectPicked(&scan, -1, 0, &scan.m_vPoints[static_cast<size_t>(scan.m_vTriangles[0].i0)].x, 0);
            tool->OnKeyDown(Tool::KeyReturn, 1, 0);
        }
        EXPECT_EQ(tool->GetMode(), escapeIn);
        tool->OnKeyDown(Tool::KeyEscape, 1, 0);
        EXPECT_EQ(tool->GetMode(), Tool::ModeIdle);
        EXPECT_EQ(View().GetInteractionMode(), 0);
        EXPECT_EQ(Buttons(), (std::vector<bool>(7, true)));
    }
}

TEST_F(IOMetaDlgTest, ReturnWithoutPicksGoesBackToIdle)
{
    Open();
    td.services.ui.AllowMessageStartingWith(Tool::AutoAlignFailed);
    AddBoth();
    tool->OnPickPointAlignment();
    ASSERT_EQ(tool->GetMode(), Tool::ModePickMeasured);
    EXPECT_EQ(Status(0), Tool::PickMeasuredHint);
    tool->PreTranslateMessage(Tool::KeyReturn);
    EXPECT_EQ(tool->GetMode(), Tool::ModeIdle);
    EXPECT_EQ(Status(0), "Ready");
    EXPECT_EQ(View().GetInteractionMode(), 0);
    EXPECT_EQ(Buttons(), (std::vector<bool>(7, true)));
}

// Three pairs picked exactly where the scans correspond: picking ends with
// the third counterpart and lays the scan onto its place.
TEST_F(IOMetaDlgTest, PickingEndsWhenTheCountsAreEqualAndPlacesTheScan)
{
    orvena::test::IntraoralScanPair moved = *pair;
    orvena::test::MoveSecondScanRandomly(moved, 7u, 20.0f, 5.0f);
    Open();
    td.services.ui.AllowMessageStartingWith(Tool::AutoAlignFailed);
    AddBoth(moved);
    CObjTriMesh& scan = *tool->GetCurrentScan();
    CObjTriMesh& placed = *tool->GetPlacedScans()[0];
    const CORVAScanTransform back = CORVAScanTransform(moved.motion.R, moved.motion.t).Inverse();

    tool->OnPickPointAlignment();
    const size_t n = moved.secondOverlap.size();
    const int picked[3] = {moved.secondOverlap[n / 8], moved.secondOverlap[n / 2], moved.secondOverlap[7 * n / 8]};
    std::vector<std::array<float, 3>> homes;
    for (int v : picked) {
        const auto tri = std::find_if(scan.m_vTriangles.begin(), scan.m_vTriangles.end(),
                                      [v](const CORVAMeshTri& t) { return t.CornerSlot(v) >= 0; });
        ASSERT_NE(tri, scan.m_vTriangles.end());
        const CORVAPt& p = scan.m_vPoints[static_cast<size_t>(v)];
        const float at[3] = {p.x, p.y, p.z};
        tool->OnObjectPicked(&scan, -1, static_cast<int>(tri - scan.m_vTriangles.begin()), at, 0);
        const CORVAPt& imported = moved.second.m_vPoints[static_cast<size_t>(v)];
        const float o[3] = {imported.x, imported.y, imported.z};
        std::array<float, 3> home{};
        back.ApplyToPoint(o, home.data());
        homes.push_back(home);
    }
    EXPECT_EQ(tool->m_SrcPts.GetNumPoints(), 3);
    tool->OnReturn();
    ASSERT_EQ(tool->GetMode(), Tool::ModePickNominal);
    EXPECT_EQ(Status(0), "LMB to move/rotate/zoom, RMB to pick 3 points on nominal objects, ESC to abort");
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{&placed});

    for (size_t k = 0; k < homes.size(); ++k) {
        float u = 0, v = 0, d = 0;
        CORVAMeshTri* tri = placed.FindClosestTriangle(homes[k].data(), -1.0f, u, v, d);
        ASSERT_NE(tri, nullptr);
        tool->OnObjectPicked(&placed, -1, placed.GetTriangleIndex(tri), homes[k].data(), 0);
        EXPECT_EQ(tool->GetMode(), k + 1 < homes.size() ? Tool::ModePickNominal : Tool::ModeIdle) << k;
    }
    EXPECT_EQ(View().GetInteractionMode(), 0);
    EXPECT_EQ(Buttons(), (std::vector<bool>(7, true)));
    // The picked pairs of the scan moved with it onto their counterparts.
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& s = tool->m_SrcPts.m_vPoints[static_cast<size_t>(k)];
        EXPECT_NEAR(std::hypot(s.x - homes[k][0], s.y - homes[k][1], s.z - homes[k][2]), 0.0f, 1e-3f) << k;
    }
    const CORVAScanTransform motion = CORVAScanTransform(moved.motion.R, moved.motion.t);
    float largest = 0.0f;
    for (int v : moved.secondOverlap) {
        const CORVAPt& o = moved.second.m_vPoints[static_cast<size_t>(v)];
        float p[3] = {o.x, o.y, o.z}, home[3];
        motion.Inverse().ApplyToPoint(p, home);
        const CORVAPt& now = scan.m_vPoints[static_cast<size_t>(v)];
        largest = std::max(largest, std::hypot(now.x - home[0], now.y - home[1], now.z - home[2]));
    }
    EXPECT_LT(largest, 0.05f);
}

TEST_F(IOMetaDlgTest, DragsInTheViewTurnAndShiftTheScanAndShiftAtThePressNavigates)
{
    Open();
    td.services.ui.AllowMessageStartingWith(Tool::AutoAlignFailed);
    AddBoth();
    tool->OnInteractiveAlignment();
    CObjTriMesh& scan = *tool->GetCurrentScan();
    float centre[3];
    std::copy(tool->GetRotationCentre(), tool->GetRotationCentre() + 3, centre);

    // Shift at the press: the view keeps the drag, nothing moves.
    CObjTriMesh before = scan;
    View().OnLButtonDown(200, 200, CORVAView::MK_LBUTTON | CORVAView::MK_SHIFT);
    View().OnMouseMove(240, 220, CORVAView::MK_LBUTTON | CORVAView::MK_SHIFT);
    View().OnLButtonUp(240, 220, CORVAView::MK_SHIFT);
    View().OnRButtonDown(200, 200, CORVAView::MK_RBUTTON | CORVAView::MK_SHIFT);
    View().OnMouseMove(240, 220, CORVAView::MK_RBUTTON | CORVAView::MK_SHIFT);
    View().OnRButtonUp(240, 220, CORVAView::MK_SHIFT);
    EXPECT_EQ(LargestShift(scan, before), 0.0f);
    EXPECT_EQ(tool->GetMode(), Tool::ModeAlign);

    // Right drag: 40 pixels right and 20 down are 12 mm in x and -6 mm in y
    // (120 mm over 400 pixels); the rotation centre goes along.
    View().OnRButtonDown(200, 200, CORVAView::MK_RBUTTON);
    View().OnMouseMove(220, 210, CORVAView::MK_RBUTTON);
    View().OnMouseMove(240, 220, CORVAView::MK_RBUTTON);
    View().OnRButtonUp(240, 220, 0);
    for (size_t i = 0; i < scan.m_vPoints.size(); i += 97) {
        EXPECT_NEAR(scan.m_vPoints[i].x - before.m_vPoints[i].x, 12.0f, 1e-3f);
        EXPECT_NEAR(scan.m_vPoints[i].y - before.m_vPoints[i].y, -6.0f, 1e-3f);
        EXPECT_NEAR(scan.m_vPoints[i].z - before.m_vPoints[i].z, 0.0f, 1e-3f);
    }
    EXPECT_NEAR(tool->GetRotationCentre()[0], centre[0] + 12.0f, 1e-3f);
    EXPECT_NEAR(tool->GetRotationCentre()[1], centre[1] - 6.0f, 1e-3f);
    float box[6];
    scan.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    float beforeBox[6];
    before.GetBoundingBox(beforeBox[0], beforeBox[1], beforeBox[2], beforeBox[3], beforeBox[4], beforeBox[5]);
    EXPECT_NEAR(box[0], beforeBox[0] + 12.0f, 1e-3f);

    // Left drag with Shift held during it: a turn about the viewing direction
    // (z here), which keeps every z and the distances from the centre's axis.
    before = scan;
    const float* c = tool->GetRotationCentre();
    View().OnLButtonDown(200, 200, CORVAView::MK_LBUTTON);
    View().OnMouseMove(300, 200, CORVAView::MK_LBUTTON | CORVAView::MK_SHIFT);
    View().OnLButtonUp(300, 200, CORVAView::MK_SHIFT);
    EXPECT_EQ(tool->GetMode(), Tool::ModeAlign);
    for (size_t i = 0; i < scan.m_vPoints.size(); i += 97) {
        const CORVAPt &p = scan.m_vPoints[i], &q = before.m_vPoints[i];
        EXPECT_NEAR(p.z, q.z, 1e-3f);
        EXPECT_NEAR(std::hypot(p.x - c[0], p.y - c[1]), std::hypot(q.x - c[0], q.y - c[1]), 1e-3f);
    }
    // A quarter turn: 100 of 400 pixels.
    const size_t probe = scan.m_vPoints.size() / 3;
    const double a0 = std::atan2(before.m_vPoints[probe].y - c[1], before.m_vPoints[probe].x - c[0]);
    const double a1 = std::atan2(scan.m_vPoints[probe].y - c[1], scan.m_vPoints[probe].x - c[0]);
    EXPECT_NEAR(std::fabs(std::remainder(a1 - a0, 2 * M_PI)), M_PI / 4, 1e-3);

    // Left drag without Shift: a turn about an axis in the screen plane,
    // which changes z.
    before = scan;
    View().OnLButtonDown(200, 200, CORVAView::MK_LBUTTON);
    View().OnMouseMove(200, 240, CORVAView::MK_LBUTTON);
    View().OnLButtonUp(200, 240, 0);
    float zChange = 0.0f;
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i)
        zChange = std::max(zChange, std::fabs(scan.m_vPoints[i].z - before.m_vPoints[i].z));
    EXPECT_GT(zChange, 1.0f);
    // The placed scan stayed.
    EXPECT_EQ(LargestShift(*tool->GetPlacedScans()[0], pair->first), 0.0f);
}

TEST_F(IOMetaDlgTest, ReturnInTheAlignmentShiftsTheScanOntoThePlacedOnesAlongTheView)
{
    Open();
    td.services.ui.AllowMessageStartingWith(Tool::AutoAlignFailed);
    AddBoth();
    // Wherever the placement put it: the second scan on its place but 2 mm
    // off along y, the direction most of the jaw's surface faces. Seen
    // along y, the shift along the viewing direction takes it back.
    CObjTriMesh& scan = *tool->GetCurrentScan();
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i) {
        scan.m_vPoints[i] = pair->second.m_vPoints[i];
        scan.m_vPoints[i].y += 2.0f;
    }
    // An orthographic camera on the -y side looking toward +y: eye
    // coordinates (x, z, -y).
    const double projection[16] = {1.0 / 60, 0, 0, 0, 0, 1.0 / 60, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1};
    const double modelview[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -20, 0, 1};
    const int viewport[4] = {0, 0, kWidth, kHeight};
    View().SetCamera(modelview, projection, viewport);
    float towardEye[3];
    View().GetViewDirection(towardEye);
    ASSERT_NEAR(towardEye[1], -1.0f, 1e-6f);
    scan.ComputeBoundingBox();
    ASSERT_GT(PlacementError(), 1.9f);
    tool->OnInteractiveAlignment();
    td.CaptureLog();
    tool->OnKeyDown(Tool::KeyReturn, 1, 0);
    EXPECT_EQ(Status(0), Tool::AlignedHint);
    EXPECT_NE(td.LogText().find("SamplePts: 500\n"), std::string::npos);
    EXPECT_NE(td.LogText().find("m_DestPts: "), std::string::npos);
    EXPECT_LT(PlacementError(), 0.1f);
    EXPECT_EQ(tool->GetMode(), Tool::ModeAlign);
}

TEST_F(IOMetaDlgTest, MergeAndExitAddsTheMergedScanOrKeepsTheToolWhenTheMergeFails)
{
    Open();
    td.services.ui.AllowMessageStartingWith(Tool::AutoAlignFailed);
    AddBoth();
    CObjTriMesh* current = tool->GetCurrentScan();

    // A failure, and a success without a mesh: the message, nothing added,
    // the tool open with both scans.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        script.mergeResult = empty ? 0 : -1;
        script.mergeEmpty = empty;
        td.services.ui.ExpectMessage(Tool::MergeFailed);
        tool->OnMergeAndExit();
        ASSERT_TRUE(Running());
        EXPECT_EQ(td.doc.GetObjects().GetFirst(), nullptr);
        std::string none;
        EXPECT_EQ(td.doc.m_Undo.GetLabel(none), -1);
        EXPECT_EQ(tool->GetCurrentScan(), current);
        EXPECT_EQ(tool->GetPlacedScans().size(), 1u);
        EXPECT_EQ(Buttons(), (std::vector<bool>(7, true)));
    }
    EXPECT_EQ(script.mergedScanCounts, (std::vector<size_t>{2, 2}));

    script.mergeResult = 0;
    script.mergeEmpty = false;
    std::string label;
    tool->OnMergeAndExit();
    EXPECT_FALSE(Running());
    CORVAObject* added = td.doc.GetObjects().GetFirst();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetNext(), nullptr);
    EXPECT_EQ(added->GetName(), "Intraoral Scan");
    EXPECT_EQ(added->GetStatus(), "Merged");
    auto* mesh = dynamic_cast<CObjTriMesh*>(added);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumTriangles(), pair->first.GetNumTriangles() + pair->second.GetNumTriangles());
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Intraoral Scan");
}

}   // namespace

namespace {

TEST_F(IOMetaDlgTest, BestFitLaysTheScanOntoThePlacedOnesOrSaysItFailed)
{
    Open();
    td.services.ui.AllowMessageStartingWith(Tool::AutoAlignFailed);
    AddBoth();
    // The second scan near its place: a small turn and shift off.
    CObjTriMesh& scan = *tool->GetCurrentScan();
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i)
        scan.m_vPoints[i] = pair->second.m_vPoints[i];
    scan.ComputeBoundingBox();
    float centre[3];
    scan.m_bCenterValid = 0;
    scan.GetCenter(centre);
    const orvena::test::ScanMotion off = orvena::test::MakeRandomMotion(3u, 2.0f, 0.5f, centre);
    tool->ApplyToCurrentScan(CORVAScanTransform(off.R, off.t));
    ASSERT_GT(PlacementError(), 0.2f);

    td.CaptureLog();
    tool->OnBestFitRegistration();
    EXPECT_NE(td.LogText().find("Registration result: "), std::string::npos);
    // The registration stops on its relative change: a second run, as the
    // user would press the button again, comes closer still.
    EXPECT_LT(PlacementError(), 0.15f);
    tool->OnBestFitRegistration();
    EXPECT_LT(PlacementError(), 0.06f);

    // Placed scans far away from the scan: no pairs within the search radius.
    for (CORVAPt& p : scan.m_vPoints)
        p.x += 500.0f;
    scan.ComputeBoundingBox();
    CObjTriMesh before = scan;
    td.services.ui.ExpectMessage(Tool::BestFitFailed);
    tool->OnBestFitRegistration();
    EXPECT_EQ(LargestShift(scan, before), 0.0f);
}

}   // namespace

namespace {

// The second of two full-density scans, moved away from its place, is laid
// onto the first by its feature patterns; the first never moves.
TEST(IOMetaDlgPlacement, TheSecondScanIsPlacedByItsFeaturesAndTheFirstStays)
{
    ToolDocument td;
    orvena::test::IntraoralScanPair scans = orvena::test::MakeIntraoralScans();
    orvena::test::MoveSecondScanRandomly(scans, 11u, 25.0f, 8.0f);
    Script script;
    script.imports.push_back(Named(scans.first, "Left"));
    script.imports.push_back(Named(scans.second, "Right"));
    auto* tool = new ScriptedTool(script);
    ASSERT_TRUE(tool->Create(Tool::IDD));
    tool->OnAddScan();
    tool->OnAddScan();
    ASSERT_EQ(tool->GetPlacedScans().size(), 1u);
    EXPECT_EQ(LargestShift(*tool->GetPlacedScans()[0], scans.first), 0.0f);

    const CORVAScanTransform back = CORVAScanTransform(scans.motion.R, scans.motion.t).Inverse();
    float largest = 0.0f;
    for (int v : scans.secondOverlap) {
        const CORVAPt& o = scans.second.m_vPoints[static_cast<size_t>(v)];
        const float p[3] = {o.x, o.y, o.z};
        float home[3];
        back.ApplyToPoint(p, home);
        const CORVAPt& now = tool->GetCurrentScan()->m_vPoints[static_cast<size_t>(v)];
        largest = std::max(largest, std::hypot(now.x - home[0], now.y - home[1], now.z - home[2]));
    }
    EXPECT_LT(largest, 0.05f);
    EXPECT_TRUE(td.services.ui.Messages().empty());
    td.services.ui.ExpectMessage(Tool::AbortQuestion, MsgResult::Yes);
    tool->OnAbort();
    EXPECT_TRUE(td.services.ui.Done());
}

}   // namespace

namespace {

// One pair only: the registration of the scan onto the placed ones starts
// from the picked pair and its normals and turns about it to the best fit.
// A second scan of the same part of the jaw, a little off.
TEST_F(IOMetaDlgTest, OnePickedPairStartsARegistrationFromIt)
{
    Open();
    Queue(pair->first, "Left");
    tool->OnAddScan();
    td.services.ui.AllowMessageStartingWith(Tool::AutoAlignFailed);
    Queue(pair->first, "Left again");
    tool->OnAddScan();
    CObjTriMesh& scan = *tool->GetCurrentScan();
    for (size_t i = 0; i < scan.m_vPoints.size(); ++i)
        scan.m_vPoints[i] = pair->first.m_vPoints[i];
    scan.ComputeBoundingBox();
    float centre[3];
    scan.m_bCenterValid = 0;
    scan.GetCenter(centre);
    const orvena::test::ScanMotion off = orvena::test::MakeRandomMotion(4u, 3.0f, 1.0f, centre);
    tool->ApplyToCurrentScan(CORVAScanTransform(off.R, off.t));
    const auto error = [&] { return LargestShift(scan, pair->first); };
    const float before = error();
    ASSERT_GT(before, 0.3f);

    tool->OnPickPointAlignment();
    const int v = scan.m_vTriangles[scan.m_vTriangles.size() / 2].i0;
    const float at[3] = {scan.m_vPoints[static_cast<size_t>(v)].x, scan.m_vPoints[static_cast<size_t>(v)].y,
                         scan.m_vPoints[static_cast<size_t>(v)].z};
    tool->OnObjectPicked(&scan, -1, static_cast<int>(scan.m_vTriangles.size() / 2), at, 0);
    tool->OnReturn();
    CObjTriMesh& placed = *tool->GetPlacedScans()[0];
    const CORVAPt& home = placed.m_vPoints[static_cast<size_t>(v)];
    const float target[3] = {home.x, home.y, home.z};
    tool->OnObjectPicked(&placed, -1, static_cast<int>(placed.m_vTriangles.size() / 2), target, 0);
    EXPECT_EQ(tool->GetMode(), Tool::ModeIdle);
    EXPECT_EQ(Buttons(), (std::vector<bool>(7, true)));
    EXPECT_LT(error(), 0.25f * before);
}

}   // namespace

namespace {

// A flat patch without a single feature point: its placement must fail.
CObjTriMesh FlatPatch()
{
    CObjTriMesh mesh;
    constexpr int n = 40;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            CORVAPt p;
            p.x = 0.25f * i, p.y = 0.25f * j, p.nz = 1.0f;
            mesh.AddVertex(p);
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            mesh.m_vTriangles.emplace_back(a, a + 1, a + n + 1);
            mesh.m_vTriangles.emplace_back(a, a + n + 1, a + n);
        }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST_F(IOMetaDlgTest, AFailedPlacementSaysSoAndLeavesTheScanThirtyMillimetresAside)
{
    Open();
    Queue(pair->first, "Left");
    tool->OnAddScan();
    const std::vector<std::string> firstTexts = td.services.status.Texts(0);
    const CObjTriMesh flat = FlatPatch();
    Queue(flat, "Flat");
    td.services.ui.ExpectMessage(Tool::AutoAlignFailed);
    tool->OnAddScan();
    ASSERT_NE(tool->GetCurrentScan(), nullptr);
    const CObjTriMesh& scan = *tool->GetCurrentScan();
    ASSERT_EQ(scan.GetNumPoints(), flat.GetNumPoints());
    for (size_t i = 0; i < flat.m_vPoints.size(); ++i) {
        EXPECT_EQ(scan.m_vPoints[i].x, flat.m_vPoints[i].x);
        EXPECT_EQ(scan.m_vPoints[i].y, flat.m_vPoints[i].y + Tool::NewScanOffsetY);
        EXPECT_EQ(scan.m_vPoints[i].z, flat.m_vPoints[i].z);
    }
    float box[6];
    scan.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[2], Tool::NewScanOffsetY);
    EXPECT_EQ(LargestShift(*tool->GetPlacedScans()[0], pair->first), 0.0f);
    // Zoom to fit takes in both scans.
    float e[6], first[6];
    ASSERT_TRUE(tool->GetExtent(e[0], e[1], e[2], e[3], e[4], e[5]));
    pair->first.GetBoundingBox(first[0], first[1], first[2], first[3], first[4], first[5]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(e[2 * k], std::min(first[2 * k], box[2 * k])) << k;
        EXPECT_EQ(e[2 * k + 1], std::max(first[2 * k + 1], box[2 * k + 1])) << k;
    }
    // The corrections stay possible.
    EXPECT_EQ(Buttons(), (std::vector<bool>(7, true)));

    // The steps as the status shows them: the first scan is not aligned.
    const auto inOrder = [](const std::vector<std::string>& texts, const std::vector<std::string>& steps) {
        size_t k = 0;
        for (const std::string& text : texts)
            if (k < steps.size() && text == steps[k])
                ++k;
        return k == steps.size();
    };
    EXPECT_TRUE(inOrder(firstTexts, {"Pre-Processing...", "Reading...", "Smoothing...", "Ready"}));
    EXPECT_EQ(std::count(firstTexts.begin(), firstTexts.end(), "Aligning..."), 0);
    const std::vector<std::string> all = td.services.status.Texts(0);
    const std::vector<std::string> second(all.begin() + static_cast<std::ptrdiff_t>(firstTexts.size()), all.end());
    EXPECT_TRUE(inOrder(second, {"Pre-Processing...", "Reading...", "Smoothing...", "Aligning...", "Ready"}));
}

}   // namespace
