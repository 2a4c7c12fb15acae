// The triangulation's cut along a closed polyline on welded grid triangle
// clouds (the strip it marks, the ends it cannot project, the segments too
// short to cut), the deletion of the region the strip bounds, and the
// point-normals it inserts under a prep line where the field has none.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "registration/matchlib/CKP_Triangulation.h"
#include "support/LogCapture.h"

namespace {

// A welded height field over the n x n unit quads from the origin, two
// triangles per quad (counter-clockwise seen from +z), quad (i, j) holding
// triangles 2 (n i + j) and 2 (n i + j) + 1.
void AddHeightField(CKP_TriangCloud& cloud, int n, const std::function<float(float, float)>& height)
{
    std::vector<CKP_Point*> points;
    float box[6] = {0.0f, static_cast<float>(n), 0.0f, static_cast<float>(n), 0.0f, 0.0f};
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            const float z = height(x, y);
            points.push_back(cloud.AddNewPoint(x, y, z));
            box[4] = std::min(box[4], z);
            box[5] = std::max(box[5], z);
        }
    auto at = [&](int i, int j) { return points[static_cast<size_t>(i * (n + 1) + j)]; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            cloud.AddNewTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1), 0, 0, 0)->ComputeNormal();
            cloud.AddNewTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1), 0, 0, 0)->ComputeNormal();
        }
    cloud.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
}

float Flat(float, float) { return 0.0f; }

constexpr int kGrid = 20;

bool IsMark(int state) { return state == 2 || state == 3 || state == 5; }

std::set<int> MarkedTriangles(const CKP_TriangCloud& cloud)
{
    std::set<int> marked;
    for (int k = 0; k < cloud.GetNumTriangles(); ++k)
        if (IsMark(cloud.GetTriangle(k)->GetState()))
            marked.insert(k);
    return marked;
}

// The triangles reached from `start` across edges without passing a mark.
std::set<const CKP_Triangle*> Unmarked(const CKP_Triangulation& tr, CKP_Triangle* start)
{
    std::set<const CKP_Triangle*> seen{start};
    std::vector<CKP_Triangle*> todo{start};
    while (!todo.empty()) {
        CKP_Triangle* t = todo.back();
        todo.pop_back();
        for (CKP_Triangle* u : {tr.GetNeighbour01(t), tr.GetNeighbour12(t), tr.GetNeighbour20(t)})
            if (u && !IsMark(u->GetState()) && seen.insert(u).second)
                todo.push_back(u);
    }
    return seen;
}

// A closed polyline of the given corners (x, y, z each).
void FillPolyline(CKP_PointCloud& line, const std::vector<std::array<float, 3>>& corners)
{
    for (const auto& c : corners)
        line.AddPoint(c[0], c[1], c[2]);
}

// The square whose sides run through rows 5 and 14 and columns 5 and 14 of
// the 20 x 20 grid, slightly above it: its strip is the ring of those quads.
const std::vector<std::array<float, 3>> kSquare = {{5.3f, 5.4f, 0.05f},
                                                   {14.6f, 5.4f, 0.05f},
                                                   {14.6f, 14.7f, 0.05f},
                                                   {5.3f, 14.7f, 0.05f}};

std::set<int> RingOfSquare()
{
    std::set<int> ring;
    for (int i = 5; i <= 14; ++i)
        for (int j = 5; j <= 14; ++j)
            if (i == 5 || i == 14 || j == 5 || j == 14) {
                ring.insert(2 * (kGrid * i + j));
                ring.insert(2 * (kGrid * i + j) + 1);
            }
    return ring;
}

class CutTest : public ::testing::Test {
protected:
    CutTest() { triangulation.m_pMonitor = log.Monitor(); }

    orvena::test::LogCapture log;
    CKP_Triangulation triangulation;
    CKP_TriangCloud cloud{1};
};

}   // namespace

