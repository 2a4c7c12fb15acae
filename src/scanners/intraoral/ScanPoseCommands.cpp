/*
 * Binds the two scan-pose commands to methods of one tool class, both run directly on the current
 * selection without a further request.
 */
#include "scanners/intraoral/ScanPoseCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "scanners/intraoral/ScannerCases.h"

namespace orvena::scanners {

void RegisterScanPoseCommands()
{
    // Reads poses that the command below writes, so scans without a stored pose need that one
    // first.
    BindSelectionCall<CORVAJawAlignTools>(cmd::AlignScans, IntraoralTable, "CORVAJawAlignTools::AlignScans",
                                          &CORVAJawAlignTools::AlignScans);
    // Only the scans' files change, yet the case leaves like every call.
    BindSelectionCall<CORVAJawAlignTools>(cmd::RegisterScansToPoseFiles, IntraoralTable,
                                          "CORVAJawAlignTools::RegisterScansToPoseFiles",
                                          &CORVAJawAlignTools::RegisterScansToPoseFiles);
}

}   // namespace orvena::scanners
