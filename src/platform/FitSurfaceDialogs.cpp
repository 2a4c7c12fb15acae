#include "platform/FitSurfaceDialogs.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "platform/Services.h"

namespace orvena::platform {

namespace {

void AddWhole(DialogModel& m, int controlId, std::string label, uint32_t value)
{
    const int shown = static_cast<int>(std::min<uint32_t>(value, INT_MAX));
    m.AddInt(controlId, std::move(label), shown, 0, INT_MAX);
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

DialogModel MakeModel(const FitBSplineSurfRequest& r)
{
    DialogModel m(dlg::FitBSplineSurfTemplate, "Fitting Surface...");
    AddWhole(m, dlg::FitBSplineSurfDegreeU, "Degree u:", r.degreeU);
    AddWhole(m, dlg::FitBSplineSurfDegreeV, "Degree v:", r.degreeV);
    AddWhole(m, dlg::FitBSplineSurfControlPointsU, "Number of control points u:", r.controlPointsU);
    AddWhole(m, dlg::FitBSplineSurfControlPointsV, "Number of control points v:", r.controlPointsV);
    return m;
}

DialogModel MakeModel(const FitBezierRequest& r)
{
    DialogModel m(dlg::FitBezierTemplate, "Fit Bezier Patch...");
    AddWhole(m, dlg::FitBezierDegreeU, "Degree u:", r.degreeU);
    AddWhole(m, dlg::FitBezierDegreeV, "Degree v:", r.degreeV);
    return m;
}

void ReadModel(const DialogModel& m, FitBSplineSurfRequest& r)
{
    r.degreeU = GetWhole(m, dlg::FitBSplineSurfDegreeU);
    r.degreeV = GetWhole(m, dlg::FitBSplineSurfDegreeV);
    r.controlPointsU = GetWhole(m, dlg::FitBSplineSurfControlPointsU);
    r.controlPointsV = GetWhole(m, dlg::FitBSplineSurfControlPointsV);
}

void ReadModel(const DialogModel& m, FitBezierRequest& r)
{
    r.degreeU = GetWhole(m, dlg::FitBezierDegreeU);
    r.degreeV = GetWhole(m, dlg::FitBezierDegreeV);
}

bool AskFitBSplineSurf(FitBSplineSurfRequest& r) { return Ask(r); }
bool AskFitBezier(FitBezierRequest& r) { return Ask(r); }

}   // namespace orvena::platform
