/*
 * Fills the shell's slots with small lambdas that each build a fresh CCastIO for the call, so no
 * reader state carries over from one call to the next; RemoveOrderIO puts empty functions back.
 */
#include "app/OrderIO.h"

#include "app/CCastOpenOrderPanel.h"
#include "app/CORVAQtApp.h"
#include "document/CCastIO.h"
#include "document/CCastOpenOrderDlg.h"

namespace orvena::app {

void InstallOrderIO()
{
    CORVAQtApp::SetAutosaveRestorer(
        [](const std::filesystem::path& autosave) { return CCastIO().LoadOrder(autosave.string(), std::string()); });
    // The string handed in is not used; UpgradeOrderIndex takes no argument.
    CORVAApp::SetOrderIndexMaintenance([](const std::string&) { CCastIO().UpgradeOrderIndex(); });
    // The implant reader comes first, the material reader second; a result other than Ok becomes
    // false.
    CORVAApp::SetLibraryReaders(
        [](const std::filesystem::path& file, LibraryTable& table) {
            return CCastIO().LoadImplantLibrary(file.string(), table) == CCastIO::Ok;
        },
        [](const std::filesystem::path& file, LibraryTable& table) {
            return CCastIO().LoadMaterialLibrary(file.string(), table) == CCastIO::Ok;
        });
    CCastOpenOrderDlg::SetRunner([](CCastOpenOrderDlg& dlg) { return CCastOpenOrderPanel::Run(dlg); });
}

void RemoveOrderIO()
{
    CORVAQtApp::SetAutosaveRestorer({});
    CORVAApp::SetOrderIndexMaintenance({});
    CORVAApp::SetLibraryReaders({}, {});
    CCastOpenOrderDlg::SetRunner({});
}

}   // namespace orvena::app
