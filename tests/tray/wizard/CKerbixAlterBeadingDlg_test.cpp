// The alter beading tool on border circles (the outer of 100 points, the
// inner of 80): opening on its smoothed copy of "OuterBorderCurve", the
// general thickness with its range message through the wizard's field, the
// segments that two picks mark with the local thickness (shorter arc, Space,
// the third pick's commit, the local thickness's checks), the packed tags,
// the apply's failures and the end without the order's objects. The beading
// of the synthetic jaw's merged tray is tested with local edge thinning
// (CKerbixAlterBorderDlg_test.cpp), on the same order.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/wizard/CKerbixAlterBeadingDlg.h"

namespace {

using Tool = CKerbixAlterBeadingDlg;

constexpr int kOuterPoints = 100;
constexpr const char* kRangeMessage = "Please enter a value between 0.000 and 5.000";

// The wizard as the tool sees it: the mirrors and the hand-back.
using RecordingWizard = orvena::test::RecordingOwner;

CObjPtCloud Circle(int n, float radius)
{
    CObjPtCloud curve;
    for (int i = 0; i < n; ++i) {
        const double phi = 2.0 * std::numbers::pi * i / n;
        const float p[3] = {radius * static_cast<float>(std::cos(phi)), radius * static_cast<float>(std::sin(phi)),
                            0.0f};
        curve.AddPoint(CORVAPt::At(p, 7));
    }
    curve.ComputeBoundingBox();
    return curve;
}

class AlterBeadingToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wizard = new RecordingWizard;
        wizard->Create(CInteractionDlg::EmptyTemplate);
        outer = Add(new CObjPtCloud(Circle(kOuterPoints, 20.0f)), "OuterBorderCurve");
        inner = Add(new CObjPtCloud(Circle(80, 18.0f)), "InnerBorderCurve");
        Add(new CObjTriMesh(orvena::test::MakeSquareGrid(4, 50.0f)), "NoGoArea");
        // No triangles: the core cannot bead it.
        tray = Add(new CObjTriMesh, "MergedTray");
    }
    void TearDown() override
    {
        if (tool && !tool->IsWindowDestroyed())
            tool->DestroyWindow();
        wizard->DestroyWindow();
    }
    template <class Object>
    Object* Add(Object* object, const char* name)
    {
        td.doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        return object;
    }

    void Open()
    {
        tool = Tool::Open(wizard);
        ASSERT_NE(tool, nullptr);
    }
    void Command(int code, const std::string& text)
    {
        const size_t heard = wizard->ended.size();
        tool->OnWizardMessage(code, const_cast<std::string*>(&text));
        // A tool that ended has deleted itself; the hand-back says so.
        if (wizard->ended.size() > heard)
            tool = nullptr;
    }
    void Pick(int index)
    {
        const CORVAPt& p = tool->GetEditedCurve().m_vPoints[static_cast<size_t>(index)];
        const float at[3] = {p.x, p.y, p.z};
        tool->OnObjectPicked(const_cast<CObjPtCloud*>(&tool->GetEditedCurve()), index, -1, at, 0);
    }
    std::vector<int> Picks() const
    {
        std::vector<int> tags;
        for (const CORVAPt& p : tool->GetPickedPoints().m_vPoints)
            tags.push_back(p.tag);
        return tags;
    }
    CToolWindow& Window() { return *tool->GetWindow(); }
    // The edited curve: thickness `t` with ny 1 at both ends on the run from
    // a to b (wrapping), `general` with no marks elsewhere.
    void ExpectMarked(int a, int b, float t, float general) const
    {
        const CObjPtCloud& curve = tool->GetEditedCurve();
        const int n = curve.GetNumPoints();
        for (int k = 0; k < n; ++k) {
            const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(k)];
            const bool inside = a >= 0 && ((k - a + n) % n) <= ((b - a + n) % n);
            EXPECT_FLOAT_EQ(p.nx, inside ? t : general) << "point " << k;
            EXPECT_FLOAT_EQ(p.ny, inside && (k == a || k == b) ? 1.0f : 0.0f) << "point " << k;
            EXPECT_FLOAT_EQ(p.nz, 0.0f) << "point " << k;
        }
    }

    orvena::test::ToolDocument td;
    RecordingWizard* wizard = nullptr;
    CObjPtCloud* outer = nullptr;
    CObjPtCloud* inner = nullptr;
    CObjTriMesh* tray = nullptr;
    Tool* tool = nullptr;
};

