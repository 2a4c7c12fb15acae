#include "modelling/CreateModelCommands.h"

#include <string>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/CORVACreateModel.h"
#include "objects/CORVAObject.h"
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

void RegisterCreateModelCommands()
{
    namespace cmd = orvena::document::cmd;
    RegisterTwoStage(cmd::CreateModelFromJaw, "Select Jaw", kindTriMesh, 1, [](CORVADoc& doc) {
        if (doc.m_Selection2.empty())
            return;
        CORVACreateModel().CreateModel(doc.m_Selection1, doc.m_Selection2.front());
    });
    RegisterTwoStage(cmd::UnifyStumpLevels, "Select PL", kindPtCloud, 0,
                     [](CORVADoc& doc) { CORVACreateModel().UnifyStumpLevels(doc.m_Selection1, doc.m_Selection2); });
}

}   // namespace orvena::modelling
