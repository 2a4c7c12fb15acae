/*
 * Opens the two scan simulation tools and binds them, together with the positioning error command,
 * to the dispatcher. Both open functions allocate their own dialog type and share one helper for
 * the window, so the command and a direct call take the same path. The positioning error needs no
 * window and runs straight on the selection.
 */
#include "scanners/intraoral/ScanSimCommands.h"

#include <utility>

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CIOScanSimDlg.h"
#include "scanners/intraoral/CIOScanSimulation.h"
#include "scanners/intraoral/CORVAScanSimDlg.h"
#include "scanners/intraoral/ScannerCases.h"

namespace orvena::scanners {

namespace {

// The tool on the objects, its window created and shown.
void ShowTool(CInteractionDlg& tool, std::vector<CORVAObject*> objects, int templateId)
{
    // The list comes before Create because the tools hand their meshes to the simulation while the
    // window initialises.
    tool.SetObjectList(objects);
    tool.Create(templateId);
    tool.ShowWindow();
}

}   // namespace

CORVAScanSimDlg* OpenScanSimulationTool(std::vector<CORVAObject*> objects)
{
    auto* tool = new CORVAScanSimDlg;
    // IDD selects this tool's own panel, and the by-value list is moved since it is not needed
    // again here.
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
    // The tools redraw the views themselves. Their construction names the
    // empty template; the cases create them on their own panels.
    CORVADispatcher::Bind(ToolRecord(cmd::ScanSimulation, IntraoralTable, "CORVAScanSimDlg", CORVAScanSimDlg::IDD),
                          [](CORVADoc& doc) {
                              // The selection is copied into the parameter, so moving that list on
                              // leaves the document's selection untouched.
                              OpenScanSimulationTool(doc.m_Selection1);
                              return orvena::document::CaseEnd::Return;
                          });
    CORVADispatcher::Bind(ToolRecord(cmd::IOScanSimulation, IntraoralTable, "CIOScanSimDlg", CIOScanSimDlg::IDD),
                          [](CORVADoc& doc) {
                              OpenIOScanSimulationTool(doc.m_Selection1);
                              return orvena::document::CaseEnd::Return;
                          });
    BindSelectionCall<CIOScanSimulation>(cmd::AddPositioningError, IntraoralTable,
                                         "CIOScanSimulation::AddPositioningError",
                                         &CIOScanSimulation::AddPositioningError);
}

}   // namespace orvena::scanners
