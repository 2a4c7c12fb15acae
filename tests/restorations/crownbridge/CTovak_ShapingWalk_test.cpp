// Plane-section walks, the pole and border, the step lengths and the border
// ring matching, on planar grids of unit squares (cell (i, j) holds triangle
// 2 (4 j + i) below its diagonal and 2 (4 j + i) + 1 above it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingFixtures.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using Ring = CTovak_Shaping::CRing;

using orvena::test::PointAt;

// GoogleTest builds a fresh fixture for each test, so a walk limit changed in one test does not
// reach the next. A limit of 20 is ample here: the longest walk in the table, from triangle 0 to
// the border, enters six more triangles.
class SectionWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = orvena::test::MakeGrid(4, 4);
        orvena::test::PrepareMesh(grid);
        shaping.m_nWalkLimit = 20;
    }
    CObjTriMesh grid;
    CTovak_Shaping shaping;
    orvena::test::MonitorCapture log;
};

// Each case walks a length s from a start point along the cut of a plane with the mesh. Result 0
// means the length was reached inside, 1 that the walk ended on the border, and -1 that it failed.
TEST_F(SectionWalk, EndsResultsAndTriangles)
{
    struct Case {
        const char* what;
        float x, y;   // start, in triangle `start`
        // The walk trusts the start point's tag for its first triangle, so this index must match x
        // and y.
        int start;
        // The walk heads along q x n. With n = (0, 0, 1), q = (0, 1, 0) goes towards +x and q =
        // (0, -1, 0) towards -x.
        float qx, qy;   // plane normal
        // A walk that ends exactly on an inner edge is given the triangle beyond it: 0.75 + 0.25 =
        // 1.0 ends in triangle 3, not 0. On a border edge there is no such triangle, so the last
        // one stays and the result is 1.
        float s;
        // The limit counts only moves into another triangle. With 0, a walk of 0.1 that stays in
        // its start triangle still succeeds, while one of 2.0 fails.
        int limit;
        int result;
        float ex, ey;   // end
        int end;
        const char* logged;
    };
    const Case cases[] = {
        {"inside the start triangle", 0.75f, 0.25f, 0, 0, 1, 0.1f, 20, 0, 0.85f, 0.25f, 0, ""},
        {"L = s on an inner edge", 0.75f, 0.25f, 0, 0, 1, 0.25f, 20, 0, 1.0f, 0.25f, 3, ""},
        {"L = s on a border edge", 3.75f, 0.25f, 6, 0, 1, 0.25f, 20, 1, 4.0f, 0.25f, 6, ""},
        {"border before the length", 0.75f, 0.25f, 0, 0, 1, 10.0f, 20, 1, 4.0f, 0.25f, 6, ""},
        {"reversed plane normal", 0.75f, 0.25f, 0, 0, -1, 0.1f, 20, 0, 0.65f, 0.25f, 0, ""},
        {"three cells on", 0.75f, 0.25f, 0, 0, 1, 2.0f, 20, 0, 2.75f, 0.25f, 4, ""},
        {"through a corner", 0.75f, 0.25f, 0, 0.25f, -0.75f, 0.1f, 20, -1, 0, 0, -1, "triIdx = 0\nVertex Hit!\n"},
        {"walk limit 0", 0.75f, 0.25f, 0, 0, 1, 2.0f, 0, -1, 0, 0, -1, "Infinite loop!\n"},
        {"walk limit 0, no step", 0.75f, 0.25f, 0, 0, 1, 0.1f, 0, 0, 0.85f, 0.25f, 0, ""},
    };
    for (const Case& c : cases) {
        log.Clear();
        shaping.m_nWalkLimit = c.limit;
        const CORVAPt start = PointAt(c.x, c.y, 0.0f, c.start);
        // For the corner case q = (0.25, -0.75, 0) points the walk from (0.75, 0.25) straight at
        // (0, 0). It fails although the corner is about 0.79 away and only 0.1 was asked for. This
        // q also shows that the normal need not have unit length.
        const float q[3] = {c.qx, c.qy, 0.0f};
        // Values that no case can produce make a write visible: a failed walk must leave the point
        // as it was, and the colour must survive success as well.
        CORVAPt out = PointAt(-9.0f, -9.0f, -9.0f, 99);
        out.colour = 0x123456;
        EXPECT_EQ(shaping.WalkAlongSection(&grid, start, q, c.s, out), c.result) << c.what;
        EXPECT_EQ(log.Text(), c.logged) << c.what;
        EXPECT_EQ(out.colour, 0x123456u) << c.what;
        if (c.result < 0) {
            EXPECT_EQ(out.tag, 99) << c.what;
            EXPECT_EQ(out.x, -9.0f) << c.what;
            continue;
        }
        EXPECT_NEAR(out.x, c.ex, 1e-5f) << c.what;
        EXPECT_NEAR(out.y, c.ey, 1e-5f) << c.what;
        EXPECT_EQ(out.tag, c.end) << c.what;
        EXPECT_EQ(out.nz, 1.0f) << c.what;
    }
}

