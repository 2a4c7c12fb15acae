// Drawing and picking of CObjTriMesh: display and colour modes read back as
// pixels, the display-list cache against direct edits and second contexts,
// the ray pick and the selection-buffer pick the views use.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "MeshDrawTestSupport.h"
#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVADataStructure.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"

using orvena::test::AnyLitNear;
using orvena::test::AppendQuad;
using orvena::test::Channel;
using orvena::test::IsBlack;
using orvena::test::NearRgb;
using orvena::test::PixelRgb;
using orvena::test::Rgb;
using orvena::test::SetViewColour;

namespace {

// Object colour (red in bits 0-7): red 128, green 64, blue 32.
constexpr uint32_t kBrown = 0x00204080u;
constexpr Rgb kBrownRgb = {128, 64, 32};

// Quad (10, 10)-(50, 50) at z = 0. Probe pixels: (40, 20) inside triangle 0,
// (20, 40) inside triangle 1, (30, 30) on the shared diagonal, (30, 10) on
// the lower border, (10, 10) the first corner.
CObjTriMesh MakeProbeQuad()
{
    CObjTriMesh mesh;
    AppendQuad(mesh, 10.0f, 10.0f, 50.0f, 50.0f, 0.0f);
    mesh.SetColor(kBrown);
    return mesh;
}

// The application the meshes read their switches from, restored afterwards.
class AppSwitches {
public:
    AppSwitches() : m_app(CORVAApp::GetCurrent()), m_saved(*m_app) {}
    ~AppSwitches()
    {
        m_app->m_bIgnoreColors = m_saved.ignoreColors;
        m_app->m_bIgnoreTextures = m_saved.ignoreTextures;
        m_app->m_fDefaultPtSize = m_saved.defaultPtSize;
    }
    CORVAApp* operator->() { return m_app; }
    CORVAApp* Get() { return m_app; }

private:
    struct Saved {
        explicit Saved(const CORVAApp& app)
            : ignoreColors(app.m_bIgnoreColors),
              ignoreTextures(app.m_bIgnoreTextures),
              defaultPtSize(app.m_fDefaultPtSize)
        {
        }
        bool ignoreColors;
        bool ignoreTextures;
        float defaultPtSize;
    };
    CORVAApp* m_app;
    Saved m_saved;
};

class RecordingTextDraw : public COpenGLTextDraw {
public:
    void DrawString(const std::string& text, int font) override { calls.emplace_back(text, font); }
    std::vector<std::pair<std::string, int>> calls;
};

class MeshDrawGL : public orvena::test::PixelViewTest {
protected:
    // Clears the view, sets the view's colour and draws the mesh's pass.
    void DrawFresh(CObjTriMesh& mesh, int pass = 1, int label = 0, float alpha = 1.0f)
    {
        ClearView();
        SetViewColour(mesh.GetColor(), alpha);
        mesh.Draw(pass, label);
        glFinish();
    }
    Rgb At(int x, int y) const { return PixelRgb(*m_gl, x, y); }
};

// ---- display modes ---------------------------------------------------------------------

struct DisplayModeCase {
    int mode;
    const char* name;
    bool interiorFilled;   // (40, 20) and (20, 40) show the shaded colour
    bool bordersDrawn;     // the lower border (30, 10) is drawn
    bool cornerDrawn;      // the corner vertex (10, 10) is drawn
    bool darkDiagonal;     // the diagonal (30, 30) shows the wire overlay's grey
};

TEST_F(MeshDrawGL, DisplayModesCoverTheirPixels)
{
    const DisplayModeCase cases[] = {
        {3, "points", false, false, true, false},      {4, "wireframe", false, true, true, false},
        {6, "flat", true, true, true, false},          {12, "smooth", true, true, true, false},
        {14, "flat and wire", true, true, true, true}, {0, "nothing", false, false, false, false},
        {13, "nothing", false, false, false, false},
    };
    for (const DisplayModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = MakeProbeQuad();
        mesh.SetDisplayMode(c.mode);
        for (int frame = 0; frame < 3; ++frame) {   // immediate, compiled, replayed
            SCOPED_TRACE(frame);
            DrawFresh(mesh);
            if (c.interiorFilled) {
                EXPECT_TRUE(NearRgb(At(40, 20), kBrownRgb));
                EXPECT_TRUE(NearRgb(At(20, 40), kBrownRgb));
            } else {
                EXPECT_TRUE(IsBlack(At(40, 20)));
                EXPECT_TRUE(IsBlack(At(20, 40)));
            }
            EXPECT_EQ(AnyLitNear(*m_gl, 30, 10), c.bordersDrawn);
            EXPECT_EQ(AnyLitNear(*m_gl, 10, 10), c.cornerDrawn);
            if (c.darkDiagonal) {
                EXPECT_TRUE(NearRgb(At(30, 30), {26, 26, 26}));
            } else if (c.interiorFilled) {
                EXPECT_TRUE(NearRgb(At(30, 30), kBrownRgb));
            }
            // Outside the quad nothing is drawn.
            EXPECT_TRUE(IsBlack(At(55, 30)));
        }
        // Each mode leaves lighting off and the polygons filled.
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        GLint polygonMode[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        EXPECT_EQ(polygonMode[0], GL_FILL);
    }
}

TEST_F(MeshDrawGL, TransparentModeBlendsTheCurrentColourWithoutWritingDepth)
{
    CObjTriMesh mesh = MakeProbeQuad();
    mesh.SetColor(0x000000FFu);   // red
    mesh.SetDisplayMode(11);
    DrawFresh(mesh, 1, 0, 0.5f);
    EXPECT_TRUE(NearRgb(At(40, 20), {128, 0, 0}));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));   // off before, so off after
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    // The quad wrote no depth: a triangle behind it still shows.
    CObjTriMesh behind;
    AppendQuad(behind, 0.0f, 0.0f, 60.0f, 60.0f, -5.0f);
    SetViewColour(0x0000FF00u);   // green
    behind.SetDisplayMode(6);
    behind.Draw(1, 0);
    EXPECT_TRUE(NearRgb(At(40, 20), {0, 255, 0}));
}

TEST_F(MeshDrawGL, DepthTestReturnsToItsFormerState)
{
    CObjTriMesh mesh = MakeProbeQuad();
    for (int mode : {4, 6, 12, 14}) {
        SCOPED_TRACE(mode);
        mesh.SetDisplayMode(mode);
        ClearView();
        glEnable(GL_DEPTH_TEST);
        mesh.Draw(1, 0);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        glDisable(GL_DEPTH_TEST);
        mesh.Draw(1, 0);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    }
}

// ---- colour modes ------------------------------------------------------------------------

struct ColourModeCase {
    const char* name;
    int displayMode;
    uint8_t drawFlags;
    int32_t tag;
    uint8_t vertexColours;
    int32_t mosaicFlag;
    bool ignoreColours;
    float value;   // vertex value for colour mode 32
    Rgb expected;
};

