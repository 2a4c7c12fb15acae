/*
 * Opens the re-scan dialog on a list of scans, from command 33189 or from a direct caller, who
 * gets the pointer back.
 */
#include "scanners/range/ReScanCommands.h"

#include "scanners/range/CQRXReScanDlg.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

CQRXReScanDlg* OpenReScanTool(const std::vector<CORVAObject*>& scans)
{
    // Heap-allocated, since the window stays open after the return.
    auto* tool = new CQRXReScanDlg;
    tool->SetObjectList(scans);
    tool->Create(CQRXReScanDlg::IDD);
    tool->ShowWindow();
    return tool;
}

void RegisterReScanCommands()
{
    BindRangeTool(cmd::ReScan, "CQRXReScanDlg", CQRXReScanDlg::IDD,
                  [](const std::vector<CORVAObject*>& scans) { OpenReScanTool(scans); });
}

}   // namespace orvena::scanners
