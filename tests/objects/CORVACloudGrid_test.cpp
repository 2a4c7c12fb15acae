#include "objects/grids/CORVACloudGrid.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "support/PointSets.h"

using orvena::test::Dist2;
using orvena::test::MakePt;
using orvena::test::SeededRandom;

namespace {

using Key = std::tuple<long, long, long>;

// Cell of a position as the grid files it (single precision).
Key CellKey(const CORVACloudGrid& grid, float x, float y, float z)
{
    float b[6];
    grid.GetBounds(b);
    const float s = grid.GetCellSize();
    return {static_cast<long>(std::floor((x - b[0]) / s)), static_cast<long>(std::floor((y - b[2]) / s)),
            static_cast<long>(std::floor((z - b[4]) / s))};
}
Key CellKey(const CORVACloudGrid& grid, const CORVAPt& p) { return CellKey(grid, p.x, p.y, p.z); }

// Brute-force nearest among the points passing `accept`; the lower index on
// ties.
const CORVAPt* BruteNearest(const std::vector<CORVAPt*>& points, float x, float y, float z, float maxDistance,
                            const std::function<bool(const CORVAPt&)>& accept = nullptr)
{
    const CORVAPt* best = nullptr;
    float bestD2 = 0.0f;
    for (const CORVAPt* p : points) {
        if (accept && !accept(*p))
            continue;
        float d2 = Dist2(p->x, p->y, p->z, x, y, z);
        if (!best || d2 < bestD2) {
            best = p;
            bestD2 = d2;
        }
    }
    return best && bestD2 <= maxDistance * maxDistance ? best : nullptr;
}

// Positions (list index or cloud index) of the points passing `keep`, in the
// order of the range queries: cell (i, j, k) ascending, then index.
std::vector<int> BruteRange(const CORVACloudGrid& grid, const std::vector<CORVAPt*>& points,
                            const std::function<bool(const CORVAPt&)>& keep)
{
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        if (keep(*points[i]))
            found.push_back(i);
    std::stable_sort(found.begin(), found.end(),
                     [&](int a, int b) { return CellKey(grid, *points[a]) < CellKey(grid, *points[b]); });
    return found;
}

float Dot(const CORVAPt& p, const float* n) { return p.nx * n[0] + p.ny * n[1] + p.nz * n[2]; }

// Whether the ray start + t·dir (t >= 0) meets the closed box of the cell.
bool RayMeetsCell(const CORVACloudGrid& grid, Key key, const float* start, const float* dir)
{
    float bb[6];
    grid.GetBounds(bb);
    const float size = grid.GetCellSize();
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

void RandomUnit(SeededRandom& rnd, float* n)
{
    float len = 0.0f;
    do {
        for (int a = 0; a < 3; ++a)
            n[a] = rnd.Uniform(-1.0f, 1.0f);
        len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    } while (len < 0.1f || len > 1.0f);
    for (int a = 0; a < 3; ++a)
        n[a] /= len;
}

// 3000 points in [-5, 5) x [-5, 1) x [-5, -2) with random unit normals and
// tags 0, 1 or 2.
class CloudGridRandom : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::test::FillRandomCloud(cloud, 3000, 42, 10.0f, 6.0f, 3.0f);
        SeededRandom rnd(43);
        for (CORVAPt& p : cloud.m_vPoints) {
            float n[3];
            RandomUnit(rnd, n);
            p.nx = n[0];
            p.ny = n[1];
            p.nz = n[2];
            p.tag = rnd.Index(3);
        }
        cloud.GetPointPointers(pointers);
    }
    CObjPtCloud cloud;
    std::vector<CORVAPt*> pointers;   // cloud order
};

}   // namespace

TEST_F(CloudGridRandom, NearestQueriesMatchBruteForce)
{
    CORVACloudGrid grid(&cloud, 0.7f);
    SeededRandom rnd(9);
    for (int q = 0; q < 400; ++q) {
        // Inside the box, around it and far outside.
        const float spread = q < 200 ? 6.0f : 30.0f;
        const float x = rnd.Uniform(-spread, spread), y = rnd.Uniform(-spread, spread),
                    z = rnd.Uniform(-spread, spread);
        const float maxDistance = q % 3 == 0 ? 0.3f : (q % 3 == 1 ? 2.0f : 100.0f);
        float n[3];
        RandomUnit(rnd, n);
        const float minDot = rnd.Uniform(-0.5f, 0.9f);
        const int mark = q % 3;
        EXPECT_EQ(grid.FindNearestPoint(x, y, z, maxDistance), BruteNearest(pointers, x, y, z, maxDistance))
            << "query " << q;
        EXPECT_EQ(grid.FindNearestPointWithNormal(x, y, z, n[0], n[1], n[2], maxDistance, minDot),
                  BruteNearest(pointers, x, y, z, maxDistance, [&](const CORVAPt& p) { return Dot(p, n) >= minDot; }))
            << "query " << q;
        EXPECT_EQ(grid.FindNearestPointWithMark(x, y, z, mark, maxDistance),
                  BruteNearest(pointers, x, y, z, maxDistance, [&](const CORVAPt& p) { return p.tag == mark; }))
            << "query " << q;
    }
    for (int i = 0; i < 3000; i += 7) {
        const CORVAPt& self = cloud.m_vPoints[i];
        EXPECT_EQ(grid.FindNearestNeighbour(i, 1.0f),
                  BruteNearest(pointers, self.x, self.y, self.z, 1.0f, [&](const CORVAPt& p) { return &p != &self; }));
        EXPECT_EQ(grid.FindNearestMarkedNeighbour(i, 1.5f),
                  BruteNearest(pointers, self.x, self.y, self.z, 1.5f,
                               [&](const CORVAPt& p) { return &p != &self && p.tag == 1; }));
    }
}

// A grid of the cells around a few points files only those cells' points,
// and answers those points' nearest queries within one cell as the whole
// grid does.
TEST_F(CloudGridRandom, GridAroundPointsAnswersTheirNearQueries)
{
    std::vector<int32_t> near;
    for (int i = 5; i < 3000; i += 97)
        near.push_back(i);
    for (const float cell : {0.7f, 1.6f}) {
        SCOPED_TRACE(cell);
        CORVACloudGrid whole(&cloud, cell);
        CORVACloudGrid around(&cloud, cell, near, 1);
        EXPECT_GT(around.GetPointCount(), static_cast<int>(near.size()));
        // At the larger cell the samples' neighbour cells cover the box.
        if (cell < 1.0f) {
            EXPECT_LT(around.GetPointCount(), 3000);
        }
        for (const int32_t i : near)
            for (const float maxDistance : {0.5f * cell, cell}) {
                EXPECT_EQ(around.FindNearestNeighbour(i, maxDistance), whole.FindNearestNeighbour(i, maxDistance))
                    << "point " << i;
                EXPECT_EQ(around.FindNearestMarkedNeighbour(i, maxDistance),
                          whole.FindNearestMarkedNeighbour(i, maxDistance))
                    << "point " << i;
            }
    }
}

