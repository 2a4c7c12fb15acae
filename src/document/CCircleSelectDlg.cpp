/*
 * Places a circle with the left button, sizes it with the wheel and cuts the tool's objects with
 * it when the view leaves its interaction mode. The sign of radius is the state the handlers
 * share: negative means no circle, and the wheel, drag, confirm and drawing code return early on
 * it. Pixel positions and lengths become world values through MoveCentre and WorldLength at one
 * fixed window depth. The right button does not cut by itself; it ends the view's mode, and OnEnd
 * then does the work once.
 */
#include "document/CCircleSelectDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/ToolSupport.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAEditFunc.h"

using namespace orvena::document::tools;

namespace {

float Distance(const float a[3], const float b[3])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}   // namespace

CCircleSelectDlg::CCircleSelectDlg() : CInteractionDlg(EmptyTemplate) { pickMode = PickModeTool; }

bool CCircleSelectDlg::OnInitDialog()
{
    SetStatus(m_pApp, LoadString(m_pApp, HintString, HintText), 1);
    return CInteractionDlg::OnInitDialog();
}

// Returns 0 without a view or when an unprojection fails. A first press then gives radius 0, which
// HasCircle accepts as a circle but OnEnd does not cut.
float CCircleSelectDlg::WorldLength(int pixels) const
{
    float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, 0.0f};
    if (!m_pView || !m_pView->ClientToWorldAtDepth(0.0, 0.0, Depth, a) ||
        !m_pView->ClientToWorldAtDepth(pixels, 0.0, Depth, b))
        return 0.0f;
    return Distance(a, b);
}

void CCircleSelectDlg::MoveCentre(int x, int y)
{
    // Unprojected into a local first, so a failure leaves the old centre in place.
    float world[3];
    if (m_pView && m_pView->ClientToWorldAtDepth(x, y, Depth, world))
        std::copy(world, world + 3, centre);
}

void CCircleSelectDlg::OnLButtonDown(int x, int y, int)
{
    if (!m_pView || m_bEnded)
        return;
    if (!HasCircle()) {
        m_pView->CaptureCachedFrame();
        MoveCentre(x, y);
        // Taken at the first press only; later presses move the centre but keep this direction.
        m_pView->GetViewDirection(normal);
        int width = 0, height = 0;
        m_pView->GetClientSize(width, height);
        // A client area of 1200 x 800 starts with the world length of 80 pixels.
        radius = WorldLength(std::min(width, height) / 10);
        m_pView->Redraw();
    }
    m_pView->SetInteractionMode(3);
    leftHeld = true;
    MoveCentre(x, y);
    m_pView->Redraw();
}

void CCircleSelectDlg::OnMouseMove(int x, int y, int flags)
{
    if (!HasCircle() || !m_pView || m_bEnded || !(flags & MouseKeyLeft))
        return;
    MoveCentre(x, y);
    m_pView->Redraw();
}

void CCircleSelectDlg::OnLButtonUp(int x, int y, int)
{
    leftHeld = false;
    if (!HasCircle() || !m_pView || m_bEnded)
        return;
    MoveCentre(x, y);
    m_pView->Redraw();
}

bool CCircleSelectDlg::OnMouseWheel(int, int delta, int, int)
{
    // Without a circle there is nothing to size; the view does not zoom either.
    if (!HasCircle() || !m_pView || m_bEnded)
        return true;
    int width = 0, height = 0;
    m_pView->GetClientSize(width, height);
    const float pixel = WorldLength(1);
    const float larger = WorldLength(std::max(width, height));
    // One notch of 120 moves the rim by 12 pixels.
    const float step = pixel * static_cast<float>(static_cast<int16_t>(delta)) / 10.0f;
    // The lower bound 0 keeps the wheel from reaching the negative "no circle" value. With a 1200
    // x 800 client the upper bound is half the world length of 1200 pixels.
    radius = std::clamp(radius + step, 0.0f, larger / 2.0f);
    m_pView->Redraw();
    return true;
}

void CCircleSelectDlg::OnRButtonDown(int, int, int)
{
    if (!HasCircle() || !m_pView || m_bEnded)
        return;
    // Ends the interaction mode, which calls OnEnd; the tool is gone after it.
    m_pView->EndInteractionMode(true);
}

void CCircleSelectDlg::OnEnd(bool)
{
    if (m_bEnded)
        return;
    // Set before the cut and DestroyWindow, so that a repeated call returns above and cannot cut
    // twice.
    m_bEnded = true;
    if (m_pView)
        m_pView->FreeCachedFrame();
    if (radius > 0.0f) {
        CORVAEditFunc func;
        func.CutObjectsByCircle(objects, centre, normal, radius);
    }
    DestroyWindow();
}

void CCircleSelectDlg::Draw()
{
    if (!HasCircle())
        return;
    CObjCircle circle;
    circle.SetCenter(centre[0], centre[1], centre[2]);
    circle.SetNormal(normal[0], normal[1], normal[2]);
    circle.SetRadius(radius);
    circle.SetPointSize(3);
    // Cyan; colour words hold red in the low byte.
    circle.SetColor(0x00FFFF00u);
    circle.GetSampleCloud().SetColor(0x00FFFF00u);
    // Saves the lighting switch, colour, line width and point size changed below; the pop restores
    // them for whatever is drawn next.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glLineWidth(3.0f);
    glColor3f(0.0f, 1.0f, 1.0f);
    circle.Draw(0, 0);
    glPointSize(DefaultPointSize(m_pApp) + 5.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    glVertex3fv(centre);
    glEnd();
    glPopAttrib();
}
