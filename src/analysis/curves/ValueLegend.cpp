/*
 * Draws a colour legend over the view, and meshes or clouds with one colour per point. DrawLegend
 * sets up its own frame, draws bar and boxes in one block of quads, then places the labels through
 * LegendLabelX. For a mesh, ValidTriangleCorners makes the index list that DrawColouredTriangles
 * takes. That list must belong to the same mesh with its point count unchanged, since drawing does
 * not check the indices again, and the colour array must hold three floats per point.
 */
#include "analysis/curves/ValueLegend.h"

#include <GL/gl.h>

#include <algorithm>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::analysis {

namespace {

constexpr float kBarLeft = 9.5f;
constexpr float kBarRight = 9.75f;

}   // namespace

float LegendLabelX(size_t length, int clientWidth)
{
    // The clamp to 1 keeps a view of zero width from dividing by zero.
    const float width = static_cast<float>(std::max(clientWidth, 1));
    // The frame is 10 units wide, so a pixel is 10 / width units. With 5 characters in 800 pixels,
    // 8 * 5 + 8 = 48 pixels make 0.6 units, and the label starts at 9.5 - 0.6 = 8.9.
    return kBarLeft - (8.0f * static_cast<float>(length) + 8.0f) * (10.0f / width);
}

void DrawLegend(const LegendSpec& legend, const std::function<void(const std::string&)>& drawText)
{
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // These bits cover what is changed below: the enables, the current colour and raster position,
    // and the shade model. Matrices are not among them, so each stack is pushed separately.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 10.0, 0.0, 10.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glBegin(GL_QUADS);
    // Quad k spans y 1 + 2k to 3 + 2k and blends stop k into stop k + 1; k = 3 runs from 7 to 9
    // with stops 3 and 4, which is why four quads need five stops.
    for (int k = 0; k < 4; ++k) {
        const float y0 = 1.0f + 2.0f * static_cast<float>(k);
        const float y1 = y0 + 2.0f;
        const Rgb& c0 = legend.stops[static_cast<size_t>(k)];
        const Rgb& c1 = legend.stops[static_cast<size_t>(k) + 1];
        glColor3f(c0[0], c0[1], c0[2]);
        glVertex2f(kBarLeft, y0);
        glVertex2f(kBarRight, y0);
        glColor3f(c1[0], c1[1], c1[2]);
        glVertex2f(kBarRight, y1);
        glVertex2f(kBarLeft, y1);
    }
    // Drawn after the gradient with the depth test off, so a box covers the part of the bar
    // beneath it.
    for (const LegendBox& box : legend.boxes) {
        glColor3f(box.colour[0], box.colour[1], box.colour[2]);
        glVertex2f(kBarLeft, box.y0);
        glVertex2f(kBarRight, box.y0);
        glVertex2f(kBarRight, box.y1);
        glVertex2f(kBarLeft, box.y1);
    }
    glEnd();

    const float ink = legend.inverse == 1 ? 0.0f : 1.0f;
    // The colour has to be set before glRasterPos2f, which takes it over for the bitmaps that
    // follow.
    glColor3f(ink, ink, ink);
    auto label = [&](float y, const std::string& text) {
        glRasterPos2f(LegendLabelX(text.size(), viewport[2]), y);
        drawText(text);
    };
    for (const LegendLabel& l : legend.labels)
        label(l.y, l.text);
    for (const LegendBox& box : legend.boxes)
        label(box.labelY, box.text);

    // glPopMatrix acts on the current mode, so each stack is selected before its pop. The mode
    // itself was not saved and is left at GL_MODELVIEW.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

std::vector<uint32_t> ValidTriangleCorners(const CObjTriMesh& mesh)
{
    const auto n = static_cast<int64_t>(mesh.m_vPoints.size());
    std::vector<uint32_t> corners;
    corners.reserve(mesh.m_vTriangles.size() * 3);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const int32_t c[3] = {t.i0, t.i1, t.i2};
        // A triangle is dropped whole, so the list length stays a multiple of 3. With 4 points,
        // corners 0 to 3 pass.
        if (std::any_of(c, c + 3, [n](int32_t v) { return v < 0 || v >= n; }))
            continue;
        for (const int32_t v : c)
            corners.push_back(static_cast<uint32_t>(v));
    }
    return corners;
}

void DrawColouredTriangles(const CObjTriMesh& mesh, const std::vector<uint32_t>& corners, const float* colours,
                           bool withNormals)
{
    // Besides skipping empty work, this keeps size() - 1 below from wrapping around.
    if (corners.empty() || mesh.m_vPoints.empty())
        return;
    const std::vector<CORVAPt>& pts = mesh.m_vPoints;
    glEnableClientState(GL_VERTEX_ARRAY);
    // Positions are read in place from the point records, hence the record size as stride; the
    // colours are a packed array of their own with stride 0.
    glVertexPointer(3, GL_FLOAT, sizeof(CORVAPt), &pts[0].x);
    if (withNormals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, sizeof(CORVAPt), &pts[0].nx);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, colours);
    // Counts are GLsizei: at most 2^24 triangles per call.
    constexpr size_t kMaxIndices = size_t(3) << 24;
    // The index range lets the driver transform each vertex once.
    const auto last = static_cast<GLuint>(mesh.m_vPoints.size() - 1);
    // The step is a multiple of 3, so no triangle is cut in two. With 60,000,000 indices the first
    // call takes 50,331,648 and the second the remaining 9,668,352.
    for (size_t i = 0; i < corners.size(); i += kMaxIndices)
        glDrawRangeElements(GL_TRIANGLES, 0, last, static_cast<GLsizei>(std::min(kMaxIndices, corners.size() - i)),
                            GL_UNSIGNED_INT, corners.data() + i);
    glDisableClientState(GL_COLOR_ARRAY);
    if (withNormals)
        glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void DrawColouredPoints(const CObjPtCloud& cloud, const float* colours)
{
    const std::vector<CORVAPt>& pts = cloud.m_vPoints;
    if (pts.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(CORVAPt), &pts[0].x);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, colours);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(pts.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}   // namespace orvena::analysis
