// The older patch stitching: a flat sheet with a round opening and one scan
// patch over it; the ray marking on small clouds and on 1 and 16 threads; the
// border helpers; the failures; and the command "Stich Meshes" with its undo
// step, "Keep old data" and Escape.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/repair/CORVAStitchPatches.h"
#include "mesh/repair/CORVAStitchPatches2.h"
#include "mesh/repair/StitchDialogs.h"
#include "mesh/repair/StitchSheet.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/DialogModel.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using namespace orvena::test;
using namespace orvena::test::stitch;
using orvena::platform::DialogModel;

// The disc reaches 1.2 mm past the 4 mm opening, so it overlaps a ring of the sheet that stays
// inside the 1.5 mm overlap radius set below.
constexpr float PatchSpacing = 0.4f;
constexpr float PatchRadius = 5.2f;

// A disc of points over the opening, reaching onto the sheet, normals +z.
CObjPtCloud Patch(float z = 0.0f, bool normals = true)
{
    CObjPtCloud patch;
    const int n = static_cast<int>(PatchRadius / PatchSpacing);
    for (int j = -n; j <= n; ++j)
        for (int i = -n; i <= n; ++i) {
            const float x = i * PatchSpacing, y = j * PatchSpacing;
            // Cuts the corners off the square raster, leaving a round patch.
            if (x * x + y * y > PatchRadius * PatchRadius)
                continue;
            const float p[3] = {x, y, z}, normal[3] = {0.0f, 0.0f, 1.0f};
            patch.AddPoint(CORVAPt::At(p, 1000, normals ? normal : nullptr));
        }
    // The flag is set apart from the points' own normals; the command test below clears it alone
    // to make stitching fail.
    patch.m_bHasNormals = normals ? 1 : 0;
    patch.ComputeBoundingBox();
    return patch;
}

// Sizes that suit the fixture: the sample radius equals one 0.5 mm square of the sheet and the
// overlap radius spans three. The filter radius and meshing factor equal the dialog's presets, so
// the command tests enter only the first two.
void SetParameters(CORVAStitchPatches& s)
{
    s.m_fOverlapRadius = 1.5f;
    s.m_fSampleRadius = 0.5f;
    s.m_fFilterRadius = 0.2f;
    s.m_fMeshingFactor = 3.0f;
}

class OldStitchTest : public ::testing::Test {
protected:
    // As a fixture member it is in place before the test body starts, so it also holds what the
    // stitcher reports early in a run.
    MonitorCapture capture;
};

TEST_F(OldStitchTest, APatchOverTheOpeningClosesIt)
{
    CObjTriMesh mesh = SheetWithOpening();
    // A marker value on each input triangle: if stitching used the caller's tags as scratch space,
    // the check for 5 at the end would fail.
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 5;
    const CObjTriMesh before = mesh;
    CObjPtCloud patch = Patch();
    const int patchPoints = patch.GetNumPoints();
    CORVAStitchPatches stitcher;
    SetParameters(stitcher);
    CObjTriMesh out;
    CObjPtCloud newPoints;
    ASSERT_EQ(stitcher.StitchPatch(mesh, patch, out, newPoints), 0);

    const MeshCheck check = CheckMesh(out);
    // Being closed is not asked for, because the sheet's outer rim has to stay open.
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    // A gap left anywhere around the opening would show up as a border edge with an end off the
    // outer rim.
    for (const auto& [a, b] : BorderEdges(out))
        EXPECT_TRUE(OnRim(out.m_vPoints[a]) && OnRim(out.m_vPoints[b]))
            << out.m_vPoints[a].x << " " << out.m_vPoints[a].y;
    // Sheet and patch both lie in z = 0, so any other height would come from points the stitcher
    // made or moved.
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_GT(out.GetNumTriangles(), before.GetNumTriangles());
    EXPECT_GT(newPoints.GetNumPoints(), 0);

    // The inputs are as they were.
    ASSERT_EQ(mesh.GetNumTriangles(), before.GetNumTriangles());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        EXPECT_EQ(t.tag, 5);
    EXPECT_EQ(patch.GetNumPoints(), patchPoints);

    for (const char* label :
         {"Grids + edges: ", "Transition curve: ", "Segmenting patch (ray shooting): ", "Segmenting mesh: ",
          "Merging transitions: ", "Borders to be excluded: ", "Total stitching: "})
        EXPECT_TRUE(capture.Contains(label)) << label;
}

