// Sharp-edge detection: the box's twelve edges found and refined onto the
// creases, the same on one processor; the average point distance's two
// ways; empty clouds, histogram percentiles and thresholds above every
// value; the order of a grown line, isolated candidates, the normals that
// FindTwoPlanes turns, the plane intersection's limits and a search without
// a grid.

#include "analysis/curves/CORVASharpEdgeDetection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "objects/CObjPointCloud.h"
#include "support/MonitorCapture.h"
#include "support/OneProcessor.h"
#include "support/SharpBoxCloud.h"

namespace {

using Detection = CORVASharpEdgeDetection;
using CurvPoint = Detection::CurvPoint;
using orvena::test::BoxPoint;

std::unique_ptr<CObjPointCloud> CloudOf(const std::vector<BoxPoint>& points)
{
    auto cloud = std::make_unique<CObjPointCloud>(0, 1);
    for (const BoxPoint& p : points)
        cloud->AddNewPoint(p[0], p[1], p[2]);
    cloud->ComputeBoundingBox();
    return cloud;
}

// The tool's sequence: curvature, growing and refinement radius as factors
// of the average point distance (the tool's defaults 4.5, 4.5, 3.0),
// pre-segmentation 85, fine 0.
struct Factors {
    float curvature = 4.5f, growing = 4.5f, refinement = 3.0f;
};

struct BoxRun {
    int longest = 0;
    std::vector<std::vector<BoxPoint>> lines;
    std::vector<float> curvatures;
};

BoxRun RunOnBox(const orvena::test::SharpBox& box, Factors f = {})
{
    std::unique_ptr<CObjPointCloud> cloud(orvena::test::MakeSharpBoxCloud(box));
    Detection detection;
    detection.SetCloud(*cloud);
    const float a = detection.GetAveragePointDistance();
    detection.ComputeCurvatures(f.curvature * a);
    detection.BuildUpperHistogram(85);
    BoxRun run;
    run.longest = detection.DetectEdgeLines(detection.GetUpperPercentile(0), f.growing * a, f.refinement * a);
    for (int l = 0; l < detection.GetEdgeLineCount(); ++l) {
        std::vector<BoxPoint>& line = run.lines.emplace_back();
        for (const CurvPoint* p : detection.GetEdgeLine(l).m_vPoints)
            line.push_back({p->x, p->y, p->z});
    }
    for (int i = 0; i < detection.GetPointCount(); ++i) {
        float x, y, z, c;
        detection.GetPointCurvature(i, x, y, z, c);
        run.curvatures.push_back(c);
    }
    return run;
}

// Every edge, away from its corners, has line points all along it.
void ExpectAllEdgesCovered(const BoxRun& run, const orvena::test::SharpBox& box)
{
    for (const auto& edge : orvena::test::BoxEdges(box))
        for (int k = 0; k <= 20; ++k) {
            const float t = 0.1f + 0.8f * static_cast<float>(k) / 20.0f;
            BoxPoint at{};
            for (int c = 0; c < 3; ++c)
                at[c] = edge[0][c] + t * (edge[1][c] - edge[0][c]);
            float nearest = 1e9f;
            for (const auto& line : run.lines)
                for (const BoxPoint& q : line)
                    nearest = std::min(nearest, std::hypot(q[0] - at[0], q[1] - at[1], q[2] - at[2]));
            EXPECT_LT(nearest, 2.0f * box.spacing)
                << "edge from (" << edge[0][0] << ", " << edge[0][1] << ", " << edge[0][2] << ") to (" << edge[1][0]
                << ", " << edge[1][1] << ", " << edge[1][2] << ") at t = " << t;
        }
}

// Median and 90th percentile of the line points' distances from the edges.
std::array<float, 2> CreaseDistances(const BoxRun& run, const orvena::test::SharpBox& box)
{
    std::vector<float> distances;
    for (const auto& line : run.lines)
        for (const BoxPoint& q : line)
            distances.push_back(orvena::test::DistanceToBoxEdges(q, box));
    std::sort(distances.begin(), distances.end());
    return {distances[distances.size() / 2], distances[distances.size() * 9 / 10]};
}

// With the tool's defaults the lines follow all twelve edges within half a
// spacing. Refinement planes come from the normals within the refinement
// radius, which lean toward the crease wherever the curvature radius reaches
// across it: with the refinement radius reaching beyond the curvature radius
// (3.5, 4.5, 4.5) the points move onto the creases.
TEST(CORVASharpEdgeDetection, TheLinesCoverTheTwelveEdgesOfABoxOnTheCreases)
{
    orvena::test::MonitorCapture log;
    const orvena::test::SharpBox box;
    const BoxRun run = RunOnBox(box);
    ASSERT_FALSE(run.lines.empty());
    size_t longest = 0;
    for (const auto& line : run.lines)
        longest = std::max(longest, line.size());
    EXPECT_EQ(run.longest, static_cast<int>(longest));
    ExpectAllEdgesCovered(run, box);
    const std::array<float, 2> near = CreaseDistances(run, box);
    EXPECT_LT(near[1], 0.6f * box.spacing);

    const BoxRun refined = RunOnBox(box, {3.5f, 4.5f, 4.5f});
    ExpectAllEdgesCovered(refined, box);
    const std::array<float, 2> on = CreaseDistances(refined, box);
    EXPECT_LT(on[0], 0.01f);
    EXPECT_LT(on[1], 0.05f);
    EXPECT_TRUE(log.Contains("Cloud: 20800 points, avg. Pointdistance: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Points where calculation of curvature failed: 0\n")) << log.Text();
    EXPECT_TRUE(log.Contains("*** Calculate Curvature")) << log.Text();
}

TEST(CORVASharpEdgeDetection, OneProcessorGivesTheSameCurvaturesAndLines)
{
    orvena::test::MonitorCapture log;
    orvena::test::SharpBox box;
    box.size[0] = 8.0f;
    box.size[1] = 6.0f;
    box.size[2] = 5.0f;
    const BoxRun all = RunOnBox(box);
    BoxRun one;
    {
        orvena::test::OneProcessor pinned;
        one = RunOnBox(box);
    }
    EXPECT_EQ(all.curvatures, one.curvatures);
    EXPECT_EQ(all.lines, one.lines);
    EXPECT_EQ(all.longest, one.longest);
}

// n <= 500: each point's nearest among the later ones, within (s / 1e5, 2 s),
// s = sqrt((dz dx + dy dx + dz dy) / n).
TEST(CORVASharpEdgeDetection, SmallCloudsAverageTheNearestLaterPoint)
{
    orvena::test::MonitorCapture log;
    const struct {
        const char* name;
        std::vector<BoxPoint> points;
        float expected;
    } cases[] = {
        {"no point", {}, -1.0f},
        {"one point", {{1, 2, 3}}, -1.0f},
        // s = sqrt(3 / 2): the one distance sqrt(3) < 2 s.
        {"two points", {{0, 0, 0}, {1, 1, 1}}, std::sqrt(3.0f)},
        // s = sqrt(4 / 3), 2 s = 2.31: the first finds 2; the second's only
        // later point lies 2.5 away, and the last has none.
        {"later points only", {{0, 0, 0}, {2, 0, 0}, {0.5f, 2, 0}}, 2.0f},
        // Collinear: s = 0, no distance within (0, 0), so the result is s.
        {"no distance within the bounds", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cloud = CloudOf(c.points);
        Detection detection;
        detection.SetCloud(*cloud);
        EXPECT_NEAR(detection.GetAveragePointDistance(), c.expected, 1e-5f);
    }
    EXPECT_TRUE(log.Contains("Cloud: 3 points, avg. Pointdistance: 2.000000\n")) << log.Text();
}

// Above 500 points: 500 samples at step / 2 + k step, each against every
// other point within 2 s; the grid is deleted afterwards.
TEST(CORVASharpEdgeDetection, LargeCloudsAverageFiveHundredSamples)
{
    orvena::test::MonitorCapture log;
    // Three rows along x of 500 points at a spacing of 0.1, 0.2 apart; the
    // points of index 1, 4, 7, ... (the samples: step 3) are shifted by 0.05
    // in y, so their nearest distance (0.112) differs from the others' (0.1).
    std::vector<BoxPoint> points;
    for (int i = 0; i < 1500; ++i) {
        const float x = 0.1f * static_cast<float>(i % 500);
        const float y = 0.2f * static_cast<float>(i / 500);
        points.push_back({x, (i % 3 == 1) ? y + 0.05f : y, 0.0f});
    }
    const auto cloud = CloudOf(points);
    Detection detection;
    detection.SetCloud(*cloud);
    const float a = detection.GetAveragePointDistance();
    double expected = 0.0;
    int found = 0;
    const int step = 1500 / 500;
    const double dx = 49.9, dy = 0.45, s = std::sqrt(dx * dy / 1500.0);
    for (int k = 0; k < 500; ++k) {
        const BoxPoint& p = points[static_cast<size_t>(step / 2 + k * step)];
        double best = 1e9;
        for (const BoxPoint& q : points) {
            const double d = std::hypot(double(q[0]) - p[0], double(q[1]) - p[1], double(q[2]) - p[2]);
            if (d > s * 1e-5 && d < 2 * s)
                best = std::min(best, d);
        }
        if (best < 1e9) {
            expected += best;
            ++found;
        }
    }
    ASSERT_GT(found, 0);
    EXPECT_NEAR(a, expected / found, 1e-4);
    EXPECT_EQ(detection.GetCurvatureCloud().GetHashGrid(), nullptr);
    // Cached: a second call gives the same value.
    EXPECT_EQ(detection.GetAveragePointDistance(), a);
}

TEST(CORVASharpEdgeDetection, AnEmptyCloudGivesAnEmptyHistogramAndNoLines)
{
    orvena::test::MonitorCapture log;
    const auto cloud = CloudOf({});
    Detection detection;
    detection.SetCloud(*cloud);
    detection.ComputeCurvatures(1.0f);
    float lo = -5.0f, hi = -5.0f;
    detection.GetCurvatureHistogram().GetRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    EXPECT_EQ(detection.GetCurvatureHistogram().GetBinCount(), 500);
    EXPECT_EQ(detection.GetCurvatureHistogram().GetTotal(), 0);
    EXPECT_EQ(detection.DetectEdgeLines(0.0f, 1.0f, 1.0f), 0);
    EXPECT_EQ(detection.GetEdgeLineCount(), 0);
    EXPECT_TRUE(log.services.ui.Messages().empty());
}

// A radius that is not a positive number computes nothing: every point
// without a value, the first histogram over [0, 0] empty.
TEST(CORVASharpEdgeDetection, ARadiusThatIsNotPositiveGivesNoValues)
{
    orvena::test::MonitorCapture log;
    const auto cloud = CloudOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.1f}, {0.5f, 0.5f, 0}, {0.2f, 0.7f, 0}});
    for (const float r : {0.0f, -1.0f, NAN}) {
        Detection detection;
        detection.SetCloud(*cloud);
        detection.ComputeCurvatures(r);
        for (const CurvPoint* p : detection.GetCurvatureCloud().m_vPoints) {
            EXPECT_EQ(p->curvature, -1.0f);
            EXPECT_EQ(p->nx, -10.0f);
        }
        float lo = -5.0f, hi = -5.0f;
        detection.GetCurvatureHistogram().GetRange(lo, hi);
        EXPECT_EQ(lo, 0.0f);
        EXPECT_EQ(hi, 0.0f);
        EXPECT_EQ(detection.GetCurvatureHistogram().GetTotal(), 0);
        EXPECT_EQ(detection.DetectEdgeLines(0.0f, r, r), 0);
    }
}

