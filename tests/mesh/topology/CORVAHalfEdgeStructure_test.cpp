#include "mesh/topology/CORVAHalfEdgeStructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "mesh/HalfEdgeTestSupport.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::EditFixtures;
using orvena::test::Snapshot;

// Restores the automatic thread rule when a test ends.
struct ThreadOverride {
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

class BuildOverFixtures : public ::testing::TestWithParam<orvena::test::NamedMesh> {};

// Links, states and copied values of a fresh build, checked against the mesh
// itself rather than against the build's own rules.
TEST_P(BuildOverFixtures, BuildMatchesTheMesh)
{
    CObjTriMesh mesh = GetParam().make();
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        mesh.m_vPoints[i].tag = 100 + static_cast<int>(i);
        mesh.m_vPoints[i].colour = 0x00102030u + static_cast<uint32_t>(i);
    }
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);

    std::string why;
    ASSERT_TRUE(s.CheckConsistency(&why)) << why;
    ASSERT_EQ(s.GetNumSlots(), mesh.GetNumTriangles());
    ASSERT_EQ(s.GetNumVertices(), mesh.GetNumPoints() - check.unusedVertices);
    EXPECT_EQ(s.GetLiveTriangleCount(), mesh.GetNumTriangles());

    // Every point is used by these fixtures, so vertex i is point i.
    std::set<int> borderPoints;
    int borderHalfEdges = 0;
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        for (int k = 0; k < 3; ++k) {
            const CHalfEdge* h = s.GetHalfEdge(3 * t + k);
            int start = -1, end = -1;
            s.GetEdgeVertexIndices(h, start, end);
            EXPECT_EQ(start, tri.Corner(k));
            EXPECT_EQ(end, tri.Corner((k + 1) % 3));
            EXPECT_EQ(h->heapIndex, -2);
            if (!h->opposite) {
                ++borderHalfEdges;
                borderPoints.insert(start);
                borderPoints.insert(end);
            }
        }
        const float* n = s.GetTriangleNormal(t);
        EXPECT_EQ(n[0], tri.nx);
        EXPECT_EQ(n[1], tri.ny);
        EXPECT_EQ(n[2], tri.nz);
    }
    EXPECT_EQ(borderHalfEdges, check.boundaryEdges);
    for (int v = 0; v < s.GetNumVertices(); ++v) {
        const CHalfEdgeVertex* rec = s.GetVertex(v);
        const CORVAPt& p = mesh.m_vPoints[v];
        EXPECT_EQ(rec->state,
                  borderPoints.count(v) ? CORVAHalfEdgeStructure::StateBorder : CORVAHalfEdgeStructure::StateInterior)
            << "vertex " << v;
        EXPECT_EQ(rec->x, p.x);
        EXPECT_EQ(rec->y, p.y);
        EXPECT_EQ(rec->z, p.z);
        EXPECT_EQ(rec->tag, p.tag);
        EXPECT_EQ(static_cast<uint32_t>(rec->colour), p.colour);
        // The outgoing half-edge lies in the vertex's lowest triangle.
        ASSERT_NE(rec->outgoing, nullptr);
        int lowest = mesh.GetNumTriangles();
        for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
            if (mesh.m_vTriangles[t].CornerSlot(v) >= 0) {
                lowest = t;
                break;
            }
        }
        EXPECT_EQ(s.GetHalfEdgeIndex(rec->outgoing) / 3, lowest);
    }
    if (check.closed) {
        EXPECT_EQ(borderHalfEdges, 0);
    }
}

