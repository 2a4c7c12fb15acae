/*
 * Checks a cell grid that files the points of a cloud for fast sphere queries. The cloud's
 * bounding box must be computed first, then the grid is built, then it can be queried. Cells and
 * query results refer to the cloud's own point objects, so tests compare pointers and empty the
 * result clouds while those points still exist. A brute-force search serves as reference for both
 * the content and the order of the results.
 */
#include "objects/grids/CObjPointCloudGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "objects/CObjPointCloud.h"
#include "support/PointSets.h"

using orvena::test::Dist2;
using orvena::test::SeededRandom;

namespace {

// n points in the cube [0, 1]^3 with two opposite corners, so the box is the
// cube.
void FillCube(CObjPointCloud& cloud, int n)
{
    cloud.AddNewPoint(0, 0, 0);
    cloud.AddNewPoint(1, 1, 1);
    // Seeding with the point count makes each case repeatable.
    SeededRandom rnd(static_cast<uint32_t>(n));
    for (int i = 2; i < n; ++i)
        cloud.AddNewPoint(rnd.Uniform(0, 1), rnd.Uniform(0, 1), rnd.Uniform(0, 1));
    cloud.ComputeBoundingBox();
}

void Counts(const CObjPointCloudGrid& grid, int& nx, int& ny, int& nz) { grid.GetCellCounts(nx, ny, nz); }

}   // namespace

TEST(CObjPointCloudGrid, AutomaticCellCounts)
{
    struct Case {
        int points;
        // The counts are cubes, 125 = 5³ and 8 = 2³, since the box is a cube. The pair 19 and 20
        // marks the step from one cell to two per axis.
        int cells;
    } cases[] = {{1000, 125}, {19, 1}, {20, 8}, {9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        CObjPointCloud cloud(0, 1);
        FillCube(cloud, c.points);
        // A cell size of 0 asks the grid to choose the size from the number of points.
        CObjPointCloudGrid grid(&cloud, 0.0f);
        grid.Build();
        int nx, ny, nz;
        Counts(grid, nx, ny, nz);
        EXPECT_EQ(nx * ny * nz, c.cells);
        EXPECT_EQ(nx, ny);
        EXPECT_EQ(ny, nz);
        EXPECT_EQ(grid.GetCellCount(), c.cells);
        int empty, used, filed, perUsed, largest;
        float perCell;
        grid.GetStatistics(empty, used, filed, perCell, perUsed, largest);
        // Each point must be filed exactly once, including the corner (1, 1, 1) on the upper
        // faces.
        EXPECT_EQ(filed, c.points);
        EXPECT_EQ(empty + used, c.cells);
    }
}

TEST(CObjPointCloudGrid, FixedCellSizeAndUpperFaces)
{
    CObjPointCloud cloud(0, 1);
    cloud.AddNewPoint(0, 0, 0);
    cloud.AddNewPoint(3.5f, 2.0f, 0.0f);   // on the upper faces in x and y
    cloud.AddNewPoint(1.2f, 0.5f, 0.0f);
    cloud.ComputeBoundingBox();   // 3.5 x 2 x 0.02
    CObjPointCloudGrid grid(&cloud, 1.0f);
    grid.Build();
    int nx, ny, nz;
    Counts(grid, nx, ny, nz);
    EXPECT_EQ(nx, 4);
    EXPECT_EQ(ny, 2);
    EXPECT_EQ(nz, 1);
    int i, j, k;
    // With two cells over 0..2, y = 2 would fall into index 2, past the end, so it is clamped to
    // cell 1.
    grid.GetCellCoords(3.5f, 2.0f, 0.0f, i, j, k);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(j, 1);
    EXPECT_EQ(grid.GetCellAt(grid.GetCellIndex(3, 1, 0))->GetAt(0), cloud.GetPoint(1));
    // Reading past the last point of a cell gives null, which marks the end of its list.
    EXPECT_EQ(grid.GetCellAt(grid.GetCellIndex(3, 1, 0))->GetAt(1), nullptr);

    CObjPointCloud result(0, 0);
    grid.CollectNeighbours(cloud.GetPoint(1), &result, 0.01f);
    // The query point itself is among its neighbours, because its distance 0 is below the radius.
    ASSERT_EQ(result.GetNumPoints(), 1);
    EXPECT_EQ(result.GetPoint(0), cloud.GetPoint(1));
    grid.CollectNeighbours(cloud.GetPoint(1), &result, 0.0f);   // strict: radius 0 finds nothing
    // Still 1 because queries add to the result without clearing it.
    EXPECT_EQ(result.GetNumPoints(), 1);
    // The sign of the radius has to be checked before squaring: (-1)² = 1 would otherwise accept
    // the point at the origin.
    grid.CollectPointsInSphere(0, 0, 0, &result, -1.0f);
    EXPECT_EQ(result.GetNumPoints(), 1);

    // The mean is a new point that the caller must delete, hence the unique_ptr. This cell holds
    // one point, so the mean equals it; an empty cell gives null.
    std::unique_ptr<CORVAPoint> mean(grid.GetCellMean(1, 0, 0));
    ASSERT_NE(mean, nullptr);
    EXPECT_EQ(mean->x, 1.2f);
    EXPECT_EQ(grid.GetCellMean(2, 1, 0), nullptr);
    result.RemoveAllPoints();
}

TEST(CObjPointCloudGrid, SphereQueryMatchesBruteForceInCellOrder)
{
    CObjPointCloud cloud(0, 1);
    orvena::test::FillRandomCloud(cloud, 4000, 31, 8.0f, 5.0f, 2.0f);
    for (float size : {0.0f, 0.35f}) {
        CObjPointCloudGrid grid(&cloud, size);
        grid.Build();
        float d[3];
        grid.GetCellSizes(d[0], d[1], d[2]);
        SeededRandom rnd(5);
        for (int q = 0; q < 150; ++q) {
            // Also outside the box: the border cells are still searched.
            float x = rnd.Uniform(-7, 7), y = rnd.Uniform(-7, 4), z = rnd.Uniform(-6, 1);
            // The first query has radius 0 and must find nothing, as the comparison is strict.
            float r = q == 0 ? 0.0f : rnd.Uniform(0.0f, 2.5f);
            CObjPointCloud found(0, 0);
            grid.CollectPointsInSphere(x, y, z, &found, r);
            std::vector<std::tuple<int, int, int, int, const CORVAPoint*>> expected;
            for (int idx = 0; idx < cloud.GetNumPoints(); ++idx) {
                const CORVAPoint* p = cloud.GetPoint(idx);
                if (r * r > Dist2(p->x, p->y, p->z, x, y, z)) {
                    int i, j, k;
                    grid.GetCellCoords(p->x, p->y, p->z, i, j, k);
                    // Sorting these tuples gives the order the grid must return: by cell i, j, k,
                    // then by index in the cloud. The index is unique, so the pointer never
                    // decides the order.
                    expected.emplace_back(i, j, k, idx, p);
                }
            }
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found.GetNumPoints(), static_cast<int>(expected.size())) << "query " << q;
            for (size_t e = 0; e < expected.size(); ++e)
                ASSERT_EQ(found.GetPoint(static_cast<int>(e)), std::get<4>(expected[e])) << "query " << q;
            found.RemoveAllPoints();
        }
    }
}

