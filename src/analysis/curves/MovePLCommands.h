#pragma once
// The prep-line moving tools:
// - "Move Prepline" (33432): gathers one stump mesh under "Select Stump"
//   into selection 2, leaving out selection 1, and opens "Move PL"
//   (CSliderPLDlg) on the curve first in selection 1 and the stump; no view
//   update, the tool runs on after the command returns. Without a curve
//   first in selection 1, or without a mesh at stage 2, nothing opens.
// - The "Prep-line point tool" hook of "Mesh Slices": the meshed stump's
//   triangulator goes to CMovePLPointDlg, which corrects the seam points.
//
// RegisterMovePLTools binds the command and installs the hook (start-up).

class CORVADoc;

namespace orvena::analysis {

constexpr int MovePrepline = 33432;
constexpr const char* SelectStumpPrompt = "Select Stump";

// Stage 2 of 33432: the tool on the first curve of selection 1 and the first
// mesh of selection 2; nothing when either is missing.
void OpenMovePL(CORVADoc& doc);

void RegisterMovePLTools();

}   // namespace orvena::analysis
