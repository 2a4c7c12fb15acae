// The Qt forms behind the curve fit requests of platform/FitCurveDialogs.h:
// each factory copies the model into the dialog's members, runs it and
// copies the members back after OK.

#include <algorithm>
#include <climits>

#include "platform/FitCurveDialogs.h"
#include "platform_qt/CFitBSplineDlg.h"
#include "platform_qt/CFitPolylineDlg.h"
#include "platform_qt/CFitSSplineDlg.h"
#include "platform_qt/CFitSSplineDlg2.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::ui {

using platform::DialogModel;
namespace dlg = platform::dlg;

namespace {

int Whole(const DialogModel& m, int id) { return static_cast<int>(std::clamp(m.GetFloat(id), 0.0, double(INT_MAX))); }

}   // namespace

void RegisterFitCurveDialogs()
{
    RegisterDialog(dlg::FitBSplineTemplate, [](DialogModel& m, QWidget* parent) {
        CFitBSplineDlg d(parent);
        d.degree = Whole(m, dlg::FitBSplineDegree);
        d.controlPoints = Whole(m, dlg::FitBSplineControlPoints);
        if (d.DoModal() != IDOK)
            return false;
        m.SetInt(dlg::FitBSplineDegree, d.degree);
        m.SetInt(dlg::FitBSplineControlPoints, d.controlPoints);
        return true;
    });
    RegisterDialog(dlg::FitSSplineTemplate, [](DialogModel& m, QWidget* parent) {
        // A model without "Fixed Ends" (the tolerance-only request) leaves
        // the check box as the form starts it and does not read it.
        CFitSSplineDlg d(parent);
        const bool withFixedEnds = m.Has(dlg::FitSSplineFixedEnds);
        d.tolerance = m.GetFloat(dlg::FitSSplineTolerance);
        if (withFixedEnds)
            d.fixedEnds = m.GetBool(dlg::FitSSplineFixedEnds) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(dlg::FitSSplineTolerance, d.tolerance);
        if (withFixedEnds)
            m.SetBool(dlg::FitSSplineFixedEnds, d.fixedEnds != 0);
        return true;
    });
    RegisterDialog(dlg::FitPolylineTemplate, [](DialogModel& m, QWidget* parent) {
        CFitPolylineDlg d(parent);
        d.points = Whole(m, dlg::FitPolylinePoints);
        if (d.DoModal() != IDOK)
            return false;
        m.SetInt(dlg::FitPolylinePoints, d.points);
        return true;
    });
    RegisterDialog(dlg::FitSSpline2Template, [](DialogModel& m, QWidget* parent) {
        CFitSSplineDlg2 d(parent);
        d.degree = Whole(m, dlg::FitSSpline2Degree);
        d.smoothing = m.GetFloat(dlg::FitSSpline2Smoothing);
        d.constrained = m.GetBool(dlg::FitSSpline2Constrained) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetInt(dlg::FitSSpline2Degree, d.degree);
        m.SetFloat(dlg::FitSSpline2Smoothing, d.smoothing);
        m.SetBool(dlg::FitSSpline2Constrained, d.constrained != 0);
        return true;
    });
}

}   // namespace orvena::ui
