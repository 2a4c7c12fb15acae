#pragma once
// Start-up binding of the out-of-core matching command of the dispatcher:
// 33234 "Matching" matches the selected scans in two levels (CWU_Matching,
// dialog presets fixed) and replaces them by their matched copies.

namespace orvena::scanners {

namespace cmd {
constexpr int MatchOutOfCoreScans = 33234;
}   // namespace cmd

void RegisterOutOfCoreMatchingCommands();

}   // namespace orvena::scanners