TEST_F(AlterBeadingToolTest, OpensOnASmoothedCopyOfTheOuterBorderWithTheGeneralThickness)
{
    Open();
    EXPECT_EQ(Window().GetItemText(Tool::IdGeneralThickness), "1.000");
    EXPECT_EQ(Window().GetItemText(Tool::IdLocalThickness), "0.000");
    EXPECT_EQ(Window().GetItemText(Tool::IdHeight), "1.500");
    EXPECT_EQ(Window().GetCheck(Tool::IdInside), 1);
    EXPECT_EQ(Window().GetCheck(Tool::IdOutside), 0);
    EXPECT_EQ(Window().GetCheck(Tool::IdBoth), 0);
    EXPECT_EQ(wizard->GetWindow()->GetItemText(Tool::IdWizardGeneralThickness), "1.000");
    EXPECT_FLOAT_EQ(tool->GetGeneralThickness(), 1.0f);
    EXPECT_EQ(td.doc.m_nToolUndoState, -1);
    const CObjPtCloud& edited = tool->GetEditedCurve();
    ASSERT_EQ(edited.GetNumPoints(), kOuterPoints);
    ExpectMarked(-1, -1, 0.0f, 1.0f);
    EXPECT_EQ(edited.GetColor(), 0x00FFFFu);
    EXPECT_FLOAT_EQ(edited.GetPointSize(), 3.0f);
    EXPECT_EQ(edited.m_cDrawFlags, 6);
    // The smoothing takes out noise, not the shape; the document's curve
    // keeps its place and values.
    for (int k = 0; k < kOuterPoints; ++k) {
        const CORVAPt& p = edited.m_vPoints[static_cast<size_t>(k)];
        const CORVAPt& q = outer->m_vPoints[static_cast<size_t>(k)];
        EXPECT_LE(std::hypot(p.x - q.x, p.y - q.y, p.z - q.z), 0.3f) << "point " << k;
        EXPECT_FLOAT_EQ(q.x, 20.0f * static_cast<float>(std::cos(2.0 * std::numbers::pi * k / kOuterPoints)));
        EXPECT_FLOAT_EQ(q.nx, 0.0f);
    }
    ASSERT_EQ(tool->GetObjectList().size(), 1u);
    EXPECT_EQ(tool->GetObjectList()[0], &edited);
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    EXPECT_FALSE(tool->IsDrawingOff());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 4) << "the edited curve stays out of the document";
}

// Each of the four order objects missing: the tool ends at once, not accepted.
TEST_F(AlterBeadingToolTest, WithoutAnObjectOfTheOrderTheToolEndsAtOnce)
{
    for (const char* name : {"OuterBorderCurve", "InnerBorderCurve", "NoGoArea", "MergedTray"}) {
        SCOPED_TRACE(name);
        CORVAObject* object = td.doc.GetObjects().FindByName(name);
        ASSERT_NE(object, nullptr);
        object->SetName("Elsewhere");
        wizard->ended.clear();
        EXPECT_EQ(Tool::Open(wizard), nullptr);
        EXPECT_EQ(wizard->ended, (std::vector<std::pair<int, int>>{{Tool::ToolCode, 0}}));
        EXPECT_EQ(td.views.Current(), nullptr);
        object->SetName(name);
    }
}

