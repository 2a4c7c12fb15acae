// The wizard's pages and their controls.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

void CCastTelCrownWizardDlg::UpdatePage() {}

void CCastTelCrownWizardDlg::OnPageCommand(int, int) {}

void CCastTelCrownWizardDlg::FillTemplateItems() {}

void CCastTelCrownWizardDlg::SetIconButton(IconButton& button, int icon, int secondIcon, int placement)
{
    button.icon = icon;
    button.secondIcon = secondIcon;
    button.iconSize = 16;
    button.placement = placement;
}

void CCastTelCrownWizardDlg::SetPageFocus(int id) { pageFocus = id; }

bool CCastTelCrownWizardDlg::CheckStepNumbers() { return true; }

void CCastTelCrownWizardDlg::StopPageTimer() {}

void CCastTelCrownWizardDlg::OnTimer(int) {}

void CCastTelCrownWizardDlg::OnChangeSpacing() {}
void CCastTelCrownWizardDlg::OnChangeWallThickness() {}
void CCastTelCrownWizardDlg::OnChangeOuterThickness() {}
void CCastTelCrownWizardDlg::OnChangeBand() {}
void CCastTelCrownWizardDlg::OnChangeReduction() {}
void CCastTelCrownWizardDlg::OnKillFocusLateralLimit() {}
void CCastTelCrownWizardDlg::OnKillFocusOcclusalLimit() {}
void CCastTelCrownWizardDlg::OnKillFocusInnerAreaHeight() {}
void CCastTelCrownWizardDlg::OnKillFocusOuterAreaHeight() {}
void CCastTelCrownWizardDlg::OnKillFocusBandWidth() {}
void CCastTelCrownWizardDlg::OnKillFocusBandAngle() {}
void CCastTelCrownWizardDlg::OnKillFocusBandHeight() {}
void CCastTelCrownWizardDlg::OnHScroll(int) {}
void CCastTelCrownWizardDlg::OnSelChangeLibrary() {}
void CCastTelCrownWizardDlg::OnSelChangeTooth() {}
void CCastTelCrownWizardDlg::OnSelChangeAdjust() {}
void CCastTelCrownWizardDlg::OnSelChangeOuterTab() {}
void CCastTelCrownWizardDlg::OnSelChangeReductionTab() {}
void CCastTelCrownWizardDlg::OnSkip() {}
void CCastTelCrownWizardDlg::OnDefineArea() {}
void CCastTelCrownWizardDlg::OnMaxDepthCheck() {}

const CCastTelCrownWizardDlg::SliderPair* CCastTelCrownWizardDlg::FindSliderPair(int) { return nullptr; }

bool CCastTelCrownWizardDlg::RebuildForPair(const SliderPair&) { return false; }
