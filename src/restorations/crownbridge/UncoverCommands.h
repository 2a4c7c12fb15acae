#pragma once
// Start-up binding of "Uncover PL" and "Repair Intersections" of the glue
// tool. Uncover PL takes the mesh as the first selected object and asks for
// the hidden preparation line ("Select Hidden PL", one point cloud); with
// the neighbouring line (33605) it asks for that one too ("Select Neighbored
// PL", the hidden line left out). Repair Intersections runs on the selection.

namespace orvena::restorations {

namespace cmd {
constexpr int RepairIntersections = 33527;
constexpr int UncoverPLWithNeighbour = 33605;
constexpr int UncoverPL = 33607;
}   // namespace cmd

constexpr const char* SelectHiddenPLPrompt = "Select Hidden PL";
constexpr const char* SelectNeighboredPLPrompt = "Select Neighbored PL";

void RegisterUncoverCommands();

}   // namespace orvena::restorations