TEST_F(MeshDrawGL, ColourModesColourTheVertices)
{
    const Rgb red = {255, 0, 0};
    // Highlight with strength 0: 20 % of the way from the object colour to orange.
    const Rgb highlight20 = {Channel(128.0f / 255.0f + (1.0f - 128.0f / 255.0f) * 0.2f),
                             Channel(64.0f / 255.0f + (0.5f - 64.0f / 255.0f) * 0.2f), Channel(32.0f / 255.0f * 0.8f)};
    const ColourModeCase cases[] = {
        {"plain takes the view's colour", 12, 0, 0, 0, 0, false, 0, kBrownRgb},
        {"plain with vertex colours", 12, 0, 0, 1, 0, false, 0, red},
        {"vertex colours under Ignore Colors", 12, 0, 0, 1, 0, true, 0, kBrownRgb},
        {"vertex colours under the mosaic flag", 12, 0, 0, 1, 1, false, 0, kBrownRgb},
        {"flat plain with vertex colours", 6, 0, 0, 1, 0, false, 0, red},
        {"tag ramp 0.1", 12, 16, 100, 0, 0, false, 0, {102, 255, 0}},
        {"tag ramp 0.4", 12, 16, 400, 0, 0, false, 0, {255, 102, 0}},
        {"tag ramp 0 keeps the base colour", 12, 16, 0, 1, 0, false, 0, red},
        {"heat 0.5", 12, 8, 500, 0, 0, false, 0, {223, 96, 128}},
        {"heat 1.0", 12, 8, 1000, 0, 0, false, 0, red},
        {"heat tag 0 is the object colour", 12, 8, 0, 1, 0, false, 0, kBrownRgb},
        {"violet marks", 12, 1, -1, 0, 0, false, 0, {218, 133, 250}},
        {"violet marks, mode 5", 12, 5, -7, 0, 0, false, 0, {218, 133, 250}},
        {"pink marks", 12, 2, -3, 0, 0, false, 0, {255, 198, 215}},
        {"marks: tag 750 on the tag scale", 12, 1, 750, 0, 0, false, 0, {255, 128, 0}},
        {"marks: tag 5 keeps the base colour", 12, 2, 5, 0, 0, false, 0, kBrownRgb},
        {"marks: base colour is the vertex colour", 12, 1, 5, 1, 0, false, 0, red},
        {"flat violet marks", 6, 1, -1, 0, 0, false, 0, {218, 133, 250}},
        {"highlight strength 0", 12, 7, 0x10000, 0, 0, false, 0, highlight20},
        {"highlight strength 10000", 12, 7, 0x10000 | 10000, 0, 0, false, 0, {255, 128, 0}},
        {"highlight: unmarked vertex", 12, 7, 0, 1, 0, false, 0, kBrownRgb},
        {"flat highlight", 6, 7, 0x10000 | 10000, 0, 0, false, 0, {255, 128, 0}},
        {"value ramp 0.1", 12, 32, 0, 0, 0, false, 0.1f, {102, 255, 0}},
        {"value ramp 0 keeps the base colour", 12, 32, 0, 0, 0, false, 0.0f, kBrownRgb},
        {"flat shading draws heat as plain", 6, 8, 500, 0, 0, false, 0, kBrownRgb},
        {"flat shading draws the tag ramp as plain", 6, 16, 100, 0, 0, false, 0, kBrownRgb},
    };
    AppSwitches app;
    for (const ColourModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = MakeProbeQuad();
        mesh.m_pApp = app.Get();
        app->m_bIgnoreColors = c.ignoreColours;
        mesh.SetDisplayMode(c.displayMode);
        mesh.m_cDrawFlags = c.drawFlags;
        mesh.m_bVertexColors = c.vertexColours;
        mesh.m_nMosaicFlag = c.mosaicFlag;
        for (CORVAPt& p : mesh.m_vPoints) {
            p.tag = c.tag;
            p.colour = 0x00FF0000u;   // red in point packing
        }
        mesh.m_vVertexValues.assign(mesh.m_vPoints.size(), c.value);
        DrawFresh(mesh);
        EXPECT_TRUE(NearRgb(At(40, 20), c.expected));
        EXPECT_TRUE(NearRgb(At(20, 40), c.expected));
    }
}

TEST(CObjTriMeshColours, ColourRulesOfTagRampAndHeat)
{
    CObjTriMesh mesh;
    mesh.SetColor(kBrown);
    CORVAPt p;
    p.colour = 0x00FF8000u;   // point packing: red 255, green 128
    float rgb[3];
    auto expect = [&](float r, float g, float b) {
        EXPECT_FLOAT_EQ(rgb[0], r);
        EXPECT_FLOAT_EQ(rgb[1], g);
        EXPECT_FLOAT_EQ(rgb[2], b);
    };
    p.tag = 500;
    mesh.SetHeatColour(p, rgb);
    expect(0.875f, 0.375f, 0.5f);
    p.tag = 2000;   // beyond the scale: sent unlimited
    mesh.SetHeatColour(p, rgb);
    expect(1.25f, -0.75f, -1.0f);
    p.tag = 750;
    mesh.SetTagColour(p, rgb);
    expect(1.0f, 0.5f, 0.0f);
    p.tag = 1500;
    mesh.SetTagColour(p, rgb);
    expect(1.0f, 0.0f, 0.0f);
    p.tag = 10;
    mesh.SetTagColour(p, rgb);
    expect(128.0f / 255.0f, 64.0f / 255.0f, 32.0f / 255.0f);
    mesh.m_bVertexColors = 2;   // any non-zero flag makes the vertex colour the base
    mesh.SetTagColour(p, rgb);
    expect(1.0f, 128.0f / 255.0f, 0.0f);
    mesh.ComputeRampColour(p, 0.0001f, rgb);
    expect(1.0f, 128.0f / 255.0f, 0.0f);
    mesh.ComputeRampColour(p, 0.1f, rgb);
    expect(0.4f, 1.0f, 0.0f);
    mesh.ComputeRampColour(p, 0.4f, rgb);
    expect(1.0f, 1.0f - 4.0f * (0.4f - 0.25f), 0.0f);
    mesh.ComputeRampColour(p, 0.7f, rgb);
    expect(1.0f, 0.0f, 0.0f);
}

TEST_F(MeshDrawGL, TextureReplacesTheColoursUnlessIgnored)
{
    AppSwitches app;
    CObjTriMesh mesh = MakeProbeQuad();
    mesh.m_pApp = app.Get();
    mesh.SetColor(0x00FFFFFFu);
    mesh.SetDisplayMode(6);
    // A 2 x 2 green texture.
    mesh.m_nTextureWidth = 2;
    mesh.m_nTextureHeight = 2;
    mesh.m_pTextureImage = std::make_unique<uint8_t[]>(12);
    for (int i = 0; i < 4; ++i) {
        mesh.m_pTextureImage[3 * i] = 0;
        mesh.m_pTextureImage[3 * i + 1] = 255;
        mesh.m_pTextureImage[3 * i + 2] = 0;
    }
    mesh.CreateTexture();
    mesh.m_bHasTexture = 1;
    mesh.m_vTexCoords = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    for (int mode : {6, 12}) {
        SCOPED_TRACE(mode);
        mesh.SetDisplayMode(mode);
        app->m_bIgnoreTextures = false;
        DrawFresh(mesh);
        EXPECT_TRUE(NearRgb(At(40, 20), {0, 255, 0}));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        app->m_bIgnoreTextures = true;
        DrawFresh(mesh);
        EXPECT_TRUE(NearRgb(At(40, 20), {255, 255, 255}));
    }
    // Too few texture coordinates for the triangles: drawn without texture.
    app->m_bIgnoreTextures = false;
    mesh.m_vTexCoords.resize(6);
    DrawFresh(mesh);
    EXPECT_TRUE(NearRgb(At(40, 20), {255, 255, 255}));
}

