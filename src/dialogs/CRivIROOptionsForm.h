#pragma once
// The form of "RivIRO Einstellungen" (template 345, scanners/velkor/
// CRivIROOptionsDlg.h): the groups "Scandaten", "Zylinderradien" and
// "Führungslinien" with their edits and unit labels, OK and Cancel. A text
// that is no number keeps the form open on its field with the program's
// message. RegisterVelkorOptionsForm() makes it the window of the template's
// model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"
#include "scanners/velkor/CRivIROOptionsDlg.h"

namespace orvena::dialogs {

class CRivIROOptionsForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CRivIROOptionsForm(QWidget* parent = nullptr);

    CRivIROOptionsDlg values;   // the controls' members
};

void RegisterVelkorOptionsForm();

}   // namespace orvena::dialogs
