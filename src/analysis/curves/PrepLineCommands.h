#pragma once
// The stump preparation-line detection's dispatcher commands on the
// selected objects: 33127 "Prepline" with the debug view of the run
// (mode 1), 33142 "Undercuts" with the undercut display (mode 2) and 33243
// "Prepline" with the debug view after black tracking (mode 1, the
// detection's black-tracking switch set). None adds an object; no menu of
// this edition sends them.

namespace orvena::analysis {

constexpr int DetectPrepLineDebug = 33127;
constexpr int DisplayStumpUndercuts = 33142;
constexpr int DetectPrepLineBlackDebug = 33243;

void RegisterPrepLineDispatch();

}   // namespace orvena::analysis
