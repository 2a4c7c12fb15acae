#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/HalfEdgeTestSupport.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "objects/MeshObjectUtils.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::EditFixtures;
using orvena::test::HalfEdgeSnapshot;
using orvena::test::MeshCheck;
using orvena::test::Snapshot;

constexpr float Pi = 3.14159265f;

// What an edit must keep of the mesh it started from: indices in range, no
// repeated corner, and every manifold and orientation property the input had.
::testing::AssertionResult KeepsTopology(const MeshCheck& before, const CObjTriMesh& after)
{
    const MeshCheck check = orvena::test::CheckMesh(after);
    if (!check.indicesInRange)
        return ::testing::AssertionFailure() << "corner outside the points";
    if (orvena::test::HasRepeatedCorner(after))
        return ::testing::AssertionFailure() << "repeated corner";
    if (before.edgeManifold && !check.edgeManifold)
        return ::testing::AssertionFailure() << "non-manifold edge: " << check.Describe();
    if (before.vertexManifold && !check.vertexManifold)
        return ::testing::AssertionFailure() << "singular vertex: " << check.Describe();
    if (before.oriented && !check.oriented)
        return ::testing::AssertionFailure() << "orientation lost: " << check.Describe();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Consistent(const CORVAHalfEdgeStructure& s)
{
    std::string why;
    if (s.CheckConsistency(&why))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
}

CObjTriMesh WriteBack(CORVAHalfEdgeStructure& s)
{
    CObjTriMesh out;
    s.WriteToMesh(out);
    return out;
}

// Triangles as a set of cyclically normalised corner triples (by position,
// so that renumbering does not matter).
std::multiset<std::array<float, 9>> TriangleSet(const CObjTriMesh& mesh)
{
    std::multiset<std::array<float, 9>> set;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        std::array<std::array<float, 3>, 3> c;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[t.Corner(k)];
            c[k] = {p.x, p.y, p.z};
        }
        const int first = static_cast<int>(std::min_element(c.begin(), c.end()) - c.begin());
        std::array<float, 9> key;
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 3; ++d)
                key[3 * k + d] = c[(first + k) % 3][d];
        set.insert(key);
    }
    return set;
}

std::string ReadLog(CORVAMonitor& monitor)
{
    monitor.FlushLog();
    std::ifstream in(monitor.GetLogFilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class EditsOverFixtures : public ::testing::TestWithParam<orvena::test::NamedMesh> {};

// Every half-edge of every fixture, one collapse each on a fresh structure:
// the link test either refuses without changing anything, or the collapse
// leaves consistent links, the expected live count, the same Euler
// characteristic and a write-back with the input's manifold properties.
TEST_P(EditsOverFixtures, EveryAllowedCollapseKeepsTheStructureValid)
{
    CObjTriMesh mesh = GetParam().make();
    const MeshCheck before = orvena::test::CheckMesh(mesh);
    const int euler = orvena::objects::ComputeEulerCharacteristic(mesh);
    CORVAHalfEdgeStructure probe;
    probe.BuildFromMesh(mesh);
    int allowed = 0;
    for (int i = 0; i < probe.GetNumHalfEdges(); ++i) {
        SCOPED_TRACE("half-edge " + std::to_string(i));
        CORVAHalfEdgeStructure s;
        s.BuildFromMesh(mesh);
        CHalfEdge* h = s.GetHalfEdge(i);
        const bool border = h->opposite == nullptr;
        const bool tetrahedron = s.IsTetrahedronEdge(h);
        const HalfEdgeSnapshot untouched = Snapshot(s);
        if (s.CanCollapseEdge(h, border ? 1 : 0) != 0) {
            EXPECT_TRUE(Snapshot(s) == untouched);
            continue;
        }
        EXPECT_TRUE(Snapshot(s) == untouched);   // the link test restores the states
        ++allowed;
        std::vector<CHalfEdge*> list;
        if (border)
            s.CollapseBorderEdge(h, list, {});
        else
            s.CollapseEdge(h, list, {});
        ASSERT_TRUE(Consistent(s));
        const int removed = tetrahedron ? 4 : (border ? 1 : 2);
        EXPECT_EQ(s.GetLiveTriangleCount(), mesh.GetNumTriangles() - removed);
        for (const CHalfEdge* e : list)
            EXPECT_TRUE(e->vertex == nullptr || !tetrahedron);
        const CObjTriMesh out = WriteBack(s);
        EXPECT_EQ(out.GetNumTriangles(), s.GetLiveTriangleCount());
        EXPECT_TRUE(KeepsTopology(before, out));
        if (!tetrahedron) {
            EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(out), euler);
        }
    }
    EXPECT_EQ(allowed > 0, GetParam().collapsible);
}

// Every half-edge, one flip each: a refusal changes nothing; a flip keeps the
// links, the vertex, edge and triangle counts and the manifold properties,
// and flipping the same half-edge again brings back the original triangles.
TEST_P(EditsOverFixtures, EveryFlipKeepsTheStructureValidOrChangesNothing)
{
    CObjTriMesh mesh = GetParam().make();
    const MeshCheck before = orvena::test::CheckMesh(mesh);
    const int euler = orvena::objects::ComputeEulerCharacteristic(mesh);
    CORVAHalfEdgeStructure probe;
    probe.BuildFromMesh(mesh);
    const auto original = TriangleSet(WriteBack(probe));
    for (int i = 0; i < probe.GetNumHalfEdges(); ++i) {
        SCOPED_TRACE("half-edge " + std::to_string(i));
        CORVAHalfEdgeStructure s;
        s.BuildFromMesh(mesh);
        CHalfEdge* h = s.GetHalfEdge(i);
        const HalfEdgeSnapshot untouched = Snapshot(s);
        if (s.FlipEdge(h) != 0) {
            EXPECT_TRUE(Snapshot(s) == untouched);
            continue;
        }
        ASSERT_TRUE(Consistent(s));
        EXPECT_EQ(s.GetLiveTriangleCount(), mesh.GetNumTriangles());
        const CObjTriMesh out = WriteBack(s);
        EXPECT_TRUE(KeepsTopology(before, out));
        EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(out), euler);
        EXPECT_NE(TriangleSet(out), original);

        // Flipping back makes the old edge the new diagonal; its ends may
        // include a singular vertex, which a flip refuses to pass by.
        CORVAHalfEdgeStructure again;
        again.BuildFromMesh(mesh);
        ASSERT_EQ(again.FlipEdge(again.GetHalfEdge(i)), 0);
        const int back = again.FlipEdge(again.GetHalfEdge(i));
        ASSERT_TRUE(Consistent(again));
        if (before.vertexManifold) {
            ASSERT_EQ(back, 0);
        }
        if (back == 0) {
            EXPECT_EQ(TriangleSet(WriteBack(again)), original);
        }
    }
}

