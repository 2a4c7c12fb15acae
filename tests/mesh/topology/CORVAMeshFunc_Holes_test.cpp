/*
 * Checks how boundary loops are found, how holes of three and four edges are closed, and the
 * commands built on both. Most direct tests cut triangles out of a known shape with Without,
 * collect the loops through the fixture, and pass mesh and loop to the function under test. Loop
 * points name mesh edges through their tags, so a loop belongs to the mesh it was taken from. The
 * closing functions hand back new triangles in a list, while FillSmallHoles changes the mesh
 * itself. The command tests run the same work on a document, with scripted dialogs, status texts
 * and Undo.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

// The monitor belongs to `log`, which is declared before `func`: it exists when the constructor
// body connects the two, and it is destroyed after `func`.
class HolesTest : public ::testing::Test {
protected:
    HolesTest() { func.m_pMonitor = log.Monitor(); }

    // The loops of at most maxPoints points (all for -1), owned by the test.
    std::vector<std::unique_ptr<CObjPtCloud>> Loops(CObjTriMesh& mesh, int maxPoints = -1)
    {
        // GetMeshBoundaries hands out raw pointers that the caller has to delete. Moving them into
        // unique_ptr frees them even when an ASSERT ends the test early.
        std::vector<CObjPtCloud*> found;
        func.GetMeshBoundaries(mesh, found, maxPoints);
        std::vector<std::unique_ptr<CObjPtCloud>> out;
        for (CObjPtCloud* c : found)
            out.emplace_back(c);
        return out;
    }

    LogCapture log;
    CORVAMeshFunc func;
};

std::array<int, 3> Rotated(const CORVAMeshTri& t)
{
    // The same cyclic order, starting at the smallest index.
    std::array<int, 3> c{t.i0, t.i1, t.i2};
    // Rotation keeps the orientation, which sorting would lose: (2, 0, 1) becomes (0, 1, 2), while
    // the reversed (0, 2, 1) stays different from it.
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    return c;
}

CObjTriMesh Without(const CObjTriMesh& mesh, std::vector<int> triangles)
{
    CObjTriMesh out = mesh;
    // Largest index first, so that an erase does not shift the ones still to come. For {8, 9},
    // erasing 8 first would move triangle 9 to place 8, and the next erase would hit the old
    // triangle 10. Indices must be distinct for the same reason.
    std::sort(triangles.rbegin(), triangles.rend());
    for (int t : triangles)
        out.m_vTriangles.erase(out.m_vTriangles.begin() + t);
    // Tables built for the old triangles no longer fit the shifted numbering. The points stay,
    // even those that no triangle uses now.
    out.DeleteMeshEdges();
    return out;
}

// Kite (0,0) (1,-2) (2,0) (1,2) split along the short diagonal 0-2.
CObjTriMesh KiteAlongShortDiagonal()
{
    // The diagonal 0-2 has length 2 and is already the inner edge; 1-3 has length 4.
    return MeshFrom({{0, 0, 0}, {1, -2, 0}, {2, 0, 0}, {1, 2, 0}}, {{0, 1, 2}, {0, 2, 3}});
}

// The same kite relabelled so that its loop starts on the long diagonal and
// the short one (1-3) holds the two triangles.
CObjTriMesh KiteAlongOtherDiagonal()
{
    return MeshFrom({{1, -2, 0}, {2, 0, 0}, {1, 2, 0}, {0, 0, 0}}, {{0, 1, 3}, {1, 2, 3}});
}

// A flat grid of 3 x 3 parallelograms (sheared by `shear` along x) without
// the two triangles of the middle cell: one four-sided hole whose diagonals
// differ in length.
CObjTriMesh ShearedGridWithMiddleHole(float shear)
{
    CObjTriMesh mesh = MakeGrid(3, 3);
    // With a shear of 0.5 the middle cell becomes (1.5, 1) (2.5, 1) (3, 2) (2, 2). Its squared
    // diagonals are 3.25 from the lower left corner and 1.25 from the lower right; a shear of -0.5
    // swaps the two.
    for (CORVAPt& p : mesh.m_vPoints)
        p.x += shear * p.y;
    // Cell (1, 1) holds triangles 8 and 9 (two per cell, row by row).
    CObjTriMesh out = Without(mesh, {8, 9});
    out.UpdateNormals(false);
    out.ComputeBoundingBox();
    return out;
}

bool HasEdge(const CObjTriMesh& mesh, int a, int b)
{
    // Two different corners of a triangle are joined by one of its edges, so holding both is
    // enough. The direction of the edge does not matter.
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (t.CornerSlot(a) >= 0 && t.CornerSlot(b) >= 0)
            return true;
    return false;
}

// The squared length orders the diagonals as the length would, without a square root.
float Distance2(const CObjTriMesh& mesh, int a, int b)
{
    const CORVAPt& p = mesh.m_vPoints[a];
    const CORVAPt& q = mesh.m_vPoints[b];
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
}

// ---- boundary loops --------------------------------------------------------------------

TEST_F(HolesTest, LongestBoundaryIsTheFirstOfEqualLoopsAndNoneForAClosedMesh)
{
    CObjTriMesh ring = MakeAnnulus(8);
    auto loops = Loops(ring);
    ASSERT_EQ(loops.size(), 2u);
    // The premise of the test: with equal point counts, the first loop must win. Comparing tags
    // below shows which loop was taken, which the counts could not.
    ASSERT_EQ(loops[0]->GetNumPoints(), loops[1]->GetNumPoints());
    CObjPtCloud longest;
    EXPECT_EQ(func.GetLongestMeshBoundary(ring, longest), 0);
    EXPECT_EQ(Tags(longest), Tags(*loops[0]));
    EXPECT_TRUE(PointsOnTheirVertices(ring, longest));

    CObjTriMesh open = MakeCubeWithHole();
    EXPECT_EQ(func.GetLongestMeshBoundary(open, longest), 0);
    EXPECT_EQ(longest.GetNumPoints(), 4);

    CObjTriMesh closed = MakeCube();
    EXPECT_EQ(func.GetLongestMeshBoundary(closed, longest), -1);
    // The four points are left from the open cube. A caller therefore has to look at the -1 and
    // not at the output.
    EXPECT_EQ(longest.GetNumPoints(), 4) << "the output stays as it was";
    CObjTriMesh empty;
    EXPECT_EQ(func.GetLongestMeshBoundary(empty, longest), -1);
}

TEST_F(HolesTest, SharedHoleTrianglesTellRimsFromHoles)
{
    const struct {
        const char* name;
        CObjTriMesh mesh;
        int shared;
    } cases[] = {
        {"lone triangle", MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), 3},
        {"two-triangle quad", MakeStrip(1), 2},
        {"triangle hole in a tetrahedron", Without(MakeTetrahedron(), {3}), 0},
        {"top of a cube", MakeCubeWithHole(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = c.mesh;
        auto loops = Loops(mesh);
        ASSERT_EQ(loops.size(), 1u);
        std::vector<int32_t> triangles;
        // A hole has a different triangle behind each of its edges and counts 0. In the lone
        // triangle one triangle holds all three loop edges, and in the quad two triangles hold two
        // each, which gives 3 and 2.
        EXPECT_EQ(func.CountSharedHoleTriangles(mesh, *loops[0], triangles), c.shared);
        ASSERT_EQ(triangles.size(), loops[0]->m_vPoints.size());
        // Each entry is a triangle that holds that loop edge.
        const std::vector<int> v = EdgeStartVertices(mesh, *loops[0]);
        for (size_t i = 0; i < v.size(); ++i) {
            ASSERT_GE(triangles[i], 0);
            const CORVAMeshTri& t = mesh.m_vTriangles[triangles[i]];
            EXPECT_GE(t.CornerSlot(v[i]), 0);
            EXPECT_GE(t.CornerSlot(v[(i + 1) % v.size()]), 0);
        }
    }
}

// ---- closing ---------------------------------------------------------------------------

TEST_F(HolesTest, AThreeSidedHoleGetsTheDeletedTrianglesOrientation)
{
    const CObjTriMesh shapes[] = {MakeTetrahedron(), MakeSphere(4, 6), MakeCube()};
    for (const CObjTriMesh& shape : shapes) {
        for (int t = 0; t < shape.GetNumTriangles(); ++t) {
            SCOPED_TRACE(t);
            // Each triangle of each shape is taken out once, which gives holes at poles, along
            // bands and on flat faces. The deleted triangle is the expected answer.
            CObjTriMesh mesh = Without(shape, {t});
            auto loops = Loops(mesh);
            ASSERT_EQ(loops.size(), 1u) << log.Text();
            std::vector<CORVAMeshTri> added;
            ASSERT_EQ(func.CloseThreeSidedHole(mesh, *loops[0], added), 0);
            ASSERT_EQ(added.size(), 1u);
            // The loop may start at any corner of the hole, so the corners are compared up to
            // rotation.
            EXPECT_EQ(Rotated(added[0]), Rotated(shape.m_vTriangles[t]));
            EXPECT_EQ(added[0].tag, 0);
            const CORVAMeshTri& old = shape.m_vTriangles[t];
            // A dot product of 1 between two unit normals means the same direction; a reversed
            // triangle would give -1.
            EXPECT_NEAR(added[0].nx * old.nx + added[0].ny * old.ny + added[0].nz * old.nz, 1.0f, 1e-5f);
        }
    }
}

TEST_F(HolesTest, FourSidedHoleDiagonals)
{
    const struct {
        const char* name;
        CObjTriMesh mesh;
        int diagonal;
    } cases[] = {
        // An edge of two triangles already: the other diagonal, even when longer.
        {"short diagonal 0-2 is a full inner edge", KiteAlongShortDiagonal(), 1},
        {"short diagonal 1-3 is a full inner edge", KiteAlongOtherDiagonal(), 0},
        {"square: equal diagonals", MakeCubeWithHole(), 1},
        {"parallelogram leaning right", ShearedGridWithMiddleHole(0.5f), -2},
        {"parallelogram leaning left", ShearedGridWithMiddleHole(-0.5f), -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = c.mesh;
        // Loops of at most four points: the grids' outer rim is left out.
        auto loops = Loops(mesh, 4);
        ASSERT_EQ(loops.size(), 1u);
        ASSERT_EQ(loops[0]->GetNumPoints(), 4);
        const std::vector<int> v = EdgeStartVertices(mesh, *loops[0]);
        const int chosen = func.ChooseFourSidedHoleDiagonal(mesh, *loops[0]);
        // Values 0 and 1 name the diagonals v[0]-v[2] and v[1]-v[3]. The -2 of the sheared grids
        // means that the expected one is worked out from the lengths.
        if (c.diagonal >= 0) {
            EXPECT_EQ(chosen, c.diagonal);
        } else {
            // No diagonal is an edge yet: the shorter one.
            const int shorter = Distance2(mesh, v[0], v[2]) < Distance2(mesh, v[1], v[3]) ? 0 : 1;
            // With equal lengths `shorter` would be 1 by default and prove nothing, so the premise
            // is checked first.
            ASSERT_NE(Distance2(mesh, v[0], v[2]), Distance2(mesh, v[1], v[3]));
            EXPECT_EQ(chosen, shorter);
        }
    }
}

TEST_F(HolesTest, FourSidedHolesCloseAcrossTheChosenDiagonalWithConsistentOrientation)
{
    const CObjTriMesh shapes[] = {MakeCubeWithHole(), ShearedGridWithMiddleHole(0.5f),
                                  ShearedGridWithMiddleHole(-0.5f)};
    for (const CObjTriMesh& shape : shapes) {
        CObjTriMesh mesh = shape;
        auto loops = Loops(mesh);
        // The open cube has 10 triangles and its hole is the one loop. A sheared grid has 18 - 2 =
        // 16 triangles and two loops, the outer rim and then the hole, so back() is the hole in
        // both.
        ASSERT_EQ(loops.size(), shape.GetNumTriangles() == 10 ? 1u : 2u);
        const CObjPtCloud& hole = *loops.back();
        ASSERT_EQ(hole.GetNumPoints(), 4);
        // The vertices are looked up before the mesh grows. Appending at the end keeps the old
        // triangle numbers, so they stay valid afterwards.
        const std::vector<int> v = EdgeStartVertices(mesh, hole);
        const int s = func.ChooseFourSidedHoleDiagonal(mesh, hole);
        std::vector<CORVAMeshTri> added;
        ASSERT_EQ(func.CloseFourSidedHole(mesh, hole, added), 0);
        ASSERT_EQ(added.size(), 2u);
        // CloseFourSidedHole leaves the mesh as it is; the caller adds the triangles and drops the
        // tables, which do not know them.
        mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), added.begin(), added.end());
        mesh.DeleteMeshEdges();
        // For s = 0 the new edge is v[0]-v[2] and v[1]-v[3] must be absent; for s = 1 it is the
        // other way round.
        EXPECT_TRUE(HasEdge(mesh, v[s], v[s + 2]));
        EXPECT_FALSE(HasEdge(mesh, v[1 - s], v[3 - s]));
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.oriented && check.edgeManifold && check.noDegenerate) << check.Describe();
        // The cube is closed now. The grid keeps its outer rim of 4 * 3 = 12 edges.
        EXPECT_EQ(check.boundaryEdges, shape.GetNumTriangles() == 10 ? 0 : 12);
    }
}

TEST_F(HolesTest, LoopsThatDoNotFitAreRefused)
{
    CObjTriMesh mesh = MakeCubeWithHole();
    auto loops = Loops(mesh);
    std::vector<CORVAMeshTri> added;
    EXPECT_EQ(func.CloseThreeSidedHole(mesh, *loops[0], added), -1) << "four points";
    CObjPtCloud bad = *loops[0];
    // The mesh has 10 triangles, so edge codes 3 * t + k run from 0 to 29. The tag becomes 30, the
    // first one that names no edge.
    bad.m_vPoints[2].tag = 3 * mesh.GetNumTriangles();
    EXPECT_EQ(func.CloseFourSidedHole(mesh, bad, added), -1);
    EXPECT_EQ(func.ChooseFourSidedHoleDiagonal(mesh, bad), -1);
    EXPECT_TRUE(added.empty());
}

// ---- small tools -----------------------------------------------------------------------

TEST_F(HolesTest, SharedEdgeValuesComeFromTheLowerTriangle)
{
    CObjTriMesh mesh = MakeSphere(3, 5);
    mesh.m_vTriangles.erase(mesh.m_vTriangles.begin());   // some open edges too
    mesh.DeleteMeshEdges();
    const int nT = mesh.GetNumTriangles();
    std::vector<int32_t> table(3 * nT);
    // The entry for edge k of triangle t is 1000 + 3 * t + k, so a returned value tells which edge
    // it was read from.
    for (int i = 0; i < 3 * nT; ++i)
        table[i] = 1000 + i;
    // The tables were deleted above and have to exist before GetMeshEdges() is dereferenced in the
    // loop.
    mesh.EnsureMeshEdges();
    int shared = 0, open = 0;
    for (int t = 0; t < nT; ++t) {
        for (int k = 0; k < 3; ++k) {
            const int q = mesh.GetMeshEdges()->GetNeighbourIndex(t, k);
            int32_t value = -1;
            const bool got = func.GetSharedEdgeValue(mesh, t, k, table, value);
            // A shared edge is answered from its higher-numbered triangle, with the value stored
            // for the lower one. Open edges and the lower side give false.
            EXPECT_EQ(got, q >= 0 && q < t) << t << "/" << k;
            open += q < 0 ? 1 : 0;
            if (!got)
                continue;
            ++shared;
            // The entry names the same edge in the neighbour, run the other way.
            const int code = value - 1000;
            // Dividing by 3 recovers the triangle and the remainder the corner: 1014 gives code
            // 14, triangle 4, edge 2.
            ASSERT_EQ(code / 3, q);
            const CORVAMeshTri& a = mesh.m_vTriangles[t];
            const CORVAMeshTri& b = mesh.m_vTriangles[q];
            EXPECT_EQ(b.Corner(code % 3), a.Corner((k + 1) % 3));
            EXPECT_EQ(b.Corner((code % 3 + 1) % 3), a.Corner(k));
        }
    }
    EXPECT_EQ(open, 3);
    // A shared edge takes two of the 3 * nT slots and succeeds once; an open edge takes one slot.
    EXPECT_EQ(2 * shared + open, 3 * nT);
    int32_t value = 7;
    // nT is one past the last triangle. The call must refuse it and leave the value alone.
    EXPECT_FALSE(func.GetSharedEdgeValue(mesh, nT, 0, table, value));
    EXPECT_EQ(value, 7);
}

TEST_F(HolesTest, SegmentPlanePointIsTheCrossingOrTheStart)
{
    const float origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    const struct {
        float start[3], end[3], expected[3];
    } cases[] = {
        {{1, 2, -1}, {1, 2, 3}, {1, 2, 0}}, {{0, 0, -2}, {4, 0, 2}, {2, 0, 0}},
        {{1, 1, 1}, {2, 2, 3}, {1, 1, 1}},   // both above the plane
        {{1, 1, 0}, {5, 1, 0}, {1, 1, 0}},   // in the plane
        {{1, 1, 2}, {5, 1, 2}, {1, 1, 2}},   // parallel
    };
    for (const auto& c : cases) {
        // Preset to a value no case expects, so a call that leaves the output unwritten fails,
        // also where there is no crossing. In the first case z runs from -1 to 3, and a quarter of
        // the way gives (1, 2, 0).
        float out[3] = {-9, -9, -9};
        func.SegmentPlanePoint(c.start, c.end, origin, up, out);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(out[a], c.expected[a], 1e-6f);
    }
}

// ---- filling small holes ---------------------------------------------------------------

CObjTriMesh SphereWithHoles()
{
    // Five segments, six rings: taking the five triangles round the south
    // pole leaves a hole of five edges, one triangle of the third band a
    // three-sided hole and the two of a cell of the second band a four-sided
    // one; no two of them touch.
    return Without(MakeSphere(6, 5), {0, 1, 2, 3, 4, 19, 20, 26});
}

TEST_F(HolesTest, FillSmallHolesClosesOnlyHolesOfThreeAndFourEdges)
{
    CObjTriMesh loneTriangle = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // The tetrahedron less one triangle has a real three-sided hole, yet it is expected to stay
    // open with nothing logged; the octahedron with seven triangles is closed.
    CObjTriMesh threeTriangles = Without(MakeTetrahedron(), {0});
    CObjTriMesh octahedronHole =
        MeshFrom({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                 {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {1, 0, 5}, {2, 1, 5}, {3, 2, 5}});
    // The sphere's rims plus a lone triangle and a two-triangle quad far off.
    CObjTriMesh withRims = SphereWithHoles();
    // The loose pieces lie apart from the sphere and share no point with it. Their rims have three
    // and four edges like the holes, but must not be filled.
    withRims.AppendMesh(MeshFrom({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}}));
    CObjTriMesh strip = MakeStrip(1);
    for (CORVAPt& p : strip.m_vPoints)
        p.x += 10;
    withRims.AppendMesh(strip);

    const struct {
        const char* name;
        CObjTriMesh mesh;
        int addedTriangles;
        int boundaryEdgesAfter;
        const char* logLine;   // null: nothing logged
    } cases[] = {
        {"lone triangle", loneTriangle, 0, 3, nullptr},
        {"two-triangle quad", MakeStrip(1), 0, 4, nullptr},
        {"exactly three triangles", threeTriangles, 0, 3, nullptr},
        {"octahedron less one triangle", octahedronHole, 1, 0,
         "all holes: 1, closed 3-sided holes: 1, closed 4-sided holes: 0, remaining holes: 0\n"},
        {"cube with an open top", MakeCubeWithHole(), 2, 0,
         "all holes: 1, closed 3-sided holes: 0, closed 4-sided holes: 1, remaining holes: 0\n"},
        {"sphere with holes of 3, 4 and 5 edges and loose rims", withRims, 3, 5 + 3 + 4,
         "all holes: 4, closed 3-sided holes: 1, closed 4-sided holes: 1, remaining holes: 2\n"},
        {"closed sphere", MakeSphere(4, 5), 0, 0, nullptr},
    };
    // With the loose rims there are five loops: holes of 3, 4 and 5 edges and rims of 3 and 4. The
    // logged 4 matches those of at most four edges. Closing the two holes adds 1 + 2 = 3 triangles
    // and leaves 5 + 3 + 4 = 12 open edges.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        CObjTriMesh mesh = c.mesh;
        const MeshCheck before = CheckMesh(mesh);
        func.FillSmallHoles(mesh);
        EXPECT_EQ(mesh.GetNumTriangles(), c.mesh.GetNumTriangles() + c.addedTriangles);
        // The old triangles stay as they were, in their places.
        for (int t = 0; t < c.mesh.GetNumTriangles(); ++t)
            ASSERT_EQ(Rotated(mesh.m_vTriangles[t]), Rotated(c.mesh.m_vTriangles[t]));
        const MeshCheck after = CheckMesh(mesh);
        EXPECT_EQ(after.boundaryEdges, c.boundaryEdgesAfter) << after.Describe();
        EXPECT_TRUE(after.oriented && after.edgeManifold && after.vertexManifold && after.noDegenerate)
            << after.Describe();
        EXPECT_EQ(before.oriented, after.oriented);
        if (c.logLine)
            EXPECT_TRUE(log.Contains(c.logLine)) << log.Text();
        else
            EXPECT_FALSE(log.Contains("all holes:")) << log.Text();
        if (c.addedTriangles > 0) {
            EXPECT_EQ(mesh.GetMeshEdges(), nullptr) << "the adjacency of the old triangles is gone";
            for (int t = c.mesh.GetNumTriangles(); t < mesh.GetNumTriangles(); ++t) {
                const CORVAMeshTri& tri = mesh.m_vTriangles[t];
                EXPECT_EQ(tri.tag, 0);
                EXPECT_NEAR(tri.nx * tri.nx + tri.ny * tri.ny + tri.nz * tri.nz, 1.0f, 1e-5f);
            }
        }
    }
}

// ---- commands ---------------------------------------------------------------------------

class HolesCommandTest : public ::testing::Test {
protected:
    // `log` also holds the scripted services, so it is declared first and destroyed last. The
    // override refers to `doc` and `view` and ends before either.
    LogCapture log;
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
};

TEST_F(HolesCommandTest, FillSmallHolesReplacesEachMeshAndUndoBringsItBack)
{
    auto* mesh = new CObjTriMesh(MakeCubeWithHole());
    mesh->SetName("Scan");
    mesh->SetDisplayMode(dispWireframe);
    doc.AddObject(nullptr, mesh, 0);
    // A point cloud in the selection must be passed over without stopping the command. It accounts
    // for the second object counted below.
    auto* cloud = new CObjPtCloud();
    doc.AddObject(nullptr, cloud, 0);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();

    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fill Small Holes");
        EXPECT_FALSE(m.GetBool(dlg::KeepOldDataCheck));
        return true;
    });
    func.FillSmallHolesCommand({mesh, cloud});
    EXPECT_TRUE(log.services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, mesh);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetStatus(), "Filled");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    // The open cube's 10 triangles and two for its top.
    EXPECT_EQ(result->GetNumTriangles(), 12);
    EXPECT_EQ(CheckMesh(*result).boundaryEdges, 0);
    EXPECT_EQ(mesh->GetNumTriangles(), 10) << "the source is left as it was";
    EXPECT_EQ(log.services.status.Texts(0), (std::vector<std::string>{"Filling small holes...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fill Small Holes");

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    // Undo must bring back the same source object under its old id and take the result out of the
    // document.
    EXPECT_EQ(doc.GetObjects().FindById(mesh->GetId()), mesh);
    EXPECT_EQ(doc.GetObjects().FindById(result->GetId()), nullptr);
}

TEST_F(HolesCommandTest, FillSmallHolesKeepsTheSourceWhenToldAndCancelChangesNothing)
{
    auto* mesh = new CObjTriMesh(MakeCubeWithHole());
    doc.AddObject(nullptr, mesh, 0);
    CORVAMeshFunc func;
    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return false; });
    // Cancel comes first, so the count of 1 also shows that the second run starts from an
    // untouched document.
    func.FillSmallHolesCommand({mesh});
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);

    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        m.SetBool(dlg::KeepOldDataCheck, true);
        return true;
    });
    func.FillSmallHolesCommand({mesh});
    EXPECT_TRUE(log.services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
}

TEST_F(HolesCommandTest, OlderGetMeshBoundariesAddsEveryLoopInColour255)
{
    auto* ring = new CObjTriMesh(MakeAnnulus(6));
    ring->SetName("Ring");
    // A closed mesh adds no cloud and must not stop the command; it still logs its count of 0.
    auto* cube = new CObjTriMesh(MakeCube());
    doc.AddObject(nullptr, ring, 0);
    doc.AddObject(nullptr, cube, 0);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    func.GetMeshBoundariesCommand({ring, cube});

    std::vector<CObjPtCloud*> added;
    // The document holds the two meshes as well, so the clouds are picked out by type, in the
    // order in which they were added.
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (auto* c = dynamic_cast<CObjPtCloud*>(o))
            added.push_back(c);
    ASSERT_EQ(added.size(), 2u);
    const float defaultPointSize = CObjPtCloud().GetPointSize();
    for (size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(added[i]->GetName(), "Ring");
        EXPECT_EQ(added[i]->GetStatus(), "Boundary " + std::to_string(i));
        EXPECT_EQ(added[i]->GetNumPoints(), 6);
        EXPECT_EQ(added[i]->GetColor(), 255u);
        EXPECT_EQ(added[i]->GetDisplayMode(), dispPolyline);
        EXPECT_TRUE(added[i]->m_cDrawFlags & CObjPtCloud::drawClosed);
        // The index is the cloud's own id, so the two loops of one mesh do not share it.
        EXPECT_EQ(added[i]->GetMosaicIndex(), added[i]->GetId());
        EXPECT_EQ(added[i]->GetPointSize(), defaultPointSize);
    }
    EXPECT_EQ(doc.GetObjects().FindById(ring->GetId()), ring) << "the meshes stay";
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Get Mesh Boundaries");
    EXPECT_TRUE(log.Contains("MB: 2 boundaries\n")) << log.Text();
    EXPECT_TRUE(log.Contains("MB: 0 boundaries\n")) << log.Text();
    EXPECT_FALSE(log.Contains("Adding boundaries")) << log.Text();
    EXPECT_EQ(log.services.status.Texts(0), (std::vector<std::string>{"Mesh boundaries...", "Ready"}));
}

}   // namespace
