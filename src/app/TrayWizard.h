#pragma once
// The tray wizard as the application opens it: at the first idle with a job
// file, for New Order, and at the stored step of an opened or restored order
// (CORVAQtApp::SetWizardOpener).

namespace orvena::app {

// Installs the wizard opener; the program does so before its start-up.
void InstallTrayWizard();
// Empties the opener again (tests).
void RemoveTrayWizard();

}   // namespace orvena::app
