#pragma once
// Start-up binding of the range-scan hole command of the dispatcher: 33152
// "Find Holes" on the selected meshes (CQRXFillHoles::FindHoles).

namespace orvena::scanners {

namespace cmd {
constexpr int RangeScanFindHoles = 33152;
}   // namespace cmd

void RegisterFillHoleCommands();

}   // namespace orvena::scanners