// Percentage 0 spans the whole first histogram, 100 only [max, max]; a
// threshold above every value starts no line; the -1 of points without a
// fit are never counted.
TEST(CORVASharpEdgeDetection, UpperHistogramPercentilesAndAThresholdAboveAllValues)
{
    orvena::test::MonitorCapture log;
    orvena::test::SharpBox box;
    box.size[0] = 6.0f;
    box.size[1] = 5.0f;
    box.size[2] = 4.0f;
    std::unique_ptr<CObjPointCloud> cloud(orvena::test::MakeSharpBoxCloud(box));
    // A stray point far off gets too few neighbours and -1.
    cloud->AddNewPoint(30.0f, 30.0f, 30.0f);
    cloud->ComputeBoundingBox();
    Detection detection;
    detection.SetCloud(*cloud);
    const float r = 4.5f * 0.25f;
    detection.ComputeCurvatures(r);
    float x, y, z, stray;
    detection.GetPointCurvature(detection.GetPointCount() - 1, x, y, z, stray);
    EXPECT_EQ(stray, -1.0f);
    const CFloatHistogram& first = detection.GetCurvatureHistogram();
    float lo, hi;
    first.GetRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    int valid = 0;
    float largest = 0.0f;
    for (const CurvPoint* p : detection.GetCurvatureCloud().m_vPoints)
        if (p->curvature >= 0.0f) {
            ++valid;
            largest = std::max(largest, p->curvature);
        }
    EXPECT_EQ(hi, largest);
    EXPECT_EQ(first.GetTotal(), valid);
    EXPECT_LT(valid, detection.GetPointCount());

    detection.BuildUpperHistogram(0);
    float ulo, uhi;
    detection.GetUpperHistogram().GetRange(ulo, uhi);
    EXPECT_EQ(ulo, 0.0f);
    EXPECT_EQ(uhi, largest);
    EXPECT_EQ(detection.GetUpperHistogram().GetTotal(), valid);
    detection.BuildUpperHistogram(100);
    detection.GetUpperHistogram().GetRange(ulo, uhi);
    EXPECT_EQ(ulo, largest);
    EXPECT_EQ(uhi, largest);
    EXPECT_EQ(detection.GetUpperHistogram().GetTotal(), 1);
    EXPECT_EQ(detection.GetUpperHistogram().GetBinCount(), 500);

    EXPECT_EQ(detection.DetectEdgeLines(largest * 1.01f, r, r), 0);
    EXPECT_EQ(detection.GetEdgeLineCount(), 0);
    for (const CurvPoint* p : detection.GetCurvatureCloud().m_vPoints)
        EXPECT_EQ(p->state, Detection::StateFree);
    EXPECT_TRUE(log.Contains("Points having not enough neigbours for nrv-calculation: 1\n")) << log.Text();
}

