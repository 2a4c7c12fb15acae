#include "scanners/outofcore/WaxUpCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/outofcore/CWU_WaxUpDiff.h"

namespace orvena::scanners {

namespace {

using orvena::document::CaseEnd;
using orvena::document::CommandCase;

// The primary selection holds one mesh; the second is asked for among the
// other meshes, exactly one.
CommandCase SecondMeshRecord(int commandId, const char* prompt, const char* call)
{
    return RequestRecord(commandId, OutOfCoreTable,
                         {Request(1, prompt, {kindTriMesh}, 1, orvena::document::LeaveOut::Primary)}, call);
}

}   // namespace

void RegisterWaxUpCommands()
{
    BindStaged(SecondMeshRecord(cmd::WaxUpDifference, "Select Stump", "CWU_WaxUpDiff::WaxUpDifference"),
               BothSelections<CWU_WaxUpDiff>(&CWU_WaxUpDiff::WaxUpDifference));
    BindStaged(SecondMeshRecord(cmd::AlignWaxUp, "Select Stump", "CWU_WaxUpDiff::AlignWaxUp"),
               BothSelections<CWU_WaxUpDiff>(&CWU_WaxUpDiff::AlignWaxUp));
    // The subtraction takes the first object of each selection, whatever
    // else they hold.
    BindStaged(SecondMeshRecord(cmd::MeshDifference, "Select Subtrahend", "CWU_WaxUpDiff::MeshDifference"),
               [](CORVADoc& doc) {
                   CWU_WaxUpDiff waxUp;
                   waxUp.m_pDoc = &doc;
                   waxUp.MeshDifference({doc.m_Selection1.front()}, {doc.m_Selection2.front()});
                   return CaseEnd::Leave;
               });
}

}   // namespace orvena::scanners
