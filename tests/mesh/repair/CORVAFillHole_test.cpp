/*
 * Tests CORVAFillHole on small generated meshes: the search for open borders, then filling and
 * merging, then the document command with its dialog, undo and Escape. The mesh tests build a grid
 * or sphere whose holes are known, run the filler and compare the number of open border edges
 * left, so a closed hole shows as its edges gone from the total. A filler keeps its list of holes
 * between calls, so a search has to come before holes are read or filled by index. The command
 * tests run against test services and a document installed as the current one for the length of
 * each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/FreshTables.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

constexpr float SphereRadius = 10.0f;

// Sets the process-wide thread override for one scope. The destructor writes 0 instead of the
// value found on entry, so an inner scope would also end the outer one's setting; do not nest
// them.
class ThreadOverride {
public:
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

// The sphere is built on first use and then shared by the tests, hence the const reference: a test
// that changes the mesh has to copy it first. Its four open borders have 3, 4, 30 and 500 points.
const CObjTriMesh& HoledSphere()
{
    static const CObjTriMesh sphere = MakeSphereWithHoles(SphereRadius, 120, 10);
    return sphere;
}

// Sorting the counts makes the result independent of the order in which the filler lists its
// holes, so callers can compare it with a fixed ascending list.
std::vector<int> BorderSizes(CORVAFillHole& filler)
{
    std::vector<int> sizes;
    for (int i = 0; i < filler.GetNumHoles(); ++i)
        sizes.push_back(filler.GetHoleBoundary(i)->GetNumPoints());
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// Passes only if the mesh is well formed and has exactly the given number of open border edges. A
// 10 by 10 grid with its hole filled expects 40, the rim alone; a closed sphere expects 0.
void ExpectSound(const CObjTriMesh& mesh, int boundaryEdges, const std::string& what)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented)
        << what << ": " << check.Describe();
    EXPECT_EQ(check.boundaryEdges, boundaryEdges) << what << ": " << check.Describe();
}

// ---- search --------------------------------------------------------------------------------

TEST(FillHoleSearch, SphereHolesAreFoundByEveryMeasureSortedAscending)
{
    CObjTriMesh mesh(HoledSphere());
    CORVAFillHole filler;
    // One search: the measure, its upper limit and the point counts of the borders it should find.
    // A limit of -1 finds all four. The limit itself still counts as inside: 4 points keeps the
    // 4-point border and 500 keeps the 500-point one.
    struct Row {
        int kind;
        float limit;
        std::vector<int> borders;
    };
    // Areas: the triangle and the quad are far below 0.1 mm², the block about
    // 1.5 mm², the cap about 21 mm²; lengths and counts follow the borders.
    const Row rows[] = {
        {CORVAFillHole::KindArea, -1.0f, {3, 4, 30, 500}},        {CORVAFillHole::KindArea, 5.0f, {3, 4, 30}},
        {CORVAFillHole::KindBorderLength, 10.0f, {3, 4, 30}},     {CORVAFillHole::KindPointCount, 4.0f, {3, 4}},
        {CORVAFillHole::KindPointCount, 500.0f, {3, 4, 30, 500}},
    };
    // The same filler serves all rows, so each search must replace the holes of the one before;
    // leftovers would show up in the count and in the border sizes.
    for (const Row& row : rows) {
        EXPECT_EQ(filler.FindSortedHoles(mesh, row.limit, row.kind), static_cast<int>(row.borders.size()))
            << row.kind << " " << row.limit;
        EXPECT_EQ(BorderSizes(filler), row.borders) << row.kind << " " << row.limit;
        for (int i = 1; i < filler.GetNumHoles(); ++i)
            EXPECT_LE(filler.GetHoleSize(i - 1), filler.GetHoleSize(i));
        for (int i = 0; i < filler.GetNumHoles(); ++i)
            EXPECT_EQ(filler.GetHoleBoundary(i)->GetStatus(), "Boundary " + std::to_string(i));
    }
    // The checks from here on use the four holes left by the last row, sorted by point count.
    // Valid indices are 0 to 3, so -1 and 4 are just outside, and index 3 is the 500-point border.
    EXPECT_EQ(filler.GetHoleSize(-1), -1.0f);
    EXPECT_EQ(filler.GetHoleSize(filler.GetNumHoles()), -1.0f);
    EXPECT_EQ(filler.GetHolePatch(filler.GetNumHoles()), nullptr);
    EXPECT_EQ(filler.FillOneHole(-1, 0, 1), CORVAFillHole::Failed);
    EXPECT_EQ(filler.FillOneHole(filler.GetNumHoles(), 0, 1), CORVAFillHole::Failed);
    // The point maximum refuses borders of that many points or more.
    EXPECT_EQ(filler.FillOneHole(filler.GetNumHoles() - 1, 500, 1), CORVAFillHole::Failed);
}

TEST(FillHoleSearch, ALoneTriangleBesideAMeshIsAnIslandNotAHole)
{
    // The 6 by 6 grid lacks a block of 2 by 2 cells. The triangle added next starts at x = 10,
    // clear of the grid, so its three edges form a third border loop.
    CObjTriMesh mesh = MakeGridWithHole(6, 6, 2, 2, 2, 2);
    for (const auto& [x, y] : {std::pair{10.0f, 0.0f}, std::pair{11.0f, 0.0f}, std::pair{10.0f, 1.0f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        mesh.m_vPoints.push_back(p);
    }
    // Counted after the three points were added, so n - 3 to n - 1 are exactly those points.
    const int n = mesh.GetNumPoints();
    mesh.m_vTriangles.emplace_back(n - 3, n - 2, n - 1);
    // The mesh was edited by hand, so its normals and bounding box are brought up to date before
    // the filler sees it.
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    LogCapture log;
    CORVAFillHole filler;
    filler.m_pMonitor = log.Monitor();
    // The rim (24 points, 36 mm²) and the square hole (8 points, 4 mm²) stay.
    EXPECT_EQ(filler.FindHoles(mesh, -1.0f, 1), 2);
    EXPECT_EQ(BorderSizes(filler), (std::vector<int>{8, 24}));
    EXPECT_TRUE(log.Contains("Deleted 1/3 islands and degenerated holes\n")) << log.Text();

    CObjTriMesh filled;
    // The area limit of 10 lies between the square hole (4) and the rim (36), so only the square
    // is filled. The triangle's 3 edges stay open beside the rim's 24.
    ASSERT_EQ(filler.FillHoles(mesh, filled, 1, 10.0f, 0), CORVAFillHole::Done);
    ExpectSound(filled, 24 + 3, "grid with a lone triangle");
}

// ---- fills ---------------------------------------------------------------------------------

TEST(FillHoles, SquareHoleInAPlaneGetsAFlatPatchAndTheRimStaysOpen)
{
    CObjTriMesh mesh = MakeGridWithHole(10, 10, 3, 3, 4, 4);
    const int before = mesh.GetNumTriangles();
    CORVAFillHole filler;
    // Source and target are the same mesh here, so this also covers filling in place. The hole's
    // area is 16 and the rim's 100, on either side of the limit of 50.
    ASSERT_EQ(filler.FillHoles(mesh, mesh, 1, 50.0f, 0), CORVAFillHole::Done);
    ExpectSound(mesh, 40, "plane");
    EXPECT_GT(mesh.GetNumTriangles(), before);
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    // A single hole carries -2 on its merged triangles.
    EXPECT_EQ(mesh.m_vTriangles.back().tag, -2);
    // A second run finds only the rim, which is over the limit.
    const int filled = mesh.GetNumTriangles();
    // Done is also the answer when no hole is under the limit; the unchanged triangle count shows
    // that nothing was added.
    ASSERT_EQ(filler.FillHoles(mesh, mesh, 1, 50.0f, 0), CORVAFillHole::Done);
    EXPECT_EQ(mesh.GetNumTriangles(), filled);
}

TEST(FillHoles, EverySphereHoleClosesWithAPatchNearTheSphere)
{
    const CObjTriMesh& source = HoledSphere();
    for (int kind : {CORVAFillHole::KindArea, CORVAFillHole::KindPointCount}) {
        CObjTriMesh mesh;
        CORVAFillHole filler;
        ASSERT_EQ(filler.FillHolesOfKind(source, mesh, kind, -1.0f, 0), CORVAFillHole::Done);
        ExpectSound(mesh, 0, "sphere");
        for (int i = 0; i < filler.GetNumHoles(); ++i)
            EXPECT_NE(filler.GetHolePatch(i), nullptr) << i;
        // New vertices of the small holes lie on the sphere; the cap's are
        // globally faired towards it (its flat filling lies 0.34 mm inside;
        // the border cells, 8 times longer across than along the border,
        // leave the faired cap's middle up to 0.29 mm outside).
        for (int i = 0; i < filler.GetNumHoles(); ++i) {
            const CObjTriMesh& patch = *filler.GetHolePatch(i);
            // The point count of the patch tells the cap from the small holes, since only the
            // cap's patch is expected to exceed 500 points.
            const float tolerance = patch.GetNumPoints() > 500 ? 0.3f : 0.02f;
            for (const CORVAPt& p : patch.m_vPoints)
                EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), SphereRadius, tolerance) << i;
        }
    }
}

// Neither the thread count nor which holes are filled first, one at a time
// with every thread inside (long borders), changes the filled mesh.
TEST(FillHoles, TheFilledMeshDoesNotDependOnTheThreadCount)
{
    // The second value goes into m_nOwnThreadsPoints. At 100 only the 500-point border is longer
    // than the setting; at 20 the 30-point border is too. This varies which holes are filled on
    // their own.
    struct Run {
        int threads;
        int ownThreadsPoints;
    };
    const Run runs[] = {{1, CORVAFillHole::OwnThreadsPoints}, {8, CORVAFillHole::OwnThreadsPoints}, {8, 100}, {1, 20}};
    std::vector<CObjTriMesh> results;
    for (const Run& run : runs) {
        // Lives for one pass of the loop, so the override is back at 0 before the next run sets
        // its own.
        ThreadOverride override(run.threads);
        CObjTriMesh mesh;
        CORVAFillHole filler;
        filler.m_nOwnThreadsPoints = run.ownThreadsPoints;
        ASSERT_EQ(filler.FillHolesOfKind(HoledSphere(), mesh, CORVAFillHole::KindArea, -1.0f, 0), CORVAFillHole::Done);
        results.push_back(std::move(mesh));
    }
    for (size_t r = 1; r < results.size(); ++r) {
        // The first run, one thread with the default setting, is the reference for the others.
        const CObjTriMesh &a = results[0], &b = results[r];
        ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints()) << r;
        ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles()) << r;
        for (int v = 0; v < a.GetNumPoints(); ++v) {
            const CORVAPt &p = a.m_vPoints[v], &q = b.m_vPoints[v];
            // Coordinates are compared with == and no tolerance, because the order of the work
            // must not change even the last bit. Vertex and triangle order have to agree too, as
            // both are compared index by index.
            ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << "run " << r << ", vertex " << v;
        }
        for (int t = 0; t < a.GetNumTriangles(); ++t) {
            const CORVAMeshTri &s = a.m_vTriangles[t], &u = b.m_vTriangles[t];
            ASSERT_TRUE(s.i0 == u.i0 && s.i1 == u.i1 && s.i2 == u.i2 && s.tag == u.tag)
                << "run " << r << ", triangle " << t;
        }
    }
}

// Hole by hole with merging, as the tray's mends fill: after every merge the
// edge tables and the triangle and vertex normals are those of a fresh build
// and of UpdateNormals, to the bit, also when the normals were stale before
// the first merge.
TEST(FillHoles, EachMergedHoleLeavesTheTablesAndNormalsOfAFreshBuild)
{
    CObjTriMesh mesh(HoledSphere());
    // Gives all normals wrong values, so a merge that refreshed only the triangles and vertices
    // around its hole would leave some of these behind and fail the check.
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.nx = t.ny = t.nz = 0.5f;
    for (CORVAPt& p : mesh.m_vPoints)
        p.nx = p.ny = p.nz = -0.5f;
    CORVAFillHole filler;
    const int holes = filler.FindHoles(mesh, -1.0f, 1);
    ASSERT_GE(holes, 3);
    int merged = 0;
    // The tables are checked after each single merge, not just at the end, so a hole that leaves
    // them stale is named by its index. Holes that can't be filled are skipped, but at least three
    // must succeed.
    for (int i = holes - 1; i >= 0; --i) {
        if (filler.FillOneHole(i, 0, 1) != CORVAFillHole::Done)
            continue;
        ++merged;
        ASSERT_TRUE(HasFreshTablesAndNormals(mesh)) << "hole " << i;
    }
    EXPECT_GE(merged, 3);
}

// The loops of two square holes touching at one vertex, joined there into
// one border that passes the vertex twice.
std::unique_ptr<CObjPtCloud> FigureEight(CORVAFillHole& filler, float x, float y)
{
    auto joined = std::make_unique<CObjPtCloud>();
    for (int i = 0; i < 2; ++i) {
        const std::vector<CORVAPt>& loop = filler.GetHoleBoundary(i)->m_vPoints;
        // Finds where the shared vertex sits in this loop. The exact float comparison works
        // because the grid's coordinates are small whole numbers.
        size_t at = 0;
        while (at < loop.size() && !(loop[at].x == x && loop[at].y == y))
            ++at;
        // Copies the loop starting at the shared vertex and wrapping round its end. With two
        // 4-point loops the result has 8 points and the shared vertex stands at positions 0 and 4.
        for (size_t k = 0; k < loop.size(); ++k)
            joined->m_vPoints.push_back(loop[(at + k) % loop.size()]);
    }
    return joined;
}

TEST(FillHoles, ABowTieBorderEndsClosedOrCountedUnfilled)
{
    for (int size : {1, 2, 3}) {
        CObjTriMesh mesh = MakeGridWithTouchingHoles(10, 10, 2, 2, size);
        // Two squares with 4 * size edges each: size 3 gives 24 hole edges beside the rim's 40.
        const int rim = 40, holeEdges = 8 * size;
        LogCapture log;
        CORVAFillHole filler;
        filler.m_pMonitor = log.Monitor();
        ASSERT_EQ(filler.FindHoles(mesh, -1.0f, 0), 3) << size;   // the two squares and the rim
        // The first square starts at 2 and the second where it ends, so for size 1 they touch at
        // (3, 3).
        const float pinch = static_cast<float>(2 + size);
        // The joined border copies its points out of the found holes, so it has to be built before
        // ClearHoles.
        std::unique_ptr<CObjPtCloud> border = FigureEight(filler, pinch, pinch);
        ASSERT_EQ(border->GetNumPoints(), holeEdges);
        filler.ClearHoles();
        // Puts the joined border in as the only hole. FillOneHole takes no mesh, so the earlier
        // FindHoles call is still needed to tie the filler to this one.
        filler.m_vHoles.emplace_back();
        filler.m_vHoles[0].boundary = std::move(border);
        const int result = filler.FillOneHole(0, 0, 1);
        const MeshCheck check = CheckMesh(mesh);
        // Filled means closed: no border edge of the hole may remain.
        if (result == CORVAFillHole::Done) {
            EXPECT_EQ(check.boundaryEdges, rim) << size << ": " << check.Describe();
            EXPECT_TRUE(log.Contains("degenerated triangles")) << log.Text();
        } else {
            EXPECT_TRUE(filler.m_vHoles[0].leavesBorder) << size;
            EXPECT_EQ(check.boundaryEdges, rim + holeEdges) << size << ": " << check.Describe();
        }
        EXPECT_TRUE(check.oriented && check.noDegenerate) << check.Describe();
    }
}

TEST(FillHoles, APatchThatLeavesABorderEdgeDoesNotCloseTheHole)
{
    CObjTriMesh mesh = MakeGridWithHole(6, 6, 2, 2, 2, 2);
    CORVAFillHole filler;
    // Without refinement the patch gets no new vertices, which fixes its triangle count: a simple
    // border of n points takes n - 2, here 8 - 2 = 6.
    filler.m_fRefineFactor = 0.0f;
    ASSERT_EQ(filler.FindHoles(mesh, 10.0f, 1), 1);
    // The last argument of 0 keeps the patch apart from the mesh until MergeAllPatches; elsewhere
    // 1 merges at once.
    ASSERT_EQ(filler.FillOneHole(0, 0, 0), CORVAFillHole::Done);
    // Works on a copy, so taking a triangle away below does not damage the patch that is merged at
    // the end.
    CObjTriMesh patch(*filler.GetHolePatch(0));
    // The bare best-weight filling of 8 points: 6 triangles.
    ASSERT_EQ(patch.GetNumTriangles(), 6);
    EXPECT_TRUE(filler.ClosesHole(*filler.GetHoleBoundary(0), patch));
    patch.m_vTriangles.pop_back();
    EXPECT_FALSE(filler.ClosesHole(*filler.GetHoleBoundary(0), patch));
    // Merging closes the hole.
    filler.MergeAllPatches();
    ExpectSound(mesh, 24, "merged square hole");
}

TEST(FillHoles, UnmarkedHolesOnlyAreFilled)
{
    // Both holes open; the vertices around the first are marked, so only the
    // second is filled.
    CObjTriMesh both = WithoutTriangles(MakeGrid(12, 12), [](int t) {
        // Each cell has two consecutive triangles, so t / 2 is the cell, its remainder by 12 the
        // column and its quotient the row. Triangle 53 gives cell 26, column 2 and row 2, which is
        // removed.
        const int i = (t / 2) % 12, j = (t / 2) / 12;
        return (i >= 2 && i < 4 && j >= 2 && j < 4) || (i >= 8 && i < 10 && j >= 8 && j < 10);
    });
    // This loop writes every tag, -1 in the closed square from 2 to 4 and 0 elsewhere, so it has
    // to run before the rim is marked or it would clear those marks.
    for (CORVAPt& p : both.m_vPoints)
        p.tag = p.x <= 4.0f && p.y <= 4.0f && p.x >= 2.0f && p.y >= 2.0f ? -1 : 0;
    // The rim is unmarked too: mark it so that it stays open.
    for (CORVAPt& p : both.m_vPoints)
        if (p.x == 0.0f || p.y == 0.0f || p.x == 12.0f || p.y == 12.0f)
            p.tag = -1;
    CORVAFillHole filler;
    ASSERT_EQ(filler.FillUnmarkedHoles(both), CORVAFillHole::Done);
    // Still open are the rim with 4 * 12 = 48 edges and the marked hole with 8.
    ExpectSound(both, 48 + 8, "unmarked");
    EXPECT_EQ(filler.GetNumHoles(), 1);
}

// ---- command -------------------------------------------------------------------------------

class FillHolesCommandTest : public ::testing::Test {
protected:
    // Member order matters: afx takes the address of doc, so doc is declared first and destroyed
    // after it.
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    ThreadOverride oneThread{1};

    CObjTriMesh* AddMesh(const CObjTriMesh& shape, const std::string& name)
    {
        // The test hands the mesh to the document and never deletes it; the returned pointer is
        // kept to recognise the object later.
        auto* mesh = new CObjTriMesh(shape);
        mesh->SetName(name);
        doc.AddObject(nullptr, mesh, 0);
        return mesh;
    }
    void AnswerLimit(float limit)
    {
        // Queues the answer before the command runs. The limit is captured by value because the
        // callback runs after AnswerLimit has returned. It also checks that the dialog offers 50
        // before overwriting it; returning true accepts the dialog, false cancels it.
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [limit](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Fill Holes Automated");
            EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 50.0);
            m.Field(dlg::SingleParamValue).number = limit;
            return true;
        });
    }
};

TEST_F(FillHolesCommandTest, FillsIntoANewMeshAndUndoBringsTheSourceBack)
{
    CObjTriMesh* source = AddMesh(MakeGridWithHole(10, 10, 3, 3, 4, 4), "Scan");
    source->SetDisplayMode(dispWireframe);
    AnswerLimit(50.0f);
    CORVAFillHole().OnFillHolesAutomated({source});
    EXPECT_TRUE(services.ui.Done());
    // One object, and not the source: the filled mesh has taken its place in the document.
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, source);
    EXPECT_EQ(result->GetStatus(), "Holes filled");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    ExpectSound(*result, 40, "command result");
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Filling holes...", "Ready"}));
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(services.status.Progress().back(), 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fill Holes");

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    // Compares pointers, so undo has to bring back the very same object, not an equal copy. The
    // cancelled run below relies on this when it passes source again.
    EXPECT_EQ(doc.GetObjects().GetFirst(), source);

    // Cancel changes nothing.
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    CORVAFillHole().OnFillHolesAutomated({source});
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(FillHolesCommandTest, EscapeLeavesTheCurrentMeshUnfilledAndKeepsTheEarlierResult)
{
    CObjTriMesh* plane = AddMesh(MakeGridWithHole(10, 10, 3, 3, 4, 4), "Plane");
    CObjTriMesh* sphere = AddMesh(HoledSphere(), "Sphere");
    AnswerLimit(50.0f);
    // The plane's one hole reports 1000; the sphere's first hole is Escape.
    services.status.EscapeAtCall(2);
    CORVAFillHole().OnFillHolesAutomated({plane, sphere});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.GetObjects().FindById(sphere->GetId()), sphere);
    // The replaced plane is gone from the object list but its id is still read here, so the object
    // has to stay alive for undo.
    EXPECT_EQ(doc.GetObjects().FindById(plane->GetId()), nullptr);
    // Stops the test unless exactly one object was created, which also makes the [0] below valid.
    ASSERT_EQ(doc.m_Undo.GetCreatedIds().size(), 1u);
    auto* filled = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindById(doc.m_Undo.GetCreatedIds()[0]));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetName(), "Plane");
    ExpectSound(*filled, 40, "plane before the Escape");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fill Holes");
}

}   // namespace
