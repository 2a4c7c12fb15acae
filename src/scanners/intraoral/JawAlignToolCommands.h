#pragma once
// Start-up binding of the jaw-alignment tool commands of the dispatcher:
// 33409 "Filter" on the selection; 33426 "Align Parts" (the selection's first
// object moves; a second stage asks "Fixed Part" for one point cloud, the
// selection excluded); 33427 "Apply Trafo" (a second stage asks "Select
// Transformed Object" for one cloud or mesh whose stored frame moves copies
// of the selection).

namespace orvena::scanners {

namespace cmd {
constexpr int JawAlignFilter = 33409;
constexpr int JawAlignAlignParts = 33426;
constexpr int JawAlignApplyTrafo = 33427;
}   // namespace cmd

void RegisterJawAlignToolCommands();

}   // namespace orvena::scanners
