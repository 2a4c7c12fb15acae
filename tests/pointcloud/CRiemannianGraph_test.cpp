/*
 * Builds neighbour graphs over small hand-made clouds and over large spheres, and checks their
 * vertices, edge weights and edge order. A graph comes either straight from a cloud, which
 * searches a grid, or from ready neighbour lists in a CORVANbCloud. The two sources treat a
 * neighbour exactly at the radius differently. The last two constructor arguments restrict the
 * graph to non-negative tags and silence the progress reports.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CCancelException.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVANbCloud.h"
#include "pointcloud/CRiemannianGraph.h"
#include "pointcloud/NormalTestClouds.h"
#include "support/MonitorCapture.h"

using namespace orvena::test;

namespace {

using Edge = std::tuple<int, int, float>;

// Tuples bring their own ==, so two graphs compare in one expectation. The order is kept, which
// makes each such comparison sensitive to edge order as well as content.
std::vector<Edge> EdgesOf(const CRiemannianGraph& graph)
{
    std::vector<Edge> out;
    for (const CRiemannianGraphEdge& e : graph.GetEdges())
        out.emplace_back(e.from, e.to, e.weight);
    return out;
}

class GraphThreads : public ::testing::Test {
protected:
    // The override outlives a test, so it is put back to 0 even after a failed ASSERT. Otherwise
    // the next test would run with 8 threads.
    void TearDown() override { orvena::objects::SetMeshLoopThreadOverride(0); }
};

}   // namespace

TEST(CRiemannianGraph, TwoNeighboursGiveTwoEdgesAndTheLogLine)
{
    MonitorCapture log;
    CObjPtCloud cloud = CloudWithNormals({MakePt(0, 0, 0, 0, 0, 1), MakePt(1, 0, 0, 0, 0, -1)});
    CRiemannianGraph graph(cloud, 1.5f, false, true);
    ASSERT_EQ(graph.GetVertices().size(), 2u);
    // Vertices point into the cloud's own m_vPoints, so the cloud has to outlive the graph and its
    // points must not move.
    EXPECT_EQ(graph.GetVertices()[0], &cloud.m_vPoints[0]);
    EXPECT_EQ(EdgesOf(graph), (std::vector<Edge>{{0, 1, 0.0f}, {1, 0, 0.0f}}));
    EXPECT_TRUE(log.Contains("\n ****   Riemannian graph statistics\n"));
}

TEST(CRiemannianGraph, WeightsMeasureHowFarNormalsAreFromParallel)
{
    struct Row {
        float n[3];
        float weight;
    };
    // Makes (c, 0, 0.5) a unit vector: 0.75 + 0.25 = 1. Its dot product with (0, 0, 1) is 0.5,
    // which gives the weight 1 - 0.5 = 0.5. The opposite normal has dot -1 and still weighs 0, so
    // the sign drops out.
    const float c = std::sqrt(0.75f);
    for (const Row& row :
         {Row{{0, 0, 1}, 0.0f}, Row{{0, 0, -1}, 0.0f}, Row{{1, 0, 0}, 1.0f}, Row{{c, 0, 0.5f}, 0.5f}}) {
        CObjPtCloud cloud = CloudWithNormals({MakePt(0, 0, 0, 0, 0, 1), MakePt(1, 0, 0, row.n[0], row.n[1], row.n[2])});
        CRiemannianGraph graph(cloud, 1.5f, false, true);
        ASSERT_EQ(graph.GetEdges().size(), 2u);
        EXPECT_NEAR(graph.GetEdges()[0].weight, row.weight, 1e-6f);
        EXPECT_EQ(graph.GetEdges()[0].weight, graph.GetEdges()[1].weight);
    }
}

TEST(CRiemannianGraph, TaggedOnlyLeavesNegativeTagsOut)
{
    std::vector<CORVAPt> points = {MakePt(0, 0, 0, 0, 0, 1), MakePt(0.5f, 0, 0, 0, 0, 1, -1), MakePt(1, 0, 0, 0, 0, 1)};
    CObjPtCloud cloud = CloudWithNormals(points);
    CRiemannianGraph tagged(cloud, 1.5f, true, true);
    ASSERT_EQ(tagged.GetVertices().size(), 2u);
    EXPECT_EQ(tagged.GetVertices()[1], &cloud.m_vPoints[2]);
    // Edge ends are vertex indices, not cloud indices: vertex 1 is cloud point 2 here.
    EXPECT_EQ(EdgesOf(tagged), (std::vector<Edge>{{0, 1, 0.0f}, {1, 0, 0.0f}}));

    CRiemannianGraph all(cloud, 1.5f, false, true);
    EXPECT_EQ(all.GetVertices().size(), 3u);
    // All three points lie within 1.5 of each other, so three pairs give six directed edges.
    EXPECT_EQ(all.GetEdges().size(), 6u);
}

TEST(CRiemannianGraph, TheGridCountsTheRadiusAndTheListsStopShortOfIt)
{
    CObjPtCloud cloud = CloudWithNormals({MakePt(0, 0, 0, 0, 0, 1), MakePt(1, 0, 0, 0, 0, 1)});
    CRiemannianGraph fromGrid(cloud, 1.0f, false, true);
    EXPECT_EQ(fromGrid.GetEdges().size(), 2u);

    // Lists built with 2.0 already hold the pair at distance 1, so the graph's own radius decides
    // the two cases below.
    CORVANbCloud nb(cloud, 2.0f, -1.0f);
    CRiemannianGraph atRadius(nb, 1.0f, false, true);
    EXPECT_TRUE(atRadius.GetEdges().empty());
    CRiemannianGraph beyond(nb, 1.01f, false, true);
    EXPECT_EQ(EdgesOf(beyond), EdgesOf(fromGrid));
}

TEST(CRiemannianGraph, AnEmptyCloudGivesAnEmptyGraph)
{
    CObjPtCloud cloud;
    CRiemannianGraph graph(cloud, 1.0f, false, true);
    EXPECT_TRUE(graph.GetVertices().empty());
    EXPECT_TRUE(graph.GetEdges().empty());
    CORVANbCloud nb(cloud, 1.0f, -1.0f);
    CRiemannianGraph fromLists(nb, 1.0f, false, true);
    EXPECT_TRUE(fromLists.GetEdges().empty());
}

TEST(CRiemannianGraph, ProgressEndsAtZeroAndEscapeLeavesNothing)
{
    const float centre[3] = {0, 0, 0};
    CObjPtCloud cloud = FibonacciSphere(30000, 10.0f, centre);
    {
        MonitorCapture log;
        CRiemannianGraph graph(cloud, 0.5f, false, false);
        const std::vector<int> progress = log.services.status.Progress();
        ASSERT_GE(progress.size(), 2u);
        EXPECT_EQ(progress.back(), 0);
        // Stops before the last entry, since the final reset to 0 would break the rising order.
        for (size_t k = 1; k + 1 < progress.size(); ++k)
            EXPECT_LE(progress[k - 1], progress[k]);
        CRiemannianGraph quiet(cloud, 0.5f, false, true);
        // The count still equals the first graph's, so the quiet build reported nothing.
        EXPECT_EQ(log.services.status.ProgressCalls(), static_cast<int>(progress.size()));
        EXPECT_EQ(EdgesOf(quiet), EdgesOf(graph));
    }
    MonitorCapture log;
    log.services.status.EscapeAtCall(1);
    EXPECT_THROW(CRiemannianGraph(cloud, 0.5f, false, false), CCancelException);
}

TEST_F(GraphThreads, TheEdgesAreTheSameForAnyThreadCount)
{
    const float centre[3] = {0, 0, 0};
    CObjPtCloud cloud = FibonacciSphere(40000, 10.0f, centre);
    // Mixed normal signs make the runs cover the sign handling too.
    FlipNormalsWhere(cloud, [](size_t i) { return i % 3 == 0; });
    orvena::objects::SetMeshLoopThreadOverride(1);
    CRiemannianGraph one(cloud, 0.6f, false, true);
    orvena::objects::SetMeshLoopThreadOverride(8);
    CRiemannianGraph eight(cloud, 0.6f, false, true);
    // Keeps two empty or tiny graphs from passing as equal.
    ASSERT_GT(one.GetEdges().size(), 100000u);
    EXPECT_EQ(EdgesOf(one), EdgesOf(eight));
}
