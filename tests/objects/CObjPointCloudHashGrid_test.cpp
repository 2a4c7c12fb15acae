/*
 * Checks the hash grid's nearest-point and sphere queries against exhaustive scans of the cloud,
 * and its cell means against sums collected in a map. Results are compared as pointers into the
 * cloud, so a different point at the same distance counts as wrong and the order among ties
 * matters. RankOf supplies that order, but it asks the grid under test for the cell coordinates,
 * so the scans check the search and not the coordinates themselves. The hand-filled clouds compute
 * their bounding box before Build, because the cells are laid out over that box.
 */
#include "objects/grids/CObjPointCloudHashGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "objects/CObjPointCloud.h"
#include "support/PointSets.h"

using orvena::test::Dist2;
using orvena::test::SeededRandom;

namespace {

using Rank = std::tuple<int, int, int, int>;   // cell i, j, k, cloud index

// Tuples compare from left to right, so i decides first, then j, then k, and the cloud index last:
// (0, 5, 5, 9) comes before (1, 0, 0, 2). The index stands in for the filing position within a
// cell.
Rank RankOf(const CObjPointCloudHashGrid& grid, const CObjPointCloud& cloud, int index)
{
    const CORVAPoint* p = cloud.GetPoint(index);
    int i, j, k;
    grid.GetCellCoords(p->x, p->y, p->z, i, j, k);
    return {i, j, k, index};
}

// The contract written out: a scan of the cells in x, y, z order keeping the
// first of equally near points, i.e. the smallest distance and then the
// smallest (cell, filing position).
const CORVAPoint* ScanNearest(const CObjPointCloudHashGrid& grid, const CObjPointCloud& cloud, float x, float y,
                              float z, float r, bool skipUsed)
{
    // While best is -1, bestD2 has no meaning, which is why best < 0 is tested before any distance
    // comparison.
    int best = -1;
    float bestD2 = 0.0f;
    for (int idx = 0; idx < cloud.GetNumPoints(); ++idx) {
        const CORVAPoint* p = cloud.GetPoint(idx);
        float d2 = Dist2(p->x, p->y, p->z, x, y, z);
        // The comparison is strict: a point at exactly distance r is out, and r = 0 accepts
        // nothing. In the negated form a NaN distance is rejected as well.
        if (!(r * r > d2) || (skipUsed && p->mark == 1))
            continue;
        // The ranks are computed only on an exact tie. Indices rise through the loop, so within
        // one cell the earlier point stays; the rank matters when the tied points lie in different
        // cells.
        if (best < 0 || d2 < bestD2 || (d2 == bestD2 && RankOf(grid, cloud, idx) < RankOf(grid, cloud, best))) {
            best = idx;
            bestD2 = d2;
        }
    }
    return best < 0 ? nullptr : cloud.GetPoint(best);
}

// The two corners pin the box to the unit cube, so the cell counts do not depend on the random
// values. They are added for any n, so n must be at least 2 for the cloud to hold n points.
void FillCube(CObjPointCloud& cloud, int n)
{
    cloud.AddNewPoint(0, 0, 0);
    cloud.AddNewPoint(1, 1, 1);
    SeededRandom rnd(static_cast<uint32_t>(n) + 3u);
    for (int i = 2; i < n; ++i)
        cloud.AddNewPoint(rnd.Uniform(0, 1), rnd.Uniform(0, 1), rnd.Uniform(0, 1));
    cloud.ComputeBoundingBox();
}

}   // namespace

