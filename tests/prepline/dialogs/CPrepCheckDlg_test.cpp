// The preparation check display through the tool protocol: the class
// colours, opening and closing (the objects hidden and shown again), the
// pick report and a pick outside the angles, the extent, and the overlay as
// drawn in a headless context: the coloured mesh, the legend's boxes and its
// texts where they end 8 pixels left of the boxes.

#include "prepline/dialogs/CPrepCheckDlg.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/document/COpenGLFunc.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CPrepCheckDlg;

TEST(PrepCheckColours, EachAngleTakesTheColourOfItsClass)
{
    struct Case {
        float angle;
        Tool::Colour colour;
    };
    const Case cases[] = {
        {-0.5f, {0.0f, 0.0f, 1.0f}}, {-1.0f, {0.0f, 0.0f, 1.0f}}, {0.0f, {1.0f, 0.0f, 0.0f}},
        {7.99f, {1.0f, 0.0f, 0.0f}}, {8.0f, {1.0f, 0.5f, 0.0f}},  {15.99f, {1.0f, 0.5f, 0.0f}},
        {16.0f, {0.0f, 1.0f, 0.0f}}, {45.0f, {0.0f, 1.0f, 0.0f}}, {45.1f, {0.0f, 0.5f, 0.0f}},
        {90.0f, {0.0f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(Tool::AngleClassColor(c.angle), c.colour);
    }
}

// A 20 x 20 square in z = 0 facing +z, four vertices.
CObjTriMesh* MakeSquare()
{
    auto* mesh = new CObjTriMesh;
    for (const auto& [x, y] : {std::pair{-10.0f, -10.0f}, {10.0f, -10.0f}, {10.0f, 10.0f}, {-10.0f, 10.0f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.nz = 1.0f;
        mesh->m_vPoints.push_back(p);
    }
    mesh->m_vTriangles.emplace_back(0, 1, 2);
    mesh->m_vTriangles.emplace_back(0, 2, 3);
    mesh->SetName("Stump");
    mesh->ComputeBoundingBox();
    return mesh;
}

struct PrepCheckDisplay : ::testing::Test {
    PrepCheckDisplay()
    {
        square = MakeSquare();
        tools.doc.AddObject(nullptr, square, 0);
    }

    Tool* Open(std::vector<float> angles)
    {
        auto* tool = new Tool(nullptr);
        tool->SetObjectList({square});
        tool->SetAngles(angles);
        tool->SetClassPercentages({1.0f, 22.5f, 33.333f, 0.004f, 43.16f, 12.345f});
        tool->Create(Tool::IDD);
        return tool;
    }

    orvena::test::ToolDocument tools;
    CObjTriMesh* square = nullptr;
};

TEST_F(PrepCheckDisplay, OpeningHidesTheObjectsPicksReportTheAngleAndClosingShowsThemAgain)
{
    const int updates = tools.views.updates;
    Tool* tool = Open({-1.0f, 4.0f, 12.0f, 60.0f});
    ASSERT_EQ(tools.views.Current(), tool);
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    EXPECT_TRUE(tool->IsActive());
    EXPECT_EQ(square->GetVisible(), 0);
    EXPECT_GT(tools.views.updates, updates);
    EXPECT_EQ(tool->GetPickReport(), "");

    float box[6];
    ASSERT_TRUE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    EXPECT_FLOAT_EQ(box[0], -10.0f);
    EXPECT_FLOAT_EQ(box[3], 10.0f);

    const float hit[3] = {9.0f, 9.5f, 0.0f};
    tool->OnObjectPicked(square, 2, 1, hit, 0);
    EXPECT_EQ(tool->GetPickReport(), "Object Stump, point with index 2, angle: 12.000000");
    ASSERT_TRUE(tool->HasPickedPoint());
    EXPECT_EQ(tool->GetPickedPoint()[1], 9.5f);
    // Outside the angle list (and no point at all): report and marker stay.
    const float elsewhere[3] = {-5.0f, -5.0f, 0.0f};
    for (int index : {4, 100, -1}) {
        SCOPED_TRACE(index);
        tool->OnObjectPicked(square, index, 0, elsewhere, 0);
        EXPECT_EQ(tool->GetPickReport(), "Object Stump, point with index 2, angle: 12.000000");
        EXPECT_EQ(tool->GetPickedPoint()[0], 9.0f);
    }

    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(square->GetVisible(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
}

TEST_F(PrepCheckDisplay, TheLegendTextsCarryThePercentagesWithTwoDecimals)
{
    Tool* tool = Open({0.0f, 0.0f, 0.0f, 0.0f});
    const std::vector<Tool::LegendText> expected = {
        {1.75f, "Undercut"},       {1.5f, "1.00%"},  {3.35f, "Below 8\xB0"},        {3.1f, "22.50%"},
        {4.95f, "8\xB0 - 16\xB0"}, {4.7f, "33.33%"}, {6.55f, "16\xB0 - 45\xB0"},    {6.3f, "0.00%"},
        {8.35f, "Above 45\xB0"},   {8.1f, "43.16%"}, {7.85f, "Close to PL 12.35%"},
    };
    const std::vector<Tool::LegendText> got = tool->GetLegendTexts();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].y, expected[k].y);
        EXPECT_EQ(got[k].text, expected[k].text);
    }
    tool->OnOK();
}

// Records each text with the raster position it is drawn at.
class RasterTextDraw : public COpenGLTextDraw {
public:
    void DrawString(const std::string& text, int) override
    {
        float position[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        texts.push_back({text, position[0], position[1]});
    }
    struct Text {
        std::string text;
        float x, y;
    };
    std::vector<Text> texts;
};

TEST_F(PrepCheckDisplay, TheOverlayDrawsTheMeshInItsClassColoursAndTheLegendAtTheRightEdge)
{
    constexpr int W = 200, H = 400;
    orvena::test::GLContext gl(W, H);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    orvena::test::RecordingView& view = tools.views.Main();
    view.LookDownZ(0.0f, 0.0f, 10.0f, W, H);
    auto recorder = std::make_unique<RasterTextDraw>();
    RasterTextDraw* texts = recorder.get();
    view.SetTextDraw(std::move(recorder));

    // All four corners red: the square fills the view in red.
    Tool* tool = Open({3.0f, 3.0f, 3.0f, 3.0f});
    gl.SetupOrtho(-12.0, 12.0, -12.0, 12.0);
    tool->currentView = &view;
    tool->Draw();
    const auto centre = gl.ReadPixel(W / 3, H / 2);
    EXPECT_GT(centre[0], 150);
    EXPECT_LT(centre[1], 30);
    EXPECT_LT(centre[2], 30);

    // The boxes from x = 9.5 to 9.75 of 10, bottom to top: blue, red,
    // orange, green, dark green.
    struct Box {
        float y;
        int r, g, b;
    };
    const Box boxes[] = {{1.75f, 0, 0, 255},
                         {3.35f, 255, 0, 0},
                         {4.95f, 255, 128, 0},
                         {6.55f, 0, 255, 0},
                         {8.15f, 0, 128, 0}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.y);
        const auto p = gl.ReadPixel(static_cast<int>(0.962f * W), static_cast<int>(b.y / 10.0f * H));
        EXPECT_NEAR(p[0], b.r, 2);
        EXPECT_NEAR(p[1], b.g, 2);
        EXPECT_NEAR(p[2], b.b, 2);
    }
    // Beside the boxes the mesh again.
    EXPECT_GT(gl.ReadPixel(static_cast<int>(0.9f * W), H / 2)[0], 150);

    // Each text ends 8 pixels left of the boxes (8 pixels per character).
    ASSERT_EQ(texts->texts.size(), 11u);
    for (const RasterTextDraw::Text& t : texts->texts) {
        SCOPED_TRACE(t.text);
        EXPECT_NEAR(t.x + 8.0f * static_cast<float>(t.text.size()) + 8.0f, 0.95f * W, 0.01f);
    }
    EXPECT_EQ(texts->texts.front().text, "Undercut");
    EXPECT_NEAR(texts->texts.front().y, 0.175f * H, 0.01f);
    EXPECT_EQ(texts->texts.back().text, "Close to PL 12.35%");
    EXPECT_NEAR(texts->texts.back().y, 0.785f * H, 0.01f);

    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
}

}   // namespace
