// Local edge thinning on a contour of 100 equally spaced points around a
// square (edge thickness 1.5): the section the two picks choose, its flip by
// Space, double click and the dialog's key filter, the thickness OK writes
// into it, the stored proposal, Cancel, the wizard panel's codes, the close
// question, the hidden curves and the end without a contour. On the
// synthetic jaw, the thinned section gives the initial tray a thinner rim
// there and nowhere else; the same order's merged tray then takes the
// alter beading tool's beading.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/KeptFrameCheck.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/CKerbixAlterBeadingDlg.h"
#include "tray/wizard/CKerbixAlterBorderDlg.h"

namespace {

using Tool = CKerbixAlterBorderDlg;

constexpr int kPoints = 100;
constexpr float kGeneral = 1.5f;

// The wizard as the tool sees it: the panel's OK and the hand-back.
using RecordingWizard = orvena::test::RecordingOwner;

// n points along a square of side n / 4 mm, one millimetre apart, so that the
// section measures are exact and equal arcs tie exactly.
CObjPtCloud Square(int n)
{
    const int side = n / 4;
    CObjPtCloud curve;
    for (int i = 0; i < n; ++i) {
        const int s = i / side, t = i % side;
        const int corners[4][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
        const int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const float p[3] = {static_cast<float>(corners[s][0] + t * steps[s][0]),
                            static_cast<float>(corners[s][1] + t * steps[s][1]), 0.0f};
        const float values[3] = {kGeneral, 0.0f, 0.0f};
        curve.AddPoint(CORVAPt::At(p, 0, values));
    }
    curve.ComputeBoundingBox();
    return curve;
}

class AlterBorderToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wizard = new RecordingWizard;
        wizard->Create(CInteractionDlg::EmptyTemplate);
        wizard->GetWindow()->EnableControl(Tool::IdWizardOk, false);
        contour = new CObjPtCloud(Square(kPoints));
        td.doc.AddObject(nullptr, contour, 0);
        contour->SetName("TrayBoundaryCurve");
        local = new CObjPtCloud(Square(20));
        td.doc.AddObject(nullptr, local, 0);
        local->SetName("TrayLocBoundaryCurve");
    }
    void TearDown() override
    {
        if (tool && !tool->IsWindowDestroyed())
            tool->DestroyWindow();
        wizard->DestroyWindow();
    }

    void Open(int storeDimensions = 0)
    {
        td.app.m_Settings.m_nStoreDimensions = storeDimensions;
        ended = false;
        tool = Tool::Open(wizard);
        ASSERT_NE(tool, nullptr);
    }
    void Pick(int index)
    {
        const CORVAPt& p = contour->m_vPoints[static_cast<size_t>(index)];
        const float at[3] = {p.x, p.y, p.z};
        tool->OnObjectPicked(contour, index, -1, at, 0);
    }
    // The tags of the picks in their order: the section runs from the first.
    std::vector<int> Section() const
    {
        std::vector<int> tags;
        for (const CORVAPt& p : tool->GetPickedPoints().m_vPoints)
            tags.push_back(p.tag);
        return tags;
    }
    void Ok(const std::string& text)
    {
        const size_t heard = wizard->ended.size();
        tool->OnWizardMessage(Tool::CommandOk, const_cast<std::string*>(&text));
        // A tool that ended has deleted itself; the hand-back says so.
        if (wizard->ended.size() > heard)
            tool = nullptr;
    }
    // The thickness of every contour point: t inside [a, b] (wrapping), ends
    // marked, everything else as it was.
    void ExpectThinned(int a, int b, float t) const
    {
        for (int k = 0; k < kPoints; ++k) {
            const CORVAPt& p = contour->m_vPoints[static_cast<size_t>(k)];
            const bool inside = ((k - a + kPoints) % kPoints) <= ((b - a + kPoints) % kPoints);
            const bool end = k == a || k == b;
            EXPECT_FLOAT_EQ(p.nx, inside ? t : kGeneral) << "point " << k;
            EXPECT_FLOAT_EQ(p.ny, end ? 1.0f : 0.0f) << "point " << k;
            EXPECT_FLOAT_EQ(p.nz, 0.0f) << "point " << k;
        }
    }