// The border length is 4 * cells * scale. At a step of 0.2, 3 mm would give 15 meridians and is
// raised to 50, while 100 mm would give 500 and is cut to 300. A given curve sets the count by its
// own points, outside both bounds.
TEST_F(SectionWalk, BorderAndMeridianCounts)
{
    struct Case {
        const char* what;
        int cells;
        float scale;
        int given, seed;
        int meridians;
    };
    const Case cases[] = {
        {"3 mm border, raised to 50", 1, 0.75f, 0, 0, 50},    {"100 mm border, lowered to 300", 25, 1.0f, 0, 0, 300},
        {"one given point is no curve", 2, 1.0f, 1, 0, 50},   {"40 given points with the seed", 2, 1.0f, 40, 1, 39},
        {"400 given points, no bound", 2, 1.0f, 400, 0, 400},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = orvena::test::MakeGrid(c.cells, c.cells);
        // The vertices are scaled before PrepareMesh, so that what it derives from them fits the
        // final size.
        for (CORVAPt& p : mesh.m_vPoints) {
            p.x *= c.scale;
            p.y *= c.scale;
        }
        orvena::test::PrepareMesh(mesh);
        CObjPtCloud given, points, border;
        for (int k = 0; k < c.given; ++k)
            given.AddPoint(PointAt(0.1f * static_cast<float>(k), 0.5f, 0.0f));
        int m = 0;
        ASSERT_EQ(shaping.GetBorderAndMeridianCount(&mesh, given, c.seed, points, border, 0.2f, m), 0) << c.what;
        EXPECT_EQ(m, c.meridians) << c.what;
        EXPECT_EQ(points.GetNumPoints(), c.meridians) << c.what;
        EXPECT_EQ(border.GetNumPoints(), 4 * c.cells) << c.what;
        if (c.seed) {
            // With the seed flag set, the first given point is the seed and not part of the curve:
            // 40 points leave 39, starting at given point 1.
            EXPECT_EQ(points.m_vPoints[0].x, given.m_vPoints[1].x) << c.what;
        }
    }
    CObjTriMesh closed = orvena::test::MakeSphere(6, 8);
    orvena::test::PrepareMesh(closed);
    CObjPtCloud given, points, border;
    int m = -7;
    // A sphere has no border edge, so there is nothing to measure or sample.
    EXPECT_EQ(shaping.GetBorderAndMeridianCount(&closed, given, 0, points, border, 0.2f, m), -1);
}

TEST_F(SectionWalk, StepLengthsShareTheDistanceToTheBorder)
{
    CObjPtCloud square;
    for (const auto& xy : {std::pair{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}})
        square.AddPoint(PointAt(xy.first, xy.second, 0.0f));
    Ring ring(3, &grid);
    ring.Point(0) = PointAt(0.5f, 5.0f, 0.0f);
    ring.Point(1) = PointAt(1.0f, 5.0f, 0.0f);
    ring.Point(2) = PointAt(1.3f, 5.0f, 0.0f);
    std::vector<float> steps;
    float dmin = 0.0f, dmax = 0.0f;
    // The nearest side is x = 0, which is the closing segment from the last corner to the first,
    // so each distance equals the point's x. The largest sets the count: 1.3 / 0.2 = 6.5, rounded
    // up to 7. Every point then covers its own distance in those 7 steps, and no step exceeds 0.2.
    shaping.ComputeStepLengths(ring, square, 0.2f, steps, dmin, dmax);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_FLOAT_EQ(dmin, 0.5f);
    EXPECT_FLOAT_EQ(dmax, 1.3f);
    EXPECT_FLOAT_EQ(steps[0], 0.5f / 7.0f);
    EXPECT_FLOAT_EQ(steps[1], 1.0f / 7.0f);
    EXPECT_FLOAT_EQ(steps[2], 1.3f / 7.0f);
    // On the border: c = 1 and every step 0.
    for (int i = 0; i < 3; ++i)
        ring.Point(i) = PointAt(static_cast<float>(i), 0.0f, 0.0f);
    shaping.ComputeStepLengths(ring, square, 0.2f, steps, dmin, dmax);
    EXPECT_EQ(dmax, 0.0f);
    EXPECT_EQ(steps, std::vector<float>(3, 0.0f));
}

