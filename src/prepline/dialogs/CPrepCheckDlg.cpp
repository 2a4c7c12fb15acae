/*
 * Draws a stump mesh coloured per vertex by taper-angle class, with a legend, a marked pick and a
 * banner. The caller's angles and percentages are copied into members, which the drawing and
 * picking methods read on later view updates. OnInitDialog hides the listed objects and sets the
 * active flag, PostNcDestroy reverses both, and the flag gates DrawOverlay and GetExtent. A pick
 * stores only a report text and a point, and the next overlay pass shows them. AngleClassColor
 * supplies both the mesh and the legend colours, so the two cannot drift apart.
 */
#include "prepline/dialogs/CPrepCheckDlg.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectBoxes.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/COpenGLFunc.h"

namespace {

// Lower and upper edge of each box of the legend, bottom to top, with the
// class whose colour it shows (an angle inside the class).
struct LegendBox {
    float bottom;
    float top;
    float sampleAngle;
};
// The sample angles run through AngleClassColor, so each must stay inside its class: -1 gives the
// undercut colour, while 0, 8 and 16 are the inclusive lower ends of their classes. The order must
// also match the text heights in GetLegendTexts.
constexpr LegendBox kBoxes[] = {
    {1.0f, 2.5f, -1.0f}, {2.6f, 4.1f, 0.0f}, {4.2f, 5.7f, 8.0f}, {5.8f, 7.3f, 16.0f}, {7.4f, 8.9f, 90.0f},
};
constexpr float kPickedColour[3] = {1.0f, 0.1f, 0.7f};
constexpr float kBackDiffuse[4] = {0.3f, 0.3f, 0.3f, 1.0f};
// Pixels per character of font 0, and the gap between text and boxes.
constexpr int kCharPixels = 8;
constexpr int kTextGapPixels = 8;

// Values are already percentages, not fractions: 12.5 prints as "12.50%". An entry beyond the end
// of the list reads as 0.00%, so a short or empty list still gives a full legend.
std::string Percent(const std::vector<float>& values, size_t k)
{
    const float v = k < values.size() ? values[k] : 0.0f;
    return StrPrintf("%.2f%%", static_cast<double>(v));
}

}   // namespace

CPrepCheckDlg::CPrepCheckDlg(CInteractionDlg* parent) : CInteractionDlg(IDD)
{
    parentTool = parent;
    pickMode = PickModeObjects;
}

CPrepCheckDlg::~CPrepCheckDlg() = default;

void CPrepCheckDlg::SetAngles(const std::vector<float>& angles) { m_vAngles = angles; }

void CPrepCheckDlg::SetClassPercentages(const std::vector<float>& percentages) { m_vClassPercentages = percentages; }

bool CPrepCheckDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    for (CORVAObject* object : objects)
        if (object)
            object->SetVisible(0);
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(PromptString, PromptText), 1);
    // Set before the views update, because DrawOverlay draws nothing and GetExtent gives no box
    // until the flag is 1.
    m_nActive = 1;
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    return true;
}

void CPrepCheckDlg::PostNcDestroy()
{
    // Cleared before the views update, so that the redraw shows the objects again without the
    // overlay.
    m_nActive = 0;
    for (CORVAObject* object : objects)
        if (object)
            object->SetVisible(1);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    CInteractionDlg::PostNcDestroy();
}

void CPrepCheckDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int, const float hitPoint[3], int)
{
    // The sign is tested before the cast, since a negative index would turn into a huge size_t. An
    // empty angle list rejects every pick.
    if (!object || pointIndex < 0 || static_cast<size_t>(pointIndex) >= m_vAngles.size())
        return;
    m_sPickReport = StrPrintf("Object %s, point with index %i, angle: %f", object->GetName().c_str(), pointIndex,
                              static_cast<double>(m_vAngles[static_cast<size_t>(pointIndex)]));
    for (int k = 0; k < 3; ++k)
        m_fPickedPoint[k] = hitPoint[k];
    m_bPicked = 1;
}

// The tests run upwards and rely on the earlier ones having failed. Lower limits belong to the
// upper class: 7.9 is red, 8 is orange, 16 is light green. The last limit is the other way round:
// 45 itself stays light green and only larger angles turn dark green.
CPrepCheckDlg::Colour CPrepCheckDlg::AngleClassColor(float angle)
{
    if (angle < 0.0f)
        return {0.0f, 0.0f, 1.0f};
    if (angle < 8.0f)
        return {1.0f, 0.0f, 0.0f};
    if (angle < 16.0f)
        return {1.0f, 0.5f, 0.0f};
    if (angle > 45.0f)
        return {0.0f, 0.5f, 0.0f};
    return {0.0f, 1.0f, 0.0f};
}

void CPrepCheckDlg::SetAngleClassColor(float angle)
{
    const Colour c = AngleClassColor(angle);
    glColor3f(c[0], c[1], c[2]);
}

void CPrepCheckDlg::Draw() { DrawOverlay(); }

