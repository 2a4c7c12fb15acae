#include "scanners/outofcore/OutOfCoreMatchingCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/outofcore/CWU_Matching.h"

namespace orvena::scanners {

void RegisterOutOfCoreMatchingCommands()
{
    // The matching's own result reaches no one: it reports nothing either.
    BindSelectionCall<CWU_Matching>(cmd::MatchOutOfCoreScans, OutOfCoreTable, "CWU_Matching::MatchWithDialog",
                                    &CWU_Matching::MatchWithDialog);
}

}   // namespace orvena::scanners
