/*
 * Lays out two factor fields and a check box and binds them to the public members, which the base
 * class shows on opening and updates on OK.
 */
#include "platform_qt/CRemoveSkinnyTrisDlg.h"

using orvena::ui::Ctl;

CRemoveSkinnyTrisDlg::CRemoveSkinnyTrisDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Remove Skinny Triangles"));
    AddControls({
        {0, Ctl::Static, "Minimal Edge Length:", 0, 0},
        {IDC_MIN_EDGE_LENGTH, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg. edgelength", 0, 2},
        {0, Ctl::Static, "Minimal Altitude:", 1, 0},
        {IDC_MIN_ALTITUDE, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "* avg. edgelength", 1, 2},
        {IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 2, 0, 1, 3},
    });
    AddOkCancel();
    // Neither factor has a range, so OK refuses text that does not parse but no number for its
    // size.
    BindFloat(IDC_MIN_EDGE_LENGTH, minEdgeLength);
    BindFloat(IDC_MIN_ALTITUDE, minAltitude);
    BindCheck(IDC_KEEP_OLD_DATA, keepOldData);
}
