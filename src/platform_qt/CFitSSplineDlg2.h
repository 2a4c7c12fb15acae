#pragma once
// Degree and smoothing of a smoothing B-spline (template 177, "Fitting
// curve..."). The "&Constrained" box is shown disabled; the command reads it.

#include "platform/FitCurveDialogs.h"
#include "platform_qt/DialogBase.h"

class CFitSSplineDlg2 : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::FitSSpline2Template;
    static constexpr int IDC_DEGREE = orvena::platform::dlg::FitSSpline2Degree;
    static constexpr int IDC_SMOOTHING = orvena::platform::dlg::FitSSpline2Smoothing;
    static constexpr int IDC_CONSTRAINED = orvena::platform::dlg::FitSSpline2Constrained;

    explicit CFitSSplineDlg2(QWidget* parent = nullptr);

    int degree = 0;
    double smoothing = 0.0;
    int constrained = 0;
};
