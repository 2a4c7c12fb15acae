// The preparation-line correction tool's panel, template 358 (no caption):
// "Freehand", "Correct" and "Alternatives" down the left, "<---" and "--->"
// side by side, then "Accept" (the default button) and "Cancel". Escape
// anywhere in the panel goes to the tool's cancel request, which ends a
// stroke instead of closing the tool.

#include "dialogs/CToolPanel.h"
#include "prepline/dialogs/CPLInlayCorrectionDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildPLInlayCorrectionPanel()
{
    using Tool = CPLInlayCorrectionDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::TemplateId, QString());
    p->AddForwarded({Tool::IdFreehand, Ctl::Button, "Freehand", 0, 0, 1, 2});
    p->AddForwarded({Tool::IdCorrect, Ctl::Button, "Correct", 1, 0, 1, 2});
    p->AddForwarded({Tool::IdAlternatives, Ctl::Button, "Alternatives", 2, 0, 1, 2});
    p->AddForwarded({Tool::IdStepBack, Ctl::Button, "<---", 3, 0});
    p->AddForwarded({Tool::IdStepForward, Ctl::Button, "--->", 3, 1});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "Accept", 4, 0, 1, 2});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 5, 0, 1, 2});
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

}   // namespace orvena::dialogs