// Points on and just beside the rim and the end discs of cylinders, far
// from the origin as well: the query takes exactly the points the segment
// test of the math core takes, whatever the rounding at the boundary.
TEST(CloudGridCylinder, BoundaryPointsAreTakenAsTheSegmentTestTakesThem)
{
    CORVAMathCore math;
    SeededRandom rnd(21);
    for (int q = 0; q < 40; ++q) {
        const float offset = q % 2 ? 700.0f : 0.0f;
        const float c[3] = {offset + rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), offset + rnd.Uniform(-1, 1)};
        float axis[3];
        RandomUnit(rnd, axis);
        // A unit vector across the axis.
        float u[3] = {axis[1], -axis[0], 0.0f};
        if (std::fabs(axis[2]) > 0.9f)
            u[0] = 0.0f, u[1] = axis[2], u[2] = -axis[1];
        const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (float& v : u)
            v /= ul;
        const float r = rnd.Uniform(0.01f, 0.3f), h = rnd.Uniform(0.01f, 0.3f);
        CObjPtCloud cloud;
        for (float rho : {0.0f, 0.5f * r, r, std::nextafter(r, 0.0f), std::nextafter(r, 1.0f), r * 1.0001f})
            for (float s : {0.0f, h, -h, std::nextafter(h, 0.0f), std::nextafter(h, 1.0f), -h * 1.0001f})
                for (int k = 0; k < 3; ++k) {
                    const float w = static_cast<float>(k) * 2.0943952f;
                    const float side[3] = {std::cos(w) * u[0], std::cos(w) * u[1], std::cos(w) * u[2]};
                    CORVAPt p = MakePt(c[0] + s * axis[0] + rho * side[0], c[1] + s * axis[1] + rho * side[1],
                                       c[2] + s * axis[2] + rho * side[2], axis[0], axis[1], axis[2]);
                    cloud.AddPoint(p);
                }
        cloud.ComputeBoundingBox();
        CORVACloudGrid grid(&cloud, 0.2f);
        std::vector<CORVAPt*> pointers;
        cloud.GetPointPointers(pointers);
        const float A[3] = {c[0] - h * axis[0], c[1] - h * axis[1], c[2] - h * axis[2]};
        const float B[3] = {c[0] + h * axis[0], c[1] + h * axis[1], c[2] + h * axis[2]};
        const std::vector<int> expected = BruteRange(grid, pointers, [&](const CORVAPt& p) {
            const float P[3] = {p.x, p.y, p.z};
            return math.IsPointNearSegment(P, A, B, r);
        });
        std::vector<CORVAPt*> out;
        grid.GetPointsInCylinder(c[0], c[1], c[2], axis[0], axis[1], axis[2], out, r, h, 0.5f);
        std::vector<CORVAPt*> want;
        for (int i : expected)
            want.push_back(pointers[i]);
        EXPECT_EQ(out, want) << "query " << q;
        EXPECT_GT(want.size(), 0u);
        EXPECT_LT(want.size(), pointers.size());
    }
}

// Clusters of 1 to 13 points (every length of a run of cells, four-point
// groups and the points left over) around cylinders of zero, short and long
// half-length, with the bitmap lookup (a box of 1 mm in cells of 0.05) and
// with the hash table (a box of 600 mm): the query takes the points the
// segment test and the normal test take, in cell order. An axis that is not
// finite takes nothing.
TEST(CloudGridCylinder, ClustersOfEverySizeAsTheSegmentTestTakesThem)
{
    CORVAMathCore math;
    SeededRandom rnd(77);
    for (const float extent : {0.5f, 300.0f})
        for (int n = 1; n <= 13; ++n)
            for (const float h : {0.0f, 0.02f, 0.3f}) {
                CObjPtCloud cloud;
                for (int p = 0; p < n; ++p) {
                    float normal[3];
                    RandomUnit(rnd, normal);
                    cloud.AddPoint(MakePt(rnd.Uniform(-0.04f, 0.04f), rnd.Uniform(-0.04f, 0.04f),
                                          rnd.Uniform(-0.06f, 0.06f), normal[0], normal[1], normal[2]));
                }
                // The box reaches beyond the cluster, so that the cells lie
                // inside it.
                cloud.AddPoint(MakePt(-extent, -extent, -extent));
                cloud.AddPoint(MakePt(extent, extent, extent));
                cloud.ComputeBoundingBox();
                CORVACloudGrid grid(&cloud, 0.05f);
                std::vector<CORVAPt*> pointers;
                cloud.GetPointPointers(pointers);
                for (int q = 0; q < 4; ++q) {
                    float axis[3];
                    RandomUnit(rnd, axis);
                    const float c[3] = {rnd.Uniform(-0.01f, 0.01f), rnd.Uniform(-0.01f, 0.01f),
                                        rnd.Uniform(-0.01f, 0.01f)};
                    const float r = q == 0 ? 0.1f : rnd.Uniform(0.005f, 0.05f);
                    const float minDot = q == 0 ? -2.0f : rnd.Uniform(-0.5f, 0.5f);
                    const float A[3] = {c[0] - h * axis[0], c[1] - h * axis[1], c[2] - h * axis[2]};
                    const float B[3] = {c[0] + h * axis[0], c[1] + h * axis[1], c[2] + h * axis[2]};
                    std::vector<CORVAPt*> want;
                    for (int i : BruteRange(grid, pointers, [&](const CORVAPt& p) {
                             const float P[3] = {p.x, p.y, p.z};
                             return math.IsPointNearSegment(P, A, B, r) && Dot(p, axis) >= minDot;
                         }))
                        want.push_back(pointers[i]);
                    std::vector<CORVAPt*> out;
                    grid.GetPointsInCylinder(c[0], c[1], c[2], axis[0], axis[1], axis[2], out, r, h, minDot);
                    EXPECT_EQ(out, want) << "box " << extent << ", " << n << " points, half-length " << h;
                    // The widest, longest cylinder holds the whole cluster.
                    if (q == 0 && h == 0.3f) {
                        EXPECT_EQ(out.size(), static_cast<size_t>(n));
                    }
                }
                const float nan = std::numeric_limits<float>::quiet_NaN();
                const float inf = std::numeric_limits<float>::infinity();
                for (const float bad : {nan, inf}) {
                    std::vector<CORVAPt*> out;
                    grid.GetPointsInCylinder(0.0f, 0.0f, 0.0f, bad, 0.0f, 1.0f, out, 0.1f, h, -2.0f);
                    EXPECT_TRUE(out.empty()) << "axis " << bad << ", half-length " << h;
                }
            }
}