// Long random runs of guarded edits (collapse, border collapse, flip, and
// the three quality passes now and then), checking the links after every
// single edit.
TEST_P(EditsOverFixtures, RandomEditSequencesStayValid)
{
    CObjTriMesh mesh = GetParam().make();
    const MeshCheck before = orvena::test::CheckMesh(mesh);
    const int euler = orvena::objects::ComputeEulerCharacteristic(mesh);
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        CORVAHalfEdgeStructure s;
        s.m_pMonitor = nullptr;
        s.BuildFromMesh(mesh);
        bool tetrahedronCollapsed = false;
        std::vector<CHalfEdge*> list;
        for (int step = 0; step < 120 && s.GetLiveTriangleCount() > 0; ++step) {
            CHalfEdge* h = s.GetHalfEdge(static_cast<int>(rng() % s.GetNumHalfEdges()));
            if (!h->vertex)
                continue;
            const unsigned op = rng() % 10;
            list.clear();
            if (op < 5) {
                // The last triangle of the surface is kept, so that the
                // Euler characteristic stays comparable.
                if (s.GetLiveTriangleCount() <= 1)
                    continue;
                const bool border = h->opposite == nullptr;
                // The test hands out the half-edges around both ends as the
                // neighbour walk finds them.
                std::vector<CHalfEdge*> fromTest, walked;
                if (s.CanCollapseEdge(h, border ? 1 : 0, &fromTest) != 0)
                    continue;
                s.GetEdgeNeighbourLiveHalfEdges(h, walked);
                ASSERT_EQ(fromTest, walked) << "step " << step;
                tetrahedronCollapsed = tetrahedronCollapsed || s.IsTetrahedronEdge(h);
                // Move the kept vertex to the midpoint, as a decimator would.
                CHalfEdgeVertex *a = nullptr, *b = nullptr;
                s.GetEdgeVertices(h, a, b);
                const float mid[3] = {0.5f * (a->x + b->x), 0.5f * (a->y + b->y), 0.5f * (a->z + b->z)};
                if (border)
                    s.CollapseBorderEdge(h, list, {});
                else
                    s.CollapseEdge(h, list, {});
                const CHalfEdgeVertex* kept = a->outgoing ? a : b;
                if (kept->outgoing)
                    s.SetVertexPosition(s.GetVertexIndex(kept), mid);
            } else if (op < 9) {
                s.FlipEdge(h);
            } else {
                switch (rng() % 3) {
                case 0:
                    s.CollapseNeedles(0.3f);
                    break;
                case 1:
                    s.SwapCaps(2.0f);
                    break;
                default:
                    s.RepairFoldOvers(1.0f);
                    break;
                }
            }
            ASSERT_TRUE(Consistent(s)) << "step " << step << " op " << op;
        }
        const CObjTriMesh out = WriteBack(s);
        EXPECT_TRUE(KeepsTopology(before, out));
        // A fan of the bow-tie may vanish as a whole, which changes it.
        if (!tetrahedronCollapsed && before.vertexManifold && out.GetNumTriangles() > 0) {
            EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(out), euler);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EditsOverFixtures, ::testing::ValuesIn(EditFixtures()),
                         [](const auto& info) { return info.param.name; });

TEST(CORVAHalfEdgeEditsTest, TetrahedronCollapseRemovesAllFourTriangles)
{
    CObjTriMesh mesh = orvena::test::MakeTetrahedron();
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CHalfEdge* h = s.GetHalfEdge(0);   // 0 -> 2 of triangle (0, 2, 1)
    ASSERT_TRUE(s.IsTetrahedronEdge(h));
    ASSERT_EQ(s.CanCollapseEdge(h, 0), 0);
    std::vector<CHalfEdge*> list(1, h);   // kept in front: the list is not cleared
    s.CollapseEdge(h, list, {});
    EXPECT_EQ(s.GetLiveTriangleCount(), 0);
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(std::set<CHalfEdge*>(list.begin() + 1, list.end()).size(), 11u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s.GetHalfEdge(i)->vertex, nullptr);
    // A, B and C lose their records' half-edges; D keeps its (dead) one.
    EXPECT_EQ(s.GetVertex(0)->outgoing, nullptr);
    EXPECT_EQ(s.GetVertex(2)->outgoing, nullptr);
    EXPECT_EQ(s.GetVertex(1)->outgoing, nullptr);
    ASSERT_NE(s.GetVertex(3)->outgoing, nullptr);
    EXPECT_EQ(s.GetVertex(3)->outgoing->vertex, nullptr);
    EXPECT_TRUE(Consistent(s));
    const CObjTriMesh out = WriteBack(s);
    EXPECT_EQ(out.GetNumTriangles(), 0);
    EXPECT_EQ(out.GetNumPoints(), 0);
}

