/*
 * Binds the axis command to CORVACalcAxis::CalcAxis on the selection; the class goes in as
 * template argument and the method as member pointer, so no handler is written here.
 */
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
    orvena::document::BindSelectionCall<CORVACalcAxis>(orvena::document::cmd::CalcAxis, PrepLineTable,
                                                       "CORVACalcAxis::CalcAxis", &CORVACalcAxis::CalcAxis);
}

}   // namespace orvena::analysis
