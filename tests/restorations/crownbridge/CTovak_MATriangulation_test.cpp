#include "restorations/crownbridge/CTovak_MATriangulation.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/ScannerCommandTest.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MakeAnnulus;
using orvena::test::MakeCube;
using orvena::test::MakeCubeWithHole;
using orvena::test::MakeGrid;
using orvena::test::MonitorCapture;

// Marks the triangles of the mesh's own surface, so that merged ones
// (tagged with their loop index or -2) stand out.
constexpr int32_t OwnTag = 7;

// A grid of nx · ny unit squares with the squares of each rectangle
// (x0, y0, width, height) taken out, each hole a loop of 2 · (w + h)
// points; z lifted by a smooth bump so that no patch is trivially flat.
CObjTriMesh GridWithHoles(int nx, int ny, const std::vector<std::array<int, 4>>& holes, float bump = 0.0f)
{
    CObjTriMesh mesh = MakeGrid(nx, ny);
    for (CORVAPt& p : mesh.m_vPoints)
        p.z = bump * std::sin(0.7f * p.x) * std::cos(0.5f * p.y);
    std::vector<CORVAMeshTri> kept;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const int square = static_cast<int>(t / 2);
        const int sx = square % nx, sy = square / nx;
        const bool inHole = std::any_of(holes.begin(), holes.end(), [&](const std::array<int, 4>& h) {
            return sx >= h[0] && sx < h[0] + h[2] && sy >= h[1] && sy < h[1] + h[3];
        });
        if (!inHole)
            kept.push_back(mesh.m_vTriangles[t]);
    }
    mesh.m_vTriangles = kept;
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = OwnTag;
    mesh.DeleteMeshEdges();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

int CountTagged(const CObjTriMesh& mesh, int32_t tag)
{
    return static_cast<int>(std::count_if(mesh.m_vTriangles.begin(), mesh.m_vTriangles.end(),
                                          [tag](const CORVAMeshTri& t) { return t.tag == tag; }));
}

// A grid that MakeGrid tags by square order; the check assumes MakeGrid's
// triangle order of two per square, row by row.
TEST(CTovak_MATriangulation, GridFixtureHasTheExpectedLoops)
{
    CObjTriMesh mesh = GridWithHoles(12, 3, {{1, 1, 1, 1}, {5, 1, 3, 1}});
    CTovak_MATriangulation tri;
    ASSERT_EQ(tri.CollectBorders(mesh), 3);
    // Sorted by area: the square, the 3 x 1 hole, the outer rim.
    EXPECT_EQ(tri.GetBorderCloud(0)->GetNumPoints(), 4);
    EXPECT_EQ(tri.GetBorderCloud(1)->GetNumPoints(), 8);
    EXPECT_EQ(tri.GetBorderCloud(2)->GetNumPoints(), 30);
    EXPECT_EQ(tri.GetBorderCloud(1)->GetStatus(), "Boundary 1");
    EXPECT_EQ(tri.GetBorderCloud(1)->m_nObjectTag, 1);
    EXPECT_EQ(tri.GetBorderCloud(3), nullptr);
    EXPECT_EQ(tri.GetBorderPatch(0), nullptr);
}

TEST(CTovak_MATriangulation, FlatSquareTieTakesTheDiagonalFromPointOneToThree)
{
    MonitorCapture log;
    CObjTriMesh mesh = GridWithHoles(3, 3, {{1, 1, 1, 1}});
    CTovak_MATriangulation tri;
    ASSERT_EQ(tri.CollectBorders(mesh), 2);
    ASSERT_EQ(tri.TriangulateBorder(0, 300, 0), 0);
    const CObjTriMesh* patch = tri.GetBorderPatch(0);
    ASSERT_NE(patch, nullptr);
    ASSERT_EQ(patch->GetNumTriangles(), 2);
    EXPECT_EQ(patch->GetNumPoints(), 4);
    const CORVAMeshTri& a = patch->m_vTriangles[0];
    const CORVAMeshTri& b = patch->m_vTriangles[1];
    EXPECT_EQ(std::vector<int>({a.i0, a.i1, a.i2}), std::vector<int>({3, 1, 0}));
    EXPECT_EQ(std::vector<int>({b.i0, b.i1, b.i2}), std::vector<int>({3, 2, 1}));
    EXPECT_EQ(a.tag, 0);
    EXPECT_EQ(patch->m_nObjectTag, 0);
    // Flat: no fold at all, and the unit square's area.
    EXPECT_TRUE(log.Contains("Border has 4 points\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Best weight: 0.000000/1.000000\n")) << log.Text();
    // Oriented as the grid around it: normals +z.
    EXPECT_NEAR(a.nz, 1.0f, 1e-6f);
    EXPECT_NEAR(b.nz, 1.0f, 1e-6f);
}

