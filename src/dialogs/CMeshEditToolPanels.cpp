// The panel of the triangle editing tools, template 385: an "&OK" button
// alone ("Add Triangles", "Delete Triangles", "Invert Triangles"); Escape and
// the close box cancel the tool.

#include "dialogs/CToolPanel.h"
#include "document/CEditDelTrisDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildEditTrianglesPanel()
{
    auto* p = CToolPanel::Create(CEditDelTrisDlg::IDD, QString());
    p->AddControl({orvena::ui::IDOK, orvena::ui::Ctl::DefButton, "&OK", 0, 0});
    return p;
}

}   // namespace orvena::dialogs
