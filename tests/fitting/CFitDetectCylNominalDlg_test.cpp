// The nominal cylinder tool played through its headless window: points go to
// the nearest nominal cylinder beside whose axis they lie, the slider's
// threshold is strict, the cloud is hidden while the tool runs, and OK adds
// one cylinder with its region cloud per nominal cylinder whose fit succeeds.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAPoint.h"
#include "fitting/CFitDetectCylNominalDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriangCloud.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;
using Tool = CFitDetectCylNominalDlg;

CObjCylinder* Upright(float x, float radius)
{
    auto* c = new CObjCylinder(0);
    c->SetBaseCenter(x, 0.0f, 0.0f);
    c->SetTopCenter(x, 0.0f, 10.0f);
    c->SetRadius(radius);
    return c;
}

// Points beside the axis x = x0 on the side of +x at the given distances,
// one above the other from height 1 up (exact in binary for dyadic values).
void AddRing(CObjPointCloud& cloud, float x0, const std::vector<float>& distances)
{
    for (size_t k = 0; k < distances.size(); ++k)
        cloud.AddNewPoint(x0 + distances[k], 0.0f, 1.0f + 0.5f * static_cast<float>(k));
}

class NominalToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud = new CObjPointCloud(0, 1);
        tools.doc.AddObject(nullptr, cloud, 0);
        previousFit = Tool::SetCylinderFit([this](CObjPointCloud& points, CObjCylinder& cylinder) {
            fitted.push_back(points.GetNumPoints());
            if (points.GetNumPoints() < 6)
                return -1;
            cylinder.SetRadius(static_cast<float>(points.GetNumPoints()));
            return 0;
        });
    }
    void TearDown() override
    {
        Tool::SetCylinderFit(previousFit);
        for (CObjCylinder* c : nominals)
            delete c;
    }
    Tool* Open(std::vector<CORVAObject*> list)
    {
        auto* tool = new Tool;
        tool->SetObjectList(list);
        tool->SetNominalCylinders(nominals);
        tool->Create(Tool::IDD);
        return tool;
    }
    static void Slide(Tool* tool, int position)
    {
        tool->GetWindow()->SetSliderPos(Tool::IDC_SLIDER, position);
        tool->OnCommand(Tool::IDC_SLIDER, NotifyScroll);
    }
    std::vector<CORVAObject*> DocumentObjects()
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }

    ToolDocument tools;
    CObjPointCloud* cloud = nullptr;
    std::vector<CObjCylinder*> nominals;
    std::vector<int> fitted;
    Tool::CylinderFit previousFit;
};

TEST_F(NominalToolTest, PointsGoToTheNearestNominalBesideThem)
{
    nominals = {Upright(0.0f, 1.0f), Upright(5.0f, 1.0f)};
    AddRing(*cloud, 0.0f, {1.25f});          // 0: 0.25 from the first
    AddRing(*cloud, 5.0f, {0.5f});           // 1: 0.5 from the second
    cloud->AddNewPoint(2.5f, 0.0f, 5.0f);    // 2: 1.5 from both
    cloud->AddNewPoint(0.0f, 1.0f, 11.0f);   // 3: above both segments
    cloud->AddNewPoint(5.0f, 1.0f, -0.5f);   // 4: below both segments
    cloud->ComputeBoundingBox();

    Tool* tool = Open({cloud});
    EXPECT_EQ(tool->GetCloudKind(), kindPointCloud);
    EXPECT_NEAR(tool->GetDeviation(0), 0.25f, 1e-5f);
    EXPECT_EQ(tool->GetNominalIndex(0), 0);
    EXPECT_NEAR(tool->GetDeviation(1), 0.5f, 1e-5f);
    EXPECT_EQ(tool->GetNominalIndex(1), 1);
    EXPECT_NEAR(tool->GetDeviation(2), 1.5f, 1e-5f);
    EXPECT_EQ(tool->GetNominalIndex(2), 0);
    for (int i : {3, 4}) {
        EXPECT_EQ(tool->GetDeviation(i), -1.0f) << i;
        EXPECT_EQ(tool->GetNominalIndex(i), -1) << i;
    }
    // The second point is 4.5 from the first cylinder's mantle.
    EXPECT_EQ(tool->GetLargestDeviation(), 4.5f);
    Slide(tool, 100);
    for (int i : {3, 4})
        EXPECT_FALSE(tool->IsWithinThreshold(i)) << i;
    tool->OnCancel();
}

// The threshold is slider x 0.01 x largest and strict: nothing at 0, and at
// 100 everything but the points at exactly the largest deviation.
TEST_F(NominalToolTest, TheSliderThresholdIsStrict)
{
    nominals = {Upright(0.0f, 1.0f)};
    AddRing(*cloud, 0.0f, {1.0f, 1.125f, 1.25f, 1.5f, 0.5f});
    cloud->ComputeBoundingBox();
    Tool* tool = Open({cloud});
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetItemText(Tool::IDC_VALUE), "0");
    EXPECT_EQ(w->GetItemText(Tool::IDC_SEARCH_RADIUS), "3.5");
    EXPECT_EQ(tool->GetLargestDeviation(), 0.5f);
    struct Case {
        int position;
        std::vector<bool> red;
    };
    for (const Case& c : {Case{0, {false, false, false, false, false}}, Case{100, {true, true, true, false, false}},
                          Case{50, {true, true, false, false, false}}, Case{51, {true, true, true, false, false}}}) {
        SCOPED_TRACE(c.position);
        const int redraws = tools.views.updates;
        Slide(tool, c.position);
        EXPECT_EQ(tool->GetSliderPosition(), c.position);
        EXPECT_EQ(w->GetItemText(Tool::IDC_VALUE), std::to_string(c.position));
        EXPECT_EQ(tools.views.updates > redraws, c.position != 0);
        EXPECT_EQ(tool->GetThreshold(), c.position * 0.01 * 0.5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(tool->IsWithinThreshold(i), c.red[static_cast<size_t>(i)]) << i;
    }
    tool->OnCancel();
}

