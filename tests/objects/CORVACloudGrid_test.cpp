#include "objects/CORVACloudGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "CloudTestSupport.h"
#include "objects/CObjPtCloud.h"

using orvena::test::Dist2;
using orvena::test::MakePt;
using orvena::test::SeededRandom;

namespace {

const CORVAPt* BruteNearest(const CObjPtCloud& cloud, float x, float y, float z, float maxDistance,
                            const CORVAPt* exclude = nullptr)
{
    const CORVAPt* best = nullptr;
    float bestD2 = 0.0f;
    for (const CORVAPt& p : cloud.m_vPoints) {
        if (&p == exclude)
            continue;
        float d2 = Dist2(p.x, p.y, p.z, x, y, z);
        if (!best || d2 < bestD2) {
            best = &p;
            bestD2 = d2;
        }
    }
    return best && bestD2 <= maxDistance * maxDistance ? best : nullptr;
}

// Cell key of a point as the grid files it.
std::tuple<long, long, long> CellKey(const CObjPtCloud& cloud, const CORVAPt& p, float size)
{
    float bb[6];
    cloud.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    auto c = [size](float v, float lo) {
        return static_cast<long>(std::floor((static_cast<double>(v) - lo) / size));
    };
    return {c(p.x, bb[0]), c(p.y, bb[2]), c(p.z, bb[4])};
}

// Whether the ray start + t·dir (t >= 0) meets the closed box of the cell.
bool RayMeetsCell(const CObjPtCloud& cloud, std::tuple<long, long, long> key, float size, const float* start,
                  const float* dir)
{
    float bb[6];
    cloud.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    const long idx[3] = {std::get<0>(key), std::get<1>(key), std::get<2>(key)};
    double t0 = 0.0, t1 = 1e30;
    for (int a = 0; a < 3; ++a) {
        double lo = bb[2 * a] + static_cast<double>(idx[a]) * size, hi = lo + size;
        if (std::fabs(dir[a]) < 1e-12) {
            if (start[a] < lo || start[a] > hi)
                return false;
            continue;
        }
        double ta = (lo - start[a]) / dir[a], tb = (hi - start[a]) / dir[a];
        t0 = std::max(t0, std::min(ta, tb));
        t1 = std::min(t1, std::max(ta, tb));
    }
    return t0 <= t1;
}

class CloudGridRandom : public ::testing::Test {
protected:
    void SetUp() override { orvena::test::FillRandomCloud(cloud, 3000, 42, 10.0f, 6.0f, 3.0f); }
    CObjPtCloud cloud;
};

}  // namespace

TEST_F(CloudGridRandom, NearestPointMatchesBruteForce)
{
    CORVACloudGrid grid(&cloud, 0.7f);
    SeededRandom rnd(9);
    for (int q = 0; q < 400; ++q) {
        // Inside the box, around it and far outside.
        float spread = q < 200 ? 6.0f : 30.0f;
        float x = rnd.Uniform(-spread, spread), y = rnd.Uniform(-spread, spread), z = rnd.Uniform(-spread, spread);
        float maxDistance = q % 3 == 0 ? 0.3f : (q % 3 == 1 ? 2.0f : 100.0f);
        EXPECT_EQ(grid.FindNearestPoint(x, y, z, maxDistance), BruteNearest(cloud, x, y, z, maxDistance))
            << "query " << q;
    }
    for (int i = 0; i < 3000; i += 7)
        EXPECT_EQ(grid.FindNearestNeighbour(i, 1.0f),
                  BruteNearest(cloud, cloud.m_vPoints[i].x, cloud.m_vPoints[i].y, cloud.m_vPoints[i].z, 1.0f,
                               &cloud.m_vPoints[i]));
}

