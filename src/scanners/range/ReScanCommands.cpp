#include "scanners/range/ReScanCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXReScanDlg.h"

namespace orvena::scanners {

CQRXReScanDlg* OpenReScanTool(const std::vector<CORVAObject*>& scans)
{
    auto* tool = new CQRXReScanDlg;
    tool->SetObjectList(scans);
    tool->Create(CQRXReScanDlg::IDD);
    tool->ShowWindow();
    return tool;
}

void RegisterReScanCommands()
{
    CORVADispatcher::Register(
        cmd::ReScan, [](CORVADoc& doc) { OpenReScanTool(doc.m_Selection1); }, false);
}

}   // namespace orvena::scanners
