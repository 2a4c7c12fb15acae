#pragma once
// The dispatcher's entries of the model creation:
// - "Unify Z-Level" (33462, "Brings complete model on the same Z-level")
//   opens the clipping-plane tool on template 108 with the selection as its
//   object list. Only a triangle mesh with triangles as first selected object
//   can be unified: for anything else the command opens nothing.
// - "Create Model" with caps (33461) starts on the selected stumps and asks
//   with "Select Jaw" for the jaw.
// - "Create Model" (33371) starts on the selected preparation lines and asks
//   with "Select Jaw" for one triangle mesh; "Unify Z-Level" (33400) starts on
//   the selected stumps and asks with "Select PL" for one or more preparation
//   lines. Both then run their CORVACreateModel command on the two sets.

class CORVADoc;
class CCreateModelClipDlg;

namespace orvena::modelling {

// The open clipping-plane tool, or null with nothing opened.
CCreateModelClipDlg* OpenUnifyZLevelTool(CORVADoc& doc);
// Binds 33371, 33400, 33461 and 33462 in the dispatcher (start-up).
void RegisterCreateModelCommands();

}   // namespace orvena::modelling
