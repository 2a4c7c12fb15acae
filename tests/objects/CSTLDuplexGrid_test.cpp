/*
 * Checks the uniform cell grid built over a point cloud: how Build turns the box and requested
 * size into cell counts, and how the radius and nearest-point queries treat distance, point state
 * and positions outside the box. The tests that use points set the box, add the points and then
 * call Build, whose cell counts follow from that box. State marks are written after Build, because
 * Build puts them all back to 1.
 */
#include "objects/grids/CSTLDuplexGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"

namespace {

// A borrowing cloud over points the fixture owns, with a box set by hand.
class DuplexGridTest : public ::testing::Test {
protected:
    // Ownership stays in points while the cloud gets the raw pointer. Each point is its own heap
    // object, so returned pointers stay valid when the vector grows.
    CSTLDuplexPoint* Add(float x, float y, float z)
    {
        points.push_back(std::make_unique<CSTLDuplexPoint>(x, y, z));
        cloud.AddPoint(points.back().get());
        return points.back().get();
    }
    std::vector<std::unique_ptr<CSTLDuplexPoint>> points;
    // Declared after points, so it is destroyed before the points it refers to.
    CObjTriangCloud cloud{0, false};
};

// Requested size whose cell edge (x 1.01) is 1 within float rounding.
constexpr float UnitRequest = static_cast<float>(1.0 / 1.01);

}   // namespace

TEST_F(DuplexGridTest, FindPointsNearTakesUnmergedPointsUpToTheRadiusInCellOrder)
{
    cloud.SetBoundingBox(0.0f, 4.0f, 0.0f, 4.0f, 0.0f, 4.0f);
    // Added first but expected last in the second query, which shows that results follow cell
    // order, not insertion order.
    CSTLDuplexPoint* far = Add(1.5f, 0.0f, 0.0f);   // next cell along x
    CSTLDuplexPoint* p0 = Add(0.5f, 0.0f, 0.0f);
    CSTLDuplexPoint* atRadius = Add(0.0f, 0.0f, 0.0f);
    CSTLDuplexPoint* merged = Add(0.6f, 0.0f, 0.0f);
    CSTLDuplexPoint* outside = Add(0.5f, 0.0f, 0.75f);
    for (auto& p : points)
        p->state = 7;

    CSTLDuplexGrid grid;
    grid.Build(cloud, UnitRequest);
    EXPECT_EQ(grid.nx, 4);
    for (auto& p : points)
        EXPECT_EQ(p->state, 1);   // Build resets every state
    merged->state = -1;

    // The radius is inclusive: atRadius lies exactly 0.5 away and is taken. merged is only 0.1
    // away but skipped for its state of -1, and outside is 0.75 away.
    std::vector<CSTLDuplexPoint*> found = grid.FindPointsNear(0.5f, 0.0f, 0.0f, 0.5f).points;
    EXPECT_EQ(found, (std::vector<CSTLDuplexPoint*>{p0, atRadius}));

    // A radius reaching into the next cell lists that cell's points after.
    found = grid.FindPointsNear(1.0f, 0.0f, 0.0f, 0.5f).points;
    EXPECT_EQ(found, (std::vector<CSTLDuplexPoint*>{p0, far}));
    (void)outside;
}

