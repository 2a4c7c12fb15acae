// Markers and temporary objects: what tools, checks and algorithms show in a
// view without adding objects to the document, and the drawing helpers that
// tools call from their overlay. Each view owns its own set; the adds record,
// the next full render draws.

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CORVAApp.h"
#include "core/CORVAPoint.h"
#include "objects/CKP_Point.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/DrawColours.h"
#include "objects/document/CORVAView.h"

namespace {

// Sets only the current GL colour, which shows on unlit geometry; the marker draws therefore
// switch lighting off before calling it.
void SetColourWord(uint32_t colour)
{
    float rgb[3];
    orvena::objects::ObjectColourToRgb(colour, rgb);
    glColor3fv(rgb);
}

// With lighting on, GL takes the colour from the material and not from glColor unless colour
// tracking is enabled, so asMaterial also writes the front diffuse colour. Back faces keep their
// material.
void SetObjectColour(const CORVAObject& object, bool asMaterial)
{
    float rgb[3];
    orvena::objects::ObjectColourToRgb(object.GetColor(), rgb);
    glColor3fv(rgb);
    if (asMaterial) {
        const GLfloat diffuse[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    }
}

}   // namespace

// ---- markers --------------------------------------------------------------------------------------

void CORVAView::AddMarkerPoint(const float position[3], float pointSize, int paletteIndex)
{
    // The palette index is resolved here, so the marker keeps its colour word even if the palette
    // changes before the next render.
    m_MarkerPoints.push_back({{position[0], position[1], position[2]}, pointSize, GetPaletteColor(paletteIndex)});
}

// The typed overloads only unpack x, y and z; recording stays in the float array form, so a change
// to what is stored belongs there.
void CORVAView::AddMarkerPointAt(const CORVAPoint& point, float pointSize, int paletteIndex)
{
    const float p[3] = {point.x, point.y, point.z};
    AddMarkerPoint(p, pointSize, paletteIndex);
}

void CORVAView::AddMarkerPointAt(const CORVAPt& point, float pointSize, int paletteIndex)
{
    const float p[3] = {point.x, point.y, point.z};
    AddMarkerPoint(p, pointSize, paletteIndex);
}

void CORVAView::AddMarkerPointKP(const CKP_Point& point, float pointSize, int paletteIndex)
{
    const float p[3] = {point.x, point.y, point.z};
    AddMarkerPoint(p, pointSize, paletteIndex);
}

void CORVAView::AddMarkerPointRGB(float x, float y, float z, float pointSize, int red, int green, int blue)
{
    // Red sits in the lowest byte, then green, then blue: (255, 128, 0) gives 255 + 256 * 128 =
    // 33023. The masks wrap and do not clamp, so 256 becomes 0 and -1 becomes 255.
    const uint32_t colour = static_cast<uint32_t>(red & 0xFF) + 256u * static_cast<uint32_t>(green & 0xFF) +
                            65536u * static_cast<uint32_t>(blue & 0xFF);
    m_MarkerPoints.push_back({{x, y, z}, pointSize, colour});
}

void CORVAView::AddMarkerLine(const float start[3], const float end[3], float lineWidth, int paletteIndex)
{
    // Side effect of this add: the view is made current, which the point and triangle adds do not
    // ask for themselves.
    MakeCurrent();
    m_MarkerLines.push_back(
        {{start[0], start[1], start[2], end[0], end[1], end[2]}, lineWidth, GetPaletteColor(paletteIndex)});
}

void CORVAView::AddMarkerLineAt(const CORVAPt& start, const CORVAPt& end, float lineWidth, int paletteIndex)
{
    const float a[3] = {start.x, start.y, start.z};
    const float b[3] = {end.x, end.y, end.z};
    AddMarkerLine(a, b, lineWidth, paletteIndex);
}

void CORVAView::AddMarkerLineKP(const CKP_Point& start, const CKP_Point& end, float lineWidth, int paletteIndex)
{
    const float a[3] = {start.x, start.y, start.z};
    const float b[3] = {end.x, end.y, end.z};
    AddMarkerLine(a, b, lineWidth, paletteIndex);
}

void CORVAView::AddMarkerEdge(const CSTLDuplexPoint& start, const CSTLDuplexPoint& end, float lineWidth,
                              int paletteIndex)
{
    const float a[3] = {start.x, start.y, start.z};
    const float b[3] = {end.x, end.y, end.z};
    AddMarkerLine(a, b, lineWidth, paletteIndex);
}

void CORVAView::AddMarkerTriangle(const float a[3], const float b[3], const float c[3], int paletteIndex)
{
    // Corners are stored flat, a at index 0, b at 3 and c at 6; DrawMarkerTriangles relies on that
    // spacing.
    m_MarkerTriangles.push_back(
        {{a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]}, GetPaletteColor(paletteIndex)});
}

