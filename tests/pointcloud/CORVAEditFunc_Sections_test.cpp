// Sections, merging and samples of indexed and triangle clouds: what the
// plane section admits and pairs, the crossings of triangle edges, the
// draws of the random sample, the merged box, the grid cells used.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/grids/CObjPointCloudGrid.h"
#include "objects/grids/CObjPointCloudHashGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"
#include "support/TriangCloudTestSupport.h"

namespace {

struct Xyz {
    float x, y, z;
};

std::unique_ptr<CObjPointCloud> Indexed(const std::vector<Xyz>& points)
{
    auto cloud = std::make_unique<CObjPointCloud>(0, 1);
    for (const Xyz& p : points)
        cloud->AddNewPoint(p.x, p.y, p.z);
    cloud->ComputeBoundingBox();
    return cloud;
}

std::vector<Xyz> PointsOf(const CObjPointCloud& cloud)
{
    std::vector<Xyz> points;
    for (const CORVAPoint* p : cloud.m_vPoints)
        points.push_back({p->x, p->y, p->z});
    return points;
}

// A 4 x 4 grid of spacing 1 at z = +0.1 and the same at z = -0.1.
std::vector<Xyz> TwoLayers()
{
    std::vector<Xyz> points;
    for (const float z : {0.1f, -0.1f})
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                points.push_back({static_cast<float>(i), static_cast<float>(j), z});
    return points;
}

// A scattered plane-crossing cloud with no ties among its distances.
std::vector<Xyz> Scattered(int n)
{
    std::vector<Xyz> points;
    uint32_t state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < n; ++i) {
        const float x = 10.0f * next(), y = 10.0f * next(), z = next() - 0.5f;
        points.push_back({x, y, z});
    }
    return points;
}

const float kP[3] = {0.0f, 0.0f, 0.0f};
const float kN[3] = {0.0f, 0.0f, 1.0f};

