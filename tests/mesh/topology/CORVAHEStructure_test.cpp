/*
 * Checks an indexed half-edge structure by filling it from small generated meshes, splitting edges
 * and writing the result back to a mesh. One helper walks all slots and vertices through the
 * public accessors; tests call it after a copy or a split, so a broken link shows up near the step
 * that caused it. Counts, positions and topology of the written mesh are then compared with the
 * input. Further tests cover refused splits, the walk limit, the cleaning done while copying in,
 * and inputs that must leave the structure empty. Each test builds its own meshes and structures,
 * so the tests share no state.
 */
#include "mesh/topology/CORVAHEStructure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/HalfEdgeTestSupport.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

// Links of the indexed structure: whole slots live or dead, the live count,
// mutual opposites along the same edge, outgoing half-edges that start at
// their vertex, and walks that reach every live half-edge leaving a vertex.
::testing::AssertionResult IndexedIsConsistent(const CORVAHEStructure& s)
{
    const int nH = s.GetNumHalfEdges();
    const int nV = s.GetNumVertices();
    if (nH % 3 != 0)
        return ::testing::AssertionFailure() << "half-edge count " << nH;
    int live = 0;
    // Counts the live half-edges per start vertex independently of the outgoing links, so that the
    // walks further down have something to be measured against.
    std::vector<int> leaving(static_cast<size_t>(nV), 0);
    for (int t = 0; t < nH / 3; ++t) {
        // Three consecutive half-edges form one triangle slot, and a negative vertex marks a dead
        // one. The sum of the three comparisons is 3 for a live slot and 0 for a retired one; 1 or
        // 2 means an edit killed part of a triangle.
        const int n = (s.GetHalfEdge(3 * t).vertex >= 0) + (s.GetHalfEdge(3 * t + 1).vertex >= 0) +
                      (s.GetHalfEdge(3 * t + 2).vertex >= 0);
        if (n != 0 && n != 3)
            return ::testing::AssertionFailure() << "slot " << t << " partly dead";
        live += n == 3 ? 1 : 0;
    }
    if (live != s.GetTriangleCount())
        return ::testing::AssertionFailure() << "count " << s.GetTriangleCount() << " live " << live;
    for (int h = 0; h < nH; ++h) {
        const CORVAHEStructure::HalfEdge& e = s.GetHalfEdge(h);
        if (e.vertex >= 0 && e.successor != 0)
            return ::testing::AssertionFailure() << "successor of live " << h;
        if (e.vertex < 0)
            continue;
        const int start = s.StartVertex(h);
        // This range check must come before the lines below, which use both ends as indices into
        // the count vector and the vertex records. Equal ends would be an edge of no length in the
        // topology.
        if (e.vertex >= nV || start < 0 || start >= nV || start == e.vertex)
            return ::testing::AssertionFailure() << "half-edge " << h << " ends";
        ++leaving[static_cast<size_t>(start)];
        if (s.GetVertex(e.vertex).outgoing < 0 || s.GetVertex(start).outgoing < 0)
            return ::testing::AssertionFailure() << "half-edge " << h << " at a vertex without outgoing";
        // A negative opposite marks a border half-edge, which has nothing to match. Otherwise the
        // partner must run the other way between the same two vertices and point back: for h from
        // 4 to 5, the partner goes from 5 to 4 and names h.
        if (e.opposite >= 0) {
            const CORVAHEStructure::HalfEdge& g = s.GetHalfEdge(e.opposite);
            if (g.vertex != start || s.StartVertex(e.opposite) != e.vertex || g.opposite != h)
                return ::testing::AssertionFailure() << "half-edge " << h << " opposite " << e.opposite;
        }
    }
    for (int v = 0; v < nV; ++v) {
        const int out = s.GetVertex(v).outgoing;
        // No outgoing half-edge is fine for a vertex that no live triangle uses, but an error once
        // some live half-edge starts there.
        if (out < 0) {
            if (leaving[static_cast<size_t>(v)] != 0)
                return ::testing::AssertionFailure() << "vertex " << v << " lost its outgoing half-edge";
            continue;
        }
        if (s.GetHalfEdge(out).vertex < 0 || s.StartVertex(out) != v)
            return ::testing::AssertionFailure() << "vertex " << v << " outgoing " << out;
        std::vector<int32_t> walk;
        // A failing walk is accepted when more half-edges leave the vertex than the walk limit
        // allows, since giving up is then the expected answer.
        if (s.GetVertexHalfEdges(v, walk) != 0) {
            if (leaving[static_cast<size_t>(v)] > CORVAHEStructure::WalkLimit)
                continue;
            return ::testing::AssertionFailure() << "walk around " << v << " fails";
        }
        // A shorter walk means that some live half-edges leaving the vertex cannot be reached from
        // its outgoing one, as at a vertex where two separate fans meet.
        if (static_cast<int>(walk.size()) != leaving[static_cast<size_t>(v)])
            return ::testing::AssertionFailure() << "walk around " << v << " misses half-edges";
        for (int32_t e : walk)
            if (s.StartVertex(e) != v)
                return ::testing::AssertionFailure() << "walk around " << v << " leaves it";
    }
    return ::testing::AssertionSuccess();
}

