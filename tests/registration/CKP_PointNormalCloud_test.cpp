// Point-normal clouds: the box widening, the grid's layout (at least one cell
// along each axis, also for fewer than ten entries), the radius edges
// (FindClosest takes r^2 >= d^2, FindInRadius only d^2 < r^2), ties and
// clamped border cells, the signed distance, and ownership.

#include "registration/matchlib/CKP_PointNormalCloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "objects/CKP_Point.h"

namespace {

// n x n x n points on the unit cube's lattice 0 .. 1, normals +z, index = order.
std::unique_ptr<CKP_PointNormalCloud> Lattice(int n)
{
    auto cloud = std::make_unique<CKP_PointNormalCloud>(1);
    const float step = 1.0f / static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                cloud->AddPoint(static_cast<float>(i) * step, static_cast<float>(j) * step,
                                static_cast<float>(k) * step, 0.0f, 0.0f, 1.0f);
                cloud->GetPointObject(cloud->GetNumPoints() - 1)->index = cloud->GetNumPoints() - 1;
            }
    cloud->SetBoundingBox(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    return cloud;
}

}   // namespace

TEST(CKP_PointNormalCloud, BoundingBoxWidensOnlyAxesWithoutExtent)
{
    CKP_PointNormalCloud cloud(1);
    cloud.SetBoundingBox(1.0f, 1.0f, 2.0f, 2.0000005f, -3.0f, 4.0f);
    float b[6];
    cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], 1.0f - 1e-4f);
    EXPECT_EQ(b[1], 1.0f + 1e-4f);
    EXPECT_EQ(b[2], 2.0f - 1e-4f);   // 4.8e-7 apart: widened
    EXPECT_EQ(b[3], 2.0000005f + 1e-4f);
    EXPECT_EQ(b[4], -3.0f);
    EXPECT_EQ(b[5], 4.0f);
    // The float 1e-6f lies just below 1e-6 in double: widened; 2e-6f is kept.
    cloud.SetBoundingBox(0.0f, 2e-6f, 0.0f, 1e-6f, 0.0f, 1.0f);
    cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[1], 2e-6f);
    EXPECT_EQ(b[2], -1e-4f);
    EXPECT_EQ(b[3], 1e-6f + 1e-4f);
    float lo[3];
    cloud.GetMinCorner(lo[0], lo[1], lo[2]);
    EXPECT_EQ(lo[0], 0.0f);
    EXPECT_EQ(lo[2], 0.0f);
}

