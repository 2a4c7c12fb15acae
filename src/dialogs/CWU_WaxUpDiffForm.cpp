/*
 * Shows one millimetre value and a check box under a caption and label chosen by the caller. The
 * registered function copies the model into the form's members, runs the form and copies value and
 * check state back only on OK. The texts are applied in OnInitDialog, because the constructor runs
 * before the caller has set them.
 */
#include "dialogs/CWU_WaxUpDiffForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/outofcore/CWU_WaxUpDiffDlg.h"

namespace orvena::dialogs {

using Dlg = CWU_WaxUpDiffDlg;
using orvena::ui::Ctl;

CWU_WaxUpDiffForm::CWU_WaxUpDiffForm(QWidget* parent) : DialogBase(Dlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Dlg::ResourceCaption));
    AddControls({
        {Dlg::IDC_LABEL, Ctl::Static, "", 0, 0},
        {Dlg::IDC_VALUE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, Dlg::Unit, 0, 2},
        {Dlg::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 1, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Dlg::IDC_KEEP_OLD_DATA, keepOld);
    BindFloat(Dlg::IDC_VALUE, value);
}

bool CWU_WaxUpDiffForm::OnInitDialog()
{
    if (!DialogBase::OnInitDialog())
        return false;
    // An empty caption keeps the title set in the constructor.
    if (!caption.empty())
        setWindowTitle(orvena::ui::ToQString(caption));
    SetItemText(Dlg::IDC_LABEL, label);
    return true;
}

void RegisterWaxUpForms()
{
    orvena::ui::RegisterDialog(Dlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CWU_WaxUpDiffForm form(parent);
        form.caption = m.Title();
        // The label comes from the value field's entry in the model, though the form shows it in a
        // separate static.
        form.label = m.Field(Dlg::IDC_VALUE).label;
        form.value = static_cast<float>(m.GetFloat(Dlg::IDC_VALUE));
        form.keepOld = m.GetBool(Dlg::IDC_KEEP_OLD_DATA) ? 1 : 0;
        // Any other result leaves the model as it was.
        if (form.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(Dlg::IDC_VALUE, form.value);
        m.SetBool(Dlg::IDC_KEEP_OLD_DATA, form.keepOld != 0);
        return true;
    });
}

}   // namespace orvena::dialogs
