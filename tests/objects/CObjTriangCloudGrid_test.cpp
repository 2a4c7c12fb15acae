#include "objects/grids/CObjTriangCloudGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexTriangle.h"
#include "support/TriangCloudTestSupport.h"

using orvena::test::Facet;
using orvena::test::FillSoup;

namespace {

using Cell = std::array<int, 3>;

// A soup over a box set by hand, so that the layout is known: the mean
// triangle extent is 1 on every axis wherever these tests need unit cells.
std::unique_ptr<CObjTriangCloud> SoupInBox(const std::vector<Facet>& facets, float xmax, float ymax, float zmax)
{
    auto cloud = std::make_unique<CObjTriangCloud>(0, true);
    FillSoup(*cloud, facets);
    cloud->SetBoundingBox(0.0f, xmax, 0.0f, ymax, 0.0f, zmax);
    return cloud;
}

// Extents (1, 1, 1): a unit layout in any box.
const Facet UnitFacet = {0, 0, 0, 1, 1, 0, 0, 0, 1};

// A small triangle whose centroid is exactly (c, 0, 0).
Facet CentredAt(float c) { return {c - 0.25f, -0.25f, 0, c + 0.25f, -0.25f, 0, c, 0.5f, 0}; }

}   // namespace

TEST(CObjTriangCloudGrid, TiltedTriangleEntersOnlyTheCellsItsPlaneAndEdgePlanesReach)
{
    // The tilted triangle spans a 3 x 3 x 3 block of unit cells; the small
    // flat one brings the mean extents to 1.
    const Facet tilted = {0.75f, 2.25f, 2.25f, 2.25f, 0.75f, 0.25f, 1.75f, 1.75f, 1.25f};
    const Facet filler = {0.125f, 0.125f, 0.125f, 0.625f, 0.125f, 0.125f, 0.125f, 0.625f, 0.125f};
    std::unique_ptr<CObjTriangCloud> cloud = SoupInBox({tilted, filler}, 3.0f, 3.0f, 3.0f);
    CObjTriangCloudGrid grid(cloud.get());
    grid.Build();
    int nx, ny, nz;
    float dx, dy, dz;
    grid.GetDimensions(nx, ny, nz, dx, dy, dz);
    ASSERT_EQ(nx, 3);
    ASSERT_EQ(ny, 3);
    ASSERT_EQ(nz, 3);
    EXPECT_FLOAT_EQ(dx, 1.0f);
    EXPECT_NEAR(grid.m_fTolerance, 1e-6f, 1e-12f);

    // The plane alone reaches 17 of the 27 cells; the edge planes keep 9.
    const std::set<Cell> expected = {{0, 2, 1}, {0, 2, 2}, {1, 1, 0}, {1, 1, 1}, {1, 2, 1},
                                     {1, 2, 2}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}};
    const CSTLDuplexTriangle* t = cloud->GetTriangle(0);
    std::set<Cell> listed;
    for (int ix = 0; ix < 3; ++ix)
        for (int iy = 0; iy < 3; ++iy)
            for (int iz = 0; iz < 3; ++iz) {
                const CSTLDuplexTriangArray* cell = grid.GetCellAt(ix, iy, iz);
                ASSERT_NE(cell, nullptr);   // reached by the box: an array even when empty
                if (std::find(cell->triangles.begin(), cell->triangles.end(), t) != cell->triangles.end())
                    listed.insert({ix, iy, iz});
            }
    EXPECT_EQ(listed, expected);
    // Corner cells of the block that lie wholly on one side of the plane.
    EXPECT_FALSE(grid.TriangleTouchesCell(t, 0, 0, 0));
    EXPECT_FALSE(grid.TriangleTouchesCell(t, 2, 2, 2));
    EXPECT_EQ(grid.m_nEntriesMade, 9 + 1);
    EXPECT_EQ(grid.m_nTestsRejected, 18);

    // Every cell that holds a point of the triangle's interior lists it.
    for (int i = 1; i < 60; ++i)
        for (int j = 1; i + j < 60; ++j) {
            const float u = i / 60.0f, v = j / 60.0f;
            CORVAPoint p;
            p.SetCoords(tilted[0] + u * (tilted[3] - tilted[0]) + v * (tilted[6] - tilted[0]),
                        tilted[1] + u * (tilted[4] - tilted[1]) + v * (tilted[7] - tilted[1]),
                        tilted[2] + u * (tilted[5] - tilted[2]) + v * (tilted[8] - tilted[2]));
            int ix, iy, iz;
            grid.GetCellAtPoint(p, ix, iy, iz);
            EXPECT_TRUE(listed.count({ix, iy, iz})) << ix << iy << iz;
        }

    int empty, used, total, largest;
    float perCell, perUsed;
    grid.GetStatistics(empty, used, total, perCell, perUsed, largest);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(used, 27);
    EXPECT_EQ(total, 10);
    EXPECT_EQ(largest, 1);
    EXPECT_FLOAT_EQ(perCell, 10.0f / 27.0f);
    EXPECT_EQ(perUsed, 0.0f);   // integer division
}

