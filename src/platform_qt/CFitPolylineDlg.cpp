/*
 * Builds a form with one whole-number field, bound through IDC_POINTS to the points member; zero
 * lies inside the bound range.
 */
#include "platform_qt/CFitPolylineDlg.h"

#include <climits>

using orvena::ui::Ctl;

CFitPolylineDlg::CFitPolylineDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Fit Polyline..."));
    AddControls({
        {0, Ctl::Static, "Number of points:", 0, 0},
        {IDC_POINTS, Ctl::Edit, "", 0, 1},
    });
    AddOkCancel();
    BindInt(IDC_POINTS, points, 0, INT_MAX);
}
