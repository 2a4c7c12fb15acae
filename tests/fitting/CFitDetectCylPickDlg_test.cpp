// The picking detection tool played through its headless window: picks grow
// pending detections, Undo drops them, OK numbers them into the document
// without gaps, Cancel discards them, meshes are converted once, and fields
// that hold no number refuse the pick.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RegionSamples.h"
#include "core/CORVAString.h"
#include "fitting/CFitDetectCylPickDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/TestSupport.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::AddCylinderMantle;
using orvena::test::AddPlanePatch;
using orvena::test::AddScannedPoint;
using orvena::test::AddSphereCap;
using orvena::test::NearestIndex;
using orvena::test::ScannerNormal;
using orvena::test::ToolDocument;
using Tool = CFitDetectCylPickDlg;

// Two upright cylinders of radius 1 (x = 0 and x = 6), a flat patch at
// x = 10 .. 14, a sphere cap of radius 2 around (20, 2, 0) and one stray
// point far from everything, all about 0.1 apart with scanner normals.
struct Scene {
    const double axis[3] = {0, 0, 1};
    const double bases[2][3] = {{0, 0, 0}, {6, 0, 0}};
    const double sphereCentre[3] = {20, 2, 0};
    const double stray[3] = {40, 40, 40};
    // Scene has no destructor: SetUp hands the cloud to the document, and the pointer here is for
    // reading and picking.
    CObjPtCloud* cloud = new CObjPtCloud;

    Scene()
    {
        for (int k = 0; k < 2; ++k)
            AddCylinderMantle(*cloud, bases[k], axis, 1.0, 3.0, 0.1, 0.003, 11 + static_cast<uint32_t>(k));
        // 40 steps of 0.1 along each direction make the patch 4 wide, so its middle is (12, 2, 0),
        // the spot OnPlane aims at.
        const double origin[3] = {10, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
        AddPlanePatch(*cloud, origin, u, v, 40, 40, 0.1, 0.003, 21);
        AddSphereCap(*cloud, sphereCentre, 2.0, axis, 1.0, 0.1, 0.003, 31);
        // Must stay the last point added, because Stray() takes the last index of the cloud.
        AddScannedPoint(*cloud, stray);
        cloud->ComputeBoundingBox();
    }
    // Aims at the mantle on its +x side at height 1.5, away from both ends, so the seed has
    // neighbours all round. The samples are noisy, so the nearest one is taken.
    int OnCylinder(int k) const
    {
        const double p[3] = {bases[k][0] + 1.0, bases[k][1], 1.5};
        return NearestIndex(*cloud, p);
    }
    int OnPlane() const
    {
        const double p[3] = {12, 2, 0};
        return NearestIndex(*cloud, p);
    }
    int OnSphere() const
    {
        // The centre lies at z = 0 and the radius is 2, so this is the top of the cap.
        const double p[3] = {sphereCentre[0], sphereCentre[1], 2.0};
        return NearestIndex(*cloud, p);
    }
    int Stray() const { return cloud->GetNumPoints() - 1; }
};

// Compares exactly, without a tolerance: detection needs normals of its own, and even a tiny
// change to those of the picked cloud must show.
bool NormalsUntouched(const CObjPtCloud& cloud)
{
    for (const CORVAPt& p : cloud.m_vPoints)
        if (p.nx != ScannerNormal[0] || p.ny != ScannerNormal[1] || p.nz != ScannerNormal[2])
            return false;
    return true;
}

// Follows the document's linked list, so the result is in document order. The tests rely on this,
// expecting the picked cloud first and then each primitive followed by its region cloud.
std::vector<CORVAObject*> DocumentObjects(CORVADoc& doc)
{
    std::vector<CORVAObject*> all;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        all.push_back(o);
    return all;
}

// Gives each test a fresh document that holds just the scene's cloud, so object counts start at 1.
class PickToolTest : public ::testing::Test {
protected:
    void SetUp() override { tools.doc.AddObject(nullptr, scene.cloud, 0); }

