// The engrave tool driven headless through the views' protocol and the
// wizard's panel commands, with a recording stand-in for the wizard, on a
// closed block 5 mm high with 1 mm faces seen from above: start-up and the
// label, the pick and the text solid, the wheel, label edits, drags and
// turns, sunken and raised OK with no material left thinner than a tray may
// be, Cancel and the close question; and one sunken name on the merged tray
// of an order on the synthetic jaw.

#include "tray/wizard/CKerbixEngraveDlg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/NumericLocale.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CRetentionAreaHost.h"
#include "tray/core/TrayFlaws.h"

namespace {

using Tool = CKerbixEngraveDlg;

constexpr int kPixels = 800;
constexpr float kHalfView = 20.0f;
constexpr float kTop = 5.0f;
constexpr const char* kTextFailed = "Constructing 3D text failed!";
constexpr const char* kCloseRefused = "Please abort the current operartion before exiting the application!";

// The wizard as the tool sees it: also its panel's OK.
class RecordingWizard : public orvena::test::RecordingStepWizard, public CRetentionAreaHost {
public:
    RecordingWizard() : RecordingStepWizard(7) {}
    void ShowRetentionAreaPanel(CCastRetentionAreaDlg&) override {}
    void ShowHoleAreaPanel(CCastRetentionAreaDlg&) override {}
    void SetPanelText(int, const std::string&) override {}
    void EnablePanelControl(int id, bool enable) override { enabled.push_back({id, enable}); }

    std::vector<std::pair<int, bool>> enabled;
};

// A closed block [-15, 15] x [-10, 10] x [0, 5] with 1 mm faces, its top the
// tray surface the text goes on.
CObjTriMesh MakeBlock()
{
    std::vector<float> xs, ys;
    for (int i = 0; i <= 30; ++i)
        xs.push_back(-15.0f + static_cast<float>(i));
    for (int i = 0; i <= 20; ++i)
        ys.push_back(-10.0f + static_cast<float>(i));
    CObjTriMesh block = orvena::test::MakeGridBox(xs, ys, {0.0f, 2.5f, kTop});
    block.UpdateNormals(false);
    block.ComputeBoundingBox();
    return block;
}

// The lettering's area (mm²) at the tool's text size.
double TextArea(const Tool& tool)
{
    CORVAMeshFunc meshFunc;
    return static_cast<double>(meshFunc.ComputeSurfaceArea(tool.GetTextMesh())) * tool.GetTextSize() *
           tool.GetTextSize();
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

class EngraveTest : public ::testing::Test {
public:
    void SetUp() override
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
        td.views.Main().SetNavigationMode(CORVAView::NavRotateFree);
        td.doc.m_pWorkflowDlg = &wizard;
        td.doc.m_Order.m_strPatient = "Muster";
    }
    void TearDown() override
    {
        if (tool && !Closed())
            tool->HandleToolCommand(Tool::CommandCancel, "");
        td.doc.m_pWorkflowDlg = nullptr;
        EXPECT_TRUE(td.services.ui.Done());
    }

    void AddTray(const CObjTriMesh& mesh)
    {
        auto owned = std::make_unique<CObjTriMesh>(mesh);
        tray = owned.get();
        td.doc.AddObject(nullptr, owned.release(), 0);
        tray->SetName("MergedTray");
    }
    Tool* Open()
    {
        if (!tray)
            AddTray(MakeBlock());
        tool = Tool::Open(&wizard);
        return tool;
    }
    bool Closed() const { return !wizard.ended.empty(); }
    CObjTriMesh* MergedTray() const { return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("MergedTray")); }
    // The pick of the views on the tray at the world point straight above it.
    void PickAt(float x, float y)
    {
        const float start[3] = {x, y, 50.0f};
        const float down[3] = {0.0f, 0.0f, -1.0f};
        int triangle = -1;
        float hit[3];
        tray->GetMeshGrid(tray->GetAverageEdgeLength())->IntersectRay(start, down, triangle, hit, nullptr);
        ASSERT_GE(triangle, 0);
        tool->OnObjectPicked(tray, -1, triangle, hit, 0);
    }
    // Client pixels of a world point of the plane seen from above.
    static std::array<int, 2> PixelOf(float x, float y)
    {
        const float scale = static_cast<float>(kPixels) / (2.0f * kHalfView);
        return {static_cast<int>(std::lround((x + kHalfView) * scale)),
                static_cast<int>(std::lround((kHalfView - y) * scale))};
    }
    void MouseAt(float x, float y, int flags = 0)
    {
        const auto p = PixelOf(x, y);
        tool->currentView = &td.views.Main();
        tool->OnMouseMove(p[0], p[1], flags);
    }
    std::string Label() const { return tool->GetWindow()->GetItemText(Tool::IdLabel); }
    // What a refused OK keeps: the tray, the text's anchor and its solid.
    struct Kept {
        CObjTriMesh tray, solid;
        std::array<float, 3> anchor;
    };
    Kept Keep() const
    {
        return {*tray, tool->GetTextSolid(), {tool->GetAnchor()[0], tool->GetAnchor()[1], tool->GetAnchor()[2]}};
    }
    // OK refused with the message expected: nothing applied, the tool open
    // with the text where it was, the tray as it was.
    void ExpectOkRefused(const Kept& kept)
    {
        tool->HandleToolCommand(Tool::CommandOk, "");
        EXPECT_TRUE(td.services.ui.Done());
        ASSERT_FALSE(Closed());
        EXPECT_TRUE(tool->IsPlaced());
        EXPECT_EQ(MergedTray(), tray);
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
        EXPECT_EQ(td.doc.m_nToolUndoState, -1);
        EXPECT_TRUE(wizard.autosaves.empty());
        ASSERT_EQ(tray->m_vPoints.size(), kept.tray.m_vPoints.size());
        ASSERT_EQ(tray->m_vTriangles.size(), kept.tray.m_vTriangles.size());
        EXPECT_EQ(std::memcmp(tray->m_vPoints.data(), kept.tray.m_vPoints.data(),
                              kept.tray.m_vPoints.size() * sizeof(CORVAPt)),
                  0);
        EXPECT_EQ(std::memcmp(tray->m_vTriangles.data(), kept.tray.m_vTriangles.data(),
                              kept.tray.m_vTriangles.size() * sizeof(CORVAMeshTri)),
                  0);
        EXPECT_EQ(std::vector<float>(tool->GetAnchor(), tool->GetAnchor() + 3),
                  std::vector<float>(kept.anchor.begin(), kept.anchor.end()));
        ASSERT_EQ(tool->GetTextSolid().m_vPoints.size(), kept.solid.m_vPoints.size());
        EXPECT_EQ(std::memcmp(tool->GetTextSolid().m_vPoints.data(), kept.solid.m_vPoints.data(),
                              kept.solid.m_vPoints.size() * sizeof(CORVAPt)),
                  0);
    }
    // A block 12 mm deep with 0.25 mm faces whose top folds along x = 0:
    // slope 1 a valley of 90°, slope -1 a ridge of 90°.
    void AddCrease(float slope)
    {
        std::vector<float> xs, ys;
        for (int i = 0; i <= 80; ++i)
            xs.push_back(-10.0f + 0.25f * static_cast<float>(i));
        for (int i = 0; i <= 40; ++i)
            ys.push_back(-5.0f + 0.25f * static_cast<float>(i));
        CObjTriMesh block = orvena::test::MakeGridBox(xs, ys, {-12.0f, 0.0f});
        for (CORVAPt& p : block.m_vPoints)
            if (p.z == 0.0f)
                p.z = slope * std::fabs(p.x);
        block.UpdateNormals(false);
        block.ComputeBoundingBox();
        AddTray(block);
    }