TEST(CORVAHalfEdgeEditsTest, LinkTestCases)
{
    struct Case {
        const char* name;
        CObjTriMesh (*make)();
        int a, b;
        int borderFlag;
        int expected;
    };
    const Case cases[] = {
        // Equator vertices of the bipyramid share both poles and the third.
        {"three common neighbours", [] { return orvena::test::MakeBipyramid(); }, 1, 2, 0, -1},
        {"pole to equator", [] { return orvena::test::MakeBipyramid(); }, 0, 1, 0, 0},
        // Inner border of a three-segment annulus: border edge in1 -> in0
        // whose ends share out1 and in2.
        {"border edge, two common, flag", [] { return orvena::test::MakeAnnulus(3); }, 2, 0, 1, -1},
        {"border edge, two common, no flag", [] { return orvena::test::MakeAnnulus(3); }, 2, 0, 0, -1},
        {"border edge, one common", [] { return orvena::test::MakeStrip(3); }, 0, 2, 1, 0},
        // The strip's diagonal joins its two borders: a pinch.
        {"interior edge between borders", [] { return orvena::test::MakeStrip(3); }, 2, 5, 0, -1},
        {"interior to border vertex", [] { return orvena::test::MakeGrid(2, 2); }, 4, 1, 0, 0},
        {"interior edge", [] { return orvena::test::MakeGrid(3, 3); }, 5, 6, 0, 0},
        // Every edge at the bow-tie's shared vertex 0.
        {"singular vertex", [] { return orvena::test::MakeBowTieFan(3); }, 0, 2, 0, -1},
        {"singular vertex as end", [] { return orvena::test::MakeBowTieFan(3); }, 2, 0, 1, -1},
        {"valence above the walk limit", [] { return orvena::test::MakeClosedFan(101); }, 0, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = c.make();
        CORVAHalfEdgeStructure s;
        s.BuildFromMesh(mesh);
        CHalfEdge* h = s.FindHalfEdge(c.a, c.b);
        if (!h) {
            // Vertex 0 of the big fan cannot be walked; take the half-edge
            // from the mesh's triangle directly.
            h = s.GetHalfEdge(0);
        }
        int a = -1, b = -1;
        s.GetEdgeVertexIndices(h, a, b);
        ASSERT_EQ(a, c.a);
        ASSERT_EQ(b, c.b);
        const HalfEdgeSnapshot untouched = Snapshot(s);
        EXPECT_EQ(s.CanCollapseEdge(h, c.borderFlag), c.expected);
        EXPECT_TRUE(Snapshot(s) == untouched);
    }
}

TEST(CORVAHalfEdgeEditsTest, CollapseNextToBorderOpensTheOuterEdge)
{
    // Grid 2 x 2: edge 4 -> 1 from the centre to the middle of the lower
    // border. Slots (1,5,4) and (0,1,4) go; the outer edge 0 -> 1 had no
    // opposite, so the surviving 0 -> 4, now 0 -> 1, becomes a border edge.
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 2);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CHalfEdge* h = s.FindHalfEdge(4, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->opposite, nullptr);
    CHalfEdge* o = h->opposite;
    CHalfEdge* survivor = s.FindHalfEdge(0, 4);
    ASSERT_NE(survivor, nullptr);
    ASSERT_NE(survivor->opposite, nullptr);

    ASSERT_EQ(s.CanCollapseEdge(h, 0), 0);
    std::vector<CHalfEdge*> list;
    s.CollapseEdge(h, list, {});
    ASSERT_TRUE(Consistent(s));
    // Vertex 1 is on the border, so it is kept and 4 is removed.
    EXPECT_EQ(s.GetVertex(4)->outgoing, nullptr);
    EXPECT_EQ(survivor->vertex, s.GetVertex(1));
    EXPECT_EQ(survivor->opposite, nullptr);
    EXPECT_EQ(s.FindHalfEdge(0, 1), survivor);

    // The list: the five killed half-edges, then the ring of the kept vertex.
    ASSERT_GE(list.size(), 5u);
    const std::vector<CHalfEdge*> killed = {o, s.PrevHalfEdge(h), s.PrevHalfEdge(o), s.NextHalfEdge(h),
                                            s.NextHalfEdge(o)};
    EXPECT_EQ(std::vector<CHalfEdge*>(list.begin(), list.begin() + 5), killed);
    std::vector<CHalfEdge*> ring;
    ASSERT_EQ(s.GetVertexEdgeRing(s.GetVertex(1), ring), 0);
    EXPECT_EQ(std::vector<CHalfEdge*>(list.begin() + 5, list.end()), ring);
    EXPECT_EQ(s.GetLiveTriangleCount(), 6);
}