// Grids of many occupied cells (20,000 points, cells a tenth of the cloud's
// side): the range queries still list their points in cell order (i, j, k
// ascending, then index), with the bitmap lookup (a box of the cloud) and
// with the hash table (corner points 600 mm apart, cell numbers of 41 bits).
TEST(CORVACloudGrid, ManyCellsKeepTheRangeQueriesInCellOrder)
{
    for (const float extent : {0.0f, 300.0f}) {
        CObjPtCloud cloud;
        orvena::test::FillRandomCloud(cloud, 20000, 91, 2.0f, 2.0f, 2.0f, -1.0f);
        if (extent > 0.0f) {
            cloud.AddPoint(MakePt(-extent, -extent, -extent));
            cloud.AddPoint(MakePt(extent, extent, extent));
            cloud.ComputeBoundingBox();
        }
        CORVACloudGrid grid(&cloud, 0.05f);
        ASSERT_GT(grid.GetOccupiedCellCount(), 10000);
        std::vector<CORVAPt*> pointers;
        cloud.GetPointPointers(pointers);
        SeededRandom rnd(92);
        for (int q = 0; q < 8; ++q) {
            const float x = rnd.Uniform(-1, 1), y = rnd.Uniform(-1, 1), z = rnd.Uniform(-1, 1);
            const float r = rnd.Uniform(0.1f, 0.6f);
            std::vector<CORVAPt*> want;
            for (int i :
                 BruteRange(grid, pointers, [&](const CORVAPt& p) { return Dist2(p.x, p.y, p.z, x, y, z) <= r * r; }))
                want.push_back(pointers[i]);
            std::vector<CORVAPt*> out;
            grid.GetPointsInRadius(x, y, z, out, r);
            EXPECT_EQ(out, want) << "box " << extent << ", query " << q;
            EXPECT_GT(want.size(), 10u);
        }
    }
}

// Radius, cylinder and list-mode range queries in both modes: the points in
// cell order (i, j, k ascending, then index), appended after what the output
// held. In list mode the pointers are shuffled, so positions and cloud
// indices differ.
TEST_F(CloudGridRandom, RangeQueriesMatchBruteForceInCellOrder)
{
    std::vector<CORVAPt*> shuffled = pointers;
    SeededRandom mix(5);
    for (size_t i = shuffled.size() - 1; i > 0; --i)
        std::swap(shuffled[i], shuffled[static_cast<size_t>(mix.Index(static_cast<int>(i) + 1))]);
    const float size = 0.6f;
    CORVACloudGrid cloudGrid(&cloud, size);
    CORVACloudGrid listGrid(&shuffled, size);
    CORVAMathCore math;
    SeededRandom rnd(10);
    for (int q = 0; q < 60; ++q) {
        const CORVACloudGrid& grid = q % 2 ? listGrid : cloudGrid;
        const std::vector<CORVAPt*>& points = q % 2 ? shuffled : pointers;
        CORVAPt record = MakePt(rnd.Uniform(-7, 7), rnd.Uniform(-7, 3), rnd.Uniform(-7, 0));
        float axis[3];
        RandomUnit(rnd, axis);
        record.nx = axis[0];
        record.ny = axis[1];
        record.nz = axis[2];
        const float x = record.x, y = record.y, z = record.z;
        const float r = q == 0 ? 0.0f : rnd.Uniform(0.0f, 2.0f);
        const float h = rnd.Uniform(0.0f, 2.0f);
        const float minDot = q % 5 == 0 ? -2.0f : rnd.Uniform(-0.8f, 0.8f);
        auto inRadius = [&](const CORVAPt& p) { return Dist2(p.x, p.y, p.z, x, y, z) <= r * r; };
        auto inCylinder = [&](const CORVAPt& p) {
            const float P[3] = {p.x, p.y, p.z};
            const float A[3] = {x - h * axis[0], y - h * axis[1], z - h * axis[2]};
            const float B[3] = {x + h * axis[0], y + h * axis[1], z + h * axis[2]};
            return math.IsPointNearSegment(P, A, B, r) && Dot(p, axis) >= minDot;
        };
        auto pointersOf = [&](const std::vector<int>& idx) {
            std::vector<CORVAPt*> out = {nullptr};
            for (int i : idx)
                out.push_back(points[i]);
            return out;
        };
        const std::vector<int> radius = BruteRange(grid, points, inRadius);
        const std::vector<int> radiusNormal =
            BruteRange(grid, points, [&](const CORVAPt& p) { return inRadius(p) && Dot(p, axis) >= minDot; });
        const std::vector<int> cylinder = BruteRange(grid, points, inCylinder);

        std::vector<CORVAPt*> out = {nullptr};
        EXPECT_EQ(grid.GetPointsInRadius(x, y, z, out, r), static_cast<int>(radius.size()) + 1);
        EXPECT_EQ(out, pointersOf(radius)) << "query " << q;
        out = {nullptr};
        grid.GetPointsInRadiusWithNormal(x, y, z, axis[0], axis[1], axis[2], out, r, minDot);
        EXPECT_EQ(out, pointersOf(radiusNormal)) << "query " << q;
        out = {nullptr};
        EXPECT_EQ(grid.GetPointsInCylinder(x, y, z, axis[0], axis[1], axis[2], out, r, h, minDot),
                  static_cast<int>(cylinder.size()) + 1);
        EXPECT_EQ(out, pointersOf(cylinder)) << "query " << q;

        std::vector<int32_t> indices = {-5};
        out = {nullptr};
        EXPECT_EQ(grid.GetPointsInNormalCylinder(record, indices, out, r, h, minDot),
                  static_cast<int>(cylinder.size()) + 1);
        EXPECT_EQ(out, pointersOf(cylinder));
        EXPECT_EQ(std::vector<int32_t>(indices.begin() + 1, indices.end()),
                  std::vector<int32_t>(cylinder.begin(), cylinder.end()));
        indices = {-5};
        out = {nullptr};
        grid.GetListPointsInNormalCylinder(record, indices, out, r, h, minDot);
        EXPECT_EQ(out, pointersOf(cylinder));
        EXPECT_EQ(std::vector<int32_t>(indices.begin() + 1, indices.end()),
                  std::vector<int32_t>(cylinder.begin(), cylinder.end()));
        indices = {-5};
        EXPECT_EQ(grid.GetListPointIndicesInNormalCylinder(record, indices, r, h, minDot),
                  static_cast<int>(cylinder.size()) + 1);
        EXPECT_EQ(std::vector<int32_t>(indices.begin() + 1, indices.end()),
                  std::vector<int32_t>(cylinder.begin(), cylinder.end()));
        indices = {-5};
        out = {nullptr};
        EXPECT_EQ(grid.GetListPointsInRadiusWithNormal(record, indices, out, r, minDot),
                  static_cast<int>(radiusNormal.size()) + 1);
        EXPECT_EQ(out, pointersOf(radiusNormal));
        EXPECT_EQ(std::vector<int32_t>(indices.begin() + 1, indices.end()),
                  std::vector<int32_t>(radiusNormal.begin(), radiusNormal.end()));
    }
}