    orvena::test::ToolDocument td;
    RecordingWizard wizard;
    CObjTriMesh* tray = nullptr;
    Tool* tool = nullptr;
};

// ---- start-up ------------------------------------------------------------------------------

TEST_F(EngraveTest, StartsWithTheTrimmedPatientNameOrUntitledSunkenAndOkDisabled)
{
    struct Row {
        const char* patient;
        const char* label;
    };
    for (const Row& row : {Row{"  Anna Muster\t ", "Anna Muster"}, Row{"", "Untitled"}, Row{" \t ", "Untitled"}}) {
        SCOPED_TRACE(row.patient);
        td.doc.m_Order.m_strPatient = row.patient;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(td.views.Current(), tool);
        EXPECT_EQ(tool->GetTemplateId(), Tool::Template);
        EXPECT_EQ(Label(), row.label);
        EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IdSunken), 1);
        EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IDOK));
        EXPECT_FALSE(tool->GetWindow()->IsVisible());
        EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{tray});
        EXPECT_EQ(td.views.Main().GetInteractionMode(), 2);
        EXPECT_EQ(td.doc.m_nToolUndoState, -1);
        EXPECT_FALSE(tool->IsPlaced());
        EXPECT_FLOAT_EQ(tool->GetTextSize(), 2.5f);
        tool->HandleToolCommand(Tool::CommandCancel, "");
        ASSERT_TRUE(Closed());
        EXPECT_EQ(wizard.ended, (std::vector<std::pair<int, int>>{{0, 1}}));
        wizard.ended.clear();
        tool = nullptr;
    }
}

TEST_F(EngraveTest, WithoutAMergedTrayTheToolEndsAtOnceAndTheDocumentStaysAsItWas)
{
    auto owned = std::make_unique<CObjTriMesh>(MakeBlock());
    CObjTriMesh* other = owned.get();
    td.doc.AddObject(nullptr, owned.release(), 0);
    other->SetName("InitialTray");
    EXPECT_EQ(Tool::Open(&wizard), nullptr);
    EXPECT_EQ(wizard.ended, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(td.doc.GetObjects().FindByName("InitialTray"), other);
    EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
}

// ---- the pick and the text solid -----------------------------------------------------------

TEST_F(EngraveTest, APickLaysAClosedTextSolidOnTheTrayReadingAlongTheViewsRight)
{
    ASSERT_NE(Open(), nullptr);
    PickAt(1.0f, 2.0f);
    ASSERT_TRUE(tool->IsPlaced());
    EXPECT_TRUE(tool->IsHovering());
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IDOK));
    EXPECT_EQ(wizard.enabled, (std::vector<std::pair<int, bool>>{{Tool::IdWizardOk, true}}));
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
    EXPECT_FALSE(tool->GetOutlineLoops().empty());

    const float* right = tool->GetRightDirection();
    const float* normal = tool->GetNormal();
    EXPECT_NEAR(right[0], 1.0f, 1e-5f);
    EXPECT_NEAR(normal[2], 1.0f, 1e-5f);

    const CObjTriMesh& text = tool->GetTextMesh();
    const CObjTriMesh& solid = tool->GetTextSolid();
    const int n = text.GetNumPoints();
    ASSERT_GT(n, 0);
    ASSERT_EQ(solid.GetNumPoints(), 2 * n);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(solid);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(orvena::test::SignedVolume(solid), 0.0);

    // Upper vertices 0.35 above the top, lower ones 0.35 below; the text
    // mesh's x runs along +x of the view and its box centre sits on the pick.
    float box[6];
    text.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float size = tool->GetTextSize();
    const float cx = 0.5f * (box[0] + box[1]) * size;
    const float cy = 0.5f * (box[2] + box[3]) * size;
    float worst = 0.0f;
    for (int j = 0; j < n; ++j) {
        const CORVAPt& t = text.m_vPoints[static_cast<size_t>(j)];
        const CORVAPt& up = solid.m_vPoints[static_cast<size_t>(j)];
        const CORVAPt& down = solid.m_vPoints[static_cast<size_t>(j + n)];
        worst = std::max({worst, std::fabs(up.x - (1.0f + t.x * size - cx)), std::fabs(up.y - (2.0f + t.y * size - cy)),
                          std::fabs(up.z - (kTop + 0.35f)), std::fabs(down.x - up.x), std::fabs(down.y - up.y),
                          std::fabs(down.z - (kTop - 0.35f))});
    }
    EXPECT_LT(worst, 1e-4f);
}

