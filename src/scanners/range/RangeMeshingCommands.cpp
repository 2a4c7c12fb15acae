/*
 * Ties command 33168 to MeshWithDialog, with a new CQRXMeshing object for each run, so its members
 * carry nothing over to the next.
 */
#include "scanners/range/RangeMeshingCommands.h"

#include "scanners/range/CQRXMeshing.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterRangeMeshingCommands()
{
    BindSelectionCall<CQRXMeshing>(cmd::RangeScanMeshing, RangeTable, "CQRXMeshing::MeshWithDialog",
                                   &CQRXMeshing::MeshWithDialog);
}

}   // namespace orvena::scanners
