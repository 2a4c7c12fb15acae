/*
 * Checks the curvature stage of the feature core on generated point clouds, both as the complete
 * run and as single steps called by hand. A scoped holder initialises a core, loads a cloud and
 * derives the search radius from the measured spacing, in that order, and cleans up when it goes
 * out of scope. The complete run makes two passes, normals first and then one value per point in
 * slot 1, and a counting progress object shows how far it came. The single-step tests write
 * normals or values straight into m_Points, so that each rule is checked apart from the passes
 * before it.
 */
#include "fitting/CFeatureCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CEscapeProgress.h"
#include "support/EdgeAnalysisClouds.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

using orvena::test::EdgeCloud;

// The three coordinate arrays share one count, so x, y and z must be equally long. The core's code
// is passed on; 0 means loaded.
int Load(CFeatureCore& core, const EdgeCloud& cloud)
{
    return core.LoadEdgeAnalysisPoints(cloud.Count(), cloud.x.data(), cloud.y.data(), cloud.z.data());
}

// Counts the steps and answers Escape at step number escapeAt (1-based; 0
// never).
class CountingProgress : public CEscapeProgress {
public:
    explicit CountingProgress(int escapeAt = 0) : m_escapeAt(escapeAt) {}
    // The count goes up before the comparison, so the first call is step 1 and an escapeAt of 0
    // never matches. Only the one matching call answers 1; a caller that went on after it would
    // show up as a larger step count.
    int StepAndCheckEscape() override { return ++steps == m_escapeAt ? 1 : 0; }
    int steps = 0;

private:
    int m_escapeAt;
};

struct CoreWithCloud {
    CFeatureCore core;
    // The radius is a multiple of the spacing of the loaded points, so it can only be set after
    // the load. A test that needs an absolute radius sets it again afterwards.
    explicit CoreWithCloud(const EdgeCloud& cloud, double radiusInSpacings = 3.0)
    {
        EXPECT_EQ(core.InitEdgeAnalysis(), 0);
        EXPECT_EQ(Load(core, cloud), 0);
        core.SetEdgeAnalysisRadius(radiusInSpacings * core.GetEdgeAnalysisSpacing(), 0);
    }
    // Being a destructor, this also runs when a failing ASSERT returns early from the test body.
    ~CoreWithCloud()
    {
        CFeatureCore::ClearPolylineList(&core.m_pEdgeLines);
        core.FreeEdgeAnalysis();
    }
};

TEST(FeatureCoreCurvature, PlaneHasUnitNormalsAndCurvatureZero)
{
    orvena::test::SampledPlane plane;
    plane.lx = 8;
    plane.ly = 6;
    plane.height = 2.5;
    CoreWithCloud c(orvena::test::PlaneSurface(plane));
    CountingProgress progress;
    c.core.SetProgressWindow(&progress);
    ASSERT_EQ(c.core.ComputePointCurvatures(), 0);
    EXPECT_TRUE(c.core.m_nFlags & CFeatureCore::FlagCurvatures);
    // The run leaves slot 1 selected, which is why the results are read from value[1].
    EXPECT_EQ(c.core.m_nValueSlot, 1);
    // The run leaves no grid and no neighbour arrays behind.
    EXPECT_TRUE(c.core.m_Cells.empty());
    EXPECT_EQ(c.core.m_nNeighbourCapacity, 0);
    EXPECT_GT(progress.steps, 0);
    // Two passes of at most 500 steps each; a small cloud may take fewer.
    EXPECT_LE(progress.steps, 1000);
    for (const FeaturePoint& p : c.core.m_Points) {
        // The component of largest modulus comes out positive.
        EXPECT_NEAR(p.normal[2], 1.0, 1e-12);
        EXPECT_NEAR(p.value[1], 0.0, 1e-9);
    }
}

TEST(FeatureCoreCurvature, NotInitialisedOrEmptyAnswersMinusFive)
{
    CFeatureCore never;
    EXPECT_EQ(never.ComputePointCurvatures(), -5);
    CFeatureCore empty;
    ASSERT_EQ(empty.InitEdgeAnalysis(), 0);
    EXPECT_EQ(empty.ComputePointCurvatures(), -5);
    // The quantile works on absolute values, so -1 cannot be mistaken for a result.
    EXPECT_EQ(empty.GetCurvatureQuantile(0.5, 500), -1.0);
    empty.FreeEdgeAnalysis();
}