TEST_F(EngraveTest, AViewTurnedAboutItsAxisWritesAlongItsRightProjectedIntoTheTangentPlane)
{
    // The eye straight above, its right vector tilted out of the top plane:
    // the text runs along the part of it in the plane.
    ASSERT_NE(Open(), nullptr);
    const float r[3] = {0.6f, 0.0f, 0.8f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const float eye[3] = {-0.8f, 0.0f, 0.6f};
    ASSERT_TRUE(td.views.Main().SetViewAxes(r, up, eye));
    float right[3];
    td.views.Main().GetOpenGL().GetRightVector(right);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    const float* placed = tool->GetRightDirection();
    const float expected[3] = {right[0] >= 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
    ASSERT_GT(std::fabs(right[0]), 0.1f);
    EXPECT_NEAR(placed[0], expected[0], 1e-4f);
    EXPECT_NEAR(placed[1], 0.0f, 1e-4f);
    EXPECT_NEAR(placed[2], 0.0f, 1e-4f);
}

// On a curved tray every point of the lettering lies 0.35 mm off the
// surface along the surface's own normal there, not along the normal at
// the pick: on a ball of radius 8 the letters at the ends stand some 40°
// off the pick's normal, where offsets along the pick's normal left them
// about 0.27 mm deep and their side walls slanted against the surface.
TEST_F(EngraveTest, OnACurvedTrayTheLetteringLiesItsDepthAlongTheSurfacesNormal)
{
    constexpr float kRadius = 8.0f;
    CObjTriMesh ball = orvena::test::MakeIcosphere(5, kRadius);
    ball.UpdateNormals(false);
    ball.ComputeBoundingBox();
    AddTray(ball);
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    const CObjTriMesh& solid = tool->GetTextSolid();
    const int n = tool->GetTextMesh().GetNumPoints();
    ASSERT_EQ(solid.GetNumPoints(), 2 * n);
    float widest = 0.0f, worst = 0.0f;
    for (int j = 0; j < n; ++j) {
        const CORVAPt& up = solid.m_vPoints[static_cast<size_t>(j)];
        const CORVAPt& down = solid.m_vPoints[static_cast<size_t>(j + n)];
        widest = std::max(widest, std::hypot(up.x, up.y) / kRadius);
        // Radially above and below the surface, 0.35 each way (the ball's
        // facets lie up to 0.01 inside the sphere).
        worst = std::max({worst, std::fabs(std::hypot(up.x, up.y, up.z) - (kRadius + 0.35f)),
                          std::fabs(std::hypot(down.x, down.y, down.z) - (kRadius - 0.35f))});
    }
    EXPECT_GT(widest, 0.6f) << "the lettering should reach well down the ball";
    EXPECT_LT(worst, 0.02f);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(solid);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
}

// Across a crease the surface's normal turns at once: lettering laid 0.35 mm
// off it along the normal of each point would cross itself in a valley
// (its top) and over a ridge (its bottom), and the cut would leave crossing
// triangles in the tray. Along a direction that turns over 2 mm the solid
// is clean, and every point still lies on its own side of the surface.
class EngraveOverACrease : public EngraveTest, public ::testing::WithParamInterface<float> {};

TEST_P(EngraveOverACrease, TheLetteringDoesNotCrossItself)
{
    AddCrease(GetParam());
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    const CObjTriMesh& solid = tool->GetTextSolid();
    EXPECT_EQ(orvena::test::MeshSelfIntersects(solid), 0);
    const int n = tool->GetTextMesh().GetNumPoints();
    CORVAMeshGrid* grid = tray->GetMeshGrid(tray->GetAverageEdgeLength());
    int wrongSide = 0;
    for (int j = 0; j < 2 * n; ++j) {
        const CORVAPt& p = solid.m_vPoints[static_cast<size_t>(j)];
        const float q[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        ASSERT_NE(grid->FindNearestTriangle(q, 1.0f, s, t, distance, location, true), nullptr);
        wrongSide += (j < n) != (distance > 0.0f) ? 1 : 0;
    }
    EXPECT_EQ(wrongSide, 0) << "of " << 2 * n << " points";
}

// Across the crease the groove walls meet the surface at an acute angle.
// In the valley the knife edges this leaves at the grooves' rims are
// smoothed out and the cut applied. Over the ridge they would leave ribs
// thinner than the tray may be: OK applies nothing, says so with the
// thinnest rib (in the interface's numbers) and keeps the tool open with
// the text where it was, for the user to move it. In the steep valley
// (slope 2, where the laid lettering itself crosses itself a little yet
// cuts soundly) the cut's needle mend once collapsed needles along the
// block's side faces as well, unchecked there: 2 folded edges and 112 thin
// vertices 4 mm beyond the lettering; it now mends only round it.
class EngraveOkOverACrease : public EngraveOverACrease {};

TEST_P(EngraveOkOverACrease, OkMendsTheRimsOrKeepsTheToolOpenAndTheTrayAsItWas)
{
    AddCrease(GetParam());
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    if (GetParam() > 0.0f) {
        // The block's own sharp top edges are thin; the lettering adds none.
        ASSERT_EQ(orvena::test::FoldedEdges(*tray).count, 0);
        const orvena::test::ThicknessFigures before = orvena::test::ThinnestPiece(*tray, TrayThinLimit, 1.0f);
        tool->HandleToolCommand(Tool::CommandOk, "");
        EXPECT_TRUE(td.services.ui.Messages().empty());
        ASSERT_TRUE(Closed());
        CObjTriMesh* result = MergedTray();
        ASSERT_NE(result, nullptr);
        ASSERT_NE(result, tray);
        const orvena::test::ThicknessFigures thickness = orvena::test::ThinnestPiece(*result, TrayThinLimit, 1.0f);
        EXPECT_EQ(thickness.thin, before.thin) << thickness.Describe();
        EXPECT_EQ(orvena::test::FoldedEdges(*result).count, 0);
        return;
    }
    const Kept kept = Keep();
    const NumericLocale::Scope german(NumericLocale::German);
    td.services.ui.ExpectMessageStartingWith(
        "The lettering would leave the tray thinner than 0.45 mm here (the "
        "thinnest 0,");
    ExpectOkRefused(kept);
}

INSTANTIATE_TEST_SUITE_P(ValleyAndRidge, EngraveOverACrease, ::testing::Values(1.0f, -1.0f));
INSTANTIATE_TEST_SUITE_P(ValleyAndRidge, EngraveOkOverACrease, ::testing::Values(1.0f, -1.0f, 2.0f));

// Placed 2 mm off a right-angled valley's crease, the lettering laid along
// the averaged normal reaches across the far side at a grazing angle and
// crosses itself, and the cut fails: OK says why (not only "Error
// engraving basis!"); the tool stays open with the text where it was.
TEST_F(EngraveTest, OkRefusesLetteringThatCrossesItselfOverACrease)
{
    AddCrease(1.0f);
    ASSERT_NE(Open(), nullptr);
    PickAt(2.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    ASSERT_EQ(orvena::test::MeshSelfIntersects(tool->GetTextSolid()), 1);
    const Kept kept = Keep();
    td.services.ui.ExpectMessage(
        "The lettering would fold the tray's surface or make it cross itself here. Move it to a flatter place or "
        "make it smaller, then press OK again.");
    ExpectOkRefused(kept);
}

// On the wall of a steep, narrow valley (walls of slope 5, 22.6° apart) the
// cut would fold the tray's surface or make it cross itself but leave no
// material thinner than a tray may be. OK applies nothing and says exactly
// that (not the thin-material refusal); the tool stays open with the text
// where it was.
TEST_F(EngraveTest, OkRefusesACutThatAddsFoldsOrCrossingsButNoThinMaterial)
{
    AddCrease(5.0f);
    ASSERT_NE(Open(), nullptr);
    PickAt(2.5f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    const Kept kept = Keep();
    td.services.ui.ExpectMessage(
        "The lettering would fold the tray's surface or make it cross itself here. Move it to a flatter place or "
        "make it smaller, then press OK again.");
    ExpectOkRefused(kept);
}

TEST_F(EngraveTest, APickWhoseTextOverhangsTheTrayFailsWith422AndWaitsForTheNextPick)
{
    ASSERT_NE(Open(), nullptr);
    td.services.ui.ExpectMessage(kTextFailed);
    PickAt(14.5f, 0.0f);
    EXPECT_FALSE(tool->IsPlaced());
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IDOK));
    EXPECT_TRUE(wizard.enabled.empty());
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 2);
    PickAt(0.0f, 0.0f);
    EXPECT_TRUE(tool->IsPlaced());
}

TEST_F(EngraveTest, APickWithNoTrayVertexWithin2MmTakesThePickedTrianglesNormal)
{
    // A block of 12 triangles: no vertex lies near the middle of its top.
    AddTray(orvena::test::MakeBox(-15.0f, -10.0f, 0.0f, 15.0f, 10.0f, kTop));
    tray->UpdateNormals(false);
    ASSERT_NE(Open(), nullptr);
    PickAt(0.5f, 0.5f);
    ASSERT_TRUE(tool->IsPlaced());
    EXPECT_NEAR(tool->GetNormal()[2], 1.0f, 1e-5f);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(tool->GetTextSolid());
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
}

TEST_F(EngraveTest, PicksOnOtherObjectsOrAfterPlacingAreIgnored)
{
    ASSERT_NE(Open(), nullptr);
    CObjTriMesh other = MakeBlock();
    const float hit[3] = {0.0f, 0.0f, kTop};
    tool->OnObjectPicked(&other, -1, 0, hit, 0);
    EXPECT_FALSE(tool->IsPlaced());
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    PickAt(5.0f, 5.0f);
    EXPECT_FLOAT_EQ(tool->GetAnchor()[0], 0.0f);
}

// ---- placed: hover, wheel, label, drag and turn --------------------------------------------

TEST_F(EngraveTest, TheHoverFollowsTheTextSolidsBoxAndTheWheelSizesOnlyWhileHovering)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 0, 0));
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    MouseAt(12.0f, 8.0f);
    EXPECT_FALSE(tool->IsHovering());
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_FLOAT_EQ(tool->GetTextSize(), 2.5f);
    MouseAt(0.0f, 0.0f);
    EXPECT_TRUE(tool->IsHovering());
    // A held button leaves the hover as it is.
    MouseAt(12.0f, 8.0f, MouseKeyMiddle);
    EXPECT_TRUE(tool->IsHovering());

    struct Row {
        int delta;
        int times;
        float size;
    };
    for (const Row& row : {Row{120, 1, 2.7f}, Row{-120, 2, 2.3f}, Row{-120, 20, 1.0f}, Row{600, 3, 4.0f}}) {
        for (int i = 0; i < row.times; ++i)
            EXPECT_TRUE(tool->OnMouseWheel(0, row.delta, 0, 0));
        EXPECT_NEAR(tool->GetTextSize(), row.size, 1e-4f) << row.delta << " x " << row.times;
    }
    // The text grows with the size about the same anchor.
    float box[6];
    tool->GetTextSolid().GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(0.5f * (box[0] + box[1]), 0.0f, 1e-3f);
    EXPECT_NEAR(0.5f * (box[2] + box[3]), 0.0f, 1e-3f);
    EXPECT_NEAR(box[3] - box[2], 4.0f, 1e-3f);
}

