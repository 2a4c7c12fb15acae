// The tools that guide the edge-analysis kernel along a picked curve, on the
// real kernel and a row of ten points: "Detect Theoretical Edge" (169), "Detect
// Smooth Edges" (145) and "Multiple Cross Sections" (170). Their stages and
// enabling, the guide picked in the views' picking mode and shown as marker
// lines, the overlay's colours by the distance to the guide, and what OK
// adds or cuts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/NumericLocale.h"
#include "fitting/CFeatureCore.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CEditIsectDlg.h"
#include "registration/features/CDetectTheoEdgeDlg.h"
#include "registration/features/CIntersectObjDlg.h"
#include "registration/features/CRadBoundDlg.h"
#include "support/ToolTestSupport.h"

namespace {

// Formats as the dialogs are expected to: box contents are compared as text, so 4.0 has to read
// "4.000000", all six decimals included.
std::string FloatText(double v) { return NumericLocale::Format("%f", v); }

// Every test starts from a document with two objects: a one-point CObjPtCloud, which the tools
// must neither list nor accept picks on, and the row "Scan", whose point i lies at x = i.
class EdgeGuideToolTest : public ::testing::Test {
protected:
    EdgeGuideToolTest()
    {
        other = new CObjPtCloud;
        CORVAPt origin;
        origin.x = origin.y = origin.z = 0.0f;
        other->AddPoint(origin);
        td.doc.AddObject(nullptr, other, 0);
        cloud = new CObjPointCloud(0, 1);
        for (int i = 0; i < 10; ++i)
            cloud->AddNewPoint(static_cast<float>(i), 0.0f, 0.0f);
        // The box has to follow the last point. The spacing expected further down comes out of its
        // extents, 9 by 0 by 0.
        cloud->ComputeBoundingBox();
        cloud->SetName("Scan");
        td.doc.AddObject(nullptr, cloud, 0);
        // Set before any tool opens; the overlay sizes checked later, 3 for points and 5 for
        // samples, are read with this setting in place.
        td.app.m_Settings.m_nDefaultPtSize = 2;
    }

    // The tests never delete the tool. They end it with OnOK or OnCancel and leave the pointer,
    // its window and its kernel alone afterwards, so results needed later are copied out first.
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
        // Picks go straight to the tool instead of through the view, and picking stays on
        // afterwards, so a test can look at the marker lines before it calls EndPicking. A null
        // `on` means the row.
        for (const float x : xs) {
            const float hit[3] = {x, 0.0f, 0.0f};
            tool->OnObjectPicked(on ? on : cloud, 0, 0, hit, MouseKeyLeft);
        }
    }
    // Ends the mode in the view, not in the tool. The stage change the tests see next therefore
    // also proves that the view passes the end of picking on to the tool.
    void EndPicking() { td.views.Main().EndInteractionMode(true); }
    // Finds a tool's results by their exact status text, in document order; the smooth-edge test
    // relies on that order when it compares point counts.
    std::vector<CORVAObject*> WithStatus(const std::string& status)
    {
        std::vector<CORVAObject*> found;
        for (CORVAObject* o = td.doc.m_Objects.GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == status)
                found.push_back(o);
        return found;
    }
    // The points of every polyline of a list.
    static std::vector<int> Counts(const FeaturePolyline* list)
    {
        // The kernel numbers its polylines from 1, hence the loop bounds. A result of {3} means
        // one polyline of three points, {} none at all.
        std::vector<int> counts;
        for (int l = 1; l <= CFeatureCore::GetPolylineCount(list); ++l)
            counts.push_back(CFeatureCore::GetPolylinePointCount(list, l));
        return counts;
    }
    // Returns the enabled subset of the ids, so one comparison with an expected set catches a
    // control wrongly left off as well as one wrongly switched on.
    static std::set<int> Enabled(CToolWindow* w, const std::vector<int>& ids)
    {
        std::set<int> on;
        for (const int id : ids)
            if (w->IsControlEnabled(id))
                on.insert(id);
        return on;
    }

    // Both objects below are handed to the document in the constructor. The pointers are just for
    // access, and `cloud` dangles once a test has removed and deleted the row.
    orvena::test::ToolDocument td;
    CObjPtCloud* other = nullptr;
    CObjPointCloud* cloud = nullptr;
};

