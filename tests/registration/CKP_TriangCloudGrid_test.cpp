// The triangle grid: cell counts from the mean triangle extent (at least one
// cell per axis without triangles or with flat ones, at most 1 000 000),
// clamped lookups, the cell test that keeps a triangle out of the cells of
// its box that it does not meet, and the radius queries.

#include "registration/matchlib/CKP_TriangCloudGrid.h"

#include <gtest/gtest.h>

#include <vector>

#include "registration/matchlib/CKP_TriangCloud.h"

namespace {

void Layout(const CKP_TriangCloudGrid& grid, int n[3])
{
    float s[3];
    grid.GetLayout(&n[0], &n[1], &n[2], &s[0], &s[1], &s[2]);
}

bool Holds(const std::vector<CKP_Triangle*>* cell, const CKP_Triangle* t)
{
    if (!cell)
        return false;
    for (const CKP_Triangle* c : *cell)
        if (c == t)
            return true;
    return false;
}

// The right triangle (0,0,0) (4,0,0) (0,4,0) and three triangles collapsed
// onto (0.5, 0.5, 0): mean extents 1, 1, 0 over the box [0,4]² (flat in z).
struct Fan {
    CKP_TriangCloud cloud{1};
    CKP_Triangle* big = nullptr;
    Fan()
    {
        CKP_Point* a = cloud.AddNewPoint(0, 0, 0);
        CKP_Point* b = cloud.AddNewPoint(4, 0, 0);
        CKP_Point* c = cloud.AddNewPoint(0, 4, 0);
        big = cloud.AddNewTriangle(a, b, c, 0, 0, 1);
        CKP_Point* d = cloud.AddNewPoint(0.5f, 0.5f, 0);
        for (int k = 0; k < 3; ++k)
            cloud.AddNewTriangle(d, d, d, 0, 0, 0);
        cloud.SetBoundingBox(0, 4, 0, 4, 0, 0);
    }
};

}   // namespace

TEST(CKP_TriangCloudGrid, LayoutsKeepOneCellPerAxisAndTheCellCap)
{
    {
        // No triangles: one cell.
        CKP_TriangCloud empty(1);
        empty.SetBoundingBox(0, 1, 0, 1, 0, 1);
        CKP_TriangCloudGrid grid(&empty);
        grid.Build();
        int n[3];
        Layout(grid, n);
        EXPECT_EQ(n[0] * n[1] * n[2], 1);
        EXPECT_EQ(grid.GetNumCells(), 1);
        EXPECT_EQ(grid.GetCell(0, 0, 0), nullptr);
        EXPECT_EQ(grid.GetNumTriangles(), 0);
    }
    {
        Fan fan;
        CKP_TriangCloudGrid grid(&fan.cloud);
        grid.Build();
        int n[3];
        Layout(grid, n);
        EXPECT_EQ(n[0], 4);
        EXPECT_EQ(n[1], 4);
        EXPECT_EQ(n[2], 1);   // flat triangles: one cell in z
        float s[3];
        grid.GetCellSize(&s[0], &s[1], &s[2]);
        EXPECT_EQ(s[0], 1.0f);
        EXPECT_FLOAT_EQ(s[2], 0.0002f);
        EXPECT_FLOAT_EQ(grid.GetTolerance(), (2.0f / 3.0f) * 1e-6f);
    }
    {
        // Long thin needles: mean extents 10, 1e-6, 1e-6 over a 10-cube.
        CKP_TriangCloud needles(1);
        for (int k = 0; k < 4; ++k) {
            const float y = static_cast<float>(k) * 3.0f;
            CKP_Point* a = needles.AddNewPoint(0, y, 0);
            CKP_Point* b = needles.AddNewPoint(10, y + 1e-6f, 0);
            CKP_Point* c = needles.AddNewPoint(5, y, 1e-6f);
            needles.AddNewTriangle(a, b, c, 0, 0, 1);
        }
        needles.SetBoundingBox(0, 10, 0, 10, 0, 10);
        CKP_TriangCloudGrid grid(&needles);
        grid.Build();
        int n[3];
        Layout(grid, n);
        EXPECT_GE(n[0], 1);
        EXPECT_LE(static_cast<long long>(n[0]) * n[1] * n[2], 1000000LL);
        EXPECT_EQ(grid.GetNumCells(), n[0] * n[1] * n[2]);
    }
}

