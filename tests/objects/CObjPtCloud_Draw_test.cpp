// Drawing of CObjPtCloud in a headless GL context, judged by the pixels a
// user would see, and its point and polyline picks. The view shows world
// (i, j) at pixel (i, j) looking down −z, so one pixel of point size is one
// world unit of sphere, tube and arrow radius.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CloudPickCases.h"
#include "MeshDrawTestSupport.h"
#include "PrimitiveTestSupport.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::testing::TestServices;
using orvena::test::AnyLitNear;
using orvena::test::IsBlack;
using orvena::test::NearRgb;
using orvena::test::PixelRgb;
using orvena::test::Rgb;
using orvena::test::SetViewColour;

constexpr uint32_t kRed = 0x000000FFu;   // object colour word: red in bits 0-7
constexpr Rgb kRedRgb = {255, 0, 0};
constexpr Rgb kCyanRgb = {0, 255, 255};

CORVAPt Pt(float x, float y, float z = 0.0f, float nx = 0.0f, float ny = 0.0f, float nz = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    return p;
}

class PtCloudDraw : public orvena::test::PixelViewTest {
protected:
    void SetUp() override
    {
        PixelViewTest::SetUp();
        if (!m_gl)
            return;
        m_view.CaptureCameraFromGL();
        auto text = std::make_unique<orvena::test::RecordingTextDraw>();
        m_text = text.get();
        m_view.SetTextDraw(std::move(text));
        m_app.m_fDefaultPtSize = 0.0f;
        m_app.m_nDispSampling = 1;
    }

    // A cloud that reads this fixture's view and settings.
    void Fill(CObjPtCloud& cloud, std::initializer_list<CORVAPt> points, int mode, float pointSize)
    {
        cloud.m_pView = &m_view;
        cloud.m_pApp = &m_app;
        for (const CORVAPt& p : points)
            cloud.AddPoint(p);
        cloud.ComputeBoundingBox();
        cloud.m_nDisplayMode = mode;
        cloud.SetPointSize(pointSize);
    }

    // What the views' render pass does before Draw: colour and material from
    // the object's colour word, or from the palette while the mosaic is on.
    static void ApplyViewColour(const CORVAObject& object)
    {
        SetViewColour(object.m_nMosaicFlag == 1 ? CORVAView::GetPaletteColor(object.m_nMosaicIndex) : object.m_nColor);
    }

    void Redraw(CObjPtCloud& cloud, int pass = 1)
    {
        ClearView();
        ApplyViewColour(cloud);
        cloud.Draw(pass, 0);
    }

    int LitCount() const
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(kSize * kSize * 4));
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            n += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
        return n;
    }
    bool Lit(int x, int y) const { return !IsBlack(PixelRgb(*m_gl, x, y)); }

    static float PointSize()
    {
        GLfloat v = 0;
        glGetFloatv(GL_POINT_SIZE, &v);
        return v;
    }
    static float LineWidth()
    {
        GLfloat v = 0;
        glGetFloatv(GL_LINE_WIDTH, &v);
        return v;
    }

    TestServices m_services;
    CORVAApp m_app;
    CORVAView m_view;
    orvena::test::RecordingTextDraw* m_text = nullptr;
};