TEST(CKP_PointNormalCloud, GridLayouts)
{
    struct Case {
        int numPoints;
        float box[6];
        int n[3];
    };
    const Case cases[] = {
        {0, {0, 1, 0, 1, 0, 1}, {1, 1, 1}},
        {9, {0, 1, 0, 1, 0, 1}, {1, 1, 1}},   // fewer than ten: one cell, not none
        {10, {0, 1, 0, 1, 0, 1}, {1, 1, 1}},
        {80, {0, 1, 0, 1, 0, 1}, {2, 2, 2}},
        {100, {0, 1, 0, 1, 0, 1}, {3, 3, 3}},
        {80, {0, 2, 0, 1, 0, 1}, {5, 3, 3}},   // k = 3: 4.5 x 2.25 x 2.25
        // Flat: z is widened to 2e-4 and its ratio 3e-5 keeps the product
        // small until k = 114, so x and y take 171 cells each for 100 cells'
        // worth of points.
        {1000, {0, 10, 0, 10, 0, 0}, {171, 171, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numPoints);
        CKP_PointNormalCloud cloud(1);
        for (int i = 0; i < c.numPoints; ++i)
            cloud.AddPoint(c.box[0], c.box[2], c.box[4], 0, 0, 1);
        cloud.SetBoundingBox(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
        CKP_PointNormalCloudGrid* grid = cloud.GetGrid();
        int n[3];
        grid->GetDimensions(n[0], n[1], n[2]);
        EXPECT_EQ(n[0], c.n[0]);
        EXPECT_EQ(n[1], c.n[1]);
        EXPECT_EQ(n[2], c.n[2]);
        EXPECT_EQ(grid->GetNumCells(), n[0] * n[1] * n[2]);
        EXPECT_EQ(grid->GetNumPoints(), c.numPoints);
        float d[3];
        grid->GetCellSizes(d[0], d[1], d[2]);
        EXPECT_FLOAT_EQ(d[0], (c.box[1] - c.box[0]) / static_cast<float>(n[0]));
        EXPECT_GT(d[2], 0.0f);
        // Every entry is found where it is.
        if (c.numPoints > 0) {
            EXPECT_EQ(grid->FindClosest(c.box[0], c.box[2], c.box[4], 1e-3f), cloud.GetPointObject(0));
        }
    }
    // The sizing alone leaves the grid without cells.
    CKP_PointNormalCloud cloud(1);
    cloud.SetBoundingBox(0, 1, 0, 1, 0, 1);
    CKP_PointNormalCloudGrid unbuilt(&cloud);
    unbuilt.ComputeDimensions();
    int n[3];
    unbuilt.GetDimensions(n[0], n[1], n[2]);
    EXPECT_EQ(n[0], 1);
    EXPECT_EQ(unbuilt.GetNumCells(), 0);
    CKP_PointNormal stray(0.5f, 0.5f, 0.5f, 0, 0, 1);
    unbuilt.AddPoint(&stray);
    EXPECT_EQ(unbuilt.FindClosest(0.5f, 0.5f, 0.5f, 1.0f), nullptr);
}

TEST(CKP_PointNormalCloud, RadiusEdgesTiesAndBorderCells)
{
    // Five points on a 4 x 3 x 1 box; the edge cases use exact distances.
    CKP_PointNormalCloud cloud(1);
    cloud.AddPoint(0, 0, 0, 0, 0, 1);   // 0
    cloud.AddPoint(3, 0, 0, 0, 0, 1);   // 1
    cloud.AddPoint(4, 3, 0, 0, 0, 1);   // 2
    cloud.AddPoint(0, 3, 0, 0, 0, 1);   // 3
    cloud.AddPoint(2, 3, 0, 0, 0, 1);   // 4
    cloud.SetBoundingBox(0, 4, 0, 3, 0, 0);
    CKP_PointNormalCloudGrid* grid = cloud.GetGrid();

    // (0, 0, 0) lies exactly 5 from (4, 3, 0): found by FindClosest at r = 5,
    // not taken by FindInRadius.
    EXPECT_EQ(grid->FindClosest(4, 3, 0, 5.0f), cloud.GetPointObject(2));
    EXPECT_EQ(grid->FindClosest(0, 0, 0, 3.0f), cloud.GetPointObject(0));
    CKP_PointNormalCloud near(0);
    grid->FindInRadius(0.0f, 0.0f, 0.0f, &near, 3.0f);   // (3, 0, 0) and (0, 3, 0) sit at 3
    ASSERT_EQ(near.GetNumPoints(), 1);
    EXPECT_EQ(near.GetPointObject(0), cloud.GetPointObject(0));
    near.ClearPoints();
    const CKP_Point origin(0.0f, 0.0f, 0.0f);
    grid->FindInRadius(&origin, &near, 3.0001f);
    ASSERT_EQ(near.GetNumPoints(), 3);
    EXPECT_EQ(near.GetPointObject(0), cloud.GetPointObject(0));
    // A point at exactly r from the query alone: FindClosest yes, FindInRadius no.
    EXPECT_EQ(grid->FindClosest(3, 4, 0, 1.0f), nullptr);
    EXPECT_EQ(grid->FindClosest(1, 3, 0, 1.0f), cloud.GetPointObject(3));   // a tie in one cell: the earlier
    near.ClearPoints();
    grid->FindInRadius(1.0f, 3.0f, 0.0f, &near, 1.0f);
    EXPECT_EQ(near.GetNumPoints(), 0);

    // Far outside the box the border cells are still searched.
    EXPECT_EQ(grid->FindClosest(4, 3, 50, 50.5f), cloud.GetPointObject(2));
    EXPECT_EQ(grid->FindClosest(-0.5f, -0.5f, 0, 1.0f), cloud.GetPointObject(0));

    // A tie across cells goes to the lower cell, whatever the cloud's order:
    // twelve points give 3 x 2 x 2 cells over 2 x 1 x 1.
    CKP_PointNormalCloud tied(1);
    tied.AddPoint(1.5f, 0.5f, 0.5f, 0, 0, 1);   // cell x 2
    tied.AddPoint(0.5f, 0.5f, 0.5f, 0, 0, 1);   // cell x 0
    for (int i = 0; i < 10; ++i)
        tied.AddPoint(2, 1, 1, 0, 0, 1);
    tied.SetBoundingBox(0, 2, 0, 1, 0, 1);
    int tn[3];
    tied.GetGrid()->GetDimensions(tn[0], tn[1], tn[2]);
    ASSERT_EQ(tn[0], 3);
    ASSERT_EQ(tn[2], 2);
    EXPECT_EQ(tied.GetGrid()->FindClosest(1.0f, 0.5f, 0.5f, 0.5f), tied.GetPointObject(1));

    int range[6];
    const float lo[3] = {-10, -10, -10}, hi[3] = {10, 10, 10};
    grid->GetCellRange(lo, hi, range[0], range[1], range[2], range[3], range[4], range[5]);
    int n[3];
    grid->GetDimensions(n[0], n[1], n[2]);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], n[0] - 1);
    EXPECT_EQ(range[5], n[2] - 1);
    EXPECT_EQ(grid->GetCellIndex(-3, 99, 0), grid->GetCellIndex(0, n[1] - 1, 0));
}

