#include "objects/CORVAMeshEdges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WeldedSoupMesh.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

int Index(const CObjTriMesh& mesh, const CORVAMeshTri* tri) { return tri ? mesh.GetTriangleIndex(tri) : -1; }

// Neighbour table by brute force: for every edge slot, the highest-indexed
// other triangle that uses both end vertices.
std::vector<int> ReferenceNeighbours(const CObjTriMesh& mesh)
{
    const int nT = mesh.GetNumTriangles();
    std::vector<int> table(3 * static_cast<size_t>(nT), -1);
    auto uses = [](const CORVAMeshTri& tri, int v) { return tri.i0 == v || tri.i1 == v || tri.i2 == v; };
    for (int t = 0; t < nT; ++t)
        for (int s = 0; s < 3; ++s) {
            const int a = mesh.m_vTriangles[t].Corner(s), b = mesh.m_vTriangles[t].Corner((s + 1) % 3);
            for (int u = 0; u < nT; ++u)
                if (u != t && uses(mesh.m_vTriangles[u], a) && uses(mesh.m_vTriangles[u], b))
                    table[3 * t + s] = u;
        }
    return table;
}

// The table as indices, read through GetNeighbour; the stored indices must
// say the same.
std::vector<int> NeighbourTable(const CObjTriMesh& mesh)
{
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<int> table;
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        for (int s = 0; s < 3; ++s)
            table.push_back(Index(mesh, edges.GetNeighbour(t, s)));
    EXPECT_EQ(table, std::vector<int>(edges.m_vNeighbours.begin(), edges.m_vNeighbours.end()));
    return table;
}

TEST(CORVAMeshEdges, MeshWithoutTrianglesHasEmptyTables)
{
    CObjTriMesh mesh;
    for (int i = 0; i < 3; ++i)
        mesh.AddVertex(CORVAPt());
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    EXPECT_TRUE(edges.m_vNeighbours.empty());
    EXPECT_TRUE(edges.m_vVertexTriangles.empty());
    EXPECT_EQ(std::vector<int32_t>(edges.m_vVertexOffsets.begin(), edges.m_vVertexOffsets.end()),
              std::vector<int32_t>(4, 0));
    std::vector<CORVAMeshTri*> tris;
    std::vector<CORVAPt*> ring;
    EXPECT_EQ(edges.GetVertexTriangles(1, tris), 0);
    EXPECT_EQ(mesh.GetMeshEdges()->GetNeighbourVertices(1, ring), 0);
    EXPECT_GE(edges.m_vTagSave.capacity(), 20u);
}

// Nulls exactly on the border edges, for every shared shape; the table
// equals the brute-force reference.
TEST(CORVAMeshEdges, NeighbourTableMatchesReferenceOnSharedShapes)
{
    struct Row {
        const char* name;
        CObjTriMesh mesh;
    };
    Row rows[] = {{"tetrahedron", MakeTetrahedron()},
                  {"strip", MakeStrip(4)},
                  {"annulus", MakeAnnulus(7)},
                  {"cube", MakeCube()},
                  {"cube with hole", MakeCubeWithHole()},
                  {"bow-tie", MakeBowTieFan(3)},
                  {"sphere", MakeSphere(5, 7)}};
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.mesh.RebuildMeshEdges();
        const std::vector<int> table = NeighbourTable(r.mesh);
        EXPECT_EQ(table, ReferenceNeighbours(r.mesh));
        const int nulls = static_cast<int>(std::count(table.begin(), table.end(), -1));
        EXPECT_EQ(nulls, CheckMesh(r.mesh).boundaryEdges);
    }
}

