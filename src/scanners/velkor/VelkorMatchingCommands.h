#pragma once
// Start-up binding of the rotary matching of Velkor scans: 33188 "Matching"
// on the selected point clouds (CRivIROMatching::MatchRotaryScans).

namespace orvena::scanners {

namespace cmd {
constexpr int VelkorRotaryMatching = 33188;
}   // namespace cmd

void RegisterVelkorMatchingCommands();

}   // namespace orvena::scanners
