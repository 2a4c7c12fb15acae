#pragma once
// Start-up binding of the intraoral commands of the dispatcher: 33287
// "Store Feature Points" (the selection holds the feature cloud; a second
// stage asks "Select Meshes") and 33295 "Calculate Feature Points" on the
// selected meshes. And the application's "Options" of the intraoral scans
// (33281), which edits the settings record through CIOOptionsDlg.

#include "core/CORVASettings.h"

namespace orvena::scanners {

namespace cmd {
constexpr int StoreFeaturePoints = 33287;
constexpr int CalculateFeaturePoints = 33295;
constexpr int IntraOralOptions = 33281;
}   // namespace cmd

void RegisterIntraOralCommands();

// The body of the application's handler of 33281: the record copied into
// the dialog and, on OK, back. True for OK.
bool RunIntraOralOptions(CORVASettings::IntraOralSettings& record);

}   // namespace orvena::scanners
