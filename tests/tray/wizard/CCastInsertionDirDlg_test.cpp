// The insertion direction tool driven headless through the views' protocol
// on the box with an overhang (a shelf over a wall, so the vertical leaves an
// undercut) seen from above: Return without a turn, Escape after turns, the
// drag's angle, the navigation modes, the depth read-out in the side views,
// the accepted direction and frame, the colour ramp, the missing objects,
// the close question, and the overlay by pixel probes.

#include "tray/wizard/CCastInsertionDirDlg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMathCore.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/TrayFixtures.h"

namespace {

using Tool = CCastInsertionDirDlg;

// The drag angles expected below depend on this size: a free drag turns by pi over the height of
// 800 per pixel, and the turns of the other navigation modes by pi over the width of 1000. The
// tests write those two numbers out, so a change here has to be carried over to them.
constexpr int kWidth = 1000;
constexpr int kHeight = 800;

using orvena::test::ClosingWizard;
using orvena::test::RecordingOwner;

// The angle is twice the arc cosine of the quaternion's scalar part. Since q and -q are the same
// turn, the absolute value folds both onto one angle from 0 to pi. The bound of 1 catches a scalar
// part that rounding pushed slightly above it, for which acos would give NaN.
float AngleOf(const CORVAQTrafo& q) { return 2.0f * static_cast<float>(std::acos(std::min(1.0, std::fabs(q.m_dQw)))); }

// A test builds its objects with Standard or the Add methods, opens the tool and then sends it the
// moves, keys and commands a view or the wizard would send. The plain pointers to model and
// direction only observe: the document owns both objects, and while the tool runs the undo step
// holds the source model. After a DeleteById they dangle until the next Standard.
class InsertionDirTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Half the free turn per pixel. The factor 0.5 in the expected angles of the tests comes
        // from here.
        td.app.m_Settings.m_fAlignFactor = 0.5f;
        // The views are centred on (5, 5), which puts that point at pixel (500, 400) of the main
        // view and at (200, 200) of the side views. The drags and hovers below start from these
        // pixels.
        td.views.Main().LookDownZ(5.0f, 5.0f, 15.0f, kWidth, kHeight);
        td.views.views[1].LookDownZ(5.0f, 5.0f, 15.0f, 400, 400);
        td.views.views[2].LookDownZ(5.0f, 5.0f, 15.0f, 400, 400);
        // In mode 2 a plain left drag turns the model freely. Tests that need another mode set it
        // before Open.
        td.views.Main().SetNavigationMode(2);
        CORVAView::SetSideViews(&td.views.views[1], &td.views.views[2]);
        // The switch is static and captures this fixture, so it has to be taken back in TearDown.
        // Otherwise a later tool would call into a destroyed object.
        Tool::SetSideViewSwitch([this](bool show) { sideViews.push_back(show); });
    }
    void TearDown() override
    {
        // A test that looks at the running tool leaves it to Escape here.
        if (Running())
            tool->OnKeyDown(Tool::KeyEscape, 1, 0);
        // Both registrations are static and refer to this fixture's members, which are gone before
        // the next test starts.
        Tool::SetSideViewSwitch(nullptr);
        CORVAView::SetSideViews(nullptr, nullptr);
    }

    // Names and status are set once the object is in the document. The status "Calculated" lets
    // the start test tell the source from the oriented copy, which carries "OrientatedNew".
    void AddModel(CObjTriMesh mesh)
    {
        auto owned = std::make_unique<CObjTriMesh>(std::move(mesh));
        model = owned.get();
        model->UpdateNormals(false);
        model->ComputeBoundingBox();
        // No two vertices share a tag: they run 3, 10, 17 and so on. A tag that was lost, swapped
        // with a neighbour's or left over from the analysis therefore shows when the tags are
        // compared after Escape.
        for (size_t i = 0; i < model->m_vPoints.size(); ++i)
            model->m_vPoints[i].tag = static_cast<int32_t>(7 * i + 3);
        // The null first argument means that no object is replaced. The document takes the
        // released pointer, and model goes on pointing at the same object.
        td.doc.AddObject(nullptr, owned.release(), 0);
        model->SetName("OptDirModel");
        model->SetStatus("Calculated");
    }
    // The direction is a cloud of two points: a base at (1, 2, 3) whose normal is d, and a tip 25
    // units along d. For d = +z the tip lies at z = 3 + 25 = 28, the value the cancel test looks
    // for.
    void AddDirection(const float d[3])
    {
        auto owned = std::make_unique<CObjPtCloud>();
        CORVAPt base;
        base.x = 1.0f;
        base.y = 2.0f;
        base.z = 3.0f;
        base.nx = d[0];
        base.ny = d[1];
        base.nz = d[2];
        owned->AddPoint(base);
        // The copy gives the tip the same normal as the base; only its position moves.
        CORVAPt tip = base;
        tip.x += 25.0f * d[0];
        tip.y += 25.0f * d[1];
        tip.z += 25.0f * d[2];
        owned->AddPoint(tip);
        owned->ComputeBoundingBox();
        direction = owned.get();
        td.doc.AddObject(nullptr, owned.release(), 0);
        direction->SetName("OptDir");
    }
    // One point 10 units out on the x axis is enough to see whether the cloud follows the turns.
    void AddSegments()
    {
        auto owned = std::make_unique<CObjPtCloud>();
        const float p[3] = {10.0f, 0.0f, 0.0f};
        owned->AddPoint(CORVAPt::At(p));
        owned->ComputeBoundingBox();
        segments = owned.get();
        td.doc.AddObject(nullptr, owned.release(), 0);
        segments->SetName("SegInfoCld");
    }
    void Standard(const float d[3])
    {
        AddModel(orvena::test::MakeBoxWithOverhang(1.0f));
        AddDirection(d);
    }
    // A new recorder for each run, so owner->ended counts the ends of this run alone. The old
    // recorder is destroyed here, hence an earlier tool must have ended before the next Open. The
    // result is null when the tool ends at once.
    Tool* Open()
    {
        owner = std::make_unique<RecordingOwner>();
        tool = Tool::Open(owner.get());
        return tool;
    }
    // The null test matters once a tool could not start: then the views have no current tool
    // either, and two null pointers would compare equal.
    bool Running() const { return td.views.Current() == tool && tool != nullptr; }
    // The first move sets the starting point and the second one turns. Nothing is released, so the
    // analysis does not run until Release. The view is set by hand because the tool decides by it
    // whether a left move may turn the model.
    void Drag(int x0, int y0, int x1, int y1, int flags = MouseKeyLeft)
    {
        tool->currentView = &td.views.Main();
        tool->OnMouseMove(x0, y0, flags);
        tool->OnMouseMove(x1, y1, flags);
    }
    void Release(int x, int y) { tool->OnLButtonUp(x, y, 0); }
    CORVAObject* Named(const char* name) { return td.doc.GetObjects().FindByName(name); }
    int CountStatus(const std::string& status)
    {
        int n = 0;
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            n += p->GetStatus() == status ? 1 : 0;
        return n;
    }

    // Declared first and so destroyed last, after the recorder.
    orvena::test::ToolDocument td;
    std::vector<bool> sideViews;
    CObjTriMesh* model = nullptr;
    CObjPtCloud* direction = nullptr;
    CObjPtCloud* segments = nullptr;
    std::unique_ptr<RecordingOwner> owner;
    Tool* tool = nullptr;
};

