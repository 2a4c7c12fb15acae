/*
 * Opens the jaw curve tool on a list of objects, either directly or through its dispatcher
 * command, which passes the primary selection.
 */
#include "scanners/intraoral/JawCurveCommands.h"

#include <utility>

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CIOCreateCrvDlg.h"
#include "scanners/intraoral/ScannerCases.h"

namespace orvena::scanners {

CIOCreateCrvDlg* OpenJawCurveTool(std::vector<CORVAObject*> objects)
{
    // The tool has to outlive this function, hence the heap allocation; the objects are set before
    // Create so that they are there when the window initialises.
    auto* tool = new CIOCreateCrvDlg;
    tool->SetObjectList(objects);
    tool->Create(CIOCreateCrvDlg::IDD);
    tool->ShowWindow();
    return tool;
}

void RegisterJawCurveTool()
{
    // The tool redraws the views itself.
    CORVADispatcher::Bind(ToolRecord(CreateJawCurveCommand, IntraoralTable, "CIOCreateCrvDlg", CIOCreateCrvDlg::IDD),
                          [](CORVADoc& doc) {
                              OpenJawCurveTool(doc.m_Selection1);
                              return orvena::document::CaseEnd::Return;
                          });
}

}   // namespace orvena::scanners
