#include "scanners/range/ConfidenceCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXConfValDisplayDlg.h"
#include "scanners/range/CQRXEvaluation.h"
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
    CORVADispatcher::Register(cmd::RangeConfidenceDisplay,
                              [](CORVADoc& doc) { OpenConfidenceDisplay(doc.m_Selection1); });
    CORVADispatcher::Register(cmd::RangeCoverageEvaluation, [](CORVADoc& doc) {
        CQRXEvaluation evaluation;
        evaluation.m_pDoc = &doc;
        evaluation.Evaluate(doc.m_Selection1.empty() ? nullptr : doc.m_Selection1.front());
    });
    CORVACalcFissure::SetPointValueView([](CObjPtCloud& cloud) { OpenConfidenceDisplay({&cloud}); });
}

}   // namespace orvena::scanners
