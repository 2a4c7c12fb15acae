#pragma once
// Start-up binding of the out-of-core module's artefact filter to the
// dispatcher; it runs on the selected point clouds.

namespace orvena::scanners {

namespace cmd {
constexpr int FilterOutOfCoreArtefacts = 33236;
}   // namespace cmd

void RegisterOutOfCoreFilterCommands();

}   // namespace orvena::scanners
