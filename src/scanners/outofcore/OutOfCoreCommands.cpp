/*
 * Connects CWU_Main to its two users: the dispatcher, through two commands, and the patch
 * stitching, through two function slots. Registering the commands also fills the slots, so one
 * call at start-up is enough.
 */
#include "scanners/outofcore/OutOfCoreCommands.h"

#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "mesh/repair/OutOfCoreMerging.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/outofcore/CWU_Main.h"

namespace orvena::scanners {

void InstallOutOfCoreMerging()
{
    orvena::mesh::OutOfCoreMerging functions;
    // Each call builds its own CWU_Main, so no state passes from the matching to the merge except
    // through the clouds handed in.
    functions.matching = [](std::vector<CObjPtCloud*>& clouds) { return CWU_Main().ExecuteMatching(clouds); };
    functions.merge = [](std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float mergeRadius, int smoothing) {
        return CWU_Main().MergeFilterSample(clouds, output, mergeRadius, smoothing);
    };
    orvena::mesh::SetOutOfCoreMerging(std::move(functions));
}

void RegisterOutOfCoreCommands()
{
    BindSelectionCall<CWU_Main>(cmd::MatchAndMergeOutOfCoreScans, OutOfCoreTable, "CWU_Main::Matching",
                                &CWU_Main::Matching);
    // The primary selection holds the jaw scans; the stump scans are asked
    // for among the other clouds.
    BindStaged(RequestRecord(cmd::AlignStumpsIntoJaw, OutOfCoreTable,
                             {Request(1, "Select Stump Scans", {kindPtCloud}, 0, orvena::document::LeaveOut::Primary)},
                             "CWU_Main::ExecuteJawAlignment"),
               BothSelections<CWU_Main>(&CWU_Main::ExecuteJawAlignment));
    // InstallOutOfCoreMerging stands alone so that the slots can also be filled without binding
    // commands.
    InstallOutOfCoreMerging();
}

}   // namespace orvena::scanners
