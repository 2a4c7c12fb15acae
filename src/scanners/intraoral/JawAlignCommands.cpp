#include "scanners/intraoral/JawAlignCommands.h"

#include "document/CORVADispatcher.h"
#include "document/cases/ToolCase.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAJawAlignFunc.h"
#include "scanners/intraoral/ScannerCases.h"

namespace orvena::scanners {

using orvena::document::CaseEnd;
using orvena::document::LeaveOut;

void RegisterJawAlignCommands()
{
    BindSelectionCall<CORVAJawAlignFunc>(cmd::SegmentBuccalViewParts, IntraoralTable,
                                         "CORVAJawAlignFunc::SegmentBuccalView", &CORVAJawAlignFunc::SegmentBuccalView);

    // The occlusal scan, then the jaw scans, then one buccal scan: each
    // request offers none of the objects chosen before it.
    BindStaged(RequestRecord(cmd::AlignJaw, IntraoralTable,
                             {Request(1, "Select Jaw Scans", {kindPtCloud, kindTriMesh}, 0, LeaveOut::Primary),
                              Request(2, "Select Buccal Scan", {kindTriMesh}, 1, LeaveOut::PrimaryAndSecondary)},
                             "CORVAJawAlignFunc::AlignJaw", "returns at stages 1 and 2, leaves at every other stage"),
               [](CORVADoc& doc) {
                   CORVAJawAlignFunc func;
                   func.m_pDoc = &doc;
                   func.AlignJaw(doc.m_Selection1, doc.m_Selection2, doc.m_Selection3);
                   return CaseEnd::Leave;
               });

    // The additional scan changes nothing: the views are updated alone.
    BindStaged(RequestRecord(cmd::SelectAdditionalScan, IntraoralTable,
                             {Request(1, "Select Additional Scan", {kindTriMesh}, 1, LeaveOut::Primary)},
                             "CORVAJawAlignFunc::SelectAdditionalScan"),
               BothSelections<CORVAJawAlignFunc>(&CORVAJawAlignFunc::SelectAdditionalScan));

    // The evaluation's value display works on the views as they are: the
    // case never updates them, at any stage.
    const orvena::document::CommandCase evaluate =
        RequestRecord(cmd::EvaluateAlignment, IntraoralTable,
                      {Request(1, "Select Lower Jaw Scans", {kindTriMesh}, 0, LeaveOut::Primary)},
                      "CORVAJawAlignFunc::EvaluateAlignment", "returns");
    CORVADispatcher::Bind(evaluate,
                          orvena::document::cases::StagedTool(
                              evaluate, BothSelections<CORVAJawAlignFunc>(&CORVAJawAlignFunc::EvaluateAlignment,
                                                                          CaseEnd::Return)));

    BindStaged(RequestRecord(cmd::AlignJawByBestPair, IntraoralTable,
                             {Request(1, "Select Buccal Scan", {kindTriMesh}, 1, LeaveOut::Primary)},
                             "CORVAJawAlignFunc::AlignJawByBestPair"),
               BothSelections<CORVAJawAlignFunc>(&CORVAJawAlignFunc::AlignJawByBestPair));
}

}   // namespace orvena::scanners
