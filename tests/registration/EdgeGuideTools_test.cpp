// The tools that guide the edge-analysis kernel along a picked curve, on a
// recording stand-in of the kernel: "Detect Theoretical Edge" (169), "Detect
// Smooth Edges" (145) and "Multiple Cross Sections" (170). Their stages and
// enabling, the guide picked in the views' picking mode and shown as marker
// lines, the overlay's colours by the distance to the guide, and what OK
// adds or cuts.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CFeatureCore.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CEditIsectDlg.h"
#include "registration/features/CDetectTheoEdgeDlg.h"
#include "registration/features/CIntersectObjDlg.h"
#include "registration/features/CRadBoundDlg.h"
#include "support/ToolTestSupport.h"

namespace {

struct KernelLog {
    int loaded = -1;
    int guidePoints = -1;
    int measured = 0;
    std::vector<int> samples;
    std::vector<int> limits;
    std::vector<std::array<double, 2>> computed;   // tolerance, neighbourhood
    std::vector<double> radii;
    std::vector<std::array<double, 3>> boundaryParameters;
    int boundaryGuide = -1;
    int frees = 0;
    int sectionClears = 0;
};

// Points i = 0 .. n - 1 at (i, 0, 0) at distance i from the guide; spacing
// 0.5; the limit is p % of the largest distance; sample k at (k, 0, 0) with
// direction (1, 0, 0). Section polyline l: the theoretical edge and the first
// smooth edge 4 points (k, l, 0) and (k, l, 1), the second smooth edge only 3
// points (k, l, -1). The boundary run gives lines of 2 and 3 points.
class RecordingKernel : public CFeatureCore {
public:
    explicit RecordingKernel(KernelLog& log) : m_log(log) {}
    int LoadEdgeAnalysisPoints(int count, const float*, const float*, const float*) override
    {
        m_log.loaded = m_n = count;
        return 0;
    }
    double GetEdgeAnalysisSpacing() override { return 0.5; }
    void FreeEdgeAnalysis() override { ++m_log.frees; }
    int GetPointCount() const override { return m_n; }
    void GetPointCurvature(int i, double& x, double& y, double& z, double& c) const override
    {
        x = i;
        y = z = c = 0.0;
    }
    void SetGuidePolyline(const float*, int count) override { m_log.guidePoints = count; }
    void MeasureDistanceToGuide() override { ++m_log.measured; }
    double GetPointGuideDistance(int i) const override { return i; }
    void SampleGuidePolyline(int count) override
    {
        m_log.samples.push_back(count);
        m_samples = count;
    }
    int GetSampleCount() const override { return m_samples; }
    void GetSample(int s, double position[3], double direction[3]) const override
    {
        position[0] = s;
        position[1] = position[2] = 0.0;
        direction[0] = 1.0;
        direction[1] = direction[2] = 0.0;
    }
    void SetDistanceLimitPercent(int percent) override
    {
        m_log.limits.push_back(percent);
        m_limit = percent * 0.01 * (m_n - 1);
    }
    double GetDistanceLimit() const override { return m_limit; }
    void ComputeTheoreticalEdge(double tolerance, double neighbourhood) override
    {
        m_log.computed.push_back({tolerance, neighbourhood});
        m_computed = true;
    }
    int GetSectionPolylinePointCount(int list, int polyline) const override
    {
        if (!m_computed || polyline < 1 || polyline > 100)
            return -1;
        return list == SecondSmoothEdge ? 3 : 4;
    }
    void GetSectionPolylinePoint(int list, int polyline, int point, double xyz[3]) const override
    {
        xyz[0] = point;
        xyz[1] = polyline;
        xyz[2] = list == FirstSmoothEdge ? 1.0 : list == SecondSmoothEdge ? -1.0 : 0.0;
    }
    void ClearSectionLists() override { ++m_log.sectionClears; }
    void SetEdgeAnalysisRadius(double radius, double) override { m_log.radii.push_back(radius); }
    void SetBoundaryParameters(float a, float b, int c) override
    {
        m_log.boundaryParameters.push_back({a, b, c * 1.0});
    }
    void DetectRadiusBoundary(const double*, int count) override
    {
        m_log.boundaryGuide = count;
        m_lines = {2, 3};
    }
    int GetPolylineCount() const override { return static_cast<int>(m_lines.size()); }
    int GetPolylinePointCount(int l) const override
    {
        return l >= 1 && l <= GetPolylineCount() ? m_lines[static_cast<size_t>(l - 1)] : -1;
    }
    void GetPolylinePoint(int l, int k, double* record) const override
    {
        for (int i = 0; i < 12; ++i)
            record[i] = 0.0;
        record[0] = k;
        record[1] = l;
    }
    int ClearPolylineList() override
    {
        const int n = GetPolylineCount();
        m_lines.clear();
        return n;
    }

private:
    KernelLog& m_log;
    int m_n = 0;
    int m_samples = 0;
    double m_limit = 0.0;
    bool m_computed = false;
    std::vector<int> m_lines;
};

class EdgeGuideToolTest : public ::testing::Test {
protected:
    EdgeGuideToolTest()
    {
        previous = CFeatureCore::SetFactory([this] { return std::make_unique<RecordingKernel>(log); });
        other = new CObjPtCloud;
        CORVAPt origin;
        origin.x = origin.y = origin.z = 0.0f;
        other->AddPoint(origin);
        td.doc.AddObject(nullptr, other, 0);
        cloud = new CObjPointCloud(0, 1);
        for (int i = 0; i < 10; ++i)
            cloud->AddNewPoint(static_cast<float>(i), 0.0f, 0.0f);
        cloud->ComputeBoundingBox();
        cloud->SetName("Scan");
        td.doc.AddObject(nullptr, cloud, 0);
        td.app.m_Settings.m_nDefaultPtSize = 2;
    }
    ~EdgeGuideToolTest() override { CFeatureCore::SetFactory(previous); }