TEST_F(PtCloudDraw, SpheresCoverMoreThanPointsAndRestoreTheState)
{
    CObjPtCloud cloud;
    Fill(cloud, {Pt(16, 16), Pt(48, 40)}, dispPoints, 3.0f);
    cloud.SetColor(kRed);
    Redraw(cloud);
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 16, 16), kRedRgb));
    EXPECT_TRUE(Lit(48, 40));
    EXPECT_FALSE(Lit(18, 16));   // a 3-pixel point ends one pixel from its centre
    const int asPoints = LitCount();
    EXPECT_FLOAT_EQ(PointSize(), 1.0f);

    cloud.m_cDrawFlags = CObjPtCloud::drawSpheres;
    Redraw(cloud);
    // Radius 3 pixels: two pixels out is inside, five is not.
    EXPECT_TRUE(Lit(18, 16));
    EXPECT_TRUE(Lit(16, 14));
    EXPECT_TRUE(Lit(50, 40));
    EXPECT_FALSE(Lit(21, 16));
    EXPECT_GT(LitCount(), asPoints + 20);
    // Lit head-on, the sphere's pole shows the object colour.
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 16, 16), kRedRgb, 12));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FLOAT_EQ(PointSize(), 1.0f);

    ClearView();
    glEnable(GL_DEPTH_TEST);
    cloud.Draw(1, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(PtCloudDraw, DispSamplingStrideAndDefaultPointSize)
{
    CObjPtCloud cloud;
    Fill(cloud, {}, dispPoints, 1.0f);
    for (int i = 0; i < 10; ++i)
        cloud.AddPoint(Pt(4.0f + 6.0f * static_cast<float>(i), 20));
    m_app.m_nDispSampling = 3;
    m_app.m_fDefaultPtSize = 2.0f;
    Redraw(cloud);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Lit(4 + 6 * i, 20), i % 3 == 0) << "point " << i;
    EXPECT_TRUE(Lit(5, 20));   // size 2 + 1
    EXPECT_FLOAT_EQ(PointSize(), 3.0f);

    // Pass 2 draws every 10th point, whatever "DispSampling" says.
    CObjPtCloud many;
    Fill(many, {}, dispPoints, 1.0f);
    for (int i = 0; i < 20; ++i)
        many.AddPoint(Pt(2.0f + 3.0f * static_cast<float>(i), 30));
    many.SetBoundingBox(-20, 90, -20, 90, -20, 20);   // box edges outside the view
    m_app.m_nDispSampling = 1;
    m_app.m_fDefaultPtSize = 0.0f;
    Redraw(many, 2);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Lit(2 + 3 * i, 30), i % 10 == 0) << "point " << i;

    // Mode 15 draws its points four times the size over the line.
    CObjPtCloud mode15;
    Fill(mode15, {Pt(16, 16), Pt(48, 16)}, dispPolylineWithPoints, 2.0f);
    Redraw(mode15);
    EXPECT_TRUE(Lit(19, 19));
    EXPECT_TRUE(Lit(32, 16));
    mode15.m_nDisplayMode = dispPolyline;
    Redraw(mode15);
    EXPECT_FALSE(Lit(19, 19));
}

TEST_F(PtCloudDraw, OpenAndClosedPolylines)
{
    CObjPtCloud cloud;
    Fill(cloud, {Pt(8, 8), Pt(56, 8), Pt(32, 56)}, dispPolyline, 1.0f);
    Redraw(cloud);
    EXPECT_TRUE(AnyLitNear(*m_gl, 32, 8));
    EXPECT_TRUE(AnyLitNear(*m_gl, 44, 32));
    EXPECT_FALSE(AnyLitNear(*m_gl, 20, 32));   // no closing segment
    EXPECT_FLOAT_EQ(LineWidth(), 1.0f);

    cloud.m_cDrawFlags = CObjPtCloud::drawClosed;
    Redraw(cloud);
    EXPECT_TRUE(AnyLitNear(*m_gl, 20, 32));
    EXPECT_TRUE(AnyLitNear(*m_gl, 32, 8));

    // One point: an enlarged GL point of "DefaultPtSize" + size + 3.
    CObjPtCloud one;
    Fill(one, {Pt(32, 32)}, dispPolyline, 2.0f);
    m_app.m_fDefaultPtSize = 1.0f;
    Redraw(one);
    EXPECT_TRUE(Lit(34, 32));
    EXPECT_TRUE(Lit(30, 32));
    EXPECT_FALSE(Lit(37, 32));
    EXPECT_FLOAT_EQ(PointSize(), 2.0f);
    one.m_nDisplayMode = dispPoints;   // size 1 + 2 only
    Redraw(one);
    EXPECT_FALSE(Lit(34, 32));
}

TEST_F(PtCloudDraw, TubesAreThickerThanTheLineAndClose)
{
    CObjPtCloud cloud;
    Fill(cloud, {Pt(8, 32), Pt(56, 32)}, dispPolyline, 4.0f);
    Redraw(cloud);
    EXPECT_TRUE(Lit(32, 32));
    EXPECT_FALSE(Lit(32, 35));   // a 4-pixel line
    cloud.m_cDrawFlags = CObjPtCloud::drawSpheres;
    Redraw(cloud);
    EXPECT_TRUE(Lit(32, 35));   // a tube of radius 4
    EXPECT_FALSE(Lit(32, 38));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FLOAT_EQ(LineWidth(), 1.0f);

    CObjPtCloud triangle;
    Fill(triangle, {Pt(8, 8), Pt(56, 8), Pt(32, 56)}, dispPolyline, 2.0f);
    triangle.m_cDrawFlags = CObjPtCloud::drawSpheres;
    Redraw(triangle);
    EXPECT_FALSE(Lit(20, 32));
    triangle.m_cDrawFlags = CObjPtCloud::drawSpheres | CObjPtCloud::drawClosed;
    Redraw(triangle);
    EXPECT_TRUE(Lit(20, 32));
}

