// The kernel's sharp-edges tool (template 144) on a recording stand-in of
// the kernel: the object list, the stages and their enabling, the progress
// window and Escape, the threshold and filter controls, and OK's "Sharp
// Edge" clouds at the corrected or tracked positions; a filter of 100 %
// adds nothing but still begins the undo step.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/CESCProgressBarDlg.h"
#include "core/CFeatureCore.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "registration/features/CORVAFeatureDetection.h"
#include "registration/features/CSharpEdgesDlg.h"
#include "registration/features/SharpEdgeTools.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CSharpEdgesDlg;

struct KernelLog {
    int loaded = -1;
    std::vector<double> radii;
    int progressSteps = 0;
    std::vector<double> detected;
    std::vector<double> smoothed;
    std::vector<int> filters;
    int frees = 0;
};

// Points i = 0 .. n - 1 at (i, 0, 0) with curvature i; spacing 0.5; the
// quantile of a fraction f is f x 10; three lines of 2, 3 and 4 points, the
// corrected positions 1 above the tracked ones; a filter of p % flags the
// shortest round-up(p / 100 x 2) lines.
class RecordingKernel : public CFeatureCore {
public:
    RecordingKernel(KernelLog& log, bool escape) : m_log(log), m_escape(escape) {}
    int LoadEdgeAnalysisPoints(int count, const float*, const float*, const float*) override
    {
        m_log.loaded = count;
        m_n = count;
        return 0;
    }
    double GetEdgeAnalysisSpacing() override { return 0.5; }
    void SetEdgeAnalysisRadius(double radius, double) override { m_log.radii.push_back(radius); }
    void SetProgressWindow(CESCProgressBarDlg* window) override { m_progress = window; }
    int GetPointCount() const override { return m_n; }
    void GetPointCurvature(int i, double& x, double& y, double& z, double& c) const override
    {
        x = i;
        y = z = 0.0;
        c = i;
    }
    double GetQuantileFraction() const override { return m_fraction; }
    void SetQuantileFraction(double f) override { m_fraction = f; }
    double GetCurvatureThreshold() const override { return m_threshold; }
    void SetCurvatureThreshold(double t) override { m_threshold = t; }
    int ComputePointCurvatures() override
    {
        for (int k = 0; k < 20 && m_progress; ++k) {
            ++m_log.progressSteps;
            if (m_escape && m_progress->StepAndCheckEscape() == 1)
                return -1;
        }
        return 0;
    }
    double GetCurvatureQuantile(double fraction, int) override { return fraction * 10.0; }
    void DetectSharpEdgeLines(double factor) override
    {
        m_log.detected.push_back(factor);
        m_lines = {2, 3, 4};
    }
    void SmoothSharpEdgeLines(double radius) override { m_log.smoothed.push_back(radius); }
    void SetVisibleEdgeLinePercent(int percent) override
    {
        m_log.filters.push_back(percent);
        const int n = static_cast<int>(m_lines.size());
        m_flagged = percent >= 100 ? n : (percent * (n - 1) + 99) / 100;
    }
    int GetPolylineCount() const override { return static_cast<int>(m_lines.size()); }
    int GetPolylinePointCount(int l) const override { return m_lines[static_cast<size_t>(l - 1)]; }
    void GetPolylinePoint(int l, int k, double* record) const override
    {
        for (int i = 0; i < 12; ++i)
            record[i] = 0.0;
        record[0] = k;
        record[1] = l;
        record[9] = k;
        record[10] = l;
        record[11] = 1.0;
    }
    int GetPolylineVisible(int l) const override { return l <= m_flagged ? 1 : 0; }
    int ClearPolylineList() override
    {
        const int n = static_cast<int>(m_lines.size());
        m_lines.clear();
        return n;
    }
    void FreeEdgeAnalysis() override { ++m_log.frees; }

private:
    KernelLog& m_log;
    bool m_escape;
    CESCProgressBarDlg* m_progress = nullptr;
    int m_n = 0;
    double m_fraction = 0.84;
    double m_threshold = 0.0;
    std::vector<int> m_lines;
    int m_flagged = 0;
};

class SharpEdgesTest : public ::testing::Test {
protected:
    SharpEdgesTest()
    {
        previous = CFeatureCore::SetFactory([this] { return std::make_unique<RecordingKernel>(log, escape); });
        cloud = new CObjPointCloud(0, 1);
        for (int i = 0; i < 10; ++i)
            cloud->AddNewPoint(static_cast<float>(i), 0.0f, 0.0f);
        cloud->ComputeBoundingBox();
        cloud->SetName("Scan");
        auto* other = new CObjPtCloud;
        td.doc.AddObject(nullptr, other, 0);
        td.doc.AddObject(nullptr, cloud, 0);
    }
    ~SharpEdgesTest() override { CFeatureCore::SetFactory(previous); }

    Tool* Open()
    {
        auto* tool = new Tool;
        tool->Create(Tool::IDD);
        return tool;
    }

    orvena::test::ToolDocument td;
    KernelLog log;
    bool escape = false;
    CFeatureCore::Factory previous;
    CObjPointCloud* cloud = nullptr;
};

