/*
 * Builds two whole-number fields and a check box, each bound by control id to a member whose
 * initial value is its default.
 */
#include "platform_qt/CPreProcessPixelArrayDlg.h"

using orvena::ui::Ctl;

CPreProcessPixelArrayDlg::CPreProcessPixelArrayDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Preprocess Pixelarray"));
    AddControls({
        {0, Ctl::Static, "Smoothing mask:", 0, 0},
        {IDC_SMOOTHING_MASK, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "Skip pixels:", 1, 0},
        {IDC_SKIP_PIXELS, Ctl::Edit, "", 1, 1},
        {IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 2, 0, 1, 2},
    });
    AddOkCancel();
    // Neither number is given limits here, so code that uses them can't rely on a range set by
    // this constructor.
    BindInt(IDC_SMOOTHING_MASK, smoothingMask);
    BindInt(IDC_SKIP_PIXELS, skipPixels);
    BindCheck(IDC_KEEP_OLD_DATA, keepOldData);
}
