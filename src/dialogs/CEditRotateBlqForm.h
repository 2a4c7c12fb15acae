#pragma once
// The form of CEditRotateBlqDlg ("BLQ Rotate", template 335): the angle step
// in degrees and the axis position X and Z, with OK and Cancel. The caller
// presets the members, runs DoModal and reads them back after OK; a field
// that is not a number is refused with the kit's message and the dialog
// stays open. RegisterEditRotateBlqForm() makes it the window of the
// template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CEditRotateBlqForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CEditRotateBlqForm(QWidget* parent = nullptr);

    float deltaAngle = 0.0f;   // degrees
    float x = 0.0f;
    float z = 0.0f;
};

// Installs the form as the dialog factory of template 335.
void RegisterEditRotateBlqForm();

}   // namespace orvena::dialogs