TEST(FeatureCoreCurvature, SmallNeighbourhoodsGetTheMarkerNormal)
{
    // Two points 0.2 apart and one far away: none has 3 neighbours within 0.5.
    EdgeCloud cloud;
    cloud.Add(0, 0, 0);
    cloud.Add(0.2, 0, 0);
    cloud.Add(10, 0, 0);
    CoreWithCloud c(cloud);
    // Queries count the point itself: points 0 and 1 find two entries each, point 2 only one. The
    // run still succeeds, and the marker (1, 1, 1) has length sqrt(3), so it differs from any unit
    // normal.
    c.core.SetEdgeAnalysisRadius(0.5, 0);
    ASSERT_EQ(c.core.ComputePointCurvatures(), 0);
    for (const FeaturePoint& p : c.core.m_Points) {
        EXPECT_EQ(p.normal[0], 1.0);
        EXPECT_EQ(p.normal[1], 1.0);
        EXPECT_EQ(p.normal[2], 1.0);
        EXPECT_EQ(p.value[1], 0.0);
    }
}

TEST(FeatureCoreCurvature, CurvatureFromNormalPairs)
{
    // Point 0 and one neighbour at distance 1 (beyond sqrt(0.1) s): the value
    // is sqrt(m) with m the squared normal difference, opposite normals
    // counting as equal.
    struct Case {
        // For (0, 0, 1) against (0, 0.6, 0.8) the squared difference is 0.36 + 0.04 = 0.4. The
        // negated neighbour (0, -0.6, -0.8) would give 3.6 if taken as it stands, but the sign is
        // folded away and 0.4 comes out again.
        double n0[3], n1[3], expected;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 1}, 0.0},
        {{0, 0, 1}, {0, 0, -1}, 0.0},
        {{0, 0, 1}, {1, 0, 0}, std::sqrt(2.0)},
        {{0, 0, 1}, {0, 0.6, 0.8}, std::sqrt(0.4)},
        {{0, 0, 1}, {0, -0.6, -0.8}, std::sqrt(0.4)},
    };
    for (const Case& k : cases) {
        EdgeCloud cloud;
        cloud.Add(0, 0, 0);
        cloud.Add(1, 0, 0);
        CoreWithCloud c(cloud);
        c.core.SetEdgeAnalysisRadius(2, 0);
        // These are the steps for one point by hand: grid, query, value slot, removal of entries
        // without normal, estimate. The estimate works on the neighbour list the query left, so
        // the query has to come first.
        ASSERT_EQ(c.core.BuildPointGrid(1), 0);
        for (int i = 0; i < 3; ++i) {
            c.core.m_Points[0].normal[i] = k.n0[i];
            c.core.m_Points[1].normal[i] = k.n1[i];
        }
        ASSERT_EQ(c.core.QueryNeighbours(0, 0, 0), 2);
        c.core.SetValueSlot(1);
        c.core.DropNeighboursWithoutNormal();
        c.core.EstimatePointCurvature(0);
        EXPECT_NEAR(c.core.m_Points[0].value[1], k.expected, 1e-12) << k.n1[0] << " " << k.n1[1] << " " << k.n1[2];
        c.core.ReleasePointGrid();
    }
}

TEST(FeatureCoreCurvature, NeighboursWithoutNormalDropOut)
{
    EdgeCloud cloud;
    for (int i = 0; i < 4; ++i)
        cloud.Add(i, 0, 0);
    CoreWithCloud c(cloud);
    c.core.SetEdgeAnalysisRadius(5, 0);
    ASSERT_EQ(c.core.BuildPointGrid(1), 0);
    // Point 1 keeps the zero normal it has after a load. Point 2 has the squared length 0.05 *
    // 0.05 = 0.0025 and counts as having none, too.
    c.core.m_Points[0].normal[2] = 1.0;
    c.core.m_Points[2].normal[2] = 0.05;   // squared length below 0.01
    c.core.m_Points[3].normal[0] = 1.0;
    ASSERT_EQ(c.core.QueryNeighbours(0, 0, 0), 4);
    c.core.DropNeighboursWithoutNormal();
    // Entry 1 (no normal) takes the last entry (point 3); entry 2 goes too.
    ASSERT_EQ(c.core.m_nNeighbours, 2);
    // The entries point into m_Points, so addresses are compared. The entry moved into a gap must
    // itself be tested before the scan goes on.
    EXPECT_EQ(c.core.m_Neighbours[0].point, &c.core.m_Points[0]);
    EXPECT_EQ(c.core.m_Neighbours[1].point, &c.core.m_Points[3]);
    c.core.ReleasePointGrid();
}