// Build and immediate write-back: the same triangles with corners (c1, c2,
// c0), points numbered in order of first use, normals, tags and colours kept.
TEST_P(BuildOverFixtures, WriteBackRotatesCornersAndRenumbersByFirstUse)
{
    CObjTriMesh mesh = GetParam().make();
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        mesh.m_vPoints[i].tag = 7 * static_cast<int>(i);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CObjTriMesh out;
    s.WriteToMesh(out);

    std::map<int, int> newIndex;
    std::vector<int> order;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        for (int c : {tri.i1, tri.i2, tri.i0}) {
            if (newIndex.emplace(c, static_cast<int>(order.size())).second)
                order.push_back(c);
        }
    }
    ASSERT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles());
    ASSERT_EQ(out.GetNumPoints(), static_cast<int>(order.size()));
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri& a = mesh.m_vTriangles[t];
        const CORVAMeshTri& b = out.m_vTriangles[t];
        EXPECT_EQ(b.i0, newIndex[a.i1]);
        EXPECT_EQ(b.i1, newIndex[a.i2]);
        EXPECT_EQ(b.i2, newIndex[a.i0]);
        EXPECT_EQ(b.nx, a.nx);
        EXPECT_EQ(b.ny, a.ny);
        EXPECT_EQ(b.nz, a.nz);
        EXPECT_EQ(b.tag, 0);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const CORVAPt& p = out.m_vPoints[i];
        const CORVAPt& q = mesh.m_vPoints[order[i]];
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        EXPECT_EQ(p.z, q.z);
        EXPECT_EQ(p.tag, q.tag);
        EXPECT_EQ(p.colour, q.colour);
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.nz, 0.0f);
        EXPECT_EQ(s.GetVertex(order[i])->state, static_cast<int>(i));
    }
}

// The write-back on many threads gives the one-thread mesh bit for bit and
// leaves the same vertex states: after needle collapses (dead slots,
// deleted vertices, vertices first used late), after cap flips (slots whose
// corners changed), with the fresh structure, and appended to a mesh that
// already holds points and triangles.
TEST(CORVAHalfEdgeStructureTest, WriteBackOnManyThreadsIsTheOneThreadWriteBack)
{
    struct Case {
        const char* name;
        float needleRatio;   // 0: no collapses
        float capAngle;      // 0: no flips
        bool append;
    };
    const Case cases[] = {
        {"fresh", 0.0f, 0.0f, false},
        {"after needle collapses", 0.6f, 0.0f, false},
        {"after cap flips", 0.0f, 1.9f, false},
        {"collapses and flips, appended", 0.6f, 1.9f, true},
    };
    CObjTriMesh noisy = orvena::test::MakeNoisySphere(120, 160, 10.0f, 0.4f, 5u);
    for (size_t i = 0; i < noisy.m_vPoints.size(); ++i) {
        noisy.m_vPoints[i].tag = static_cast<int32_t>(3 * i + 1);
        noisy.m_vPoints[i].colour = 0x00100000u + static_cast<uint32_t>(i);
    }
    noisy.UpdateNormals(false);
    ASSERT_GT(noisy.GetNumTriangles(), 30000);
    const CObjTriMesh head = orvena::test::MakeTetrahedron();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh written[2];
        std::vector<int32_t> states[2];
        for (int run = 0; run < 2; ++run) {
            CObjTriMesh mesh = noisy;
            CORVAHalfEdgeStructure s;
            s.BuildFromMesh(mesh);
            if (c.needleRatio > 0.0f) {
                ASSERT_GT(s.CollapseNeedles(c.needleRatio), 100);
            }
            if (c.capAngle > 0.0f) {
                ASSERT_GT(s.SwapCaps(c.capAngle), 10);
            }
            if (c.append)
                written[run] = head;
            ThreadOverride threads(run == 0 ? 1 : 16);
            s.WriteToMesh(written[run]);
            for (int v = 0; v < s.GetNumVertices(); ++v)
                states[run].push_back(s.GetVertex(v)->state);
        }
        const CObjTriMesh &a = written[0], &b = written[1];
        ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints());
        ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles());
        ASSERT_GT(a.GetNumTriangles(), 10000);
        for (int i = 0; i < a.GetNumPoints(); ++i) {
            const CORVAPt &p = a.m_vPoints[static_cast<size_t>(i)], &q = b.m_vPoints[static_cast<size_t>(i)];
            ASSERT_EQ(std::tie(p.x, p.y, p.z, p.nx, p.ny, p.nz, p.colour, p.tag),
                      std::tie(q.x, q.y, q.z, q.nx, q.ny, q.nz, q.colour, q.tag))
                << "point " << i;
        }
        for (int t = 0; t < a.GetNumTriangles(); ++t) {
            const CORVAMeshTri &p = a.m_vTriangles[static_cast<size_t>(t)], &q = b.m_vTriangles[static_cast<size_t>(t)];
            ASSERT_EQ(std::tie(p.i0, p.i1, p.i2, p.nx, p.ny, p.nz, p.tag),
                      std::tie(q.i0, q.i1, q.i2, q.nx, q.ny, q.nz, q.tag))
                << "triangle " << t;
        }
        EXPECT_EQ(states[0], states[1]);
        EXPECT_EQ(b.GetMeshEdges(), nullptr);
        EXPECT_LT(b.m_fAverageEdgeLength, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BuildOverFixtures, ::testing::ValuesIn(EditFixtures()),
                         [](const auto& info) { return info.param.name; });

