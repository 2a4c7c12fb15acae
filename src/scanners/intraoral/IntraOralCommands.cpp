#include "scanners/intraoral/IntraOralCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"
#include "scanners/intraoral/ScannerCases.h"

namespace orvena::scanners {

using orvena::document::LeaveOut;

void RegisterIntraOralCommands()
{
    // The primary selection holds the feature cloud; the meshes are asked
    // for among all meshes (the cloud is none of them).
    BindStaged(RequestRecord(cmd::StoreFeaturePoints, IntraoralTable,
                             {Request(1, "Select Meshes", {kindTriMesh}, 0, LeaveOut::None)},
                             "CORVAIntraOralFunc::WriteFeaturePoints"),
               BothSelections<CORVAIntraOralFunc>(&CORVAIntraOralFunc::WriteFeaturePoints));
    BindSelectionCall<CORVAIntraOralFunc>(cmd::CalculateFeaturePoints, IntraoralTable,
                                          "CORVAIntraOralFunc::CalculateFeaturePoints",
                                          &CORVAIntraOralFunc::CalculateFeaturePoints);
}

}   // namespace orvena::scanners
