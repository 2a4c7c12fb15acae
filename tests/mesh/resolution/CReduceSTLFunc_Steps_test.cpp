#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/resolution/ReduceCloudFixtures.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using Point = CReduceSTLFunc::CReducePoint;
using Triangle = CReduceSTLFunc::CReduceTriangle;

TEST(CReduceSTLFuncSteps, HasDistinctCornersWantsThreeDifferentPoints)
{
    Point a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    // Two records on equal coordinates are still different points.
    Point a2(0, 0, 0);
    struct Case {
        Point* p0;
        Point* p1;
        Point* p2;
        bool distinct;
    };
    for (const Case& k : std::vector<Case>{{&a, &b, &c, true},
                                           {&a, &b, &a2, true},
                                           {&a, &a, &c, false},
                                           {&a, &b, &b, false},
                                           {&a, &b, &a, false},
                                           {&a, &a, &a, false}}) {
        const Triangle t(k.p0, k.p1, k.p2);
        EXPECT_EQ(CReduceSTLFunc::HasDistinctCorners(&t), k.distinct);
    }
}

TEST(CReduceSTLFuncSteps, EdgesWithinMaximumComparesEverySideSquared)
{
    // Right triangle with legs 1 and 2: its longest side squared is 5; a
    // second triangle has its longest side squared 2.
    Point a(0, 0, 0), b(1, 0, 0), c(0, 2, 0);
    Point d(5, 0, 0), e(6, 0, 0), f(5, 1, 0);
    const std::vector<Point*> longFirst = {&a, &b, &c, &d, &e, &f};
    const std::vector<Point*> longLast = {&d, &e, &f, &a, &b, &c};
    const std::vector<Point*> shortOnly = {&d, &e, &f};
    struct Case {
        std::string name;
        float sqLimit;
        const std::vector<Point*>* triangles;
        bool within;
    };
    for (const Case& k : std::vector<Case>{{"equal to the limit passes", 5.0f, &longFirst, true},
                                           {"just over the limit fails", 4.99f, &longFirst, false},
                                           {"the last triangle is read too", 4.99f, &longLast, false},
                                           {"short sides pass", 2.0f, &shortOnly, true},
                                           {"just over two fails", 1.99f, &shortOnly, false},
                                           {"no limit", 0.0f, &longFirst, true},
                                           {"negative means no limit", -1.0f, &longFirst, true},
                                           {"no triangles", 0.5f, nullptr, true}}) {
        SCOPED_TRACE(k.name);
        CReduceSTLFunc reducer;
        reducer.m_fSqMaxEdgeLength = k.sqLimit;
        const std::vector<Point*> none;
        EXPECT_EQ(reducer.EdgesWithinMaximum(k.triangles ? *k.triangles : none), k.within);
    }
}

TEST(CReduceSTLFuncSteps, NewTrianglesWithinToleranceTakesEachPointsNearestTriangle)
{
    // Two unit triangles in z = 0, one at the origin and one at x = 10.
    Point a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    Point d(10, 0, 0), e(11, 0, 0), f(10, 1, 0);
    const std::vector<Point*> both = {&a, &b, &c, &d, &e, &f};
    const std::vector<Point*> farOnly = {&d, &e, &f};
    Point overFirst(0.2f, 0.2f, 0.2f), overSecond(10.2f, 0.2f, 0.2f), high(0.2f, 0.2f, 0.4f);
    struct Case {
        std::string name;
        float tolerance;
        std::vector<Point*> tracked;
        const std::vector<Point*>* triangles;
        bool within;
    };
    for (const Case& k :
         std::vector<Case>{{"near the first triangle", 0.3f, {&overFirst}, &both, true},
                           {"near the second triangle", 0.3f, {&overSecond}, &both, true},
                           {"every point is tested", 0.3f, {&overFirst, &high}, &both, false},
                           {"too far from the only triangle", 0.3f, {&overFirst}, &farOnly, false},
                           {"below the tolerance", 0.19f, {&overFirst}, &both, false},
                           // The compare is of squares: a negative tolerance bounds like its size.
                           {"a negative tolerance acts by its square", -0.3f, {&overFirst}, &both, true},
                           {"nothing tracked", 0.0f, {}, &both, true},
                           {"no triangles to be near", 1.0f, {&overFirst}, nullptr, false},
                           {"no triangles and nothing tracked", 1.0f, {}, nullptr, true}}) {
        SCOPED_TRACE(k.name);
        CReduceSTLFunc reducer;
        reducer.m_fTolerance = k.tolerance;
        const std::vector<Point*> none;
        EXPECT_EQ(reducer.NewTrianglesWithinTolerance(k.tracked, k.triangles ? *k.triangles : none), k.within);
    }
}

}   // namespace

