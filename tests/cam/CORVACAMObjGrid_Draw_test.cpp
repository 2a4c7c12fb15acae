// The stock, the tool and the needles drawn headless (EGL), seen from above:
// an orthographic view of x, y in -16..16 with higher z nearer.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cam/CAMStocks.h"
#include "cam/CORVACAMObjGrid.h"
#include "support/GLContext.h"

namespace {

using orvena::test::kLow;

constexpr int kPixels = 128;
constexpr float kHalf = 16.0f;

class CAMDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl = std::make_unique<orvena::test::GLContext>(kPixels, kPixels);
        ASSERT_TRUE(gl->IsValid()) << gl->Error();
        ASSERT_TRUE(gl->MakeCurrent());
        gl->SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
        glEnable(GL_DEPTH_TEST);
        ASSERT_EQ(orvena::test::MakeDiscStock(grid, kLow), 0);
    }
    // Pixel of a world point (x, y).
    std::array<uint8_t, 4> At(float x, float y) const
    {
        const auto px = static_cast<int>((x + kHalf) / (2.0f * kHalf) * kPixels);
        const auto py = static_cast<int>((y + kHalf) / (2.0f * kHalf) * kPixels);
        return gl->ReadPixel(px, py);
    }
    uint32_t DepthAt(const orvena::test::GLFrame& frame, float x, float y) const
    {
        const auto px = static_cast<int>((x + kHalf) / (2.0f * kHalf) * kPixels);
        const auto py = static_cast<int>((y + kHalf) / (2.0f * kHalf) * kPixels);
        return frame.depth[static_cast<size_t>(px + py * kPixels)];
    }
    void MillGroove() { orvena::test::Run3Axis(grid, orvena::test::StraightCut(-8.0f, 8.0f, 0.0f, 1.5f, 1.0f), 1.0f); }

    std::unique_ptr<orvena::test::GLContext> gl;
    CORVACAMObjGrid grid;
};

TEST_F(CAMDraw, StockSurfaceShowsTheGrooveByHeightColourAndDepth)
{
    MillGroove();
    // No slabs yet: the first draw rebuilds the whole surface.
    grid.DrawStockSurface(1);
    EXPECT_GT(grid.GetTriangleCount(), 0);
    EXPECT_TRUE(grid.m_vChangedCorners.empty());
    const auto top = At(8.0f, 8.0f);
    const auto groove = At(0.0f, 0.0f);
    const auto outside = At(15.6f, 15.6f);
    // Green on the top face; the groove floor 1.5 lower turns towards yellow.
    EXPECT_GT(top[1], 200);
    EXPECT_LT(top[0], 40);
    EXPECT_GT(groove[0], top[0] + 30);
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
    const orvena::test::GLFrame frame = gl->ReadFrame();
    EXPECT_GT(DepthAt(frame, 0.0f, 0.0f), DepthAt(frame, 8.0f, 8.0f));
    // A further cut is drawn from a local update.
    orvena::test::Run3Axis(grid, orvena::test::StraightCut(8.0f, 8.0f, 6.0f, 1.5f, 1.0f), 1.0f);
    orvena::test::Run3Axis(grid, {{8.0f, 8.0f, 11.5f, 0}, {8.0f, 6.0f, 11.5f, 1}}, 1.0f);
    ASSERT_FALSE(grid.m_vChangedCorners.empty());
    gl->SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
    grid.DrawStockSurface(1);
    EXPECT_TRUE(grid.m_vChangedCorners.empty());
    EXPECT_GT(At(8.0f, 7.0f)[0], top[0] + 30);
}