TEST(CTovak_MATriangulation, NonPlanarSquareTakesTheDiagonalOfTheSmallerFold)
{
    // Lifting one corner of the square hole: the diagonal through the
    // lifted corner folds the patch less against the grid around it.
    CObjTriMesh mesh = GridWithHoles(3, 3, {{1, 1, 1, 1}});
    // Corner (1, 1) is vertex 1 * 4 + 1 = 5.
    mesh.m_vPoints[5].z = 0.4f;
    mesh.UpdateNormals(false);
    CTovak_MATriangulation tri;
    ASSERT_EQ(tri.CollectBorders(mesh), 2);
    ASSERT_EQ(tri.TriangulateBorder(0, 0, 1), 0);
    // Either way the diagonal's ends are the loop's vertices; find which.
    const CObjPtCloud* loop = tri.GetBorderCloud(0);
    EXPECT_EQ(loop->GetNumPoints(), 0);   // emptied by the merge
    ASSERT_EQ(mesh.GetNumTriangles(), 18);
    const CORVAMeshTri& a = mesh.m_vTriangles[16];
    const CORVAMeshTri& b = mesh.m_vTriangles[17];
    std::set<int> shared;
    for (int v : {a.i0, a.i1, a.i2})
        if (b.CornerSlot(v) >= 0)
            shared.insert(v);
    // The other diagonal (6, 9) would fold the triangles at a ridge.
    EXPECT_EQ(shared, std::set<int>({5, 10}));
    EXPECT_TRUE(CheckMesh(mesh).oriented);
}

TEST(CTovak_MATriangulation, ThreePointLoopGivesOneTriangle)
{
    // A triangle cut from a fan: take one triangle out of a grid square.
    CObjTriMesh mesh = MakeGrid(3, 3);
    mesh.m_vTriangles.erase(mesh.m_vTriangles.begin() + 8);
    mesh.DeleteMeshEdges();
    mesh.UpdateNormals(false);
    CTovak_MATriangulation tri;
    ASSERT_EQ(tri.CollectBorders(mesh), 2);
    ASSERT_EQ(tri.GetBorderCloud(0)->GetNumPoints(), 3);
    ASSERT_EQ(tri.TriangulateBorder(0, 300, 0), 0);
    const CObjTriMesh* patch = tri.GetBorderPatch(0);
    ASSERT_EQ(patch->GetNumTriangles(), 1);
    const CORVAMeshTri& t = patch->m_vTriangles[0];
    EXPECT_EQ(std::vector<int>({t.i0, t.i1, t.i2}), std::vector<int>({2, 1, 0}));
}

TEST(CTovak_MATriangulation, ClosedMeshIsCopiedAndLogsOnlyTheFirstLine)
{
    MonitorCapture log;
    CObjTriMesh cube = MakeCube();
    CObjTriMesh target;
    CTovak_MATriangulation tri;
    EXPECT_EQ(tri.TriangulateBorders(cube, target, -1, 0), 0);
    EXPECT_EQ(target.GetNumTriangles(), cube.GetNumTriangles());
    EXPECT_EQ(target.GetNumPoints(), cube.GetNumPoints());
    EXPECT_TRUE(log.Contains("MA triangulation: calculated 0/0 patches")) << log.Text();
    EXPECT_FALSE(log.Contains("added")) << log.Text();
    EXPECT_FALSE(log.Contains("border(s)")) << log.Text();
}