TEST(CObjPointCloudHashGrid, Dimensions)
{
    CObjPointCloud cube(0, 1);
    FillCube(cube, 1000);
    // Size 0 leaves the cell size to the grid: 1000 points are expected to give 5 x 5 x 5 = 125
    // cells, 8 points per cell on average.
    CObjPointCloudHashGrid grid(&cube, 0.0f);
    grid.Build();
    int nx, ny, nz;
    grid.GetCellCounts(nx, ny, nz);
    EXPECT_EQ(nx * 100 + ny * 10 + nz, 555);

    CObjPointCloud nine(0, 1);
    FillCube(nine, 9);
    CObjPointCloudHashGrid small(&nine, 0.0f);
    small.Build();
    EXPECT_EQ(small.GetCellCount(), 1);
    small.GetCellCounts(nx, ny, nz);
    EXPECT_EQ(nx * ny * nz, 1);
    // The second argument 0 makes this cloud a borrower; with 1 its destructor would delete points
    // that belong to nine.
    CObjPointCloud all(0, 0);
    // The farthest corner is sqrt(0.75), about 0.87, from the centre, so radius 1 takes in the
    // whole cube.
    small.CollectPointsInSphere(0.5f, 0.5f, 0.5f, &all, 1.0f);
    EXPECT_EQ(all.GetNumPoints(), 9);

    CObjPointCloud flat(0, 1);
    flat.AddNewPoint(0, 0, 0);
    flat.AddNewPoint(3.5f, 2.0f, 0);
    flat.ComputeBoundingBox();
    CObjPointCloudHashGrid fixed(&flat, 1.0f);
    fixed.Build();
    fixed.GetCellCounts(nx, ny, nz);
    // One decimal digit per axis: x extent 3.5 needs 4 cells of size 1, y extent 2.0 needs 2, and
    // the flat z axis still gets 1.
    EXPECT_EQ(nx * 100 + ny * 10 + nz, 421);
    int i, j, k;
    // y = 2.0 lies on the upper face of the box. Plain division would give row 2, but the rows are
    // 0 and 1, so the last one is expected. The lookup that follows shows that filing and
    // searching agree on it.
    fixed.GetCellCoords(3.5f, 2.0f, 0.0f, i, j, k);
    EXPECT_EQ(j, 1);
    EXPECT_EQ(fixed.FindNearest(3.5f, 2.0f, 0.0f, 0.01f), flat.GetPoint(1));
    EXPECT_EQ(fixed.FindNearest(3.5f, 2.0f, 0.0f, 0.0f), nullptr);   // strict
    // -1 enters as 1 and 65 as 65 mod 64 = 1, giving bucket 4162. Masking -1 with 63 would give 63
    // instead, so the sign has to go first.
    EXPECT_EQ(fixed.GetBucketIndex(-1, 65, 2), (1 * 64 + 1) * 64 + 2);
}

// The expected point is worked out anew for each grid, because the cell size changes the cell
// order and with it the winner of a tie.
TEST(CObjPointCloudHashGrid, NearestMatchesTheScanIncludingTies)
{
    // A lattice (many equal distances) and a random cloud.
    CObjPointCloud lattice(0, 1);
    // x runs fastest here, while cells are ranked by x first. Point (1, 0, 0) has index 1 and (0,
    // 0, 1) has index 64, so cloud order and cell order disagree and a tie shows which one was
    // used.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k)
                lattice.AddNewPoint(static_cast<float>(k), static_cast<float>(j), static_cast<float>(i));
    lattice.ComputeBoundingBox();
    CObjPointCloud random(0, 1);
    orvena::test::FillRandomCloud(random, 3000, 77, 6.0f, 4.0f, 3.0f);

    for (CObjPointCloud* cloud : {&lattice, &random})
        for (float size : {0.0f, 0.45f, 1.3f}) {
            CObjPointCloudHashGrid grid(cloud, size);
            grid.Build();
            const int cells = grid.GetCellCount();
            SeededRandom rnd(99);
            for (int q = 0; q < 300; ++q) {
                float x, y, z;
                // Halves are exact in binary, so the eight corners around such a position are all
                // at squared distance 0.75 without rounding, and the ties are true ties.
                if (cloud == &lattice && q % 2 == 0) {
                    // Half-integer positions: up to eight corners tie.
                    x = static_cast<float>(rnd.Index(9)) - 0.5f;
                    y = static_cast<float>(rnd.Index(9)) - 0.5f;
                    z = static_cast<float>(rnd.Index(9)) - 0.5f;
                } else {
                    // The lattice spans 0 to 7, so many of these queries start outside the box.
                    x = rnd.Uniform(-8, 10);
                    y = rnd.Uniform(-8, 10);
                    z = rnd.Uniform(-8, 10);
                }
                // Radius 0.6 finds nothing from the middle of a lattice cube (0.36 < 0.75), while
                // 6.0 spans more than 13 cells of size 0.45 in each direction.
                float r = q % 3 == 0 ? 0.6f : (q % 3 == 1 ? 1.5f : 6.0f);
                ASSERT_EQ(grid.FindNearest(x, y, z, r), ScanNearest(grid, *cloud, x, y, z, r, false))
                    << "size " << size << " query " << q << " at " << x << " " << y << " " << z;
            }
            // The searches pass over empty cells; an unchanged count shows that they leave no
            // records there.
            EXPECT_EQ(grid.GetCellCount(), cells);
        }
}

