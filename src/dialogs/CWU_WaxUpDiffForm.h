#pragma once
// The form of "Wax-Up Difference" (template 411, scanners/outofcore/
// CWU_WaxUpDiffDlg.h): the label the command sets (static 1463), the value
// in millimetres (1462), "Keep old data" (1015), OK and Cancel; the window
// caption is the command's. RegisterWaxUpForms() makes it the window of the
// template's model.
//
// User-interface thread only.

#include <string>

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CWU_WaxUpDiffForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CWU_WaxUpDiffForm(QWidget* parent = nullptr);

    // Sets the caption and the label's text before the form is shown.
    bool OnInitDialog() override;

    int keepOld = 0;
    float value = 0.0f;   // mm
    std::string label;
    std::string caption;
};

void RegisterWaxUpForms();

}   // namespace orvena::dialogs
