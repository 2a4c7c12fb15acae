#pragma once
// The forms of the surface fit commands, the Qt side of
// platform/FitSurfaceDialogs.h: "Fitting Surface..." (template 187: degrees
// and numbers of control points in u and v) and "Fit Bezier Patch..."
// (template 188: the two degrees). Labels left, edits right; whole numbers,
// a negative entry refused. The caller presets the members, runs DoModal and
// reads them back after OK. RegisterFitSurfaceForms() makes them the windows
// of the two templates' models.
//
// User-interface thread only.

#include "platform/FitSurfaceDialogs.h"
#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CFitBSplineSurfForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::FitBSplineSurfTemplate;

    explicit CFitBSplineSurfForm(QWidget* parent = nullptr);

    int degreeU = 3;
    int degreeV = 3;
    int controlPointsU = 0;
    int controlPointsV = 0;
};

class CFitBezierForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::FitBezierTemplate;

    explicit CFitBezierForm(QWidget* parent = nullptr);

    int degreeU = 3;
    int degreeV = 3;
};

// Installs the forms as the dialog factories of templates 187 and 188.
void RegisterFitSurfaceForms();

}   // namespace orvena::dialogs
