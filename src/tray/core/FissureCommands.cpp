/*
 * Binds two command ids, each to a handler that builds a temporary CORVACalcFissure and passes it
 * the document's primary selection. The handlers capture nothing and the calculator lives for one
 * statement, so neither keeps state between commands.
 */
#include "tray/core/FissureCommands.h"

#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "tray/core/CORVACalcFissure.h"

namespace orvena::tray {

void RegisterFissureCommands()
{
    namespace cmd = orvena::document::cmd;
    using orvena::document::CaseEnd;
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::CalcFissures, orvena::analysis::PrepLineTable,
                                                       "CORVACalcFissure::CalcFissures"),
                          [](CORVADoc& doc) {
                              CORVACalcFissure().CalcFissures(doc.m_Selection1);
                              return CaseEnd::Leave;
                          });
    // The record's text names the method its handler calls, so a change to one needs the same
    // change in the other.
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::CalcFissure, orvena::analysis::PrepLineTable,
                                                       "CORVACalcFissure::CalcFissure"),
                          [](CORVADoc& doc) {
                              CORVACalcFissure().CalcFissure(doc.m_Selection1);
                              return CaseEnd::Leave;
                          });
}

}   // namespace orvena::tray