TEST_F(SharpEdgesTest, StagesLeadToSharpEdgeCloudsAtTheCorrectedPositions)
{
    Tool* tool = Open();
    CToolWindow* w = tool->GetWindow();
    // Only the indexed cloud is offered; it is loaded at once.
    ASSERT_EQ(w->GetItemCount(Tool::IDC_OBJECT), 1);
    EXPECT_EQ(w->GetItemData(Tool::IDC_OBJECT, 0), cloud->GetId());
    EXPECT_EQ(log.loaded, 10);
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_EQ(w->GetItemText(Tool::IDC_RADIUS), "1.500000");
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDC_CALCULATE));
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDC_TRACK));
    EXPECT_EQ(td.views.Main().GetHiddenObject(), cloud->GetId());
    EXPECT_EQ(tool->BuildOverlay().points.size(), 10u);

    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(tool->GetStage(), 2);
    EXPECT_EQ(log.progressSteps, 20);
    EXPECT_EQ(w->GetItemText(Tool::IDC_TRACK_RADIUS), "1.750000");
    EXPECT_EQ(w->GetItemText(Tool::IDC_CORRECTION_RADIUS), "1.000000");
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_THRESHOLD_SLIDER), 84);
    EXPECT_EQ(w->GetItemText(Tool::IDC_THRESHOLD), "84");
    EXPECT_EQ(w->GetCheck(Tool::IDC_USE_CORRECTION), 1);
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDOK));
    // Threshold 50 %: curvature 5; points above it red.
    w->SetSliderPos(Tool::IDC_THRESHOLD_SLIDER, 50);
    tool->OnCommand(Tool::IDC_THRESHOLD_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(Tool::IDC_THRESHOLD), "50");
    const auto overlay = tool->BuildOverlay();
    EXPECT_EQ(overlay.points[5][3], 0.4f);
    EXPECT_EQ(overlay.points[6][3], 1.0f);

    tool->OnCommand(Tool::IDC_TRACK, NotifyClicked);
    EXPECT_EQ(tool->GetStage(), 3);
    EXPECT_EQ(log.detected, std::vector<double>{0.8});
    EXPECT_EQ(log.smoothed, std::vector<double>{1.0});
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDOK));
    EXPECT_EQ(tool->BuildOverlay().lines.size(), 3u);
    // A filter of 50 % hides the shortest line.
    w->SetSliderPos(Tool::IDC_FILTER_SLIDER, 50);
    tool->OnCommand(Tool::IDC_FILTER_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(Tool::IDC_FILTER), "50");
    EXPECT_EQ(tool->BuildOverlay().lines.size(), 2u);

    tool->OnOK();
    std::vector<int> sizes;
    for (CORVAObject* o = td.doc.m_Objects.GetFirst(); o; o = o->GetNext()) {
        if (o->GetStatus() != "Sharp Edge")
            continue;
        auto* edge = dynamic_cast<CObjPointCloud*>(o);
        ASSERT_NE(edge, nullptr);
        sizes.push_back(edge->GetNumPoints());
        EXPECT_EQ(edge->GetColor(), Tool::EdgeColour);
        EXPECT_EQ(edge->GetDisplayMode(), 5);
        // Corrected positions: z = 1.
        EXPECT_EQ(edge->GetPoint(0)->z, 1.0f);
        float box[6];
        edge->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_NEAR(box[4], 1.0f, 0.02f);   // a flat box is widened a little
        EXPECT_EQ(box[1], static_cast<float>(edge->GetNumPoints()));
    }
    EXPECT_EQ(sizes, (std::vector<int>{3, 4}));
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Sharp Edges");
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
    EXPECT_EQ(log.frees, 1);
}

TEST_F(SharpEdgesTest, AFullFilterAddsNothingButBeginsTheUndoStep)
{
    td.doc.BeginUndoStep("Earlier");
    Tool* tool = Open();
    CToolWindow* w = tool->GetWindow();
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    tool->OnCommand(Tool::IDC_TRACK, NotifyClicked);
    w->SetItemText(Tool::IDC_FILTER, "100");
    tool->OnCommand(Tool::IDC_FILTER, NotifyKillFocus);
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_FILTER_SLIDER), 100);
    EXPECT_TRUE(tool->BuildOverlay().lines.empty());
    tool->OnOK();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Sharp Edges");
}

// Escape in the progress window: the kernel gives up, the tool stays at
// stage 1 with only the calculation enabled, and no message.
TEST_F(SharpEdgesTest, EscapeDuringTheCurvaturesLeavesTheFirstStage)
{
    escape = true;
    Tool* tool = Open();
    td.services.status.EscapeAtCall(td.services.status.ProgressCalls() + 5);
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_LT(log.progressSteps, 20);
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IDC_TRACK));
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IDC_CALCULATE));
    EXPECT_TRUE(td.services.ui.Done());
    tool->OnCancel();
}

// Without a kernel nothing is loaded; without an indexed or triangle cloud
// the list stays empty. The feature detection's slot opens the tool.
TEST_F(SharpEdgesTest, WithoutKernelOrObjectsOnlyCancelRemains)
{
    CFeatureCore::SetFactory({});
    Tool* tool = Open();
    EXPECT_EQ(tool->GetStage(), 0);
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IDC_CALCULATE));
    tool->OnCancel();

    delete td.doc.m_Objects.RemoveById(cloud->GetId());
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
