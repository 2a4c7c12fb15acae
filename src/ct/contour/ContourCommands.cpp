#include "ct/contour/ContourCommands.h"

#include "ct/contour/CORVACTContour.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::ct {

void RegisterContourDispatch()
{
    CORVADispatcher::Register(orvena::document::cmd::OptimizeContour,
                              [](CORVADoc& doc) { CORVACTContour().OptimizeContour(doc.m_Selection1); });
}

}   // namespace orvena::ct
