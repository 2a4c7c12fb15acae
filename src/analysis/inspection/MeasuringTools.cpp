/*
 * Ties four command ids to three measuring dialogs, passing BindListTool the class, its name and
 * the empty template for each id.
 */
#include "analysis/inspection/MeasuringTools.h"

#include "analysis/inspection/CEdit2DDistanceMeasureDlg.h"
#include "analysis/inspection/CEditDistanceMeasureDlg.h"
#include "analysis/inspection/CEditPointInfoDlg.h"
#include "document/CommandIds.h"
#include "document/cases/ToolCase.h"

namespace orvena::analysis {

void RegisterMeasuringToolDispatch()
{
    namespace cmd = orvena::document::cmd;
    using orvena::document::cases::BindListTool;
    BindListTool<CEditDistanceMeasureDlg>(cmd::PointDistance3D, "CEditDistanceMeasureDlg",
                                          CInteractionDlg::EmptyTemplate);
    BindListTool<CEdit2DDistanceMeasureDlg>(cmd::PointDistance2D, "CEdit2DDistanceMeasureDlg",
                                            CInteractionDlg::EmptyTemplate);
    // "Point Info" and "Voxel Info" are the same tool.
    for (int id : {cmd::PointInfo, cmd::VoxelInfo})
        BindListTool<CEditPointInfoDlg>(id, "CEditPointInfoDlg", CInteractionDlg::EmptyTemplate);
}

}   // namespace orvena::analysis
