// Rings on a mesh: projection, tangents, cusps, self-intersections and the
// repair of flagged runs, on small planar grids where every triangle is known.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingFixtures.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using Ring = CTovak_Shaping::CRing;

using orvena::test::PointAt;

float Distance(const CORVAPt& p, float x, float y, float z)
{
    return std::sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + (p.z - z) * (p.z - z));
}

class RingOnGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = orvena::test::MakeGrid(4, 4);
        orvena::test::PrepareMesh(grid);
    }
    CObjTriMesh grid;
    orvena::test::MonitorCapture log;
};

TEST_F(RingOnGrid, ProjectionResultsAndPlaces)
{
    struct Case {
        const char* what;
        float x, y, z;
        int result;
        // Expected place: the foot (fx, fy, 0) itself, or a point `nudge`
        // away from it towards the triangle's centroid.
        float fx, fy, nudge;
    };
    const Case cases[] = {
        {"border edge", 0.5f, 0.0f, 0.5f, 1, 0.5f, 0.0f, 0.0f},
        {"inner edge", 1.0f, 0.5f, 0.3f, 0, 1.0f, 0.5f, 0.003f},
        {"border corner", 0.0f, 0.0f, 0.2f, 0, 0.0f, 0.0f, 0.003f},
        {"inside", 0.7f, 0.2f, -0.4f, 0, 0.7f, 0.2f, 0.0f},
        {"beyond 3 mm", 0.5f, 0.5f, 5.0f, -1, 0.5f, 0.5f, 0.0f},
    };
    Ring ring(0, &grid);
    for (const Case& c : cases) {
        CORVAPt p = PointAt(c.x, c.y, c.z);
        p.tag = 77;
        EXPECT_EQ(ring.ProjectPointOntoMesh(p), c.result) << c.what;
        if (c.result < 0) {
            EXPECT_EQ(p.z, c.z) << c.what;
            EXPECT_EQ(p.tag, 77) << c.what;
            continue;
        }
        EXPECT_NEAR(Distance(p, c.fx, c.fy, 0.0f), c.nudge, 1e-5f) << c.what;
        ASSERT_GE(p.tag, 0) << c.what;
        const CORVAMeshTri& t = grid.m_vTriangles[static_cast<size_t>(p.tag)];
        EXPECT_EQ(p.nz, t.nz) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(p.tag, 0) << c.what;   // the only triangle on that edge
        }
    }
}

TEST_F(RingOnGrid, TangentsOfPoleAndRing)
{
    // The pole ring turns d0 by a quarter per point about the normal.
    Ring pole(4, &grid);
    for (int i = 0; i < 4; ++i)
        pole.Point(i) = PointAt(1.3f, 1.2f, 0.0f);
    pole.ComputeTangents(1, 3);
    const float* d0 = pole.Tangent(0);
    const float turned[4][3] = {{d0[0], d0[1], d0[2]},
                                {-d0[1], d0[0], 0.0f},
                                {-d0[0], -d0[1], 0.0f},
                                {d0[1], -d0[0], 0.0f}};
    EXPECT_NEAR(d0[2], 0.0f, 1e-6f);
    EXPECT_NEAR(d0[0] * d0[0] + d0[1] * d0[1], 1.0f, 1e-5f);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pole.Tangent(i)[c], turned[i][c], 1e-5f) << i;

    // P(3) = P(5): tangent 0 comes from P(2) - P(6).
    Ring ring(8, &grid);
    const float xy[8][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 3}, {0, 0}, {3, 3}, {-2, 1}, {-1, 0}};
    for (int i = 0; i < 8; ++i)
        ring.Point(i) = PointAt(xy[i][0], xy[i][1], 0.0f);
    ring.ComputeTangents(0, 3);
    EXPECT_NEAR(ring.Tangent(0)[0], 1.0f, 1e-6f);
    EXPECT_NEAR(ring.Tangent(0)[1], 0.0f, 1e-6f);

    // All points equal: every tangent keeps its value.
    Ring flat(5, &grid);
    for (int i = 0; i < 5; ++i) {
        flat.Point(i) = PointAt(2.0f, 2.0f, 0.0f);
        flat.m_vTangents[3 * static_cast<size_t>(i) + 1] = 1.0f;
    }
    flat.ComputeTangents(0, 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(flat.Tangent(i)[1], 1.0f);
}

// A ring half off the grid: its resampled points beyond x = 0 land on the
// border edge with flag 1, the others keep their flags.
TEST_F(RingOnGrid, EvenResamplingFlagsBorderPoints)
{
    const int n = 24;
    Ring ring(n, &grid);
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * (i + 0.3 * std::sin(i)) / n;
        ring.Point(i) = PointAt(static_cast<float>(0.31 + 1.0 * std::cos(a)), static_cast<float>(2.07 + std::sin(a)),
                                0.0f);
        ring.m_vFlags[static_cast<size_t>(i)] = 2;
    }
    CORVAPtCloudFunc func;
    CObjPtCloud expected;
    func.ResampleClosedPolylineByCount(ring.m_Points, expected, n);
    ASSERT_EQ(ring.ResampleEvenly(), 0);
    int onBorder = 0;
    for (int i = 0; i < n; ++i) {
        const bool outside = expected.m_vPoints[static_cast<size_t>(i)].x < 0.0f;
        EXPECT_EQ(ring.m_vFlags[static_cast<size_t>(i)], outside ? 1 : 2) << i;
        if (outside) {
            EXPECT_EQ(ring.Point(i).x, 0.0f) << i;
            ++onBorder;
        }
    }
    EXPECT_GT(onBorder, 3);
}

