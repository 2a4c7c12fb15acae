#pragma once
// Sparse voxel grid: the grid nodes next to a solid's surface, each with a
// signed distance to the surface along +x, +y and +z. Voxels are found through
// 64 x 64 x 64 hash chains and threaded into one chain in ascending (x, y, z)
// order; beside them the grid keeps the surface crossing points (the normal
// cloud), the table from voxel edges to those points and the unit-cube
// template mesh.
//
// A voxel is named by its store position. Grid edge id = 3 x position + axis
// (0 = x, 1 = y, 2 = z) names the edge from a voxel to its +axis neighbour.
// Edge values are world distances: magnitude cellSize = no crossing recorded;
// positive = outside, anything else inside (read from ex).
//
// Threads: lookups only read and may run concurrently while nobody adds;
// FindOrAddVoxel runs alone and may move the store (positions stay valid,
// pointers do not). Voxels are added only through FindOrAddVoxel and their
// coordinates never change: the hash chains and the column index rely on it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CExtMCVoxel {
public:
    int32_t x = 0, y = 0, z = 0;
    int32_t hashNext = -1;
    // Work slot of the operations that walk the grid; 0 on creation.
    int32_t scratch = 0;
    float ex = 0.0f, ey = 0.0f, ez = 0.0f;
    int32_t orderNext = -1;
};

class CORVAExtMCGrid : public CORVABase {
public:
    static constexpr int32_t DefaultHashDim = 64;
    static constexpr size_t ReservedVoxels = 2000000;

    CORVAExtMCGrid();
    // The copy has an empty work list and no reference mesh.
    CORVAExtMCGrid(const CORVAExtMCGrid& other);
    // Keeps the target's work list and reference mesh; rebuilds its cube template.
    CORVAExtMCGrid& operator=(const CORVAExtMCGrid& other);
    ~CORVAExtMCGrid() override;

    // Cell size, tolerance (0.01 x cell size) and index box; empties the store
    // (capacity kept), the chains, the normal cloud, vertexCubes and edgePoints.
    // The work list, head coordinates, cube template and reference mesh stay.
    void Reset(float cellSize, int32_t minX, int32_t minY, int32_t minZ, int32_t countX, int32_t countY,
               int32_t countZ);

    // The voxel at (x, y, z); a new one (all values 0, unlinked in the order
    // chain) appended to the store and to the end of its hash chain when there
    // is none. Neither checks the index box nor touches the order chain, the
    // head or edgePoints.
    CExtMCVoxel* FindOrAddVoxel(int32_t x, int32_t y, int32_t z, bool& added);
    CExtMCVoxel* FindVoxel(int32_t x, int32_t y, int32_t z);
    const CExtMCVoxel* FindVoxel(int32_t x, int32_t y, int32_t z) const;
    // nullptr when the position is negative or not below the voxel count.
    CExtMCVoxel* GetVoxel(int32_t position);
    const CExtMCVoxel* GetVoxel(int32_t position) const;
    // The nearest voxel before (x, y, z) in (x, y, z) order, the way a walk
    // back cell by cell inside the index box would find it: the coordinates
    // are first limited to the box's last coordinate per axis, z steps down
    // to minZ, then wraps to the last z of the previous y, and so on until x
    // falls below minX. The start position itself is never returned. Answered
    // from a per-column index, so the cost does not grow with the box.
    CExtMCVoxel* FindPreviousVoxel(int32_t x, int32_t y, int32_t z);
    const CExtMCVoxel* FindPreviousVoxel(int32_t x, int32_t y, int32_t z) const;

    // Chain bucket of (x, y, z): the low bits of the absolute coordinates.
    int32_t HashIndex(int32_t x, int32_t y, int32_t z) const;
    int32_t GetNumVoxels() const { return static_cast<int32_t>(voxels.size()); }

    // The unit cube (8 corners, 12 outward triangles) with its mesh grid at
    // cell size 0.1.
    void BuildCubeTemplate();

    float cellSize = 1.0f;
    float tolerance = 0.01f;
    int32_t minX = 0, minY = 0, minZ = 0;
    int32_t countX = 0, countY = 0, countZ = 0;
    std::vector<CExtMCVoxel> voxels;
    std::vector<int32_t> hashHeads;
    int32_t hashSize = DefaultHashDim * DefaultHashDim * DefaultHashDim;
    int32_t hashDim = DefaultHashDim;
    std::vector<int32_t> workList;
    CObjPtCloud normalCloud;
    std::vector<int32_t> vertexCubes;
    int32_t headX = -1, headY = -1, headZ = -1;
    std::vector<int32_t> edgePoints;
    CObjTriMesh cubeTemplate;
    // Not owned; set by the grid's user.
    CObjTriMesh* referenceMesh = nullptr;

private:
    // Per (x, y) column: the voxels' (z, store position), ascending in z.
    using Column = std::vector<std::pair<int32_t, int32_t>>;
    using ColumnIndex = std::map<std::pair<int32_t, int32_t>, Column>;

    // Brings the column index up to the voxel count. Only grids that ask for
    // predecessors pay for it; concurrent readers catch up under the lock.
    void UpdateColumnIndex() const;
    void ClearColumnIndex();
    int32_t FindPreviousPosition(int32_t x, int32_t y, int32_t z) const;

    mutable ColumnIndex m_columns;
    mutable std::atomic<size_t> m_indexedCount{0};
    mutable std::mutex m_indexMutex;
};

// The largest absolute coordinate difference of two points.
float MaxNormDistance(const float* a, const float* b);
