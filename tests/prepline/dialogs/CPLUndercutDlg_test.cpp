// The undercut display through the tool protocol on the headless window: the
// colour scale and its labels, the plot point size, "Ignore Below
// Prepline", the overlay's colours as drawn, and a close that gives the
// source object its visibility back and leaves the document as it was.

#include "prepline/dialogs/CPLUndercutDlg.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CPLUndercutDlg;
using orvena::test::StumpShape;

// Per point of the stump: bit 0 above the shoulder, 2 added where the point
// lies in the undercut band 0.5 mm over the shoulder on the +x side, with a
// value that grows towards the shoulder (at most 0.8). Below the shoulder the
// points carry a value of 5 the display must not count while it ignores them.
struct UndercutData {
    std::vector<uint8_t> flags;
    std::vector<float> values;
};

UndercutData MakeStumpData(const std::vector<CORVAPt>& points)
{
    UndercutData d;
    for (const CORVAPt& p : points) {
        const bool above = p.z > StumpShape::ShoulderHeight + 1e-4f;
        const float band = p.z - StumpShape::ShoulderHeight;
        const bool undercut = above && p.x > 1.0f && band < 0.5f;
        d.flags.push_back(static_cast<uint8_t>((above ? 1 : 0) + (undercut ? 2 : 0)));
        d.values.push_back(undercut ? 0.8f * (1.0f - band / 0.5f) : (above ? 0.0f : 5.0f));
    }
    return d;
}

CObjPtCloud MakeLine()
{
    CObjPtCloud line;
    for (int k = 0; k < 40; ++k) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(k) / 40.0f;
        CORVAPt p;
        p.x = StumpShape::ShoulderRadius * std::cos(a);
        p.y = StumpShape::ShoulderRadius * std::sin(a);
        p.z = StumpShape::ShoulderHeight;
        line.AddPoint(p);
    }
    return line;
}

struct StumpUndercuts : ::testing::Test {
    StumpUndercuts()
    {
        auto* stump = new CObjPtCloud(orvena::test::MakeStumpCloud(StumpShape{}, 0.25f));
        stump->SetName("Stump");
        stump->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, stump, 0);
        source = stump;
        tools.app.m_Settings.m_nDefaultPtSize = 2;
    }

    // The dialog as the detection opens it, on a copy of the stump.
    Tool* Open()
    {
        const UndercutData d = MakeStumpData(source->m_vPoints);
        CObjPtCloud work(*source);
        auto* tool = new Tool;
        EXPECT_TRUE(tool->SetData(source, work, MakeLine(), d.flags, d.values));
        tool->Create(Tool::IDD);
        tool->ShowWindow();
        return tool;
    }

    orvena::test::ToolDocument tools;
    CObjPtCloud* source = nullptr;
};

TEST_F(StumpUndercuts, OpeningHidesTheStumpScalesToTheCountedPointsAndClosingLeavesTheDocumentAsItWas)
{
    source->SetPointSize(2.0f);
    const std::vector<CORVAPt> before = source->m_vPoints;
    std::string undoBefore;
    const int undoState = tools.doc.m_Undo.GetLabel(undoBefore);
    const int updates = tools.views.updates;

    Tool* tool = Open();
    ASSERT_EQ(tools.views.Current(), tool);
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Display Undercuts");
    EXPECT_EQ(source->GetVisible(), 0);
    EXPECT_EQ(tool->GetCopyKind(), Tool::copyCloud);
    EXPECT_EQ(tool->GetValues().size(), before.size());
    EXPECT_EQ(w->GetCheck(Tool::IDC_IGNORE_BELOW), 1);
    EXPECT_EQ(w->GetItemText(Tool::IDC_POINT_SIZE), "3");
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_SLIDER), 3);
    EXPECT_GT(tools.views.updates, updates) << "the views refit";
    EXPECT_EQ(tool->GetLine().GetDisplayMode(), dispPolyline);
    EXPECT_EQ(tool->GetLine().m_cDrawFlags & 6, 6);

    // The band's largest value; the 5s below the line do not count.
    const UndercutData d = MakeStumpData(before);
    float maximum = 0.0f;
    for (size_t i = 0; i < before.size(); ++i)
        if (d.flags[i] & 1)
            maximum = std::max(maximum, d.values[i]);
    ASSERT_GT(maximum, 0.1f);
    EXPECT_EQ(tool->GetScaleMaximum(), maximum);
    EXPECT_EQ(w->GetItemText(Tool::IDC_LABEL_4), NumericLocale::Format("%.4f", static_cast<double>(maximum)));
    EXPECT_EQ(w->GetItemText(Tool::IDC_LABEL_2), NumericLocale::Format("%.4f", static_cast<double>(0.5f * maximum)));
    EXPECT_EQ(w->GetItemText(Tool::IDC_LABEL_0), "") << "the left label is never written";

    float box[6];
    ASSERT_TRUE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    EXPECT_NEAR(box[4], 0.0f, 0.3f);
    EXPECT_NEAR(box[5], StumpShape::TopHeight, 0.3f);

    // Unchecked, every point counts: the 5s below the line set the maximum.
    w->SetCheck(Tool::IDC_IGNORE_BELOW, 0);
    tool->OnCommand(Tool::IDC_IGNORE_BELOW, NotifyClicked);
    EXPECT_FLOAT_EQ(tool->GetScaleMaximum(), 5.0f);
    EXPECT_EQ(w->GetItemText(Tool::IDC_LABEL_1), "1.2500");
    EXPECT_EQ(w->GetItemText(Tool::IDC_LABEL_4), "5.0000");
    w->SetCheck(Tool::IDC_IGNORE_BELOW, 1);
    tool->OnCommand(Tool::IDC_IGNORE_BELOW, NotifyClicked);
    EXPECT_FLOAT_EQ(tool->GetScaleMaximum(), maximum);

    // Escape: the stump is visible again, nothing was added, changed or recorded.
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(source->GetVisible(), 1);
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), source);
    EXPECT_EQ(source->GetPointSize(), 2.0f);
    ASSERT_EQ(source->m_vPoints.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(source->m_vPoints[i].z, before[i].z);
    std::string undoAfter;
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(undoAfter), undoState);
    EXPECT_EQ(undoAfter, undoBefore);
}

