// The steps of the concave-area removal with a scripted offset in place of
// the volume library's (which the volume tests run end to end): a copy of
// the patch moved along its vertex normals, turned inside out for a negative
// offset as the offset surface behind a patch faces away from it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/RegionOffset.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;
using orvena::mesh::RegionOffsetFunction;

// Uses the first offset as one distance for the whole patch; an empty list moves nothing. The
// unnamed float plays no part. The copy is added to what output already holds, so a right triangle
// count in a test also shows that the caller emptied it beforehand.
int MovedCopy(CObjTriMesh& source, CObjTriMesh& output, float, const std::vector<float>& offsets)
{
    CObjTriMesh copy = MakeOffsetCopy(source, offsets.empty() ? 0.0f : offsets[0]);
    if (!offsets.empty() && offsets[0] < 0.0f)
        CORVAMeshFunc().InvertOrientation(copy);
    output.AppendMesh(copy);
    output.ComputeBoundingBox();
    return 0;
}

// The offset function is one setting shared by the whole test program, so the fixture swaps it for
// MovedCopy before each test and puts the earlier one back afterwards. A function left installed
// would change the tests that run later.
class ConcaveTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = orvena::mesh::SetRegionOffsetFunction(MovedCopy); }
    void TearDown() override { orvena::mesh::SetRegionOffsetFunction(std::move(m_previous)); }
    // Drops the function it replaces. m_previous still holds the one from before SetUp, so a test
    // may install several in turn and TearDown restores the right one.
    void Install(RegionOffsetFunction f) { orvena::mesh::SetRegionOffsetFunction(std::move(f)); }

    LogCapture log;
    RegionOffsetFunction m_previous;
};

// Triangles of the grid whose centroid passes the test.
std::vector<CORVAMeshTri*> Select(CObjTriMesh& mesh, const std::function<bool(float x, float y)>& inside)
{
    // The pointers lead into mesh.m_vTriangles itself. They hold only while that vector is neither
    // resized nor replaced, and a copy of the mesh needs a selection of its own.
    std::vector<CORVAMeshTri*> out;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        float c[3];
        mesh.GetTriangleCenter(static_cast<int>(t), c);
        if (inside(c[0], c[1]))
            out.push_back(&mesh.m_vTriangles[t]);
    }
    return out;
}

std::function<bool(float, float)> Block(float x0, float y0, float x1, float y1)
{
    // A unit cell's two triangles have their centroids a third of a cell from its sides, so none
    // falls on a whole number and the strict bounds lose nothing: a 10 x 10 block takes 100 cells,
    // or 200 triangles. The limits are captured by value because the returned function outlives
    // this call.
    return [=](float x, float y) { return x > x0 && x < x1 && y > y0 && y < y1; };
}

// ---- region splitting -------------------------------------------------------------------------

