// Joined polylines, clouds turned to and from a direction, random samples of
// tagged points and the crossing of a segment with a plane.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

struct Xyz {
    float x, y, z;
};

// The caller owns the returned cloud: the tests delete it, wrap it in a unique_ptr, or put it in a
// list for JoinPolylines.
CObjPointCloud* Polyline(const std::vector<Xyz>& points)
{
    auto* cloud = new CObjPointCloud(0, 1);
    for (const Xyz& p : points)
        cloud->AddNewPoint(p.x, p.y, p.z);
    cloud->ComputeBoundingBox();
    return cloud;
}

std::vector<float> Xs(const CObjPointCloud& cloud)
{
    std::vector<float> xs;
    for (const CORVAPoint* p : cloud.m_vPoints)
        xs.push_back(p->x);
    return xs;
}

TEST(JoinPolylines, JoinsAtTheNearestEndsReversingWhereNeeded)
{
    // The first polyline runs 0 -> 2; the second is placed so that one pair
    // of ends lies 1 apart.
    struct Case {
        const char* join;
        std::vector<Xyz> second;
        std::vector<float> joined;
    };
    // The order of the joined points shows which part was reversed. For start to start the first
    // polyline is turned to 2, 1, 0 and the second follows; for start to end the second goes in
    // front unchanged; for end to end the second is reversed.
    const std::vector<Case> cases = {
        {"start to start", {{-1, 0, 0}, {-3, 0, 0}}, {2, 1, 0, -1, -3}},
        {"start to end", {{-3, 0, 0}, {-1, 0, 0}}, {-3, -1, 0, 1, 2}},
        {"end to start", {{3, 0, 0}, {5, 0, 0}}, {0, 1, 2, 3, 5}},
        {"end to end", {{5, 0, 0}, {3, 0, 0}}, {0, 1, 2, 3, 5}},
    };
    for (const Case& c : cases) {
        std::vector<CObjPointCloud*> list = {Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), Polyline(c.second)};
        CORVAEditFunc().JoinPolylines(list);
        ASSERT_EQ(list.size(), 1u) << c.join;
        EXPECT_EQ(Xs(*list[0]), c.joined) << c.join;
        // Just the remaining entry is deleted here; the absorbed polyline is left to
        // JoinPolylines.
        delete list[0];
    }
}

TEST(JoinPolylines, JoinsTheNearestPairFirst)
{
    // b's start is nearest a's end; c then joins at the far end of the result.
    std::vector<CObjPointCloud*> list = {Polyline({{0, 0, 0}, {1, 0, 0}}), Polyline({{20, 0, 0}, {21, 0, 0}}),
                                         Polyline({{1.5f, 0, 0}, {3, 0, 0}}), nullptr};
    // The gap from 1 to 1.5 is 0.5, against 19 from 1 to 20, so the third entry joins before the
    // second. Taken in list order, 20 would follow 1 directly. The null entry has to be dropped
    // for the list to shrink to one.
    CORVAEditFunc().JoinPolylines(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Xs(*list[0]), (std::vector<float>{0, 1, 1.5f, 3, 20, 21}));
    delete list[0];
}

TEST(RotateCloudToDirection, TurnsTheDirectionOntoZAndBack)
{
    const float s = 1.0f / std::sqrt(3.0f);
    struct Case {
        Xyz d;
        Xyz point;
        Xyz turned;
    };
    // The directions have unit length, and a turn keeps lengths: (1, 1, 1) ends at 3 * s, about
    // 1.732, which is its distance from the origin.
    const std::vector<Case> cases = {
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}},       // along x: x becomes z
        {{0, 0, 1}, {1, 2, 3}, {1, 2, 3}},       // already z: unchanged
        {{0, 0, -1}, {1, 2, 3}, {1, 2, 3}},      // -z counts as z
        {{s, s, s}, {1, 1, 1}, {0, 0, 3 * s}},   // the diagonal onto z
    };
    for (const Case& c : cases) {
        CObjPointCloud cloud(0, 1);
        cloud.AddNewPoint(c.point.x, c.point.y, c.point.z);
        const float D[3] = {c.d.x, c.d.y, c.d.z};
        CORVAEditFunc edit;
        edit.RotateCloudToDirection(cloud, D);
        // A reference into the cloud, so the checks after turning back read the new coordinates
        // without fetching the point again.
        const CORVAPoint& p = *cloud.GetPoint(0);
        EXPECT_NEAR(p.x, c.turned.x, 1e-5f);
        EXPECT_NEAR(p.y, c.turned.y, 1e-5f);
        EXPECT_NEAR(p.z, c.turned.z, 1e-5f);
        edit.RotateCloudFromDirection(cloud, D);
        EXPECT_NEAR(p.x, c.point.x, 1e-5f);
        EXPECT_NEAR(p.y, c.point.y, 1e-5f);
        EXPECT_NEAR(p.z, c.point.z, 1e-5f);
    }
}

