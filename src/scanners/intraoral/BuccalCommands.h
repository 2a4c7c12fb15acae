#pragma once
// Start-up binding of the buccal-view commands of the dispatcher: 33420 the
// row features of the selected range-image meshes, 33423 "Segment Buccal
// View" (the selection holds the meshes; a second stage asks "Select Feature
// Clouds") and 33425 "Filter Parts" on the selected parts.

namespace orvena::scanners {

namespace cmd {
constexpr int BuccalFeaturePoints = 33420;
constexpr int SegmentBuccalView = 33423;
constexpr int FilterParts = 33425;
}   // namespace cmd

void RegisterBuccalCommands();

}   // namespace orvena::scanners
