/*
 * Runs a dialog as a round trip between the members of a derived class and a DialogModel, with the
 * enabled map deciding which controls are live.
 */
#include "pointcloud/CSPDialogBase.h"

#include "platform/Services.h"

using orvena::platform::DialogField;
using orvena::platform::DialogModel;
using orvena::platform::FieldKind;

CSPDialogBase::~CSPDialogBase() {}

bool CSPDialogBase::IsEnabled(int id) const
{
    const auto it = m_enabled.find(id);
    return it == m_enabled.end() || it->second;
}

DialogModel CSPDialogBase::MakeModel() const
{
    DialogModel model = MakeFields();
    WriteState(model);
    return model;
}

void CSPDialogBase::WriteState(DialogModel& model) const
{
    // Numeric fields get only their enabled state, so a toggle does not reset numbers held in the
    // open model.
    for (DialogField& field : model.Fields()) {
        field.enabled = IsEnabled(field.controlId);
        if (field.kind == FieldKind::Bool)
            field.flag = IsChecked(field.controlId);
    }
}

bool CSPDialogBase::DoModal()
{
    OnInitDialog();
    DialogModel model = MakeModel();
    for (DialogField& field : model.Fields()) {
        if (field.kind != FieldKind::Bool)
            continue;
        field.onChange = [this, id = field.controlId, &model](const DialogField& changed) {
            // OnCheck comes first because WriteState copies the states it has just changed.
            // Capturing the local model by reference works as RunDialog returns before it ends.
            OnCheck(id, changed.flag);
            WriteState(model);
        };
    }
    // The handlers change the check members while the dialog is open; after
    // Cancel they get back what the dialog opened with.
    const DialogModel before = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model)) {
        ReadModel(before);
        return false;
    }
    ReadModel(model);
    OnOK();
    return true;
}
