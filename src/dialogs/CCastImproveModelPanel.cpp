// The panel of the model improvement tool, template 543 "Improve Model": five
// push buttons in one column. Enter and Escape belong to the tool wherever
// the focus is in the panel (they reach FinishStep and the tool's cancel, and
// never press a button or close the panel); the close box ends the tool.

#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastImproveModelDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildImproveModelPanel()
{
    using Tool = CCastImproveModelDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::TemplateId, QString::fromUtf8(Tool::Caption));
    p->AddForwarded({Tool::IdPickCompleteCrown, Ctl::Button, "Pick Complete Crown", 0, 0});
    p->AddForwarded({Tool::IdCompletePrimaryCrown, Ctl::Button, "Complete Primary Crown", 1, 0});
    p->AddForwarded({Tool::IdCompleteAdjacentTeeth, Ctl::Button, "Complete Adjacent Teeth", 2, 0});
    p->AddForwarded({Tool::IdAddGingivaMask, Ctl::Button, "Add Gingiva Mask", 3, 0});
    p->AddForwarded({Tool::IdSetCrownExtensions, Ctl::Button, "Set Crown Extensions", 4, 0});
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return (tool && tool->PreTranslateKey(key)) || key == Tool::KeyEnter || key == Tool::KeyEscape;
    });
    return p;
}

}   // namespace orvena::dialogs