TEST(CORVAHalfEdgeStructureTest, PointsOfNoTriangleGetNoRecordAndDisappear)
{
    CObjTriMesh mesh = orvena::test::MakeStrip(1);   // points 0..3
    orvena::test::AddPoint(mesh, 9, 9, 9);           // 4: unused
    std::swap(mesh.m_vPoints[0], mesh.m_vPoints[4]);
    // Point 0 is now unused; point 4 takes its old role.
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            if (t.Corner(k) == 0)
                t.SetCorner(k, 4);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    ASSERT_EQ(s.GetNumVertices(), 4);
    // Vertex records in point order: points 1, 2, 3, 4.
    EXPECT_EQ(s.GetVertex(0)->x, mesh.m_vPoints[1].x);
    EXPECT_EQ(s.GetVertex(3)->x, mesh.m_vPoints[4].x);
    EXPECT_EQ(s.GetVertex(3)->y, mesh.m_vPoints[4].y);
    EXPECT_TRUE(s.CheckConsistency());

    CObjTriMesh out;
    s.WriteToMesh(out);
    EXPECT_EQ(out.GetNumPoints(), 4);
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_NE(p.x, 9.0f);
}

TEST(CORVAHalfEdgeStructureTest, MeshWithoutTrianglesGivesAnEmptyStructure)
{
    CObjTriMesh mesh;
    orvena::test::AddPoint(mesh, 1, 2, 3);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    EXPECT_EQ(s.GetNumHalfEdges(), 0);
    EXPECT_EQ(s.GetNumVertices(), 0);
    EXPECT_EQ(s.GetLiveTriangleCount(), 0);
    EXPECT_TRUE(s.CheckConsistency());
    EXPECT_EQ(s.CollapseNeedles(0.5f), 0);
    EXPECT_EQ(s.SwapCaps(0.0f), 0);
    CObjTriMesh out;
    s.WriteToMesh(out);
    EXPECT_EQ(out.GetNumPoints(), 0);
}

// A corner outside the point vector: nothing is read past the points, and a
// structure built before is emptied.
TEST(CORVAHalfEdgeStructureTest, CornerOutsideThePointsGivesAnEmptyStructure)
{
    CObjTriMesh good = orvena::test::MakeGrid(2, 2);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(good);
    ASSERT_GT(s.GetNumHalfEdges(), 0);
    CObjTriMesh broken = orvena::test::MakeGrid(2, 2);
    broken.m_vTriangles.emplace_back(0, -1, 2);
    s.BuildFromMesh(broken);
    EXPECT_EQ(s.GetNumHalfEdges(), 0);
    EXPECT_EQ(s.GetNumVertices(), 0);
    EXPECT_EQ(s.GetLiveTriangleCount(), 0);
    EXPECT_TRUE(s.CheckConsistency());
    EXPECT_EQ(broken.GetMeshEdges(), nullptr);
}