    template <typename Tool>
    Tool* Open()
    {
        auto* tool = new Tool;
        tool->Create(Tool::IDD);
        return tool;
    }
    // Picks at (x, 0, 0) on the object, then ends the view's picking.
    void PickGuide(CGuideCurveDlg* tool, const std::vector<float>& xs, CORVAObject* on = nullptr)
    {
        for (const float x : xs) {
            const float hit[3] = {x, 0.0f, 0.0f};
            tool->OnObjectPicked(on ? on : cloud, 0, 0, hit, MouseKeyLeft);
        }
    }
    void EndPicking() { td.views.Main().EndInteractionMode(true); }
    std::vector<CORVAObject*> WithStatus(const std::string& status)
    {
        std::vector<CORVAObject*> found;
        for (CORVAObject* o = td.doc.m_Objects.GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == status)
                found.push_back(o);
        return found;
    }
    static std::set<int> Enabled(CToolWindow* w, const std::vector<int>& ids)
    {
        std::set<int> on;
        for (const int id : ids)
            if (w->IsControlEnabled(id))
                on.insert(id);
        return on;
    }

    orvena::test::ToolDocument td;
    KernelLog log;
    CFeatureCore::Factory previous;
    CObjPtCloud* other = nullptr;
    CObjPointCloud* cloud = nullptr;
};

// ---- Detect Theoretical Edge -------------------------------------------------------------

using Theo = CDetectTheoEdgeDlg;
const std::vector<int> TheoControls = {Theo::IDC_PICK,
                                       Theo::IDC_SELECT,
                                       Theo::IDC_COMPUTE,
                                       Theo::IDC_REGION_SLIDER,
                                       Theo::IDC_REGION,
                                       Theo::IDC_SECTIONS_SLIDER,
                                       Theo::IDC_SECTIONS,
                                       Theo::IDC_TANGENTS_SLIDER,
                                       Theo::IDC_TANGENTS,
                                       Theo::IDC_CURVATURE_CONTINUOUS,
                                       Theo::IDC_TANGENT_CONTINUOUS,
                                       Theo::IDC_CURVES,
                                       Theo::IDC_POLYGON,
                                       Theo::IDC_TOLERANCE,
                                       Theo::IDC_NEIGHBOURHOOD,
                                       CInteractionDlg::IDOK};

TEST_F(EdgeGuideToolTest, TheoreticalEdgeRunsItsStagesAndAppliesThreeClouds)
{
    auto* tool = Open<Theo>();
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Detect Theoretical Edge");
    ASSERT_EQ(w->GetItemCount(Theo::IDC_OBJECT), 1);
    EXPECT_EQ(log.loaded, 10);
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_EQ(Enabled(w, TheoControls), std::set<int>{Theo::IDC_PICK});
    EXPECT_EQ(td.views.Main().GetHiddenObject(), cloud->GetId());
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
    const auto first = tool->BuildOverlay();
    ASSERT_EQ(first.points.size(), 10u);
    EXPECT_EQ(first.points[3][3], 1.0f);

    tool->OnCommand(Theo::IDC_PICK, NotifyClicked);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), CGuideCurveDlg::GuidePickMode);
    PickGuide(tool, {0.0f, 4.0f, 8.0f});
    ASSERT_EQ(td.views.Main().GetMarkerLines().size(), 2u);
    EXPECT_EQ(td.views.Main().GetMarkerLines()[1].lineWidth, 1.0f);
    EndPicking();
    EXPECT_TRUE(td.views.Main().GetMarkerLines().empty());
    EXPECT_EQ(log.guidePoints, 3);
    EXPECT_EQ(log.measured, 1);
    EXPECT_EQ(log.samples, std::vector<int>{10});
    EXPECT_EQ(log.limits, std::vector<int>{10});
    EXPECT_EQ(tool->GetStage(), 2);
    EXPECT_EQ(w->GetItemText(Theo::IDC_SECTIONS), "10");
    EXPECT_EQ(w->GetItemText(Theo::IDC_REGION), "10");
    EXPECT_EQ(w->GetItemText(Theo::IDC_NEIGHBOURHOOD), "1.000000");
    EXPECT_EQ(w->GetItemText(Theo::IDC_TOLERANCE), "0.250000");
    EXPECT_EQ(w->GetSliderPos(Theo::IDC_REGION_SLIDER), 10);
    EXPECT_EQ(Enabled(w, TheoControls), (std::set<int>{Theo::IDC_PICK, Theo::IDC_COMPUTE, Theo::IDC_REGION_SLIDER,
                                                       Theo::IDC_REGION, Theo::IDC_SECTIONS_SLIDER, Theo::IDC_SECTIONS,
                                                       Theo::IDC_TOLERANCE, Theo::IDC_NEIGHBOURHOOD}));
    // Limit 10 % of 9: only point 0 lies nearer than 0.9.
    auto overlay = tool->BuildOverlay();
    EXPECT_EQ(overlay.points[0][5], 0.0f);
    EXPECT_EQ(overlay.points[1][5], 0.4f);
    EXPECT_EQ(overlay.samples.size(), 10u);
    EXPECT_EQ(overlay.sampleSize, 5.0f);
    EXPECT_EQ(overlay.pointSize, 3.0f);
    ASSERT_EQ(overlay.strips.size(), 1u);   // the guide
    EXPECT_EQ(overlay.strips[0].points.size(), 3u);

    w->SetSliderPos(Theo::IDC_REGION_SLIDER, 50);
    tool->OnCommand(Theo::IDC_REGION_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(Theo::IDC_REGION), "50");
    EXPECT_EQ(log.limits.back(), 50);
    // A count that does not parse, or is negative, keeps the old one.
    for (const char* text : {"x", "-3"}) {
        w->SetItemText(Theo::IDC_SECTIONS, text);
        tool->OnCommand(Theo::IDC_SECTIONS, NotifyKillFocus);
        EXPECT_EQ(log.samples.back(), 10) << text;
        EXPECT_EQ(w->GetItemText(Theo::IDC_SECTIONS), "10");
    }
    w->SetItemText(Theo::IDC_SECTIONS, "7");
    tool->OnCommand(Theo::IDC_SECTIONS, NotifyKillFocus);
    EXPECT_EQ(log.samples.back(), 7);
    EXPECT_EQ(w->GetSliderPos(Theo::IDC_SECTIONS_SLIDER), 7);

    tool->OnCommand(Theo::IDC_COMPUTE, NotifyClicked);
    ASSERT_EQ(log.computed.size(), 1u);
    EXPECT_EQ(log.computed[0][0], 0.25);
    EXPECT_EQ(log.computed[0][1], 1.0);
    EXPECT_EQ(tool->GetStage(), 3);
    EXPECT_EQ(tool->GetOutputIndex(), 50);
    EXPECT_EQ(w->GetItemText(Theo::IDC_TANGENTS), "50");
    EXPECT_TRUE(w->IsControlEnabled(CInteractionDlg::IDOK));
    EXPECT_TRUE(w->IsControlEnabled(Theo::IDC_TANGENTS_SLIDER));
    EXPECT_FALSE(w->IsControlEnabled(Theo::IDC_SELECT));
    EXPECT_FALSE(w->IsControlEnabled(Theo::IDC_POLYGON));
    w->SetSliderPos(Theo::IDC_TANGENTS_SLIDER, 20);
    tool->OnCommand(Theo::IDC_TANGENTS_SLIDER, NotifyScroll);
    EXPECT_EQ(tool->GetOutputIndex(), 20);
    // Guide, theoretical edge, two smooth edges, and one connector per point
    // all three lines have.
    overlay = tool->BuildOverlay();
    ASSERT_EQ(overlay.strips.size(), 4u + 3u);
    EXPECT_EQ(overlay.strips[1].rgb, (CGuideCurveDlg::Rgb{1.0f, 1.0f, 0.1f}));
    EXPECT_EQ(overlay.strips[1].points[0][1], 20.0f);
    EXPECT_EQ(overlay.strips[4].points.size(), 3u);
    EXPECT_EQ(overlay.strips[4].points[0][2], 1.0f);
    EXPECT_EQ(overlay.strips[4].points[2][2], -1.0f);

    const int before = td.doc.m_Objects.GetCount();
    tool->OnOK();
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Theoretical Edge");
    const auto smooth = WithStatus("Smooth Edge");
    const auto theoretical = WithStatus("Theoretical edge");
    ASSERT_EQ(smooth.size(), 2u);
    ASSERT_EQ(theoretical.size(), 1u);
    const auto* edge = dynamic_cast<CObjPointCloud*>(theoretical[0]);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->GetNumPoints(), 4);
    EXPECT_EQ(edge->GetColor(), 0xFF40FFu);
    EXPECT_EQ(edge->GetDisplayMode(), 5);
    EXPECT_EQ(edge->GetPoint(0)->y, 20.0f);
    EXPECT_EQ(smooth[0]->GetColor(), 0x40FFFFu);
    // The second smooth edge gives the three points it has.
    EXPECT_EQ(dynamic_cast<CObjPointCloud*>(smooth[0])->GetNumPoints(), 4);
    EXPECT_EQ(dynamic_cast<CObjPointCloud*>(smooth[1])->GetNumPoints(), 3);
    EXPECT_NE(td.doc.m_Objects.FindById(cloud->GetId()), nullptr);
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_GE(log.frees, 1);
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), before);
}

