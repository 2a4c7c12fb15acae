#pragma once
// The form of "Cut" (CCutObjDlg, template 136): "Keep old data" and the cut
// mode as the radio group "&Inside", "&Outside", "&Split" (no button set
// for a mode outside 0 ... 2). RegisterCutObjForm() makes it the window of
// the template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CCutObjForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CCutObjForm(QWidget* parent = nullptr);

    int keepOldData = 0;
    int cutMode = -1;
};

// Installs the form as the dialog factory of its template.
void RegisterCutObjForm();

}   // namespace orvena::dialogs
