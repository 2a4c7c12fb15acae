// Step 4: implant cylinders against the insertion direction, their union
// with the wax model, and the work model merged on voxel grids.

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/OneProcessor.h"
#include "support/SelfIntersection.h"
#include "support/SyntheticJaw.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayFixtures.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/TrayFlaws.h"

namespace {

using namespace orvena::test;

constexpr float WaxTop = 8.0f;

std::vector<float> Steps(float from, float to, int n)
{
    std::vector<float> values;
    for (int i = 0; i <= n; ++i)
        values.push_back(from + (to - from) * static_cast<float>(i) / static_cast<float>(n));
    return values;
}

// A wax block [-10, 10]² x [0, 8] in the document, the insertion direction +z.
class KerbixWorkModelTest : public ::testing::Test {
protected:
    KerbixWorkModelTest()
    {
        auto* wax = new CObjTriMesh(MakeGridBox(Steps(-10, 10, 20), Steps(-10, 10, 20), Steps(0, WaxTop, 8)));
        wax->SetName("WaxModel");
        doc.AddObject(nullptr, wax, 0);
        const float up[3] = {0.0f, 0.0f, 1.0f};
        for (const float z : {3.0f, 28.0f}) {
            const float p[3] = {0.0f, 0.0f, z};
            direction.m_vPoints.push_back(CORVAPt::At(p, 0, up));
        }
        spacer = app.m_fLibraryMaterial[2];
    }
    ~KerbixWorkModelTest() override { app.m_fLibraryMaterial[2] = spacer; }

    CObjTriMesh& Wax() { return *dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WaxModel")); }

    MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAApp& app = *CORVAApp::GetCurrent();
    float spacer = 0.0f;
    CObjPtCloud direction;
    CORVAKerbixCore core;
};

ImplantPlacement OnWax(float x, float degrees)
{
    ImplantPlacement implant;
    implant.position = {x, 0.0f, WaxTop};
    implant.axis = TiltedAxis(degrees);
    implant.diameter = 4.0f;
    implant.length = 8.0f;
    return implant;
}

float MinZ(const CObjTriMesh& mesh)
{
    float lowest = std::numeric_limits<float>::max();
    for (const CORVAPt& p : mesh.m_vPoints)
        lowest = std::min(lowest, p.z);
    return lowest;
}

// Empty when the meshes agree in every position, normal, colour, tag and
// corner index; otherwise the first difference.
std::string FirstDifference(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return std::to_string(a.GetNumPoints()) + " / " + std::to_string(a.GetNumTriangles()) + " against " +
               std::to_string(b.GetNumPoints()) + " / " + std::to_string(b.GetNumTriangles()) + " points / triangles";
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.nx != q.nx || p.ny != q.ny || p.nz != q.nz ||
            p.colour != q.colour || p.tag != q.tag)
            return "point " + std::to_string(i);
    }
    for (size_t i = 0; i < a.m_vTriangles.size(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2)
            return "triangle " + std::to_string(i);
    }
    return {};
}

TEST_F(KerbixWorkModelTest, TheFixtureCylinderIsAClosedOutwardSolidWithItsImplantRecord)
{
    const ImplantPlacement implant = OnWax(0.0f, 22.0f);
    const CObjTriMesh cylinder = MakeImplantCylinder(implant, "ImpCyl");
    const MeshCheck check = CheckMesh(cylinder);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    // pi r² (H + 2.5), less the polygon's shortfall.
    EXPECT_NEAR(SignedVolume(cylinder), 3.14159 * 4.0 * 10.5, 0.01 * 3.14159 * 4.0 * 10.5);
    float P[3], A[3], D = 0.0f, H = 0.0f;
    ASSERT_EQ(CORVAKerbixCore::ReadImplantLocation(cylinder, P, A, D, H), 0);
    EXPECT_EQ(D, 4.0f);
    EXPECT_EQ(H, 8.0f);
    EXPECT_EQ(A[1], implant.axis[1]);
    EXPECT_EQ(P[2], WaxTop);
    EXPECT_EQ(CORVAKerbixCore::ReadImplantLocation(Wax(), P, A, D, H), -1);

    // Records that cannot describe a post are refused.
    for (const auto& [diameter, axisZ] :
         {std::pair{0.0f, 1.0f}, std::pair{-2.0f, 1.0f}, std::pair{std::nanf(""), 1.0f}, std::pair{4.0f, 0.0f}}) {
        ImplantPlacement bad = implant;
        bad.diameter = diameter;
        bad.axis = {0.0f, 0.0f, axisZ};
        CObjTriMesh broken = cylinder;
        StoreImplantRecord(broken, bad);
        EXPECT_EQ(CORVAKerbixCore::ReadImplantLocation(broken, P, A, D, H), -1) << diameter << " " << axisZ;
    }
}

