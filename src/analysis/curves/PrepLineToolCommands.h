#pragma once
// The preparation-line commands that open a tool for the selected object: a
// triangle mesh opens the curve tool (CPreplineDlg) with the curve type of
// the command, any other object the correction tool (CPLInlayCorrectionDlg)
// in the command's detection mode. No menu of this edition sends them.
//
// 33120 "Prepline" (stump): two or more objects run the stump detection on
// all of them (mode 0) and open no tool; one mesh: curve type 0; one other
// object: the correction tool, mode 0. 33244 the same with black tracking
// first (in the detection, the curve tool or the correction tool), and no
// view update after opening a tool (33120 updates the views after either).
// 33131 "Prepline" (inlay): the correction tool, mode 1, for any selection.
// The tool commands return without the view update.
// 33208 "Prepline" (inlay) with one object: curve type 2 for a mesh, else
// the correction tool in mode 2 (the curve-aligned detection's command
// routes a single object here).
// 33210 "Interactive Prepline": the first object decides: curve type -1 for
// a mesh, else the correction tool without detection (mode -1).
// An empty selection opens nothing.

class CORVADoc;

namespace orvena::analysis {

constexpr int DetectStumpPrepLine = 33120;
constexpr int DetectStumpPrepLineBlack = 33244;
constexpr int DetectInlayPrepLine = 33131;
constexpr int InteractivePrepLine = 33210;

// Opens the tool the first selected object needs for the command (one of
// the ids above or 33208); false when it opened nothing.
bool OpenPrepLineTool(CORVADoc& doc, int commandId);

// Binds 33120, 33244, 33131 and 33210 in the dispatcher and sets the
// single-object route of 33208 (RegisterPrepLineDispatch binds 33208).
void RegisterPrepLineToolDispatch();

}   // namespace orvena::analysis
