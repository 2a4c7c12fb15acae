#include "analysis/inspection/MeasuringTools.h"

#include "analysis/inspection/CEdit2DDistanceMeasureDlg.h"
#include "analysis/inspection/CEditDistanceMeasureDlg.h"
#include "analysis/inspection/CEditPointInfoDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::analysis {

void RegisterMeasuringToolDispatch()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(
        cmd::PointDistance3D,
        [](CORVADoc& doc) {
            auto* tool = new CEditDistanceMeasureDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CInteractionDlg::EmptyTemplate);
        },
        false);
    CORVADispatcher::Register(
        cmd::PointDistance2D,
        [](CORVADoc& doc) {
            auto* tool = new CEdit2DDistanceMeasureDlg;
            tool->SetObjectList(doc.m_Selection1);
            tool->Create(CInteractionDlg::EmptyTemplate);
        },
        false);
    for (int id : {cmd::PointInfo, cmd::VoxelInfo})
        CORVADispatcher::Register(
            id,
            [](CORVADoc& doc) {
                auto* tool = new CEditPointInfoDlg;
                tool->SetObjectList(doc.m_Selection1);
                tool->Create(CInteractionDlg::EmptyTemplate);
            },
            false);
}

}   // namespace orvena::analysis
