// The finish line tool in the views: the wheel over the line, keys, and the
// antagonist clearance of the ridge.
#include <cstdint>

#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "restorations/cast/CCastFinishLineDlg.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

}   // namespace

// ---- mouse --------------------------------------------------------------------------------

bool CCastFinishingEdgeDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/)
{
    // The sign test has to come before the cast below, since a negative index turned into size_t
    // becomes a huge number. The finish line is tested here because it is dereferenced for the
    // adjustment.
    if (!lineDefined || hoverIndex < 0 || (keyFlags & (MouseKeyLeft | MouseKeyShift)) != 0 || !finishLine)
        return false;
    if (static_cast<size_t>(hoverIndex) >= workLine.m_vPoints.size())
        return false;
    // The wheel delta arrives as a signed 16-bit word.
    const float x = static_cast<float>(static_cast<int16_t>(delta)) / WheelDivisor;
    const CORVAPt& p = workLine.m_vPoints[static_cast<size_t>(hoverIndex)];
    float widthStep = 0.0f, heightStep = 0.0f, angleStep = 0.0f;
    // One mode picks which steps are non-zero; the others stay 0. The sign survives the 16-bit
    // cast: a delta of 65416 (0xFF88) is read as -120, so turning the wheel back gives a negative
    // step.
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
    // The profile is changed at the position of the hovered point, so the index is needed only to
    // look up p.
    volume.AdjustProfileAtPoint(p.x, p.y, p.z, widthStep, heightStep, angleStep, *finishLine);
    adjusted = true;
    ElementChanged();
    return true;
}

// ---- keys -------------------------------------------------------------------------------

bool CCastFinishingEdgeDlg::PreTranslateKey(int virtualKey)
{
    // A key the contour handling took never reaches the base class, but only Enter is reported as
    // handled; the others return false.
    if (HandleContourKey(virtualKey))
        return virtualKey == KeyEnter;
    return CCastElementTool::PreTranslateKey(virtualKey);
}

void CCastFinishingEdgeDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (!HandleContourKey(virtualKey))
        CCastElementTool::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

// ---- antagonist clearance ------------------------------------------------------------------

void CCastFinishingEdgeDlg::ComputeAntagonistDistances()
{
    if (finishLine)
        clearance.ComputeAntagonistDistances(*finishLine);
}