// The steps on the fixture: the transition curve is the opening's rim; the
// patch's points over the opening form P, those on the sheet within the
// overlap radius of the rim Q; the cut mesh keeps nothing within the overlap
// radius of the rim; the merged cloud holds P and the clusters.
TEST_F(OldStitchTest, TheStepsSplitPatchAndMeshAtTheOpeningsRim)
{
    CObjTriMesh mesh = SheetWithOpening();
    CObjPtCloud patch = Patch();
    CORVAStitchPatches s;
    SetParameters(s);
    // The steps are called one by one here, so the test itself prepares the edges, the bounding
    // box and the grid before the first of them.
    mesh.EnsureMeshEdges();
    mesh.ComputeBoundingBox();
    ASSERT_NE(mesh.GetMeshGrid(mesh.GetAverageEdgeLength()), nullptr);

    CObjPtCloud transition;
    ASSERT_EQ(s.FindTransitionCurve(mesh, patch, transition), 0);
    ASSERT_GT(transition.GetNumPoints(), 0);
    // The sheet has two borders, the opening's and the outer rim 10 mm out. Only the first lies
    // under the patch. The 1 mm allowance covers the stepped outline left by dropping whole
    // triangles by their centroid.
    for (const CORVAPt& p : transition.m_vPoints) {
        EXPECT_LT(std::hypot(p.x, p.y), HoleRadius + 1.0f);
        EXPECT_FALSE(OnRim(p));
    }

    CObjPtCloud interior, band;
    // Each step feeds the next: the curve splits the patch here and cuts the mesh below, and the
    // merge takes the results of both.
    ASSERT_EQ(s.SegmentPatch(mesh, patch, transition, interior, band), 0);
    EXPECT_GT(interior.GetNumPoints(), 0);
    EXPECT_GT(band.GetNumPoints(), 0);
    // An upper bound rather than an equality, as a patch point may end up in neither cloud.
    EXPECT_LE(interior.GetNumPoints() + band.GetNumPoints(), patch.GetNumPoints());
    for (const CORVAPt& p : interior.m_vPoints)
        EXPECT_LT(std::hypot(p.x, p.y), HoleRadius + 0.5f);
    for (const CORVAPt& p : band.m_vPoints)
        EXPECT_GT(std::hypot(p.x, p.y), HoleRadius - 1.0f);

    CObjTriMesh kept;
    CObjPtCloud strip;
    ASSERT_EQ(s.CutMeshNearCurve(mesh, transition, kept, strip), 0);
    EXPECT_LT(kept.GetNumTriangles(), mesh.GetNumTriangles());
    EXPECT_GT(strip.GetNumPoints(), 0);

    CObjPtCloud merged;
    s.MergeTransitions(interior, band, strip, transition, merged);
    EXPECT_GT(merged.GetNumPoints(), interior.GetNumPoints());
    // The interior points must come first in the merged cloud and in their old order, which is why
    // the same index is compared on both sides.
    for (int i = 0; i < interior.GetNumPoints(); ++i)
        EXPECT_EQ(merged.m_vPoints[i].x, interior.m_vPoints[i].x);

    // Only the sheet's outer rim stays open.
    CObjPtCloud excluded;
    // The cut mesh has two borders, the outer rim and the fresh cut. The cut runs beside the
    // merged points and has to be bridged, so listing any of its points as excluded would keep the
    // gap open.
    s.CollectBordersToExclude(kept, merged, excluded);
    ASSERT_GT(excluded.GetNumPoints(), 0);
    for (const CORVAPt& p : excluded.m_vPoints)
        EXPECT_TRUE(OnRim(p)) << p.x << " " << p.y;
}