TEST(CORVAMeshEdges, VertexListsAreAscendingAndComplete)
{
    CObjTriMesh bowTie = MakeBowTieFan(3);
    bowTie.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *bowTie.GetMeshEdges();
    std::vector<CORVAMeshTri*> tris;
    ASSERT_EQ(edges.GetVertexTriangles(0, tris), 6);   // the bow-tie vertex
    for (size_t i = 0; i < tris.size(); ++i)
        EXPECT_EQ(Index(bowTie, tris[i]), static_cast<int>(i));
    EXPECT_EQ(edges.m_vVertexOffsets.back(), 3 * bowTie.GetNumTriangles());
    CORVAMeshTri* const* first = nullptr;
    EXPECT_EQ(edges.GetVertexTriangleList(1, first), 1);
    EXPECT_EQ(*first, &bowTie.m_vTriangles[0]);
    // The two fans meet only in the vertex: no neighbour across them.
    EXPECT_EQ(edges.GetNeighbour(2, 2), nullptr);
    EXPECT_EQ(edges.GetNeighbour(3, 0), nullptr);
    std::vector<CORVAMeshTri*> adjacent;
    EXPECT_EQ(edges.GetAdjacentTriangles(1, adjacent), 3);
    EXPECT_EQ(adjacent, (std::vector<CORVAMeshTri*>{&bowTie.m_vTriangles[0], nullptr, &bowTie.m_vTriangles[2]}));
}

TEST(CORVAMeshEdges, NonManifoldDuplicateAndFlippedTriangles)
{
    // Three triangles on edge 0-1: the first two store the third, the third
    // stores the second.
    CObjTriMesh fin;
    for (int i = 0; i < 5; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.y = static_cast<float>(i * i % 3);
        fin.AddVertex(p);
    }
    fin.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(1, 0, 3), CORVAMeshTri(0, 1, 4)};
    fin.EnsureMeshEdges();
    EXPECT_EQ(Index(fin, fin.GetMeshEdges()->GetNeighbour(0, 0)), 2);
    EXPECT_EQ(Index(fin, fin.GetMeshEdges()->GetNeighbour(1, 0)), 2);
    EXPECT_EQ(Index(fin, fin.GetMeshEdges()->GetNeighbour(2, 0)), 1);

    // Same three vertices twice: neighbours on all three edges.
    CObjTriMesh twin = MakeStrip(1);
    twin.m_vTriangles = {CORVAMeshTri(0, 2, 3), CORVAMeshTri(3, 0, 2)};
    twin.EnsureMeshEdges();
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(Index(twin, twin.GetMeshEdges()->GetNeighbour(0, s)), 1);
        EXPECT_EQ(Index(twin, twin.GetMeshEdges()->GetNeighbour(1, s)), 0);
    }

    // Inconsistent orientation plays no part.
    CObjTriMesh flipped = MakeStrip(1);
    std::swap(flipped.m_vTriangles[1].i1, flipped.m_vTriangles[1].i2);
    flipped.EnsureMeshEdges();
    EXPECT_EQ(Index(flipped, flipped.GetMeshEdges()->GetNeighbour(0, 2)), 1);
}

