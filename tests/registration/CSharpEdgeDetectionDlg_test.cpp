// The sharp-edge detection tool (template 281) on a recording stand-in of
// the detector: its stages and enabling, the percentages and their fall
// back to the segmentation stage, the minimal edge length's slider and edit,
// the overlay's colours, OK's clouds "Sharp Edge %d" numbered without gaps;
// and on the installed curvature detector: the command 32971 opening it on an
// indexed cloud, and the edges of a box as clouds under one undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "registration/features/CORVAFeatureDetection.h"
#include "registration/features/CSharpEdgeDetectionDlg.h"
#include "registration/features/CurvatureSharpEdgeDetector.h"
#include "registration/features/SharpEdgeDetector.h"
#include "registration/features/SharpEdgeTools.h"
#include "support/SharpBoxCloud.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CSharpEdgeDetectionDlg;
using Line = std::vector<std::array<float, 3>>;

// What the tool asked the detector.
struct DetectorLog {
    // Stays 0 until SetCloud runs, so the check for 10 shows that the tool handed its cloud over
    // on opening.
    int points = 0;
    // Holds one entry per ComputeCurvatures call. The tests compare whole vectors, so a
    // superfluous second call fails as surely as a wrong radius.
    std::vector<float> radii;
    std::vector<int> upperHistograms;
    std::vector<float> thresholds;
    // Pairs of track radius and correction radius from one DetectEdgeLines call, both already
    // multiplied by the average point distance.
    std::vector<std::array<float, 2>> trackRadii;
    int clears = 0;
};

// Curvature of point i = i (of 10 points along x); the upper percentile p
// is p / 10; the lines come from the test, and DetectEdgeLines returns the
// longest one's length.
class RecordingDetector : public orvena::registration::SharpEdgeDetector {
public:
    // Keeps a reference to the log, because the tool owns the detector and the test still has to
    // read the calls. The log must therefore outlive the detector.
    RecordingDetector(DetectorLog& log, std::vector<Line> lines) : m_log(log), m_tracked(std::move(lines)) {}
    void SetCloud(const CObjPointCloud& cloud) override { m_log.points = cloud.GetNumPoints(); }
    // A power of two, so that products such as 4.5 * 0.5 = 2.25 are exact in float and the tests
    // may compare with ==.
    float GetAveragePointDistance() override { return 0.5f; }
    void ComputeCurvatures(float radius) override { m_log.radii.push_back(radius); }
    void BuildUpperHistogram(int percentage) override { m_log.upperHistograms.push_back(percentage); }
    float GetUpperPercentile(int percentage) override { return static_cast<float>(percentage) / 10.0f; }
    // Copies the prepared lines instead of moving them, so tracking again after ClearEdgeLines
    // yields the same lines. The length is counted in points, and without lines the result is 0.
    int DetectEdgeLines(float threshold, float trackRadius, float correctionRadius) override
    {
        m_log.thresholds.push_back(threshold);
        m_log.trackRadii.push_back({trackRadius, correctionRadius});
        m_lines = m_tracked;
        size_t longest = 0;
        for (const Line& l : m_lines)
            longest = std::max(longest, l.size());
        return static_cast<int>(longest);
    }
    // Empties only the current lines; m_tracked keeps the prepared ones for the next tracking.
    void ClearEdgeLines() override
    {
        ++m_log.clears;
        m_lines.clear();
    }
    int GetEdgeLineCount() const override { return static_cast<int>(m_lines.size()); }
    // The reference points into m_lines and is valid only until the next DetectEdgeLines or
    // ClearEdgeLines. The index isn't checked.
    const Line& GetEdgeLine(int index) const override { return m_lines[static_cast<size_t>(index)]; }
    // Must match the ten points the fixture puts into its cloud.
    int GetPointCount() const override { return 10; }
    // With curvature equal to the index, a threshold of 5 splits the points exactly between index
    // 4 and index 5, which makes the overlay colours predictable.
    void GetPointCurvature(int index, float& x, float& y, float& z, float& curvature) const override
    {
        x = static_cast<float>(index);
        y = z = 0.0f;
        curvature = static_cast<float>(index);
    }

private:
    DetectorLog& m_log;
    std::vector<Line> m_tracked;
    std::vector<Line> m_lines;
};

