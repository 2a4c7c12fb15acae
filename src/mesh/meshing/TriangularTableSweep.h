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
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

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

// The same sweep in tiles of tileSize rows and columns, on the calling thread
// and `helpers` plain threads started for it (no more than tiles less one),
// which take the tiles of a tile diagonal one at a time and wait for the
// next diagonal by spinning, then yielding: a team of sleeping OpenMP
// threads would be woken again for every tile diagonal, which costs more
// than the tiles of a short border weigh. A late thread takes no tile, so
// the others go on without it. diagonalDone(d) runs on the calling thread
// after tile diagonal d - 1 is done and before d starts. decide must not
// throw; the tables come out as from SweepTriangularTable.
template <class Decide, class DiagonalDone>
void SweepTriangularTableOnThreads(int n, int firstGap, int tileSize, int helpers, Decide&& decide,
                                   DiagonalDone&& diagonalDone)
{
    const int B = std::max(tileSize, 1);
    const int tiles = (n + B - 1) / B;
    auto tile = [&](int d, int t) {
        const int rowFirst = t * B, rowEnd = std::min(n, rowFirst + B);
        const int columnFirst = (t + d) * B, columnEnd = std::min(n, columnFirst + B);
        for (int i = rowEnd - 1; i >= rowFirst; --i)
            for (int k = std::max(columnFirst, i + firstGap); k < columnEnd; ++k)
                decide(i, k);
    };
    helpers = std::clamp(helpers, 0, std::max(tiles - 1, 0));
    if (helpers == 0) {
        for (int d = 0; d < tiles; ++d) {
            diagonalDone(d);
            for (int t = 0; t < tiles - d; ++t)
                tile(d, t);
        }
        return;
    }
    // Diagonal d is open once opened > d; its tiles are claimed in order and
    // counted when done.
    std::atomic<int> opened{0};
    std::vector<std::atomic<int>> claimed(static_cast<size_t>(tiles)), finished(static_cast<size_t>(tiles));
    auto waitUntil = [](auto&& ready) {
        for (int spin = 0; !ready(); ++spin) {
            if (spin < 4096)
                __builtin_ia32_pause();
            else
                std::this_thread::yield();
        }
    };
    auto work = [&](int d) {
        const int count = tiles - d;
        for (int t; (t = claimed[static_cast<size_t>(d)].fetch_add(1, std::memory_order_relaxed)) < count;) {
            tile(d, t);
            finished[static_cast<size_t>(d)].fetch_add(1, std::memory_order_release);
        }
    };
    auto helper = [&] {
        for (int d = 0; d < tiles; ++d) {
            waitUntil([&] { return opened.load(std::memory_order_acquire) > d; });
            work(d);
        }
    };
    // The first diagonal is open before the helpers start: each one takes
    // its tiles while the next is being started. A thread that cannot be
    // started leaves its share to the others.
    diagonalDone(0);
    opened.store(1, std::memory_order_release);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(helpers));
    try {
        for (int h = 0; h < helpers; ++h)
            threads.emplace_back(helper);
    } catch (const std::system_error&) {
    }
    for (int d = 0; d < tiles; ++d) {
        if (d > 0) {
            waitUntil(
                [&] { return finished[static_cast<size_t>(d - 1)].load(std::memory_order_acquire) == tiles - d + 1; });
            diagonalDone(d);
            opened.store(d + 1, std::memory_order_release);
        }
        work(d);
    }
    for (std::thread& thread : threads)
        thread.join();
}

}   // namespace orvena::mesh