namespace {

float SignedArea(const Triangle* t)
{
    return (t->p1->x - t->p0->x) * (t->p2->y - t->p0->y) - (t->p1->y - t->p0->y) * (t->p2->x - t->p0->x);
}

TEST(CReduceSTLFuncSteps, RetryOrientationSpreadsFromTheSettledRecordsPassByPass)
{
    // A strip of four triangles up the y axis; only the bottom one is
    // settled and the three above run the wrong way round. Listed top
    // first, each pass settles one more, so the retry needs every pass the
    // list allows. A fifth record far off touches nothing and stays.
    std::vector<Point> pts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0},
                              {1, 2, 0}, {9, 0, 0}, {9, 1, 0}, {8, 0, 0}};
    Triangle settled(&pts[0], &pts[1], &pts[2]);
    Triangle t1(&pts[3], &pts[1], &pts[2]), t2(&pts[3], &pts[2], &pts[4]), t3(&pts[5], &pts[3], &pts[4]);
    Triangle alone(&pts[6], &pts[7], &pts[8]);
    std::vector<Triangle*> all = {&settled, &t1, &t2, &t3, &alone};
    for (Triangle* t : all) {
        t->state = t == &settled ? 5 : 6;
        for (Point* c : {t->p0, t->p1, t->p2})
            c->ring.push_back(t);
    }
    ASSERT_GT(SignedArea(&settled), 0.0f);
    const Point* aloneCorners[3] = {alone.p0, alone.p1, alone.p2};

    CReduceSTLFunc reducer;
    std::vector<Triangle*> pending = {&t3, &alone, &t2, &t1};
    reducer.RetryOrientation(pending);
    ASSERT_EQ(pending, std::vector<Triangle*>{&alone});
    for (const Triangle* t : {&t1, &t2, &t3}) {
        EXPECT_EQ(t->state, 5);
        EXPECT_GT(SignedArea(t), 0.0f);
    }
    EXPECT_EQ(alone.state, 6);
    EXPECT_EQ(alone.p0, aloneCorners[0]);
    EXPECT_EQ(alone.p1, aloneCorners[1]);
    EXPECT_EQ(alone.p2, aloneCorners[2]);

    // An empty list stays empty; a list that nothing can settle is kept.
    std::vector<Triangle*> none;
    reducer.RetryOrientation(none);
    EXPECT_TRUE(none.empty());
    std::vector<Triangle*> stuck = {&alone};
    reducer.RetryOrientation(stuck);
    EXPECT_EQ(stuck, std::vector<Triangle*>{&alone});
}

}   // namespace

namespace {

TEST(CReduceSTLFuncSteps, SimpleAndBoundaryPointRemovalMeasureAgainstPlaneAndLine)
{
    // MakeGrid(4, 4): vertex (i, j) is i + 5 j; 12 is the centre, 2 the
    // middle of the lower border. The moved point is lifted (centre) or
    // pushed out of its border line (border point) by 0.2.
    struct Case {
        std::string name;
        int vertex;
        int expectedClass;
        float lift, push;
        float tolerance;
        int fixedBoundary;
        bool removed;
    };
    for (const Case& k : std::vector<Case>{
             {"flat centre goes", 12, CReduceSTLFunc::ClassSimple, 0.0f, 0.0f, 0.1f, 1, true},
             {"lifted centre over the tolerance stays", 12, CReduceSTLFunc::ClassSimple, 0.2f, 0.0f, 0.1f, 1, false},
             {"lifted centre within the tolerance goes", 12, CReduceSTLFunc::ClassSimple, 0.2f, 0.0f, 0.3f, 1, true},
             {"a fixed boundary keeps its points", 2, CReduceSTLFunc::ClassBoundary, 0.0f, 0.0f, 0.1f, 1, false},
             {"a free straight border point goes", 2, CReduceSTLFunc::ClassBoundary, 0.0f, 0.0f, 0.1f, 0, true},
             {"off its line beyond the tolerance stays", 2, CReduceSTLFunc::ClassBoundary, 0.0f, 0.2f, 0.1f, 0, false},
             {"off its line within the tolerance goes", 2, CReduceSTLFunc::ClassBoundary, 0.0f, 0.2f, 0.3f, 0, true}}) {
        SCOPED_TRACE(k.name);
        CObjTriMesh grid = orvena::test::MakeGrid(4, 4);
        grid.m_vPoints[static_cast<size_t>(k.vertex)].z += k.lift;
        grid.m_vPoints[static_cast<size_t>(k.vertex)].y -= k.push;
        orvena::test::LiveCloud live(grid);
        CReduceSTLFunc reducer;
        reducer.m_fTolerance = k.tolerance;
        reducer.m_nFixedBoundary = k.fixedBoundary;
        Point* p = live[k.vertex];
        std::vector<Point*> ring;
        Point *f1 = nullptr, *f2 = nullptr;
        ASSERT_EQ(reducer.ClassifyVertex(p, 0.0f, ring, f1, f2), k.expectedClass);
        const bool removed = k.expectedClass == CReduceSTLFunc::ClassBoundary
                                 ? reducer.RemoveBoundaryPoint(p, ring, k.tolerance)
                                 : reducer.RemoveSimplePoint(p, ring, k.tolerance);
        EXPECT_EQ(removed, k.removed);
        EXPECT_EQ(p->state == -1, k.removed);
        if (!k.removed) {
            EXPECT_EQ(p->ring.size(), k.vertex == 12 ? 6u : 3u);
        }
    }
    // An empty ring list removes nothing.
    orvena::test::LiveCloud live(orvena::test::MakeGrid(4, 4));
    CReduceSTLFunc reducer;
    reducer.m_nFixedBoundary = 0;
    EXPECT_FALSE(reducer.RemoveBoundaryPoint(live[2], {}, 1.0f));
    EXPECT_FALSE(reducer.RemoveSimplePoint(live[12], {}, 1.0f));
    EXPECT_EQ(live[2]->state, 0);
    EXPECT_EQ(live[12]->state, 0);
}

}   // namespace