TEST(CKP_TriangCloudGrid, TrianglesEnterTheCellsTheyMeetAndLookupsClamp)
{
    Fan fan;
    CKP_TriangCloudGrid grid(&fan.cloud);
    grid.Build();
    // In the box range of the big triangle; the hypotenuse x + y = 4 passes
    // by the far corner cells.
    EXPECT_TRUE(Holds(grid.GetCell(0, 0, 0), fan.big));
    EXPECT_TRUE(Holds(grid.GetCell(3, 0, 0), fan.big));
    EXPECT_TRUE(Holds(grid.GetCell(1, 2, 0), fan.big));
    EXPECT_FALSE(Holds(grid.GetCell(3, 3, 0), fan.big));
    EXPECT_FALSE(Holds(grid.GetCell(2, 3, 0), fan.big));
    EXPECT_NE(grid.GetCell(3, 3, 0), nullptr);   // in the range: an empty list
    EXPECT_TRUE(Holds(grid.GetCell(0, 0, 0), fan.cloud.GetTriangle(3)));
    EXPECT_EQ(grid.GetCell(0, 0, 0)->size(), 4u);
    // Clamped lookups.
    EXPECT_EQ(grid.GetCell(-5, 99, 7), grid.GetCell(0, 3, 0));
    EXPECT_EQ(grid.GetCellNumber(2, 1, 0), 1 * (4 * 2 + 1) + 0);
    EXPECT_EQ(grid.GetCellByNumber(9), grid.GetCell(2, 1, 0));
    const float outside[3] = {9, -3, 5};
    int ix, iy, iz;
    EXPECT_EQ(grid.GetCellAt(outside, &ix, &iy, &iz), grid.GetCell(3, 0, 0));
    EXPECT_EQ(ix, 3);
    EXPECT_EQ(iy, 0);
    EXPECT_EQ(iz, 0);
    int x0, x1, y0, y1, z0, z1;
    grid.GetTriangleCellRange(fan.big, &x0, &x1, &y0, &y1, &z0, &z1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 3);   // 4 / 1 = 4, clamped to 3
    EXPECT_EQ(y1, 3);
    EXPECT_EQ(z1, 0);
    const float up[3] = {0, 0, 1}, origin[3] = {0, 0, 0}, above[3] = {5, 5, 2}, on[3] = {1, 2, 0};
    EXPECT_EQ(grid.SideOfPlane(above, up, origin), 1);
    EXPECT_EQ(grid.SideOfPlane(on, up, origin), 0);
    EXPECT_EQ(grid.SideOfPlane(origin, up, above), -1);
    EXPECT_TRUE(grid.TriangleMeetsCellByEdges(fan.big, 0, 0, 0));
    EXPECT_FALSE(grid.TriangleMeetsCellByEdges(fan.big, 3, 3, 0));
}

TEST(CKP_TriangCloudGrid, RadiusQueriesCollectOnce)
{
    Fan fan;
    CKP_TriangCloudGrid grid(&fan.cloud);
    grid.Build();
    // Centroids: big (4/3, 4/3, 0), the collapsed three (0.5, 0.5, 0).
    CKP_TriangCloud result(0);
    grid.FindTrianglesNear(0.5f, 0.5f, 0.0f, &result, 1.2f);   // 0.83² + 0.83² = 1.39 < 1.44
    EXPECT_EQ(result.GetNumTriangles(), 4);
    grid.FindTrianglesNear(0.5f, 0.5f, 0.0f, &result, 1.2f);
    EXPECT_EQ(result.GetNumTriangles(), 4);   // nothing twice
    CKP_TriangCloud near(0);
    grid.FindTrianglesNear(fan.cloud.GetTriangle(1), &near, 0.5f);   // itself skipped
    EXPECT_EQ(near.m_vTriangles, (std::vector<CKP_Triangle*>{fan.cloud.GetTriangle(2), fan.cloud.GetTriangle(3)}));
    CKP_TriangCloud byPoint(0);
    grid.FindTrianglesNear(fan.cloud.GetPoint(1), &byPoint, 1.0f);   // (4, 0, 0): nothing below 1
    EXPECT_EQ(byPoint.GetNumTriangles(), 0);

    std::vector<CKP_Point*> corners;
    grid.FindCornersNear(0, 0, 0, 1.0f, corners);   // (0,0,0) and (0.5,0.5,0); (4,0,0) is far
    EXPECT_EQ(corners, (std::vector<CKP_Point*>{fan.cloud.GetPoint(0), fan.cloud.GetPoint(3)}));
    EXPECT_EQ(fan.cloud.GetPoint(0)->m_nTag, 2);
    grid.FindCornersNear(0, 0, 0, 1.0f, corners);
    EXPECT_EQ(corners.size(), 2u);   // tagged: collected once
    EXPECT_EQ(fan.cloud.GetPoint(1)->m_nTag, 0);
}
