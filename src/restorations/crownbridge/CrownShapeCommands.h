#pragma once
// Start-up binding of the crown shape toolkit's commands to the dispatcher.

namespace orvena::restorations {

namespace cmd {
// "Mesh Shape": the selected shape clouds as meshes with border clouds.
constexpr int MeshShape = 33358;
}   // namespace cmd

void RegisterCrownShapeCommands();

}   // namespace orvena::restorations