// Makes a straight line along x with a spacing of 1. Its number of points is the length the tool
// filters by, and y keeps several lines apart.
Line LineOf(int points, float y)
{
    Line line;
    for (int i = 0; i < points; ++i)
        line.push_back({static_cast<float>(i), y, 0.0f});
    return line;
}

// Gives each test a document with one cloud of ten points named "Scan". An object count of 1 in
// the tests therefore means that only this cloud is left.
class SharpEdgeDetectionTest : public ::testing::Test {
protected:
    SharpEdgeDetectionTest()
    {
        cloud = new CObjPointCloud(0, 1);
        for (int i = 0; i < 10; ++i)
            cloud->AddNewPoint(static_cast<float>(i), 0.0f, 0.0f);
        // Comes after the last AddNewPoint so that the box covers all ten points.
        cloud->ComputeBoundingBox();
        cloud->SetName("Scan");
        td.doc.AddObject(nullptr, cloud, 0);
    }

    // Creates the tool directly with the recorder, past the command and the detector factory, so
    // these tests need no registration. The tests end the tool through OnOK or OnCancel and never
    // delete the pointer.
    Tool* Open(std::vector<Line> lines)
    {
        auto* tool = new Tool(*cloud, std::make_unique<RecordingDetector>(log, std::move(lines)));
        tool->Create(Tool::IDD);
        return tool;
    }

    // Id of the object the main view leaves out; -1 when none is hidden.
    int Hidden() { return td.views.Main().GetHiddenObject(); }

    orvena::test::ToolDocument td;
    CObjPointCloud* cloud = nullptr;
    DetectorLog log;
};

TEST_F(SharpEdgeDetectionTest, StagesEnableTheirControlsAndTheLinesBecomeNumberedClouds)
{
    // The short line stands between longer ones and the longest is neither first nor last.
    // Dropping the line of 2 points would thus show a gap in the numbers, and sorting by length
    // would show in the sizes.
    Tool* tool = Open({LineOf(5, 0), LineOf(2, 1), LineOf(8, 2), LineOf(4, 3)});
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(log.points, 10);
    EXPECT_EQ(w->GetCaption(), "Detect Sharp Edges");
    EXPECT_EQ(w->GetItemText(Tool::IDC_PLANE_RADIUS), "4.5");
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDC_CALCULATE));
    // Controls of the later stages: pre-segmentation and tracking wait for the curvatures, minimal
    // length and OK for the lines.
    for (const int id : {Tool::IDC_PRE_SLIDER, Tool::IDC_TRACK, Tool::IDC_LENGTH_EDIT, Tool::IDOK})
        EXPECT_FALSE(w->IsControlEnabled(id)) << id;
    EXPECT_TRUE(tool->BuildOverlay().points.empty());

    // Curvatures: radius in average point distances, pre-segmentation 85.
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(log.radii, std::vector<float>{4.5f * 0.5f});
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_EQ(w->GetItemText(Tool::IDC_PRE_EDIT), "85");
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_PRE_SLIDER), 85);
    EXPECT_EQ(log.upperHistograms, std::vector<int>{85});
    EXPECT_EQ(w->GetItemText(Tool::IDC_TRACK_RADIUS), "4.5");
    EXPECT_EQ(w->GetItemText(Tool::IDC_CORRECTION_RADIUS), "3.0");
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDC_TRACK));
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDOK));
    // The overlay now draws the points, so the cloud itself is hidden until the tool ends.
    EXPECT_EQ(Hidden(), cloud->GetId());

    // Fine segmentation 50: threshold 5, points 5 to 9 red.
    w->SetSliderPos(Tool::IDC_FINE_SLIDER, 50);
    // The test moves the slider and then sends the notification itself; the tool takes the new
    // position over while handling it.
    tool->OnCommand(Tool::IDC_FINE_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(Tool::IDC_FINE_EDIT), "50");
    const Tool::Overlay segmented = tool->BuildOverlay();
    ASSERT_EQ(segmented.points.size(), 10u);
    EXPECT_EQ(segmented.points[4].rgb, (std::array<float, 3>{0.4f, 0.4f, 0.4f}));
    // Point 5 has exactly the threshold as its curvature and is red, so the comparison includes
    // the threshold.
    EXPECT_EQ(segmented.points[5].rgb, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));

    // Tracking with the fine threshold.
    tool->OnCommand(Tool::IDC_TRACK, NotifyClicked);
    EXPECT_EQ(log.thresholds, std::vector<float>{5.0f});
    // The fields hold multiples of the average point distance: 4.5 * 0.5 = 2.25 and 3.0 * 0.5 =
    // 1.5.
    EXPECT_EQ(log.trackRadii, (std::vector<std::array<float, 2>>{{2.25f, 1.5f}}));
    EXPECT_EQ(tool->GetStage(), 2);
    EXPECT_EQ(tool->GetLongestEdgeLength(), 8);
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDOK));
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDC_LENGTH_SLIDER));
    // Before a minimal length is entered, even the line of 2 points is shown.
    EXPECT_EQ(tool->BuildOverlay().lines.size(), 4u);
    // Once there are lines, the segmented points turn from bright to dark red.
    EXPECT_EQ(tool->BuildOverlay().points[5].rgb, (std::array<float, 3>{0.4f, 0.0f, 0.0f}));

    // Minimal length 4 typed: the line of 2 points is left out (slider 50).
    w->SetItemText(Tool::IDC_LENGTH_EDIT, "4");
    tool->OnCommand(Tool::IDC_LENGTH_EDIT, NotifyKillFocus);
    EXPECT_EQ(tool->GetMinimalEdgeLength(), 4);
    // The slider holds the percentage of the longest line: 4 of 8 points is 50.
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_LENGTH_SLIDER), 50);
    // The lines of 5, 8 and 4 points stay; the minimum itself still counts as long enough.
    EXPECT_EQ(tool->BuildOverlay().lines.size(), 3u);

    tool->OnOK();
    std::vector<std::string> statuses;
    std::vector<int> sizes;
    // Walks the document's list in order, so the vectors also check the sequence in which OK added
    // the clouds.
    for (CORVAObject* o = td.doc.m_Objects.GetFirst(); o; o = o->GetNext())
        if (o != cloud) {
            auto* edge = dynamic_cast<CObjPointCloud*>(o);
            ASSERT_NE(edge, nullptr);
            statuses.push_back(edge->GetStatus());
            sizes.push_back(edge->GetNumPoints());
            EXPECT_EQ(edge->GetColor(), Tool::EdgeColour);
            EXPECT_EQ(edge->GetDisplayMode(), 5);
            EXPECT_EQ(edge->GetName(), "Scan");
        }
    EXPECT_EQ(statuses, (std::vector<std::string>{"Sharp Edge 1", "Sharp Edge 2", "Sharp Edge 3"}));
    // The lines keep the detector's order. The one of 8 points was third there and becomes "Sharp
    // Edge 2", since only kept lines are numbered.
    EXPECT_EQ(sizes, (std::vector<int>{5, 8, 4}));
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Sharp Edges");
    EXPECT_EQ(Hidden(), -1);
    // A single Undo must take away all three clouds and leave the scanned one.
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 1);
}