    void ExpectUnchanged() const
    {
        for (int k = 0; k < kPoints; ++k) {
            const CORVAPt& p = contour->m_vPoints[static_cast<size_t>(k)];
            EXPECT_FLOAT_EQ(p.nx, kGeneral) << "point " << k;
            EXPECT_FLOAT_EQ(p.ny, 0.0f) << "point " << k;
        }
    }

    orvena::test::ToolDocument td;
    RecordingWizard* wizard = nullptr;
    CObjPtCloud* contour = nullptr;
    CObjPtCloud* local = nullptr;
    Tool* tool = nullptr;
    bool ended = false;
};

TEST_F(AlterBorderToolTest, OpensOnTheHiddenContourWithPickingOnAndOkDisabled)
{
    td.app.m_Settings.m_fDefAlterBorderVal = 0.7f;
    Open(0);
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdThickness), "1.000");
    EXPECT_EQ(tool->GetBoundaryCurve(), contour);
    ASSERT_EQ(tool->GetObjectList().size(), 1u);
    EXPECT_EQ(tool->GetObjectList()[0], contour);
    EXPECT_EQ(contour->GetVisible(), 0);
    EXPECT_EQ(local->GetVisible(), 0);
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(CInteractionDlg::IDOK));
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    EXPECT_FALSE(tool->IsDrawingOff());
    EXPECT_EQ(td.views.Current(), tool);

    Pick(10);
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(CInteractionDlg::IDOK));
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    Pick(30);
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(CInteractionDlg::IDOK));
    EXPECT_TRUE(wizard->GetWindow()->IsControlEnabled(Tool::IdWizardOk));
    EXPECT_EQ(tool->pickMode, PickModeNone);
    // Picking is over: a third pick changes nothing.
    Pick(50);
    EXPECT_EQ(Section(), (std::vector<int>{10, 30}));
}

