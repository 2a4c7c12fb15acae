// Mouse, wheel, keys and timers of the view. Two values decide who gets
// what: the navigation mode (what a right or middle drag and the arrow keys
// do to the camera) and the interaction mode that the current tool sets (1
// and 3: the tool owns the mouse; 2: a left click first runs the tool's pick).
// The element gets every event first; the left button never navigates. In
// modes 4 and 5 an element may claim the left or right drag: a press without
// Shift then starts the element's drag, which gets the moves and the release
// instead of the view's navigation.

#include <cstdint>
#include <initializer_list>

#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAView_Providers.h"
#include "platform/Services.h"

namespace {

bool KeysDown(std::initializer_list<char> keys)
{
    for (char k : keys)
        if (!orvena::platform::Env().IsKeyDown(static_cast<unsigned char>(k)))
            return false;
    return true;
}

}   // namespace

bool CORVAView::ElementClaimsDrag(unsigned button, unsigned flags) const
{
    if (!m_pElement || (m_nInteractionMode != 4 && m_nInteractionMode != 5) || (flags & MK_SHIFT))
        return false;
    const int claimed = m_pElement->ClaimedDragButtons();
    return (button == MK_LBUTTON && (claimed & MouseKeyLeft)) || (button == MK_RBUTTON && (claimed & MouseKeyRight));
}

void CORVAView::OnLButtonDown(int x, int y, unsigned flags)
{
    m_bDrag = 1;
    m_nLastButtonX = x;
    m_nLastButtonY = y;
    if (m_nInteractionMode == 2 && m_pElement)
        m_pElement->PickAndNotify(x, y, static_cast<int>(flags));
    // Read again: the pick may have ended the tool.
    if (m_pElement)
        m_pElement->OnLButtonDown(x, y, flags);
    if (m_nClaimedDrag == 0 && ElementClaimsDrag(MK_LBUTTON, flags)) {
        m_nClaimedDrag = MK_LBUTTON;
        m_pElement->OnDragBegin(x, y);
    }
}

void CORVAView::OnMButtonDown(int x, int y, unsigned flags)
{
    m_bDrag = 1;
    m_nLastButtonX = x;
    m_nLastButtonY = y;
    if (m_pElement)
        m_pElement->OnMButtonDown(x, y, flags);
}

void CORVAView::OnRButtonDown(int x, int y, unsigned flags)
{
    m_bDrag = 1;
    m_nLastButtonX = x;
    m_nLastButtonY = y;
    if (m_pElement)
        m_pElement->OnRButtonDown(x, y, flags);
    if (m_nClaimedDrag == 0 && ElementClaimsDrag(MK_RBUTTON, flags)) {
        m_nClaimedDrag = MK_RBUTTON;
        m_pElement->OnDrag2Begin(x, y);
    }
}

void CORVAView::OnLButtonUp(int x, int y, unsigned flags)
{
    if (m_bDrag)
        m_bDrag = 0;
    if (m_nClaimedDrag == static_cast<int>(MK_LBUTTON)) {
        m_nClaimedDrag = 0;
        if (m_pElement)
            m_pElement->OnDragEnd(x, y);
    }
    if (m_pElement) {
        m_pElement->OnLButtonUp(x, y, flags);
        Redraw();
    }
}

void CORVAView::OnMButtonUp(int x, int y, unsigned flags)
{
    if (m_bDrag) {
        m_bDrag = 0;
        Redraw();
    }
    if (m_pElement)
        m_pElement->OnMButtonUp(x, y, flags);
}

void CORVAView::OnRButtonUp(int x, int y, unsigned flags)
{
    if (m_bDrag) {
        m_bDrag = 0;
        Redraw();
    }
    if (m_nClaimedDrag == static_cast<int>(MK_RBUTTON)) {
        m_nClaimedDrag = 0;
        if (m_pElement)
            m_pElement->OnDrag2End(x, y);
    }
    if (m_bClearTemporary && (flags & MK_CONTROL)) {
        ClearTemporaryObjects();
        Redraw();
    }
    if (m_pElement)
        m_pElement->OnRButtonUp(x, y, flags);
}

void CORVAView::OnLButtonDblClk(unsigned flags, int x, int y)
{
    if (m_pElement)
        m_pElement->OnLButtonDblClk(flags, x, y);
}

void CORVAView::NavigateDrag(int dx, int dy)
{
    switch (m_nNavigationMode) {
    case NavRotateX:
        m_OpenGL.RotateAboutScreenX(dy);
        break;
    case NavRotateY:
        m_OpenGL.RotateAboutScreenY(dx);
        break;
    case NavRotateZ:
        m_OpenGL.RotateAboutScreenZ(dx, dy);
        break;
    default:
        m_OpenGL.RotateFree(dx, dy);
        break;
    }
}

