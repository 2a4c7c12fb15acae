#pragma once
// The window of the re-scan tool, template 369 "Re-Scan": "Add Scan",
// "Skip Scan", "Align View" and "<--" in the top row, the group "Directions"
// with the radio buttons "Off", "Center" and "Points", OK and Cancel, and one
// line of status text at the bottom.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildReScanPanel();
// Adds the panel to the tools' window factory in place (call after
// RegisterToolPanels): template 369 gets it, every other template what the
// factory gave before.
void RegisterReScanPanel();

}   // namespace orvena::dialogs