// The ray collects the cells on both sides of every grid plane it crosses,
// with the last plane of each axis moved onto the box face. With a box that
// the cell size divides exactly and no point on its upper faces, every cell
// that holds points lies inside the box, and the collected cells are the
// cells the ray passes through.
// The index query appends, in the order of the pointer query, the indices of
// the cloud's points or the positions in the list: on a box small enough for
// the bitmap lookup (cell 0.6) and on one that takes the hash table (0.02).
TEST_F(CloudGridRandom, IndexRangeQueryListsThePointQuerysPointsInItsOrder)
{
    std::vector<CORVAPt*> shuffled = pointers;
    SeededRandom mix(6);
    for (size_t i = shuffled.size() - 1; i > 0; --i)
        std::swap(shuffled[i], shuffled[static_cast<size_t>(mix.Index(static_cast<int>(i) + 1))]);
    for (const float size : {0.6f, 0.02f}) {
        CORVACloudGrid cloudGrid(&cloud, size);
        CORVACloudGrid listGrid(&shuffled, size);
        SeededRandom rnd(11);
        for (int q = 0; q < 40; ++q) {
            const CORVACloudGrid& grid = q % 2 ? listGrid : cloudGrid;
            const std::vector<CORVAPt*>& points = q % 2 ? shuffled : pointers;
            const float x = rnd.Uniform(-6, 6), y = rnd.Uniform(-6, 2), z = rnd.Uniform(-6, -1);
            const float r = q < 2 ? -1.0f : rnd.Uniform(0.0f, 15.0f * size);
            std::vector<int32_t> indices = {-7};
            const int count = grid.GetIndicesInRadius(x, y, z, indices, r);
            std::vector<int32_t> expected = {-7};
            if (r >= 0.0f)
                for (int i :
                     BruteRange(grid, points, [&](const CORVAPt& p) { return Dist2(p.x, p.y, p.z, x, y, z) <= r * r; }))
                    expected.push_back(i);
            EXPECT_EQ(count, static_cast<int>(expected.size())) << "size " << size << ", query " << q;
            EXPECT_EQ(indices, expected) << "size " << size << ", query " << q;
        }
    }
}

TEST_F(CloudGridRandom, LineQueriesAmongTheCellsTheRayCrosses)
{
    cloud.SetBoundingBox(-5.0f, 5.0f, -5.0f, 1.0f, -5.0f, -2.0f);
    CORVACloudGrid grid(&cloud, 0.5f);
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
        const CORVAPt* nearestToStart = nullptr;
        const CORVAPt* nearestToLine = nullptr;
        float bestStart2 = 0.0f, bestLine2 = 0.0f;
        int candidates = 0;
        for (const CORVAPt& p : cloud.m_vPoints) {
            const float pos[3] = {p.x, p.y, p.z};
            const float line2 = cloud.m_MathCore.SquaredDistancePointLine(pos, start, dir);
            if (line2 > limit2 || !RayMeetsCell(grid, CellKey(grid, p), start, dir))
                continue;
            ++candidates;
            const float start2 = Dist2(p.x, p.y, p.z, start[0], start[1], start[2]);
            if (!nearestToStart || start2 < bestStart2) {
                nearestToStart = &p;
                bestStart2 = start2;
            }
            if (!nearestToLine || line2 < bestLine2) {
                nearestToLine = &p;
                bestLine2 = line2;
            }
        }
        hits += nearestToStart != nullptr;
        std::vector<CORVAPt*> near;
        EXPECT_EQ(grid.GetPointsNearLine(start, dir, limit2, near), candidates) << "query " << q;
        EXPECT_EQ(grid.FindNearestPointAlongLine(start, dir, limit2), nearestToStart) << "query " << q;
        float toStart2 = -1.0f, toLine2 = -1.0f;
        EXPECT_EQ(grid.FindNearestPointToLine(start, dir, limit2, &toStart2, &toLine2), nearestToLine);
        if (nearestToLine) {
            EXPECT_EQ(toStart2,
                      Dist2(nearestToLine->x, nearestToLine->y, nearestToLine->z, start[0], start[1], start[2]));
            EXPECT_EQ(toLine2, bestLine2);
        } else {
            EXPECT_EQ(toStart2, -1.0f);   // untouched
            EXPECT_EQ(toLine2, -1.0f);
        }
    }
    EXPECT_GT(hits, 30);
}

TEST_F(CloudGridRandom, CellCentrePointsOnePerOccupiedCellInCreationOrder)
{
    CORVACloudGrid grid(&cloud, 1.3f);
    std::vector<CORVAPt*> out = {nullptr};
    grid.GetCellCentrePoints(out);
    ASSERT_EQ(static_cast<int>(out.size()), grid.GetOccupiedCellCount() + 1);
    // Cells are created in the order their first points appear.
    std::vector<Key> order;
    std::map<Key, std::vector<const CORVAPt*>> members;
    for (const CORVAPt& p : cloud.m_vPoints) {
        Key key = CellKey(grid, p);
        if (members[key].empty())
            order.push_back(key);
        members[key].push_back(&p);
    }
    float b[6];
    grid.GetBounds(b);
    const float s = grid.GetCellSize();
    for (size_t c = 0; c < order.size(); ++c) {
        const float cx = b[0] + (std::get<0>(order[c]) + 0.5f) * s;
        const float cy = b[2] + (std::get<1>(order[c]) + 0.5f) * s;
        const float cz = b[4] + (std::get<2>(order[c]) + 0.5f) * s;
        const CORVAPt* best = nullptr;
        float bestD2 = 0.0f;
        for (const CORVAPt* p : members[order[c]]) {
            float d2 = Dist2(p->x, p->y, p->z, cx, cy, cz);
            if (!best || d2 < bestD2) {
                best = p;
                bestD2 = d2;
            }
        }
        EXPECT_EQ(out[c + 1], best) << "cell " << c;
    }
}

