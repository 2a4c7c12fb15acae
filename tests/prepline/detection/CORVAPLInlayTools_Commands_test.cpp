// "Find Base" and "Find Axis" on the selection: what they add, with which
// looks, in one undo step; the failing object named in a message and the
// objects after it left alone.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLInlayTools.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;

// Each test gets a fresh document. Sources are added first and the commands append their results,
// so with n sources the first result has index n.
struct InlayCommands : ::testing::Test {
    template <class T>
    T* Add(T* object, const char* name)
    {
        object->SetName(name);
        object->ComputeBoundingBox();
        // The object is named and has its bounding box before it enters the document, and the
        // returned pointer then serves as part of a selection.
        tools.doc.AddObject(nullptr, object, 0);
        return object;
    }
    CObjPtCloud* AddCavityCloud(const char* name, float shiftX = 0.0f)
    {
        CObjPtCloud cloud = orvena::test::MakeCavityCloud(CavityShape{}, 0.05f);
        // The shift is applied before Add computes the bounding box, so the box fits the moved
        // points.
        for (CORVAPt& p : cloud.m_vPoints)
            p.x += shiftX;
        return Add(new CObjPtCloud(cloud), name);
    }
    // A plate without a cavity.
    CObjPtCloud* AddFlatCloud(const char* name)
    {
        auto* cloud = new CObjPtCloud;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) {
                // z keeps its default, so all 1600 points of the plate lie at one height.
                CORVAPt p;
                p.x = 0.1f * static_cast<float>(i);
                p.y = 0.1f * static_cast<float>(j);
                cloud->AddPoint(p);
            }
        return Add(cloud, name);
    }
    // Lists the statuses in document order, with an empty string for an object that has none. One
    // comparison thus checks the number, kind and order of the results.
    std::vector<std::string> Statuses() const
    {
        std::vector<std::string> out;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o->GetStatus());
        return out;
    }
    // Walks the list from its first object and gives null past the end. A dynamic_cast of that
    // null is null again, so the assertions on the casts catch a missing object.
    CORVAObject* At(int index) const
    {
        CORVAObject* o = tools.doc.GetObjects().GetFirst();
        for (int k = 0; o && k < index; ++k)
            o = o->GetNext();
        return o;
    }

    orvena::test::ToolDocument tools;
};

TEST_F(InlayCommands, FindBaseAddsTheFloorBorderAndDirectionAndUndoTakesThemOut)
{
    CObjPtCloud* cloud = AddCavityCloud("Cavity");
    auto* mesh = Add(new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape{}, 0.05f)), "Cavity mesh");
    CORVAPLInlayTools inlay;
    // The cloud is handled before the mesh, so its curve and direction get indices 2 and 3 and the
    // mesh's get 4 and 5.
    inlay.FindBase({cloud, mesh});
    EXPECT_TRUE(tools.services.ui.Done());
    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Find Base");
    ASSERT_EQ(Statuses(), (std::vector<std::string>{"", "", "Base curve", "Base dir", "Base curve", "Base dir"}));
    const std::vector<CORVAPt> floor = CavityShape{}.FloorBorder(0.05f);
    for (const int k : {2, 4}) {
        SCOPED_TRACE(k);
        auto* curve = dynamic_cast<CObjPtCloud*>(At(k));
        auto* line = dynamic_cast<CObjLine*>(At(k + 1));
        ASSERT_TRUE(curve && line);
        EXPECT_EQ(curve->GetColor(), 0x0000FFu);
        EXPECT_EQ(curve->GetDisplayMode(), 5);
        // Only the closed bit is tested; other draw flags may be set as well.
        EXPECT_NE(curve->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
        EXPECT_EQ(curve->GetName(), k == 2 ? "Cavity" : "Cavity mesh") << "named after its source";
        EXPECT_LT(CavityShape::MaxDistanceToLoop(curve->m_vPoints, floor), 0.5f);
        EXPECT_EQ(line->GetColor(), 0x0000FFu);
        float sx, sy, sz, dx, dy, dz;
        line->GetStartPoint(sx, sy, sz);
        EXPECT_NEAR(sz, -CavityShape::Depth, 0.05f);
        // GetDirection returns the length and fills in the components. A unit vector with dz above
        // 0.999 is within about 2.6 degrees of straight up.
        EXPECT_NEAR(line->GetDirection(dx, dy, dz), 1.0f, 1e-4f);
        EXPECT_GT(dz, 0.999f);
    }
    // A single undo takes out all four results, which shows that both objects were handled in one
    // step.
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 2);
}

TEST_F(InlayCommands, FindBaseNamesTheFailingObjectAndStopsThereOrAtAnObjectOfAnotherKind)
{
    CObjPtCloud* cavity = AddCavityCloud("Cavity");
    // The "%s" in the name must reach the message unchanged; a name used as a format string would
    // not come through intact.
    CObjPtCloud* flat = AddFlatCloud("Flat %s");
    auto* plane = Add(new CObjPlane(0), "Plane");
    auto* mesh = Add(new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape{}, 0.1f)), "Mesh");
    struct Case {
        const char* name;
        std::vector<CORVAObject*> selection;
        const char* message;
        int added;
    };
    // Results found before a stop are kept. In the second case the cavity's two objects stay and
    // the mesh after the plate is never reached. In the third the plane ends the command without
    // any message, and the mesh again gets nothing.
    const Case cases[] = {
        {"a cloud without a floor first", {flat, cavity}, "Could not find base in object Flat %s", 0},
        {"a cloud, then a failing one", {cavity, flat, mesh}, "Could not find base in object Flat %s", 2},
        {"a cloud, a plane and a mesh", {cavity, plane, mesh}, nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = tools.doc.GetObjects().GetCount();
        // The message has to be announced before the command runs, since it is raised during the
        // call.
        if (c.message)
            tools.services.ui.ExpectMessage(c.message);
        CORVAPLInlayTools inlay;
        inlay.FindBase(c.selection);
        EXPECT_TRUE(tools.services.ui.Done());
        EXPECT_EQ(tools.doc.GetObjects().GetCount(), before + c.added);
        // Results start at index before. The name "Cavity" on each one shows that none came from
        // the mesh.
        for (int k = before; k < before + c.added; ++k)
            EXPECT_EQ(At(k)->GetName(), "Cavity");
        // Undoing brings the document back to its four sources, so the next case starts from the
        // same state.
        tools.doc.m_Undo.Undo();
        EXPECT_EQ(tools.doc.GetObjects().GetCount(), before);
    }
}

