/*
 * Ties two command ids to CTovak_NoiseFilter methods through BindSelectionCall; both are recorded
 * under CrownTable and request no further input, unlike the staged commands, which ask for a
 * second selection before they run.
 */
#include "restorations/crownbridge/NoiseFilterCommands.h"

#include "restorations/crownbridge/CTovak_NoiseFilter.h"
#include "restorations/crownbridge/CrownBridgeCases.h"

namespace orvena::restorations {

void RegisterNoiseFilterCommands()
{
    BindSelectionCall<CTovak_NoiseFilter>(cmd::CrownRemoveOutliers, CrownTable, "CTovak_NoiseFilter::RemoveOutliers",
                                          &CTovak_NoiseFilter::RemoveOutliers);
    BindSelectionCall<CTovak_NoiseFilter>(cmd::CrownSmoothLaplace, CrownTable, "CTovak_NoiseFilter::Smoothing",
                                          &CTovak_NoiseFilter::Smoothing);
}

}   // namespace orvena::restorations
