#include "analysis/curves/StumpAxisCommands.h"

#include "analysis/curves/CORVACalcAxis.h"
#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

void RegisterStumpAxisCommands()
{
    CORVADispatcher::Bind(orvena::document::CallRecord(orvena::document::cmd::CalcAxis, PrepLineTable,
                                                       "CORVACalcAxis::CalcAxis"),
                          [](CORVADoc& doc) {
                              CORVACalcAxis axis;
                              axis.m_pDoc = &doc;
                              axis.CalcAxis(doc.m_Selection1);
                              return orvena::document::CaseEnd::Leave;
                          });
}

}   // namespace orvena::analysis