TEST(CORVAHalfEdgeStructureTest, SingleTriangleIsAllBorder)
{
    CObjTriMesh mesh;
    orvena::test::AddPoint(mesh, 0, 0, 0);
    orvena::test::AddPoint(mesh, 1, 0, 0);
    orvena::test::AddPoint(mesh, 0, 1, 0);
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.GetHalfEdge(i)->opposite, nullptr);
        EXPECT_EQ(s.GetVertex(i)->state, CORVAHalfEdgeStructure::StateBorder);
        std::vector<CHalfEdge*> out;
        EXPECT_EQ(s.GetVertexHalfEdges(s.GetVertex(i), out), 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(s.StartVertex(out[0]), s.GetVertex(i));
        EXPECT_EQ(s.CountBorderEndVertices(s.GetHalfEdge(i)), 2);
    }
}

TEST(CORVAHalfEdgeStructureTest, WalksGiveUpAboveOneHundredHalfEdges)
{
    for (int valence : {100, 101}) {
        CObjTriMesh mesh = orvena::test::MakeClosedFan(valence);
        CORVAHalfEdgeStructure s;
        s.BuildFromMesh(mesh);
        ASSERT_TRUE(s.CheckConsistency());
        std::vector<CHalfEdge*> out(2, nullptr);   // entries of the caller stay
        const int result = s.GetVertexHalfEdges(s.GetVertex(0), out);
        std::vector<CHalfEdge*> live;
        const int liveResult = s.GetVertexLiveHalfEdges(s.GetVertex(0), live);
        std::vector<CHalfEdgeVertex*> ring;
        const int ringResult = s.GetVertexNeighbours(s.GetVertex(0), ring);
        if (valence == 100) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out.size(), 102u);
            EXPECT_EQ(liveResult, 0);
            EXPECT_EQ(ringResult, 0);
            EXPECT_EQ(ring.size(), 100u);
            EXPECT_NE(s.FindHalfEdge(0, 50), nullptr);
        } else {
            // The plain walk drops what it appended, the live walk keeps it.
            EXPECT_EQ(result, -1);
            EXPECT_EQ(out.size(), 2u);
            EXPECT_EQ(liveResult, -1);
            EXPECT_EQ(live.size(), 100u);
            EXPECT_EQ(ringResult, -1);
            EXPECT_TRUE(ring.empty());
            EXPECT_EQ(s.FindHalfEdge(0, 50), nullptr);
        }
    }
}

TEST(CORVAHalfEdgeStructureTest, BorderVertexWalkAndNeighbours)
{
    // Strip of two quads: vertex 2 = (1, 0) lies on the lower border with
    // triangles (0,2,3), (2,4,5), (2,5,3).
    CObjTriMesh mesh = orvena::test::MakeStrip(2);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    const CHalfEdgeVertex* v = s.GetVertex(2);

    std::vector<CHalfEdge*> walk;
    ASSERT_EQ(s.GetVertexHalfEdges(v, walk), 0);
    std::multiset<int> ends;
    for (const CHalfEdge* e : walk) {
        EXPECT_EQ(s.StartVertex(e), v);
        ends.insert(s.GetVertexIndex(e->vertex));
    }
    EXPECT_EQ(ends, (std::multiset<int>{3, 4, 5}));

    // Neighbours add the far end of the incoming border edge 0 -> 2.
    std::vector<CHalfEdgeVertex*> ring;
    ASSERT_EQ(s.GetVertexNeighbours(v, ring), 0);
    std::multiset<int> ringIds;
    for (const CHalfEdgeVertex* r : ring)
        ringIds.insert(s.GetVertexIndex(r));
    EXPECT_EQ(ringIds, (std::multiset<int>{0, 3, 4, 5}));

    // Edge ring: each outgoing half-edge, its opposite, and the incoming
    // border half-edge once.
    std::vector<CHalfEdge*> edgeRing;
    ASSERT_EQ(s.GetVertexEdgeRing(v, edgeRing), 0);
    std::set<CHalfEdge*> expected(walk.begin(), walk.end());
    for (CHalfEdge* e : walk)
        if (e->opposite)
            expected.insert(e->opposite);
    CHalfEdge* incomingBorder = s.FindHalfEdge(0, 2);
    ASSERT_NE(incomingBorder, nullptr);
    EXPECT_EQ(incomingBorder->opposite, nullptr);
    expected.insert(incomingBorder);
    EXPECT_EQ(std::set<CHalfEdge*>(edgeRing.begin(), edgeRing.end()), expected);
    EXPECT_EQ(edgeRing.size(), expected.size());
}