// A chamfered rectangle of 36 points with 135 degree corners; point 5 sits on
// the bottom edge between (6, 0) and (8, 0).
Ring MakeChamferedRing(CObjTriMesh* mesh)
{
    std::vector<std::pair<float, float>> xy;
    for (int k = 2; k <= 10; ++k)
        xy.emplace_back(static_cast<float>(k), 0.0f);
    xy.emplace_back(11.0f, 1.0f);
    for (int k = 2; k <= 8; ++k)
        xy.emplace_back(12.0f, static_cast<float>(k));
    xy.emplace_back(11.0f, 9.0f);
    for (int k = 10; k >= 2; --k)
        xy.emplace_back(static_cast<float>(k), 10.0f);
    xy.emplace_back(1.0f, 9.0f);
    for (int k = 8; k >= 2; --k)
        xy.emplace_back(0.0f, static_cast<float>(k));
    xy.emplace_back(1.0f, 1.0f);
    Ring ring(static_cast<int>(xy.size()), mesh);
    for (size_t i = 0; i < xy.size(); ++i)
        ring.Point(static_cast<int>(i)) = PointAt(xy[i].first, xy[i].second, 0.0f);
    return ring;
}

TEST_F(RingOnGrid, CuspAnglesAndTheSkipAfterACusp)
{
    struct Case {
        float height;   // of the spike at point 5 over its neighbours' chord
        int flagged;
        const char* logged;
    };
    const Case cases[] = {
        {std::sqrt(3.0f), 1, "Found cusp! Angle = 60.0°\n"},
        {1.0f, 1, "Found cusp! Angle = 90.0°\n"},
        {1.0f / std::tan(static_cast<float>(45.5 * M_PI / 180.0)), 0, ""},
    };
    for (const Case& c : cases) {
        log.Clear();
        Ring ring = MakeChamferedRing(&grid);
        ASSERT_EQ(ring.GetNumPoints(), 36);
        ring.Point(5).y = c.height;
        EXPECT_EQ(ring.MarkCusps(), c.flagged) << c.height;
        EXPECT_EQ(ring.m_vFlags[5], c.flagged ? CTovak_Shaping::FlagRepair : 0);
        if (c.flagged) {
            EXPECT_EQ(log.Text(), c.logged);
        } else {
            EXPECT_EQ(log.Text().find("Found cusp"), std::string::npos);
        }
    }
    // Spikes at 5 and 6: the test resumes at the triple 6, 7, 8.
    Ring ring = MakeChamferedRing(&grid);
    ring.Point(5).y = 2.0f;
    ring.Point(6).y = -2.0f;
    EXPECT_EQ(ring.MarkCusps(), 1);
    EXPECT_EQ(ring.m_vFlags[5], CTovak_Shaping::FlagRepair);
    EXPECT_EQ(ring.m_vFlags[6], 0);
    // A normal turned away skips its triple.
    Ring turned = MakeChamferedRing(&grid);
    turned.Point(5).y = 1.0f;
    turned.Point(6).nz = -1.0f;
    EXPECT_EQ(turned.MarkCusps(), 0);
}

// A circle of 40 points whose points first..last (cyclic) run in reverse
// order: the segments first - 1 and last cross.
Ring MakeTwistedCircle(CObjTriMesh* mesh, int first, int last)
{
    const int n = 40;
    Ring ring(n, mesh);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    const int span = (last - first + n) % n + 1;
    for (int k = 0; k < span; ++k)
        order[static_cast<size_t>((first + k) % n)] = (last - k + n) % n;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * order[static_cast<size_t>(i)] / n;
        ring.Point(i) = PointAt(static_cast<float>(20.0 + 5.0 * std::cos(a)),
                                static_cast<float>(20.0 + 5.0 * std::sin(a)), 0.0f);
    }
    return ring;
}

