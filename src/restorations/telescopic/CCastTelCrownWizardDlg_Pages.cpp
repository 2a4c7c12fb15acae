// The wizard's pages and their controls.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

void CCastTelCrownWizardDlg::UpdatePage() {}

void CCastTelCrownWizardDlg::OnPageCommand(int, int) {}
