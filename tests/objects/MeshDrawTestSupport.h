#pragma once
// Helpers of the mesh drawing and transparent-pass tests: a 64 x 64 view in
// which one world unit is one pixel (pixel (i, j) has its centre at world
// (i, j)), lit as the views light it, and axis-aligned quads to draw in it.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"

namespace orvena::test {

// Quad [x0, x1] x [y0, y1] at height z, counter-clockwise seen from +z:
// vertices (x0, y0), (x1, y0), (x1, y1), (x0, y1); triangle 0 is the lower
// right half (0, 1, 2), triangle 1 the upper left (0, 2, 3).
inline void AppendQuad(CObjTriMesh& mesh, float x0, float y0, float x1, float y1, float z)
{
    const int32_t base = mesh.GetNumPoints();
    const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& p : xy) {
        CORVAPt v;
        v.x = p[0];
        v.y = p[1];
        v.z = z;
        mesh.AddVertex(v);
    }
    mesh.m_vTriangles.emplace_back(base, base + 1, base + 2);
    mesh.m_vTriangles.emplace_back(base, base + 2, base + 3);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
}

inline CObjTriMesh* NewQuad(float x0, float y0, float x1, float y1, float z)
{
    auto* mesh = new CObjTriMesh;
    AppendQuad(*mesh, x0, y0, x1, y1, z);
    return mesh;
}

// Light 0 as a head light along +z with full diffuse and no ambient term,
// so a face turned to the viewer shows its diffuse colour exactly.
inline void SetupHeadLight()
{
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat toViewer[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_POSITION, toViewer);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}

// What a view does before it calls Draw: the current colour and the material
// become the object colour (red in bits 0-7).
inline void SetViewColour(uint32_t colour, float alpha = 1.0f)
{
    const GLfloat rgba[4] = {static_cast<float>(colour & 0xFFu) / 255.0f,
                             static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
                             static_cast<float>((colour >> 16) & 0xFFu) / 255.0f, alpha};
    glColor4fv(rgba);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
}

using Rgb = std::array<int, 3>;

inline Rgb PixelRgb(const GLContext& gl, int x, int y)
{
    const auto p = gl.ReadPixel(x, y);
    return {p[0], p[1], p[2]};
}

inline ::testing::AssertionResult NearRgb(const Rgb& actual, const Rgb& expected, int tolerance = 2)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(actual[k] - expected[k]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2] << "), expected (" << expected[0]
                   << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

inline bool IsBlack(const Rgb& c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }

// Whether any pixel within `radius` of (x, y) is not black: lines and points
// may land one pixel off their exact centre.
inline bool AnyLitNear(const GLContext& gl, int x, int y, int radius = 1)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (!IsBlack(PixelRgb(gl, x + dx, y + dy)))
                return true;
    return false;
}

// 8-bit channel of a colour component in 0..1.
inline int Channel(float c) { return static_cast<int>(c * 255.0f + 0.5f); }

// Fixture: the 64 x 64 context with one pixel per world unit and the head light.
class PixelViewTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (!m_gl)
            return;
        ClearView();
    }
    void ClearView()
    {
        m_gl->SetupOrtho(-0.5, 63.5, -0.5, 63.5);
        SetupHeadLight();
    }
};

}   // namespace orvena::test
