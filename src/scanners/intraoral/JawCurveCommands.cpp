#include "scanners/intraoral/JawCurveCommands.h"

#include <utility>

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CIOCreateCrvDlg.h"

namespace orvena::scanners {

CIOCreateCrvDlg* OpenJawCurveTool(std::vector<CORVAObject*> objects)
{
    auto* tool = new CIOCreateCrvDlg;
    tool->SetObjectList(objects);
    tool->Create(CIOCreateCrvDlg::IDD);
    tool->ShowWindow();
    return tool;
}

void RegisterJawCurveTool()
{
    // The tool returns at once and redraws the views itself.
    CORVADispatcher::Register(
        CreateJawCurveCommand, [](CORVADoc& doc) { OpenJawCurveTool(doc.m_Selection1); }, false);
}

}   // namespace orvena::scanners