TEST(CObjPointCloudGrid, EmptyCloudAndDuplicates)
{
    CObjPointCloud empty(0, 1);
    empty.ComputeBoundingBox();
    CObjPointCloudGrid none(&empty, 0.0f);
    // Building and querying must also work when there are no points to span a box.
    none.Build();
    CObjPointCloud result(0, 0);
    none.CollectPointsInSphere(0, 0, 0, &result, 5.0f);
    EXPECT_EQ(result.GetNumPoints(), 0);

    CObjPointCloud same(0, 1);
    for (int i = 0; i < 30; ++i)
        same.AddNewPoint(2, 2, 2);
    same.ComputeBoundingBox();
    CObjPointCloudGrid grid(&same, 0.0f);
    grid.Build();
    // Thirty equal points give a box without real extent. They lie at distance 0, so even this
    // tiny radius finds them, in the order they were added.
    grid.CollectPointsInSphere(2, 2, 2, &result, 1e-6f);
    EXPECT_EQ(result.GetNumPoints(), 30);
    EXPECT_EQ(result.GetPoint(29), same.GetPoint(29));
    result.RemoveAllPoints();

    // A requested size far too small for the box still builds a usable grid.
    CObjPointCloud wide(0, 1);
    wide.AddNewPoint(0, 0, 0);
    wide.AddNewPoint(1000, 1000, 1000);
    wide.ComputeBoundingBox();
    CObjPointCloudGrid fine(&wide, 1e-3f);
    fine.Build();
    // A size of 0.001 over 1000 units would mean a million cells per axis, 10¹⁸ in total, so the
    // grid caps the count at 1048576.
    EXPECT_LE(fine.GetCellCount(), 1 << 20);
    fine.CollectPointsInSphere(1000, 1000, 1000, &result, 0.5f);
    // The point on the upper corner must still be found in the coarser grid; the other one is
    // about 1732 away.
    EXPECT_EQ(result.GetNumPoints(), 1);
    result.RemoveAllPoints();
}
