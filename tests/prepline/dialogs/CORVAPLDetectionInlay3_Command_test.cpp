// The curve-aligned inlay detection end to end on the cavity block: the line
// of a cloud and of a (tilted) mesh in the object's own frame along the rim,
// the proximal box whose line runs down one box wall and up the other, and
// "Detect Prepline" with its result objects, its failure message, Undo and
// the debug view of mode 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;

// The tolerance is three times the 0.05 given to most of the shapes here. It bounds the distance
// of the line from the rim and also the band along the outline where a point may fall to either
// side of the split.
constexpr float RimTolerance = 0.15f;

// Points along one line, which have no base.
CObjPtCloud* Bar()
{
    auto* bar = new CObjPtCloud;
    // The points run from x = 0 to x = 399 * 0.02 = 7.98 and differ in nothing else. There are
    // plenty of them, so it is their shape and not a small count that leaves them without a base.
    for (int i = 0; i < 400; ++i) {
        CORVAPt p;
        p.x = 0.02f * static_cast<float>(i);
        p.nz = 1.0f;
        bar->AddPoint(p);
    }
    bar->SetName("Bar %s");
    bar->ComputeBoundingBox();
    return bar;
}

TEST(InlayCurveDetection, LineOfACloudAndOfAMeshFollowsTheRimInTheObjectsFrame)
{
    // Clouds and meshes go through different entry points, and each is tried level and tilted by
    // 10 degrees. The tilt shows whether the line is brought back to the object's frame, since the
    // rim it is compared with comes from the same tilted shape.
    struct Case {
        const char* name;
        bool mesh;
        float tilt;
    };
    for (const Case c : {Case{"cloud", false, 0.0f}, Case{"tilted cloud", false, 10.0f}, Case{"mesh", true, 0.0f},
                         Case{"tilted mesh", true, 10.0f}}) {
        SCOPED_TRACE(c.name);
        CavityShape shape;
        shape.tiltDegrees = c.tilt;
        CORVAPLDetectionInlay3 detector;
        CObjPtCloud line;
        if (c.mesh) {
            CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, 0.05f);
            mesh.ComputeBoundingBox();
            // The vertices are copied before the call because the detector gets a pointer to the
            // mesh itself and could move them.
            const auto before = mesh.m_vPoints;
            ASSERT_EQ(detector.DetectPrepLineCurve(&mesh, 200, line), 0);
            EXPECT_EQ(mesh.m_vPoints.size(), before.size());
            EXPECT_EQ(mesh.m_vPoints.front().x, before.front().x) << "the mesh keeps its frame";
        } else {
            CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
            cloud.ComputeBoundingBox();
            // The cloud's entry point takes a width that the mesh's does not. It is twice the
            // average point distance, so an average of 0.05 gives 0.1, and it follows the density
            // of the cloud.
            const float w = 2.0f * cloud.GetAveragePointDistance();
            ASSERT_EQ(detector.DetectPrepLineCurveInCloud(cloud, 200, w, line), 0);
        }
        // The distance checks below mean something only for a line with enough points, so the case
        // ends here if there are too few.
        ASSERT_GT(line.GetNumPoints(), 50);
        // This direction shows that no line point strays from the rim. A line along only half of
        // the rim would pass it too, which is why the distance is also taken the other way round.
        EXPECT_LT(CavityShape::MaxDistanceToLoop(line.m_vPoints, shape.Rim(0.05f)), RimTolerance);
        // And the whole rim is covered.
        EXPECT_LT(CavityShape::MaxDistanceToLoop(shape.Rim(0.2f), line.m_vPoints), 2.0f * RimTolerance);
    }
}

TEST(InlayCurveDetection, LineFollowsTheProximalBoxDownAndUp)
{
    CavityShape shape;
    shape.proximalBox = true;
    for (bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "mesh" : "cloud");
        CORVAPLDetectionInlay3 detector;
        CObjPtCloud line;
        if (mesh) {
            CObjTriMesh box = orvena::test::MakeCavityMesh(shape, 0.05f);
            box.ComputeBoundingBox();
            ASSERT_EQ(detector.DetectPrepLineCurve(&box, 200, line), 0);
        } else {
            CObjPtCloud box = orvena::test::MakeCavityCloud(shape, 0.05f);
            box.ComputeBoundingBox();
            ASSERT_EQ(detector.DetectPrepLineCurveInCloud(box, 200, 2.0f * box.GetAveragePointDistance(), line), 0);
        }
        const std::vector<CORVAPt> rim = shape.Rim(0.05f);
        // The bound is 0.3 here, twice the one for the plain cavity. Only the distance from line
        // to rim is taken; that the line really goes down into the box is shown by the low points
        // counted next.
        EXPECT_LT(CavityShape::MaxDistanceToLoop(line.m_vPoints, rim), 2.0f * RimTolerance);
        // The line reaches the ridge at the box's floor on both walls.
        int low = 0;
        for (const CORVAPt& p : line.m_vPoints)
            low += p.z < -0.8f * CavityShape::Depth ? 1 : 0;
        // A line that cut straight across the box at the upper rim would have no points below 80
        // percent of the depth, so a few of them prove the descent.
        EXPECT_GT(low, 3);
        const auto lowest = std::min_element(line.m_vPoints.begin(), line.m_vPoints.end(),
                                             [](const CORVAPt& a, const CORVAPt& b) { return a.z < b.z; });
        // The deepest point must also be at the right place along x, within 0.3 of the ridge, not
        // just deep enough.
        EXPECT_NEAR(lowest->x, CavityShape::RidgeX, 0.3f);
    }
}