// P0 = (16, 32) with normal +x, P1 = (48, 32); point size 2 gives r = 2 and
// heads of radius 8 and length 16: the head at P0 runs from its base at
// x = 24 to its tip at x = 8.
TEST_F(PtCloudDraw, ArrowsSingleDoubleAndTubesFirst)
{
    CObjPtCloud arrow;
    Fill(arrow, {Pt(16, 32, 0, 1, 0, 0), Pt(48, 32)}, dispPolyline, 2.0f);
    arrow.SetColor(kRed);

    arrow.m_cDrawFlags = CObjPtCloud::drawArrow;
    Redraw(arrow);
    EXPECT_TRUE(Lit(20, 36));    // inside the head (radius 6 at x = 20)
    EXPECT_TRUE(Lit(10, 32));    // near its tip
    EXPECT_FALSE(Lit(6, 32));    // beyond the tip
    EXPECT_TRUE(Lit(40, 32));    // the shaft
    EXPECT_FALSE(Lit(40, 36));   // the shaft is 2 thick
    EXPECT_TRUE(Lit(49, 32));    // the sphere at P1 beyond the flat tube end
    EXPECT_FALSE(Lit(44, 36));   // no second head
    const auto head = PixelRgb(*m_gl, 20, 36);
    EXPECT_GT(head[0], 0);
    EXPECT_EQ(head[1], 0);
    EXPECT_EQ(head[2], 0);

    arrow.m_cDrawFlags = CObjPtCloud::drawDoubleArrow;
    Redraw(arrow);
    EXPECT_TRUE(Lit(20, 36));
    EXPECT_TRUE(Lit(44, 36));   // the head at P1 runs from x = 40 to its tip at 56
    EXPECT_TRUE(Lit(54, 32));
    EXPECT_FALSE(Lit(58, 32));

    arrow.m_cDrawFlags = CObjPtCloud::drawSpheres | CObjPtCloud::drawArrow;
    Redraw(arrow);
    EXPECT_TRUE(Lit(32, 32));
    EXPECT_FALSE(Lit(20, 36));

    // Three points are no arrow: a line strip.
    CObjPtCloud three;
    Fill(three, {Pt(16, 32, 0, 1, 0, 0), Pt(32, 32), Pt(48, 32)}, dispPolyline, 2.0f);
    three.m_cDrawFlags = CObjPtCloud::drawArrow;
    Redraw(three);
    EXPECT_TRUE(Lit(40, 32));
    EXPECT_FALSE(Lit(20, 36));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(PtCloudDraw, ArrowHeadForTools)
{
    CObjPtCloud cloud;
    Fill(cloud, {}, dispPolyline, 1.0f);
    SetViewColour(kRed);
    const float base[3] = {32, 16, 0}, tip[3] = {32, 48, 0};
    cloud.DrawArrowHead(base, tip, 8.0f);
    EXPECT_TRUE(Lit(32, 40));
    EXPECT_TRUE(Lit(28, 24));   // radius 6 at y = 24
    EXPECT_FALSE(Lit(22, 24));
    EXPECT_FALSE(Lit(32, 52));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // Pointing away from the viewer: the base disc faces the viewer.
    ClearView();
    SetViewColour(kRed);
    const float base2[3] = {32, 32, 10}, tip2[3] = {32, 32, -10};
    cloud.DrawArrowHead(base2, tip2, 8.0f);
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 36, 32), kRedRgb, 12));
    EXPECT_FALSE(Lit(42, 32));

    // No direction, no cone.
    ClearView();
    cloud.DrawArrowHead(base, base, 8.0f);
    EXPECT_EQ(LitCount(), 0);
}

