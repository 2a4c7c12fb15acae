// Opening meshes along vertex paths, the handle removal with the vertex
// path finder installed as at start-up, and section paths between points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "analysis/curves/EdgePathFinderRegistration.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAClipMesh2.h"
#include "mesh/meshing/EdgePathFinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Root of v's set in a union-find forest; a root is its own parent. Callers join two sets by
// linking one root to the other.
int Find(std::vector<int>& parent, int v)
{
    // Path halving: each vertex visited is relinked to its grandparent, which keeps later searches
    // short. With the chain 0 -> 1 -> 2 -> 3, a search from 0 links 0 to 2, moves to 2 and ends at
    // 3. The roots themselves don't change.
    while (parent[static_cast<size_t>(v)] != v)
        v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
    return v;
}

// Connected parts (by shared vertices), border loops (parts of the border
// edges' graph) and Euler characteristic of a mesh.
struct Topology {
    int parts = 0;
    int borderLoops = 0;
    int euler = 0;
};

// One pass over the triangles joins corners and counts edge uses; parts, border loops and the
// Euler characteristic are then read from these tables. A single triangle gives 1 part, 1 border
// loop and 3 - 3 + 1 = 1.
Topology TopologyOf(const CObjTriMesh& mesh)
{
    const int n = mesh.GetNumPoints();
    std::vector<int> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    std::map<std::pair<int, int>, int> edges;
    // Points that no triangle uses stay out, or each would count as a part of its own and raise
    // the Euler characteristic.
    std::set<int> used;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
            used.insert(a);
            parent[static_cast<size_t>(Find(parent, a))] = Find(parent, b);
            // The smaller index goes first, so two triangles that run along an edge in opposite
            // directions raise the same counter.
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    Topology out;
    std::set<int> roots;
    for (int v : used)
        roots.insert(Find(parent, v));
    out.parts = static_cast<int>(roots.size());
    // A second forest that joins vertices along border edges only; the first one would merge the
    // separate borders of one connected part.
    std::vector<int> border(static_cast<size_t>(n));
    std::iota(border.begin(), border.end(), 0);
    std::set<int> onBorder;
    for (const auto& [e, count] : edges)
        if (count == 1) {
            onBorder.insert(e.first);
            onBorder.insert(e.second);
            border[static_cast<size_t>(Find(border, e.first))] = Find(border, e.second);
        }
    std::set<int> loops;
    // Loops are counted by connection, so two borders that touch in a vertex count as one.
    for (int v : onBorder)
        loops.insert(Find(border, v));
    out.borderLoops = static_cast<int>(loops.size());
    // Vertices minus edges plus triangles.
    out.euler = static_cast<int>(used.size()) - static_cast<int>(edges.size()) + mesh.GetNumTriangles();
    return out;
}

// The order of the vertices is the order round the loop, and the first one isn't repeated at the
// end. The tag ties each copied point to its mesh vertex.
CObjPtCloud LoopOf(const CObjTriMesh& mesh, const std::vector<int32_t>& vertices)
{
    CObjPtCloud loop;
    for (int32_t v : vertices) {
        CORVAPt p = mesh.m_vPoints[static_cast<size_t>(v)];
        p.tag = v;
        loop.AddPoint(p);
    }
    return loop;
}

// The factory is shared by the whole test program: it is set before each test of this fixture and
// emptied after it, so no test inherits a finder from an earlier one.
class VertexFinderInstalled : public ::testing::Test {
protected:
    VertexFinderInstalled() { orvena::analysis::RegisterVertexPathFinder(); }
    ~VertexFinderInstalled() override { orvena::mesh::SetVertexPathFinderFactory({}); }
};

