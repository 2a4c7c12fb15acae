#include "scanners/intraoral/JawAlignToolCommands.h"

#include <functional>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"

namespace orvena::scanners {
namespace {

// Single-object gathering dialog of the second stage.
constexpr int OneObject = 1;

// Stage 1 gathers one object into selection 2 (the selection excluded when
// asked) and runs the command again at stage 2, which runs `run`.
void RegisterTwoStage(int commandId, const std::string& prompt, std::vector<int> kinds, bool excludeSelection,
                      std::function<void(CORVAJawAlignTools&, CORVADoc&)> run)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, prompt, kinds, excludeSelection, run](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(prompt, kinds, commandId, 2, OneObject,
                                        excludeSelection ? &doc.m_Selection1 : nullptr);
                return;
            }
            if (doc.m_nSelectionSlot != 2)
                return;
            CORVAJawAlignTools tools;
            tools.m_pDoc = &doc;
            run(tools, doc);
            doc.UpdateAllViews(1);
        },
        false);
}

}   // namespace

void RegisterJawAlignToolCommands()
{
    CORVADispatcher::Register(cmd::JawAlignFilter, [](CORVADoc& doc) {
        CORVAJawAlignTools tools;
        tools.m_pDoc = &doc;
        tools.Filter(doc.m_Selection1);
    });
    RegisterTwoStage(cmd::JawAlignAlignParts, "Fixed Part", {kindPtCloud}, true,
                     [](CORVAJawAlignTools& tools, CORVADoc& doc) {
                         tools.AlignParts(doc.m_Selection1, doc.m_Selection2);
                     });
    RegisterTwoStage(cmd::JawAlignApplyTrafo, "Select Transformed Object", {kindPtCloud, kindTriMesh}, false,
                     [](CORVAJawAlignTools& tools, CORVADoc& doc) {
                         tools.ApplyTrafo(doc.m_Selection1, doc.m_Selection2);
                     });
}

}   // namespace orvena::scanners