TEST_F(StumpUndercuts, ClosingGivesAHiddenStumpItsOwnVisibilityBack)
{
    source->SetVisible(0);
    Tool* tool = Open();
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(source->GetVisible(), 0);
}

TEST_F(StumpUndercuts, ThePlotPointSizeTakesOneToTenFromTheFieldAndTheSlider)
{
    Tool* tool = Open();
    CToolWindow* w = tool->GetWindow();
    for (const char* bad : {"0", "11", "-3", "size", ""}) {
        SCOPED_TRACE(bad);
        tools.services.ui.ExpectMessage(Tool::PointSizeMessage);
        w->SetItemText(Tool::IDC_POINT_SIZE, bad);
        tool->OnCommand(Tool::IDC_POINT_SIZE, NotifyKillFocus);
        EXPECT_EQ(w->GetItemText(Tool::IDC_POINT_SIZE), "3");
        EXPECT_EQ(tool->GetPointSize(), 3);
        EXPECT_EQ(w->GetSliderPos(Tool::IDC_SLIDER), 3);
    }
    const int redraws = tools.views.updates;
    w->SetItemText(Tool::IDC_POINT_SIZE, "10");
    tool->OnCommand(Tool::IDC_POINT_SIZE, NotifyKillFocus);
    EXPECT_EQ(tool->GetPointSize(), 10);
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_SLIDER), 10);
    EXPECT_EQ(tools.views.updates, redraws + 1);

    w->SetSliderPos(Tool::IDC_SLIDER, 4);
    tool->OnCommand(Tool::IDC_SLIDER, NotifyScroll);
    EXPECT_EQ(tool->GetPointSize(), 4);
    EXPECT_EQ(w->GetItemText(Tool::IDC_POINT_SIZE), "4");
    // The same position again changes nothing and redraws nothing.
    tool->OnCommand(Tool::IDC_SLIDER, NotifyScroll);
    EXPECT_EQ(tools.views.updates, redraws + 2);
    tool->OnOK();
}