// The ray marking: a table of points over a 4 x 4 mm square at z = 0.
TEST_F(OldStitchTest, RayMarkingLooksAlongAndAgainstTheNormalWithinHalfAMillimetre)
{
    CObjTriMesh mesh = MakeSquareGrid(8, 4.0f);
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    ASSERT_NE(grid, nullptr);
    struct Case {
        // Only the z component of the normal varies, so each ray runs straight up or down. A mark
        // of 2 means the mesh was hit and 1 that it was not.
        float x, y, z, nz;
        int8_t mark;
    };
    // The mesh spans -2 to 2 mm, so the point at x = 3 misses it whatever its height. At x = 0.3
    // the height decides: 0.49 is within reach and 0.7 is not, whichever way the normal points.
    const Case cases[] = {
        {0.3f, 0.2f, 0.0f, 1.0f, 2},                                  // on the mesh
        {0.3f, 0.2f, 0.3f, 1.0f, 2},                                  // above, facing away: the reversed ray hits
        {0.3f, 0.2f, -0.3f, 1.0f, 2},                                 // below, facing it
        {0.3f, 0.2f, 0.49f, -1.0f, 2},                                // just within
        {0.3f, 0.2f, 0.7f, 1.0f, 1},                                  // too far on either side
        {0.3f, 0.2f, -0.7f, -1.0f, 1}, {3.0f, 0.0f, 0.0f, 1.0f, 1},   // beside the mesh
    };
    CObjPtCloud cloud;
    for (const Case& c : cases) {
        const float p[3] = {c.x, c.y, c.z}, n[3] = {0.0f, 0.0f, c.nz};
        cloud.AddPoint(CORVAPt::At(p, 0, n));
    }
    std::vector<int8_t> marks;
    ASSERT_EQ(CORVAStitchPatches2::MarkPointsOverMesh(*grid, cloud, marks), 0);
    ASSERT_EQ(marks.size(), std::size(cases));
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i], cases[i].mark) << "case " << i;
        // The query for a single point must agree with the marking of the whole cloud.
        EXPECT_EQ(CORVAStitchPatches2::HitsMeshNearby(*grid, cloud.m_vPoints[i]), cases[i].mark == 2) << "case " << i;
    }
}

