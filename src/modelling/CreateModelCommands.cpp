#include "modelling/CreateModelCommands.h"

#include <string>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/CCreateModelClipDlg.h"
#include "modelling/CORVACreateModel.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace orvena::modelling {

namespace {

// Slot 1 gathers the second set, slot 2 runs the command on both.
template <class Run>
void RegisterTwoStage(int commandId, const char* title, int kind, int mode, Run run)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, title, kind, mode, run](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(title, {kind}, commandId, 2, mode, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2)
                run(doc);
            doc.UpdateAllViews(0);
        },
        false);
}

}   // namespace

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
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(
        cmd::UnifyZLevelClip, [](CORVADoc& doc) { OpenUnifyZLevelTool(doc); }, false);
    // The selected meshes are the stumps; stage 2 asks for the jaw.
    CORVADispatcher::Register(
        cmd::CreateModelCaps,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun("Select Jaw", {kindTriMesh}, cmd::CreateModelCaps, 2, 1, &doc.m_Selection1);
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
    RegisterTwoStage(cmd::CreateModelFromJaw, "Select Jaw", kindTriMesh, 1, [](CORVADoc& doc) {
        if (doc.m_Selection2.empty())
            return;
        CORVACreateModel().CreateModel(doc.m_Selection1, doc.m_Selection2.front());
    });
    RegisterTwoStage(cmd::UnifyStumpLevels, "Select PL", kindPtCloud, 0,
                     [](CORVADoc& doc) { CORVACreateModel().UnifyStumpLevels(doc.m_Selection1, doc.m_Selection2); });
}

}   // namespace orvena::modelling