TEST(CTovak_MATriangulation, CubeHoleClosesOnItsOwnVerticesAndLoggingEndsOn)
{
    MonitorCapture log;
    CObjTriMesh source = MakeCubeWithHole();
    CObjTriMesh target;
    CTovak_MATriangulation tri;
    GetMonitor()->m_bLogging = false;
    EXPECT_EQ(tri.TriangulateBorders(source, target, -1, 0), 0);
    EXPECT_TRUE(GetMonitor()->m_bLogging);
    EXPECT_EQ(target.GetNumPoints(), 8);
    EXPECT_EQ(target.GetNumTriangles(), 12);
    const auto check = CheckMesh(target);
    EXPECT_TRUE(check.closed && check.oriented && check.noDegenerate) << check.Describe();
    EXPECT_NEAR(orvena::test::SignedVolume(target), 1.0, 1e-6);
    // The only loop is the last of its list.
    EXPECT_EQ(CountTagged(target, CTovak_MATriangulation::LastLoopTag), 2);
    EXPECT_TRUE(log.Contains("MA triangulation: calculated 1/1 patches")) << log.Text();
    EXPECT_TRUE(log.Contains("MA triangulation: added 0 pts, 2 tris")) << log.Text();
    EXPECT_TRUE(log.Contains("MA triangulation: 1 border(s), calculated 1 of 1 patch(es)\n")) << log.Text();
    // The per-loop lines stay muted.
    EXPECT_FALSE(log.Contains("Border has")) << log.Text();
}

TEST(CTovak_MATriangulation, SkipFlagLeavesTheLargestLoopOpen)
{
    CObjTriMesh source = GridWithHoles(12, 4, {{1, 1, 1, 1}, {5, 1, 2, 2}}, 0.3f);
    // The loops: the square (4 points), the 2 x 2 hole (8), the rim (32).
    struct Row {
        int skip;
        int merged0, merged1, mergedLast;
    };
    for (const Row row : {Row{1, 2, 6, 0}, Row{0, 2, 6, 30}}) {
        CObjTriMesh target;
        CTovak_MATriangulation tri;
        EXPECT_EQ(tri.TriangulateBorders(source, target, -1, row.skip), 0);
        EXPECT_EQ(CountTagged(target, 0), row.merged0) << row.skip;
        EXPECT_EQ(CountTagged(target, 1), row.merged1) << row.skip;
        EXPECT_EQ(CountTagged(target, CTovak_MATriangulation::LastLoopTag), row.mergedLast) << row.skip;
        EXPECT_EQ(target.GetNumPoints(), source.GetNumPoints());
        EXPECT_TRUE(CheckMesh(target).edgeManifold);
        // Closed loops are emptied, open ones kept.
        EXPECT_EQ(tri.GetBorderCloud(0)->GetNumPoints(), 0);
        EXPECT_EQ(tri.GetBorderCloud(2)->GetNumPoints(), row.skip == 1 ? 32 : 0);
    }
}

TEST(CTovak_MATriangulation, MaximumLoopSizeIsExclusive)
{
    // Loops of 8, 10 and 12 points and the rim.
    CObjTriMesh source = GridWithHoles(20, 3, {{1, 1, 3, 1}, {6, 1, 4, 1}, {12, 1, 5, 1}});
    MonitorCapture log;
    CObjTriMesh target;
    CTovak_MATriangulation tri;
    EXPECT_EQ(tri.TriangulateBorders(source, target, 10, 0), 0);
    EXPECT_EQ(CountTagged(target, 0), 6);
    EXPECT_EQ(CountTagged(target, 1), 0);
    EXPECT_EQ(CountTagged(target, 2), 0);
    EXPECT_TRUE(log.Contains("MA triangulation: calculated 1/1 patches")) << log.Text();
    EXPECT_TRUE(log.Contains("MA triangulation: 4 border(s), calculated 1 of 1 patch(es)")) << log.Text();
}

TEST(CTovak_MATriangulation, LoopsOf300PointsStayOpenAnd299AreFilled)
{
    // An annulus of s segments: the inner loop (s points) is the smaller;
    // the skip flag leaves the outer one alone.
    for (const int segments : {300, 299}) {
        MonitorCapture log;
        CObjTriMesh source = MakeAnnulus(segments, 5.0f, 6.0f);
        CObjTriMesh target;
        CTovak_MATriangulation tri;
        EXPECT_EQ(tri.TriangulateBorders(source, target, -1, 1), 0);
        const int added = target.GetNumTriangles() - source.GetNumTriangles();
        if (segments == 300) {
            EXPECT_EQ(added, 0);
            EXPECT_TRUE(log.Contains("MA triangulation: calculated 0/1 patches")) << log.Text();
        } else {
            EXPECT_EQ(added, segments - 2);
            EXPECT_TRUE(log.Contains("MA triangulation: calculated 1/1 patches")) << log.Text();
            const auto check = CheckMesh(target);
            EXPECT_TRUE(check.oriented && check.edgeManifold) << check.Describe();
            EXPECT_EQ(check.boundaryEdges, segments);
            for (int t = source.GetNumTriangles(); t < target.GetNumTriangles(); ++t)
                EXPECT_GT(target.m_vTriangles[static_cast<size_t>(t)].nz, 0.99f);
        }
    }
}