// ---- Detect Theoretical Edge -------------------------------------------------------------

using Theo = CDetectTheoEdgeDlg;
// The controls whose state is compared as a whole at stages 1 and 2. One that is missing here
// would go unchecked in those comparisons.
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

// Takes one guide through the whole run: stage 1 waits for picks, stage 2 has guide and samples,
// stage 3 has computed edges, and OK turns these into clouds that one undo step removes.
TEST_F(EdgeGuideToolTest, TheoreticalEdgeRunsItsStagesAndAppliesItsClouds)
{
    auto* tool = Open<Theo>();
    CToolWindow* w = tool->GetWindow();
    CFeatureCore& core = tool->Kernel();
    EXPECT_EQ(w->GetCaption(), "Detect Theoretical Edge");
    // One entry although the document holds two objects: the CObjPtCloud is not offered.
    ASSERT_EQ(w->GetItemCount(Theo::IDC_OBJECT), 1);
    EXPECT_EQ(core.GetPointCount(), 10);
    EXPECT_EQ(tool->GetStage(), 1);
    const double s = tool->GetSpacing();
    // The extents 9, 0 and 0 count as 9, 0.5 and 0.5, so the pairwise products are 4.5, 4.5 and
    // 0.25. Their sum 9.25 over ten points gives 0.925, whose root is about 0.962.
    EXPECT_DOUBLE_EQ(s, std::sqrt((9.0 * 0.5 + 9.0 * 0.5 + 0.25) / 10.0));   // a row counts 0.5 across
    EXPECT_EQ(Enabled(w, TheoControls), std::set<int>{Theo::IDC_PICK});
    // The view hides the row while the tool draws its own coloured copy in the overlay; closing
    // the tool must set this back to -1.
    EXPECT_EQ(td.views.Main().GetHiddenObject(), cloud->GetId());
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
    const auto first = tool->BuildOverlay();
    ASSERT_EQ(first.points.size(), 10u);
    // In an overlay point, entry 0 is x, and the entries from 3 on carry the colour that the later
    // checks read.
    EXPECT_EQ(first.points[3][0], 3.0f);
    EXPECT_EQ(first.points[3][3], 1.0f);

    tool->OnCommand(Theo::IDC_PICK, NotifyClicked);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), CGuideCurveDlg::GuidePickMode);
    PickGuide(tool, {0.0f, 4.0f, 8.0f});
    // Three picks make two segments, so there is one marker line fewer than there are points.
    ASSERT_EQ(td.views.Main().GetMarkerLines().size(), 2u);
    EXPECT_EQ(td.views.Main().GetMarkerLines()[1].lineWidth, 1.0f);
    EndPicking();
    EXPECT_TRUE(td.views.Main().GetMarkerLines().empty());
    // The kernel holds the guide, the distances to it and ten samples.
    EXPECT_EQ(Counts(core.m_pGuide), std::vector<int>{3});
    EXPECT_EQ(core.GetSampleCount(), 10);
    // The region box is a percentage of the largest distance to the guide: the starting 10 gives a
    // factor of 0.1, and 50 further down gives 0.5.
    EXPECT_FLOAT_EQ(core.m_fDistanceLimit, 0.1f * core.m_fLargestGuideDistance);
    EXPECT_EQ(tool->GetStage(), 2);
    EXPECT_EQ(w->GetItemText(Theo::IDC_SECTIONS), "10");
    EXPECT_EQ(w->GetItemText(Theo::IDC_REGION), "10");
    // Both defaults scale with the spacing of about 0.962: roughly 1.92 for the neighbourhood and
    // 0.48 for the tolerance.
    EXPECT_EQ(w->GetItemText(Theo::IDC_NEIGHBOURHOOD), FloatText(2.0 * s));
    EXPECT_EQ(w->GetItemText(Theo::IDC_TOLERANCE), FloatText(0.5 * s));
    EXPECT_EQ(w->GetSliderPos(Theo::IDC_REGION_SLIDER), 10);
    // The guide unlocks what Compute needs. The tangent controls and OK stay off because there is
    // no edge to choose or add yet.
    EXPECT_EQ(Enabled(w, TheoControls), (std::set<int>{Theo::IDC_PICK, Theo::IDC_COMPUTE, Theo::IDC_REGION_SLIDER,
                                                       Theo::IDC_REGION, Theo::IDC_SECTIONS_SLIDER, Theo::IDC_SECTIONS,
                                                       Theo::IDC_TOLERANCE, Theo::IDC_NEIGHBOURHOOD}));
    // Points nearer the guide than the limit are marked.
    auto overlay = tool->BuildOverlay();
    // The comparison is strict: a point exactly at the limit keeps 0.4 in entry 5, a nearer one
    // drops to 0.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(overlay.points[static_cast<size_t>(i)][5],
                  core.GetPointGuideDistance(i) < core.GetDistanceLimit() ? 0.0f : 0.4f)
            << i;
    EXPECT_EQ(overlay.samples.size(), 10u);
    EXPECT_EQ(overlay.sampleSize, 5.0f);
    EXPECT_EQ(overlay.pointSize, 3.0f);
    ASSERT_EQ(overlay.strips.size(), 1u);   // the guide
    EXPECT_EQ(overlay.strips[0].points.size(), 3u);
    // The samples lie on the guide, along x.
    for (int k = 1; k <= core.GetSampleCount(); ++k) {
        // Samples count from 1, unlike the points above. The direction must be +x, not merely
        // parallel to x, because the picks ran from 0 to 8.
        double p[3] = {}, d[3] = {};
        core.GetSample(k, p, d);
        EXPECT_NEAR(p[1], 0.0, 1e-6);
        EXPECT_NEAR(d[0], 1.0, 1e-6);
    }

    // The test moves the slider and then sends the notification itself. Text box and kernel limit
    // must both follow.
    w->SetSliderPos(Theo::IDC_REGION_SLIDER, 50);
    tool->OnCommand(Theo::IDC_REGION_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(Theo::IDC_REGION), "50");
    EXPECT_FLOAT_EQ(core.m_fDistanceLimit, 0.5f * core.m_fLargestGuideDistance);
    // A count that does not parse, or is negative, keeps the old one.
    for (const char* text : {"x", "-3"}) {
        w->SetItemText(Theo::IDC_SECTIONS, text);
        tool->OnCommand(Theo::IDC_SECTIONS, NotifyKillFocus);
        EXPECT_EQ(core.GetSampleCount(), 10) << text;
        // The rejected text is replaced too, so the box goes on showing the count the kernel
        // really uses.
        EXPECT_EQ(w->GetItemText(Theo::IDC_SECTIONS), "10");
    }
    w->SetItemText(Theo::IDC_SECTIONS, "7");
    tool->OnCommand(Theo::IDC_SECTIONS, NotifyKillFocus);
    EXPECT_EQ(core.GetSampleCount(), 7);
    // The coupling also works the other way: a number typed into the box moves the slider.
    EXPECT_EQ(w->GetSliderPos(Theo::IDC_SECTIONS_SLIDER), 7);

    tool->OnCommand(Theo::IDC_COMPUTE, NotifyClicked);
    EXPECT_EQ(tool->GetStage(), 3);
    EXPECT_EQ(tool->GetOutputIndex(), 50);
    EXPECT_EQ(w->GetItemText(Theo::IDC_TANGENTS), "50");
    EXPECT_TRUE(w->IsControlEnabled(CInteractionDlg::IDOK));
    EXPECT_TRUE(w->IsControlEnabled(Theo::IDC_TANGENTS_SLIDER));
    // Select and Polygon stay off even with a result present; computing does not unlock them.
    EXPECT_FALSE(w->IsControlEnabled(Theo::IDC_SELECT));
    EXPECT_FALSE(w->IsControlEnabled(Theo::IDC_POLYGON));
    w->SetSliderPos(Theo::IDC_TANGENTS_SLIDER, 20);
    tool->OnCommand(Theo::IDC_TANGENTS_SLIDER, NotifyScroll);
    EXPECT_EQ(tool->GetOutputIndex(), 20);
    // Guide, then theoretical edge and the two smooth edges as the kernel
    // holds them at the output index.
    overlay = tool->BuildOverlay();
    ASSERT_GE(overlay.strips.size(), 1u);
    // Whether a straight row yields an edge is left open, so the kernel's own count decides what
    // is expected below. The floor of 0 folds a negative count into "no edge". It is read before
    // OK closes the tool.
    const int edgePoints = std::max(0, core.GetSectionPolylinePointCount(CFeatureCore::TheoreticalEdge, 20));
    if (edgePoints > 0) {
        // Four strips at least: the guide, the theoretical edge and the two smooth edges, in that
        // order, which puts the theoretical edge at index 1.
        ASSERT_GE(overlay.strips.size(), 4u);
        EXPECT_EQ(overlay.strips[1].rgb, (CGuideCurveDlg::Rgb{1.0f, 1.0f, 0.1f}));
        EXPECT_EQ(overlay.strips[1].points.size(), static_cast<size_t>(edgePoints));
    }

    const int before = td.doc.m_Objects.GetCount();
    tool->OnOK();
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Theoretical Edge");
    const auto theoretical = WithStatus("Theoretical edge");
    // With no edge points there must be no cloud at all, rather than an empty one.
    EXPECT_EQ(theoretical.size(), edgePoints > 0 ? 1u : 0u);
    for (CORVAObject* o : theoretical) {
        const auto* edge = dynamic_cast<CObjPointCloud*>(o);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->GetNumPoints(), edgePoints);
        EXPECT_EQ(edge->GetColor(), 0xFF40FFu);
        EXPECT_EQ(edge->GetDisplayMode(), 5);
    }
    for (CORVAObject* o : WithStatus("Smooth Edge"))
        EXPECT_EQ(o->GetColor(), 0x40FFFFu);
    EXPECT_NE(td.doc.m_Objects.FindById(cloud->GetId()), nullptr);
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
    EXPECT_EQ(td.views.Current(), nullptr);
    // A single undo has to take back everything OK added, however many clouds that was.
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), before);
}