TEST(CObjTriangCloudGrid, EdgePlaneAndSignHelpers)
{
    const float a[3] = {1, 2, 3}, b[3] = {0, 0, 1}, c[3] = {0, 0, 3};
    EXPECT_EQ(CObjTriangCloudGrid::SignOfOffset(a, b, c), 0);
    const float above[3] = {0, 0, 5};
    EXPECT_EQ(CObjTriangCloudGrid::SignOfOffset(above, b, c), 1);
    EXPECT_EQ(CObjTriangCloudGrid::SignOfOffset(c, b, above), -1);

    // The plane through the edge (0,0)-(1,0) of a triangle in z = 0.5 with its
    // third corner at y > 0: the cell below y = 0 is separated from it.
    std::unique_ptr<CObjTriangCloud> cloud = SoupInBox({UnitFacet}, 3.0f, 3.0f, 3.0f);
    CObjTriangCloudGrid grid(cloud.get());
    grid.ComputeCellLayout(1.0f);
    const float P[3] = {1, 1, 0.5f}, Q[3] = {2, 1, 0.5f}, N[3] = {0, 0, 1}, R[3] = {1, 2, 0.5f};
    EXPECT_TRUE(grid.EdgePlaneTouchesCell(P, Q, N, R, 1, 1, 0));
    // Corners on the edge plane count for neither side: a cell that only
    // shares its face y = 1 with the plane is separated.
    EXPECT_FALSE(grid.EdgePlaneTouchesCell(P, Q, N, R, 1, 0, 0));
    const float Q2[3] = {2, 1.5f, 0.5f}, R2[3] = {1, 2.5f, 0.5f};
    EXPECT_FALSE(grid.EdgePlaneTouchesCell(P, Q2, N, R2, 2, 0, 0));
}

TEST(CObjTriangCloudGrid, RayWalkAlongXVisitsEachCellThenLeaves)
{
    std::unique_ptr<CObjTriangCloud> cloud = SoupInBox({UnitFacet}, 3.0f, 1.0f, 1.0f);
    CObjTriangCloudGrid grid(cloud.get());
    grid.Build();
    ASSERT_EQ(grid.GetCellCount(), 3);
    const float origin[3] = {0.5f, 0.5f, 0.5f}, direction[3] = {-1, 0, 0};
    EXPECT_EQ(grid.StartRayWalk(origin, direction, 100.0f), 0);
    std::vector<int> cells;
    std::vector<float> distances;
    for (int step = 0; step < 10; ++step) {
        float d2 = -1;
        const int cell = grid.NextRayCell(d2);
        cells.push_back(cell);
        distances.push_back(d2);
        if (cell < 0)
            break;
    }
    EXPECT_EQ(cells, (std::vector<int>{1, 2, 2, -1}));
    EXPECT_EQ(distances, (std::vector<float>{0.0f, 0.25f, 2.25f, 6.25f}));
}