float SurfaceArea(const CObjTriMesh& mesh) { return orvena::objects::ComputeSurfaceArea(mesh); }

// Lists each edge once as (smaller, larger) index. The two triangles at an inner edge name it in
// opposite directions, so ordering the ends lets the set merge them: triangle (2, 0, 1) yields (0,
// 1), (0, 2) and (1, 2). The set also sorts the pairs, which gives the same split order on every
// run.
std::vector<std::pair<int, int>> UndirectedEdges(const CObjTriMesh& mesh)
{
    std::set<std::pair<int, int>> edges;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
            edges.insert({std::min(a, b), std::max(a, b)});
        }
    return {edges.begin(), edges.end()};
}

class CopyOverFixtures : public ::testing::TestWithParam<orvena::test::NamedMesh> {};

// Copy in and straight out: the same points, the same triangles with corners
// (c1, c2, c0), fresh normals, and the mesh's derived data rebuilt.
TEST_P(CopyOverFixtures, CopyInAndOutRotatesCorners)
{
    CObjTriMesh mesh = GetParam().make();
    // A non-zero tag on the input points makes the later check for 0 meaningful: it shows that the
    // tag is not carried through the structure.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 5;
    CORVAHEStructure s;
    s.CopyFromMesh(mesh);
    ASSERT_TRUE(IndexedIsConsistent(s));
    EXPECT_EQ(s.GetTriangleCount(), mesh.GetNumTriangles());
    ASSERT_EQ(s.GetNumVertices(), mesh.GetNumPoints());

    CObjTriMesh out;
    s.CopyToMesh(out);
    // The sizes are asserted, not just expected, because the loops below index both meshes with
    // the input's counts.
    ASSERT_EQ(out.GetNumPoints(), mesh.GetNumPoints());
    ASSERT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles());
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        EXPECT_EQ(out.m_vPoints[i].x, mesh.m_vPoints[i].x);
        EXPECT_EQ(out.m_vPoints[i].y, mesh.m_vPoints[i].y);
        EXPECT_EQ(out.m_vPoints[i].z, mesh.m_vPoints[i].z);
        EXPECT_EQ(out.m_vPoints[i].colour, 0x00D0D0C0u);
        EXPECT_EQ(out.m_vPoints[i].tag, 0);
    }
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri& a = mesh.m_vTriangles[t];
        const CORVAMeshTri& b = out.m_vTriangles[t];
        // Triangle (0, 1, 2) comes out as (1, 2, 0). This is a cyclic shift, so the winding stays
        // the same and the normals must agree with the input's up to rounding.
        EXPECT_EQ(b.i0, a.i1);
        EXPECT_EQ(b.i1, a.i2);
        EXPECT_EQ(b.i2, a.i0);
        EXPECT_NEAR(b.nx, a.nx, 1e-6f);
        EXPECT_NEAR(b.ny, a.ny, 1e-6f);
        EXPECT_NEAR(b.nz, a.nz, 1e-6f);
        EXPECT_EQ(b.tag, 0);
    }
    EXPECT_NE(out.GetMeshEdges(), nullptr);
    EXPECT_EQ(out.m_fBBox[1], mesh.m_fBBox[1]);
    EXPECT_EQ(out.m_fBBox[4], mesh.m_fBBox[4]);
}

