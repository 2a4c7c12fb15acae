// Template 108 "Unify Z-Level", the clipping-plane tool's panel: the
// manufacturing choice, the wall thickness, "Apply Base" and "Keep Old
// Data". Enter and Escape go to the tool (OK, close), as its window does.

#include "dialogs/CToolPanel.h"
#include "modelling/CCreateModelClipDlg.h"

namespace orvena::dialogs {
namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

}   // namespace

CToolPanel* BuildCreateModelClipPanel()
{
    using Tool = CCreateModelClipDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::TemplateId, QStringLiteral("Unify Z-Level"));
    p->AddControl({0, Ctl::Static, "Manufacturing:", 0, 0, 1, 3});
    p->AddForwarded({Tool::IdNone, Ctl::Radio, "None", 1, 0});
    p->AddForwarded({Tool::IdMilling, Ctl::Radio, "Milling", 1, 1});
    p->AddForwarded({Tool::IdRP, Ctl::Radio, "RP", 1, 2});
    p->AddControl({0, Ctl::Static, "Thickness:", 2, 0});
    p->AddForwarded({Tool::IdThickness, Ctl::Edit, "", 2, 1});
    p->AddControl({0, Ctl::Static, "mm", 2, 2});
    p->AddControl({0, Ctl::Static, "Apply Base:", 3, 0});
    p->AddForwarded({Tool::IdApplyBase, Ctl::Check, "", 3, 1});
    p->AddForwarded({Tool::IdKeepOldData, Ctl::Check, "Keep Old Data", 4, 0, 1, 3});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 5, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 5, 2});
    p->SetKeyFilter([p](int key) {
        if (key != kKeyEnter && key != kKeyEscape)
            return false;
        if (auto* tool = dynamic_cast<Tool*>(p->Tool()))
            tool->OnKeyDown(key, 1, 0);
        return true;
    });
    return p;
}

}   // namespace orvena::dialogs
