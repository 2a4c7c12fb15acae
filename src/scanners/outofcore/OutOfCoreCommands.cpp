#include "scanners/outofcore/OutOfCoreCommands.h"

#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "mesh/repair/OutOfCoreMerging.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/outofcore/CWU_Main.h"

namespace orvena::scanners {

void InstallOutOfCoreMerging()
{
    orvena::mesh::OutOfCoreMerging functions;
    functions.matching = [](std::vector<CObjPtCloud*>& clouds) { return CWU_Main().ExecuteMatching(clouds); };
    functions.merge = [](std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float mergeRadius, int smoothing) {
        return CWU_Main().MergeFilterSample(clouds, output, mergeRadius, smoothing);
    };
    orvena::mesh::SetOutOfCoreMerging(std::move(functions));
}

void RegisterOutOfCoreCommands()
{
    CORVADispatcher::Register(cmd::MatchAndMergeOutOfCoreScans, [](CORVADoc& doc) {
        CWU_Main main;
        main.m_pDoc = &doc;
        main.Matching(doc.m_Selection1);
    });
    // Stage 1 holds the jaw scans and gathers the stump scans (point clouds,
    // the jaw scans left out) into selection 2; stage 2 runs.
    CORVADispatcher::Register(
        cmd::AlignStumpsIntoJaw,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun("Select Stump Scans", {kindPtCloud}, cmd::AlignStumpsIntoJaw, 2, 0,
                                        &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2) {
                CWU_Main main;
                main.m_pDoc = &doc;
                main.ExecuteJawAlignment(doc.m_Selection1, doc.m_Selection2);
            }
            doc.UpdateAllViews(1);
        },
        false);
    InstallOutOfCoreMerging();
}

}   // namespace orvena::scanners
