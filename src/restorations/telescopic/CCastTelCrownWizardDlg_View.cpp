// The wizard's drawing, picking and mouse in the views, and its close question.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

bool CCastTelCrownWizardDlg::CanClose(bool) { return true; }