TEST_F(NominalToolTest, TheCloudIsHiddenWhileTheToolRuns)
{
    nominals = {Upright(0.0f, 1.0f)};
    AddRing(*cloud, 0.0f, {1.0f});
    cloud->ComputeBoundingBox();
    Tool* tool = Open({cloud});
    EXPECT_EQ(tool->GetWindow()->GetCaption(), "Detect Cylinder Using Nominal Cylinder");
    for (orvena::test::RecordingView& v : tools.views.views)
        EXPECT_EQ(v.GetHiddenObject(), cloud->GetId());
    tool->OnCancel();
    for (orvena::test::RecordingView& v : tools.views.views)
        EXPECT_EQ(v.GetHiddenObject(), -1);
    EXPECT_EQ(tools.views.Current(), nullptr);
}

// Other first objects have no deviations, and their OK adds nothing.
TEST_F(NominalToolTest, OnlyAnIndexedCloudIsAssigned)
{
    nominals = {Upright(0.0f, 1.0f)};
    auto* records = new CObjPtCloud;
    tools.doc.AddObject(nullptr, records, 0);
    auto* triangles = new CObjTriangCloud(0, true);
    tools.doc.AddObject(nullptr, triangles, 0);
    struct Case {
        std::vector<CORVAObject*> list;
        int kind;
    };
    for (const Case& c : {Case{{triangles}, kindTriangCloud}, Case{{records}, 0}, Case{{}, 0}}) {
        Tool* tool = Open(c.list);
        EXPECT_EQ(tool->GetCloudKind(), c.kind);
        EXPECT_EQ(tool->GetLargestDeviation(), 0.0f);
        tool->OnOK();
        EXPECT_EQ(DocumentObjects().size(), 3u);
        EXPECT_TRUE(fitted.empty());
    }
}

// Three nominal cylinders, the middle one with too few points for a fit: the
// others' cylinders are numbered 1 and 2, each with a hidden region cloud of
// the points it was fitted to; the cloud keeps its points.
TEST_F(NominalToolTest, OkFitsEachNominalWithoutANumberingGap)
{
    nominals = {Upright(0.0f, 1.0f), Upright(5.0f, 1.0f), Upright(20.0f, 1.0f)};
    std::vector<float> near(10), far(8, 1.02f);
    for (size_t k = 0; k < near.size(); ++k)
        near[k] = 1.0f + 0.01f * static_cast<float>(k);
    AddRing(*cloud, 0.0f, near);
    AddRing(*cloud, 5.0f, {1.05f, 1.05f, 1.05f});
    AddRing(*cloud, 20.0f, far);
    cloud->AddNewPoint(0.0f, 1.0f, 11.0f);
    cloud->ComputeBoundingBox();
    const int count = cloud->GetNumPoints();

    Tool* tool = Open({cloud});
    Slide(tool, 100);
    tool->GetWindow()->SetItemText(Tool::IDC_SEARCH_RADIUS, "near");
    tools.services.ui.ExpectMessage("Please enter only numeric values!");
    tool->OnOK();
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(tools.views.Current(), tool);
    EXPECT_TRUE(fitted.empty());

    tool->GetWindow()->SetItemText(Tool::IDC_SEARCH_RADIUS, "3.5");
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(fitted, (std::vector<int>{10, 3, 8}));
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Detect Cylinder Using Nominal");
    const std::vector<CORVAObject*> all = DocumentObjects();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(cloud->GetNumPoints(), count);
    const int sizes[2] = {10, 8};
    for (int j = 0; j < 2; ++j) {
        auto* cylinder = dynamic_cast<CObjCylinder*>(all[static_cast<size_t>(1 + 2 * j)]);
        auto* region = dynamic_cast<CObjPointCloud*>(all[static_cast<size_t>(2 + 2 * j)]);
        ASSERT_NE(cylinder, nullptr);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(cylinder->GetStatus(), "Detected cylinder " + std::to_string(j + 1));
        EXPECT_EQ(cylinder->GetColor(), 0x0000FFu);
        EXPECT_EQ(cylinder->GetRadius(), static_cast<float>(sizes[j]));
        EXPECT_EQ(region->GetStatus(), "Region Cloud " + std::to_string(j + 1));
        EXPECT_EQ(region->GetVisible(), 0);
        ASSERT_EQ(region->GetNumPoints(), sizes[j]);
        EXPECT_TRUE(region->OwnsPoints());
        for (int i = 0; i < region->GetNumPoints(); ++i)
            EXPECT_NE(region->GetPoint(i), cloud->GetPoint(i));
    }
    // The first region holds copies of the first ring, in cloud order.
    auto* first = dynamic_cast<CObjPointCloud*>(all[2]);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(first->GetPoint(i)->x, cloud->GetPoint(i)->x) << i;
}

}   // namespace
