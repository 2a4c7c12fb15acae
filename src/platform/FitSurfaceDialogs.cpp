/*
 * Carries the degrees and control point counts of the two surface fits into dialog models and
 * back. The counts and degrees are limited to 0 to INT_MAX on the way in and again on the way out,
 * but no relation between degree and number of control points is checked here.
 */
#include "platform/FitSurfaceDialogs.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "platform/AskThroughModel.h"
#include "platform/Services.h"

namespace orvena::platform {

// A preset above INT_MAX does not survive the round trip: 3000000000 is shown, and read back after
// OK, as 2147483647.
DialogModel MakeModel(const FitBSplineSurfRequest& r)
{
    DialogModel m(dlg::FitBSplineSurfTemplate, "Fitting Surface...");
    m.AddWhole(dlg::FitBSplineSurfDegreeU, "Degree u:", r.degreeU);
    m.AddWhole(dlg::FitBSplineSurfDegreeV, "Degree v:", r.degreeV);
    m.AddWhole(dlg::FitBSplineSurfControlPointsU, "Number of control points u:", r.controlPointsU);
    m.AddWhole(dlg::FitBSplineSurfControlPointsV, "Number of control points v:", r.controlPointsV);
    return m;
}

DialogModel MakeModel(const FitBezierRequest& r)
{
    DialogModel m(dlg::FitBezierTemplate, "Fit Bezier Patch...");
    // The degree ids have the same numbers as those of the B-spline surface dialog; the template
    // id tells the two dialogs apart.
    m.AddWhole(dlg::FitBezierDegreeU, "Degree u:", r.degreeU);
    m.AddWhole(dlg::FitBezierDegreeV, "Degree v:", r.degreeV);
    return m;
}

void ReadModel(const DialogModel& m, FitBSplineSurfRequest& r)
{
    r.degreeU = m.GetWhole(dlg::FitBSplineSurfDegreeU);
    r.degreeV = m.GetWhole(dlg::FitBSplineSurfDegreeV);
    r.controlPointsU = m.GetWhole(dlg::FitBSplineSurfControlPointsU);
    r.controlPointsV = m.GetWhole(dlg::FitBSplineSurfControlPointsV);
}

void ReadModel(const DialogModel& m, FitBezierRequest& r)
{
    r.degreeU = m.GetWhole(dlg::FitBezierDegreeU);
    r.degreeV = m.GetWhole(dlg::FitBezierDegreeV);
}

bool AskFitBSplineSurf(FitBSplineSurfRequest& r) { return AskThroughModel(r); }
bool AskFitBezier(FitBezierRequest& r) { return AskThroughModel(r); }

}   // namespace orvena::platform
