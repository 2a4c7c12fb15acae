#pragma once
// The form of "CT-Options" (template 381, platform/CCTOptionsDlg.h): the
// group "Subvoxeling" with the global threshold in percent, the
// neighbourhood (0 ... 100 cubes, a value outside refused with the range
// message) and the calibration factor. RegisterCTOptionsForm() makes it the
// window of the template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CCTOptionsForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CCTOptionsForm(QWidget* parent = nullptr);

    float threshold = 0.0f;   // percent
    int neighborhood = 0;
    float calibrationFactor = 0.0f;
};

void RegisterCTOptionsForm();

}   // namespace orvena::dialogs
