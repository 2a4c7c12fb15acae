/*
 * Ties the rotary matching command number to CRivIROMatching::MatchRotaryScans through the Velkor
 * table; nothing is bound until the function below is called.
 */
#include "scanners/velkor/VelkorMatchingCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/velkor/CRivIROMatching.h"

namespace orvena::scanners {

void RegisterVelkorMatchingCommands()
{
    BindSelectionCall<CRivIROMatching>(cmd::VelkorRotaryMatching, VelkorTable, "CRivIROMatching::MatchRotaryScans",
                                       &CRivIROMatching::MatchRotaryScans);
}

}   // namespace orvena::scanners
