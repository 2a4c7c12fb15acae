#pragma once
// The form of "Filter Volume" (template 392, ct/filters/CCTVolFilterDlg.h):
// the group "Segmentation" with the window's inclusive ranges in x, y and z,
// and the group "Filter Parameters" with the threshold (%), the radius
// ("Neighbors:", pixels) and the minimum volume (mm³). Plain data exchange;
// RegisterCTVolFilterForm() makes it the window of the template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CCTVolFilterForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CCTVolFilterForm(QWidget* parent = nullptr);

    int xFrom = 0, xTo = 0, yFrom = 0, yTo = 0, zFrom = 0, zTo = 0;
    float threshold = 0.0f;   // percent
    int neighbors = 0;        // pixels
    float minVolume = 0.0f;   // mm³
};

void RegisterCTVolFilterForm();

}   // namespace orvena::dialogs
