// The panels of the volume library's tools: template 433, the Boolean
// operation tool (the sources and the four operations as one radio group,
// "Create Boundaries", "Keep old data"), and template 331, the offset tool
// (the three fields, the connection type, "More >>" with the boundary list
// and its filter below it).

#include <QAbstractItemView>
#include <QListWidget>

#include "dialogs/CToolPanel.h"
#include "volume/booleans/CBoolOpDlg.h"
#include "volume/booleans/COffsetDlg.h"

namespace orvena::dialogs {

// Builds the panel from a list of entries, each giving an id, a kind, a text and a grid place:
// row, column and, where given, row and column span. Controls whose use the tool must hear of go
// through AddForwarded; the group frame, OK and Cancel go through AddControl.
CToolPanel* BuildBoolOpPanel()
{
    using Tool = CBoolOpDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Boolean Operations"));
    // The frame takes row 0 across both columns, so the choices start in row 1.
    p->AddControl({Tool::IDC_OPERATIONS, Ctl::Group, "Operations", 0, 0, 1, 2});
    p->AddForwarded({Tool::IDC_OBJECT1, Ctl::Radio, "Object 1", 1, 0});
    p->AddForwarded({Tool::IDC_OBJECT2, Ctl::Radio, "Object 2", 1, 1});
    p->AddForwarded({Tool::IDC_UNION, Ctl::Radio, "Union", 2, 0});
    p->AddForwarded({Tool::IDC_INTERSECTION, Ctl::Radio, "Intersection", 2, 1});
    p->AddForwarded({Tool::IDC_1_MINUS_2, Ctl::Radio, "1 - 2", 3, 0});
    p->AddForwarded({Tool::IDC_2_MINUS_1, Ctl::Radio, "2 - 1", 3, 1});
    p->AddForwarded({Tool::IDC_CREATE_BOUNDARIES, Ctl::Check, "Create Boundaries", 4, 0});
    p->AddForwarded({Tool::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 4, 1});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 5, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 5, 1});
    return p;
}

// Works like BuildBoolOpPanel, on a grid of three columns: caption, field and unit in rows 0 to 2,
// then the choices, the buttons in row 6 and the boundary part in rows 7 to 11.
CToolPanel* BuildOffsetPanel()
{
    using Tool = COffsetDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Offset Mesh"));
    // Id 0 marks a text that has no id of its own and so cannot be looked up by one.
    p->AddControl({0, Ctl::Static, "Offset Value:", 0, 0});
    p->AddForwarded({Tool::IDC_OFFSET, Ctl::Edit, "", 0, 1});
    p->AddControl({0, Ctl::Static, "mm", 0, 2});
    p->AddControl({0, Ctl::Static, "Reinforcement:", 1, 0});
    p->AddForwarded({Tool::IDC_REINFORCEMENT, Ctl::Edit, "", 1, 1});
    p->AddControl({0, Ctl::Static, "mm", 1, 2});
    p->AddControl({0, Ctl::Static, "Triangle Resolution:", 2, 0});
    p->AddForwarded({Tool::IDC_RESOLUTION, Ctl::Edit, "", 2, 1});
    p->AddControl({0, Ctl::Static, "mm", 2, 2});
    p->AddControl({0, Ctl::Static, "Connection Type:", 3, 0});
    p->AddForwarded({Tool::IDC_TYPE_NONE, Ctl::Radio, "None", 3, 1});
    p->AddForwarded({Tool::IDC_TYPE_STRAIGHT, Ctl::Radio, "Straight", 3, 2});
    p->AddForwarded({Tool::IDC_TYPE_CROWN, Ctl::Radio, "Crown Reinforced", 4, 1});
    p->AddForwarded({Tool::IDC_TYPE_INLAY, Ctl::Radio, "Inlay Reinforced", 4, 2});
    p->AddForwarded({Tool::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 5, 0, 1, 3});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 6, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 6, 1});
    p->AddForwarded({Tool::IDC_MORE, Ctl::Button, "More >>", 6, 2});
    // This frame, the filter's frame and the "Show:" caption carry ids, unlike the captions above,
    // so they can be addressed singly.
    p->AddControl({Tool::IDC_BOUNDARY_GROUP, Ctl::Group, "Select Boundary Objects", 7, 0, 1, 3});
    p->AddForwarded({Tool::IDC_OBJECTS, Ctl::List, "", 8, 0, 1, 3});
    // The list is looked up by its id, so this must follow the AddForwarded that creates it.
    // Extended selection lets the user pick several boundary objects with Ctrl or Shift; a Qt list
    // otherwise allows one.
    p->Control<QListWidget>(Tool::IDC_OBJECTS)->setSelectionMode(QAbstractItemView::ExtendedSelection);
    p->AddControl({Tool::IDC_FILTER_GROUP, Ctl::Group, "Filter", 9, 0, 1, 3});
    p->AddForwarded({Tool::IDC_IGNORE_HIDDEN, Ctl::Check, "Ignore Hidden Objects", 10, 0, 1, 3});
    p->AddControl({Tool::IDC_SHOW_LABEL, Ctl::Static, "Show:", 11, 0});
    p->AddForwarded({Tool::IDC_SHOW, Ctl::Combo, "", 11, 1, 1, 2});
    return p;
}

}   // namespace orvena::dialogs
