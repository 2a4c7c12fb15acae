#include "ct/contour/ContourCommands.h"

#include "ct/contour/CORVACTContour.h"
#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::ct {

void RegisterContourDispatch()
{
    CORVADispatcher::Bind({.id = orvena::document::cmd::OptimizeContour,
                           .table = "registration",
                           .pattern = orvena::document::CasePattern::Call,
                           .requests = {},
                           .call = "CORVACTContour::OptimizeContour",
                           .ending = "leaves"},
                          [](CORVADoc& doc) {
                              CORVACTContour().OptimizeContour(doc.m_Selection1);
                              return orvena::document::CaseEnd::Leave;
                          });
}

}   // namespace orvena::ct