TEST_F(ConcaveTest, SplitRegionPartsTable)
{
    // 144 cells less the 4 in the middle select 280 triangles. The 8 island triangles are cut off
    // from the rest of the grid and go to the region, which gives the 288 expected below.
    const auto ring = [](float x, float y) { return Block(9, 9, 21, 21)(x, y) && !Block(14, 14, 16, 16)(x, y); };
    // 7 x 7 cells give 98 triangles. The strip up to x = 17.5 adds the one with its centroid at 17
    // 1/3 and leaves out its neighbour at 17 2/3, so the region has 99 and is dropped.
    const auto blockAndOne = [](float x, float y) {
        return Block(10, 10, 17, 17)(x, y) || (y > 13 && y < 14 && x > 17 && x < 17.5f);
    };
    // The whole cell beside the block brings 98 up to 100, which is enough for the region to be
    // kept.
    const auto blockAndTwo = [](float x, float y) {
        return Block(10, 10, 17, 17)(x, y) || Block(17, 13, 18, 14)(x, y);
    };
    // Border row: of the 200 triangles selected, the 20 in the ten cells along x = 0 have a corner
    // on the grid's border and are taken out, which leaves 180. In the last row, blocks of 8 x 8
    // and 10 x 10 cells give 128 and 200, compared in that order.
    const struct {
        const char* name;
        std::function<bool(float, float)> inside;
        bool twice;
        int result;
        std::vector<int> regionTriangles;
        const char* logLine;
    } rows[] = {
        {"inner block", Block(10, 10, 20, 20), false, 1, {200}, "Deleted 0 tris at border\n"},
        {"listed twice", Block(10, 10, 20, 20), true, 1, {200}, "Region 1/1: 200 tris\n"},
        {"touching the border", Block(0, 10, 10, 20), false, 1, {180}, "Deleted 20 tris at border\n"},
        {"island joins", ring, false, 1, {288}, "Splitted non-region tris in 2 parts\n"},
        {"99 triangles", blockAndOne, false, -1, {}, "Region 1 deleted\n"},
        {"100 triangles", blockAndTwo, false, 1, {100}, "Region 1/1: 100 tris\n"},
        {"two regions",
         [](float x, float y) { return Block(2, 2, 10, 10)(x, y) || Block(18, 18, 28, 28)(x, y); },
         false,
         2,
         {128, 200},
         "Region 2/2: 200 tris\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The log is shared by the rows. Without this, the line for a region of 200 triangles,
        // which the first two rows both expect, could let the second pass on the first one's text.
        log.Clear();
        CObjTriMesh grid = MakeGrid(30, 30);
        std::vector<CORVAMeshTri*> selection = Select(grid, row.inside);
        if (row.twice) {
            // A separate copy, because a vector must not be given a range of its own elements to
            // insert: growing it would invalidate the iterators being read.
            const std::vector<CORVAMeshTri*> again = selection;
            selection.insert(selection.end(), again.begin(), again.end());
        }
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        CObjTriMesh rest;
        std::vector<CObjTriMesh*> regions;
        EXPECT_EQ(func.SplitRegionParts(grid, selection, rest, regions), row.result);
        ASSERT_EQ(regions.size(), row.regionTriangles.size());
        int inRegions = 0;
        for (size_t k = 0; k < regions.size(); ++k) {
            EXPECT_EQ(regions[k]->GetNumTriangles(), row.regionTriangles[k]);
            inRegions += regions[k]->GetNumTriangles();
        }
        // 30 x 30 cells make 1800 triangles. What is taken out at the border or dropped as too
        // small has to return to the rest: 1620 + 180 in the border row, 1800 + 0 in the row with
        // 99.
        EXPECT_EQ(rest.GetNumTriangles() + inRegions, 1800) << "every triangle is in the rest or one region";
        EXPECT_TRUE(log.Contains(row.logLine)) << log.Text();
        DeleteAll(regions);
    }
}

// ---- the offset step --------------------------------------------------------------------------

TEST_F(ConcaveTest, OffsetRegionPatchFillsEveryBorderButTheLargest)
{
    CObjTriMesh patch = MakeGrid(20, 20);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh out;
    out.AppendMesh(MakeCube());   // emptied first
    ASSERT_EQ(func.OffsetRegionPatch(patch, nullptr, 1.5f, 3.0f, out), 0);
    // Moving the patch keeps its 800 triangles, so the equal count shows both that the cube is
    // gone from out and that nothing was added along the outline.
    EXPECT_EQ(out.GetNumTriangles(), patch.GetNumTriangles()) << "one border: nothing filled";
    EXPECT_TRUE(log.Contains("Offset = 3.000000, res = 1.500000, 800 tris: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Offset patch: 1 border(s)\n")) << log.Text();

    // Two holes of different size in the offset: both are filled.
    Install([](CObjTriMesh&, CObjTriMesh& output, float, const std::vector<float>&) {
        // Ignores the patch and returns a sheet with holes of 2 x 2 and 6 x 3 cells. Their borders
        // have 8 and 18 edges against 80 for the outline, so the outline is the largest of the
        // three.
        CObjTriMesh grid = MakeGrid(20, 20);
        CObjTriMesh holed = WithoutTriangles(grid, [&](int t) {
            float c[3];
            grid.GetTriangleCenter(t, c);
            return Block(3, 3, 5, 5)(c[0], c[1]) || Block(10, 10, 16, 13)(c[0], c[1]);
        });
        output.AppendMesh(holed);
        return 0;
    });
    log.Clear();
    ASSERT_EQ(func.OffsetRegionPatch(patch, nullptr, 1.5f, 3.0f, out), 0);
    EXPECT_TRUE(log.Contains("Offset patch: 3 border(s)\n")) << log.Text();
    EXPECT_EQ(CheckMesh(out).boundaryEdges, 80) << "only the outline stays open";

    Install([](CObjTriMesh&, CObjTriMesh&, float, const std::vector<float>&) { return -1; });
    log.Clear();
    EXPECT_EQ(func.OffsetRegionPatch(patch, nullptr, 1.5f, -6.0f, out), -1);
    EXPECT_TRUE(log.Contains("Offset with -6.000000 failed!\n")) << log.Text();

    // The offset reports success here, but a closed cube has no border to leave open, and that
    // alone makes the step fail.
    Install([](CObjTriMesh&, CObjTriMesh& output, float, const std::vector<float>&) {
        output.AppendMesh(MakeCube());
        return 0;
    });
    log.Clear();
    EXPECT_EQ(func.OffsetRegionPatch(patch, nullptr, 1.5f, 3.0f, out), -1);
    EXPECT_TRUE(log.Contains("Offset patch: 0 border(s)\n")) << log.Text();

    // Puts in an empty std::function. Calling one throws, so the step has to test it first and
    // return -1.
    Install({});
    EXPECT_EQ(func.OffsetRegionPatch(patch, nullptr, 1.5f, 3.0f, out), -1) << "no offset installed";
}

// ---- the whole removal ------------------------------------------------------------------------

// Two 15 x 15 blocks of a 60 x 60 grid: each is cut out, "closed" and
// stitched back; the result is one valid sheet again.
TEST_F(ConcaveTest, TwoRegionsRunTheProgressInStepsOfG)
{
    CObjTriMesh grid = MakeGrid(60, 60);
    const auto inside = [](float x, float y) { return Block(5, 5, 20, 20)(x, y) || Block(35, 35, 50, 50)(x, y); };
    std::vector<CORVAMeshTri*> selection = Select(grid, inside);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh result;
    ASSERT_EQ(func.RemoveConcaveAreas(grid, selection, result), 0) << log.Text();
    // After 50 and 100 come seven equal steps of 128, the whole part of 900 / 7: 100 + 7 x 128 =
    // 996. The final 1000 takes up the 4 lost to rounding, and 0 resets the display.
    EXPECT_EQ(log.services.status.Progress(), (std::vector<int>{50, 100, 228, 356, 484, 612, 740, 868, 996, 1000, 0}));
    const MeshCheck check = CheckMesh(result);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented)
        << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 240) << "only the grid's outline stays open";
    EXPECT_TRUE(log.Contains("Region 2/2: 450 tris\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Stitched ")) << log.Text();
    EXPECT_TRUE(log.Contains("Faired ")) << log.Text();
    EXPECT_TRUE(log.Contains("CWL: ")) << log.Text();
    EXPECT_EQ(grid.GetNumTriangles(), 7200) << "the input is read only";
}