// 1 thread and 16 build the same table, also across the 1000-triangle rule.
TEST(CORVAMeshEdges, NeighbourSearchIsTheSameForAnyThreadCount)
{
    for (int quads : {499, 500, 1500}) {   // 998, 1000 and 3000 triangles
        CObjTriMesh grid = MakeGrid(quads, 1);
        grid.m_vTriangles.push_back(grid.m_vTriangles[5]);   // one non-manifold spot
        std::vector<int> tables[2];
        int run = 0;
        for (int threads : {1, 16}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            grid.RebuildMeshEdges();
            tables[run++] = NeighbourTable(grid);
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        EXPECT_EQ(tables[0], tables[1]) << quads;
        grid.RebuildMeshEdges();
        EXPECT_EQ(NeighbourTable(grid), tables[0]) << "default rule, " << quads;
    }
    CObjTriMesh small = MakeGrid(10, 10);
    small.RebuildMeshEdges();
    EXPECT_EQ(NeighbourTable(small), ReferenceNeighbours(small));
}

// Neighbour table and vertex lists by separate simple code, fast enough for
// large meshes: per-vertex triangle lists in index order, then for every slot
// the highest other triangle of the start vertex's list that uses the end
// vertex.
struct ReferenceAdjacency {
    std::vector<int> neighbours;
    std::vector<std::vector<int>> vertexTriangles;
};

ReferenceAdjacency ReferenceTables(const CObjTriMesh& mesh)
{
    ReferenceAdjacency r;
    r.vertexTriangles.resize(mesh.m_vPoints.size());
    const int nT = mesh.GetNumTriangles();
    for (int t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k)
            r.vertexTriangles[mesh.m_vTriangles[t].Corner(k)].push_back(t);
    auto uses = [](const CORVAMeshTri& tri, int v) { return tri.i0 == v || tri.i1 == v || tri.i2 == v; };
    r.neighbours.assign(3 * static_cast<size_t>(nT), -1);
    for (int t = 0; t < nT; ++t)
        for (int s = 0; s < 3; ++s) {
            const int a = mesh.m_vTriangles[t].Corner(s), b = mesh.m_vTriangles[t].Corner((s + 1) % 3);
            for (int u : r.vertexTriangles[a])
                if (u != t && uses(mesh.m_vTriangles[u], b))
                    r.neighbours[3 * t + s] = u;
        }
    return r;
}

std::vector<std::vector<int>> VertexLists(const CObjTriMesh& mesh)
{
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<std::vector<int>> lists(mesh.m_vPoints.size());
    for (size_t v = 0; v < lists.size(); ++v)
        for (int32_t i = edges.m_vVertexOffsets[v]; i < edges.m_vVertexOffsets[v + 1]; ++i)
            lists[v].push_back(Index(mesh, edges.m_vVertexTriangles[i]));
    return lists;
}

// The tables on one thread, on 3 and on 16 are the same, and equal the simple
// reference: on shapes with borders, a bow-tie vertex, non-manifold and
// duplicate triangles, a triangle naming a vertex twice and an unused
// vertex (small meshes forced onto 16 threads), and on a large welded soup
// whose vertex numbers are scattered over the triangles.
TEST(CORVAMeshEdges, TablesAreIdenticalForOneAndSixteenThreadsAndMatchReference)
{
    struct Row {
        const char* name;
        CObjTriMesh mesh;
    };
    Row rows[] = {{"strip", MakeStrip(6)},
                  {"annulus", MakeAnnulus(9)},
                  {"cube with hole", MakeCubeWithHole()},
                  {"bow-tie", MakeBowTieFan(4)},
                  {"special cases", MakeSpecialCases()},
                  {"welded soup", MakeWeldedSoup(200000)}};
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        const MeshCheck check = CheckMesh(r.mesh);
        EXPECT_GT(check.boundaryEdges, 0);
        const ReferenceAdjacency reference = ReferenceTables(r.mesh);
        constexpr int Runs[] = {1, 3, 16};
        std::vector<int> offsets[3];
        for (int run = 0; run < 3; ++run) {
            orvena::objects::SetMeshLoopThreadOverride(Runs[run]);
            r.mesh.RebuildMeshEdges();
            offsets[run].assign(r.mesh.GetMeshEdges()->m_vVertexOffsets.begin(),
                                r.mesh.GetMeshEdges()->m_vVertexOffsets.end());
            EXPECT_EQ(NeighbourTable(r.mesh), reference.neighbours) << Runs[run] << " threads";
            EXPECT_TRUE(VertexLists(r.mesh) == reference.vertexTriangles) << Runs[run] << " threads";
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        EXPECT_EQ(offsets[0], offsets[1]);
        EXPECT_EQ(offsets[0], offsets[2]);
        EXPECT_EQ(offsets[1].size(), r.mesh.m_vPoints.size() + 1);
        EXPECT_EQ(offsets[1].back(), 3 * r.mesh.GetNumTriangles());
        if (std::string(r.name) != "strip" && std::string(r.name) != "annulus" &&
            std::string(r.name) != "cube with hole") {
            EXPECT_FALSE(check.vertexManifold && check.edgeManifold);
        }
    }
}

// Tables extended by the appended triangles are the tables built anew: the
// same neighbours (a closed hole, a third triangle on an edge, a triangle
// naming a vertex twice, new vertices) and the same vertex lists, whether
// the triangle vector moved on the append or not.
TEST(CORVAMeshEdges, AppendedTrianglesGiveTheTablesOfAFreshBuild)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        std::vector<std::array<int, 3>> added;   // corners; -1 - k names the k-th new vertex
    };
    std::vector<Case> cases;
    {
        // The hole of the cube closed by two triangles, corners read from its border.
        CObjTriMesh cube = MakeCubeWithHole();
        cube.EnsureMeshEdges();
        std::vector<std::array<int, 3>> border;
        for (int t = 0; t < cube.GetNumTriangles(); ++t)
            for (int s = 0; s < 3; ++s)
                if (cube.GetMeshEdges()->GetNeighbourIndex(t, s) < 0)
                    border.push_back({cube.m_vTriangles[t].Corner((s + 1) % 3), cube.m_vTriangles[t].Corner(s), 0});
        ASSERT_EQ(border.size(), 4u);
        // Walk the open edges (reversed) into a loop a -> b -> c -> d.
        std::vector<int> loop{border[0][0], border[0][1]};
        while (loop.size() < 4)
            for (const auto& e : border)
                if (e[0] == loop.back() && e[1] != loop[loop.size() - 2]) {
                    loop.push_back(e[1]);
                    break;
                }
        cases.push_back({"closed hole", cube, {{loop[0], loop[1], loop[2]}, {loop[0], loop[2], loop[3]}}});
    }
    cases.push_back({"third triangle on an edge and a fan of new vertices",
                     MakeGrid(4, 4),
                     {{6, 7, -1}, {7, 6, -2}, {-1, -2, 7}, {0, 24, -3}}});
    cases.push_back({"triangle naming a vertex twice", MakeStrip(5), {{2, 3, 2}, {3, 4, -1}}});
    cases.push_back({"a triangle of new vertices, the first two new ones unused", MakeGrid(3, 3), {{-3, -4, -5}}});
    cases.push_back({"touched rows far apart", MakeGrid(6, 6), {{0, 1, -1}, {20, 21, -1}, {48, 47, 40}}});
    cases.push_back({"new vertices used out of order beside old ones, each by several triangles",
                     MakeGrid(4, 4),
                     {{-4, 5, -2}, {-2, 5, -1}, {6, -1, -4}, {-1, 6, 11}, {-4, -1, -2}}});
    cases.push_back({"nothing appended", MakeTetrahedron(), {}});
    for (bool moved : {false, true}) {
        for (const Case& c : cases) {
            CObjTriMesh mesh(c.mesh);
            mesh.RebuildMeshEdges();
            const int points = mesh.GetNumPoints();
            int fresh = 0;
            for (const auto& t : c.added)
                for (int v : t)
                    fresh = std::max(fresh, -v);
            if (!moved)
                mesh.ReserveTrianglesAndPoints(mesh.GetNumTriangles() + static_cast<int>(c.added.size()) + 8,
                                               points + fresh + 8);
            for (int k = 0; k < fresh; ++k) {
                CORVAPt p = mesh.m_vPoints[static_cast<size_t>(k)];
                p.z += 1.0f;
                mesh.m_vPoints.push_back(p);
            }
            const CORVAMeshTri* before = mesh.m_vTriangles.data();
            // The storage the tables were built on stays allocated until they
            // are extended, so the moved triangles cannot come back to it.
            std::vector<CORVAMeshTri> builtOn;
            if (moved && !c.added.empty()) {
                std::vector<CORVAMeshTri> copy(mesh.m_vTriangles);
                mesh.m_vTriangles.swap(copy);
                builtOn.swap(copy);
            }
            for (const auto& t : c.added) {
                auto at = [points](int v) { return v < 0 ? points - 1 - v : v; };
                mesh.m_vTriangles.emplace_back(at(t[0]), at(t[1]), at(t[2]));
            }
            EXPECT_EQ(mesh.m_vTriangles.data() != before, moved && !c.added.empty()) << c.name;
            mesh.GetMeshEdges()->AppendTriangles();
            const CORVAMeshEdges& appended = *mesh.GetMeshEdges();
            const std::vector<int> table = NeighbourTable(mesh);
            const auto offsets = appended.m_vVertexOffsets;
            std::vector<int> lists;
            for (const CORVAMeshTri* tri : appended.m_vVertexTriangles)
                lists.push_back(Index(mesh, tri));
            mesh.RebuildMeshEdges();
            const CORVAMeshEdges& built = *mesh.GetMeshEdges();
            std::vector<int> builtLists;
            for (const CORVAMeshTri* tri : built.m_vVertexTriangles)
                builtLists.push_back(Index(mesh, tri));
            EXPECT_EQ(table, NeighbourTable(mesh)) << c.name << (moved ? ", moved" : "");
            EXPECT_EQ(table, ReferenceNeighbours(mesh)) << c.name << (moved ? ", moved" : "");
            EXPECT_EQ(offsets, built.m_vVertexOffsets) << c.name << (moved ? ", moved" : "");
            EXPECT_EQ(lists, builtLists) << c.name << (moved ? ", moved" : "");
        }
    }
}

