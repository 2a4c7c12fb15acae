// The manual hole filling tool's panel, template 431 "Fill Hole": the step
// buttons from top to bottom, the two stepping buttons side by side, the
// patch file button and OK. Escape and the close box cancel the tool.

#include "dialogs/CToolPanel.h"
#include "mesh/repair/CFillHolesManualDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildFillHolesManualPanel()
{
    using Tool = CFillHolesManualDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Fill Hole"));
    p->AddForwarded({Tool::IDC_BRIDGE, Ctl::Button, "Bridge", 0, 0, 1, 2});
    p->AddForwarded({Tool::IDC_TRIANGULATE, Ctl::Button, "MA Triangulation", 1, 0, 1, 2});
    p->AddForwarded({Tool::IDC_REFINE, Ctl::Button, "Refinement", 2, 0, 1, 2});
    p->AddForwarded({Tool::IDC_FAIR, Ctl::Button, "Fairing", 3, 0, 1, 2});
    p->AddForwarded({Tool::IDC_BACK, Ctl::Button, "<---", 4, 0});
    p->AddForwarded({Tool::IDC_FORWARD, Ctl::Button, "--->", 4, 1});
    p->AddForwarded({Tool::IDC_SAVE_LOAD, Ctl::Button, "Save / Load Patch", 5, 0, 1, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 6, 0, 1, 2});
    return p;
}

}   // namespace orvena::dialogs