void CPrepCheckDlg::DrawOverlay()
{
    if (m_nActive != 1)
        return;
    // The lighting and point attributes are saved with the depth buffer's, so
    // that the colour tracking leaves no plot colour in the materials the
    // views keep.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    for (CORVAObject* object : objects)
        if (const auto* mesh = dynamic_cast<const CObjTriMesh*>(object))
            DrawAngleColouredMesh(*mesh);
    if (m_bPicked) {
        // Without the depth test the marker stays visible even where the surface lies in front of
        // it or at the same depth.
        glDisable(GL_DEPTH_TEST);
        const float base = m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f;
        glPointSize(base + 4.0f);
        glColor3f(kPickedColour[0], kPickedColour[1], kPickedColour[2]);
        glBegin(GL_POINTS);
        glVertex3fv(m_fPickedPoint);
        glEnd();
    }
    DrawLegend();
    glPopAttrib();
    // Drawn after the pop, so the banner starts from the attributes the view had before the
    // overlay changed them.
    DrawStatusBanner(m_sPickReport);
}

void CPrepCheckDlg::DrawAngleColouredMesh(const CObjTriMesh& mesh)
{
    // The tracking mode is chosen before it is enabled; otherwise the current colour would first
    // be written into the materials of the mode set until then.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    // Only corners with a vertex and an angle: a mesh of the list other than
    // the analysed one draws the triangles the angles reach.
    const size_t n = std::min(points.size(), m_vAngles.size());
    auto valid = [n](int32_t v) { return v >= 0 && static_cast<size_t>(v) < n; };
    glBegin(GL_TRIANGLES);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        // One bad corner drops the whole triangle. With 100 points and 80 angles, a triangle using
        // vertex 80 is skipped, because only indices 0 to 79 have both.
        if (!valid(t.i0) || !valid(t.i1) || !valid(t.i2))
            continue;
        for (int32_t v : {t.i0, t.i1, t.i2}) {
            const auto k = static_cast<size_t>(v);
            // Colour and normal must precede glVertex3f, which takes the current values for the
            // vertex. Corners of different classes therefore blend across the triangle under
            // smooth shading.
            SetAngleClassColor(m_vAngles[k]);
            glNormal3f(points[k].nx, points[k].ny, points[k].nz);
            glVertex3f(points[k].x, points[k].y, points[k].z);
        }
    }
    glEnd();
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    // Comes after colour tracking is off, because a tracked material parameter ignores glMaterial
    // calls.
    glMaterialfv(GL_BACK, GL_DIFFUSE, kBackDiffuse);
}

// Heights follow the boxes: in the lower four the caption sits 0.75 above the bottom edge and the
// percentage 0.5 above it. The top box holds three lines, the last one showing the sixth
// percentage. A character that is a hex digit must not directly follow \xB0, as it would be read
// as part of the escape.
std::vector<CPrepCheckDlg::LegendText> CPrepCheckDlg::GetLegendTexts() const
{
    const std::vector<float>& p = m_vClassPercentages;
    return {
        {1.75f, "Undercut"},
        {1.5f, Percent(p, 0)},
        {3.35f, "Below 8\xB0"},
        {3.1f, Percent(p, 1)},
        {4.95f, "8\xB0 - 16\xB0"},
        {4.7f, Percent(p, 2)},
        {6.55f, "16\xB0 - 45\xB0"},
        {6.3f, Percent(p, 3)},
        {8.35f, "Above 45\xB0"},
        {8.1f, Percent(p, 4)},
        {7.85f, "Close to PL " + Percent(p, 5)},
    };
}

void CPrepCheckDlg::DrawLegend()
{
    CORVAView* view = PaintingView();
    int width = 0, height = 0;
    if (view)
        view->GetClientSize(width, height);
    // Legend units per pixel: the projection is 10 units wide whatever the window, so a 1000 pixel
    // view gives 0.01. Without a view or width it is 0 and the texts start at the box edge.
    const float u = width > 0 ? 10.0f / static_cast<float>(width) : 0.0f;

    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 10.0, 0.0, 10.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glBegin(GL_QUADS);
    for (const LegendBox& box : kBoxes) {
        SetAngleClassColor(box.sampleAngle);
        glVertex2f(LegendBoxLeft, box.bottom);
        glVertex2f(LegendBoxRight, box.bottom);
        glVertex2f(LegendBoxRight, box.top);
        glVertex2f(LegendBoxLeft, box.top);
    }
    glEnd();

    // Must be set before glRasterPos2f, which latches the current colour for the bitmaps drawn
    // from that position.
    if (m_pApp && m_pApp->m_Settings.m_nInverse == 1)
        glColor3f(0.0f, 0.0f, 0.0f);
    else
        glColor3f(1.0f, 1.0f, 1.0f);
    COpenGLTextDraw* text = view ? view->GetTextDraw() : nullptr;
    for (const LegendText& line : GetLegendTexts()) {
        // Places the text so that it ends just left of the boxes. "Undercut" has 8 characters, so
        // 8 * 8 + 8 = 72 pixels; at 0.01 units per pixel it starts at 9.5 - 0.72 = 8.78.
        const float pixels = static_cast<float>(kCharPixels * static_cast<int>(line.text.size()) + kTextGapPixels);
        glRasterPos2f(LegendBoxLeft - pixels * u, line.y);
        if (text)
            text->DrawString(line.text, 0);
    }

    // Each matrix stack is popped in its own mode, and the model-view mode is left current for
    // whatever draws next.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// When inactive the outputs are not written, so a caller may use them only after a true result.
bool CPrepCheckDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (m_nActive != 1)
        return false;
    return orvena::objects::UnionOfBoxes(objects, xMin, xMax, yMin, yMax, zMin, zMax);
}
