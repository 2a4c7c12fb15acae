/*
 * Lets the user edit two numbers of a platform::DialogModel in a Qt dialog. The registered factory
 * copies them from the model into the form's members, runs the form modally and writes them back
 * only after OK. Whether the factor can be edited also comes from the model, so its control states
 * must be set before the factory runs.
 */
#include "dialogs/CAnaSliceObjParamForm.h"

#include "mesh/dialogs/CAnaSliceObjParamDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Dlg = CAnaSliceObjParamDlg;

CAnaSliceObjParamForm::CAnaSliceObjParamForm(bool onlyMeshes, QWidget* parent) : DialogBase(Dlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Dlg::Title));
    AddControls({
        {0, Ctl::Static, Dlg::SliceDistanceLabel, 0, 0},
        {Dlg::IDC_SLICE_DISTANCE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, Dlg::SliceDistanceUnit, 0, 2},
        {Dlg::IDC_NEIGHBORHOOD_LABEL, Ctl::Static, Dlg::NeighborhoodLabel, 1, 0},
        {Dlg::IDC_NEIGHBORHOOD, Ctl::Edit, "", 1, 1},
        {Dlg::IDC_NEIGHBORHOOD_UNIT, Ctl::Static, Dlg::NeighborhoodUnit, 1, 2},
    });
    AddOkCancel();
    BindFloat(Dlg::IDC_SLICE_DISTANCE, sliceDistance);
    BindFloat(Dlg::IDC_NEIGHBORHOOD, neighborhood);
    if (onlyMeshes)
        for (int id : {Dlg::IDC_NEIGHBORHOOD, Dlg::IDC_NEIGHBORHOOD_LABEL, Dlg::IDC_NEIGHBORHOOD_UNIT})
            EnableControl(id, false);
}

void RegisterAnaSliceObjParamForm()
{
    orvena::ui::RegisterDialog(Dlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        // A disabled neighbourhood field in the model stands for a list of meshes only, hence the
        // negation: enabled == false gives onlyMeshes == true.
        CAnaSliceObjParamForm d(!m.Field(Dlg::IDC_NEIGHBORHOOD).enabled, parent);
        d.sliceDistance = static_cast<float>(m.GetFloat(Dlg::IDC_SLICE_DISTANCE));
        d.neighborhood = static_cast<float>(m.GetFloat(Dlg::IDC_NEIGHBORHOOD));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(Dlg::IDC_SLICE_DISTANCE, d.sliceDistance);
        m.SetFloat(Dlg::IDC_NEIGHBORHOOD, d.neighborhood);
        return true;
    });
}

}   // namespace orvena::dialogs
