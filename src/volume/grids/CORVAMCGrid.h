#pragma once
// Sparse voxel grid of the milling simulation: the same plan as
// CORVAExtMCGrid (64 x 64 x 64 hash chains over a store of voxel records),
// but with a world origin, voxel coordinates from 0 to count - 1 per axis and
// a record of its own. Only construction and the fields live here; the
// simulation adds its operations.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CMCVoxel {
public:
    int32_t x = 0, y = 0, z = 0;
    // Store position of the next voxel in the same hash chain; -1 ends it.
    int32_t hashNext = -1;
    int32_t flag = 0;
    // Signed edge values in world units: positive outside, magnitude
    // cellSize = no crossing recorded along that axis.
    float ex = 0.0f, ey = 0.0f, ez = 0.0f;
};

class CORVAMCGrid : public CORVABase {
public:
    static constexpr int32_t DefaultHashDim = 64;
    static constexpr size_t ReservedVoxels = 2000000;

    CORVAMCGrid();
    ~CORVAMCGrid() override;

    float cellSize = 1.0f;
    float tolerance = 0.01f;
    // World position of the node (0, 0, 0).
    float origin[3] = {0.0f, 0.0f, 0.0f};
    int32_t countX = 0, countY = 0, countZ = 0;
    std::vector<CMCVoxel> voxels;
    std::vector<int32_t> hashHeads;
    int32_t hashSize = DefaultHashDim * DefaultHashDim * DefaultHashDim;
    int32_t hashDim = DefaultHashDim;
    std::vector<int32_t> workList;
};
