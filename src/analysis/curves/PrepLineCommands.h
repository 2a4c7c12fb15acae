#pragma once
// The preparation-line detections' dispatcher commands on the selected
// objects: the stump detection's 33127 "Prepline" with the debug view of the
// run (mode 1), 33142 "Undercuts" with the undercut display (mode 2) and
// 33243 "Prepline" with the debug view after black tracking (mode 1, the
// detection's black-tracking switch set), none of which adds an object;
// 33197 "Find Base", which adds the base curve and direction of every
// selected inlay cloud or mesh; and the guide-curve inlay detection's
// commands below. No menu of this edition sends them.
//
// The inlay detection on radial sections: 33200 opens the debug view of the
// run (mode 1), 33201 runs it plain (mode 0), which finds no line and names
// the object in a message. Neither adds an object.

namespace orvena::analysis {

constexpr int DetectPrepLineDebug = 33127;
constexpr int DisplayStumpUndercuts = 33142;
constexpr int DetectPrepLineBlackDebug = 33243;
constexpr int FindInlayBase = 33197;
constexpr int DetectInlayRadialDebug = 33200;
constexpr int DetectInlayRadial = 33201;
// The guide-curve inlay detection: 33132 "Prepline" with the debug view of
// the run (mode 1), 33198 "Estimation" adding the estimated line (mode 0),
// 33199 "Estimation" with the estimation's debug view (mode 1).
constexpr int DetectInlayPrepLineDebug = 33132;
constexpr int CalculateInlayEstimation = 33198;
constexpr int CalculateInlayEstimationDebug = 33199;

void RegisterPrepLineDispatch();

}   // namespace orvena::analysis