TEST_F(CloudGridRandom, RadiusQueryMatchesBruteForceInCellOrder)
{
    const float size = 0.6f;
    CORVACloudGrid grid(&cloud, size);
    SeededRandom rnd(10);
    for (int q = 0; q < 100; ++q) {
        float x = rnd.Uniform(-7, 7), y = rnd.Uniform(-5, 5), z = rnd.Uniform(-5, 5);
        float r = rnd.Uniform(0.0f, 2.0f);
        std::vector<CORVAPt*> out = {nullptr};   // appended after what is there
        int n = grid.GetPointsInRadius(x, y, z, out, r);
        ASSERT_EQ(n, static_cast<int>(out.size()));
        ASSERT_EQ(out[0], nullptr);
        std::vector<CORVAPt*> found(out.begin() + 1, out.end());
        std::vector<CORVAPt*> expected;
        for (CORVAPt& p : cloud.m_vPoints)
            if (Dist2(p.x, p.y, p.z, x, y, z) <= r * r)
                expected.push_back(&p);
        std::sort(expected.begin(), expected.end(), [&](const CORVAPt* a, const CORVAPt* b) {
            return std::make_tuple(CellKey(cloud, *a, size), a) < std::make_tuple(CellKey(cloud, *b, size), b);
        });
        EXPECT_EQ(found, expected) << "query " << q;
    }
}

// The ray collects the cells on both sides of every grid plane it crosses,
// with the last plane of each axis moved onto the box face. With a box that
// the cell size divides exactly and no point on its upper faces, every cell
// that holds points lies inside the box, and the collected cells are the
// cells the ray passes through.
TEST_F(CloudGridRandom, NearestAlongLineAmongTheCellsTheRayCrosses)
{
    const float size = 0.5f;
    cloud.SetBoundingBox(-5.0f, 5.0f, -5.0f, 1.0f, -5.0f, -2.0f);
    CORVACloudGrid grid(&cloud, size);
    SeededRandom rnd(12);
    int hits = 0;
    for (int q = 0; q < 200; ++q) {
        float start[3] = {rnd.Uniform(-8, 8), rnd.Uniform(-6, 6), rnd.Uniform(-4, 4)};
        float target[3] = {rnd.Uniform(-4, 4), rnd.Uniform(-2, 2), rnd.Uniform(-1, 1)};
        float dir[3] = {target[0] - start[0], target[1] - start[1], target[2] - start[2]};
        float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        for (float& d : dir)
            d /= len;
        const float limit2 = 0.04f;
        const CORVAPt* expected = nullptr;
        float bestD2 = 0.0f;
        for (const CORVAPt& p : cloud.m_vPoints) {
            const float pos[3] = {p.x, p.y, p.z};
            if (cloud.m_MathCore.SquaredDistancePointLine(pos, start, dir) > limit2)
                continue;
            if (!RayMeetsCell(cloud, CellKey(cloud, p, size), size, start, dir))
                continue;
            float d2 = Dist2(p.x, p.y, p.z, start[0], start[1], start[2]);
            if (!expected || d2 < bestD2) {
                expected = &p;
                bestD2 = d2;
            }
        }
        hits += expected != nullptr;
        EXPECT_EQ(grid.FindNearestPointAlongLine(start, dir, limit2), expected)
            << "query " << q << " start " << start[0] << " " << start[1] << " " << start[2] << " dir " << dir[0]
            << " " << dir[1] << " " << dir[2] << " expected "
            << (expected ? expected->x : 0) << " " << (expected ? expected->y : 0) << " "
            << (expected ? expected->z : 0);
    }
    EXPECT_GT(hits, 30);
}

TEST_F(CloudGridRandom, CellCentrePointsOnePerOccupiedCell)
{
    const float size = 1.3f;
    CORVACloudGrid grid(&cloud, size);
    std::vector<CORVAPt*> out;
    grid.GetCellCentrePoints(out);
    ASSERT_EQ(static_cast<int>(out.size()), grid.GetOccupiedCellCount());
    float bb[6];
    cloud.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    for (const CORVAPt* p : out) {
        auto key = CellKey(cloud, *p, size);
        float cx = bb[0] + (std::get<0>(key) + 0.5f) * size;
        float cy = bb[2] + (std::get<1>(key) + 0.5f) * size;
        float cz = bb[4] + (std::get<2>(key) + 0.5f) * size;
        for (const CORVAPt& q : cloud.m_vPoints) {
            if (CellKey(cloud, q, size) == key) {
                ASSERT_LE(Dist2(p->x, p->y, p->z, cx, cy, cz), Dist2(q.x, q.y, q.z, cx, cy, cz));
            }
        }
    }
}

