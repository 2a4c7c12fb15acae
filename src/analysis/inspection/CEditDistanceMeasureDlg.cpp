/*
 * Measures the straight distance between two points picked on objects. OnObjectPicked advances
 * pickCount and Draw follows it: at 1 only currentPoint is valid, at 2 previousPoint holds the
 * first pick and currentPoint the second. Each accepted pick replaces the readout for the banner,
 * and only a finished distance goes to the monitor.
 */
#include "analysis/inspection/CEditDistanceMeasureDlg.h"

#include <GL/gl.h>

#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace {

constexpr int kPickHintString = 129;
constexpr const char* kPickHint = "LMB to pick, mouse to transform view, DoubleClick LMB to end";
constexpr int kObjectNameString = 148;
constexpr int kPointDistanceString = 149;

// Without an application there is no string lookup, so the English text is used as it stands.
std::string Text(const CORVAApp* app, int id, const char* english)
{
    return app ? app->GetString(id, english) : std::string(english);
}

}   // namespace

CEditDistanceMeasureDlg::CEditDistanceMeasureDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeObjects;
    if (m_pApp)
        m_pApp->SetStatusText(Text(m_pApp, kPickHintString, kPickHint), 1);
}

void CEditDistanceMeasureDlg::OnObjectPicked(CORVAObject* object, int, int, const float p[3], int)
{
    if (!object)
        return;
    // A finished pair (2) becomes 0, so the third pick starts afresh; 0 and 1 pass through
    // unchanged.
    pickCount %= 2;
    if (pickCount == 0) {
        for (int k = 0; k < 3; ++k)
            currentPoint[k] = p[k];
        pickCount = 1;
        readout = StrPrintf("%s: %s,  X: %.5f mm, Y: %.5f mm, Z: %.5f mm",
                            Text(m_pApp, kObjectNameString, "Object Name").c_str(), object->GetName().c_str(),
                            static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]));
        return;
    }
    // The old point must be saved before it is overwritten, or both ends would be the new pick and
    // the distance 0.
    for (int k = 0; k < 3; ++k) {
        previousPoint[k] = currentPoint[k];
        currentPoint[k] = p[k];
    }
    pickCount = 2;
    // Widening to double happens before the subtraction. Picks at (1, 2, 3) and (4, 6, 3) give
    // parts 3, 4 and 0 and a distance of 5.
    const double dx = std::fabs(static_cast<double>(currentPoint[0]) - previousPoint[0]);
    const double dy = std::fabs(static_cast<double>(currentPoint[1]) - previousPoint[1]);
    const double dz = std::fabs(static_cast<double>(currentPoint[2]) - previousPoint[2]);
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    readout = StrPrintf("%s: %.5f mm (X: %.5f mm, Y: %.5f mm, Z: %.5f mm)",
                        Text(m_pApp, kPointDistanceString, "Point Distance").c_str(), d, dx, dy, dz);
    if (m_pMonitor)
        m_pMonitor->Log(readout + "\n");
}

void CEditDistanceMeasureDlg::Draw()
{
    if (pickCount == 0)
        readout.clear();
    const float base = m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    // With the depth test off, the markers and the line stay visible even where a surface lies in
    // front of them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    if (pickCount == 2) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x0F0F);
        glLineWidth(2.0f);
        glColor3f(0.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex3fv(currentPoint);
        glVertex3fv(previousPoint);
        glEnd();
        glLineWidth(1.0f);
        glDisable(GL_LINE_STIPPLE);
    }
    if (pickCount >= 1) {
        glColor3f(1.0f, 0.0f, 0.0f);
        glPointSize(base + 3.0f);
        glBegin(GL_POINTS);
        glVertex3fv(currentPoint);
        // After one pick previousPoint still holds zeros or a point of the last measurement, so it
        // must not be drawn.
        if (pickCount == 2)
            glVertex3fv(previousPoint);
        glEnd();
    }
    glPopAttrib();
    DrawStatusBanner(readout);
}

void CEditDistanceMeasureDlg::OnLButtonDblClk(int, int, int) { OnCancel(); }