TEST(FeatureCoreCurvature, QuantileTable)
{
    // With the values 0 to 9 and 10 bins a bin is 0.9 wide; half of the ten values fill bins 0 to
    // 4, whose upper end is 4.5. Fraction 1.0 answers 8.1, the lower end of the last bin, not the
    // maximum 9. When all absolute values are equal the range has width 0 and the common value
    // must come back.
    struct Case {
        std::vector<double> values;
        double fraction;
        int bins;
        double expected;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.5, 10, 4.5},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.0, 10, 0.0},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1.0, 10, 8.1},
        // The largest value first in the array still lands in the last bin.
        {{9, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 1.0, 10, 8.1},
        // Absolute values.
        {{0, -1, 2, -3, 4, -5, 6, -7, 8, -9}, 0.5, 10, 4.5},
        {{3, 3, 3, 3}, 0.2, 500, 3.0},
        {{-2, 2, 2}, 0.9, 500, 2.0},
        // Two values: 0.25 of 4 points is the target 1, in bin 0 of 2.
        {{1, 1, 5, 5}, 0.25, 2, 1.0 + (1.0 - 1.0 / 2.0) * 2.0},
    };
    for (const Case& k : cases) {
        EdgeCloud cloud;
        for (size_t i = 0; i < k.values.size(); ++i)
            cloud.Add(static_cast<double>(i), 0, 0);
        CoreWithCloud c(cloud);
        // No curvature run has selected a slot here, so it is chosen by hand to match the value[1]
        // filled below.
        c.core.SetValueSlot(1);
        for (size_t i = 0; i < k.values.size(); ++i)
            c.core.m_Points[i].value[1] = k.values[i];
        EXPECT_NEAR(c.core.GetCurvatureQuantile(k.fraction, k.bins), k.expected, 1e-12)
            << k.fraction << " over " << k.values.size() << " values";
    }
}

// escapeAt counts through both passes: 1 to 500 fall into the normals, 501 to 1000 into the
// values.
struct EscapeCase {
    int escapeAt;
    bool inSecondPass;
};

TEST(FeatureCoreCurvature, EscapeAtStepKeepsWhatWasDone)
{
    orvena::test::SampledCube cube;
    cube.side = 4;
    const EdgeCloud cloud = orvena::test::SampledCubeSurface(cube);   // 1536 points
    CoreWithCloud full(cloud);
    CountingProgress all;
    full.core.SetProgressWindow(&all);
    ASSERT_EQ(full.core.ComputePointCurvatures(), 0);
    // One step per point from point 1 while n * s / 500 < j: at most 500 per
    // pass.
    EXPECT_EQ(all.steps, 1000);
    const int n = cloud.Count();
    // The first and last step of each pass, and one step inside each.
    for (const EscapeCase k : {EscapeCase{1, false}, EscapeCase{137, false}, EscapeCase{500, false},
                               EscapeCase{501, true}, EscapeCase{777, true}, EscapeCase{1000, true}}) {
        CoreWithCloud c(cloud);
        CountingProgress progress(k.escapeAt);
        c.core.SetProgressWindow(&progress);
        EXPECT_EQ(c.core.ComputePointCurvatures(), -1);
        EXPECT_EQ(progress.steps, k.escapeAt);
        EXPECT_FALSE(c.core.m_nFlags & CFeatureCore::FlagCurvatures);
        EXPECT_TRUE(c.core.m_Cells.empty());
        EXPECT_EQ(c.core.m_nNeighbourCapacity, 0);
        // Step s of a pass comes before point n * s / 500 + 1 (s from 0).
        const int stepInPass = k.inSecondPass ? k.escapeAt - 501 : k.escapeAt - 1;
        // Escape at 137 is step 136 of its pass: 1536 * 136 / 500 gives 417, so points 0 to 417
        // are handled, 418 in all. The product is formed in long long so that a larger cloud
        // cannot overflow int.
        const int handled = static_cast<int>(static_cast<long long>(n) * stepInPass / 500 + 1);
        for (int i = 0; i < n; ++i) {
            const FeaturePoint& p = c.core.m_Points[static_cast<size_t>(i)];
            const FeaturePoint& q = full.core.m_Points[static_cast<size_t>(i)];
            // The second pass starts only when every normal is there, so an escape in it leaves
            // the normals complete and just the values cut short. Points not reached still hold
            // the 0.0 from the load.
            const bool normalDone = k.inSecondPass || i < handled;
            const bool valueDone = k.inSecondPass && i < handled;
            for (int a = 0; a < 3; ++a)
                ASSERT_EQ(p.normal[a], normalDone ? q.normal[a] : 0.0) << "escape " << k.escapeAt << " point " << i;
            ASSERT_EQ(p.value[1], valueDone ? q.value[1] : 0.0) << "escape " << k.escapeAt << " point " << i;
        }
    }
}

