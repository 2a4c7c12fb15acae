#pragma once
// Start-up binding of the range-scan artefact filters to the dispatcher;
// each runs on the selected point clouds.

namespace orvena::scanners {

namespace cmd {
constexpr int FilterRangeArtefacts = 33175;
constexpr int SmoothRangeNormals = 33176;
constexpr int QuadricFilterRange = 33177;
constexpr int QuadricFilterRangeLimited = 33178;
constexpr int RemoveRangeOutliers = 33179;
constexpr int SmoothRangeBorderpoints = 33180;
}   // namespace cmd

void RegisterArtefactFilterCommands();

}   // namespace orvena::scanners
