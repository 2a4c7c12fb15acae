// The finish line tool in the views: the line's control points, the wheel
// over the line, keys, and the antagonist clearance of the ridge.
#include <GL/gl.h>

#include <cstdint>

#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "restorations/cast/CCastFinishLineDlg.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

}   // namespace

// ---- drawing ----------------------------------------------------------------------------

void CCastFinishingEdgeDlg::Draw()
{
    if (!lineDefined)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    lineEditor.DrawControlPoints();
    glPopAttrib();
}

void CCastFinishingEdgeDlg::DrawLate()
{
    if (lineDefined)
        clearance.DrawReadout(PaintingView());
}

// ---- mouse --------------------------------------------------------------------------------

void CCastFinishingEdgeDlg::OnMouseMove(int x, int y, int flags)
{
    if (!lineDefined)
        return;
    hoverIndex = -1;
    if (lineEditor.DragControlPoint(x, y, flags) == 0) {
        if (CORVAObject* line = m_pDoc ? m_pDoc->GetObjects().FindByName("ContourLine") : nullptr)
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(line)) {
                cloud->m_vPoints = contourLine.m_vPoints;
                cloud->ComputeBoundingBox();
            }
        OnCurveChanged(nullptr, 0);
        return;
    }
    if ((flags & (MouseKeyLeft | MouseKeyRight)) != 0)
        return;
    if (clearance.IsOn()) {
        float origin[3], towardsEye[3];
        if (finishLine && PickRay(x, y, origin, towardsEye))
            clearance.UpdateReadout(*finishLine, origin, towardsEye);
        hoverIndex = lineEditor.PickPoint(x, y, 0);
        UpdateViews();
        return;
    }
    hoverIndex = lineEditor.PickPoint(x, y, 1);
}

void CCastFinishingEdgeDlg::OnLButtonDown(int /*x*/, int /*y*/, int /*flags*/)
{
    if (!lineDefined)
        return;
    if (lineEditor.AddSelectedControlPoint() >= 0) {
        lineEditor.BeginDrag();
        m_bLeftDown = true;
    }
}

void CCastFinishingEdgeDlg::OnLButtonUp(int /*x*/, int /*y*/, int /*flags*/)
{
    m_bLeftDown = false;
    if (!lineDefined)
        return;
    if (lineEditor.EndDrag() == 0)
        lineEditor.SetCurve(&contourLine, 1);
}

bool CCastFinishingEdgeDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/)
{
    if (!lineDefined || hoverIndex < 0 || (keyFlags & (MouseKeyLeft | MouseKeyShift)) != 0 || !finishLine)
        return false;
    if (static_cast<size_t>(hoverIndex) >= workLine.m_vPoints.size())
        return false;
    // The wheel delta arrives as a signed 16-bit word.
    const float x = static_cast<float>(static_cast<int16_t>(delta)) / WheelDivisor;
    const CORVAPt& p = workLine.m_vPoints[static_cast<size_t>(hoverIndex)];
    float widthStep = 0.0f, heightStep = 0.0f, angleStep = 0.0f;
    switch (adjustMode) {
    case AdjustWidth:
        widthStep = x;
        break;
    case AdjustHeight:
        heightStep = x;
        break;
    case AdjustTotalSize:
        widthStep = heightStep = x;
        break;
    default:
        angleStep = static_cast<float>(x * AngleDegreesPerWheelUnit * kDegreesToRadians);
        break;
    }
    volume.AdjustProfileAtPoint(p.x, p.y, p.z, widthStep, heightStep, angleStep, *finishLine);
    adjusted = true;
    RidgeChanged();
    return true;
}

// ---- keys -------------------------------------------------------------------------------

bool CCastFinishingEdgeDlg::HandleOwnKey(int virtualKey)
{
    switch (virtualKey) {
    case KeyPageUp:
        ChangeSmoothing(-1);
        return true;
    case KeyPageDown:
        ChangeSmoothing(1);
        return true;
    case KeyDelete:
        if (lineDefined)
            lineEditor.DeleteSelectedControlPoint();
        return true;
    default:
        // Enter and A.
        return clearance.HandleKey(virtualKey, *this);
    }
}

bool CCastFinishingEdgeDlg::PreTranslateKey(int virtualKey)
{
    if (HandleOwnKey(virtualKey))
        return virtualKey == KeyEnter;
    return CCastElementTool::PreTranslateKey(virtualKey);
}

void CCastFinishingEdgeDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (!HandleOwnKey(virtualKey))
        CCastElementTool::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

// ---- antagonist clearance ------------------------------------------------------------------

void CCastFinishingEdgeDlg::ToggleAntagonist()
{
    if (!lineDefined || !clearance.Toggle(finishLine))
        return;
    if (clearance.IsOn())
        SetStatus(CCastAntagonistClearance::GuidanceString,
                  CCastAntagonistClearance::Text(nullptr, CCastAntagonistClearance::GuidanceString).c_str(), 1);
    else
        SetStatus(-1, "", 1);
    SetModeHints();
    UpdateViews();
}

void CCastFinishingEdgeDlg::ComputeAntagonistDistances()
{
    if (finishLine)
        clearance.ComputeAntagonistDistances(*finishLine);
}

void CCastFinishingEdgeDlg::CycleAntagonistDisplay()
{
    if (clearance.CycleAntagonistDisplay())
        UpdateViews();
}
