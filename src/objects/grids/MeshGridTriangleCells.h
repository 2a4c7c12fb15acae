// The grid cells a triangle overlaps, for the mesh grid's builds and its
// update after an edit: one walk, so that every filing agrees cell for cell.

#pragma once

#include "core/TriangleBoxOverlap.h"
#include "objects/grids/CORVAMeshGrid.h"

// Calls box(lo, hi) with the triangle's cell range within the grid (not
// where that range is empty), then visit(i, j, k, place) for each cell of it
// that the triangle overlaps, in i, j, k order, place being the cell's number
// in the range in that order (counting the cells not overlapped); the number
// of cells visited.
template <class Box, class Visit>
int CORVAMeshGrid::ForEachTriangleRangeCell(const CORVAMeshTri& tri, Box&& box, Visit&& visit) const
{
    int lo[3], hi[3];
    if (!ClampedTriangleCellRange(tri, lo, hi))
        return 0;
    box(lo, hi);
    const float c = m_fCellSize;
    const float size[3] = {c, c, c};
    const float* A = Position(tri.i0);
    const float* B = Position(tri.i1);
    const float* C = Position(tri.i2);
    int found = 0;
    int place = 0;
    for (int i = lo[0]; i <= hi[0]; ++i)
        for (int j = lo[1]; j <= hi[1]; ++j)
            for (int k = lo[2]; k <= hi[2]; ++k, ++place) {
                const float corner[3] = {m_fBounds[0] + i * c, m_fBounds[2] + j * c, m_fBounds[4] + k * c};
                if (orvena::geometry::TriangleBoxOverlap(corner, size, A, B, C)) {
                    visit(i, j, k, place);
                    ++found;
                }
            }
    return found;
}

// Calls visit(i, j, k) for each cell within the grid that the triangle
// overlaps, in i, j, k order; the number of cells visited.
template <class Visit>
int CORVAMeshGrid::ForEachTriangleCell(const CORVAMeshTri& tri, Visit&& visit) const
{
    return ForEachTriangleRangeCell(
        tri, [](const int*, const int*) {}, [&](int i, int j, int k, int) { visit(i, j, k); });
}
