/*
 * Ties three command ids to their dialog classes, one BindListTool call per tool. The template
 * number comes from the class's own IDD; only the name text has to be kept in step by hand.
 */
#include "document/meshtools/MeshToolCommands.h"

#include "document/CommandIds.h"
#include "document/cases/ToolCase.h"
#include "document/meshtools/CCheckMeshDlg.h"
#include "document/meshtools/CRepairMeshDlg.h"
#include "document/meshtools/FillHoleDlg.h"

namespace orvena::document {

void RegisterMeshToolDispatch()
{
    cases::BindListTool<CCheckMeshDlg>(cmd::CheckMeshTool, "CCheckMeshDlg", CCheckMeshDlg::IDD);
    cases::BindListTool<FillHoleDlg>(cmd::FillHolesTool, "FillHoleDlg", FillHoleDlg::IDD);
    cases::BindListTool<CRepairMeshDlg>(cmd::RepairMeshTool, "CRepairMeshDlg", CRepairMeshDlg::IDD);
}

}   // namespace orvena::document
