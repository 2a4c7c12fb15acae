#pragma once
// The Qt form of "Optimize Contour" (template 407) over the Qt-free model
// CCTContourDlg: the method's two radio buttons, the eight parameter edits as
// texts (scanned by the model on OK) and "Keep old data".
// RegisterCTContourForm() makes it the window of the template.

#include <string>

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CCTContourForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CCTContourForm(QWidget* parent = nullptr);

    bool maxGradient = true;
    bool localThreshold = false;
    bool keepOldData = false;
    // Texts of the edits, in the model's control order.
    std::string normalRadius, lineHalfLength, minDist, s1, s2, s3, calibration, bufferSize;
};

void RegisterCTContourForm();

}   // namespace orvena::dialogs
