#include "scanners/range/RangeMeshingCommands.h"

#include "scanners/range/CQRXMeshing.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterRangeMeshingCommands()
{
    BindRangeCall(cmd::RangeScanMeshing, "CQRXMeshing::MeshWithDialog", &CQRXMeshing::MeshWithDialog);
}

}   // namespace orvena::scanners