TEST_F(InlayCommands, FindAxisAddsPointAndDirectionForEachCloudAndSkipsOtherObjects)
{
    CObjPtCloud* first = AddCavityCloud("First");
    auto* mesh = Add(new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape{}, 0.1f)), "Mesh");
    // Far from the first: an axis point added for the first cloud must not
    // be taken for a point placed by the user when this one is searched.
    CObjPtCloud* second = AddCavityCloud("Second", 20.0f);
    CORVAPLInlayTools inlay;
    // Unlike FindBase, which stops at an object of another kind, this command passes over the mesh
    // and goes on to the second cloud.
    inlay.FindAxis({first, mesh, second});
    EXPECT_TRUE(tools.services.ui.Done());
    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Find Axis");
    // Three sources come first, then a point and a direction for each cloud: indices 3 and 4 for
    // the first, 5 and 6 for the second.
    ASSERT_EQ(Statuses(),
              (std::vector<std::string>{"", "", "", "Axis Point", "Axis Direction", "Axis Point", "Axis Direction"}));
    for (const int k : {3, 5}) {
        SCOPED_TRACE(k);
        auto* point = dynamic_cast<CObjPtCloud*>(At(k));
        auto* direction = dynamic_cast<CObjPtCloud*>(At(k + 1));
        ASSERT_TRUE(point && direction);
        ASSERT_EQ(point->GetNumPoints(), 1);
        ASSERT_EQ(direction->GetNumPoints(), 2);
        // The second cavity was moved by 20 along x, and its axis point must move with it.
        const float shift = k == 3 ? 0.0f : 20.0f;
        const CORVAPt& p = point->m_vPoints[0];
        EXPECT_NEAR(p.x, shift, 1.0f);
        EXPECT_NEAR(p.z, -CavityShape::Depth, 0.02f);
        // The axis point carries the axis direction as its normal.
        EXPECT_GT(p.nz, 0.999f);
        EXPECT_EQ(point->GetColor(), 0x0000FFu);
        EXPECT_EQ(point->GetPointSize(), 4.0f);
        const CORVAPt& end = direction->m_vPoints[1];
        // The direction is a segment from the axis point to 5 units along that normal, so with nz
        // near 1 its end lies about 5 higher.
        EXPECT_NEAR(end.z - p.z, 5.0f * p.nz, 1e-4f);
        EXPECT_EQ(direction->m_vPoints[0].x, p.x);
        EXPECT_EQ(direction->GetColor(), 0x00FFFFu);
        EXPECT_EQ(direction->GetDisplayMode(), 5);
        EXPECT_EQ(direction->GetPointSize(), 2.0f);
    }
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 3);
}

TEST_F(InlayCommands, FindAxisNamesTheFailingCloudAndLeavesTheRest)
{
    CObjPtCloud* good = AddCavityCloud("Good");
    // Two points are too few to find an axis from, so this cloud makes the command fail.
    auto* pair = new CObjPtCloud;
    CORVAPt a, b;
    b.x = 1.0f;
    pair->AddPoint(a);
    pair->AddPoint(b);
    Add(pair, "Pair %s");
    CObjPtCloud* after = AddCavityCloud("After", 20.0f);
    tools.services.ui.ExpectMessage("Could not find axis in object Pair %s");
    CORVAPLInlayTools inlay;
    inlay.FindAxis({good, pair, after});
    EXPECT_TRUE(tools.services.ui.Done());
    // The results for the first cloud stay although the second fails, and the third, a good
    // cavity, gets none.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "", "", "Axis Point", "Axis Direction"}));
    EXPECT_EQ(At(3)->GetName(), "Good");
}

TEST_F(InlayCommands, DebugBreakStopsAtItsMessageAndLeavesTheViewClear)
{
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(CavityShape{}, 0.5f);
    orvena::test::RecordingView& view = tools.views.Main();
    const float old[3] = {9.0f, 9.0f, 9.0f};
    // A marker set beforehand shows whether the final clearing covers the whole view or only what
    // the break itself added.
    view.AddMarkerPoint(old, 1.0f, 3);
    tools.services.ui.ExpectMessage("Break");
    // Counted before the call, so that only updates made by the break can raise it.
    const int updatesBefore = tools.views.updates;
    CORVAPLInlayTools inlay;
    // The tool takes the main view when it is constructed; the checks below read that same view.
    ASSERT_EQ(inlay.m_pView, &view);
    const float first[3] = {0.0f, 0.0f, 0.0f}, third[3] = {1.0f, 1.0f, 1.0f};
    inlay.ShowDebugBreak(cloud, first, cloud.m_vPoints[0], third);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_GT(tools.views.updates, updatesBefore) << "the views show the temporary objects before the message";
    EXPECT_TRUE(view.GetTemporaryClouds().empty());
    EXPECT_TRUE(view.GetMarkerPoints().empty()) << "the marker set before is gone too";
}

}   // namespace
