// The re-scan tool's panel, template 369 "Re-Scan".

#include "dialogs/CQRXReScanPanel.h"

#include <memory>
#include <utility>

#include "dialogs/CToolPanel.h"
#include "scanners/range/CQRXReScanDlg.h"

namespace orvena::dialogs {

// Positions at the end of an entry are row, column and, where given, row span and column span. The
// "Directions" group thus fills row 1 across four columns, and its three radio buttons stand in
// row 2 beneath it.
CToolPanel* BuildReScanPanel()
{
    using Tool = CQRXReScanDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddForwarded({Tool::IDC_ADD_SCAN, Ctl::Button, "Add Scan", 0, 0});
    p->AddForwarded({Tool::IDC_SKIP_SCAN, Ctl::Button, "Skip Scan", 0, 1});
    p->AddForwarded({Tool::IDC_ALIGN_VIEW, Ctl::Button, "Align View", 0, 2});
    p->AddForwarded({Tool::IDC_TOGGLE_VIEW, Ctl::Button, Tool::PreviousText, 0, 3});
    p->AddControl({0, Ctl::Group, "Directions", 1, 0, 1, 4});
    p->AddForwarded({Tool::IDC_DIRECTIONS_OFF, Ctl::Radio, "Off", 2, 0});
    p->AddForwarded({Tool::IDC_DIRECTIONS_CENTER, Ctl::Radio, "Center", 2, 1});
    p->AddForwarded({Tool::IDC_DIRECTIONS_POINTS, Ctl::Radio, "Points", 2, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 3, 2});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 3, 3});
    p->AddControl({Tool::IDC_STATUS, Ctl::Static, "", 4, 0, 1, 4});
    return p;
}

void RegisterReScanPanel()
{
    // Setting a null factory hands back the current one, which the new lambda keeps as its
    // fallback. Between this call and the next no factory is installed, so no tool window may be
    // requested in between.
    auto previous = std::make_shared<CInteractionDlg::WindowFactory>(CInteractionDlg::SetWindowFactory(nullptr));
    CInteractionDlg::SetWindowFactory([previous](int templateId) -> std::unique_ptr<CToolWindow> {
        if (templateId == CQRXReScanDlg::IDD)
            return std::make_unique<CQtToolWindow>(BuildReScanPanel());
        // The kept factory may itself be empty; testing it first gives a null window instead of
        // calling an empty function.
        return *previous ? (*previous)(templateId) : nullptr;
    });
}

}   // namespace orvena::dialogs
