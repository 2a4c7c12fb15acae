/*
 * Builds the degree, smoothing and check box form and binds each input to a member by its control
 * id.
 */
#include "platform_qt/CFitSSplineDlg2.h"

#include <climits>

using orvena::ui::Ctl;

CFitSSplineDlg2::CFitSSplineDlg2(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Fitting curve..."));
    AddControls({
        {0, Ctl::Static, "Degree:", 0, 0},
        {IDC_DEGREE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "Smoothing:", 1, 0},
        {IDC_SMOOTHING, Ctl::Edit, "", 1, 1},
        {IDC_CONSTRAINED, Ctl::Check, "&Constrained", 2, 1},
    });
    AddOkCancel();
    // The box stays bound below although the user can't toggle it, so its value has to come from
    // the constrained member.
    EnableControl(IDC_CONSTRAINED, false);
    BindInt(IDC_DEGREE, degree, 0, INT_MAX);
    BindDouble(IDC_SMOOTHING, smoothing);
    BindCheck(IDC_CONSTRAINED, constrained);
}
