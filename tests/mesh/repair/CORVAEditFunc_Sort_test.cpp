// Ordering indexed clouds into polylines: the chains of nearest neighbours
// in space and in a plane, and the command with its dialog and undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// n points at t = 0, 1, ... along a helix about the x axis whose steps
// shrink a little from point to point (x = u = t - t^2 / 200, y =
// 2 cos(u / 3), z = 2 sin(u / 3)), so that a chain from t = 0 never meets a
// longer step, or along the plane curve
// x = t, y = t^2 / 20, visited in a scrambled order (7 is prime to every n
// used here).
std::unique_ptr<CObjPointCloud> ScrambledCurve(int n, bool planar)
{
    auto cloud = std::make_unique<CObjPointCloud>(0, 1);
    for (int k = 0; k < n; ++k) {
        const float t = static_cast<float>((k * 7) % n);
        if (planar)
            cloud->AddNewPoint(t, t * t / 20.0f, 0.0f);
        else {
            const float u = t - t * t / 200.0f;
            cloud->AddNewPoint(u, 2.0f * std::cos(u / 3.0f), 2.0f * std::sin(u / 3.0f));
        }
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

// The x of the points in order rises all the way, or falls all the way.
bool RunsAlongTheCurve(const CObjPointCloud& cloud)
{
    bool up = true, down = true;
    for (int i = 1; i < cloud.GetNumPoints(); ++i) {
        up = up && cloud.GetPoint(i)->x > cloud.GetPoint(i - 1)->x;
        down = down && cloud.GetPoint(i)->x < cloud.GetPoint(i - 1)->x;
    }
    return up || down;
}

TEST(SortByNearest, ChainsInSpaceOrderEveryPointOnceAlongTheCurve)
{
    for (int n : {1, 2, 10, 23}) {
        SCOPED_TRACE(n);
        const auto source = ScrambledCurve(n, false);
        CObjPointCloud target(0, 1);
        CORVAEditFunc().SortCloudByNearest(*source, target, 3.0f, 1.0f);
        ASSERT_EQ(target.GetNumPoints(), n);
        EXPECT_TRUE(RunsAlongTheCurve(target));
    }
    // Too short a reach leaves single points, which the join still puts in
    // one line of every point.
    const auto source = ScrambledCurve(10, false);
    CObjPointCloud target(0, 1);
    CORVAEditFunc().SortCloudByNearest(*source, target, 0.5f, 1.0f);
    EXPECT_EQ(target.GetNumPoints(), 10);
    CObjPointCloud untouched(0, 1);
    CORVAEditFunc().SortCloudByNearest(CObjPointCloud(0, 1), untouched, 3.0f, 1.0f);
    EXPECT_EQ(untouched.GetNumPoints(), 0);
}

// "Use all points" keeps every source point; without it one point per
// occupied grid cell is left.
TEST(SortByNearest, PlanarSortKeepsAllPointsOrOnePerGridCell)
{
    for (int useAll : {1, 0}) {
        SCOPED_TRACE(useAll);
        auto source = ScrambledCurve(40, true);
        CObjPointCloud cells(0, 1);
        {
            auto copy = ScrambledCurve(40, true);
            CORVAEditFunc().SampleIndexedCloudByGrid(*copy, cells, 2.0f);
        }
        CObjPointCloud target(0, 1);
        CORVAEditFunc().SortPlanarCloudByNearest(*source, target, 6.0f, 2.0f, useAll);
        EXPECT_EQ(target.GetNumPoints(), useAll ? 40 : cells.GetNumPoints());
        EXPECT_LT(cells.GetNumPoints(), 40);
        // Consecutive points are neighbours on the curve: no step jumps back.
        for (int i = 1; i < target.GetNumPoints(); ++i) {
            const float dx = target.GetPoint(i)->x - target.GetPoint(i - 1)->x;
            EXPECT_LE(std::fabs(dx), useAll ? 2.5f : 4.5f) << i;
        }
    }
}

// Points that all fall into one grid cell give no polyline to sort along;
// "Use all points" still keeps every one of them.
TEST(SortByNearest, PlanarSortOfOneCellKeepsItsPoints)
{
    CObjPointCloud source(0, 1);
    for (int i = 0; i < 5; ++i)
        source.AddNewPoint(0.01f * static_cast<float>(i), 0.0f, 0.0f);
    source.ComputeBoundingBox();
    CObjPointCloud target(0, 1);
    CORVAEditFunc().SortPlanarCloudByNearest(source, target, 30.0f, 10.0f, 1);
    EXPECT_EQ(target.GetNumPoints(), 5);
}

class SortCommandTest : public ::testing::Test {
protected:
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(SortCommandTest, ReplacesIndexedCloudsByTheirSortedPointsInOneUndoStep)
{
    struct Case {
        bool planar;
        int useAll;
        bool allPoints;
    } cases[] = {{false, 1, true}, {false, 0, true}, {true, 1, true}, {true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planar << c.useAll);
        CORVADoc local;
        CORVAAfxObject::ScopedOverride scope{&local, nullptr, nullptr};
        CObjPointCloud* cloud = ScrambledCurve(30, c.planar).release();
        cloud->SetName("Curve");
        local.AddObject(nullptr, cloud, 0);
        std::vector<float> before;
        for (const CORVAPoint* p : cloud->m_vPoints)
            before.insert(before.end(), {p->x, p->y, p->z});
        auto* record = new CObjPtCloud();
        local.AddObject(nullptr, record, 0);
        services.ui.ExpectDialog(dlg::SortObjTemplate, [&c](DialogModel& m) {
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SortObjMaxDistance)), 15.0f);
            EXPECT_TRUE(m.GetBool(dlg::SortObjUseAllPoints));
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SortObjGridSize)), 5.0f);
            m.SetBool(dlg::SortObjUseAllPoints, c.useAll != 0);
            m.SetFloat(dlg::SortObjGridSize, 1.0f);
            m.SetFloat(dlg::SortObjMaxDistance, 3.0f);
            return true;
        });
        CORVAEditFunc().OnSortByNearest({cloud, record});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(local.m_Undo.GetStepLabel(), "Sort");
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = local.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0], record);
        auto* sorted = dynamic_cast<CObjPointCloud*>(objects[1]);
        ASSERT_NE(sorted, nullptr);
        EXPECT_EQ(sorted->GetStatus(), "Sorted");
        EXPECT_EQ(sorted->GetDisplayMode(), 5);
        if (c.allPoints) {
            ASSERT_EQ(sorted->GetNumPoints(), 30);
            EXPECT_TRUE(RunsAlongTheCurve(*sorted));
        } else {
            EXPECT_LT(sorted->GetNumPoints(), 30);
            EXPECT_GT(sorted->GetNumPoints(), 0);
        }
        local.m_Undo.Undo();
        std::vector<CORVAObject*> after;
        for (CORVAObject* o = local.GetObjects().GetFirst(); o; o = o->GetNext())
            after.push_back(o);
        std::sort(after.begin(), after.end());
        std::vector<CORVAObject*> expected{cloud, record};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected);
        // The source's points did not move, not even by the plane's turn.
        std::vector<float> now;
        for (const CORVAPoint* p : cloud->m_vPoints)
            now.insert(now.end(), {p->x, p->y, p->z});
        EXPECT_EQ(now, before);
    }
}

