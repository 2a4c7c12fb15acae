/*
 * Binds one command number to a handler that looks up the antagonist mesh in the document and
 * hands it, with the current selection, to a CCastFinalize made for that one call.
 */
#include "restorations/cast/RemovePenetrationCommand.h"

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/cast/CCastFinalize.h"

namespace orvena::restorations {

void RegisterRemovePenetrationCommand()
{
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::RemovePenetration, "cast",
                                                       "CCastFinalize::RemovePenetration"),
                          [](CORVADoc& doc) {
                              CCastFinalize finalize;
                              // The helper is created anew for each command, so it has to be given
                              // the document before either branch uses it.
                              finalize.m_pDoc = &doc;
                              // The antagonist is never selected: the first unlocked object of
                              // that exact name. Without one there is nothing to subtract.
                              auto* antagonist =
                                  dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName(AntagonistName));
                              // The cast yields null for a missing object as well as for one of
                              // another type, so this one test covers both.
                              if (!antagonist) {
                                  finalize.ShowTableMessage(CCastFinalize::RemovePenetrationFailedString,
                                                            "Removing penetration failed!");
                                  return orvena::document::CaseEnd::Leave;
                              }
                              finalize.RemovePenetration(antagonist, doc.m_Selection1);
                              return orvena::document::CaseEnd::Leave;
                          });
}

}   // namespace orvena::restorations
