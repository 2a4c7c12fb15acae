#pragma once
// The window of the jaw curve tool, template 444 "Create IO Curve": the
// fields "Line Length:" (1597, mm), "Half Line Angle:" (1598, deg) and
// "Circle Radius:" (1599, mm) with their units, OK and Cancel. Each field
// tells the tool when it loses the focus.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildIOCreateCrvPanel();
// Adds the panel to the tools' window factory in place (call after
// RegisterToolPanels): template 444 gets it, every other template what the
// factory gave before.
void RegisterIOCreateCrvPanel();

}   // namespace orvena::dialogs