// The clears only empty the lists. The old picture stays on screen until the caller redraws.
void CORVAView::ClearMarkerPoints() { m_MarkerPoints.clear(); }
void CORVAView::ClearMarkerLines() { m_MarkerLines.clear(); }
void CORVAView::ClearMarkerTriangles() { m_MarkerTriangles.clear(); }

// ---- temporary objects ------------------------------------------------------------------------------

void CORVAView::AddTemporaryCloud(const CObjPtCloud& cloud, int pointSize, int paletteIndex, int style)
{
    auto copy = std::make_unique<CObjPtCloud>(cloud);
    copy->CopyCommonData(cloud);
    copy->SetName(cloud.GetName());
    copy->SetStatus(cloud.GetStatus());
    copy->SetColor(cloud.GetColor());
    // Copied before the style is applied, because style 2 adds its closing bit to these flags. A
    // source that already has the bit keeps it under style 1 as well.
    copy->m_cDrawFlags = cloud.m_cDrawFlags;
    // -1 means "keep the source's value", both for the size here and for the palette index below.
    copy->SetPointSize(pointSize == -1 ? cloud.GetPointSize() : static_cast<float>(pointSize));
    if (paletteIndex != -1)
        copy->SetColor(GetPaletteColor(paletteIndex));
    // Style 0 or less shows points, anything above a polyline; only style 2 adds the closing flag.
    copy->SetDisplayMode(style <= 0 ? dispPoints : dispPolyline);
    if (style == 2)
        copy->m_cDrawFlags |= CObjPtCloud::drawClosed;
    m_TemporaryClouds.push_back(std::move(copy));
}

// Converts between two cloud classes by coordinates alone. Display mode, point size and colour are
// then set one by one; name, status and draw flags are not carried over.
void CORVAView::AddTemporaryPointCloud(const CObjPointCloud& cloud, int pointSize, int paletteIndex)
{
    auto copy = std::make_unique<CObjPtCloud>();
    copy->ReservePoints(cloud.GetNumPoints());
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CORVAPoint* p = cloud.GetPoint(i);
        CORVAPt q;
        q.x = p->x;
        q.y = p->y;
        q.z = p->z;
        copy->AddPoint(q);
    }
    // Runs after the last AddPoint so that the box covers the whole cloud.
    copy->ComputeBoundingBox();
    copy->SetDisplayMode(cloud.GetDisplayMode());
    copy->SetPointSize(pointSize == -1 ? cloud.GetPointSize() : static_cast<float>(pointSize));
    copy->SetColor(paletteIndex == -1 ? cloud.GetColor() : GetPaletteColor(paletteIndex));
    m_TemporaryClouds.push_back(std::move(copy));
}

// Here colour is a finished colour word, not a palette index, and style 1 alone gives a polyline.
// An empty vector still stores a cloud, one without points.
void CORVAView::AddTemporaryKPPoints(const std::vector<CORVAPt>& points, int style, uint32_t colour)
{
    auto copy = std::make_unique<CObjPtCloud>();
    copy->ReservePoints(static_cast<int>(points.size()));
    for (const CORVAPt& p : points)
        copy->AddPoint(p);
    copy->ComputeBoundingBox();
    copy->SetDisplayMode(style == 1 ? dispPolyline : dispPoints);
    copy->SetColor(colour);
    m_TemporaryClouds.push_back(std::move(copy));
}

void CORVAView::AddTemporaryCircle(const float centre[3], const float normal[3], float radius, int paletteIndex)
{
    auto circle = std::make_unique<CObjCircle>();
    circle->SetCenter(centre[0], centre[1], centre[2]);
    circle->SetNormal(normal[0], normal[1], normal[2]);
    circle->SetRadius(radius);
    circle->SetColor(GetPaletteColor(paletteIndex));
    // Centre, normal and radius must be set before this, since the box depends on them.
    circle->ComputeBoundingBox();
    m_TemporaryCircles.push_back(std::move(circle));
}

void CORVAView::AddTemporaryMesh(const CObjTriMesh& mesh, int displayMode, int paletteIndex)
{
    auto copy = std::make_unique<CObjTriMesh>(mesh);
    copy->SetDisplayMode(displayMode);
    // The index is always looked up; -1 has no "keep the colour" meaning here as it has for the
    // clouds. Mode and colour are set on the copy, so the document's mesh keeps its own.
    copy->SetColor(GetPaletteColor(paletteIndex));
    m_TemporaryMeshes.push_back(std::move(copy));
}

