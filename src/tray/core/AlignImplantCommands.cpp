/*
 * Ties two command ids to the implant alignment tool through the command dispatcher. Registration
 * only stores the handlers; when a command is dispatched, its handler receives the document,
 * builds a temporary CORVAAlignImplant, runs it on m_Selection1 and ends the case with
 * CaseEnd::Leave.
 */
#include "tray/core/AlignImplantCommands.h"

#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "tray/core/CORVAAlignImplant.h"

namespace orvena::tray {

void RegisterAlignImplantCommands()
{
    namespace cmd = orvena::document::cmd;
    using orvena::document::CaseEnd;
    // The handler captures nothing and the tool dies with the statement, so no state carries over
    // from one dispatch to the next.
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::AlignImplant, orvena::analysis::PrepLineTable,
                                                       "CORVAAlignImplant::AlignImplant"),
                          [](CORVADoc& doc) {
                              CORVAAlignImplant().AlignImplant(doc.m_Selection1);
                              return CaseEnd::Leave;
                          });
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::CreateEmergenceProfile, orvena::analysis::PrepLineTable,
                                                       "CORVAAlignImplant::CreateEmergenceProfile"),
                          [](CORVADoc& doc) {
                              CORVAAlignImplant().CreateEmergenceProfile(doc.m_Selection1);
                              return CaseEnd::Leave;
                          });
}

}   // namespace orvena::tray