// The two picks choose the shorter section by the sum of squared segment
// lengths; on equal sums the pick order stays. Space flips.
TEST_F(AlterBorderToolTest, PicksChooseTheShorterSectionAndSpaceFlipsIt)
{
    struct Case {
        int first, second;
        std::vector<int> chosen;
    };
    const Case cases[] = {
        {10, 30, {10, 30}}, {30, 10, {10, 30}}, {90, 5, {90, 5}}, {5, 90, {90, 5}},
        {7, 7, {7, 7}},     {0, 50, {0, 50}},   {50, 0, {50, 0}}, {99, 0, {99, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " then " << c.second);
        Open(0);
        Pick(c.first);
        Pick(c.second);
        EXPECT_EQ(Section(), c.chosen);
        tool->OnKeyDown(Tool::KeySpace, 1, 0);
        EXPECT_EQ(Section(), (std::vector<int>{c.chosen[1], c.chosen[0]}));
        tool->OnLButtonDblClk(0, 10, 10);
        EXPECT_EQ(Section(), c.chosen);
        EXPECT_TRUE(tool->PreTranslateKey(Tool::KeySpace));
        EXPECT_EQ(Section(), (std::vector<int>{c.chosen[1], c.chosen[0]}));
        EXPECT_FALSE(tool->PreTranslateKey('A'));
        tool->OnKeyDown('A', 1, 0);
        EXPECT_EQ(Section(), (std::vector<int>{c.chosen[1], c.chosen[0]}));
        tool->DestroyWindow();
        tool = nullptr;
    }
}

TEST_F(AlterBorderToolTest, FlipWithFewerThanTwoPicksDoesNothing)
{
    Open(0);
    tool->OnKeyDown(Tool::KeySpace, 1, 0);
    Pick(12);
    tool->OnKeyDown(Tool::KeySpace, 1, 0);
    tool->OnLButtonDblClk(0, 0, 0);
    EXPECT_EQ(Section(), (std::vector<int>{12}));
}

TEST_F(AlterBorderToolTest, OkThinsTheSectionAndMarksItsEnds)
{
    struct Case {
        int first, second;
        bool flip;
        int a, b;
    };
    const Case cases[] = {
        {10, 30, false, 10, 30},
        {10, 30, true, 30, 10},    // points 30 to 99 and 0 to 10
        {90, 5, false, 90, 5},     // wraps past point 0
        {42, 42, false, 42, 42},   // the single point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " then " << c.second << (c.flip ? " flipped" : ""));
        for (CORVAPt& p : contour->m_vPoints) {
            p.nx = kGeneral;
            p.ny = 0.0f;
        }
        wizard->ended.clear();
        Open(0);
        Pick(c.first);
        Pick(c.second);
        if (c.flip)
            tool->OnKeyDown(Tool::KeySpace, 1, 0);
        Ok("0.8");
        EXPECT_EQ(tool, nullptr) << "OK closes the tool";
        ExpectThinned(c.a, c.b, 0.8f);
        EXPECT_EQ(wizard->ended, (std::vector<std::pair<int, int>>{{Tool::ToolCode, 1}}));
        EXPECT_EQ(contour->GetVisible(), 1);
        EXPECT_EQ(local->GetVisible(), 1);
    }
}

TEST_F(AlterBorderToolTest, AnOverlappingSecondSectionClearsTheEarlierEndInsideIt)
{
    Open(0);
    Pick(10);
    Pick(30);
    Ok("0.8");
    Open(0);
    Pick(20);
    Pick(40);
    Ok("0.6");
    for (int k = 0; k < kPoints; ++k) {
        const CORVAPt& p = contour->m_vPoints[static_cast<size_t>(k)];
        const float thickness = k >= 20 && k <= 40 ? 0.6f : (k >= 10 && k < 20 ? 0.8f : kGeneral);
        EXPECT_FLOAT_EQ(p.nx, thickness) << "point " << k;
        EXPECT_FLOAT_EQ(p.ny, k == 10 || k == 20 || k == 40 ? 1.0f : 0.0f) << "point " << k;
    }
}

TEST_F(AlterBorderToolTest, TextsThatAreNoNumberKeepTheToolOpenAndTheCurveUnchanged)
{
    Open(0);
    Pick(10);
    Pick(30);
    for (const char* text : {"abc", "", "nan", "inf"}) {
        SCOPED_TRACE(text);
        td.services.ui.ExpectMessage("Invalid parameters!");
        Ok(text);
        ASSERT_NE(tool, nullptr);
        EXPECT_FALSE(tool->IsWindowDestroyed());
    }
    EXPECT_TRUE(td.services.ui.Done());
    ExpectUnchanged();
    // Any number is taken, also one below zero.
    Ok("-0.25");
    ExpectThinned(10, 30, -0.25f);
}

TEST_F(AlterBorderToolTest, OkWithFewerThanTwoPicksChangesNothing)
{
    Open(0);
    Ok("0.8");
    Pick(10);
    Ok("0.8");
    tool->OnOK();
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->IsWindowDestroyed());
    ExpectUnchanged();
    EXPECT_TRUE(wizard->ended.empty());
}

TEST_F(AlterBorderToolTest, CancelLeavesTheCurveAndReportsNotAccepted)
{
    Open(0);
    Pick(10);
    Pick(30);
    tool->OnWizardMessage(Tool::CommandCancel, nullptr);
    tool = nullptr;
    ExpectUnchanged();
    EXPECT_EQ(wizard->ended, (std::vector<std::pair<int, int>>{{Tool::ToolCode, 0}}));
    EXPECT_EQ(contour->GetVisible(), 1);
    EXPECT_EQ(local->GetVisible(), 1);
    EXPECT_EQ(td.views.Current(), nullptr);
    // Escape from the views does nothing (the wizard's Escape does nothing
    // in the design step either); the document's Close ends the tool as
    // Cancel does.
    Open(0);
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_FALSE(tool->IsWindowDestroyed());
    EXPECT_EQ(wizard->ended.size(), 1u);
    tool->Close();
    tool = nullptr;
    EXPECT_EQ(wizard->ended, (std::vector<std::pair<int, int>>{{Tool::ToolCode, 0}, {Tool::ToolCode, 0}}));
}