TEST(CORVAHalfEdgeEditsTest, BorderCollapseKeepsTheStartVertex)
{
    CObjTriMesh mesh = orvena::test::MakeStrip(3);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CHalfEdge* h = s.FindHalfEdge(2, 4);   // lower border, (1,0) -> (2,0)
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->opposite, nullptr);
    ASSERT_EQ(s.CanCollapseEdge(h, 1), 0);
    std::vector<CHalfEdge*> list;
    s.CollapseBorderEdge(h, list, {});
    ASSERT_TRUE(Consistent(s));
    EXPECT_EQ(s.GetVertex(4)->outgoing, nullptr);
    EXPECT_NE(s.GetVertex(2)->outgoing, nullptr);
    EXPECT_EQ(s.GetLiveTriangleCount(), 5);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0]->vertex, nullptr);
    EXPECT_EQ(list[1]->vertex, nullptr);
    // The border now runs 2 -> 6.
    CHalfEdge* border = s.FindHalfEdge(2, 6);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->opposite, nullptr);

    // A half-edge with an opposite is not a border edge: nothing happens.
    const HalfEdgeSnapshot before = Snapshot(s);
    CHalfEdge* interior = s.FindHalfEdge(2, 3);
    ASSERT_NE(interior, nullptr);
    ASSERT_NE(interior->opposite, nullptr);
    list.assign(3, nullptr);
    s.CollapseBorderEdge(interior, list, {});
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(Snapshot(s) == before);
}

// One square (0,2,3), (0,3,1): collapsing the border edge 0 -> 2 leaves 0
// with the dead outgoing half-edge of 2 (2 -> 3, itself a border edge), from
// which the search through opposites reaches nothing. The surviving 0 -> 3
// must become its outgoing half-edge.
TEST(CORVAHalfEdgeEditsTest, BorderCollapseFindsTheSurvivingOutgoingHalfEdge)
{
    CObjTriMesh mesh = orvena::test::MakeStrip(1);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CHalfEdge* h = s.FindHalfEdge(0, 2);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(s.GetVertex(0)->outgoing, h);
    ASSERT_EQ(s.GetVertex(2)->outgoing, s.NextHalfEdge(h));
    CHalfEdge* survivor = s.FindHalfEdge(0, 3);
    ASSERT_EQ(s.CanCollapseEdge(h, 1), 0);
    std::vector<CHalfEdge*> list;
    s.CollapseBorderEdge(h, list, {});
    ASSERT_TRUE(Consistent(s));
    EXPECT_EQ(s.GetVertex(0)->outgoing, survivor);
    std::vector<CHalfEdge*> walk;
    EXPECT_EQ(s.GetVertexHalfEdges(s.GetVertex(0), walk), 0);
    EXPECT_EQ(walk.size(), 1u);
    EXPECT_EQ(WriteBack(s).GetNumTriangles(), 1);
}

TEST(CORVAHalfEdgeEditsTest, NormalTestRefusesTurnedTrianglesAndFeedsTheCollapse)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 2);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CHalfEdge* h = s.FindHalfEdge(4, 5);   // centre (1,1) -> (2,1)
    ASSERT_NE(h, nullptr);
    CHalfEdgeVertex *A = nullptr, *B = nullptr;
    s.GetEdgeVertices(h, A, B);

    // Beyond vertex 3 = (0,1) the triangles left of the centre turn over.
    std::vector<CHalfEdge*> list;
    ASSERT_EQ(s.GetEdgeNeighbourLiveHalfEdges(h, list), 0);
    const size_t listed = list.size();
    std::vector<float> normals = {9.0f};
    const float far[3] = {-0.5f, 1.0f, 0.0f};
    EXPECT_EQ(s.CheckCollapseNormals(A, B, far, list, normals), -1);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(normals.empty());

    // Lifting the midpoint tilts the surviving triangles but turns none.
    s.GetEdgeNeighbourLiveHalfEdges(h, list);
    const std::vector<CHalfEdge*> listCopy = list;
    const float lifted[3] = {1.5f, 1.0f, 0.5f};
    ASSERT_EQ(s.CheckCollapseNormals(A, B, lifted, list, normals), 0);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(normals.size(), 3 * listed);

    // The collapse stores those normals in the listed slots. B = 5 lies on
    // the border, so B is kept; it then moves to the new position.
    list = listCopy;
    s.CollapseEdge(h, list, normals);
    ASSERT_TRUE(Consistent(s));
    EXPECT_EQ(A->outgoing, nullptr);
    ASSERT_NE(B->outgoing, nullptr);
    s.SetVertexPosition(s.GetVertexIndex(B), lifted);
    int checked = 0;
    for (size_t i = 0; i < listCopy.size(); ++i) {
        if (!listCopy[i]->vertex)
            continue;   // removed with the edge
        const float* stored = s.GetTriangleNormal(s.GetHalfEdgeIndex(listCopy[i]) / 3);
        EXPECT_EQ(stored[0], normals[3 * i]);
        EXPECT_EQ(stored[1], normals[3 * i + 1]);
        EXPECT_EQ(stored[2], normals[3 * i + 2]);
        // And they agree with the slot's actual corners.
        float fresh[3];
        const float n0 = stored[0], n1 = stored[1], n2 = stored[2];
        s.UpdateTriangleNormal(listCopy[i]);
        const float* recomputed = s.GetTriangleNormal(s.GetHalfEdgeIndex(listCopy[i]) / 3);
        fresh[0] = recomputed[0];
        fresh[1] = recomputed[1];
        fresh[2] = recomputed[2];
        EXPECT_NEAR(fresh[0], n0, 1e-6f);
        EXPECT_NEAR(fresh[1], n1, 1e-6f);
        EXPECT_NEAR(fresh[2], n2, 1e-6f);
        ++checked;
    }
    EXPECT_GT(checked, 3);
}