// Takes no colour: the plane keeps the one it was constructed with.
void CORVAView::AddTemporaryPlane(const float centre[3], const float normal[3], float length1, float length2,
                                  int displayMode)
{
    auto plane = std::make_unique<CObjPlane>(0);
    plane->SetCenter(centre[0], centre[1], centre[2]);
    plane->SetNormal(normal[0], normal[1], normal[2]);
    plane->SetDir1Length(length1);
    plane->SetDir2Length(length2);
    plane->SetRotationAngle(0.0f);
    plane->SetDisplayMode(displayMode);
    m_TemporaryPlanes.push_back(std::move(plane));
}

void CORVAView::ClearTemporaryClouds() { m_TemporaryClouds.clear(); }
void CORVAView::ClearTemporaryPlanes() { m_TemporaryPlanes.clear(); }
void CORVAView::ClearTemporaryCircles() { m_TemporaryCircles.clear(); }
void CORVAView::ClearTemporaryMeshes() { m_TemporaryMeshes.clear(); }

// Drops the markers as well as the objects, and destroys the objects, so no pointer to one may be
// kept across this call. It does not redraw; OnRButtonUp does that itself after a Ctrl release.
void CORVAView::ClearTemporaryObjects()
{
    ClearMarkerPoints();
    ClearMarkerLines();
    ClearMarkerTriangles();
    ClearTemporaryClouds();
    ClearTemporaryPlanes();
    ClearTemporaryCircles();
    ClearTemporaryMeshes();
}

// ---- drawing ----------------------------------------------------------------------------------------

void CORVAView::DrawMarkerTriangles()
{
    // Leaving early keeps the GL state untouched when there is nothing to draw.
    if (m_MarkerTriangles.empty())
        return;
    // Remembered so that lighting comes back only if the caller had it on. Unlike the point and
    // line draws, this one does not make the view current; the caller must have done so.
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    for (const MarkerTriangle& t : m_MarkerTriangles) {
        // Needed for each triangle, because the outline below leaves white as the current colour.
        SetColourWord(t.colour);
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; ++k)
            glVertex3fv(&t.corners[static_cast<size_t>(3 * k)]);
        glEnd();
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 3; ++k)
            glVertex3fv(&t.corners[static_cast<size_t>(3 * k)]);
        glEnd();
    }
    glLineWidth(1.0f);
    if (lighting)
        glEnable(GL_LIGHTING);
}

void CORVAView::DrawMarkerPointsOnly()
{
    if (m_MarkerPoints.empty())
        return;
    MakeCurrent();
    const float base = Settings().defaultPointSize;
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    for (const MarkerPoint& p : m_MarkerPoints) {
        // The stored size is an offset to the default: base 2 and size 3 give 5. With size -5 the
        // sum is -3 and is raised to 1, since GL rejects sizes of zero or less.
        glPointSize(std::max(1.0f, base + p.pointSize));
        SetColourWord(p.colour);
        // One begin/end pair per point, as GL does not accept a size change between glBegin and
        // glEnd.
        glBegin(GL_POINTS);
        glVertex3fv(p.position.data());
        glEnd();
    }
    glPointSize(base + 1.0f);
    if (lighting)
        glEnable(GL_LIGHTING);
}

void CORVAView::DrawMarkerLinesOnly()
{
    if (m_MarkerLines.empty())
        return;
    MakeCurrent();
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    for (const MarkerLine& l : m_MarkerLines) {
        SetColourWord(l.colour);
        // Unlike a marker point's size, this width is absolute; 0 is drawn as 1.
        glLineWidth(std::max(1.0f, l.lineWidth));
        glBegin(GL_LINES);
        glVertex3fv(&l.ends[0]);
        glVertex3fv(&l.ends[3]);
        glEnd();
    }
    glLineWidth(1.0f);
    if (lighting)
        glEnable(GL_LIGHTING);
}

void CORVAView::DrawTemporaryPlanesOnly()
{
    for (auto& plane : m_TemporaryPlanes) {
        // Saves enables, current colour, line and point state, so that nothing a plane's two Draw
        // calls change there reaches the next plane or later drawing.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT);
        plane->Draw(1, 0);
        plane->Draw(2, 0);
        glPopAttrib();
    }
}

void CORVAView::DrawTemporaryCirclesOnly()
{
    for (auto& circle : m_TemporaryCircles) {
        SetObjectColour(*circle, false);
        circle->Draw(1, 0);
    }
}

void CORVAView::DrawTemporaryMeshesOnly()
{
    for (auto& mesh : m_TemporaryMeshes) {
        const int mode = mesh->GetDisplayMode();
        // Only these two modes also get the diffuse material; the others rely on the current
        // colour.
        SetObjectColour(*mesh, mode == dispShaded || mode == dispMeshDefault);
        mesh->Draw(1, 0);
    }
}

void CORVAView::DrawTemporaryCloudsOnly()
{
    for (auto& cloud : m_TemporaryClouds) {
        SetObjectColour(*cloud, false);
        cloud->Draw(1, 0);
    }
}

