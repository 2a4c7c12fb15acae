#include "scanners/range/RangeMatchingCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXMatching.h"

namespace orvena::scanners {

void RegisterRangeMatchingCommands()
{
    CORVADispatcher::Register(cmd::MatchRangeScans, [](CORVADoc& doc) {
        CQRXMatching matching;
        matching.m_pDoc = &doc;
        matching.MatchWithDialog(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