TEST(CTovak_MATriangulation, OneAndSixteenThreadsGiveTheSameMesh)
{
    std::vector<std::array<int, 4>> holes;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j)
            holes.push_back({1 + 5 * i, 1 + 5 * j, 1 + (i + j) % 3, 1 + (i * j) % 4});
    const CObjTriMesh source = GridWithHoles(31, 21, holes, 0.6f);
    const int saved = omp_get_max_threads();
    std::vector<CObjTriMesh> results(2);
    const int threads[2] = {1, 16};
    for (int r = 0; r < 2; ++r) {
        omp_set_num_threads(threads[r]);
        CObjTriMesh copy = source;
        CTovak_MATriangulation tri;
        tri.TriangulateBorders(copy, results[static_cast<size_t>(r)], -1, 1);
    }
    omp_set_num_threads(saved);
    const CObjTriMesh& a = results[0];
    const CObjTriMesh& b = results[1];
    ASSERT_GT(a.GetNumTriangles(), source.GetNumTriangles());
    ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles());
    for (int t = 0; t < a.GetNumTriangles(); ++t) {
        const CORVAMeshTri& x = a.m_vTriangles[static_cast<size_t>(t)];
        const CORVAMeshTri& y = b.m_vTriangles[static_cast<size_t>(t)];
        ASSERT_TRUE(x.i0 == y.i0 && x.i1 == y.i1 && x.i2 == y.i2 && x.tag == y.tag && x.nx == y.nx && x.ny == y.ny &&
                    x.nz == y.nz)
            << t;
    }
    // Every hole closed, the rim left open.
    const auto check = CheckMesh(a);
    EXPECT_TRUE(check.oriented && check.edgeManifold && check.noDegenerate) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 2 * (31 + 21));
}

TEST(CTovak_MATriangulation, InverseDistanceWeightsSkipCoincidentPoints)
{
    CTovak_MATriangulation tri;
    CORVAPt p, a, b;
    a.x = 2.0f;
    b = p;
    std::vector<CORVAPt*> list{&a, &b};
    std::vector<float> weights{9.0f};
    float sum = -1.0f;
    tri.InverseDistanceWeights(p, list, weights, sum);
    EXPECT_EQ(weights, std::vector<float>({9.0f, 0.5f, 0.0f}));
    EXPECT_FLOAT_EQ(sum, 0.5f);
}

// The command, which no id enters: its dialog, its undo step and its result.
class MinAreaCommandTest : public orvena::test::ScannerCommandTest {};

TEST_F(MinAreaCommandTest, FillsTheSmallLoopsOfEachMeshUntilUndone)
{
    CObjTriMesh* mesh = Add(GridWithHoles(20, 3, {{1, 1, 3, 1}, {6, 1, 4, 1}}), "jaw");
    mesh->SetDisplayMode(2);
    CObjPtCloud* cloud = Add(CObjPtCloud(), "points");
    CTovak_MATriangulation tri;
    tri.m_pDoc = &doc;
    Cancel(orvena::platform::dlg::SingleParamTemplate);
    tri.MinAreaTriangulation({mesh, cloud});
    EXPECT_EQ(Count(), 2);

    Answer("Min Area Triangulation", "Max Number of Border Points:", "", 10.0f, 10.9f, false);
    tri.MinAreaTriangulation({mesh, cloud});
    EXPECT_TRUE(log.services.ui.Done());
    const auto filled = WithStatus("Filled");
    ASSERT_EQ(filled.size(), 1u);
    const auto* result = dynamic_cast<CObjTriMesh*>(filled[0]);
    ASSERT_NE(result, nullptr);
    // Only the 8-point loop is below 10 points (the value truncated).
    EXPECT_EQ(result->GetNumTriangles(), mesh->GetNumTriangles() + 6);
    EXPECT_EQ(result->GetDisplayMode(), 2);
    EXPECT_EQ(Count(), 2);   // the mesh replaced, the cloud passed over
    ExpectReady();
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(WithStatus("Filled").empty());
}

}   // namespace
