/*
 * Checks the tool that colours the model and the cast elements by how deep they reach into the
 * antagonist. The fixture puts three boxes into a tool document, so each depth is known from the z
 * coordinate alone, and opens the tool over them. The tests then read the depths and colours, the
 * text under the pointer and the stepping of the antagonist's display with Enter. The tool hides
 * the objects while it runs and can end itself during Create, so a weak life token tells whether
 * the pointer to it may still be used.
 */
#include "restorations/cast/CCastOcclusionPlotDlg.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "support/ScaledBox.h"
#include "support/ToolTestSupport.h"

namespace {

// The test boxes, 8 x 8 cells a face unless told.
CObjTriMesh Box(float x0, float y0, float z0, float x1, float y1, float z1, int n = 8)
{
    return orvena::test::MakeScaledBox(x0, y0, z0, x1, y1, z1, n);
}

constexpr float kOverlap = 0.3f;
constexpr float kAntagonistBottom = 1.0f;
// The lowest byte is red and the third is blue, so this colour is expected in the plot as red
// 0x43, green 0x95, blue 0x4A.
constexpr uint32_t kCastColour = 0x4A9543;

class OcclusionPlotTest : public ::testing::Test {
protected:
    // The object is made on the heap and handed to the document; the fixture keeps a plain pointer
    // for its checks and does not delete it. Name, status and colour are set before the tool
    // opens, as it picks its objects at that moment.
    CObjTriMesh* Add(CObjTriMesh mesh, const char* name, const char* status, uint32_t colour)
    {
        auto* object = new CObjTriMesh(std::move(mesh));
        td.doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        object->SetStatus(status);
        object->SetColor(colour);
        return object;
    }
    // The model under everything, an element reaching 0.3 into the
    // antagonist, and the antagonist above both.
    void AddJaws(const char* modelName = "FixedModel", bool antagonist = true)
    {
        model = Add(Box(0.0f, 0.0f, -4.0f, 10.0f, 10.0f, 0.0f), modelName, "Fixed", 0x00C0C0C0);
        element = Add(Box(2.0f, 2.0f, 0.0f, 4.0f, 4.0f, kAntagonistBottom + kOverlap), "Clasp", "CastConst",
                      kCastColour);
        if (antagonist)
            opposing = Add(Box(0.0f, 0.0f, kAntagonistBottom, 10.0f, 10.0f, 5.0f, 20), "Antagonist", "", 0);
    }
    CCastOcclusionPlotDlg* Open()
    {
        tool = new CCastOcclusionPlotDlg;
        // The token is taken before Create because the tool may be gone when Create returns, and
        // asking it for anything then would read freed memory. A tool that ended itself is
        // reported as null.
        token = tool->LifeToken();
        tool->Create(CCastOcclusionPlotDlg::TemplateId);
        return token.expired() ? nullptr : tool;
    }
    void TearDown() override
    {
        // A test that closed its tool leaves an expired token and is skipped here. Otherwise the
        // tool is ended while the document it refers to still exists.
        if (!token.expired())
            tool->OnCancel();
    }