TEST(CORVAMeshEdges, EdgeTriangles)
{
    CObjTriMesh strip = MakeStrip(2);   // (0,2,3) (0,3,1) (2,4,5) (2,5,3)
    strip.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *strip.GetMeshEdges();
    int32_t out[2] = {7, 7};
    EXPECT_EQ(edges.GetEdgeTriangles(3, 3, out), 0);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -1);
    ASSERT_EQ(edges.GetEdgeTriangles(0, 3, out), 2);
    EXPECT_EQ(out[0], 3 * 0 + 2);   // edge 3 -> 0 of triangle 0
    EXPECT_EQ(out[1], 3 * 1 + 0);   // edge 0 -> 3 of triangle 1
    ASSERT_EQ(edges.GetEdgeTriangles(3, 0, out), 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    ASSERT_EQ(edges.GetEdgeTriangles(4, 5, out), 1);   // border
    EXPECT_EQ(out[0], 3 * 2 + 1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(edges.GetEdgeTriangles(0, 5, out), 0);   // no common triangle
}

TEST(CORVAMeshEdges, OneRingQueriesAndTheirMarks)
{
    CObjTriMesh grid = MakeGrid(2, 2);   // vertex 4 is interior
    grid.EnsureMeshEdges();
    CORVAMeshEdges& edges = *grid.GetMeshEdges();
    for (size_t i = 0; i < grid.m_vPoints.size(); ++i)
        grid.m_vPoints[i].tag = static_cast<int32_t>(100 + i);

    std::vector<CORVAPt*> ring = {nullptr, nullptr};   // k = 2 entries already
    EXPECT_EQ(edges.GetNeighbourVertices(4, ring), 2 + 6);
    std::vector<int> indices;
    for (size_t i = 2; i < ring.size(); ++i)
        indices.push_back(static_cast<int>(ring[i] - grid.m_vPoints.data()));
    // First appearance over the triangles of vertex 4 (0, 1, 3, 4, 6, 7).
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 3, 5, 7, 8}));
    for (size_t i = 0; i < grid.m_vPoints.size(); ++i)
        EXPECT_EQ(grid.m_vPoints[i].tag, static_cast<int32_t>(100 + i)) << "tags restored";

    // Tags as marks: ring vertices must be 0; a non-zero one is skipped.
    for (CORVAPt& p : grid.m_vPoints)
        p.tag = 0;
    grid.m_vPoints[5].tag = 9;
    grid.m_vPoints[4].tag = 3;
    std::vector<CORVAPt*> tagged;
    EXPECT_EQ(edges.AppendNeighbourVerticesUsingTags(4, tagged), 5);
    EXPECT_EQ(grid.m_vPoints[4].tag, 0);
    EXPECT_EQ(grid.m_vPoints[5].tag, 9);
    for (CORVAPt* p : tagged)
        EXPECT_EQ(p->tag, 0);

    // Bits as marks: bits set before stay set.
    std::vector<uint32_t> bits(1, 0u);
    bits[0] |= 1u << 7;
    std::vector<CORVAPt*> viaBits;
    EXPECT_EQ(edges.AppendNeighbourVertices(4, viaBits, bits), 5);
    EXPECT_EQ(bits[0], 1u << 7);

    // A vertex of no triangle: nothing appended, tag untouched.
    CObjTriMesh lonely = MakeStrip(1);
    CORVAPt extra;
    extra.tag = 42;
    lonely.AddVertex(extra);
    lonely.EnsureMeshEdges();
    std::vector<CORVAPt*> none;
    EXPECT_EQ(lonely.GetMeshEdges()->GetNeighbourVertices(4, none), 0);
    EXPECT_EQ(lonely.m_vPoints[4].tag, 42);
}

