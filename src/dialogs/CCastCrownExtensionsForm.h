#pragma once
// The form of "Crown Extensions" (template 604,
// restorations/cast/CCastCrownExtensionsDlg.h): "Diameter:" in mm and
// "Angle:" in degrees, plain data exchange without range checks.
// RegisterCastCrownExtensionsForm() makes it the window of the template's
// model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CCastCrownExtensionsForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CCastCrownExtensionsForm(QWidget* parent = nullptr);

    float diameter = 0.0f;   // mm
    float angle = 0.0f;      // degrees
};

void RegisterCastCrownExtensionsForm();

}   // namespace orvena::dialogs