TEST_F(DuplexGridTest, PointsOutsideTheBoxAreFoundThroughTheBorderCells)
{
    cloud.SetBoundingBox(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    CSTLDuplexPoint* beyond = Add(1.5f, 0.5f, 0.5f);
    CSTLDuplexPoint* farBeyond = Add(9.0f, 0.5f, 0.5f);
    CSTLDuplexPoint* below = Add(-2.0f, 0.5f, 0.5f);
    CSTLDuplexGrid grid;
    grid.Build(cloud, 0.2f);
    ASSERT_GT(grid.nx, 1);
    // Indices beyond the grid clamp to the border cell for points and queries alike. beyond and
    // farBeyond therefore share a cell, and only the distance test tells them apart.
    for (CSTLDuplexPoint* p : {beyond, farBeyond, below})
        EXPECT_EQ(grid.FindPointsNear(p->x, p->y, p->z, 0.01f).points, std::vector<CSTLDuplexPoint*>{p});
}

TEST_F(DuplexGridTest, CellEdgeTriplesOnlyAboveAMillionCells)
{
    struct Case {
        float zmax;
        int n;   // cells along x and y
        int nz;
        float edge;   // resulting cell edge
    };
    const Case cases[] = {
        {99.5f, 100, 100, 1.0f},   // exactly 1,000,000 cells: kept
        {100.5f, 34, 34, 3.0f},    // 100 x 100 x 101: tripled once
    };
    for (const Case& c : cases) {
        // No points are needed, since the counts depend on the box and edge alone. With edge 3,
        // 99.5 / 3 = 33.2 and 100.5 / 3 = 33.5 both give 34 cells.
        CObjTriangCloud box(0, false);
        box.SetBoundingBox(0.0f, 99.5f, 0.0f, 99.5f, 0.0f, c.zmax);
        CSTLDuplexGrid grid;
        grid.Build(box, UnitRequest);
        EXPECT_EQ(grid.nx, c.n);
        EXPECT_EQ(grid.ny, c.n);
        EXPECT_EQ(grid.nz, c.nz);
        EXPECT_NEAR(1.0f / grid.inverseCellSize, c.edge, 1e-5f);
        EXPECT_EQ(grid.cells.size(), static_cast<size_t>(c.n) * c.n * c.nz);
    }
}

TEST_F(DuplexGridTest, FindNearestPointIgnoresStateAndNeedsStrictlyInside)
{
    cloud.SetBoundingBox(0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 2.0f);
    CSTLDuplexPoint* first = Add(1.0f, 0.25f, 0.0f);
    CSTLDuplexPoint* tie = Add(1.0f, -0.25f, 0.0f);
    CSTLDuplexPoint* nearest = Add(1.0f, 1.0f, 0.1f);
    CSTLDuplexGrid grid;
    grid.Build(cloud, UnitRequest);
    // Unlike FindPointsNear, this search still returns a point whose state is -1.
    nearest->state = -1;
    EXPECT_EQ(grid.FindNearestPoint(1.0f, 1.0f, 0.0f, 0.5f), nearest);
    EXPECT_EQ(grid.FindNearestPoint(1.0f, 0.0f, 0.0f, 0.5f), first);      // equal distances: first met
    EXPECT_EQ(grid.FindNearestPoint(1.0f, 0.0f, 0.0f, 0.25f), nullptr);   // exactly at the radius
    (void)tie;
}

TEST_F(DuplexGridTest, GetCellIndexClampsEachAxis)
{
    cloud.SetBoundingBox(0.0f, 2.5f, 0.0f, 1.5f, 0.0f, 3.5f);
    CSTLDuplexGrid grid;
    grid.Build(cloud, UnitRequest);
    ASSERT_EQ(grid.nx, 3);
    ASSERT_EQ(grid.ny, 2);
    ASSERT_EQ(grid.nz, 4);
    // z varies fastest, then y, then x: nz * (ny * ix + iy) + iz, here 14. The second call clamps
    // to (0, 1, 3) and gives 7.
    EXPECT_EQ(grid.GetCellIndex(1, 1, 2), 4 * (2 * 1 + 1) + 2);
    EXPECT_EQ(grid.GetCellIndex(-5, 9, 9), 4 * (2 * 0 + 1) + 3);
}

TEST_F(DuplexGridTest, ZeroCellSizeStillBuildsABoundedGrid)
{
    cloud.SetBoundingBox(0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 10.0f);
    CSTLDuplexPoint* a = Add(3.0f, 3.0f, 3.0f);
    CSTLDuplexPoint* b = Add(3.0f, 3.0f, 3.0f);
    Add(3.0f, 3.0f, 3.0001f);
    for (float size : {0.0f, -1.0f}) {
        CSTLDuplexGrid grid;
        grid.Build(cloud, size);
        // Multiplied in double so that an oversized grid cannot wrap an integer product and pass.
        EXPECT_LE(static_cast<double>(grid.nx) * grid.ny * grid.nz, 1e6);
        // Radius 0 still matches coincident points, both of them, but not the one 0.0001 away.
        EXPECT_EQ(grid.FindPointsNear(3.0f, 3.0f, 3.0f, 0.0f).points, (std::vector<CSTLDuplexPoint*>{a, b}));
    }
}

TEST(CSTLDuplexGrid, QueriesBeforeBuildFindNothing)
{
    CSTLDuplexGrid grid;
    EXPECT_TRUE(grid.FindPointsNear(0.0f, 0.0f, 0.0f, 1.0f).points.empty());
    EXPECT_EQ(grid.FindNearestPoint(0.0f, 0.0f, 0.0f, 1.0f), nullptr);
}