namespace {

std::vector<Point> RegularRing(int n)
{
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / n;
        pts.emplace_back(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f);
    }
    return pts;
}

TEST(CReduceSTLFuncSteps, ClipEarsOfPolygonClipsTheBestEarDownToFiveCorners)
{
    const float up[3] = {0, 0, 1}, sideways[3] = {1, 0, 0};
    struct Case {
        std::string name;
        int corners;
        const float* normal;
        size_t clippedTriangles;
        size_t remaining;
        bool valid;
    };
    for (const Case& k : std::vector<Case>{{"a hexagon loses one ear", 6, up, 1, 5, true},
                                           {"an octagon loses three", 8, up, 3, 5, true},
                                           {"a pentagon is left alone", 5, up, 0, 5, true},
                                           {"seen edge-on no ear is valid", 6, sideways, 0, 6, false}}) {
        SCOPED_TRACE(k.name);
        std::vector<Point> pts = RegularRing(k.corners);
        std::vector<Point*> polygon;
        for (Point& p : pts)
            polygon.push_back(&p);
        const std::vector<Point*> before = polygon;
        CReduceSTLFunc reducer;
        std::vector<Point*> output;
        const float worst = reducer.ClipEarsOfPolygon(polygon, k.normal, output);
        EXPECT_EQ(output.size(), 3 * k.clippedTriangles);
        EXPECT_EQ(polygon.size(), k.remaining);
        if (!k.valid) {
            EXPECT_EQ(worst, -1.0f);
            EXPECT_EQ(polygon, before);
            continue;
        }
        if (k.clippedTriangles == 0) {
            EXPECT_EQ(worst, 1.0f);
            EXPECT_EQ(polygon, before);
            continue;
        }
        // All ears of a regular ring are equal: the first one (at corner 0)
        // goes first, and the worst quality is that of the first ear.
        EXPECT_EQ(output[0], before.back());
        EXPECT_EQ(output[1], before[0]);
        EXPECT_EQ(output[2], before[1]);
        EXPECT_FLOAT_EQ(worst, CReduceSTLFunc::TriangleQuality(output[0], output[1], output[2]));
        // Every clipped triangle's ear corner is gone from the polygon.
        for (size_t t = 0; t < output.size(); t += 3)
            EXPECT_EQ(std::count(polygon.begin(), polygon.end(), output[t + 1]), 0);
    }
}

TEST(CReduceSTLFuncSteps, ClipEarsOfPolygonPrefersTheBetterEar)
{
    // A hexagon whose corner 3 is pulled in: the ear at 3 is flat and poor,
    // the best ear is elsewhere and never the pulled-in corner.
    std::vector<Point> pts = RegularRing(6);
    pts[3].x *= 0.6f;
    std::vector<Point*> polygon;
    for (Point& p : pts)
        polygon.push_back(&p);
    const float up[3] = {0, 0, 1};
    CReduceSTLFunc reducer;
    std::vector<Point*> output;
    const float worst = reducer.ClipEarsOfPolygon(polygon, up, output);
    ASSERT_EQ(output.size(), 3u);
    EXPECT_NE(output[1], &pts[3]);
    float best = -1.0f;
    for (int e = 0; e < 6; ++e)
        best = std::max(best, CReduceSTLFunc::TriangleQuality(&pts[(e + 5) % 6], &pts[e], &pts[(e + 1) % 6]));
    EXPECT_FLOAT_EQ(worst, best);
}

}   // namespace