// The cloud is made here but not put into the document: each test adds it itself, because the
// order of adding decides the positions that At() counts. From then on the test no longer deletes
// it.
struct InlayCurveCommand : ::testing::Test {
    InlayCurveCommand()
    {
        cloud = new CObjPtCloud(orvena::test::MakeCavityCloud(CavityShape{}, 0.05f));
        cloud->SetName("Cavity");
        cloud->ComputeBoundingBox();
    }
    std::vector<std::string> Statuses() const
    {
        std::vector<std::string> out;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o->GetStatus());
        return out;
    }
    // Only addresses are compared and the argument is never dereferenced, so the question may be
    // asked about an object that has left the document.
    bool Holds(const CORVAObject* object) const
    {
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o == object)
                return true;
        return false;
    }
    // Positions count from zero in document order. The result is null both past the end and for an
    // object of another type, so callers assert it before use.
    template <typename T>
    T* At(int index) const
    {
        CORVAObject* o = tools.doc.GetObjects().GetFirst();
        for (int i = 0; o && i < index; ++i)
            o = o->GetNext();
        return dynamic_cast<T*>(o);
    }

    orvena::test::ToolDocument tools;
    CObjPtCloud* cloud = nullptr;
};

TEST_F(InlayCurveCommand, DetectionAddsJawCapAndLineNamesTheFailureAndUndoBringsTheObjectsBack)
{
    CObjPtCloud* bar = Bar();
    auto* mesh = new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape{}, 0.05f));
    mesh->SetName("Cavity mesh");
    mesh->ComputeBoundingBox();
    // The order fixes the positions used below: the bar stays at 0, the cloud's results take 1 to
    // 3 and the mesh's results 4 to 6.
    tools.doc.AddObject(nullptr, bar, 0);
    tools.doc.AddObject(nullptr, cloud, 0);
    tools.doc.AddObject(nullptr, mesh, 0);
    const int points = cloud->GetNumPoints();
    // The name is the message's argument, never its format.
    tools.services.ui.ExpectMessage("Could not find prepline in object Bar %s");
    CORVAPLDetectionInlay3 detector;
    detector.m_pDoc = &tools.doc;
    // The bar comes first, so the results of the other two also show that a failure does not end
    // the run.
    detector.DetectPrepLine(std::vector<CORVAObject*>{bar, cloud, mesh}, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Detect Prepline");
    // Each split object gives way to three results at its place, so three objects become 1 + 3 + 3
    // = 7. The failed bar keeps its empty status.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "Jaw", "Cap", "Prepline", "Jaw", "Cap", "Prepline"}));
    auto* jaw = At<CObjPtCloud>(1);
    auto* cap = At<CObjPtCloud>(2);
    auto* line = At<CObjPtCloud>(3);
    ASSERT_TRUE(jaw && cap && line);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(At<CORVAObject>(i)->GetName(), "Cavity");
    for (int i = 4; i <= 6; ++i)
        EXPECT_EQ(At<CORVAObject>(i)->GetName(), "Cavity mesh");
    EXPECT_EQ(cap->GetColor(), 255u);
    EXPECT_EQ(line->GetColor(), 0xFFFFu);
    EXPECT_EQ(line->GetDisplayMode(), 5);
    EXPECT_FLOAT_EQ(line->GetPointSize(), 2.0f);
    // Both bits of 6 have to be set while the others are free: flags of 7 pass, flags of 4 do not.
    EXPECT_EQ(line->m_cDrawFlags & 6, 6);
    EXPECT_LT(CavityShape::MaxDistanceToLoop(line->m_vPoints, CavityShape{}.Rim(0.05f)), RimTolerance);
    // The cloud's "Cap" and "Jaw" are the cloud split along the line.
    EXPECT_EQ(cap->GetNumPoints() + jaw->GetNumPoints(), points);
    // The sum above would also be right if one part had taken every point, so each part must have
    // some.
    EXPECT_GT(cap->GetNumPoints(), 0);
    EXPECT_GT(jaw->GetNumPoints(), 0);
    // The cap is the cavity inside the line, the jaw the block around it.
    for (const CORVAPt& p : cap->m_vPoints)
        ASSERT_LT(CavityShape::OutlineDistance(p.x, p.y), RimTolerance);
    // The outline distance is negative inside the cavity, and the two bounds overlap by the
    // tolerance. A point at 0.1 may belong to either part, one at 0.5 only to the jaw and one at
    // -0.5 only to the cap.
    for (const CORVAPt& p : jaw->m_vPoints)
        ASSERT_GT(CavityShape::OutlineDistance(p.x, p.y), -RimTolerance);
    auto* meshJaw = At<CObjTriMesh>(4);
    auto* meshCap = At<CObjTriMesh>(5);
    ASSERT_TRUE(meshJaw && meshCap);
    EXPECT_GT(meshCap->GetNumTriangles(), 0);
    EXPECT_GT(meshJaw->GetNumTriangles(), 0);
    float cx0, cx1, cy0, cy1, cz0, cz1, jx0, jx1, jy0, jy1, jz0, jz1;
    meshCap->GetBoundingBox(cx0, cx1, cy0, cy1, cz0, cz1);
    meshJaw->GetBoundingBox(jx0, jx1, jy0, jy1, jz0, jz1);
    // The boxes tell the two meshes apart: the cap ends close to the cavity's wall and reaches its
    // floor, while the jaw extends to the block's outer side and stays high.
    EXPECT_LT(cx1, CavityShape::HalfX + 0.2f);
    EXPECT_NEAR(cz0, -CavityShape::Depth, 0.01f);
    EXPECT_GT(jx1, CavityShape::BlockHalfX - 0.1f);
    EXPECT_GT(jz0, -0.3f) << "the jaw keeps no part of the cavity's floor";
    EXPECT_LT(CavityShape::MaxDistanceToLoop(At<CObjPtCloud>(6)->m_vPoints, CavityShape{}.Rim(0.05f)), RimTolerance);
    EXPECT_FALSE(Holds(cloud));
    EXPECT_FALSE(Holds(mesh));
    EXPECT_TRUE(Holds(bar));

    // A single Undo must bring both split objects back, as the whole selection was handled in one
    // step. The pointers are used again after it, so the document must hold the very same objects
    // and not copies.
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 3);
    EXPECT_TRUE(Holds(cloud));
    EXPECT_TRUE(Holds(mesh));
    EXPECT_EQ(cloud->GetNumPoints(), points);
}

