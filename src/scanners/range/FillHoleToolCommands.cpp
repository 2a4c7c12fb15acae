/*
 * Opens the two hole-filling dialogs through one shared template, which both the dispatcher cases
 * and direct callers go through, so either way the tool gets the same set-up.
 */
#include "scanners/range/FillHoleToolCommands.h"

#include <utility>

#include "scanners/range/CQRXFillHoleDlg.h"
#include "scanners/range/CQrxFillHoleAutoDlg.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

namespace {

// Tool needs a default constructor, a static IDD and the SetObjectList, Create and ShowWindow
// calls used here.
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
    // The returned pointer is dropped here; only direct callers get to keep it.
    BindRangeTool(cmd::RangeScanFillHoles, "CQRXFillHoleDlg", CQRXFillHoleDlg::IDD,
                  [](const std::vector<CORVAObject*>& objects) { OpenFillHoleTool(objects); });
    BindRangeTool(cmd::RangeScanMeshAndFillHoles, "CQrxFillHoleAutoDlg", CQrxFillHoleAutoDlg::IDD,
                  [](const std::vector<CORVAObject*>& objects) { OpenFillHoleAutoTool(objects); });
}

}   // namespace orvena::scanners
