#pragma once
// Start-up binding of the intraoral commands of the dispatcher: 33287
// "Store Feature Points" (the selection holds the feature cloud; a second
// stage asks "Select Meshes") and 33295 "Calculate Feature Points" on the
// selected meshes. The application binds its "Options" of the intraoral
// scans (33281) itself (RunIntraOralOptions, CIOOptionsDlg.h).

namespace orvena::scanners {

namespace cmd {
constexpr int StoreFeaturePoints = 33287;
constexpr int CalculateFeaturePoints = 33295;
constexpr int IntraOralOptions = 33281;
}   // namespace cmd

void RegisterIntraOralCommands();

}   // namespace orvena::scanners
