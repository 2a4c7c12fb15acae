// The kernel's sharp-edges tool (template 144) on the real edge-analysis
// kernel and a sampled cube surface: the object list, the stages and their
// enabling, the radii proposed from the spacing, the progress window and
// Escape, the threshold and filter controls, and OK's "Sharp Edge" clouds at
// the corrected positions; a filter of 100 % adds nothing but still begins
// the undo step.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/NumericLocale.h"
#include "fitting/CFeatureCore.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "registration/features/CORVAFeatureDetection.h"
#include "registration/features/CSharpEdgesDlg.h"
#include "registration/features/SharpEdgeTools.h"
#include "support/EdgeAnalysisClouds.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CSharpEdgesDlg;

std::string FloatText(double v) { return NumericLocale::Format("%f", v); }

class SharpEdgesTest : public ::testing::Test {
protected:
    SharpEdgesTest()
    {
        orvena::test::SampledCube cube;
        cube.side = 10.0;
        cube.spacing = 0.25;
        const orvena::test::EdgeCloud points = orvena::test::SampledCubeSurface(cube);
        cloud = new CObjPointCloud(0, 1);
        for (int i = 0; i < points.Count(); ++i)
            cloud->AddNewPoint(points.x[static_cast<size_t>(i)], points.y[static_cast<size_t>(i)],
                               points.z[static_cast<size_t>(i)]);
        cloud->ComputeBoundingBox();
        cloud->SetName("Scan");
        auto* other = new CObjPtCloud;
        td.doc.AddObject(nullptr, other, 0);
        td.doc.AddObject(nullptr, cloud, 0);
    }

    Tool* Open()
    {
        auto* tool = new Tool;
        tool->Create(Tool::IDD);
        return tool;
    }
    // The edge lines the filter leaves, as the kernel holds them.
    static int ShownLines(const CFeatureCore& core)
    {
        int n = 0;
        for (int l = 1; l <= CFeatureCore::GetPolylineCount(core.m_pEdgeLines); ++l)
            n += CFeatureCore::GetPolylineFiltered(core.m_pEdgeLines, l) == 0;
        return n;
    }

    orvena::test::ToolDocument td;
    CObjPointCloud* cloud = nullptr;
};

TEST_F(SharpEdgesTest, StagesLeadToSharpEdgeCloudsAtTheCorrectedPositions)
{
    Tool* tool = Open();
    CToolWindow* w = tool->GetWindow();
    CFeatureCore& core = tool->Kernel();
    // Only the indexed cloud is offered; it is loaded at once.
    ASSERT_EQ(w->GetItemCount(Tool::IDC_OBJECT), 1);
    EXPECT_EQ(w->GetItemData(Tool::IDC_OBJECT, 0), cloud->GetId());
    EXPECT_EQ(core.GetPointCount(), cloud->GetNumPoints());
    EXPECT_EQ(core.m_nFlags, CFeatureCore::FlagPointsLoaded);
    EXPECT_EQ(tool->GetStage(), 1);
    const double s = tool->GetSpacing();
    EXPECT_DOUBLE_EQ(s, core.GetEdgeAnalysisSpacing());
    EXPECT_EQ(w->GetItemText(Tool::IDC_RADIUS), FloatText(3.0 * s));
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDC_CALCULATE));
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDC_TRACK));
    EXPECT_EQ(td.views.Main().GetHiddenObject(), cloud->GetId());
    EXPECT_EQ(tool->BuildOverlay().points.size(), static_cast<size_t>(cloud->GetNumPoints()));

    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(tool->GetStage(), 2);
    EXPECT_NE(core.m_nFlags & CFeatureCore::FlagCurvatures, 0u);
    EXPECT_EQ(core.m_pProgress, nullptr);   // the window is gone after the run
    EXPECT_TRUE(core.m_Cells.empty());
    EXPECT_EQ(w->GetItemText(Tool::IDC_TRACK_RADIUS), FloatText(3.5 * s));
    EXPECT_EQ(w->GetItemText(Tool::IDC_CORRECTION_RADIUS), FloatText(2.0 * s));
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_THRESHOLD_SLIDER), 84);
    EXPECT_EQ(w->GetItemText(Tool::IDC_THRESHOLD), "84");
    EXPECT_EQ(w->GetCheck(Tool::IDC_USE_CORRECTION), 1);
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDOK));
    EXPECT_DOUBLE_EQ(core.GetCurvatureThreshold(), core.GetCurvatureQuantile(0.84, Tool::QuantileBins));

    // Threshold 50 %: the points above the kernel's threshold are red.
    w->SetSliderPos(Tool::IDC_THRESHOLD_SLIDER, 50);
    tool->OnCommand(Tool::IDC_THRESHOLD_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(Tool::IDC_THRESHOLD), "50");
    EXPECT_DOUBLE_EQ(core.GetQuantileFraction(), 0.5);
    const double threshold = core.GetCurvatureThreshold();
    EXPECT_DOUBLE_EQ(threshold, core.GetCurvatureQuantile(0.5, Tool::QuantileBins));
    const auto overlay = tool->BuildOverlay();
    int red = 0, above = 0;
    for (size_t i = 0; i < overlay.points.size(); ++i) {
        red += overlay.points[i][3] == 1.0f;
        above += core.GetPoint(static_cast<int>(i))->value[1] > threshold;
    }
    EXPECT_EQ(red, above);
    EXPECT_GT(above, 0);
    w->SetSliderPos(Tool::IDC_THRESHOLD_SLIDER, 84);
    tool->OnCommand(Tool::IDC_THRESHOLD_SLIDER, NotifyScroll);

    tool->OnCommand(Tool::IDC_TRACK, NotifyClicked);
    EXPECT_EQ(tool->GetStage(), 3);
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDOK));
    const int lines = CFeatureCore::GetPolylineCount(core.m_pEdgeLines);
    // The cube's twelve edges, in at most twelve lines (a line may turn at a
    // corner).
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 12);
    EXPECT_EQ(tool->BuildOverlay().lines.size(), static_cast<size_t>(lines));
    // A filter of 50 % hides the kernel's shorter half.
    w->SetSliderPos(Tool::IDC_FILTER_SLIDER, 50);
    tool->OnCommand(Tool::IDC_FILTER_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(Tool::IDC_FILTER), "50");
    const size_t shown = tool->BuildOverlay().lines.size();
    EXPECT_EQ(shown, static_cast<size_t>(ShownLines(core)));
    EXPECT_LT(shown, static_cast<size_t>(lines));

    // The clouds take the corrected positions of the shown lines, in order.
    std::vector<std::array<float, 3>> firstCorrected;
    for (int l = 1; l <= lines; ++l)
        if (CFeatureCore::GetPolylineFiltered(core.m_pEdgeLines, l) == 0) {
            double rec[12];
            ASSERT_EQ(CFeatureCore::GetPolylinePoint(core.m_pEdgeLines, l, 1, rec), 1);
            firstCorrected.push_back(
                {static_cast<float>(rec[9]), static_cast<float>(rec[10]), static_cast<float>(rec[11])});
        }
    tool->OnOK();
    std::vector<std::array<float, 3>> firstPoints;
    for (CORVAObject* o = td.doc.m_Objects.GetFirst(); o; o = o->GetNext()) {
        if (o->GetStatus() != "Sharp Edge")
            continue;
        auto* edge = dynamic_cast<CObjPointCloud*>(o);
        ASSERT_NE(edge, nullptr);
        ASSERT_GT(edge->GetNumPoints(), 0);
        EXPECT_EQ(edge->GetColor(), Tool::EdgeColour);
        EXPECT_EQ(edge->GetDisplayMode(), 5);
        firstPoints.push_back({edge->GetPoint(0)->x, edge->GetPoint(0)->y, edge->GetPoint(0)->z});
    }
    EXPECT_EQ(firstPoints, firstCorrected);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Sharp Edges");
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
}

