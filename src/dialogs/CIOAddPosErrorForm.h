#pragma once
// The form of "Add Positioning Error" (template 483,
// scanners/intraoral/CIOAddPosErrorDlg.h): under "Max Error:" the largest
// rotation ("Rotation:", degrees) and shift ("Shift:", mm), OK and
// "Abbrechen". A text that is no number keeps the form open on its field
// with the program's message. RegisterIOAddPosErrorForm() makes it the window
// of the template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CIOAddPosErrorForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CIOAddPosErrorForm(QWidget* parent = nullptr);

    float rotation = 0.0f;   // degrees
    float shift = 0.0f;      // mm
};

void RegisterIOAddPosErrorForm();

}   // namespace orvena::dialogs