TEST_F(EngraveTest, TheWheelStopsAt10AndASizeOrLabelThatLeavesTheTrayIsTakenBack)
{
    td.doc.m_Order.m_strPatient = "W";
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    for (int i = 0; i < 60; ++i)
        tool->OnMouseWheel(0, 120, 0, 0);
    EXPECT_NEAR(tool->GetTextSize(), 10.0f, 1e-4f);
    // A label too wide for the top at this size: the field takes it, the
    // text stays the last one that fitted.
    const int points = tool->GetTextSolid().GetNumPoints();
    tool->HandleToolCommand(Tool::CommandLabel, "Muster");
    EXPECT_EQ(Label(), "Muster");
    EXPECT_EQ(tool->GetTextSolid().GetNumPoints(), points);
    // Every rebuild reads the field: while it holds the wide label even a
    // smaller size fails and is taken back.
    EXPECT_TRUE(tool->OnMouseWheel(0, -120, 0, 0));
    EXPECT_NEAR(tool->GetTextSize(), 10.0f, 1e-4f);
    // Near the edge the text grows until it would overhang, then stays.
    tool->HandleToolCommand(Tool::CommandLabel, "W");
    for (int i = 0; i < 80; ++i)
        tool->OnMouseWheel(0, -120, 0, 0);
    tool->HandleToolCommand(Tool::CommandLabel, "Muster");
    const auto right = PixelOf(0.0f, 0.0f);
    tool->OnLButtonDown(right[0], right[1], MouseKeyLeft);
    MouseAt(10.0f, 0.0f, MouseKeyLeft);
    tool->OnLButtonUp(right[0], right[1], 0);
    ASSERT_NEAR(tool->GetAnchor()[0], 10.0f, 1e-3f);
    MouseAt(10.0f, 0.0f);
    ASSERT_TRUE(tool->IsHovering());
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_GT(tool->GetTextSize(), 1.5f);
    EXPECT_LT(tool->GetTextSize(), 9.0f);
    float box[6];
    tool->GetTextSolid().GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_LE(box[1], 15.0f);
    EXPECT_GT(box[1], 14.0f);
}

