/*
 * Collects a fence from left presses and cuts the tool's objects with it when the drawing ends.
 * OnLButtonDown and OnMouseMove both store the unprojected mouse position in m_fMouse, which Draw
 * uses as the loose end of the outline and OnEnd takes as the last point. A double click and the
 * view's own end of the mode both run through OnEnd, where m_bEnded lets only the first call act.
 */
#include "document/CCutFenceDlg.h"

#include <GL/gl.h>

#include "core/CORVAPt.h"
#include "document/ToolSupport.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAEditFunc.h"

using namespace orvena::document::tools;

CCutFenceDlg::CCutFenceDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeTool;
    m_Fence.m_vPoints.reserve(ReservedPoints);
}

bool CCutFenceDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    SetStatus(m_pApp, LoadString(m_pApp, HintString, HintText), 1);
    return true;
}

void CCutFenceDlg::OnLButtonDown(int x, int y, int)
{
    if (m_bEnded || !m_pView)
        return;
    // Repaints while drawing only draw the fence over this picture.
    if (m_Fence.m_vPoints.empty())
        m_pView->CaptureCachedFrame();
    m_pView->ClientToWorld(x, y, PointDepth, m_fMouse);
    m_Fence.AddPoint(CORVAPt::At(m_fMouse));
}

void CCutFenceDlg::OnMouseMove(int x, int y, int)
{
    if (m_bEnded || !m_pView || m_Fence.m_vPoints.empty())
        return;
    m_pView->ClientToWorld(x, y, PointDepth, m_fMouse);
    m_pView->RedrawNow();
}

void CCutFenceDlg::OnLButtonDblClk(int, int, int) { OnEnd(true); }

void CCutFenceDlg::OnEnd(bool)
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    if (m_pView)
        m_pView->FreeCachedFrame();
    m_Fence.AddPoint(CORVAPt::At(m_fMouse));
    // Presses at A and B with the mouse at C give three points, closed by a second A to four.
    // Without a press only the mouse point is there, and nothing is cut.
    if (m_Fence.m_vPoints.size() > 2) {
        // A copy, because appending may move the points in memory and leave a reference to the
        // front dangling.
        const CORVAPt first = m_Fence.m_vPoints.front();
        m_Fence.AddPoint(first);
        // The cut works on the selection the tool was given; the dialog it
        // asks and the objects it adds are its own.
        CORVAEditFunc cut;
        cut.CutObjectsByFence(objects, m_Fence);
    }
    // The tool may be gone after this call.
    DestroyWindow();
}

void CCutFenceDlg::Draw()
{
    if (m_Fence.m_vPoints.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    for (const CORVAPt& p : m_Fence.m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    // The strip goes on to the mouse and back to the first point, the same closing order as in
    // OnEnd.
    glVertex3fv(m_fMouse);
    const CORVAPt& first = m_Fence.m_vPoints.front();
    glVertex3f(first.x, first.y, first.z);
    glEnd();
    glPointSize(DefaultPointSize(m_pApp) + 3.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    for (const CORVAPt& p : m_Fence.m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    glVertex3fv(m_fMouse);
    glEnd();
    glPopAttrib();
}
