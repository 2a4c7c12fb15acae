/*
 * Checks the detection and smoothing of sharp edge lines, first as a whole on sampled cubes and a
 * plane, then stage by stage on small hand-made input. The whole sequence loads points, computes
 * curvatures, widens the radius, traces lines into m_pEdgeLines and finally smooths them. Line and
 * point numbers in the list start at 1, and each node is a record of 12 doubles. State that
 * outlives a run, such as tags, flags, the list and the line order, is checked for leaking into
 * the next one. The list is cleared separately from the analysis data.
 */
#include "fitting/CFeatureCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/EdgeAnalysisClouds.h"

namespace {

using orvena::test::EdgeCloud;

// The unnamed namespace keeps this helper local, so an equally named one in another test source
// does not clash.
int Load(CFeatureCore& core, const EdgeCloud& cloud)
{
    return core.LoadEdgeAnalysisPoints(cloud.Count(), cloud.x.data(), cloud.y.data(), cloud.z.data());
}

// Flattens each line to 12 doubles per node, so two detections can be compared with one == that
// covers the positions, the corrected positions and everything between them.
std::vector<std::vector<double>> Lines(const FeaturePolyline* list)
{
    std::vector<std::vector<double>> out;
    const int n = CFeatureCore::GetPolylineCount(list);
    for (int i = 1; i <= n; ++i) {
        std::vector<double> line;
        const int m = CFeatureCore::GetPolylinePointCount(list, i);
        for (int j = 1; j <= m; ++j) {
            double rec[12];
            CFeatureCore::GetPolylinePoint(list, i, j, rec);
            line.insert(line.end(), rec, rec + 12);
        }
        out.push_back(line);
    }
    return out;
}

// The sharp-edge dialog's sequence with its proposed radii.
void DetectAndCorrect(CFeatureCore& core)
{
    // Detection reads the curvature values, so they must be computed first, and with their own
    // radius: 3 s there, 3.5 s for tracing. The smoothing takes its radius of 2 s as an argument
    // instead. A failing ASSERT leaves only this helper, and the calling test goes on.
    const double s = core.GetEdgeAnalysisSpacing();
    core.SetEdgeAnalysisRadius(3 * s, 0);
    ASSERT_EQ(core.ComputePointCurvatures(), 0);
    core.SetEdgeAnalysisRadius(3.5 * s, 0);
    core.DetectSharpEdgeLines(0.8);
    core.SmoothSharpEdgeLines(2 * s);
}

class CubeEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        cube.side = 10;
        cube.spacing = 0.25;
        cloud = orvena::test::SampledCubeSurface(cube);
        // If an ASSERT fails here, the test body is skipped but TearDown still runs.
        ASSERT_EQ(core.InitEdgeAnalysis(), 0);
        ASSERT_EQ(Load(core, cloud), 0);
    }
    void TearDown() override
    {
        CFeatureCore::ClearPolylineList(&core.m_pEdgeLines);
        core.FreeEdgeAnalysis();
    }
    orvena::test::SampledCube cube;
    EdgeCloud cloud;
    CFeatureCore core;
};

