#pragma once
// Start-up binding of the range-scan pipeline's commands of the dispatcher,
// both on the selected clouds: 33146 "Matching" replaces the selected scans
// by one merged cloud (it cannot be undone), 33147 "Meshing" meshes each
// selected cloud.

namespace orvena::scanners {

namespace cmd {
constexpr int MatchAndMergeRangeScans = 33146;
constexpr int MeshRangeClouds = 33147;
}   // namespace cmd

void RegisterRangePipelineCommands();

}   // namespace orvena::scanners