    // The object list and mode are set before Create, which fills in the title and the fields for
    // the mode. Each test ends the tool with OnOK or OnCancel and does not touch the pointer
    // afterwards.
    Tool* Open(int mode, std::vector<CORVAObject*> list)
    {
        auto* tool = new Tool;
        tool->SetObjectList(list);
        tool->SetMode(mode);
        tool->Create(Tool::IDD);
        return tool;
    }
    // Calls the tool's pick callback directly, without a view. The hit position is all zeros, so a
    // detection has to start from the point index, not from the position.
    static void Pick(Tool* tool, CORVAObject* object, int index)
    {
        const float hit[3] = {0, 0, 0};
        tool->OnObjectPicked(object, index, -1, hit, 0);
    }
    static bool OkEnabled(Tool* tool) { return tool->GetWindow()->IsControlEnabled(Tool::IDOK); }
    static bool UndoEnabled(Tool* tool) { return tool->GetWindow()->IsControlEnabled(Tool::IDC_UNDO); }

    ToolDocument tools;
    Scene scene;
};

TEST_F(PickToolTest, EachModeStartsWithItsTitleAndValues)
{
    struct Case {
        int mode;
        const char* title;
        const char* initial;
    };
    // Just the title and the initial radius depend on the mode; the other three fields start with
    // the same values in each.
    for (const Case& c : {Case{Tool::ModeCylinder, "Detect Cylinder Using Picked Point", "6.00"},
                          Case{Tool::ModePlane, "Detect Plane Using Picked Point", "4.00"},
                          Case{Tool::ModeSphere, "Detect Sphere Using Picked Point", "7.00"}}) {
        SCOPED_TRACE(c.mode);
        Tool* tool = Open(c.mode, {scene.cloud});
        CToolWindow* w = tool->GetWindow();
        EXPECT_EQ(w->GetCaption(), c.title);
        EXPECT_EQ(w->GetItemText(Tool::IDC_INITIAL_RADIUS), c.initial);
        EXPECT_EQ(w->GetItemText(Tool::IDC_GROW_RADIUS), "3.50");
        EXPECT_EQ(w->GetItemText(Tool::IDC_MAX_DEVIATION), "2.00");
        EXPECT_EQ(w->GetItemText(Tool::IDC_MAX_ANGLE), "10.00");
        // With nothing pending there is nothing to add or to take back, so both buttons start
        // disabled.
        EXPECT_FALSE(OkEnabled(tool));
        EXPECT_FALSE(UndoEnabled(tool));
        EXPECT_EQ(tools.services.status.Texts(1).back(),
                  "LMB to pick, mouse to transform view, DoubleClick LMB to end");
        EXPECT_EQ(tools.views.Current(), tool);
        tool->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
    }
}

// Three picks, the second on a stray point: two detections, numbered 1 and 2
// in one undo step, with their region clouds holding their points and the
// picked cloud's normals as the scanner gave them.
TEST_F(PickToolTest, AFailedPickLeavesNoGapInTheNumbering)
{
    Tool* tool = Open(Tool::ModeCylinder, {scene.cloud});
    Pick(tool, scene.cloud, scene.OnCylinder(0));
    ASSERT_EQ(tool->GetNumPending(), 1u);
    // No neighbours surround the stray point, so the pick yields nothing. It must neither add an
    // empty entry nor disable OK while the first detection is still pending.
    Pick(tool, scene.cloud, scene.Stray());
    EXPECT_EQ(tool->GetNumPending(), 1u);
    EXPECT_TRUE(OkEnabled(tool));
    Pick(tool, scene.cloud, scene.OnCylinder(1));
    ASSERT_EQ(tool->GetNumPending(), 2u);
    EXPECT_TRUE(OkEnabled(tool) && UndoEnabled(tool));
    std::vector<int> regionSizes;
    for (size_t j = 0; j < 2; ++j) {
        EXPECT_EQ(tool->GetSource(j), scene.cloud);
        auto* cylinder = dynamic_cast<CObjCylinder*>(tool->GetPrimitive(j));
        ASSERT_NE(cylinder, nullptr);
        EXPECT_NEAR(cylinder->GetRadius(), 1.0f, 0.01f);
        // The middle of the axis is compared instead of an end, because a slight tilt of the
        // fitted axis moves the ends more than the middle.
        const float mid = 0.5f * (cylinder->m_fBaseCenter[0] + cylinder->m_fTopCenter[0]);
        EXPECT_NEAR(mid, static_cast<float>(scene.bases[j][0]), 0.01f);
        // Recorded now because the tool is gone after OnOK, and the sizes are needed to check that
        // the document's clouds hold the same points.
        regionSizes.push_back(tool->GetRegionCloud(j)->GetNumPoints());
        // A mantle of radius 1 and height 3 has an area of about 18.8, so near 1900 points at 0.1
        // apart. More than 1000 means the region has grown over most of it.
        EXPECT_GT(regionSizes.back(), 1000);
    }
    EXPECT_TRUE(NormalsUntouched(*scene.cloud));

    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Detect Cylinder Using Picked Point");
    const std::vector<CORVAObject*> all = DocumentObjects(tools.doc);
    // The scene's cloud plus a primitive and a region cloud for each of two detections.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], scene.cloud);
    for (int j = 0; j < 2; ++j) {
        // Detection j sits at 1 + 2j with its region right behind it: 1 and 2 for the first, 3 and
        // 4 for the second.
        CORVAObject* primitive = all[static_cast<size_t>(1 + 2 * j)];
        auto* region = dynamic_cast<CObjPtCloud*>(all[static_cast<size_t>(2 + 2 * j)]);
        EXPECT_EQ(primitive->GetKind(), kindCylinder);
        EXPECT_EQ(primitive->GetStatus(), "Detected cylinder " + std::to_string(j + 1));
        EXPECT_EQ(primitive->GetColor(), 0x0000FFu);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->GetStatus(), "Region Cloud " + std::to_string(j + 1));
        EXPECT_EQ(region->GetColor(), 0x00FFFFu);
        // The region cloud refers to its own id here, not to that of the cloud its points came
        // from.
        EXPECT_EQ(region->GetMosaicIndex(), region->GetId());
        EXPECT_EQ(region->GetNumPoints(), regionSizes[static_cast<size_t>(j)]);
    }
    EXPECT_TRUE(NormalsUntouched(*scene.cloud));
}

