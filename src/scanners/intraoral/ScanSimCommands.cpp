#include "scanners/intraoral/ScanSimCommands.h"

#include <utility>

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CIOScanSimDlg.h"
#include "scanners/intraoral/CIOScanSimulation.h"
#include "scanners/intraoral/CORVAScanSimDlg.h"

namespace orvena::scanners {

namespace {

// The tool on the objects, its window created and shown.
void ShowTool(CInteractionDlg& tool, std::vector<CORVAObject*> objects, int templateId)
{
    tool.SetObjectList(objects);
    tool.Create(templateId);
    tool.ShowWindow();
}

}   // namespace

CORVAScanSimDlg* OpenScanSimulationTool(std::vector<CORVAObject*> objects)
{
    auto* tool = new CORVAScanSimDlg;
    ShowTool(*tool, std::move(objects), CORVAScanSimDlg::IDD);
    return tool;
}

CIOScanSimDlg* OpenIOScanSimulationTool(std::vector<CORVAObject*> objects)
{
    auto* tool = new CIOScanSimDlg;
    ShowTool(*tool, std::move(objects), CIOScanSimDlg::IDD);
    return tool;
}

void RegisterScanSimCommands()
{
    // The tools return at once and redraw the views themselves.
    CORVADispatcher::Register(
        cmd::ScanSimulation, [](CORVADoc& doc) { OpenScanSimulationTool(doc.m_Selection1); }, false);
    CORVADispatcher::Register(
        cmd::IOScanSimulation, [](CORVADoc& doc) { OpenIOScanSimulationTool(doc.m_Selection1); }, false);
    // The command's simulation object lives for the call only.
    CORVADispatcher::Register(cmd::AddPositioningError, [](CORVADoc& doc) {
        CIOScanSimulation simulation;
        simulation.m_pDoc = &doc;
        simulation.AddPositioningError(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