TEST(CObjTriangCloudGrid, RayWalkStopsBeyondTheSquaredLimit)
{
    std::unique_ptr<CObjTriangCloud> cloud = SoupInBox({UnitFacet}, 10.0f, 1.0f, 1.0f);
    CObjTriangCloudGrid grid(cloud.get());
    grid.Build();
    const float origin[3] = {0.5f, 0.5f, 0.5f}, direction[3] = {-1, 0, 0};
    EXPECT_EQ(grid.StartRayWalk(origin, direction, 4.0f), 0);
    std::vector<int> cells;
    float d2 = 0;
    for (int cell = grid.NextRayCell(d2); cell >= 0 && cells.size() < 20; cell = grid.NextRayCell(d2))
        cells.push_back(cell);
    EXPECT_EQ(cells, (std::vector<int>{1, 2, 3}));   // the walk point at x = 3 is 2.5 from the origin
    EXPECT_EQ(d2, 6.25f);
}

TEST(CObjTriangCloudGrid, RayWalkThroughCellCornersStepsOneAxisAtATime)
{
    std::unique_ptr<CObjTriangCloud> cloud = SoupInBox({UnitFacet}, 3.0f, 3.0f, 1.0f);
    CObjTriangCloudGrid grid(cloud.get());
    grid.Build();
    ASSERT_EQ(grid.GetCellCount(), 9);
    const float origin[3] = {0.5f, 0.5f, 0.5f}, direction[3] = {-1, -1, 0};
    std::vector<int> cells = {grid.StartRayWalk(origin, direction, 100.0f)};
    float d2;
    for (int step = 0; step < 12 && cells.back() >= 0; ++step)
        cells.push_back(grid.NextRayCell(d2));
    // Cells (0,0), (1,0), (1,1), (2,1), (2,2), (2,2) once more, then out.
    EXPECT_EQ(cells, (std::vector<int>{0, 3, 4, 7, 8, 8, -1}));
}

