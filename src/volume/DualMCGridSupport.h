#pragma once
// Pieces the two grid meshers share (dual marching cubes and marching
// cubes): a voxel lookup table, the surface cube list, corner lookups and
// the status of the parallel loops.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAPt.h"
#include "volume/CORVAExtMCGrid.h"

namespace orvena::volume::detail {

void SetFailed(std::atomic<int>& status);
bool Failed(const std::atomic<int>& status);
// Threads of a mesher loop over `count` items (the processor count, or the
// test override).
int LoopThreads(size_t count);

// Appends the parts to out in their order, copying them in parallel.
template <class T>
void JoinInOrder(std::vector<T>& out, const std::vector<const std::vector<T>*>& parts)
{
    std::vector<size_t> offsets(parts.size() + 1, out.size());
    for (size_t p = 0; p < parts.size(); ++p)
        offsets[p + 1] = offsets[p] + parts[p]->size();
    out.resize(offsets.back());
    const auto n = static_cast<int64_t>(parts.size());
    const int threads = LoopThreads(offsets.back() - offsets.front());
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int64_t p = 0; p < n; ++p)
        std::copy(parts[static_cast<size_t>(p)]->begin(), parts[static_cast<size_t>(p)]->end(),
                  out.begin() + static_cast<std::ptrdiff_t>(offsets[static_cast<size_t>(p)]));
}

// Cell coordinates packed into 64 bits, 21 bits per axis, relative to two
// cells below the voxels' smallest coordinates: room for every voxel and
// its neighbours one cell away. Grids that span 2^21 - 8 cells or more on an
// axis do not pack; callers then take the grid's own lookups.
class PackedCoords {
public:
    static constexpr uint64_t Empty = ~0ull;
    bool Init(const CORVAExtMCGrid& grid);
    bool Pack(int32_t x, int32_t y, int32_t z, uint64_t& key) const;
    // Bucket of a packed key in a table of mask + 1 slots; neighbours along z
    // fall into neighbouring slots.
    static size_t Bucket(uint64_t key, size_t mask);

private:
    int64_t m_base[3] = {0, 0, 0};
    int64_t m_span[3] = {0, 0, 0};
};

// Store positions of the grid's voxels by coordinates, through the grid's
// hash chains; a voxel's +z neighbour is first looked for right after it in
// the store, where a grid filled in (x, y, z) order keeps it.
class VoxelIndex {
public:
    void Build(const CORVAExtMCGrid& grid) { m_grid = &grid; }
    int32_t Find(int32_t x, int32_t y, int32_t z) const;
    // The voxel one cell above the voxel at store position `below`.
    int32_t FindAbove(int32_t below, int32_t x, int32_t y, int32_t z) const;

private:
    const CORVAExtMCGrid* m_grid = nullptr;
};

// The cube list of the crossed edges of the three lists (see
// CORVAExtMCGrid::CollectSurfaceCubes): each cube once, in the order the
// lists first reach it; the same list for any thread count.
void CollectCubes(const CORVAExtMCGrid& grid, const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                  const std::vector<int32_t>& zList, std::vector<int32_t>& cubes);
// Store positions of the cube's eight corner voxels, -1 where missing.
void CornerPositions(const VoxelIndex& index, int32_t i, int32_t j, int32_t k, int32_t corners[8]);
// Configuration (bit c = corner c outside) from ComputeCornerSigns.
uint8_t CornerConfig(const CORVAExtMCGrid& grid, const int32_t corners[8]);

void GatherGroupPoints(int32_t edgeMask, const int32_t corners[8], const std::vector<int32_t> maps[3],
                       const CORVAPt* points, std::vector<CORVAPt>& group);
// PlaceDualVertex, with the largest angle between two of the group's normals
// (0 for fewer than two).
int PlaceVertex(const CORVAExtMCGrid& grid, const std::vector<CORVAPt>& group, const float corner[3], float position[3],
                std::vector<double>& work, float& maxAngle);
bool GroupHasFeature(const std::vector<CORVAPt>& group, float maxAngle);
int ComputeEdgePoints(const CORVAExtMCGrid& grid, const VoxelIndex& index, CObjPtCloud& points,
                      std::vector<int32_t>* lists[3]);
// Quads of the cubes (corners: eight store positions per cube).
void BuildQuads(const CORVAExtMCGrid& grid, const CObjTriMesh& mesh, const std::vector<int32_t>& firstVertex,
                const std::vector<int32_t>& corners, int32_t dualVertices, std::vector<CORVAExtMCGrid::DualQuad>& quads,
                std::atomic<int>& status);

}   // namespace orvena::volume::detail