// A loop round the tube of a torus leaves one handle: it is cut open along
// a second loop round the tube, so the mesh becomes a tube with two borders
// (genus 0); its triangles stay, their loop vertices doubled.
TEST_F(VertexFinderInstalled, TorusLosesItsHandleAndASphereStaysAsItWas)
{
    for (const bool secondOperator : {false, true}) {
        SCOPED_TRACE(secondOperator ? "second operator" : "first operator");
        CObjTriMesh torus = MakeTorus(24, 12);
        // Relies on the torus storing the 12 vertices of one ring round the tube first, in order.
        std::vector<int32_t> meridian(12);
        std::iota(meridian.begin(), meridian.end(), 0);
        LogCapture log;
        int passes = -1;
        if (secondOperator) {
            CORVAClipMesh2 clip;
            clip.m_pMonitor = log.Monitor();
            passes = clip.RemoveHandles(torus, LoopOf(torus, meridian));
        } else {
            CORVAClipMesh clip;
            clip.m_pMonitor = log.Monitor();
            passes = clip.RemoveHandles(torus, LoopOf(torus, meridian));
        }
        EXPECT_EQ(passes, 1);
        EXPECT_TRUE(log.Contains("Removed 1 handles from mesh\n")) << log.Text();
        EXPECT_EQ(torus.GetNumTriangles(), 2 * 24 * 12);
        // The genus computed below means something only for a manifold, consistently oriented
        // mesh.
        const MeshCheck check = CheckMesh(torus);
        EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.vertexManifold && check.oriented)
            << check.Describe();
        const Topology t = TopologyOf(torus);
        EXPECT_EQ(t.parts, 1);
        EXPECT_EQ(t.borderLoops, 2);
        // Genus of a single part: (2 - euler - borders) / 2. The closed torus has (2 - 0 - 0) / 2
        // = 1. Opening it along a closed loop of k edges adds k vertices and k edges, so euler
        // stays 0, and the two new borders give (2 - 0 - 2) / 2 = 0.
        EXPECT_EQ((2 - t.euler - t.borderLoops) / 2, 0);
    }

    // The equator of a sphere divides it: nothing to remove, nothing changed.
    CObjTriMesh sphere = MakeSphere(8, 16);
    // Sorting by angle puts neighbours next to each other, as an edge loop needs. A vertex at the
    // jump between -pi and pi may land at either end; the cyclic order is the same.
    std::vector<std::pair<float, int32_t>> equator;
    for (int32_t v = 0; v < sphere.GetNumPoints(); ++v) {
        const CORVAPt& p = sphere.m_vPoints[static_cast<size_t>(v)];
        if (std::fabs(p.z) < 1e-4f)
            equator.emplace_back(std::atan2(p.y, p.x), v);
    }
    std::sort(equator.begin(), equator.end());
    ASSERT_EQ(equator.size(), 16u);
    std::vector<int32_t> ring;
    for (const auto& e : equator)
        ring.push_back(e.second);
    const CObjTriMesh before = sphere;
    LogCapture log;
    CORVAClipMesh clip;
    clip.m_pMonitor = log.Monitor();
    // 0 is a success without any cut, unlike the -1 of a refused loop.
    EXPECT_EQ(clip.RemoveHandles(sphere, LoopOf(sphere, ring)), 0);
    EXPECT_TRUE(log.Contains("Removed 0 handles from mesh\n"));
    EXPECT_EQ(sphere.GetNumPoints(), before.GetNumPoints());
    for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(sphere.m_vTriangles[t].Corner(k), before.m_vTriangles[t].Corner(k));
}

// The same ring is a valid loop, so the first failure comes from the empty factory alone. The
// later ones run with a finder and fail because of their loops.
TEST(RemoveHandles, LoopsThatAreNoEdgeLoopsOrNoFinderFailWithoutChange)
{
    orvena::mesh::SetVertexPathFinderFactory({});
    CObjTriMesh torus = MakeTorus(12, 8);
    std::vector<int32_t> meridian(8);
    std::iota(meridian.begin(), meridian.end(), 0);
    CORVAClipMesh clip;
    EXPECT_EQ(clip.RemoveHandles(torus, LoopOf(torus, meridian)), -1);

    orvena::analysis::RegisterVertexPathFinder();
    const std::vector<int32_t> skipping = {0, 2, 4, 6};   // steps over two edges
    EXPECT_EQ(clip.RemoveHandles(torus, LoopOf(torus, skipping)), -1);
    // 0 and 1 are neighbours, but two vertices enclose nothing.
    EXPECT_EQ(clip.RemoveHandles(torus, LoopOf(torus, {0, 1})), -1);
    // 12 * 8 vertices: no refused call has left copies behind or opened a border.
    EXPECT_EQ(torus.GetNumPoints(), 96);
    EXPECT_EQ(TopologyOf(torus).borderLoops, 0);
    orvena::mesh::SetVertexPathFinderFactory({});
}

