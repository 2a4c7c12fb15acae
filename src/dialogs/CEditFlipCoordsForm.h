#pragma once
// The form of "Flip" (template 383): the label "Coordinates to flip:", the
// check boxes "X", "Y", "Z" and "Keep old data". RegisterEditFlipCoordsForm()
// makes it the window of the template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CEditFlipCoordsForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CEditFlipCoordsForm(QWidget* parent = nullptr);

    int flip[3] = {0, 0, 0};
    int keepOldData = 0;
};

// Installs the form as the dialog factory of its template.
void RegisterEditFlipCoordsForm();

}   // namespace orvena::dialogs