// Candidates along x at a spacing of 1 without normals (no planes: the
// steps follow the walk's own direction), listed with x = 5 first so that
// the seed is the middle point; r = 1.5 reaches the two neighbours. The
// line runs from the forward walk's far end through the seed to the
// backward walk's far end. A candidate alone within r is isolated.
TEST(CORVASharpEdgeDetection, ALineRunsFromTheForwardEndThroughTheSeedToTheBackwardEnd)
{
    orvena::test::MonitorCapture log;
    const int order[] = {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10};
    std::vector<BoxPoint> points;
    for (const int i : order)
        points.push_back({static_cast<float>(i), 0.0f, 0.0f});
    points.push_back({30.0f, 0.0f, 0.0f});   // alone
    const auto cloud = CloudOf(points);
    Detection detection;
    detection.SetCloud(*cloud);
    std::vector<CurvPoint*>& records = detection.GetCurvatureCloud().m_vPoints;
    // Curvature 10 at the seed, 9 to its right, 8 to its left, lower outwards.
    for (size_t k = 0; k < records.size(); ++k) {
        CurvPoint& p = *records[k];
        p.nx = -10.0f;
        const float x = p.x;
        p.curvature = x == 5.0f ? 10.0f : (x > 5.0f ? 9.0f - 0.1f * (x - 6.0f) : 8.0f - 0.1f * (4.0f - x));
    }
    records.back()->curvature = 20.0f;
    EXPECT_EQ(detection.DetectEdgeLines(1.0f, 1.5f, 1.5f), 11);
    ASSERT_EQ(detection.GetEdgeLineCount(), 1);
    std::vector<float> xs;
    for (const CurvPoint* p : detection.GetEdgeLine(0).m_vPoints) {
        xs.push_back(p->x);
        EXPECT_EQ(p->nx, 0.0f);
    }
    EXPECT_EQ(xs, (std::vector<float>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(records[0]->state, Detection::StateSeed);
    EXPECT_EQ(records.back()->state, Detection::StateIsolated);
    for (size_t k = 1; k + 1 < records.size(); ++k)
        EXPECT_EQ(records[k]->state, Detection::StateLine) << records[k]->x;
    // A second run without clearing keeps the first line.
    EXPECT_EQ(detection.DetectEdgeLines(1.0f, 1.5f, 1.5f), 11);
    EXPECT_EQ(detection.GetEdgeLineCount(), 2);
    detection.ClearEdgeLines();
    EXPECT_EQ(detection.GetEdgeLineCount(), 0);
}

// FindTwoPlanes turns the normals that point away from p's in the working
// cloud, and gives the pair whose normals differ most.
TEST(CORVASharpEdgeDetection, FindTwoPlanesTurnsNormalsInTheWorkingCloud)
{
    orvena::test::MonitorCapture log;
    const auto cloud = CloudOf({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}, {5, 5, 5}});
    Detection detection;
    detection.SetCloud(*cloud);
    Detection::Cloud& working = detection.GetCurvatureCloud();
    const float normals[][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {-10, 0, 0}, {0, 0, -1}};
    for (size_t k = 0; k < 5; ++k) {
        working.m_vPoints[k]->nx = normals[k][0];
        working.m_vPoints[k]->ny = normals[k][1];
        working.m_vPoints[k]->nz = normals[k][2];
    }
    working.BuildHashGrid(2.01f);
    float p1[3], n1[3], p2[3], n2[3];
    ASSERT_EQ(detection.FindTwoPlanes(*working.m_vPoints[0], 1.0f, p1, n1, p2, n2), 0);
    EXPECT_EQ(working.m_vPoints[1]->nz, 1.0f) << "turned toward p's normal";
    EXPECT_EQ(working.m_vPoints[4]->nz, -1.0f) << "beyond r: untouched";
    EXPECT_EQ(working.m_vPoints[3]->nx, -10.0f) << "without a normal: untouched";
    // The pair: (0, 0, 1) and (0, 1, 0), the first met of the dot products 0.
    EXPECT_EQ(p1[0], 0.0f);
    EXPECT_EQ(n1[2], 1.0f);
    EXPECT_EQ(p2[0], 0.2f);
    EXPECT_EQ(n2[1], 1.0f);
    // Fewer than 3 records within r.
    EXPECT_EQ(detection.FindTwoPlanes(*working.m_vPoints[4], 1.0f, p1, n1, p2, n2), -1);
    // A point without a normal gives no side: nothing is turned.
    working.m_vPoints[1]->nz = -1.0f;
    ASSERT_EQ(detection.FindTwoPlanes(*working.m_vPoints[3], 1.0f, p1, n1, p2, n2), 0);
    EXPECT_EQ(working.m_vPoints[1]->nz, -1.0f);
    EXPECT_EQ(n1[2] * n2[2], -1.0f) << "the opposite normals are the pair farthest apart";
    EXPECT_TRUE(log.services.ui.Messages().empty());

    // Without a grid: the message, and no records.
    working.DeleteSearchStructures();
    log.services.ui.ExpectMessage("Hash-Grid not available!!!");
    EXPECT_EQ(detection.FindTwoPlanes(*working.m_vPoints[0], 1.0f, p1, n1, p2, n2), -1);
    EXPECT_TRUE(log.services.ui.Done());
}

// The plane intersection: the point of the crease in the plane through p
// across d, refused for nearly parallel planes (|N1 . N2| > 0.999) and for a
// crease nearly across d.
TEST(CORVASharpEdgeDetection, IntersectPlanesKeepsToItsLimits)
{
    const Detection detection;
    const float p1[3] = {0, 0, 1}, p2[3] = {0, 1, 0}, p[3] = {2, 0.5f, 0.5f};
    const struct {
        const char* name;
        float angle;   // between the normals, degrees
        float dTilt;   // of d away from the crease, degrees
        int expected;
    } cases[] = {
        {"right angle", 90.0f, 0.0f, 0},
        {"d tilted by 30 degrees", 90.0f, 30.0f, 0},
        {"normals 3 degrees apart (dot 0.99863)", 3.0f, 0.0f, 0},
        {"normals 2 degrees apart (dot 0.99939)", 2.0f, 0.0f, -1},
        {"d 89.99 degrees from the crease", 90.0f, 89.99f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double rad = c.angle * 3.14159265358979 / 180.0, tilt = c.dTilt * 3.14159265358979 / 180.0;
        // N1 = +z, N2 turned from +z toward +y by the angle; the crease is along x.
        const float n1[3] = {0, 0, 1};
        const float n2[3] = {0, static_cast<float>(std::sin(rad)), static_cast<float>(std::cos(rad))};
        const float d[3] = {static_cast<float>(std::cos(tilt)), static_cast<float>(std::sin(tilt)), 0};
        float x[3] = {-7, -7, -7};
        ASSERT_EQ(detection.IntersectPlanes(p1, n1, p2, n2, p, d, x), c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(x[0], -7.0f);
            continue;
        }
        // On both planes and on the plane through p across d.
        EXPECT_NEAR(x[2], 1.0f, 1e-4f);
        EXPECT_NEAR(n2[1] * x[1] + n2[2] * x[2], n2[1] * p2[1] + n2[2] * p2[2], 1e-4f);
        EXPECT_NEAR(d[0] * (x[0] - p[0]) + d[1] * (x[1] - p[1]) + d[2] * (x[2] - p[2]), 0.0f, 1e-4f);
    }
}

TEST(CORVASharpEdgeDetection, SmallHelpers)
{
    orvena::test::MonitorCapture log;
    const auto cloud = CloudOf({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {0.5f, 2, 0}});
    Detection detection;
    detection.SetCloud(*cloud);
    Detection::Cloud& working = detection.GetCurvatureCloud();
    std::vector<CurvPoint*>& r = working.m_vPoints;
    r[0]->curvature = 1.0f;
    r[1]->curvature = 3.0f;
    r[2]->curvature = 2.0f;
    r[3]->curvature = 5.0f;
    r[3]->state = Detection::StateLine;
    EXPECT_EQ(detection.BestUnusedPoint(r), r[1]);
    EXPECT_EQ(detection.BestUnusedPoint({r[1], r[3]}), nullptr) << "one free record";
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, q[3] = {1, 1, 0}, beyond[3] = {3, 1, 0};
    EXPECT_FLOAT_EQ(detection.DistanceToSegment(a, b, q), 1.0f);
    EXPECT_EQ(detection.DistanceToSegment(a, b, beyond), -1.0f);
    working.BuildHashGrid(2.0f);
    detection.MarkNeighbourhood(working.GetHashGrid(), *r[0], 0.75f);
    EXPECT_EQ(r[0]->state, Detection::StateConsumed);
    EXPECT_EQ(r[1]->state, Detection::StateConsumed);
    EXPECT_EQ(r[2]->state, Detection::StateFree);
    // The corridor from r[0] to r[2] within 0.5: strictly between the ends.
    for (CurvPoint* p : r)
        p->state = Detection::StateFree;
    detection.MarkCorridor(working.GetHashGrid(), *r[0], *r[2], 0.5f);
    EXPECT_EQ(r[0]->state, Detection::StateFree);
    EXPECT_EQ(r[1]->state, Detection::StateConsumed);
    EXPECT_EQ(r[2]->state, Detection::StateFree);
    EXPECT_EQ(r[3]->state, Detection::StateFree);
    Detection::Cloud target(false);
    detection.CollectCandidates(2.0f, target);
    EXPECT_EQ(target.m_vPoints, (std::vector<CurvPoint*>{r[1], r[2], r[3]}));
    EXPECT_EQ(target.m_fXMin, 0.5f);
    EXPECT_EQ(target.m_fYMax, 2.0f);
}

}   // namespace