namespace {

TEST(CReduceSTLFuncSteps, MoveSeamPointsSendsThePointsWithForeignCornersToTheLastList)
{
    // MakeGrid(4, 4) (vertex (i, j) is i + 5 j) cut into columns i <= 1 and
    // i >= 2: the two columns next to the cut have triangles across it.
    orvena::test::LiveCloud live(orvena::test::MakeGrid(4, 4));
    const auto column = [&](const Point* p) { return live.Index(p) % 5; };
    std::vector<std::vector<Point*>> parts(3);
    for (int i = 0; i < 25; ++i)
        parts[i % 5 <= 1 ? 0 : 1].push_back(live[i]);
    Point* earlier = live[0];
    parts[2].push_back(earlier);
    {
        orvena::test::MonitorCapture capture;
        CReduceSTLFunc reducer;
        reducer.MoveSeamPoints(parts, 0, 2);
        EXPECT_TRUE(capture.Contains("Moved 10 of 25 points\n")) << capture.Text();
    }
    ASSERT_EQ(parts[2].size(), 11u);
    EXPECT_EQ(parts[2][0], earlier);
    // The first list's points come first, each list's in its order.
    for (size_t k = 1; k < parts[2].size(); ++k) {
        EXPECT_EQ(column(parts[2][k]), k <= 5 ? 1 : 2);
        if (k != 1 && k != 6) {
            EXPECT_LT(live.Index(parts[2][k - 1]), live.Index(parts[2][k]));
        }
    }
    for (const Point* p : parts[0])
        EXPECT_EQ(column(p), 0);
    for (const Point* p : parts[1])
        EXPECT_GE(column(p), 3);
    EXPECT_EQ(parts[0].size() + parts[1].size(), 15u);

    // A corner in no list of the range counts as another part's.
    std::vector<std::vector<Point*>> left(2);
    for (int i = 0; i < 25; ++i)
        if (i % 5 <= 1)
            left[0].push_back(live[i]);
    {
        orvena::test::MonitorCapture capture;
        CReduceSTLFunc reducer;
        reducer.MoveSeamPoints(left, 0, 1);
        EXPECT_TRUE(capture.Contains("Moved 5 of 10 points\n")) << capture.Text();
    }
    EXPECT_EQ(left[1].size(), 5u);

    // Ranges outside the lists or reaching the last one move nothing.
    for (const auto& [first, last] : std::vector<std::pair<int, int>>{{-1, 1}, {0, 2}, {1, 1}, {2, 1}}) {
        SCOPED_TRACE(::testing::Message() << first << " .. " << last);
        std::vector<std::vector<Point*>> copy = left;
        orvena::test::MonitorCapture capture;
        CReduceSTLFunc reducer;
        reducer.MoveSeamPoints(copy, first, last);
        EXPECT_EQ(copy, left);
        EXPECT_FALSE(capture.Contains("Moved"));
    }
}

}   // namespace

namespace {

TEST(CReduceSTLFuncSteps, RebuildRecordEntersTheRingsAndOrientsOrListsAsPending)
{
    // A settled triangle 0, 1, 2 (anticlockwise seen from +z); a record
    // rebuilt across its edge 1-2 the same way round is turned to match,
    // one rebuilt far off stays as given and is listed as pending.
    std::vector<Point> pts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}};
    Triangle settled(&pts[0], &pts[1], &pts[2]);
    for (Point* c : {settled.p0, settled.p1, settled.p2})
        c->ring.push_back(&settled);
    Triangle across, far;
    across.state = far.state = 6;
    CReduceSTLFunc reducer;
    std::vector<Triangle*> pending;
    reducer.RebuildRecord(&across, &pts[3], &pts[1], &pts[2], pending);
    reducer.RebuildRecord(&far, &pts[4], &pts[5], &pts[6], pending);

    EXPECT_EQ(across.state, 5);
    EXPECT_GT(SignedArea(&across), 0.0f);
    EXPECT_EQ(far.state, 6);
    EXPECT_EQ(far.p0, &pts[4]);
    EXPECT_EQ(far.p1, &pts[5]);
    EXPECT_EQ(far.p2, &pts[6]);
    EXPECT_EQ(pending, std::vector<Triangle*>{&far});
    for (int i : {1, 2, 3})
        EXPECT_EQ(std::count(pts[i].ring.begin(), pts[i].ring.end(), &across), 1) << i;
    for (int i : {4, 5, 6})
        EXPECT_EQ(pts[i].ring, std::vector<Triangle*>{&far}) << i;
}

}   // namespace