TEST(CKP_PointNormalCloud, QueriesOverALatticeMatchABruteForce)
{
    const std::unique_ptr<CKP_PointNormalCloud> cloud = Lattice(9);   // 729 points: 5 x 5 x 5 cells
    CKP_PointNormalCloudGrid* grid = cloud->GetGrid();
    int n[3];
    grid->GetDimensions(n[0], n[1], n[2]);
    EXPECT_EQ(n[0] * n[1] * n[2], grid->GetNumCells());
    EXPECT_GT(grid->GetNumCells(), 27);
    const float queries[][4] = {{0.5f, 0.5f, 0.5f, 0.25f},
                                {0.1f, 0.93f, 0.4f, 0.3f},
                                {1.2f, -0.1f, 0.5f, 0.35f},
                                {0.0f, 0.0f, 0.0f, 0.125f},
                                {0.3f, 0.3f, 0.3f, 0.01f}};
    for (const auto& q : queries) {
        std::vector<int> indices;
        CKP_PointNormal query(q[0], q[1], q[2], 0, 0, 1);
        grid->CollectIndicesInRadius(query, indices, q[3]);
        std::sort(indices.begin(), indices.end());
        std::vector<int> expected;
        const CKP_PointNormal* nearest = nullptr;
        float best = 1e12f;
        for (int i = 0; i < cloud->GetNumPoints(); ++i) {
            const CKP_PointNormal* p = cloud->GetPointObject(i);
            const float dx = p->x - q[0], dy = p->y - q[1], dz = p->z - q[2];
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (d2 < q[3] * q[3])
                expected.push_back(i);
            if (d2 < best) {
                best = d2;
                nearest = p;
            }
        }
        EXPECT_EQ(indices, expected) << q[0] << " " << q[1] << " " << q[2];
        EXPECT_EQ(grid->FindClosest(q[0], q[1], q[2], q[3]), q[3] * q[3] >= best ? nearest : nullptr);
    }
}

// Radius queries visit cells by linear index (x outermost, then y, then z)
// and within a cell the built points in the cloud's order, then the added
// ones in the order added: points in scrambled order over cells and z-runs
// of several cells, before and after AddPoint.
TEST(CKP_PointNormalCloud, RadiusQueriesVisitCellsInIndexOrderThenCloudOrder)
{
    CKP_PointNormalCloud cloud(1);
    uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 600; ++i) {
        cloud.AddPoint(next(), next(), next(), 0.0f, 0.0f, 1.0f);
        cloud.GetPointObject(i)->index = i;
    }
    cloud.SetBoundingBox(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    CKP_PointNormalCloudGrid* grid = cloud.GetGrid();
    ASSERT_GT(grid->GetNumCells(), 27);
    auto cellOf = [grid](const CKP_PointNormal* p) {
        const float at[3] = {p->x, p->y, p->z};
        int r[6];
        grid->GetCellRange(at, at, r[0], r[1], r[2], r[3], r[4], r[5]);
        return grid->GetCellIndex(r[0], r[2], r[4]);
    };
    std::vector<const CKP_PointNormal*> order;   // built ones, then added ones
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        order.push_back(cloud.GetPointObject(i));
    const float queries[][4] = {{0.5f, 0.5f, 0.5f, 0.3f}, {0.1f, 0.9f, 0.2f, 0.45f}, {0.8f, 0.2f, 0.7f, 0.2f}};
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            for (int i = 0; i < 80; ++i) {
                auto* extra = new CKP_PointNormal(next(), next(), next(), 0.0f, 0.0f, 1.0f);
                extra->index = 600 + i;
                cloud.AddPointObject(extra);   // owned by the cloud from here
                grid->AddPoint(extra);
                order.push_back(extra);
            }
        std::vector<const CKP_PointNormal*> byCell = order;
        std::stable_sort(byCell.begin(), byCell.end(),
                         [&](const CKP_PointNormal* a, const CKP_PointNormal* b) { return cellOf(a) < cellOf(b); });
        for (const auto& q : queries) {
            std::vector<int> indices;
            grid->CollectIndicesInRadius(CKP_PointNormal(q[0], q[1], q[2], 0, 0, 1), indices, q[3]);
            std::vector<int> expected;
            for (const CKP_PointNormal* p : byCell) {
                const float dx = p->x - q[0], dy = p->y - q[1], dz = p->z - q[2];
                if (dx * dx + dy * dy + dz * dz < q[3] * q[3])
                    expected.push_back(p->index);
            }
            EXPECT_GT(expected.size(), 20u);
            EXPECT_EQ(indices, expected) << "round " << round << " at " << q[0] << " " << q[1] << " " << q[2];
        }
    }
}