TEST(CORVAHalfEdgeStructureTest, EdgeNeighboursLeaveOutTheEdgeItself)
{
    CObjTriMesh mesh = orvena::test::MakeSphere(4, 6);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CHalfEdge* h = s.GetHalfEdge(10);
    CHalfEdgeVertex *a = nullptr, *b = nullptr;
    s.GetEdgeVertices(h, a, b);

    std::vector<CHalfEdge*> all;
    EXPECT_EQ(s.GetEdgeNeighbourHalfEdges(h, all), 0);
    std::vector<CHalfEdge*> aWalk, bWalk;
    s.GetVertexHalfEdges(a, aWalk);
    s.GetVertexHalfEdges(b, bWalk);
    EXPECT_EQ(all.size(), aWalk.size() + bWalk.size() - 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), h), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), h->opposite), 0);
    // Order: a's walk, then b's, each without the edge.
    std::vector<CHalfEdge*> expected;
    for (CHalfEdge* e : aWalk)
        if (e != h)
            expected.push_back(e);
    for (CHalfEdge* e : bWalk)
        if (e != h->opposite)
            expected.push_back(e);
    EXPECT_EQ(all, expected);

    std::vector<CHalfEdge*> live;
    EXPECT_EQ(s.GetEdgeNeighbourLiveHalfEdges(h, live), 0);
    EXPECT_EQ(live, expected);
}

TEST(CORVAHalfEdgeStructureTest, FindHalfEdgeAndPositions)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 2);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    CHalfEdge* h = s.FindHalfEdge(4, 5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(s.StartVertex(h), s.GetVertex(4));
    EXPECT_EQ(h->vertex, s.GetVertex(5));
    EXPECT_EQ(s.FindHalfEdge(0, 8), nullptr);
    EXPECT_EQ(s.FindHalfEdge(0, 0), nullptr);

    const float p[3] = {1.5f, -2.0f, 3.25f};
    s.SetVertexPosition(4, p);
    float x, y, z;
    s.GetVertexPosition(4, x, y, z);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(z, 3.25f);
}

TEST(CORVAHalfEdgeStructureTest, UpdateTriangleNormalUsesTheCurrentCorners)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(1, 1);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    const float* n = s.GetTriangleNormal(0);
    EXPECT_EQ(n[2], 1.0f);
    // Lift corner 2 of triangle 0 (point 3 = (1, 1)) so that the triangle
    // (0,0,0) (1,0,0) (1,1,1) tilts towards -y.
    const float lifted[3] = {1.0f, 1.0f, 1.0f};
    s.SetVertexPosition(3, lifted);
    s.UpdateTriangleNormal(s.GetHalfEdge(1));
    n = s.GetTriangleNormal(0);
    EXPECT_NEAR(n[0], 0.0f, 1e-6f);
    EXPECT_NEAR(n[1], -0.70710678f, 1e-6f);
    EXPECT_NEAR(n[2], 0.70710678f, 1e-6f);
    // Slot 1 is untouched.
    EXPECT_EQ(s.GetTriangleNormal(1)[2], 1.0f);
}