TEST_F(CutTest, ASquareAboveAFlatGridMarksTheClosedRingOfQuadsItPassesOver)
{
    AddHeightField(cloud, kGrid, Flat);
    CKP_PointCloud square(true);
    FillPolyline(square, kSquare);
    ASSERT_EQ(triangulation.CutAlongPolyline(&cloud, &square, 4.0f), 1);

    EXPECT_EQ(MarkedTriangles(cloud), RingOfSquare());
    // The four corners' foot triangles carry the end mark, the rest of the
    // strip the strip mark; nothing else is touched.
    std::set<int> ends;
    for (int k = 0; k < cloud.GetNumTriangles(); ++k) {
        const int state = cloud.GetTriangle(k)->GetState();
        EXPECT_TRUE(state == 0 || state == 2 || state == 5) << "triangle " << k << " state " << state;
        if (state == 5)
            ends.insert(k);
    }
    EXPECT_EQ(ends, (std::set<int>{2 * (kGrid * 5 + 5) + 1, 2 * (kGrid * 14 + 5), 2 * (kGrid * 14 + 14) + 1,
                                   2 * (kGrid * 5 + 14) + 1}));
}

TEST_F(CutTest, ACircleOnABowlMarksAStripThatSeparatesTheInsideFromTheOutside)
{
    const auto bowl = [](float x, float y) { return 0.05f * ((x - 10.0f) * (x - 10.0f) + (y - 10.0f) * (y - 10.0f)); };
    AddHeightField(cloud, kGrid, bowl);
    CKP_PointCloud circle(true);
    constexpr int kCorners = 20;
    for (int k = 0; k < kCorners; ++k) {
        const float angle = 6.2831855f * static_cast<float>(k) / kCorners;
        const float x = 10.0f + 5.0f * std::cos(angle), y = 10.0f + 5.0f * std::sin(angle);
        circle.AddPoint(x, y, bowl(x, y) + 0.02f);
    }
    ASSERT_EQ(triangulation.CutAlongPolyline(&cloud, &circle, 4.0f), 1);

    const std::set<int> marked = MarkedTriangles(cloud);
    ASSERT_FALSE(marked.empty());
    auto radius = [&](const CKP_Triangle* t) {
        float c[3];
        t->GetCentroid(&c[0], &c[1], &c[2]);
        return std::hypot(c[0] - 10.0f, c[1] - 10.0f);
    };
    auto distanceFromCircle = [&](const CKP_Triangle* t) { return std::fabs(radius(t) - 5.0f); };
    for (int k : marked)
        EXPECT_LT(distanceFromCircle(cloud.GetTriangle(k)), 1.2f) << "triangle " << k;
    // From a corner of the grid no path without marks leads to the centre.
    // Every triangle is outside, inside (reached from the centre), marked, or
    // a pocket that strips of two segments enclose on the circle.
    const auto outside = Unmarked(triangulation, cloud.GetTriangle(0));
    CKP_Triangle* centre = cloud.GetTriangle(2 * (kGrid * 10 + 10));
    EXPECT_EQ(outside.count(centre), 0u);
    const auto inside = Unmarked(triangulation, centre);
    int pockets = 0;
    for (int k = 0; k < cloud.GetNumTriangles(); ++k) {
        CKP_Triangle* t = cloud.GetTriangle(k);
        if (inside.count(t)) {
            EXPECT_LT(radius(t), 5.5f) << "triangle " << k;
        }
        if (outside.count(t) || inside.count(t) || marked.count(k))
            continue;
        ++pockets;
        EXPECT_LT(distanceFromCircle(t), 1.2f) << "triangle " << k;
    }
    EXPECT_LT(pockets, 5);
    EXPECT_GT(inside.size(), 100u);
}