TEST(CORVAHalfEdgeEditsTest, FlipRewiresTheQuadAndRefusesWhatItMust)
{
    // One square: (0,1,3) and (0,3,2) with diagonal 0-3.
    CObjTriMesh mesh = orvena::test::MakeGrid(1, 1);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CHalfEdge* h = s.FindHalfEdge(0, 3);   // slot (0, 3, 2): A=0, B=3, C=2; D=1
    ASSERT_NE(h, nullptr);
    CHalfEdge* o = h->opposite;
    ASSERT_EQ(s.FlipEdge(h), 0);
    ASSERT_TRUE(Consistent(s));
    int a, b;
    s.GetEdgeVertexIndices(h, a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    s.GetEdgeVertexIndices(s.NextHalfEdge(h), a, b);
    EXPECT_EQ(a, 1);   // D -> B
    EXPECT_EQ(b, 3);
    EXPECT_EQ(h->opposite, o);
    s.GetEdgeVertexIndices(o, a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(s.FindHalfEdge(0, 3), nullptr);
    EXPECT_EQ(s.FindHalfEdge(3, 0), nullptr);
    EXPECT_EQ(s.GetVertex(0)->outgoing, s.PrevHalfEdge(o));
    EXPECT_EQ(s.GetVertex(3)->outgoing, s.PrevHalfEdge(h));
    EXPECT_EQ(s.GetVertex(2)->outgoing, s.NextHalfEdge(o));
    EXPECT_EQ(s.GetVertex(1)->outgoing, s.NextHalfEdge(h));
    // Normals are the caller's business.
    EXPECT_EQ(s.GetTriangleNormal(0)[2], 1.0f);

    // A border half-edge cannot be flipped.
    CHalfEdge* border = s.FindHalfEdge(0, 1);
    ASSERT_NE(border, nullptr);
    const HalfEdgeSnapshot before = Snapshot(s);
    EXPECT_EQ(s.FlipEdge(border), -1);
    EXPECT_TRUE(Snapshot(s) == before);

    // Inside a tetrahedron the other diagonal already exists.
    CObjTriMesh tet = orvena::test::MakeTetrahedron();
    CORVAHalfEdgeStructure t;
    t.BuildFromMesh(tet);
    const HalfEdgeSnapshot tetBefore = Snapshot(t);
    for (int i = 0; i < t.GetNumHalfEdges(); ++i)
        EXPECT_EQ(t.FlipEdge(t.GetHalfEdge(i)), -1);
    EXPECT_TRUE(Snapshot(t) == tetBefore);
}

TEST(CORVAHalfEdgeEditsTest, CapsAreFlippedAtTheLimit)
{
    auto makeCap = [] {
        CObjTriMesh mesh;
        orvena::test::AddPoint(mesh, 0, 0, 0);      // A
        orvena::test::AddPoint(mesh, 2, 0, 0);      // B
        orvena::test::AddPoint(mesh, 1, 0.1f, 0);   // C: angle near 168.6 degrees
        orvena::test::AddPoint(mesh, 1, -1, 0);     // D
        mesh.m_vTriangles.emplace_back(0, 1, 2);
        mesh.m_vTriangles.emplace_back(1, 0, 3);
        mesh.UpdateNormals(false);
        return mesh;
    };
    const struct {
        float limit;
        int flips;
    } cases[] = {{Pi + 0.1f, 0},
                 {170.0f * Pi / 180.0f, 0},
                 {150.0f * Pi / 180.0f, 1},
                 // Slot 1, tested after slot 0's flip, flips the diagonal back.
                 {0.0f, 2}};
    for (const auto& c : cases) {
        CObjTriMesh mesh = makeCap();
        CORVAHalfEdgeStructure s;
        s.BuildFromMesh(mesh);
        EXPECT_EQ(s.SwapCaps(c.limit), c.flips) << c.limit;
        EXPECT_TRUE(Consistent(s));
        if (c.flips == 1) {
            EXPECT_NE(s.FindHalfEdge(2, 3), nullptr);
            EXPECT_EQ(s.FindHalfEdge(0, 1), nullptr);
        }
    }
}

TEST(CORVAHalfEdgeEditsTest, OrderEdgesByOppositeAngle)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(1, 1);   // slot 0: (0,0) (1,0) (1,1)
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CHalfEdge* e = s.GetHalfEdge(0);
    // Opposite c0 (45), c1 (90), c2 (45).
    CHalfEdge* const in[3] = {e + 1, e + 2, e};
    CHalfEdge* out[3];
    const float angle = s.OrderEdgesByOppositeAngle(in, out);
    EXPECT_EQ(out[0], e + 2);
    EXPECT_EQ(out[1], e + 1);   // ties keep the input order
    EXPECT_EQ(out[2], e);
    EXPECT_NEAR(angle, Pi / 4.0f, 1e-6f);   // at c0, the end of in[1]

    CObjTriMesh equilateral;
    orvena::test::AddPoint(equilateral, 0, 0, 0);
    orvena::test::AddPoint(equilateral, 1, 0, 0);
    orvena::test::AddPoint(equilateral, 0.5f, 0.8660254f, 0);
    equilateral.m_vTriangles.emplace_back(0, 1, 2);
    CORVAHalfEdgeStructure q;
    q.BuildFromMesh(equilateral);
    CHalfEdge* f = q.GetHalfEdge(0);
    CHalfEdge* const in2[3] = {f + 2, f, f + 1};
    q.OrderEdgesByOppositeAngle(in2, out);
    // The float angles of an equilateral triangle may differ in the last
    // bit; the order must still be a permutation of the input.
    EXPECT_EQ(std::set<CHalfEdge*>(out, out + 3), std::set<CHalfEdge*>(in2, in2 + 3));

    // A triangle with three different angles: (0,0) 30 degrees, (sqrt 3, 0)
    // 90 degrees, (sqrt 3, 1) 60 degrees. The result is the angle at the end
    // of in[1], whatever the order.
    CObjTriMesh scalene;
    orvena::test::AddPoint(scalene, 0, 0, 0);
    orvena::test::AddPoint(scalene, 1.7320508f, 0, 0);
    orvena::test::AddPoint(scalene, 1.7320508f, 1, 0);
    scalene.m_vTriangles.emplace_back(0, 1, 2);
    CORVAHalfEdgeStructure r;
    r.BuildFromMesh(scalene);
    CHalfEdge* g = r.GetHalfEdge(0);   // g: c0->c1, g + 1: c1->c2, g + 2: c2->c0
    const float atCorner[3] = {Pi / 6.0f, Pi / 2.0f, Pi / 3.0f};
    // in[1] = g + second ends at corner (second + 1) mod 3.
    for (int second = 0; second < 3; ++second) {
        CHalfEdge* const in3[3] = {g + (second + 1) % 3, g + second, g + (second + 2) % 3};
        EXPECT_NEAR(r.OrderEdgesByOppositeAngle(in3, out), atCorner[(second + 1) % 3], 1e-5f) << second;
        // Opposite c1 (90) is g + 2, opposite c2 (60) is g, opposite c0 (30) g + 1.
        EXPECT_EQ(out[0], g + 2);
        EXPECT_EQ(out[1], g);
        EXPECT_EQ(out[2], g + 1);
    }
}

class FoldOverTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
};