TEST_F(PickToolTest, UndoDropsTheLastDetectionUntilNoneIsLeft)
{
    Tool* tool = Open(Tool::ModeCylinder, {scene.cloud});
    Pick(tool, scene.cloud, scene.OnCylinder(0));
    Pick(tool, scene.cloud, scene.Stray());
    Pick(tool, scene.cloud, scene.OnCylinder(1));
    ASSERT_EQ(tool->GetNumPending(), 2u);
    // Kept to show that undo leaves the earlier detection alone: the same object must still be
    // there, not a new fit of it.
    CORVAObject* first = tool->GetPrimitive(0);
    const int redraws = tools.views.updates;
    // The failed pick left nothing to undo, so one step back removes the second cylinder and
    // leaves the first. This goes through the button's command; the later calls use OnUndo
    // directly.
    tool->OnCommand(Tool::IDC_UNDO, NotifyClicked);
    ASSERT_EQ(tool->GetNumPending(), 1u);
    EXPECT_EQ(tool->GetPrimitive(0), first);
    EXPECT_TRUE(OkEnabled(tool) && UndoEnabled(tool));
    EXPECT_GT(tools.views.updates, redraws);
    tool->OnUndo();
    EXPECT_EQ(tool->GetNumPending(), 0u);
    EXPECT_FALSE(OkEnabled(tool));
    EXPECT_FALSE(UndoEnabled(tool));
    // Undo on an empty list must do nothing, since a caller can reach it even with the button
    // disabled.
    tool->OnUndo();
    EXPECT_EQ(tool->GetNumPending(), 0u);
    EXPECT_FALSE(OkEnabled(tool) || UndoEnabled(tool));
    tool->OnCancel();
    EXPECT_EQ(DocumentObjects(tools.doc).size(), 1u);
}