// ---- crease normals --------------------------------------------------------------------

// Two pixels on the cube's front face (z = 1 in cube coordinates), turned
// towards the viewer and the head light.
struct CubeView {
    int a[2];
    int b[2];
};

CubeView SetupCubeView()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(32.0f, 32.0f, 0.0f);
    glRotatef(35.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(45.0f, 0.0f, 1.0f, 0.0f);
    glScalef(20.0f, 20.0f, 20.0f);
    glTranslatef(-0.5f, -0.5f, -0.5f);
    glEnable(GL_NORMALIZE);
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    CubeView v{};
    double wx, wy, wz;
    gluProject(0.2, 0.2, 1.0, modelview, projection, viewport, &wx, &wy, &wz);
    v.a[0] = static_cast<int>(wx);
    v.a[1] = static_cast<int>(wy);
    gluProject(0.8, 0.8, 1.0, modelview, projection, viewport, &wx, &wy, &wz);
    v.b[0] = static_cast<int>(wx);
    v.b[1] = static_cast<int>(wy);
    return v;
}

TEST_F(MeshDrawGL, CreaseNormalsKeepCubeFacesFlat)
{
    CObjTriMesh cube = orvena::test::MakeCube(1.0f);
    cube.SetColor(0x00FFFFFFu);
    cube.SetDisplayMode(12);
    auto faceSpread = [&] {
        ClearView();
        const CubeView v = SetupCubeView();
        SetViewColour(cube.GetColor());
        cube.Draw(1, 0);
        glFinish();
        const Rgb a = At(v.a[0], v.a[1]), b = At(v.b[0], v.b[1]);
        EXPECT_FALSE(IsBlack(a));
        EXPECT_FALSE(IsBlack(b));
        return std::abs(a[0] - b[0]);
    };
    // Colour mode 0 builds the crease normals: one normal per face at every corner.
    EXPECT_LE(faceSpread(), 2);
    EXPECT_TRUE(cube.m_bCreaseNormalsValid);
    EXPECT_EQ(cube.m_vCreaseTriangles.size(), 12u);
    // Mode 5 keeps using the valid crease normals.
    cube.m_cDrawFlags = 5;
    EXPECT_LE(faceSpread(), 2);
    // Once they are invalid, mode 5 (bit 4) shades with the vertex normals.
    cube.DeleteMeshEdges();
    EXPECT_GT(faceSpread(), 10);
    EXPECT_FALSE(cube.m_bCreaseNormalsValid);
    // Losing bit 4 builds them again.
    cube.m_cDrawFlags = 1;
    EXPECT_LE(faceSpread(), 2);
    EXPECT_TRUE(cube.m_bCreaseNormalsValid);
}

TEST_F(MeshDrawGL, HighlightModeShadesTaggedCornersWithTheFaceNormal)
{
    CObjTriMesh cube = orvena::test::MakeCube(1.0f);
    cube.SetColor(0x00FFFFFFu);
    cube.SetDisplayMode(12);
    cube.m_cDrawFlags = 7;
    auto spread = [&] {
        ClearView();
        const CubeView v = SetupCubeView();
        SetViewColour(cube.GetColor());
        cube.Draw(1, 0);
        glFinish();
        const Rgb a = At(v.a[0], v.a[1]), b = At(v.b[0], v.b[1]);
        return std::abs(a[0] - b[0]);
    };
    // Highlight ignores the crease tables: vertex normals vary across a face.
    EXPECT_GT(spread(), 10);
    for (CORVAPt& p : cube.m_vPoints)
        p.tag = 0x100000;
    EXPECT_LE(spread(), 2);
}

// ---- passes ----------------------------------------------------------------------------

TEST_F(MeshDrawGL, LabelPassDrawsOnlyTheLabel)
{
    CObjTriMesh mesh = MakeProbeQuad();
    mesh.SetDisplayMode(12);
    CORVAView view;
    auto text = std::make_unique<RecordingTextDraw>();
    RecordingTextDraw* recorder = text.get();
    view.SetTextDraw(std::move(text));
    mesh.m_pView = &view;

    DrawFresh(mesh, 1, 1);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(IsBlack(At(40, 20)));

    mesh.m_strLabelText = "Upper jaw";
    DrawFresh(mesh, 1, 1);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].first, "Upper jaw");
    EXPECT_EQ(recorder->calls[0].second, 1);
    EXPECT_TRUE(IsBlack(At(40, 20)));
    // At the first vertex.
    GLfloat raster[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_NEAR(raster[0], 10.5f, 0.01f);
    EXPECT_NEAR(raster[1], 10.5f, 0.01f);

    CObjTriMesh empty;
    empty.m_strLabelText = "nothing to label";
    empty.m_pView = &view;
    DrawFresh(empty, 1, 1);
    EXPECT_EQ(recorder->calls.size(), 1u);
}

TEST_F(MeshDrawGL, PassTwoDrawsTheBoxAndEveryTenthVertex)
{
    // 5 x 5 vertices 10 pixels apart from (10, 10); vertex j·5 + i at (10 + 10i, 10 + 10j).
    CObjTriMesh grid = orvena::test::MakeGrid(4, 4);
    for (CORVAPt& p : grid.m_vPoints) {
        p.x = 10.0f + 10.0f * p.x;
        p.y = 10.0f + 10.0f * p.y;
    }
    grid.ComputeBoundingBox();
    grid.SetColor(0x00FFFFFFu);
    grid.SetDisplayMode(12);
    AppSwitches app;
    app->m_fDefaultPtSize = 0.0f;
    grid.m_pApp = app.Get();

    DrawFresh(grid, 2);
    for (int v : {0, 10, 20}) {   // drawn after the box, so white even on its edges
        const CORVAPt& p = grid.m_vPoints[static_cast<size_t>(v)];
        EXPECT_TRUE(NearRgb(At(static_cast<int>(p.x), static_cast<int>(p.y)), {255, 255, 255})) << "vertex " << v;
    }
    for (int v : {6, 12, 18}) {   // interior vertices not on the stride
        const CORVAPt& p = grid.m_vPoints[static_cast<size_t>(v)];
        EXPECT_TRUE(IsBlack(At(static_cast<int>(p.x), static_cast<int>(p.y)))) << "vertex " << v;
    }
    // The box edge in its colour (0, 0.4, 0.9) between the points.
    EXPECT_TRUE(NearRgb(At(50, 35), {0, 102, 230}));
    // No triangles.
    EXPECT_TRUE(IsBlack(At(25, 25)));

    // Pass 7, the highlight pass: the box alone.
    DrawFresh(grid, 7);
    EXPECT_TRUE(NearRgb(At(50, 35), {0, 102, 230}));
    EXPECT_TRUE(NearRgb(At(10, 30), {0, 102, 230}));
    EXPECT_TRUE(IsBlack(At(25, 25)));
    EXPECT_TRUE(IsBlack(At(30, 30)));
    // Other passes draw nothing.
    DrawFresh(grid, 3);
    EXPECT_FALSE(AnyLitNear(*m_gl, 50, 35));
}

