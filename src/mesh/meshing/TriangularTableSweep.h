#pragma once
// The sweep of the dynamic programmes over the sub-polygons of a border of n
// points: cell (i, k), 0 <= i < k < n, is decided from the cells (i, m) and
// (m, k), i < m < k, alone.
//
// The cells are taken in square tiles of TableSweepTile rows and columns.
// Tile (I, K) reads only tiles (I, M) with M < K, tiles (M, K) with M > I and
// itself, so the tiles of one tile diagonal (K - I the same) run side by
// side, one barrier per tile diagonal instead of one per gap; inside a tile
// the rows go from the last up, each from left to right, which decides a
// tile's own cells after the ones they read. Every cell is decided once,
// after every cell it reads, by the same call: the tables come out as from a
// sweep gap by gap, on any number of threads.

#include <algorithm>
#include <cstddef>

namespace orvena::mesh {

inline constexpr int TableSweepTile = 16;

// decide(i, k) for every cell with k - i >= firstGap (the smaller gaps are
// the caller's, set before); threads(candidates) gives the team for a tile
// diagonal whose cells weigh that many candidates in all (a cell of tile
// diagonal d weighs d * TableSweepTile / step + 1 of them), at most one
// thread per tile. diagonalDone(d) runs outside the parallel part before
// tile diagonal d (0, 1, ...) starts.
template <class Decide, class Threads, class DiagonalDone>
void SweepTriangularTable(int n, int firstGap, int step, Decide&& decide, Threads&& threads,
                          DiagonalDone&& diagonalDone)
{
    constexpr int B = TableSweepTile;
    const int tiles = (n + B - 1) / B;
    const size_t stride = static_cast<size_t>(std::max(step, 1));
    for (int d = 0; d < tiles; ++d) {
        diagonalDone(d);
        const int count = tiles - d;
        const size_t perCell = static_cast<size_t>(d) * B / stride + 1;
        // No more threads than tiles: one more would only wait.
        const int team = std::min(threads(static_cast<size_t>(count) * B * B * perCell), count);
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
        for (int t = 0; t < count; ++t) {
            const int rowFirst = t * B, rowEnd = std::min(n, rowFirst + B);
            const int columnFirst = (t + d) * B, columnEnd = std::min(n, columnFirst + B);
            for (int i = rowEnd - 1; i >= rowFirst; --i)
                for (int k = std::max(columnFirst, i + firstGap); k < columnEnd; ++k)
                    decide(i, k);
        }
    }
}

}   // namespace orvena::mesh