namespace {

TEST(CReduceSTLFuncSteps, MergePartListsJoinsEachGroupIntoItsFirstList)
{
    // Lists of the numbers 0 .. 6 by their list index; a group's lists come
    // in order into its first, emptied lists leave.
    std::vector<Point> points(7);
    const auto lists = [&points]() {
        std::vector<std::vector<Point*>> parts(5);
        const int owner[7] = {0, 0, 1, 2, 2, 3, 4};
        for (int i = 0; i < 7; ++i)
            parts[static_cast<size_t>(owner[i])].push_back(&points[static_cast<size_t>(i)]);
        return parts;
    };
    const auto numbers = [&points](const std::vector<std::vector<Point*>>& parts) {
        std::vector<std::vector<int>> out;
        for (const auto& list : parts) {
            out.emplace_back();
            for (const Point* p : list)
                out.back().push_back(static_cast<int>(p - points.data()));
        }
        return out;
    };
    const struct {
        int group;
        std::vector<std::vector<int>> expected;
    } rows[] = {{-1, {{0, 1}, {2}, {3, 4}, {5}, {6}}}, {0, {{0, 1}, {2}, {3, 4}, {5}, {6}}},
                {1, {{0, 1}, {2}, {3, 4}, {5}, {6}}},  {2, {{0, 1, 2}, {3, 4, 5}, {6}}},
                {3, {{0, 1, 2, 3, 4}, {5, 6}}},        {5, {{0, 1, 2, 3, 4, 5, 6}}},
                {9, {{0, 1, 2, 3, 4, 5, 6}}}};
    for (const auto& row : rows) {
        auto parts = lists();
        CReduceSTLFunc::MergePartLists(parts, row.group);
        EXPECT_EQ(numbers(parts), row.expected) << row.group;
    }
    std::vector<std::vector<Point*>> none;
    CReduceSTLFunc::MergePartLists(none, 2);
    EXPECT_TRUE(none.empty());
}

}   // namespace

namespace {

TEST(CReduceSTLFuncSteps, RemovalsInOneWorkScopeDecideAsRemovalsEachWithItsOwnLists)
{
    // The reduction's threads keep their working lists from point to point;
    // whatever a removal or a refusal leaves in them must not steer the next
    // point. Two passes over every point, once inside one scope and once
    // with fresh lists for each call, give the same decisions and triangles.
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float tolerance;
        float featureCosine;
        int fixedBoundary;
    };
    const std::vector<Case> cases = {
        {"noisy box: feature edges and corners", orvena::test::MakeNoisyCube(6, 6.0f, 0.002f), 0.01f, 0.5f, 1},
        {"wavy sheet: free boundary", orvena::test::MakeWavyGrid(20, 16, 0.5f, 0.4f), 0.03f, 0.0f, 0},
        {"wavy sheet: long rings", orvena::test::MakeWavyGrid(20, 16, 0.5f, 0.1f), 0.2f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = [&](bool oneScope) {
            orvena::test::LiveCloud live(c.mesh);
            CReduceSTLFunc reducer;
            reducer.m_fTolerance = c.tolerance;
            reducer.m_nFixedBoundary = c.fixedBoundary;
            std::vector<int> decisions;
            {
                std::optional<CReduceSTLFunc::WorkScope> scope;
                if (oneScope)
                    scope.emplace();
                for (int pass = 0; pass < 2; ++pass)
                    for (int i = 0; i < static_cast<int>(live.cloud.m_vPoints.size()); ++i)
                        if (live[i]->state != -1)
                            decisions.push_back(reducer.ReduceVertex(live[i], c.tolerance, c.featureCosine) ? i : -1);
            }
            std::vector<std::array<int, 3>> triangles;
            for (const Triangle* t : live.cloud.m_vTriangles)
                if (t->state != -1)
                    triangles.push_back({live.Index(t->p0), live.Index(t->p1), live.Index(t->p2)});
            return std::make_pair(decisions, triangles);
        };
        const auto [scopedDecisions, scopedTriangles] = run(true);
        const auto [ownDecisions, ownTriangles] = run(false);
        EXPECT_GT(std::count_if(scopedDecisions.begin(), scopedDecisions.end(), [](int d) { return d >= 0; }), 10);
        EXPECT_EQ(scopedDecisions, ownDecisions);
        EXPECT_EQ(scopedTriangles, ownTriangles);
    }
}

}   // namespace