// "DefAlterBorderVal": proposed while "StoreDimensions" is not 0, stored
// (and written to the profile) only when it is 1.
TEST_F(AlterBorderToolTest, TheStoredThicknessIsProposedAndStored)
{
    td.app.m_Settings.m_fDefAlterBorderVal = 1.0f;
    Open(1);
    Pick(10);
    Pick(30);
    Ok("0.8");
    EXPECT_FLOAT_EQ(td.app.m_Settings.m_fDefAlterBorderVal, 0.8f);
    EXPECT_EQ(td.services.profile.GetString("TRAYCONST", "DefAlterBorderVal", ""), "0.800000");
    Open(1);
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdThickness), "0.800");
    tool->DestroyWindow();

    Open(2);
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdThickness), "0.800");
    Pick(50);
    Pick(60);
    // OK without a text takes the field's.
    tool->GetWindow()->SetItemText(Tool::IdThickness, "0.5");
    tool->OnWizardMessage(Tool::CommandOk, nullptr);
    tool = nullptr;
    EXPECT_FLOAT_EQ(contour->m_vPoints[55].nx, 0.5f);
    EXPECT_FLOAT_EQ(td.app.m_Settings.m_fDefAlterBorderVal, 0.8f);
    EXPECT_EQ(td.services.profile.GetString("TRAYCONST", "DefAlterBorderVal", ""), "0.800000");
}

// Clicks through the view's pick reach the hidden contour: the tool's picks
// are the contour points under the cursor.
TEST_F(AlterBorderToolTest, ClicksPickPointsOfTheHiddenContour)
{
    td.views.Main().LookDownZ(12.5f, 12.5f, 16.0f, 64, 64);
    Open(0);
    ASSERT_EQ(contour->GetVisible(), 0);
    const auto click = [this](int index) {
        const CORVAPt& p = contour->m_vPoints[static_cast<size_t>(index)];
        int x = 0, y = 0;
        td.views.Main().GetOpenGL().WorldToClient(p.x, p.y, p.z, x, y);
        tool->PickAndNotify(x, y, 0);
    };
    click(10);
    click(30);
    EXPECT_EQ(Section(), (std::vector<int>{10, 30}));
}

