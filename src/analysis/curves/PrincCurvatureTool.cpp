#include "analysis/curves/PrincCurvatureTool.h"

#include <memory>

#include "analysis/curves/CORVAPrincCurvature.h"
#include "document/CORVADispatcher.h"
#include "document/CPrincCurvDlg.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

void RegisterPrincipalCurvatureTool()
{
    auto estimator = std::make_shared<CORVAPrincCurvature>();
    CPrincCurvDlg::SetCurvatureFunction([estimator](CORVAObject& object, int index, float radius,
                                                    CObjPointCloud& neighbourhood, float values[3],
                                                    float directions[9]) {
        return estimator->Compute(object, index, radius, neighbourhood, values, directions);
    });
    CORVADispatcher::Register(
        orvena::document::cmd::PrincipalCurvature,
        [](CORVADoc& doc) {
            auto* tool = new CPrincCurvDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CPrincCurvDlg::IDD);
            tool->ShowWindow();
        },
        false);
}

}   // namespace orvena::analysis
