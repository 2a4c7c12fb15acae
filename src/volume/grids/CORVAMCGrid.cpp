#include "volume/grids/CORVAMCGrid.h"

CORVAMCGrid::CORVAMCGrid()
{
    hashHeads.assign(static_cast<size_t>(hashSize), -1);
    if (voxels.capacity() < ReservedVoxels)
        voxels.reserve(ReservedVoxels);
    tolerance = 0.01f * cellSize;
}

CORVAMCGrid::~CORVAMCGrid() = default;
