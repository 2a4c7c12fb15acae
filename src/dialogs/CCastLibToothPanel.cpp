// The panel of the library tooth tool, template 500 "Library Tooth": the
// library and tooth lists, the wall thickness with "mm", "Solid:", the
// adjustment axis in the group "Adjustment", OK (default, disabled until the
// tooth is placed) and Cancel. The wheel over the panel goes to the view;
// Enter steps the antagonist's display and never presses OK.
#include "dialogs/CCastLibToothPanel.h"

#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastLibToothDlg.h"

namespace orvena::dialogs {

namespace {

CToolPanel* BuildLibToothPanel()
{
    using Tool = CCastLibToothDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::TemplateId, QString::fromUtf8("Library Tooth"));
    p->AddControl({0, Ctl::Static, "Library:", 0, 0});
    p->AddForwarded({Tool::IdLibrary, Ctl::Combo, "", 0, 1, 1, 2});
    p->AddControl({0, Ctl::Static, "Tooth:", 1, 0});
    p->AddForwarded({Tool::IdTooth, Ctl::Combo, "", 1, 1, 1, 2});
    p->AddControl({0, Ctl::Static, "Thickness:", 2, 0});
    p->AddForwarded({Tool::IdThickness, Ctl::Edit, "", 2, 1});
    p->AddControl({0, Ctl::Static, "mm", 2, 2});
    p->AddForwarded({Tool::IdSolid, Ctl::Check, "Solid:", 3, 0, 1, 3});
    p->AddControl({0, Ctl::Group, "Adjustment", 4, 0, 1, 3});
    p->AddForwarded({Tool::IdAxisX, Ctl::Radio, "X", 5, 0});
    p->AddForwarded({Tool::IdAxisY, Ctl::Radio, "Y", 5, 1});
    p->AddForwarded({Tool::IdAxisZ, Ctl::Radio, "Z", 5, 2});
    p->AddForwarded({Tool::IdAxisFree, Ctl::Radio, "Free", 6, 0, 1, 3});
    p->AddForwarded({Tool::IDOK, Ctl::DefButton, "OK", 7, 0});
    p->AddForwarded({Tool::IDCANCEL, Ctl::Button, "Cancel", 7, 1, 1, 2});
    InstallWheelToView(p);
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

}   // namespace

void RegisterLibToothPanel() { RegisterToolPanel(CCastLibToothDlg::TemplateId, BuildLibToothPanel); }

}   // namespace orvena::dialogs
