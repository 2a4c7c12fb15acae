#include "modelling/CreateModelCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/CCreateModelClipDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace orvena::modelling {

CCreateModelClipDlg* OpenUnifyZLevelTool(CORVADoc& doc)
{
    CORVAObject* first = doc.m_Selection1.empty() ? nullptr : doc.m_Selection1.front();
    auto* mesh = first && first->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(first) : nullptr;
    if (!mesh || mesh->GetNumTriangles() == 0)
        return nullptr;
    auto* tool = new CCreateModelClipDlg;
    tool->SetObjectList(doc.m_Selection1);
    tool->Create(CCreateModelClipDlg::TemplateId);
    tool->ShowWindow();
    return tool;
}

void RegisterCreateModelCommands()
{
    CORVADispatcher::Register(
        orvena::document::cmd::UnifyZLevelClip, [](CORVADoc& doc) { OpenUnifyZLevelTool(doc); }, false);
}

}   // namespace orvena::modelling