// Every edge of the mesh split once, in edge order; the links hold after
// every split, and the result is the same surface (area, orientation,
// Euler characteristic) with one more vertex per edge.
TEST_P(CopyOverFixtures, BisectingEveryEdgeKeepsTheSurface)
{
    CObjTriMesh mesh = GetParam().make();
    const orvena::test::MeshCheck before = orvena::test::CheckMesh(mesh);
    // The list is taken before the first split and stays usable throughout: a split replaces its
    // own edge only, and the original vertices keep their indices.
    const std::vector<std::pair<int, int>> edges = UndirectedEdges(mesh);
    CORVAHEStructure s;
    s.CopyFromMesh(mesh);
    int borderSplits = 0;
    for (const auto& [a, b] : edges) {
        int first = -1, second = -1;
        const int triangles = s.GetTriangleCount();
        int from = a, to = b;
        // The pair has lost its direction, and a border edge has a half-edge one way only. A
        // refusal changes nothing, so the reverse direction can simply be tried next; from and to
        // then record the direction that worked.
        if (s.BisectEdge(a, b, first, second) != 0) {
            from = b;
            to = a;
            ASSERT_EQ(s.BisectEdge(b, a, first, second), 0) << a << "-" << b;
        }
        // The midpoint is appended, so it is the last vertex record.
        const int m = s.GetNumVertices() - 1;
        // A split cuts each triangle at the edge in two: one more triangle on the border, two more
        // inside. The growth therefore tells which kind of edge this was.
        const bool border = s.GetTriangleCount() == triangles + 1;
        borderSplits += border ? 1 : 0;
        EXPECT_EQ(s.GetTriangleCount(), triangles + (border ? 1 : 2));
        // The two returned half-edges carry on along the split edge in its direction, the first
        // from its start to the midpoint and the second from there to its end.
        EXPECT_EQ(s.StartVertex(first), from);
        EXPECT_EQ(s.GetHalfEdge(first).vertex, m);
        EXPECT_EQ(s.StartVertex(second), m);
        EXPECT_EQ(s.GetHalfEdge(second).vertex, to);
        EXPECT_EQ(s.GetVertex(m).x, 0.5f * (s.GetVertex(from).x + s.GetVertex(to).x));
        ASSERT_TRUE(IndexedIsConsistent(s)) << "after " << a << "-" << b;
    }
    EXPECT_EQ(borderSplits, before.boundaryEdges);

    CObjTriMesh out;
    s.CopyToMesh(out);
    const orvena::test::MeshCheck after = orvena::test::CheckMesh(out);
    EXPECT_EQ(out.GetNumPoints(), mesh.GetNumPoints() + static_cast<int>(edges.size()));
    EXPECT_EQ(after.edgeManifold, before.edgeManifold);
    EXPECT_EQ(after.vertexManifold, before.vertexManifold);
    EXPECT_EQ(after.oriented, before.oriented);
    EXPECT_EQ(after.closed, before.closed);
    // Each border edge has become two, while inner edges add none to the border.
    EXPECT_EQ(after.boundaryEdges, 2 * before.boundaryEdges);
    // A border split adds 1 vertex, 2 edges and 1 triangle (1 - 2 + 1 = 0); an inner split adds 1,
    // 3 and 2 (1 - 3 + 2 = 0). The characteristic stays as it was.
    EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(out), orvena::objects::ComputeEulerCharacteristic(mesh));
    EXPECT_NEAR(SurfaceArea(out), SurfaceArea(mesh), 1e-4f * SurfaceArea(mesh));
}

// The generator at the end turns the mesh names into test name suffixes. GoogleTest needs these to
// be unique and made of letters, digits and underscores, hence "cube_with_hole".
INSTANTIATE_TEST_SUITE_P(
    Fixtures, CopyOverFixtures,
    ::testing::Values(orvena::test::NamedMesh{"tetrahedron", [] { return orvena::test::MakeTetrahedron(); }},
                      orvena::test::NamedMesh{"strip", [] { return orvena::test::MakeStrip(3); }},
                      orvena::test::NamedMesh{"annulus", [] { return orvena::test::MakeAnnulus(5); }},
                      orvena::test::NamedMesh{"cube", [] { return orvena::test::MakeCube(); }},
                      orvena::test::NamedMesh{"cube_with_hole", [] { return orvena::test::MakeCubeWithHole(); }},
                      orvena::test::NamedMesh{"sphere", [] { return orvena::test::MakeSphere(4, 6); }}),
    [](const auto& info) { return info.param.name; });