    orvena::test::ToolDocument td;
    CObjTriMesh* model = nullptr;
    CObjTriMesh* element = nullptr;
    CObjTriMesh* opposing = nullptr;
    CCastOcclusionPlotDlg* tool = nullptr;
    std::weak_ptr<char> token;
};

TEST_F(OcclusionPlotTest, DepthOnTheOverlapAndNoneBelowTheAntagonist)
{
    AddJaws();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(tool->IsActive());
    ASSERT_EQ(tool->GetElements().size(), 2u);
    EXPECT_EQ(tool->GetElements()[0], model);
    EXPECT_EQ(tool->GetElements()[1], element);
    // The plot mesh joins the vertices of the elements in order, and each entry is the index after
    // an element's last vertex. Those of the second element therefore run from ends[0] up to, but
    // not including, ends[1].
    const std::vector<int>& ends = tool->GetVertexEnds();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], model->GetNumPoints());
    EXPECT_EQ(ends[1], model->GetNumPoints() + element->GetNumPoints());
    const CObjTriMesh& plot = tool->GetPlotMesh();
    const std::vector<float>& depths = tool->GetDepths();
    ASSERT_EQ(static_cast<int>(depths.size()), plot.GetNumPoints());
    int overlapping = 0;
    for (int v = 0; v < plot.GetNumPoints(); ++v) {
        const CORVAPt& p = plot.m_vPoints[v];
        // The element is 1.3 high in eight cells, so its levels are 0.1625 apart. Those at 1.1375
        // and 1.3 lie in the antagonist with depths 0.1375 and 0.3; the one at 0.975 is still
        // below it and must be exactly 0.
        if (p.z > kAntagonistBottom + 1e-3f) {
            ++overlapping;
            EXPECT_NEAR(depths[v], p.z - kAntagonistBottom, 0.002f) << v;
        } else {
            EXPECT_EQ(depths[v], 0.0f) << v;
        }
    }
    EXPECT_GT(overlapping, 0);
    // Vertices outside the antagonist keep their element's colour.
    EXPECT_EQ(tool->PlotColour(0), (std::array<float, 3>{0xC0 / 255.0f, 0xC0 / 255.0f, 0xC0 / 255.0f}));
    for (int v = ends[0]; v < ends[1]; ++v) {
        if (plot.m_vPoints[v].z < kAntagonistBottom) {
            EXPECT_EQ(tool->PlotColour(v), (std::array<float, 3>{0x43 / 255.0f, 0x95 / 255.0f, 0x4A / 255.0f}));
        }
    }
    // The objects are hidden while the tool runs and come back at its end.
    EXPECT_EQ(model->GetVisible(), 0);
    EXPECT_EQ(element->GetVisible(), 0);
    EXPECT_EQ(opposing->GetVisible(), 0);
    tool->OnCancel();
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(model->GetVisible(), 1);
    EXPECT_EQ(element->GetVisible(), 1);
    EXPECT_EQ(opposing->GetVisible(), 1);
}

