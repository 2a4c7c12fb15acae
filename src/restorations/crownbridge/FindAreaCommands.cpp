/*
 * Binds the molar and front reduction-area commands as selection calls without request stages. The
 * two bindings differ only in command number, recorded call name and CTovak_FindRedArea method,
 * which must match within each binding.
 */
#include "restorations/crownbridge/FindAreaCommands.h"

#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CrownBridgeCases.h"

namespace orvena::restorations {

void RegisterFindAreaCommands()
{
    BindSelectionCall<CTovak_FindRedArea>(cmd::FindReductionAreaMolar, CrownTable, "CTovak_FindRedArea::FindAreaMolar",
                                          &CTovak_FindRedArea::FindAreaMolar);
    BindSelectionCall<CTovak_FindRedArea>(cmd::FindReductionAreaFront, CrownTable, "CTovak_FindRedArea::FindAreaFront",
                                          &CTovak_FindRedArea::FindAreaFront);
}

}   // namespace orvena::restorations