TEST_F(FoldOverTest, OneFoldedTriangleIsFlippedAndItsNormalsRecomputed)
{
    CORVAMonitor monitor({services.env.programFolder});
    CObjTriMesh mesh = orvena::test::MakeGrid(3, 3);
    // Slot 8 = (5, 6, 10) in the middle square: stored normal turned over.
    mesh.m_vTriangles[8].nz = -1.0f;
    CORVAHalfEdgeStructure s;
    s.m_pMonitor = &monitor;
    s.BuildFromMesh(mesh);
    EXPECT_EQ(s.RepairFoldOvers(Pi / 2.0f), 1);
    ASSERT_TRUE(Consistent(s));
    // The right angle at c1 = 6 lies opposite the diagonal 10-5, which is
    // flipped into 6-9; both slots get fresh normals.
    EXPECT_EQ(s.FindHalfEdge(5, 10), nullptr);
    EXPECT_NE(s.FindHalfEdge(9, 6), nullptr);
    EXPECT_EQ(s.GetTriangleNormal(8)[2], 1.0f);
    EXPECT_EQ(s.GetTriangleNormal(9)[2], 1.0f);
    EXPECT_EQ(s.RepairFoldOvers(Pi / 2.0f), 0);
    EXPECT_EQ(ReadLog(monitor), "1 fold-over(s), 1 edge swap(s)\r\n0 fold-over(s), 0 edge swap(s)\r\n");
}

TEST_F(FoldOverTest, AngleZeroCountsEveryInteriorSlot)
{
    // No flip is possible in a tetrahedron, so the pass only counts.
    CORVAMonitor monitor({services.env.programFolder});
    CObjTriMesh tet = orvena::test::MakeTetrahedron();
    CORVAHalfEdgeStructure t;
    t.m_pMonitor = &monitor;
    t.BuildFromMesh(tet);
    EXPECT_EQ(t.RepairFoldOvers(0.0f), 0);
    // Border slots of a strip are never candidates.
    CObjTriMesh strip = orvena::test::MakeStrip(3);
    CORVAHalfEdgeStructure s;
    s.m_pMonitor = &monitor;
    s.BuildFromMesh(strip);
    EXPECT_EQ(s.RepairFoldOvers(0.0f), 0);
    EXPECT_EQ(ReadLog(monitor), "4 fold-over(s), 0 edge swap(s)\r\n0 fold-over(s), 0 edge swap(s)\r\n");
}

TEST_F(FoldOverTest, RepeatsStopAfterTenPassesEvenWhenFlipsContinue)
{
    CORVAMonitor monitor({services.env.programFolder});
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);
    CORVAHalfEdgeStructure s;
    s.m_pMonitor = &monitor;
    s.BuildFromMesh(mesh);
    const int total = s.RepairFoldOversRepeated(0.0f);
    ASSERT_TRUE(Consistent(s));
    const std::string log = ReadLog(monitor);
    // Flat triangles always flip again, so all ten passes run.
    std::istringstream lines(log);
    std::string line;
    int passes = 0, swaps = 0;
    while (std::getline(lines, line)) {
        int f = 0, w = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d fold-over(s), %d edge swap(s)", &f, &w), 2) << line;
        EXPECT_GT(f, 0);
        EXPECT_GT(w, 0);
        swaps += w;
        ++passes;
    }
    EXPECT_EQ(passes, CORVAHalfEdgeStructure::FoldOverPasses);
    EXPECT_EQ(total, swaps);
    const CObjTriMesh out = WriteBack(s);
    EXPECT_TRUE(KeepsTopology(orvena::test::CheckMesh(mesh), out));
}