TEST_F(KerbixWorkModelTest, ACylinderAlongTheDirectionNeverConflictsAndATiltedOneIsExtendedDownToTheWaxBottom)
{
    for (const float s : {0.0f, 0.3f}) {
        SCOPED_TRACE(s);
        app.m_fLibraryMaterial[2] = s;
        CObjTriMesh parallel = MakeImplantCylinder(OnWax(-5.0f, 0.0f), "ImpCyl");
        CObjTriMesh tilted = MakeImplantCylinder(OnWax(5.0f, 22.0f), "ImpCyl");
        std::vector<CORVAObject*> cylinders = {&parallel, &tilted};
        std::vector<std::unique_ptr<CObjTriMesh>> replacements, previews;
        replacements.push_back(std::make_unique<CObjTriMesh>());

        const std::vector<CORVAObject*> onlyParallel = {&parallel};
        EXPECT_EQ(core.CheckImplantCylinders(direction, onlyParallel, replacements, previews), 0);
        EXPECT_TRUE(replacements.empty());
        EXPECT_TRUE(previews.empty());

        ASSERT_EQ(core.CheckImplantCylinders(direction, cylinders, replacements, previews), -1);
        ASSERT_EQ(replacements.size(), 1u);
        ASSERT_EQ(previews.size(), 1u);
        const CObjTriMesh& replacement = *replacements.front();
        EXPECT_EQ(replacement.m_nScanGridSize, 1);
        const MeshCheck check = CheckMesh(replacement);
        EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
        // Down to the deepest wax point (z = 0) within a cell of the grid
        // union, and still as high as the cylinder's top.
        EXPECT_NEAR(MinZ(replacement), 0.0f, 0.15f);
        float box[6];
        replacement.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        float cylBox[6];
        tilted.GetBoundingBox(cylBox[0], cylBox[1], cylBox[2], cylBox[3], cylBox[4], cylBox[5]);
        EXPECT_NEAR(box[5], cylBox[5], 0.15f);
        EXPECT_GT(SignedVolume(replacement), SignedVolume(tilted));

        const CObjTriMesh& preview = *previews.front();
        EXPECT_EQ(preview.GetDisplayMode(), 12);
        ASSERT_EQ(preview.GetNumPoints(), replacement.GetNumPoints());
        for (int i = 0; i < preview.GetNumPoints(); i += 7) {
            const CORVAPt &p = preview.m_vPoints[static_cast<size_t>(i)],
                          &q = replacement.m_vPoints[static_cast<size_t>(i)];
            const float along = (p.x - q.x) * q.nx + (p.y - q.y) * q.ny + (p.z - q.z) * q.nz;
            ASSERT_NEAR(along, 0.01f, 1e-4f);
        }

        EXPECT_EQ(core.ReplaceImplantCylinders(cylinders, replacements), 0);
        EXPECT_EQ(cylinders[0], &parallel);
        EXPECT_EQ(cylinders[1], replacements.front().get());
    }
}

