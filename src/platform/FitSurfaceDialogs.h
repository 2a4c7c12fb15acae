#pragma once
// The parameter dialogs of the surface fit commands as Qt-free requests, in
// the manner of FitCurveDialogs.h: each request becomes a DialogModel with
// the dialog's template id and control ids, goes through Ui().RunDialog, and
// is read back only after OK.
//
//   FitBSplineSurfRequest r;                 // the command's preset
//   r.controlPointsU = r.controlPointsV = 10;
//   if (!AskFitBSplineSurf(r)) return;       // Cancel: nothing changes
//
// Whole numbers are unsigned: the models give them the range 0 … INT_MAX and
// read a negative answer as 0. The defaults are the dialogs' own; a command
// writes its preset before asking.

#include <cstdint>

#include "platform/DialogModel.h"

namespace orvena::platform {

namespace dlg {
// "Fitting Surface...": degrees and numbers of control points in u and v.
constexpr int FitBSplineSurfTemplate = 187;
constexpr int FitBSplineSurfDegreeU = 1017;
constexpr int FitBSplineSurfDegreeV = 1018;
constexpr int FitBSplineSurfControlPointsU = 1019;
constexpr int FitBSplineSurfControlPointsV = 1020;
// "Fit Bezier Patch...": the two degrees.
constexpr int FitBezierTemplate = 188;
constexpr int FitBezierDegreeU = 1017;
constexpr int FitBezierDegreeV = 1018;
}   // namespace dlg

struct FitBSplineSurfRequest {
    uint32_t degreeU = 3;
    uint32_t degreeV = 3;
    uint32_t controlPointsU = 0;
    uint32_t controlPointsV = 0;
};

struct FitBezierRequest {
    uint32_t degreeU = 3;
    uint32_t degreeV = 3;
};

DialogModel MakeModel(const FitBSplineSurfRequest& r);
DialogModel MakeModel(const FitBezierRequest& r);

void ReadModel(const DialogModel& m, FitBSplineSurfRequest& r);
void ReadModel(const DialogModel& m, FitBezierRequest& r);

// Runs the dialog; true (and the request updated) when the user pressed OK.
bool AskFitBSplineSurf(FitBSplineSurfRequest& r);
bool AskFitBezier(FitBezierRequest& r);

}   // namespace orvena::platform
