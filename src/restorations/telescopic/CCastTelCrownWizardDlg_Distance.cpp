// The wizard's antagonist distance display.

#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

void CCastTelCrownWizardDlg::ToggleAntagonist() {}
void CCastTelCrownWizardDlg::CycleAntagonist() {}
void CCastTelCrownWizardDlg::ColourListedByDistance() {}
void CCastTelCrownWizardDlg::ClearDistanceColouring() {}
void CCastTelCrownWizardDlg::ComputeAntagonistDistance(CObjTriMesh*) {}
float CCastTelCrownWizardDlg::DistanceUnderCursor(int, int) { return -1.0f; }
void CCastTelCrownWizardDlg::UpdateDistanceLabel(int, int, int) {}
