#pragma once
// The form of "Build Rotationscan Data" (template 343,
// scanners/velkor/CRivIROBuildRotDataDlg.h): the camera movement in mm and
// the z-drifts of eight rotary scans in µm. It shows the drifts its model
// brings (drawn when the model was made); number parsing is its only check.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"
#include "scanners/velkor/CRivIROBuildRotDataDlg.h"

namespace orvena::dialogs {

class CRivIROBuildRotDataForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CRivIROBuildRotDataForm(QWidget* parent = nullptr);

    CRivIROBuildRotDataDlg values;   // the controls' members
};

// Makes the form the window of template 343.
void RegisterBuildRotDataForm();

}   // namespace orvena::dialogs