TEST_F(ConcaveTest, FailurePathsAndTheStateTheyLeave)
{
    // Too small a selection: the result holds the unselected triangles.
    {
        CObjTriMesh grid = MakeGrid(30, 30);
        // 5 x 5 cells give 50 triangles, under the 100 that a region needs. The expected 1800 is
        // the whole grid, so the dropped triangles are in the result as well, and the progress
        // goes from 50 straight back to 0.
        std::vector<CORVAMeshTri*> selection = Select(grid, Block(10, 10, 15, 15));
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        CObjTriMesh result;
        EXPECT_EQ(func.RemoveConcaveAreas(grid, selection, result), -1);
        EXPECT_EQ(result.GetNumTriangles(), 1800);
        EXPECT_EQ(log.services.status.Progress(), (std::vector<int>{50, 0}));
    }
    // A whole closed part as region: its border matches nothing.
    {
        // A capture of its own, because the progress list is compared in full and the fixture's
        // already holds the values of the block above.
        LogCapture local;
        CObjTriMesh sheet = MakeGrid(30, 30);
        CObjTriMesh ball = Transformed(MakeIcosphere(2), 3.0f, 15.0f, 15.0f, 10.0f);
        CObjTriMesh both;
        CORVAMeshFunc func;
        func.m_pMonitor = local.Monitor();
        ASSERT_EQ(func.MergeMeshes({&sheet, &ball}, both), 0);
        std::vector<CORVAMeshTri*> selection;
        for (int t = sheet.GetNumTriangles(); t < both.GetNumTriangles(); ++t)
            selection.push_back(&both.m_vTriangles[static_cast<size_t>(t)]);
        CObjTriMesh result;
        EXPECT_EQ(func.RemoveConcaveAreas(both, selection, result), -1);
        EXPECT_EQ(local.services.status.Progress(), (std::vector<int>{50, 1000, 0}));
        EXPECT_EQ(result.GetNumTriangles(), 1800);
    }
    // The offset of the second region fails: the first stays stitched in.
    {
        LogCapture local;
        int calls = 0;
        // Counts the offsets over both regions and fails the fourth. The regions are handled one
        // after the other, and by then the first is finished.
        Install([&calls](CObjTriMesh& s, CObjTriMesh& o, float c, const std::vector<float>& d) {
            return ++calls == 4 ? -1 : MovedCopy(s, o, c, d);
        });
        CObjTriMesh grid = MakeGrid(60, 60);
        const auto inside = [](float x, float y) { return Block(5, 5, 20, 20)(x, y) || Block(35, 35, 50, 50)(x, y); };
        std::vector<CORVAMeshTri*> selection = Select(grid, inside);
        CORVAMeshFunc func;
        func.m_pMonitor = local.Monitor();
        CObjTriMesh result;
        EXPECT_EQ(func.RemoveConcaveAreas(grid, selection, result), -1);
        EXPECT_TRUE(local.Contains("Offset with 3.000000 failed!\n")) << local.Text();
        EXPECT_EQ(local.services.status.Progress(), (std::vector<int>{50, 100, 228, 356, 484, 612, 1000, 0}));
        EXPECT_EQ(CheckMesh(result).boundaryEdges, 240 + 60) << "the first hole is closed, the second open";
    }
}

