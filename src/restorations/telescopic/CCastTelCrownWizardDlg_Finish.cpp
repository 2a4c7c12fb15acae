// The wizard's finish, the curve tool's return and the model's display.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

void CCastTelCrownWizardDlg::FinishCrown() {}

void CCastTelCrownWizardDlg::OnCurveToolEnd(int, bool) {}

void CCastTelCrownWizardDlg::RestoreModelDisplay() {}