// The colour rules on a scale of 0.8 (half 0.4), with and without "Ignore
// Below Prepline".
TEST(UndercutColours, GreenToYellowToRedOnTheScaleAndTealBelowTheLine)
{
    orvena::test::ToolDocument tools;
    CObjPtCloud work;
    for (int k = 0; k < 2; ++k)
        work.AddPoint(CORVAPt{});
    auto* tool = new Tool;
    ASSERT_TRUE(tool->SetData(nullptr, work, CObjPtCloud(), {1, 0}, {0.8f, 3.0f}));
    tool->Create(Tool::IDD);
    CToolWindow* w = tool->GetWindow();
    ASSERT_FLOAT_EQ(tool->GetScaleMaximum(), 0.8f);
    EXPECT_EQ(w->GetItemText(Tool::IDC_LABEL_1), "0.2000");
    EXPECT_EQ(w->GetItemText(Tool::IDC_LABEL_2), "0.4000");
    EXPECT_EQ(w->GetItemText(Tool::IDC_LABEL_3), "0.6000");
    EXPECT_EQ(w->GetItemText(Tool::IDC_LABEL_4), "0.8000");

    struct Case {
        uint8_t flag;
        float value;
        Tool::Colour colour;
    };
    const Case ignoring[] = {
        {1, 0.2f, {0.5f, 1.0f, 0.0f}}, {1, 0.6f, {1.0f, 0.5f, 0.0f}}, {1, 0.8f, {1.0f, 0.0f, 0.0f}},
        {1, 0.0f, {0.0f, 0.7f, 0.0f}}, {1, 0.4f, {1.0f, 1.0f, 0.0f}}, {3, 0.2f, {0.5f, 1.0f, 0.0f}},
        {0, 0.6f, {0.0f, 0.5f, 0.5f}}, {2, 9.0f, {0.0f, 0.5f, 0.5f}}, {0, 0.0f, {0.0f, 0.5f, 0.5f}},
    };
    for (const Case& c : ignoring) {
        SCOPED_TRACE(::testing::Message() << int(c.flag) << " " << c.value);
        const Tool::Colour got = tool->UndercutColor(c.flag, c.value);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.colour[k], 1e-6f);
    }

    // Unchecked: the scale runs to 3 (half 1.5) and flag bit 0 no longer matters.
    w->SetCheck(Tool::IDC_IGNORE_BELOW, 0);
    tool->OnCommand(Tool::IDC_IGNORE_BELOW, NotifyClicked);
    ASSERT_FLOAT_EQ(tool->GetScaleMaximum(), 3.0f);
    const Case all[] = {
        {0, 0.75f, {0.5f, 1.0f, 0.0f}},
        {0, 2.25f, {1.0f, 0.5f, 0.0f}},
        {0, 3.0f, {1.0f, 0.0f, 0.0f}},
        {0, 0.0f, {0.0f, 0.7f, 0.0f}},
    };
    for (const Case& c : all) {
        SCOPED_TRACE(::testing::Message() << int(c.flag) << " " << c.value);
        const Tool::Colour got = tool->UndercutColor(c.flag, c.value);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.colour[k], 1e-6f);
    }
    tool->OnOK();
}

TEST(UndercutColours, AllValuesZeroGiveZeroLabelsAndDarkGreen)
{
    orvena::test::ToolDocument tools;
    CObjPtCloud work;
    for (int k = 0; k < 3; ++k)
        work.AddPoint(CORVAPt{});
    auto* tool = new Tool;
    ASSERT_TRUE(tool->SetData(nullptr, work, CObjPtCloud(), {1, 1, 0}, {0.0f, 0.0f, 0.0f}));
    tool->Create(Tool::IDD);
    EXPECT_EQ(tool->GetScaleMaximum(), 0.0f);
    for (int id : {Tool::IDC_LABEL_1, Tool::IDC_LABEL_2, Tool::IDC_LABEL_3, Tool::IDC_LABEL_4})
        EXPECT_EQ(tool->GetWindow()->GetItemText(id), "0.0000");
    const Tool::Colour green = tool->UndercutColor(1, 0.0f);
    EXPECT_EQ(green, (Tool::Colour{0.0f, 0.7f, 0.0f}));
    // Values outside an empty scale stay within the colour range.
    for (float v : {-1.0f, 2.0f}) {
        for (float channel : tool->UndercutColor(1, v)) {
            EXPECT_GE(channel, 0.0f);
            EXPECT_LE(channel, 1.0f);
        }
    }
    tool->OnOK();
}

TEST(UndercutData, SetDataFitsTheListsToThePointsAndTakesOnlyCloudsAndMeshes)
{
    orvena::test::ToolDocument tools;
    CObjTriMesh mesh = orvena::test::MakeStumpMesh(StumpShape{}, 24, 0.5f);
    auto* tool = new Tool;
    ASSERT_TRUE(tool->SetData(nullptr, mesh, CObjPtCloud(), {1, 1}, {0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(tool->GetCopyKind(), Tool::copyMesh);
    const size_t n = static_cast<size_t>(mesh.GetNumPoints());
    ASSERT_EQ(tool->GetFlags().size(), n);
    ASSERT_EQ(tool->GetValues().size(), n);
    EXPECT_EQ(tool->GetFlags()[1], 1);
    EXPECT_EQ(tool->GetFlags()[2], 0);
    EXPECT_EQ(tool->GetValues()[2], 0.125f);
    EXPECT_EQ(tool->GetValues()[n - 1], 0.0f);
    float box[6];
    EXPECT_FALSE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5])) << "not open yet";
    tool->Create(Tool::IDD);
    ASSERT_TRUE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    EXPECT_NEAR(box[1], 4.5f, 0.05f);
    EXPECT_NEAR(box[5], StumpShape::TopHeight, 0.05f);

    tool->OnOK();

    // The detection hands over clouds and meshes only; anything else is refused.
    auto* other = new Tool;
    EXPECT_FALSE(other->SetData(nullptr, CObjSphere(1), CObjPtCloud(), {1}, {1.0f}));
    EXPECT_EQ(other->GetCopyKind(), Tool::copyNone);
    EXPECT_EQ(other->GetObjectCopy(), nullptr);
    other->Create(Tool::IDD);
    EXPECT_EQ(other->GetScaleMaximum(), 0.0f);
    other->OnOK();
}

