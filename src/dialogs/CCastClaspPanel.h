#pragma once
// The clasp tool's panel, template 497 "Clasp": the profile and arm type
// lists, the width, height and offset fields with their "mm" units, the
// Define button and, in its place once the contour is accepted, the Adjust
// list with its label; OK (default) and Cancel.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildClaspPanel();
// Adds the panel to the tool panels at start-up (after RegisterToolPanels).
void RegisterClaspPanel();

}   // namespace orvena::dialogs
