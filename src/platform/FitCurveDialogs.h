#pragma once
// The parameter dialogs of the curve fit commands as Qt-free requests, in the
// manner of StandardDialogs.h: each request becomes a DialogModel with the
// dialog's template id and control ids, goes through Ui().RunDialog, and is
// read back only after OK.
//
//   FitSSplineRequest r;                     // the command's preset
//   r.tolerance = 0.5f;
//   if (!AskFitSSpline(r)) return;           // Cancel: nothing changes
//   Fit(r.tolerance, r.fixedEnds != 0);
//
// Whole numbers are unsigned: the models give them the range 0 … INT_MAX,
// and the forms refuse a negative entry. The defaults are the dialogs' own;
// a command writes its preset before asking.

#include <cstdint>

#include "platform/DialogModel.h"

namespace orvena::platform {

namespace dlg {
// "Fitting Curve...": B-spline degree and number of control points.
constexpr int FitBSplineTemplate = 147;
constexpr int FitBSplineDegree = 1017;
constexpr int FitBSplineControlPoints = 1018;
// "Fitting curve...": tolerance in millimetres and "Fixed Ends".
constexpr int FitSSplineTemplate = 149;
constexpr int FitSSplineTolerance = 1017;
constexpr int FitSSplineFixedEnds = 1070;
// "Fit Polyline...": number of points.
constexpr int FitPolylineTemplate = 171;
constexpr int FitPolylinePoints = 1017;
// "Fitting curve...": degree, smoothing and the disabled "&Constrained".
constexpr int FitSSpline2Template = 177;
constexpr int FitSSpline2Degree = 1017;
constexpr int FitSSpline2Smoothing = 1018;
constexpr int FitSSpline2Constrained = 1070;
}   // namespace dlg

struct FitBSplineRequest {
    uint32_t degree = 3;
    uint32_t controlPoints = 0;
};

struct FitSSplineRequest {
    float tolerance = 0.0f;   // mm
    int fixedEnds = 0;
};

// The same form asked for its tolerance only: the model carries the edit
// alone, and "Fixed Ends" is neither preset nor read.
struct TheoEdgesRequest {
    double tolerance = 0.1;   // mm
};

struct FitPolylineRequest {
    uint32_t points = 0;
};

struct FitSSpline2Request {
    uint32_t degree = 0;
    double smoothing = 0.0;
    // Shown disabled; on, the command fits degree 3 whatever the degree says.
    int constrained = 0;
};

DialogModel MakeModel(const FitBSplineRequest& r);
DialogModel MakeModel(const FitSSplineRequest& r);
DialogModel MakeModel(const TheoEdgesRequest& r);
DialogModel MakeModel(const FitPolylineRequest& r);
DialogModel MakeModel(const FitSSpline2Request& r);

void ReadModel(const DialogModel& m, FitBSplineRequest& r);
void ReadModel(const DialogModel& m, FitSSplineRequest& r);
void ReadModel(const DialogModel& m, TheoEdgesRequest& r);
void ReadModel(const DialogModel& m, FitPolylineRequest& r);
void ReadModel(const DialogModel& m, FitSSpline2Request& r);

// Runs the dialog; true (and the request updated) when the user pressed OK.
bool AskFitBSpline(FitBSplineRequest& r);
bool AskFitSSpline(FitSSplineRequest& r);
bool AskTheoEdges(TheoEdgesRequest& r);
bool AskFitPolyline(FitPolylineRequest& r);
bool AskFitSSpline2(FitSSpline2Request& r);

}   // namespace orvena::platform