TEST(SampleTaggedPointsRandomly, DrawsOnlyTaggedPointsAndCopiesAllFromTheLimit)
{
    CObjPtCloud source;
    for (int i = 0; i < 40; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.tag = i % 4 == 0 ? 11 : 10;   // 10 tagged points
        source.AddPoint(p);
    }
    source.m_bHasNormals = 1;
    source.ComputeBoundingBox();
    struct Case {
        int size;
        int points;
    };
    // A size of 100 exceeds the 10 tagged points and yields just those. The copy-all size ignores
    // the tags and yields the full 40.
    for (const Case& c : {Case{4, 4}, Case{100, 10}, Case{0, 0}, Case{CORVAEditFunc::CopyAllSampleSize, 40}}) {
        CObjPtCloud out;
        CORVAEditFunc().SampleTaggedPointsRandomly(source, out, c.size);
        ASSERT_EQ(out.GetNumPoints(), c.points) << c.size;
        EXPECT_EQ(out.m_bHasNormals, 1);
        // Each source point has its own x, so as many distinct values as points means that no
        // point was drawn twice.
        std::set<float> distinct;
        for (const CORVAPt& p : out.m_vPoints) {
            distinct.insert(p.x);
            if (c.size < CORVAEditFunc::CopyAllSampleSize) {
                EXPECT_EQ(p.tag, 11) << c.size;
            }
        }
        EXPECT_EQ(distinct.size(), static_cast<size_t>(c.points));
    }
}

TEST(IntersectSegmentWithPlane, GivesTheCrossingAndRefusesAParallelSegment)
{
    const float P[3] = {0, 0, 1}, N[3] = {0, 0, 2};
    const float p[3] = {1, 1, 0};
    float q[3] = {3, 1, 4};
    // The array q is the segment's end on entry and the crossing on return. Height 1 is a quarter
    // of the way from 0 to 4, so x = 1 + 0.25 * 2 = 1.5. The normal has length 2, which must not
    // affect the result.
    ASSERT_TRUE(CORVAEditFunc().IntersectSegmentWithPlane(p, P, N, q));
    EXPECT_FLOAT_EQ(q[0], 1.5f);
    EXPECT_FLOAT_EQ(q[2], 1.0f);
    float parallel[3] = {5, 1, 0};
    EXPECT_FALSE(CORVAEditFunc().IntersectSegmentWithPlane(p, P, N, parallel));
    // A refused segment leaves its end point as it was passed in.
    EXPECT_EQ(parallel[0], 5.0f);
    EXPECT_EQ(parallel[2], 0.0f);
}

TEST(CompareSortKeys, OrdersByKeyAloneAndCallsEqualKeysEqual)
{
    const float nan = std::nanf("");
    struct Case {
        float first, second;
        int result;
    };
    // The key 1e-30 has to rank above 0, so neither a tolerance nor a difference cut to an integer
    // would do. A NaN is neither less nor greater and gives 0 in both directions.
    const Case cases[] = {
        {1.0f, 2.0f, -1},  {2.0f, 1.0f, 1}, {-3.0f, -3.0f, 0}, {0.0f, -0.0f, 0},
        {1e-30f, 0.0f, 1}, {nan, 1.0f, 0},  {1.0f, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " vs " << c.second);
        // Position and used flag play no part.
        const CORVAKeyedPoint a{5.0f, 0.0f, 0.0f, c.first, 1}, b{-5.0f, 9.0f, 1.0f, c.second, 0};
        EXPECT_EQ(CORVAEditFunc::CompareSortKeys(&a, &b), c.result);
        EXPECT_EQ(CORVAEditFunc::CompareSortKeys(&b, &a), -c.result);
    }
    const CORVAKeyedPoint same{1.0f, 2.0f, 3.0f, 0.5f, 0};
    EXPECT_EQ(CORVAEditFunc::CompareSortKeys(&same, &same), 0);
}

}   // namespace

namespace {

TEST(SortPointsAlongPolyline, OrdersThePointsAlongTheGuideAndDropsTheFarOnes)
{
    // An L-shaped guide: along x to (4, 0), then up to (4, 4).
    std::unique_ptr<CObjPointCloud> guide(
        Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}}));
    // Points near the guide in shuffled order, one far from it.
    std::unique_ptr<CObjPointCloud> cloud(Polyline({{4.1f, 3.5f, 0},
                                                    {0.5f, 0.1f, 0},
                                                    {3.9f, 1.5f, 0},
                                                    {10, 10, 0},
                                                    {2.5f, -0.1f, 0},
                                                    {1.5f, 0.1f, 0},
                                                    {4.1f, 2.5f, 0}}));
    CObjPointCloud out(0, 1);
    // The order follows the length along the guide: (3.9, 1.5) lies about 4 + 1.5 = 5.5 along it,
    // after 2.5 and before 6.5. Sorting by x could not separate the two points at 4.1. The point
    // (10, 10) is about 8.5 from the guide's end, beyond the radius of 1.
    CORVAEditFunc().SortPointsAlongPolyline(*guide, *cloud, out, 1.0f);
    std::vector<std::pair<float, float>> order;
    for (const CORVAPoint* p : out.m_vPoints)
        order.emplace_back(p->x, p->y);
    EXPECT_EQ(order, (std::vector<std::pair<float, float>>{
                         {0.5f, 0.1f}, {1.5f, 0.1f}, {2.5f, -0.1f}, {3.9f, 1.5f}, {4.1f, 2.5f}, {4.1f, 3.5f}}));

    // A guide of one vertex or no radius places nothing.
    std::unique_ptr<CObjPointCloud> single(Polyline({{0, 0, 0}}));
    CObjPointCloud none(0, 1);
    CORVAEditFunc().SortPointsAlongPolyline(*single, *cloud, none, 1.0f);
    // Both calls write to the same output, so the one count below covers the single vertex and the
    // zero radius.
    CORVAEditFunc().SortPointsAlongPolyline(*guide, *cloud, none, 0.0f);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

}   // namespace
