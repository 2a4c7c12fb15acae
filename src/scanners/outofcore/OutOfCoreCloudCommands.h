#pragma once
// Start-up binding of the out-of-core cloud tools to the dispatcher, each on
// the current selection.

namespace orvena::scanners {

namespace cmd {
constexpr int MergeOutOfCoreScans = 33235;
constexpr int SampleOutOfCoreCloud = 33237;
constexpr int SmoothOutOfCoreCloud = 33238;
}   // namespace cmd

void RegisterOutOfCoreCloudCommands();

}   // namespace orvena::scanners
