#include "scanners/range/FillHoleToolCommands.h"

#include <utility>

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXFillHoleDlg.h"
#include "scanners/range/CQrxFillHoleAutoDlg.h"

namespace orvena::scanners {

namespace {

template <class Tool>
Tool* OpenTool(std::vector<CORVAObject*> objects)
{
    auto* tool = new Tool;
    tool->SetObjectList(objects);
    tool->Create(Tool::IDD);
    tool->ShowWindow();
    return tool;
}

}   // namespace

CQRXFillHoleDlg* OpenFillHoleTool(std::vector<CORVAObject*> objects)
{
    return OpenTool<CQRXFillHoleDlg>(std::move(objects));
}

CQrxFillHoleAutoDlg* OpenFillHoleAutoTool(std::vector<CORVAObject*> objects)
{
    return OpenTool<CQrxFillHoleAutoDlg>(std::move(objects));
}

void RegisterFillHoleToolCommands()
{
    // The tools return at once and redraw the views themselves.
    CORVADispatcher::Register(
        cmd::RangeScanFillHoles, [](CORVADoc& doc) { OpenFillHoleTool(doc.m_Selection1); }, false);
    CORVADispatcher::Register(
        cmd::RangeScanMeshAndFillHoles, [](CORVADoc& doc) { OpenFillHoleAutoTool(doc.m_Selection1); }, false);
}

}   // namespace orvena::scanners