TEST(CORVAHalfEdgeStructureTest, RebuildStartsFromScratch)
{
    CORVAHalfEdgeStructure s;
    CObjTriMesh sphere = orvena::test::MakeSphere(6, 10);
    s.BuildFromMesh(sphere);
    CObjTriMesh strip = orvena::test::MakeStrip(2);
    s.BuildFromMesh(strip);
    CORVAHalfEdgeStructure fresh;
    fresh.BuildFromMesh(strip);
    EXPECT_TRUE(Snapshot(s) == Snapshot(fresh));
}

// Every write of the four loops goes to its own element, so 1 and 16
// threads must give the same structure, bit for bit.
TEST(CORVAHalfEdgeStructureTest, BuildIsIndependentOfTheThreadCount)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(40, 30);   // 2400 triangles, above the one-thread limit
    // Holes, so that border states are written from many threads.
    for (int t = 0; t < mesh.GetNumTriangles(); t += 37)
        mesh.m_vTriangles[t].tag = -1;
    mesh.PurgeDeletedTriangles();
    mesh.UpdateNormals(false);

    orvena::test::HalfEdgeSnapshot single, many;
    {
        ThreadOverride one(1);
        CORVAHalfEdgeStructure s;
        s.BuildFromMesh(mesh);
        ASSERT_TRUE(s.CheckConsistency());
        single = Snapshot(s);
    }
    {
        ThreadOverride sixteen(16);
        CORVAHalfEdgeStructure s;
        mesh.DeleteMeshEdges();
        s.BuildFromMesh(mesh);
        ASSERT_TRUE(s.CheckConsistency());
        many = Snapshot(s);
    }
    EXPECT_TRUE(single == many);
    EXPECT_GT(std::count(single.states.begin(), single.states.end(), CORVAHalfEdgeStructure::StateBorder), 100);
}

// Three triangles on one edge: the links are what the neighbour table
// gives; the build and the walks must still end.
TEST(CORVAHalfEdgeStructureTest, NonManifoldEdgeBuildsAndWalksEnd)
{
    CObjTriMesh mesh;
    orvena::test::AddPoint(mesh, 0, 0, 0);
    orvena::test::AddPoint(mesh, 1, 0, 0);
    orvena::test::AddPoint(mesh, 0, 1, 0);
    orvena::test::AddPoint(mesh, 0, -1, 0);
    orvena::test::AddPoint(mesh, 0, 0, 1);
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(1, 0, 3);
    mesh.m_vTriangles.emplace_back(1, 0, 4);
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    for (int v = 0; v < s.GetNumVertices(); ++v) {
        std::vector<CHalfEdge*> out;
        const int r = s.GetVertexHalfEdges(s.GetVertex(v), out);
        EXPECT_TRUE(r == 0 || r == -1);
        EXPECT_LE(out.size(), 200u);
    }
    CObjTriMesh written;
    s.WriteToMesh(written);
    EXPECT_EQ(written.GetNumTriangles(), 3);
}

TEST(CORVAHalfEdgeStructureTest, WriteBackLeavesOutSlotsWithRepeatedOrDeletedCorners)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 1);   // 4 triangles, 6 points
    CORVAHalfEdgeStructure s;
    s.BuildFromMesh(mesh);
    // Slot 0 (0,1,4): corner c1 made equal to c2. Point 5, used by slots 2
    // (1,2,5) and 3 (1,5,4) only, deleted. Slot 1 alone survives.
    s.GetHalfEdge(0)->vertex = s.GetHalfEdge(1)->vertex;
    CHalfEdgeVertex* lonely = s.GetVertex(5);
    CHalfEdge* keep = lonely->outgoing;
    lonely->outgoing = nullptr;

    CObjTriMesh out;
    out.m_vPoints.resize(2);   // existing content stays in front
    s.WriteToMesh(out);
    EXPECT_EQ(out.GetNumTriangles(), 1);
    EXPECT_EQ(out.GetNumPoints(), 5);
    EXPECT_FALSE(orvena::test::HasRepeatedCorner(out));
    for (const CORVAMeshTri& t : out.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(t.Corner(k), 2);
            EXPECT_LT(t.Corner(k), out.GetNumPoints());
        }
    EXPECT_EQ(out.GetMeshEdges(), nullptr);
    lonely->outgoing = keep;

    // The older form writes every vertex with an outgoing half-edge and
    // every slot with a first vertex; corners stay inside the point vector.
    CObjTriMesh all;
    s.WriteAllToMesh(all);
    EXPECT_EQ(all.GetNumPoints(), 6);
    EXPECT_EQ(all.GetNumTriangles(), 4);
    for (const CORVAMeshTri& t : all.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(t.Corner(k), 6);
}

