#pragma once
// Sparse voxel grid of the milling simulation: the same plan as
// CORVAExtMCGrid (64 x 64 x 64 hash chains over a store of voxel records),
// but with a world origin, voxel coordinates from 0 to count - 1 per axis and
// a record of its own. A solid is held by the nodes next to its surface:
// per axis the signed distance to the crossing on the node's +axis edge (or,
// just past a crossing, back to it), positive outside. Filled by scan
// conversion with axis-parallel rays, widened by a layer of neighbours,
// united with other grids at whole-cell offsets and meshed by marching cubes.
//
// A voxel's address is valid only until the next voxel is added or deleted;
// `workList` (the voxels' store positions in (x, y, z) order, x slowest) is
// kept by scan conversion and CombineGrid only. One thread at a time; the
// mesher runs its own parallel loops.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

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

    // The voxel of the node; null outside the box or when not stored.
    CMCVoxel* FindVoxel(int32_t i, int32_t j, int32_t k);
    const CMCVoxel* FindVoxel(int32_t i, int32_t j, int32_t k) const;
    // The voxel of the node, appended (values 0) at the end of its chain when
    // missing, with added set; null and added false outside the box.
    CMCVoxel* FindOrAddVoxel(int32_t i, int32_t j, int32_t k, bool& added);
    // Null for a position outside the store.
    CMCVoxel* GetVoxel(int32_t position);
    // Unlinks the node's voxel; the last voxel moves into its store position.
    // 0, or -1 outside the box or without a voxel.
    int32_t DeleteVoxel(int32_t i, int32_t j, int32_t k);
    // The grid edge nearest to the point: its smaller end node and its axis
    // (0 x, 1 y, 2 z), as CMCGrid::FindNearestEdge finds it.
    void FindNearestEdge(const float point[3], int32_t& i, int32_t& j, int32_t& k, int32_t& axis) const;

    // Rebuilds the grid from a closed triangle mesh or a sphere at the
    // resolution (mm); any other object leaves an empty grid over its box.
    void ScanConvertObject(CORVAObject* object, float resolution);
    // Add a layer of neighbour voxels whose values carry the side of the
    // voxels walked before them; return the new voxel count.
    int32_t CompleteVoxels();
    int32_t CompleteVoxelsByColumns();
    // Unites the other grid, shifted by (dx, dy, dz) nodes, into this one;
    // `scratch` takes the old sorted index. 0, or -1 when a grid with voxels
    // has no (or a stale) sorted index. Other voxels outside this box are
    // left out.
    int32_t CombineGrid(int32_t dx, int32_t dy, int32_t dz, CORVAMCGrid& other, std::vector<int32_t>& scratch);
    // Marching cubes into the empty mesh: one vertex per crossed grid edge,
    // triangles facing outside. 0, or -1 when a parallel pass failed. The
    // voxels are left as they were apart from their `flag` marks.
    int32_t MeshMarchingCubes(CObjTriMesh& mesh);

    // Debugging aids: the box, or one cube, as marker lines in the view.
    void DrawBox();
    void DrawCell(int32_t i, int32_t j, int32_t k);
    // Appends both crossings of the line with the sphere (nearer to the line
    // point first) when there are two.
    void AddRaySphereHits(const float point[3], const float direction[3], const float centre[3], float radius,
                          CObjPtCloud& cloud);

    // Corner values (+1 outside, -1 inside) of a cube from its corner voxels
    // (null where missing): a missing corner takes the side of the corner
    // before it on the cycle 0, 4, 5, 1, 2, 6, 7, 3. All +1 when no corner
    // has a voxel.
    static void GetCubeCornerSigns(const CMCVoxel* const corners[8], float values[8]);

private:
    int32_t Bucket(int32_t i, int32_t j, int32_t k) const;
    bool Inside(int32_t i, int32_t j, int32_t k) const;
    int32_t Position(const CMCVoxel* v) const { return static_cast<int32_t>(v - voxels.data()); }
    // Empties the grid over a new box.
    void Reset(float resolution, const float min[3], const int32_t counts[3]);
    // Store positions of all voxels in (x, y, z) order.
    void RebuildSortedIndex();
};
