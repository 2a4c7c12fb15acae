/*
 * Shows three values of a model in a modal dialog and takes them back on OK. The constructor
 * creates the controls and binds them to the public members; the registered callback fills those
 * members before the dialog runs and copies them to the model afterwards.
 */
#include "dialogs/CCreateModelForm.h"

#include "modelling/CCreateModelDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Dlg = CCreateModelDlg;

CCreateModelForm::CCreateModelForm(QWidget* parent) : DialogBase(Dlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Dlg::Title));
    AddControls({
        {0, Ctl::Static, "Root Length :", 0, 0},
        {Dlg::IDC_ROOT_LENGTH, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
        {0, Ctl::Static, "Root Angle", 1, 0},
        {Dlg::IDC_ROOT_ANGLE, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "\xC2\xB0", 1, 2},
        {Dlg::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep Old Data", 2, 0, 1, 3},
    });
    AddOkCancel();
    // Binding goes by control id, so it follows the creation of the controls.
    BindFloat(Dlg::IDC_ROOT_LENGTH, rootLength);
    BindFloat(Dlg::IDC_ROOT_ANGLE, rootAngle);
    BindCheck(Dlg::IDC_KEEP_OLD_DATA, keepOldData);
}

void RegisterCreateModelForm()
{
    using orvena::ui::IDOK;
    orvena::ui::RegisterDialog(Dlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CCreateModelForm d(parent);
        d.rootLength = static_cast<float>(m.GetFloat(Dlg::IDC_ROOT_LENGTH));
        d.rootAngle = static_cast<float>(m.GetFloat(Dlg::IDC_ROOT_ANGLE));
        d.keepOldData = m.GetBool(Dlg::IDC_KEEP_OLD_DATA) ? 1 : 0;
        // Leaving here on anything but OK keeps the model as it was, since the writes come after.
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(Dlg::IDC_ROOT_LENGTH, d.rootLength);
        m.SetFloat(Dlg::IDC_ROOT_ANGLE, d.rootAngle);
        m.SetBool(Dlg::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        return true;
    });
}

}   // namespace orvena::dialogs
