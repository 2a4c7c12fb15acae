#pragma once
// Start-up binding of the range-scan matching command of the dispatcher:
// 33154 "Matching" matches the selected scans in two levels after asking
// the parameters (CQRXMatchingDlg) and replaces them by their matched copies.

namespace orvena::scanners {

namespace cmd {
constexpr int MatchRangeScans = 33154;
}   // namespace cmd

void RegisterRangeMatchingCommands();

}   // namespace orvena::scanners
