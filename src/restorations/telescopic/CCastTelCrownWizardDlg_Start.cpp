// The wizard's fresh start from a margin line, its start on a finished
// crown, the library crown placement and the slider conversions.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

TelCrownRememberedValues& RememberedTelCrownValues()
{
    static TelCrownRememberedValues values;
    return values;
}

void CCastTelCrownWizardDlg::RegisterCurveFollowUp() {}

bool CCastTelCrownWizardDlg::OpenFromCurveTool(CPreplineDlg&) { return false; }

int CCastTelCrownWizardDlg::InitNewCrown() { return 0; }

int CCastTelCrownWizardDlg::InitFromExistingCrown() { return -1; }

void CCastTelCrownWizardDlg::PlaceLibraryCrown() {}

void CCastTelCrownWizardDlg::ShowLibraryCrownHints() {}

void CCastTelCrownWizardDlg::ResetHints() {}

bool CCastTelCrownWizardDlg::ToothEntry(int, std::string&, int&) { return false; }

int CCastTelCrownWizardDlg::SliderFromRatio(float, float) { return 0; }

float CCastTelCrownWizardDlg::RatioFromSlider(int, float) { return 0.0f; }

int CCastTelCrownWizardDlg::SliderFromSigned(float, float) { return 0; }

float CCastTelCrownWizardDlg::SignedFromSlider(int, float) { return 0.0f; }
