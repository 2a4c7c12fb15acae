#pragma once
// The line passes of a scan conversion on the calling thread that keeps
// every hit of a line (no nesting-depth filter), for the older grid
// generation: the voxel rules, sign checks, closing steps, order chain and
// edge points are those of CORVAExtMCGrid::ScanConvertObject.

#include <cstdint>
#include <functional>

class CORVAExtMCGrid;
class CORVAMeshGrid;
class CObjPtCloud;

namespace orvena::volume::detail {

struct SerialScanCounts {
    int64_t hits = 0;
    int64_t xSignChanges = 0, xNewVoxels = 0;
    int64_t ySignChanges = 0, yNewVoxels = 0;
    // Voxels after the y pass and its sign check.
    int64_t voxelsAfterPasses = 0;
};

// The most cells per axis a conversion's lines can be told apart by.
int64_t MaxScanCellsPerAxis();

// Casts the z, x and y lines through the grid's index box (already Reset),
// one world unit before the box, line by line; intersect appends a line's
// hits in order along it. The surface (a mesh grid, or a sphere where
// meshGrid is null and radius > 0) places the crossings the lines left out.
// False (grid emptied) when an intersection threw.
using LineIntersector = std::function<void(const float* origin, const float* direction, CObjPtCloud& hits)>;
bool ScanLinesSerially(CORVAExtMCGrid& grid, const LineIntersector& intersect, const CORVAMeshGrid* meshGrid,
                       const float* sphereCentre, float sphereRadius, SerialScanCounts& counts);

}   // namespace orvena::volume::detail
