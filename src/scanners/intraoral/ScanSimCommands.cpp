#include "scanners/intraoral/ScanSimCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CIOScanSimulation.h"

namespace orvena::scanners {

void RegisterScanSimCommands()
{
    // The command's simulation object lives for the call only.
    CORVADispatcher::Register(cmd::AddPositioningError, [](CORVADoc& doc) {
        CIOScanSimulation simulation;
        simulation.m_pDoc = &doc;
        simulation.AddPositioningError(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
