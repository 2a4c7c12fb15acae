/*
 * Checks how the normals of a point cloud are made consistent: a neighbour graph is built from the
 * cloud, a spanning forest from the graph, and each normal is then flipped where it opposes its
 * parent's. The cloud is both input and result, since the flips are read back from its points,
 * while roots, children and set sizes are read from the tree. Small hand-made clouds pin down
 * tie-breaking and root choice. Larger ones cover depth, progress and cancelling, thread counts,
 * and agreement with a plain Kruskal written here as a reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "core/CCancelException.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CMinSpanningTree.h"
#include "pointcloud/CRiemannianGraph.h"
#include "pointcloud/NormalTestClouds.h"
#include "support/MonitorCapture.h"

using namespace orvena::test;

namespace {

// Copies the span into a vector, because gtest can then compare it with an expected list and print
// both on a mismatch. The order of the children is kept, so the tests check order as well as
// membership.
std::vector<int> Children(const CMinSpanningTree& tree, int v)
{
    const auto span = tree.GetChildren(v);
    return {span.begin(), span.end()};
}

// Graph, tree and orientation as the normal estimation runs them.
void Orient(CObjPtCloud& cloud, float radius, CMinSpanningTree& tree)
{
    // OrientNormals takes no cloud, so it reaches the normals through what BuildTree was given.
    // Both calls therefore run while this local graph is still alive; afterwards the tests read
    // just the tree's own results and the cloud.
    CRiemannianGraph graph(cloud, radius, false, true);
    tree.BuildTree(graph, true);
    tree.OrientNormals();
}

// Kruskal as written down: all edges (both copies of each pair) sorted by
// (weight, from, to), union by size with every member of the absorbed set
// relabelled, and the rooting by a walk over the tree edges.
struct ReferenceForest {
    // A size is valid only at an index that is its own representative. The entry of an absorbed
    // representative keeps its old value, so look sizes up through a root.
    std::vector<int> representative, size;
    std::vector<int32_t> roots;
    std::vector<std::vector<int>> children;
};

ReferenceForest Kruskal(const CRiemannianGraph& graph)
{
    const size_t n = graph.GetVertices().size();
    std::vector<CRiemannianGraphEdge> edges = graph.GetEdges();
    // The order is total over distinct edges, so equal weights cannot make the result depend on
    // the sort. Of the two copies of a pair with equal weight, the one with the smaller from comes
    // first and decides the merge; the second then finds both ends in one set and is skipped.
    std::sort(edges.begin(), edges.end(), [](const CRiemannianGraphEdge& a, const CRiemannianGraphEdge& b) {
        return std::tie(a.weight, a.from, a.to) < std::tie(b.weight, b.from, b.to);
    });
    ReferenceForest f;
    f.representative.resize(n);
    f.size.assign(n, 1);
    std::vector<std::vector<int>> members(n), adjacency(n);
    for (size_t v = 0; v < n; ++v) {
        f.representative[v] = static_cast<int>(v);
        members[v] = {static_cast<int>(v)};
    }
    // The set of a survives, so the argument order decides the representative. The tree edge links
    // a and b themselves, not their representatives. Both labels are read before the loop, which
    // overwrites them, and the caller has made sure the sets differ; otherwise the loop would
    // append to the list it is walking.
    auto merge = [&](int a, int b) {
        adjacency[static_cast<size_t>(a)].push_back(b);
        adjacency[static_cast<size_t>(b)].push_back(a);
        const int survivor = f.representative[static_cast<size_t>(a)];
        const int absorbed = f.representative[static_cast<size_t>(b)];
        for (int m : members[static_cast<size_t>(absorbed)]) {
            f.representative[static_cast<size_t>(m)] = survivor;
            members[static_cast<size_t>(survivor)].push_back(m);
        }
        members[static_cast<size_t>(absorbed)].clear();
    };
    for (const CRiemannianGraphEdge& e : edges) {
        const int ra = f.representative[static_cast<size_t>(e.from)];
        const int rb = f.representative[static_cast<size_t>(e.to)];
        if (ra == rb)
            continue;
        const int sa = f.size[static_cast<size_t>(ra)], sb = f.size[static_cast<size_t>(rb)];
        // Strictly smaller: on equal sizes the else branch runs and the representative of from
        // survives. With sizes 1 and 2 the edge is passed in reverse, so the set of to keeps its
        // label and its size becomes 3.
        if (sa < sb) {
            merge(e.to, e.from);
            f.size[static_cast<size_t>(rb)] += sa;
        } else {
            merge(e.from, e.to);
            f.size[static_cast<size_t>(ra)] += sb;
        }
    }
    f.children.resize(n);
    for (size_t v = 0; v < n; ++v)
        if (f.representative[v] == static_cast<int>(v) && f.size[v] >= 2)
            f.roots.push_back(static_cast<int32_t>(v));
    std::vector<std::pair<int, int>> stack;   // (node, parent)
    for (int root : f.roots) {
        stack.emplace_back(root, -1);
        while (!stack.empty()) {
            // A copy, not a reference, because pop_back destroys the element.
            const auto [v, parent] = stack.back();
            stack.pop_back();
            // Neighbours were appended in the order the edges were accepted, so children come out
            // by ascending weight. Leaving out the parent is enough to end the walk, as a tree has
            // no other way back.
            for (int w : adjacency[static_cast<size_t>(v)])
                if (w != parent) {
                    f.children[static_cast<size_t>(v)].push_back(w);
                    stack.emplace_back(w, v);
                }
        }
    }
    return f;
}

class TreeThreads : public ::testing::Test {
protected:
    // TearDown also runs after a failed ASSERT, so a thread count set by one test cannot carry
    // over into the next.
    void TearDown() override { orvena::objects::SetMeshLoopThreadOverride(0); }
};

}   // namespace

TEST(CMinSpanningTree, TwoPointsMakeOneRootWithOneChild)
{
    CObjPtCloud cloud = CloudWithNormals({MakePt(0, 0, 0, 0, 0, 1), MakePt(1, 0, 0, 0, 0, -1)});
    CMinSpanningTree tree;
    Orient(cloud, 1.5f, tree);
    EXPECT_EQ(tree.GetRoots(), std::vector<int32_t>{0});
    EXPECT_EQ(Children(tree, 0), std::vector<int>{1});
    EXPECT_TRUE(Children(tree, 1).empty());
    // Vertex 1 has dot product -1 with its parent and is flipped. Negating its zero components may
    // leave -0, which compares equal to 0.
    EXPECT_EQ(Normals(cloud), (std::vector<float>{0, 0, 1, 0, 0, 1}));
}

TEST(CMinSpanningTree, AGrandchildIsComparedWithItsFlippedParent)
{
    // A chain: 0 - 1 - 2 (0 and 2 too far apart for an edge).
    CObjPtCloud cloud =
        CloudWithNormals({MakePt(0, 0, 0, 0, 0, 1), MakePt(1, 0, 0, 0, 0, -1), MakePt(2, 0, 0, 0, 0, -1)});
    CMinSpanningTree tree;
    Orient(cloud, 1.5f, tree);
    EXPECT_EQ(tree.GetRoots(), std::vector<int32_t>{0});
    EXPECT_EQ(Children(tree, 0), std::vector<int>{1});
    EXPECT_EQ(Children(tree, 1), std::vector<int>{2});
    // Vertex 1 is flipped up first, so vertex 2 has dot product -1 with it and is flipped too.
    // Compared with the original normal of 1, which pointed down as well, 2 would have stayed
    // down.
    EXPECT_EQ(Normals(cloud), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

TEST(CMinSpanningTree, TheLargerSetKeepsItsRepresentativeAndTiesKeepTheFirstVertex)
{
    // Edge 1-2 (antiparallel, weight 0) joins first, so {1, 2} is the larger
    // set when 0 (tilted normal) joins and 1 stays the root: every normal
    // then follows 1's, which points down.
    const float t = std::sqrt(1.0f - 0.01f);
    CObjPtCloud chain =
        CloudWithNormals({MakePt(0, 0, 0, 0, 0.1f, t), MakePt(1, 0, 0, 0, 0, -1), MakePt(2, 0, 0, 0, 0, 1)});
    CMinSpanningTree tree;
    Orient(chain, 1.5f, tree);
    EXPECT_EQ(tree.GetRoots(), std::vector<int32_t>{1});
    EXPECT_EQ(tree.GetRepresentative(0), 1);
    EXPECT_EQ(tree.GetSetSize(1), 3);
    // The order is that of joining: 2 came with the first edge, 0 with the second.
    EXPECT_EQ(Children(tree, 1), (std::vector<int>{2, 0}));
    for (const CORVAPt& p : chain.m_vPoints)
        EXPECT_LT(p.nz, 0.0f);

    // Two pairs {0, 1} and {2, 3} of equal size joined by edge (1, 2): 0,
    // the representative of the edge's first vertex, roots the tree.
    CObjPtCloud pairs = CloudWithNormals({MakePt(0, 0, 0, 0, 0, -1), MakePt(1, 0, 0, 0, 0, 1),
                                          MakePt(2.2f, 0, 0, 0, 0.1f, t), MakePt(3.2f, 0, 0, 0, 0.1f, t)});
    CMinSpanningTree joined;
    Orient(pairs, 1.3f, joined);
    EXPECT_EQ(joined.GetRoots(), std::vector<int32_t>{0});
    // The joining edge runs from 1 to 2, so 2 hangs below 1 although 0 is the root. The spacing of
    // 1.2 lies within the radius of 1.3, while 0 and 2 are 2.2 apart and share no edge.
    EXPECT_EQ(Children(joined, 1), std::vector<int>{2});
    for (const CORVAPt& p : pairs.m_vPoints)
        EXPECT_LT(p.nz, 0.0f);
}

TEST(CMinSpanningTree, SeparateClustersGiveOneRootEachAndTheWarning)
{
    MonitorCapture log;
    CObjPtCloud cloud =
        CloudWithNormals({MakePt(0, 0, 0, 0, 0, 1), MakePt(1, 0, 0, 0, 0, -1), MakePt(10, 0, 0, 0, 0, -1),
                          MakePt(11, 0, 0, 0, 0, 1), MakePt(30, 0, 0, 1, 0, 0)});
    CMinSpanningTree tree;
    Orient(cloud, 1.5f, tree);
    // There are three separate groups, but the single point at x = 30 counts neither as a root nor
    // in the warning.
    EXPECT_EQ(tree.GetRoots(), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(log.Contains("Warning, minimum spanning tree has 2 independend surfaces!\n"));
    // Each tree follows its own root; the isolated point keeps its normal.
    EXPECT_EQ(Normals(cloud), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 1, 0, 0}));
}

TEST(CMinSpanningTree, TaggedOutPointsKeepTheirNormals)
{
    CObjPtCloud cloud =
        CloudWithNormals({MakePt(0, 0, 0, 0, 0, 1), MakePt(0.5f, 0, 0, 0, 0, -1, -1), MakePt(1, 0, 0, 0, 0, -1)});
    // Built by hand because Orient passes false as the third argument. Points 0 and 2 are 1 apart,
    // so they are joined directly and 2 is flipped, while the tagged point between them stays
    // down.
    CRiemannianGraph graph(cloud, 1.5f, true, true);
    CMinSpanningTree tree;
    tree.BuildTree(graph, true).OrientNormals();
    EXPECT_EQ(Normals(cloud), (std::vector<float>{0, 0, 1, 0, 0, -1, 0, 0, 1}));
}

TEST(CMinSpanningTree, AnEmptyGraphGivesAnEmptyTree)
{
    CObjPtCloud cloud;
    CMinSpanningTree tree;
    Orient(cloud, 1.0f, tree);
    EXPECT_EQ(tree.GetVertexCount(), 0);
    EXPECT_TRUE(tree.GetRoots().empty());
}

TEST(CMinSpanningTree, AChainOfTwoHundredThousandPointsOrientsWithoutRecursion)
{
    // One point per unit of arc length along an Archimedean spiral whose
    // turns lie 3 apart: within the radius each point sees only its two
    // neighbours along the chain (a few more at the tight centre), so the
    // tree is one path about as deep as the cloud is large.
    constexpr int n = 200000;
    const double b = 3.0 / (2.0 * std::numbers::pi);
    CObjPtCloud cloud;
    cloud.ReservePoints(n);
    // Starting after one full turn puts the first point at radius 3, away from the centre where
    // the turns crowd together.
    double theta = 2.0 * std::numbers::pi;
    for (int i = 0; i < n; ++i) {
        const double r = b * theta;
        cloud.AddPoint(MakePt(static_cast<float>(r * std::cos(theta)), static_cast<float>(r * std::sin(theta)), 0, 0, 0,
                              (i / 3) % 2 == 0 ? 1.0f : -1.0f));
        // Arc length grows by sqrt(r * r + b * b) per radian, so this step advances about 1 along
        // the curve. The radius of 1.05 leaves a little room for the error of the step and still
        // stays well below the distance of about 2 to the next but one.
        theta += 1.0 / std::sqrt(r * r + b * b);
    }
    cloud.ComputeBoundingBox();
    CMinSpanningTree tree;
    Orient(cloud, 1.05f, tree);
    ASSERT_EQ(tree.GetRoots(), std::vector<int32_t>{0});
    EXPECT_EQ(Children(tree, n / 2), std::vector<int>{n / 2 + 1});
    // ASSERT stops at the first wrong normal instead of reporting up to 200000 of them. Point 0
    // starts with +1, so every point has to end there.
    for (const CORVAPt& p : cloud.m_vPoints)
        ASSERT_EQ(p.nz, 1.0f);
}

TEST(CMinSpanningTree, ProgressEndsAtZeroAndEscapeThrows)
{
    const float centre[3] = {0, 0, 0};
    CObjPtCloud cloud = FibonacciSphere(20000, 10.0f, centre);
    CRiemannianGraph graph(cloud, 0.5f, false, true);
    {
        // The graph was built before this capture began, so the recorded progress belongs to
        // BuildTree. The inner scope ends this capture before the next one starts.
        MonitorCapture log;
        CMinSpanningTree tree;
        tree.BuildTree(graph, false);
        const std::vector<int> progress = log.services.status.Progress();
        // Has to stop the test on failure, since back() on an empty vector is undefined.
        ASSERT_GE(progress.size(), 10u);
        EXPECT_EQ(progress.back(), 0);
        EXPECT_EQ(tree.GetRoots().size(), 1u);
    }
    MonitorCapture log;
    log.services.status.EscapeAtCall(5);
    CMinSpanningTree tree;
    EXPECT_THROW(tree.BuildTree(graph, false), CCancelException);
    EXPECT_TRUE(tree.GetRoots().empty());
}

TEST_F(TreeThreads, ANoisySphereOrientsAlikeForAnyThreadCountAndFollowsItsRoot)
{
    const float centre[3] = {0, 0, 0};
    CObjPtCloud reference = FibonacciSphere(30000, 10.0f, centre);
    // The pattern is fixed, so each run sees the same flips, about three in seven. With a 64-bit
    // size_t, i = 0 gives 0 and is flipped, i = 1 gives 5 and is not, i = 3 gives 1 and is.
    FlipNormalsWhere(reference, [](size_t i) { return (i * 2654435761u) % 7 < 3; });
    CObjPtCloud one = reference, eight = reference;
    CMinSpanningTree treeOne, treeEight;
    orvena::objects::SetMeshLoopThreadOverride(1);
    Orient(one, 0.5f, treeOne);
    orvena::objects::SetMeshLoopThreadOverride(8);
    Orient(eight, 0.5f, treeEight);
    // Exact equality is right here, because orienting changes signs and not magnitudes.
    EXPECT_EQ(Normals(one), Normals(eight));
    ASSERT_EQ(treeOne.GetRoots().size(), 1u);
    EXPECT_EQ(treeOne.GetRoots(), treeEight.GetRoots());
    // Consistent with the root's own normal everywhere.
    const float rootSide = RadialDot(one.m_vPoints[static_cast<size_t>(treeOne.GetRoots()[0])], centre);
    // The root may point inwards or outwards; multiplying by its side accepts either, as long as
    // the others agree.
    for (const CORVAPt& p : one.m_vPoints)
        ASSERT_GT(RadialDot(p, centre) * rootSide, 0.0f);
}

TEST(CMinSpanningTree, TheForestIsKruskalsAndTheFlipsAreThoseOfThePreOrderWalk)
{
    // Noisy normals on a sphere and a few clusters apart: enough edges for
    // the range splitting and the filtering, several trees.
    const float centre[3] = {0, 0, 0};
    CObjPtCloud cloud = FibonacciSphere(50000, 10.0f, centre);
    SeededRandom random(5u);
    for (CORVAPt& p : cloud.m_vPoints) {
        p.nx += random.Uniform(-0.3f, 0.3f);
        p.ny += random.Uniform(-0.3f, 0.3f);
        p.nz += random.Uniform(-0.3f, 0.3f);
        // The noise changes the length, so the normal is scaled back to 1 before the random flip.
        const float len = std::sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
        p.nx /= len;
        p.ny /= len;
        p.nz /= len;
        if (random.Index(2) == 0) {
            p.nx = -p.nx;
            p.ny = -p.ny;
            p.nz = -p.nz;
        }
    }
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 20; ++k)
            cloud.AddPoint(MakePt(30.0f + 10.0f * c + 0.1f * k, 0, 0, 0, 0, k % 2 ? 1.0f : -1.0f));
    cloud.ComputeBoundingBox();
    CRiemannianGraph graph(cloud, 0.5f, false, true);
    ASSERT_GT(graph.GetEdges().size(), 1000000u);
    // Both forests come from the same graph, so a difference points to the tree and not to the
    // neighbour search.
    const ReferenceForest reference = Kruskal(graph);
    CMinSpanningTree tree;
    tree.BuildTree(graph, true);
    EXPECT_EQ(tree.GetRoots(), reference.roots);
    ASSERT_EQ(reference.roots.size(), 4u);
    for (int v = 0; v < tree.GetVertexCount(); ++v) {
        ASSERT_EQ(tree.GetRepresentative(v), reference.representative[static_cast<size_t>(v)]) << v;
        ASSERT_EQ(Children(tree, v), reference.children[static_cast<size_t>(v)]) << v;
    }
    for (int32_t root : reference.roots)
        EXPECT_EQ(tree.GetSetSize(root), reference.size[static_cast<size_t>(root)]);

    // The walk as written down: pre-order, each child compared with its
    // parent's final normal.
    CObjPtCloud walked = cloud;
    std::vector<std::pair<int, int>> stack;   // (node, parent)
    for (int root : reference.roots) {
        stack.emplace_back(root, -1);
        while (!stack.empty()) {
            const auto [v, parent] = stack.back();
            stack.pop_back();
            if (parent >= 0) {
                const CORVAPt& p = walked.m_vPoints[static_cast<size_t>(parent)];
                CORVAPt& c = walked.m_vPoints[static_cast<size_t>(v)];
                // A dot product of exactly 0 leaves the child as it is.
                if (c.nx * p.nx + c.ny * p.ny + c.nz * p.nz < 0.0f) {
                    c.nx = -c.nx;
                    c.ny = -c.ny;
                    c.nz = -c.nz;
                }
            }
            const std::vector<int>& children = reference.children[static_cast<size_t>(v)];
            // Pushed in reverse so that the first child is popped first. The parent's normal is
            // already final at this point, which is what the comparison relies on.
            for (size_t i = children.size(); i-- > 0;)
                stack.emplace_back(children[i], v);
        }
    }
    // Must come after walked was copied, since it changes the normals in cloud.
    tree.OrientNormals();
    EXPECT_EQ(Normals(cloud), Normals(walked));
}
