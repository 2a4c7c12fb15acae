#pragma once
// Start-up binding of the wax-up commands. Each takes the selected mesh and
// then gathers a second mesh ("Select Stump" or "Select Subtrahend") before
// it runs CWU_WaxUpDiff.

namespace orvena::scanners {

namespace cmd {
constexpr int WaxUpDifference = 33341;
constexpr int AlignWaxUp = 33344;
constexpr int MeshDifference = 33444;
}   // namespace cmd

void RegisterWaxUpCommands();

}   // namespace orvena::scanners