TEST(SectionIndexedCloudByPlane, AdmitsAndPairsAsTheHalfWidthSays)
{
    struct Case {
        const char* what;
        std::vector<Xyz> points;
        float halfWidth;
        int result;
        size_t count;
    };
    std::vector<Xyz> withOnPlane = TwoLayers();
    withOnPlane.push_back({7.0f, 7.0f, 0.0f});
    std::vector<Xyz> lonely = {{0.0f, 0.0f, 0.1f}, {5.0f, 0.0f, -0.1f}};
    const std::vector<Case> cases = {
        {"half-width 0 admits nothing, not even a point on the plane", withOnPlane, 0.0f, 0, 0},
        {"every upper point pairs with the one below", TwoLayers(), 0.5f, 1, 16},
        {"a point on the plane is taken unchanged", withOnPlane, 0.5f, 1, 17},
        {"a slab too thin for the layers", TwoLayers(), 0.05f, 0, 0},
        {"partners farther than twice the half-width", lonely, 0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        auto cloud = Indexed(c.points);
        CObjPointCloud output(0, 1);
        EXPECT_EQ(CORVAEditFunc().SectionIndexedCloudByPlane(*cloud, output, kP, kN, c.halfWidth), c.result) << c.what;
        ASSERT_EQ(output.m_vPoints.size(), c.count) << c.what;
        for (const Xyz& p : PointsOf(output))
            EXPECT_EQ(p.z, 0.0f) << c.what;
    }
}

TEST(SectionIndexedCloudByPlane, AgreesWithTheRecordCloudSection)
{
    // Both sections pair the same points; only the grids differ.
    const std::vector<Xyz> points = Scattered(3000);
    auto indexed = Indexed(points);
    CObjPtCloud record;
    for (const Xyz& p : points) {
        CORVAPt q;
        q.x = p.x;
        q.y = p.y;
        q.z = p.z;
        record.AddPoint(q);
    }
    record.ComputeBoundingBox();
    const float N[3] = {0.0f, 0.0f, 2.0f};   // not of unit length: the slab is half as thick
    CObjPointCloud fromIndexed(0, 1);
    CObjPtCloud fromRecord;
    CORVAEditFunc edit;
    ASSERT_EQ(edit.SectionIndexedCloudByPlane(*indexed, fromIndexed, kP, N, 0.4f), 1);
    ASSERT_EQ(edit.SectionCloudByPlane(record, fromRecord, kP, N, 0.4f), 1);
    ASSERT_EQ(fromIndexed.GetNumPoints(), fromRecord.GetNumPoints());
    EXPECT_GT(fromIndexed.GetNumPoints(), 10);
    for (int i = 0; i < fromIndexed.GetNumPoints(); ++i) {
        EXPECT_EQ(fromIndexed.GetPoint(i)->x, fromRecord.m_vPoints[i].x) << i;
        EXPECT_EQ(fromIndexed.GetPoint(i)->y, fromRecord.m_vPoints[i].y) << i;
        EXPECT_NEAR(fromIndexed.GetPoint(i)->z, 0.0f, 1e-6f) << i;
    }
}

TEST(FindCrossingPartnerIndexed, TakesTheNearestOfTheOtherSideOnceAndKeepsTakenPartnersChoosable)
{
    // Marks: an upper point (+1), two lower ones (-1) at 0.3 and 0.2, and a
    // second upper point that finds the same partner after it was taken.
    auto scratch = Indexed({{0.0f, 0.0f, 0.1f}, {0.3f, 0.0f, -0.1f}, {0.2f, 0.0f, -0.1f}, {0.25f, 0.0f, 0.1f}});
    const int marks[] = {1, -1, -1, 1};
    for (int i = 0; i < 4; ++i)
        scratch->GetPoint(i)->mark = marks[i];
    CObjPointCloudGrid* grid = scratch->GetGrid(0.0f);
    CORVAEditFunc edit;
    float q[3];
    ASSERT_EQ(edit.FindCrossingPartnerIndexed(*scratch, *grid, 0, 1.0f, q), 1);
    EXPECT_EQ(q[0], 0.2f);
    EXPECT_EQ(scratch->GetPoint(2)->mark, -2);
    // A taken partner starts no search of its own ...
    EXPECT_EQ(edit.FindCrossingPartnerIndexed(*scratch, *grid, 2, 1.0f, q), 255);
    // ... but can still be chosen.
    ASSERT_EQ(edit.FindCrossingPartnerIndexed(*scratch, *grid, 3, 1.0f, q), 1);
    EXPECT_EQ(q[0], 0.2f);
    // Nothing of the other side within the radius.
    EXPECT_EQ(edit.FindCrossingPartnerIndexed(*scratch, *grid, 1, 0.1f, q), 255);
}

TEST(SectionTriangCloudByPlane, CutsEveryTrianglesEdgesAndNotItsCornersOnThePlane)
{
    CObjTriangCloud cube(0, true);
    orvena::test::FillSoup(cube, orvena::test::CubeFacets(1.0f));
    struct Case {
        float height;
        int result;
        size_t count;
    };
    // Four side faces, two triangles each, two crossed edges per triangle;
    // a plane through the bottom corners crosses nothing.
    for (const Case& c : {Case{0.5f, 1, 16}, Case{0.0f, 0, 0}, Case{2.0f, 0, 0}}) {
        const float P[3] = {0.0f, 0.0f, c.height};
        CObjPointCloud output(0, 1);
        EXPECT_EQ(CORVAEditFunc().SectionTriangCloudByPlane(cube, output, P, kN), c.result) << c.height;
        ASSERT_EQ(output.m_vPoints.size(), c.count) << c.height;
        for (const Xyz& p : PointsOf(output)) {
            EXPECT_FLOAT_EQ(p.z, c.height);
            EXPECT_TRUE(p.x == 0.0f || p.x == 1.0f || p.y == 0.0f || p.y == 1.0f);
        }
    }
}

TEST(SampleIndexedCloudRandomly, DrawsTwoFifteenBitValuesPerIndexSeededWithThePointCount)
{
    std::vector<Xyz> points;
    for (int i = 0; i < 50; ++i)
        points.push_back({static_cast<float>(i), 0.0f, 0.0f});
    auto source = Indexed(points);
    auto expectedIndex = [](int m) {
        const int first = CORVARandom::NextRaw();
        return (first * 32768 + CORVARandom::NextRaw()) % m;
    };

    // With repetition: the indices as drawn.
    CObjPointCloud repeated(0, 1);
    CORVAEditFunc().SampleIndexedCloudRandomly(*source, repeated, 20, true);
    CORVARandom::SeedGenerator(50u);
    ASSERT_EQ(repeated.GetNumPoints(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(repeated.GetPoint(i)->x, static_cast<float>(expectedIndex(50))) << i;

    // Without: distinct points, the drawn ones marked 1 and the others -1.
    CObjPointCloud distinct(0, 1);
    CORVAEditFunc().SampleIndexedCloudRandomly(*source, distinct, 30, false);
    ASSERT_EQ(distinct.GetNumPoints(), 30);
    std::vector<int> taken(50, 0);
    for (const Xyz& p : PointsOf(distinct))
        ++taken[static_cast<size_t>(p.x)];
    for (int i = 0; i < 50; ++i) {
        EXPECT_LE(taken[i], 1) << i;
        EXPECT_EQ(source->GetPoint(i)->mark, taken[i] ? 1 : -1) << i;
    }

    // A size at or above the count copies every point in order.
    for (const int n : {50, 51, CORVAEditFunc::CopyAllSampleSize}) {
        CObjPointCloud all(0, 1);
        CORVAEditFunc().SampleIndexedCloudRandomly(*source, all, n, false);
        ASSERT_EQ(all.GetNumPoints(), 50);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(all.GetPoint(i)->x, static_cast<float>(i));
    }
}

TEST(MergeIndexedClouds, AppendsInListOrderAndTakesTheUnionOfTheBoxes)
{
    auto a = Indexed({{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}});
    auto b = Indexed({{5.0f, -2.0f, 0.5f}});
    // A stored box wider than the points counts as it stands.
    b->SetBoundingBox(4.0f, 6.0f, -3.0f, -1.0f, 0.0f, 9.0f);
    CObjPointCloud out(0, 1);
    CORVAEditFunc().MergeIndexedClouds(out, {a.get(), b.get()});
    ASSERT_EQ(out.GetNumPoints(), 3);
    EXPECT_EQ(out.GetPoint(2)->x, 5.0f);
    float box[6];
    out.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float expected[6] = {0.0f, 6.0f, -3.0f, 1.0f, 0.0f, 9.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(box[k], expected[k]) << k;
}

TEST(SampleIndexedCloudByGrid, UsesAnExistingHashGridsCellSize)
{
    std::vector<Xyz> points;
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
            points.push_back({0.1f + static_cast<float>(i), 0.1f + static_cast<float>(j), 0.0f});
    struct Case {
        float existing;   // 0: no grid before
        float requested;
        int cells;
    };
    for (const Case& c : {Case{0.0f, 2.0f, 25}, Case{5.0f, 2.0f, 4}, Case{0.0f, 5.0f, 4}}) {
        auto source = Indexed(points);
        if (c.existing > 0.0f)
            source->GetHashGrid(c.existing);
        CObjPointCloud out(0, 1);
        CORVAEditFunc().SampleIndexedCloudByGrid(*source, out, c.requested);
        EXPECT_EQ(out.GetNumPoints(), c.cells) << c.existing << " " << c.requested;
    }
}

}   // namespace

namespace {

TEST(SampleIndexedCloudRandomly, EmptySlotsOfABorrowingCloudAreNeverWaitedFor)
{
    // Five slots, two empty: a sample of four cannot find a fourth point
    // and takes the three there are.
    CORVAPoint a(1, 0, 0), b(2, 0, 0), c(3, 0, 0);
    CObjPointCloud borrowing(0, 0);
    for (CORVAPoint* p : {&a, static_cast<CORVAPoint*>(nullptr), &b, static_cast<CORVAPoint*>(nullptr), &c})
        borrowing.m_vPoints.push_back(p);
    CObjPointCloud out(0, 1);
    CORVAEditFunc().SampleIndexedCloudRandomly(borrowing, out, 4, false);
    EXPECT_EQ(PointsOf(out).size(), 3u);
    borrowing.RemoveAllPoints();
}

}   // namespace