void CORVAView::OnMouseMove(int x, int y, unsigned flags)
{
    if (x == m_nLastMoveX && y == m_nLastMoveY)
        return;
    m_nLastMoveX = x;
    m_nLastMoveY = y;

    // Hover text of the wizard's step bar; nothing changes while a button is held.
    if (!m_bDrag) {
        const std::string tip = GetWorkflowStepTip(x, y);
        if (tip.empty())
            HideHoverText();
        else
            ShowHoverText(tip, x, y);
    }

    if (m_pElement) {
        m_pElement->currentView = this;
        m_pElement->OnMouseMove(x, y, flags);
    }
    if (m_nClaimedDrag != 0) {
        // A claimed drag whose button is no longer held (its release went
        // elsewhere) ends at this point.
        const bool held = (flags & static_cast<unsigned>(m_nClaimedDrag)) != 0;
        const bool left = m_nClaimedDrag == static_cast<int>(MK_LBUTTON);
        if (!held)
            m_nClaimedDrag = 0;
        if (m_pElement && held && left)
            m_pElement->OnDragMove(x, y, static_cast<int>(flags));
        else if (m_pElement && held)
            m_pElement->OnDrag2Move(x, y, static_cast<int>(flags));
        else if (m_pElement && left)
            m_pElement->OnDragEnd(x, y);
        else if (m_pElement)
            m_pElement->OnDrag2End(x, y);
        if (held)
            return;
    }
    if (m_nNavigationMode == NavNothing || !CanNavigate())
        return;
    const bool middle = (flags & MK_MBUTTON) != 0;
    const bool right = !middle && (flags & MK_RBUTTON) != 0;
    if (!middle && !right)
        return;
    if (m_pElement && !m_pElement->OnMouseDrag(x, y, flags))
        return;
    int width = 0, height = 0;
    GetClientSize(width, height);
    // Outside the window only the point is kept, so the next step does not jump.
    if (x >= 0 && x <= width && y >= 0 && y <= height) {
        MakeCurrent();
        const int dx = x - m_nLastButtonX, dy = y - m_nLastButtonY;
        if (middle)
            m_OpenGL.Pan(dx, dy);
        else
            NavigateDrag(dx, dy);
        m_nLastButtonX = x;
        m_nLastButtonY = y;
        Redraw();
    } else {
        m_nLastButtonX = x;
        m_nLastButtonY = y;
    }
}

void CORVAView::NavigateTo(int x, int y, int kind)
{
    int width = 0, height = 0;
    GetClientSize(width, height);
    if (x >= 0 && x <= width && y >= 0 && y <= height) {
        MakeCurrent();
        const int dx = x - m_nLastButtonX, dy = y - m_nLastButtonY;
        if (kind == 0)
            m_OpenGL.RotateFree(dx, dy);
        else if (kind == 1)
            m_OpenGL.Pan(dx, dy);
        else
            NavigateDrag(dx, dy);
        m_nLastButtonX = x;
        m_nLastButtonY = y;
        Redraw();
    } else {
        m_nLastButtonX = x;
        m_nLastButtonY = y;
    }
}

void CORVAView::RotateFreeBy(int dx, int dy)
{
    MakeCurrent();
    m_OpenGL.RotateFree(dx, dy);
    Redraw();
}

void CORVAView::OnMouseWheel(unsigned flags, int delta, int x, int y)
{
    bool zoom = CanNavigate();
    if (m_pElement && m_pElement->OnMouseWheel(static_cast<int>(flags), delta, x, y))
        return;
    // The element is read again after each call: a tool may end in its own handler.
    if (m_pElement) {
        zoom = m_pElement->allowWheelZoom || CanNavigate();
        // A 3D modelling tool takes the wheel for its slider first.
        if (orvena::objects::view_detail::ModellingMode() == 2 && m_pElement->OnMouseWheelModel(delta) != 0)
            return;
    }
    if (!zoom)
        return;
    MakeCurrent();
    m_OpenGL.Zoom(delta / 4, 0);
    // Drawn at once with the drag flag set, so that "Reduce" draws the reduced pass.
    m_bDrag = 1;
    RedrawNow();
    m_bDrag = 0;
    if (m_pApplication && m_pApplication->m_Settings.m_nReduce == 1) {
        StopTimer(WheelTimer);
        StartTimer(WheelTimer, 500);
    }
}

void CORVAView::OnTimer(int id)
{
    if (id == WheelTimer) {
        // The full drawing 500 ms after the last wheel step.
        Redraw();
        StopTimer(WheelTimer);
        return;
    }
    const float z = m_OpenGL.GetZoom();
    switch (m_nZoomAnimationState) {
    case 0:
        if (z < 30.0f) {
            m_OpenGL.SetZoom(z * 1.15f, true);
            Redraw();
        } else {
            m_nZoomAnimationState = 1;
        }
        break;
    case 1:
        if (z > 0.005f) {
            m_OpenGL.SetZoom(z / 1.15f, true);
            Redraw();
        } else {
            m_nZoomAnimationState = 2;
        }
        break;
    case 2:
        if (z < m_fSavedZoom) {
            m_OpenGL.SetZoom(z * 1.15f, true);
        } else {
            m_OpenGL.SetZoom(m_fSavedZoom, true);
            StopTimer(ZoomAnimationTimer);
            m_nZoomAnimationState = 3;
        }
        Redraw();
        break;
    default:
        break;
    }
}

void CORVAView::StartZoomAnimation()
{
    if (m_nZoomAnimationState != 3)
        return;
    m_nZoomAnimationState = 0;
    m_fSavedZoom = m_OpenGL.GetZoom();
    StartTimer(ZoomAnimationTimer, 30);
}

void CORVAView::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    if (m_pElement)
        m_pElement->OnKeyDown(key, repeat, flags);
    // The key chords, read from the state of every key at once.
    if (KeysDown({'V', 'F', 'B'}) && m_nPictureMode != 1)
        EnterPictureMode(1);
    else if (KeysDown({'S', 'V', 'K'}) && m_nPictureMode != 2)
        EnterPictureMode(2);
    else if (KeysDown({'O', 'K'}) && m_nPictureMode != 0)
        LeavePictureMode();
    else if (KeysDown({'M', 'I', 'K'}))
        StartZoomAnimation();
}

void CORVAView::OnKeyUp(unsigned key, unsigned repeat, unsigned flags)
{
    if (m_pElement)
        m_pElement->OnKeyUp(key, repeat, flags);
}