TEST_F(AlterBeadingToolTest, TheGeneralThicknessIsCheckedAndClearsTheMarks)
{
    Open();
    Command(Tool::CommandGeneralThickness, "2.5");
    ExpectMarked(-1, -1, 0.0f, 2.5f);
    EXPECT_EQ(Window().GetItemText(Tool::IdGeneralThickness), "2.500");
    EXPECT_EQ(wizard->GetWindow()->GetItemText(Tool::IdWizardGeneralThickness), "2.500");
    struct Case {
        const char* text;
        bool accepted;
        float value;
    };
    const Case cases[] = {
        {"6", false, 2.5f}, {"-0.1", false, 2.5f}, {"abc", false, 2.5f},    {"nan", false, 2.5f},
        {"5", true, 5.0f},  {"0", true, 0.0f},     {"5.0001", false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.accepted)
            td.services.ui.ExpectMessage(kRangeMessage);
        Command(Tool::CommandGeneralThickness, c.text);
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_FLOAT_EQ(tool->GetGeneralThickness(), c.value);
        const std::string shown = NumericLocale::Format("%.3f", static_cast<double>(c.value));
        EXPECT_EQ(Window().GetItemText(Tool::IdGeneralThickness), shown);
        EXPECT_EQ(wizard->GetWindow()->GetItemText(Tool::IdWizardGeneralThickness), shown);
        ExpectMarked(-1, -1, 0.0f, c.value);
    }
    // The loss of focus of the tool's own field applies it the same way.
    Window().SetItemText(Tool::IdGeneralThickness, "1.25");
    tool->OnCommand(Tool::IdGeneralThickness, NotifyKillFocus);
    ExpectMarked(-1, -1, 0.0f, 1.25f);
}

TEST_F(AlterBeadingToolTest, TheSameGeneralThicknessAgainKeepsTheMarks)
{
    Open();
    Window().SetItemText(Tool::IdLocalThickness, "0.5");
    Pick(10);
    Pick(30);
    Command(Tool::CommandGeneralThickness, "1.000");
    ExpectMarked(10, 30, 0.5f, 1.0f);
    Command(Tool::CommandGeneralThickness, "1.5");
    ExpectMarked(-1, -1, 0.0f, 1.5f);
}

TEST_F(AlterBeadingToolTest, TwoPicksMarkTheShorterArcAndSpaceTheOther)
{
    struct Case {
        int first, second;
        int a, b;
    };
    const Case cases[] = {
        {10, 30, 10, 30}, {30, 10, 10, 30}, {90, 5, 90, 5},   // the marked run wraps past the end of the list
        {5, 90, 90, 5},   {7, 7, 7, 7},                       // both arcs measure 0: that point alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " then " << c.second);
        Open();
        Window().SetItemText(Tool::IdLocalThickness, "0.5");
        Pick(c.first);
        ExpectMarked(-1, -1, 0.0f, 1.0f);
        Pick(c.second);
        EXPECT_FLOAT_EQ(tool->GetLocalThickness(), 0.5f);
        EXPECT_EQ(Picks(), (std::vector<int>{c.a, c.b}));
        ExpectMarked(c.a, c.b, 0.5f, 1.0f);
        tool->OnKeyDown(Tool::KeySpace, 1, 0);
        ExpectMarked(c.b, c.a, 0.5f, 1.0f);
        EXPECT_TRUE(tool->PreTranslateKey(Tool::KeySpace));
        ExpectMarked(c.a, c.b, 0.5f, 1.0f);
        EXPECT_FALSE(tool->PreTranslateKey('A'));
        tool->DestroyWindow();
        tool = nullptr;
    }
}

// Clicks through the view's pick land on the tool's own curve, which is in
// no document list.
TEST_F(AlterBeadingToolTest, ClicksPickPointsOfTheEditedCurve)
{
    td.views.Main().LookDownZ(0.0f, 0.0f, 24.0f, 64, 64);
    Open();
    const auto click = [this](int index) {
        const CORVAPt& p = tool->GetEditedCurve().m_vPoints[static_cast<size_t>(index)];
        int x = 0, y = 0;
        td.views.Main().GetOpenGL().WorldToClient(p.x, p.y, p.z, x, y);
        tool->PickAndNotify(x, y, 0);
    };
    click(10);
    click(30);
    EXPECT_EQ(Picks(), (std::vector<int>{10, 30}));
}

TEST_F(AlterBeadingToolTest, SpaceWithFewerThanTwoPicksDoesNothing)
{
    Open();
    tool->OnKeyDown(Tool::KeySpace, 1, 0);
    Pick(3);
    tool->OnKeyDown(Tool::KeySpace, 1, 0);
    EXPECT_EQ(Picks(), (std::vector<int>{3}));
    ExpectMarked(-1, -1, 0.0f, 1.0f);
}

