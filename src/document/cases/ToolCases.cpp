#include <vector>

#include "document/CCutFenceDlg.h"
#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "document/cases/ToolCase.h"
#include "mesh/repair/CFillHolesManualDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::document::cases {

namespace {

// The manual hole filler works on the first mesh of the stage-1 objects and
// the boundary chosen at stage 2; an object of another kind in either list
// is no mesh or boundary to it, and without one it opens with its steps
// disabled.
CaseEnd OpenManualHoleFiller(CORVADoc& doc)
{
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* object : doc.m_Selection1)
        if (object && object->GetKind() == kindTriMesh)
            meshes.push_back(static_cast<CObjTriMesh*>(object));
    std::vector<CObjPtCloud*> boundaries;
    for (CORVAObject* object : doc.m_Selection2)
        if (object && object->GetKind() == kindPtCloud)
            boundaries.push_back(static_cast<CObjPtCloud*>(object));
    auto* tool = new CFillHolesManualDlg;
    tool->SetLists(meshes, boundaries);
    return CreateAndShow(*tool, CFillHolesManualDlg::IDD);
}

}   // namespace

void AddToolCases(CaseList& list)
{
    list.push_back({ToolRecord(cmd::CutByFence, "tools", "CCutFenceDlg", CInteractionDlg::EmptyTemplate),
                    ListTool<CCutFenceDlg>(CInteractionDlg::EmptyTemplate)});

    CommandCase fillManual =
        RequestRecord(cmd::FillHolesManual, "tools",
                      {Request(1, "Select Boundaries", {kindTriMesh, kindPtCloud}, 1, LeaveOut::Primary)},
                      "CFillHolesManualDlg", "returns", CFillHolesManualDlg::IDD);
    CORVADispatcher::CaseHandler fillManualHandler = StagedTool(fillManual, OpenManualHoleFiller);
    list.push_back({std::move(fillManual), std::move(fillManualHandler)});
}

}   // namespace orvena::document::cases