// A cover that lies wholly within 4 mm of the border is cut away: no border
// is left to stitch, and the mesh keeps its hole.
TEST_F(ConcaveTest, StitchFailsWhenTheCutLeavesNoCover)
{
    CObjTriMesh sheet = MakeGridWithHole(20, 20, 8, 8, 3, 3);
    CObjPtCloud hole;
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    ASSERT_EQ(func.GetMeshBoundaries(sheet, loops, 20), 1);
    // Fills the 3 x 3 hole exactly. Its inner points are 1 mm from the hole's edge and no spot is
    // more than 1.5 mm away, so a 4 mm cut takes all of it.
    CObjTriMesh cover = Transformed(MakeGrid(3, 3), 1.0f, 8.0f, 8.0f, 0.0f);
    const int before = sheet.GetNumTriangles();
    EXPECT_EQ(func.StitchPatchIntoMesh(sheet, *loops[0], cover), -1);
    EXPECT_EQ(cover.GetNumTriangles(), 0);
    EXPECT_EQ(sheet.GetNumTriangles(), before);
    EXPECT_FALSE(log.Contains("Stitched ")) << log.Text();
    DeleteAll(loops);
}

// Meshes whose corners index outside their points are refused, not read.
TEST_F(ConcaveTest, MeshesWithACornerOutsideTheirPointsAreRefused)
{
    CObjTriMesh good = MakeGrid(30, 30);
    CObjTriMesh broken = good;
    broken.m_vTriangles[5].i1 = 100000;
    std::vector<CORVAMeshTri*> selection;
    // The triangles are chosen on the intact mesh, since finding a centroid in the broken one
    // would read the bad corner, and then looked up by index: the selection must point into the
    // mesh that is passed along with it.
    for (CORVAMeshTri* t : Select(good, Block(10, 10, 20, 20)))
        selection.push_back(&broken.m_vTriangles[static_cast<size_t>(good.GetTriangleIndex(t))]);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh result, rest;
    std::vector<CObjTriMesh*> regions;
    EXPECT_EQ(func.RemoveConcaveAreas(broken, selection, result), -1);
    EXPECT_EQ(func.SplitRegionParts(broken, selection, rest, regions), -1);
    EXPECT_TRUE(regions.empty());
    EXPECT_EQ(func.RemoveConcaveAreasBySelectionMesh(good, broken, result), -1);
    EXPECT_EQ(func.OffsetRegionPatch(broken, nullptr, 1.0f, 3.0f, result), -1);
    CObjPtCloud border;
    EXPECT_EQ(func.StitchPatchIntoMesh(good, border, broken), -1);
    std::vector<float> values(broken.m_vPoints.size(), 1.0f);
    func.ComputeSmoothPatchWeights(broken, border, 1.0f, values);
    EXPECT_EQ(values, std::vector<float>(broken.m_vPoints.size(), 1.0f));
}

