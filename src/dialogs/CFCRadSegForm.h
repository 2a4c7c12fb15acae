#pragma once
// The form of "Fit Cylinder" (template 298), the Qt side of CFCRadSegDlg:
// the check box "Radial segmentation" with OK and Cancel. The caller presets
// the member, runs DoModal and reads it back after OK. RegisterFCRadSegForm()
// makes it the window of the template's models.
//
// User-interface thread only.

#include "platform/FitCylinderDialogs.h"
#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CFCRadSegForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::FCRadSegTemplate;

    explicit CFCRadSegForm(QWidget* parent = nullptr);

    int radialSegmentation = 0;
};

// Installs the form as the dialog factory of template 298.
void RegisterFCRadSegForm();

}   // namespace orvena::dialogs