// Plane and sphere modes add their own kinds and texts; Cancel adds nothing.
TEST_F(PickToolTest, PlaneAndSphereModesAddTheirPrimitives)
{
    struct Case {
        int mode;
        int seed;
        int kind;
        const char* status;
        const char* label;
    };
    for (const Case& c :
         {Case{Tool::ModePlane, scene.OnPlane(), kindPlane, "Detected plane 1", "Detect Plane Using Picked Point"},
          Case{Tool::ModeSphere, scene.OnSphere(), kindSphere, "Detected sphere 1",
               "Detect Sphere Using Picked Point"}}) {
        SCOPED_TRACE(c.mode);
        // The first tool of each pass makes a detection and cancels it. The document must still
        // hold one object, or the positions checked after OK would shift.
        Tool* cancelled = Open(c.mode, {scene.cloud});
        Pick(cancelled, scene.cloud, c.seed);
        EXPECT_EQ(cancelled->GetNumPending(), 1u);
        cancelled->OnCancel();
        ASSERT_EQ(DocumentObjects(tools.doc).size(), 1u);

        Tool* tool = Open(c.mode, {scene.cloud});
        Pick(tool, scene.cloud, c.seed);
        ASSERT_EQ(tool->GetNumPending(), 1u);
        tool->OnOK();
        const std::vector<CORVAObject*> all = DocumentObjects(tools.doc);
        // The cloud, the primitive and its region. Numbering starts at 1 again in each pass, as
        // each tool counts its own detections.
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[1]->GetKind(), c.kind);
        EXPECT_EQ(all[1]->GetStatus(), c.status);
        EXPECT_EQ(all[2]->GetStatus(), "Region Cloud 1");
        EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), c.label);
        if (c.kind == kindSphere) {
            auto* sphere = dynamic_cast<CObjSphere*>(all[1]);
            EXPECT_NEAR(sphere->GetRadius(), 2.0f, 0.01f);
        } else {
            auto* plane = dynamic_cast<CObjPlane*>(all[1]);
            // The patch spans x and y, so its normal runs along z; the sign is left open because a
            // fitted plane may face either way.
            EXPECT_NEAR(std::fabs(plane->m_fNormal[2]), 1.0f, 1e-4f);
        }
        // RemoveById takes the object out of the document and hands it back, so it is deleted
        // here. The next pass then starts from one object again.
        for (CORVAObject* o : {all[2], all[1]})
            delete tools.doc.GetObjects().RemoveById(o->GetId());
    }
    EXPECT_TRUE(NormalsUntouched(*scene.cloud));
}

// Picks on a mesh run on one copy of its vertices, made on the first pick; a
// mesh outside the object list and objects of other kinds do nothing.
TEST_F(PickToolTest, AMeshIsConvertedOnce)
{
    // 20 x 20 squares have 21 vertices per row, so vertex (10, 10) has index 10 x 21 + 10 = 220,
    // well inside the grid.
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(20, 20));
    mesh->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, mesh, 0);
    // Belongs to the document but is left out of the tool's object list, which is what makes picks
    // on it count for nothing.
    auto* other = new CObjTriMesh(orvena::test::MakeGrid(20, 20));
    other->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, other, 0);
    CObjSphere sphere(0);

    // The cache has one slot per listed object, in list order: slot 0 for the cloud and slot 1 for
    // the mesh. Slots stay null until a conversion is needed.
    Tool* tool = Open(Tool::ModePlane, {scene.cloud, mesh});
    EXPECT_EQ(tool->GetCacheSize(), 2u);
    EXPECT_EQ(tool->GetCachedCloud(1), nullptr);
    Pick(tool, mesh, 10 * 21 + 10);
    ASSERT_EQ(tool->GetNumPending(), 1u);
    CObjPtCloud* copy = tool->GetCachedCloud(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetNumPoints(), mesh->GetNumPoints());
    // A point cloud is used as it is, so its slot stays empty.
    EXPECT_EQ(tool->GetCachedCloud(0), nullptr);
    Pick(tool, mesh, 5 * 21 + 5);
    EXPECT_EQ(tool->GetNumPending(), 2u);
    // The same pointer after the second pick proves that the mesh was not converted again. The
    // source is still reported as the mesh itself, not as its copy.
    EXPECT_EQ(tool->GetCachedCloud(1), copy);
    EXPECT_EQ(tool->GetSource(1), mesh);

    Pick(tool, other, 10 * 21 + 10);
    Pick(tool, &sphere, 0);
    EXPECT_EQ(tool->GetNumPending(), 2u);
    EXPECT_EQ(tool->GetCloudForMesh(other), nullptr);

    // Deletes the copies but keeps the slots, so their positions still match the object list.
    // OnCancel afterwards must cope with a cache that is already empty.
    tool->DeleteCloudCache();
    EXPECT_EQ(tool->GetCachedCloud(1), nullptr);
    EXPECT_EQ(tool->GetCacheSize(), 2u);
    tool->OnCancel();
}