// A guide of one point is no curve: the tool waits for another; a new
// guide after stage 2 drops the old one; an output index past the lists
// adds nothing.
TEST_F(EdgeGuideToolTest, TheoreticalEdgeNeedsTwoGuidePointsAndAddsNothingWithoutAnEdge)
{
    auto* tool = Open<Theo>();
    CFeatureCore& core = tool->Kernel();
    tool->OnCommand(Theo::IDC_PICK, NotifyClicked);
    PickGuide(tool, {1.0f});
    EndPicking();
    // The single point is too few for a curve, so the kernel gets no guide, but the tool keeps the
    // point for the next round of picking.
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_EQ(core.m_pGuide, nullptr);
    tool->OnCommand(Theo::IDC_PICK, NotifyClicked);
    PickGuide(tool, {2.0f, 3.0f});
    EndPicking();
    // One point kept from the first round plus two new ones make three.
    EXPECT_EQ(Counts(core.m_pGuide), std::vector<int>{3});
    tool->OnCommand(Theo::IDC_PICK, NotifyClicked);
    // At stage 2 the same button starts afresh: the guide is emptied by the command itself, before
    // any pick. The next two picks therefore give 2 points, not 5.
    EXPECT_EQ(tool->GetStage(), 1);
    EXPECT_EQ(tool->GetGuide().GetNumPoints(), 0);
    PickGuide(tool, {2.0f, 3.0f});
    EndPicking();
    EXPECT_EQ(Counts(core.m_pGuide), std::vector<int>{2});
    tool->OnCommand(Theo::IDC_COMPUTE, NotifyClicked);
    tool->GetWindow()->SetItemText(Theo::IDC_TANGENTS, "0");
    tool->OnCommand(Theo::IDC_TANGENTS, NotifyKillFocus);
    // Zero is accepted as typed, not raised to 1 or put back to 50, and OK at this index must
    // leave the object count unchanged.
    EXPECT_EQ(tool->GetOutputIndex(), 0);
    const int before = td.doc.m_Objects.GetCount();
    tool->OnOK();
    EXPECT_EQ(td.doc.m_Objects.GetCount(), before);
}