TEST_F(KerbixWorkModelTest, AConflictWhoseExtensionCannotBeBuiltStillConflictsWithoutAReplacement)
{
    // The record says tilted cylinder on the wax; the mesh lies far below,
    // so no plane through the conflict across d cuts it.
    CObjTriMesh stray = MakeImplantCylinder(OnWax(5.0f, 22.0f), "ImpCyl");
    for (CORVAPt& p : stray.m_vPoints)
        p.z -= 100.0f;
    stray.ComputeBoundingBox();
    std::vector<CORVAObject*> cylinders = {&stray};
    std::vector<std::unique_ptr<CObjTriMesh>> replacements, previews;
    EXPECT_EQ(core.CheckImplantCylinders(direction, cylinders, replacements, previews), -1);
    EXPECT_TRUE(replacements.empty());
    EXPECT_TRUE(previews.empty());
    EXPECT_EQ(core.ReplaceImplantCylinders(cylinders, replacements), 0);
    EXPECT_EQ(cylinders[0], &stray);

    // Without an implant record a cylinder is free.
    CObjTriMesh plain = stray;
    plain.m_ParamRecord = ObjectParamRecord();
    cylinders = {&plain};
    EXPECT_EQ(core.CheckImplantCylinders(direction, cylinders, replacements, previews), 0);
}

TEST_F(KerbixWorkModelTest, CylindersAreUnitedAmongThemselvesOnlyWhenThereAreSeveralThenWithTheWax)
{
    struct Case {
        const char* name;
        std::vector<float> xs;
        bool logging;
        // Of the volume above the wax, in cylinders at the least.
        double leastCylinders;
    };
    const Case cases[] = {
        {"one cylinder", {0.0f}, true, 0.6},
        {"two separate cylinders", {-5.0f, 5.0f}, false, 1.2},
        {"two crossing cylinders", {-1.0f, 1.0f}, true, 0.9},
    };
    const double wax = SignedVolume(Wax());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CObjTriMesh> meshes;
        for (const float x : c.xs)
            meshes.push_back(MakeImplantCylinder(OnWax(x, 0.0f), "ImpCyl"));
        std::vector<CORVAObject*> cylinders;
        for (CObjTriMesh& m : meshes)
            cylinders.push_back(&m);
        log.Clear();
        GetMonitor()->m_bLogging = c.logging;
        CObjTriMesh result;
        ASSERT_EQ(core.AddImplantCylinders(Wax(), cylinders, result), 0);
        EXPECT_EQ(GetMonitor()->m_bLogging, c.logging);
        EXPECT_EQ(log.Contains("Adding element 1: "), c.xs.size() > 1);
        EXPECT_FALSE(log.Contains("Adding element 2: "));
        const MeshCheck check = CheckMesh(result);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        // Each cylinder stands 8 above the wax, crossing ones sharing a lens;
        // the seam smoothing rounds every foot, and the Laplacian passes
        // draw the mantle in a little.
        const double above = 3.14159 * 4.0 * 8.0;
        const double most = wax + above * static_cast<double>(c.xs.size());
        EXPECT_LE(SignedVolume(result), most);
        EXPECT_GT(SignedVolume(result),
                  wax + 0.6 * (most - wax) - (c.xs.size() == 2 && c.xs[1] - c.xs[0] < 4.0f ? 60.0 : 0.0));
    }
    std::vector<CORVAObject*> none;
    CObjTriMesh result;
    EXPECT_EQ(core.AddImplantCylinders(Wax(), none, result), -1);
    // Two open tubes cannot be united, and no grid union stands in for them.
    CObjTriMesh tube = MakeTube(2.0f, 10.0f, 4, 24);
    CObjTriMesh other = Transformed(MakeTube(2.0f, 10.0f, 4, 24), 1.0f, 1.0f, 0.0f, 2.0f);
    log.Clear();
    const std::vector<CORVAObject*> tubes = {&tube, &other};
    EXPECT_EQ(core.AddImplantCylinders(Wax(), tubes, result), -1);
    EXPECT_FALSE(log.Contains("Volumetric Fallback"));
}

