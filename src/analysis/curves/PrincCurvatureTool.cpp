/*
 * Installs the curvature function of CPrincCurvDlg and binds the command that opens the dialog.
 */
#include "analysis/curves/PrincCurvatureTool.h"

#include <memory>

#include "analysis/curves/CORVAPrincCurvature.h"
#include "document/CPrincCurvDlg.h"
#include "document/CommandIds.h"
#include "document/cases/ToolCase.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

void RegisterPrincipalCurvatureTool()
{
    auto estimator = std::make_shared<CORVAPrincCurvature>();
    // The lambda holds the estimator through a shared_ptr, so it outlives this function for as
    // long as the dialog class keeps the function, and what it stored at one call is still there
    // at the next.
    CPrincCurvDlg::SetCurvatureFunction([estimator](CORVAObject& object, int index, float radius,
                                                    CObjPointCloud& neighbourhood, float values[3],
                                                    float directions[9]) {
        return estimator->Compute(object, index, radius, neighbourhood, values, directions);
    });
    orvena::document::cases::BindListTool<CPrincCurvDlg>(orvena::document::cmd::PrincipalCurvature, "CPrincCurvDlg",
                                                         CPrincCurvDlg::IDD);
}

}   // namespace orvena::analysis
