#pragma once
// Start-up binding of the out-of-core run through files: command 33351
// "Matching" matches the selected scans and merges their full point files
// into fincloud.psc in the user's data folder; on success the document is
// emptied for good.

namespace orvena::scanners {

namespace cmd {
constexpr int MatchOutOfCoreFiles = 33351;
}   // namespace cmd

void RegisterOutOfCoreFileCommands();

}   // namespace orvena::scanners
