/*
 * Binds two command ids to one handler that runs the equator calculation on the document's primary
 * selection; the ids differ only in the debug value handed on.
 */
#include "tray/core/EquatorCommands.h"

#include <string>
#include <utility>

#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "tray/core/CORVACalcEquator.h"

namespace orvena::tray {

namespace {

void Run(CORVADoc& doc, int debug)
{
    // Built anew for each command, so no calculator state carries over to the next one.
    CORVACalcEquator equator;
    equator.m_pDoc = &doc;
    equator.CalcEquator(doc.m_Selection1, debug);
}

}   // namespace

void RegisterEquatorCommands()
{
    namespace cmd = orvena::document::cmd;
    for (const auto& [id, debug] : {std::pair{cmd::CalcEquator, 0}, std::pair{cmd::CalcEquatorDebug, 1}}) {
        // A plain copy, as a structured binding cannot be captured before C++20; taken by value
        // because the handler runs after this loop has ended.
        const int d = debug;
        CORVADispatcher::Bind(orvena::document::CallRecord(id, orvena::analysis::PrepLineTable,
                                                           "CORVACalcEquator::CalcEquator debug " + std::to_string(d)),
                              [d](CORVADoc& doc) {
                                  Run(doc, d);
                                  return orvena::document::CaseEnd::Leave;
                              });
    }
}

}   // namespace orvena::tray