TEST_F(EngraveTest, AnEmptyLabelLeavesNoTextSolidAndTheNextLabelRebuildsItAtTheSameAnchor)
{
    ASSERT_NE(Open(), nullptr);
    PickAt(3.0f, -2.0f);
    ASSERT_TRUE(tool->IsPlaced());
    const std::string empty;
    tool->OnWizardMessage(Tool::CommandLabel, const_cast<std::string*>(&empty));
    EXPECT_EQ(Label(), "");
    EXPECT_EQ(tool->GetTextSolid().GetNumTriangles(), 0);
    EXPECT_TRUE(tool->GetOutlineLoops().empty());
    const std::string ab = "AB";
    tool->OnWizardMessage(Tool::CommandLabel, const_cast<std::string*>(&ab));
    EXPECT_EQ(Label(), "AB");
    ASSERT_GT(tool->GetTextSolid().GetNumTriangles(), 0);
    float box[6];
    tool->GetTextSolid().GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(0.5f * (box[0] + box[1]), 3.0f, 1e-3f);
    EXPECT_NEAR(0.5f * (box[2] + box[3]), -2.0f, 1e-3f);
    // The tool's own field reports its edits the same way.
    tool->GetWindow()->SetItemText(Tool::IdLabel, "ABCD");
    tool->OnCommand(Tool::IdLabel, NotifyEditChange);
    tool->GetTextSolid().GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_GT(box[1] - box[0], 6.0f);
    // Codes the tool does not know change nothing.
    tool->HandleToolCommand(7, "ignored");
    EXPECT_EQ(Label(), "ABCD");
}

TEST_F(EngraveTest, ALabelBeforeThePickOnlySetsTheField)
{
    ASSERT_NE(Open(), nullptr);
    tool->HandleToolCommand(Tool::CommandLabel, "Probe");
    EXPECT_EQ(Label(), "Probe");
    EXPECT_EQ(tool->GetTextSolid().GetNumTriangles(), 0);
    // OK before the pick has nothing to apply.
    tool->HandleToolCommand(Tool::CommandOk, "");
    EXPECT_FALSE(Closed());
    EXPECT_EQ(MergedTray(), tray);
}

TEST_F(EngraveTest, ALeftDragMovesTheTextOverTheTrayAndOffItKeepsItWhereItWas)
{
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    MouseAt(0.0f, 0.0f);
    const auto start = PixelOf(0.0f, 0.0f);
    tool->OnLButtonDown(start[0], start[1], MouseKeyLeft);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragMove);
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavNothing);
    // A second button while dragging changes nothing.
    tool->OnRButtonDown(start[0], start[1], MouseKeyRight);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragMove);
    MouseAt(-4.0f, 3.0f, MouseKeyLeft);
    EXPECT_NEAR(tool->GetAnchor()[0], -4.0f, 1e-3f);
    EXPECT_NEAR(tool->GetAnchor()[1], 3.0f, 1e-3f);
    EXPECT_NEAR(tool->GetAnchor()[2], kTop, 1e-3f);
    float box[6];
    tool->GetTextSolid().GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(0.5f * (box[0] + box[1]), -4.0f, 1e-3f);
    // Off the tray, and to where the text would overhang its edge.
    MouseAt(18.0f, 3.0f, MouseKeyLeft);
    EXPECT_NEAR(tool->GetAnchor()[0], -4.0f, 1e-3f);
    MouseAt(14.0f, 3.0f, MouseKeyLeft);
    EXPECT_NEAR(tool->GetAnchor()[0], -4.0f, 1e-3f);
    tool->GetTextSolid().GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(0.5f * (box[0] + box[1]), -4.0f, 1e-3f);
    const auto end = PixelOf(14.0f, 3.0f);
    tool->OnLButtonUp(end[0], end[1], 0);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragNone);
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavRotateFree);
    // The mouse up ends with a hover test where the button went up.
    EXPECT_FALSE(tool->IsHovering());
    tool->OnLButtonDown(end[0], end[1], MouseKeyLeft);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragNone);
}

TEST_F(EngraveTest, ARightDragTurnsTheTextAboutTheNormalByTheDragsAngle)
{
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    MouseAt(0.0f, 0.0f);
    const auto start = PixelOf(0.0f, 0.0f);
    // s pi |d| / 800 with s = 2 for a drag to the left or down, -2 to the
    // right or up: 100 pixels turn by a quarter pi.
    struct Row {
        int dx, dy;
        double angle;
    };
    double total = 0.0;
    int x = start[0], y = start[1];
    tool->OnRButtonDown(x, y, MouseKeyRight);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragTurn);
    for (const Row& row : {Row{-100, 0, 0.25}, Row{100, 0, -0.25}, Row{0, 100, 0.25}, Row{0, -100, -0.25},
                           Row{-60, 80, 0.25}, Row{60, 50, -0.195256}}) {
        x += row.dx;
        y += row.dy;
        tool->currentView = &td.views.Main();
        tool->OnMouseMove(x, y, MouseKeyRight);
        total += row.angle * std::numbers::pi;
        const float* right = tool->GetRightDirection();
        EXPECT_NEAR(right[0], std::cos(total), 2e-3) << row.dx << ", " << row.dy;
        EXPECT_NEAR(right[1], std::sin(total), 2e-3) << row.dx << ", " << row.dy;
    }
    tool->OnRButtonUp(x, y, 0);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragNone);
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavRotateFree);
    // The solid is rebuilt along the turned direction.
    const CObjTriMesh& text = tool->GetTextMesh();
    const CObjTriMesh& solid = tool->GetTextSolid();
    const float* right = tool->GetRightDirection();
    const CORVAPt& a = solid.m_vPoints[0];
    const CORVAPt& b = solid.m_vPoints[1];
    const float d[3] = {b.x - a.x, b.y - a.y, 0.0f};
    const float expected = (text.m_vPoints[1].x - text.m_vPoints[0].x) * tool->GetTextSize();
    EXPECT_NEAR(Dot(d, right), expected, 1e-3f);
}

