/*
 * Binds two dispatcher commands and fills one slot of the fissure analysis, all at start-up. The
 * display command and the slot end in the same opener, the first with the whole selection, the
 * second with one cloud. The evaluation instead uses a local object that ends with its case.
 */
#include "scanners/range/ConfidenceCommands.h"

#include "document/CaseRecords.h"
#include "objects/CObjPtCloud.h"
#include "scanners/range/CQRXConfValDisplayDlg.h"
#include "scanners/range/CQRXEvaluation.h"
#include "scanners/range/RangeCases.h"
#include "tray/core/CORVACalcFissure.h"

namespace orvena::scanners {

namespace {

void OpenConfidenceDisplay(const std::vector<CORVAObject*>& objects)
{
    // On the heap because the modeless window goes on after this function has returned.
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
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::RangeCoverageEvaluation, RangeTable,
                                                       "CQRXEvaluation::Evaluate", "returns"),
                          [](CORVADoc& doc) {
                              CQRXEvaluation evaluate;
                              evaluate.m_pDoc = &doc;
                              evaluate.Evaluate(doc.m_Selection1.front());
                              return orvena::document::CaseEnd::Return;
                          });
    // The slot hands over a single cloud, so it is wrapped in a one-element list.
    CORVACalcFissure::SetPointValueView([](CObjPtCloud& cloud) { OpenConfidenceDisplay({&cloud}); });
}

}   // namespace orvena::scanners
