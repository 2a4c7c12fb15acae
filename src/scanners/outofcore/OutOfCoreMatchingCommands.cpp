#include "scanners/outofcore/OutOfCoreMatchingCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/outofcore/CWU_Matching.h"

namespace orvena::scanners {

void RegisterOutOfCoreMatchingCommands()
{
    // The matching's own result reaches no one: it reports nothing either.
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::MatchOutOfCoreScans, OutOfCoreTable,
                                                       "CWU_Matching::MatchWithDialog"),
                          [](CORVADoc& doc) {
                              CWU_Matching matching;
                              matching.m_pDoc = &doc;
                              matching.MatchWithDialog(doc.m_Selection1);
                              return orvena::document::CaseEnd::Leave;
                          });
}

}   // namespace orvena::scanners