TEST_F(MeshDrawGL, PointSizeAddsTheDefaultAndIsResetAfterwards)
{
    AppSwitches app;
    app->m_fDefaultPtSize = 2.0f;
    CObjTriMesh mesh = MakeProbeQuad();
    mesh.m_pApp = app.Get();
    mesh.SetPointSize(3.0f);
    mesh.SetDisplayMode(3);
    DrawFresh(mesh);
    // A 5-pixel point reaches two pixels beyond its centre.
    EXPECT_FALSE(IsBlack(At(12, 12)));
    EXPECT_TRUE(IsBlack(At(14, 14)));
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_FLOAT_EQ(size, 3.0f);
}

TEST_F(MeshDrawGL, MarkColourRoutinesColourMarkedCorners)
{
    // Left quad tagged 3, right quad tagged 1.
    CObjTriMesh mesh;
    AppendQuad(mesh, 4.0f, 10.0f, 28.0f, 50.0f, 0.0f);
    AppendQuad(mesh, 36.0f, 10.0f, 60.0f, 50.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
        mesh.m_vPoints[static_cast<size_t>(i)].tag = 3;
        mesh.m_vPoints[static_cast<size_t>(i) + 4].tag = 1;
    }
    mesh.SetColor(kBrown);
    const float unmarked[3] = {0.0f, 0.0f, 1.0f};
    const float marked[3] = {1.0f, 1.0f, 0.0f};
    ClearView();
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    mesh.DrawWithMarkColours(2, unmarked, marked);
    EXPECT_TRUE(NearRgb(At(16, 30), {255, 255, 0}));
    EXPECT_TRUE(NearRgb(At(48, 30), {0, 0, 255}));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));   // left as the caller set it

    ClearView();
    glEnable(GL_COLOR_MATERIAL);
    mesh.DrawHighlightingMarks(2, false);
    EXPECT_TRUE(NearRgb(At(16, 30), {154, 90, 32}));
    EXPECT_TRUE(NearRgb(At(48, 30), kBrownRgb));

    ClearView();
    glEnable(GL_COLOR_MATERIAL);
    mesh.m_vVertexValues.assign(8, 0.1f);
    mesh.m_vVertexValues.resize(7);   // vertex 7 has no value: base colour there
    mesh.DrawHighlightingMarks(2, true);
    EXPECT_TRUE(NearRgb(At(16, 30), {128, 255, 0}));
    EXPECT_TRUE(NearRgb(At(52, 20), {102, 255, 0}));   // triangle 2 (4, 5, 6): all with values
    glDisable(GL_COLOR_MATERIAL);
}

// ---- display-list cache ----------------------------------------------------------------

TEST_F(MeshDrawGL, DirectEditsShowThroughTheCache)
{
    CObjTriMesh mesh = MakeProbeQuad();
    mesh.SetDisplayMode(12);
    mesh.m_bVertexColors = 1;
    for (CORVAPt& p : mesh.m_vPoints)
        p.colour = 0x00FF0000u;
    for (int frame = 0; frame < 4; ++frame) {
        DrawFresh(mesh);
        EXPECT_TRUE(NearRgb(At(40, 20), {255, 0, 0}));
    }
    // A tool recolours the vertices in place.
    for (CORVAPt& p : mesh.m_vPoints)
        p.colour = 0x0000FF00u;
    for (int frame = 0; frame < 3; ++frame) {
        DrawFresh(mesh);
        EXPECT_TRUE(NearRgb(At(40, 20), {0, 255, 0})) << "frame " << frame;
    }
    // And moves them.
    for (CORVAPt& p : mesh.m_vPoints)
        p.x += 10.0f;
    for (int frame = 0; frame < 3; ++frame) {
        DrawFresh(mesh);
        EXPECT_TRUE(IsBlack(At(15, 20)));
        EXPECT_TRUE(NearRgb(At(55, 20), {0, 255, 0}));
    }
    // A changed object attribute shows too.
    mesh.m_bVertexColors = 0;
    DrawFresh(mesh);
    EXPECT_TRUE(NearRgb(At(40, 20), kBrownRgb));
    // A triangle taken away.
    mesh.m_vTriangles.pop_back();
    DrawFresh(mesh);
    EXPECT_TRUE(IsBlack(At(30, 40)));
    EXPECT_TRUE(NearRgb(At(50, 20), kBrownRgb));
}

TEST_F(MeshDrawGL, CachingOffDrawsTheSamePixels)
{
    CObjTriMesh cached = MakeProbeQuad();
    CObjTriMesh immediate = MakeProbeQuad();
    immediate.SetDisplayListCaching(false);
    for (int mode : {3, 4, 6, 11, 12, 14}) {
        SCOPED_TRACE(mode);
        cached.SetDisplayMode(mode);
        immediate.SetDisplayMode(mode);
        std::vector<Rgb> a, b;
        for (int frame = 0; frame < 3; ++frame) {
            DrawFresh(cached, 1, 0, 0.5f);
            a.clear();
            for (int y = 5; y < 60; y += 5)
                for (int x = 5; x < 60; x += 5)
                    a.push_back(At(x, y));
        }
        DrawFresh(immediate, 1, 0, 0.5f);
        for (int y = 5; y < 60; y += 5)
            for (int x = 5; x < 60; x += 5)
                b.push_back(At(x, y));
        EXPECT_EQ(a, b);
    }
}

TEST_F(MeshDrawGL, EachContextGetsItsOwnList)
{
    CObjTriMesh mesh = MakeProbeQuad();
    mesh.SetDisplayMode(6);
    for (int frame = 0; frame < 3; ++frame)
        DrawFresh(mesh);
    {
        orvena::test::GLContext other(64, 64);
        ASSERT_TRUE(other.IsValid());
        ASSERT_TRUE(other.MakeCurrent());
        // Moved while the other view draws it: its list there holds the new place.
        for (CORVAPt& p : mesh.m_vPoints)
            p.x += 10.0f;
        for (int frame = 0; frame < 3; ++frame) {
            other.SetupOrtho(-0.5, 63.5, -0.5, 63.5);
            orvena::test::SetupHeadLight();
            SetViewColour(mesh.GetColor());
            mesh.Draw(1, 0);
            EXPECT_TRUE(NearRgb(PixelRgb(other, 55, 20), kBrownRgb)) << "frame " << frame;
            EXPECT_TRUE(IsBlack(PixelRgb(other, 15, 20))) << "frame " << frame;
        }
        ASSERT_TRUE(m_gl->MakeCurrent());
    }
    // The first view's list still holds the old place and must not be replayed.
    for (int frame = 0; frame < 3; ++frame) {
        DrawFresh(mesh);
        EXPECT_TRUE(NearRgb(At(55, 20), kBrownRgb)) << "frame " << frame;
        EXPECT_TRUE(IsBlack(At(15, 20))) << "frame " << frame;
    }
}

