/*
 * Builds its rows from the table D::Fields in two passes, the first placing the controls and the
 * second binding them to members of values. The registered handler loads values from the model,
 * runs the form and writes a new model back only after OK.
 */
#include "dialogs/CRivIROOptionsForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CRivIROOptionsDlg;

CRivIROOptionsForm::CRivIROOptionsForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    int row = 0;
    for (const D::FieldSpec& f : D::Fields) {
        // A caption takes a row of its own: a field with a group at row 0 puts its edit in row 1.
        if (f.group)
            AddControl({0, Ctl::Group, f.group, row++, 0, 1, 3});
        AddControl({0, Ctl::Static, f.label, row, 0});
        AddControl({f.id, Ctl::Edit, "", row, 1});
        AddControl({0, Ctl::Static, f.unit, row, 2});
        ++row;
    }
    AddOkCancel();
    for (const D::FieldSpec& f : D::Fields) {
        // The lookup result is dereferenced unchecked, so each id in the table needs a member of
        // the type isFloat states.
        if (f.isFloat)
            BindFloat(f.id, *values.FloatMember(f.id));
        else
            BindInt(f.id, *values.IntMember(f.id));
    }
}

void RegisterVelkorOptionsForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CRivIROOptionsForm d(parent);
        d.values.ReadModel(m);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m = d.values.MakeModel();
        return true;
    });
}

}   // namespace orvena::dialogs
