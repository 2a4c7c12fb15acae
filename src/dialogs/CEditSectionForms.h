#pragma once
// The forms of "Cross Section" (CEditIsectDlg, template 190) and "Thin"
// (CThinObjDlg, template 134): the neighbourhood in average point distances
// (held to 0 ... 1000), the thin factor (held to 1 ... 1000000) and "Keep
// old data". A value outside its range is refused with the range message
// and the dialog stays open. RegisterEditSectionForms() makes them the
// windows of the templates' models.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CEditIsectForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CEditIsectForm(QWidget* parent = nullptr);

    int keepOldData = 0;
    float neighborhood = 0.0f;   // times the average point distance
};

class CThinObjForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CThinObjForm(QWidget* parent = nullptr);

    int thinFactor = 0;
    int keepOldData = 0;
};

// Installs the two forms as the dialog factories of their templates.
void RegisterEditSectionForms();

}   // namespace orvena::dialogs
