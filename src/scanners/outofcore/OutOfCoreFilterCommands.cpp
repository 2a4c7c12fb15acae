/*
 * Binds the out-of-core artefact filter to its command number, so that the dispatcher runs
 * CWU_FilterArtefacts::FilterArtefacts on the selection, under the out-of-core command table.
 */
#include "scanners/outofcore/OutOfCoreFilterCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/outofcore/CWU_FilterArtefacts.h"

namespace orvena::scanners {

void RegisterOutOfCoreFilterCommands()
{
    BindSelectionCall<CWU_FilterArtefacts>(cmd::FilterOutOfCoreArtefacts, OutOfCoreTable,
                                           "CWU_FilterArtefacts::FilterArtefacts",
                                           &CWU_FilterArtefacts::FilterArtefacts);
}

}   // namespace orvena::scanners
