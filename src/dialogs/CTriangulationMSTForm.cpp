#include "dialogs/CTriangulationMSTForm.h"

#include "mesh/meshing/CTriangulationMSTDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Dlg = CTriangulationMSTDlg;

CTriangulationMSTForm::CTriangulationMSTForm(QWidget* parent) : DialogBase(Dlg::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Dlg::Title));
    AddControls({
        {0, Ctl::Static, "Riemann Radius:", 0, 0},
        {Dlg::IDC_RIEMANN_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, Dlg::LengthUnit, 0, 2},
        {0, Ctl::Static, "Plane Radius:", 1, 0},
        {Dlg::IDC_PLANE_RADIUS, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, Dlg::LengthUnit, 1, 2},
        {0, Ctl::Static, "Cubesize:", 2, 0},
        {Dlg::IDC_CUBE_SIZE, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, Dlg::LengthUnit, 2, 2},
        {0, Ctl::Static, "Projection Radius:", 3, 0},
        {Dlg::IDC_PROJECTION_RADIUS, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, Dlg::LengthUnit, 3, 2},
        {0, Ctl::Static, "Smoothing Factor:", 4, 0},
        {Dlg::IDC_SMOOTHING_FACTOR, Ctl::Edit, "", 4, 1},
        {0, Ctl::Static, Dlg::SmoothingUnit, 4, 2},
        {Dlg::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 5, 0, 1, 3},
    });
    AddOkCancel();
    // In the order of the dialog's members.
    BindCheck(Dlg::IDC_KEEP_OLD_DATA, keepOldData);
    BindFloat(Dlg::IDC_CUBE_SIZE, cubeSize);
    BindFloat(Dlg::IDC_PROJECTION_RADIUS, projectionRadius);
    BindFloat(Dlg::IDC_PLANE_RADIUS, planeRadius);
    BindFloat(Dlg::IDC_RIEMANN_RADIUS, riemannRadius);
    BindFloat(Dlg::IDC_SMOOTHING_FACTOR, smoothingFactor, Dlg::MinSmoothing, Dlg::MaxSmoothing);
}

bool CTriangulationMSTForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    MoveToViewTopRight();
    return true;
}

void RegisterTriangulationMSTForm()
{
    orvena::ui::RegisterDialog(Dlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CTriangulationMSTForm d(parent);
        d.keepOldData = m.GetBool(Dlg::IDC_KEEP_OLD_DATA) ? 1 : 0;
        d.cubeSize = static_cast<float>(m.GetFloat(Dlg::IDC_CUBE_SIZE));
        d.projectionRadius = static_cast<float>(m.GetFloat(Dlg::IDC_PROJECTION_RADIUS));
        d.planeRadius = static_cast<float>(m.GetFloat(Dlg::IDC_PLANE_RADIUS));
        d.riemannRadius = static_cast<float>(m.GetFloat(Dlg::IDC_RIEMANN_RADIUS));
        d.smoothingFactor = static_cast<float>(m.GetFloat(Dlg::IDC_SMOOTHING_FACTOR));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetBool(Dlg::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetFloat(Dlg::IDC_CUBE_SIZE, d.cubeSize);
        m.SetFloat(Dlg::IDC_PROJECTION_RADIUS, d.projectionRadius);
        m.SetFloat(Dlg::IDC_PLANE_RADIUS, d.planeRadius);
        m.SetFloat(Dlg::IDC_RIEMANN_RADIUS, d.riemannRadius);
        m.SetFloat(Dlg::IDC_SMOOTHING_FACTOR, d.smoothingFactor);
        return true;
    });
}

}   // namespace orvena::dialogs
