#pragma once
// The panel of the stabilizer tool, template 504 "Add Stabilizer".
// RegisterCastStabilizerPanel() makes it the tool's window at start-up.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildCastStabilizerPanel();
void RegisterCastStabilizerPanel();

}   // namespace orvena::dialogs
