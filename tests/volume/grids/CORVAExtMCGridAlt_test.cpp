/*
 * Pins the state of a default-constructed grid: cells of size 1, a voxel store that is empty but
 * has room for two million entries, and 64 * 64 * 64 = 262144 hash heads that all hold -1, the
 * mark of an empty chain.
 */
#include "volume/grids/CORVAExtMCGridAlt.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(CORVAExtMCGridAlt, StartsEmptyWithEveryChainHeadFree)
{
    CORVAExtMCGridAlt grid;
    EXPECT_EQ(grid.cellSize, 1.0f);
    EXPECT_FLOAT_EQ(grid.tolerance, 0.01f);
    EXPECT_EQ(grid.hashDim, 64);
    ASSERT_EQ(grid.hashHeads.size(), 262144u);
    EXPECT_EQ(std::count(grid.hashHeads.begin(), grid.hashHeads.end(), -1), 262144);
    EXPECT_TRUE(grid.voxels.empty());
    EXPECT_GE(grid.voxels.capacity(), 2000000u);
    EXPECT_EQ(grid.minPt[0] + grid.minPt[1] + grid.minPt[2], 0.0f);
    EXPECT_EQ(grid.countX + grid.countY + grid.countZ, 0);
    EXPECT_EQ(grid.headX + grid.headY + grid.headZ, -3);
    EXPECT_TRUE(grid.workList.empty() && grid.vertexCubes.empty() && grid.edgePoints.empty());
    EXPECT_EQ(grid.normalCloud.GetNumPoints(), 0);
    EXPECT_EQ(grid.referenceMesh, nullptr);
}

}   // namespace