TEST_F(AlterBeadingToolTest, AThirdPickCommitsTheOpenSegmentAndStartsANewOne)
{
    Open();
    Window().SetItemText(Tool::IdLocalThickness, "0.5");
    Pick(10);
    Pick(30);
    Window().SetItemText(Tool::IdLocalThickness, "2");
    Pick(60);
    EXPECT_EQ(Picks(), (std::vector<int>{60}));
    const CObjPtCloud& edited = tool->GetEditedCurve();
    for (const int end : {10, 30}) {
        const CORVAPt& p = edited.m_vPoints[static_cast<size_t>(end)];
        EXPECT_FLOAT_EQ(p.nx, 0.5f);
        EXPECT_FLOAT_EQ(p.ny, 1.0f);
        EXPECT_FLOAT_EQ(p.nz, 1.0f);
    }
    EXPECT_FLOAT_EQ(tool->GetCommittedCurve().m_vPoints[20].nx, 0.5f);
    Pick(70);
    // The new segment over the committed one; the flip undoes only its own marks.
    EXPECT_FLOAT_EQ(edited.m_vPoints[65].nx, 2.0f);
    tool->OnKeyDown(Tool::KeySpace, 1, 0);
    EXPECT_FLOAT_EQ(edited.m_vPoints[65].nx, 1.0f);
    EXPECT_FLOAT_EQ(edited.m_vPoints[20].nx, 2.0f);
    EXPECT_FLOAT_EQ(edited.m_vPoints[10].nz, 1.0f);
}

// The local thickness is read at the second pick: no number gives message
// 442, a value outside 0 to 5 message 307 with the old value back in both
// fields; either way nothing is marked and the picks stay.
TEST_F(AlterBeadingToolTest, ALocalThicknessThatIsNoNumberOrOutOfRangeMarksNothing)
{
    struct Case {
        const char* text;
        const char* message;
        bool restored;
    };
    const Case cases[] = {
        {"abc", "Invalid parameters!", false},
        {"70", kRangeMessage, true},
        {"-1", kRangeMessage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Open();
        Window().SetItemText(Tool::IdLocalThickness, "0.75");
        Pick(10);
        Pick(20);
        Pick(50);
        Window().SetItemText(Tool::IdLocalThickness, c.text);
        td.services.ui.ExpectMessage(c.message);
        Pick(60);
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(Picks(), (std::vector<int>{50, 60}));
        EXPECT_FLOAT_EQ(tool->GetEditedCurve().m_vPoints[55].nx, 1.0f);
        EXPECT_FLOAT_EQ(tool->GetEditedCurve().m_vPoints[60].ny, 0.0f);
        EXPECT_FLOAT_EQ(tool->GetLocalThickness(), 0.75f);
        if (c.restored) {
            EXPECT_EQ(Window().GetItemText(Tool::IdLocalThickness), "0.750");
            EXPECT_EQ(wizard->GetWindow()->GetItemText(1933), "0.750");
        }
        tool->DestroyWindow();
        tool = nullptr;
    }
}

// The overlay: the segments between marked points in the palette's first
// two colours, blue markers only at committed ends, the picks green.
TEST_F(AlterBeadingToolTest, OverlayDrawsTheSegmentsAndOnlyCommittedEndsBlue)
{
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    // The circle of radius 20 around the origin; 0.75 mm per pixel.
    td.views.Main().LookDownZ(0.0f, 0.0f, 24.0f, 64, 64);
    Open();
    Window().SetItemText(Tool::IdLocalThickness, "0.5");
    Pick(10);
    Pick(30);
    gl.SetupOrtho(-24.0, 24.0, -24.0, 24.0);
    tool->currentView = &td.views.Main();
    const auto pixel = [&gl, this](int index) {
        const CORVAPt& p = tool->GetEditedCurve().m_vPoints[static_cast<size_t>(index)];
        return gl.ReadPixel(static_cast<int>((p.x + 24.0f) / 0.75f), static_cast<int>((p.y + 24.0f) / 0.75f));
    };
    const auto rgb = [](uint32_t colour) {
        return std::array<int, 3>{static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                                  static_cast<int>((colour >> 16) & 0xFF)};
    };
    const auto near = [](const std::array<uint8_t, 4>& got, const std::array<int, 3>& want) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(static_cast<int>(got[static_cast<size_t>(k)]) - want[static_cast<size_t>(k)]) > 40)
                return false;
        return true;
    };
    tool->Draw();
    EXPECT_TRUE(near(pixel(20), rgb(CORVAView::GetPaletteColor(3)))) << "the marked segment";
    EXPECT_TRUE(near(pixel(60), rgb(CORVAView::GetPaletteColor(0)))) << "the rest of the border";
    EXPECT_TRUE(near(pixel(10), {0, 255, 25})) << "the open segment's end is a pick, not blue";
    Pick(70);   // commits 10 to 30
    gl.SetupOrtho(-24.0, 24.0, -24.0, 24.0);
    tool->Draw();
    EXPECT_TRUE(near(pixel(10), {0, 25, 255})) << "a committed end";
    EXPECT_TRUE(near(pixel(70), {0, 255, 25}));
}

