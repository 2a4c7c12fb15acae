/*
 * Samples several implicit solids into a fresh grid each and checks the result from two sides.
 * Node signs are compared with the solid itself over the grid's whole index box, then the points
 * in the normal cloud are compared with the voxels that their tags refer to.
 */
#include "volume/VoxelShapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orvena::test::BoxSolid;
using orvena::test::CapsuleSolid;
using orvena::test::FillGridFromSolid;
using orvena::test::GridNodeState;
using orvena::test::ImplicitSolid;
using orvena::test::SolidOutside;
using orvena::test::SphereSolid;
using orvena::test::UnionSolid;

// The filled grid reads back the solid's side at every node of its box
// through its voxels and predecessors, and each crossing point lies on its
// edge at the distance the voxel's value gives.
TEST(VoxelShapes, FilledGridReadsBackTheSolidAtEveryNode)
{
    const struct {
        const char* name;
        ImplicitSolid solid;
        float cell;
    } cases[] = {
        {"sphere", SphereSolid({0.1, -0.2, 0.3}, 2.0), 0.25f},
        {"turned box", BoxSolid({0, 0, 0}, {1.5, 1.0, 0.8}, 0.4), 0.2f},
        {"capsule", CapsuleSolid({-1, 0, 0}, {1, 0.5, 0.5}, 0.7), 0.2f},
        {"union", UnionSolid(SphereSolid({0, 0, 0}, 1.0), BoxSolid({1, 0, 0}, {0.8, 0.8, 0.8}, 0.3)), 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAExtMCGrid grid;
        FillGridFromSolid(grid, c.solid, c.cell);
        // Without this, an empty grid could skip the loops below and pass unchecked.
        ASSERT_GT(grid.GetNumVoxels(), 0);
        for (int32_t i = grid.minX; i < grid.minX + grid.countX; ++i)
            for (int32_t j = grid.minY; j < grid.minY + grid.countY; ++j)
                for (int32_t k = grid.minZ; k < grid.minZ + grid.countZ; ++k)
                    ASSERT_EQ(GridNodeState(grid, i, j, k), SolidOutside(c.solid, i, j, k, c.cell) ? 1 : -1)
                        << i << " " << j << " " << k;
        for (int p = 0; p < grid.normalCloud.GetNumPoints(); ++p) {
            const CORVAPt& pt = grid.normalCloud.m_vPoints[static_cast<size_t>(p)];
            // The tag packs voxel index and edge axis as index * 3 + axis: tag 7 gives voxel 2,
            // axis 1 (y).
            const CExtMCVoxel& v = grid.voxels[static_cast<size_t>(pt.tag / 3)];
            const int axis = pt.tag % 3;
            const float value[3] = {v.ex, v.ey, v.ez};
            const float coord[3] = {pt.x, pt.y, pt.z};
            const int32_t node[3] = {v.x, v.y, v.z};
            // The difference keeps its sign, so the point must lie on the positive side of its
            // node. With cell 0.25, node -3 and value -0.1, the coordinate must be within 0.00275
            // of -0.65.
            EXPECT_NEAR(coord[axis] - node[axis] * c.cell, std::fabs(value[axis]), 0.011f * c.cell);
            EXPECT_NEAR(std::sqrt(pt.nx * pt.nx + pt.ny * pt.ny + pt.nz * pt.nz), 1.0f, 1e-4f);
        }
    }
}

}   // namespace
