#pragma once
// The window of the transition-curve angle tool, template 424 "Angles
// Transition Curve": the vertical slider (0-180) with its field, the
// horizontal slider (0-90) with its field, OK and Cancel.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildTovakAnglePanel();
// Adds the panel to the tools' window factory in place (call after
// RegisterToolPanels): template 424 gets it, every other template what the
// factory gave before.
void RegisterTovakAnglePanel();

}   // namespace orvena::dialogs