// Clouds without a point distance (one point, or all points at one place)
// keep every point instead of losing them to a reach of no length.
TEST_F(SortCommandTest, CloudsWithoutAPointDistanceKeepTheirPoints)
{
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        CORVADoc local;
        CORVAAfxObject::ScopedOverride scope{&local, nullptr, nullptr};
        auto* cloud = new CObjPointCloud(0, 1);
        for (int i = 0; i < n; ++i)
            cloud->AddNewPoint(1.0f, 2.0f, 3.0f);
        cloud->ComputeBoundingBox();
        local.AddObject(nullptr, cloud, 0);
        services.ui.ExpectDialog(dlg::SortObjTemplate, [](DialogModel&) { return true; });
        CORVAEditFunc().OnSortByNearest({cloud});
        EXPECT_TRUE(services.ui.Done());
        CORVAObject* first = local.GetObjects().GetFirst();
        auto* sorted = dynamic_cast<CObjPointCloud*>(first);
        ASSERT_NE(sorted, nullptr);
        EXPECT_NE(sorted, cloud);
        ASSERT_EQ(sorted->GetNumPoints(), n);
        EXPECT_EQ(sorted->GetPoint(0)->z, 3.0f);
        EXPECT_EQ(sorted->GetStatus(), "Sorted");
    }
}

TEST_F(SortCommandTest, CancelChangesNothingAndBeginsNoUndoStep)
{
    CObjPointCloud* cloud = ScrambledCurve(10, false).release();
    doc.AddObject(nullptr, cloud, 0);
    doc.BeginUndoStep("Earlier");
    services.ui.ExpectDialog(dlg::SortObjTemplate, [](DialogModel&) { return false; });
    CORVAEditFunc().OnSortByNearest({cloud});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
    EXPECT_EQ(cloud->GetNumPoints(), 10);
}

}   // namespace
