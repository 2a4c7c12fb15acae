/*
 * Binds the file-based matching to its command by a handler of its own, which gives a new
 * CWU_MainOOC the document and a copy of the primary selection.
 */
#include "scanners/outofcore/OutOfCoreFileCommands.h"

#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/outofcore/CWU_MainOOC.h"

namespace orvena::scanners {

void RegisterOutOfCoreFileCommands()
{
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::MatchOutOfCoreFiles, OutOfCoreTable,
                                                       "CWU_MainOOC::Matching"),
                          [](CORVADoc& doc) {
                              CWU_MainOOC main;
                              // The object lives for one command only; its document has to be set
                              // before Matching runs.
                              main.m_pDoc = &doc;
                              // A copy: the run empties the document's selection lists.
                              const std::vector<CORVAObject*> selection = doc.m_Selection1;
                              main.Matching(selection);
                              return orvena::document::CaseEnd::Leave;
                          });
}

}   // namespace orvena::scanners