TEST(OcclusionPlotColour, RampAtItsStops)
{
    using Colour = std::array<float, 3>;
    // Red rises over the first quarter and green falls over the second, after which the colour
    // stays red. At 0.375 green is halfway down, (0.5 - 0.375) / 0.25 = 0.5.
    const struct {
        float depth;
        Colour colour;
    } cases[] = {
        {0.125f, {0.5f, 1.0f, 0.0f}}, {0.25f, {1.0f, 1.0f, 0.0f}}, {0.375f, {1.0f, 0.5f, 0.0f}},
        {0.5f, {1.0f, 0.0f, 0.0f}},   {0.75f, {1.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        const Colour got = CCastOcclusionPlotDlg::DepthColour(c.depth);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(got[k], c.colour[k]) << c.depth << " channel " << k;
    }
}

TEST_F(OcclusionPlotTest, EnterStepsTheAntagonistAndFivePressesHideItAgain)
{
    AddJaws();
    // Transparency 0.1 and mode 6 occur in none of the steps below, so finding them again after
    // Escape proves they were put back.
    opposing->m_fTransparency = 0.1f;
    opposing->SetDisplayMode(6);
    ASSERT_NE(Open(), nullptr);
    const struct {
        int visible;
        float transparency;
        int mode;
    } steps[] = {{1, 0.75f, 11}, {1, 0.5f, 11}, {1, 0.25f, 11}, {1, 0.25f, 12}, {0, 0.25f, 12}};
    // The first four presses show the antagonist, ever less transparent and then in another mode.
    // The fifth just hides it and leaves the last transparency and mode in place.
    for (const auto& s : steps) {
        EXPECT_TRUE(tool->PreTranslateKey(CCastOcclusionPlotDlg::KeyEnter));
        EXPECT_EQ(opposing->GetVisible(), s.visible);
        EXPECT_FLOAT_EQ(opposing->m_fTransparency, s.transparency);
        EXPECT_EQ(opposing->GetDisplayMode(), s.mode);
    }
    EXPECT_EQ(tool->GetToggleCount(), 5);
    EXPECT_TRUE(tool->PreTranslateKey(CCastOcclusionPlotDlg::KeyEscape));
    EXPECT_TRUE(token.expired());
    EXPECT_FLOAT_EQ(opposing->m_fTransparency, 0.1f);
    EXPECT_EQ(opposing->GetDisplayMode(), 6);
    EXPECT_EQ(opposing->GetVisible(), 1);
}

// The model names in their order, and no plot without a model or antagonist.
TEST_F(OcclusionPlotTest, ModelByNameOrNoPlot)
{
    AddJaws("WorkModel");
    CObjTriMesh* blocked = Add(Box(0.0f, 0.0f, -5.0f, 1.0f, 1.0f, -4.0f), "BlockedModel", "", 0);
    ASSERT_NE(Open(), nullptr);
    // BlockedModel was added after WorkModel and still comes first, so the name decides and not
    // the order in the document.
    EXPECT_EQ(tool->GetElements()[0], blocked);
    tool->OnCancel();

    for (const bool withAntagonist : {false, true}) {
        orvena::test::ToolDocument other;
        auto* mesh = new CObjTriMesh(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
        other.doc.AddObject(nullptr, mesh, 0);
        mesh->SetName(withAntagonist ? "Antagonist" : "FixedModel");
        // With one of the two objects missing the tool ends itself inside Create, so the test does
        // not delete it. The object it did find must still be visible.
        auto* lone = new CCastOcclusionPlotDlg;
        std::weak_ptr<char> life = lone->LifeToken();
        lone->Create(CCastOcclusionPlotDlg::TemplateId);
        EXPECT_TRUE(life.expired()) << withAntagonist;
        EXPECT_EQ(mesh->GetVisible(), 1);
    }
}

// The depth under the pointer, seen from above: the mean of the hit
// triangle's corners, "0.000" over the model, nothing while a button is held.
TEST_F(OcclusionPlotTest, DepthUnderThePointer)
{
    constexpr float half = 10.0f;
    constexpr int pixels = 600;
    td.views.Main().LookDownZ(5.0f, 5.0f, half, pixels, pixels);
    // Turns model millimetres into pixels: 20 mm over 600 pixels is 30 pixels per mm, and y is
    // flipped because rows count downwards. The point (3.1, 3.1) becomes pixel (243, 357).
    const auto px = [&](float x, float y) {
        return std::array<int, 2>{static_cast<int>(std::lround((x - 5.0f + half) / (2.0f * half) * pixels)),
                                  static_cast<int>(std::lround((half - (y - 5.0f)) / (2.0f * half) * pixels))};
    };
    AddJaws();
    ASSERT_NE(Open(), nullptr);
    const auto onElement = px(3.1f, 3.1f);
    tool->OnMouseMove(onElement[0], onElement[1], 0);
    // The kernel counts whole micrometres.
    ASSERT_EQ(tool->GetValueText().size(), 5u);
    // The pointer is over the element's flat top, where all corners of the hit triangle have depth
    // 0.3, so their mean is 0.3 too. The length check before this line keeps stof from throwing on
    // an empty text.
    EXPECT_NEAR(std::stof(tool->GetValueText()), kOverlap, 0.0015f);
    const std::string shown = tool->GetValueText();
    EXPECT_NEAR(tool->GetValueAtPoint(onElement[0], onElement[1]), kOverlap, 0.002f);
    const auto onModel = px(8.1f, 8.1f);
    tool->OnMouseMove(onModel[0], onModel[1], 0x0001);
    EXPECT_EQ(tool->GetValueText(), shown);
    tool->OnMouseMove(onModel[0], onModel[1], 0);
    EXPECT_EQ(tool->GetValueText(), "0.000");
    // This point is still inside the window, at pixel (585, 15), but beyond the model's edge at 10
    // mm. No hit gives -1, which cannot be confused with a depth of 0.
    const auto outside = px(14.5f, 14.5f);
    EXPECT_EQ(tool->GetValueAtPoint(outside[0], outside[1]), -1.0f);
    tool->OnMouseMove(outside[0], outside[1], 0);
    EXPECT_EQ(tool->GetValueText(), "");
}

}   // namespace
