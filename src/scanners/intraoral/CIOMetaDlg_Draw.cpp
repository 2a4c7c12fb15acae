// The merge tool's overlay: the scans it owns (they are not document
// objects), the picked pairs and the feature points and patterns.
#include <GL/gl.h>

#include <string>

#include "core/CORVAApp.h"
#include "objects/document/CORVAView.h"
#include "scanners/intraoral/CIOMetaDlg.h"

namespace {

// Paints the tool in one immediate-mode OpenGL pass that starts in Draw: the scans first, then the
// pick markers in the two picking modes, then the features whatever the mode. Markers and features
// switch the depth test off, which also stops depth writes, so a scan drawn after them would paint
// over them. The pass reads the tool's members and changes none of its data.
constexpr float kPatternLine = 0.2f;

// Without an application the base is 0, and the callers add 3, 5 or 7 to it because glPointSize
// rejects a size of 0.
float BasePointSize(const CORVAApp* app) { return app ? static_cast<float>(app->m_Settings.m_nDefaultPtSize) : 0.0f; }

void DrawScan(CObjTriMesh& scan, float r, float g, float b)
{
    if (scan.m_nMosaicFlag == 1) {
        // Red sits in the lowest byte: 0x00FF8040 gives red 64, green 128 and blue 255. The colour
        // passed in is ignored here.
        const uint32_t c = CORVAView::GetPaletteColor(scan.GetMosaicIndex());
        glColor3ub(static_cast<GLubyte>(c & 0xFF), static_cast<GLubyte>((c >> 8) & 0xFF),
                   static_cast<GLubyte>((c >> 16) & 0xFF));
    } else {
        glColor3f(r, g, b);
    }
    scan.Draw(1, 0);
}

void DrawCloudPoints(const CObjPtCloud& cloud)
{
    for (const CORVAPt& p : cloud.m_vPoints)
        glVertex3f(p.x, p.y, p.z);
}

void DrawPatternLines(const CIOMeshFeatures& features, const float normalRgb[3], const float directionRgb[3])
{
    glBegin(GL_LINES);
    for (const CIOMeshFeatures::CFeaturePattern& pattern : features.m_Patterns) {
        // Skipping the whole pattern keeps the vertices in pairs, as GL_LINES needs.
        if (!pattern.m_pCenter)
            continue;
        const CORVAPt& c = *pattern.m_pCenter;
        glColor3fv(normalRgb);
        glVertex3f(c.x, c.y, c.z);
        // With a unit normal the line is 0.2 long: centre (1, 2, 3) and normal (0, 0, 1) end at
        // (1, 2, 3.2).
        glVertex3f(c.x + kPatternLine * pattern.m_Normal[0], c.y + kPatternLine * pattern.m_Normal[1],
                   c.z + kPatternLine * pattern.m_Normal[2]);
        glColor3fv(directionRgb);
        glVertex3f(c.x, c.y, c.z);
        glVertex3f(c.x + kPatternLine * pattern.m_Direction[0], c.y + kPatternLine * pattern.m_Direction[1],
                   c.z + kPatternLine * pattern.m_Direction[2]);
    }
    glEnd();
}

}   // namespace

void CIOMetaDlg::DrawScans()
{
    switch (m_nMode) {
    case ModePickMeasured:
        DrawPlacedThenCurrent();
        DrawPickMarkers();
        break;
    case ModePickNominal:
        DrawCurrentScan();
        DrawPlacedScans();
        DrawPickMarkers();
        break;
    case ModeIdle:
    case ModeAlign:
    case ModeMoving:
    case ModeRotating:
        DrawPlacedThenCurrent();
        break;
    default:
        break;
    }
}

void CIOMetaDlg::DrawPlacedThenCurrent()
{
    DrawPlacedScans();
    DrawCurrentScan();
}

void CIOMetaDlg::DrawPlacedScans()
{
    for (CObjTriMesh* scan : m_vPlacedScans)
        DrawScan(*scan, 1.0f, 1.0f, 1.0f);
}