TEST_F(CutTest, EndsLiftedOffARidgeTakeTheirEndTrianglesFromThoseTheCutPlaneCrosses)
{
    // A roof z = -|x - 10|. The ends stand 2 off the roof along its normals
    // above (8.2, 5.3) and (11.8, 8.9): the mean normal of the triangles
    // below them is +z, the cut plane's normal c = (-1, 1, 0) / sqrt 2, and the
    // plane through each lifted end passes 1 beside the triangle below it.
    AddHeightField(cloud, kGrid, [](float x, float) { return -std::fabs(x - 10.0f); });
    const float lift = 2.0f / std::sqrt(2.0f);
    CKP_Point a(8.2f - lift, 5.3f, -1.8f + lift), b(11.8f + lift, 8.9f, -1.8f + lift);
    const int belowA = 2 * (kGrid * 8 + 5) + 1, belowB = 2 * (kGrid * 11 + 8) + 1;
    const float c[3] = {-1.0f, 1.0f, 0.0f};
    auto crossedThrough = [&](const CKP_Triangle* t, const CKP_Point& p) {
        int below = 0, above = 0;
        for (const CKP_Point* v : t->m_pPoints) {
            const float s = (v->x - p.x) * c[0] + (v->y - p.y) * c[1] + (v->z - p.z) * c[2];
            below += s < 0.0f;
            above += s > 0.0f;
        }
        return below < 3 && above < 3;
    };
    ASSERT_FALSE(crossedThrough(cloud.GetTriangle(belowA), a));
    ASSERT_FALSE(crossedThrough(cloud.GetTriangle(belowB), b));

    CKP_TriQueue queue;
    ASSERT_TRUE(triangulation.CutSegment(&cloud, &a, &b, &queue, 12.0f));
    std::vector<int> ends;
    int strip = 0;
    for (int k = 0; k < cloud.GetNumTriangles(); ++k) {
        const int state = cloud.GetTriangle(k)->GetState();
        if (state == 5)
            ends.push_back(k);
        strip += state == 2;
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_GT(strip, 0);
    // In list order the end below a (x < 10) comes first.
    const CKP_Triangle* endA = cloud.GetTriangle(ends[0]);
    const CKP_Triangle* endB = cloud.GetTriangle(ends[1]);
    float ca[3], cb[3];
    endA->GetCentroid(&ca[0], &ca[1], &ca[2]);
    endB->GetCentroid(&cb[0], &cb[1], &cb[2]);
    EXPECT_LT(ca[0], 10.0f);
    EXPECT_GT(cb[0], 10.0f);
    EXPECT_TRUE(crossedThrough(endA, a));
    EXPECT_TRUE(crossedThrough(endB, b));
    EXPECT_NE(ends[0], belowA);
    EXPECT_NE(ends[1], belowB);
}

TEST_F(CutTest, AnEndWithoutATriangleCentroidNearItStopsTheCutWithZero)
{
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> corners;
        float radius;
        int result;
    };
    // Centroids of quad (5, 5) lie at (5.67, 5.33) and (5.33, 5.67): 0.24
    // from (5.5, 5.5).
    const Case cases[] = {
        {"centroids within a quarter radius", {{5.5f, 5.5f, 0.0f}, {9.5f, 5.5f, 0.0f}, {9.5f, 9.5f, 0.0f}}, 4.0f, 1},
        {"a quarter radius below the nearest centroid",
         {{5.5f, 5.5f, 0.0f}, {9.5f, 5.5f, 0.0f}, {9.5f, 9.5f, 0.0f}},
         0.9f,
         0},
        {"the second point high above the grid", {{5.5f, 5.5f, 0.0f}, {9.5f, 5.5f, 3.0f}, {9.5f, 9.5f, 0.0f}}, 4.0f, 0},
        {"the second point beside the grid", {{5.5f, 5.5f, 0.0f}, {-2.0f, 5.5f, 0.0f}, {9.5f, 9.5f, 0.0f}}, 4.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_TriangCloud grid(1);
        AddHeightField(grid, kGrid, Flat);
        CKP_PointCloud line(true);
        FillPolyline(line, c.corners);
        EXPECT_EQ(triangulation.CutAlongPolyline(&grid, &line, c.radius), c.result);
        // A failing first segment stops the cut before the others mark
        // anything.
        if (c.result == 0) {
            EXPECT_TRUE(MarkedTriangles(grid).empty());
        }
    }
}

TEST_F(CutTest, SegmentsWithoutLengthOnTheSurfaceCountAsCutAndMarkNothing)
{
    // The grid's tolerance is a millionth of the mean triangle extent (2/3):
    // ends closer than sqrt(0.001 x 6.7e-7) = 2.6e-5 are not cut.
    struct Case {
        const char* name;
        std::array<float, 3> a, b;
        bool marks;
    };
    const Case cases[] = {
        {"1e-5 apart", {5.3f, 5.4f, 0.0f}, {5.30001f, 5.4f, 0.0f}, false},
        {"one point above the other", {5.3f, 5.4f, 0.1f}, {5.3f, 5.4f, 0.6f}, false},
        {"1e-4 apart", {5.3f, 5.4f, 0.0f}, {5.3001f, 5.4f, 0.0f}, true},
        {"half a quad apart", {5.3f, 5.4f, 0.0f}, {5.8f, 5.4f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_TriangCloud grid(1);
        AddHeightField(grid, kGrid, Flat);
        CKP_Point a(c.a[0], c.a[1], c.a[2]), b(c.b[0], c.b[1], c.b[2]);
        CKP_TriQueue queue;
        EXPECT_TRUE(triangulation.CutSegment(&grid, &a, &b, &queue, 4.0f));
        EXPECT_EQ(queue.Pop(), nullptr);
        EXPECT_EQ(!MarkedTriangles(grid).empty(), c.marks);
    }
    // A polyline of one point is one such segment.
    CKP_PointCloud single(true);
    single.AddPoint(5.3f, 5.4f, 0.0f);
    AddHeightField(cloud, kGrid, Flat);
    EXPECT_EQ(triangulation.CutAlongPolyline(&cloud, &single, 4.0f), 1);
    EXPECT_TRUE(MarkedTriangles(cloud).empty());
}

TEST_F(CutTest, TheSlabNeighboursAreTheNeighboursBetweenTheTwoFootPoints)
{
    AddHeightField(cloud, kGrid, Flat);
    CKP_TriangCloud result(0);
    const float d[3] = {1.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        int triangle;
        float faX, fbX;   // the foot points (x, 5.4, 0)
        std::vector<int> neighbours;
    };
    // Lower triangle of quad (i, j): neighbours across p0-p1 (quad (i, j - 1)'s
    // upper), p1-p2 (quad (i + 1, j)'s upper) and p2-p0 (its own upper); upper
    // triangle: across p0-p1 its own lower, p1-p2 quad (i, j + 1)'s lower,
    // p2-p0 quad (i - 1, j)'s lower.
    const Case cases[] = {
        {"inside the slab",
         2 * (kGrid * 9 + 5),
         5.3f,
         14.6f,
         {2 * (kGrid * 9 + 4) + 1, 2 * (kGrid * 10 + 5) + 1, 2 * (kGrid * 9 + 5) + 1}},
        {"a neighbour wholly before fa",
         2 * (kGrid * 5 + 5) + 1,
         5.3f,
         14.6f,
         {2 * (kGrid * 5 + 5), 2 * (kGrid * 5 + 6)}},
        {"a neighbour touching the plane through fa",
         2 * (kGrid * 5 + 5) + 1,
         5.0f,
         14.6f,
         {2 * (kGrid * 5 + 5), 2 * (kGrid * 5 + 6), 2 * (kGrid * 4 + 5)}},
        {"a free edge", 2 * (kGrid * 9 + 0), 5.3f, 14.6f, {2 * (kGrid * 10 + 0) + 1, 2 * (kGrid * 9 + 0) + 1}},
        {"beyond fb, one neighbour reaching back", 2 * (kGrid * 15 + 5) + 1, 5.3f, 14.6f, {2 * (kGrid * 14 + 5)}},
        {"beyond fb", 2 * (kGrid * 15 + 5), 5.3f, 14.6f, {}},
        {"beyond fb, touching the plane through it",
         2 * (kGrid * 15 + 5),
         5.3f,
         15.0f,
         {2 * (kGrid * 15 + 4) + 1, 2 * (kGrid * 15 + 5) + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float fa[3] = {c.faX, 5.4f, 0.0f}, fb[3] = {c.fbX, 5.4f, 0.0f};
        result.AddTriangle(cloud.GetTriangle(0));   // cleared first
        triangulation.CollectSlabNeighbours(cloud.GetTriangle(c.triangle), fa, fb, d, &result);
        std::vector<int> got;
        for (int k = 0; k < result.GetNumTriangles(); ++k)
            for (int i = 0; i < cloud.GetNumTriangles(); ++i)
                if (cloud.GetTriangle(i) == result.GetTriangle(k))
                    got.push_back(i);
        EXPECT_EQ(got, c.neighbours);
    }
}

TEST_F(CutTest, DeletingFromOneSideRemovesThatSideUpToTheStrip)
{
    struct Case {
        const char* name;
        int seed;   // quad (i, j) as 2 (20 i + j)
        int triangles, points;
    };
    // 800 triangles: 600 outside the ring, 72 in it, 128 inside; 441 points,
    // 121 of them on the ring or inside, 49 inside only.
    const Case cases[] = {
        {"from outside", 2 * (kGrid * 0 + 0), 200, 121},
        {"from inside", 2 * (kGrid * 10 + 10) + 1, 672, 392},
        {"from a strip triangle", 2 * (kGrid * 9 + 5), 800, 441},
        {"from a corner's end triangle", 2 * (kGrid * 5 + 5) + 1, 800, 441},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_TriangCloud grid(1);
        AddHeightField(grid, kGrid, Flat);
        CKP_PointCloud square(true);
        FillPolyline(square, kSquare);
        ASSERT_EQ(triangulation.CutAlongPolyline(&grid, &square, 4.0f), 1);
        CKP_TriQueue queue;
        queue.Push(grid.GetTriangle(c.seed));
        triangulation.DeleteMarkedRegion(&grid, &queue);
        EXPECT_EQ(queue.Pop(), nullptr);
        EXPECT_EQ(grid.GetNumTriangles(), c.triangles);
        EXPECT_EQ(grid.GetNumPoints(), c.points);
        // The strip stays whole and keeps its marks; nothing is left half
        // filled.
        int marks = 0;
        for (int k = 0; k < grid.GetNumTriangles(); ++k) {
            const int state = grid.GetTriangle(k)->GetState();
            marks += IsMark(state);
            EXPECT_TRUE(state == 0 || IsMark(state)) << state;
        }
        EXPECT_EQ(marks, 72);
    }
}

TEST_F(CutTest, DeletingFromOutsideLeavesNoTriangleBeyondTheStrip)
{
    AddHeightField(cloud, kGrid, Flat);
    CKP_PointCloud square(true);
    FillPolyline(square, kSquare);
    ASSERT_EQ(triangulation.CutAlongPolyline(&cloud, &square, 4.0f), 1);
    CKP_TriQueue queue;
    // Two seeds of the same side, one of them twice.
    queue.Push(cloud.GetTriangle(0));
    queue.Push(cloud.GetTriangle(2 * (kGrid * 19 + 19)));
    queue.Push(cloud.GetTriangle(0));
    triangulation.DeleteMarkedRegion(&cloud, &queue);
    ASSERT_EQ(cloud.GetNumTriangles(), 200);
    for (int k = 0; k < cloud.GetNumTriangles(); ++k) {
        float c[3];
        cloud.GetTriangle(k)->GetCentroid(&c[0], &c[1], &c[2]);
        EXPECT_TRUE(c[0] > 5.0f && c[0] < 15.0f && c[1] > 5.0f && c[1] < 15.0f) << c[0] << ", " << c[1];
    }
    // The strip's outer side is now the border.
    int free = 0;
    for (int k = 0; k < cloud.GetNumTriangles(); ++k)
        free += triangulation.HasFreeEdge(cloud.GetTriangle(k));
    // The 40 border edges of the 10 x 10 quads left: one triangle per side
    // quad, the same one for two sides at the lower right and the upper left.
    EXPECT_EQ(free, 38);
}

namespace {

// A field of point-normals along the square (0, 0)-(10, 10) every 0.125 of
// arc length s, s measured from (5, 0) counter-clockwise, without those
// strictly inside the gaps (s0, s1) (s1 may pass 40: the gap wraps). The
// normal at s is (cos 0.1 s, sin 0.1 s, 0.3).
constexpr float kStep = 0.125f;
constexpr float kPerimeter = 40.0f;

std::array<float, 3> OnSquare(float s)
{
    s = std::fmod(s, kPerimeter);
    if (s < 5.0f)
        return {5.0f + s, 0.0f, 0.0f};
    if (s < 15.0f)
        return {10.0f, s - 5.0f, 0.0f};
    if (s < 25.0f)
        return {25.0f - s, 10.0f, 0.0f};
    if (s < 35.0f)
        return {0.0f, 35.0f - s, 0.0f};
    return {s - 35.0f, 0.0f, 0.0f};
}

std::array<float, 3> NormalAt(float s) { return {std::cos(0.1f * s), std::sin(0.1f * s), 0.3f}; }

bool InGap(float s, const std::vector<std::pair<float, float>>& gaps)
{
    for (const auto& [s0, s1] : gaps)
        if ((s > s0 && s < s1) || (s + kPerimeter > s0 && s + kPerimeter < s1))
            return true;
    return false;
}

void FillField(CKP_PointNormalCloud& field, const std::vector<std::pair<float, float>>& gaps, float z = 0.0f)
{
    for (int k = 0; k * kStep < kPerimeter; ++k) {
        const float s = static_cast<float>(k) * kStep;
        if (InGap(s, gaps))
            continue;
        const auto p = OnSquare(s);
        const auto n = NormalAt(s);
        field.AddPoint(p[0], p[1], p[2] + z, n[0], n[1], n[2]);
    }
    field.SetBoundingBox(0.0f, 10.0f, 0.0f, 10.0f, z - 0.5f, z + 0.5f);
}

// The prep line: the square's corners from (5, 0) on.
void FillSquareLine(CKP_PointCloud& line)
{
    for (const float s : {0.0f, 5.0f, 15.0f, 25.0f, 35.0f}) {
        const auto p = OnSquare(s);
        line.AddPoint(p[0], p[1], p[2]);
    }
}

// Whether the grid the field holds now has a point-normal at (x, y, z).
bool GridFinds(CKP_PointNormalCloud& field, float x, float y, float z)
{
    return field.GetGrid()->FindClosest(x, y, z, 1e-3f) != nullptr;
}

}   // namespace

TEST_F(CutTest, PrepLinePointsFillEachGapWithHalfSumsOfTheNormalsAroundIt)
{
    // Spacing 0.25: samples every 0.125, answered within 1.42422 x 0.25 =
    // 0.356, that is up to two samples past a field point. A gap (s0, s1)
    // gets the samples s0 + 0.375 ... s1 - 0.375, normals half the sum of the
    // normals at s0 and s1.
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> gaps;
    };
    const Case cases[] = {
        {"one gap on a side", {{1.0f, 4.0f}}},
        {"a gap over the line's first point", {{38.0f, 42.0f}}},
        {"two gaps", {{1.0f, 4.0f}, {18.0f, 21.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        CKP_PointNormalCloud field(1);
        FillField(field, c.gaps);
        const int before = field.GetNumPoints();
        ASSERT_FALSE(GridFinds(field, 5.0f, 5.0f, 0.0f));   // builds the grid
        CKP_PointCloud line(true);
        FillSquareLine(line);
        triangulation.InsertPrepLinePoints(&field, &line, 0.25f);

        int expected = 0;
        int added = before;
        for (int k = 0; k * kStep < kPerimeter; ++k) {
            const float s = static_cast<float>(k) * kStep;
            for (const auto& [s0, s1] : c.gaps) {
                const bool inside = (s >= s0 + 0.375f && s <= s1 - 0.375f) ||
                                    (s + kPerimeter >= s0 + 0.375f && s + kPerimeter <= s1 - 0.375f);
                if (!inside)
                    continue;
                ++expected;
                ASSERT_LT(added, field.GetNumPoints());
                const CKP_PointNormal* q = field.GetPointObject(added++);
                const auto p = OnSquare(s);
                EXPECT_EQ(q->x, p[0]) << s;
                EXPECT_EQ(q->y, p[1]) << s;
                EXPECT_EQ(q->z, p[2]) << s;
                const auto a = NormalAt(s0), b = NormalAt(std::fmod(s1, kPerimeter));
                EXPECT_EQ(q->nx, (a[0] + b[0]) * 0.5f) << s;
                EXPECT_EQ(q->ny, (a[1] + b[1]) * 0.5f) << s;
                EXPECT_EQ(q->nz, (a[2] + b[2]) * 0.5f) << s;
            }
        }
        EXPECT_EQ(field.GetNumPoints(), before + expected);
        EXPECT_TRUE(log.Contains("Inserted " + std::to_string(expected) + " Points under the prepline\n"));
        // The grid was dropped: the next query sees the new points.
        const auto first = OnSquare(c.gaps[0].first + 1.0f);
        EXPECT_TRUE(GridFinds(field, first[0], first[1], first[2]));
    }
}

TEST_F(CutTest, PrepLinePointsAddNothingWhereThereIsNothingToFillOrNoNormalToTake)
{
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> line;
        float spacing;
        float shift;   // of the field along z
    };
    const std::vector<std::array<float, 3>> square = {{5.0f, 0.0f, 0.0f},
                                                      {10.0f, 0.0f, 0.0f},
                                                      {10.0f, 10.0f, 0.0f},
                                                      {0.0f, 10.0f, 0.0f},
                                                      {0.0f, 0.0f, 0.0f}};
    const Case cases[] = {
        {"a line with a point-normal near every sample", square, 0.25f, 0.0f},
        {"a line of one point", {{3.0f, 3.0f, 0.0f}}, 0.25f, 0.0f},
        {"a line of three equal points", {{3.0f, 3.0f, 0.0f}, {3.0f, 3.0f, 0.0f}, {3.0f, 3.0f, 0.0f}}, 0.25f, 0.0f},
        {"an empty line", {}, 0.25f, 0.0f},
        {"no sample with a point-normal near it", square, 0.25f, 5.0f},
        {"a spacing of zero", square, 0.0f, 0.0f},
        {"a negative spacing", square, -0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        CKP_PointNormalCloud field(1);
        FillField(field, {}, c.shift);
        // A point the grid has not seen: it stays unseen while the grid is
        // kept.
        ASSERT_FALSE(GridFinds(field, 5.0f, 5.0f, c.shift));
        field.AddPoint(5.0f, 5.0f, c.shift, 0.0f, 0.0f, 1.0f);
        const int before = field.GetNumPoints();
        CKP_PointCloud line(true);
        FillPolyline(line, c.line);
        triangulation.InsertPrepLinePoints(&field, &line, c.spacing);
        EXPECT_EQ(field.GetNumPoints(), before);
        EXPECT_TRUE(log.Contains("Inserted 0 Points under the prepline\n")) << log.Text();
        EXPECT_FALSE(GridFinds(field, 5.0f, 5.0f, c.shift));
    }
}
