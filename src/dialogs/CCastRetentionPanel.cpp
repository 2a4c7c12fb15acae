// The panel of the retention tool, template 501 "Retention": the library and
// element lists, OK (default, disabled until the element is placed) and
// Cancel. Enter steps the antagonist's display and never presses OK.
#include "dialogs/CCastRetentionPanel.h"

#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastRetentionDlg.h"

namespace orvena::dialogs {

namespace {

CToolPanel* BuildRetentionPanel()
{
    using Tool = CCastRetentionDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::TemplateId, QString::fromUtf8("Retention"));
    p->AddControl({0, Ctl::Static, "Library:", 0, 0});
    p->AddForwarded({Tool::IdLibrary, Ctl::Combo, "", 0, 1});
    p->AddControl({0, Ctl::Static, "Retention:", 1, 0});
    p->AddForwarded({Tool::IdRetention, Ctl::Combo, "", 1, 1});
    p->AddForwarded({Tool::IDOK, Ctl::DefButton, "OK", 2, 0});
    p->AddForwarded({Tool::IDCANCEL, Ctl::Button, "Cancel", 2, 1});
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

}   // namespace

void RegisterRetentionPanel() { RegisterToolPanel(CCastRetentionDlg::TemplateId, BuildRetentionPanel); }

}   // namespace orvena::dialogs
