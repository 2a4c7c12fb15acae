#include "analysis/curves/StumpAxisCommands.h"

#include "analysis/curves/CORVACalcAxis.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

void RegisterStumpAxisCommands()
{
    CORVADispatcher::Register(orvena::document::cmd::CalcAxis, [](CORVADoc& doc) {
        CORVACalcAxis axis;
        axis.m_pDoc = &doc;
        axis.CalcAxis(doc.m_Selection1);
    });
}

}   // namespace orvena::analysis