// The overlay as drawn: three cloud points at their colours and size, and a
// mesh square whose corners all carry one colour.
TEST(UndercutOverlay, CloudPointsAndMeshCornersAreDrawnInTheirColours)
{
    orvena::test::GLContext gl(100, 100);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    orvena::test::ToolDocument tools;
    tools.app.m_Settings.m_nDefaultPtSize = 1;
    CObjPtCloud work;
    for (float x : {-30.0f, 0.0f, 30.0f}) {
        CORVAPt p;
        p.x = x;
        work.AddPoint(p);
    }
    work.ComputeBoundingBox();
    auto* tool = new Tool;
    ASSERT_TRUE(tool->SetData(nullptr, work, CObjPtCloud(), {1, 1, 0}, {0.8f, 0.2f, 0.0f}));
    tool->Create(Tool::IDD);
    tool->GetWindow()->SetItemText(Tool::IDC_POINT_SIZE, "10");
    tool->OnCommand(Tool::IDC_POINT_SIZE, NotifyKillFocus);

    // Window pixel centres at world (x - 50, y - 50).
    gl.SetupOrtho(-50.5, 49.5, -50.5, 49.5);
    GLfloat ambient[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    tool->Draw();
    glFinish();
    // The views keep their ambient material: no plot or line colour flows into it.
    GLfloat ambientAfter[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambientAfter);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ambientAfter[k], ambient[k]);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 11.0f) << "DefaultPtSize + the plot point size";
    const std::pair<int, std::array<uint8_t, 3>> expected[] = {{20, {255, 0, 0}},
                                                               {50, {128, 255, 0}},
                                                               {80, {0, 128, 128}}};
    for (const auto& [x, rgb] : expected) {
        for (int dx : {0, 4}) {
            SCOPED_TRACE(::testing::Message() << x + dx);
            const auto pixel = gl.ReadPixel(x + dx, 50);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(pixel[static_cast<size_t>(k)], rgb[static_cast<size_t>(k)], 1);
        }
    }
    EXPECT_EQ(gl.ReadPixel(35, 50)[1], 0) << "between the points";
    tool->OnOK();

    // A square of two triangles, plus one whose corner is out of range.
    CObjTriMesh square;
    for (const auto& [x, y] : {std::pair{-20.0f, -20.0f}, {20.0f, -20.0f}, {20.0f, 20.0f}, {-20.0f, 20.0f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.nz = 1.0f;
        square.m_vPoints.push_back(p);
    }
    square.m_vTriangles.push_back(CORVAMeshTri{0, 1, 2});
    square.m_vTriangles.push_back(CORVAMeshTri{0, 2, 3});
    square.m_vTriangles.push_back(CORVAMeshTri{0, 2, 7});
    auto* meshTool = new Tool;
    ASSERT_TRUE(meshTool->SetData(nullptr, square, CObjPtCloud(), {1, 1, 1, 1}, {0.6f, 0.6f, 0.6f, 1.2f}));
    meshTool->Create(Tool::IDD);
    gl.SetupOrtho(-50.5, 49.5, -50.5, 49.5);
    meshTool->Draw();
    glFinish();
    // Maximum 1.2, half 0.6: the three corners at 0.6 are yellow, the fourth red.
    const auto nearYellow = gl.ReadPixel(65, 35);
    EXPECT_GT(nearYellow[0], 250);
    EXPECT_GT(nearYellow[1], 200);
    const auto nearRed = gl.ReadPixel(32, 68);
    EXPECT_GT(nearRed[0], 250);
    EXPECT_LT(nearRed[1], 80);
    EXPECT_EQ(gl.ReadPixel(5, 5)[0], 0) << "outside the square";
    meshTool->OnOK();
}

}   // namespace