// Points within the limit of the plane, in cell creation order, tagged by
// side; tagged points are passed over, so a second call finds nothing.
TEST_F(CloudGridRandom, PlaneQueryTagsBySideAndSkipsTaggedPoints)
{
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = p.tag == 2 ? 5 : 0;
    CORVACloudGrid grid(&cloud, 0.8f);
    const float Q[3] = {0.3f, -2.0f, -3.1f};
    float N[3] = {0.3f, -0.5f, 0.8f};
    const float len = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    for (float& v : N)
        v /= len;
    const float limit = 0.45f;

    std::map<Key, int> rank;
    for (const CORVAPt& p : cloud.m_vPoints)
        rank.emplace(CellKey(grid, p), static_cast<int>(rank.size()));
    std::vector<int> expected;
    std::vector<int> side(cloud.m_vPoints.size(), 0);
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        const float d = (Q[0] - p.x) * N[0] + (Q[1] - p.y) * N[1] + (Q[2] - p.z) * N[2];
        if (p.tag == 0 && std::fabs(d) < limit) {
            expected.push_back(i);
            side[i] = d > 0.0f ? 1 : -1;
        }
    }
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        return rank[CellKey(grid, cloud.m_vPoints[a])] < rank[CellKey(grid, cloud.m_vPoints[b])];
    });
    ASSERT_GT(expected.size(), 50u);

    std::vector<CORVAPt*> out = {nullptr};   // cleared first
    EXPECT_EQ(grid.GetPointsNearPlane(Q, N, limit, out), static_cast<int>(expected.size()));
    ASSERT_EQ(out.size(), expected.size());
    for (size_t e = 0; e < expected.size(); ++e)
        EXPECT_EQ(out[e], &cloud.m_vPoints[expected[e]]);
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        if (side[i] != 0) {
            EXPECT_EQ(cloud.m_vPoints[i].tag, side[i]) << i;
        } else {
            EXPECT_TRUE(cloud.m_vPoints[i].tag == 0 || cloud.m_vPoints[i].tag == 5) << i;
        }
    }
    EXPECT_EQ(grid.GetPointsNearPlane(Q, N, limit, out), 0);
    EXPECT_TRUE(out.empty());

    // A point exactly on the plane lies on the normal's side: -1.
    CObjPtCloud flat;
    flat.AddPoint(MakePt(1.0f, 2.0f, 0.0f));
    flat.AddPoint(MakePt(1.0f, 2.0f, 0.25f));
    flat.AddPoint(MakePt(1.0f, 2.0f, -0.25f));
    flat.ComputeBoundingBox();
    CORVACloudGrid small(&flat, 1.0f);
    const float origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    EXPECT_EQ(small.GetPointsNearPlane(origin, up, 0.5f, out), 3);
    EXPECT_EQ(flat.m_vPoints[0].tag, -1);
    EXPECT_EQ(flat.m_vPoints[1].tag, -1);
    EXPECT_EQ(flat.m_vPoints[2].tag, 1);
}

// Every read-only query gives the same answers on 16 threads (static
// schedule) as on one.
TEST_F(CloudGridRandom, ParallelQueriesMatchSerialOnes)
{
    CORVACloudGrid grid(&cloud, 0.5f);
    const int queries = 2000;
    struct Answers {
        std::vector<const CORVAPt*> nearest, withNormal, withMark, neighbour;
        std::vector<std::vector<CORVAPt*>> radius, cylinder;
    };
    auto run = [&](int threads) {
        Answers a;
        a.nearest.resize(queries);
        a.withNormal.resize(queries);
        a.withMark.resize(queries);
        a.neighbour.resize(queries);
        a.radius.resize(queries);
        a.cylinder.resize(queries);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int q = 0; q < queries; ++q) {
            SeededRandom rnd(static_cast<uint32_t>(q) + 100u);
            const float x = rnd.Uniform(-6, 6), y = rnd.Uniform(-6, 2), z = rnd.Uniform(-6, -1);
            float n[3];
            RandomUnit(rnd, n);
            a.nearest[q] = grid.FindNearestPoint(x, y, z, 1.5f);
            a.withNormal[q] = grid.FindNearestPointWithNormal(x, y, z, n[0], n[1], n[2], 1.5f, 0.3f);
            a.withMark[q] = grid.FindNearestPointWithMark(x, y, z, 2, 1.5f);
            a.neighbour[q] = grid.FindNearestNeighbour(q, 1.0f);
            grid.GetPointsInRadius(x, y, z, a.radius[q], 0.8f);
            grid.GetPointsInCylinder(x, y, z, n[0], n[1], n[2], a.cylinder[q], 0.4f, 0.9f, -0.2f);
        }
        return a;
    };
    const Answers serial = run(1);
    const Answers parallel = run(16);
    EXPECT_EQ(serial.nearest, parallel.nearest);
    EXPECT_EQ(serial.withNormal, parallel.withNormal);
    EXPECT_EQ(serial.withMark, parallel.withMark);
    EXPECT_EQ(serial.neighbour, parallel.neighbour);
    EXPECT_EQ(serial.radius, parallel.radius);
    EXPECT_EQ(serial.cylinder, parallel.cylinder);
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
    // Without the x faces' points the y face comes next.
    cloud.m_vPoints[4].tag = 1;
    cloud.m_vPoints[2].tag = 1;
    EXPECT_EQ(grid.FindNearestPointWithMark(1.5f, 1.5f, 1.5f, 0, 2.0f), &cloud.m_vPoints[3]);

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
    cloud.AddPoint(MakePt(1, 1, 1, 0, 0, 1, 1));
    cloud.AddPoint(MakePt(1, 1, 1, 0, 0, -1, 0));   // duplicate
    cloud.AddPoint(MakePt(2, 1, 1, 0, 0, 1, 1));
    cloud.ComputeBoundingBox();
    CORVACloudGrid grid(&cloud, 0.5f);
    EXPECT_EQ(grid.FindNearestPoint(1, 1, 1, 0.0f), &cloud.m_vPoints[0]);
    EXPECT_EQ(grid.FindNearestPoint(1.01f, 1, 1, 0.0f), nullptr);
    EXPECT_EQ(grid.FindNearestPoint(1, 1, 1, -1.0f), nullptr);
    EXPECT_EQ(grid.FindNearestPoint(1, 1, 1, -0.1f), nullptr);
    EXPECT_EQ(grid.FindNearestNeighbour(0, 0.1f), &cloud.m_vPoints[1]);
    EXPECT_EQ(grid.FindNearestNeighbour(1, 0.1f), &cloud.m_vPoints[0]);
    EXPECT_EQ(grid.FindNearestNeighbour(2, 0.5f), nullptr);
    EXPECT_EQ(grid.FindNearestNeighbour(3, 5.0f), nullptr);
    EXPECT_EQ(grid.FindNearestNeighbour(-1, 5.0f), nullptr);
    // Only point 2 besides point 0 is tagged 1.
    EXPECT_EQ(grid.FindNearestMarkedNeighbour(0, 0.5f), nullptr);
    EXPECT_EQ(grid.FindNearestMarkedNeighbour(0, 1.0f), &cloud.m_vPoints[2]);
    EXPECT_EQ(grid.FindNearestPointWithNormal(1, 1, 1, 0, 0, 1, 0.0f, 0.5f), &cloud.m_vPoints[0]);
    EXPECT_EQ(grid.FindNearestPointWithNormal(1, 1, 1, 0, 0, -1, 0.0f, 0.5f), &cloud.m_vPoints[1]);
    EXPECT_EQ(grid.FindNearestPointWithMark(1, 1, 1, 7, 10.0f), nullptr);
    // Far outside the grid with a huge limit: found without walking every
    // shell.
    EXPECT_EQ(grid.FindNearestPoint(1e6f, -3e5f, 0, 1e7f), &cloud.m_vPoints[2]);
    EXPECT_EQ(grid.FindNearestPoint(-1e30f, 0, 0, 3e38f), &cloud.m_vPoints[0]);
    EXPECT_EQ(grid.FindNearestPoint(NAN, 1, 1, 10.0f), nullptr);

    std::vector<CORVAPt*> out;
    EXPECT_EQ(grid.GetPointsInRadius(1, 1, 1, out, 0.0f), 2);     // inclusive: both copies
    EXPECT_EQ(grid.GetPointsInRadius(1, 1, 1, out, 1.0f), 5);     // exactly at the radius counts
    EXPECT_EQ(grid.GetPointsInRadius(1, 1, 1, out, -1.0f), 5);    // negative: nothing
    EXPECT_EQ(grid.GetPointsInRadius(40, 1, 1, out, 1.0f), 5);    // outside: nothing near
    EXPECT_EQ(grid.GetPointsInRadius(40, 1, 1, out, 38.5f), 6);   // outside, reaching in
    EXPECT_EQ(out.back(), &cloud.m_vPoints[2]);
}