TEST_F(OldStitchTest, RayMarkingIsTheSameOnOneAndSixteenThreads)
{
    CObjTriMesh mesh = SheetWithOpening();
    CObjPtCloud cloud;
    // 12,000 points at heights around the threshold, tilted normals.
    for (int i = 0; i < 12000; ++i) {
        // The remainders scatter the points repeatably without a random generator: i = 1 gives 919
        // / 1000 and x = 7.961. The largest product in the next line, 11999 * 104729, is about
        // 1.26 billion and fits an int; from i = 20506 on it would overflow.
        const float x = -9.5f + 19.0f * static_cast<float>((i * 7919) % 1000) / 1000.0f;
        const float y = -9.5f + 19.0f * static_cast<float>((i * 104729) % 997) / 997.0f;
        const float z = -1.0f + 2.0f * static_cast<float>(i % 101) / 100.0f;
        // The normal leans by 0.3 in x for 1 in z, and dividing by the root of 1 + 0.3 * 0.3 gives
        // it unit length.
        const float len = std::sqrt(1.0f + 0.09f);
        const float p[3] = {x, y, z}, n[3] = {0.3f / len, 0.0f, 1.0f / len};
        cloud.AddPoint(CORVAPt::At(p, 0, n));
    }
    cloud.m_bHasNormals = 1;
    // The thread setting outlives the test, so it is saved here and put back after each of the two
    // loops.
    const int threads = omp_get_max_threads();
    std::vector<std::vector<int8_t>> results;
    for (const int n : {1, 16}) {
        omp_set_num_threads(n);
        std::vector<int8_t> marks;
        // A non-fatal check on purpose of the flow: a fatal one would return from the test before
        // the thread count is restored.
        EXPECT_EQ(CORVAStitchPatches().MarkPatchPointsOnMesh(mesh, cloud, marks), 0);
        results.push_back(marks);
    }
    omp_set_num_threads(threads);
    EXPECT_EQ(results[0], results[1]);
    // Both marks have to occur, otherwise two uniform lists would compare equal and prove little.
    int over = 0;
    for (const int8_t m : results[0])
        over += m == 2;
    EXPECT_GT(over, 0);
    EXPECT_LT(over, static_cast<int>(results[0].size()));

    // The whole run too.
    std::vector<CObjTriMesh> outs;
    for (const int n : {1, 16}) {
        omp_set_num_threads(n);
        // Fresh inputs for each run, so that nothing the first run stored on the mesh or the patch
        // can influence the second.
        CObjTriMesh sheet = SheetWithOpening();
        CObjPtCloud patch = Patch();
        CORVAStitchPatches s;
        SetParameters(s);
        CObjTriMesh out;
        CObjPtCloud points;
        EXPECT_EQ(s.StitchPatch(sheet, patch, out, points), 0);
        outs.push_back(out);
    }
    omp_set_num_threads(threads);
    // Fatal, since the loop indexes both meshes by the first one's count. The corners are then
    // compared in place, so the order of the triangles has to match too, not just the set.
    ASSERT_EQ(outs[0].GetNumTriangles(), outs[1].GetNumTriangles());
    for (int t = 0; t < outs[0].GetNumTriangles(); ++t) {
        EXPECT_EQ(outs[0].m_vTriangles[t].i0, outs[1].m_vTriangles[t].i0);
        EXPECT_EQ(outs[0].m_vTriangles[t].i1, outs[1].m_vTriangles[t].i1);
        EXPECT_EQ(outs[0].m_vTriangles[t].i2, outs[1].m_vTriangles[t].i2);
    }
}

// The border helpers: border vertices far from a cloud, and a cloud point
// within half the overlap radius.
TEST_F(OldStitchTest, BorderAndNearnessHelpers)
{
    CObjTriMesh mesh = MakeSquareGrid(4, 4.0f);   // border vertices on |x| = 2 or |y| = 2
    CObjPtCloud cloud;
    for (int i = 0; i <= 4; ++i) {
        const float p[3] = {2.0f, -2.0f + static_cast<float>(i), 0.0f};
        cloud.AddPoint(CORVAPt::At(p));
    }
    cloud.ComputeBoundingBox();
    // The search radius is the factor passed below times this spacing, so it is set by hand to a
    // round value.
    cloud.m_fAvgPointDistance = 1.0f;
    CORVAStitchPatches2 helper;
    helper.m_fOverlapRadius = 1.0f;
    CObjPtCloud far;
    helper.CollectBorderFarFromCloud(mesh, cloud, 1.5f, far);   // radius 1.5 x 1 mm
    // The 16 border vertices less the 5 on x = 2 and the 5 within 1.5 of them on x = 1 or x = 2.
    EXPECT_EQ(far.GetNumPoints(), 16 - 5 - 2);
    for (const CORVAPt& p : far.m_vPoints)
        EXPECT_LT(p.x, 1.0f);
    // The helper also writes to the mesh's point tags. Summing them counts the flagged vertices,
    // and the 16 includes border vertices that were too near the cloud to be collected.
    int flagged = 0;
    for (const CORVAPt& p : mesh.m_vPoints)
        flagged += p.tag;
    EXPECT_EQ(flagged, 16);

    struct Case {
        float x;
        bool near;
    };
    // Half the overlap radius is 0.5 mm and the nearest cloud point is (2, 0, 0), so the distances
    // are 0.4, 0.6, 0.49 and 0.51 mm.
    for (const Case c : {Case{2.4f, true}, Case{2.6f, false}, Case{1.51f, true}, Case{1.49f, false}}) {
        const float position[3] = {c.x, 0.0f, 0.0f};
        EXPECT_EQ(helper.HasPointWithinHalfOverlap(cloud, position), c.near) << c.x;
    }
    CObjPtCloud empty;
    const float origin[3] = {0, 0, 0};
    EXPECT_FALSE(helper.HasPointWithinHalfOverlap(empty, origin));
}