TEST(CORVAHEStructureTest, BisectionCounts)
{
    // Border edge 0 -> 2 of a strip: one triangle and one vertex more.
    CObjTriMesh strip = orvena::test::MakeStrip(2);
    CORVAHEStructure s;
    s.CopyFromMesh(strip);
    int first = -1, second = -1;
    ASSERT_EQ(s.BisectEdge(0, 2, first, second), 0);
    // The strip starts with 4 triangles and 6 points.
    EXPECT_EQ(s.GetTriangleCount(), 5);
    EXPECT_EQ(s.GetNumVertices(), 7);
    EXPECT_EQ(s.GetHalfEdge(first).opposite, -1);
    EXPECT_EQ(s.GetHalfEdge(second).opposite, -1);
    EXPECT_TRUE(IndexedIsConsistent(s));

    // Interior edge 4 -> 5 of a grid: two triangles and one vertex more.
    CObjTriMesh grid = orvena::test::MakeGrid(2, 2);
    CORVAHEStructure g;
    g.CopyFromMesh(grid);
    ASSERT_EQ(g.BisectEdge(4, 5, first, second), 0);
    EXPECT_EQ(g.GetTriangleCount(), 10);
    EXPECT_EQ(g.GetNumVertices(), 10);
    // The 8 triangles use 24 half-edges. The split appends 4 new slots, 12 half-edges, and leaves
    // the 2 old slots in place as dead ones: 12 slots in all, 10 of them live.
    EXPECT_EQ(g.GetNumHalfEdges(), 3 * 8 + 12);
    // Vertices 4 and 5 lie at (1, 1) and (2, 1), so the new vertex 9 is at (1.5, 1).
    EXPECT_EQ(g.GetVertex(9).x, 1.5f);
    EXPECT_EQ(g.GetVertex(9).y, 1.0f);
    EXPECT_GE(g.GetHalfEdge(first).opposite, 0);
    EXPECT_TRUE(IndexedIsConsistent(g));
}

TEST(CORVAHEStructureTest, RetiredHalfEdgesLeadToTheOnesCarryingOnTheirEdges)
{
    // Every half-edge of the grid before the split of the inner edge 4 -> 5
    // still names its edge afterwards, except the split one and its opposite.
    CObjTriMesh grid = orvena::test::MakeGrid(2, 2);
    CORVAHEStructure g;
    g.CopyFromMesh(grid);
    // A half-edge index with the two ends it had before the split. The ends have to be noted now,
    // since a retired half-edge no longer has a valid vertex.
    struct Ends {
        int h, a, b;
    };
    std::vector<Ends> before;
    for (int h = 0; h < g.GetNumHalfEdges(); ++h)
        before.push_back({h, g.StartVertex(h), g.GetHalfEdge(h).vertex});
    int first = -1, second = -1;
    ASSERT_EQ(g.BisectEdge(4, 5, first, second), 0);
    int retired = 0;
    for (const Ends& e : before) {
        // Following a retired index must lead to the live half-edge with the same ends, and a
        // half-edge that was not touched must lead to itself.
        const int found = g.FollowHalfEdge(e.h, e.a, e.b);
        const bool split = (e.a == 4 && e.b == 5) || (e.a == 5 && e.b == 4);
        // The edge now runs 4 -> 9 -> 5, so no single half-edge joins 4 and 5 any more.
        if (split) {
            EXPECT_EQ(found, -1);
            continue;
        }
        ASSERT_GE(found, 0) << e.a << "->" << e.b;
        EXPECT_EQ(found, g.FindHalfEdge(e.a, e.b));
        retired += found != e.h;
    }
    EXPECT_EQ(retired, 4);                          // the outer edges of the two split triangles
    // The half-edge is live but runs 4 -> 9, so asking for it with end 5 must fail.
    EXPECT_EQ(g.FollowHalfEdge(first, 4, 5), -1);   // wrong ends
}

