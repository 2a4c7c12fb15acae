#pragma once
// B-spline degree and number of control points (template 147, "Fitting
// Curve..."). Whole numbers, refused when negative.

#include "platform/FitCurveDialogs.h"
#include "platform_qt/DialogBase.h"

class CFitBSplineDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::FitBSplineTemplate;
    static constexpr int IDC_DEGREE = orvena::platform::dlg::FitBSplineDegree;
    static constexpr int IDC_CONTROL_POINTS = orvena::platform::dlg::FitBSplineControlPoints;

    explicit CFitBSplineDlg(QWidget* parent = nullptr);

    int degree = 3;
    int controlPoints = 0;
};
