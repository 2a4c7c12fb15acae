#pragma once
// The window of "Create Model" (template 416, CCreateModelDlg): root length
// in millimetres, root angle in degrees and "Keep Old Data", with OK and
// Cancel. RegisterCreateModelForm() makes it the window of the template's
// model.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CCreateModelForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CCreateModelForm(QWidget* parent = nullptr);

    float rootLength = 0.0f;   // mm
    float rootAngle = 0.0f;    // degrees
    int keepOldData = 0;
};

// Installs the form as the dialog factory of template 416.
void RegisterCreateModelForm();

}   // namespace orvena::dialogs
