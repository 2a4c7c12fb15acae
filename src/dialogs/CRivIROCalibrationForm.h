#pragma once
// The window of the Velkor calibration dialogs, template 333
// "Kalibrierung...": the label "Beschreibung:" over the description of the
// current data set (1328), "&Laden" (3, the default button) and "&Weiter"
// (4), then "&Kalibrierung" (OK) and "&Abbrechen" (Cancel). The XY and the
// rotation-axis calibration dialogs share it. It places itself with its
// right edge 3 pixels left of the main window's right edge and its bottom on
// the active view's bottom.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildRivIROCalibrationPanel();
// Adds the panel to the tools' window factory in place (call after
// RegisterToolPanels): template 333 gets it, every other template what the
// factory gave before.
void RegisterRivIROCalibrationPanel();

}   // namespace orvena::dialogs
