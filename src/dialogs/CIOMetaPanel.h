#pragma once
// The window of the intraoral merge tool, template 403: a borderless bar of
// seven picture buttons, 22 x 21 dialog units each from left to right (Add
// Scan, Delete Last Scan, Interactive Alignment, Pick Point Alignment, Best
// Fit Registration, Merge And Exit, Abort). Each button shows the pictures
// named after its caption with the endings "U" (up), "D" (down), "F"
// (focused) and "X" (disabled), and the tooltip of the string table entry
// with its id. Return and Escape go to the tool's key handling.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildIOMetaPanel();
// Adds the panel to the tools' window factory in place (call after
// RegisterToolPanels): template 403 gets it, every other template what the
// factory gave before.
void RegisterIOMetaPanel();

}   // namespace orvena::dialogs