// A unit vector (0, -sin 10°, cos 10°), so opening on it makes the tool turn the model, whereas
// kUp already points along +z.
const float kTilted[3] = {0.0f, -0.17364818f, 0.98480775f};   // 10° about x
const float kUp[3] = {0.0f, 0.0f, 1.0f};

TEST_F(InsertionDirTest, StartTurnsTheModelOntoZAndHoldsTheSourceInTheUndoStep)
{
    Standard(kTilted);
    Open();
    ASSERT_TRUE(Running());
    EXPECT_TRUE(tool->IsActive());
    // The oriented mesh is a copy that takes over the source's name in the document. Looking up
    // "OptDirModel" therefore finds the copy while the tool runs and the source again afterwards.
    CObjTriMesh* oriented = tool->GetOrientedModel();
    ASSERT_NE(oriented, nullptr);
    EXPECT_EQ(Named("OptDirModel"), oriented);
    EXPECT_EQ(oriented->GetStatus(), "OrientatedNew");
    EXPECT_EQ(oriented->GetVisible(), 0);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Insertion Direction");
    ASSERT_EQ(td.doc.m_Undo.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(td.doc.m_Undo.GetRemovedObjects()[0], model);
    // "OptDir" shows +z while the tool runs; the main view leaves it out.
    EXPECT_FLOAT_EQ(direction->m_vPoints[0].nz, 1.0f);
    EXPECT_FLOAT_EQ(direction->m_vPoints[1].z - direction->m_vPoints[0].z, 25.0f);
    EXPECT_EQ(td.views.Main().GetHiddenObject(), direction->GetId());
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 3);
    EXPECT_EQ(tool->allowWheelZoom, 1);
    EXPECT_EQ(sideViews, std::vector<bool>{true});
    // Opening runs the first analysis, so the counts in the drag test start from 1.
    EXPECT_EQ(tool->GetAnalysisCount(), 1);
    EXPECT_EQ(td.services.status.GetText(0), "Ready");
    // The wheel is left to the view.
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 10, 10));
}

