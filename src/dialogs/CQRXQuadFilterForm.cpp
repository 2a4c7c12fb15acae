/*
 * Binds two distance factors and a check box to the members of `values`, which the caller sets
 * beforehand and reads after OK.
 */
#include "dialogs/CQRXQuadFilterForm.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CQRXQuadFilterDlg;

CQRXQuadFilterForm::CQRXQuadFilterForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "Searchradius:", 0, 0},
        {D::IDC_SEARCH_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, D::FactorUnit, 0, 2},
        {0, Ctl::Static, "Max.distance:", 1, 0},
        {D::IDC_MAX_DISTANCE, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, D::FactorUnit, 1, 2},
        {D::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep Old Data", 2, 0, 1, 3},
    });
    AddOkCancel();
    // Both factors are bound without limits, so zero and negative numbers are not refused by a
    // range check here; code using them must cope with such values.
    BindFloat(D::IDC_SEARCH_RADIUS, values.m_fSearchRadius);
    BindFloat(D::IDC_MAX_DISTANCE, values.m_fMaxDistance);
    BindCheck(D::IDC_KEEP_OLD_DATA, values.m_nKeepOldData);
}

}   // namespace orvena::dialogs
