// The wizard's freeforming page: region hover, weights, the drag step, the
// snapshots and Undo/Redo through them, on the outer crown.

#include <algorithm>

#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

// Links the freeforming controls and the mouse to CCastTelCrownFreeform, which works on the
// outerCrown mesh. RegionUnderCursor stores the ray and the hit point, CollectRegionWeights turns
// the selected region and that hit point into weights, and MoveRegion applies a shift through
// them, so the three depend on this order. TakeFreeformSnapshot appends a state to the history
// that OnUndo and OnRedo step through.
CCastTelCrownFreeform::Mode CCastTelCrownWizardDlg::RegionMode() const
{
    if (GetCheck(IdRegionCusps) == 1)
        return CCastTelCrownFreeform::Mode::Cusps;
    if (GetCheck(IdRegionParts) == 1)
        return CCastTelCrownFreeform::Mode::Parts;
    return CCastTelCrownFreeform::Mode::Complete;
}

int CCastTelCrownWizardDlg::RegionOfTriangle(int triangle) const
{
    if (!outerCrown)
        return -1;
    return CCastTelCrownFreeform::RegionOfTriangle(*outerCrown, triangle, RegionMode());
}

int CCastTelCrownWizardDlg::RegionUnderCursor(int x, int y)
{
    if (!outerCrown || !m_pView || !WorldAtMouse(x, y, pickRayOrigin))
        return -1;
    float towardEye[3] = {0.0f, 0.0f, 0.0f};
    m_pView->GetViewDirection(towardEye);
    // The view direction points towards the eye; the ray has to run the other way, into the scene.
    for (int k = 0; k < 3; ++k)
        pickRayDirection[k] = -towardEye[k];
    return CCastTelCrownFreeform::RegionAlongRay(*outerCrown, RegionMode(), pickRayOrigin, pickRayDirection,
                                                 regionHitPoint);
}

void CCastTelCrownWizardDlg::CollectRegionWeights()
{
    if (!outerCrown) {
        // Weights left from an earlier crown must not be applied to a later one.
        regionWeights.Clear();
        return;
    }
    // The seam line's grid of the start is finer than the complete mode's
    // fall-off wants; its own cell keeps the button-down short.
    if (RegionMode() == CCastTelCrownFreeform::Mode::Complete)
        CCastTelCrownFreeform::PrepareReferenceCloud(crown.m_SeamLine);
    CCastTelCrownFreeform::CollectRegionWeights(*outerCrown, RegionMode(), selectedRegion, regionHitPoint,
                                                crown.m_SeamLine, regionWeights);
}

void CCastTelCrownWizardDlg::MoveRegion(const float shift[3])
{
    if (!outerCrown)
        return;
    CCastTelCrownFreeform::MoveRegion(*outerCrown, regionWeights, shift);
    // Results from level 3 on no longer match the moved surface.
    if (!suppressChange)
        DiscardFromLevel(3);
}

void CCastTelCrownWizardDlg::TakeFreeformSnapshot()
{
    if (!outerCrown)
        return;
    // Requested once per snapshot and not in the wizard's MoveRegion, which keeps the single drag
    // step short.
    CCastTelCrownFreeform::RebuildGrid(*outerCrown);
    CCastTelCrownFreeform::AppendSnapshot(freeformHistory, historyPos, *outerCrown);
    Enable(IdUndo, true);
    // Nothing lies ahead of a state just appended.
    Enable(IdRedo, false);
}

void CCastTelCrownWizardDlg::OnUndo()
{
    if (!outerCrown || !CCastTelCrownFreeform::StepBack(freeformHistory, historyPos, *outerCrown))
        return;
    Enable(IdUndo, CCastTelCrownFreeform::CanStepBack(freeformHistory, historyPos));
    Enable(IdRedo, true);
    if (!suppressChange)
        DiscardFromLevel(3);
    // Distances are stored per vertex, so they have to be measured again for the restored
    // positions.
    if (distanceDisplay)
        ComputeAntagonistDistance(outerCrown);
    RedrawViews();
}

void CCastTelCrownWizardDlg::OnRedo()
{
    if (!outerCrown || !CCastTelCrownFreeform::StepForward(freeformHistory, historyPos, *outerCrown))
        return;
    Enable(IdRedo, CCastTelCrownFreeform::CanStepForward(freeformHistory, historyPos));
    Enable(IdUndo, true);
    if (!suppressChange)
        DiscardFromLevel(3);
    if (distanceDisplay)
        ComputeAntagonistDistance(outerCrown);
    RedrawViews();
}