TEST(FeatureCoreCurvature, ThreadCountDoesNotChangeTheValues)
{
    // About 37,000 points: with a progress window the passes run in blocks
    // of more than 64 points, which go to the threads.
    orvena::test::RoundedBox box;
    box.size[0] = 10;
    box.size[1] = 8;
    box.size[2] = 6;
    box.spacing = 0.1;
    box.noise = 0.01;
    const EdgeCloud cloud = orvena::test::RoundedBoxSurface(box);
    // 64 * 500 is 32,000 points: spread over the 500 steps of a pass, more than that makes each
    // block larger than 64.
    ASSERT_GT(cloud.Count(), 64 * 500);
#ifdef _OPENMP
    const int before = omp_get_max_threads();
    omp_set_num_threads(1);
#endif
    CoreWithCloud one(cloud);
    ASSERT_EQ(one.core.ComputePointCurvatures(), 0);
#ifdef _OPENMP
    omp_set_num_threads(16);
#endif
    CoreWithCloud blocks(cloud);
    CountingProgress progress;
    blocks.core.SetProgressWindow(&progress);
    ASSERT_EQ(blocks.core.ComputePointCurvatures(), 0);
    EXPECT_EQ(progress.steps, 1000);
    // No progress window this time, so the passes are not cut into blocks for steps. Both ways of
    // running must match the single-thread result exactly, without tolerance.
    CoreWithCloud whole(cloud);
    ASSERT_EQ(whole.core.ComputePointCurvatures(), 0);
#ifdef _OPENMP
    omp_set_num_threads(before);
#endif
    double largest = 0.0;
    for (const CoreWithCloud* many : {&blocks, &whole})
        for (int i = 0; i < cloud.Count(); ++i) {
            const FeaturePoint& p = one.core.m_Points[static_cast<size_t>(i)];
            const FeaturePoint& q = many->core.m_Points[static_cast<size_t>(i)];
            for (int a = 0; a < 3; ++a)
                ASSERT_EQ(p.normal[a], q.normal[a]) << i;
            ASSERT_EQ(p.value[1], q.value[1]) << i;
            // Guards against a comparison that would hold merely because every value is 0.
            largest = std::max(largest, p.value[1]);
        }
    // The rounding bends the normals; the flat faces do not.
    EXPECT_GT(largest, 0.1);
}

TEST(FeatureCoreCurvature, EdgesOfTheCubeStandOut)
{
    orvena::test::SampledCube cube;
    cube.side = 5;
    const EdgeCloud cloud = orvena::test::SampledCubeSurface(cube);
    CoreWithCloud c(cloud);
    ASSERT_EQ(c.core.ComputePointCurvatures(), 0);
    const double s = c.core.GetEdgeAnalysisSpacing();
    double farFromEdges = 0.0, nearEdges = 0.0;
    for (int i = 0; i < cloud.Count(); ++i) {
        const auto p = cloud.Point(i);
        int inner = 0;
        // A point in the middle of a face has one coordinate on the face plane and two more than
        // 1.0 away from both ends, hence a count of 2. All others lie near an edge or corner.
        for (double v : p)
            inner += (v > 1.0 && v < cube.side - 1.0) ? 1 : 0;
        const double value = c.core.m_Points[static_cast<size_t>(i)].value[1];
        if (inner == 2)
            farFromEdges = std::max(farFromEdges, value);
        else
            nearEdges = std::max(nearEdges, value);
    }
    EXPECT_LT(farFromEdges, 1e-9);
    EXPECT_GT(nearEdges, 1.0);
    EXPECT_GT(s, 0.0);
}

}   // namespace
