// Template 346, the modelling parameter dialog: the two maxima, OK, Cancel
// and "More >>", and below them the boundary objects with their filter
// (shown while expanded).

#include <QAbstractItemView>
#include <QListWidget>

#include "dialogs/CToolPanel.h"
#include "modelling/C3DModelParamsDlg.h"

namespace orvena::dialogs {

// Lays the dialog out on a three-column grid: rows 0 to 2 take the two limits and the buttons,
// rows 3 to 7 the boundary list and its filter. Nothing is hidden here; the lower rows are built
// along with the rest.
CToolPanel* BuildModelParamsPanel()
{
    using Tool = C3DModelParamsDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Modeling"));
    // Id 0 marks fixed text that is not looked up by id.
    p->AddControl({0, Ctl::Static, "Maximum Radius:", 0, 0});
    p->AddForwarded({Tool::IDC_MAX_RADIUS, Ctl::Edit, "", 0, 1});
    p->AddControl({0, Ctl::Static, "mm", 0, 2});
    p->AddControl({0, Ctl::Static, "Maximum Material:", 1, 0});
    p->AddForwarded({Tool::IDC_MAX_MATERIAL, Ctl::Edit, "", 1, 1});
    p->AddControl({0, Ctl::Static, "mm", 1, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 2, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 2, 1});
    p->AddForwarded({Tool::IDC_MORE, Ctl::Button, "More >>", 2, 2});
    // Row, column, row span, column span: 3, 0, 1, 3 fills row 3 across all columns.
    p->AddControl({Tool::IDC_BOUNDARY_GROUP, Ctl::Group, "Select Boundary Objects", 3, 0, 1, 3});
    p->AddForwarded({Tool::IDC_OBJECTS, Ctl::List, "", 4, 0, 1, 3});
    // Looks the list up by id, so it must come after the list is added.
    p->Control<QListWidget>(Tool::IDC_OBJECTS)->setSelectionMode(QAbstractItemView::ExtendedSelection);
    p->Control<QListWidget>(Tool::IDC_OBJECTS)->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    p->AddControl({Tool::IDC_FILTER_GROUP, Ctl::Group, "Filter", 5, 0, 1, 3});
    p->AddForwarded({Tool::IDC_IGNORE_HIDDEN, Ctl::Check, "Ignore Hidden Objects", 6, 0, 1, 3});
    p->AddControl({Tool::IDC_SHOW_LABEL, Ctl::Static, "Show:", 7, 0});
    // Starts beside its label and spans columns 1 and 2.
    p->AddForwarded({Tool::IDC_SHOW, Ctl::Combo, "", 7, 1, 1, 2});
    return p;
}

}   // namespace orvena::dialogs
