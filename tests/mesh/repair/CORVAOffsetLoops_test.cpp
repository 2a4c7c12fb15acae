// The loop operations offset surfaces and the stitcher share: resampling a
// closed loop, the longest boundary curve and the two largest boundary curves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "mesh/repair/CORVAOffsetLoops.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

constexpr float Pi = 3.14159265f;

// The points run counter-clockwise from (radius, 0), and the first is not repeated at the end, so
// the side from the last point back to the first is implied.
CObjPtCloud Circle(int n, float radius)
{
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i) {
        CORVAPt p;
        p.x = radius * std::cos(2.0f * Pi * i / n);
        p.y = radius * std::sin(2.0f * Pi * i / n);
        p.tag = i;
        cloud.AddPoint(p);
    }
    return cloud;
}

TEST(CORVAOffsetLoops, ResamplingSpacesTheClosedLoopEvenly)
{
    struct Case {
        int points;
        float spacing;
    };
    // Steps are equal along the loop; a chord across a corner of the
    // seven-sided loop is up to a tenth shorter.
    for (const Case c : {Case{100, 0.5f}, Case{7, 0.3f}, Case{400, 2.0f}}) {
        CObjPtCloud loop = Circle(c.points, 5.0f);
        ASSERT_EQ(CORVAOffsetLoops::ResampleClosedPolylineLoop(loop, c.spacing), 0);
        // The closed polygon's length over the spacing, less the closing point.
        const float side = 2.0f * 5.0f * std::sin(Pi / c.points);
        // For 100 points and spacing 0.5 the polygon is 31.41 long, which gives trunc(62.8) = 62
        // and so 61 points.
        const int n = static_cast<int>(std::trunc(side * c.points / c.spacing));
        ASSERT_EQ(loop.GetNumPoints(), n - 1) << c.points;
        // A closed loop has as many gaps as points, so the length is shared among n - 1 steps.
        // They come out a little longer than the spacing asked for: 31.41 / 61 = 0.515 instead of
        // 0.5.
        const float step = side * c.points / (n - 1);
        for (int i = 0; i < loop.GetNumPoints(); ++i) {
            const CORVAPt& a = loop.m_vPoints[i];
            // The modulo also measures the gap that closes the loop.
            const CORVAPt& b = loop.m_vPoints[(i + 1) % loop.GetNumPoints()];
            // The seven-sided loop turns by 51.4 degrees at a corner. A step centred on it has a
            // chord of cos(25.7 degrees) = 0.90 of its length, which the 12 percent tolerance
            // admits.
            EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), step, 0.12f * step) << c.points << " at " << i;
        }
        EXPECT_NEAR(loop.m_vPoints[0].x, 5.0f, 1e-5f);
    }
}

TEST(CORVAOffsetLoops, ResamplingCutsTheLoopWhereItCrossesItself)
{
    // A circle of radius 5 with a curl outside it whose way back crosses its
    // way out near (5.5, 0.27): the curl is the smaller side and goes.
    CObjPtCloud loop = Circle(60, 5.0f);
    const float curl[4][2] = {{6.5f, 0.8f}, {7.5f, 0.0f}, {6.5f, -0.8f}, {5.2f, 0.6f}};
    std::vector<CORVAPt> points;
    for (const auto& c : curl) {
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        points.push_back(p);
    }
    // The curl goes between circle points 0 and 1, so the path leaves (5, 0), runs round the curl
    // and rejoins the circle at point 1.
    loop.m_vPoints.insert(loop.m_vPoints.begin() + 1, points.begin(), points.end());
    CObjPtCloud plain = Circle(60, 5.0f);
    ASSERT_EQ(CORVAOffsetLoops::ResampleClosedPolylineLoop(loop, 0.25f), 0);
    ASSERT_EQ(CORVAOffsetLoops::ResampleClosedPolylineLoop(plain, 0.25f), 0);
    // The crossing lies 5.51 from the centre and the first three curl points lie beyond 6.5, so a
    // bound of 5.7 tells a cut loop from an uncut one.
    for (const CORVAPt& p : loop.m_vPoints)
        EXPECT_LT(std::hypot(p.x, p.y), 5.7f) << p.x << ", " << p.y;
    // The radius test alone would also pass if too much of the circle were cut away, so the count
    // is held near that of the plain circle.
    EXPECT_GT(loop.GetNumPoints(), plain.GetNumPoints() - 3);
}

