/*
 * Lays out two labelled edit fields and ties each to an int member through its control id, so the
 * same id must appear in AddControls and BindInt.
 */
#include "platform_qt/CFitBSplineDlg.h"

#include <climits>

using orvena::ui::Ctl;

CFitBSplineDlg::CFitBSplineDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Fitting Curve..."));
    AddControls({
        {0, Ctl::Static, "Degree:", 0, 0},
        {IDC_DEGREE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "Number of control points:", 1, 0},
        {IDC_CONTROL_POINTS, Ctl::Edit, "", 1, 1},
    });
    AddOkCancel();
    // Zero passes both lower limits, and INT_MAX leaves no upper limit short of the type's own.
    BindInt(IDC_DEGREE, degree, 0, INT_MAX);
    BindInt(IDC_CONTROL_POINTS, controlPoints, 0, INT_MAX);
}
