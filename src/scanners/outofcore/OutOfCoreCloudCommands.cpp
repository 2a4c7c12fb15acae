/*
 * Ties the merging, sampling and smoothing of out-of-core clouds to their command numbers, each as
 * a CWU_Tools method run on the selection.
 */
#include "scanners/outofcore/OutOfCoreCloudCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/outofcore/CWU_Tools.h"

namespace orvena::scanners {

void RegisterOutOfCoreCloudCommands()
{
    // The text names the call and the member pointer is the call itself; a rename must change
    // both.
    BindSelectionCall<CWU_Tools>(cmd::MergeOutOfCoreScans, OutOfCoreTable, "CWU_Tools::MergeScans",
                                 &CWU_Tools::MergeScans);
    BindSelectionCall<CWU_Tools>(cmd::SampleOutOfCoreCloud, OutOfCoreTable, "CWU_Tools::SampleCloud",
                                 &CWU_Tools::SampleCloud);
    BindSelectionCall<CWU_Tools>(cmd::SmoothOutOfCoreCloud, OutOfCoreTable, "CWU_Tools::SmoothCloud",
                                 &CWU_Tools::SmoothCloud);
}

}   // namespace orvena::scanners
