#include "scanners/range/RangePipelineCommands.h"

#include "scanners/range/CQRXMain.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterRangePipelineCommands()
{
    BindRangeCall(cmd::MatchAndMergeRangeScans, "CQRXMain::Matching", &CQRXMain::Matching);
    BindRangeCall(cmd::MeshRangeClouds, "CQRXMain::Meshing", &CQRXMain::Meshing);
}

}   // namespace orvena::scanners