TEST_F(SectionWalk, PoleOnAFlatPatchAndNearARidge)
{
    CObjTriMesh flat = orvena::test::MakeGrid(10, 10);
    orvena::test::PrepareMesh(flat);
    float p[3] = {3.3f, 3.6f, 1.0f};
    int triangle = -1;
    ASSERT_EQ(shaping.FindPole(&flat, p, 0.5f, nullptr, triangle), 0);
    // The nearest centroid: cell (3, 3), the triangle above its diagonal.
    EXPECT_EQ(triangle, 2 * (10 * 3 + 3) + 1);
    float centre[3];
    flat.GetTriangleCenter(triangle, centre);
    // The seed is replaced by the centre of the chosen triangle, so its height of 1 above the
    // sheet is gone as well.
    EXPECT_EQ(p[0], centre[0]);
    EXPECT_EQ(p[1], centre[1]);

    // A sheet folded up by 100 degrees along x = 5: a start on the fold
    // moves to the flattest place, away from the fold.
    CObjTriMesh roof = orvena::test::MakeGrid(10, 10);
    for (CORVAPt& v : roof.m_vPoints)
        if (v.x > 5.0f) {
            // Turning by the distance d from the fold keeps the triangles' shapes. The vertices at
            // x = 5 stay put and form the fold.
            const float d = v.x - 5.0f;
            v.x = 5.0f + d * std::cos(static_cast<float>(100.0 * M_PI / 180.0));
            v.z = d * std::sin(static_cast<float>(100.0 * M_PI / 180.0));
        }
    orvena::test::PrepareMesh(roof);
    float q[3] = {5.0f, 5.1f, 0.5f};
    ASSERT_EQ(shaping.FindPole(&roof, q, 0.5f, nullptr, triangle), 0);
    // The fold runs along y, so the distance from it is measured in x and z only.
    EXPECT_GT(std::hypot(q[0] - 5.0f, q[2]), 0.5f);
    // Without triangles there is no pole.
    CObjTriMesh empty;
    EXPECT_EQ(shaping.FindPole(&empty, q, 0.5f, nullptr, triangle), -1);
}

// Inside the pontic, below its middle: the vertical line meets it twice and
// moves the seed to the nearer, lower crossing; a sheet far above makes it
// three crossings and the seed stays, next to the side wall.
TEST_F(SectionWalk, PoleSeedMovesAlongTheDirection)
{
    const float q[3] = {0.0f, 0.0f, 1.0f};
    std::unique_ptr<CObjTriMesh> pontic = orvena::test::MakeClosedPonticMesh(24);
    float p[3] = {0.3f, 2.0f, 3.0f};
    int triangle = -1;
    // The seed starts at z = 3, so a pole below z = 1 shows that it was moved along q before the
    // search.
    ASSERT_EQ(shaping.FindPole(pontic.get(), p, 0.2f, q, triangle), 0);
    EXPECT_LT(p[2], 1.0f);

    CObjTriMesh sheet = orvena::test::MakeGrid(4, 4);
    for (CORVAPt& v : sheet.m_vPoints)
        v.z = 20.0f;
    pontic->AppendMesh(sheet);
    // The mesh must be prepared again after the append, otherwise its derived data would not cover
    // the sheet's triangles.
    orvena::test::PrepareMesh(*pontic);
    float r[3] = {0.3f, 2.0f, 3.0f};
    ASSERT_EQ(shaping.FindPole(pontic.get(), r, 0.2f, q, triangle), 0);
    // The sheet spans x and y from 0 to 4, so the line at (0.3, 2) meets it too. With the seed
    // left in place, the pole lands further out than the start's y = 2 and stays well above the
    // bottom.
    EXPECT_GT(r[1], 3.0f);
    EXPECT_GT(r[2], 1.5f);
}