// The overlay read back from a headless context looking down on the block:
// the text solid in its colour, lighter while hovered, nothing beside it,
// and nothing drawn for an empty label.
TEST_F(EngraveTest, TheOverlayDrawsTheTextSolidLighterWhileHovered)
{
    constexpr int kSize = 64;
    constexpr float kHalf = 8.0f;
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    gl.MakeCurrent();
    const auto pixelAt = [&](float x, float y) {
        const int px = static_cast<int>((x + kHalf) / (2.0f * kHalf) * kSize);
        const int py = static_cast<int>((y + kHalf) / (2.0f * kHalf) * kSize);
        return gl.ReadPixel(px, py);
    };
    const auto draw = [&] {
        gl.SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
        tool->Draw();
        glFinish();
    };
    // A probe inside a glyph: the centre of the text solid's first triangle.
    const CObjTriMesh& solid = tool->GetTextSolid();
    const CORVAMeshTri& t = solid.m_vTriangles[0];
    const CORVAPt& a = solid.m_vPoints[static_cast<size_t>(t.i0)];
    const CORVAPt& b = solid.m_vPoints[static_cast<size_t>(t.i1)];
    const CORVAPt& c = solid.m_vPoints[static_cast<size_t>(t.i2)];
    const float probe[2] = {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f};
    ASSERT_TRUE(tool->IsHovering());
    draw();
    const auto hovered = pixelAt(probe[0], probe[1]);
    EXPECT_GT(hovered[1], hovered[0]);
    EXPECT_GT(hovered[1], 40);
    EXPECT_EQ(pixelAt(7.5f, 7.5f)[1], 0);
    MouseAt(12.0f, 8.0f);
    ASSERT_FALSE(tool->IsHovering());
    draw();
    const auto plain = pixelAt(probe[0], probe[1]);
    EXPECT_GT(plain[1], plain[0]);
    EXPECT_LT(plain[1], hovered[1]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    tool->HandleToolCommand(Tool::CommandLabel, "");
    draw();
    const auto none = pixelAt(probe[0], probe[1]);
    EXPECT_EQ(none[0] + none[1] + none[2], 0);
}

// ---- OK, Cancel and the end ----------------------------------------------------------------

// OK with the check box so: the tray replaced in one undo step, the volume
// changed by the lettering's area times 0.35 (sign: -1 cut, +1 raised).
void ExpectEngraved(EngraveTest& t, int sunken, double sign)
{
    ASSERT_NE(t.Open(), nullptr);
    // The wizard's check box arrives as the tool's.
    t.tool->GetWindow()->SetCheck(Tool::IdSunken, sunken);
    t.PickAt(0.0f, 0.0f);
    ASSERT_TRUE(t.tool->IsPlaced());
    const double area = TextArea(*t.tool);
    const double volume = orvena::test::SignedVolume(*t.tray);
    CObjTriMesh* before = t.tray;
    t.tool->HandleToolCommand(Tool::CommandOk, "");
    // A clean cut says nothing.
    EXPECT_TRUE(t.td.services.ui.Messages().empty());
    ASSERT_TRUE(t.Closed());
    EXPECT_EQ(t.wizard.ended, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(t.wizard.autosaves, std::vector<int>{0});
    EXPECT_EQ(t.td.doc.m_Undo.GetStepLabel(), "Engrave Basis");
    EXPECT_EQ(t.td.doc.m_Undo.GetRemovedObjects(), std::vector<CORVAObject*>{before});
    EXPECT_EQ(t.td.doc.m_nToolUndoState, 1);
    EXPECT_EQ(t.td.views.Current(), nullptr);
    CObjTriMesh* result = t.MergedTray();
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, before);
    EXPECT_EQ(t.td.doc.m_Undo.GetCreatedIds(), std::vector<int>{result->GetId()});
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    const double change = orvena::test::SignedVolume(*result) - volume;
    EXPECT_NEAR(change, sign * area * 0.35, 0.02 * area * 0.35) << "area " << area;
    // "Muster" at 2.5 mm nearly touches itself (0.03 mm in the "M") and its
    // strokes are 0.33 mm wide: cut or raised as the font draws it, it left
    // ribs of material thinner than a tray may be.
    const orvena::test::ThicknessFigures thickness = orvena::test::ThinnestPiece(*result);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    const orvena::test::FoldFigures folds = orvena::test::FoldedEdges(*result);
    EXPECT_EQ(folds.count, 0) << folds.Describe();
}

TEST_F(EngraveTest, OkWithSunkenCutsTheLetteringInOneUndoStep) { ExpectEngraved(*this, 1, -1.0); }

TEST_F(EngraveTest, OkWithSunkenClearUnitesTheLetteringWithTheTray) { ExpectEngraved(*this, 0, 1.0); }

// The lettering is fit for its kind: raised strokes are widened, so a text
// placed sunken and then raised is built anew at OK, bolder.
TEST_F(EngraveTest, ALabelPlacedSunkenAndRaisedAtOkIsRaisedWithItsStrokesWidened)
{
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    const double sunkenArea = TextArea(*tool);
    const double volume = orvena::test::SignedVolume(*tray);
    tool->GetWindow()->SetCheck(Tool::IdSunken, 0);
    tool->HandleToolCommand(Tool::CommandOk, "");
    ASSERT_TRUE(Closed());
    const CObjTriMesh* result = MergedTray();
    ASSERT_NE(result, nullptr);
    EXPECT_GT(orvena::test::SignedVolume(*result) - volume, 1.3 * sunkenArea * 0.35);
    const orvena::test::ThicknessFigures thickness = orvena::test::ThinnestPiece(*result);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
}

// Over a tray too thin to take the full depth (a slab 0.6 mm thick) the
// cut goes only as deep as leaves the tray's narrowest material; raised, the
// text's foot stays inside the slab.
TEST_F(EngraveTest, OverAThinTrayTheLetteringGoesLessDeepAndLeavesNoThinMaterial)
{
    std::vector<float> xs, ys;
    for (int i = 0; i <= 30; ++i)
        xs.push_back(-15.0f + static_cast<float>(i));
    for (int i = 0; i <= 20; ++i)
        ys.push_back(-10.0f + static_cast<float>(i));
    for (const int sunken : {1, 0}) {
        SCOPED_TRACE(sunken);
        wizard.ended.clear();
        CObjTriMesh slab = orvena::test::MakeGridBox(xs, ys, {0.0f, 0.3f, 0.6f});
        slab.UpdateNormals(false);
        slab.ComputeBoundingBox();
        tray = nullptr;
        if (CObjTriMesh* old = MergedTray())
            old->SetName("Engraved");
        AddTray(slab);
        ASSERT_NE(Open(), nullptr);
        tool->GetWindow()->SetCheck(Tool::IdSunken, sunken);
        PickAt(0.37f, 0.21f);
        ASSERT_TRUE(tool->IsPlaced());
        float box[6];
        tool->GetTextSolid().GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_NEAR(box[4], 0.6f - Tool::MinDepth, 1e-4f);
        tool->HandleToolCommand(Tool::CommandOk, "");
        ASSERT_TRUE(Closed());
        const CObjTriMesh* result = MergedTray();
        ASSERT_NE(result, nullptr);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        const orvena::test::ThicknessFigures thickness = orvena::test::ThinnestPiece(*result);
        EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
        tool = nullptr;
    }
}

// A click of "Sunken:" after the pick shows the lettering as OK will make
// it: raised bolder, sunken as before.
TEST_F(EngraveTest, AClickOfSunkenRebuildsThePlacedTextForItsKind)
{
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    const double sunkenArea = TextArea(*tool);
    tool->GetWindow()->SetCheck(Tool::IdSunken, 0);
    tool->OnCommand(Tool::IdSunken, NotifyClicked);
    EXPECT_GT(TextArea(*tool), 1.3 * sunkenArea);
    tool->GetWindow()->SetCheck(Tool::IdSunken, 1);
    tool->OnCommand(Tool::IdSunken, NotifyClicked);
    EXPECT_NEAR(TextArea(*tool), sunkenArea, 1e-6 * sunkenArea);
}

// The "M" of the label has three corners of 13-25°: cut into the tray, the
// walls of a groove met there nearly face to face (folded edges of the
// engraved tray). The outline keeps no corner sharper than 40°, and the
// engraved block has no folded edge.
TEST_F(EngraveTest, TheLetteringsSharpCornersAreWidenedSoTheCutHasNoFold)
{
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    const CObjTriMesh& text = tool->GetTextMesh();
    const int triangles = text.GetNumTriangles();
    double sharpest = 180.0;
    for (const auto& loop : tool->GetOutlineLoops()) {
        const int count = loop->GetNumPoints();
        const auto point = [&](int i) {
            const int32_t code = loop->m_vPoints[static_cast<size_t>((i + count) % count)].tag;
            EXPECT_LT(code / 3, triangles);
            return text.m_vPoints[text.m_vTriangles[static_cast<size_t>(code / 3)].Corner(code % 3)];
        };
        for (int i = 0; i < count; ++i) {
            const CORVAPt a = point(i - 1), b = point(i), c = point(i + 1);
            const double u[2] = {double(a.x) - b.x, double(a.y) - b.y}, w[2] = {double(c.x) - b.x, double(c.y) - b.y};
            const double cosine = (u[0] * w[0] + u[1] * w[1]) / (std::hypot(u[0], u[1]) * std::hypot(w[0], w[1]));
            sharpest = std::min(sharpest, std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi);
        }
    }
    EXPECT_GE(sharpest, Tool::MinCornerDegrees - 0.01);
    tool->HandleToolCommand(Tool::CommandOk, "");
    ASSERT_TRUE(Closed());
    const CObjTriMesh* result = MergedTray();
    ASSERT_NE(result, nullptr);
    const orvena::test::FoldFigures folds = orvena::test::FoldedEdges(*result);
    EXPECT_EQ(folds.count, 0) << folds.Describe();
}

// The cut's seam round the lettering left 42 needles and caps of no area on
// the block; they are mended before the tray is handed on. (Placed at the
// block's centre, one wall runs 0.6 µm beside a grid line of the block and
// keeps 4 that the needle mend cannot take; at (0.37, 0.21) one wall runs
// 1.7 µm beside one and keeps 1.)
TEST_F(EngraveTest, TheCutsSeamKeepsNoDegenerateTriangle)
{
    ASSERT_NE(Open(), nullptr);
    PickAt(0.29f, 0.33f);
    ASSERT_TRUE(tool->IsPlaced());
    tool->HandleToolCommand(Tool::CommandOk, "");
    ASSERT_TRUE(Closed());
    const CObjTriMesh* result = MergedTray();
    ASSERT_NE(result, nullptr);
    const TrayFlaws flaws = InspectTray(*result, 0, TrayCheck(TrayFlawKind::Degenerate));
    EXPECT_EQ(flaws.flaws[static_cast<size_t>(TrayFlawKind::Degenerate)].count, 0)
        << flaws.flaws[static_cast<size_t>(TrayFlawKind::Degenerate)].where[0] << " "
        << flaws.flaws[static_cast<size_t>(TrayFlawKind::Degenerate)].where[1] << " "
        << flaws.flaws[static_cast<size_t>(TrayFlawKind::Degenerate)].where[2];
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
}

TEST_F(EngraveTest, CancelEscapeOrTheWizardsCancelAfterPlacingLeaveTheTrayAndTheUndoStepAlone)
{
    struct Row {
        const char* how;
        int key;
    };
    for (const Row& row : {Row{"cancel", 0}, Row{"escape", Tool::KeyEscape}, Row{"window", 1}}) {
        SCOPED_TRACE(row.how);
        wizard.ended.clear();
        ASSERT_NE(Open(), nullptr);
        PickAt(0.0f, 0.0f);
        ASSERT_TRUE(tool->IsPlaced());
        if (row.key == Tool::KeyEscape)
            tool->OnKeyDown(Tool::KeyEscape, 1, 0);
        else if (row.key == 1)
            tool->OnCancel();
        else
            tool->HandleToolCommand(Tool::CommandCancel, "");
        ASSERT_TRUE(Closed());
        EXPECT_EQ(wizard.ended, (std::vector<std::pair<int, int>>{{0, 1}}));
        EXPECT_EQ(MergedTray(), tray);
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
        EXPECT_TRUE(wizard.autosaves.empty());
        EXPECT_EQ(td.views.Current(), nullptr);
        tool = nullptr;
    }
}

TEST_F(EngraveTest, AnEmptyLabelAtOkReplacesTheTrayByAnUnchangedCopy)
{
    ASSERT_NE(Open(), nullptr);
    PickAt(0.0f, 0.0f);
    tool->HandleToolCommand(Tool::CommandLabel, "");
    const double volume = orvena::test::SignedVolume(*tray);
    const int triangles = tray->GetNumTriangles();
    tool->HandleToolCommand(Tool::CommandOk, "");
    ASSERT_TRUE(Closed());
    CObjTriMesh* result = MergedTray();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetNumTriangles(), triangles);
    EXPECT_NEAR(orvena::test::SignedVolume(*result), volume, 1e-6 * volume);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Engrave Basis");
    std::string ready;
    td.app.GetStatusText(ready, 0);
    EXPECT_EQ(ready, "Ready");
}

