#pragma once
// Start-up binding of the re-scan tool: command 33189 opens CQRXReScanDlg on
// the selected range scans.

#include <vector>

class CORVAObject;
class CQRXReScanDlg;

namespace orvena::scanners {

namespace cmd {
constexpr int ReScan = 33189;
}   // namespace cmd

// The tool on the scans, its window created and shown.
CQRXReScanDlg* OpenReScanTool(const std::vector<CORVAObject*>& scans);

void RegisterReScanCommands();

}   // namespace orvena::scanners