// A change of a percentage after tracking drops the lines and disables OK;
// edits clamp to 0 .. 100 and a text without a number keeps the value.
TEST_F(SharpEdgeDetectionTest, PercentagesFallBackToSegmentationAndClamp)
{
    Tool* tool = Open({LineOf(3, 0)});
    CToolWindow* w = tool->GetWindow();
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    tool->OnCommand(Tool::IDC_TRACK, NotifyClicked);
    ASSERT_EQ(tool->GetStage(), 2);

    w->SetSliderPos(Tool::IDC_PRE_SLIDER, 60);
    tool->OnCommand(Tool::IDC_PRE_SLIDER, NotifyScroll);
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDOK));
    EXPECT_TRUE(tool->BuildOverlay().lines.empty());
    // The new percentage builds the histogram again, but the curvatures need no second
    // calculation.
    EXPECT_EQ(log.upperHistograms, (std::vector<int>{85, 60}));

    // The order matters: "abc" expects 0 only because "-3" left 0 behind. Placed after "42" it
    // would have to expect 42.
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"140", 100}, {"-3", 0}, {"abc", 0}, {"42", 42}};
    for (const auto& c : cases) {
        w->SetItemText(Tool::IDC_PRE_EDIT, c.text);
        tool->OnCommand(Tool::IDC_PRE_EDIT, NotifyKillFocus);
        EXPECT_EQ(tool->GetPrePercentage(), c.expected) << c.text;
        EXPECT_EQ(w->GetSliderPos(Tool::IDC_PRE_SLIDER), c.expected) << c.text;
    }
    tool->OnCancel();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 1);
}