// The structure of a subset of triangles read from the whole mesh's
// adjacency must be the one built of a mesh made of that subset. The subsets
// leave borders inside the mesh (links to triangles left out) and edges of
// three or more triangles whose highest-indexed one is left out, where the
// whole mesh's link is not the subset's.

// Subset of `mesh`, as the caller of BuildFromTriangles describes it.
struct Subset {
    std::vector<int32_t> slots, points;
    std::vector<uint8_t> member;
    std::vector<int32_t> slotOf, pointOf;
};

template <class Keep>
Subset MakeSubset(const CObjTriMesh& mesh, Keep keep)
{
    Subset s;
    s.member.assign(mesh.m_vTriangles.size(), 0);
    s.slotOf.assign(mesh.m_vTriangles.size(), -7);
    s.pointOf.assign(mesh.m_vPoints.size(), -7);
    std::vector<uint8_t> used(mesh.m_vPoints.size(), 0);
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        if (!keep(t))
            continue;
        s.member[t] = 1;
        s.slotOf[t] = static_cast<int32_t>(s.slots.size());
        s.slots.push_back(t);
        for (int k = 0; k < 3; ++k)
            used[mesh.m_vTriangles[t].Corner(k)] = 1;
    }
    for (int p = 0; p < mesh.GetNumPoints(); ++p)
        if (used[p]) {
            s.pointOf[p] = static_cast<int32_t>(s.points.size());
            s.points.push_back(p);
        }
    return s;
}

// The mesh of the subset's triangles and points, each point tagged with its
// index in `mesh`.
CObjTriMesh SubsetMesh(const CObjTriMesh& mesh, const Subset& s)
{
    CObjTriMesh sub;
    for (int32_t p : s.points) {
        CORVAPt q = mesh.m_vPoints[p];
        q.tag = p;
        sub.m_vPoints.push_back(q);
    }
    for (int32_t t : s.slots) {
        const CORVAMeshTri& from = mesh.m_vTriangles[t];
        CORVAMeshTri to(s.pointOf[from.i0], s.pointOf[from.i1], s.pointOf[from.i2]);
        to.nx = from.nx;
        to.ny = from.ny;
        to.nz = from.nz;
        sub.m_vTriangles.push_back(to);
    }
    return sub;
}

// Colours and tags that differ from point to point, so that a record taken
// from the wrong point shows.
void MarkPoints(CObjTriMesh& mesh)
{
    for (int p = 0; p < mesh.GetNumPoints(); ++p) {
        mesh.m_vPoints[p].colour = 0x10000u + 77u * static_cast<uint32_t>(p);
        mesh.m_vPoints[p].tag = 1000 + p;
    }
}

// Four triangles on the edge 0-1 (the highest, 3, left out by some subsets)
// beside a fan.
CObjTriMesh MakeBook()
{
    CObjTriMesh mesh;
    const float points[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 1, 0}};
    for (const auto& p : points)
        orvena::test::AddPoint(mesh, p[0], p[1], p[2]);
    const int corners[5][3] = {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}, {0, 1, 5}, {2, 1, 6}};
    for (const auto& c : corners)
        mesh.m_vTriangles.emplace_back(c[0], c[1], c[2]);
    mesh.UpdateNormals(false);
    return mesh;
}