TEST_F(KerbixWorkModelTest, ColoursComeFromTheNearestSourceVertexWithinTheRadiusOnly)
{
    CObjTriMesh source = MakeSquareGrid(10, 10.0f);
    for (CORVAPt& p : source.m_vPoints)
        p.colour = 0x00102030u + static_cast<uint32_t>(p.x + 5.0f);
    CObjTriMesh target = MakeSquareGrid(10, 10.0f);
    for (CORVAPt& p : target.m_vPoints) {
        p.colour = 0x00FFFFFFu;
        if (p.x > 2.5f)
            p.z += 2.0f;
    }
    core.TransferVertexColours(source, target, 1.0f);
    for (size_t i = 0; i < target.m_vPoints.size(); ++i) {
        const CORVAPt& p = target.m_vPoints[i];
        ASSERT_EQ(p.colour, p.x > 2.5f ? 0x00FFFFFFu : source.m_vPoints[i].colour) << i;
    }
}

TEST_F(KerbixWorkModelTest, TheOperationsNothingReachesDoWhatTheySay)
{
    // Cylinder objects for the entries that are not negative.
    CObjTriMesh a = MakeImplantCylinder(OnWax(-3.0f, 0.0f), "ImpCyl");
    CObjTriMesh b = MakeImplantCylinder(OnWax(3.0f, 22.0f), "ImpCyl");
    std::vector<std::unique_ptr<CObjCylinder>> objects;
    core.CreateImplantCylinderObjects({&a, &b}, {-1.0f, 5.0f}, objects);
    ASSERT_EQ(objects.size(), 1u);
    const CObjCylinder& cylinder = *objects.front();
    const std::array<float, 3> A = TiltedAxis(22.0f);
    EXPECT_EQ(cylinder.GetDisplayMode(), 13);
    EXPECT_FLOAT_EQ(cylinder.GetRadius(), 2.5f);
    EXPECT_NEAR(cylinder.m_fBaseCenter[1], -2.5f * A[1], 1e-5f);
    EXPECT_NEAR(cylinder.m_fTopCenter[2], WaxTop + 8.0f * A[2], 1e-5f);

    // A level cut 0.05 below the level asked for; a closed model has no
    // border to bring down.
    CObjTriMesh sphere = MakeSphere(40, 72, 5.0f);
    CObjTriMesh dome = WithoutTriangles(sphere, [&sphere](int t) {
        float c[3];
        sphere.GetTriangleCenter(t, c);
        return c[2] < -1.0f;
    });
    CObjTriMesh cut;
    ASSERT_EQ(core.CutModelAtLevel(dome, -2.5f, cut), 0);
    EXPECT_EQ(MinZ(cut), -2.55f);
    EXPECT_TRUE(CheckMesh(cut).closed);
    CObjTriMesh empty;
    EXPECT_EQ(core.CutModelAtLevel(empty, -1.0f, cut), -1);

    // Tags of the nearest vertex within the radius, else -1; a negative
    // radius is 3 average point distances.
    CObjTriMesh grid = MakeSquareGrid(4, 4.0f);
    for (size_t i = 0; i < grid.m_vPoints.size(); ++i)
        grid.m_vPoints[i].tag = static_cast<int32_t>(100 + i);
    CObjPtCloud cloud;
    for (const float z : {0.2f, 2.0f, 4.0f}) {
        const float p[3] = {grid.m_vPoints[6].x, grid.m_vPoints[6].y, z};
        cloud.m_vPoints.push_back(CORVAPt::At(p, 7));
    }
    core.CopyNearestVertexTags(grid, cloud, 0.5f);
    EXPECT_EQ(cloud.m_vPoints[0].tag, 106);
    EXPECT_EQ(cloud.m_vPoints[1].tag, -1);
    core.CopyNearestVertexTags(grid, cloud, -1.0f);
    EXPECT_EQ(cloud.m_vPoints[1].tag, 106);
    EXPECT_EQ(cloud.m_vPoints[2].tag, -1);
}

