/*
 * Edits an angle step and an axis position as three floats, on a form whose template id, control
 * ids and title come from the Blq class. The factory presets the members from the model, waits in
 * DoModal and writes the accepted numbers back.
 */
#include "dialogs/CEditRotateBlqForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "pointcloud/CEditRotateBlqDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Blq = CEditRotateBlqDlg;

CEditRotateBlqForm::CEditRotateBlqForm(QWidget* parent) : DialogBase(Blq::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Blq::Title));
    AddControls({
        {0, Ctl::Static, "Delta angle:", 0, 0},
        {Blq::IDC_DELTA_ANGLE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "\xC2\xB0", 0, 2},
        {0, Ctl::Static, "X:", 1, 0},
        {Blq::IDC_X, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "Z:", 2, 0},
        {Blq::IDC_Z, Ctl::Edit, "", 2, 1},
    });
    AddOkCancel();
    BindFloat(Blq::IDC_DELTA_ANGLE, deltaAngle);
    BindFloat(Blq::IDC_X, x);
    BindFloat(Blq::IDC_Z, z);
}

void RegisterEditRotateBlqForm()
{
    orvena::ui::RegisterDialog(Blq::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CEditRotateBlqForm d(parent);
        d.deltaAngle = static_cast<float>(m.GetFloat(Blq::IDC_DELTA_ANGLE));
        d.x = static_cast<float>(m.GetFloat(Blq::IDC_X));
        d.z = static_cast<float>(m.GetFloat(Blq::IDC_Z));
        // The model has not been written at this point, so leaving here keeps its earlier values
        // and reports false to the caller.
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(Blq::IDC_DELTA_ANGLE, d.deltaAngle);
        m.SetFloat(Blq::IDC_X, d.x);
        m.SetFloat(Blq::IDC_Z, d.z);
        return true;
    });
}

}   // namespace orvena::dialogs
