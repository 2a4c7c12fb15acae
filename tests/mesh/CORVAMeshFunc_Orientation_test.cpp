/*
 * Exercises CORVAMeshFunc on small hand-built meshes in two groups: splitting the triangles round
 * a vertex into fans, and making the corner order of neighbouring triangles agree. A typical test
 * builds a shape, presets the triangle tags, calls one operation and reads back its return value,
 * tags or corner lists. The tags are the channel between caller and operation: -1 marks a deleted
 * triangle in the fan tests but the opposite class in the orientation tests, so they must be
 * preset before a call. Neighbours come from the mesh's edge tables, which do not follow a direct
 * change of the corners.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MeshFuncTestSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

using Corners = std::array<int32_t, 3>;

// Corners are listed in slot order, so two meshes compare equal only if their triangles also start
// at the same corner: {0, 1, 2} and {1, 2, 0} differ here although they face the same way.
std::vector<Corners> CornerLists(const CObjTriMesh& mesh)
{
    std::vector<Corners> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

std::vector<int32_t> TriangleTags(const CObjTriMesh& mesh)
{
    std::vector<int32_t> tags;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        tags.push_back(t.tag);
    return tags;
}

void SetTriangleTags(CObjTriMesh& mesh, int32_t tag)
{
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = tag;
}

// Swapping i1 and i2 reverses the run of all three edges and leaves i0 in place, so {0, 3, 1}
// becomes {0, 1, 3}. Stored normals and edge tables stay as they were; a caller that looks up
// neighbours afterwards has to drop the tables itself.
void Invert(CObjTriMesh& mesh, const std::vector<int>& triangles)
{
    for (int t : triangles)
        std::swap(mesh.m_vTriangles[static_cast<size_t>(t)].i1, mesh.m_vTriangles[static_cast<size_t>(t)].i2);
}

// Indices of the triangles whose corner order differs from the reference's.
std::vector<int> InvertedAgainst(const CObjTriMesh& mesh, const CObjTriMesh& reference)
{
    std::vector<int> out;
    // Comparing i1 alone is enough for a flip that swaps i1 with another corner; a swap of i0 and
    // i2 would go unnoticed. The reference must have at least as many triangles as the mesh.
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        if (mesh.m_vTriangles[t].i1 != reference.m_vTriangles[t].i1)
            out.push_back(static_cast<int>(t));
    return out;
}

// Two closed tetrahedra touching only in vertex 0 (two closed umbrellas).
CObjTriMesh TouchingTetrahedra()
{
    // Triangles 0 to 2 and 4 to 6 surround vertex 0. Triangles 3 and 7 close the two solids on the
    // far side and do not contain it, which is why the expected tables and tags below leave these
    // two untouched.
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                    {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {0, 5, 4}, {0, 4, 6}, {0, 6, 5}, {4, 5, 6}});
}

// Vertex 0 with an open fan of three triangles (x > 0) and one of two (x < 0).
CObjTriMesh FansOfThreeAndTwo()
{
    // Neighbours in the larger fan share the edges 0-2 and 0-3, those in the smaller one the edge
    // 0-6. Nothing spans the gaps between vertices 4 and 5 or 7 and 1, so both fans are open.
    return MeshFrom({{0, 0, 0}, {1, -1, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f, 2, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}},
                    {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 5, 6}, {0, 6, 7}});
}

// ---- vertex fans --------------------------------------------------------------------------

TEST(VertexFans, FanNeighbourNeedsTheOppositeRunAndMutualAdjacency)
{
    CORVAMeshFunc func;
    CObjTriMesh strip = MakeStrip(1);   // {0, 2, 3}, {0, 3, 1}: the diagonal 0-3 is slot 2 of the first
    // Slot k is the edge from corner k to the next corner, wrapping round. Slot 2 of {0, 2, 3}
    // runs 3 to 0 and slot 0 of {0, 3, 1} runs 0 to 3, so the two triangles meet in opposite
    // directions and find each other.
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[0], 2), &strip.m_vTriangles[1]);
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[1], 0), &strip.m_vTriangles[0]);
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[0], 0), nullptr);   // open edge
    Invert(strip, {1});
    // Tables made for the old corner order would describe the wrong edge runs. After the swap
    // triangle 1 is {0, 1, 3} and runs 3 to 0 just like triangle 0, so the shared edge no longer
    // makes them fan neighbours.
    strip.DeleteMeshEdges();
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[0], 2), nullptr);   // same direction
    // The second strip has equal contents at other addresses, which shows that a triangle is
    // identified by its place in the mesh's own array and not by its corners.
    CObjTriMesh other = MakeStrip(1);
    EXPECT_EQ(func.GetFanNeighbour(strip, &other.m_vTriangles[0], 2), nullptr);   // not this mesh's
    EXPECT_EQ(func.GetFanNeighbour(strip, &strip.m_vTriangles[0], 3), nullptr);
}

TEST(VertexFans, TwoClosedUmbrellasAreTwoFansButNoOpenConnection)
{
    CORVAMeshFunc func;
    CObjTriMesh mesh = TouchingTetrahedra();
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 7;
    std::vector<CORVAMeshTri*> around;
    mesh.EnsureMeshEdges();
    mesh.GetMeshEdges()->GetVertexTriangles(0, around);
    // The preset 9 reveals which entries are written: triangles round the vertex get their fan
    // number, counted from 0, and entries 3 and 7 must still hold 9 afterwards.
    std::vector<int32_t> table(mesh.m_vTriangles.size(), 9);
    std::vector<CORVAPt> copies;
    EXPECT_EQ(func.SeparateVertexFans(mesh, 0, around, table, copies), 2);
    EXPECT_EQ(table, (std::vector<int32_t>{0, 0, 0, 9, 1, 1, 1, 9}));
    // The first fan keeps the original vertex, so two fans need just one copy.
    ASSERT_EQ(copies.size(), 1u);
    // 0.001893 towards the centroid (-1/3, -1/3, 0) of triangle 4.
    const float d = 0.001893f / std::sqrt(2.0f);
    // The expected components are -0.00134. The direction comes from the fan's first triangle
    // alone; the mean centroid of triangles 4, 5 and 6 would point along (-1, -1, -1) and give
    // about -0.00109.
    EXPECT_NEAR(copies[0].x, -d, 1e-7f);
    EXPECT_NEAR(copies[0].y, -d, 1e-7f);
    EXPECT_EQ(copies[0].tag, 7);

    // Closed umbrellas: as many corners as triangles, not two more.
    EXPECT_FALSE(func.HasSingleVertexConnection(mesh, 0));
    EXPECT_FALSE(func.HasSingleVertexConnection(mesh, 1));
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_EQ(p.tag, 7);   // restored, shared corners included

    // Two open fans of three triangles have 6 triangles and 4 + 4 = 8 outer corners round the
    // vertex, two more than triangles. That surplus of two is what the test looks for; a single
    // open fan has a surplus of one.
    CObjTriMesh bowTie = MakeBowTieFan(3);
    EXPECT_TRUE(func.HasSingleVertexConnection(bowTie, 0));
    EXPECT_FALSE(func.HasSingleVertexConnection(bowTie, 1));
    // Tag -1 takes the second fan out of the count. Three triangles with four outer corners
    // remain, a surplus of one, so the vertex no longer joins two fans.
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
    // The order of this list decides the fan numbers: triangle 0 comes first and its fan keeps the
    // vertex, so the copy belongs to triangle 1.
    std::vector<CORVAMeshTri*> around{&mesh.m_vTriangles[0], &mesh.m_vTriangles[1]};
    mesh.EnsureMeshEdges();
    std::vector<int32_t> table(2, 0);
    std::vector<CORVAPt> copies;
    EXPECT_EQ(func.SeparateVertexFans(mesh, 0, around, table, copies), 2);
    ASSERT_EQ(copies.size(), 1u);
    // The centroid is 0.001 away, so the usual step of 0.001893 would carry the copy past it. Half
    // the distance gives x = -0.0005, which still lies inside the small triangle.
    EXPECT_NEAR(copies[0].x, -0.0005f, 1e-8f);
    EXPECT_NEAR(copies[0].y, 0.0f, 1e-8f);

    // The table is indexed by triangle number over the whole mesh, so one entry for two triangles
    // is refused with -1.
    std::vector<int32_t> shortTable(1, 0);
    EXPECT_EQ(func.SeparateVertexFans(mesh, 0, around, shortTable, copies), -1);
    EXPECT_EQ(func.SeparateVertexFans(mesh, 1, around, table, copies), -1) << "triangle 1 lacks vertex 1";
}

TEST(VertexFans, KeepLargestFanCases)
{
    // With testFirst set, the operation acts only on a vertex that passes the open-connection
    // test; otherwise it compares the fans whatever their form. The removed count is the number of
    // newly deleted triangles.
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        int vertex;
        bool testFirst;
        int removed;
        std::vector<int32_t> tags;
    };
    const Case cases[] = {
        {"larger fan stays", FansOfThreeAndTwo(), 0, true, 2, {-2, -2, -2, -1, -1}},
        {"equal fans: the first stays", MakeBowTieFan(2), 0, false, 2, {-2, -2, -1, -1}},
        {"closed umbrellas fail the test", TouchingTetrahedra(), 0, true, 0, {-2, -2, -2, -2, -2, -2, -2, -2}},
        {"closed umbrellas without the test", TouchingTetrahedra(), 0, false, 3, {-2, -2, -2, -2, -1, -1, -1, -2}},
        {"a single fan is kept", MakeGrid(2, 2), 4, false, 0, {-2, -2, -2, -2, -2, -2, -2, -2}},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = c.mesh;
        // The value -2 is neither the deletion mark -1 nor a default one might overlook, so a kept
        // triangle shows that its tag was left alone.
        SetTriangleTags(mesh, -2);
        CORVAMeshFunc func;
        EXPECT_EQ(func.KeepLargestVertexFan(mesh, c.vertex, c.testFirst), c.removed) << c.name;
        EXPECT_EQ(TriangleTags(mesh), c.tags) << c.name;
    }

    // Already deleted triangles stay deleted and stop the walk.
    CObjTriMesh mesh = FansOfThreeAndTwo();
    SetTriangleTags(mesh, -2);
    // Without triangle 1, triangles 0 and 2 are fans of one each and the pair 3, 4 becomes the
    // largest. The return value is 2 and not 3, because the triangle deleted beforehand is not
    // counted again.
    mesh.m_vTriangles[1].tag = -1;   // splits the larger fan into two of one
    CORVAMeshFunc func;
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
    // A broken fan returns 0, the same value as a vertex with nothing to remove, although the
    // triangles are now marked deleted. A caller of this form can tell the two cases apart only by
    // the tags.
    EXPECT_EQ(func.KeepLargestVertexFan(mesh, 0, false), 0);
    EXPECT_EQ(TriangleTags(mesh), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_FALSE(log.Contains("broken loop"));

    SetTriangleTags(mesh, -2);
    // The tags were reset because the first call had marked all three triangles deleted. The
    // logged form signals the broken loop with -1 and lists the triangles with their corners, then
    // the points with their coordinates.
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
    EXPECT_EQ(func.KeepLargestVertexFanLogged(fans, 0), 0);
    EXPECT_EQ(TriangleTags(fans), (std::vector<int32_t>{-2, -2, -2, -1, -1}));
    CObjTriMesh grid = MakeGrid(2, 2);
    SetTriangleTags(grid, -2);
    // A vertex with a single fan also gives -1 in the logged form, so -1 means that no fan was cut
    // off and not necessarily that the loop was broken; 0 means that one was.
    EXPECT_EQ(func.KeepLargestVertexFanLogged(grid, 4), -1);
}

// ---- orientation consistency -------------------------------------------------------------

TEST(OrientationConsistency, EdgeRunsAndMissingCorners)
{
    const CORVAMeshTri t(0, 1, 2);
    struct Case {
        CORVAMeshTri q;
        int slot;
        bool consistent;
    };
    // The slot names an edge of t, for example slot 1 is 1 to 2. The triangle {5, 2, 1} runs 2 to
    // 1 and agrees, while {2, 5, 1} runs 1 to 2 through its wrap from the last corner to the
    // first. A triangle that lacks one of the edge's corners counts as consistent.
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
    sphere.m_vTriangles[57].tag = 1;
    // The caller prepares the seed: it carries tag 1, lies on the stack and is already counted in
    // plus. Starting plus at 0 would give 399 instead of 400.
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
    EXPECT_FALSE(CheckMesh(mesh).oriented);
    SetTriangleTags(mesh, 0);
    mesh.m_vTriangles[0].tag = 1;   // a seed in the flipped cap
    std::vector<CORVAMeshTri*> stack{&mesh.m_vTriangles[0]};
    int plus = 1, minus = 0;
    CORVAMeshFunc func;
    func.PropagateOrientation(mesh, stack, plus, minus);
    // Triangles first reached across the seam join without counting.
    EXPECT_LE(plus + minus, 400);
    // The seed lies in the smaller, flipped cap, so class 1 is the minority and the large
    // remainder is class -1.
    EXPECT_LT(plus, minus);
    EXPECT_GE(plus, 50);
    func.FlipMinorityOrientation(mesh, plus, minus);
    EXPECT_EQ(TriangleTags(mesh), std::vector<int32_t>(400, 2));
    // Comparing slot by slot demands more than a consistent orientation: flipping the large class
    // instead would also be consistent, but would turn the whole sphere inside out.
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
    // The decision rests on the counts passed in and not on the tags, as the mesh holds just one
    // triangle of each class. With 3 against 2 the triangle tagged -1 is inverted, with 2 against
    // 3 or 2 against 2 the one tagged 1.
    for (const Case& c : cases) {
        CObjTriMesh mesh = MakeGrid(2, 1);
        const CObjTriMesh reference = mesh;
        const int32_t tags[] = {1, -1, 0, 5};
        for (size_t t = 0; t < 4; ++t)
            mesh.m_vTriangles[t].tag = tags[t];
        CORVAMeshFunc func;
        func.FlipMinorityOrientation(mesh, c.plus, c.minus);
        EXPECT_EQ(InvertedAgainst(mesh, reference), c.inverted) << c.plus << ":" << c.minus;
        // Tag 5 ends as 2 although its triangle is not inverted, while 0 stays: a triangle the
        // flood did not reach remains recognisable.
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
    // On the closed sphere triangle 57 has three neighbours, of which two are enough to build the
    // pairs below.
    const int n0 = sphere.GetTriangleIndex(n[0]), n1 = sphere.GetTriangleIndex(n[1]);
    struct Case {
        const char* name;
        bool strip;
        std::vector<int32_t> pairs;
        int count;
    };
    // The list holds pairs of triangle numbers. A triangle with three neighbours counts once it
    // appears at least twice, so {t, n0, t, n1} gives 1: t appears twice, n0 and n1 once. In the
    // strip each triangle has one neighbour and a single entry is enough, so {0, 1} gives 2.
    const Case cases[] = {
        {"three neighbours, listed twice", false, {t, n0, t, n1}, 1},
        {"three neighbours, listed once", false, {t, n0}, 0},
        {"a last odd entry is not read as a pair", false, {t, n0, n1}, 0},
        {"a triangle paired with itself counts once", false, {t, t, t, n0}, 1},
        {"one neighbour (strip end) always counts", true, {0, 1}, 2},
        {"cleared entries are skipped", true, {0, 1, 1, 0, -1, 0}, 2},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = c.strip ? MakeStrip(1) : sphere;
        std::vector<int32_t> pairs = c.pairs;
        CORVAMeshFunc func;
        EXPECT_EQ(func.CountInconsistentTriangles(mesh, pairs), c.count) << c.name;
        // The list is used up by the call: entries in complete pairs become -1. For three entries
        // the rounding gives 3 / 2 * 2 = 2, so the odd last one is not checked.
        const size_t paired = c.pairs.size() / 2 * 2;
        for (size_t i = 0; i < paired; ++i)
            EXPECT_EQ(pairs[i], -1) << c.name;
    }
}

}   // namespace