TEST(CObjTriangCloudGrid, NearbyTrianglesExcludeTheQueryDuplicatesAndTheRadius)
{
    std::vector<Facet> facets;
    for (int c = 0; c < 6; ++c)
        facets.push_back(CentredAt(static_cast<float>(c)));
    facets.push_back(CentredAt(1.0f));   // a second triangle at the same place
    auto cloud = std::make_unique<CObjTriangCloud>(0, true);
    FillSoup(*cloud, facets);
    CObjTriangCloudGrid* grid = cloud->GetTriangleGrid();
    CSTLDuplexTriangle* t0 = cloud->GetTriangle(0);
    CSTLDuplexTriangle* t1 = cloud->GetTriangle(1);
    CSTLDuplexTriangle* twin = cloud->GetTriangle(6);

    std::vector<CSTLDuplexTriangle*> near = {t0, t0};
    grid->CollectNearbyTriangles(t0, near, 2.0f);   // centroid at x = 2 is exactly at the radius
    EXPECT_EQ(std::set<CSTLDuplexTriangle*>(near.begin(), near.end()), (std::set<CSTLDuplexTriangle*>{t1, twin}));
    EXPECT_EQ(near.size(), 2u);
    EXPECT_EQ(grid->m_pQueryMin->x, -2.0f);
    EXPECT_EQ(grid->m_pQueryMax->y, 2.0f);

    // Into a cloud: triangles already listed are not added again.
    CObjTriangCloud target(0, false);
    target.AddTriangle(t1);
    grid->CollectNearbyTrianglesToCloud(t0, target, 2.0f);
    grid->CollectNearbyTrianglesToCloud(t0, target, 2.0f);
    EXPECT_EQ(*target.m_pTriangles, (std::vector<CSTLDuplexTriangle*>{t1, twin}));

    CObjTriangCloud around(0, false);
    CORVAPoint p(2.0f, 0.0f, 0.0f);
    grid->CollectTrianglesNearPoint(p, around, 1.5f);
    std::set<int> centres;
    for (const CSTLDuplexTriangle* t : *around.m_pTriangles) {
        float x, y, z;
        t->GetCenter(x, y, z);
        centres.insert(static_cast<int>(x));
    }
    EXPECT_EQ(centres, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(around.GetNumTriangles(), 4);   // the twin at x = 1 as well
}

TEST(CObjTriangCloudGrid, TrianglesSharingCellsRestoreTheIndexMarks)
{
    std::vector<Facet> facets;
    for (int c = 0; c < 4; ++c)
        facets.push_back(CentredAt(0.25f * c));
    auto cloud = std::make_unique<CObjTriangCloud>(0, true);
    FillSoup(*cloud, facets);
    for (int k = 0; k < 4; ++k)
        cloud->GetTriangle(k)->index = 10 + k;
    CObjTriangCloudGrid* grid = cloud->GetTriangleGrid();
    std::vector<CSTLDuplexTriangle*> sharing;
    grid->CollectTrianglesSharingCells(cloud->GetTriangle(1), sharing);
    EXPECT_FALSE(sharing.empty());
    EXPECT_EQ(std::find(sharing.begin(), sharing.end(), cloud->GetTriangle(1)), sharing.end());
    EXPECT_EQ(std::set<CSTLDuplexTriangle*>(sharing.begin(), sharing.end()).size(), sharing.size());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(cloud->GetTriangle(k)->index, 10 + k);
}

TEST(CObjTriangCloudGrid, DegenerateLayoutsStayBounded)
{
    // Flat along z: the z cells take the mean of the other extents.
    {
        auto cloud = std::make_unique<CObjTriangCloud>(0, true);
        FillSoup(*cloud, {CentredAt(0.0f), CentredAt(3.0f)});
        CObjTriangCloudGrid* grid = cloud->GetTriangleGrid();
        int nx, ny, nz;
        float dx, dy, dz;
        grid->GetDimensions(nx, ny, nz, dx, dy, dz);
        EXPECT_EQ(nz, 1);
        EXPECT_GT(nx, 1);
        std::vector<CSTLDuplexTriangle*> near;
        grid->CollectNearbyTriangles(cloud->GetTriangle(0), near, 3.5f);
        EXPECT_EQ(near, std::vector<CSTLDuplexTriangle*>{cloud->GetTriangle(1)});
    }
    // A long thin box: the counts shrink, never below one cell.
    {
        std::unique_ptr<CObjTriangCloud> cloud = SoupInBox({UnitFacet}, 1.0f, 1.0f, 1e7f);
        CObjTriangCloudGrid grid(cloud.get());
        grid.Build();
        int nx, ny, nz;
        float dx, dy, dz;
        grid.GetDimensions(nx, ny, nz, dx, dy, dz);
        EXPECT_EQ(nx, 1);
        EXPECT_EQ(ny, 1);
        EXPECT_LE(static_cast<double>(nz), 1e6);
        EXPECT_GT(nz, 1);
        EXPECT_NE(grid.GetCellAt(0, 0, 0), nullptr);
    }
    // No triangles at all.
    {
        CObjTriangCloud cloud(0, true);
        cloud.AddNewPoint(1, 1, 1);
        cloud.ComputeBoundingBox();
        CObjTriangCloudGrid* grid = cloud.GetTriangleGrid();
        EXPECT_EQ(grid->GetCellCount(), 1);
        EXPECT_EQ(grid->m_fTolerance, 0.0f);
        CObjTriangCloud target(0, false);
        grid->CollectTrianglesNearPoint(CORVAPoint(1, 1, 1), target, 5.0f);
        EXPECT_EQ(target.GetNumTriangles(), 0);
        EXPECT_EQ(grid->GetCell(-1), nullptr);
        EXPECT_EQ(grid->GetCell(1), nullptr);
    }
}
