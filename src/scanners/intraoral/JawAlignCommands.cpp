#include "scanners/intraoral/JawAlignCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAJawAlignFunc.h"

namespace orvena::scanners {

namespace {

CORVAJawAlignFunc FuncOf(CORVADoc& doc)
{
    CORVAJawAlignFunc func;
    func.m_pDoc = &doc;
    return func;
}

// Stage 1 holds the current selection and gathers selection 2 under the
// prompt (the current selection left out); stage 2 runs.
void RegisterTwoStage(int commandId, const char* prompt, std::vector<int> kinds, int mode, void (*run)(CORVADoc& doc))
{
    CORVADispatcher::Register(
        commandId,
        [commandId, prompt, kinds, mode, run](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(prompt, kinds, commandId, 2, mode, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2)
                run(doc);
            doc.UpdateAllViews(1);
        },
        false);
}

}   // namespace

void RegisterJawAlignCommands()
{
    CORVADispatcher::Register(cmd::SegmentBuccalViewParts,
                              [](CORVADoc& doc) { FuncOf(doc).SegmentBuccalView(doc.m_Selection1); });

    // Three stages: the additional scan, the jaw scans, the buccal scan (one
    // mesh that is none of the objects chosen before).
    CORVADispatcher::Register(
        cmd::AlignJaw,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun("Select Jaw Scans", {kindPtCloud, kindTriMesh}, cmd::AlignJaw, 2, 0,
                                        &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2) {
                std::vector<CORVAObject*> chosen = doc.m_Selection1;
                chosen.insert(chosen.end(), doc.m_Selection2.begin(), doc.m_Selection2.end());
                doc.SelectObjectsAndRun("Select Buccal Scan", {kindTriMesh}, cmd::AlignJaw, 3, 1, &chosen);
                return;
            }
            if (doc.m_nSelectionSlot == 3)
                FuncOf(doc).AlignJaw(doc.m_Selection1, doc.m_Selection2, doc.m_Selection3);
            doc.UpdateAllViews(1);
        },
        false);

    RegisterTwoStage(cmd::SelectAdditionalScan, "Select Additional Scan", {kindTriMesh}, 1,
                     [](CORVADoc& doc) { FuncOf(doc).SelectAdditionalScan(doc.m_Selection1, doc.m_Selection2); });
    RegisterTwoStage(cmd::EvaluateAlignment, "Select Lower Jaw Scans", {kindTriMesh}, 0,
                     [](CORVADoc& doc) { FuncOf(doc).EvaluateAlignment(doc.m_Selection1, doc.m_Selection2); });
    RegisterTwoStage(cmd::AlignJawByBestPair, "Select Buccal Scan", {kindTriMesh}, 1,
                     [](CORVADoc& doc) { FuncOf(doc).AlignJawByBestPair(doc.m_Selection1, doc.m_Selection2); });
}

}   // namespace orvena::scanners
