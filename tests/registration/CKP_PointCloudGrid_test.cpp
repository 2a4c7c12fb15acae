// The cell grid: its automatic layout, the radius edge, the visiting order,
// clamping into the border cells and the point lists flat on an axis.

#include "registration/matchlib/CKP_PointCloudGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "registration/matchlib/CKP_PointCloud.h"

namespace {

// The defaulted comparison checks all three cell counts at once, so a whole layout can go into one
// EXPECT_EQ.
struct Counts {
    int nx, ny, nz;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(const CKP_PointCloudGrid& grid)
{
    Counts c{};
    grid.GetCellCounts(c.nx, c.ny, c.nz);
    return c;
}

}   // namespace

// The target is the point count divided by ten in whole numbers: 15 gives 1, 25 gives 2, 1000
// gives 100. The layout may overshoot it but does not fall short here: the four cases end with 1,
// 8, 9 and 198 cells.
TEST(CKP_PointCloudGrid, AutomaticLayoutAimsAtTenPointsPerCellAndTilesTheBox)
{
    struct Case {
        const char* name;
        int points;
        float box[6];
        Counts expected;
    };
    const Case cases[] = {
        {"15 points, cube: target 1 at k = 1", 15, {0, 4, 0, 4, 0, 4}, {1, 1, 1}},
        {"25 points, cube: target 2 at k = 2", 25, {0, 4, 0, 4, 0, 4}, {2, 2, 2}},
        {"25 points, flat 10 x 10 x 1", 25, {0, 10, 0, 10, 0, 1}, {3, 3, 1}},
        {"1000 points, 1 x 2 x 4: target 100 at k = 6", 1000, {-1, 0, 0, 2, 3, 7}, {3, 6, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_PointCloud cloud(true);
        // All points share one place, which in the flat box even lies outside (z = 3.5 against 0
        // to 1). The expected counts therefore follow from the number of points and the box that
        // is set, not from how the points are spread.
        for (int i = 0; i < c.points; ++i)
            cloud.AddPoint(0.5f, 0.5f, 3.5f);
        cloud.SetBoundingBox(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
        CKP_PointCloudGrid* grid = cloud.GetGrid();
        EXPECT_EQ(CountsOf(*grid), c.expected);
        EXPECT_EQ(grid->GetNumCells(), c.expected.nx * c.expected.ny * c.expected.nz);
        float s[3];
        grid->GetCellSizes(s[0], s[1], s[2]);
        // Compared exactly: the cells divide the box evenly, for instance 4 / 2 = 2 for the cube
        // of 25 points, so no strip is left over at the upper end.
        EXPECT_EQ(s[0], (c.box[1] - c.box[0]) / static_cast<float>(c.expected.nx));
        EXPECT_EQ(s[2], (c.box[5] - c.box[4]) / static_cast<float>(c.expected.nz));
        // A second request hands back the same grid, so the pointer taken above stays valid while
        // the cloud is unchanged.
        EXPECT_EQ(cloud.GetGrid(), grid);
    }
}

TEST(CKP_PointCloudGrid, RadiusQueriesTakeOnlyPointsStrictlyInsideR)
{
    CKP_PointCloud cloud(true);
    CKP_Point* centre = cloud.AddPoint(5.0f, 5.0f, 5.0f);
    CKP_Point* atThree = cloud.AddPoint(8.0f, 5.0f, 5.0f);
    CKP_Point* below = cloud.AddPoint(5.0f, 5.0f, 3.0f);
    // These lie about 8.7 from the query, outside every radius tried. They raise the count to 43,
    // enough to split the box, so that the query has to gather from more than one cell.
    for (int i = 0; i < 40; ++i)
        cloud.AddPoint(0.0f, 0.0f, 0.0f);
    cloud.SetBoundingBox(0, 10, 0, 10, 0, 10);
    CKP_PointCloudGrid* grid = cloud.GetGrid();
    struct Case {
        float r;
        std::vector<CKP_Point*> expected;
    };
    // The next float above 3 is the smallest radius that can let in a point at distance 3, which
    // pins the comparison as strictly less.
    const float justAbove3 = std::nextafter(3.0f, 4.0f);
    const Case cases[] = {
        {2.0f, {centre}},   // the query's own point counts
        {std::nextafter(2.0f, 3.0f), {below, centre}},
        {3.0f, {below, centre}},   // exactly at r: out
        {justAbove3, {below, centre, atThree}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        CKP_PointCloud out(false);
        grid->GetNeighbours(centre, &out, c.r);
        std::vector<CKP_Point*> got;
        for (int i = 0; i < out.GetNumPoints(); ++i)
            got.push_back(out.GetPointObject(i));
        // Visiting order: cells i outermost, then j, then k, and insertion
        // order within a cell (below lies in a lower k cell than centre,
        // atThree after it in the same cell).
        EXPECT_EQ(got, c.expected);
        std::vector<CKP_Point*> listed;
        // The form taking coordinates must return the same objects in the same order as the form
        // taking a point.
        grid->CollectPointsInRadius(5.0f, 5.0f, 5.0f, c.r, listed);
        EXPECT_EQ(listed, c.expected);
    }
}

TEST(CKP_PointCloudGrid, PointsOnTheUpperFaceOrOutsideGoToTheBorderCellsAndRemovalLeavesNull)
{
    CKP_PointCloud cloud(true);
    // With the two points below this makes 27, hence 2 x 2 x 2 cells of side 2. The bulk sits in
    // cell (0, 0, 0), away from the cells examined.
    for (int i = 0; i < 25; ++i)
        cloud.AddPoint(1.0f, 1.0f, 1.0f);
    CKP_Point* onFace = cloud.AddPoint(4.0f, 4.0f, 4.0f);
    CKP_Point* outside = cloud.AddPoint(-100.0f, 2.5f, 1e30f);
    cloud.SetBoundingBox(0, 4, 0, 4, 0, 4);
    CKP_PointCloudGrid* grid = cloud.GetGrid();
    ASSERT_EQ(CountsOf(*grid), (Counts{2, 2, 2}));
    // On the upper face 4 / 2 gives index 2, one past the end, which is clamped to 1 on each axis.
    const std::vector<CKP_Point*>* last = grid->GetCell(1, 1, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last, std::vector<CKP_Point*>{onFace});
    // Indices clamp; a cell index beyond the int range saturates to the most
    // negative one first, so (-100, 2.5, 1e30) lies in cell (0, 1, 0).
    EXPECT_EQ(grid->GetCellIndex(-7, 1, 99), grid->GetCellIndex(0, 1, 1));
    // Clamped to (0, 1, 1), a cell that received no point: it has no list at all, so callers must
    // test for null before reading.
    EXPECT_EQ(grid->GetCell(-7, 1, 99), nullptr);
    ASSERT_NE(grid->GetCell(0, 1, -3), nullptr);
    EXPECT_EQ(*grid->GetCell(0, 1, -3), std::vector<CKP_Point*>{outside});

    grid->RemovePoint(onFace);
    // Removal overwrites the slot and keeps the list's length, so the cell now holds one null
    // entry. Code that walks a cell must skip nulls, as the radius query below does.
    EXPECT_EQ(*grid->GetCell(1, 1, 1), std::vector<CKP_Point*>{nullptr});
    grid->RemovePoint(onFace);   // not there any more: nothing changes
    std::vector<CKP_Point*> near;
    grid->CollectPointsInRadius(4.0f, 4.0f, 4.0f, 1.0f, near);
    EXPECT_TRUE(near.empty());
}

// A flat axis has no extent to divide and gets a single cell, while the others are still split.
// Lists too short to span a box fall back to one cell, and even the empty list leaves a usable
// grid.
TEST(CKP_PointCloudGrid, PointListsFlatOnAnAxisOrOfFewerThanTwoPointsGetALayout)
{
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> points;
        Counts expected;
    };
    std::vector<std::array<float, 3>> planar, line;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            planar.push_back({static_cast<float>(i), static_cast<float>(j), 2.0f});
    for (int i = 0; i < 30; ++i)
        line.push_back({1.0f, static_cast<float>(i), 1.0f});
    const Case cases[] = {
        {"a 10 x 10 square in z = 2", planar, {18, 18, 1}},
        {"30 points on a line along y", line, {1, 186, 1}},
        {"one point", {{3.0f, 4.0f, 5.0f}}, {1, 1, 1}},
        {"no point", {}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns the points and is declared before the grid, so it outlives it. Growing the vector
        // moves only the smart pointers, and the raw pointers in the list stay valid.
        std::vector<std::unique_ptr<CKP_Point>> owned;
        std::vector<CKP_Point*> list;
        for (const auto& p : c.points) {
            owned.push_back(std::make_unique<CKP_Point>(p[0], p[1], p[2]));
            list.push_back(owned.back().get());
        }
        // Built without a cloud: the box has to come from the listed points themselves.
        CKP_PointCloudGrid grid(nullptr);
        grid.BuildFromPoints(list);
        EXPECT_EQ(CountsOf(grid), c.expected);
        // Every point is found again at its own place.
        for (CKP_Point* p : list) {
            std::vector<CKP_Point*> found;
            // Neighbours are at least 1 apart, so a radius of 0.5 can find only the point itself.
            grid.CollectPointsInRadius(p->x, p->y, p->z, 0.5f, found);
            EXPECT_EQ(found, std::vector<CKP_Point*>{p});
        }
    }
}

// The outputs stay as they were for a list of fewer than two points, so a caller must give them
// values beforehand. The nines make any write visible.
TEST(CKP_PointCloudGrid, BoundingBoxOfPointsWritesNothingForFewerThanTwo)
{
    CKP_Point a(1.0f, -2.0f, 3.0f), b(-1.0f, 5.0f, 3.5f);
    float box[6] = {9, 9, 9, 9, 9, 9};
    CKP_PointCloudGrid::GetBoundingBoxOfPoints({&a}, box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[0], 9.0f);
    CKP_PointCloudGrid::GetBoundingBoxOfPoints({&a, &b}, box[0], box[1], box[2], box[3], box[4], box[5]);
    // Lower and upper bound alternate per axis: x from -1 to 1, y from -2 to 5, z from 3 to 3.5.
    const float expected[6] = {-1.0f, 1.0f, -2.0f, 5.0f, 3.0f, 3.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box[i], expected[i]) << i;
}

// The stray point stretches the box to 1e30 along x, while z has no extent. Although 51 points
// would otherwise call for several cells, the layout settles for one; queries stay correct because
// distances are still tested point by point.
TEST(CKP_PointCloudGrid, AStrayPointFarOutGivesOneCellInsteadOfASearchWithoutEnd)
{
    CKP_PointCloud cloud(true);
    // A lattice of 5 x 10 points with spacing 1; the whole-number division i / 5 gives the row.
    for (int i = 0; i < 50; ++i)
        cloud.AddPoint(static_cast<float>(i % 5), static_cast<float>(i / 5), 0.5f);
    CKP_Point* stray = cloud.AddPoint(1e30f, 0.0f, 0.5f);
    cloud.ComputeBoundingBox();
    CKP_PointCloudGrid* grid = cloud.GetGrid();
    EXPECT_EQ(CountsOf(*grid), (Counts{1, 1, 1}));
    std::vector<CKP_Point*> near;
    grid->CollectPointsInRadius(2.0f, 3.0f, 0.5f, 1.5f, near);
    // The point itself and its eight neighbours: the diagonal ones lie at about 1.414, inside 1.5,
    // and the next ones at 2, outside.
    EXPECT_EQ(near.size(), 9u);
    near.clear();
    grid->CollectPointsInRadius(1e30f, 0.0f, 0.5f, 1.0f, near);
    EXPECT_EQ(near, std::vector<CKP_Point*>{stray});
}
