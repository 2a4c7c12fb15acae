#pragma once
// Start-up binding of the shape builder's command to the dispatcher.

namespace orvena::restorations {

namespace cmd {
// "Build Shape": the selected meshes, then their border clouds ("Select
// Shape Border"), built into shape meshes.
constexpr int BuildShape = 33361;
}   // namespace cmd

void RegisterShapingCommands();

}   // namespace orvena::restorations
