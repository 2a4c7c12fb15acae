#include "document/meshtools/MeshToolCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/meshtools/CCheckMeshDlg.h"
#include "document/meshtools/CRepairMeshDlg.h"
#include "document/meshtools/FillHoleDlg.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document {

namespace {

template <typename Tool>
void RegisterMeshTool(int commandId)
{
    CORVADispatcher::Register(
        commandId,
        [](CORVADoc& doc) {
            if (doc.m_Selection1.empty() || !doc.m_Selection1.front() ||
                doc.m_Selection1.front()->GetKind() != kindTriMesh)
                return;
            auto* tool = new Tool;
            tool->SetObjectList({doc.m_Selection1.front()});
            tool->Create(Tool::IDD);
            tool->ShowWindow();
        },
        false);
}

}   // namespace

void RegisterMeshToolDispatch()
{
    RegisterMeshTool<CCheckMeshDlg>(cmd::CheckMeshTool);
    RegisterMeshTool<FillHoleDlg>(cmd::FillHolesTool);
    RegisterMeshTool<CRepairMeshDlg>(cmd::RepairMeshTool);
}

}   // namespace orvena::document