TEST(OpenAlongPath, PathFromBorderToBorderSplitsAGridAndEveryVertexGetsItsCopy)
{
    CObjTriMesh grid = MakeGrid(4, 4);
    // The column x = 2, from the bottom border to the top one.
    std::vector<int32_t> column;
    // A row has 5 vertices, so the column is 2, 7, 12, 17, 22.
    for (int j = 0; j <= 4; ++j)
        column.push_back(j * 5 + 2);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    ASSERT_EQ(CORVAClipMesh::OpenAlongPath(grid, column, false, pairs), 0);
    // Both ends on the border are doubled too. Parts are joined by shared vertices, so one
    // undoubled vertex would hold the halves together.
    ASSERT_EQ(pairs.size(), 5u);
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].first, column[i]);
        // Copies are appended after the 25 originals in path order: 2 gets 25, 7 gets 26, up to 22
        // with 29.
        EXPECT_EQ(pairs[i].second, 25 + static_cast<int32_t>(i));
        EXPECT_EQ(grid.m_vPoints[static_cast<size_t>(pairs[i].second)].x, 2.0f);
    }
    const Topology t = TopologyOf(grid);
    EXPECT_EQ(t.parts, 2);
    // The copies sit on the left of the upward path (x < 2).
    for (const CORVAMeshTri& tri : grid.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            if (tri.Corner(k) >= 25) {
                // The centroid tells the side even for triangles with corners on the cut: corners
                // at x = 2, 2 and 1 give 1.67.
                float c[3] = {0, 0, 0};
                for (int m = 0; m < 3; ++m)
                    c[0] += grid.m_vPoints[static_cast<size_t>(tri.Corner(m))].x / 3.0f;
                EXPECT_LT(c[0], 2.0f);
            }

    // A step that is no edge changes nothing.
    CObjTriMesh other = MakeGrid(4, 4);
    EXPECT_EQ(CORVAClipMesh::OpenAlongPath(other, {2, 12, 22}, false, pairs), -1);
    EXPECT_EQ(other.GetNumPoints(), 25);
    // Both steps are edges here, but vertex 2 comes twice.
    EXPECT_EQ(CORVAClipMesh::OpenAlongPath(other, {2, 7, 2}, false, pairs), -1);
}

TEST(FindSectionPathBetweenPoints, ShorterArcOfTheSectionFromNearAToNearB)
{
    CObjTriMesh tube = MakeTube(1.0f, 4.0f, 8, 64);
    tube.ComputeAverageEdgeLength();
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const float z = 2.13f;
    struct Case {
        float angleA, angleB;
    };
    // The first two cases swap the ends to test the direction; the third has its shorter arc
    // across angle 0.
    for (const Case c : {Case{0.1f, 1.2f}, Case{1.2f, 0.1f}, Case{0.3f, 5.9f}}) {
        SCOPED_TRACE(testing::Message() << c.angleA << " -> " << c.angleB);
        const float A[3] = {std::cos(c.angleA), std::sin(c.angleA), z};
        const float B[3] = {std::cos(c.angleB), std::sin(c.angleB), z};
        CORVAClipMesh clip;
        CObjPtCloud out;
        ASSERT_EQ(clip.FindSectionPathBetweenPoints(tube, A, B, normal, out), 0);
        ASSERT_GE(out.GetNumPoints(), 2);
        double length = 0.0;
        for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
            EXPECT_NEAR(out.m_vPoints[i].z, z, 1e-4f);
            if (i > 0)
                length += std::hypot(out.m_vPoints[i].x - out.m_vPoints[i - 1].x,
                                     out.m_vPoints[i].y - out.m_vPoints[i - 1].y);
        }
        float arc = std::fabs(c.angleB - c.angleA);
        // For 0.3 and 5.9 the difference is 5.6, so the shorter way is 6.28 - 5.6 = 0.68. The
        // radius is 1, so the angle is also the length. The tolerance of 0.15 allows for chords
        // and for ends slightly off A and B, yet is far too small for the longer arc to pass.
        arc = std::min(arc, 2.0f * 3.14159265f - arc);
        EXPECT_NEAR(length, arc, 0.15);
        EXPECT_LT(std::hypot(out.m_vPoints.front().x - A[0], out.m_vPoints.front().y - A[1]), 0.1f);
        EXPECT_LT(std::hypot(out.m_vPoints.back().x - B[0], out.m_vPoints.back().y - B[1]), 0.1f);
    }
    // One nearest point for both: it alone. A plane past the mesh: -1.
    const float A[3] = {1.0f, 0.0f, z};
    CORVAClipMesh clip;
    CObjPtCloud one;
    ASSERT_EQ(clip.FindSectionPathBetweenPoints(tube, A, A, normal, one), 0);
    EXPECT_EQ(one.GetNumPoints(), 1);
    // The other point still lies on the tube, so one usable point is not enough.
    const float far[3] = {1.0f, 0.0f, 100.0f};
    CObjPtCloud none;
    EXPECT_EQ(clip.FindSectionPathBetweenPoints(tube, far, A, normal, none), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

}   // namespace
