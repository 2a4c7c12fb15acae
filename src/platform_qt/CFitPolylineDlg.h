#pragma once
// Number of points of a fitted polyline (template 171, "Fit Polyline...").
// A whole number, refused when negative.

#include "platform/FitCurveDialogs.h"
#include "platform_qt/DialogBase.h"

class CFitPolylineDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::FitPolylineTemplate;
    static constexpr int IDC_POINTS = orvena::platform::dlg::FitPolylinePoints;

    explicit CFitPolylineDlg(QWidget* parent = nullptr);

    int points = 0;
};