// A click in the view picks the mesh vertex under it: the view's pick runs one
// detection, seeded at that vertex.
TEST_F(PickToolTest, AClickInTheViewRunsOneDetection)
{
    // Picking in a view needs a current OpenGL context, so it is created and made current before
    // the tool opens.
    orvena::test::GLContext gl{100, 100};
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    // The 20 x 20 grid over [0, 20]^2 fills the view; client (50, 50) shows (10, 10).
    tools.views.Main().LookDownZ(10.0f, 10.0f, 10.0f, 100, 100);
    // The view shows 20 units across 100 pixels, or 5 pixels per unit, so pixel 50 falls on
    // coordinate 10 and the click meets an inner vertex of the grid.
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(20, 20));
    mesh->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, mesh, 0);
    Tool* tool = Open(Tool::ModePlane, {mesh});
    tool->PickAndNotify(50, 50, MouseKeyLeft);
    ASSERT_EQ(tool->GetNumPending(), 1u);
    EXPECT_EQ(tool->GetSource(0), mesh);
    auto* plane = dynamic_cast<CObjPlane*>(tool->GetPrimitive(0));
    ASSERT_NE(plane, nullptr);
    EXPECT_NEAR(std::fabs(plane->m_fNormal[2]), 1.0f, 1e-4f);
    // More than the seed and a few points beside it, so the region did grow over the grid.
    EXPECT_GT(tool->GetRegionCloud(0)->GetNumPoints(), 4);
    tool->OnCancel();
}

TEST_F(PickToolTest, AFieldWithoutANumberRefusesThePick)
{
    // Spoils one field at a time with a new tool in each pass, so the other three hold valid
    // defaults and the refusal can be traced to that field.
    for (int field : {Tool::IDC_INITIAL_RADIUS, Tool::IDC_GROW_RADIUS, Tool::IDC_MAX_DEVIATION, Tool::IDC_MAX_ANGLE}) {
        SCOPED_TRACE(field);
        Tool* tool = Open(Tool::ModeCylinder, {scene.cloud});
        tool->GetWindow()->SetItemText(field, "wide");
        // Registered before the pick, because the message comes up while the pick is being
        // handled; Done() then tells that it was shown.
        tools.services.ui.ExpectMessage("Please enter only numeric values!");
        Pick(tool, scene.cloud, scene.OnCylinder(0));
        EXPECT_TRUE(tools.services.ui.Done());
        EXPECT_EQ(tool->GetNumPending(), 0u);
        EXPECT_FALSE(OkEnabled(tool));
        // A decimal comma must count as a number too, so "3,5" is accepted in the length fields.
        // The same tool then detects from the same seed, which shows that the refusal left it
        // usable.
        tool->GetWindow()->SetItemText(field, field == Tool::IDC_MAX_ANGLE ? "10" : "3,5");
        Pick(tool, scene.cloud, scene.OnCylinder(0));
        EXPECT_EQ(tool->GetNumPending(), 1u);
        tool->OnCancel();
    }
}

