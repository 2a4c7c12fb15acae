/*
 * Lays out one edit per row and ties each to a member of values. The registered handler fills
 * values from the model, runs the form and, after OK, replaces the model with one made from
 * values. With any other result it returns false and does not replace the model.
 */
#include "dialogs/CRivIROBuildRotDataForm.h"

#include <string>

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CRivIROBuildRotDataDlg;

CRivIROBuildRotDataForm::CRivIROBuildRotDataForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "Camera Movement:", 0, 0},
        {D::IDC_CAMERA_MOVEMENT, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
    });
    // The number shown is also the grid row: k = 0 gives "Z-Drift for Scan 1:" in row 1, below the
    // camera movement in row 0.
    for (int k = 0; k < D::DriftCount; ++k)
        AddControls({
            {0, Ctl::Static, "Z-Drift for Scan " + std::to_string(k + 1) + ":", k + 1, 0},
            {D::IDC_Z_DRIFT[k], Ctl::Edit, "", k + 1, 1},
            {0, Ctl::Static, "\xC2\xB5m", k + 1, 2},
        });
    AddOkCancel();
    BindFloat(D::IDC_CAMERA_MOVEMENT, values.cameraMovement);
    for (int k = 0; k < D::DriftCount; ++k)
        BindInt(D::IDC_Z_DRIFT[k], values.zDrift[k]);
}

void RegisterBuildRotDataForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CRivIROBuildRotDataForm form(parent);
        form.values.ReadModel(m);
        if (form.DoModal() != orvena::ui::IDOK)
            return false;
        m = form.values.MakeModel();
        return true;
    });
}

}   // namespace orvena::dialogs