// The work model's inspection reads the grid the model's crossing search
// left on it and gives the figures of an inspection of its own; once the
// model has changed, it is inspected afresh.
TEST_F(KerbixWorkModelTest, TheWorkModelsInspectionGivesTheFiguresOfAFreshOne)
{
    CObjTriMesh material = MakeGridBox(Steps(-11, 11, 22), Steps(-11, 11, 22), Steps(-1, WaxTop - 1, 8));
    CObjTriMesh work;
    ASSERT_EQ(core.MergeWorkModel(material, Wax(), work), 0);
    const CORVAMeshGrid* grid = work.m_pMeshGrid.get();
    ASSERT_NE(grid, nullptr);
    const TrayFlawChecks checks = TrayCheck(TrayFlawKind::Crossings) | TrayCheck(TrayFlawKind::Folds);
    const auto expectSame = [](const TrayFlaws& a, const TrayFlaws& b) {
        ASSERT_EQ(a.failed, b.failed);
        for (int k = 0; k < TrayFlawKindCount; ++k) {
            EXPECT_EQ(a.flaws[static_cast<size_t>(k)].count, b.flaws[static_cast<size_t>(k)].count) << k;
            EXPECT_EQ(a.flaws[static_cast<size_t>(k)].places, b.flaws[static_cast<size_t>(k)].places) << k;
            EXPECT_EQ(a.flaws[static_cast<size_t>(k)].points, b.flaws[static_cast<size_t>(k)].points) << k;
            EXPECT_EQ(a.flaws[static_cast<size_t>(k)].placePoints, b.flaws[static_cast<size_t>(k)].placePoints) << k;
        }
        EXPECT_EQ(a.handles, b.handles);
    };
    expectSame(core.InspectResult(work, 0, checks), InspectTray(work, 0, checks));
    EXPECT_EQ(work.m_pMeshGrid.get(), grid);
    // The topmost vertex pushed down through the floor: its triangles cross
    // the model's bottom.
    const auto top = std::max_element(work.m_vPoints.begin(), work.m_vPoints.end(),
                                      [](const CORVAPt& a, const CORVAPt& b) { return a.z < b.z; });
    top->z -= 2.0f * WaxTop + 4.0f;
    const TrayFlaws fresh = InspectTray(work, 0, checks);
    ASSERT_TRUE(fresh.Has(TrayFlawKind::Crossings));
    expectSame(core.InspectResult(work, 0, checks), fresh);
}

TEST_F(KerbixWorkModelTest, ModelsThatEncloseNothingGiveNoWorkModel)
{
    CObjTriMesh material, wax, work;
    EXPECT_EQ(core.MergeWorkModel(material, wax, work), -1);
    EXPECT_EQ(work.GetNumTriangles(), 0);
}

// The decimation of the merged grid and the seam smoothing of the cylinder
// union each cut their mesh into slabs; the work model is the same whether
// the machine has one processor or many.
TEST_F(KerbixWorkModelTest, TheWorkModelIsTheSameOnOneProcessorAsOnAll)
{
    CObjTriMesh cylinder = MakeImplantCylinder(OnWax(2.0f, 15.0f), "ImpCyl");
    const std::vector<CORVAObject*> cylinders = {&cylinder};
    CObjTriMesh plain = MakeGridBox(Steps(-11, 11, 22), Steps(-11, 11, 22), Steps(-1, WaxTop - 1, 8));
    // A dark band painted across the top, as a marked contour is: the
    // colour transfers and the decimation's colour rule take part.
    CObjTriMesh painted = plain;
    for (CORVAPt& p : painted.m_vPoints)
        p.colour = std::fabs(p.x - 0.3f * p.y) < 1.5f ? 0x00202020u : 0x00C8C8C8u;
    painted.m_bVertexColors = 1;
    for (const CObjTriMesh* material : {&plain, &painted}) {
        SCOPED_TRACE(material == &plain ? "plain" : "painted");
        const auto build = [&](CObjTriMesh& withCylinder, CObjTriMesh& work) {
            CObjTriMesh copy = *material;
            ASSERT_EQ(core.AddImplantCylinders(Wax(), cylinders, withCylinder), 0);
            ASSERT_EQ(core.MergeWorkModel(copy, withCylinder, work), 0);
        };
        CObjTriMesh allUnion, allWork;
        build(allUnion, allWork);
        CObjTriMesh oneUnion, oneWork;
        {
            OneProcessor pin;
            ASSERT_EQ(omp_get_num_procs(), 1);
            build(oneUnion, oneWork);
        }
        EXPECT_EQ(FirstDifference(oneUnion, allUnion), "");
        EXPECT_EQ(FirstDifference(oneWork, allWork), "");
        EXPECT_EQ(allWork.m_bVertexColors, material->m_bVertexColors);
        if (material == &painted) {
            // The band reaches the work model.
            int dark = 0;
            for (const CORVAPt& p : allWork.m_vPoints)
                dark += p.colour == 0x00202020u;
            EXPECT_GT(dark, 0);
        }
    }
}