// Cap flips and fold-over repairs test every slot before their serial loops
// on all processors; a slot that an edit has reached is tested again. The
// passes must flip exactly what the one-thread passes flip: the same
// counts, the same structure. Turned stored normals make folds; angle 0
// makes every interior slot a fold, so flips follow each other across the
// whole mesh.
TEST(CORVAHalfEdgeEditsTest, CapsAndFoldOversOnManyThreadsAreTheOneThreadPasses)
{
    struct Case {
        const char* name;
        float capAngle;      // 0: no cap pass
        float foldAngle;     // < 0: no fold-over pass
        float needleRatio;   // 0: no needle pass (first)
    };
    const Case cases[] = {
        {"caps above 109 degrees", 1.9f, -1.0f, 0.0f},
        {"caps above 150 degrees", 2.6179938f, -1.0f, 0.0f},
        {"fold-overs at 150 degrees", 0.0f, 2.6179938f, 0.0f},
        {"fold-overs at 90 degrees after caps", 1.9f, Pi / 2.0f, 0.0f},
        {"every interior slot a fold", 0.0f, 0.0f, 0.0f},
        {"needles under 0.3, then caps", 2.6179938f, -1.0f, 0.3f},
        {"needles under 0.6", 0.0f, -1.0f, 0.6f},
    };
    CObjTriMesh mesh = orvena::test::MakeNoisySphere(110, 150, 10.0f, 0.45f, 9u);
    mesh.UpdateNormals(false);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); t += 37) {
        CORVAMeshTri& tri = mesh.m_vTriangles[t];
        tri.nx = -tri.nx;
        tri.ny = -tri.ny;
        tri.nz = -tri.nz;
    }
    ASSERT_GT(mesh.GetNumTriangles(), 30000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int caps[2] = {0, 0}, flips[2] = {0, 0}, collapses[2] = {0, 0};
        CObjTriMesh out[2];
        for (int run = 0; run < 2; ++run) {
            orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
            CORVAHalfEdgeStructure s;
            s.BuildFromMesh(mesh);
            if (c.needleRatio > 0.0f)
                collapses[run] = s.CollapseNeedles(c.needleRatio);
            if (c.capAngle > 0.0f)
                caps[run] = s.SwapCaps(c.capAngle);
            if (c.foldAngle >= 0.0f)
                flips[run] = s.RepairFoldOversRepeated(c.foldAngle);
            EXPECT_TRUE(Consistent(s));
            orvena::objects::SetMeshLoopThreadOverride(1);
            s.WriteToMesh(out[run]);
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        if (c.capAngle > 0.0f) {
            EXPECT_GT(caps[0], 0);
        }
        if (c.foldAngle >= 0.0f) {
            EXPECT_GT(flips[0], 10);
        }
        if (c.needleRatio > 0.0f) {
            EXPECT_GT(collapses[0], 10);
        }
        EXPECT_EQ(caps[0], caps[1]);
        EXPECT_EQ(flips[0], flips[1]);
        EXPECT_EQ(collapses[0], collapses[1]);
        ASSERT_EQ(out[0].GetNumTriangles(), out[1].GetNumTriangles());
        ASSERT_EQ(out[0].GetNumPoints(), out[1].GetNumPoints());
        for (int t = 0; t < out[0].GetNumTriangles(); ++t) {
            const CORVAMeshTri &a = out[0].m_vTriangles[static_cast<size_t>(t)],
                               &b = out[1].m_vTriangles[static_cast<size_t>(t)];
            ASSERT_EQ(std::tie(a.i0, a.i1, a.i2, a.nx, a.ny, a.nz), std::tie(b.i0, b.i1, b.i2, b.nx, b.ny, b.nz))
                << "triangle " << t;
        }
        for (int i = 0; i < out[0].GetNumPoints(); ++i) {
            const CORVAPt &a = out[0].m_vPoints[static_cast<size_t>(i)], &b = out[1].m_vPoints[static_cast<size_t>(i)];
            ASSERT_EQ(std::tie(a.x, a.y, a.z), std::tie(b.x, b.y, b.z)) << "point " << i;
        }
    }
}

TEST(CORVAHalfEdgeEditsTest, NeedlesCollapse)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(3, 3);
    mesh.m_vPoints[5].x = 1.95f;   // (1,1) next to (2,1): edge 5-6 of length 0.05
    mesh.UpdateNormals(false);
    const MeshCheck before = orvena::test::CheckMesh(mesh);
    {
        CORVAHalfEdgeStructure s;
        s.BuildFromMesh(mesh);
        EXPECT_EQ(s.CollapseNeedles(0.0f), 0);
        EXPECT_EQ(s.GetLiveTriangleCount(), 18);
    }
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    EXPECT_EQ(s.CollapseNeedles(0.1f), 1);
    ASSERT_TRUE(Consistent(s));
    EXPECT_EQ(s.GetLiveTriangleCount(), 16);
    // The first candidate is 6 -> 5 of slot 3 (1, 6, 5); both ends are
    // interior, so its start 6 is kept, where it was.
    EXPECT_NE(s.GetVertex(6)->outgoing, nullptr);
    EXPECT_EQ(s.GetVertex(5)->outgoing, nullptr);
    EXPECT_EQ(s.GetVertex(6)->x, 2.0f);
    const CObjTriMesh out = WriteBack(s);
    EXPECT_TRUE(KeepsTopology(before, out));
}

}   // namespace

