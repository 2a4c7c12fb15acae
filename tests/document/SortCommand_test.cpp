// "Sort" as the dispatcher runs it on the stored selection: every cloud is
// replaced by its points in curve order, shown as a polyline; a cloud without
// a plane stays and is named in a message; one undo step brings everything
// back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "support/PointSets.h"

namespace {

namespace cmd = orvena::document::cmd;

// A point with the normal +z.
CORVAPt Point(float x, float y, float z, int32_t tag) { return orvena::test::MakePt(x, y, z, 0.0f, 0.0f, 1.0f, tag); }

// A quarter circle of radius 10 mm in the plane z = x, 0.2 mm apart along the
// arc, in random order; each point's tag is its place along the arc.
CObjPtCloud* ShuffledArc(int n, unsigned seed)
{
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    auto* cloud = new CObjPtCloud();
    const float step = 0.02f;   // radians: 0.2 mm at radius 10 mm
    for (int i : order) {
        const float a = step * static_cast<float>(i);
        const float u = 10.0f * std::cos(a), v = 10.0f * std::sin(a);
        cloud->AddPoint(Point(u * 0.70710678f, v, u * 0.70710678f, i));
    }
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    return cloud;
}

std::vector<int32_t> Tags(const CObjPtCloud& cloud)
{
    std::vector<int32_t> tags;
    for (const CORVAPt& p : cloud.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

void RunSort(CORVADoc& doc, const std::vector<CORVAObject*>& selection)
{
    doc.m_nCommandId = cmd::SortPoints;
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection(selection);
    DispatchCommand(&doc);
}

TEST(SortCommand, ReplacesEveryCloudByItsPointsInCurveOrderAndUndoes)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::SortPoints));

    const int n = 70;
    CObjPtCloud* arc = ShuffledArc(n, 3);
    arc->SetName("Arc");
    arc->SetDisplayMode(dispPoints);
    const std::vector<int32_t> shuffled = Tags(*arc);
    doc.AddObject(nullptr, arc, 0);
    // Points within one sample radius (5 d) of each other thin out to one
    // sample: the cloud is replaced by an empty one.
    auto* blob = new CObjPtCloud();
    for (int i = 0; i < 12; ++i)
        blob->AddPoint(Point(0.01f * static_cast<float>(i % 4), 0.01f * static_cast<float>(i / 4), 0.0f, i));
    blob->SetName("Blob");
    blob->ComputeBoundingBox();
    doc.AddObject(nullptr, blob, 0);
    // Other objects are passed over without a message.
    auto* mesh = new CObjTriMesh();
    doc.AddObject(nullptr, mesh, 0);

    RunSort(doc, {arc, mesh, blob});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.Messages().empty());
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_GE(services.status.MaxWaitCursorDepth(), 1);

    ASSERT_EQ(doc.m_Objects.GetCount(), 3);
    EXPECT_EQ(doc.m_Objects.FindById(arc->GetId()), nullptr);
    EXPECT_EQ(doc.m_Objects.FindById(blob->GetId()), nullptr);
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
    std::vector<CObjPtCloud*> results;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o != mesh)
            results.push_back(dynamic_cast<CObjPtCloud*>(o));
    ASSERT_EQ(results.size(), 2u);
    ASSERT_NE(results[0], nullptr);
    ASSERT_NE(results[1], nullptr);
    CObjPtCloud& sortedArc = results[0]->GetName() == "Arc" ? *results[0] : *results[1];
    CObjPtCloud& sortedBlob = results[0]->GetName() == "Arc" ? *results[1] : *results[0];
    ASSERT_EQ(sortedBlob.GetName(), "Blob");

    // The arc runs from one end to the other, in place.
    std::vector<int32_t> tags = Tags(sortedArc);
    if (!tags.empty() && tags.front() > tags.back())
        std::reverse(tags.begin(), tags.end());
    std::vector<int32_t> inOrder(static_cast<size_t>(n));
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(tags, inOrder);
    for (const CORVAPt& p : sortedArc.m_vPoints) {
        const float a = 0.02f * static_cast<float>(p.tag);
        EXPECT_NEAR(p.y, 10.0f * std::sin(a), 1e-3f);
        EXPECT_NEAR(p.x, p.z, 1e-3f);
    }
    EXPECT_EQ(sortedArc.GetStatus(), "Sorted");
    EXPECT_EQ(sortedArc.GetDisplayMode(), dispPolyline);
    EXPECT_EQ(sortedArc.m_bHasNormals, 1);
    EXPECT_EQ(sortedBlob.GetNumPoints(), 0);
    EXPECT_EQ(sortedBlob.GetStatus(), "Sorted");
    EXPECT_EQ(sortedBlob.GetDisplayMode(), dispPolyline);

    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Sort");
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.m_Objects.GetCount(), 3);
    EXPECT_EQ(doc.m_Objects.FindById(arc->GetId()), arc);
    EXPECT_EQ(doc.m_Objects.FindById(blob->GetId()), blob);
    EXPECT_EQ(Tags(*arc), shuffled);
    EXPECT_EQ(arc->GetDisplayMode(), dispPoints);
}

// A cloud of fewer than three points has no plane: it stays as it was, the
// message names it, and the clouds after it are still sorted.
TEST(SortCommand, NamesEveryCloudWithoutAPlaneAndGoesOn)
{
    struct Row {
        const char* name;
        std::vector<CORVAPt> points;
    };
    const std::vector<Row> rows = {
        {"Empty", {}},
        {"Single", {Point(1, 2, 3, 0)}},
        {"Pair", {Point(0, 0, 0, 0), Point(1, 0, 0, 1)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        orvena::platform::testing::TestServices services;
        CORVADoc doc;
        CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
        auto* small = new CObjPtCloud();
        for (const CORVAPt& p : row.points)
            small->AddPoint(p);
        small->SetName(row.name);
        small->ComputeBoundingBox();
        doc.AddObject(nullptr, small, 0);
        CObjPtCloud* arc = ShuffledArc(40, 9);
        doc.AddObject(nullptr, arc, 0);

        services.ui.ExpectMessage(std::string("Error in Sort Object ") + row.name);
        RunSort(doc, {small, arc});
        EXPECT_TRUE(services.ui.Done());

        ASSERT_EQ(doc.m_Objects.GetCount(), 2);
        EXPECT_EQ(doc.m_Objects.FindById(small->GetId()), small);
        EXPECT_EQ(small->GetNumPoints(), static_cast<int>(row.points.size()));
        EXPECT_NE(small->GetStatus(), "Sorted");
        EXPECT_EQ(doc.m_Objects.FindById(arc->GetId()), nullptr);
        EXPECT_EQ(doc.m_Objects.GetLast()->GetStatus(), "Sorted");
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Sort");
        doc.m_Undo.Undo();
        EXPECT_EQ(doc.m_Objects.FindById(arc->GetId()), arc);
        EXPECT_EQ(doc.m_Objects.FindById(small->GetId()), small);
    }
}

}   // namespace