// The first frame is drawn from a list compiled at the first draw; a mesh
// that changes at every frame goes on in immediate mode and holds no list.
TEST_F(MeshDrawGL, FirstDrawCompilesTheListAndEditsDrawImmediately)
{
    orvena::test::GLContext fresh(64, 64);
    ASSERT_TRUE(fresh.IsValid());
    ASSERT_TRUE(fresh.MakeCurrent());
    auto listsInUse = []() {
        int n = 0;
        for (GLuint id = 1; id < 64; ++id)
            n += glIsList(id) ? 1 : 0;
        return n;
    };
    auto draw = [&fresh](CObjTriMesh& mesh) {
        fresh.SetupOrtho(-0.5, 63.5, -0.5, 63.5);
        orvena::test::SetupHeadLight();
        SetViewColour(mesh.GetColor());
        mesh.Draw(1, 0);
        return PixelRgb(fresh, 40, 20);
    };
    ASSERT_EQ(listsInUse(), 0);
    CObjTriMesh mesh = MakeProbeQuad();
    mesh.SetDisplayMode(12);
    EXPECT_TRUE(NearRgb(draw(mesh), kBrownRgb));
    EXPECT_EQ(listsInUse(), 1);

    CObjTriMesh edited = MakeProbeQuad();
    edited.SetDisplayMode(12);
    draw(edited);
    EXPECT_EQ(listsInUse(), 2);
    for (int frame = 0; frame < 3; ++frame) {
        for (CORVAPt& p : edited.m_vPoints)
            p.z += 0.001f;
        EXPECT_TRUE(NearRgb(draw(edited), kBrownRgb)) << "frame " << frame;
        EXPECT_EQ(listsInUse(), 1) << "frame " << frame;
    }
    mesh.ReleaseDisplayLists();
    edited.ReleaseDisplayLists();
    ASSERT_TRUE(m_gl->MakeCurrent());
}

TEST_F(MeshDrawGL, ReleasedListsAreCompiledAgain)
{
    CObjTriMesh mesh = MakeProbeQuad();
    mesh.SetDisplayMode(6);
    for (int frame = 0; frame < 3; ++frame)
        DrawFresh(mesh);
    mesh.ReleaseDisplayLists();
    for (int frame = 0; frame < 3; ++frame) {
        DrawFresh(mesh);
        EXPECT_TRUE(NearRgb(At(40, 20), kBrownRgb)) << "frame " << frame;
    }
}

// ---- long meshes: first frame without compiling, lists compiled when idle --------------