TEST(AlterBeadingTags, ThicknessLowAndHalfTheHeightHighInMicrometres)
{
    struct Case {
        float thickness, height;
        uint32_t low, high;
    };
    const Case cases[] = {
        {1.2345f, 1.5f, 1235, 750},   // halves away from zero
        {1.0f, 2.469f, 1000, 1235}, {0.0f, 1.5f, 10, 750},  {-2.0f, 1.0f, 10, 500},
        {5.0f, 0.0f, 5000, 10},     {0.8f, -3.0f, 800, 10}, {0.004f, 0.01f, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.thickness << ", " << c.height);
        const uint32_t tag = Tool::PackBeadingTag(c.thickness, c.height);
        EXPECT_EQ(tag & 0xFFFFu, c.low);
        EXPECT_EQ(tag >> 16, c.high);
    }
}

TEST(AlterBeadingTags, PackingSmoothsTheValuesAlongTheClosedCurve)
{
    constexpr int n = 200;
    CObjPtCloud curve = Circle(n, 30.0f);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        float& value = curve.m_vPoints[static_cast<size_t>(k)].nx;
        value = k >= 50 && k < 150 ? 3.0f : 1.0f;
        sum += value;
    }
    CObjPtCloud packed;
    Tool::PackBeadingTags(curve, 2.0f, packed);
    ASSERT_EQ(packed.GetNumPoints(), n);
    double packedSum = 0.0;
    for (int k = 0; k < n; ++k) {
        const CORVAPt& p = packed.m_vPoints[static_cast<size_t>(k)];
        EXPECT_FLOAT_EQ(p.x, curve.m_vPoints[static_cast<size_t>(k)].x) << "positions stay";
        EXPECT_EQ(static_cast<uint32_t>(p.tag), Tool::PackBeadingTag(p.nx, 2.0f));
        EXPECT_EQ(static_cast<uint32_t>(p.tag) >> 16, 1000u);
        packedSum += p.nx;
    }
    // The closed mean keeps the total; the step is spread out, the middle
    // of each plateau stays near its value, and the curve wraps at point 0.
    EXPECT_NEAR(packedSum, sum, 1e-2);
    EXPECT_NEAR(packed.m_vPoints[50].nx, 2.0f, 0.1f);
    EXPECT_NEAR(packed.m_vPoints[100].nx, 3.0f, 0.2f);
    EXPECT_NEAR(packed.m_vPoints[0].nx, 1.0f, 0.2f);
    EXPECT_NEAR(packed.m_vPoints[1].nx, packed.m_vPoints[n - 1].nx, 0.01f);
}

TEST(AlterBeadingTags, ArcMeasureSumsSquaredSegmentLengths)
{
    CObjPtCloud curve;
    for (const float x : {0.0f, 1.0f, 3.0f, 6.0f}) {
        const float p[3] = {x, 0.0f, 0.0f};
        curve.AddPoint(CORVAPt::At(p));
    }
    EXPECT_DOUBLE_EQ(Tool::ArcMeasure(curve, 0, 3), 14.0);
    EXPECT_DOUBLE_EQ(Tool::ArcMeasure(curve, 3, 0), 36.0);
    EXPECT_DOUBLE_EQ(Tool::ArcMeasure(curve, 1, 1), 0.0);
    // Equal arcs: a square of unit sides from corner to opposite corner.
    CObjPtCloud square;
    for (const auto& xy : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}) {
        const float p[3] = {xy.first, xy.second, 0.0f};
        square.AddPoint(CORVAPt::At(p));
    }
    EXPECT_DOUBLE_EQ(Tool::ArcMeasure(square, 0, 2), Tool::ArcMeasure(square, 2, 0));
}