TEST_F(ConcaveTest, SelectionFromASecondMeshPicksTheTrianglesUnderIt)
{
    CObjTriMesh grid = MakeGrid(60, 60);
    CObjTriMesh marks;
    // The marks are a separate mesh with the same positions, so the selection has to be found by
    // place and not by pointer or index. 15 x 15 cells give the 450 triangles in the log.
    grid.ExtractSubMesh(Select(grid, Block(5, 5, 20, 20)), marks);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh result;
    ASSERT_EQ(func.RemoveConcaveAreasBySelectionMesh(grid, marks, result), 0) << log.Text();
    EXPECT_TRUE(log.Contains("Region 1/1: 450 tris\n")) << log.Text();

    CObjTriMesh far = Transformed(MakeGrid(5, 5), 1.0f, 0.0f, 0.0f, 5.0f);
    EXPECT_EQ(func.RemoveConcaveAreasBySelectionMesh(grid, far, result), -1);
}

// ---- helpers ----------------------------------------------------------------------------------

TEST_F(ConcaveTest, FindCloudNearMeshBoundaryTakesTheFirstCloudNearTheLongestLoop)
{
    CObjTriMesh ring = MakeGridWithHole(20, 20, 8, 8, 2, 2);
    const auto cloudAt = [](float x, float y) {
        auto* c = new CObjPtCloud();
        const float p[3] = {x, y, 0.0f};
        c->AddPoint(CORVAPt::At(p));
        return c;
    };
    // In order: far from everything, 0.05 from a corner of the hole, 0.05 from the outline point
    // (0, 10), and exactly on the outline's corner. The third wins over the nearer fourth because
    // it comes first in the list.
    std::vector<CObjPtCloud*> clouds{cloudAt(50, 50), cloudAt(8.05f, 8), cloudAt(0, 10.05f), cloudAt(20, 0)};
    CORVAMeshFunc func;
    EXPECT_EQ(func.FindCloudNearMeshBoundary(clouds, 0.1f, ring), clouds[2]) << "the hole's loop is not the longest";
    EXPECT_EQ(func.FindCloudNearMeshBoundary({clouds[0], clouds[1]}, 0.1f, ring), nullptr);
    CObjTriMesh cube = MakeCube();
    EXPECT_EQ(func.FindCloudNearMeshBoundary(clouds, 100.0f, cube), nullptr);
    DeleteAll(clouds);
}