// Steps 2 and 3 on the tilted jaw, then the work model from their results.
TEST(CORVAKerbixCoreWorkModelJaw, TheWorkModelOfTheJawIsClosedAndKeepsTheColourMarking)
{
    orvena::platform::testing::TestServices services;
    CObjTriMesh jaw = MakeTiltedDentateJaw();
    PaintJaw(jaw);
    CORVAKerbixCore core;
    CObjTriMesh optDirModel, material, wax;
    CObjPtCloud optDir;
    ASSERT_EQ(core.ComputeOptimalDirection(jaw, optDirModel, optDir), 0);
    ASSERT_EQ(core.ComputeBlockOut(optDirModel, optDir, material, wax), 0);
    ASSERT_EQ(material.m_bVertexColors, 1);

    CObjTriMesh work;
    const size_t before = services.status.Progress().size();
    ASSERT_EQ(core.MergeWorkModel(material, wax, work), 0);
    const MeshCheck check = CheckMesh(work);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(SignedVolume(work), 0.95 * SignedVolume(material));
    EXPECT_EQ(work.m_bVertexColors, 1);
    const std::vector<int> all = services.status.Progress();
    const std::vector<int> progress(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    const auto at = [&](int value) { return std::find(progress.begin(), progress.end(), value); };
    ASSERT_NE(at(154), progress.end());
    ASSERT_NE(at(320), progress.end());
    ASSERT_NE(at(870), progress.end());
    EXPECT_LT(at(154), at(320));
    EXPECT_LT(at(320), at(870));

    // Most work-model vertices carry the colour of a material vertex near
    // them (the decimation keeps colours apart by up to 20 grey levels).
    CObjPtCloud colours;
    material.CopyVerticesToCloud(colours);
    colours.ComputeBoundingBox();
    const CORVACloudGrid* grid = colours.GetCloudGrid(3.0f * colours.GetAveragePointDistance());
    ASSERT_NE(grid, nullptr);
    int same = 0, near = 0;
    for (const CORVAPt& p : work.m_vPoints) {
        const CORVAPt* q = grid->FindNearestPoint(p.x, p.y, p.z, 5.0f);
        if (!q)
            continue;
        ++near;
        same += p.colour == q->colour;
    }
    ASSERT_GT(near, work.GetNumPoints() / 2);
    EXPECT_GT(same, near / 2);

    // Without a colour marking the flag stays as the meshing left it.
    material.m_bVertexColors = 0;
    CObjTriMesh plain;
    ASSERT_EQ(core.MergeWorkModel(material, wax, plain), 0);
    EXPECT_EQ(plain.m_bVertexColors, 0);

    // Two posts on the ridge: along the insertion direction, and tilted by
    // 22° more. With a library spacer of 0.2 only the tilted one conflicts;
    // its extension joins the work model.
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAKerbixCore docCore;
    auto* waxObject = new CObjTriMesh(wax);
    waxObject->SetName("WaxModel");
    doc.AddObject(nullptr, waxObject, 0);
    CORVAApp& app = *CORVAApp::GetCurrent();
    const float spacer = app.m_fLibraryMaterial[2];
    app.m_fLibraryMaterial[2] = 0.2f;
    // Axes from the direction found: d itself, and d turned by 22° towards
    // the front of the arch (w across d).
    const CORVAPt& found = optDir.m_vPoints.front();
    const std::array<float, 3> d = {found.nx, found.ny, found.nz};
    std::array<float, 3> w = {-d[1] * d[0], 1.0f - d[1] * d[1], -d[1] * d[2]};
    const float wl = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const float c = std::cos(22.0f * 3.14159265f / 180.0f), sn = std::sin(22.0f * 3.14159265f / 180.0f);
    ImplantPlacement along = ImplantOnTiltedJaw(jaw, -35.0f, 0.0f);
    along.axis = d;
    ImplantPlacement leaning = ImplantOnTiltedJaw(jaw, 35.0f, 0.0f);
    for (int k = 0; k < 3; ++k)
        leaning.axis[static_cast<size_t>(k)] = c * d[static_cast<size_t>(k)] + sn * w[static_cast<size_t>(k)] / wl;
    CObjTriMesh parallel = MakeImplantCylinder(along, "ImpCyl");
    CObjTriMesh tilted = MakeImplantCylinder(leaning, "ImpCyl");
    std::vector<CORVAObject*> cylinders = {&parallel, &tilted};
    std::vector<std::unique_ptr<CObjTriMesh>> replacements, previews;
    EXPECT_EQ(docCore.CheckImplantCylinders(optDir, cylinders, replacements, previews), -1);
    app.m_fLibraryMaterial[2] = spacer;
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_EQ(replacements.front()->m_nScanGridSize, 1);
    docCore.ReplaceImplantCylinders(cylinders, replacements);
    CObjTriMesh waxWithCylinders;
    ASSERT_EQ(docCore.AddImplantCylinders(*waxObject, cylinders, waxWithCylinders), 0);
    CObjTriMesh withImplants;
    material.m_bVertexColors = 1;
    ASSERT_EQ(docCore.MergeWorkModel(material, waxWithCylinders, withImplants), 0);
    const MeshCheck implants = CheckMesh(withImplants);
    EXPECT_TRUE(implants.closed && implants.edgeManifold && implants.oriented) << implants.Describe();
    EXPECT_GT(SignedVolume(withImplants), SignedVolume(work));
}

// What a scanner's colours do to a painted model: every vertex's grey moved
// by up to 15 levels, from a fixed sequence.
void AddColourNoise(CObjTriMesh& mesh)
{
    uint32_t state = 7u;
    for (CORVAPt& p : mesh.m_vPoints) {
        state = state * 1664525u + 1013904223u;
        const int shift = static_cast<int>((state >> 24) % 31u) - 15;
        auto moved = [shift](int c) { return static_cast<uint32_t>(std::clamp(c + shift, 0, 255)); };
        p.colour = (moved(CORVAPt::Red(p.colour)) << 16) | (moved(CORVAPt::Green(p.colour)) << 8) |
                   moved(CORVAPt::Blue(p.colour));
    }
}

// The re-meshed union carries caps of no area and folded edges, and the heal's
// later repairs leave some of their own: the work model has none, does not
// cross itself and stays one closed solid. The scanner's colour noise does
// not keep vertices that the painted marking would not (the colour rule keeps
// the marking's edges, not the noise), and the model is the same on one
// processor as on all.
TEST(CORVAKerbixCoreWorkModelJaw, TheWorkModelHasNoFoldedEdgeAndItsColourNoiseKeepsNoVertices)
{
    orvena::platform::testing::TestServices services;
    CObjTriMesh jaw = MakeTiltedDentateJaw();
    PaintJaw(jaw);
    CORVAKerbixCore core;
    CObjTriMesh optDirModel, material, wax;
    CObjPtCloud optDir;
    ASSERT_EQ(core.ComputeOptimalDirection(jaw, optDirModel, optDir), 0);
    ASSERT_EQ(core.ComputeBlockOut(optDirModel, optDir, material, wax), 0);
    CObjTriMesh noisy = material;
    AddColourNoise(noisy);

    struct Case {
        const char* name;
        CObjTriMesh* material;
    };
    int painted = 0;
    for (const Case& c : {Case{"painted", &material}, Case{"painted, with scanner colour noise", &noisy}}) {
        SCOPED_TRACE(c.name);
        CObjTriMesh work;
        ASSERT_EQ(core.MergeWorkModel(*c.material, wax, work), 0);
        const MeshCheck check = CheckMesh(work);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
        EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(work), 2);
        EXPECT_EQ(CountFoldedEdges(work), 0);
        EXPECT_EQ(MeshSelfIntersects(work), 0);
        if (painted == 0) {
            painted = work.GetNumTriangles();
            continue;
        }
        EXPECT_LT(work.GetNumTriangles(), 2 * painted);
        // The same model on one processor.
        OneProcessor pin;
        CObjTriMesh serial;
        ASSERT_EQ(core.MergeWorkModel(*c.material, wax, serial), 0);
        EXPECT_EQ(FirstDifference(serial, work), "");
    }
}

