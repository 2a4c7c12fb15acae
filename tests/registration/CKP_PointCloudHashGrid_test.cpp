// The hash grid: bucket aliases, cells created by queries, the cell walk and
// its representatives, the nearest searches, and the cloud passes on top of
// it (GridSample and the two reductions).

#include "registration/matchlib/CKP_PointCloudHashGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "registration/matchlib/CKP_PointCloud.h"

namespace {

std::vector<std::array<float, 3>> Positions(const CKP_PointCloud& cloud)
{
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        std::array<float, 3> p{};
        cloud.GetPoint(i, p[0], p[1], p[2]);
        out.push_back(p);
    }
    return out;
}

// A cloud over the box 0..4 x 0..1 x 0..1 with a point at the centre of each
// listed unit cell along x (cells (i, 0, 0) lie in buckets i x 4096, so the
// walk meets them in the order of i).
std::unique_ptr<CKP_PointCloud> CloudInCells(const std::vector<int>& cells)
{
    auto cloud = std::make_unique<CKP_PointCloud>(true);
    for (int i : cells)
        cloud->AddPoint(static_cast<float>(i) + 0.5f, 0.5f, 0.5f);
    cloud->SetBoundingBox(0.0f, 4.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    return cloud;
}

}   // namespace

TEST(CKP_PointCloudHashGrid, IndicesWithTheSameLowBitsShareABucketButNotACell)
{
    CKP_PointCloud cloud(true);
    cloud.SetBoundingBox(0, 1, 0, 1, 0, 1);
    CKP_PointCloudHashGrid grid(&cloud, 1.0f);
    CKP_Point probe(1, 0, 0), probe2(2, 0, 0), probe3(3, 0, 0), probe4(4, 0, 0);
    EXPECT_EQ(grid.HashIndex(5, 0, 0), 5 * 4096);
    EXPECT_EQ(grid.HashIndex(-5, 0, 0), 5 * 4096);
    EXPECT_EQ(grid.HashIndex(69, 0, 0), 5 * 4096);
    EXPECT_EQ(grid.HashIndex(1, -2, 67), (1 * 64 + 2) * 64 + 3);
    CKP_PointCloudHashGrid::Cell* a = grid.GetCell(5, 0, 0);
    CKP_PointCloudHashGrid::Cell* b = grid.GetCell(-5, 0, 0);
    CKP_PointCloudHashGrid::Cell* c = grid.GetCell(69, 0, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
    EXPECT_EQ(b->i, -5);
    EXPECT_EQ(grid.GetNumCells(), 3);
    EXPECT_EQ(grid.GetCell(-5, 0, 0), b);
    EXPECT_EQ(grid.GetNumCells(), 3);
    // Indices beyond the int range hash without overflow; far indices are
    // found again like near ones and keep their place in the bucket order.
    CKP_PointCloudHashGrid::Cell* far = grid.GetCell(INT_MIN, 0, 0);
    CKP_PointCloudHashGrid::Cell* big = grid.GetCell((1 << 23) + 5, 0, 0);
    CKP_PointCloudHashGrid::Cell* below = grid.GetCell((1 << 23) - 59, 0, 0);
    EXPECT_EQ(grid.HashIndex(INT_MIN, 0, 0), 0);
    EXPECT_EQ(grid.HashIndex((1 << 23) + 5, 0, 0), 5 * 4096);
    EXPECT_EQ(grid.HashIndex((1 << 23) - 59, 0, 0), 5 * 4096);
    EXPECT_EQ(grid.GetNumCells(), 6);
    EXPECT_EQ(grid.GetCell(INT_MIN, 0, 0), far);
    EXPECT_EQ(grid.GetCell((1 << 23) + 5, 0, 0), big);
    EXPECT_EQ(grid.GetCell((1 << 23) - 59, 0, 0), below);
    EXPECT_EQ(grid.GetNumCells(), 6);
    // The walk meets bucket 0 (INT_MIN, empty: null), then bucket 5 x 4096
    // in creation order (69 is empty).
    a->points.push_back(&probe);
    b->points.push_back(&probe2);
    big->points.push_back(&probe3);
    below->points.push_back(&probe4);
    std::vector<CKP_Point*> walk{grid.GetFirstCellPoint()};
    for (int i = 1; i < 6; ++i)
        walk.push_back(grid.GetNextCellPoint());
    EXPECT_EQ(walk, (std::vector<CKP_Point*>{nullptr, &probe, &probe2, nullptr, &probe3, &probe4}));
    for (auto* cell : {a, b, big, below})
        cell->points.clear();
}

TEST(CKP_PointCloudHashGrid, BuildLaysOutAtLeastOneCellPerAxisAndDoesNotClampPoints)
{
    CKP_PointCloud cloud(true);
    CKP_Point* inside = cloud.AddPoint(2.5f, 0.0f, 0.0f);
    CKP_Point* outside = cloud.AddPoint(-3.5f, 0.0f, 7.2f);
    cloud.SetBoundingBox(0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 2.0f);   // y flat: widened to 0.02
    CKP_PointCloudHashGrid* grid = cloud.GetHashGrid(4.0f);
    int n[3];
    grid->GetCellCounts(n[0], n[1], n[2]);
    EXPECT_EQ(n[0], 3);
    EXPECT_EQ(n[1], 1);
    EXPECT_EQ(n[2], 1);
    float s[3];
    grid->GetCellSizes(s[0], s[1], s[2]);
    EXPECT_EQ(s[1], 4.0f);
    EXPECT_EQ(grid->GetNumCells(), 2);
    // y: floor((0 - -0.01) / 4) = 0; the outside point keeps cell (-1, 0, 1).
    EXPECT_EQ(grid->GetCell(0, 0, 0)->points, std::vector<CKP_Point*>{inside});
    EXPECT_EQ(grid->GetCell(-1, 0, 1)->points, std::vector<CKP_Point*>{outside});
    // ... which no radius query reaches: its range is clamped into the box.
    CKP_PointCloud near(false);
    grid->GetPointsInRadius(-3.5f, 0.0f, 7.2f, &near, 1.0f);
    EXPECT_EQ(near.GetNumPoints(), 0);
    // An existing hash grid is returned whatever the cell size asked for.
    EXPECT_EQ(cloud.GetHashGrid(1.0f), grid);
}

TEST(CKP_PointCloudHashGrid, RadiusQueriesTakeStrictlyInsideAndCreateEmptyCellsThatTheWalkMeets)
{
    auto cloud = CloudInCells({0, 1, 3});
    CKP_PointCloudHashGrid* grid = cloud->GetHashGrid(1.0f);
    ASSERT_EQ(grid->GetNumCells(), 3);
    CKP_Point* p1 = cloud->GetPointObject(1);
    CKP_Point* p3 = cloud->GetPointObject(2);
    struct Case {
        float r;
        std::vector<CKP_Point*> expected;
    };
    // From (3.5, 0.5, 0.5): p1 at exactly 2.
    const Case cases[] = {{2.0f, {p3}}, {std::nextafter(2.0f, 3.0f), {p1, p3}}};
    for (const Case& c : cases) {
        CKP_PointCloud out(false);
        grid->GetNeighbours(p3, &out, c.r);
        std::vector<CKP_Point*> got;
        for (int i = 0; i < out.GetNumPoints(); ++i)
            got.push_back(out.GetPointObject(i));
        EXPECT_EQ(got, c.expected) << c.r;
    }
    // The queries visited cell 2 and created it empty.
    EXPECT_EQ(grid->GetNumCells(), 4);
    std::vector<CKP_Point*> walk{grid->GetFirstCellPoint()};
    for (int i = 1; i < grid->GetNumCells(); ++i)
        walk.push_back(grid->GetNextCellPoint());
    EXPECT_EQ(walk, (std::vector<CKP_Point*>{cloud->GetPointObject(0), p1, nullptr, p3}));
    EXPECT_EQ(grid->GetNextCellPoint(), nullptr);
    EXPECT_EQ(grid->GetNextCellPoint(), nullptr);
}

TEST(CKP_PointCloudHashGrid, NearestSearchesTakeTheFirstOfEqualsAndSkipMarkedPoints)
{
    CKP_PointCloud cloud(true);
    CKP_Point* a = cloud.AddPoint(1.0f, 1.0f, 1.0f);
    CKP_Point* b = cloud.AddPoint(3.0f, 1.0f, 1.0f);   // as far from (2, 1, 1) as a
    CKP_Point* c = cloud.AddPoint(2.0f, 3.5f, 1.0f);
    cloud.SetBoundingBox(0, 4, 0, 4, 0, 4);
    CKP_PointCloudHashGrid* grid = cloud.GetHashGrid(1.0f);
    EXPECT_EQ(grid->FindNearest(2.0f, 1.0f, 1.0f, 2.0f), a);
    EXPECT_EQ(grid->FindNearest(2.0f, 1.0f, 1.0f, 1.0f), nullptr);   // both exactly at r
    EXPECT_EQ(grid->FindNearest(2.9f, 1.0f, 1.0f, 2.0f), b);
    // The query point itself is found at 0 unless it is marked.
    EXPECT_EQ(grid->FindNearestUnmarked(a, 3.0f), a);
    a->m_nTag = 1;
    EXPECT_EQ(grid->FindNearestUnmarked(a, 3.0f), b);
    b->m_nTag = 1;
    EXPECT_EQ(grid->FindNearestUnmarked(a, 3.0f), c);
    EXPECT_EQ(grid->FindNearestUnmarked(a, 1.5f), nullptr);
}

TEST(CKP_PointCloudHashGrid, CellRepresentativeIsTheFirstPointNearestTheMeanAndMeansAreNewPoints)
{
    CKP_PointCloud cloud(true);
    cloud.SetBoundingBox(0, 8, 0, 8, 0, 8);
    CKP_PointCloudHashGrid grid(&cloud, 8.0f);
    CKP_PointCloudHashGrid::Cell* cell = grid.GetCell(0, 0, 0);
    EXPECT_EQ(CKP_PointCloudHashGrid::CellPointNearestMean(cell), nullptr);
    EXPECT_EQ(CKP_PointCloudHashGrid::CellMeanPoint(cell), nullptr);
    CKP_Point a(0.0f, 0.0f, 0.0f), b(2.0f, 0.0f, 0.0f), c(1.0f, 3.0f, 0.0f), d(1.0f, -3.0f, 0.0f);
    cell->points = {&a, &b};
    EXPECT_EQ(CKP_PointCloudHashGrid::CellPointNearestMean(cell), &a);   // a tie: the first
    cell->points = {&c, &a, &b, &d};                                     // mean (1, 0, 0)
    EXPECT_EQ(CKP_PointCloudHashGrid::CellPointNearestMean(cell), &a);
    std::unique_ptr<CKP_Point> mean(CKP_PointCloudHashGrid::CellMeanPoint(cell));
    EXPECT_EQ(mean->x, 1.0f);
    EXPECT_EQ(mean->y, 0.0f);
    EXPECT_TRUE(mean->HasTriangleList());
    cell->points.clear();
}

TEST(CKP_PointCloud, GridSampleTakesTheFirstPointSkipsTheNextTurnAndThenFollowsTheRatio)
{
    struct Case {
        const char* name;
        std::vector<int> cells;       // cells holding a point
        std::vector<float> queries;   // x of radius queries that create empty cells
        int wanted;
        std::vector<float> expected;   // x of the sample points
    };
    const Case cases[] = {
        {"the cell after the first copy is skipped, an empty cell gives nothing", {0, 1, 3}, {2.5f}, 10, {0.5f, 3.5f}},
        {"an empty first cell uses up its turn without the extra step", {1, 2, 3}, {0.5f}, 10, {1.5f, 3.5f}},
        {"half of four cells", {0, 1, 2, 3}, {}, 2, {0.5f, 3.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cloud = CloudInCells(c.cells);
        CKP_PointCloudHashGrid* grid = cloud->GetHashGrid(1.0f);
        for (float x : c.queries) {
            CKP_PointCloud scratch(false);
            grid->GetPointsInRadius(x, 0.5f, 0.5f, &scratch, 0.1f);
        }
        CKP_PointCloud sample(true);
        cloud->GridSample(&sample, c.wanted);
        std::vector<float> xs;
        for (const auto& p : Positions(sample))
            xs.push_back(p[0]);
        EXPECT_EQ(xs, c.expected);
        ASSERT_GT(sample.GetNumPoints(), 0);
        // Copies, not the cloud's own objects; the hash grid stays.
        EXPECT_NE(sample.GetPointObject(0), cloud->GetPointObject(0));
        EXPECT_EQ(cloud->GetHashGrid(5.0f), grid);
    }
}

TEST(CKP_PointCloud, ReductionsGiveOnePointPerCellWithTheirBoxAndDeleteTheHashGrid)
{
    CKP_PointCloud cloud(true);
    // Cell (0, 0, 0): three points, the middle one nearest their mean;
    // cell (2, 0, 0): one point.
    cloud.AddPoint(0.1f, 0.5f, 0.5f);
    CKP_Point* middle = cloud.AddPoint(0.5f, 0.5f, 0.5f);
    cloud.AddPoint(0.8f, 0.5f, 0.5f);
    CKP_Point* lone = cloud.AddPoint(2.25f, 0.5f, 0.5f);
    cloud.SetBoundingBox(0.0f, 4.0f, 0.0f, 1.0f, 0.0f, 1.0f);

    CKP_PointCloud points(false);
    cloud.ReduceToCellPoints(&points, 1.0f);
    ASSERT_EQ(points.GetNumPoints(), 2);
    EXPECT_EQ(points.GetPointObject(0), middle);
    EXPECT_EQ(points.GetPointObject(1), lone);
    float b[6];
    points.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_EQ(b[1], 2.25f);
    EXPECT_EQ(b[2], 0.5f - 0.01f);   // flat: widened
    // The hash grid is gone: a new one takes the new cell size.
    float s[3];
    cloud.GetHashGrid(2.0f)->GetCellSizes(s[0], s[1], s[2]);
    EXPECT_EQ(s[0], 2.0f);
    cloud.DeleteHashGrid();

    CKP_PointCloud means(true);
    cloud.ReduceToCellMeans(&means, 1.0f);
    ASSERT_EQ(means.GetNumPoints(), 2);
    EXPECT_NE(means.GetPointObject(1), lone);
    EXPECT_EQ(Positions(means)[1], (std::array<float, 3>{2.25f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(Positions(means)[0][0], (0.1f + 0.5f + 0.8f) / 3.0f);
    cloud.GetHashGrid(3.0f)->GetCellSizes(s[0], s[1], s[2]);
    EXPECT_EQ(s[0], 3.0f);
}