// The refusals of the needle and cap passes, each on a fixture where the
// pass without it makes the edit: a needle whose collapse turns the far
// triangle of its fan over, a cap whose flip makes the pair meet at a
// sharper angle, a cap whose flip leaves a triangle without area, and a
// plain cap whose flip is sound; and a held vertex stops each.
TEST(CORVAHalfEdgeEditsTest, NeedleAndCapRefusals)
{
    // Around interior vertex B = (0, 0): A = (0.05, 0) at the needle's far
    // end, then P1 (0.025, 0.5), P2 (0.025, 1), P3 (-1, 0), P4 (0, -1).
    // The line P1-P2 passes between B and A, so moving B onto A turns
    // (B, P1, P2) over. The first needle is A -> B of slot 0, keeping A.
    const auto makeFan = [] {
        CObjTriMesh mesh;
        orvena::test::AddPoint(mesh, 0, 0, 0);           // 0 B
        orvena::test::AddPoint(mesh, 0.05f, 0, 0);       // 1 A
        orvena::test::AddPoint(mesh, 0.025f, 0.5f, 0);   // 2 P1
        orvena::test::AddPoint(mesh, 0.025f, 1, 0);      // 3 P2
        orvena::test::AddPoint(mesh, -1, 0, 0);          // 4 P3
        orvena::test::AddPoint(mesh, 0, -1, 0);          // 5 P4
        mesh.m_vTriangles.emplace_back(0, 5, 1);
        mesh.m_vTriangles.emplace_back(0, 1, 2);
        mesh.m_vTriangles.emplace_back(0, 2, 3);
        mesh.m_vTriangles.emplace_back(0, 3, 4);
        mesh.m_vTriangles.emplace_back(0, 4, 5);
        mesh.UpdateNormals(false);
        return mesh;
    };
    // A cap at C = (cx, 0.1, 0) on A = (0, 0, 0), B = (2, 0, 0), D across.
    const auto makeCap = [](float cx, float dx, float dy, float dz) {
        CObjTriMesh mesh;
        orvena::test::AddPoint(mesh, 0, 0, 0);
        orvena::test::AddPoint(mesh, 2, 0, 0);
        orvena::test::AddPoint(mesh, cx, 0.1f, 0);
        orvena::test::AddPoint(mesh, dx, dy, dz);
        mesh.m_vTriangles.emplace_back(0, 1, 2);
        mesh.m_vTriangles.emplace_back(1, 0, 3);
        mesh.UpdateNormals(false);
        return mesh;
    };
    // Whether some written triangle faces -z (turned over in the plane).
    const auto turned = [](const CObjTriMesh& mesh) {
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            const CORVAPt &a = mesh.m_vPoints[t.i0], &b = mesh.m_vPoints[t.i1], &c = mesh.m_vPoints[t.i2];
            if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0.0f)
                return true;
        }
        return false;
    };
    enum class Pass { Needles, Caps };
    struct Case {
        const char* what;
        CObjTriMesh mesh;
        Pass pass;
        bool keepOrientation, keepShape;
        int held;   // vertex record to hold, -1: none
        int edits;
        // Needles: some triangle faces -z afterwards; caps: the edge A-B is gone.
        bool turnedAfter;
    };
    const Case cases[] = {
        {"needle, no refusal", makeFan(), Pass::Needles, false, false, -1, 1, true},
        // The other end's collapse keeps the border vertex A as well.
        {"needle, orientation kept", makeFan(), Pass::Needles, true, false, -1, 0, false},
        {"needle, B held", makeFan(), Pass::Needles, false, false, 0, 0, false},
        {"needle, A held", makeFan(), Pass::Needles, false, false, 1, 0, false},
        // The flip makes a new cap across the edge, whose flip restores A-B.
        {"crease cap, no refusal", makeCap(0.5f, -1, -0.1f, -0.1f), Pass::Caps, false, false, -1, 2, false},
        // The pair's normals meet at a dot of -0.45 after the flip, 0.71 before.
        {"crease cap, shape kept", makeCap(0.5f, -1, -0.1f, -0.1f), Pass::Caps, false, true, -1, 0, false},
        // C, D and B on one line after the flip.
        {"flat cap, no refusal", makeCap(1, 0, 0.2f, 0), Pass::Caps, false, false, -1, 1, true},
        {"flat cap, shape kept", makeCap(1, 0, 0.2f, 0), Pass::Caps, false, true, -1, 0, false},
        {"plain cap, shape kept", makeCap(1, 1, -1, 0), Pass::Caps, false, true, -1, 1, true},
        {"plain cap, D held", makeCap(1, 1, -1, 0), Pass::Caps, false, true, 3, 0, false},
        {"plain cap, C held", makeCap(1, 1, -1, 0), Pass::Caps, false, false, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjTriMesh mesh = c.mesh;
        CORVAHalfEdgeStructure s;
        s.BuildFromMesh(mesh);
        std::vector<char> held;
        CORVAHalfEdgeStructure::PassRefusals refusals;
        refusals.keepOrientation = c.keepOrientation;
        refusals.keepShape = c.keepShape;
        if (c.held >= 0) {
            held.assign(static_cast<size_t>(s.GetNumVertices()), 0);
            held[static_cast<size_t>(c.held)] = 1;
            refusals.held = &held;
        }
        const int edits = c.pass == Pass::Needles ? s.CollapseNeedles(0.2f, refusals)
                                                  : s.SwapCaps(150.0f * Pi / 180.0f, refusals);
        EXPECT_EQ(edits, c.edits);
        ASSERT_TRUE(Consistent(s));
        if (c.pass == Pass::Needles)
            EXPECT_EQ(turned(WriteBack(s)), c.turnedAfter);
        else
            EXPECT_EQ(s.FindHalfEdge(0, 1) == nullptr, c.turnedAfter);
    }
}