TEST_F(OldStitchTest, FailuresReturnMinusOneAndResetTheProgress)
{
    struct Case {
        const char* what;
        float overlap, sample, filter, factor;
        int points;   // -1: the whole patch
        bool normals;
        bool emptyMesh;
    };
    // Each row spoils one thing and keeps the rest valid, so a failure points to a single check.
    // The NAN row matters because every ordered comparison with it is false, so a plain test for
    // "zero or less" would let it through.
    const Case cases[] = {
        {"overlap 0", 0.0f, 0.5f, 0.2f, 3.0f, -1, true, false},
        {"negative sample radius", 1.5f, -1.0f, 0.2f, 3.0f, -1, true, false},
        {"negative filter radius", 1.5f, 0.5f, -1.0f, 3.0f, -1, true, false},
        {"meshing factor 0", 1.5f, 0.5f, 0.2f, 0.0f, -1, true, false},
        {"overlap not a number", NAN, 0.5f, 0.2f, 3.0f, -1, true, false},
        {"one-point cloud", 1.5f, 0.5f, 0.2f, 3.0f, 1, true, false},
        {"no normals", 1.5f, 0.5f, 0.2f, 3.0f, -1, false, false},
        {"no triangles", 1.5f, 0.5f, 0.2f, 3.0f, -1, true, true},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = c.emptyMesh ? CObjTriMesh() : SheetWithOpening();
        CObjPtCloud patch = Patch(0.0f, c.normals);
        if (c.points >= 0)
            patch.m_vPoints.resize(static_cast<size_t>(c.points));
        CORVAStitchPatches s;
        s.m_fOverlapRadius = c.overlap;
        s.m_fSampleRadius = c.sample;
        s.m_fFilterRadius = c.filter;
        s.m_fMeshingFactor = c.factor;
        CObjTriMesh out;
        CObjPtCloud points;
        EXPECT_EQ(s.StitchPatch(mesh, patch, out, points), -1) << c.what;
        EXPECT_EQ(out.GetNumTriangles(), 0) << c.what;
        EXPECT_EQ(capture.services.status.Progress().back(), 0) << c.what;
    }
}

// ---- the command ----

class OldStitchCommandTest : public OldStitchTest {
protected:
    // The document receives the objects and the test never deletes them; it keeps the raw pointers
    // to compare identities after the command and after undo.
    void SetUp() override
    {
        mesh = new CObjTriMesh(SheetWithOpening());
        mesh->SetName("Jaw");
        doc.AddObject(nullptr, mesh, 0);
        patch = new CObjPtCloud(Patch());
        patch->SetName("Scan patch");
        doc.AddObject(nullptr, patch, 0);
    }

    // A new stitcher per run, so parameters entered in one dialog cannot reach the next through
    // the object.
    void Run()
    {
        CORVAStitchPatches stitcher;
        stitcher.m_pDoc = &doc;
        stitcher.OnStitchMeshes(mesh, patch);
    }