void ExpectSubsetBuildsAlike(CObjTriMesh mesh, const char* what)
{
    MarkPoints(mesh);
    mesh.EnsureMeshEdges();
    const int nT = mesh.GetNumTriangles();
    const std::vector<std::pair<const char*, std::function<bool(int)>>> rules = {
        {"all", [](int) { return true; }},
        {"every other", [](int t) { return t % 2 == 0; }},
        {"first half", [nT](int t) { return t < (nT + 1) / 2; }},
        {"scattered", [](int t) { return (t * 7 + 3) % 5 < 3; }},
        {"without the highest", [nT](int t) { return t != nT - 2 && t != 3; }},
    };
    for (const auto& [name, keep] : rules) {
        const Subset subset = MakeSubset(mesh, keep);
        CObjTriMesh sub = SubsetMesh(mesh, subset);
        CORVAHalfEdgeStructure expected, read;
        expected.BuildFromMesh(sub);
        read.BuildFromTriangles(mesh, subset.slots, subset.member.data(), subset.slotOf.data(), subset.points,
                                subset.pointOf.data());
        EXPECT_TRUE(Snapshot(expected) == Snapshot(read)) << what << ", " << name;
    }
}

TEST_P(BuildOverFixtures, SubsetReadFromTheMeshIsTheSubsetMeshsBuild)
{
    ExpectSubsetBuildsAlike(GetParam().make(), GetParam().name.c_str());
}

TEST(CORVAHalfEdgeStructureTest, SubsetOfEdgesOfManyTrianglesIsTheSubsetMeshsBuild)
{
    ExpectSubsetBuildsAlike(MakeBook(), "book");
    // Triangles 1 and 2 only: the mesh links both across 0-1 to 3, the
    // subset links them to each other.
    CObjTriMesh mesh = MakeBook();
    mesh.EnsureMeshEdges();
    const Subset subset = MakeSubset(mesh, [](int t) { return t == 1 || t == 2; });
    CORVAHalfEdgeStructure s;
    s.BuildFromTriangles(mesh, subset.slots, subset.member.data(), subset.slotOf.data(), subset.points,
                         subset.pointOf.data());
    ASSERT_EQ(s.GetNumSlots(), 2);
    ASSERT_NE(s.GetHalfEdge(0)->opposite, nullptr);
    ASSERT_NE(s.GetHalfEdge(3)->opposite, nullptr);
    EXPECT_EQ(s.GetHalfEdgeIndex(s.GetHalfEdge(0)->opposite) / 3, 1);
    EXPECT_EQ(s.GetHalfEdgeIndex(s.GetHalfEdge(3)->opposite) / 3, 0);
}

// Large enough for many threads; 1 and 16 give the same records.
TEST(CORVAHalfEdgeStructureTest, SubsetBuildIsIndependentOfTheThreadCount)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(60, 40);
    mesh.UpdateNormals(false);
    MarkPoints(mesh);
    mesh.EnsureMeshEdges();
    const Subset subset = MakeSubset(mesh, [](int t) { return (t / 11) % 3 != 1; });
    CObjTriMesh sub = SubsetMesh(mesh, subset);
    CORVAHalfEdgeStructure expected;
    expected.BuildFromMesh(sub);
    for (int threads : {1, 16}) {
        ThreadOverride use(threads);
        CORVAHalfEdgeStructure read;
        read.BuildFromTriangles(mesh, subset.slots, subset.member.data(), subset.slotOf.data(), subset.points,
                                subset.pointOf.data());
        EXPECT_TRUE(Snapshot(expected) == Snapshot(read)) << threads << " threads";
        EXPECT_TRUE(read.CheckConsistency());
    }
}

}   // namespace
