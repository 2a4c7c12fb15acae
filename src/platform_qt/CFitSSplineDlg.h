#pragma once
// Tolerance and "Fixed Ends" of the smoothing spline fit (template 149,
// "Fitting curve..."). It remembers the view that is active when it is built
// and, when it opens, puts its right edge on the main window's right edge and
// its top on that view's top, keeping its size.

#include <QPointer>

#include "platform/FitCurveDialogs.h"
#include "platform_qt/DialogBase.h"

class CFitSSplineDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::FitSSplineTemplate;
    static constexpr int IDC_TOLERANCE = orvena::platform::dlg::FitSSplineTolerance;
    static constexpr int IDC_FIXED_ENDS = orvena::platform::dlg::FitSSplineFixedEnds;

    explicit CFitSSplineDlg(QWidget* parent = nullptr);

    // mm; shown with six significant digits, read back in double precision
    // (the tolerance-only request exchanges a double).
    double tolerance = 0.0;
    int fixedEnds = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PlaceAtView();

    QPointer<QWidget> m_pView;   // active when the dialog was built
};