TEST_F(AlterBorderToolTest, PicksOffTheContourOrOutsideItsPointsAreIgnored)
{
    Open(0);
    const float at[3] = {0.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(local, 3, -1, at, 0);
    tool->OnObjectPicked(contour, kPoints, -1, at, 0);
    tool->OnObjectPicked(contour, -1, -1, at, 0);
    tool->OnObjectPicked(nullptr, 3, -1, at, 0);
    EXPECT_TRUE(Section().empty());
}

TEST_F(AlterBorderToolTest, WithoutAContourTheToolEndsAtOnceNotAccepted)
{
    td.doc.GetObjects().DeleteById(contour->GetId());
    contour = nullptr;
    EXPECT_EQ(Tool::Open(wizard), nullptr);
    EXPECT_EQ(wizard->ended, (std::vector<std::pair<int, int>>{{Tool::ToolCode, 0}}));
    EXPECT_EQ(local->GetVisible(), 1);
}

TEST_F(AlterBorderToolTest, ClosingTheDocumentAsksToEndTheToolFirst)
{
    Open(0);
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    EXPECT_FALSE(tool->CanClose(true));
    EXPECT_TRUE(td.services.ui.Done());
}

// The overlay: the chosen section green, the rest of the contour in its own
// colour, the ends of a section thinned earlier blue.
TEST_F(AlterBorderToolTest, OverlayDrawsTheSectionGreenAndEarlierEndsBlue)
{
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    // The square runs from 0 to 25 in x and y; 2 pixels per millimetre.
    td.views.Main().LookDownZ(12.5f, 12.5f, 16.0f, 64, 64);
    contour->SetColor(0x0000FF);   // red
    contour->SetPointSize(3.0f);
    contour->m_vPoints[60].ny = 1.0f;   // (15, 25): an end thinned before
    Open(0);
    Pick(10);
    Pick(30);
    gl.SetupOrtho(-3.5, 28.5, -3.5, 28.5);
    tool->currentView = &td.views.Main();
    tool->Draw();
    const auto pixel = [&gl](float x, float y) {
        return gl.ReadPixel(static_cast<int>((x + 3.5f) * 2.0f), static_cast<int>((y + 3.5f) * 2.0f));
    };
    const auto section = pixel(17.5f, 0.0f);
    EXPECT_GT(section[1], 150);
    EXPECT_LT(section[0], 60);
    const auto plain = pixel(5.5f, 25.0f);
    EXPECT_GT(plain[0], 150);
    EXPECT_LT(plain[1], 60);
    const auto earlier = pixel(15.0f, 25.0f);
    EXPECT_GT(earlier[2], 150);
    EXPECT_LT(earlier[0], 60);
    EXPECT_EQ(gl.ReadPixel(32, 32)[1], 0) << "nothing inside the square";
    tool->DestroyWindow();
    tool = nullptr;
}

// Over a wavy surface that hides parts of the contour, seen at a slant: the
// picks and the flip paint the tool's drawing over the view's kept frame,
// pixel for pixel (colour and depth) as a full render of the same state.
TEST_F(AlterBorderToolTest, PicksAndTheFlipPaintOverTheKeptFrameAsAFullRenderWould)
{
    constexpr int kSize = 96;
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glViewport(0, 0, kSize, kSize);
    td.app.m_bAxesTriad = 0;
    auto* surface = new CObjTriMesh(orvena::test::MakeSquareGrid(40, 40.0f));
    for (CORVAPt& p : surface->m_vPoints) {
        p.x += 12.5f;
        p.y += 12.5f;
        p.z = std::sin(p.x / 3.0f) * std::cos(p.y / 4.0f);
    }
    surface->UpdateNormals(false);
    surface->ComputeBoundingBox();
    td.doc.AddObject(nullptr, surface, 0);
    contour->SetPointSize(3.0f);
    orvena::test::PaintingViewSet views;
    CORVAView paint(&td.doc, &td.app), reference(&td.doc, &td.app);
    for (CORVAView* v : {&paint, &reference}) {
        v->GetOpenGL().Resize(kSize, kSize);
        v->OnUpdate(0);
        v->GetOpenGL().RotateFree(0, -40);
    }
    paint.SetKeepSceneFrame(true);
    views.painting = {&paint, &reference};
    td.doc.SetViewSet(&views);
    Open(0);
    paint.SetInteractionElement(tool);
    reference.SetInteractionElement(tool);
    paint.OnDraw();
    EXPECT_TRUE(paint.HasKeptSceneFrame()) << "the opening keeps the frame for the picks";
    orvena::test::GLFrame before = gl.ReadFrame();
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    const Step steps[] = {{"first pick", [&] { Pick(10); }},
                          {"second pick", [&] { Pick(60); }},
                          {"Space", [&] { tool->OnKeyDown(Tool::KeySpace, 1, 0); }}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        orvena::test::ExpectOverlayPaintAsFullRender(paint, reference, gl, before);
    }
    EXPECT_EQ(paint.GetOverlayPaintCount(), 3u);
    EXPECT_EQ(views.overlayRedraws, 4);   // the opening's and one per step
    paint.SetInteractionElement(nullptr);
    reference.SetInteractionElement(nullptr);
    tool->DestroyWindow();
    tool = nullptr;
    td.doc.SetViewSet(&td.views);
}

TEST(AlterBorderSection, MeasureSumsSquaredSegmentLengthsForward)
{
    CObjPtCloud curve;
    for (const float x : {0.0f, 1.0f, 3.0f, 6.0f}) {
        const float p[3] = {x, 0.0f, 0.0f};
        curve.AddPoint(CORVAPt::At(p));
    }
    EXPECT_DOUBLE_EQ(Tool::SectionMeasure(curve, 0, 3), 1.0 + 4.0 + 9.0);
    EXPECT_DOUBLE_EQ(Tool::SectionMeasure(curve, 3, 0), 36.0);
    EXPECT_DOUBLE_EQ(Tool::SectionMeasure(curve, 2, 1), 9.0 + 36.0 + 1.0);
    EXPECT_DOUBLE_EQ(Tool::SectionMeasure(curve, 2, 2), 0.0);
    EXPECT_TRUE(Tool::InSection(4, 3, 1, 0));
    EXPECT_FALSE(Tool::InSection(4, 3, 1, 2));
    EXPECT_FALSE(Tool::InSection(4, -1, -1, 0));
}

// ---- on the synthetic jaw ----------------------------------------------------------------------

// One order on the jaw for both tools: on the design step a section of the
// contour is thinned to 0.6 mm, the initial tray is built (its rim widths
// inside and outside the section recorded) and the order goes on to the
// merged tray, which the beading test then beads.
class EdgeThinningAndBeadingOnTheJaw : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_services = std::make_unique<orvena::platform::testing::TestServices>();
        s_order = std::make_unique<orvena::test::TrayOrder>(orvena::test::TrayOrderOptions{});
        if (!s_order->RunTo(6))
            return;
        auto* contour = s_order->Find<CObjPtCloud>("TrayBoundaryCurve");
        if (!contour || contour->GetNumPoints() < 40)
            return;
        const int n = contour->GetNumPoints();
        s_general = contour->m_vPoints[0].nx;
        const int a = n / 8, b = n / 8 + n / 4;
        {
            OrderScope scope;
            auto* wizard = new RecordingWizard;
            wizard->Create(CInteractionDlg::EmptyTemplate);
            if (Tool* tool = Tool::Open(wizard)) {
                for (const int index : {a, b}) {
                    const CORVAPt& p = contour->m_vPoints[static_cast<size_t>(index)];
                    const float at[3] = {p.x, p.y, p.z};
                    tool->OnObjectPicked(contour, index, -1, at, 0);
                }
                s_firstPick = tool->GetPickedPoints().m_vPoints[0].tag;
                const std::string text = "0.6";
                tool->OnWizardMessage(Tool::CommandOk, const_cast<std::string*>(&text));
            }
            s_thinningEnded = wizard->ended;
            wizard->DestroyWindow();
        }
        if (!s_order->RunTo(7))
            return;
        s_initialTray = true;
        auto* inner = s_order->Find<CObjPtCloud>("InnerBorderCurve");
        auto* outer = s_order->Find<CObjPtCloud>("OuterBorderCurve");
        // The rim's width at each inner rim point: the distance to the outer
        // rim, sorted by the contour point it stands at. Points near a
        // section end blend and are left out.
        if (!inner || !outer)
            return;
        for (CORVAPt& p : inner->m_vPoints) {
            const CORVAPt* o = outer->FindNearestPoint(p.x, p.y, p.z);
            const CORVAPt* c = contour->FindNearestPoint(p.x, p.y, p.z);
            if (!o || !c)
                continue;
            const int k = static_cast<int>(c - contour->m_vPoints.data());
            const int margin = n / 20;
            bool nearEnd = false;
            for (const int end : {a, b})
                nearEnd = nearEnd || std::abs(k - end) <= margin || n - std::abs(k - end) <= margin;
            if (nearEnd)
                continue;
            const float w =
                std::sqrt((p.x - o->x) * (p.x - o->x) + (p.y - o->y) * (p.y - o->y) + (p.z - o->z) * (p.z - o->z));
            (k >= a && k <= b ? s_inside : s_outside).push_back(w);
        }
        s_order->RunTo(8);
    }
    static void TearDownTestSuite()
    {
        s_order.reset();
        s_services.reset();
        s_inside.clear();
        s_outside.clear();
        s_thinningEnded.clear();
    }

