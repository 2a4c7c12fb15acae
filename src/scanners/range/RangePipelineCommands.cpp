/*
 * Binds matching and meshing as two separate calls, each on its own CQRXMain object, so members
 * pass nothing from one to the other.
 */
#include "scanners/range/RangePipelineCommands.h"

#include "scanners/range/CQRXMain.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterRangePipelineCommands()
{
    BindSelectionCall<CQRXMain>(cmd::MatchAndMergeRangeScans, RangeTable, "CQRXMain::Matching", &CQRXMain::Matching);
    BindSelectionCall<CQRXMain>(cmd::MeshRangeClouds, RangeTable, "CQRXMain::Meshing", &CQRXMain::Meshing);
}

}   // namespace orvena::scanners