    // Checks the presets, enters the fixture's parameters.
    void ExpectDialog(bool ok, bool keep)
    {
        // The sample radius preset is the mesh's average edge length rounded to three decimals.
        const float edge = std::round(mesh->GetAverageEdgeLength() * 1000.0f) / 1000.0f;
        // Captured by value, because the handler runs later, inside Run, when this function's
        // locals are gone. Its return value decides between OK and Cancel.
        capture.services.ui.ExpectDialog(CStitchPatchDlg::IDD, [=](DialogModel& m) {
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CStitchPatchDlg::IDC_OVERLAP_RADIUS)), 0.3f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CStitchPatchDlg::IDC_SAMPLE_RADIUS)), edge);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CStitchPatchDlg::IDC_FILTER_RADIUS)), 0.2f);
            EXPECT_EQ(m.GetFloat(CStitchPatchDlg::IDC_MESHING_RADIUS), 3.0);
            EXPECT_FALSE(m.GetBool(CStitchPatchDlg::IDC_KEEP));
            m.SetFloat(CStitchPatchDlg::IDC_OVERLAP_RADIUS, 1.5);
            m.SetFloat(CStitchPatchDlg::IDC_SAMPLE_RADIUS, 0.5);
            m.SetBool(CStitchPatchDlg::IDC_KEEP, keep);
            return ok;
        });
    }

    CORVADoc doc;
    // Declared after doc, so it is destroyed first and never refers to a document that is already
    // gone.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CObjTriMesh* mesh = nullptr;
    CObjPtCloud* patch = nullptr;
};

TEST_F(OldStitchCommandTest, ReplacesMeshAndPatchByTheStitchedMeshAndItsPointsInOneUndoStep)
{
    ExpectDialog(true, false);
    Run();
    EXPECT_TRUE(capture.services.ui.Done());
    // Two inputs went out and two results came in, so the count alone proves nothing; the lookups
    // by status below tell them apart.
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    auto* stitched = dynamic_cast<CObjTriMesh*>(doc.m_Objects.FindByStatus("Stitched"));
    auto* points = dynamic_cast<CObjPtCloud*>(doc.m_Objects.FindByStatus("New points"));
    ASSERT_NE(stitched, nullptr);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(stitched->GetName(), "Jaw");
    EXPECT_TRUE(CheckMesh(*stitched).oriented);
    EXPECT_EQ(points->GetVisible(), 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Stich Meshes");
    EXPECT_EQ(capture.services.status.Progress().back(), 0);
    const std::vector<std::string> texts = capture.services.status.Texts(0);
    // Guards the index below: with fewer than two texts the unsigned size() - 2 would wrap around.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Stiching meshes...");
    EXPECT_EQ(texts.back(), "Ready");

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.m_Objects.GetCount(), 2);
    // Undo must bring back the very same objects, not copies, hence the comparison of pointers.
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
    EXPECT_EQ(doc.m_Objects.FindById(patch->GetId()), patch);
}

TEST_F(OldStitchCommandTest, KeepOldDataKeepsTheInputsAndCancelChangesNothing)
{
    ExpectDialog(false, false);
    Run();
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
    // The second dialog checks the presets again, so values entered before the cancel must not
    // have been kept.
    ExpectDialog(true, true);
    Run();
    EXPECT_TRUE(capture.services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 4);
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
    EXPECT_EQ(patch->GetVisible(), 1);
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
}

TEST_F(OldStitchCommandTest, FailureShowsItsMessageAndEscapeEndsQuietly)
{
    // A patch without normals: the message, and nothing added.
    patch->m_bHasNormals = 0;
    // The dialog is still expected: the missing normals only count once it has been accepted.
    ExpectDialog(true, false);
    capture.services.ui.ExpectMessage("Stitching failed!");
    Run();
    EXPECT_TRUE(capture.services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);

    // Escape in the mesher: no message, nothing added or taken out.
    patch->m_bHasNormals = 1;
    ExpectDialog(true, false);
    // The first half of the test has already made progress calls, so the Escape is placed relative
    // to the current count, at the very next call.
    capture.services.status.EscapeAtCall(capture.services.status.ProgressCalls() + 1);
    Run();
    EXPECT_TRUE(capture.services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 2);
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
    EXPECT_EQ(doc.m_Objects.FindById(patch->GetId()), patch);
    EXPECT_EQ(capture.services.status.Progress().back(), 0);
}

}   // namespace