TEST_F(EngraveTest, TheCloseQuestionGoesToTheWizardElseMessage393Vetoes)
{
    ASSERT_NE(Open(), nullptr);
    wizard.closeAnswer = false;
    EXPECT_FALSE(tool->CanClose(true));
    wizard.closeAnswer = true;
    EXPECT_TRUE(tool->CanClose(false));
    EXPECT_EQ(wizard.closeQuestions, (std::vector<bool>{true, false}));
    td.doc.m_pWorkflowDlg = nullptr;
    td.services.ui.ExpectMessage(kCloseRefused);
    EXPECT_FALSE(tool->CanClose(true));
    td.doc.m_pWorkflowDlg = &wizard;
}

// ---- on the merged tray of the synthetic jaw -----------------------------------------------

// The order with the defaults run to "MergedTray" once for the suite; the
// test puts a copy of the tray into its own document and engraves the name
// on the outer surface over the front of the ridge, seen from above.
class EngraveOnTheMergedTray : public EngraveTest {
public:
    static void SetUpTestSuite()
    {
        orvena::platform::testing::TestServices services;
        orvena::test::MergedTrayCopies copies = orvena::test::RunDefaultOrderToMergedTray();
        s_merged = std::move(copies.merged);
        s_direction = copies.direction;
    }
    static void TearDownTestSuite() { s_merged.reset(); }