TEST_F(AlterBeadingToolTest, AHeightThatIsNoNumberComputesNothing)
{
    Open();
    Window().SetItemText(Tool::IdHeight, "high");
    td.services.ui.ExpectMessage("Invalid parameters!");
    Command(Tool::CommandOk, "");
    EXPECT_TRUE(td.services.ui.Done());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(td.views.Main().cursorMode, 0);
    for (const CORVAPt& p : inner->m_vPoints)
        EXPECT_EQ(p.tag, 7);
}

// The core cannot bead a tray without triangles: message 434, the tool stays
// open, the tray stays; the tags copied onto the chosen curves stay too.
TEST_F(AlterBeadingToolTest, AFailedBeadingKeepsTheToolOpenAndTheTray)
{
    Open();
    Window().SetItemText(Tool::IdLocalThickness, "2");
    Pick(0);
    Pick(20);
    td.services.ui.ExpectMessage("Error adding beading!");
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    ASSERT_FALSE(tool->IsWindowDestroyed());
    EXPECT_EQ(td.doc.GetObjects().FindByName("MergedTray"), tray);
    EXPECT_TRUE(Picks().empty()) << "OK commits the open segment first";
    EXPECT_FLOAT_EQ(tool->GetEditedCurve().m_vPoints[0].nz, 1.0f);
    EXPECT_EQ(td.views.Main().cursorMode, 0);
    EXPECT_EQ(td.doc.m_nToolUndoState, -1);
    // "Inside": the inner curve got the packed tags, the outer kept its own.
    for (const CORVAPt& p : inner->m_vPoints)
        EXPECT_EQ(static_cast<uint32_t>(p.tag) >> 16, 750u);
    for (const CORVAPt& p : outer->m_vPoints)
        EXPECT_EQ(p.tag, 7);
    // "Both" gives both curves their tags.
    Window().SetCheck(Tool::IdInside, 0);
    Window().SetCheck(Tool::IdBoth, 1);
    Window().SetItemText(Tool::IdHeight, "3");
    td.services.ui.ExpectMessage("Error adding beading!");
    Command(Tool::CommandOk, "");
    EXPECT_TRUE(td.services.ui.Done());
    for (const CObjPtCloud* curve : {inner, outer})
        for (const CORVAPt& p : curve->m_vPoints)
            EXPECT_EQ(static_cast<uint32_t>(p.tag) >> 16, 1500u);
    EXPECT_TRUE(wizard->ended.empty());
}

TEST_F(AlterBeadingToolTest, CancelLeavesTheDocumentAndReportsNotAccepted)
{
    Open();
    Pick(10);
    Pick(30);
    Command(Tool::CommandCancel, "");
    EXPECT_EQ(tool, nullptr);
    EXPECT_EQ(wizard->ended, (std::vector<std::pair<int, int>>{{Tool::ToolCode, 0}}));
    EXPECT_EQ(td.doc.GetObjects().FindByName("MergedTray"), tray);
    for (const CORVAPt& p : inner->m_vPoints)
        EXPECT_EQ(p.tag, 7);
    EXPECT_EQ(td.views.Current(), nullptr);
    // Escape from the views does nothing; the wizard's Escape of step 7
    // cancels the running tool.
    Open();
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_FALSE(tool->IsWindowDestroyed());
    tool->Cancel();
    tool = nullptr;
    EXPECT_EQ(wizard->ended, (std::vector<std::pair<int, int>>{{Tool::ToolCode, 0}, {Tool::ToolCode, 0}}));
}

TEST_F(AlterBeadingToolTest, ClosingTheDocumentAsksToEndTheToolFirst)
{
    Open();
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    EXPECT_FALSE(tool->CanClose(true));
    EXPECT_TRUE(td.services.ui.Done());
}

}   // namespace
