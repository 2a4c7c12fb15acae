#include "scanners/outofcore/WaxUpCommands.h"

#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/outofcore/CWU_WaxUpDiff.h"

namespace orvena::scanners {

namespace {

using WaxUpRun = void (CWU_WaxUpDiff::*)(const std::vector<CORVAObject*>&, const std::vector<CORVAObject*>&);

// Stage 1 holds the selected mesh and gathers the second mesh under the
// prompt (the selection left out); stage 2 runs.
void RegisterSecondMeshCommand(int commandId, const char* prompt, WaxUpRun run)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, prompt, run](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(prompt, {kindTriMesh}, commandId, 2, 0, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot != 2)
                return;
            CWU_WaxUpDiff waxUp;
            waxUp.m_pDoc = &doc;
            (waxUp.*run)(doc.m_Selection1, doc.m_Selection2);
        },
        false);
}

}   // namespace

void RegisterWaxUpCommands()
{
    RegisterSecondMeshCommand(cmd::WaxUpDifference, "Select Stump", &CWU_WaxUpDiff::WaxUpDifference);
    RegisterSecondMeshCommand(cmd::AlignWaxUp, "Select Stump", &CWU_WaxUpDiff::AlignWaxUp);
    RegisterSecondMeshCommand(cmd::MeshDifference, "Select Subtrahend", &CWU_WaxUpDiff::MeshDifference);
}

}   // namespace orvena::scanners
