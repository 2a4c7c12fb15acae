#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <tuple>
#include <vector>

#include "PtCloudTestSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/MeshShapes.h"

using orvena::test::CloudOf;
using orvena::test::LogCapture;
using orvena::test::P3;
using orvena::test::Pt;
using orvena::test::SeededRandom;

namespace {

class HullTest : public ::testing::Test {
protected:
    void TearDown() override { orvena::objects::SetMeshLoopThreadOverride(0); }
    LogCapture log;
    CORVAPtCloudFunc f;
};

using V3 = std::array<float, 3>;

std::vector<V3> Positions(const CObjPtCloud& cloud)
{
    std::vector<V3> out;
    for (const CORVAPt& p : cloud.m_vPoints)
        out.push_back({p.x, p.y, p.z});
    return out;
}

// The scan written out step by step: keys by the math core, equal keys by
// index, and every edge from the top down to the second one tested for
// every point, one entry off the top per edge the point lies strictly right
// of.
std::vector<V3> ReferenceHull(const CObjPtCloud& cloud)
{
    CORVAMathCore math;
    const auto& pts = cloud.m_vPoints;
    size_t s = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (pts[i].y < pts[s].y || (pts[i].y == pts[s].y && pts[i].x < pts[s].x))
            s = i;
    std::vector<std::pair<float, size_t>> order;
    const float xAxis[3] = {1, 0, 0};
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == s)
            continue;
        float v[3] = {pts[i].x - pts[s].x, pts[i].y - pts[s].y, pts[i].z - pts[s].z};
        math.Normalize(v[0], v[1], v[2]);
        order.push_back({math.AngleBetweenVectors(xAxis, v), i});
    }
    std::sort(order.begin(), order.end());
    std::vector<size_t> stack{s};
    auto cross = [&](size_t a, size_t b, size_t q) {
        return (pts[b].x - pts[a].x) * (pts[q].y - pts[a].y) - (pts[b].y - pts[a].y) * (pts[q].x - pts[a].x);
    };
    auto remove = [&](size_t q) {
        const size_t t = stack.size() - 1;
        for (size_t e = t; e >= 2; --e)
            if (cross(stack[e - 1], stack[e], q) < 0.0f)
                stack.pop_back();
    };
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0)
            remove(order[k].second);
        stack.push_back(order[k].second);
    }
    remove(s);
    std::vector<V3> out;
    for (size_t i : stack)
        out.push_back({pts[i].x, pts[i].y, pts[i].z});
    return out;
}

}   // namespace

// Small clouds with their hulls by hand: one point, two (the lower first,
// then the left one), a point on an edge and one inside (equal angles go by
// index), copies of the start point before and after the last point at 90
// degrees, and a cloud on one line.
TEST_F(HullTest, SmallCloudsGiveTheirHulls)
{
    struct Case {
        const char* name;
        std::vector<P3> cloud;
        std::vector<V3> hull;
    };
    const Case cases[] = {
        {"one point", {{3, 4, 0}}, {{3, 4, 0}}},
        {"two points, lower first", {{1, 5, 0}, {2, 1, 0}}, {{2, 1, 0}, {1, 5, 0}}},
        {"two points on a level, left first", {{4, 1, 0}, {2, 1, 0}}, {{2, 1, 0}, {4, 1, 0}}},
        {"a point on an edge stays, one inside leaves",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
        {"a copy of s before the last 90 degree point leaves",
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0, 0}, {0, 2, 0}},
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
        {"a copy of s after it stays at the end",
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}},
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}},
        {"points on one line, in angle order",
         {{2, 0, 0}, {0, 0, 0}, {3, 0, 0}, {1, 0, 0}},
         {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud = CloudOf(c.cloud);
        CObjPtCloud hull;
        ASSERT_EQ(f.ConvexHull2D(cloud, hull), 0);
        EXPECT_EQ(Positions(hull), c.hull);
        EXPECT_EQ(Positions(hull), ReferenceHull(CloudOf(c.cloud)));
    }
}

// Random clouds with many ties (integer positions: equal angles, collinear
// points, copies of the start point) and plain random clouds, small and
// large (the large ones sorted in parallel): the hull is the one of the
// scan that tests every edge.
TEST_F(HullTest, RandomCloudsMatchTheFullScan)
{
    struct Case {
        const char* name;
        int count;
        float extent;
        bool integer;
        int threads;
    };
    const Case cases[] = {
        {"integer grid 6 x 6", 60, 6, true, 1},        {"integer grid 3 x 3", 30, 3, true, 1},
        {"integer grid, large", 100000, 40, true, 16}, {"random, small", 500, 10, false, 1},
        {"random, large", 200000, 10, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::objects::SetMeshLoopThreadOverride(c.threads);
        for (uint32_t seed = 1; seed <= (c.count > 1000 ? 1u : 200u); ++seed) {
            SeededRandom u(seed);
            std::vector<P3> points;
            for (int i = 0; i < c.count; ++i) {
                float x = u.Uniform(0, c.extent), y = u.Uniform(0, c.extent);
                if (c.integer) {
                    x = std::floor(x);
                    y = std::floor(y);
                }
                points.push_back({x, y, 0});
            }
            CObjPtCloud cloud = CloudOf(points), hull;
            ASSERT_EQ(f.ConvexHull2D(cloud, hull), 0);
            ASSERT_EQ(Positions(hull), ReferenceHull(CloudOf(points))) << "seed " << seed;
        }
    }
}

// No usable point: -1 and the result untouched; points that are not finite
// take no part in the hull.
TEST_F(HullTest, EmptyAndNonFiniteInput)
{
    CObjPtCloud empty, hull = CloudOf({{9, 9, 9}});
    EXPECT_EQ(f.ConvexHull2D(empty, hull), -1);
    ASSERT_EQ(hull.GetNumPoints(), 1);
    CObjPtCloud nan = CloudOf({{std::nanf(""), 0, 0}});
    EXPECT_EQ(f.ConvexHull2D(nan, hull), -1);
    const float up[3] = {0, 0, 1};
    EXPECT_EQ(f.ConvexHullInViewPlane(empty, up, hull), -1);
    EXPECT_EQ(hull.GetNumPoints(), 1);

    CObjPtCloud mixed = CloudOf({{0, 0, 0}, {2, 0, 0}, {std::nanf(""), -5, 0}, {2, 2, 0}, {1, -9, INFINITY}});
    CObjPtCloud out;
    ASSERT_EQ(f.ConvexHull2D(mixed, out), 0);
    EXPECT_EQ(Positions(out), (std::vector<V3>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}));
}