TEST(CORVAHEStructureTest, UnjoinedPairsAreRefusedWithoutChange)
{
    CObjTriMesh strip = orvena::test::MakeStrip(2);
    CORVAHEStructure s;
    s.CopyFromMesh(strip);
    const int halfEdges = s.GetNumHalfEdges();
    const int vertices = s.GetNumVertices();
    // The value 7 is a marker: finding it again at the end shows that a refused split does not
    // write to its output argument.
    int first = 7, second = 7;
    const std::pair<int, int> pairs[] = {
        {0, 5},   // not neighbours
        {2, 0},   // the border edge runs 0 -> 2 only
        {1, 1},
    };
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(s.BisectEdge(a, b, first, second), -1) << a << "-" << b;
        EXPECT_EQ(s.FindHalfEdge(a, b), -1);
    }
    EXPECT_EQ(s.GetNumHalfEdges(), halfEdges);
    EXPECT_EQ(s.GetNumVertices(), vertices);
    EXPECT_EQ(s.GetTriangleCount(), 4);
    EXPECT_EQ(first, 7);
    // The same edge that was refused as 2 -> 0 is still found as 0 -> 2.
    EXPECT_GE(s.FindHalfEdge(0, 2), 0);
}

TEST(CORVAHEStructureTest, WalksGiveUpAboveOneHundredKeepingWhatTheyFound)
{
    // The hub, vertex 0, has 101 half-edges leaving it, one more than a walk will collect. The
    // call reports failure, yet the list keeps the 100 found so far.
    CObjTriMesh mesh = orvena::test::MakeClosedFan(101);
    CORVAHEStructure s;
    s.CopyFromMesh(mesh);
    std::vector<int32_t> walk;
    EXPECT_EQ(s.GetVertexHalfEdges(0, walk), -1);
    EXPECT_EQ(walk.size(), 100u);
    int first, second;
    // An edge that starts at the hub is refused for the same reason.
    EXPECT_EQ(s.BisectEdge(0, 1, first, second), -1);
    // A rim vertex has valence 4 and splits normally.
    EXPECT_EQ(s.BisectEdge(1, 2, first, second), 0);
    EXPECT_TRUE(IndexedIsConsistent(s));

    // Exactly 100 half-edges is the largest valence that still succeeds.
    CObjTriMesh small = orvena::test::MakeClosedFan(100);
    CORVAHEStructure t;
    t.CopyFromMesh(small);
    // Drops the entries of the failed walk, so that the size below counts this walk alone.
    walk.clear();
    EXPECT_EQ(t.GetVertexHalfEdges(0, walk), 0);
    EXPECT_EQ(walk.size(), 100u);
}

class CopyCleaningTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
};

// The bow-tie's shared vertex gets a second record for its second fan,
// 0.001893 mm towards that fan's first triangle; the copy is then manifold.
TEST_F(CopyCleaningTest, SingleVertexConnectionsAreSplit)
{
    CORVAMonitor monitor({services.env.programFolder});
    CObjTriMesh mesh = orvena::test::MakeBowTieFan(3);   // fans (0,1,2)..(0,3,4) and (0,5,6)..(0,7,8)
    // Distinct non-zero tags reveal any tag that the copy changes on the input and does not put
    // back.
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        mesh.m_vTriangles[t].tag = 40 + static_cast<int>(t);
    const std::vector<CORVAMeshTri> trianglesBefore = mesh.m_vTriangles;
    CORVAHEStructure s;
    // The monitor has to be set before the copy, which writes the log line checked at the end.
    s.m_pMonitor = &monitor;
    s.CopyFromMesh(mesh);
    ASSERT_EQ(s.GetNumVertices(), mesh.GetNumPoints() + 1);
    ASSERT_TRUE(IndexedIsConsistent(s));

    const CORVAHEStructure::Vertex& copy = s.GetVertex(mesh.GetNumPoints());
    const CORVAPt& p5 = mesh.m_vPoints[5];
    const CORVAPt& p6 = mesh.m_vPoints[6];
    const float c[3] = {p5.x + p6.x, p5.y + p6.y, p5.z + p6.z};   // 3 x centroid; the centre is 0
    // Dividing by the length leaves a pure direction, so the factor 3 in the sum cancels out. The
    // shift starts at the shared vertex, which lies at the origin, so the copy's position is the
    // shift itself.
    const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    EXPECT_NEAR(copy.x, 0.001893f * c[0] / len, 1e-7f);
    EXPECT_NEAR(copy.y, 0.001893f * c[1] / len, 1e-7f);
    EXPECT_EQ(copy.z, 0.0f);

    // The input mesh is as it was, tags included.
    ASSERT_EQ(mesh.m_vTriangles.size(), trianglesBefore.size());
    for (size_t t = 0; t < trianglesBefore.size(); ++t) {
        EXPECT_EQ(mesh.m_vTriangles[t].tag, trianglesBefore[t].tag);
        EXPECT_EQ(mesh.m_vTriangles[t].i0, trianglesBefore[t].i0);
    }
    EXPECT_EQ(mesh.GetNumPoints(), 9);

    CObjTriMesh out;
    s.CopyToMesh(out);
    EXPECT_TRUE(orvena::test::CheckMesh(out).vertexManifold);
    // The log is flushed before the file is read, and the file is opened in binary mode so that
    // the \r\n of the line arrives unchanged on Windows.
    monitor.FlushLog();
    std::ifstream in(monitor.GetLogFilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("1 SVC points, inserting 1 points\r\n"), std::string::npos) << text.str();
}

