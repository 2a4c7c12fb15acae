#pragma once
// The form of the out-of-core "Options" (template 377, scanners/outofcore/
// CWU_OptionsDlg.h): "Scan Preprocessing", "Cloud Generation" and "Hole
// Filling" with their edits, unit labels and check boxes, then "Defaults",
// OK and Cancel. A click on one of the check boxes 1396, 1397, 1398 or 1400
// enables or disables its edit (UpdateControls); a Borderfilter outside
// 0..10000 (or a text that is no number) keeps the form open on its field
// with the program's message. RegisterWUOptionsForm() makes it the window of
// the template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"
#include "scanners/outofcore/CWU_OptionsDlg.h"

namespace orvena::dialogs {

class CWU_OptionsForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CWU_OptionsForm(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void UpdateControls();
    void OnDefaults();

    CWU_OptionsDlg values;   // the controls' members
};

// The form of template 377.
void RegisterWUOptionsForm();

}   // namespace orvena::dialogs
