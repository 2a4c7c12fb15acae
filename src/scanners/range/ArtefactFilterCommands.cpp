#include "scanners/range/ArtefactFilterCommands.h"

#include "scanners/range/CQRXFilterArtefacts.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterArtefactFilterCommands()
{
    BindRangeCall(cmd::FilterRangeArtefacts, "CQRXFilterArtefacts::FilterArtefacts",
                  &CQRXFilterArtefacts::FilterArtefacts);
    BindRangeCall(cmd::SmoothRangeNormals, "CQRXFilterArtefacts::SmoothNormals", &CQRXFilterArtefacts::SmoothNormals);
    BindRangeCall(cmd::QuadricFilterRange, "CQRXFilterArtefacts::QuadricFilter", &CQRXFilterArtefacts::QuadricFilter);
    BindRangeCall(cmd::QuadricFilterRangeLimited, "CQRXFilterArtefacts::QuadricFilterLimited",
                  &CQRXFilterArtefacts::QuadricFilterLimited);
    BindRangeCall(cmd::RemoveRangeOutliers, "CQRXFilterArtefacts::RemoveOutliers",
                  &CQRXFilterArtefacts::RemoveOutliers);
    BindRangeCall(cmd::SmoothRangeBorderpoints, "CQRXFilterArtefacts::SmoothBorderpoints",
                  &CQRXFilterArtefacts::SmoothBorderpoints);
}

}   // namespace orvena::scanners