// Without accepted objects, or with a cloud of no points, only Cancel acts.
TEST_F(EdgeGuideToolTest, WithoutObjectsOrPointsOnlyCancelRemains)
{
    // RemoveById hands the object back to the caller, so the test deletes it. From here on `cloud`
    // must not be used, which rules out PickGuide with its default object.
    delete td.doc.m_Objects.RemoveById(cloud->GetId());
    auto* empty = new CObjPointCloud(0, 1);
    td.doc.AddObject(nullptr, empty, 0);
    auto* theo = Open<Theo>();
    EXPECT_EQ(theo->GetStage(), 0);
    EXPECT_TRUE(theo->Kernel().IsInitialised());
    EXPECT_TRUE(Enabled(theo->GetWindow(), TheoControls).empty());
    // The command is sent although the button is disabled: the handler must refuse by itself and
    // leave the view's mode at 0.
    theo->OnCommand(Theo::IDC_PICK, NotifyClicked);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
    theo->OnCancel();
    // Leaves the one-point CObjPtCloud as the sole object, so the next two tools have nothing to
    // list.
    delete td.doc.m_Objects.RemoveById(empty->GetId());
    auto* rad = Open<CRadBoundDlg>();
    EXPECT_EQ(rad->GetWindow()->GetItemCount(CRadBoundDlg::IDC_OBJECT), 0);
    EXPECT_FALSE(rad->GetWindow()->IsControlEnabled(CRadBoundDlg::IDC_PICK_START));
    rad->OnCancel();
    auto* sections = Open<CIntersectObjDlg>();
    EXPECT_EQ(sections->GetWindow()->GetItemCount(CIntersectObjDlg::IDC_OBJECT), 0);
    EXPECT_FALSE(sections->GetWindow()->IsControlEnabled(CIntersectObjDlg::IDC_PICK));
    EXPECT_FALSE(sections->GetWindow()->IsControlEnabled(CInteractionDlg::IDOK));
    sections->OnCancel();
    // The sections tool switches this off while it is open; Cancel has to restore it just as OK
    // does.
    EXPECT_TRUE(td.views.Main().GetAllowClearTemporary());
}