TEST(CKP_PointNormalCloud, SignedDistanceOrientationAndSnapshot)
{
    CKP_PointNormalCloud cloud(1);
    cloud.AddPoint(0, 0, 0, 0, 0, 1);
    cloud.AddPoint(10, 0, 0, 1, 0, 0);
    cloud.SetBoundingBox(0, 10, 0, 0, 0, 0);
    float d = 77.0f;
    ASSERT_TRUE(cloud.SignedDistance(1, 0, 2, 3.0f, d));
    EXPECT_EQ(d, 2.0f);   // in front of the plane z = 0
    ASSERT_TRUE(cloud.SignedDistance(8, 1, 0, 3.0f, d));
    EXPECT_EQ(d, -2.0f);   // behind the plane x = 10
    d = 77.0f;
    EXPECT_FALSE(cloud.SignedDistance(5, 0, 0, 1.0f, d));
    EXPECT_EQ(d, 77.0f);

    // The grid is a snapshot until deleted.
    cloud.AddPoint(5, 0, 0, 0, 1, 0);
    EXPECT_FALSE(cloud.SignedDistance(5, 0, 0, 1.0f, d));
    cloud.DeleteGrid();
    ASSERT_TRUE(cloud.SignedDistance(5, 0.5f, 0, 1.0f, d));
    EXPECT_EQ(d, 0.5f);
    // A point-normal added to the built grid is found without a rebuild.
    CKP_PointNormal* extra = new CKP_PointNormal(5, 0, 4, 0, 0, -1);
    cloud.AddPointObject(extra);   // owned by the cloud from here
    cloud.GetGrid()->AddPoint(extra);
    ASSERT_TRUE(cloud.SignedDistance(5, 0, 3.5f, 1.0f, d));
    EXPECT_EQ(d, 0.5f);

    CKP_PointNormalCloud star(1);
    star.AddPoint(1, 0, 0, -1, 0, 0);
    star.AddPoint(0, 2, 0, 0, 1, 0);
    star.AddPoint(0, 0, -3, 0, 0, 1);
    star.SetCentroid(0, 0, 0);
    star.OrientNormalsOutward();
    float n[3];
    star.GetPointObject(0)->GetNormal(n[0], n[1], n[2]);
    EXPECT_EQ(n[0], 1.0f);
    star.GetPointObject(1)->GetNormal(n[0], n[1], n[2]);
    EXPECT_EQ(n[1], 1.0f);
    star.GetPointObject(2)->GetNormal(n[0], n[1], n[2]);
    EXPECT_EQ(n[2], -1.0f);
    float c[3];
    star.GetCentroid(c[0], c[1], c[2]);
    EXPECT_EQ(c[0], 0.0f);
}

TEST(CKP_PointNormalCloud, IndicesAndOwnership)
{
    CKP_PointNormalCloud cloud(1);
    cloud.AddPoint(1, 2, 3, 0, 0, 1);
    float x, y, z;
    cloud.GetPoint(0, x, y, z);
    EXPECT_EQ(y, 2.0f);
    EXPECT_THROW(cloud.GetPointObject(1), std::out_of_range);
    EXPECT_THROW(cloud.GetPointObject(-1), std::out_of_range);
    EXPECT_THROW(cloud.GetPoint(1, x, y, z), std::out_of_range);

    const float pos[3] = {4, 5, 6}, nor[3] = {0, 1, 0};
    CKP_PointNormal kept(pos, nor);
    EXPECT_EQ(kept.index, 0);
    {
        CKP_PointNormalCloud borrowed(0);
        borrowed.AddPointObject(&kept);
        borrowed.AddPoint(7, 8, 9, 0, 0, 1);   // made here: freed here
        EXPECT_EQ(borrowed.GetNumPoints(), 2);
    }
    EXPECT_EQ(kept.y, 5.0f);

    CKP_PointNormalCloud borrowed(0);
    borrowed.AddPointObject(new CKP_PointNormal(1, 1, 1, 0, 0, 1));
    borrowed.AddPoint(2, 2, 2, 0, 0, 1);
    borrowed.DeletePoints();   // deletes both, whatever the flag
    EXPECT_EQ(borrowed.GetNumPoints(), 0);
}