TEST_F(CopyCleaningTest, TrianglesWithRepeatedCornersAreDropped)
{
    CObjTriMesh mesh = orvena::test::MakeStrip(2);   // 6 points, 4 triangles
    orvena::test::AddPoint(mesh, 5, 5, 5);           // 6: used only by the collapsed triangle
    mesh.m_vTriangles.emplace_back(6, 6, 0);
    mesh.m_vTriangles.back().tag = -1;
    CORVAHEStructure s;
    s.m_pMonitor = nullptr;
    s.CopyFromMesh(mesh);
    EXPECT_EQ(s.GetTriangleCount(), 4);
    // The mesh has 7 points, but point 6 belongs to the dropped triangle alone and gets no vertex
    // record.
    EXPECT_EQ(s.GetNumVertices(), 6);
    EXPECT_TRUE(IndexedIsConsistent(s));
    // Dropping happens in the copy: the input keeps all 5 triangles, the collapsed one and its tag
    // included.
    EXPECT_EQ(mesh.GetNumTriangles(), 5);
    EXPECT_EQ(mesh.m_vTriangles.back().tag, -1);
    CObjTriMesh out;
    s.CopyToMesh(out);
    EXPECT_EQ(out.GetNumTriangles(), 4);
    EXPECT_FALSE(orvena::test::HasRepeatedCorner(out));
}

TEST(CORVAHEStructureTest, EmptyMeshGivesAnEmptyStructure)
{
    CObjTriMesh mesh;
    // A point without a triangle: it must not reappear when the empty structure is written out.
    orvena::test::AddPoint(mesh, 1, 2, 3);
    CORVAHEStructure s;
    s.m_pMonitor = nullptr;
    s.CopyFromMesh(mesh);
    EXPECT_EQ(s.GetTriangleCount(), 0);
    EXPECT_EQ(s.GetNumHalfEdges(), 0);
    CObjTriMesh out;
    s.CopyToMesh(out);
    EXPECT_EQ(out.GetNumPoints(), 0);
    EXPECT_EQ(out.GetNumTriangles(), 0);
}

// A corner outside the point vector: nothing is read past the points, and a
// structure filled before is emptied.
TEST(CORVAHEStructureTest, CornerOutsideThePointsGivesAnEmptyStructure)
{
    CObjTriMesh good = orvena::test::MakeStrip(2);
    CORVAHEStructure s;
    s.m_pMonitor = nullptr;
    // Filling the structure first matters, because the zero counts at the end would prove nothing
    // on a fresh one.
    s.CopyFromMesh(good);
    ASSERT_GT(s.GetNumHalfEdges(), 0);
    CObjTriMesh broken = orvena::test::MakeStrip(2);
    // The strip has points 0 to 5, so corner 99 is out of range while the other four triangles are
    // still valid. One bad corner is enough to reject the whole mesh.
    broken.m_vTriangles.emplace_back(0, 1, 99);
    s.CopyFromMesh(broken);
    EXPECT_EQ(s.GetTriangleCount(), 0);
    EXPECT_EQ(s.GetNumHalfEdges(), 0);
    EXPECT_EQ(s.GetNumVertices(), 0);
    EXPECT_EQ(broken.GetMeshEdges(), nullptr);
}

}   // namespace
