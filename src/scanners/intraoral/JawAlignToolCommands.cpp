#include "scanners/intraoral/JawAlignToolCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "scanners/intraoral/ScannerCases.h"

namespace orvena::scanners {

using orvena::document::LeaveOut;

void RegisterJawAlignToolCommands()
{
    BindSelectionCall<CORVAJawAlignTools>(cmd::JawAlignFilter, IntraoralTable, "CORVAJawAlignTools::Filter",
                                          &CORVAJawAlignTools::Filter);
    // The primary selection's first object moves onto the fixed part, one
    // other cloud.
    BindStaged(RequestRecord(cmd::JawAlignAlignParts, IntraoralTable,
                             {Request(1, "Fixed Part", {kindPtCloud}, 1, LeaveOut::Primary)},
                             "CORVAJawAlignTools::AlignParts"),
               BothSelections<CORVAJawAlignTools>(&CORVAJawAlignTools::AlignParts));
    // The object whose stored transformation moves the primary selection
    // may be one of them: nothing is left out.
    BindStaged(RequestRecord(cmd::JawAlignApplyTrafo, IntraoralTable,
                             {Request(1, "Select Transformed Object", {kindPtCloud, kindTriMesh}, 1, LeaveOut::None)},
                             "CORVAJawAlignTools::ApplyTrafo"),
               BothSelections<CORVAJawAlignTools>(&CORVAJawAlignTools::ApplyTrafo));
}

}   // namespace orvena::scanners