TEST(CObjPointCloudHashGrid, NearestToPointSkipsUsedPoints)
{
    CObjPointCloud cloud(0, 1);
    orvena::test::FillRandomCloud(cloud, 500, 3, 3.0f, 3.0f, 3.0f);
    CObjPointCloudHashGrid grid(&cloud, 0.0f);
    grid.Build();
    SeededRandom rnd(4);
    for (int q = 0; q < 100; ++q) {
        CORVAPoint* p = cloud.GetPoint(rnd.Index(500));
        // The mark keeps p from being found at distance 0 from itself. Marks stay set, so later
        // queries run with more and more points excluded.
        p->mark = 1;
        EXPECT_EQ(grid.FindNearestToPoint(p, 0.8f), ScanNearest(grid, cloud, p->x, p->y, p->z, 0.8f, true));
        EXPECT_NE(grid.FindNearestToPoint(p, 0.8f), p);
    }
    for (CORVAPoint* p : cloud.m_vPoints)
        p->mark = 1;
    EXPECT_EQ(grid.FindNearestToPoint(cloud.GetPoint(0), 10.0f), nullptr);
    // FindNearest ignores the marks and still finds a point with the whole cloud used.
    EXPECT_NE(grid.FindNearest(0, 0, 0, 10.0f), nullptr);
}

TEST(CObjPointCloudHashGrid, SphereQueryMatchesBruteForceInScanOrder)
{
    CObjPointCloud cloud(0, 1);
    orvena::test::FillRandomCloud(cloud, 3000, 8, 7.0f, 3.0f, 5.0f);
    CObjPointCloudHashGrid grid(&cloud, 0.0f);
    grid.Build();
    const int cells = grid.GetCellCount();
    SeededRandom rnd(6);
    for (int q = 0; q < 150; ++q) {
        float x = rnd.Uniform(-7, 4), y = rnd.Uniform(-7, 0), z = rnd.Uniform(-7, 2);
        // The first query has radius 0 and must come back empty, as the comparison is strict.
        float r = q == 0 ? 0.0f : rnd.Uniform(0, 2);
        CObjPointCloud found(0, 0);
        grid.CollectPointsInSphere(x, y, z, &found, r);
        std::vector<std::pair<Rank, const CORVAPoint*>> expected;
        for (int idx = 0; idx < cloud.GetNumPoints(); ++idx) {
            const CORVAPoint* p = cloud.GetPoint(idx);
            if (r * r > Dist2(p->x, p->y, p->z, x, y, z))
                expected.emplace_back(RankOf(grid, cloud, idx), p);
        }
        // Each rank ends in a unique cloud index, so the sort never gets as far as comparing the
        // pointers.
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(found.GetNumPoints(), static_cast<int>(expected.size())) << "query " << q;
        for (size_t e = 0; e < expected.size(); ++e)
            ASSERT_EQ(found.GetPoint(static_cast<int>(e)), expected[e].second);
    }
    // Queries create no records: the count and the iteration still see the
    // occupied cells only.
    EXPECT_EQ(grid.GetCellCount(), cells);
}

