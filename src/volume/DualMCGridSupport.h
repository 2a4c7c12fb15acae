#pragma once
// Pieces the two grid meshers share (dual marching cubes and marching
// cubes): the cube list's index, the corner lookups and the worker status.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVAPt.h"
#include "volume/CORVAExtMCGrid.h"

namespace orvena::volume::detail {

// Open-addressing set of cubes (i, j, k) over a flat triple list that it
// appends to; Find gives a cube's position in the list. Readers may run on
// many threads once the list is complete.
class CubeIndex {
public:
    void Attach(std::vector<int32_t>& cubes)
    {
        m_cubes = &cubes;
        m_count = cubes.size() / 3;
        Rehash(64);
    }
    // Indexes an existing list whose cubes are distinct.
    void Build(std::vector<int32_t>& cubes);
    void Reserve(size_t cubes);
    // Appends the cube unless it is listed; true when appended.
    bool Insert(int32_t x, int32_t y, int32_t z);
    int32_t Find(int32_t x, int32_t y, int32_t z) const;

private:
    void Grow();
    void Rehash(size_t size);
    size_t Bucket(int32_t x, int32_t y, int32_t z) const;

    std::vector<int32_t>* m_cubes = nullptr;
    std::vector<int32_t> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

void SetFailed(std::atomic<int>& status);
bool Failed(const std::atomic<int>& status);
// Threads of a mesher loop over `count` items (the processor count, or the
// test override).
int LoopThreads(size_t count);

// The cube list of the crossed edges of the three lists (see
// CORVAExtMCGrid::CollectSurfaceCubes), with its index.
void CollectCubes(const CORVAExtMCGrid& grid, const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                  const std::vector<int32_t>& zList, std::vector<int32_t>& cubes, CubeIndex& index);
// Store positions of the cube's eight corner voxels, -1 where missing.
void CornerPositions(const CORVAExtMCGrid& grid, int32_t i, int32_t j, int32_t k, int32_t corners[8]);
// Configuration (bit c = corner c outside) from ComputeCornerSigns.
uint8_t CornerConfig(const CORVAExtMCGrid& grid, const int32_t corners[8]);
void GatherGroupPoints(int32_t edgeMask, const int32_t corners[8], const std::vector<int32_t> maps[3],
                       const CORVAPt* points, std::vector<CORVAPt>& group);
void BuildQuads(const CORVAExtMCGrid& grid, const CObjTriMesh& mesh, const std::vector<int32_t>& cubes,
                const CubeIndex& index, const std::vector<int32_t>& firstVertex, const std::vector<int32_t>& corners,
                int32_t dualVertices, std::vector<CORVAExtMCGrid::DualQuad>& quads, std::atomic<int>& status);

}   // namespace orvena::volume::detail