// Picks in the tool on a drilled block with a spherical cap: both holes in
// cylinder mode, the top face in plane mode and the cap in sphere mode, each
// within 0.5 degrees and 0.01 mm; the picked cloud keeps its normals.
TEST(PickToolOnABlock, FindsBothHolesTheTopAndTheCap)
{
    ToolDocument tools;
    const orvena::test::DrilledBlock block;
    auto* cloud = new CObjPtCloud;
    // Copies the points, because the document's cloud is an object of its own while the block
    // stays constant as the reference.
    cloud->m_vPoints = block.cloud.m_vPoints;
    cloud->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cloud, 0);
    const double spacing = cloud->GetAveragePointDistance();
    // The spacing divides the field values below, so zero would put infinities into them.
    ASSERT_GT(spacing, 0.0);
    // Radii and deviations in units of the average point distance, as the
    // fields take them.
    const auto run = [&](int mode, const std::vector<std::vector<double>>& seeds, double initial) {
        auto* tool = new Tool;
        tool->SetObjectList({cloud});
        tool->SetMode(mode);
        tool->Create(Tool::IDD);
        auto* w = tool->GetWindow();
        // The tool multiplies the field by the average distance, so dividing here restores the
        // wanted length. At a spacing of 0.1, for example, 0.35 is entered as 3.5000. The angle
        // further down is in degrees and is not scaled.
        w->SetItemText(Tool::IDC_INITIAL_RADIUS, StrPrintf("%.4f", initial / spacing));
        w->SetItemText(Tool::IDC_GROW_RADIUS, StrPrintf("%.4f", 0.35 / spacing));
        w->SetItemText(Tool::IDC_MAX_DEVIATION, StrPrintf("%.4f", 0.03 / spacing));
        w->SetItemText(Tool::IDC_MAX_ANGLE, "20");
        for (const std::vector<double>& seed : seeds) {
            const float hit[3] = {0, 0, 0};
            tool->OnObjectPicked(cloud, NearestIndex(*cloud, seed.data()), -1, hit, 0);
        }
        // Checked before OnOK, since the tool cannot be asked afterwards. A seed that failed would
        // otherwise show up just as a missing object.
        EXPECT_EQ(tool->GetNumPending(), seeds.size());
        tool->OnOK();
    };
    // The seeds lie 1.0 beside each hole's axis, on its wall, and 1.5 below the top face at z = 0,
    // away from the rim.
    run(Tool::ModeCylinder,
        {{block.holes[0][0] + 1.0, block.holes[0][1], -1.5}, {block.holes[1][0] + 1.0, block.holes[1][1], -1.5}}, 0.35);
    run(Tool::ModePlane, {{0.5, 0.5, 0.0}}, 0.35);
    run(Tool::ModeSphere, {{block.capCentre[0], block.capCentre[1], 1.0}}, 0.5);

    std::vector<CObjCylinder*> cylinders;
    std::vector<CObjPlane*> planes;
    std::vector<CObjSphere*> spheres;
    // Sorts the document's objects by type and skips the clouds. Document order is kept, so
    // cylinders[k] belongs to the hole picked as seed k.
    for (CORVAObject* o : DocumentObjects(tools.doc)) {
        if (auto* c = dynamic_cast<CObjCylinder*>(o))
            cylinders.push_back(c);
        if (auto* p = dynamic_cast<CObjPlane*>(o))
            planes.push_back(p);
        if (auto* q = dynamic_cast<CObjSphere*>(o))
            spheres.push_back(q);
    }
    ASSERT_EQ(cylinders.size(), 2u);
    ASSERT_EQ(planes.size(), 1u);
    ASSERT_EQ(spheres.size(), 1u);
    const double up[3] = {0, 0, 1};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const float* a = cylinders[static_cast<size_t>(k)]->m_fBaseCenter;
        const float* b = cylinders[static_cast<size_t>(k)]->m_fTopCenter;
        const float dir[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        EXPECT_LT(orvena::test::LineAngleDegrees(up, dir), 0.5);
        // The height does not matter here, since what is measured is the distance of this point
        // from the fitted axis.
        const double centre[3] = {block.holes[k][0], block.holes[k][1], 0.0};
        EXPECT_LT(orvena::test::DistanceFromAxis(a, b, centre), 0.01);
        EXPECT_NEAR(cylinders[static_cast<size_t>(k)]->GetRadius(), 1.0f, 0.01f);
    }
    EXPECT_LT(orvena::test::LineAngleDegrees(up, planes[0]->m_fNormal), 0.5);
    // The angle alone would also accept a parallel face, so the height must match the top at z =
    // 0.
    EXPECT_NEAR(planes[0]->m_fPlaneCenter[2], 0.0f, 0.01f);
    EXPECT_TRUE(orvena::test::Near3(spheres[0]->m_fSphereCenter, block.capCentre, 0.01));
    EXPECT_NEAR(spheres[0]->GetRadius(), block.capRadius, 0.01);
    EXPECT_TRUE(NormalsUntouched(*cloud));
}

}   // namespace
