/*
 * Binds the two meshing factors and the check box to `values` and places the form over the view
 * that was active at construction. Both factors share one permitted range.
 */
#include "dialogs/CQRXMeshingForm.h"

#include "platform/CQRXSmoothingDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CQRXMeshingDlg;

// The view is remembered now because the active view may differ once the dialog opens. QPointer
// turns null if the view is destroyed in between, and OnInitDialog() then skips the move.
CQRXMeshingForm::CQRXMeshingForm(QWidget* parent) : DialogBase(D::IDD, parent), m_pView(ActiveView())
{
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "Projection Radius:", 0, 0},
        {D::IDC_PROJECTION_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, D::FactorUnit, 0, 2},
        {0, Ctl::Static, "Cubesize:", 1, 0},
        {D::IDC_CUBE_SIZE, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, D::FactorUnit, 1, 2},
        {D::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 2, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(D::IDC_PROJECTION_RADIUS, values.m_fProjectionRadius, D::MinFactor, D::MaxFactor);
    BindFloat(D::IDC_CUBE_SIZE, values.m_fCubeSize, D::MinFactor, D::MaxFactor);
    BindCheck(D::IDC_KEEP_OLD_DATA, values.m_nKeepOldData);
}

bool CQRXMeshingForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The same place as "Smooth Cloud": the two parameter dialogs of the
    // module open over the same corner.
    if (m_pView)
        MoveToViewTopRight(m_pView, CQRXSmoothingDlg::RightInset, CQRXSmoothingDlg::AboveViewTop);
    return true;
}

}   // namespace orvena::dialogs
