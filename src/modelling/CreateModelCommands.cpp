/*
 * Binds the model creation commands to the dispatcher and turns the document's selections into the
 * arguments of the tools behind them. The clipping command opens its dialog directly from the
 * primary selection. The others are two-step cases: the primary selection is made beforehand, a
 * request fills the second one, and the bound function then runs on both. The creator objects are
 * temporaries, so no state is carried from one command to the next.
 */
#include "modelling/CreateModelCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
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

// Only the front object is tested, but the tool receives the whole selection. An empty selection,
// a null entry, another kind of object or a mesh without triangles gives null before any dialog is
// created.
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
    using orvena::document::Request;
    using orvena::document::RequestRecord;
    using orvena::document::ToolRecord;
    using orvena::document::cases::BindTwoStep;
    using orvena::document::cases::FirstOf;

    CORVADispatcher::Bind(ToolRecord(cmd::UnifyZLevelClip, "modelling", "CCreateModelClipDlg",
                                     CCreateModelClipDlg::TemplateId),
                          [](CORVADoc& doc) {
                              // The returned pointer is not needed here: the case ends the same
                              // way whether a tool was opened or not.
                              OpenUnifyZLevelTool(doc);
                              return CaseEnd::Return;
                          });
    // The primary selection holds the stumps; the jaw is asked for among
    // the other meshes.
    BindTwoStep(RequestRecord(cmd::CreateModelCaps, "modelling",
                              {Request(1, "Select Jaw", {kindTriMesh}, 1, LeaveOut::Primary)},
                              "CORVACreateModelNew::CreateModel"),
                [](CORVADoc& doc) {
                    // The cast gives null if there is no first object or if it is no triangle
                    // mesh; the test below catches both.
                    auto* jaw = dynamic_cast<CObjTriMesh*>(FirstOf(doc.m_Selection2));
                    // Other kinds of objects in the primary selection are passed over without a
                    // message, so two meshes and a point cloud give two stumps. If none remain,
                    // nothing is created.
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
    BindTwoStep(RequestRecord(cmd::CreateModelFromJaw, "modelling",
                              {Request(1, "Select Jaw", {kindTriMesh}, 1, LeaveOut::None)},
                              "CORVACreateModel::CreateModel"),
                [](CORVADoc& doc) { CORVACreateModel().CreateModel(doc.m_Selection1, FirstOf(doc.m_Selection2)); });
    // This request is for point clouds and passes 0 where the jaw requests pass 1, and its
    // function hands on the whole second selection instead of the first object alone.
    BindTwoStep(RequestRecord(cmd::UnifyStumpLevels, "modelling",
                              {Request(1, "Select PL", {kindPtCloud}, 0, LeaveOut::None)},
                              "CORVACreateModel::UnifyStumpLevels"),
                [](CORVADoc& doc) { CORVACreateModel().UnifyStumpLevels(doc.m_Selection1, doc.m_Selection2); });
}

}   // namespace orvena::modelling
