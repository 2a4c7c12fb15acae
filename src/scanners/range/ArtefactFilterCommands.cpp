/*
 * Binds the range-scan filters to their command numbers, all as methods of CQRXFilterArtefacts and
 * all under the range command table.
 */
#include "scanners/range/ArtefactFilterCommands.h"

#include "scanners/range/CQRXFilterArtefacts.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

// Each number in cmd needs its own binding here; adding a filter takes both a number in the header
// and a call below.
void RegisterArtefactFilterCommands()
{
    BindSelectionCall<CQRXFilterArtefacts>(cmd::FilterRangeArtefacts, RangeTable,
                                           "CQRXFilterArtefacts::FilterArtefacts",
                                           &CQRXFilterArtefacts::FilterArtefacts);
    BindSelectionCall<CQRXFilterArtefacts>(cmd::SmoothRangeNormals, RangeTable, "CQRXFilterArtefacts::SmoothNormals",
                                           &CQRXFilterArtefacts::SmoothNormals);
    // The plain and the limited quadric filter are separate commands with separate methods, so a
    // change to one binding does not reach the other. The text beside each method pointer has to
    // follow a rename by hand, as the compiler checks only the pointer.
    BindSelectionCall<CQRXFilterArtefacts>(cmd::QuadricFilterRange, RangeTable, "CQRXFilterArtefacts::QuadricFilter",
                                           &CQRXFilterArtefacts::QuadricFilter);
    BindSelectionCall<CQRXFilterArtefacts>(cmd::QuadricFilterRangeLimited, RangeTable,
                                           "CQRXFilterArtefacts::QuadricFilterLimited",
                                           &CQRXFilterArtefacts::QuadricFilterLimited);
    BindSelectionCall<CQRXFilterArtefacts>(cmd::RemoveRangeOutliers, RangeTable, "CQRXFilterArtefacts::RemoveOutliers",
                                           &CQRXFilterArtefacts::RemoveOutliers);
    BindSelectionCall<CQRXFilterArtefacts>(cmd::SmoothRangeBorderpoints, RangeTable,
                                           "CQRXFilterArtefacts::SmoothBorderpoints",
                                           &CQRXFilterArtefacts::SmoothBorderpoints);
}

}   // namespace orvena::scanners