// In the view plane: random points in a box seen along two axes and a
// diagonal. The hull lies in the plane through the centre across the view
// direction, runs counter-clockwise as the viewer sees it, and encloses the
// flattened cloud; a flat patch seen edge-on gives points of its trace; a
// mesh gives the hull of its vertices, and a cube seen along its diagonal
// six corners.
TEST_F(HullTest, HullInTheViewPlane)
{
    CObjTriMesh cube = orvena::test::MakeCube(2.0f);
    cube.ComputeBoundingBox();
    CObjPtCloud corners;
    SeededRandom u(3);
    for (int i = 0; i < 300; ++i)
        corners.AddPoint(Pt(u.Uniform(0, 2) + 1.0f, u.Uniform(0, 2) - 3.0f, u.Uniform(0, 2) + 5.0f));
    corners.ComputeBoundingBox();
    float centre[3];
    corners.GetCenter(centre);
    struct Case {
        const char* name;
        float direction[3];
    };
    const float d = 1.0f / std::sqrt(3.0f);
    const Case cases[] = {{"along z", {0, 0, 1}}, {"along -x", {-1, 0, 0}}, {"along a diagonal", {d, d, d}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud hull;
        ASSERT_EQ(f.ConvexHullInViewPlane(corners, c.direction, hull), 0);
        ASSERT_GE(hull.GetNumPoints(), 3);
        const int n = hull.GetNumPoints();
        for (int i = 0; i < n; ++i) {
            const CORVAPt& p = hull.m_vPoints[static_cast<size_t>(i)];
            const float rel[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
            EXPECT_NEAR(rel[0] * c.direction[0] + rel[1] * c.direction[1] + rel[2] * c.direction[2], 0.0f, 1e-4f);
            // Every edge turns left about the direction towards the eye, and
            // every corner lies on its left or on it.
            const CORVAPt& q = hull.m_vPoints[static_cast<size_t>((i + 1) % n)];
            for (const CORVAPt& r : corners.m_vPoints) {
                const float e[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
                const float w[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
                const float turn = (e[1] * w[2] - e[2] * w[1]) * c.direction[0] +
                                   (e[2] * w[0] - e[0] * w[2]) * c.direction[1] +
                                   (e[0] * w[1] - e[1] * w[0]) * c.direction[2];
                EXPECT_GT(turn, -1e-4f);
            }
        }
    }
    // A flat patch seen edge-on: every hull point on the patch's trace in
    // the view plane, the two ends of the trace among them.
    CObjPtCloud patch;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            patch.AddPoint(Pt(0.5f * i, 0.5f * j, 2.0f));
    patch.ComputeBoundingBox();
    const float alongY[3] = {0, 1, 0};
    // A point already in the result stays where it is; the hull follows it.
    CObjPtCloud trace = CloudOf({{7, 8, 9}});
    ASSERT_EQ(f.ConvexHullInViewPlane(patch, alongY, trace), 0);
    ASSERT_GE(trace.GetNumPoints(), 3);
    EXPECT_EQ(Positions(trace).front(), (V3{7, 8, 9}));
    trace.m_vPoints.erase(trace.m_vPoints.begin());
    float xmin = 1e9f, xmax = -1e9f;
    for (const CORVAPt& p : trace.m_vPoints) {
        EXPECT_NEAR(p.z, 2.0f, 1e-5f);
        EXPECT_NEAR(p.y, 1.25f, 1e-5f);   // the plane through the centre
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
    }
    EXPECT_NEAR(xmin, 0.0f, 1e-5f);
    EXPECT_NEAR(xmax, 2.5f, 1e-5f);

    CObjPtCloud cubeCorners, fromMesh, hull6;
    for (const CORVAPt& p : cube.m_vPoints)
        cubeCorners.AddPoint(p);
    cubeCorners.ComputeBoundingBox();
    const float diagonal[3] = {d, d, d};
    ASSERT_EQ(f.ConvexHullInViewPlane(cubeCorners, diagonal, hull6), 0);
    EXPECT_EQ(hull6.GetNumPoints(), 6);
    ASSERT_EQ(f.ConvexHullOfMeshInViewPlane(cube, diagonal, fromMesh), 0);
    EXPECT_EQ(Positions(fromMesh), Positions(hull6));
}
