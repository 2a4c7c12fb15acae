#include "volume/grids/CORVAExtMCGridAlt.h"

CORVAExtMCGridAlt::CORVAExtMCGridAlt()
{
    tolerance = 0.01f * cellSize;
    hashHeads.assign(static_cast<size_t>(hashSize), -1);
    voxels.reserve(ReservedVoxels);
}

// Members go in reverse order of declaration; the reference mesh is not owned.
CORVAExtMCGridAlt::~CORVAExtMCGridAlt() = default;