TEST(CORVAMeshEdges, WalkVertexFanAroundInteriorAndBorderVertices)
{
    CObjTriMesh grid = MakeGrid(2, 2);
    grid.EnsureMeshEdges();
    CORVAMeshEdges& edges = *grid.GetMeshEdges();
    std::vector<CORVAMeshTri*> fan;
    EXPECT_EQ(edges.WalkVertexFan(1, 4, fan), 6);
    std::set<int> seen;
    for (CORVAMeshTri* t : fan)
        seen.insert(Index(grid, t));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 3, 4, 6, 7}));
    // Consecutive triangles of the closed fan share an edge.
    for (size_t i = 0; i < fan.size(); ++i) {
        const int a = Index(grid, fan[i]), b = Index(grid, fan[(i + 1) % fan.size()]);
        bool adjacent = false;
        for (int s = 0; s < 3; ++s)
            adjacent |= Index(grid, edges.GetNeighbour(a, s)) == b;
        EXPECT_TRUE(adjacent) << a << " " << b;
    }

    std::vector<CORVAMeshTri*> border;
    EXPECT_EQ(edges.WalkVertexFan(0, 1, border), 3);   // vertex 1 on the bottom border
    std::vector<CORVAMeshTri*> nothing;
    EXPECT_EQ(edges.WalkVertexFan(0, 8, nothing), 0);
    EXPECT_TRUE(nothing.empty());
}