TEST_F(CubeEdges, LinesFollowAllTwelveEdges)
{
    DetectAndCorrect(core);
    const double s = core.GetEdgeAnalysisSpacing();
    ASSERT_TRUE(core.m_nFlags & CFeatureCore::FlagEdgeLines);
    // The qualified name is needed, because inside this test plain CubeEdges means the fixture
    // class.
    const auto edges = orvena::test::CubeEdges(cube.side);
    const int n = CFeatureCore::GetPolylineCount(core.m_pEdgeLines);
    ASSERT_GE(n, 1);
    // One line may turn at corners and follow several edges, so fewer than 12 lines are fine as
    // long as all edges are covered, which is checked further down.
    ASSERT_LE(n, 12);
    // For each edge the parameter range its nodes cover.
    std::vector<double> lo(edges.size(), 2.0), hi(edges.size(), -1.0);
    int nodes = 0;
    double worstPosition = 0.0, worstCorrected = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int m = CFeatureCore::GetPolylinePointCount(core.m_pEdgeLines, i);
        ASSERT_GE(m, 2);
        nodes += m;
        for (int j = 1; j <= m; ++j) {
            double rec[12];
            ASSERT_EQ(CFeatureCore::GetPolylinePoint(core.m_pEdgeLines, i, j, rec), j);
            // A record holds the traced position in entries 0 to 2 and the smoothed one in entries
            // 9 to 11.
            const std::array<double, 3> pos{rec[0], rec[1], rec[2]}, corrected{rec[9], rec[10], rec[11]};
            // Each node is credited to its closest edge; on a tie the lower index stays.
            size_t nearest = 0;
            for (size_t e = 1; e < edges.size(); ++e)
                if (edges[e].DistanceTo(pos) < edges[nearest].DistanceTo(pos))
                    nearest = e;
            worstPosition = std::max(worstPosition, edges[nearest].DistanceTo(pos));
            const double t = edges[nearest].ParameterOf(pos);
            // Away from the corners, where the lines turn and the smoothing
            // cuts the corner, the corrected nodes lie on the edge.
            if (t > 0.1 && t < 0.9)
                worstCorrected = std::max(worstCorrected, edges[nearest].DistanceTo(corrected));
            lo[nearest] = std::min(lo[nearest], t);
            hi[nearest] = std::max(hi[nearest], t);
        }
    }
    // The positions are loaded points of the two sample rows next to an edge.
    EXPECT_LT(worstPosition, 2.5 * s);
    // (0.54 s on this cloud: the normals next to an edge lean towards it.)
    EXPECT_LT(worstCorrected, 0.6 * s);
    // An edge without any node still has its start values 2.0 and -1.0 and fails both checks.
    for (size_t e = 0; e < edges.size(); ++e) {
        EXPECT_LT(lo[e], 0.1) << "edge " << e;
        EXPECT_GT(hi[e], 0.9) << "edge " << e;
    }
    // Start point tag 3, line points 2.
    int starts = 0, linePoints = 0;
    for (const FeaturePoint& p : core.m_Points) {
        starts += p.tag == 3;
        linePoints += p.tag == 2;
    }
    // Every line has exactly one start point. A cloud point has a single tag, so one used by two
    // lines would count once here but twice in nodes; equal sums mean that no point was used
    // again.
    EXPECT_EQ(starts, n);
    EXPECT_EQ(starts + linePoints, nodes);
    // The line order: ascending by point count.
    ASSERT_EQ(core.m_LineOrder.size(), static_cast<size_t>(n));
    for (size_t k = 1; k < core.m_LineOrder.size(); ++k)
        EXPECT_LE(CFeatureCore::GetPolylinePointCount(core.m_pEdgeLines, core.m_LineOrder[k - 1]),
                  CFeatureCore::GetPolylinePointCount(core.m_pEdgeLines, core.m_LineOrder[k]));
}

TEST_F(CubeEdges, ASecondDetectionGivesTheSameLines)
{
    DetectAndCorrect(core);
    const auto first = Lines(core.m_pEdgeLines);
    const auto order = core.m_LineOrder;
    // Repeated without a reload, so tags and lines of the first run are still present when the
    // second begins.
    DetectAndCorrect(core);
    EXPECT_EQ(Lines(core.m_pEdgeLines), first);
    EXPECT_EQ(core.m_LineOrder, order);
    // A new load clears the edge-line flag but not the list; the next
    // detection still starts from an empty list.
    ASSERT_EQ(Load(core, cloud), 0);
    // Equality, not a bit test: the curvature flag must be gone as well. Until the next detection
    // the list is stale, and only the missing edge-line flag tells so.
    EXPECT_EQ(core.m_nFlags, CFeatureCore::FlagPointsLoaded);
    EXPECT_EQ(CFeatureCore::GetPolylineCount(core.m_pEdgeLines), static_cast<int>(first.size()));
    const double s = core.GetEdgeAnalysisSpacing();
    core.SetEdgeAnalysisRadius(3 * s, 0);
    ASSERT_EQ(core.ComputePointCurvatures(), 0);
    core.SetEdgeAnalysisRadius(3.5 * s, 0);
    core.DetectSharpEdgeLines(0.8);
    core.SmoothSharpEdgeLines(2 * s);
    EXPECT_EQ(Lines(core.m_pEdgeLines), first);
    EXPECT_EQ(core.m_LineOrder, order);
}

TEST(FeatureCoreEdgeLines, FlatCloudGivesNoLine)
{
    orvena::test::SampledPlane plane;
    const EdgeCloud cloud = orvena::test::PlaneSurface(plane);
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    ASSERT_EQ(Load(core, cloud), 0);
    const double s = core.GetEdgeAnalysisSpacing();
    core.SetEdgeAnalysisRadius(3 * s, 0);
    ASSERT_EQ(core.ComputePointCurvatures(), 0);
    // Every value is (close to) 0; a threshold above all of them finds none.
    core.SetQuantileFraction(0.84);
    for (FeaturePoint& p : core.m_Points)
        p.value[1] = 0.0;
    // With nothing but zeros the quantile would be 0 too, and no value would lie below it. One
    // absolute value of 1 widens the range and lifts the threshold above 0, while the signed
    // values stay at 0 or -1.
    core.m_Points[0].value[1] = -1.0;   // |value| for the quantile, itself below it
    core.SetEdgeAnalysisRadius(3.5 * s, 0);
    core.DetectSharpEdgeLines(0.8);
    EXPECT_EQ(core.m_pEdgeLines, nullptr);
    EXPECT_FALSE(core.m_nFlags & CFeatureCore::FlagEdgeLines);
    core.FreeEdgeAnalysis();
}

