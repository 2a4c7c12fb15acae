/*
 * Mirrors a dialog model in edits and radio groups, while the model's own handlers decide what a
 * click changes. The constructor copies the Float fields into m_values and binds the edits to
 * them; OnInitDialog derives the radio choices from the model's flags. A click goes through
 * Clicked to the model, and Sync shows the result. Edited numbers reach the model through Store,
 * which the factory calls after OK.
 */
#include "dialogs/CFitObjectForm.h"

#include "fitting/CFitObjectDlg.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
namespace dlg = orvena::platform::dlg;
using platform::DialogField;
using platform::FieldKind;

namespace {

// The position in this table is the value of m_typeIndex and also selects the name in kTypeNames,
// so 2 stands for Inscribing in both.
constexpr int kTypes[4] = {dlg::FitObjectChebyshev, dlg::FitObjectCircumscribing, dlg::FitObjectInscribing,
                           dlg::FitObjectTangential};
constexpr const char* kTypeNames[4] = {"Chebyshev", "Circumscribing", "Inscribing", "Tangential"};
constexpr const char* kRowLabels[5] = {"Position:", "Direction 1:", "Direction 2:", "Radius:", "Angle/2:"};

}   // namespace

CFitObjectForm::CFitObjectForm(platform::DialogModel& model, QWidget* parent) : DialogBase(IDD, parent), m_model(model)
{
    setWindowTitle(orvena::ui::ToQString(model.Title()));
    AddControl({0, Ctl::Static, "Type", 0, 0});
    for (int k = 0; k < 4; ++k)
        AddControl({kTypes[k], Ctl::Radio, kTypeNames[k], 0, 1 + k});
    AddControl({0, Ctl::Static, "Constraints", 1, 0});
    AddControl({0, Ctl::Static, "N", 1, 4});
    AddControl({0, Ctl::Static, "S", 1, 5});
    AddControl({0, Ctl::Static, "F", 1, 6});
    for (int row = 0; row < CFitObjectDlg::rowCount; ++row) {
        const int gridRow = 2 + row;
        AddControl({CFitObjectDlg::RowLabels(row)[0], Ctl::Static, kRowLabels[row], gridRow, 0});
        const int* edits = CFitObjectDlg::RowEdits(row);
        // A zero id ends the list for a row with fewer than three edits.
        for (int k = 0; k < 3 && edits[k]; ++k)
            AddControl({edits[k], Ctl::Edit, "", gridRow, 1 + k});
        if (row == CFitObjectDlg::rowAngle)
            AddControl({dlg::FitObjectDegreeLabel, Ctl::Static, "\xC2\xB0", gridRow, 2});
        const int* buttons = CFitObjectDlg::RowButtons(row);
        for (int k = 0; k < 3; ++k)
            AddControl({buttons[k], Ctl::Radio, "", gridRow, 4 + k});
    }
    AddControl({0, Ctl::Static, "Probe Radius:", 7, 0});
    AddControl({dlg::FitObjectProbeRadius, Ctl::Edit, "", 7, 1});
    AddOkCancel();

    // Slots are handed out in the order of the model's Float fields, and Store repeats the same
    // walk, so that order must not change while the form exists. Float fields beyond the last slot
    // get no binding, and Store leaves their numbers alone.
    size_t slot = 0;
    for (DialogField& field : m_model.Fields())
        if (field.kind == FieldKind::Float && slot < std::size(m_values)) {
            // The edit shows six significant digits, so 1234.5678 appears as 1234.57.
            m_values[slot] = field.number;
            BindDouble(field.controlId, m_values[slot++], "%.6g");
        }
    BindRadio({kTypes, kTypes + 4}, m_typeIndex);
    for (int row = 0; row < CFitObjectDlg::rowCount; ++row) {
        const int* buttons = CFitObjectDlg::RowButtons(row);
        BindRadio({buttons, buttons + 3}, m_rowChoice[row]);
    }
    for (const DialogField& field : m_model.Fields())
        if (field.kind == FieldKind::Bool)
            OnCommand(field.controlId, [this, id = field.controlId] { Clicked(id); });
}

bool CFitObjectForm::OnInitDialog()
{
    // The bound indices are set before the base class call so that the controls open with the
    // right choice. If no flag is set, the index stays 0; if several are, the last one wins.
    for (int k = 0; k < 4; ++k)
        if (m_model.GetBool(kTypes[k]))
            m_typeIndex = k;
    for (int row = 0; row < CFitObjectDlg::rowCount; ++row)
        for (int k = 0; k < 3; ++k)
            if (m_model.GetBool(CFitObjectDlg::RowButtons(row)[k]))
                m_rowChoice[row] = k;
    DialogBase::OnInitDialog();
    Sync();
    return true;
}

void CFitObjectForm::Sync()
{
    for (const DialogField& field : m_model.Fields()) {
        // The model may hold fields for which this form has no control.
        if (!FindControl(field.controlId))
            continue;
        EnableControl(field.controlId, field.enabled);
        // Just the set flags are applied; releasing the previous button is left to the radio
        // group.
        if (field.kind == FieldKind::Bool && field.flag)
            SetCheck(field.controlId, 1);
    }
    for (int row = 0; row < CFitObjectDlg::rowCount; ++row) {
        // The row's labels take their state from its first button, and a zero label id means there
        // is no label to switch.
        const bool on = m_model.Field(CFitObjectDlg::RowButtons(row)[0]).enabled;
        for (int k = 0; k < 2; ++k)
            if (const int label = CFitObjectDlg::RowLabels(row)[k])
                EnableControl(label, on);
    }
}

void CFitObjectForm::Clicked(int id)
{
    DialogField& field = m_model.Field(id);
    // A button that is not checked is ignored, so the model hears of the newly chosen one and not
    // of the one released.
    if (GetCheck(id) == 0)
        return;
    // The flag is set first so that the handler sees the new choice. Sync follows because the
    // handler may have changed other fields.
    field.flag = true;
    if (field.onChange)
        field.onChange(field);
    Sync();
}

void CFitObjectForm::Store()
{
    size_t slot = 0;
    for (DialogField& field : m_model.Fields())
        if (field.kind == FieldKind::Float && slot < std::size(m_values))
            field.number = m_values[slot++];
    // Each flag is written, not just the chosen one, so an earlier choice is cleared: index 2
    // gives false, false, true, false.
    for (int k = 0; k < 4; ++k)
        m_model.SetBool(kTypes[k], k == m_typeIndex);
    for (int row = 0; row < CFitObjectDlg::rowCount; ++row)
        for (int k = 0; k < 3; ++k)
            m_model.SetBool(CFitObjectDlg::RowButtons(row)[k], k == m_rowChoice[row]);
}

void RegisterFitObjectForm()
{
    orvena::ui::RegisterDialog(dlg::FitObjectTemplate, [](platform::DialogModel& m, QWidget* parent) {
        CFitObjectForm d(m, parent);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        d.Store();
        return true;
    });
}

}   // namespace orvena::dialogs
