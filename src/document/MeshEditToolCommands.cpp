#include "document/MeshEditToolCommands.h"

#include "document/CCircleSelectDlg.h"
#include "document/CEditAddTrisDlg.h"
#include "document/CEditDelTrisDlg.h"
#include "document/CommandIds.h"
#include "document/cases/ToolCase.h"

namespace orvena::document {

namespace {

// "Delete Triangles" and "Invert Triangles" open the same tool; the action
// is written once its window is shown.
void BindTriangleTool(int commandId, int action)
{
    cases::BindListTool<CEditDelTrisDlg>(commandId, "CEditDelTrisDlg", CEditDelTrisDlg::IDD, cases::NoSettings{},
                                         [action](CEditDelTrisDlg& tool) { tool.m_nAction = action; });
}

}   // namespace

void RegisterMeshEditToolDispatch()
{
    cases::BindListTool<CEditAddTrisDlg>(cmd::AddTriangles, "CEditAddTrisDlg", CEditAddTrisDlg::IDD);
    BindTriangleTool(cmd::DeleteTriangles, CEditDelTrisDlg::ActionDelete);
    BindTriangleTool(cmd::InvertTriangles, CEditDelTrisDlg::ActionInvert);
    cases::BindListTool<CCircleSelectDlg>(cmd::CylinderCut, "CCircleSelectDlg", CInteractionDlg::EmptyTemplate);
}

}   // namespace orvena::document
