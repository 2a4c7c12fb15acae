#pragma once
// The windows of the two scan simulation tools: template 480 "Scan
// Simulation" (width, height, X and Y resolution, frustum angle, hit angle,
// maximum depth) and template 482 "IO Scan Simulation" (width, height, point
// and line resolution, hit angle, noise X, Y, Z), each under the heading
// "Scanner Parameters:" with its units, OK and "Abbrechen". The edits are
// read by the tools at every pick.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildScanSimPanel();
CToolPanel* BuildIOScanSimPanel();
// Adds both panels to the tools' window factory in place (call after
// RegisterToolPanels): templates 480 and 482 get theirs, every other
// template what the factory gave before. Also makes the form of "Add
// Positioning Error" (483) the window of its model.
void RegisterScanSimPanels();

}   // namespace orvena::dialogs
