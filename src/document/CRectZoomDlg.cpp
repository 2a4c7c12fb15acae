#include "document/CRectZoomDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVAView.h"

using namespace orvena::document::tools;

namespace {

constexpr double kDepth = 0.1;
// Half the side of the box used when no object is visible.
constexpr float kEmptyBoxHalf = 50.0f;

float Distance(const float a[3], const float b[3])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}   // namespace

CRectZoomDlg::CRectZoomDlg() : CInteractionDlg(EmptyTemplate) { pickMode = PickModeTool2; }

bool CRectZoomDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    SetStatus(m_pApp, LoadString(m_pApp, HintString, HintText), 1);
    // Following paints only draw the rectangle over the frozen picture.
    if (m_pView)
        m_pView->CaptureCachedFrame();
    active = true;
    RedrawViews(m_pDoc);
    return true;
}

void CRectZoomDlg::OnLButtonDown(int x, int y, int)
{
    if (!m_pView)
        return;
    startX = x;
    startY = y;
    dragging = true;
    m_pView->ClientToWorld(x, y, kDepth, start);
    // Until the mouse moves the rectangle is the press point itself.
    for (int k = 0; k < 3; ++k)
        cornerA[k] = end[k] = cornerB[k] = start[k];
    bannerText = StrPrintf("X: %d, Y: %d\n", x, y);
}

void CRectZoomDlg::OnMouseMove(int x, int y, int)
{
    if (!dragging || !m_pView)
        return;
    m_pView->ClientToWorld(x, y, kDepth, end);
    m_pView->ClientToWorld(x, startY, kDepth, cornerA);
    m_pView->ClientToWorld(startX, y, kDepth, cornerB);
    bannerText = StrPrintf("%d x %d", x - startX, y - startY);
    m_pView->Redraw();
}

void CRectZoomDlg::Draw()
{
    if (!active)
        return;
    if (dragging) {
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x0F0F);
        glLineWidth(2.0f);
        glColor3f(0.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex3fv(start);
        glVertex3fv(cornerA);
        glVertex3fv(cornerA);
        glVertex3fv(end);
        glVertex3fv(start);
        glVertex3fv(cornerB);
        glVertex3fv(cornerB);
        glVertex3fv(end);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
        glLineWidth(1.0f);
        glPopAttrib();
    }
    DrawStatusBanner(bannerText);
}

bool CRectZoomDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    bool any = false;
    if (m_pDoc) {
        for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext()) {
            if (o->GetVisible() != 1)
                continue;
            float b[6];
            o->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
            if (!any) {
                xMin = b[0], xMax = b[1], yMin = b[2], yMax = b[3], zMin = b[4], zMax = b[5];
                any = true;
                continue;
            }
            xMin = std::min(xMin, b[0]);
            xMax = std::max(xMax, b[1]);
            yMin = std::min(yMin, b[2]);
            yMax = std::max(yMax, b[3]);
            zMin = std::min(zMin, b[4]);
            zMax = std::max(zMax, b[5]);
        }
    }
    if (!any) {
        xMin = yMin = zMin = -kEmptyBoxHalf;
        xMax = yMax = zMax = kEmptyBoxHalf;
    }
    return true;
}

void CRectZoomDlg::ZoomToRectangle()
{
    if (!m_pView)
        return;
    float box[6];
    GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]);
    float middle[3], direction[3];
    for (int k = 0; k < 3; ++k)
        middle[k] = 0.5f * (start[k] + end[k]);
    // From the eye into the scene.
    m_pView->GetViewDirection(direction);
    for (float& d : direction)
        d = -d;
    float centre[3];
    if (!m_pMathCore->IntersectRayBox(middle, direction, box[0], box[1], box[2], box[3], box[4], box[5], centre,
                                      nullptr)) {
        const float boxCentre[3] = {0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]), 0.5f * (box[4] + box[5])};
        float t = 0.0f;
        m_pMathCore->ProjectPointOnLine(boxCentre, middle, direction, &t, centre);
    }
    const float size = std::max(Distance(start, cornerA), Distance(cornerA, end)) * 1.05f;
    m_pView->ZoomToRegion(centre, centre, size);
}

void CRectZoomDlg::OnLButtonUp(int, int, int)
{
    if (m_pView)
        m_pView->FreeCachedFrame();
    active = false;
    // A release without a press in this tool has no rectangle to zoom to.
    if (dragging)
        ZoomToRectangle();
    dragging = false;
    // The tool may be gone after this call.
    OnCancel();
}

void CRectZoomDlg::OnRButtonDown(int, int, int) { OnCancel(); }
