#pragma once
// Start-up binding of the range-scan artefact filters to the dispatcher;
// each runs on the selected point clouds.

namespace orvena::scanners {

namespace cmd {
constexpr int FilterArtefacts = 33175;
constexpr int SmoothNormals = 33176;
constexpr int QuadricFilter = 33177;
constexpr int QuadricFilterLimited = 33178;
constexpr int RemoveOutliers = 33179;
constexpr int SmoothBorderpoints = 33180;
}   // namespace cmd

void RegisterArtefactFilterCommands();

}   // namespace orvena::scanners