TEST_F(InsertionDirTest, ReturnWithoutATurnKeepsTheDirectionAndGivesTheModelItsUndercutDepths)
{
    Standard(kTilted);
    Open();
    // The depths are copied out first because the oriented mesh leaves the document when the tool
    // ends.
    std::vector<int32_t> orientedTags;
    for (const CORVAPt& p : tool->GetOrientedModel()->m_vPoints)
        orientedTags.push_back(p.tag);
    tool->OnKeyDown(Tool::KeyReturn, 1, 0);

    EXPECT_EQ(td.views.Current(), nullptr);
    ASSERT_EQ(owner->ended.size(), 1u);
    // The second number of the pair tells how the tool ended: 1 for accepted, 0 for cancelled.
    EXPECT_EQ(owner->ended[0], std::make_pair(0, 1));
    const CORVAPt& base = direction->m_vPoints[0];
    EXPECT_NEAR(base.nx, kTilted[0], 1e-5f);
    EXPECT_NEAR(base.ny, kTilted[1], 1e-5f);
    EXPECT_NEAR(base.nz, kTilted[2], 1e-5f);
    const CORVAPt& tip = direction->m_vPoints[1];
    EXPECT_NEAR(tip.x - base.x, 25.0f * kTilted[0], 1e-4f);
    EXPECT_NEAR(tip.y - base.y, 25.0f * kTilted[1], 1e-4f);
    EXPECT_NEAR(tip.z - base.z, 25.0f * kTilted[2], 1e-4f);
    // The source is back with the tags of the final analysis; no step remains.
    EXPECT_EQ(Named("OptDirModel"), model);
    EXPECT_EQ(CountStatus("OrientatedNew"), 0);
    EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
    // An assertion and not an expectation, since the loop below uses one index for both vectors.
    ASSERT_EQ(orientedTags.size(), model->m_vPoints.size());
    int undercut = 0;
    // Comparing tags alone would also pass if both meshes carried nothing but zeros. The counter
    // makes sure that real undercut depths were handed over.
    for (size_t i = 0; i < orientedTags.size(); ++i) {
        EXPECT_EQ(model->m_vPoints[i].tag, orientedTags[i]);
        undercut += orientedTags[i] > 0 ? 1 : 0;
    }
    EXPECT_GT(undercut, 0) << "the wall under the shelf is an undercut";
    EXPECT_EQ(model->GetVisible(), 1);
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
    EXPECT_EQ(sideViews, (std::vector<bool>{true, false}));
    // The insertion frame: x, y and the direction, an orthonormal frame.
    const float* frame = td.app.m_SharedData.m_fManualInsertionRotation;
    EXPECT_NEAR(frame[6], kTilted[0], 1e-5f);
    EXPECT_NEAR(frame[7], kTilted[1], 1e-5f);
    EXPECT_NEAR(frame[8], kTilted[2], 1e-5f);
    // The dot products of all pairs of rows: 1 where a row meets itself and 0 between different
    // rows.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const float dot = frame[3 * a] * frame[3 * b] + frame[3 * a + 1] * frame[3 * b + 1] +
                              frame[3 * a + 2] * frame[3 * b + 2];
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f);
        }
}