// The minimal length's slider at its end gives exactly the longest line,
// so OK still creates it; a typed length is lowered to the longest.
TEST_F(SharpEdgeDetectionTest, TheMinimalLengthNeverExceedsTheLongestLine)
{
    // One slider step is about 100 points here, so only exact arithmetic at position 100 gives
    // 9999. A minimum of 10000 would already leave no line for OK.
    Tool* tool = Open({LineOf(7, 0), LineOf(9999, 1)});
    CToolWindow* w = tool->GetWindow();
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    tool->OnCommand(Tool::IDC_TRACK, NotifyClicked);
    w->SetSliderPos(Tool::IDC_LENGTH_SLIDER, 100);
    tool->OnCommand(Tool::IDC_LENGTH_SLIDER, NotifyScroll);
    EXPECT_EQ(tool->GetMinimalEdgeLength(), 9999);
    EXPECT_EQ(w->GetItemText(Tool::IDC_LENGTH_EDIT), "9999");
    w->SetItemText(Tool::IDC_LENGTH_EDIT, "20000");
    tool->OnCommand(Tool::IDC_LENGTH_EDIT, NotifyKillFocus);
    EXPECT_EQ(tool->GetMinimalEdgeLength(), 9999);
    EXPECT_EQ(w->GetItemText(Tool::IDC_LENGTH_EDIT), "9999");
    tool->OnOK();
    // The scanned cloud and one edge; the line of 7 points falls below the minimum. The edge gets
    // number 1 although it is the detector's second line.
    ASSERT_EQ(td.doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(td.doc.m_Objects.GetLast()->GetStatus(), "Sharp Edge 1");
}

// Without lines OK begins no undo step and creates nothing.
TEST_F(SharpEdgeDetectionTest, OkWithoutLinesChangesNothing)
{
    td.doc.BeginUndoStep("Earlier");
    Tool* tool = Open({});
    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    tool->OnCommand(Tool::IDC_TRACK, NotifyClicked);
    // Tracking that finds nothing returns a longest length of 0 and still reaches the stage in
    // which OK can be pressed.
    EXPECT_EQ(tool->GetStage(), 2);
    tool->OnOK();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 1);
}

// 32971 opens the tool on the first selected indexed cloud while a detector
// is installed; on a cloud of the other kind, or without a detector, none.
TEST_F(SharpEdgeDetectionTest, TheCommandOpensTheToolOnAnIndexedCloud)
{
    orvena::registration::RegisterSharpEdgeTools();
    EXPECT_TRUE(CORVADispatcher::IsRegistered(orvena::document::cmd::SharpEdges));
    auto* other = new CObjPtCloud;
    td.doc.AddObject(nullptr, other, 0);
    // Runs the command as a selection would: command id and selection slot are set before the
    // selection is stored and dispatched.
    const auto run = [&](std::vector<CORVAObject*> selection) {
        td.doc.m_nCommandId = orvena::document::cmd::SharpEdges;
        td.doc.m_nSelectionSlot = 1;
        td.doc.StoreSelection(selection);
        DispatchCommand(&td.doc);
    };
    td.CaptureLog();
    run({cloud});
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_NE(td.LogText().find("Sharp-edge detector: not installed"), std::string::npos);

    // Setting an empty factory returns the one in place, which is kept for the end of the test;
    // then the curvature detector is installed.
    const auto previous = orvena::registration::SetSharpEdgeDetectorFactory({});
    orvena::registration::InstallCurvatureSharpEdgeDetector();
    // The first selected object decides. The indexed cloud in second place doesn't open the tool,
    // while the reversed order below does.
    run({other, cloud});
    EXPECT_EQ(td.views.Current(), nullptr);
    run({cloud, other});
    auto* tool = dynamic_cast<Tool*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    // No button has been pressed yet, so opening the tool alone must write this line.
    EXPECT_NE(td.LogText().find("Cloud: 10 points, avg. Pointdistance: 0.000000"), std::string::npos) << td.LogText();
    tool->OnCancel();
    // Factory, tools and command registration are shared by the whole process, so they are put
    // back for the tests that follow.
    orvena::registration::SetSharpEdgeDetectorFactory(previous);
    CORVAFeatureDetection::SetSharpEdgeTools({});
    CORVADispatcher::Unregister(orvena::document::cmd::SharpEdges);
}

