#pragma once
// Start-up binding of the reduction-area finders to the dispatcher; each runs
// on the primary selection of shape meshes.

namespace orvena::restorations {

namespace cmd {
constexpr int FindReductionAreaMolar = 33385;
constexpr int FindReductionAreaFront = 33386;
}   // namespace cmd

void RegisterFindAreaCommands();

}   // namespace orvena::restorations