void CIOMetaDlg::DrawCurrentScan()
{
    // Bluish beside placed scans, white alone.
    const float rg = m_vPlacedScans.empty() ? 1.0f : 0.8f;
    if (m_pCurrentScan)
        DrawScan(*m_pCurrentScan, rg, rg, 1.0f);
}

void CIOMetaDlg::DrawPickMarkers()
{
    glDisable(GL_DEPTH_TEST);
    glPointSize(BasePointSize(m_pApp) + 5.0f);
    glBegin(GL_POINTS);
    glColor3f(1.0f, 0.0f, 0.0f);
    DrawCloudPoints(m_SrcPts);
    glColor3f(0.0f, 0.0f, 1.0f);
    DrawCloudPoints(m_DestPts);
    glEnd();
    // Numbers start at 1, and equal indices in the two clouds get equal numbers, which shows the
    // pairs. The labels wait until after glEnd because glRasterPos is not allowed inside glBegin,
    // and the colour is set before it because the raster position captures the current colour.
    const auto labels = [this](const CObjPtCloud& cloud, float r, float g, float b) {
        for (int i = 0; i < cloud.GetNumPoints(); ++i) {
            const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
            glColor3f(r, g, b);
            glRasterPos3f(p.x, p.y, p.z);
            DrawText(std::to_string(i + 1), 0);
        }
    };
    labels(m_SrcPts, 0.75f, 0.0f, 0.0f);
    labels(m_DestPts, 0.0f, 0.0f, 0.75f);
    glEnable(GL_DEPTH_TEST);
}

void CIOMetaDlg::DrawFeatures()
{
    glDisable(GL_DEPTH_TEST);
    const float base = BasePointSize(m_pApp);
    glPointSize(base + 7.0f);
    glBegin(GL_POINTS);
    glColor3f(1.0f, 1.0f, 0.0f);
    DrawCloudPoints(m_SrcFeatures.m_DisplayPts);
    glColor3f(0.0f, 0.0f, 1.0f);
    DrawCloudPoints(m_PlacedFeatures.m_DisplayPts);
    glEnd();

    // These smaller points go over the larger ones: with a base of 2 the sizes are 9 and 5, so a
    // rim stays visible where both share a place. The size cannot change inside glBegin, hence the
    // second block.
    glPointSize(base + 3.0f);
    glBegin(GL_POINTS);
    for (const CORVAPt& p : m_SrcFeatures.m_FeaturePts.m_vPoints) {
        if (p.tag == 0)
            glColor3f(0.0f, 0.25f, 0.75f);
        else
            glColor3f(0.75f, 0.25f, 0.0f);
        glVertex3f(p.x, p.y, p.z);
    }
    for (const CORVAPt& p : m_PlacedFeatures.m_FeaturePts.m_vPoints) {
        if (p.tag == 0)
            glColor3f(0.0f, 0.0f, 1.0f);
        else
            glColor3f(1.0f, 0.0f, 0.0f);
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();

    const float sourceNormal[3] = {1.0f, 0.7f, 0.7f}, sourceDirection[3] = {0.7f, 1.0f, 0.7f};
    const float placedNormal[3] = {1.0f, 0.0f, 0.0f}, placedDirection[3] = {0.0f, 1.0f, 0.0f};
    DrawPatternLines(m_SrcFeatures, sourceNormal, sourceDirection);
    DrawPatternLines(m_PlacedFeatures, placedNormal, placedDirection);
    glEnable(GL_DEPTH_TEST);
}

void CIOMetaDlg::Draw()
{
    // The face and property to track are chosen before enabling, since enabling copies the current
    // colour into the material at once.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    DrawScans();
    DrawFeatures();
    glDisable(GL_COLOR_MATERIAL);
    if (m_pApp && !m_vScanNames.empty())
        m_pApp->SetStatusText("Current Scan: " + m_vScanNames.back(), 1);
}
