// The picking detection tool's panel, template 285: the four parameter
// fields with their units, Undo, OK and Cancel. The tool sets the caption.

#include "dialogs/CToolPanel.h"
#include "fitting/CFitDetectCylPickDlg.h"

namespace orvena::dialogs {

// Lays out the parameter rows from a table and puts the buttons below them. The edits and Undo are
// added through AddForwarded, the labels, units, OK and Cancel through AddControl, and a new
// control has to be added with the call that suits its kind.
CToolPanel* BuildFitDetectCylPickPanel()
{
    using Tool = CFitDetectCylPickDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Detect Cylinder Using Picked Point"));
    struct Row {
        const char* label;
        int field;
        int unitId;
        const char* unit;
    };
    // Each entry fills one grid row: label, edit, unit. A further parameter needs just another
    // entry, since the button row moves down with the count.
    const Row rows[] = {{"Ini Search Radius:", Tool::IDC_INITIAL_RADIUS, 1242, "* avg. pointdistance"},
                        {"Grow Radius:", Tool::IDC_GROW_RADIUS, 1243, "* avg. pointdistance"},
                        {"Max Deviation:", Tool::IDC_MAX_DEVIATION, 1244, "* avg. pointdistance"},
                        {"Max Ang Deviation:", Tool::IDC_MAX_ANGLE, 1251, "Degrees"}};
    int row = 0;
    for (const Row& r : rows) {
        p->AddControl({0, Ctl::Static, r.label, row, 0});
        p->AddForwarded({r.field, Ctl::Edit, "", row, 1});
        p->AddControl({r.unitId, Ctl::Static, r.unit, row, 2});
        ++row;
    }
    // The loop leaves row at 4 after the four entries, which is the first free line.
    p->AddForwarded({Tool::IDC_UNDO, Ctl::Button, "Undo", row, 0});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", row, 1});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", row, 2});
    return p;
}

}   // namespace orvena::dialogs