// The family's partial jaws with an implant post beside its narrow slot, and
// the steepest lower partial jaw: each work model is one closed, oriented
// solid without a folded edge that does not cross itself.
TEST(CORVAKerbixCoreWorkModelJaw, TheFamilysPartialAndImplantJawsGiveWorkModelsWithoutFoldsOrCrossings)
{
    orvena::platform::testing::TestServices services;
    int tried = 0;
    for (const JawFamilyMember& member : JawFamily()) {
        if (!member.spec.post.present && member.name != "LowerPartial")
            continue;
        SCOPED_TRACE(member.name);
        ++tried;
        SyntheticJawModel model = MakeJaw(member.spec, 200);
        PaintJaw(model.mesh);
        CORVAKerbixCore core;
        CObjTriMesh optDirModel, material, wax, work;
        CObjPtCloud optDir;
        ASSERT_EQ(core.ComputeOptimalDirection(model.mesh, optDirModel, optDir), 0);
        ASSERT_EQ(core.ComputeBlockOut(optDirModel, optDir, material, wax), 0);
        ASSERT_EQ(core.MergeWorkModel(material, wax, work), 0);
        const MeshCheck check = CheckMesh(work);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
        EXPECT_EQ(CountFoldedEdges(work), 0);
        EXPECT_EQ(MeshSelfIntersects(work), 0);
    }
    EXPECT_EQ(tried, 3);
}

