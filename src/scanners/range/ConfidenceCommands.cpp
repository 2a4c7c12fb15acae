#include "scanners/range/ConfidenceCommands.h"

#include "document/cases/SelectionCall.h"
#include "objects/CObjPtCloud.h"
#include "scanners/range/CQRXConfValDisplayDlg.h"
#include "scanners/range/CQRXEvaluation.h"
#include "scanners/range/RangeCases.h"
#include "tray/core/CORVACalcFissure.h"

namespace orvena::scanners {

namespace {

void OpenConfidenceDisplay(const std::vector<CORVAObject*>& objects)
{
    auto* tool = new CQRXConfValDisplayDlg;
    tool->SetObjectList(objects);
    tool->Create(CQRXConfValDisplayDlg::IDD);
    tool->ShowWindow();
}

}   // namespace

void RegisterConfidenceCommands()
{
    BindRangeTool(cmd::RangeConfidenceDisplay, "CQRXConfValDisplayDlg", CQRXConfValDisplayDlg::IDD,
                  OpenConfidenceDisplay);
    // The evaluation takes the first selected object only and leaves the
    // views as they are: it shows its reference model itself.
    orvena::document::CommandCase evaluation =
        orvena::document::cases::CallRecord(cmd::RangeCoverageEvaluation, RangeTable, "CQRXEvaluation::Evaluate");
    evaluation.ending = "returns";
    CORVADispatcher::Bind(std::move(evaluation), [](CORVADoc& doc) {
        CQRXEvaluation evaluate;
        evaluate.m_pDoc = &doc;
        evaluate.Evaluate(doc.m_Selection1.front());
        return orvena::document::CaseEnd::Return;
    });
    CORVACalcFissure::SetPointValueView([](CObjPtCloud& cloud) { OpenConfidenceDisplay({&cloud}); });
}

}   // namespace orvena::scanners
