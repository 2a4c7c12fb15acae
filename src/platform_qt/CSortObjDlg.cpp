/*
 * Lays out two number fields around a check box and binds all three without limits.
 */
#include "platform_qt/CSortObjDlg.h"

using orvena::ui::Ctl;

CSortObjDlg::CSortObjDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Sort By Nearest"));
    AddControls({
        {0, Ctl::Static, "Max. Distance:", 0, 0},
        {IDC_MAX_DISTANCE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg Pointdistance", 0, 2},
        {IDC_USE_ALL_POINTS, Ctl::Check, "Use all points", 1, 0, 1, 3},
        {0, Ctl::Static, "Gridsize:", 2, 0},
        {IDC_GRID_SIZE, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "* avg Pointdistance", 2, 2},
    });
    AddOkCancel();
    BindFloat(IDC_MAX_DISTANCE, maxDistance);
    // The box only sets a flag: both distance fields stay enabled and must hold a number on OK,
    // whichever way it stands.
    BindCheck(IDC_USE_ALL_POINTS, useAllPoints);
    BindFloat(IDC_GRID_SIZE, gridSize);
}
