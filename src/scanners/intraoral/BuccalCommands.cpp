#include "scanners/intraoral/BuccalCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "scanners/intraoral/ScannerCases.h"

namespace orvena::scanners {

using orvena::document::LeaveOut;

void RegisterBuccalCommands()
{
    BindSelectionCall<CORVAJawAlignTools>(cmd::BuccalFeaturePoints, IntraoralTable, "CORVAJawAlignTools::FeaturePoints",
                                          &CORVAJawAlignTools::FeaturePoints);
    // The primary selection holds the scans; their feature clouds are asked
    // for among the other clouds and paired with them by position.
    BindStaged(RequestRecord(cmd::SegmentBuccalView, IntraoralTable,
                             {Request(1, "Select Feature Clouds", {kindPtCloud}, 0, LeaveOut::Primary)},
                             "CORVAJawAlignTools::SegmentBuccalViews"),
               BothSelections<CORVAJawAlignTools>(&CORVAJawAlignTools::SegmentBuccalViews));
    BindSelectionCall<CORVAJawAlignTools>(cmd::FilterParts, IntraoralTable, "CORVAJawAlignTools::FilterParts",
                                          &CORVAJawAlignTools::FilterParts);
}

}   // namespace orvena::scanners
