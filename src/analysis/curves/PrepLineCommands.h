#pragma once
// The stump preparation-line detection's dispatcher commands on the
// selected objects: 33127 "Prepline" with the debug view of the run
// (mode 1), 33142 "Undercuts" with the undercut display (mode 2) and 33243
// "Prepline" with the debug view after black tracking (mode 1, the
// detection's black-tracking switch set), none of which adds an object; and
// 33197 "Find Base", which adds the base curve and direction of every
// selected inlay cloud or mesh. No menu of this edition sends them.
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

void RegisterPrepLineDispatch();

}   // namespace orvena::analysis
