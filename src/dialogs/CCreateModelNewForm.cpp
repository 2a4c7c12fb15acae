/*
 * Edits the nine settings of a model in one modal dialog: six numbers, a check box and two radio
 * choices. The constructor lays out the controls and ties them to the form's public members, and
 * the registered callback moves the values from the model to those members and, after OK, back
 * again. A new setting therefore needs a control, a binding, a read and a write, all under the
 * same id.
 */
#include "dialogs/CCreateModelNewForm.h"

#include "modelling/CCreateModelNewDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Dlg = CCreateModelNewDlg;

CCreateModelNewForm::CCreateModelNewForm(QWidget* parent) : DialogBase(Dlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Dlg::Title));
    // The grid has three columns: label, edit or first radio, unit or second radio. A group box
    // entry occupies only its own row, and its fields follow on the next rows, so inserting a
    // field means renumbering the rows below it.
    AddControls({
        {0, Ctl::Group, "Cone Root", 0, 0, 1, 3},
        {0, Ctl::Static, "Cone Axis:", 1, 0},
        {Dlg::IDC_CONE_STUMP, Ctl::Radio, "Stump", 1, 1},
        {Dlg::IDC_CONE_Z, Ctl::Radio, "Z", 1, 2},
        {0, Ctl::Static, "Root Length:", 2, 0},
        {Dlg::IDC_ROOT_LENGTH, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "mm", 2, 2},
        {0, Ctl::Static, "Root Angle:", 3, 0},
        {Dlg::IDC_ROOT_ANGLE, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, "\u00b0", 3, 2},
        {0, Ctl::Group, "Root Enlargement", 4, 0, 1, 3},
        {0, Ctl::Static, "Distance:", 5, 0},
        {Dlg::IDC_DISTANCE, Ctl::Edit, "", 5, 1},
        {0, Ctl::Static, "mm", 5, 2},
        {0, Ctl::Static, "Enlargement:", 6, 0},
        {Dlg::IDC_ENLARGEMENT, Ctl::Edit, "", 6, 1},
        {0, Ctl::Static, "mm", 6, 2},
        {0, Ctl::Group, "Manufacturing", 7, 0, 1, 3},
        {0, Ctl::Static, "Type:", 8, 0},
        {Dlg::IDC_MILLING, Ctl::Radio, "Milling", 8, 1},
        {Dlg::IDC_RP, Ctl::Radio, "RP", 8, 2},
        {0, Ctl::Static, "Thickness:", 9, 0},
        {Dlg::IDC_THICKNESS, Ctl::Edit, "", 9, 1},
        {0, Ctl::Static, "mm", 9, 2},
        {0, Ctl::Static, "Hole Radius:", 10, 0},
        {Dlg::IDC_HOLE_RADIUS, Ctl::Edit, "", 10, 1},
        {0, Ctl::Static, "mm", 10, 2},
        {Dlg::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep Old Data", 11, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(Dlg::IDC_ROOT_LENGTH, rootLength);
    BindFloat(Dlg::IDC_ROOT_ANGLE, rootAngle);
    BindFloat(Dlg::IDC_DISTANCE, distance);
    BindFloat(Dlg::IDC_ENLARGEMENT, enlargement);
    BindFloat(Dlg::IDC_THICKNESS, thickness);
    BindFloat(Dlg::IDC_HOLE_RADIUS, holeRadius);
    BindCheck(Dlg::IDC_KEEP_OLD_DATA, keepOldData);
    // The position in the list is the stored value: Stump gives 0 and Z gives 1. Reordering the
    // ids would change the meaning of values already held by models.
    BindRadio({Dlg::IDC_CONE_STUMP, Dlg::IDC_CONE_Z}, coneAxis);
    BindRadio({Dlg::IDC_MILLING, Dlg::IDC_RP}, manufacturingType);
}

void RegisterCreateModelNewForm()
{
    using orvena::ui::IDOK;
    orvena::ui::RegisterDialog(Dlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CCreateModelNewForm d(parent);
        d.rootLength = static_cast<float>(m.GetFloat(Dlg::IDC_ROOT_LENGTH));
        d.rootAngle = static_cast<float>(m.GetFloat(Dlg::IDC_ROOT_ANGLE));
        d.distance = static_cast<float>(m.GetFloat(Dlg::IDC_DISTANCE));
        d.enlargement = static_cast<float>(m.GetFloat(Dlg::IDC_ENLARGEMENT));
        d.thickness = static_cast<float>(m.GetFloat(Dlg::IDC_THICKNESS));
        d.holeRadius = static_cast<float>(m.GetFloat(Dlg::IDC_HOLE_RADIUS));
        d.keepOldData = m.GetBool(Dlg::IDC_KEEP_OLD_DATA) ? 1 : 0;
        // A radio choice is read and written under the id of its first button, so one entry in the
        // model stands for the whole pair.
        d.coneAxis = m.GetChoice(Dlg::IDC_CONE_STUMP);
        d.manufacturingType = m.GetChoice(Dlg::IDC_MILLING);
        // Cancelling returns before the first write, so the model never receives a partly edited
        // set.
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(Dlg::IDC_ROOT_LENGTH, d.rootLength);
        m.SetFloat(Dlg::IDC_ROOT_ANGLE, d.rootAngle);
        m.SetFloat(Dlg::IDC_DISTANCE, d.distance);
        m.SetFloat(Dlg::IDC_ENLARGEMENT, d.enlargement);
        m.SetFloat(Dlg::IDC_THICKNESS, d.thickness);
        m.SetFloat(Dlg::IDC_HOLE_RADIUS, d.holeRadius);
        m.SetBool(Dlg::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetChoice(Dlg::IDC_CONE_STUMP, d.coneAxis);
        m.SetChoice(Dlg::IDC_MILLING, d.manufacturingType);
        return true;
    });
}

}   // namespace orvena::dialogs