TEST_F(SharpEdgesTest, AFullFilterAddsNothingButBeginsTheUndoStep)
{
    td.doc.BeginUndoStep("Earlier");
    Tool* tool = Open();
    CToolWindow* w = tool->GetWindow();
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    tool->OnCommand(Tool::IDC_TRACK, NotifyClicked);
    ASSERT_EQ(tool->GetStage(), 3);
    w->SetItemText(Tool::IDC_FILTER, "100");
    tool->OnCommand(Tool::IDC_FILTER, NotifyKillFocus);
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_FILTER_SLIDER), 100);
    EXPECT_TRUE(tool->BuildOverlay().lines.empty());
    tool->OnOK();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Sharp Edges");
}

// Escape in the progress window at the fifth step: the kernel gives up with
// its grid released, the tool stays at stage 1 with only the calculation
// enabled, and no message.
TEST_F(SharpEdgesTest, EscapeDuringTheCurvaturesLeavesTheFirstStage)
{
    Tool* tool = Open();
    td.services.status.EscapeAtCall(td.services.status.ProgressCalls() + 5);
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_EQ(tool->Kernel().m_nFlags & CFeatureCore::FlagCurvatures, 0u);
    EXPECT_TRUE(tool->Kernel().m_Cells.empty());
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IDC_TRACK));
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IDC_CALCULATE));
    EXPECT_TRUE(td.services.ui.Done());
    // A second run without Escape goes through.
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(tool->GetStage(), 2);
    tool->OnCancel();
}

// A cloud without points loads nothing; without an indexed or triangle cloud
// the list stays empty. The feature detection's slot opens the tool.
TEST_F(SharpEdgesTest, WithoutPointsOrObjectsOnlyCancelRemains)
{
    delete td.doc.m_Objects.RemoveById(cloud->GetId());
    auto* empty = new CObjPointCloud(0, 1);
    td.doc.AddObject(nullptr, empty, 0);
    Tool* tool = Open();
    EXPECT_EQ(tool->GetWindow()->GetItemCount(Tool::IDC_OBJECT), 1);
    EXPECT_EQ(tool->GetStage(), 0);
    EXPECT_EQ(tool->Kernel().GetPointCount(), 0);
    EXPECT_TRUE(tool->Kernel().IsInitialised());
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IDC_CALCULATE));
    tool->OnCancel();

    delete td.doc.m_Objects.RemoveById(empty->GetId());
    orvena::registration::RegisterSharpEdgeTools();
    CORVAFeatureDetection().ShowSharpEdgesTool();
    auto* opened = dynamic_cast<Tool*>(td.views.Current());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetWindow()->GetItemCount(Tool::IDC_OBJECT), 0);
    EXPECT_EQ(opened->GetStage(), 0);
    opened->OnCancel();
    CORVAFeatureDetection::SetSharpEdgeTools({});
}

}   // namespace