TEST_F(PtCloudDraw, NormalsAsCyanLinesFiveSpacingsLong)
{
    CObjPtCloud grid;
    Fill(grid, {}, dispPoints, 1.0f);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            grid.AddPoint(Pt(10.0f + 2.0f * static_cast<float>(i), 10.0f + 2.0f * static_cast<float>(j), 0, 1, 0, 0));
    grid.ComputeBoundingBox();
    grid.m_cDrawFlags = CObjPtCloud::drawNormals;
    SetViewColour(kRed);
    grid.Draw(1, 0);
    // The spacing was computed for the drawing and kept.
    EXPECT_NEAR(grid.m_fAvgPointDistance, 2.0f, 1e-5f);
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 19, 12), kCyanRgb));
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 23, 14), kCyanRgb));
    EXPECT_FALSE(AnyLitNear(*m_gl, 27, 12));
    EXPECT_FLOAT_EQ(LineWidth(), 1.0f);

    // One point has no spacing: no segment.
    CObjPtCloud one;
    Fill(one, {Pt(32, 32, 0, 1, 0, 0)}, dispPoints, 1.0f);
    one.m_cDrawFlags = CObjPtCloud::drawNormals;
    Redraw(one);
    EXPECT_TRUE(Lit(32, 32));
    EXPECT_FALSE(AnyLitNear(*m_gl, 28, 32));
    EXPECT_FALSE(AnyLitNear(*m_gl, 36, 32));
}

TEST_F(PtCloudDraw, PointNumbersAtEveryKthPointInFontOne)
{
    CObjPtCloud cloud;
    Fill(cloud, {Pt(4, 4), Pt(8, 8), Pt(12, 12), Pt(16, 16), Pt(20, 24)}, 0, 1.0f);
    cloud.m_cDrawFlags = CObjPtCloud::drawIndexNumbers;
    m_app.m_nDispSampling = 2;
    Redraw(cloud);
    EXPECT_EQ(m_text->texts, (std::vector<std::string>{"0", "2", "4"}));
    EXPECT_EQ(m_text->fonts, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(LitCount(), 0);   // display mode 0 draws no geometry
    GLfloat raster[4], colour[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_NEAR(raster[0], 20.5f, 1e-3f);
    EXPECT_NEAR(raster[1], 24.5f, 1e-3f);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_NEAR(colour[1], 0.5f, 1e-6f);
    EXPECT_NEAR(colour[2], 0.25f, 1e-6f);
}

TEST_F(PtCloudDraw, LabelPassDrawsOnlyTheLabel)
{
    CObjPtCloud cloud;
    Fill(cloud, {Pt(32, 32), Pt(40, 40)}, dispPoints, 3.0f);
    cloud.m_cDrawFlags = CObjPtCloud::drawIndexNumbers;
    cloud.m_strLabelText = "Margin";
    cloud.Draw(1, 1);
    EXPECT_EQ(m_text->texts, std::vector<std::string>{"Margin"});
    EXPECT_EQ(m_text->fonts, std::vector<int>{1});
    EXPECT_EQ(LitCount(), 0);

    cloud.m_strLabelText.clear();
    cloud.Draw(1, 1);
    EXPECT_EQ(m_text->texts.size(), 1u);

    CObjPtCloud empty;
    Fill(empty, {}, dispPoints, 3.0f);
    empty.m_strLabelText = "Nothing";
    empty.Draw(1, 1);
    empty.Draw(1, 0);
    empty.Draw(2, 0);
    empty.Draw(7, 0);
    EXPECT_EQ(m_text->texts.size(), 1u);
    EXPECT_EQ(LitCount(), 0);
}

TEST_F(PtCloudDraw, PassesOtherThanOneTwoAndSeven)
{
    CObjPtCloud cloud;
    Fill(cloud, {Pt(32, 32), Pt(40, 40)}, dispPoints, 3.0f);
    cloud.SetBoundingBox(-20, 90, -20, 90, -20, 20);
    Redraw(cloud, 7);   // the box only, here outside the view
    EXPECT_EQ(LitCount(), 0);
    Redraw(cloud, 3);
    EXPECT_EQ(LitCount(), 0);
    cloud.SetBoundingBox(10, 50, 10, 50, -1, 1);
    Redraw(cloud, 7);
    EXPECT_TRUE(AnyLitNear(*m_gl, 30, 10));
    EXPECT_FALSE(Lit(32, 32));
}

TEST_F(PtCloudDraw, LitSquaresSizedByTheSpacing)
{
    CObjPtCloud cloud;
    Fill(cloud, {}, dispShaded, 1.0f);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            cloud.AddPoint(Pt(24.0f + 4.0f * static_cast<float>(i), 24.0f + 4.0f * static_cast<float>(j), 0, 0, 0, 1));
    cloud.ComputeBoundingBox();
    cloud.SetColor(kRed);
    Redraw(cloud);
    // Spacing 4: squares of half-width 6 from 18 to 38.
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 19, 19), kRedRgb, 3));
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 37, 30), kRedRgb, 3));
    EXPECT_FALSE(Lit(16, 16));
    EXPECT_FALSE(Lit(40, 30));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// The object colour word has red in bits 0-7, a point colour blue in bits