protected:
    // Tools made while it lives work on the order's document.
    struct OrderScope {
        OrderScope() { s_order->Doc().SetViewSet(&views); }
        ~OrderScope() { s_order->Doc().SetViewSet(nullptr); }
        orvena::test::TestViewSet views;
        CORVAAfxObject::ScopedOverride record{&s_order->Doc(), &views.views[0], CORVAApp::GetCurrent()};
    };
    static float Median(std::vector<float> v)
    {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }

    static std::unique_ptr<orvena::platform::testing::TestServices> s_services;
    static std::unique_ptr<orvena::test::TrayOrder> s_order;
    static float s_general;
    static int s_firstPick;
    static std::vector<std::pair<int, int>> s_thinningEnded;
    static bool s_initialTray;
    static std::vector<float> s_inside, s_outside;
};

std::unique_ptr<orvena::platform::testing::TestServices> EdgeThinningAndBeadingOnTheJaw::s_services;
std::unique_ptr<orvena::test::TrayOrder> EdgeThinningAndBeadingOnTheJaw::s_order;
float EdgeThinningAndBeadingOnTheJaw::s_general = 0.0f;
int EdgeThinningAndBeadingOnTheJaw::s_firstPick = -1;
std::vector<std::pair<int, int>> EdgeThinningAndBeadingOnTheJaw::s_thinningEnded;
bool EdgeThinningAndBeadingOnTheJaw::s_initialTray = false;
std::vector<float> EdgeThinningAndBeadingOnTheJaw::s_inside;
std::vector<float> EdgeThinningAndBeadingOnTheJaw::s_outside;

