#pragma once
// The dispatcher's entry of the clipping-plane tool: "Unify Z-Level"
// (33462, "Brings complete model on the same Z-level") opens the tool on
// template 108 with the selection as its object list. Only a triangle mesh
// with triangles as first selected object can be unified: for anything else
// the command opens nothing.

class CORVADoc;
class CCreateModelClipDlg;

namespace orvena::modelling {

// The open tool, or null with nothing opened.
CCreateModelClipDlg* OpenUnifyZLevelTool(CORVADoc& doc);
// Binds 33462 in the dispatcher (start-up).
void RegisterCreateModelCommands();

}   // namespace orvena::modelling