TEST(FeatureCoreEdgeLines, RadiusTooSmallEndsWithAnEmptyList)
{
    orvena::test::SampledCube cube;
    cube.side = 4;
    const EdgeCloud cloud = orvena::test::SampledCubeSurface(cube);
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    ASSERT_EQ(Load(core, cloud), 0);
    DetectAndCorrect(core);
    ASSERT_GT(CFeatureCore::GetPolylineCount(core.m_pEdgeLines), 0);
    const auto lines = Lines(core.m_pEdgeLines);
    // The correction with a tiny radius changes nothing.
    core.SmoothSharpEdgeLines(0.01 * core.GetEdgeAnalysisSpacing());
    EXPECT_EQ(Lines(core.m_pEdgeLines), lines);
    // The curvatures from the normal radius stay in place, so only the tracing can fail. The old
    // list and its flag must then disappear rather than pass for a new result.
    core.SetEdgeAnalysisRadius(0.01 * core.GetEdgeAnalysisSpacing(), 0);
    core.DetectSharpEdgeLines(0.8);
    EXPECT_EQ(core.m_pEdgeLines, nullptr);
    EXPECT_FALSE(core.m_nFlags & CFeatureCore::FlagEdgeLines);
    core.FreeEdgeAnalysis();
}

// A list of lines with the given point counts.
FeaturePolyline* MakeLines(const std::vector<int>& counts)
{
    // The head is passed by address because adding the first line changes it from null. Only the
    // point counts matter to the filter, so all records are zero. The caller has to clear the
    // list.
    FeaturePolyline* list = nullptr;
    for (int c : counts) {
        const int n = CFeatureCore::AddPolyline(&list);
        double rec[12] = {};
        for (int j = 0; j < c; ++j)
            CFeatureCore::AppendPolylinePoint(list, n, rec);
    }
    return list;
}