TEST(CObjPointCloudHashGrid, CellMeans)
{
    CObjPointCloud cloud(0, 1);
    orvena::test::FillRandomCloud(cloud, 1000, 12, 4.0f, 4.0f, 4.0f);
    CObjPointCloudHashGrid grid(&cloud, 0.0f);
    grid.Build();
    std::map<std::tuple<int, int, int>, std::tuple<float, float, float, int>> sums;
    for (const CORVAPoint* p : cloud.m_vPoints) {
        int i, j, k;
        grid.GetCellCoords(p->x, p->y, p->z, i, j, k);
        // A new map entry starts with zeros, so the first point of a cell needs no special case.
        auto& s = sums[{i, j, k}];
        std::get<0>(s) += p->x;
        std::get<1>(s) += p->y;
        std::get<2>(s) += p->z;
        ++std::get<3>(s);
    }
    ASSERT_EQ(grid.GetCellCount(), static_cast<int>(sums.size()));

    // An explicit lookup of an empty cell creates a record: one more in the
    // count, and a null mean in the iteration.
    int nx, ny, nz;
    grid.GetCellCounts(nx, ny, nz);
    // The ei < 0 tests end all three loops at the first empty cell. If there is none, ei stays -1
    // and extra stays 0.
    int ei = -1, ej = -1, ek = -1;
    for (int i = 0; i < nx && ei < 0; ++i)
        for (int j = 0; j < ny && ei < 0; ++j)
            for (int k = 0; k < nz && ei < 0; ++k)
                if (!sums.count({i, j, k})) {
                    ei = i;
                    ej = j;
                    ek = k;
                }
    int extra = 0;
    if (ei >= 0) {
        EXPECT_EQ(grid.GetCellMean(ei, ej, ek), nullptr);
        extra = 1;
    }
    EXPECT_EQ(grid.GetCellCount(), static_cast<int>(sums.size()) + extra);

    int nulls = 0, means = 0;
    // The loop is bounded by the count because a null result is ambiguous: it can mean an empty
    // record or the end of the iteration. The caller owns each returned mean, hence the
    // unique_ptr.
    for (int c = 0; c < grid.GetCellCount(); ++c) {
        std::unique_ptr<CORVAPoint> m(c == 0 ? grid.GetFirstCellMean() : grid.GetNextCellMean());
        if (!m) {
            ++nulls;
            continue;
        }
        ++means;
        int i, j, k;
        grid.GetCellCoords(m->x, m->y, m->z, i, j, k);   // a mean lies in its (convex) cell
        auto it = sums.find({i, j, k});
        ASSERT_NE(it, sums.end());
        const auto& s = it->second;
        float cnt = static_cast<float>(std::get<3>(s));
        EXPECT_FLOAT_EQ(m->x, std::get<0>(s) / cnt);
        EXPECT_FLOAT_EQ(m->z, std::get<2>(s) / cnt);
    }
    EXPECT_EQ(means, static_cast<int>(sums.size()));
    EXPECT_EQ(nulls, extra);
    EXPECT_EQ(grid.GetNextCellMean(), nullptr);
}

TEST(CObjPointCloudHashGrid, EmptyCloudFindsNothing)
{
    CObjPointCloud cloud(0, 1);
    // An empty cloud gets a small box around the origin, not an inverted one, so Build has an
    // extent to work with.
    cloud.ComputeBoundingBox();
    CObjPointCloudHashGrid grid(&cloud, 0.0f);
    grid.Build();
    EXPECT_EQ(grid.GetCellCount(), 0);
    EXPECT_EQ(grid.FindNearest(0, 0, 0, 100.0f), nullptr);
    EXPECT_EQ(grid.GetFirstCellMean(), nullptr);
    CObjPointCloud found(0, 0);
    grid.CollectPointsInSphere(0, 0, 0, &found, 100.0f);
    EXPECT_EQ(found.GetNumPoints(), 0);
}
