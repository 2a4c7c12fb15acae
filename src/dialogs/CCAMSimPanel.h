#pragma once
// The milling player's panel (template 389): a row of eleven picture
// buttons, each with its tooltip from the string table under its control
// id. The player's logic is CCAMSimulationDlg (cam library); the panel only
// reports the clicks and marks "Stop" as the button the fast moves watch.
//
// User-interface thread only.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildCAMSimPanel();
// Registers the panel for template 389 and makes the player the CAM
// import's player starter; once at start-up.
void RegisterCAMSimPanel();

}   // namespace orvena::dialogs