// The tool on the installed detector and the box cloud with its defaults:
// curvatures, tracking at fine 0, every line of at least 20 points as a
// cloud along the box's edges, all under "Detect Sharp Edges", gone with Undo.
TEST(SharpEdgeDetectionOnTheBox, TheEdgesBecomeCloudsUnderOneUndoStep)
{
    orvena::test::ToolDocument td;
    const orvena::test::SharpBox box;
    CObjPointCloud* cloud = orvena::test::MakeSharpBoxCloud(box);
    cloud->SetName("Box");
    td.doc.AddObject(nullptr, cloud, 0);
    // An open step with another label lets the checks after OK tell that the tool began a step of
    // its own.
    td.doc.BeginUndoStep("Earlier");
    orvena::registration::RegisterSharpEdgeTools();
    const auto previous = orvena::registration::SetSharpEdgeDetectorFactory({});
    orvena::registration::InstallCurvatureSharpEdgeDetector();
    td.doc.m_nCommandId = orvena::document::cmd::SharpEdges;
    td.doc.m_nSelectionSlot = 1;
    td.doc.StoreSelection({cloud});
    DispatchCommand(&td.doc);
    auto* tool = dynamic_cast<Tool*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    CToolWindow* w = tool->GetWindow();

    tool->OnCommand(Tool::IDC_CALCULATE, NotifyClicked);
    ASSERT_EQ(tool->GetStage(), 1);
    const Tool::Overlay segmented = tool->BuildOverlay();
    ASSERT_EQ(segmented.points.size(), static_cast<size_t>(cloud->GetNumPoints()));
    // Pre-segmentation 85, fine 0: the upper 15 % are red.
    const auto red = std::count_if(segmented.points.begin(), segmented.points.end(),
                                   [](const Tool::OverlayPoint& p) { return p.rgb[1] == 0.0f; });
    // Red points have a green share of 0 and grey ones 0.4, so the count above finds exactly the
    // segmented points.
    EXPECT_NEAR(static_cast<double>(red) / segmented.points.size(), 0.15, 0.01);

    tool->OnCommand(Tool::IDC_TRACK, NotifyClicked);
    ASSERT_EQ(tool->GetStage(), 2);
    // With a shorter longest line, the typed 20 would be lowered to it and the size check on the
    // clouds would no longer hold.
    ASSERT_GE(tool->GetLongestEdgeLength(), 20);
    w->SetItemText(Tool::IDC_LENGTH_EDIT, "20");
    tool->OnCommand(Tool::IDC_LENGTH_EDIT, NotifyKillFocus);
    // Taken before OK, to compare the lines shown with the clouds created.
    const size_t kept = tool->BuildOverlay().lines.size();
    ASSERT_GT(kept, 0u);
    tool->OnOK();

    std::vector<std::string> statuses;
    int points = 0, onEdges = 0;
    for (CORVAObject* o = td.doc.m_Objects.GetFirst(); o; o = o->GetNext()) {
        if (o == cloud)
            continue;
        auto* edge = dynamic_cast<CObjPointCloud*>(o);
        ASSERT_NE(edge, nullptr);
        statuses.push_back(edge->GetStatus());
        EXPECT_GE(edge->GetNumPoints(), 20);
        for (int i = 0; i < edge->GetNumPoints(); ++i) {
            const CORVAPoint* p = edge->GetPoint(i);
            // Adds 1 for a point closer to a box edge than 0.6 of the point spacing, otherwise 0.
            onEdges += orvena::test::DistanceToBoxEdges({p->x, p->y, p->z}, box) < 0.6f * box.spacing;
            ++points;
        }
    }
    ASSERT_EQ(statuses.size(), kept);
    for (size_t k = 0; k < statuses.size(); ++k)
        EXPECT_EQ(statuses[k], "Sharp Edge " + std::to_string(k + 1));
    // A box has 12 edges, so the total must exceed 240 points, on average 20 for each edge.
    EXPECT_GT(points, 12 * 20);
    // Leaves room for a few strays: of 300 points more than 270 must lie at an edge.
    EXPECT_GT(onEdges, 0.9 * points);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Sharp Edges");
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), 1);
    orvena::registration::SetSharpEdgeDetectorFactory(previous);
    CORVAFeatureDetection::SetSharpEdgeTools({});
    CORVADispatcher::Unregister(orvena::document::cmd::SharpEdges);
}

}   // namespace
