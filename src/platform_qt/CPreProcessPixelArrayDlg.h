#pragma once
// "Preprocess Pixelarray" (template 342): the half size of the smoothing
// window and the pixel step of the thinning, both whole numbers, and "Keep
// old data". The caller presets the members, runs DoModal and reads them
// back after OK.

#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"

class CPreProcessPixelArrayDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::PreProcessPixelArrayTemplate;
    static constexpr int IDC_SMOOTHING_MASK = orvena::platform::dlg::PreProcessPixelArraySmoothingMask;
    static constexpr int IDC_SKIP_PIXELS = orvena::platform::dlg::PreProcessPixelArraySkipPixels;
    static constexpr int IDC_KEEP_OLD_DATA = orvena::platform::dlg::PreProcessPixelArrayKeepOldData;

    explicit CPreProcessPixelArrayDlg(QWidget* parent = nullptr);

    int smoothingMask = 3;
    int skipPixels = 2;
    int keepOldData = 0;
};
