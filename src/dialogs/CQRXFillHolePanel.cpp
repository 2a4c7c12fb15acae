// The panels of the range-scan hole-filling tools, templates 360 "Fill Holes"
// and 362 "Meshing + Fill Holes".

#include "dialogs/CQRXFillHolePanel.h"

#include <memory>
#include <utility>

#include "dialogs/CToolPanel.h"
#include "scanners/range/CQRXFillHoleDlg.h"
#include "scanners/range/CQrxFillHoleAutoDlg.h"

namespace orvena::dialogs {

// Lays the panel out on a three-column grid: the heading, hole list and hole text span all
// columns, and the three buttons share the last row. The list and "Fill Hole" go through
// AddForwarded, the other controls through AddControl.
CToolPanel* BuildQRXFillHolePanel()
{
    using Tool = CQRXFillHoleDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddControl({0, Ctl::Static, "Select Hole:", 0, 0, 1, 3});
    p->AddForwarded({Tool::IDC_HOLE_LIST, Ctl::List, "", 1, 0, 1, 3});
    p->AddControl({Tool::IDC_HOLE_TEXT, Ctl::Static, "", 2, 0, 1, 3});
    p->AddControl({orvena::ui::IDOK, Ctl::Button, "OK", 3, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 3, 1});
    p->AddForwarded({Tool::IDC_FILL_HOLE, Ctl::Button, "Fill Hole", 3, 2});
    return p;
}

CToolPanel* BuildQRXFillHoleAutoPanel()
{
    using Tool = CQrxFillHoleAutoDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    // Starts with the tool's initial text; the control has an id so that the result can replace it
    // later.
    p->AddControl({Tool::IDC_RESULT_TEXT, Ctl::Static, Tool::InitialResultText, 0, 0, 1, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 1, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 1, 1});
    return p;
}

void RegisterQRXFillHolePanels()
{
    // Takes the current factory out by installing nullptr, then wraps it. Whatever was registered
    // earlier stays reachable, so this must run after the factories it is to extend.
    auto previous = std::make_shared<CInteractionDlg::WindowFactory>(CInteractionDlg::SetWindowFactory(nullptr));
    CInteractionDlg::SetWindowFactory([previous](int templateId) -> std::unique_ptr<CToolWindow> {
        if (templateId == CQRXFillHoleDlg::IDD)
            return std::make_unique<CQtToolWindow>(BuildQRXFillHolePanel());
        if (templateId == CQrxFillHoleAutoDlg::IDD)
            return std::make_unique<CQtToolWindow>(BuildQRXFillHoleAutoPanel());
        // Other templates fall through to the earlier factory, or get no window if there was none.
        return *previous ? (*previous)(templateId) : nullptr;
    });
}

}   // namespace orvena::dialogs
