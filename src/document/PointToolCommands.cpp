/*
 * Ties five command ids to three tool classes through cases::BindListTool, so that running such a
 * command opens its tool on a list of objects. Three of the ids share one class and differ only in
 * the mode set on the tool.
 */
#include "document/PointToolCommands.h"

#include "document/CEditMovePointDlg.h"
#include "document/CEditOneIntersectDlg.h"
#include "document/CGingivaPressureDlg.h"
#include "document/CommandIds.h"
#include "document/cases/ToolCase.h"

namespace orvena::document {

namespace {

// The section tool in `mode`, written before the object list.
void BindSectionTool(int commandId, int mode)
{
    // The mode is captured by value because the callback runs when the command does, long after
    // this function has returned.
    cases::BindListTool<CEditOneIntersectDlg>(commandId, "CEditOneIntersectDlg", CInteractionDlg::EmptyTemplate,
                                              [mode](CEditOneIntersectDlg& tool) { tool.mode = mode; });
}

}   // namespace

void RegisterPointToolDispatch()
{
    cases::BindListTool<CEditMovePointDlg>(cmd::MovePoints, "CEditMovePointDlg", CInteractionDlg::EmptyTemplate);
    BindSectionTool(cmd::CrossSectionTool, CEditOneIntersectDlg::ModeCrossSection);
    BindSectionTool(cmd::SliceObjects, CEditOneIntersectDlg::ModeSliceAnalysis);
    BindSectionTool(cmd::GreyvalueProfile, CEditOneIntersectDlg::ModeGreyValueProfile);
    cases::BindListTool<CGingivaPressureDlg>(cmd::AdjustGingivaPressure, "CGingivaPressureDlg",
                                             CGingivaPressureDlg::IDD);
}

}   // namespace orvena::document