TEST_F(InlayCurveCommand, DebugModeOpensTheViewerWithTheLevelSlicesAndChangesNothing)
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape{}, 0.1f));
    mesh->SetName("Cavity mesh");
    mesh->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cloud, 0);
    tools.doc.AddObject(nullptr, mesh, 0);
    // The casts give the list one element type; without them the two pointer types would not fit
    // into one braced list.
    for (CORVAObject* object : {static_cast<CORVAObject*>(cloud), static_cast<CORVAObject*>(mesh)}) {
        SCOPED_TRACE(object->GetName());
        CORVAPLDetectionInlay3 detector;
        detector.m_pDoc = &tools.doc;
        detector.DetectPrepLine(std::vector<CORVAObject*>{object}, 1);
        ASSERT_TRUE(tools.services.ui.Done());
        // Both objects are still there with no status, so neither this run nor the one before it
        // left a result behind.
        EXPECT_EQ(Statuses(), (std::vector<std::string>{"", ""}));
        auto* viewer = dynamic_cast<CPLInlayDebugDlg*>(tools.views.Current());
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->GetVariant(), 2);
        EXPECT_EQ(viewer->GetSlices().size(), 200u);
        EXPECT_FALSE(viewer->GetPlaneSections().empty());
        // The line is found in debug mode as well, but it goes to the viewer and not into the
        // document.
        EXPECT_GT(viewer->GetFinalLine().GetNumPoints(), 0);
        viewer->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
    }
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 2);
    std::string label;
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1) << "nothing changed, so there is nothing to undo";
}

TEST_F(InlayCurveCommand, EmptySelectionChangesNothing)
{
    tools.doc.AddObject(nullptr, cloud, 0);
    CORVAPLDetectionInlay3 detector;
    detector.m_pDoc = &tools.doc;
    // With nothing selected there is neither a result nor a message, and the cloud in the document
    // must not be taken in place of the selection.
    detector.DetectPrepLine({}, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(Statuses(), (std::vector<std::string>{""}));
}

}   // namespace
