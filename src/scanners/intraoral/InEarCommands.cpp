/*
 * Connects the in-ear command ids to the methods that carry them out. Most commands run at once on
 * the current selection, while the scan alignment first asks for a second set of objects and then
 * runs with both. Registration itself only stores these bindings; the work happens when a command
 * is issued.
 */
#include "scanners/intraoral/InEarCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAInEarAlign.h"
#include "scanners/intraoral/CORVAInEarFunc.h"
#include "scanners/intraoral/CORVAInEarTools.h"
#include "scanners/intraoral/ScannerCases.h"

namespace orvena::scanners {

using orvena::document::CaseEnd;
using orvena::document::LeaveOut;

void RegisterInEarCommands()
{
    // The ids live in a cmd namespace that several command headers reopen, so a new constant needs
    // a name that none of them uses.
    BindSelectionCall<CORVAInEarFunc>(cmd::PreprocessInEar, IntraoralTable, "CORVAInEarFunc::PreprocessInEar",
                                      &CORVAInEarFunc::PreprocessInEar);
    BindSelectionCall<CORVAInEarTools>(cmd::SplitPolylines, IntraoralTable, "CORVAInEarTools::SplitPolylines",
                                       &CORVAInEarTools::SplitPolylines);
    BindSelectionCall<CORVAInEarTools>(cmd::FilterPolylines, IntraoralTable, "CORVAInEarTools::FilterPolylines",
                                       &CORVAInEarTools::FilterPolylines);
    BindSelectionCall<CORVAInEarTools>(cmd::MeshPolylines, IntraoralTable, "CORVAInEarTools::MeshPolylines",
                                       &CORVAInEarTools::MeshPolylines);
    BindSelectionCall<CORVAInEarAlign>(cmd::MetaAlignInEarScans, IntraoralTable, "CORVAInEarAlign::MetaAlignInEarScans",
                                       &CORVAInEarAlign::MetaAlignInEarScans);
    BindSelectionCall<CORVAInEarAlign>(cmd::BestFitMatchingInEar, IntraoralTable, "CORVAInEarAlign::BestFitMatching",
                                       &CORVAInEarAlign::BestFitMatching);
    // The primary selection's first object is the scan to align; the
    // already aligned meshes are asked for among the others.
    BindStaged(RequestRecord(cmd::AlignInEarScan, IntraoralTable,
                             {Request(1, "Select Aligneds", {kindTriMesh}, 0, LeaveOut::Primary)},
                             "CORVAInEarAlign::AlignInEarScan"),
               [](CORVADoc& doc) {
                   // The algorithm object lives for this one call and gets its document before it
                   // runs.
                   CORVAInEarAlign align;
                   align.m_pDoc = &doc;
                   // Calling front() requires a non-empty primary selection; further objects in it
                   // are not passed on.
                   align.AlignInEarScan(doc.m_Selection1.front(), doc.m_Selection2);
                   return CaseEnd::Leave;
               });
}

}   // namespace orvena::scanners
