// The estimated inlay line's debug mode opens the estimation viewer with the
// run's data and hands back no line.

#include <gtest/gtest.h>

#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLEstimationInlay.h"
#include "prepline/dialogs/CPLEstInlayDebugDlg.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;

TEST(InlayEstimationDebug, OpensTheViewerInsteadOfReturningTheLine)
{
    orvena::test::ToolDocument tools;
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(CavityShape{}, 0.05f);
    const float point[3] = {0.0f, 0.0f, -CavityShape::Depth};
    const float direction[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud line;
    CORVAPt kept;
    kept.x = 7.0f;
    line.AddPoint(kept);
    CORVAPLEstimationInlay estimation;
    ASSERT_EQ(estimation.EstimateInlayLine(cloud, point, direction, 0.1f, line, 1), -2);
    ASSERT_EQ(line.GetNumPoints(), 1);
    EXPECT_EQ(line.m_vPoints[0].x, 7.0f);

    auto* viewer = dynamic_cast<CPLEstInlayDebugDlg*>(tools.views.Current());
    ASSERT_NE(viewer, nullptr);
    // The viewer shows the run in the axis frame: the rim 1.5 above the floor.
    EXPECT_EQ(viewer->GetObjectCloud().GetNumPoints(), cloud.GetNumPoints());
    EXPECT_EQ(viewer->GetSlices().size(), 200u);
    ASSERT_GE(viewer->GetEstimatedLine().GetNumPoints(), 200);
    for (const CORVAPt& p : viewer->GetEstimatedLine().m_vPoints)
        EXPECT_NEAR(p.z, CavityShape::Depth, 0.1f);
    viewer->OnCancel();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 0);
}

}   // namespace
