/*
 * Checks the fan, orientation and multi-edge functions of CORVAMeshFunc on small meshes with known
 * answers, then the two document commands built on them. Most tests make a mesh with a shape
 * helper, spoil it by swapping corners or adding triangles, run one function, and compare corner
 * lists, tags, counts or log text with values worked out by hand. Triangle tags carry state
 * between calls: -1 is deleted in the fan tests, while the flood uses 1 and -1 for its two classes
 * and leaves 2 when done. Tests that change the loop thread override are expected to put it back
 * to 0, because it outlasts a single call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

using Corners = std::array<int32_t, 3>;

// Comparing these lists is stricter than comparing shapes: {0, 1, 2} and {1, 2, 0} are the same
// oriented triangle but count as different here, so equality also proves that no corner was
// rotated and no triangle was moved.
std::vector<Corners> CornerLists(const CObjTriMesh& mesh)
{
    std::vector<Corners> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

// Gathers the tags in triangle order, so that a whole tag pattern can be compared in one
// expectation.
std::vector<int32_t> TriangleTags(const CObjTriMesh& mesh)
{
    std::vector<int32_t> tags;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        tags.push_back(t.tag);
    return tags;
}

// The fan tests fill with -2, a value that is neither a deletion mark nor a flood class, so a
// triangle that a function left alone can be told from one it wrote to.
void SetTriangleTags(CObjTriMesh& mesh, int32_t tag)
{
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = tag;
}

// Swapping i1 and i2 turns {0, 1, 2} into {0, 2, 1}: the run is reversed, i0 stays, and the edges
// of slots 0 and 2 change places. Stored normals and adjacency are not renewed, so a caller that
// already has mesh edges must drop them.
void Invert(CObjTriMesh& mesh, const std::vector<int>& triangles)
{
    for (int t : triangles)
        std::swap(mesh.m_vTriangles[static_cast<size_t>(t)].i1, mesh.m_vTriangles[static_cast<size_t>(t)].i2);
}

// Indices of the triangles whose corner order differs from the reference's.
std::vector<int> InvertedAgainst(const CObjTriMesh& mesh, const CObjTriMesh& reference)
{
    std::vector<int> out;
    // Looking at i1 alone is enough because an inversion exchanges i1 with a different i2. The
    // reference needs at least as many triangles as the mesh, since it is indexed with the same t.
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        if (mesh.m_vTriangles[t].i1 != reference.m_vTriangles[t].i1)
            out.push_back(static_cast<int>(t));
    return out;
}

// Two closed tetrahedra touching only in vertex 0 (two closed umbrellas).
CObjTriMesh TouchingTetrahedra()
{
    // Triangles 0 to 2 and 4 to 6 surround vertex 0; triangles 3 and 7 close the two solids
    // without touching it. The tables and tags expected below rest on this order.
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                    {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {0, 5, 4}, {0, 4, 6}, {0, 6, 5}, {4, 5, 6}});
}

// Vertex 0 with an open fan of three triangles (x > 0) and one of two (x < 0).
CObjTriMesh FansOfThreeAndTwo()
{
    // The fans are triangles 0 to 2 with outer corners 1 to 4, and triangles 3 and 4 with outer
    // corners 5 to 7. That makes seven corners for five triangles: each open fan has one corner
    // more than it has triangles.
    return MeshFrom({{0, 0, 0}, {1, -1, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f, 2, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}},
                    {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 5, 6}, {0, 6, 7}});
}

// ---- vertex fans --------------------------------------------------------------------------

TEST(VertexFans, FanNeighbourNeedsTheOppositeRunAndMutualAdjacency)
{
    CORVAMeshFunc func;
    CObjTriMesh strip = MakeStrip(1);   // {0, 2, 3}, {0, 3, 1}: the diagonal 0-3 is slot 2 of the first
    // Slot 2 of {0, 2, 3} runs 3 -> 0 and slot 0 of {0, 3, 1} runs 0 -> 3. Opposite runs make the
    // two neighbours, and the next line asks the same from the other side.
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[0], 2), &strip.m_vTriangles[1]);
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[1], 0), &strip.m_vTriangles[0]);
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[0], 0), nullptr);   // open edge
    Invert(strip, {1});
    // The swap made triangle 1 into {0, 1, 3}, which moves the shared edge from its slot 0 to its
    // slot 2. Adjacency built for the old corners would no longer fit.
    strip.DeleteMeshEdges();
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[0], 2), nullptr);   // same direction
    CObjTriMesh other = MakeStrip(1);
    // The triangle passed here has the same corners as the strip's own, but its address lies in
    // another mesh's array. Membership goes by address, not by content.
    EXPECT_EQ(func.GetFanNeighbour(strip, &other.m_vTriangles[0], 2), nullptr);   // not this mesh's
    // Slots go from 0 to 2, so 3 names no edge and gives null.
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[0], 3), nullptr);
}

TEST(VertexFans, TwoClosedUmbrellasAreTwoFansButNoOpenConnection)
{
    CORVAMeshFunc func;
    CObjTriMesh mesh = TouchingTetrahedra();
    // A tag other than the default shows two things later: that the copied vertex takes over its
    // source's tag, and that HasSingleVertexConnection puts back any tags it borrows.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 7;
    std::vector<CORVAMeshTri*> around;
    mesh.EnsureMeshEdges();
    mesh.GetMeshEdges()->GetVertexTriangles(0, around);
    // The filler 9 cannot be mistaken for a fan number. Triangles 3 and 7 do not touch vertex 0,
    // so their entries must still hold 9 afterwards.
    std::vector<int32_t> table(mesh.m_vTriangles.size(), 9);
    std::vector<CORVAPt> copies;
    EXPECT_EQ(func.SeparateVertexFans(mesh, 0, around, table, copies), 2);
    EXPECT_EQ(table, (std::vector<int32_t>{0, 0, 0, 9, 1, 1, 1, 9}));
    // The first fan keeps the original vertex, so two fans need one copy.
    ASSERT_EQ(copies.size(), 1u);
    // 0.001893 towards the centroid (-1/3, -1/3, 0) of triangle 4.
    const float d = 0.001893f / std::sqrt(2.0f);
    // The centroid is about 0.47 away, far beyond 0.001893, so the full step is used: 0.001893 /
    // 1.41421 = 0.0013386 along each of -x and -y.
    EXPECT_NEAR(copies[0].x, -d, 1e-7f);
    EXPECT_NEAR(copies[0].y, -d, 1e-7f);
    EXPECT_EQ(copies[0].tag, 7);

    // Closed umbrellas: as many corners as triangles, not two more.
    EXPECT_FALSE(func.HasSingleVertexConnection(mesh, 0));
    // Vertex 1 lies in one closed umbrella only, so here too the corners equal the triangles.
    EXPECT_FALSE(func.HasSingleVertexConnection(mesh, 1));
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_EQ(p.tag, 7);   // restored, shared corners included

    // Two open fans of three triangles meeting in vertex 0 have 4 + 4 corners for 6 triangles,
    // which is the surplus of two that the test looks for.
    CObjTriMesh bowTie = MakeBowTieFan(3);
    EXPECT_TRUE(func.HasSingleVertexConnection(bowTie, 0));
    EXPECT_FALSE(func.HasSingleVertexConnection(bowTie, 1));
    // With the second fan marked -1, one open fan of three triangles and four corners is left, a
    // surplus of one.
    bowTie.m_vTriangles[3].tag = bowTie.m_vTriangles[4].tag = bowTie.m_vTriangles[5].tag = -1;
    EXPECT_FALSE(func.HasSingleVertexConnection(bowTie, 0)) << "deleted triangles do not count";
    EXPECT_FALSE(func.HasSingleVertexConnection(bowTie, 99));
}

TEST(VertexFans, ACopyForATinyFanLiesHalfwayToItsCentroid)
{
    CORVAMeshFunc func;
    // The second fan's centroid is (-0.001, 0, 0), nearer than 0.001893.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0015f, 0.0005f, 0}, {-0.0015f, -0.0005f, 0}},
                                {{0, 1, 2}, {0, 3, 4}});
    // These pointers go straight into the mesh's triangle array, so no triangle may be added while
    // they are in use.
    std::vector<CORVAMeshTri*> around{&mesh.m_vTriangles[0], &mesh.m_vTriangles[1]};
    mesh.EnsureMeshEdges();
    std::vector<int32_t> table(2, 0);
    std::vector<CORVAPt> copies;
    EXPECT_EQ(func.SeparateVertexFans(mesh, 0, around, table, copies), 2);
    ASSERT_EQ(copies.size(), 1u);
    // The centroid is 0.001 away and half of that is 0.0005. A full step of 0.001893 would put the
    // copy beyond the fan's outer edge at x = -0.0015.
    EXPECT_NEAR(copies[0].x, -0.0005f, 1e-8f);
    EXPECT_NEAR(copies[0].y, 0.0f, 1e-8f);

    // The table is indexed by triangle number and needs an entry for each triangle of the mesh.
    // One entry for two triangles is refused with -1.
    std::vector<int32_t> shortTable(1, 0);
    EXPECT_EQ(func.SeparateVertexFans(mesh, 0, around, shortTable, copies), -1);
    EXPECT_EQ(func.SeparateVertexFans(mesh, 1, around, table, copies), -1) << "triangle 1 lacks vertex 1";
}

TEST(VertexFans, KeepLargestFanCases)
{
    // When testFirst is true, the vertex is left alone unless it has the corner surplus of a
    // single vertex connection. The field removed is the return value, the number of triangles
    // newly marked -1.
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        int vertex;
        bool testFirst;
        int removed;
        std::vector<int32_t> tags;
    };
    // The two umbrella cases show what the test decides: with it, six corners for six triangles
    // give no surplus and nothing is deleted; without it, the fans tie at three each, the first
    // stays and triangles 4 to 6 go.
    const Case cases[] = {
        {"larger fan stays", FansOfThreeAndTwo(), 0, true, 2, {-2, -2, -2, -1, -1}},
        {"equal fans: the first stays", MakeBowTieFan(2), 0, false, 2, {-2, -2, -1, -1}},
        {"closed umbrellas fail the test", TouchingTetrahedra(), 0, true, 0, {-2, -2, -2, -2, -2, -2, -2, -2}},
        {"closed umbrellas without the test", TouchingTetrahedra(), 0, false, 3, {-2, -2, -2, -2, -1, -1, -1, -2}},
        {"a single fan is kept", MakeGrid(2, 2), 4, false, 0, {-2, -2, -2, -2, -2, -2, -2, -2}},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = c.mesh;
        // Starting from -2 lets the expected tags show that a kept fan is not written to at all.
        SetTriangleTags(mesh, -2);
        CORVAMeshFunc func;
        EXPECT_EQ(func.KeepLargestVertexFan(mesh, c.vertex, c.testFirst), c.removed) << c.name;
        EXPECT_EQ(TriangleTags(mesh), c.tags) << c.name;
    }

    // Already deleted triangles stay deleted and stop the walk.
    CObjTriMesh mesh = FansOfThreeAndTwo();
    SetTriangleTags(mesh, -2);
    mesh.m_vTriangles[1].tag = -1;   // splits the larger fan into two of one
    CORVAMeshFunc func;
    // Around vertex 0 there are now triangle 0 alone, triangle 2 alone, and the pair 3 and 4, so
    // the pair wins. The result is 2, not 3, because triangle 1 was deleted before the call.
    EXPECT_EQ(func.KeepLargestVertexFan(mesh, 0, false), 2);
    EXPECT_EQ(TriangleTags(mesh), (std::vector<int32_t>{-1, -1, -1, -2, -2}));
}

TEST(VertexFans, ABrokenFanDeletesEveryTriangleAndTheLoggedFormReportsIt)
{
    LogCapture log;
    // Triangle 2 runs the edge 0-3 the same way as triangle 1, so the walk
    // from triangle 0 swings between 1 and 2 without end.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
                                {{0, 1, 2}, {0, 3, 1}, {0, 3, 4}});
    SetTriangleTags(mesh, -2);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    // A result of 0 does not mean an untouched mesh: when the walk does not close, all triangles
    // at the vertex are marked -1 and the count stays 0. Only the tags tell this case from a
    // vertex with nothing to remove.
    EXPECT_EQ(func.KeepLargestVertexFan(mesh, 0, false), 0);
    EXPECT_EQ(TriangleTags(mesh), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_FALSE(log.Contains("broken loop"));

    // The call before marked all three triangles deleted, and deleted triangles stop the walk, so
    // the tags are reset to meet the broken loop again.
    SetTriangleTags(mesh, -2);
    EXPECT_EQ(func.KeepLargestVertexFanLogged(mesh, 0), -1);
    EXPECT_EQ(TriangleTags(mesh), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_TRUE(
        log.Contains("CSVC: broken loop at vertex 0\n"
                     "tri 0: 0  1  2\ntri 1: 0  3  1\ntri 2: 0  3  4\n"
                     "0: 0.00000000  0.00000000  0.00000000\n"
                     "1: 1.00000000  0.00000000  0.00000000\n"))
        << log.Text();
    EXPECT_TRUE(log.Contains("4: 0.00000000  -1.00000000  0.00000000\n"));

    CObjTriMesh fans = FansOfThreeAndTwo();
    SetTriangleTags(fans, -2);
    // This form gives a status and not a count: 0 when a smaller fan was deleted, where
    // KeepLargestVertexFan would give 2.
    EXPECT_EQ(func.KeepLargestVertexFanLogged(fans, 0), 0);
    EXPECT_EQ(TriangleTags(fans), (std::vector<int32_t>{-2, -2, -2, -1, -1}));
    CObjTriMesh grid = MakeGrid(2, 2);
    SetTriangleTags(grid, -2);
    // A vertex with a single fan gives -1, the same value as the broken loop above, so a caller
    // has to look at the tags or the log to tell them apart.
    EXPECT_EQ(func.KeepLargestVertexFanLogged(grid, 4), -1);
}

// ---- orientation consistency -------------------------------------------------------------

TEST(OrientationConsistency, EdgeRunsAndMissingCorners)
{
    // Slot 0 of this triangle runs 0 -> 1, slot 1 runs 1 -> 2 and slot 2 runs 2 -> 0. Each case
    // asks whether q runs that edge the other way.
    const CORVAMeshTri t(0, 1, 2);
    struct Case {
        CORVAMeshTri q;
        int slot;
        bool consistent;
    };
    // The step from the last corner back to the first is a run as well: {2, 5, 1} goes 1 -> 2
    // through it, just as slot 1 does, and so is inconsistent. A triangle that lacks either end of
    // the edge cannot contradict it and passes.
    const Case cases[] = {
        {{1, 0, 5}, 0, true},    // runs 1 -> 0 against 0 -> 1
        {{0, 1, 5}, 0, false},   // same direction
        {{5, 2, 1}, 1, true},  {{2, 5, 1}, 1, false},
        {{0, 2, 7}, 2, true},  {{5, 6, 7}, 0, true},   // lacks the end corner
        {{0, 6, 7}, 0, true},                          // has only the start corner
    };
    CORVAMeshFunc func;
    for (const Case& c : cases)
        EXPECT_EQ(func.IsOrientationConsistent(c.q, t, c.slot), c.consistent)
            << c.q.i0 << " " << c.q.i1 << " " << c.q.i2 << " slot " << c.slot;
}

TEST(OrientationConsistency, AConsistentRegionIsAllClassOne)
{
    CObjTriMesh sphere = MakeSphere(11, 20);
    SetTriangleTags(sphere, 0);
    // The seed must have its class before the flood starts, must be on the stack, and must already
    // be counted, which is why plus starts at 1 below. The total of 400 is this seed plus 399
    // triangles reached.
    sphere.m_vTriangles[57].tag = 1;
    std::vector<CORVAMeshTri*> stack{&sphere.m_vTriangles[57]};
    int plus = 1, minus = 0;
    CORVAMeshFunc func;
    func.PropagateOrientation(sphere, stack, plus, minus);
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(plus, 400);
    EXPECT_EQ(minus, 0);
    EXPECT_EQ(TriangleTags(sphere), std::vector<int32_t>(400, 1));
}

TEST(OrientationConsistency, TheFlippedSphereFloodsIntoTwoClassesAndTheSmallerFlips)
{
    CObjTriMesh mesh = MakeSphereFlipped300Against100();
    // Makes sure that the input really is inconsistent; otherwise the final check would pass
    // without any work being done.
    EXPECT_FALSE(CheckMesh(mesh).oriented);
    SetTriangleTags(mesh, 0);
    mesh.m_vTriangles[0].tag = 1;   // a seed in the flipped cap
    std::vector<CORVAMeshTri*> stack{&mesh.m_vTriangles[0]};
    int plus = 1, minus = 0;
    CORVAMeshFunc func;
    func.PropagateOrientation(mesh, stack, plus, minus);
    // Triangles first reached across the seam join without counting.
    EXPECT_LE(plus + minus, 400);
    // The seed's class is the smaller one, so FlipMinorityOrientation inverts the triangles tagged
    // 1, which are those of the flipped cap.
    EXPECT_LT(plus, minus);
    EXPECT_GE(plus, 50);
    func.FlipMinorityOrientation(mesh, plus, minus);
    EXPECT_EQ(TriangleTags(mesh), std::vector<int32_t>(400, 2));
    // Equal corner lists show that the cap was turned and not the larger side, which would have
    // given a mesh just as consistent but inside out.
    EXPECT_EQ(CornerLists(mesh), CornerLists(MakeSphere(11, 20)));
    EXPECT_TRUE(CheckMesh(mesh).oriented);
}

TEST(OrientationConsistency, FlipMinorityInvertsClassOneOnTies)
{
    struct Case {
        int plus, minus;
        std::vector<int> inverted;
    };
    // Tags: 1, -1, 0, 5 (another mark).
    const Case cases[] = {{3, 2, {1}}, {2, 3, {0}}, {2, 2, {0}}, {1, 0, {1}}};
    for (const Case& c : cases) {
        CObjTriMesh mesh = MakeGrid(2, 1);
        const CObjTriMesh reference = mesh;
        const int32_t tags[] = {1, -1, 0, 5};
        for (size_t t = 0; t < 4; ++t)
            mesh.m_vTriangles[t].tag = tags[t];
        CORVAMeshFunc func;
        func.FlipMinorityOrientation(mesh, c.plus, c.minus);
        EXPECT_EQ(InvertedAgainst(mesh, reference), c.inverted) << c.plus << ":" << c.minus;
        // Both classes end as 2, and so does the foreign mark 5, though its triangle is never
        // inverted. Only tag 0, a triangle no flood has reached, is kept.
        EXPECT_EQ(TriangleTags(mesh), (std::vector<int32_t>{2, 2, 0, 2}));
    }
}

TEST(OrientationConsistency, CountInconsistentTrianglesCases)
{
    CObjTriMesh sphere = MakeSphere(11, 20);
    const int t = 57;
    sphere.EnsureMeshEdges();
    std::vector<CORVAMeshTri*> n;
    sphere.GetMeshEdges()->GetAdjacentTriangles(t, n);
    // On a closed sphere triangle 57 has three neighbours, so the first two entries exist.
    const int n0 = sphere.GetTriangleIndex(n[0]), n1 = sphere.GetTriangleIndex(n[1]);
    struct Case {
        const char* name;
        bool strip;
        std::vector<int32_t> pairs;
        int count;
    };
    // A triangle with three neighbours counts once it is listed in at least two pairs: in {t, n0,
    // t, n1} that holds for t but not for n0 or n1, giving 1. In the strip both triangles have one
    // neighbour, so a single pair is enough for each, giving 2.
    const Case cases[] = {
        {"three neighbours, listed twice", false, {t, n0, t, n1}, 1},
        {"three neighbours, listed once", false, {t, n0}, 0},
        {"a last odd entry is not read as a pair", false, {t, n0, n1}, 0},
        {"a triangle paired with itself counts once", false, {t, t, t, n0}, 1},
        {"one neighbour (strip end) always counts", true, {0, 1}, 2},
        {"cleared entries are skipped", true, {0, 1, 1, 0, -1, 0}, 2},
    };
    for (const Case& c : cases) {
        // Both the mesh and the pair list are copied per case, because the call overwrites the
        // entries it has used.
        CObjTriMesh mesh = c.strip ? MakeStrip(1) : sphere;
        std::vector<int32_t> pairs = c.pairs;
        CORVAMeshFunc func;
        EXPECT_EQ(func.CountInconsistentTriangles(mesh, pairs), c.count) << c.name;
        // Rounds down to whole pairs: three entries give 3 / 2 * 2 = 2, so the odd last entry is
        // left out of the check below.
        const size_t paired = c.pairs.size() / 2 * 2;
        for (size_t i = 0; i < paired; ++i)
            EXPECT_EQ(pairs[i], -1) << c.name;
    }
}

// ---- multi-edges ---------------------------------------------------------------------------

TEST(MultiEdges, ThreeTrianglesOnOneEdgeAreFoundAndAllRemoved)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh mesh = MakeThreeTrianglesOnOneEdge();
    // The leftover values show how the two outputs differ: codes is replaced, so 42 disappears,
    // while counts is appended to, so 7 stays. The return value is the length of counts, here 2
    // for one edge found, so a caller who wants the number of edges must pass counts in empty.
    std::vector<int32_t> codes{42}, counts{7};
    EXPECT_EQ(func.FindMultiEdges(mesh, codes, counts), 2);   // appended to the 7
    EXPECT_EQ(counts, (std::vector<int32_t>{7, 3}));
    // A code is 3 * triangle + slot: 0, 3 and 6 stand for slot 0 of triangles 0, 1 and 2.
    EXPECT_EQ(codes, (std::vector<int32_t>{0, 3, 6}));
    EXPECT_TRUE(log.Contains("3-fold edge: 0-1\n  tri 0, edge 0\n  tri 1, edge 0\n  tri 2, edge 0\n")) << log.Text();
    EXPECT_TRUE(func.HasMultiEdges(mesh));

    CObjTriMesh out;
    // The result is the number of triangles deleted. No triangle is left to use a vertex, so the
    // points go too.
    EXPECT_EQ(func.RemoveMultiEdges(mesh, out), 3);
    EXPECT_EQ(out.GetNumTriangles(), 0);
    EXPECT_EQ(out.GetNumPoints(), 0);
    EXPECT_TRUE(log.Contains("Deleted 3 tris\n"));
}

TEST(MultiEdges, AFinOnAClosedMeshGoesWithEveryTriangleOfItsEdge)
{
    CORVAMeshFunc func;
    CObjTriMesh mesh = MakeCube(10.0f);
    const CORVAMeshTri& first = mesh.m_vTriangles[0];
    // Both corners are copied out before the emplace_back below, which may move the triangle array
    // and leave the reference pointing at freed memory.
    const int32_t a = first.i0, b = first.i1;
    CORVAPt tip;
    tip.x = tip.y = tip.z = 20.0f;
    mesh.AddVertex(tip);
    // The cube has vertices 0 to 7, so the tip just added is vertex 8, and its twelve triangles
    // make this one number 12.
    mesh.m_vTriangles.emplace_back(a, b, 8);
    EXPECT_TRUE(func.HasMultiEdges(mesh));
    std::vector<int32_t> codes, counts;
    EXPECT_EQ(func.FindMultiEdges(mesh, codes, counts), 1);
    std::set<int32_t> triangles;
    for (int32_t code : codes)
        triangles.insert(code / 3);
    EXPECT_EQ(triangles.size(), 3u);
    // The three are cube triangle 0, the cube triangle across the same edge, and the fin.
    EXPECT_TRUE(triangles.count(0) && triangles.count(12));

    EXPECT_EQ(func.RemoveMultiEdges(mesh, mesh), 3);   // in place
    // 13 triangles less 3 leaves 10. The tip has lost its only triangle and is dropped, while the
    // eight cube corners are all still in use.
    EXPECT_EQ(mesh.GetNumTriangles(), 10);
    EXPECT_EQ(mesh.GetNumPoints(), 8);
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.indicesInRange) << check.Describe();
    EXPECT_FALSE(func.HasMultiEdges(mesh));
}

TEST(MultiEdges, ACleanMeshHasNoneAndIsCopiedAsItIs)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh sphere = MakeSphere(8, 12);
    EXPECT_FALSE(func.HasMultiEdges(sphere));
    // Starting from a tetrahedron shows that old contents of the output are replaced and not added
    // to.
    CObjTriMesh out = MakeTetrahedron();
    EXPECT_EQ(func.RemoveMultiEdges(sphere, out), 0);
    EXPECT_EQ(CornerLists(out), CornerLists(sphere));
    EXPECT_EQ(out.GetNumPoints(), sphere.GetNumPoints());
    EXPECT_TRUE(log.Text().empty()) << log.Text();

    // Two triangles on an edge, one of them naming a corner twice: no
    // multi-edge, since each triangle counts once.
    CObjTriMesh collapsed = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {1, 0, 0}});
    // {1, 0, 0} runs the edge 0-1 in slot 0 and again in slot 2, so counting slots instead of
    // triangles would reach three.
    EXPECT_FALSE(func.HasMultiEdges(collapsed));

    CObjTriMesh empty;
    EXPECT_FALSE(func.HasMultiEdges(empty));
    EXPECT_EQ(func.RemoveMultiEdges(empty, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 0);
}

// Fins on a sphere large enough for the parallel search: one on the first
// edge (corners 0 and 1) of each listed triangle, two on that of the last, so
// that the sphere has as many 3-fold edges as triangles listed but one, and
// one 4-fold edge.
TEST(MultiEdges, FinsOnALargeMeshAreFoundAlikeOnAnyThreadCount)
{
    CObjTriMesh sphere = MakeSphere(40, 60);
    const int n = sphere.GetNumTriangles();
    ASSERT_GT(n, 4 * CObjTriMesh::ParallelThreshold);
    const std::vector<int> finned = {0, n / 7, n / 3, n / 2, 4 * n / 5, n - 1};
    // The sphere triangle across each finned edge loses its edge's
    // triangles too.
    const CORVAMeshEdges* edges = sphere.RebuildMeshEdges();
    std::vector<int> across;
    // The neighbour has to be read now: once the fins are on, the edge has three or four triangles
    // and no longer a single one across.
    for (int t : finned)
        across.push_back(edges->GetNeighbourIndex(t, 0));
    // The loop runs once more than there are listed triangles, and std::min sends the extra round
    // to the last one again. Six listed triangles thus get seven fins, the last two on one edge.
    for (size_t f = 0; f <= finned.size(); ++f) {
        // Taken by value, since adding a triangle at the end of the round may move the array.
        const CORVAMeshTri base = sphere.m_vTriangles[static_cast<size_t>(finned[std::min(f, finned.size() - 1)])];
        CORVAPt tip = sphere.m_vPoints[static_cast<size_t>(base.i2)];
        tip.x *= 1.5f;
        tip.y *= 1.5f;
        // The z factor grows with f, 2.0 for f = 5 and 2.1 for f = 6, to set the tips of the two
        // fins on the shared edge apart.
        tip.z *= 1.5f + 0.1f * static_cast<float>(f);
        sphere.AddVertex(tip);
        sphere.m_vTriangles.emplace_back(base.i0, base.i1, sphere.GetNumPoints() - 1);
    }
    std::vector<int32_t> codes[3], counts[3];
    const int threads[3] = {1, 3, 16};
    for (int r = 0; r < 3; ++r) {
        orvena::objects::SetMeshLoopThreadOverride(threads[r]);
        // A fresh copy for each thread count, so that nothing built by one run can help the next.
        CObjTriMesh mesh = sphere;
        CORVAMeshFunc func;
        EXPECT_TRUE(func.HasMultiEdges(mesh)) << threads[r];
        EXPECT_EQ(func.FindMultiEdges(mesh, codes[r], counts[r]), static_cast<int>(finned.size())) << threads[r];
        // Only the two fins on the last triangle's edge, then none.
        CObjTriMesh last = sphere;
        // Erases from seven before the end up to two before the end, which takes away the first
        // five fins and leaves the two on the last edge.
        last.m_vTriangles.erase(last.m_vTriangles.end() - static_cast<std::ptrdiff_t>(finned.size()) - 1,
                                last.m_vTriangles.end() - 2);
        EXPECT_TRUE(func.HasMultiEdges(last)) << threads[r];
        // Drops those two fins as well, leaving the bare sphere.
        last.m_vTriangles.resize(last.m_vTriangles.size() - 2);
        EXPECT_FALSE(func.HasMultiEdges(last)) << threads[r];
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    // Comparing the vectors and not sets demands the same order of edges, and of triangles within
    // an edge, whatever the thread count.
    EXPECT_EQ(codes[0], codes[1]);
    EXPECT_EQ(codes[0], codes[2]);
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(counts[0], counts[2]);
    EXPECT_EQ(std::count(counts[0].begin(), counts[0].end(), 3), static_cast<long>(finned.size()) - 1);
    EXPECT_EQ(std::count(counts[0].begin(), counts[0].end(), 4), 1);
    // Every sphere triangle with a fin and every fin goes, nothing else.
    std::set<int32_t> triangles;
    for (int32_t code : codes[0])
        triangles.insert(code / 3);
    std::set<int32_t> expected(finned.begin(), finned.end());
    expected.insert(across.begin(), across.end());
    for (int t = 0; t <= static_cast<int>(finned.size()); ++t)
        expected.insert(sphere.GetNumTriangles() - 1 - t);
    // Six finned triangles, six across from them and seven fins make 19 = 3 * 6 + 1. This also
    // confirms that no two of the chosen edges share a triangle, which would make the set smaller.
    EXPECT_EQ(expected.size(), 3 * finned.size() + 1);
    EXPECT_EQ(triangles, expected);
}

// ---- aligning normals -------------------------------------------------------------------------

TEST(AlignNormals, TheSmallerSideOfTheSphereIsInverted)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    const CObjTriMesh mesh = MakeSphereFlipped300Against100();
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        // Separate input and output objects here; the in-place call is tried at the end of the
        // test.
        CObjTriMesh source = mesh, out;
        func.AlignNormals(source, out);
        EXPECT_EQ(CornerLists(out), CornerLists(MakeSphere(11, 20))) << threads;
        EXPECT_EQ(TriangleTags(out), std::vector<int32_t>(400, 2));
        EXPECT_EQ(CornerLists(source), CornerLists(mesh)) << "the input is left as it was";
        const MeshCheck check = CheckMesh(out);
        EXPECT_TRUE(check.oriented && check.closed && check.vertexManifold) << check.Describe();
        // Normals and adjacency are those of the aligned mesh.
        float normal[3];
        // The normal is worked out afresh from the corners. A stored normal left over from before
        // the inversion would have the opposite sign.
        out.ComputeTriangleNormalAt(0, normal);
        EXPECT_NEAR(out.m_vTriangles[0].nz, normal[2], 1e-5f);
        ASSERT_NE(out.GetMeshEdges(), nullptr);
        // The auto makes a copy, which is needed because RebuildMeshEdges on the next line renews
        // the adjacency; a reference could end up compared with itself.
        const auto neighbours = out.GetMeshEdges()->m_vNeighbours;
        EXPECT_EQ(out.RebuildMeshEdges()->m_vNeighbours, neighbours);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    // 400 triangles with three slots each give the 1200; the first number counts slots lying on
    // multi-edges.
    EXPECT_TRUE(log.Contains("0 / 1200 multi-edges\n"));
    // The flood starts in the flipped cap, whose class is the smaller one.
    int plus = 0, minus = 0;
    // The log holds the output of both thread counts, and find picks the first of them.
    const size_t at = log.Text().find("Align nrv, part 0: ");
    ASSERT_NE(at, std::string::npos) << log.Text();
    ASSERT_EQ(std::sscanf(log.Text().c_str() + at, "Align nrv, part 0: %d:%d", &plus, &minus), 2);
    EXPECT_LT(plus, minus);
    EXPECT_FALSE(log.Contains("part 1"));

    CObjTriMesh inPlace = mesh;
    func.AlignNormals(inPlace, inPlace);
    EXPECT_EQ(CornerLists(inPlace), CornerLists(MakeSphere(11, 20)));
}

TEST(AlignNormals, EachPartIsAlignedOnItsOwnAndTiesInvertClassOne)
{
    // Strip of four triangles, neighbours in the chain 1-0-3-2; the flood
    // starts at 0.
    struct Case {
        const char* name;
        std::vector<int> flipped;
        std::vector<int> inverted;
        const char* line;
    };
    // A triangle reached across a mismatched link joins the other class uncounted; later ones in
    // agreement are counted. For {2, 3}: 0 and 1 make 2:0, 3 joins the other class uncounted, and
    // 2 agrees with 3, giving 2:1. For {1, 2, 3}: 0 counts, 1 and 3 join uncounted, and 2 counts
    // for the other class, giving the tie 1:1 that turns triangle 0.
    const Case cases[] = {
        {"consistent", {}, {}, "part 0: 4:0"},
        {"one flipped", {1}, {1}, "part 0: 3:0"},
        {"far half flipped", {2, 3}, {2, 3}, "part 0: 2:1"},
        {"both neighbours of the seed flipped", {1, 3}, {1, 3}, "part 0: 1:0"},
        {"tie: the seed's class goes", {1, 2, 3}, {0}, "part 0: 1:1"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        CObjTriMesh mesh = MakeStrip(2);
        Invert(mesh, c.flipped);
        // Taken after the flips, because the expected list names the triangles that AlignNormals
        // itself turns, not the difference from a clean strip.
        const CObjTriMesh before = mesh;
        CObjTriMesh out;
        func.AlignNormals(mesh, out);
        EXPECT_EQ(InvertedAgainst(out, before), c.inverted) << c.name;
        EXPECT_TRUE(CheckMesh(out).oriented) << c.name;
        EXPECT_TRUE(log.Contains(std::string("Align nrv, ") + c.line + "\n")) << c.name << "\n" << log.Text();
    }

    // Two separate parts: each gets its own line and its own majority.
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh mesh = MakeStrip(2);
    CObjTriMesh second = MakeStrip(2);
    // Triangles 0, 1 and 2 of this part agree in being flipped, so its majority is the inverted
    // side: 0 and 1 count, 3 and then 2 are each reached across a mismatch, and the line reads
    // 2:0. Triangle 3 is the one turned.
    Invert(second, {0, 1, 2});
    for (CORVAPt& p : second.m_vPoints)
        p.y += 5.0f;
    mesh.AppendMesh(second);
    func.AlignNormals(mesh, mesh);
    EXPECT_TRUE(CheckMesh(mesh).oriented);
    EXPECT_TRUE(log.Contains("Align nrv, part 0: 4:0\nAlign nrv, part 1: 2:0\n")) << log.Text();
}

TEST(AlignNormals, MultiEdgeTrianglesStayOutOfTheFlood)
{
    {
        // All three triangles lie on the one multi-edge, which gives 3 of their 9 slots. None is
        // free to seed a flood, yet they still end with tag 2.
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        CObjTriMesh mesh = MakeThreeTrianglesOnOneEdge();
        CObjTriMesh out;
        func.AlignNormals(mesh, out);
        EXPECT_EQ(CornerLists(out), CornerLists(mesh));
        EXPECT_EQ(TriangleTags(out), (std::vector<int32_t>{2, 2, 2}));
        EXPECT_TRUE(log.Contains("3 / 9 multi-edges\n"));
        EXPECT_FALSE(log.Contains("Align nrv")) << "no part to flood";
        EXPECT_FALSE(log.Contains("fold edge")) << "the collection is not logged";
    }

    // A strip of six (chain 1-0-3-2-5-4) with two fins on its far end
    // (vertices 6, 7): that edge has three triangles (4 and the fins), held
    // out of the flood of 0, 1, 3, 2, 5. On a tie the flood's class 1 is
    // inverted, and the held triangles with it.
    struct Case {
        std::vector<int> flipped;
        std::vector<int> inverted;
    };
    // For {2, 3, 5}: 0 and 1 count as class 1, 3 joins uncounted, 2 and 5 count as class -1, so
    // 2:2 turns class 1 together with the held 4, 6 and 7. For {3} the count is 3:0, class -1 is
    // turned and the held ones stay. For {4} the flood sees no mismatch, so the flipped triangle 4
    // remains flipped.
    const Case cases[] = {{{2, 3, 5}, {0, 1, 4, 6, 7}}, {{3}, {3}}, {{4}, {}}};
    for (const Case& c : cases) {
        CObjTriMesh mesh = MakeStrip(3);
        CORVAPt p;
        p.x = 3.5f;
        p.y = 0.5f;
        p.z = 1.0f;
        mesh.AddVertex(p);
        p.z = -1.0f;
        mesh.AddVertex(p);
        // The strip has vertices 0 to 7, so the two points just added are 8 and 9. One fin runs 6
        // -> 7 and the other 7 -> 6, so whichever way triangle 4 runs, it agrees with one of them
        // and not with the other.
        mesh.m_vTriangles.emplace_back(6, 7, 8);
        mesh.m_vTriangles.emplace_back(7, 6, 9);
        Invert(mesh, c.flipped);
        const CObjTriMesh before = mesh;
        CORVAMeshFunc func;
        func.AlignNormals(mesh, mesh);
        EXPECT_EQ(InvertedAgainst(mesh, before), c.inverted) << c.flipped.size();
        EXPECT_EQ(TriangleTags(mesh), std::vector<int32_t>(8, 2));
    }
}

// A Moebius band of `segments` quads, two triangles each, every triangle
// running the same way as its neighbours except across the twisted join.
CObjTriMesh MakeMoebiusBand(int segments)
{
    CObjTriMesh mesh;
    for (int i = 0; i < segments; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        // The order of the sides fixes the numbering used below: point 2 * i is the top of section
        // i and 2 * i + 1 the bottom.
        for (float side : {1.0f, -1.0f}) {
            CORVAPt p;
            // Half the angle gives half a twist per round. At the start the top lies at radius 3 +
            // 1 = 4; after a full turn cos(pi) = -1 would put it at 2, where the bottom began, so
            // the ends meet crosswise.
            const float r = 3.0f + side * std::cos(0.5f * angle);
            p.x = r * std::cos(angle);
            p.y = r * std::sin(angle);
            p.z = side * std::sin(0.5f * angle);
            mesh.AddVertex(p);
        }
    }
    for (int i = 0; i < segments; ++i) {
        const int top = 2 * i, bottom = 2 * i + 1;
        // The join turns the band over: top meets bottom.
        const bool join = i + 1 == segments;
        // With nine segments the last quad has top 16, bottom 17, nextTop 1 and nextBottom 0. Its
        // second triangle {17, 0, 1} runs 0 -> 1, the same way as triangle 0 = {0, 1, 2}, and that
        // is the one mismatched link.
        const int nextTop = join ? 1 : 2 * i + 2, nextBottom = join ? 0 : 2 * i + 3;
        mesh.m_vTriangles.emplace_back(top, bottom, nextTop);
        mesh.m_vTriangles.emplace_back(bottom, nextBottom, nextTop);
    }
    return mesh;
}

// A mesh whose every link already runs both ways is taken as it is, without
// the flood; wherever one link does not, the flood decides. Both must give
// what the flood gives, with the same log, on any thread count.
TEST(AlignNormals, TheQuickCheckAndTheFloodAgree)
{
    // Two closed spheres, the second turned inside out as a whole: each part
    // keeps its own orientation.
    CObjTriMesh two = MakeSphere(11, 20);
    CObjTriMesh inside = MakeSphere(11, 20);
    // The list of all 400 triangles turns the whole sphere over, so its links still agree among
    // themselves and nothing within the part needs mending.
    Invert(inside, [] {
        std::vector<int> all(400);
        for (int t = 0; t < 400; ++t)
            all[static_cast<size_t>(t)] = t;
        return all;
    }());
    for (CORVAPt& p : inside.m_vPoints)
        p.x += 5.0f;
    two.AppendMesh(inside);
    CObjTriMesh oneFlipped = two;
    // The first sphere takes up 0 to 399, so 537 is triangle 137 of the second part.
    Invert(oneFlipped, {537});
    CObjTriMesh band = MakeMoebiusBand(9);

    struct Case {
        // The cases point at the meshes above without owning them. Each run works on a copy, so
        // the pointed-to mesh stays the reference for InvertedAgainst.
        const char* name;
        const CObjTriMesh* mesh;
        std::vector<int> inverted;   // against the input
        const char* log;
    };
    const Case cases[] = {
        {"two parts of opposite orientation", &two, {}, "Align nrv, part 0: 400:0\nAlign nrv, part 1: 400:0\n"},
        {"one triangle of the second part flipped",
         &oneFlipped,
         {537},
         "Align nrv, part 0: 400:0\nAlign nrv, part 1: 399:0\n"},
        // Only the join's link (triangles 0 and 17) runs one way; the flood
        // reaches 17 from 0 across it first, in the other class, uncounted,
        // and turns it: 17 of the 18 counted, not the whole band.
        {"a band that cannot be oriented", &band, {17}, "Align nrv, part 0: 17:0\n"},
    };
    for (const Case& c : cases) {
        std::vector<Corners> first;
        for (int threads : {1, 16})
            for (bool logging : {true, false}) {
                orvena::objects::SetMeshLoopThreadOverride(threads);
                LogCapture log;
                CORVAMeshFunc func;
                // With no monitor the mesh must come out the same; only the log is lost.
                func.m_pMonitor = logging ? log.Monitor() : nullptr;
                CObjTriMesh out = *c.mesh;
                func.AlignNormals(out, out);
                EXPECT_EQ(InvertedAgainst(out, *c.mesh), c.inverted) << c.name << threads << logging;
                EXPECT_EQ(TriangleTags(out), std::vector<int32_t>(c.mesh->m_vTriangles.size(), 2)) << c.name;
                if (logging) {
                    EXPECT_TRUE(log.Contains(c.log)) << c.name << "\n" << log.Text();
                }
                // The vertex normals are those UpdateNormals gives, bit for bit.
                CObjTriMesh renewed = out;
                renewed.UpdateNormals(false);
                bool sameNormals = true;
                for (size_t v = 0; v < out.m_vPoints.size(); ++v) {
                    const CORVAPt &a = out.m_vPoints[v], &b = renewed.m_vPoints[v];
                    // Exact comparison is meant here: a tolerance would hide normals that were
                    // added up in a different order.
                    sameNormals = sameNormals && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz;
                }
                EXPECT_TRUE(sameNormals) << c.name << threads << logging;
                // The first of the four runs sets the corner lists that the other three must
                // match.
                if (first.empty())
                    first = CornerLists(out);
                EXPECT_EQ(CornerLists(out), first) << c.name << threads << logging;
            }
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    // The mended mesh is the one taken as it was.
    CObjTriMesh mended = oneFlipped;
    // Triangle 537 was the only fault, so mending it has to give back the two spheres exactly, the
    // second one still inside out.
    CORVAMeshFunc().AlignNormals(mended, mended);
    EXPECT_EQ(CornerLists(mended), CornerLists(two));
    EXPECT_TRUE(CheckMesh(mended).oriented);
}

TEST(AlignNormals, EmptyAndBrokenMeshes)
{
    CORVAMeshFunc func;
    CObjTriMesh empty, out = MakeTetrahedron();
    // An empty input empties the output, so the tetrahedron placed there must be gone.
    func.AlignNormals(empty, out);
    EXPECT_EQ(out.GetNumTriangles(), 0);
    CObjTriMesh broken = MakeTetrahedron();
    // Corner 44 lies outside the four points. AlignNormals then hands the mesh through unchanged,
    // and OrientNormalsOutward gives 1, its value for a mesh it did not turn.
    broken.m_vTriangles[2].i1 = 44;
    func.AlignNormals(broken, out);
    EXPECT_EQ(CornerLists(out), CornerLists(broken));
    EXPECT_EQ(func.OrientNormalsOutward(broken), 1);
    EXPECT_EQ(func.OrientNormalsOutward(empty), 1);
}

// ---- outward orientation ------------------------------------------------------------------

TEST(OrientNormalsOutward, AnInvertedSphereIsTurnedOnceAndTheRaysRepeat)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    const CObjTriMesh reference = MakeSphere(16, 32, 5.0f);
    CObjTriMesh mesh = reference;
    orvena::objects::InvertOrientation(mesh);   // adjacency and normals of the inverted mesh
    // Building the adjacency beforehand means that it exists when the mesh is turned, so the check
    // below can show that it is brought up to date.
    mesh.EnsureMeshEdges();

    // 0 means that the mesh was inverted, 1 that it was kept.
    EXPECT_EQ(func.OrientNormalsOutward(mesh), 0);
    EXPECT_EQ(CornerLists(mesh), CornerLists(reference));
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.oriented && check.closed) << check.Describe();
    // The adjacency and the stored normals follow the inversion.
    ASSERT_NE(mesh.GetMeshEdges(), nullptr);
    const auto neighbours = mesh.GetMeshEdges()->m_vNeighbours;
    CObjTriMesh rebuilt = mesh;
    EXPECT_EQ(rebuilt.RebuildMeshEdges()->m_vNeighbours, neighbours);
    // A step of 37 takes samples from all over the sphere without checking each triangle.
    for (size_t t = 0; t < mesh.m_vTriangles.size(); t += 37) {
        EXPECT_NEAR(mesh.m_vTriangles[t].nx, reference.m_vTriangles[t].nx, 1e-5f);
        EXPECT_NEAR(mesh.m_vTriangles[t].nz, reference.m_vTriangles[t].nz, 1e-5f);
    }
    EXPECT_NEAR(mesh.m_vPoints[5].nx, reference.m_vPoints[5].nx, 1e-5f);

    // The same rays: every hit of the first run was wrong, of the second right.
    int ok1 = -1, hits1 = -1, ok2 = -1, hits2 = -1;
    ASSERT_EQ(std::sscanf(log.Text().c_str(), "Orientation: %d of %d ok\n", &ok1, &hits1), 2) << log.Text();
    // sscanf reads from the start of the text, so the first line must be cleared before the second
    // run can be read.
    log.Clear();
    EXPECT_EQ(func.OrientNormalsOutward(mesh), 1);
    const std::string second = log.Text();
    ASSERT_EQ(std::sscanf(second.c_str(), "Orientation: %d of %d ok\n", &ok2, &hits2), 2) << second;
    // On a closed sphere turned inside out each ray meets the back of a triangle, so none of the
    // hits is right. After the turn the same rays give the same number of hits, all of them right.
    EXPECT_EQ(ok1, 0);
    EXPECT_GT(hits1, 400);
    EXPECT_EQ(ok2, hits1);
    EXPECT_EQ(hits2, hits1);
    log.Clear();
    EXPECT_EQ(func.OrientNormalsOutward(mesh), 1);
    // Identical text means the same rays were cast again; a seed carried over between calls could
    // change the counts.
    EXPECT_EQ(log.Text(), second) << "seeded alike on every call";
}

TEST(OrientNormalsOutward, AFlatPlateFollowsTheMajorityOfItsHits)
{
    // A flat plate in a flat box: rays from above meet it facing them, rays
    // from below against it; the majority rule (half keeps) decides.
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh mesh = MakeGrid(4, 4);
    const CObjTriMesh before = mesh;
    const int result = func.OrientNormalsOutward(mesh);
    const std::string line = log.Text();
    int ok = -1, hits = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "Orientation: %d of %d ok", &ok, &hits), 2) << line;
    EXPECT_GT(hits, 0);
    // Doubling avoids the rounding of hits / 2: 5 of 10 keeps the plate since 10 >= 10, while 4 of
    // 9 turns it since 8 < 9.
    EXPECT_EQ(result, 2 * ok >= hits ? 1 : 0);
    EXPECT_EQ(CornerLists(mesh) == CornerLists(before), result == 1);
}

// ---- commands -------------------------------------------------------------------------------

class OrientationCommandTest : public ::testing::Test {
protected:
    // The order of these members matters: the services are in place before the document is made,
    // the override needs the document's address, and destruction in reverse takes the override
    // away while the document still exists.
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};

    void ExpectKeepOldData(const std::string& title, bool preset, bool keep)
    {
        // The lambda captures by value because it runs later, when the command opens the dialog
        // and this function has long returned. Giving true accepts the dialog and false cancels
        // it.
        services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), title);
            EXPECT_EQ(m.GetBool(dlg::KeepOldDataCheck), preset);
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return true;
        });
    }
};

TEST_F(OrientationCommandTest, AlignNormalsReplacesTheMeshAndUndoBringsItBack)
{
    auto* mesh = new CObjTriMesh(MakeSphereFlipped300Against100());
    mesh->SetName("Scan");
    mesh->SetDisplayMode(dispWireframe);
    doc.AddObject(nullptr, mesh, 0);
    ExpectKeepOldData("Align Normals", false, false);
    CORVAMeshFunc func;
    func.AlignNormalsCommand({mesh});
    // Confirms that the expected dialog was really shown; without this, the checks inside the
    // lambda could be skipped unnoticed.
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    ASSERT_NE(result, nullptr);
    // The result must be a new object: the source is left unedited, which is what allows undo to
    // bring it back.
    ASSERT_NE(result, mesh);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetStatus(), "Normals Aligned");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    EXPECT_TRUE(CheckMesh(*result).oriented);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Alinging...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Align Normals");

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    // Undo puts back the very same object and not a copy, so comparing pointers is right, and the
    // mesh can be looked at again on the next line.
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
    EXPECT_FALSE(CheckMesh(*mesh).oriented) << "the source as it was";
}

TEST_F(OrientationCommandTest, AlignNormalsPresetsKeepOldDataFromTheSettingAndCancelChangesNothing)
{
    auto* mesh = new CObjTriMesh(MakeStrip(2));
    doc.AddObject(nullptr, mesh, 0);
    CORVAApp* app = CORVAApp::GetCurrent();
    ASSERT_NE(app, nullptr);
    // The settings belong to the application object, which other tests use as well, so the old
    // value is kept and written back after the command.
    const int saved = app->m_Settings.m_nKOD;
    app->m_Settings.m_nKOD = 1;
    ExpectKeepOldData("Align Normals", true, true);
    CORVAMeshFunc func;
    func.AlignNormalsCommand({mesh});
    app->m_Settings.m_nKOD = saved;
    // With the old data kept, the source and the result both stay in the document.
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);

    // Cancelling must add nothing, so the count stays at 2.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return false; });
    func.AlignNormalsCommand({mesh});
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(OrientationCommandTest, RemoveMultiEdgesCleansAndUndoRestores)
{
    CObjTriMesh cube = MakeCube(10.0f);
    CORVAPt tip;
    tip.x = tip.y = tip.z = 20.0f;
    cube.AddVertex(tip);
    // The fin hangs on the first edge of cube triangle 0 and uses the tip, vertex 8, which gives
    // that edge three triangles.
    cube.m_vTriangles.emplace_back(cube.m_vTriangles[0].i0, cube.m_vTriangles[0].i1, 8);
    auto* mesh = new CObjTriMesh(cube);
    mesh->SetDisplayMode(dispWireframe);
    doc.AddObject(nullptr, mesh, 0);
    ExpectKeepOldData("Remove multi-edges", false, false);
    CORVAMeshFunc func;
    func.RemoveMultiEdgesCommand({mesh});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    ASSERT_NE(result, nullptr);
    // The fin and the two cube triangles on its edge are gone: 13 - 3 = 10.
    EXPECT_EQ(result->GetNumTriangles(), 10);
    EXPECT_EQ(result->GetStatus(), "Cleaned");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    EXPECT_TRUE(CheckMesh(*result).edgeManifold);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Remove multi-edges");

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
    // The source still has its fin, which shows that the command cleaned a copy.
    EXPECT_EQ(mesh->GetNumTriangles(), 13);

    // The undo above brought the source back, so the pointer can be used again; a cancelled dialog
    // leaves it as the one object in the document.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return false; });
    func.RemoveMultiEdgesCommand({mesh});
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
}

}   // namespace