TEST_F(EdgeThinningAndBeadingOnTheJaw, TheThinnedSectionThinsTheInitialTraysRimThereAlone)
{
    ASSERT_GT(s_general, 1.0f) << "the order did not reach the design step";
    auto* contour = s_order->Find<CObjPtCloud>("TrayBoundaryCurve");
    ASSERT_NE(contour, nullptr);
    EXPECT_EQ(s_firstPick, contour->GetNumPoints() / 8) << "the quarter of the curve is the shorter section";
    EXPECT_EQ(s_thinningEnded, (std::vector<std::pair<int, int>>{{Tool::ToolCode, 1}}));
    ASSERT_TRUE(s_initialTray) << "the initial tray was not built";
    ASSERT_FALSE(s_inside.empty());
    ASSERT_FALSE(s_outside.empty());
    EXPECT_NEAR(Median(s_inside), 0.6f, 0.25f);
    EXPECT_NEAR(Median(s_outside), s_general, 0.3f);
}

TEST_F(EdgeThinningAndBeadingOnTheJaw, BeadingReplacesTheMergedTrayInOneUndoStepAndAutosaves)
{
    ASSERT_TRUE(s_order && s_order->Find<CObjTriMesh>("MergedTray")) << "the order did not reach the merged tray";
    CORVADoc& doc = s_order->Doc();
    auto* before = s_order->Find<CObjTriMesh>("MergedTray");
    ASSERT_NE(before, nullptr);
    const int beforeId = before->GetId();
    const int beforeTriangles = before->GetNumTriangles();
    const size_t autosaves = s_order->Driver().autosaves.size();
    const size_t messages = s_services->ui.Messages().size();

    {
        OrderScope scope;
        auto* wizard = new RecordingWizard;
        wizard->Create(CInteractionDlg::EmptyTemplate);
        CKerbixAlterBeadingDlg* tool = CKerbixAlterBeadingDlg::Open(wizard);
        ASSERT_NE(tool, nullptr);
        const int n = tool->GetEditedCurve().GetNumPoints();
        tool->GetWindow()->SetItemText(CKerbixAlterBeadingDlg::IdLocalThickness, "2");
        for (const int index : {n / 8, n / 4}) {
            const CORVAPt& p = tool->GetEditedCurve().m_vPoints[static_cast<size_t>(index)];
            const float at[3] = {p.x, p.y, p.z};
            tool->OnObjectPicked(const_cast<CObjPtCloud*>(&tool->GetEditedCurve()), index, -1, at, 0);
        }
        tool->GetWindow()->SetCheck(CKerbixAlterBeadingDlg::IdInside, 0);
        tool->GetWindow()->SetCheck(CKerbixAlterBeadingDlg::IdBoth, 1);
        const std::string none;
        tool->OnWizardMessage(CKerbixAlterBeadingDlg::CommandOk, const_cast<std::string*>(&none));
        EXPECT_EQ(s_services->ui.Messages().size(), messages);
        EXPECT_EQ(wizard->ended, (std::vector<std::pair<int, int>>{{CKerbixAlterBeadingDlg::ToolCode, 0}}));
        wizard->DestroyWindow();
    }

    auto* after = s_order->Find<CObjTriMesh>("MergedTray");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->GetId(), beforeId);
    EXPECT_GT(after->GetNumTriangles(), 0);
    EXPECT_NE(after->GetNumTriangles(), beforeTriangles);
    std::string label;
    doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Add Beading");
    EXPECT_EQ(doc.m_nToolUndoState, 1);
    ASSERT_EQ(s_order->Driver().autosaves.size(), autosaves + 1);
    EXPECT_EQ(s_order->Driver().autosaves.back(), 0);
    // Both border curves carry packed tags, half the height 0.75 mm high.
    for (const char* name : {"InnerBorderCurve", "OuterBorderCurve"}) {
        auto* curve = s_order->Find<CObjPtCloud>(name);
        ASSERT_NE(curve, nullptr);
        int packed = 0;
        for (const CORVAPt& p : curve->m_vPoints)
            packed += static_cast<uint32_t>(p.tag) >> 16 == 750u ? 1 : 0;
        EXPECT_EQ(packed, curve->GetNumPoints()) << name;
    }
}

}   // namespace