TEST(CORVAOffsetLoops, ResamplingRefusesWhatItCannotSpace)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        CObjPtCloud loop;
        float spacing;
    };
    // The loop of 20 points is 6.26 long, so spacing 3 would give trunc(2.09) = 2, less one: a
    // single point, which is no loop.
    const Case cases[] = {
        {"zero spacing", Circle(20, 1.0f), 0.0f}, {"negative spacing", Circle(20, 1.0f), -0.1f},
        {"no number", Circle(20, 1.0f), nan},     {"spacing beyond the loop", Circle(20, 1.0f), 3.0f},
        {"two points", Circle(2, 1.0f), 0.1f},    {"empty", CObjPtCloud(), 0.1f},
    };
    for (const Case& c : cases) {
        CObjPtCloud loop(c.loop);
        EXPECT_EQ(CORVAOffsetLoops::ResampleClosedPolylineLoop(loop, c.spacing), -1) << c.what;
        ASSERT_EQ(loop.GetNumPoints(), c.loop.GetNumPoints()) << c.what;
        // The empty loop has no point 1 to compare.
        if (loop.GetNumPoints() > 1) {
            EXPECT_EQ(loop.m_vPoints[1].y, c.loop.m_vPoints[1].y) << c.what;
        }
    }
}

TEST(CORVAOffsetLoops, TheMeshBoundaryLoopIsTheLongestCurve)
{
    CObjTriMesh plate = MakeGridWithHole(12, 10, 4, 3, 3, 2);
    CObjPtCloud loop;
    ASSERT_EQ(CORVAOffsetLoops::GetMeshBoundaryLoop(plate, loop), 0);
    EXPECT_EQ(loop.GetNumPoints(), 2 * (12 + 10));
    // Tags are edge codes of open edges leaving the points.
    for (const CORVAPt& p : loop.m_vPoints) {
        // A tag is three times the triangle plus the corner: tag 14 means corner 2 of triangle 4.
        const int32_t v = plate.m_vTriangles[p.tag / 3].Corner(p.tag % 3);
        EXPECT_EQ(plate.m_vPoints[v].x, p.x);
        EXPECT_EQ(plate.m_vPoints[v].y, p.y);
    }
    CObjTriMesh sphere = MakeSphere(8, 16);
    // The cloud starts with five points so that a failing call which cleared its output would
    // show.
    CObjPtCloud untouched = Circle(5, 1.0f);
    EXPECT_EQ(CORVAOffsetLoops::GetMeshBoundaryLoop(sphere, untouched), -1);
    EXPECT_EQ(untouched.GetNumPoints(), 5);
}

TEST(CORVAOffsetLoops, TheTwoLargestLoopsComeByTheirBoxAreaLargestFirst)
{
    struct Case {
        const char* what;
        CObjTriMesh mesh;
        int result;
    };
    const Case cases[] = {
        {"flared tube", MakeFlaredTube(2.0f, 3.0f, 6, 24), 0},
        {"plate with hole", MakeGridWithHole(12, 10, 4, 3, 3, 2), 0},
        {"one loop", MakeHemisphere(8, 16), -1},
        {"closed", MakeSphere(8, 16), -1},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh(c.mesh);
        // The null entry in front shows that loops are appended: success makes the size 3, and
        // failure leaves it at 1.
        std::vector<CObjPtCloud*> loops{nullptr};
        ASSERT_EQ(CORVAOffsetLoops::GetBoundaryLoopsLargestFirst(mesh, loops), c.result) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(loops.size(), 1u) << c.what;
            continue;
        }
        ASSERT_EQ(loops.size(), 3u) << c.what;
        EXPECT_GT(CORVAOffsetLoops::GetXYBoxArea(*loops[1]), CORVAOffsetLoops::GetXYBoxArea(*loops[2])) << c.what;
        // The appended clouds belong to the caller, which has to delete them.
        delete loops[1];
        delete loops[2];
    }
    CObjTriMesh tube = MakeFlaredTube(2.0f, 3.0f, 6, 24);
    std::vector<CObjPtCloud*> loops;
    ASSERT_EQ(CORVAOffsetLoops::GetBoundaryLoopsLargestFirst(tube, loops), 0);
    // The top loop (radius 4) spans four times the bottom's box.
    EXPECT_NEAR(loops[0]->m_vPoints[0].z, 3.0f, 1e-5f);
    EXPECT_NEAR(loops[1]->m_vPoints[0].z, 0.0f, 1e-5f);
    // Radii 4 and 2 give boxes of 8 by 8 and 4 by 4, so 64 against 16.
    EXPECT_NEAR(CORVAOffsetLoops::GetXYBoxArea(*loops[0]), 4.0f * CORVAOffsetLoops::GetXYBoxArea(*loops[1]), 1e-3f);
    for (CObjPtCloud* loop : loops)
        delete loop;
    EXPECT_EQ(CORVAOffsetLoops::GetXYBoxArea(CObjPtCloud()), 0.0f);
}

}   // namespace
