/*
 * Ties command 33152 to CQRXFillHoles::FindHoles as a call case, so the view update follows once
 * the method has returned.
 */
#include "scanners/range/FillHoleCommands.h"

#include "scanners/range/CQRXFillHoles.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterFillHoleCommands()
{
    BindSelectionCall<CQRXFillHoles>(cmd::RangeScanFindHoles, RangeTable, "CQRXFillHoles::FindHoles",
                                     &CQRXFillHoles::FindHoles);
}

}   // namespace orvena::scanners