TEST_F(CloudGridRandom, ConcurrentQueriesMatchSerialOnes)
{
    CORVACloudGrid grid(&cloud, 0.5f);
    const int queries = 2000;
    std::vector<const CORVAPt*> serialNearest(queries), parallelNearest(queries);
    std::vector<std::vector<CORVAPt*>> serialRadius(queries), parallelRadius(queries);
    auto position = [](int q, float* p) {
        SeededRandom rnd(static_cast<uint32_t>(q) + 100u);
        p[0] = rnd.Uniform(-6, 6);
        p[1] = rnd.Uniform(-4, 4);
        p[2] = rnd.Uniform(-3, 3);
    };
    for (int q = 0; q < queries; ++q) {
        float p[3];
        position(q, p);
        serialNearest[q] = grid.FindNearestPoint(p[0], p[1], p[2], 1.5f);
        grid.GetPointsInRadius(p[0], p[1], p[2], serialRadius[q], 0.8f);
    }
#pragma omp parallel for schedule(dynamic, 7) num_threads(8)
    for (int q = 0; q < queries; ++q) {
        float p[3];
        position(q, p);
        parallelNearest[q] = grid.FindNearestPoint(p[0], p[1], p[2], 1.5f);
        grid.GetPointsInRadius(p[0], p[1], p[2], parallelRadius[q], 0.8f);
    }
    EXPECT_EQ(serialNearest, parallelNearest);
    EXPECT_EQ(serialRadius, parallelRadius);
}

TEST(CORVACloudGrid, EqualDistancesGoToTheFirstInShellOrder)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(0, 0, 0));
    cloud.AddPoint(MakePt(3, 3, 3));
    cloud.AddPoint(MakePt(2.5f, 1.5f, 1.5f));   // x face above
    cloud.AddPoint(MakePt(1.5f, 0.5f, 1.5f));   // y face below
    cloud.AddPoint(MakePt(0.5f, 1.5f, 1.5f));   // x face below
    cloud.ComputeBoundingBox();
    CORVACloudGrid grid(&cloud, 1.0f);
    // All three at distance 1 from the middle of cell (1, 1, 1): the lower x
    // face is visited first, though its point comes last in the cloud.
    EXPECT_EQ(grid.FindNearestPoint(1.5f, 1.5f, 1.5f, 2.0f), &cloud.m_vPoints[4]);

    // Within one cell the lower index wins.
    CObjPtCloud same;
    same.AddPoint(MakePt(0.2f, 0.5f, 0.5f));
    same.AddPoint(MakePt(0.8f, 0.5f, 0.5f));
    same.ComputeBoundingBox();
    CORVACloudGrid one(&same, 1.0f);
    EXPECT_EQ(one.FindNearestPoint(0.5f, 0.5f, 0.5f, 1.0f), &same.m_vPoints[0]);
}

TEST(CORVACloudGrid, BoundaryCases)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(1, 1, 1));
    cloud.AddPoint(MakePt(1, 1, 1));   // duplicate
    cloud.AddPoint(MakePt(2, 1, 1));
    cloud.ComputeBoundingBox();
    CORVACloudGrid grid(&cloud, 0.5f);
    EXPECT_EQ(grid.FindNearestPoint(1, 1, 1, 0.0f), &cloud.m_vPoints[0]);
    EXPECT_EQ(grid.FindNearestPoint(1.01f, 1, 1, 0.0f), nullptr);
    EXPECT_EQ(grid.FindNearestPoint(1, 1, 1, -1.0f), nullptr);
    EXPECT_EQ(grid.FindNearestNeighbour(0, 0.1f), &cloud.m_vPoints[1]);
    EXPECT_EQ(grid.FindNearestNeighbour(1, 0.1f), &cloud.m_vPoints[0]);
    EXPECT_EQ(grid.FindNearestNeighbour(2, 0.5f), nullptr);
    EXPECT_EQ(grid.FindNearestNeighbour(3, 5.0f), nullptr);
    // Far outside the grid with a huge limit: found without walking every shell.
    EXPECT_EQ(grid.FindNearestPoint(1e6f, -3e5f, 0, 1e7f), &cloud.m_vPoints[2]);
    EXPECT_EQ(grid.FindNearestPoint(-1e30f, 0, 0, 3e38f), &cloud.m_vPoints[0]);

    std::vector<CORVAPt*> out;
    EXPECT_EQ(grid.GetPointsInRadius(1, 1, 1, out, 0.0f), 2);   // inclusive: both copies
    EXPECT_EQ(grid.GetPointsInRadius(1, 1, 1, out, 1.0f), 5);   // exactly at the radius counts

    CObjPtCloud empty;
    empty.ComputeBoundingBox();
    CORVACloudGrid none(&empty, 1.0f);
    out.clear();
    EXPECT_EQ(none.FindNearestPoint(0, 0, 0, 10.0f), nullptr);
    EXPECT_EQ(none.GetPointsInRadius(0, 0, 0, out, 10.0f), 0);
    const float s[3] = {0, 0, 5}, d[3] = {0, 0, -1};
    EXPECT_EQ(none.FindNearestPointAlongLine(s, d, 1.0f), nullptr);
    none.GetCellCentrePoints(out);
    EXPECT_TRUE(out.empty());
}

