/*
 * Converts the curve fit requests to dialog models and back, one MakeModel and ReadModel pair per
 * request type, with overload resolution choosing the pair. Whole numbers go through AddWhole and
 * GetWhole, which limit them to 0 to INT_MAX in both directions. A control added in MakeModel but
 * left out of ReadModel would silently lose the user's entry, so change both together.
 */
#include "platform/FitCurveDialogs.h"

#include <algorithm>
#include <climits>

#include "platform/AskThroughModel.h"
#include "platform/Services.h"

namespace orvena::platform {

DialogModel MakeModel(const FitBSplineRequest& r)
{
    DialogModel m(dlg::FitBSplineTemplate, "Fitting Curve...");
    m.AddWhole(dlg::FitBSplineDegree, "Degree:", r.degree);
    m.AddWhole(dlg::FitBSplineControlPoints, "Number of control points:", r.controlPoints);
    return m;
}

DialogModel MakeModel(const FitSSplineRequest& r)
{
    DialogModel m(dlg::FitSSplineTemplate, "Fitting curve...");
    m.AddFloat(dlg::FitSSplineTolerance, "Tolerance:", r.tolerance);
    m.AddBool(dlg::FitSSplineFixedEnds, "Fixed Ends", r.fixedEnds != 0);
    return m;
}

// Uses the template of FitSSplineRequest but adds the tolerance alone, so the model has no field
// for the "Fixed Ends" control.
DialogModel MakeModel(const TheoEdgesRequest& r)
{
    DialogModel m(dlg::FitSSplineTemplate, "Fitting curve...");
    m.AddFloat(dlg::FitSSplineTolerance, "Tolerance:", r.tolerance);
    return m;
}

DialogModel MakeModel(const FitPolylineRequest& r)
{
    DialogModel m(dlg::FitPolylineTemplate, "Fit Polyline...");
    m.AddWhole(dlg::FitPolylinePoints, "Number of points:", r.points);
    return m;
}

DialogModel MakeModel(const FitSSpline2Request& r)
{
    DialogModel m(dlg::FitSSpline2Template, "Fitting curve...");
    m.AddWhole(dlg::FitSSpline2Degree, "Degree:", r.degree);
    m.AddFloat(dlg::FitSSpline2Smoothing, "Smoothing:", r.smoothing);
    // AddBool returns the stored field, which is disabled in place; the flag still shows the
    // request's value.
    m.AddBool(dlg::FitSSpline2Constrained, "&Constrained", r.constrained != 0).enabled = false;
    return m;
}

void ReadModel(const DialogModel& m, FitBSplineRequest& r)
{
    r.degree = m.GetWhole(dlg::FitBSplineDegree);
    r.controlPoints = m.GetWhole(dlg::FitBSplineControlPoints);
}

void ReadModel(const DialogModel& m, FitSSplineRequest& r)
{
    // Narrowed to float here, while the tolerance of TheoEdgesRequest stays a double throughout.
    r.tolerance = static_cast<float>(m.GetFloat(dlg::FitSSplineTolerance));
    r.fixedEnds = m.GetBool(dlg::FitSSplineFixedEnds) ? 1 : 0;
}

// Must not ask for the fixed ends flag: its MakeModel never adds that field, and GetBool would
// throw std::out_of_range.
void ReadModel(const DialogModel& m, TheoEdgesRequest& r) { r.tolerance = m.GetFloat(dlg::FitSSplineTolerance); }

void ReadModel(const DialogModel& m, FitPolylineRequest& r) { r.points = m.GetWhole(dlg::FitPolylinePoints); }

void ReadModel(const DialogModel& m, FitSSpline2Request& r)
{
    r.degree = m.GetWhole(dlg::FitSSpline2Degree);
    r.smoothing = m.GetFloat(dlg::FitSSpline2Smoothing);
    // Being disabled does not stop the read, so a preset of 1 comes back as 1 unless something
    // changes the model's flag.
    r.constrained = m.GetBool(dlg::FitSSpline2Constrained) ? 1 : 0;
}

bool AskFitBSpline(FitBSplineRequest& r) { return AskThroughModel(r); }
bool AskFitSSpline(FitSSplineRequest& r) { return AskThroughModel(r); }
bool AskTheoEdges(TheoEdgesRequest& r) { return AskThroughModel(r); }
bool AskFitPolyline(FitPolylineRequest& r) { return AskThroughModel(r); }
bool AskFitSSpline2(FitSSpline2Request& r) { return AskThroughModel(r); }

}   // namespace orvena::platform
