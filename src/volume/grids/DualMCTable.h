#pragma once
// Edge-group table of dual marching cubes. Corners and edges are numbered as
// the grid's cube template: corners 0 (0,0,0), 1 (1,0,0), 2 (1,1,0),
// 3 (0,1,0), 4 to 7 the same one cell up; edges 0 to 3 run 0-1, 1-2, 3-2,
// 0-3, edges 4 to 7 the same on top, edges 8 to 11 run up from corners 0-3.
//
// Row c (bit i set where corner i is positive) holds one group per set of
// positive corners joined by cube edges (corners that meet only across a face
// or space diagonal are separate): the crossed edges around that set. Entries
// are edge numbers, -1 between groups and -2 after the last; rows 0 and 255
// are empty. Each group becomes one dual vertex of the cube, in row order.

#include <array>
#include <cstdint>

namespace orvena::volume {

using DualMCRow = std::array<int32_t, 16>;

// Corners of each cube edge, lower corner first.
inline constexpr int32_t DualMCEdgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                                     {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Axis of each cube edge (0 = x, 1 = y, 2 = z).
inline constexpr int32_t DualMCEdgeAxis[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};
// Cell offset of each corner from the cube's minimum corner.
inline constexpr int32_t DualMCCornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// The row the rule gives, groups ordered by their lowest corner, edges in a
// group ascending.
DualMCRow GenerateDualMCRow(uint8_t config);

// The table the mesher reads: the generated rows, except that rows 1, 3, 5,
// 60, 165, 195, 250 and 254 keep a fixed group order that other code and
// stored results rely on (the vertex order within a cube).
const std::array<DualMCRow, 256>& DualMCTable();

// The same table as edge masks: per configuration up to four groups, each the
// bits (1 << edge) of its edges.
struct DualMCGroups {
    int32_t count = 0;
    uint16_t masks[4] = {0, 0, 0, 0};
};
const std::array<DualMCGroups, 256>& DualMCGroupTable();

}   // namespace orvena::volume
