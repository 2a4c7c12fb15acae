#pragma once
// The windows of the range-scan hole-filling tools: template 360 "Fill
// Holes" ("Select Hole:", the hole list 1138, the hole text 1366, "Fill
// Hole" 1369, OK and Cancel) and template 362 "Meshing + Fill Holes" (the
// result text 1237, OK and Cancel).

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildQRXFillHolePanel();
CToolPanel* BuildQRXFillHoleAutoPanel();
// Adds both panels to the tools' window factory in place (call after
// RegisterToolPanels): templates 360 and 362 get them, every other template
// what the factory gave before.
void RegisterQRXFillHolePanels();

}   // namespace orvena::dialogs
