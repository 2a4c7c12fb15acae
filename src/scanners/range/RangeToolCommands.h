#pragma once
// Start-up binding of the range-scan cloud tools to the dispatcher, each on
// the current selection.

namespace orvena::scanners {

namespace cmd {
constexpr int MergeRangeScans = 33150;
constexpr int SmoothRangeCloud = 33151;
constexpr int SegmentRangeScans = 33153;
constexpr int FakeRangeScans = 33156;
constexpr int SampleRangeCloud = 33164;
constexpr int FilterRangeScanBorder = 33165;
constexpr int PrepareRangeClouds = 33166;
constexpr int ClipRangeMesh = 33169;
}   // namespace cmd

void RegisterRangeToolCommands();

}   // namespace orvena::scanners