TEST(CORVAMeshEdges, WalkVertexFanStopsAfterTwentyAndMarksThem)
{
    CObjTriMesh wheel = MakeBowTieFan(30);   // 30 triangles in the first fan
    wheel.EnsureMeshEdges();
    CORVAView view;
    CORVAMeshEdges& edges = *wheel.GetMeshEdges();
    edges.m_pView = &view;
    std::vector<CORVAMeshTri*> fan;
    EXPECT_EQ(edges.WalkVertexFan(10, 0, fan), 20);
    EXPECT_EQ(view.GetMarkerTriangles().size(), 20u);
    ASSERT_EQ(view.GetMarkerPoints().size(), 1u);
    EXPECT_EQ(view.GetMarkerPoints()[0].colour, CORVAView::GetPaletteColor(2));
    EXPECT_EQ(view.GetTemporaryMeshes().size(), 1u);
}

TEST(CORVAMeshEdges, DumpEdgesMatchesBuildOnOrientedManifolds)
{
    CObjTriMesh sphere = MakeSphere(4, 6);
    sphere.EnsureMeshEdges();
    const std::vector<int> built = NeighbourTable(sphere);
    sphere.GetMeshEdges()->DumpEdges();
    EXPECT_EQ(NeighbourTable(sphere), built);

    // Flipped neighbours are not matched by the diagnostic rebuild.
    CObjTriMesh flipped = MakeStrip(1);
    std::swap(flipped.m_vTriangles[1].i1, flipped.m_vTriangles[1].i2);
    flipped.EnsureMeshEdges();
    flipped.GetMeshEdges()->DumpEdges();
    EXPECT_EQ(NeighbourTable(flipped), std::vector<int>(6, -1));
}

}   // namespace
