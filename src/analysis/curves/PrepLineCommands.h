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

#include <functional>

#include "document/CommandCase.h"

class CORVADoc;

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
// The curve-aligned inlay detection: 33202 "Curve-Aligned Sections" and 33209
// "Prepline" open the debug view of every run (mode 1) and add nothing;
// 33208 "Prepline" detects on every selected object (mode 0) when more than
// one is selected and hands a single object to the route set below.
constexpr int DetectInlayCurveAlignedSections = 33202;
constexpr int DetectInlayCurveAlignedPrepline = 33208;
constexpr int DetectInlayCurveAlignedDebug = 33209;

void RegisterPrepLineDispatch();

// Command 33208: with one selected object the route (when set) opens the tool
// that object's kind calls for, with the command's id, and the case returns;
// with several objects the detection runs in mode 0 on the selection and the
// case leaves (the view update follows).
orvena::document::CaseEnd DetectInlayCurveAligned(CORVADoc& doc);
// Sets the route of a single selected object for the inlay line commands
// (an empty function: none).
void SetSingleObjectInlayRoute(std::function<void(CORVADoc&, int commandId)> route);

}   // namespace orvena::analysis