// A guide of one point is no curve: the tool waits for another; a new
// guide after stage 2 drops the old one; an output index past the lists
// adds nothing.
TEST_F(EdgeGuideToolTest, TheoreticalEdgeNeedsTwoGuidePointsAndAddsNothingWithoutAnEdge)
{
    auto* tool = Open<Theo>();
    tool->OnCommand(Theo::IDC_PICK, NotifyClicked);
    PickGuide(tool, {1.0f});
    EndPicking();
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_EQ(log.guidePoints, -1);
    tool->OnCommand(Theo::IDC_PICK, NotifyClicked);
    PickGuide(tool, {2.0f, 3.0f});
    EndPicking();
    EXPECT_EQ(log.guidePoints, 3);
    tool->OnCommand(Theo::IDC_PICK, NotifyClicked);
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_EQ(tool->GetGuide().GetNumPoints(), 0);
    PickGuide(tool, {2.0f, 3.0f});
    EndPicking();
    EXPECT_EQ(log.guidePoints, 2);
    tool->OnCommand(Theo::IDC_COMPUTE, NotifyClicked);
    tool->GetWindow()->SetItemText(Theo::IDC_TANGENTS, "0");
    tool->OnCommand(Theo::IDC_TANGENTS, NotifyKillFocus);
    EXPECT_EQ(tool->GetOutputIndex(), 0);
    const int before = td.doc.m_Objects.GetCount();
    tool->OnOK();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), before);
}

