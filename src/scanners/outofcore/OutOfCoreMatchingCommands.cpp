#include "scanners/outofcore/OutOfCoreMatchingCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/outofcore/CWU_Matching.h"

namespace orvena::scanners {

void RegisterOutOfCoreMatchingCommands()
{
    CORVADispatcher::Register(cmd::MatchOutOfCoreScans, [](CORVADoc& doc) {
        CWU_Matching matching;
        matching.m_pDoc = &doc;
        matching.MatchWithDialog(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
