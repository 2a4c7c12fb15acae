#include "scanners/velkor/VelkorMatchingCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/velkor/CRivIROMatching.h"

namespace orvena::scanners {

void RegisterVelkorMatchingCommands()
{
    CORVADispatcher::Register(cmd::VelkorRotaryMatching, [](CORVADoc& doc) {
        CRivIROMatching matching;
        matching.m_pDoc = &doc;
        matching.MatchRotaryScans(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
