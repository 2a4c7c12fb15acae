/*
 * Measures a distance in the screen plane by turning mouse offsets in pixels into millimetres.
 * OnInitDialog samples the view once for the two scales, a left press stores the anchor in window
 * and world coordinates, and each later mouse move rewrites the end point and the readout, then
 * asks for a redraw. The numbers come from the pixel offsets and the scales; the world points
 * serve only the line that Draw paints.
 */
#include "analysis/inspection/CEdit2DDistanceMeasureDlg.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"

namespace {

constexpr double kDepth = 0.1;
constexpr int kPointDistanceString = 149;

float Distance(const float a[3], const float b[3])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}   // namespace

CEdit2DDistanceMeasureDlg::CEdit2DDistanceMeasureDlg() : CInteractionDlg(EmptyTemplate) { pickMode = PickModeTool; }

bool CEdit2DDistanceMeasureDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (m_pApp)
        m_pApp->SetStatusText(HintText, 1);
    if (m_pView) {
        m_pView->MakeCurrent();
        float origin[3] = {0.0f, 0.0f, 0.0f}, right[3] = {0.0f, 0.0f, 0.0f}, down[3] = {0.0f, 0.0f, 0.0f};
        m_pView->ClientToWorld(0, 0, kDepth, origin);
        m_pView->ClientToWorld(10, 0, kDepth, right);
        m_pView->ClientToWorld(0, 10, kDepth, down);
        // The world length of a 10 pixel step is divided by 10. If the two points lie 0.5 mm
        // apart, the scale is 0.05 mm per pixel.
        scaleX = Distance(origin, right) / 10.0f;
        scaleY = Distance(origin, down) / 10.0f;
        // The view cannot move while the tool runs, so the scale stays valid
        // and repaints only draw the line over the frozen picture.
        m_pView->CaptureCachedFrame();
    }
    active = true;
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    return true;
}

void CEdit2DDistanceMeasureDlg::OnLButtonDown(int x, int y, int)
{
    if (!m_pView)
        return;
    // This stays set after the button is released, so the line keeps following the mouse; another
    // press just moves the anchor.
    measuring = true;
    m_pView->ClientToWorld(x, y, kDepth, startPoint);
    // Until the mouse moves, both ends coincide, so a repaint does not draw a line to the end of
    // an earlier measurement.
    for (int k = 0; k < 3; ++k)
        endPoint[k] = startPoint[k];
    startX = x;
    startY = y;
}

void CEdit2DDistanceMeasureDlg::OnMouseMove(int x, int y, int)
{
    if (!measuring || !m_pView)
        return;
    m_pView->ClientToWorld(x, y, kDepth, endPoint);
    // The absolute value drops the direction of the drag. At 0.05 mm per pixel both ways, 30
    // pixels left and 40 down give 1.5, 2.0 and a distance of 2.5 mm.
    const double dx = std::abs(x - startX) * static_cast<double>(scaleX);
    const double dy = std::abs(y - startY) * static_cast<double>(scaleY);
    const double d = std::sqrt(dx * dx + dy * dy);
    const std::string label = m_pApp ? m_pApp->GetString(kPointDistanceString, "Point Distance") : "Point Distance";
    readout = StrPrintf("%s: %.5f mm (X: %.5f mm, Y: %.5f mm)", label.c_str(), d, dx, dy);
    m_pView->Redraw();
}

void CEdit2DDistanceMeasureDlg::Draw()
{
    if (!active)
        return;
    if (measuring) {
        const float base = m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f;
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x0F0F);
        glLineWidth(2.0f);
        glColor3f(0.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex3fv(startPoint);
        glVertex3fv(endPoint);
        glEnd();
        glLineWidth(1.0f);
        glDisable(GL_LINE_STIPPLE);
        glColor3f(1.0f, 0.0f, 0.0f);
        glPointSize(base + 3.0f);
        glBegin(GL_POINTS);
        glVertex3fv(startPoint);
        glVertex3fv(endPoint);
        glEnd();
        glPopAttrib();
    }
    DrawStatusBanner(readout);
}

void CEdit2DDistanceMeasureDlg::OnLButtonDblClk(int, int, int)
{
    if (measuring) {
        if (m_pView)
            m_pView->FreeCachedFrame();
        measuring = false;
        readout.clear();
    }
    OnCancel();
}