TEST(CORVACloudGrid, DimensionsAndCellSizes)
{
    std::vector<CORVAPt> pts = {MakePt(0, 0, 0), MakePt(2.5f, 0, 0)};
    std::vector<CORVAPt*> list = {&pts[0], &pts[1]};
    CORVACloudGrid grid(&list, 1.0f);
    int nx, ny, nz;
    grid.GetCellCounts(nx, ny, nz);
    EXPECT_EQ(nx, 4);   // ceil(2.5) + 1
    EXPECT_EQ(ny, 1);
    EXPECT_EQ(nz, 1);

    std::vector<CORVAPt> same(5, MakePt(3, 4, 5));
    std::vector<CORVAPt*> sameList;
    for (CORVAPt& p : same)
        sameList.push_back(&p);
    CORVACloudGrid point(&sameList, 0.1f);
    point.GetCellCounts(nx, ny, nz);
    EXPECT_EQ(nx * ny * nz, 1);
    std::vector<CORVAPt*> out;
    EXPECT_EQ(point.GetPointsInRadius(3, 4, 5, out, 0.01f), 5);
    EXPECT_EQ(point.FindNearestNeighbour(2, 1.0f), &same[0]);

    CObjPtCloud cloud;
    orvena::test::FillRandomCloud(cloud, 300, 4);
    CORVACloudGrid zero(&cloud, 0.0f), negative(&cloud, -2.0f), unit(&cloud, 1.0f);
    EXPECT_EQ(zero.GetCellSize(), 0.0f);   // kept as requested
    EXPECT_EQ(zero.GetCellEdge(), 1.0f);
    EXPECT_EQ(zero.GetOccupiedCellCount(), unit.GetOccupiedCellCount());
    EXPECT_EQ(negative.GetOccupiedCellCount(), unit.GetOccupiedCellCount());
    EXPECT_EQ(zero.FindNearestPoint(0.3f, 0.2f, 0.1f, 3.0f), unit.FindNearestPoint(0.3f, 0.2f, 0.1f, 3.0f));
}

TEST(CORVACloudGrid, LineQueryLimitIsASquaredDistance)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(0.5f, 0.9f, 0.5f));
    cloud.AddPoint(MakePt(0.5f, 1.5f, 0.5f));
    cloud.AddPoint(MakePt(3.5f, 3.5f, 3.5f));
    cloud.ComputeBoundingBox();   // y from 0.9
    CORVACloudGrid grid(&cloud, 1.0f);
    // A ray below the grid crosses no cell, however near the points are.
    const float below[3] = {-1.0f, 0.0f, 0.5f}, dir[3] = {1, 0, 0};
    std::vector<CORVAPt*> out;
    EXPECT_EQ(grid.GetPointsNearLine(below, dir, 1.0f, out), 0);
    // Through cell (0, 0, 0): the points lie 0.1 and 0.5 from the line.
    const float inside[3] = {-1.0f, 1.0f, 0.5f};
    EXPECT_EQ(grid.GetPointsNearLine(inside, dir, 1.0f, out), 2);
    out.clear();
    EXPECT_EQ(grid.GetPointsNearLine(inside, dir, 0.04f, out), 1);
    EXPECT_EQ(grid.FindNearestPointAlongLine(inside, dir, 1.0f), &cloud.m_vPoints[0]);
}
