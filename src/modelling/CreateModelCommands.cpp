#include "modelling/CreateModelCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/CCreateModelClipDlg.h"
#include "modelling/CORVACreateModelNew.h"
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
    // The selected meshes are the stumps; stage 2 asks for the jaw.
    CORVADispatcher::Register(
        orvena::document::cmd::CreateModelCaps,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun("Select Jaw", {kindTriMesh}, orvena::document::cmd::CreateModelCaps, 2, 1,
                                        &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot != 2 || doc.m_Selection2.empty())
                return;
            auto* jaw = dynamic_cast<CObjTriMesh*>(doc.m_Selection2.front());
            std::vector<CObjTriMesh*> stumps;
            for (CORVAObject* object : doc.m_Selection1)
                if (auto* mesh = object && object->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object)
                                                                            : nullptr)
                    stumps.push_back(mesh);
            if (!jaw || stumps.empty())
                return;
            CORVACreateModelNew creator;
            creator.CreateModel(stumps, *jaw);
            doc.UpdateAllViews(1);
        },
        false);
}

}   // namespace orvena::modelling
