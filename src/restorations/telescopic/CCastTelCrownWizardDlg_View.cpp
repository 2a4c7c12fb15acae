// The wizard's drawing, picking and mouse in the views, and its close question.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

void CCastTelCrownWizardDlg::ShowStepObjects() {}
void CCastTelCrownWizardDlg::Draw() {}
void CCastTelCrownWizardDlg::DrawLate() {}
void CCastTelCrownWizardDlg::OnMouseMove(int, int, int) {}
void CCastTelCrownWizardDlg::OnLButtonDown(int, int, int) {}
void CCastTelCrownWizardDlg::OnLButtonUp(int, int, int) {}
bool CCastTelCrownWizardDlg::OnMouseWheel(int, int, int, int) { return false; }
int CCastTelCrownWizardDlg::ClaimedDragButtons() const { return 0; }
void CCastTelCrownWizardDlg::OnDragMove(int, int, int) {}
void CCastTelCrownWizardDlg::OnDragEnd(int, int) {}
void CCastTelCrownWizardDlg::OnDrag2Move(int, int, int) {}
void CCastTelCrownWizardDlg::OnDrag2End(int, int) {}
bool CCastTelCrownWizardDlg::CanClose(bool) { return true; }
bool CCastTelCrownWizardDlg::LibraryCrownPlaced() const { return false; }
std::vector<int> CCastTelCrownWizardDlg::CheckedAxisModes(bool) const { return {}; }
CORVAControlPointCorrection* CCastTelCrownWizardDlg::StepEditor() { return nullptr; }
CObjPtCloud* CCastTelCrownWizardDlg::StepCurve() const { return nullptr; }
bool CCastTelCrownWizardDlg::WorldAtMouse(int, int, float[3]) const { return false; }
void CCastTelCrownWizardDlg::RedrawViews() {}