// The scan as the wizard reads it, through a binary STL file (welded again,
// in the file's vertex order): the heal of the implant jaw's union leaves a
// hole patch whose diagonal folds over a misplaced corner across it, which
// the relaxation of the edge's own vertices never lifts. No folded edge is
// left in the work model.
TEST(CORVAKerbixCoreWorkModelJaw, TheImplantJawReadFromItsScanFileGivesAWorkModelWithoutAFold)
{
    orvena::platform::testing::TestServices services;
    const auto member = std::find_if(JawFamily().begin(), JawFamily().end(),
                                     [](const JawFamilyMember& m) { return m.name == "LowerPartialImplant"; });
    ASSERT_NE(member, JawFamily().end());
    const CObjTriMesh scan = StlRoundTripped(MakeJaw(member->spec).mesh, "implant_jaw");
    ASSERT_GT(scan.GetNumTriangles(), 0);
    CORVAKerbixCore core;
    CObjTriMesh model = scan, optDirModel, material, wax, work;
    CObjPtCloud optDir;
    ASSERT_EQ(core.ComputeOptimalDirection(model, optDirModel, optDir), 0);
    ASSERT_EQ(core.ComputeBlockOut(optDirModel, optDir, material, wax), 0);
    ASSERT_EQ(core.MergeWorkModel(material, wax, work), 0);
    const MeshCheck check = CheckMesh(work);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_EQ(CountFoldedEdges(work), 0);
    EXPECT_EQ(MeshSelfIntersects(work), 0);
}

// On the dentate jaw the decimation folds a few triangles of the re-meshed
// union through their neighbours; the tray's inner surface over a zero
// spacer would inherit them. The work model the block-out step leaves does
// not cross itself and stays one closed solid.
TEST(KerbixWorkModelOnAnOrder, TheDentateJawsWorkModelDoesNotCrossItself)
{
    orvena::platform::testing::TestServices services;
    TrayOrderOptions options;
    options.dentate = true;
    TrayOrder order(options);
    ASSERT_TRUE(order.RunTo(5));
    const CObjTriMesh* work = order.Find<CObjTriMesh>("WorkModel");
    ASSERT_NE(work, nullptr);
    const MeshCheck check = CheckMesh(*work);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_GT(SignedVolume(*work), 0.0);
    EXPECT_EQ(MeshSelfIntersects(*work), 0);
}

}   // namespace
