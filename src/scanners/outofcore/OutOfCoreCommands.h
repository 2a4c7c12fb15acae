#pragma once
// Start-up binding of the out-of-core pipeline: the commands 33213
// "Matching" (the selected scans matched and merged into one cloud) and
// 33391 "Jaw Alignment" (a second selection "Select Stump Scans" of point
// clouds, aligned into the first), and the patch stitching's matching and
// merge slots (orvena::mesh::SetOutOfCoreMerging).

namespace orvena::scanners {

namespace cmd {
constexpr int MatchAndMergeOutOfCoreScans = 33213;
constexpr int AlignStumpsIntoJaw = 33391;
}   // namespace cmd

// Binds both commands and installs the stitching's slots.
void RegisterOutOfCoreCommands();
// The stitching's slots alone: CWU_Main::ExecuteMatching and
// CWU_Main::MergeFilterSample on the application's current document and
// monitor.
void InstallOutOfCoreMerging();

}   // namespace orvena::scanners