TEST(FeatureCoreEdgeLines, FilterPercentTable)
{
    struct Case {
        // The number hidden is not simply percent times n: 67% of 4 lines hides 3 and 34% hides 2.
        // The table agrees with (n - 1) * percent / 100 rounded up: 2.01 gives 3, 1.02 gives 2,
        // and for 11 lines at 50% exactly 5. The shortest go first, here those with 2, 3, 4, 5 and
        // 7 points. The longest line is hidden only from 100% on, and values outside 0 to 100 act
        // like the nearer end.
        std::vector<int> counts;
        int percent;
        int filtered;
        std::vector<int> hidden;   // 1-based numbers
    } cases[] = {
        {{5}, 0, 0, {}},
        {{5}, 99, 0, {}},
        {{5}, 100, 1, {1}},
        {{9, 3, 14, 7, 2, 11, 5, 13, 8, 4, 12}, 50, 5, {2, 4, 5, 7, 10}},
        {{9, 3, 14, 7, 2, 11, 5, 13, 8, 4, 12}, 0, 0, {}},
        {{9, 3, 14, 7, 2, 11, 5, 13, 8, 4, 12}, 99, 10, {1, 2, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{9, 3, 14, 7, 2, 11, 5, 13, 8, 4, 12}, 150, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{9, 3, 14, 7, 2, 11, 5, 13, 8, 4, 12}, -20, 0, {}},
        // Equal lengths keep their order.
        {{3, 3, 3}, 50, 1, {1}},
        {{4, 3, 3, 3}, 67, 3, {2, 3, 4}},
        {{4, 3, 3, 3}, 34, 2, {2, 3}},
    };
    for (const Case& k : cases) {
        CFeatureCore core;
        ASSERT_EQ(core.InitEdgeAnalysis(), 0);
        core.m_pEdgeLines = MakeLines(k.counts);
        // Earlier flags are overwritten, not kept.
        for (int i = 1; i <= static_cast<int>(k.counts.size()); i += 2)
            CFeatureCore::SetPolylineFiltered(core.m_pEdgeLines, i);
        // No detection has filled the line order here, so the call must rank the lines on its own.
        EXPECT_EQ(core.SetFilteredEdgeLinePercent(&core.m_pEdgeLines, k.percent), k.filtered);
        for (int i = 1; i <= static_cast<int>(k.counts.size()); ++i) {
            const bool hidden = std::find(k.hidden.begin(), k.hidden.end(), i) != k.hidden.end();
            EXPECT_EQ(CFeatureCore::GetPolylineFiltered(core.m_pEdgeLines, i), hidden ? 1 : 0)
                << k.percent << "% line " << i;
        }
        CFeatureCore::ClearPolylineList(&core.m_pEdgeLines);
        core.FreeEdgeAnalysis();
    }
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    FeaturePolyline* empty = nullptr;
    EXPECT_EQ(core.SetFilteredEdgeLinePercent(&empty, 50), 0);
    core.FreeEdgeAnalysis();
}

TEST(FeatureCoreEdgeLines, TrackStepWithoutDirectionTakesTheHighestValue)
{
    // Points on a line with values; weight 0 picks the free point of highest
    // value within the radius, consumed and low points left out.
    EdgeCloud cloud;
    for (int i = 0; i < 6; ++i)
        cloud.Add(i, 0, 0);
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    ASSERT_EQ(Load(core, cloud), 0);
    core.SetValueSlot(1);
    const double values[] = {1, 5, 9, 7, 2, 8};
    for (int i = 0; i < 6; ++i)
        core.m_Points[static_cast<size_t>(i)].value[1] = values[i];
    core.SetEdgeAnalysisRadius(2.5, 0);
    ASSERT_EQ(core.BuildPointGrid(1), 0);
    double best = 0;
    // Within 2.5 of point 1 lie points 0 to 3 with the values 1, 5, 9 and 7, so point 2 wins.
    // Point 5 has 8 but is 4 away. Once point 2 is tagged, point 3 follows with 7.
    EXPECT_EQ(core.TrackEdgeStep(2.5, 0, 1, 1, 0.0, best, 3.0), 2);
    EXPECT_EQ(best, 9.0);
    core.m_Points[2].tag = 1;
    EXPECT_EQ(core.TrackEdgeStep(2.5, 0, 1, 1, 0.0, best, 3.0), 3);
    EXPECT_EQ(best, 7.0);
    // From point 0 only the values 1 and 5 are free, both under the limit 6. Finding nothing
    // answers -1 and also resets best to -1.
    EXPECT_EQ(core.TrackEdgeStep(2.5, 0, 0, 0, 0.0, best, 6.0), -1);
    EXPECT_EQ(best, -1.0);
    // The inner radius leaves out the current point itself.
    core.m_Points[2].tag = 0;
    EXPECT_EQ(core.TrackEdgeStep(2.5, 0.5, 2, 2, 0.0, best, 3.0), 3);
    core.ReleasePointGrid();
    core.FreeEdgeAnalysis();
}

TEST(FeatureCoreEdgeLines, NormalPairIsTheMostOpposedAndOriented)
{
    EdgeCloud cloud;
    cloud.Add(0, 0, 0);
    cloud.Add(1, 0, 0);
    cloud.Add(0, 1, 0);
    cloud.Add(5, 5, 5);
    CFeatureCore core;
    ASSERT_EQ(core.InitEdgeAnalysis(), 0);
    ASSERT_EQ(Load(core, cloud), 0);
    // The reference is (0, 0, 1). Point 1 has the dot product -0.8 and is flipped to (0, -0.6,
    // 0.8), giving +0.8; point 2 has 0 and stays. The smallest product after flipping belongs to
    // point 2, whereas without the flip point 1 would have won.
    const double n[3][3] = {{0, 0, 1}, {0, 0.6, -0.8}, {-1, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a)
            core.m_Points[static_cast<size_t>(i)].normal[a] = n[i][a];
    core.SetEdgeAnalysisRadius(2, 0);
    ASSERT_EQ(core.BuildPointGrid(1), 0);
    const double pos[3] = {0, 0, 0};
    double positions[6], normals[6] = {0, 0, 1, 0, 0, 0};
    int pair[2] = {-1, -1};
    ASSERT_EQ(core.FindEdgeNormalPair(2, 0, pos, positions, normals, pair), 0);
    // Point 1's normal was turned towards the reference.
    EXPECT_EQ(core.m_Points[1].normal[2], 0.8);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 2);
    // The second half of each output array belongs to the second point of the pair: its normal
    // starts at entry 3, and entry 4 of the positions is its y.
    EXPECT_EQ(normals[3], -1.0);
    EXPECT_EQ(positions[4], 1.0);
    // Around here only point 3 is in reach, and it never got a normal, so no pair can be formed.
    const double far[3] = {5, 5, 5};
    EXPECT_EQ(core.FindEdgeNormalPair(2, 0, far, positions, normals, pair), -5);
    core.ReleasePointGrid();
    core.FreeEdgeAnalysis();
}

}   // namespace
