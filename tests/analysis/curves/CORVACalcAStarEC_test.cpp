/*
 * Checks an A* path search over a triangle mesh whose nodes lie on the triangle edges and not at
 * the corners. Initialize places the nodes, and FindPath then appends a start point, the edge
 * nodes crossed and an end point to a curve, returning 0, or returns -1 and leaves the curve
 * alone. The tests run on small grids from MakeGrid, where node counts and straight distances are
 * easy to work out. Helpers find the triangle under a point and measure how far a path point lies
 * from a triangle's edges. ResetSearch is called between searches, and one test also repeats a
 * search without it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "analysis/curves/CORVACalcAStarEC.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/EdgeChainChecks.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Adds up the straight pieces between neighbouring points; a path of fewer than two points has
// length 0.
float Length(const CObjPtCloud& path)
{
    float length = 0.0f;
    for (size_t i = 1; i < path.m_vPoints.size(); ++i) {
        const CORVAPt& a = path.m_vPoints[i - 1];
        const CORVAPt& b = path.m_vPoints[i];
        length += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    }
    return length;
}

int TriangleAt(CObjTriMesh& mesh, float x, float y)
{
    // The return value is dropped: the call is made so that the mesh has its search grid before
    // the closest triangle is looked up.
    mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    const float p[3] = {x, y, 0.0f};
    float foot[3];
    const CORVAMeshTri* tri = mesh.FindClosestPoint(p, 1.0f, foot);
    return tri ? mesh.GetTriangleIndex(tri) : -1;
}

float DistanceToTriangleEdges(const CObjTriMesh& mesh, const CORVAPt& p, int triangle)
{
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    float nearest = 1e9f;
    // The modulo closes the triangle: edge 2 runs from corner 2 back to corner 0.
    for (int k = 0; k < 3; ++k)
        nearest = std::fmin(nearest, DistanceToSegment(p, mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))],
                                                       mesh.m_vPoints[static_cast<size_t>(tri.Corner((k + 1) % 3))]));
    return nearest;
}

// Two copies of a grid, the second moved by 10 along x: two components.
CObjTriMesh TwoGrids()
{
    CObjTriMesh mesh = MakeGrid(3, 3);
    // Both counts are taken before the loops, which append to the same arrays they read from. Each
    // item is also copied before the push, as growing the array may move its contents.
    const int points = mesh.GetNumPoints();
    const int triangles = mesh.GetNumTriangles();
    for (int i = 0; i < points; ++i) {
        CORVAPt p = mesh.m_vPoints[static_cast<size_t>(i)];
        p.x += 10.0f;
        mesh.m_vPoints.push_back(p);
    }
    for (int t = 0; t < triangles; ++t) {
        CORVAMeshTri tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        // The copy's corners must name the copied points. A 3 by 3 grid has 16 points, so corner 0
        // becomes 16. No corner is shared between the halves, which is what keeps them separate
        // components.
        tri.i0 += points;
        tri.i1 += points;
        tri.i2 += points;
        mesh.m_vTriangles.push_back(tri);
    }
    // The edge table and the search grid may describe the first half only, so they are dropped;
    // the bounding box and the normals are computed again for both halves.
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
    return mesh;
}

TEST(CORVACalcAStarEC, EveryEdgeCarriesOneSetOfNodesAwayFromItsCorners)
{
    struct Case {
        int n;
        std::vector<float> shares;
    };
    // From three nodes on, the shares are k / (n - 1) with the two ends pulled in from the
    // corners: for n = 5, the values 0, 0.25, 0.5, 0.75 and 1 become 0.05, 0.25, 0.5, 0.75 and
    // 0.95. One or two nodes divide the edge evenly.
    const Case cases[] = {
        {1, {0.5f}},
        {2, {1.0f / 3.0f, 2.0f / 3.0f}},
        {3, {0.05f, 0.5f, 0.95f}},
        {5, {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        CObjTriMesh grid = MakeGrid(3, 2);   // 12 vertices, 12 triangles, 23 edges
        CORVACalcAStarEC astar;
        LogCapture log;
        astar.m_pMonitor = log.Monitor();
        astar.Initialize(&grid, c.n, 1);
        // Inner edges are counted once although two triangles use them: 12 triangles have 36 edge
        // slots, 13 inner edges take two slots each and 10 border edges one, which gives 23 edges.
        // With n = 5 that makes 115 nodes.
        ASSERT_EQ(astar.Nodes().size(), static_cast<size_t>(23 * c.n));
        EXPECT_TRUE(log.Contains("Init: " + std::to_string(23 * c.n) + " vertices\n")) << log.Text();
        EXPECT_TRUE(log.Contains("A* Init: ")) << log.Text();
        const CORVAMeshEdges& edges = *grid.GetMeshEdges();
        std::set<int32_t> firsts;
        for (int t = 0; t < grid.GetNumTriangles(); ++t)
            for (int j = 0; j < 3; ++j) {
                const int32_t first = astar.FirstNodeOfEdge(t, j);
                ASSERT_GE(first, 0);
                firsts.insert(first);
                // The triangle across shares the set.
                const int u = edges.GetNeighbourIndex(t, j);
                // A negative neighbour means a border edge, with no triangle across to compare.
                // Otherwise exactly one of the neighbour's three slots must name the same set.
                if (u >= 0) {
                    int shared = 0;
                    for (int k = 0; k < 3; ++k)
                        shared += astar.FirstNodeOfEdge(u, k) == first ? 1 : 0;
                    EXPECT_EQ(shared, 1);
                }
                // Placed along the creator's slot from its corner.
                const CAStarEdgeNode& creator = astar.Nodes()[static_cast<size_t>(first)];
                // Positions are measured in the direction of the triangle that created the set.
                // The triangle across runs along the same edge the other way, so from its corner a
                // share of 0.05 would read as 0.95.
                const CORVAMeshTri& tri = grid.m_vTriangles[static_cast<size_t>(creator.triangle)];
                const CORVAPt& a = grid.m_vPoints[static_cast<size_t>(tri.Corner(creator.edge))];
                const CORVAPt& b = grid.m_vPoints[static_cast<size_t>(tri.Corner((creator.edge + 1) % 3))];
                for (int k = 0; k < c.n; ++k) {
                    const CAStarEdgeNode& node = astar.Nodes()[static_cast<size_t>(first + k)];
                    EXPECT_EQ(node.index, first + k);
                    EXPECT_EQ(node.triangle, creator.triangle);
                    EXPECT_EQ(node.edge, creator.edge);
                    const float s = c.shares[static_cast<size_t>(k)];
                    EXPECT_NEAR(node.x, a.x + s * (b.x - a.x), 1e-6f);
                    EXPECT_NEAR(node.y, a.y + s * (b.y - a.y), 1e-6f);
                }
            }
        EXPECT_EQ(firsts.size(), 23u);
    }
}

TEST(CORVACalcAStarEC, PathsCrossTrianglesFromEdgeToEdge)
{
    CObjTriMesh grid = MakeGrid(12, 12);
    CORVACalcAStarEC astar;
    astar.Initialize(&grid, 3, 0);
    struct Case {
        float from[3], to[3];
    };
    const Case cases[] = {
        {{1.2f, 1.6f, 0.0f}, {10.7f, 9.3f, 0.0f}},
        {{10.7f, 1.3f, 0.0f}, {1.4f, 10.2f, 0.0f}},
        {{6.3f, 6.2f, 0.0f}, {6.8f, 6.6f, 0.0f}},   // neighbouring triangles
    };
    for (const Case& c : cases) {
        const int fromTriangle = TriangleAt(grid, c.from[0], c.from[1]);
        const int toTriangle = TriangleAt(grid, c.to[0], c.to[1]);
        CObjPtCloud path;
        path.AddPoint(CORVAPt());   // a path is appended
        ASSERT_EQ(astar.FindPath(fromTriangle, c.from, toTriangle, c.to, path), 0);
        const int n = path.GetNumPoints();
        // At least four points: the one added beforehand, the start, one edge node and the end.
        // The added point shifts the path by one, so the start is at index 1 and the nodes run
        // from 2 to n - 2.
        ASSERT_GE(n, 4);
        EXPECT_FLOAT_EQ(path.m_vPoints[1].x, c.from[0]);
        // The two ends are free points inside triangles and carry the tag -1, which sets them
        // apart from the edge nodes.
        EXPECT_EQ(path.m_vPoints[1].tag, -1);
        EXPECT_FLOAT_EQ(path.m_vPoints[n - 1].y, c.to[1]);
        EXPECT_EQ(path.m_vPoints[n - 1].tag, -1);
        ExpectEdgeChain(grid, path, false, 2, n - 2);
        // It leaves the from triangle and enters the to triangle across their edges.
        EXPECT_LT(DistanceToTriangleEdges(grid, path.m_vPoints[2], fromTriangle), 1e-5f);
        EXPECT_LT(DistanceToTriangleEdges(grid, path.m_vPoints[static_cast<size_t>(n - 2)], toTriangle), 1e-5f);
        CObjPtCloud alone;
        // Leaves out the point added beforehand, whose jump to the start would otherwise count
        // towards the length.
        alone.m_vPoints.assign(path.m_vPoints.begin() + 1, path.m_vPoints.end());
        const float straight = std::hypot(c.to[0] - c.from[0], c.to[1] - c.from[1]);
        // Nodes sit at fixed places on the edges, so a path can bend a little; up to 8 percent
        // over the straight line is accepted. The first case is about 12.23 long in a straight
        // line, so its path must stay below about 13.21.
        EXPECT_LT(Length(alone), 1.08f * straight);

        // The same search again, reset or not, gives the same path.
        for (const bool reset : {true, false}) {
            if (reset)
                astar.ResetSearch();
            CObjPtCloud again;
            ASSERT_EQ(astar.FindPath(fromTriangle, c.from, toTriangle, c.to, again), 0);
            // One point fewer than path, because this curve started out empty.
            ASSERT_EQ(again.GetNumPoints(), n - 1);
            for (int i = 0; i < n - 1; ++i)
                EXPECT_EQ(again.m_vPoints[static_cast<size_t>(i)].tag, alone.m_vPoints[static_cast<size_t>(i)].tag);
        }
        astar.ResetSearch();
    }
}

TEST(CORVACalcAStarEC, OneTriangleGivesOneNodeOnItsEdge)
{
    CObjTriMesh grid = MakeGrid(4, 4);
    CORVACalcAStarEC astar;
    astar.Initialize(&grid, 3, 0);
    const int t = TriangleAt(grid, 2.3f, 2.7f);
    const float from[3] = {2.2f, 2.6f, 0.0f}, to[3] = {2.3f, 2.8f, 0.0f};
    CObjPtCloud path;
    ASSERT_EQ(astar.FindPath(t, from, t, to, path), 0);
    // Even with both ends in one triangle, the path goes through an edge: start, one node, end.
    ASSERT_EQ(path.GetNumPoints(), 3);
    EXPECT_LT(DistanceToTriangleEdges(grid, path.m_vPoints[1], t), 1e-5f);
}

TEST(CORVACalcAStarEC, UnreachableOrInvalidTrianglesFailWithTheCurveUnchanged)
{
    CObjTriMesh twoParts = TwoGrids();
    const int triangles = twoParts.GetNumTriangles();
    const float p[3] = {1.2f, 1.6f, 0.0f}, q[3] = {11.2f, 1.6f, 0.0f};
    struct Case {
        const char* what;
        int from, to;
    };
    // The two grids have 36 triangles together, numbered 0 to 35, so 36 is the first index past
    // the end. Going from 0 to 35 uses two valid indices, but in different halves.
    const Case cases[] = {
        {"other component", 0, triangles - 1}, {"negative from", -1, 3},          {"negative to", 3, -1},
        {"from past the end", triangles, 3},   {"to past the end", 3, triangles},
    };
    CORVACalcAStarEC unprepared;
    CObjPtCloud untouched;
    // Without Initialize there are no nodes to search, and the call fails with -1.
    EXPECT_EQ(unprepared.FindPath(0, p, 1, q, untouched), -1);
    CORVACalcAStarEC astar;
    astar.Initialize(&twoParts, 3, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud curve;
        curve.AddPoint(CORVAPt());
        EXPECT_EQ(astar.FindPath(c.from, p, c.to, q, curve), -1);
        // The point added beforehand must be the only one left, so a failed search may not leave a
        // partial path behind.
        EXPECT_EQ(curve.GetNumPoints(), 1);
        astar.ResetSearch();
    }
    // The search is usable afterwards.
    CObjPtCloud curve;
    // Triangle 36 / 2 - 1 = 17 is the last one of the first half, so it can be reached from
    // triangle 0.
    EXPECT_EQ(astar.FindPath(0, p, triangles / 2 - 1, p, curve), 0);
}

// A second Initialize appends a second node set, which the edge table then
// names: callers give each mesh a new object.
TEST(CORVACalcAStarEC, ASecondInitializeAppendsASecondNodeSet)
{
    CObjTriMesh grid = MakeGrid(3, 3);
    CORVACalcAStarEC astar;
    astar.Initialize(&grid, 3, 0);
    const size_t once = astar.Nodes().size();
    const int32_t firstOnce = astar.FirstNodeOfEdge(4, 1);
    astar.Initialize(&grid, 3, 0);
    // A 3 by 3 grid has 33 edges, so each call adds 99 nodes. The second set is numbered on from
    // the first, which moves the edge's first node up by 99.
    EXPECT_EQ(astar.Nodes().size(), 2 * once);
    EXPECT_EQ(astar.FirstNodeOfEdge(4, 1), firstOnce + static_cast<int32_t>(once));
    const float from[3] = {0.3f, 0.6f, 0.0f}, to[3] = {2.6f, 2.2f, 0.0f};
    CObjPtCloud path;
    ASSERT_EQ(astar.FindPath(TriangleAt(grid, 0.3f, 0.6f), from, TriangleAt(grid, 2.6f, 2.2f), to, path), 0);
    // This path started empty, so its nodes run from index 1 to the last but one.
    ExpectEdgeChain(grid, path, false, 1, path.GetNumPoints() - 2);
}

}   // namespace
