// The clasp tool in the views: the contour's control points, the wheel over
// the contour, keys, and the antagonist clearance of the element.
#include <GL/gl.h>

#include <cstdint>

#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "restorations/cast/CCastClaspDlg.h"

namespace {

// Values written to the application's shared tool state when ToggleAntagonist switches the
// clearance off or on.
constexpr int kSharedStateOffered = 2;
constexpr int kSharedStateOn = 3;

}   // namespace

// ---- drawing ----------------------------------------------------------------------------

void CCastClaspDlg::Draw()
{
    if (!editing)
        return;
    // Saves the enable flags and the lighting state, including the colour material settings, so
    // that nothing set here leaks into the rest of the scene.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    // Set before colour tracking is enabled; otherwise the current colour would at once be written
    // into the material properties of the previous mode.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    editor.DrawControlPoints();
    glPopAttrib();
}

void CCastClaspDlg::DrawLate()
{
    if (editing)
        clearance.DrawReadout(PaintingView());
}

// ---- mouse --------------------------------------------------------------------------------

bool CCastClaspDlg::CursorRay(int x, int y, float origin[3], float direction[3])
{
    // PickRay's direction points towards the eye, while the grid queries need one into the scene,
    // so it is reversed: (0, 0, 1) becomes (0, 0, -1).
    float towardsEye[3];
    if (!PickRay(x, y, origin, towardsEye))
        return false;
    for (int k = 0; k < 3; ++k)
        direction[k] = -towardsEye[k];
    return true;
}

void CCastClaspDlg::OnMouseMove(int x, int y, int flags)
{
    if (!editing)
        return;
    // Cleared first, so that during a drag no point is selected and OnMouseWheel does nothing.
    selectedPoint = -1;
    if (editor.DragControlPoint(x, y, flags) == 0) {
        if (CORVAObject* line = m_pDoc ? m_pDoc->GetObjects().FindByName(ContourName) : nullptr)
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(line)) {
                // The line shown in the document is an object of its own and has to follow the
                // edited contour.
                cloud->m_vPoints = contour.m_vPoints;
                cloud->ComputeBoundingBox();
            }
        // Null because the contour itself was edited; ModeKeep carries the existing profile values
        // over to the moved curve.
        OnCurveChanged(nullptr, ModeKeep);
        return;
    }
    // A button held without a drag is no hovering, so no new point is picked.
    if ((flags & (MouseKeyLeft | MouseKeyRight)) != 0)
        return;
    if (clearance.IsOn()) {
        float origin[3], direction[3];
        if (m_pElement && CursorRay(x, y, origin, direction))
            clearance.UpdateReadout(*m_pElement, origin, direction);
        selectedPoint = editor.PickPoint(x, y, 0);
        UpdateViews();
        return;
    }
    selectedPoint = editor.PickPoint(x, y, 1);
}

void CCastClaspDlg::OnLButtonDown(int /*x*/, int /*y*/, int /*flags*/)
{
    if (!editing)
        return;
    // A negative result means there is no point to take hold of, and no drag begins.
    if (editor.AddSelectedControlPoint() >= 0) {
        editor.BeginDrag();
        m_bLeftDown = true;
    }
}

void CCastClaspDlg::OnLButtonUp(int /*x*/, int /*y*/, int /*flags*/)
{
    m_bLeftDown = false;
    if (!editing)
        return;
    if (editor.EndDrag() == 0)
        editor.SetCurve(&contour, 1);
}

bool CCastClaspDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/)
{
    if (!editing || selectedPoint < 0 || (keyFlags & (MouseKeyLeft | MouseKeyShift)) != 0 || !m_pElement)
        return false;
    // The index was picked through the editor but is used on the swept curve, a copy made at the
    // last contour change, so its range is checked here.
    if (static_cast<size_t>(selectedPoint) >= sweptCurve.m_vPoints.size())
        return false;
    // The wheel delta arrives as a signed 16-bit word.
    const float step = static_cast<float>(static_cast<int16_t>(delta)) / WheelDivisor;
    // Each single-dimension setting blocks the other step; with neither of them set, width and
    // height change together.
    const float widthStep = adjust == AdjustHeight ? 0.0f : step;
    const float heightStep = adjust == AdjustWidth ? 0.0f : step;
    const CORVAPt& p = sweptCurve.m_vPoints[static_cast<size_t>(selectedPoint)];
    // Changes the swept solid and the element directly, without a new sweep. The new values live
    // in the solid, where the next contour edit with ModeKeep picks them up; a uniform sweep would
    // replace them.
    sweptSolid.AdjustProfileAtPoint(p.x, p.y, p.z, widthStep, heightStep, 0.0f, *m_pElement);
    profileChanged = true;
    ElementChanged();
    return true;
}

// ---- keys -------------------------------------------------------------------------------

void CCastClaspDlg::DeleteControlPoint()
{
    if (editing)
        editor.DeleteSelectedControlPoint();
}

bool CCastClaspDlg::PreTranslateKey(int virtualKey)
{
    // Page up smooths less and page down more. True tells the caller that the key was used.
    switch (virtualKey) {
    case KeyPageUp:
        DecreaseSmoothing();
        return true;
    case KeyPageDown:
        IncreaseSmoothing();
        return true;
    case KeyDelete:
        DeleteControlPoint();
        return true;
    default:
        // Enter and A.
        return clearance.HandleKey(virtualKey, *this);
    }
}

void CCastClaspDlg::OnKeyDown(int virtualKey, int /*repeatCount*/, int /*keyFlags*/) { PreTranslateKey(virtualKey); }

// ---- antagonist clearance ------------------------------------------------------------------

void CCastClaspDlg::ToggleAntagonist()
{
    if (!editing || !clearance.Toggle(m_pElement))
        return;
    // Read after the toggle, so this is the new state.
    if (clearance.IsOn()) {
        SetStatus(CCastAntagonistClearance::GuidanceString,
                  CCastAntagonistClearance::Text(nullptr, CCastAntagonistClearance::GuidanceString).c_str(), 1);
        if (m_pApp)
            m_pApp->m_nSharedToolState = kSharedStateOn;
    } else {
        SetStatus(-1, "", 1);
        if (m_pApp)
            m_pApp->m_nSharedToolState = kSharedStateOffered;
    }
    SetModeHints();
    UpdateViews();
}

void CCastClaspDlg::CycleAntagonistDisplay()
{
    if (clearance.CycleAntagonistDisplay())
        UpdateViews();
}