// A folded sheet of 2 x 200 x 200 triangles (80 000, more than one list
// chunk) over (2, 2)-(62, 62): a ridge along x = 32 whose sides meet at
// about 100°, so that the vertices on it get crease normals, and a gentle
// wave along y. Tags (some negative, for the marks), vertex colours and
// vertex values vary over the sheet, for the colour modes.
CObjTriMesh MakeLongFoldedSheet()
{
    constexpr int n = 200;
    CObjTriMesh mesh;
    mesh.ReserveTrianglesAndPoints(2 * n * n, (n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            CORVAPt p;
            p.x = 2.0f + 0.3f * static_cast<float>(i);
            p.y = 2.0f + 0.3f * static_cast<float>(j);
            p.z = -0.8f * std::fabs(p.x - 32.0f) + 1.5f * std::sin(0.3f * p.y);
            p.tag = (i * 7 + j * 13) % 1500 - 200;
            p.colour = static_cast<uint32_t>(((i * 5) & 255) << 16 | ((j * 3) & 255) << 8 | 0x40);
            mesh.AddVertex(p);
            mesh.m_vVertexValues.push_back(static_cast<float>((i + j) % 100) / 100.0f);
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            mesh.m_vTriangles.emplace_back(a, b, c);
            mesh.m_vTriangles.emplace_back(a, c, d);
        }
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    mesh.SetColor(kBrown);
    return mesh;
}

class LongMeshDraw : public MeshDrawGL {
protected:
    void SetUp() override
    {
        MeshDrawGL::SetUp();
        if (!m_gl)
            return;
        // A context of its own, so that list names count this test's lists only.
        m_fresh = std::make_unique<orvena::test::GLContext>(64, 64);
        ASSERT_TRUE(m_fresh->IsValid());
        ASSERT_TRUE(m_fresh->MakeCurrent());
    }
    void TearDown() override
    {
        m_meshes.clear();
        m_fresh.reset();
        if (m_gl)
            m_gl->MakeCurrent();
        MeshDrawGL::TearDown();
    }
    // Meshes drawn in the test's context, released with it.
    CObjTriMesh& Keep(CObjTriMesh mesh)
    {
        m_meshes.push_back(std::make_unique<CObjTriMesh>(std::move(mesh)));
        return *m_meshes.back();
    }
    std::vector<uint8_t> Frame() const
    {
        std::vector<uint8_t> rgba(64 * 64 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    std::vector<uint8_t> Draw(CObjTriMesh& mesh, float alpha)
    {
        m_fresh->SetupOrtho(-0.5, 63.5, -0.5, 63.5);
        orvena::test::SetupHeadLight();
        SetViewColour(mesh.GetColor(), alpha);
        mesh.Draw(1, 0);
        glFinish();
        return Frame();
    }
    // The same draw in immediate mode: inside a list the caller compiles,
    // the mesh emits its geometry into it.
    std::vector<uint8_t> DrawImmediate(CObjTriMesh& mesh, float alpha)
    {
        m_fresh->SetupOrtho(-0.5, 63.5, -0.5, 63.5);
        orvena::test::SetupHeadLight();
        SetViewColour(mesh.GetColor(), alpha);
        const GLuint list = glGenLists(1);
        glNewList(list, GL_COMPILE_AND_EXECUTE);
        mesh.Draw(1, 0);
        glEndList();
        glDeleteLists(list, 1);
        glFinish();
        return Frame();
    }
    static int ListsInUse()
    {
        int n = 0;
        for (GLuint id = 1; id < 256; ++id)
            n += glIsList(id) ? 1 : 0;
        return n;
    }
    static void Settle(CObjTriMesh& mesh)
    {
        for (int step = 0; step < 100 && mesh.HasPendingDrawWork(); ++step)
            mesh.DoPendingDrawWork(1.0);
        EXPECT_FALSE(mesh.HasPendingDrawWork());
    }

    std::unique_ptr<orvena::test::GLContext> m_fresh;
    std::vector<std::unique_ptr<CObjTriMesh>> m_meshes;
};

struct LongMeshCase {
    const char* name;
    int mode;
    uint8_t drawFlags;
    uint8_t vertexColours;
    bool creases;   // crease normals built before the first draw
    float alpha;
    int settledLists;   // lists once the idle work is done: 2 chunks per stream
};

// Every display and colour mode: the first draw compiles nothing and draws
// the pixels of immediate mode (vertex arrays where the stream has them);
// once the idle work has compiled the chunks, the lists draw them too.
TEST_F(LongMeshDraw, FirstDrawCompilesNothingAndListsDrawTheSamePixels)
{
    const LongMeshCase cases[] = {
        {"smooth, crease normals", 12, 0, 0, true, 1.0f, 2},
        {"smooth, vertex colours", 12, 0, 1, true, 1.0f, 2},
        {"smooth, violet marks", 12, 1, 0, true, 1.0f, 2},
        {"smooth, heat", 12, 8, 0, true, 1.0f, 2},
        {"smooth, tag ramp", 12, 16, 0, true, 1.0f, 2},
        {"smooth, value ramp, vertex normals", 12, 32 | 4, 0, false, 1.0f, 2},
        {"smooth, highlight (immediate)", 12, 7, 0, false, 1.0f, 2},
        {"flat (immediate)", 6, 0, 0, false, 1.0f, 2},
        {"flat, vertex colours (immediate)", 6, 0, 1, false, 1.0f, 2},
        {"wireframe (immediate)", 4, 0, 0, false, 1.0f, 2},
        {"shaded with wire overlay (immediate)", 14, 0, 0, false, 1.0f, 4},
        {"transparent", 11, 0, 0, false, 0.5f, 2},
    };
    for (const LongMeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto configure = [&c](CObjTriMesh& mesh) {
            mesh.SetDisplayMode(c.mode);
            mesh.m_cDrawFlags = c.drawFlags;
            mesh.m_bVertexColors = c.vertexColours;
            if (c.creases)
                mesh.ComputeCreaseNormals();
        };
        CObjTriMesh& mesh = Keep(MakeLongFoldedSheet());
        CObjTriMesh& reference = Keep(MakeLongFoldedSheet());
        configure(mesh);
        configure(reference);
        const std::vector<uint8_t> expected = DrawImmediate(reference, c.alpha);
        const int listsBefore = ListsInUse();
        EXPECT_TRUE(Draw(mesh, c.alpha) == expected);
        EXPECT_EQ(ListsInUse(), listsBefore);
        EXPECT_TRUE(mesh.HasPendingDrawWork());
        Settle(mesh);
        EXPECT_EQ(ListsInUse(), listsBefore + c.settledLists);
        for (int frame = 0; frame < 2; ++frame)
            EXPECT_TRUE(Draw(mesh, c.alpha) == expected) << "frame " << frame;
        EXPECT_EQ(ListsInUse(), listsBefore + c.settledLists);
        mesh.ReleaseDisplayLists();
        EXPECT_EQ(ListsInUse(), listsBefore);
    }
}

// The idle work compiles a chunk at a time: a half-compiled stream replays
// its first chunk and draws the rest from arrays; an edit between two steps
// starts the stream over, and an edit after the last one shows at once.
TEST_F(LongMeshDraw, ChunksCompileOneStepAtATimeAndEditsStartThemOver)
{
    CObjTriMesh& mesh = Keep(MakeLongFoldedSheet());
    mesh.SetDisplayMode(12);
    mesh.ComputeCreaseNormals();
    CObjTriMesh& reference = Keep(MakeLongFoldedSheet());
    reference.SetDisplayMode(12);
    reference.ComputeCreaseNormals();
    const std::vector<uint8_t> expected = DrawImmediate(reference, 1.0f);
    CObjTriMesh& moved = Keep(MakeLongFoldedSheet());
    moved.SetDisplayMode(12);
    for (CORVAPt& p : moved.m_vPoints)
        p.x -= 1.5f;
    moved.ComputeCreaseNormals();
    const std::vector<uint8_t> expectedMoved = DrawImmediate(moved, 1.0f);
    ASSERT_FALSE(expected == expectedMoved);
    const int base = ListsInUse();

    EXPECT_TRUE(Draw(mesh, 1.0f) == expected);
    EXPECT_FALSE(mesh.DoPendingDrawWork(0.0));
    EXPECT_EQ(ListsInUse(), base + 1);
    EXPECT_TRUE(mesh.HasPendingDrawWork());
    EXPECT_TRUE(Draw(mesh, 1.0f) == expected);

    // Moved between two steps: the next step compiles the moved mesh's first chunk.
    for (CORVAPt& p : mesh.m_vPoints)
        p.x -= 1.5f;
    mesh.DoPendingDrawWork(0.0);
    EXPECT_EQ(ListsInUse(), base + 1);
    Settle(mesh);
    EXPECT_EQ(ListsInUse(), base + 2);
    EXPECT_TRUE(Draw(mesh, 1.0f) == expectedMoved);

    // Moved back after the lists were done: drawn at once, the lists dropped.
    for (CORVAPt& p : mesh.m_vPoints)
        p.x += 1.5f;
    EXPECT_TRUE(Draw(mesh, 1.0f) == expected);
    EXPECT_EQ(ListsInUse(), base);
    EXPECT_TRUE(mesh.HasPendingDrawWork());
    Settle(mesh);
    EXPECT_TRUE(Draw(mesh, 1.0f) == expected);
    mesh.ReleaseDisplayLists();
}

// Smooth shading of a long mesh without crease normals: the first frame is
// shaded with the vertex normals; the first step of the idle work builds
// the crease normals and says that the mesh draws differently now.
TEST_F(LongMeshDraw, CreaseNormalsComeAfterTheFirstFrame)
{
    CObjTriMesh& mesh = Keep(MakeLongFoldedSheet());
    mesh.SetDisplayMode(12);
    CObjTriMesh& withVertexNormals = Keep(MakeLongFoldedSheet());
    withVertexNormals.SetDisplayMode(12);
    CObjTriMesh& withCreases = Keep(MakeLongFoldedSheet());
    withCreases.SetDisplayMode(12);
    withCreases.ComputeCreaseNormals();
    const std::vector<uint8_t> first = DrawImmediate(withVertexNormals, 1.0f);
    const std::vector<uint8_t> refined = DrawImmediate(withCreases, 1.0f);
    ASSERT_FALSE(withVertexNormals.m_bCreaseNormalsValid);
    ASSERT_FALSE(first == refined);

    EXPECT_TRUE(Draw(mesh, 1.0f) == first);
    EXPECT_FALSE(mesh.m_bCreaseNormalsValid);
    ASSERT_TRUE(mesh.HasPendingDrawWork());
    EXPECT_TRUE(mesh.DoPendingDrawWork(1.0));
    EXPECT_TRUE(mesh.m_bCreaseNormalsValid);
    EXPECT_TRUE(mesh.m_vCreaseTriangles == withCreases.m_vCreaseTriangles);
    EXPECT_TRUE(mesh.m_vCreaseNormals == withCreases.m_vCreaseNormals);
    EXPECT_TRUE(Draw(mesh, 1.0f) == refined);
    Settle(mesh);
    EXPECT_TRUE(Draw(mesh, 1.0f) == refined);

    // A short mesh keeps building them in its first draw.
    CObjTriMesh quad = MakeProbeQuad();
    quad.SetDisplayMode(12);
    EXPECT_FALSE(quad.HasPendingDrawWork());
    Draw(quad, 1.0f);
    EXPECT_TRUE(quad.m_bCreaseNormalsValid);
    EXPECT_FALSE(quad.HasPendingDrawWork());
    quad.ReleaseDisplayLists();
    mesh.ReleaseDisplayLists();
}

// ---- reduced copy ----------------------------------------------------------------------

// A gently curved sheet of 2 x 24 x 24 triangles, 0.5 mm apart, at most
// 0.3 mm high: fine enough for the reduced copy to drop most of it.
CObjTriMesh MakeCurvedSheet()
{
    CObjTriMesh mesh = orvena::test::MakeGrid(24, 24);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x *= 0.5f;
        p.y *= 0.5f;
        const float dx = p.x - 6.0f, dy = p.y - 6.0f;
        p.z = 0.3f - 0.002f * (dx * dx + dy * dy);
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(CObjTriMeshReducedCopy, IsARealReductionThatTheTransparentPassDraws)
{
    CObjTriMesh mesh = MakeCurvedSheet();
    const CObjTriMesh original = mesh;
    mesh.SetReducedMesh(std::make_unique<CObjTriMesh>(orvena::test::MakeTetrahedron()));
    mesh.BuildReducedMesh(0.02f);
    CObjTriMesh* reduced = mesh.GetReducedMesh();
    ASSERT_NE(reduced, nullptr);
    EXPECT_LT(reduced->GetNumTriangles(), original.GetNumTriangles() / 2);
    EXPECT_GT(reduced->GetNumTriangles(), 0);
    // The mesh itself is unchanged, and every one of its vertices lies within
    // the tolerance of the copy.
    ASSERT_EQ(mesh.GetNumTriangles(), original.GetNumTriangles());
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& p = mesh.m_vPoints[i];
        ASSERT_EQ(p.z, original.m_vPoints[i].z);
        const float at[3] = {p.x, p.y, p.z};
        float u = 0.0f, v = 0.0f, distance = 0.0f;
        ASSERT_NE(reduced->FindClosestTriangle(at, 0.0f, u, v, distance), nullptr);
        EXPECT_LE(distance, 0.02f + 1e-5f) << i;
    }
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*reduced);
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();

    // Rebuilding reuses the copy; a cancelled reduction removes it.
    mesh.BuildReducedMesh(0.02f);
    EXPECT_EQ(mesh.GetReducedMesh(), reduced);
    CORVAMeshDecimation::SetSlabFaultForTests([](int, int) { throw CCancelException(); });
    mesh.BuildReducedMesh(0.02f);
    CORVAMeshDecimation::SetSlabFaultForTests(nullptr);
    EXPECT_EQ(mesh.GetReducedMesh(), nullptr);

    // The document's transparent pass takes the copy's triangles.
    CORVADataStructure list;
    auto* shown = new CObjTriMesh(original);
    shown->SetDisplayMode(dispTransparent);
    list.AddObject(shown);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float towardEye[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(list.CollectTransparentTriangles(origin, towardEye, -1), original.GetNumTriangles());
    shown->BuildReducedMesh(0.02f);
    ASSERT_NE(shown->GetReducedMesh(), nullptr);
    EXPECT_EQ(list.CollectTransparentTriangles(origin, towardEye, -1), shown->GetReducedMesh()->GetNumTriangles());
}

// ---- ray pick --------------------------------------------------------------------------

struct PickResult {
    float t;
    int vertex;
    int triangle;
    float hit[3];
    bool operator==(const PickResult& o) const
    {
        return std::memcmp(&t, &o.t, sizeof t) == 0 && vertex == o.vertex && triangle == o.triangle &&
               std::memcmp(hit, o.hit, sizeof hit) == 0;
    }
};

PickResult PickMesh(CObjTriMesh& mesh, const float* S, const float* D)
{
    PickResult r{0.0f, 99, 99, {7.0f, 7.0f, 7.0f}};
    r.t = mesh.Pick(S, D, 0.01f, &r.vertex, &r.triangle, r.hit);
    return r;
}

struct PickCase {
    const char* name;
    float S[3];
    float D[3];
    float t;   // -1 for no hit
    int triangle;
    int vertex;   // 99: not written
};

TEST(CObjTriMeshPick, RaysAgainstAQuad)
{
    // Quad (0, 0)-(10, 10) at z = 0; triangle 0 = (0, 1, 2), triangle 1 = (0, 2, 3).
    CObjTriMesh mesh;
    AppendQuad(mesh, 0.0f, 0.0f, 10.0f, 10.0f, 0.0f);
    const PickCase cases[] = {
        {"inside triangle 0, nearest corner 1", {7, 2, 5}, {0, 0, 1}, 5.0f, 0, 1},
        {"inside triangle 1, nearest corner 3", {2, 7, 5}, {0, 0, 1}, 5.0f, 1, 3},
        {"beside the quad", {12, 5, 5}, {0, 0, 1}, -1.0f, -1, 99},
        {"just beyond the edge", {10.001f, 5, 5}, {0, 0, 1}, -1.0f, -1, 99},
        {"on the shared diagonal: lowest index", {5, 5, 5}, {0, 0, 1}, 5.0f, 0, 2},
        {"grazing the corner (10, 10)", {10, 10, 5}, {0, 0, 1}, 5.0f, 0, 2},
        {"grazing the corner (0, 10)", {0, 10, 5}, {0, 0, 1}, 5.0f, 1, 3},
        {"grazing the lower border", {5, 0, 5}, {0, 0, 1}, 5.0f, 0, 1},
        {"quad on the viewer's side of S", {7, 2, -5}, {0, 0, 1}, -5.0f, 0, 1},
        {"tilted ray", {6.0f + 3.0f, 3.0f, 4.0f}, {0.6f, 0.0f, 0.8f}, 5.0f, 0, 1},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PickResult r = PickMesh(mesh, c.S, c.D);
        EXPECT_NEAR(r.t, c.t, 1e-4f);
        EXPECT_EQ(r.triangle, c.triangle);
        EXPECT_EQ(r.vertex, c.vertex);
        if (c.t == -1.0f) {
            EXPECT_EQ(r.hit[0], 7.0f);   // not written
        } else {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(r.hit[k], c.S[k] - c.t * c.D[k], 1e-4f);
            EXPECT_NEAR(r.hit[2], 0.0f, 1e-4f);
        }
    }
}

TEST(CObjTriMeshPick, NearestOfStackedSurfaces)
{
    CObjTriMesh mesh;
    AppendQuad(mesh, 0.0f, 0.0f, 10.0f, 10.0f, 0.0f);   // triangles 0, 1
    AppendQuad(mesh, 0.0f, 0.0f, 10.0f, 10.0f, 1.0f);   // triangles 2, 3
    const float D[3] = {0.0f, 0.0f, 1.0f};
    const float above[3] = {7.0f, 2.0f, 5.0f};
    PickResult r = PickMesh(mesh, above, D);
    EXPECT_FLOAT_EQ(r.t, 4.0f);
    EXPECT_EQ(r.triangle, 2);
    EXPECT_EQ(r.vertex, 5);
    // S between the layers: the upper layer lies on the viewer's side (t < 0) and wins.
    const float between[3] = {7.0f, 2.0f, 0.5f};
    r = PickMesh(mesh, between, D);
    EXPECT_FLOAT_EQ(r.t, -0.5f);
    EXPECT_EQ(r.triangle, 2);
}

TEST(CObjTriMeshPick, EmptyDegenerateAndBrokenTriangles)
{
    CObjTriMesh empty;
    const float S[3] = {2.0f, 7.0f, 5.0f}, D[3] = {0.0f, 0.0f, 1.0f};
    PickResult r = PickMesh(empty, S, D);
    EXPECT_EQ(r.t, -1.0f);
    EXPECT_EQ(r.triangle, -1);
    EXPECT_EQ(r.vertex, 99);

    CObjTriMesh mesh;
    AppendQuad(mesh, 0.0f, 0.0f, 10.0f, 10.0f, 0.0f);
    // A degenerate triangle and one naming a vertex that does not exist come first.
    mesh.m_vTriangles.insert(mesh.m_vTriangles.begin(), CORVAMeshTri(0, 0, 2));
    mesh.UpdateNormals(false);
    CORVAMeshTri broken(0, 2, 99);
    broken.nz = 1.0f;
    mesh.m_vTriangles.insert(mesh.m_vTriangles.begin(), broken);
    r = PickMesh(mesh, S, D);
    EXPECT_FLOAT_EQ(r.t, 5.0f);
    EXPECT_EQ(r.triangle, 3);
}

TEST(CObjTriMeshPick, LoggingStateIsKept)
{
    CObjTriMesh mesh;
    AppendQuad(mesh, 0.0f, 0.0f, 10.0f, 10.0f, 0.0f);
    ASSERT_NE(mesh.m_pMonitor, nullptr);
    const bool saved = mesh.m_pMonitor->m_bLogging;
    const float S[3] = {2.0f, 7.0f, 5.0f}, D[3] = {0.0f, 0.0f, 1.0f};
    for (bool logging : {true, false}) {
        mesh.m_pMonitor->m_bLogging = logging;
        PickMesh(mesh, S, D);
        EXPECT_EQ(mesh.m_pMonitor->m_bLogging, logging);
    }
    mesh.m_pMonitor->m_bLogging = saved;
}

TEST(CObjTriMeshPick, HiddenObjectThroughPickChecked)
{
    CObjTriMesh mesh;
    AppendQuad(mesh, 0.0f, 0.0f, 10.0f, 10.0f, 0.0f);
    const float S[3] = {2.0f, 7.0f, 5.0f}, D[3] = {0.0f, 0.0f, 1.0f};
    int vertex = -5, triangle = -5;
    float hit[3];
    mesh.m_nVisible = 0;
    EXPECT_FLOAT_EQ(mesh.PickChecked(S, D, 0.01f, &vertex, &triangle, hit), 5.0f);   // hidden but pickable
    mesh.m_bPickOnlyWhenVisible = 1;
    vertex = triangle = -5;
    EXPECT_EQ(mesh.PickChecked(S, D, 0.01f, &vertex, &triangle, hit), -1.0f);
    EXPECT_EQ(triangle, -5);   // the mesh was not asked
    mesh.m_nVisible = 1;
    EXPECT_FLOAT_EQ(mesh.PickChecked(S, D, 0.01f, &vertex, &triangle, hit), 5.0f);
    EXPECT_EQ(triangle, 1);
}

// Equal results for one thread and for many, ties included.
TEST(CObjTriMeshPick, ThreadCountDoesNotChangeTheResult)
{
    CObjTriMesh sphere = orvena::test::MakeSphere(40, 80, 10.0f);
    // Duplicates of one triangle far apart in the vector: the lower index must win.
    const CORVAMeshTri copy = sphere.m_vTriangles[20];
    sphere.m_vTriangles[sphere.m_vTriangles.size() - 5] = copy;
    sphere.m_vTriangles[sphere.m_vTriangles.size() / 2] = copy;
    std::vector<std::array<float, 6>> rays;
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    {
        // Through the centroid of the duplicated triangle first.
        float c[3];
        sphere.GetTriangleCenter(20, c);
        rays.push_back({c[0] * 2.0f, c[1] * 2.0f, c[2] * 2.0f, c[0], c[1], c[2]});
    }
    while (rays.size() < 120) {
        float d[3] = {u(random), u(random), u(random)};
        const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (n < 0.1f)
            continue;
        rays.push_back({20.0f * d[0] / n + u(random), 20.0f * d[1] / n + u(random), 20.0f * d[2] / n, d[0] / n,
                        d[1] / n, d[2] / n});
    }
    auto pickAll = [&](int threads) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        std::vector<PickResult> results;
        for (auto& ray : rays) {
            float D[3] = {ray[3], ray[4], ray[5]};
            const float n = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
            for (float& x : D)
                x /= n;
            results.push_back(PickMesh(sphere, ray.data(), D));
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        return results;
    };
    const std::vector<PickResult> one = pickAll(1);
    EXPECT_EQ(one[0].triangle, 20);
    int hits = 0;
    for (const PickResult& r : one)
        hits += r.triangle >= 0;
    EXPECT_GT(hits, 60);
    for (int threads : {3, 16}) {
        SCOPED_TRACE(threads);
        const std::vector<PickResult> many = pickAll(threads);
        ASSERT_EQ(many.size(), one.size());
        for (size_t i = 0; i < one.size(); ++i)
            EXPECT_TRUE(many[i] == one[i]) << "ray " << i;
    }
}

// ---- selection-buffer pick as the views do it ----------------------------------------------

// Renders the objects in selection mode through a 14 x 14 pixel pick matrix
// around the window point, two names per object (id, 0), and returns the id
// of the hit with the smallest minimum depth, or -1.
int SelectNearest(const std::vector<CObjTriMesh*>& objects, int x, int y)
{
    std::vector<GLuint> buffer(100000);
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPickMatrix(x, y, 14.0, 14.0, viewport);
    glMultMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    for (CObjTriMesh* object : objects) {
        glPushName(static_cast<GLuint>(object->GetId()));
        glPushName(0);
        object->Draw(1, 0);
        glPopName();
        glPopName();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint hits = glRenderMode(GL_RENDER);
    int best = -1;
    GLuint bestDepth = 0;
    const GLuint* record = buffer.data();
    for (GLint h = 0; h < hits; ++h) {
        const GLuint names = record[0];
        const GLuint minDepth = record[1];
        EXPECT_EQ(names, 2u);
        if (best < 0 || minDepth < bestDepth) {
            best = static_cast<int>(record[3]);
            bestDepth = minDepth;
        }
        record += 3 + names;
    }
    return best;
}

// The CPU pick of the views: the smallest non-negative PickChecked result.
int PickNearest(const std::vector<CObjTriMesh*>& objects, float x, float y)
{
    const float S[3] = {x, y, 50.0f}, D[3] = {0.0f, 0.0f, 1.0f};
    int best = -1;
    float bestT = 0.0f;
    for (CObjTriMesh* object : objects) {
        int vertex, triangle;
        float hit[3];
        const float t = object->PickChecked(S, D, 1.0f, &vertex, &triangle, hit);
        if (t >= 0.0f && (best < 0 || t < bestT)) {
            best = object->GetId();
            bestT = t;
        }
    }
    return best;
}

TEST_F(MeshDrawGL, SelectionBufferAndRayPickAgreeOnTheNearestObject)
{
    // Far quad (id 3) at z = -5 over (5, 5)-(40, 40); near quad (id 8) at
    // z = 5 over (25, 25)-(60, 60). Ortho looks down -z: larger z is nearer.
    CObjTriMesh farQuad, nearQuad;
    AppendQuad(farQuad, 5.0f, 5.0f, 40.0f, 40.0f, -5.0f);
    AppendQuad(nearQuad, 25.0f, 25.0f, 60.0f, 60.0f, 5.0f);
    farQuad.SetId(3);
    nearQuad.SetId(8);
    farQuad.SetDisplayMode(12);
    nearQuad.SetDisplayMode(6);
    const std::vector<CObjTriMesh*> objects = {&farQuad, &nearQuad};
    // Drawn normally first, so the selection pass replays compiled lists.
    for (int frame = 0; frame < 3; ++frame) {
        ClearView();
        for (CObjTriMesh* object : objects)
            object->Draw(1, 0);
    }
    struct Probe {
        int x, y, expected;
    };
    const Probe probes[] = {{32, 32, 8}, {12, 12, 3}, {52, 52, 8}, {55, 10, -1}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
        EXPECT_EQ(SelectNearest(objects, p.x, p.y), p.expected);
        EXPECT_EQ(PickNearest(objects, static_cast<float>(p.x), static_cast<float>(p.y)), p.expected);
    }
}

}   // namespace
