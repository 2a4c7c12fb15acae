#pragma once
// The form of "Align Part" (template 427, scanners/intraoral/
// CORVAJawAlignDialogs.h): the checks "Pre-Registration:",
// "Best-Fit-Registration:" and "Keep old data", OK and Cancel. It opens with
// its right edge on the main window's right edge and its top on the active
// view's top. RegisterJawAlignPartRegiForm() makes it the window of the
// template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CORVAJawAlignPartRegiForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CORVAJawAlignPartRegiForm(QWidget* parent = nullptr);

    bool OnInitDialog() override;

    int preRegistration = 0;
    int bestFitRegistration = 0;
    int keepOldData = 0;
};

void RegisterJawAlignPartRegiForm();

}   // namespace orvena::dialogs
