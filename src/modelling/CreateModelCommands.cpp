#include "modelling/CreateModelCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "document/cases/TwoStepCase.h"
#include "modelling/CCreateModelClipDlg.h"
#include "modelling/CORVACreateModel.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CORVAObject.h"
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
    namespace cmd = orvena::document::cmd;
    using orvena::document::CaseEnd;
    using orvena::document::LeaveOut;
    using orvena::document::cases::BindTwoStep;
    using orvena::document::cases::FirstOf;
    using orvena::document::cases::TwoStepRecord;

    CORVADispatcher::Bind({.id = cmd::UnifyZLevelClip,
                           .table = "modelling",
                           .pattern = orvena::document::CasePattern::Tool,
                           .requests = {},
                           .call = "CCreateModelClipDlg",
                           .ending = "returns",
                           .toolTemplate = CCreateModelClipDlg::TemplateId},
                          [](CORVADoc& doc) {
                              OpenUnifyZLevelTool(doc);
                              return CaseEnd::Return;
                          });
    // The primary selection holds the stumps; the jaw is asked for among
    // the other meshes.
    BindTwoStep(TwoStepRecord(cmd::CreateModelCaps, "modelling",
                              {.prompt = "Select Jaw", .kind = kindTriMesh, .mode = 1, .leaveOut = LeaveOut::Primary},
                              "CORVACreateModelNew::CreateModel"),
                [](CORVADoc& doc) {
                    auto* jaw = dynamic_cast<CObjTriMesh*>(FirstOf(doc.m_Selection2));
                    std::vector<CObjTriMesh*> stumps;
                    for (CORVAObject* object : doc.m_Selection1)
                        if (auto* mesh = object && object->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object)
                                                                                    : nullptr)
                            stumps.push_back(mesh);
                    if (!jaw || stumps.empty())
                        return;
                    CORVACreateModelNew creator;
                    creator.CreateModel(stumps, *jaw);
                });
    // Every mesh is offered as the jaw, a stump of the primary selection too.
    BindTwoStep(TwoStepRecord(cmd::CreateModelFromJaw, "modelling",
                              {.prompt = "Select Jaw", .kind = kindTriMesh, .mode = 1},
                              "CORVACreateModel::CreateModel"),
                [](CORVADoc& doc) { CORVACreateModel().CreateModel(doc.m_Selection1, FirstOf(doc.m_Selection2)); });
    BindTwoStep(TwoStepRecord(cmd::UnifyStumpLevels, "modelling",
                              {.prompt = "Select PL", .kind = kindPtCloud, .mode = 0},
                              "CORVACreateModel::UnifyStumpLevels"),
                [](CORVADoc& doc) { CORVACreateModel().UnifyStumpLevels(doc.m_Selection1, doc.m_Selection2); });
}

}   // namespace orvena::modelling