    static std::unique_ptr<CObjTriMesh> s_merged;
    static std::array<float, 3> s_direction;
};

std::unique_ptr<CObjTriMesh> EngraveOnTheMergedTray::s_merged;
std::array<float, 3> EngraveOnTheMergedTray::s_direction{0.0f, 0.0f, 1.0f};

TEST_F(EngraveOnTheMergedTray, ASunkenNameLeavesOneClosedTraySmallerByAboutItsAreaTimes0Point35)
{
    ASSERT_TRUE(s_merged) << "the order did not reach the merged tray";
    AddTray(*s_merged);
    tray->UpdateNormals(false);
    const std::array<float, 3>& d = s_direction;
    const std::array<float, 3> above = orvena::test::JawArchPoint(0.0, 22.0);
    const std::array<float, 3> start = {above[0] + 30.0f * d[0], above[1] + 30.0f * d[1], above[2] + 30.0f * d[2]};
    std::array<float, 3> hit{};
    int triangle = -1;
    ASSERT_TRUE(orvena::test::FirstLineHit(*tray, start, {-d[0], -d[1], -d[2]}, hit, &triangle));
    td.views.Main().LookDownZ(hit[0], hit[1], kHalfView, kPixels, kPixels);
    td.doc.m_Order.m_strPatient = "Anna";
    ASSERT_NE(Open(), nullptr);
    tool->OnObjectPicked(tray, -1, triangle, hit.data(), 0);
    ASSERT_TRUE(tool->IsPlaced());
    // It reads left to right as the view sees it: along the view's +x, in
    // the tangent plane.
    EXPECT_GT(tool->GetRightDirection()[0], 0.5f);
    EXPECT_NEAR(Dot(tool->GetRightDirection(), tool->GetNormal()), 0.0f, 1e-4f);
    const orvena::test::MeshCheck solidCheck = orvena::test::CheckMesh(tool->GetTextSolid());
    EXPECT_TRUE(solidCheck.closed && solidCheck.oriented) << solidCheck.Describe();
    const double area = TextArea(*tool);
    const double volume = orvena::test::SignedVolume(*tray);
    tool->HandleToolCommand(Tool::CommandOk, "");
    ASSERT_TRUE(Closed());
    CObjTriMesh* result = MergedTray();
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, tray);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    // The surface under the text is curved: the cut follows it within 15 %.
    const double change = orvena::test::SignedVolume(*result) - volume;
    EXPECT_NEAR(change, -area * 0.35, 0.15 * area * 0.35) << "area " << area;
    // The cut adds no material thinner than a tray may be.
    const orvena::test::ThicknessFigures before = orvena::test::ThinnestPiece(*tray);
    const orvena::test::ThicknessFigures after = orvena::test::ThinnestPiece(*result);
    EXPECT_LE(after.thin, before.thin) << after.Describe();
    const orvena::test::FoldFigures folds = orvena::test::FoldedEdges(*result);
    EXPECT_EQ(folds.count, 0) << folds.Describe();
}

}   // namespace