// A list whose first point has no finite position: the box comes from the
// others, which are found as in a list without it.
TEST(CORVACloudGrid, ListBoxIgnoresPointsWithoutAFinitePosition)
{
    CORVAPt bad = MakePt(NAN, 0, 0, 0, 0, 1), far = MakePt(0, INFINITY, 0, 0, 0, 1);
    CORVAPt a = MakePt(1, 1, 1, 0, 0, 1), b = MakePt(3, 2, 1, 0, 0, 1);
    std::vector<CORVAPt*> list = {&bad, &a, &far, &b};
    CORVACloudGrid grid(&list, 0.5f);
    float box[6];
    grid.GetBounds(box);
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{1, 3, 1, 2, 1, 1}));
    EXPECT_EQ(grid.FindNearestPoint(1.1f, 1, 1, 0.5f), &a);
    EXPECT_EQ(grid.FindNearestPoint(2.9f, 2, 1, 0.5f), &b);
    std::vector<CORVAPt*> out;
    EXPECT_EQ(grid.GetPointsInRadius(2, 1.5f, 1, out, 2.0f), 2);
}

// An empty cloud or list: a grid without cells on which every query finds
// nothing and leaves the outputs as they were.
TEST(CORVACloudGrid, EmptyInputFindsNothing)
{
    CObjPtCloud empty;
    empty.ComputeBoundingBox();
    std::vector<CORVAPt*> none;
    CORVACloudGrid cloudGrid(&empty, 1.0f), listGrid(&none, 1.0f);
    for (CORVACloudGrid* grid : {&cloudGrid, &listGrid}) {
        EXPECT_EQ(grid->GetOccupiedCellCount(), 0);
        CORVAPt probe = MakePt(0, 0, 0, 0, 0, 1);
        std::vector<CORVAPt*> out = {&probe};
        std::vector<int32_t> indices = {7};
        EXPECT_EQ(grid->FindNearestPoint(0, 0, 0, 10.0f), nullptr);
        EXPECT_EQ(grid->FindNearestPointWithMark(0, 0, 0, 0, 10.0f), nullptr);
        EXPECT_EQ(grid->FindNearestNeighbour(0, 10.0f), nullptr);
        EXPECT_EQ(grid->GetPointsInRadius(0, 0, 0, out, 10.0f), 1);
        EXPECT_EQ(grid->GetPointsInCylinder(0, 0, 0, 0, 0, 1, out, 10.0f, 1.0f, -1.0f), 1);
        EXPECT_EQ(grid->GetListPointsInRadiusWithNormal(probe, indices, out, 10.0f, -1.0f), 1);
        EXPECT_EQ(grid->GetListPointIndicesInNormalCylinder(probe, indices, 10.0f, 1.0f, -1.0f), 1);
        const float s[3] = {0, 0, 5}, d[3] = {0, 0, -1};
        EXPECT_EQ(grid->GetPointsNearLine(s, d, 1.0f, out), 1);
        EXPECT_EQ(grid->FindNearestPointAlongLine(s, d, 1.0f), nullptr);
        grid->GetCellCentrePoints(out);
        EXPECT_EQ(out.size(), 1u);
        EXPECT_EQ(indices.size(), 1u);
    }
}

TEST(CORVACloudGrid, DimensionsAndCellSizes)
{
    std::vector<CORVAPt> pts = {MakePt(0, 0, 0), MakePt(2.5f, 0, 0)};
    std::vector<CORVAPt*> list = {&pts[0], &pts[1]};
    CORVACloudGrid grid(&list, 1.0f);
    int nx, ny, nz;
    grid.GetCellCounts(nx, ny, nz);
    EXPECT_EQ(nx, 4);   // ceil(2.5) + 1
    EXPECT_EQ(ny, 1);   // a flat axis still has one cell
    EXPECT_EQ(nz, 1);

    // All points at one position: one cell, and a radius query there finds
    // them all.
    std::vector<CORVAPt> same(5, MakePt(3, 4, 5));
    std::vector<CORVAPt*> sameList;
    for (CORVAPt& p : same)
        sameList.push_back(&p);
    CORVACloudGrid point(&sameList, 0.1f);
    point.GetCellCounts(nx, ny, nz);
    EXPECT_EQ(nx * ny * nz, 1);
    EXPECT_EQ(point.GetOccupiedCellCount(), 1);
    std::vector<CORVAPt*> out;
    EXPECT_EQ(point.GetPointsInRadius(3, 4, 5, out, 0.01f), 5);
    EXPECT_EQ(point.FindNearestNeighbour(2, 1.0f), &same[0]);

    // A cell size of 0 or below builds the grid of cell size 1.
    CObjPtCloud cloud;
    orvena::test::FillRandomCloud(cloud, 300, 4);
    CORVACloudGrid zero(&cloud, 0.0f), negative(&cloud, -2.0f), unit(&cloud, 1.0f);
    EXPECT_EQ(zero.GetCellSize(), 1.0f);
    EXPECT_EQ(negative.GetCellSize(), 1.0f);
    for (const CORVACloudGrid* g : {&zero, &negative}) {
        ASSERT_EQ(g->GetOccupiedCellCount(), unit.GetOccupiedCellCount());
        for (int c = 0; c < unit.GetOccupiedCellCount(); ++c) {
            const CORVACloudGrid::Cell &a = g->GetCells()[c], &b = unit.GetCells()[c];
            EXPECT_EQ(std::tie(a.i, a.j, a.k, a.next, a.first, a.count, a.mark),
                      std::tie(b.i, b.j, b.k, b.next, b.first, b.count, b.mark));
        }
        EXPECT_EQ(g->GetPointIndices(), unit.GetPointIndices());
    }
}