TEST_F(InsertionDirTest, EscapeAfterTurnsRestoresTheDirectionTheModelAndItsTags)
{
    Standard(kTilted);
    AddSegments();
    std::vector<int32_t> tags;
    for (const CORVAPt& p : model->m_vPoints)
        tags.push_back(p.tag);
    // The whole points are copied so that they can be compared without a tolerance below. A
    // direction that was merely turned back could differ in the last digits; the saved one has to
    // return exactly.
    const std::vector<CORVAPt> savedDirection = direction->m_vPoints;
    const CORVAPt segmentBefore = segments->m_vPoints[0];
    Open();
    Drag(500, 400, 540, 420);
    Release(540, 420);
    Drag(500, 400, 480, 360);
    Release(480, 360);
    // Makes sure there is something to take back. The drags add up to (20, -20) pixels, about 28.3
    // pixels, and at pi / 800 * 0.5 per pixel that is some 0.056 rad, just above the bound.
    EXPECT_GT(AngleOf(tool->GetTotalRotation()), 0.05f);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);

    ASSERT_EQ(owner->ended.size(), 1u);
    EXPECT_EQ(owner->ended[0], std::make_pair(0, 0));
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(direction->m_vPoints[k].x, savedDirection[k].x);
        EXPECT_EQ(direction->m_vPoints[k].y, savedDirection[k].y);
        EXPECT_EQ(direction->m_vPoints[k].z, savedDirection[k].z);
        EXPECT_EQ(direction->m_vPoints[k].nx, savedDirection[k].nx);
        EXPECT_EQ(direction->m_vPoints[k].ny, savedDirection[k].ny);
        EXPECT_EQ(direction->m_vPoints[k].nz, savedDirection[k].nz);
    }
    EXPECT_EQ(Named("OptDirModel"), model);
    EXPECT_EQ(CountStatus("OrientatedNew"), 0);
    EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
    // Stops at the first wrong vertex and names it, where an expectation would report the whole
    // mesh.
    for (size_t i = 0; i < tags.size(); ++i)
        ASSERT_EQ(model->m_vPoints[i].tag, tags[i]) << i;
    // "SegInfoCld" keeps the turns.
    const CORVAPt& segment = segments->m_vPoints[0];
    EXPECT_GT(std::fabs(segment.x - segmentBefore.x) + std::fabs(segment.y - segmentBefore.y) +
                  std::fabs(segment.z - segmentBefore.z),
              0.1f);
}

// Both ways come in the middle of a drag, as no button is released before them, and both have to
// put the direction back to +z with its tip at z = 28.
TEST_F(InsertionDirTest, CancelCommandAndCloseEndWithoutAccepting)
{
    for (const int way : {0, 1}) {
        SCOPED_TRACE(way);
        Standard(kUp);
        Open();
        Drag(500, 400, 560, 400);
        if (way == 0)
            tool->OnWizardMessage(Tool::CommandCancel, nullptr);
        else
            tool->Close();
        ASSERT_EQ(owner->ended.size(), 1u);
        EXPECT_EQ(owner->ended[0].second, 0);
        EXPECT_FLOAT_EQ(direction->m_vPoints[0].nz, 1.0f);
        EXPECT_FLOAT_EQ(direction->m_vPoints[1].z, 28.0f);
        EXPECT_EQ(Named("OptDirModel"), model);
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
        // The next round adds objects of the same names. Without the deletion the lookup by name
        // could find those of the first round.
        td.doc.GetObjects().DeleteById(model->GetId());
        td.doc.GetObjects().DeleteById(direction->GetId());
    }
}

