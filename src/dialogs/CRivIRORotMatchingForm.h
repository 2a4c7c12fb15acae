#pragma once
// The form of "Matching der Rotationsscans" (template 368,
// scanners/velkor/CRivIRORotMatchingDlg.h): four radio buttons 1033 … 1036,
// one per matching mode, OK and Cancel. RegisterRotMatchingForm() makes it
// the window of its template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"
#include "scanners/velkor/CRivIRORotMatchingDlg.h"

namespace orvena::dialogs {

class CRivIRORotMatchingForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CRivIRORotMatchingForm(QWidget* parent = nullptr);

    CRivIRORotMatchingDlg values;   // the controls' members
};

void RegisterRotMatchingForm();

}   // namespace orvena::dialogs
