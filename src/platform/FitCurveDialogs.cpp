#include "platform/FitCurveDialogs.h"

#include <algorithm>
#include <climits>

#include "platform/Services.h"

namespace orvena::platform {

namespace {

DialogField& AddWhole(DialogModel& m, int controlId, std::string label, uint32_t value)
{
    const int shown = static_cast<int>(std::min<uint32_t>(value, INT_MAX));
    return m.AddInt(controlId, std::move(label), shown, 0, INT_MAX);
}

uint32_t GetWhole(const DialogModel& m, int controlId)
{
    const double v = m.GetFloat(controlId);
    return v > 0.0 ? static_cast<uint32_t>(std::min(v, static_cast<double>(INT_MAX))) : 0u;
}

template <typename Request>
bool Ask(Request& r)
{
    DialogModel m = MakeModel(r);
    if (!Ui().RunDialog(m))
        return false;
    ReadModel(m, r);
    return true;
}

}   // namespace

DialogModel MakeModel(const FitBSplineRequest& r)
{
    DialogModel m(dlg::FitBSplineTemplate, "Fitting Curve...");
    AddWhole(m, dlg::FitBSplineDegree, "Degree:", r.degree);
    AddWhole(m, dlg::FitBSplineControlPoints, "Number of control points:", r.controlPoints);
    return m;
}

DialogModel MakeModel(const FitSSplineRequest& r)
{
    DialogModel m(dlg::FitSSplineTemplate, "Fitting curve...");
    m.AddFloat(dlg::FitSSplineTolerance, "Tolerance:", r.tolerance);
    m.AddBool(dlg::FitSSplineFixedEnds, "Fixed Ends", r.fixedEnds != 0);
    return m;
}

DialogModel MakeModel(const TheoEdgesRequest& r)
{
    DialogModel m(dlg::FitSSplineTemplate, "Fitting curve...");
    m.AddFloat(dlg::FitSSplineTolerance, "Tolerance:", r.tolerance);
    return m;
}

DialogModel MakeModel(const FitPolylineRequest& r)
{
    DialogModel m(dlg::FitPolylineTemplate, "Fit Polyline...");
    AddWhole(m, dlg::FitPolylinePoints, "Number of points:", r.points);
    return m;
}

DialogModel MakeModel(const FitSSpline2Request& r)
{
    DialogModel m(dlg::FitSSpline2Template, "Fitting curve...");
    AddWhole(m, dlg::FitSSpline2Degree, "Degree:", r.degree);
    m.AddFloat(dlg::FitSSpline2Smoothing, "Smoothing:", r.smoothing);
    m.AddBool(dlg::FitSSpline2Constrained, "&Constrained", r.constrained != 0).enabled = false;
    return m;
}

void ReadModel(const DialogModel& m, FitBSplineRequest& r)
{
    r.degree = GetWhole(m, dlg::FitBSplineDegree);
    r.controlPoints = GetWhole(m, dlg::FitBSplineControlPoints);
}

void ReadModel(const DialogModel& m, FitSSplineRequest& r)
{
    r.tolerance = static_cast<float>(m.GetFloat(dlg::FitSSplineTolerance));
    r.fixedEnds = m.GetBool(dlg::FitSSplineFixedEnds) ? 1 : 0;
}

void ReadModel(const DialogModel& m, TheoEdgesRequest& r) { r.tolerance = m.GetFloat(dlg::FitSSplineTolerance); }

void ReadModel(const DialogModel& m, FitPolylineRequest& r) { r.points = GetWhole(m, dlg::FitPolylinePoints); }

void ReadModel(const DialogModel& m, FitSSpline2Request& r)
{
    r.degree = GetWhole(m, dlg::FitSSpline2Degree);
    r.smoothing = m.GetFloat(dlg::FitSSpline2Smoothing);
    r.constrained = m.GetBool(dlg::FitSSpline2Constrained) ? 1 : 0;
}

bool AskFitBSpline(FitBSplineRequest& r) { return Ask(r); }
bool AskFitSSpline(FitSSplineRequest& r) { return Ask(r); }
bool AskTheoEdges(TheoEdgesRequest& r) { return Ask(r); }
bool AskFitPolyline(FitPolylineRequest& r) { return Ask(r); }
bool AskFitSSpline2(FitSSpline2Request& r) { return Ask(r); }

}   // namespace orvena::platform
