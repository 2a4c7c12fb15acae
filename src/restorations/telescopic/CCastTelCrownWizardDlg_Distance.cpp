// The wizard's antagonist distance display.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

void CCastTelCrownWizardDlg::CycleAntagonist() {}

void CCastTelCrownWizardDlg::ColourListedByDistance() {}