TEST_F(InsertionDirTest, ADragOfTenPixelsTurnsByTenPiOverEightHundredTimesTheAlignFactor)
{
    Standard(kUp);
    Open();
    Drag(500, 400, 510, 400);
    // 10 pixels give 10 * pi / 800 * 0.5 = 0.019635 rad. The next line repeats the result as a
    // plain number, so that a slip in the formula shows too.
    EXPECT_NEAR(AngleOf(tool->GetTotalRotation()), 10.0f * 3.1415927f / 800.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(AngleOf(tool->GetTotalRotation()), 0.0196f, 1e-4f);
    // A horizontal drag turns about the screen's vertical (the world y here).
    const CORVAQTrafo& q = tool->GetTotalRotation();
    // The y part of a turn about y is the sine of half its angle. The absolute value leaves the
    // sense of the turn open, and x has to stay at zero.
    EXPECT_NEAR(std::fabs(q.m_dQy), std::sin(0.5 * 0.0196349), 1e-5);
    EXPECT_NEAR(q.m_dQx, 0.0, 1e-6);
    // The analysis runs only at the drag's end.
    EXPECT_EQ(tool->GetAnalysisCount(), 1);
    // Ten more pixels in the same drag, now 20 in all, and still no analysis before the button is
    // up.
    tool->OnMouseMove(520, 400, MouseKeyLeft);
    EXPECT_EQ(tool->GetAnalysisCount(), 1);
    Release(520, 400);
    EXPECT_EQ(tool->GetAnalysisCount(), 2);
    // A release at a new point turns by the rest, freely.
    Drag(500, 400, 500, 400);
    // The drag before this line only set its starting point at (500, 400), so the 10 pixels up to
    // the release are turned by the release itself. Together with the 20 pixels of the first drag
    // this makes three times 0.0196349.
    Release(510, 400);
    EXPECT_EQ(tool->GetAnalysisCount(), 3);
    EXPECT_NEAR(AngleOf(tool->GetTotalRotation()), 3.0f * 0.0196349f, 1e-4f);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

TEST_F(InsertionDirTest, NavigationModesAndCtrlChooseTheTurn)
{
    struct Row {
        int navigation;
        int flags;
        float angle;   // expected after a drag of (10, 0)
    };
    // 10 * pi / 1000 * 0.5 = 0.0157 rad, smaller than the 0.0196 of a free turn over the same ten
    // pixels, so the expected angle also tells which scale was used.
    const float quarter = 10.0f * 3.1415927f / 1000.0f * 0.5f;   // view axis and screen-up steps use w
    // Modes 1, 3 and 4 leave a plain left drag alone, while 6 and 7 turn by its horizontal part.
    // Holding Ctrl makes modes 1 and 4 turn as well. Mode 2 is not listed, because the test before
    // covers it.
    const Row rows[] = {
        {1, MouseKeyLeft, 0.0f},
        {3, MouseKeyLeft, 0.0f},
        {4, MouseKeyLeft, 0.0f},
        {6, MouseKeyLeft, quarter},
        {5, MouseKeyLeft, 0.0f},   // about screen x by dy = 0
        {7, MouseKeyLeft, quarter},
        {1, MouseKeyLeft | MouseKeyControl, quarter},
        {4, MouseKeyLeft | MouseKeyControl, quarter},
    };
    for (const Row& row : rows) {
        // Mode and flags packed into one number: the last two digits are the mouse flags, the
        // digits before them the mode.
        SCOPED_TRACE(row.navigation * 100 + row.flags);
        Standard(kUp);
        td.views.Main().SetNavigationMode(row.navigation);
        Open();
        Drag(500, 400, 510, 400, row.flags);
        EXPECT_NEAR(AngleOf(tool->GetTotalRotation()), row.angle, 1e-5f);
        tool->OnKeyDown(Tool::KeyEscape, 1, 0);
        td.doc.GetObjects().DeleteById(model->GetId());
        td.doc.GetObjects().DeleteById(direction->GetId());
    }
    // A left move from a side view turns nothing.
    Standard(kUp);
    td.views.Main().SetNavigationMode(2);
    Open();
    // Set directly, because Drag would switch back to the main view. The 30 pixels that follow
    // would turn the model if they came from there.
    tool->currentView = &td.views.views[1];
    tool->OnMouseMove(200, 200, MouseKeyLeft);
    tool->OnMouseMove(230, 200, MouseKeyLeft);
    EXPECT_NEAR(AngleOf(tool->GetTotalRotation()), 0.0f, 1e-7f);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

TEST_F(InsertionDirTest, AcceptedDirectionIsTheThirdRowOfTheTotalRotationAfterTheFrame)
{
    Standard(kTilted);
    Open();
    // The frame has to be read before the command, since the oriented model is gone once the tool
    // has ended. The total rotation is copied for the same reason.
    float R0[9], t0[3];
    tool->GetOrientedModel()->GetFrameRotation(R0);
    tool->GetOrientedModel()->GetFrameTranslation(t0);
    Drag(500, 400, 530, 380);
    Release(530, 380);
    const CORVAQTrafo total = tool->GetTotalRotation();
    tool->OnWizardMessage(Tool::CommandOk, nullptr);
    ASSERT_EQ(owner->ended.size(), 1u);
    EXPECT_EQ(owner->ended[0].second, 1);
    // M = Rt·R0 maps the model onto the oriented model: M·d = +z.
    const float* d = &direction->m_vPoints[0].nx;
    // The check takes the accepted direction through both turns, first the frame and then the
    // total rotation, and has to arrive at (0, 0, 1).
    float Rd[3];
    // The frame is stored row by row: entry (r, c) is R0[3 * r + c].
    for (int r = 0; r < 3; ++r)
        Rd[r] = R0[3 * r] * d[0] + R0[3 * r + 1] * d[1] + R0[3 * r + 2] * d[2];
    // The total rotation is stored column by column, so entry (r, c) is m_dR[r + 3 * c]. Reading
    // it like the frame above would apply the inverse turn.
    for (int r = 0; r < 3; ++r) {
        const double v = total.m_dR[r] * Rd[0] + total.m_dR[r + 3] * Rd[1] + total.m_dR[r + 6] * Rd[2];
        EXPECT_NEAR(v, r == 2 ? 1.0 : 0.0, 1e-5);
    }
    // Shows that the drag reached the accepted direction. Without it, a tool that kept the old
    // direction would be caught by the matrix check alone.
    EXPECT_GT(std::fabs(d[0] - kTilted[0]) + std::fabs(d[1] - kTilted[1]), 0.01f);
    const CORVAPt& base = direction->m_vPoints[0];
    const CORVAPt& tip = direction->m_vPoints[1];
    EXPECT_NEAR(tip.x - base.x, 25.0f * d[0], 1e-4f);
    EXPECT_NEAR(tip.z - base.z, 25.0f * d[2], 1e-4f);
    const float* frame = td.app.m_SharedData.m_fManualInsertionRotation;
    EXPECT_NEAR(frame[6], d[0], 1e-6f);
    EXPECT_NEAR(frame[7], d[1], 1e-6f);
    EXPECT_NEAR(frame[8], d[2], 1e-6f);
}

TEST_F(InsertionDirTest, TheDepthLabelComesFromASideViewAndShowsThereOnly)
{
    Standard(kUp);
    Open();
    // The shelf's underside at x in [10, 12]: its wall below is undercut.
    const CObjTriMesh& oriented = *tool->GetOrientedModel();
    // Over the main view: no label.
    tool->currentView = &td.views.Main();
    // Flags of 0 mean a pure hover, which is when the read-out appears.
    tool->OnMouseMove(500, 400, 0);
    EXPECT_TRUE(tool->GetLabelText().empty());
    // A side view looking down z onto the top at (5, 5).
    tool->currentView = &td.views.views[1];
    tool->OnMouseMove(200, 200, 0);
    EXPECT_EQ(tool->GetLabelView(), &td.views.views[1]);
    ASSERT_FALSE(tool->GetLabelText().empty());
    // The dot in second place and five characters in all fix the shape of the text, without tying
    // the test to one depth.
    EXPECT_EQ(tool->GetLabelText().find('.'), 1u);
    EXPECT_EQ(tool->GetLabelText().size(), 5u);
    // Right or middle button clears it without a redraw.
    const int updates = td.views.updates;
    // The label is gone at once, yet the count of view updates stays: the press itself asks for no
    // redraw.
    tool->OnMouseMove(201, 200, MouseKeyRight);
    EXPECT_TRUE(tool->GetLabelText().empty());
    EXPECT_EQ(td.views.updates, updates);
    // Off the model the label goes.
    tool->OnMouseMove(200, 200, 0);
    EXPECT_FALSE(tool->GetLabelText().empty());
    // Near the corner of the side view, far away from the box.
    tool->OnMouseMove(2, 2, 0);
    EXPECT_TRUE(tool->GetLabelText().empty());
    (void)oriented;
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

// On the tilted synthetic jaw, opened along its arch axis: a turn by hand
// and Return change "OptDir" and leave the jaw with the undercut depths of
// the new direction, more of them than along the arch axis itself.
TEST_F(InsertionDirTest, OnTheTiltedJawATurnedAxisIsAccepted)
{
    CObjTriMesh jaw = orvena::test::MakeTiltedDentateJaw();
    AddModel(jaw);
    const std::array<float, 3> axis = orvena::test::TiltedJawAxis();
    AddDirection(axis.data());
    Open();
    // Counted before the drag, as the release replaces these tags by the depths for the turned
    // direction.
    int alongArch = 0;
    for (const CORVAPt& p : tool->GetOrientedModel()->m_vPoints)
        alongArch += p.tag > 0;
    Drag(500, 400, 500, 520);   // 120 pixels: about 0.24 rad about the screen's x
    Release(500, 520);
    tool->OnKeyDown(Tool::KeyReturn, 1, 0);
    ASSERT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{0, 1}}));
    const float* d = &direction->m_vPoints[0].nx;
    // For two unit vectors the dot product is the cosine of the angle between them. 120 pixels
    // give 120 * pi / 800 * 0.5 = 0.2356 rad, which the accepted axis must be away from the arch
    // axis.
    const float cosine = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    EXPECT_NEAR(std::acos(std::min(1.0f, cosine)), 120.0f * 3.1415927f / 800.0f * 0.5f, 1e-3f);
    int turned = 0;
    for (const CORVAPt& p : model->m_vPoints)
        turned += p.tag > 0;
    EXPECT_GT(turned, alongArch);
    EXPECT_EQ(Named("OptDirModel"), model);
}

TEST_F(InsertionDirTest, ColourRampFromGreenOverYellowToRed)
{
    struct Row {
        int32_t tag;
        bool undercut;
        float rgb[3];
    };
    // Up to 500 red rises as tag / 500 with green full, so 250 gives 0.5. From there green falls
    // as (1000 - tag) / 500, so 750 gives 0.5 again. Beyond 1000 the colour stays red, and a tag
    // of zero or less is no undercut.
    const Row rows[] = {
        {0, false, {0, 0, 0}},
        {-5, false, {0, 0, 0}},
        {1, true, {0.002f, 1.0f, 0.0f}},
        {250, true, {0.5f, 1.0f, 0.0f}},
        {500, true, {1.0f, 1.0f, 0.0f}},
        {750, true, {1.0f, 0.5f, 0.0f}},
        {1000, true, {1.0f, 0.0f, 0.0f}},
        {4000, true, {1.0f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        float rgb[3] = {0, 0, 0};
        ASSERT_EQ(Tool::UndercutColour(row.tag, rgb), row.undercut);
        // Without an undercut the method just answers false; what it leaves in rgb is not checked.
        if (row.undercut) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(rgb[k], row.rgb[k], 1e-6f);
        }
    }
}

TEST_F(InsertionDirTest, WithoutTheModelOrAUsableDirectionTheToolEndsAtOnce)
{
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float nan[3] = {0.0f, std::nanf(""), 1.0f};
    // 0: a model without a direction; 1: a direction without a model; 2: a direction of zero
    // length; 3: a direction with a NaN in it. Each has to end before an undo step, a side view or
    // a copied object comes into being.
    for (const int missing : {0, 1, 2, 3}) {
        SCOPED_TRACE(missing);
        if (missing != 1)
            AddModel(orvena::test::MakeBoxWithOverhang(1.0f));
        if (missing == 1)
            AddDirection(kUp);
        else if (missing >= 2)
            AddDirection(missing == 2 ? zero : nan);
        const int count = td.doc.GetObjects().GetCount();
        td.views.Main().SetInteractionMode(2);   // the wizard's own mode stays
        // An arbitrary id. A start that hid the direction and then reset the view would leave
        // another value here.
        td.views.Main().SetHiddenObject(7);
        EXPECT_EQ(Open(), nullptr);
        EXPECT_EQ(td.views.Current(), nullptr);
        ASSERT_EQ(owner->ended.size(), 1u);
        EXPECT_EQ(owner->ended[0], std::make_pair(0, 0));
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
        // The list is not cleared between the rounds, so it shows that none of the starts so far
        // touched the side views.
        EXPECT_TRUE(sideViews.empty());
        EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
        EXPECT_EQ(td.views.Main().GetInteractionMode(), 2);
        EXPECT_EQ(td.views.Main().GetHiddenObject(), 7);
        td.doc.GetObjects().DeleteAll();
    }
}

TEST_F(InsertionDirTest, CloseQuestionGoesToTheWizardElseMessage393Vetoes)
{
    Standard(kUp);
    Open();
    // No wizard is set on the document yet, so the tool has to refuse by itself with this message.
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    EXPECT_FALSE(tool->CanClose(true));
    // The wizard answers true, and the tool has to pass that answer on. It lives on the stack,
    // which is why the document's pointer is cleared again below before the test ends.
    ClosingWizard wizard(2, true);
    td.doc.m_pWorkflowDlg = &wizard;
    EXPECT_TRUE(tool->CanClose(true));
    EXPECT_EQ(wizard.questions, std::vector<bool>{true});
    td.doc.m_pWorkflowDlg = nullptr;
    // I toggles the info flag.
    const int info = tool->infoFlag;
    tool->OnKeyDown(Tool::KeyInfo, 1, 0);
    EXPECT_NE(tool->infoFlag, info);
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

// Adds nothing to the fixture; it gives the test that needs a GL context a suite name of its own.
class InsertionDirOverlayTest : public InsertionDirTest {};

TEST_F(InsertionDirOverlayTest, UndercutVerticesShowRedAndFreeOnesTheModelColour)
{
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    Standard(kUp);
    model->SetColor(0xFF0000);   // blue: red in the low byte
    Open();
    CObjTriMesh& oriented = *tool->GetOrientedModel();
    // Overwrites the analysis with a known picture: the half left of x = 5 gets a depth beyond the
    // end of the ramp and so full red, the other half none and so the model colour.
    for (CORVAPt& p : oriented.m_vPoints)
        p.tag = p.x < 5.0f ? 1500 : 0;
    // Ten units over 64 pixels. Pixel 10 then lies at about x = 1.6 and pixel 54 at about x = 8.5,
    // well to either side of the border at 5. The bounds on the colours are wide because the
    // surface may be shaded.
    gl.SetupOrtho(0.0, 10.0, 0.0, 10.0);
    glEnable(GL_DEPTH_TEST);
    tool->currentView = &td.views.Main();
    tool->Draw();
    const auto left = gl.ReadPixel(10, 32);
    EXPECT_GT(left[0], 150);
    EXPECT_LT(left[1], 60);
    const auto right = gl.ReadPixel(54, 32);
    EXPECT_GT(right[2], 150) << "the model colour";
    EXPECT_LT(right[0], 60);
    EXPECT_LT(right[1], 60);
    // Ended here and not left to TearDown, which runs after the GL context of this test is gone.
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
}

TEST(TransferPointColors, NearestPointWithinReachElseTheCloudsMeanColour)
{
    orvena::test::ToolDocument td;
    CObjPtCloud cloud;
    const float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {10.0f, 0.0f, 0.0f};
    CORVAPt p = CORVAPt::At(a);
    p.colour = 0xFF102030u;
    cloud.AddPoint(p);
    p = CORVAPt::At(b);
    p.colour = 0x00305070u;
    cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    CObjTriMesh mesh;
    const float near[3] = {0.5f, 0.0f, 0.0f}, far[3] = {5.0f, 40.0f, 0.0f};
    mesh.AddVertex(CORVAPt::At(near));
    mesh.AddVertex(CORVAPt::At(far));
    ASSERT_TRUE(TransferPointColors(mesh, cloud, 2.0f));
    // The first vertex is 0.5 away from the first point, within the reach of 2, and takes its
    // colour with the top byte cleared.
    EXPECT_EQ(mesh.m_vPoints[0].colour, 0x00102030u);
    // The second vertex is 40 away from both points and gets the mean, byte by byte: 10 and 30
    // give 20, 20 and 50 give 38, 30 and 70 give 50, all in hexadecimal.
    EXPECT_EQ(mesh.m_vPoints[1].colour, 0x00203850u);
    CObjPtCloud empty;
    // An empty cloud has neither a nearest point nor a mean. The call answers false and leaves the
    // colours as they were.
    EXPECT_FALSE(TransferPointColors(mesh, empty, 2.0f));
    EXPECT_EQ(mesh.m_vPoints[1].colour, 0x00203850u);
}

}   // namespace