// Large clouds are filed on the team: the cells, their order, chains and
// ranges and the point runs are those one thread makes. The line walked
// twice puts the two points of each cell in blocks far apart.
TEST(CORVACloudGrid, ManyThreadsFileTheCellsOfOne)
{
    CObjPtCloud random;
    orvena::test::FillRandomCloud(random, 60000, 23, 30.0f, 20.0f, 4.0f);
    CObjPtCloud line;
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < 20000; ++s)
            line.AddPoint(MakePt(0.25f * static_cast<float>(s) + 0.1f, 0.01f * static_cast<float>(s % 7), 0.0f));
    line.ComputeBoundingBox();
    std::vector<CORVAPt*> list;
    for (CORVAPt& p : random.m_vPoints)
        list.push_back(&p);
    std::reverse(list.begin(), list.end());
    struct Case {
        const char* name;
        CObjPtCloud* cloud;   // null: the list
        float cell;
    };
    const Case cases[] = {{"random cloud", &random, 0.6f}, {"line walked twice", &line, 0.5f}, {"list", nullptr, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CORVACloudGrid::Cell> cells[3];
        std::vector<int32_t> indices[3];
        std::vector<CORVAPt*> found[3];
        const int threads[3] = {1, 3, 16};
        for (int r = 0; r < 3; ++r) {
            orvena::objects::SetMeshLoopThreadOverride(threads[r]);
            std::unique_ptr<CORVACloudGrid> grid = c.cloud ? std::make_unique<CORVACloudGrid>(c.cloud, c.cell)
                                                           : std::make_unique<CORVACloudGrid>(&list, c.cell);
            cells[r] = grid->GetCells();
            indices[r] = grid->GetPointIndices();
            grid->GetPointsInRadius(2.0f, 1.0f, 0.5f, found[r], 3.0f);
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        EXPECT_GT(cells[0].size(), 1000u);
        EXPECT_FALSE(found[0].empty());
        for (int r = 1; r < 3; ++r) {
            SCOPED_TRACE(std::to_string(threads[r]) + " threads");
            ASSERT_EQ(cells[r].size(), cells[0].size());
            for (size_t k = 0; k < cells[0].size(); ++k) {
                const CORVACloudGrid::Cell &a = cells[r][k], &b = cells[0][k];
                ASSERT_EQ(std::tie(a.i, a.j, a.k, a.next, a.first, a.count, a.mark),
                          std::tie(b.i, b.j, b.k, b.next, b.first, b.count, b.mark))
                    << "cell " << k;
            }
            EXPECT_EQ(indices[r], indices[0]);
            EXPECT_EQ(found[r], found[0]);
        }
    }
}

// Cell records: one per occupied cell in creation order, hash chains in
// creation order, contiguous ascending index runs covering every point once.
TEST(CORVACloudGrid, CellRecordsAndLookup)
{
    CObjPtCloud cloud;
    orvena::test::FillRandomCloud(cloud, 2000, 17, 20.0f, 3.0f, 0.5f);
    CORVACloudGrid grid(&cloud, 0.25f);
    std::vector<int> seen(cloud.m_vPoints.size(), 0);
    int32_t expectFirst = 0;
    for (const CORVACloudGrid::Cell& cell : grid.GetCells()) {
        EXPECT_EQ(cell.first, expectFirst);
        EXPECT_GT(cell.count, 0);
        EXPECT_EQ(cell.mark, 0);
        expectFirst += cell.count;
        EXPECT_EQ(grid.FindCell(cell.i, cell.j, cell.k), &cell);
        for (int e = 0; e < cell.count; ++e) {
            const int p = grid.GetPointIndices()[cell.first + e];
            if (e > 0) {
                EXPECT_LT(grid.GetPointIndices()[cell.first + e - 1], p);
            }
            ++seen[p];
            EXPECT_EQ(CellKey(grid, cloud.m_vPoints[p]), Key(cell.i, cell.j, cell.k));
        }
        if (cell.next >= 0) {
            const CORVACloudGrid::Cell& next = grid.GetCells()[cell.next];
            EXPECT_GT(cell.next, &cell - grid.GetCells().data());
            EXPECT_EQ(cell.i & 63, next.i & 63);
            EXPECT_EQ(cell.j & 63, next.j & 63);
            EXPECT_EQ(cell.k & 63, next.k & 63);
        }
    }
    EXPECT_EQ(expectFirst, 2000);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 2000);
    EXPECT_EQ(grid.FindCell(-1, 0, 0), nullptr);

    float lo[3], hi[3], b[6];
    grid.GetBounds(b);
    grid.GetCellBounds(grid.GetCells()[0], lo, hi);
    EXPECT_FLOAT_EQ(lo[0], b[0] + grid.GetCells()[0].i * 0.25f);
    EXPECT_FLOAT_EQ(hi[2] - lo[2], 0.25f);
    int rlo[3], rhi[3];
    grid.GetCellRange(-100.0f, 0.0f, 100.0f, 0.5f, rlo, rhi);
    int nx, ny, nz;
    grid.GetCellCounts(nx, ny, nz);
    EXPECT_EQ(rlo[0], 0);
    EXPECT_EQ(rhi[0], 0);
    EXPECT_EQ(rlo[2], nz - 1);
    EXPECT_EQ(rhi[2], nz - 1);
}

// Points strung along the x axis share 64 of the buckets; the line is walked
// twice, so that the second pass finds the cells the first one made. Each cell
// holds its two points, cells come in creation order, and every bucket chain
// links the cells 64 apart in that order.
TEST(CORVACloudGrid, PointsAlongOneAxisFillOneCellPerStep)
{
    constexpr int kSteps = 5000;
    CObjPtCloud cloud;
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < kSteps; ++s)
            cloud.AddPoint(MakePt(static_cast<float>(s) + 0.5f, 0.0f, 0.0f));
    cloud.ComputeBoundingBox();
    CORVACloudGrid grid(&cloud, 1.0f);
    ASSERT_EQ(grid.GetOccupiedCellCount(), kSteps);
    const std::vector<CORVACloudGrid::Cell>& cells = grid.GetCells();
    for (int c = 0; c < kSteps; ++c) {
        const CORVACloudGrid::Cell& cell = cells[static_cast<size_t>(c)];
        EXPECT_EQ(Key(cell.i, cell.j, cell.k), Key(c, 0, 0));
        EXPECT_EQ(cell.first, 2 * c);
        ASSERT_EQ(cell.count, 2);
        EXPECT_EQ(grid.GetPointIndices()[static_cast<size_t>(2 * c)], c);
        EXPECT_EQ(grid.GetPointIndices()[static_cast<size_t>(2 * c + 1)], c + kSteps);
        EXPECT_EQ(cell.next, c + 64 < kSteps ? c + 64 : -1);
        EXPECT_EQ(grid.FindCell(c, 0, 0), &cell);
    }
    std::vector<CORVAPt*> out;
    EXPECT_EQ(grid.GetPointsInRadius(2500.5f, 0.0f, 0.0f, out, 1.0f), 6);
}