TEST_F(RingOnGrid, SelfIntersectionsFlagTheShorterLoop)
{
    struct Case {
        int first, last;   // reversed points
        const char* logged;
        std::vector<int> flagged;
    };
    const Case cases[] = {
        {6, 9, "self-intersection: point 6 -> 9\n", {6, 7, 8, 9}},
        {36, 2, "self-intersection: point 36 -> 2\n", {36, 37, 38, 39, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        log.Clear();
        Ring ring = MakeTwistedCircle(&grid, c.first, c.last);
        EXPECT_EQ(ring.MarkSelfIntersections(), static_cast<int>(c.flagged.size())) << c.logged;
        EXPECT_EQ(log.Text(), c.logged);
        for (int i : c.flagged)
            EXPECT_EQ(ring.m_vFlags[static_cast<size_t>(i)], CTovak_Shaping::FlagRepair) << i;
    }
    // A plain circle, and a ring with no points, flag nothing.
    log.Clear();
    Ring circle = MakeTwistedCircle(&grid, 0, 0);
    EXPECT_EQ(circle.MarkSelfIntersections(), 0);
    EXPECT_EQ(log.Text(), "");
    Ring empty(0, &grid);
    EXPECT_EQ(empty.MarkSelfIntersections(), 0);
}

TEST(RingRuns, FlagRunsAcrossTheWrap)
{
    CObjTriMesh none;
    Ring ring(10, &none);
    std::vector<int> runs;
    EXPECT_EQ(ring.FindFlagRuns(2, runs), 0);
    EXPECT_TRUE(runs.empty());
    for (int i : {8, 9, 0, 4, 5})
        ring.m_vFlags[static_cast<size_t>(i)] = 2;
    EXPECT_EQ(ring.FindFlagRuns(2, runs), 2);
    EXPECT_EQ(runs, (std::vector<int>{4, 6, 8, 11}));
    std::fill(ring.m_vFlags.begin(), ring.m_vFlags.end(), 2);
    EXPECT_EQ(ring.FindFlagRuns(2, runs), 1);
    EXPECT_EQ(runs, (std::vector<int>{0, 10}));
}

// Runs of 10 and 60 flagged points on an unevenly spaced circle: the
// resampling rewrites max(5, int(0.15 c)) context points on each side, keeping
// the chain's two ends, and nothing beyond them.
TEST(RingRepair, ContextPointsOnEachSide)
{
    CObjTriMesh plane = orvena::test::MakeGrid(40, 40);
    orvena::test::PrepareMesh(plane);
    struct Case {
        int count, first, context;
    };
    for (const Case& c : {Case{10, 30, 5}, Case{60, 30, 9}}) {
        const int n = 200;
        Ring ring(n, &plane);
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * (i + 0.4 * std::sin(i * 0.7)) / n;
            ring.Point(i) = PointAt(static_cast<float>(20.37 + 15.0 * std::cos(a)),
                                    static_cast<float>(20.21 + 15.0 * std::sin(a)), 0.0f);
        }
        for (int k = 0; k < c.count; ++k) {
            ring.m_vFlags[static_cast<size_t>(c.first + k)] = 2;
            ring.Point(c.first + k).x += 0.7f;   // off the curve
        }
        const Ring before = ring;
        ASSERT_EQ(ring.RepairMarkedRuns(), 0);
        const int b = c.first - 1, a = c.first + c.count;
        const int d = b - c.context + 1, last = a + c.context - 1;
        EXPECT_FLOAT_EQ(ring.Point(d - 1).x, before.Point(d - 1).x) << c.count;
        EXPECT_FLOAT_EQ(ring.Point(last + 1).x, before.Point(last + 1).x) << c.count;
        EXPECT_NE(ring.Point(d + 1).x, before.Point(d + 1).x) << c.count;
        EXPECT_NE(ring.Point(last - 1).x, before.Point(last - 1).x) << c.count;
        for (int i = 0; i < n; ++i)
            EXPECT_NE(ring.m_vFlags[static_cast<size_t>(i)], 2) << i;
    }
}

TEST(RingRepair, FailedProjectionFailsAndFoldFixNeedsAFold)
{
    CObjTriMesh plane = orvena::test::MakeGrid(10, 10);
    orvena::test::PrepareMesh(plane);
    Ring ring(12, &plane);
    for (int i = 0; i < 12; ++i) {
        const double a = 2.0 * M_PI * i / 12;
        ring.Point(i) = PointAt(static_cast<float>(5.1 + 3 * std::cos(a)), static_cast<float>(5.2 + 3 * std::sin(a)),
                                0.0f);
    }
    const Ring before = ring;
    // All normals alike: no pair has a dot of 0 or less.
    ring.FixSharpestFold();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ring.Point(i).x, before.Point(i).x);
    // Every point flagged: no context, only the projection, which fails for
    // a point 10 mm above the plane.
    std::fill(ring.m_vFlags.begin(), ring.m_vFlags.end(), 2);
    ring.Point(3).z = 10.0f;
    EXPECT_EQ(ring.RepairMarkedRuns(), -1);
}

TEST(RingValues, CopyAndMove)
{
    CObjTriMesh none;
    Ring ring(6, &none);
    ring.Point(2).x = 4.0f;
    ring.m_vFlags[2] = 1;
    Ring copy(ring);
    EXPECT_EQ(copy.Point(2).x, 4.0f);
    EXPECT_EQ(copy.m_vFlags[2], 1);
    Ring moved(std::move(copy));
    EXPECT_EQ(moved.GetNumPoints(), 6);
    EXPECT_EQ(copy.GetNumPoints(), 0);   // NOLINT(bugprone-use-after-move): the source is left empty
    EXPECT_TRUE(copy.m_vFlags.empty());
    std::vector<Ring> list;
    list.push_back(ring);
    list.push_back(std::move(moved));
    EXPECT_EQ(list[1].Point(2).x, 4.0f);
}

}   // namespace