// Without accepted objects, or without a kernel, only Cancel acts.
TEST_F(EdgeGuideToolTest, WithoutObjectsOrKernelOnlyCancelRemains)
{
    CFeatureCore::SetFactory({});
    auto* theo = Open<Theo>();
    EXPECT_EQ(theo->GetStage(), 0);
    EXPECT_TRUE(Enabled(theo->GetWindow(), TheoControls).empty());
    theo->OnCommand(Theo::IDC_PICK, NotifyClicked);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
    theo->OnCancel();
    CFeatureCore::SetFactory([this] { return std::make_unique<RecordingKernel>(log); });
    delete td.doc.m_Objects.RemoveById(cloud->GetId());
    auto* rad = Open<CRadBoundDlg>();
    EXPECT_EQ(rad->GetWindow()->GetItemCount(CRadBoundDlg::IDC_OBJECT), 0);
    EXPECT_FALSE(rad->GetWindow()->IsControlEnabled(CRadBoundDlg::IDC_PICK_START));
    rad->OnCancel();
    auto* sections = Open<CIntersectObjDlg>();
    EXPECT_EQ(sections->GetWindow()->GetItemCount(CIntersectObjDlg::IDC_OBJECT), 0);
    EXPECT_FALSE(sections->GetWindow()->IsControlEnabled(CIntersectObjDlg::IDC_PICK));
    EXPECT_FALSE(sections->GetWindow()->IsControlEnabled(CInteractionDlg::IDOK));
    sections->OnCancel();
    EXPECT_TRUE(td.views.Main().GetAllowClearTemporary());
}

