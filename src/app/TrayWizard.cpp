/*
 * Connects the application's wizard opener slot to OpenKerbixWizard, passing on the start data and
 * ignoring the application argument.
 */
#include "app/TrayWizard.h"

#include "app/CORVAQtApp.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace orvena::app {

void InstallTrayWizard()
{
    CORVAQtApp::SetWizardOpener([](CORVAQtApp&, const WizardStart& start) { OpenKerbixWizard(start); });
}

void RemoveTrayWizard() { CORVAQtApp::SetWizardOpener({}); }

}   // namespace orvena::app