// Rings of 20 points on circles about (10, 10): the ring at radius 5, the
// border at 5.5 turned or reversed.
void MakeCircleRing(Ring& ring, float radius, int shift, int direction)
{
    const int n = ring.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        // With direction -1 the remainder can be negative: shift 3 at i = 10 gives -7, and adding
        // n makes it 13. A sum of n or more only adds a full turn.
        const double a = 2.0 * M_PI * ((shift + direction * i) % n + n) / n;
        ring.Point(i) = PointAt(static_cast<float>(10.0 + radius * std::cos(a)),
                                static_cast<float>(10.0 + radius * std::sin(a)), 0.0f);
        // The colour stores the point's slot on the circle. A ring with shift 0 has colour i at
        // index i, so a matched border must show the same.
        ring.Point(i).colour = static_cast<uint32_t>((shift + direction * i + n) % n);
    }
}

TEST_F(SectionWalk, BorderRingMatching)
{
    struct Case {
        const char* what;
        int shift, direction;
    };
    for (const Case& c : {Case{"turned by 7", 7, 1}, Case{"reversed", 3, -1}}) {
        Ring ring(20, &grid), border(20, &grid);
        MakeCircleRing(ring, 5.0f, 0, 1);
        MakeCircleRing(border, 5.5f, c.shift, c.direction);
        shaping.MatchBorderRing(ring, border);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(border.Point(i).colour, static_cast<uint32_t>(i)) << c.what << " " << i;
    }
    // Fewer usable ring points than border points: unchanged.
    Ring ring(20, &grid), border(20, &grid);
    MakeCircleRing(ring, 5.0f, 0, 1);
    MakeCircleRing(border, 5.5f, 7, 1);
    // A negative tag makes a ring point unusable, which leaves 19 places for 20 border points.
    ring.Point(4).tag = -1;
    std::vector<int> assignment;
    EXPECT_EQ(shaping.AssignBorderRuns(ring.m_Points, border.m_Points, assignment), -1);
    shaping.MatchBorderRing(ring, border);
    EXPECT_EQ(border.Point(0).colour, 7u);
    // Unusable border points split the border into runs; their positions
    // end up tagged -1.
    ring.Point(4).tag = 0;
    // The refused call left the border turned by 7. Taking out points 3 and 12 leaves two cyclic
    // runs, 4 to 11 and 13 to 2, with 8 and 10 points.
    border.Point(3).tag = -1;
    border.Point(12).tag = -1;
    ASSERT_EQ(shaping.AssignBorderRuns(ring.m_Points, border.m_Points, assignment), 0);
    // 18 usable border points fill 18 of the 20 ring places; -2 marks the two that stay free.
    EXPECT_EQ(std::count(assignment.begin(), assignment.end(), -2), 2);
    shaping.MatchBorderRing(ring, border);
    int untagged = 0;
    for (int i = 0; i < 20; ++i) {
        if (border.Point(i).tag < 0) {
            ++untagged;
        } else {
            EXPECT_EQ(border.Point(i).colour, static_cast<uint32_t>(i)) << i;
        }
    }
    EXPECT_EQ(untagged, 2);
}

TEST_F(SectionWalk, SinglePointRunScoresItsDistance)
{
    CObjPtCloud ring, border;
    for (int i = 0; i < 4; ++i)
        ring.AddPoint(PointAt(static_cast<float>(i), 0.0f, 0.0f));
    border.AddPoint(PointAt(2.0f, 3.0f, 0.0f));
    const std::vector<int> run{0};
    // All four ring places are marked free, so distance alone decides the offset.
    const std::vector<int> assignment(4, -2);
    double score = -1.0;
    EXPECT_EQ(shaping.FindRunOffset(ring, border, run, assignment, score), 2);
    // The score is the squared distance: the four places give 13, 10, 9 and 10, and place 2 wins
    // with 9.
    EXPECT_DOUBLE_EQ(score, 9.0);
    EXPECT_EQ(shaping.FindRunOffset(ring, border, {}, assignment, score), -1);
    // The score still held 9 from the call before, so 0 shows that an empty run resets it.
    EXPECT_EQ(score, 0.0);
}

}   // namespace