// ---- Detect Smooth Edges -----------------------------------------------------------------

using Rad = CRadBoundDlg;

TEST_F(EdgeGuideToolTest, SmoothEdgesTakePicksOnIndexedCloudsOnlyAndAddEveryBoundary)
{
    auto* tool = Open<Rad>();
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Detect Smooth Edges");
    EXPECT_EQ(w->GetItemText(Rad::IDC_RADIUS), "3.500000");
    EXPECT_EQ(Enabled(w, {Rad::IDC_PICK_START, Rad::IDC_RADIUS, Rad::IDC_PICK_RADIUS, Rad::IDC_CALCULATE, 1}),
              std::set<int>{Rad::IDC_PICK_START});

    tool->OnCommand(Rad::IDC_PICK_START, NotifyClicked);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), CGuideCurveDlg::GuidePickMode);
    PickGuide(tool, {5.0f}, other);   // not an indexed cloud: ignored
    PickGuide(tool, {1.0f, 2.0f});
    EXPECT_EQ(tool->GetGuide().GetNumPoints(), 2);
    EndPicking();
    EXPECT_EQ(tool->GetStage(), 2);
    EXPECT_EQ(Enabled(w, {Rad::IDC_PICK_START, Rad::IDC_RADIUS, Rad::IDC_PICK_RADIUS, Rad::IDC_CALCULATE, 1}),
              (std::set<int>{Rad::IDC_PICK_START, Rad::IDC_RADIUS, Rad::IDC_PICK_RADIUS, Rad::IDC_CALCULATE}));
    EXPECT_EQ(tool->BuildOverlay().points[0][3], 0.8f);

    // Radius: each later pick moves the second point to the first place.
    tool->OnCommand(Rad::IDC_PICK_RADIUS, NotifyClicked);
    EXPECT_EQ(tool->GetPickTarget(), Rad::TargetRadius);
    EXPECT_FALSE(w->IsControlEnabled(Rad::IDC_CALCULATE));
    for (const auto& p : {std::array<float, 3>{0, 0, 0}, {3, 0, 0}, {3, 4, 0}})
        tool->OnObjectPicked(cloud, 0, 0, p.data(), MouseKeyLeft);
    const float ignored[3] = {100.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(other, 0, 0, ignored, MouseKeyLeft);
    ASSERT_EQ(td.views.Main().GetMarkerLines().size(), 1u);
    EndPicking();
    EXPECT_EQ(w->GetItemText(Rad::IDC_RADIUS), "4.000000");
    EXPECT_TRUE(w->IsControlEnabled(Rad::IDC_CALCULATE));
    EXPECT_EQ(tool->GetGuide().GetNumPoints(), 2);

    tool->OnCommand(Rad::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(log.radii, std::vector<double>{4.0});
    ASSERT_EQ(log.boundaryParameters.size(), 1u);
    EXPECT_EQ(log.boundaryParameters[0], (std::array<double, 3>{2.0, static_cast<double>(0.4f), 5.0}));
    EXPECT_EQ(log.boundaryGuide, 2);
    EXPECT_EQ(tool->GetStage(), 3);
    EXPECT_TRUE(w->IsControlEnabled(CInteractionDlg::IDOK));
    const auto overlay = tool->BuildOverlay();
    EXPECT_EQ(overlay.points[0][3], 0.2f);
    EXPECT_EQ(overlay.strips.size(), 3u);

    tool->OnOK();
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Smooth Edges");
    const auto edges = WithStatus("Smooth Edge");
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(dynamic_cast<CObjPointCloud*>(edges[0])->GetNumPoints(), 2);
    EXPECT_EQ(dynamic_cast<CObjPointCloud*>(edges[1])->GetNumPoints(), 3);
    EXPECT_EQ(edges[1]->GetColor(), 0x40FFFFu);
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
}

// ---- Multiple Cross Sections -------------------------------------------------------------

using Sections = CIntersectObjDlg;

TEST_F(EdgeGuideToolTest, MultipleSectionsCutTheChosenObjectAtEverySample)
{
    auto* tool = Open<Sections>();
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Multiple Cross Sections");
    EXPECT_FALSE(td.views.Main().GetAllowClearTemporary());
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_TRUE(w->IsControlEnabled(Sections::IDC_PICK));
    EXPECT_FALSE(w->IsControlEnabled(Sections::IDC_SECTIONS));
    EXPECT_FALSE(w->IsControlEnabled(CInteractionDlg::IDOK));
    EXPECT_EQ(td.views.Main().GetHiddenObject(), cloud->GetId());

    tool->OnCommand(Sections::IDC_PICK, NotifyClicked);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), CGuideCurveDlg::GuidePickMode);
    PickGuide(tool, {0.0f, 9.0f});
    EXPECT_EQ(td.views.Main().GetMarkerLines().size(), 1u);
    EndPicking();
    EXPECT_EQ(tool->GetStage(), 2);
    EXPECT_EQ(log.samples, std::vector<int>{10});
    EXPECT_EQ(log.limits, std::vector<int>{100});
    EXPECT_EQ(w->GetItemText(Sections::IDC_SECTIONS), "10");
    EXPECT_EQ(w->GetItemText(Sections::IDC_REGION), "100");
    EXPECT_EQ(w->GetSliderPos(Sections::IDC_REGION_SLIDER), 100);
    EXPECT_TRUE(w->IsControlEnabled(CInteractionDlg::IDOK));
    // Limit 100 % of 9: all but the farthest point are marked.
    const auto overlay = tool->BuildOverlay();
    EXPECT_EQ(overlay.points[8][4], 0.0f);
    EXPECT_EQ(overlay.points[9][4], 0.4f);
    EXPECT_EQ(overlay.samples.size(), 10u);

    w->SetSliderPos(Sections::IDC_SECTIONS_SLIDER, 3);
    tool->OnCommand(Sections::IDC_SECTIONS_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(Sections::IDC_SECTIONS), "3");
    EXPECT_EQ(log.samples.back(), 3);
    w->SetItemText(Sections::IDC_REGION, "40");
    tool->OnCommand(Sections::IDC_REGION, NotifyKillFocus);
    EXPECT_EQ(log.limits.back(), 40);

    // Planes at x = 1, 2, 3 across the points at x = 0 .. 9.
    td.services.ui.ExpectDialog(CEditIsectDlg::IDD, [](orvena::platform::DialogModel& m) {
        m.SetBool(CEditIsectDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Cross Section");
    EXPECT_EQ(WithStatus("Intersection").size(), 3u);
    EXPECT_NE(td.doc.m_Objects.FindById(cloud->GetId()), nullptr);
    EXPECT_TRUE(td.views.Main().GetAllowClearTemporary());
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
    EXPECT_EQ(td.views.Current(), nullptr);
}

}   // namespace
