/*
 * Builds the options dialog from the tables of its model class, so rows, bindings and defaults
 * follow the same field list. The constructor creates the controls and ties them to the members of
 * `values`; the registered function fills `values` from the model, runs the form and writes a new
 * model back on OK. UpdateControls derives the enabled edits from the check boxes and runs at
 * start, on each paired click and after the defaults.
 */
#include "dialogs/CWU_OptionsForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CWU_OptionsDlg;

namespace {

// Label, edit, unit and the check box beside the edit.
constexpr int GroupColumns = 4;

}   // namespace

CWU_OptionsForm::CWU_OptionsForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    int row = 0;
    for (const D::FieldSpec& f : D::Fields) {
        // A heading takes a row of its own: with one on the first field, the heading is in row 0,
        // that field in row 1 and the next field without a heading in row 2.
        if (f.group)
            AddControl({0, Ctl::Group, f.group, row++, 0, 1, GroupColumns});
        AddControl({0, Ctl::Static, f.label, row, 0});
        AddControl({f.id, Ctl::Edit, "", row, 1});
        AddControl({0, Ctl::Static, f.unit, row, 2});
        if (f.checkId)
            AddControl({f.checkId, Ctl::Check, f.checkCaption, row, 3});
        ++row;
    }
    AddControl({D::IDC_DEFAULTS, Ctl::Button, "Defaults", row, 0});
    AddOkCancel();

    // Bound in the order of the members; the check boxes after their edits.
    for (const D::FieldSpec& f : D::Fields) {
        // The member is dereferenced at once, so each id in the table needs a member of the kind
        // it states.
        if (f.kind == D::Kind::Float)
            BindFloat(f.id, *values.FloatMember(f.id));
        else if (f.id == D::IDC_BORDER_FILTER)
            BindInt(f.id, *values.IntMember(f.id), D::BorderFilterMin, D::BorderFilterMax);
        else
            BindInt(f.id, *values.IntMember(f.id));
        if (f.checkId)
            BindCheck(f.checkId, *values.IntMember(f.checkId));
    }
    for (const D::EnablePair& p : D::EnablePairs)
        OnCommand(p.checkId, [this] { UpdateControls(); });
    OnCommand(D::IDC_DEFAULTS, [this] { OnDefaults(); });
}

bool CWU_OptionsForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    UpdateControls();
    return true;
}

void CWU_OptionsForm::UpdateControls()
{
    // A ticked box disables its edit; a cleared one enables it.
    for (const D::EnablePair& p : D::EnablePairs)
        EnableControl(p.editId, GetCheck(p.checkId) == 0);
}

void CWU_OptionsForm::OnDefaults()
{
    // Only the controls change here. The caller's model is replaced after OK, so Cancel still
    // discards the defaults.
    for (const D::FieldSpec& f : D::Fields)
        SetItemText(f.id, f.defaultText);
    for (int id : D::Checks)
        SetCheck(id, D::DefaultCheck(id) ? 1 : 0);
    // Runs after all boxes are set, so the edits match their final state.
    UpdateControls();
}

void RegisterWUOptionsForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CWU_OptionsForm d(parent);
        d.values.ReadModel(m);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m = d.values.MakeModel();
        return true;
    });
}

}   // namespace orvena::dialogs