TEST_F(ConcaveTest, SmoothPatchWeightsRiseAwayFromTheCloud)
{
    CObjTriMesh grid = MakeGrid(20, 20);
    CObjPtCloud centre;
    const float p[3] = {10, 10, 0};
    centre.AddPoint(CORVAPt::At(p));
    // Entry 0 gives the scale; vertices beyond the radius keep theirs.
    std::vector<float> values(grid.m_vPoints.size(), 2.0f);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    func.ComputeSmoothPatchWeights(grid, centre, 4.0f, values);
    EXPECT_TRUE(log.Contains("Nb of 441 patch points with rad = 4.000000, g = 4.000000: ")) << log.Text();
    // Points are stored row by row with 21 to a row, x running fastest: (10, 10) is entry 10 x 21
    // + 10 = 220.
    const auto at = [&](int i, int j) { return values[static_cast<size_t>(j * 21 + i)]; };
    // Distances 0, 2 and 3 lie within the radius of 4 and must rise strictly; (18, 10) at distance
    // 8 keeps the starting 2.0 and tops them.
    EXPECT_LT(at(10, 10), at(12, 10));
    EXPECT_LT(at(12, 10), at(13, 10));
    EXPECT_LT(at(13, 10), at(18, 10));
    EXPECT_FLOAT_EQ(at(0, 20), 2.0f) << "far from the cloud nothing changes";
    EXPECT_NEAR(at(12, 10), at(8, 10), 1e-5f);

    // An empty list has no entry 0 to read, and 3 values do not match 441 points; both are left as
    // they are.
    std::vector<float> none;
    func.ComputeSmoothPatchWeights(grid, centre, 4.0f, none);
    EXPECT_TRUE(none.empty());
    std::vector<float> wrong(3, 1.0f);
    func.ComputeSmoothPatchWeights(grid, centre, 4.0f, wrong);
    EXPECT_EQ(wrong, std::vector<float>(3, 1.0f));
}

// ---- the command ------------------------------------------------------------------------------

class ConcaveCommandTest : public ConcaveTest {
protected:
    CORVADoc doc;
    CORVAView view;
    // Declared after doc and view, so it is set up once they exist and is undone before they are
    // destroyed.
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
};

TEST_F(ConcaveCommandTest, AddsTheResultAndTakesBothMeshesOutWhenTold)
{
    auto* mesh = new CObjTriMesh(MakeGrid(60, 60));
    mesh->SetName("Model");
    doc.AddObject(nullptr, mesh, 0);
    auto* marks = new CObjTriMesh();
    mesh->ExtractSubMesh(Select(*mesh, Block(5, 5, 20, 20)), *marks);
    doc.AddObject(nullptr, marks, 0);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();

    // Dialogs are answered while the command runs, so each answer has to be registered before the
    // call. Returning false is Cancel.
    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return false; });
    func.RemoveConcaveAreasCommand(mesh, marks);
    EXPECT_EQ(doc.GetObjects().GetCount(), 2) << "Cancel changes nothing";

    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Remove Concave Areas");
        EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));
        m.SetBool(dlg::KeepOldDataCheck, false);
        return true;
    });
    func.RemoveConcaveAreasCommand(mesh, marks);
    EXPECT_TRUE(log.services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Model");
    EXPECT_EQ(result->GetStatus(), "Created");
    EXPECT_EQ(CheckMesh(*result).boundaryEdges, 240);
    EXPECT_EQ(log.services.status.Texts(0), (std::vector<std::string>{"Removing concave areas...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Remove Concave Areas");

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    // The same pointers come back, so the undo step keeps the removed meshes alive instead of
    // copying them.
    EXPECT_EQ(doc.GetObjects().FindById(mesh->GetId()), mesh);
    EXPECT_EQ(doc.GetObjects().FindById(marks->GetId()), marks);
}

TEST_F(ConcaveCommandTest, AFailureShowsItsMessageAndAddsNothing)
{
    auto* mesh = new CObjTriMesh(MakeGrid(30, 30));
    doc.AddObject(nullptr, mesh, 0);
    auto* marks = new CObjTriMesh(Transformed(MakeGrid(5, 5), 1.0f, 0.0f, 0.0f, 5.0f));
    doc.AddObject(nullptr, marks, 0);
    CORVAMeshFunc func;
    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return true; });
    log.services.ui.ExpectMessage("Error removing concave areas!");
    func.RemoveConcaveAreasCommand(mesh, marks);
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

}   // namespace