// A point beyond a stale bounding box is filed in its own cell, found by
// FindCell and the cell-centre points, but never by the clamped range and
// shell queries.
TEST(CORVACloudGrid, PointsOutsideAStaleBoxAreFiledButNotSearched)
{
    CObjPtCloud cloud;
    orvena::test::FillRandomCloud(cloud, 200, 3, 1.0f, 1.0f, 1.0f, 0.0f);
    cloud.AddPoint(MakePt(5.0f, 5.0f, 5.0f));
    CORVACloudGrid grid(&cloud, 0.5f);
    const Key outside = CellKey(grid, cloud.m_vPoints.back());
    EXPECT_GE(std::get<0>(outside), 9);
    EXPECT_NE(grid.FindCell(std::get<0>(outside), std::get<1>(outside), std::get<2>(outside)), nullptr);
    std::vector<CORVAPt*> out;
    EXPECT_EQ(grid.GetPointsInRadius(5, 5, 5, out, 1.0f), 0);
    const CORVAPt* nearest = grid.FindNearestPoint(5, 5, 5, 100.0f);
    ASSERT_NE(nearest, nullptr);
    EXPECT_NE(nearest, &cloud.m_vPoints.back());
    grid.GetCellCentrePoints(out);
    EXPECT_EQ(static_cast<int>(out.size()), grid.GetOccupiedCellCount());
    EXPECT_EQ(out.back(), &cloud.m_vPoints.back());
}

// In list mode a record listed twice is still the query point itself.
TEST(CORVACloudGrid, NeighbourOfARecordListedTwice)
{
    std::vector<CORVAPt> pts = {MakePt(0, 0, 0), MakePt(0.3f, 0, 0)};
    std::vector<CORVAPt*> list = {&pts[0], &pts[0], &pts[1]};
    CORVACloudGrid grid(&list, 1.0f);
    EXPECT_EQ(grid.FindNearestNeighbour(1, 1.0f), &pts[1]);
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
    // Pointing away from the grid: every plane lies behind the start.
    const float away[3] = {-1, 0, 0};
    EXPECT_EQ(grid.FindNearestPointAlongLine(inside, away, 100.0f), nullptr);

    // The ray collection appends, counts the whole list and leaves no marks.
    std::vector<CORVACloudGrid::Cell*> cells = {nullptr};
    const int n = grid.GetCellsAlongRay(inside, dir, cells);
    EXPECT_EQ(n, static_cast<int>(cells.size()));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(cells[1], grid.FindCell(0, 0, 0));
    for (const CORVACloudGrid::Cell& cell : grid.GetCells())
        EXPECT_EQ(cell.mark, 0);
}

// A flat patch of points with the cloud's own grid: the line from above hits
// the tangent plane of the candidate nearest to it; the estimated normal is
// written into that candidate's record.
TEST(CORVACloudGrid, SurfaceHitAlongALine)
{
    CObjPtCloud patch;
    for (int i = -10; i <= 10; ++i)
        for (int j = -10; j <= 10; ++j)
            patch.AddPoint(MakePt(0.1f * i, 0.1f * j, 0.0f));
    patch.ComputeBoundingBox();
    CORVACloudGrid* grid = patch.GetCloudGrid(0.2f);
    ASSERT_NE(grid, nullptr);
    const float start[3] = {0.03f, 0.04f, 2.0f}, down[3] = {0, 0, -1}, up[3] = {0, 0, 1}, side[3] = {1, 0, 0};
    float hit[3] = {9, 9, 9};
    CORVAPt* centre = &patch.m_vPoints[10 * 21 + 10];   // (0, 0, 0)
    EXPECT_EQ(grid->FindNearestPointOnSurfaceAlongLine(start, up, down, 0.01f, 0.25f, 0.9f, hit), centre);
    EXPECT_NEAR(hit[0], 0.03f, 1e-6f);
    EXPECT_NEAR(hit[1], 0.04f, 1e-6f);
    EXPECT_NEAR(hit[2], 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(centre->nz), 1.0f, 1e-5f);

    // A reference direction across the normal rejects every candidate.
    float untouched[3] = {9, 9, 9};
    EXPECT_EQ(grid->FindNearestPointOnSurfaceAlongLine(start, side, down, 0.01f, 0.25f, 0.5f, untouched), nullptr);
    EXPECT_EQ(untouched[0], 9.0f);
    // Too few points within the normal radius: no normal, no hit.
    EXPECT_EQ(grid->FindNearestPointOnSurfaceAlongLine(start, up, down, 0.01f, 0.05f, 0.5f, untouched), nullptr);

    // List mode has no cloud to estimate normals from.
    std::vector<CORVAPt*> list;
    patch.GetPointPointers(list);
    CORVACloudGrid listGrid(&list, 0.2f);
    EXPECT_EQ(listGrid.FindNearestPointOnSurfaceAlongLine(start, up, down, 0.01f, 0.25f, 0.9f, untouched), nullptr);
}

// The debug display outlines every listed cell: 12 marker lines of width 1
// and palette colour 7 per cell, spanning exactly the cell's box.
TEST(CORVACloudGrid, DrawCellsOutlinesEachListedCell)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(0, 0, 0));
    cloud.AddPoint(MakePt(2.2f, 1.1f, 0.3f));
    cloud.ComputeBoundingBox();
    CORVACloudGrid grid(&cloud, 1.0f);
    CORVAView view;
    grid.m_pView = &view;
    std::vector<CORVACloudGrid::Cell*> cells;
    for (const CORVACloudGrid::Cell& cell : grid.GetCells())
        cells.push_back(const_cast<CORVACloudGrid::Cell*>(&cell));
    ASSERT_EQ(cells.size(), 2u);
    grid.DrawCells(cells);
    ASSERT_EQ(view.GetMarkerLines().size(), 24u);
    for (size_t c = 0; c < cells.size(); ++c) {
        float lo[3], hi[3];
        grid.GetCellBounds(*cells[c], lo, hi);
        float seenLo[3] = {1e30f, 1e30f, 1e30f}, seenHi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t l = 12 * c; l < 12 * (c + 1); ++l) {
            const CORVAView::MarkerLine& m = view.GetMarkerLines()[l];
            EXPECT_EQ(m.lineWidth, 1.0f);
            EXPECT_EQ(m.colour, CORVAView::GetPaletteColor(7));
            for (int a = 0; a < 3; ++a) {
                seenLo[a] = std::min({seenLo[a], m.ends[a], m.ends[3 + a]});
                seenHi[a] = std::max({seenHi[a], m.ends[a], m.ends[3 + a]});
            }
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(seenLo[a], lo[a]);
            EXPECT_EQ(seenHi[a], hi[a]);
        }
    }
}
