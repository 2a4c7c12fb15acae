#include "scanners/intraoral/ScanPoseCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"

namespace orvena::scanners {

void RegisterScanPoseCommands()
{
    CORVADispatcher::Register(cmd::AlignScans, [](CORVADoc& doc) {
        CORVAJawAlignTools tools;
        tools.m_pDoc = &doc;
        tools.AlignScans(doc.m_Selection1);
    });
    // The document does not change: only the scans' files do.
    CORVADispatcher::Register(
        cmd::RegisterScansToPoseFiles,
        [](CORVADoc& doc) {
            CORVAJawAlignTools tools;
            tools.m_pDoc = &doc;
            tools.RegisterScansToPoseFiles(doc.m_Selection1);
        },
        false);
}

}   // namespace orvena::scanners