// 0-7: a cloud shows the view's colour, never its points' own.
TEST_F(PtCloudDraw, ViewColourAndMosaicNotPointColours)
{
    CObjPtCloud cloud;
    Fill(cloud, {Pt(32, 32)}, dispPoints, 3.0f);
    cloud.m_vPoints[0].colour = 0x000000FFu;   // blue as a point colour
    cloud.SetColor(kRed);
    Redraw(cloud);
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 32, 32), kRedRgb));
    cloud.m_nMosaicFlag = 1;
    cloud.SetMosaicIndex(2);   // palette green
    Redraw(cloud);
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 32, 32), Rgb{0, 255, 0}));
}

// ---- picking -----------------------------------------------------------------------

class PtCloudPick : public ::testing::TestWithParam<orvena::test::CloudPickCase> {};

TEST_P(PtCloudPick, NearestPointInTheDepthWindow)
{
    const auto& c = GetParam();
    CObjPtCloud cloud;
    for (const auto& p : c.points)
        cloud.AddPoint(Pt(p[0], p[1], p[2]));
    int index = 99, element = 99;
    float hit[3] = {7, 7, 7};
    const float d = cloud.Pick(c.S, c.D, c.tolerance2, &index, &element, hit);
    if (c.expectedIndex < 0) {
        EXPECT_EQ(d, -1.0f);
        return;
    }
    EXPECT_NEAR(d, c.expectedDistance, 1e-5f * std::max(1.0f, c.expectedDistance));
    EXPECT_EQ(index, c.expectedIndex);
    EXPECT_EQ(element, -1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(hit[k], c.points[static_cast<size_t>(c.expectedIndex)][static_cast<size_t>(k)]);
    EXPECT_EQ(cloud.Pick(c.S, c.D, c.tolerance2, nullptr, nullptr, nullptr), d);
}

INSTANTIATE_TEST_SUITE_P(Rows, PtCloudPick, ::testing::ValuesIn(orvena::test::CloudPickCases()),
                         [](const auto& info) { return info.param.name; });

TEST(PtCloudPickTest, RayPointTestGivesTheSquaredDistanceToTheFoot)
{
    CObjPtCloud cloud;
    const float P[3] = {0.3f, 0, 5}, S[3] = {0, 0, 10}, D[3] = {0, 0, -1};
    EXPECT_FLOAT_EQ(cloud.RayPointTest(P, S, D, 0.25f), 25.0f);
    EXPECT_EQ(cloud.RayPointTest(P, S, D, 0.04f), -1.0f);
}

// The views ask through PickChecked and take the smallest non-negative distance.
TEST(PtCloudPickTest, HiddenCloudThroughPickChecked)
{
    auto make = [](float z) {
        auto cloud = std::make_unique<CObjPtCloud>();
        cloud->AddPoint(Pt(0, 0, z));
        cloud->AddPoint(Pt(3, 3, z));
        cloud->ComputeBoundingBox();
        return cloud;
    };
    std::vector<std::unique_ptr<CObjPtCloud>> scene;
    scene.push_back(make(0));
    scene.push_back(make(5));
    const float S[3] = {0, 0, 10}, D[3] = {0, 0, -1};
    auto nearest = [&]() {
        int best = -1;
        float bestD = -1;
        for (size_t i = 0; i < scene.size(); ++i) {
            const float d = scene[i]->PickChecked(S, D, 0.01f, nullptr, nullptr, nullptr);
            if (d >= 0 && (best < 0 || d < bestD)) {
                best = static_cast<int>(i);
                bestD = d;
            }
        }
        return best;
    };
    EXPECT_EQ(nearest(), 1);
    scene[1]->SetVisible(0);
    EXPECT_EQ(nearest(), 1);   // hidden, but not pick-only-when-visible
    scene[1]->m_bPickOnlyWhenVisible = 1;
    EXPECT_EQ(nearest(), 0);
    scene[1]->SetVisible(1);
    EXPECT_EQ(nearest(), 1);
}

struct PolylineCase {
    std::string name;
    std::vector<std::array<float, 3>> points;
    bool closed;
    float S[3];
    int expectedSegment;   // -1: no hit
    float hit[3];
};

void PrintTo(const PolylineCase& c, std::ostream* os) { *os << c.name; }

// Rays straight down from z = 10; squared tolerance 0.01 (radius 0.1).
std::vector<PolylineCase> PolylineCases()
{
    return {
        {"SegmentMiddle", {{-1, 0, 0}, {1, 0, 0}}, false, {0, 0, 10}, 0, {0, 0, 0}},
        // Two wall crossings: their midpoint is the segment's point nearest the ray.
        {"OffCentreCrossing", {{-1, 0, 0}, {1, 0, 0}}, false, {0.5f, 0.05f, 10}, 0, {0.5f, 0, 0}},
        // One crossing on each segment: both offer the shared vertex at the
        // same distance, and the earlier segment keeps the pick.
        {"NearAVertex", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false, {1.05f, -0.02f, 10}, 0, {1, 0, 0}},
        {"LaterSegmentStrictlyNearer", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false, {1.02f, 0.5f, 10}, 1, {1, 0.5f, 0}},
        {"OnePointNeverHits", {{0, 0, 0}}, true, {0, 0, 10}, -1, {}},
        {"Empty", {}, true, {0, 0, 10}, -1, {}},
        {"ClosingSegmentWhenOpen", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, false, {0, 1, 10}, -1, {}},
        {"ClosingSegmentWhenClosed", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, true, {0, 1, 10}, 2, {0, 1, 0}},
        {"TwoPointsClosedFirstSegmentKeepsIt", {{-1, 0, 0}, {1, 0, 0}}, true, {0, 0, 10}, 0, {0, 0, 0}},
        {"SegmentInsideTheCylinder", {{0, 0, 0}, {0.01f, 0, 0}}, false, {0, 0, 10}, -1, {}},
        {"ParallelToTheRay", {{0, 0, 0}, {0, 0, 1}}, false, {0, 0, 10}, -1, {}},
        {"Beside", {{-1, 0, 0}, {1, 0, 0}}, false, {0, 0.2f, 10}, -1, {}},
    };
}

class PtCloudPolylinePick : public ::testing::TestWithParam<PolylineCase> {};

TEST_P(PtCloudPolylinePick, SegmentAndHitPoint)
{
    const auto& c = GetParam();
    CObjPtCloud cloud;
    for (const auto& p : c.points)
        cloud.AddPoint(Pt(p[0], p[1], p[2]));
    if (c.closed)
        cloud.m_cDrawFlags = CObjPtCloud::drawClosed;
    const float D[3] = {0, 0, -1};
    int segment = 99, element = 99;
    float hit[3] = {7, 7, 7};
    const float d = cloud.PickPolyline(c.S, D, 0.01f, &segment, &element, hit);
    EXPECT_EQ(element, -1);
    EXPECT_EQ(segment, c.expectedSegment);
    if (c.expectedSegment < 0) {
        EXPECT_EQ(d, -1.0f);
        EXPECT_EQ(hit[0], 7.0f);
        return;
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(hit[k], c.hit[k], 1e-5f) << "hit coordinate " << k;
    const float e[3] = {c.S[0] - c.hit[0], c.S[1] - c.hit[1], c.S[2] - c.hit[2]};
    EXPECT_NEAR(d, std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]), 1e-5f);
    EXPECT_EQ(cloud.PickPolyline(c.S, D, 0.01f, nullptr, nullptr, nullptr), d);
}

INSTANTIATE_TEST_SUITE_P(Rows, PtCloudPolylinePick, ::testing::ValuesIn(PolylineCases()),
                         [](const auto& info) { return info.param.name; });

}   // namespace