// ---- Detect Smooth Edges -----------------------------------------------------------------

using Rad = CRadBoundDlg;

TEST_F(EdgeGuideToolTest, SmoothEdgesTakePicksOnIndexedCloudsOnlyAndAddEveryBoundary)
{
    auto* tool = Open<Rad>();
    CToolWindow* w = tool->GetWindow();
    CFeatureCore& core = tool->Kernel();
    EXPECT_EQ(w->GetCaption(), "Detect Smooth Edges");
    // Seven spacings of about 0.962 give a default radius near 6.73.
    EXPECT_EQ(w->GetItemText(Rad::IDC_RADIUS), FloatText(7.0 * tool->GetSpacing()));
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
    // From here picks feed the radius instead of the guide, and Calculate is locked until this
    // picking ends.
    EXPECT_EQ(tool->GetPickTarget(), Rad::TargetRadius);
    EXPECT_FALSE(w->IsControlEnabled(Rad::IDC_CALCULATE));
    // After two picks the pair is (0,0,0) and (3,0,0). The third shifts it to (3,0,0) and (3,4,0),
    // so the radius is 4; measuring from the very first pick would give 5.
    for (const auto& p : {std::array<float, 3>{0, 0, 0}, {3, 0, 0}, {3, 4, 0}})
        tool->OnObjectPicked(cloud, 0, 0, p.data(), MouseKeyLeft);
    const float ignored[3] = {100.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(other, 0, 0, ignored, MouseKeyLeft);
    ASSERT_EQ(td.views.Main().GetMarkerLines().size(), 1u);
    EndPicking();
    EXPECT_EQ(w->GetItemText(Rad::IDC_RADIUS), "4.000000");
    EXPECT_TRUE(w->IsControlEnabled(Rad::IDC_CALCULATE));
    // The radius picks must not have leaked into the guide, which still has its two points.
    EXPECT_EQ(tool->GetGuide().GetNumPoints(), 2);

    tool->OnCommand(Rad::IDC_CALCULATE, NotifyClicked);
    // The picked radius is checked in the kernel after Calculate, not just in the text box.
    EXPECT_EQ(core.GetEdgeAnalysisRadius(), 4.0);
    EXPECT_EQ(tool->GetStage(), 3);
    EXPECT_TRUE(w->IsControlEnabled(CInteractionDlg::IDOK));
    // On a row there is no rounded area: whatever boundary lines the run
    // leaves (at most two) are what the tool draws and adds.
    const std::vector<int> counts = Counts(core.m_pBoundaryLines);
    EXPECT_LE(counts.size(), 2u);
    const auto overlay = tool->BuildOverlay();
    EXPECT_EQ(overlay.points[0][3], 0.2f);
    // The guide's strip comes first, plus one for each boundary line the kernel holds.
    EXPECT_EQ(overlay.strips.size(), 1u + counts.size());

    tool->OnOK();
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Detect Smooth Edges");
    const auto edges = WithStatus("Smooth Edge");
    std::vector<int> added, expected;
    for (CORVAObject* o : edges) {
        added.push_back(dynamic_cast<CObjPointCloud*>(o)->GetNumPoints());
        EXPECT_EQ(o->GetColor(), 0x40FFFFu);
    }
    // Boundary lines without points are left out of the expectation, since OK must not add empty
    // clouds. The comparison also fixes the order, which is the kernel's.
    for (const int n : counts)
        if (n > 0)
            expected.push_back(n);
    EXPECT_EQ(added, expected);
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
}

// ---- Multiple Cross Sections -------------------------------------------------------------

using Sections = CIntersectObjDlg;

// Covers the path where OK cuts instead of adding edges: a guide along the full row, samples and
// region changed through both slider and box, then the section dialog answered.
TEST_F(EdgeGuideToolTest, MultipleSectionsCutTheChosenObjectAtEverySample)
{
    auto* tool = Open<Sections>();
    CToolWindow* w = tool->GetWindow();
    CFeatureCore& core = tool->Kernel();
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
    EXPECT_EQ(core.GetSampleCount(), 10);
    // This tool starts at 100 percent, so the limit equals the largest distance. By the strict
    // comparison below, a point at exactly that distance still stays unmarked.
    EXPECT_FLOAT_EQ(core.m_fDistanceLimit, core.m_fLargestGuideDistance);
    EXPECT_EQ(w->GetItemText(Sections::IDC_SECTIONS), "10");
    EXPECT_EQ(w->GetItemText(Sections::IDC_REGION), "100");
    EXPECT_EQ(w->GetSliderPos(Sections::IDC_REGION_SLIDER), 100);
    EXPECT_TRUE(w->IsControlEnabled(CInteractionDlg::IDOK));
    const auto overlay = tool->BuildOverlay();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(overlay.points[static_cast<size_t>(i)][4],
                  core.GetPointGuideDistance(i) < core.GetDistanceLimit() ? 0.0f : 0.4f)
            << i;
    EXPECT_EQ(overlay.samples.size(), 10u);

    w->SetSliderPos(Sections::IDC_SECTIONS_SLIDER, 3);
    tool->OnCommand(Sections::IDC_SECTIONS_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(Sections::IDC_SECTIONS), "3");
    EXPECT_EQ(core.GetSampleCount(), 3);
    w->SetItemText(Sections::IDC_REGION, "40");
    tool->OnCommand(Sections::IDC_REGION, NotifyKillFocus);
    EXPECT_FLOAT_EQ(core.m_fDistanceLimit, 0.4f * core.m_fLargestGuideDistance);

    // One plane per sample, across the row.
    td.services.ui.ExpectDialog(CEditIsectDlg::IDD, [](orvena::platform::DialogModel& m) {
        m.SetBool(CEditIsectDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    // The undo step is named after the cut, not after the tool's caption "Multiple Cross
    // Sections".
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Cross Section");
    EXPECT_NE(td.doc.m_Objects.FindById(cloud->GetId()), nullptr);
    EXPECT_TRUE(td.views.Main().GetAllowClearTemporary());
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
    EXPECT_EQ(td.views.Current(), nullptr);
}

}   // namespace
