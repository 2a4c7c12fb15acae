// The estimated inlay line's debug mode: the run's work cloud, slices and
// line go to the estimation viewer, which lives on as a modeless dialog.
// It lives here, beside the viewers, above the estimation.

#include <vector>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLEstimationInlay.h"
#include "prepline/dialogs/CPLEstInlayDebugDlg.h"

void CORVAPLEstimationInlay::ShowDebugViewer(const CObjPtCloud& work, const std::vector<CORVAPLInlaySlice>& slices,
                                             const CObjPtCloud& line)
{
    auto* viewer = new CPLEstInlayDebugDlg;
    viewer->SetDebugData(work, slices, line);
    viewer->Create(CPLEstInlayDebugDlg::IDD);
    viewer->ShowWindow();
}
