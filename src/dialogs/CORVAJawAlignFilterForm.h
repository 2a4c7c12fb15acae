#pragma once
// The form of "Filter Scans" (template 426, scanners/intraoral/
// CORVAJawAlignDialogs.h): smoothing mask, skip, meshing factor and minimum
// split size top to bottom, "Keep Old Data", OK and Cancel; a standard
// centred modal dialog. A text that is no number keeps it open on its field
// with the program's message. RegisterJawAlignFilterForm() makes it the
// window of the template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CORVAJawAlignFilterForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CORVAJawAlignFilterForm(QWidget* parent = nullptr);

    int smoothingMask = 0;
    float meshingFactor = 0.0f;
    int minSizeSplit = 0;
    int skip = 0;
    int keepOldData = 0;
};

void RegisterJawAlignFilterForm();

}   // namespace orvena::dialogs
