/*
 * Binds the OptimizeContour command to a handler that runs the contour optimization on the
 * document's m_Selection1 and then ends the command case with Leave.
 */
#include "ct/contour/ContourCommands.h"

#include "ct/contour/CORVACTContour.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::ct {

void RegisterContourDispatch()
{
    CORVADispatcher::Bind(orvena::document::CallRecord(orvena::document::cmd::OptimizeContour, "registration",
                                                       "CORVACTContour::OptimizeContour"),
                          [](CORVADoc& doc) {
                              // The contour object is a temporary that lives for this one call and
                              // is destroyed before the handler returns.
                              CORVACTContour().OptimizeContour(doc.m_Selection1);
                              return orvena::document::CaseEnd::Leave;
                          });
}

}   // namespace orvena::ct
