#pragma once
// Point-merging grid of the welding operation: a uniform grid of cubes over
// one triangle cloud's bounding box into which the cloud's points are sorted,
// answering "unmerged points within a radius". The grid does not own the
// points, copies no positions and does not follow points that move after
// Build: it is built over a cloud, used while the points stay where they are,
// and destroyed (CORVASTLStuff::MergeCoincidentPoints keeps it on the stack).
//
// Cell (ix, iy, iz) is entry nz·(ny·ix + iy) + iz of the cell vector. The grid
// never has more than 1,000,000 cells; the cell edge grows threefold until the
// count fits. One thread at a time: queries overwrite the shared result array.

#include <cstdint>
#include <vector>

#include "objects/CSTLDuplexPointArray.h"

class CObjTriangCloud;
class CSTLDuplexPoint;

class CSTLDuplexGrid {
public:
    CSTLDuplexGrid() = default;
    virtual ~CSTLDuplexGrid() {}
    CSTLDuplexGrid(const CSTLDuplexGrid&) = delete;
    CSTLDuplexGrid& operator=(const CSTLDuplexGrid&) = delete;

    // Lays out cubes of edge 1.01 x `cellSize` (grown threefold while there
    // would be more than 1,000,000) over the cloud's stored bounding box and
    // sorts the cloud's points in, setting each point's state to 1. Points
    // outside the box go into the border cells. Meant to run once: a second
    // run keeps the points already in existing cells.
    void Build(const CObjTriangCloud& cloud, float cellSize);
    // The points with state 1 within `radius` (distance at most the radius),
    // in cell order (ix, then iy, then iz) and insertion order within a cell.
    // Points outside the box are found in the border cells they were sorted
    // into. The result stays valid until the next query.
    CSTLDuplexPointArray& FindPointsNear(float x, float y, float z, float radius);
    // The point nearest to (x, y, z) strictly inside the radius, whatever its
    // state; the first met wins at equal distances; null when none.
    CSTLDuplexPoint* FindNearestPoint(float x, float y, float z, float radius);
    // Each index clamped into 0 .. n - 1 of its axis.
    int32_t GetCellIndex(int32_t ix, int32_t iy, int32_t iz) const;

    std::vector<CSTLDuplexPointArray> cells;
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f, zmin = 0.0f, zmax = 0.0f;
    float inverseCellSize = 0.0f;   // 1 / cell edge, the same on all axes
    int32_t nx = 0, ny = 0, nz = 0;
    CSTLDuplexPointArray result;

private:
    // Inclusive cell ranges of the box (x ± r, y ± r, z ± r), both ends
    // clamped into the grid; empty before Build.
    void GetQueryRange(float x, float y, float z, float radius, int32_t lo[3], int32_t hi[3]) const;
};