// ---- drawing helpers ----------------------------------------------------------------------------------

void CORVAView::DrawSphere(const float centre[3], float radius, bool lit)
{
    // Keeps the translation from leaking into what is drawn next. Colour or material must be set
    // by the caller.
    glPushMatrix();
    glTranslatef(centre[0], centre[1], centre[2]);
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    if (lit) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
    }
    GLUquadric* quadric = gluNewQuadric();
    if (quadric) {
        gluQuadricDrawStyle(quadric, GLU_FILL);
        gluSphere(quadric, radius, 8, 8);
        gluDeleteQuadric(quadric);
    }
    glPopMatrix();
    // Light and lighting are off on return whatever lit was, so a caller that needs them must
    // enable them again. The depth test alone goes back to its earlier state.
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    if (!depth)
        glDisable(GL_DEPTH_TEST);
}

void CORVAView::DrawCylinder(const float start[3], const float end[3], float radius, bool lit)
{
    const float d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    glPushMatrix();
    glTranslatef(start[0], start[1], start[2]);
    // Coinciding ends would divide by zero below, so they skip the rotation.
    if (l > 0.0f) {
        // gluCylinder builds along +z, so the axis has to be turned onto d. This is the angle
        // between the two; the clamp stops rounding from pushing the quotient past 1, where acos
        // gives NaN.
        const float angle = std::acos(std::clamp(d[2] / l, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
        // The axis is z cross d. For d = (2, 0, 0) the angle is 90 and the axis (0, 2, 0), which
        // turns z onto x. For a vertical d that product is zero and gives no axis: up needs no
        // turn, down is handled separately.
        if (std::fabs(d[0]) + std::fabs(d[1]) > 0.0f)
            glRotatef(angle, -d[1], d[0], 0.0f);
        else if (d[2] < 0.0f)
            glRotatef(180.0f, 1.0f, 0.0f, 0.0f);   // straight down: a half turn about x
    }
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    if (lit) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
    }
    GLUquadric* quadric = gluNewQuadric();
    if (quadric) {
        gluQuadricDrawStyle(quadric, GLU_FILL);
        // Eight sides and one stack; gluCylinder draws no end caps, so the tube is open.
        gluCylinder(quadric, radius, radius, l, 8, 1);
        gluDeleteQuadric(quadric);
    }
    glPopMatrix();
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    if (!depth)
        glDisable(GL_DEPTH_TEST);
}

void CORVAView::DrawLabel(const float point[3], const std::string& text)
{
    MakeCurrent();
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    // With the depth test off, model geometry cannot hide the label, and the order of drawing
    // decides what lies on top: leader line, point, box, then text.
    glDisable(GL_DEPTH_TEST);
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    int x = 0, y = 0;
    m_OpenGL.WorldToClient(point[0], point[1], point[2], x, y);
    // Starts at the anchor so that end is defined even if the conversion writes nothing.
    float end[3] = {point[0], point[1], point[2]};
    // Going through client pixels keeps the label at a fixed screen offset from its point at any
    // zoom.
    m_OpenGL.ClientToWorld(x + 50, y - 50, 0.1, end);

    glEnable(GL_LINE_STIPPLE);
    // Four pixels on, four off.
    glLineStipple(1, 0x0F0F);
    glLineWidth(2.0f);
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex3fv(point);
    glVertex3fv(end);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1.0f);

    glPointSize(Settings().defaultPointSize + 3.0f);
    glColor3f(1.0f, 0.1f, 0.7f);
    glBegin(GL_POINTS);
    glVertex3fv(point);
    glEnd();

    const int n = static_cast<int>(text.size());
    // The box allows 11 pixels per byte of text plus a margin of 6: five characters span x + 47 to
    // x + 108, 61 wide and 16 high. The corners run around the edge, as GL_QUADS needs.
    const int corners[4][2] = {{x + 47, y - 47},
                               {x + 47, y - 63},
                               {x + 11 * n + 53, y - 63},
                               {x + 11 * n + 53, y - 47}};
    glColor3f(0.9f, 0.9f, 0.9f);
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        float w[3];
        // A corner that cannot be converted is left out; GL then ignores the incomplete quad and
        // the text stands without a box.
        if (m_OpenGL.ClientToWorld(c[0], c[1], 0.1, w))
            glVertex3fv(w);
    }
    glEnd();

    // Must come before glRasterPos3fv, which captures the current colour for raster text; a later
    // glColor would not affect it.
    glColor3f(1.0f, 0.1f, 0.7f);
    glRasterPos3fv(end);
    GetTextDraw()->DrawString(text, 2);

    if (depth)
        glEnable(GL_DEPTH_TEST);
    if (lighting)
        glEnable(GL_LIGHTING);
}
