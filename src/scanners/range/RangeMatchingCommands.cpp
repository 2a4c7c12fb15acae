/*
 * Ties command 33154 to CQRXMatching::MatchWithDialog, run on a matcher object made for that one
 * call.
 */
#include "scanners/range/RangeMatchingCommands.h"

#include "scanners/range/CQRXMatching.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterRangeMatchingCommands()
{
    BindSelectionCall<CQRXMatching>(cmd::MatchRangeScans, RangeTable, "CQRXMatching::MatchWithDialog",
                                    &CQRXMatching::MatchWithDialog);
}

}   // namespace orvena::scanners