TEST_F(CAMDraw, ToolColoursFollowTheCutterLength)
{
    const float p[3] = {0.0f, 0.0f, 13.0f};
    grid.SetTool3Axis(p, 1.0f);
    struct Case {
        float length;
        uint8_t rgb[3];   // what the top view shows on the tool's axis
    };
    // Short cutting part: the blue shank's lid on top; long: the red one's.
    const Case cases[] = {{5.0f, {0, 0, 255}}, {20.0f, {255, 0, 0}}};
    for (const Case& c : cases) {
        gl->SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
        grid.DrawTool(c.length);
        const auto centre = At(0.0f, 0.0f);
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(centre[a], c.rgb[a]) << c.length << " " << a;
        EXPECT_EQ(At(3.0f, 3.0f)[0], 0);
    }
    // Outline: lines only, the axis stays dark.
    gl->SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
    grid.DrawToolOutline(5.0f);
    EXPECT_EQ(At(0.3f, 0.3f)[2], 0);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    // Without a tool nothing is drawn.
    CORVACAMObjGrid none;
    gl->SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
    none.DrawTool(5.0f);
    EXPECT_EQ(At(0.0f, 0.0f)[2], 0);
}

TEST_F(CAMDraw, NeedleEndsAreRedUnlessAllWhite)
{
    struct Case {
        int mode;
        uint8_t green;
    };
    for (const Case& c : {Case{1, 0}, Case{-1, 255}}) {
        gl->SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
        grid.DrawNeedlesXY(c.mode);
        // Seen along Z the XY needles show their upper end faces.
        const auto centre = At(0.0f, 0.0f);
        EXPECT_EQ(centre[0], 255) << c.mode;
        EXPECT_EQ(centre[1], c.green) << c.mode;
    }
    gl->SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
    grid.DrawNeedlesYZ(1);
    grid.DrawNeedlesZX(1);
    // Needles along X and Y show their white sides from above: a white
    // lattice over the disc (the needles are 0.6 of their spacing wide).
    const orvena::test::GLFrame frame = gl->ReadFrame();
    int white = 0;
    for (size_t n = 0; n < frame.colour.size(); n += 4)
        white += frame.colour[n] == 255 && frame.colour[n + 1] == 255 && frame.colour[n + 2] == 255 ? 1 : 0;
    EXPECT_GT(white, kPixels * kPixels / 3);
    // The cutter's rays are red lines along Z at the tool: seen from the
    // side (screen y = z), they fill the ball and the shank.
    const float p[3] = {0.0f, 0.0f, 0.0f};
    grid.SetTool3Axis(p, 2.0f);
    gl->SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    grid.DrawCutter();
    EXPECT_EQ(At(0.0f, 0.0f)[0], 255);
}

// Writes the frame as a binary PPM (top row first).
void WritePpm(const std::string& path, const orvena::test::GLFrame& frame, int w, int h)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            std::fwrite(&frame.colour[static_cast<size_t>(4 * (x + y * w))], 1, 3, f);
    std::fclose(f);
}

TEST(CAMDrawShot, MilledStockScreenshot)
{
    constexpr int w = 512, h = 384;
    orvena::test::GLContext gl(w, h);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    CORVACAMObjGrid grid;
    ASSERT_EQ(orvena::test::MakeDiscStock(grid, kLow), 0);
    orvena::test::Run3Axis(grid, orvena::test::ZigZagPocket(-6.0f, 6.0f, -4.0f, 4.0f, 1.0f, 2.0f, 1.0f), 1.0f);
    orvena::test::Run3Axis(grid, {{-12.0f, -10.0f, 12.5f, 0}, {12.0f, 10.0f, 11.0f, 1}}, 1.0f);
    gl.SetupOrtho(-20.0, 20.0, -15.0, 15.0);
    glRotatef(-55.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-25.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, -6.0f);
    const float light[4] = {0.3f, -0.5f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_DEPTH_TEST);
    grid.DrawStockSurface(1);
    grid.DrawTool(4.0f);
    const orvena::test::GLFrame frame = gl.ReadFrame();
    int lit = 0;
    for (size_t n = 0; n < frame.colour.size(); n += 4)
        lit += frame.colour[n] + frame.colour[n + 1] + frame.colour[n + 2] > 0 ? 1 : 0;
    EXPECT_GT(lit, w * h / 5);
    if (const char* dir = std::getenv("ORVENA_SHOT_DIR")) {
        const std::string path = std::string(dir) + "/cam_milled_stock.ppm";
        WritePpm(path, frame, w, h);
        std::printf("[ shot     ] %s\n", path.c_str());
    }
}

}   // namespace
