#include "mesh/meshing/TriangularTableSweep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace {

// Every cell of gap firstGap or more is decided exactly once, and only after
// every cell it reads ((i, m) and (m, k) of gap firstGap or more); the
// diagonal calls come in order, one per tile diagonal, outside the parallel
// part. threads > 0: the OpenMP sweep with that team; else the sweep on
// -threads plain helper threads in tiles of tileSize.
void ExpectSoundSweep(int n, int firstGap, int step, int threads, int tileSize = orvena::mesh::TableSweepTile)
{
    SCOPED_TRACE(testing::Message() << "n " << n << ", first gap " << firstGap << ", step " << step << ", threads "
                                    << threads << ", tile " << tileSize);
    const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(n);
    std::vector<std::atomic<int>> decided(cells);
    for (std::atomic<int>& d : decided)
        d.store(0);
    std::atomic<int> early{0}, diagonalsEarly{0};
    auto at = [n](int i, int k) { return static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(k); };
    std::vector<int> diagonals;
    auto decide = [&](int i, int k) {
        for (int m = i + 1; m < k; ++m) {
            if (m - i >= firstGap && decided[at(i, m)].load() == 0)
                ++early;
            if (k - m >= firstGap && decided[at(m, k)].load() == 0)
                ++early;
        }
        decided[at(i, k)].fetch_add(1);
    };
    // Before diagonal d every cell of the diagonals before it is decided and
    // none of its own (or later) is.
    auto diagonalDone = [&](int d) {
        for (int i = 0; i < n; ++i)
            for (int k = i + firstGap; k < n; ++k) {
                const int diagonal = k / tileSize - i / tileSize;
                if ((diagonal < d) != (decided[at(i, k)].load() == 1))
                    ++diagonalsEarly;
            }
        diagonals.push_back(d);
    };
    if (threads > 0)
        orvena::mesh::SweepTriangularTable(
            n, firstGap, step, decide, [&](size_t) { return threads; }, diagonalDone);
    else
        orvena::mesh::SweepTriangularTableOnThreads(n, firstGap, tileSize, -threads, decide, diagonalDone);
    EXPECT_EQ(early.load(), 0);
    EXPECT_EQ(diagonalsEarly.load(), 0);
    for (int i = 0; i < n; ++i)
        for (int k = i + 1; k < n; ++k)
            ASSERT_EQ(decided[at(i, k)].load(), k - i >= firstGap ? 1 : 0) << i << ", " << k;
    const int tiles = (n + tileSize - 1) / tileSize;
    ASSERT_EQ(static_cast<int>(diagonals.size()), tiles);
    for (int d = 0; d < tiles; ++d)
        EXPECT_EQ(diagonals[static_cast<size_t>(d)], d);
}

}   // namespace

TEST(SweepTriangularTable, DecidesEveryCellOnceAfterTheCellsItReads)
{
    // Borders shorter than a tile, one tile exactly, tiles cut short at the
    // end, and several full tile diagonals.
    for (int n : {3, 4, 5, 15, 16, 17, 33, 70})
        for (int threads : {1, 4})
            ExpectSoundSweep(n, 3, 1, threads);
    ExpectSoundSweep(70, 2, 3, 4);
}

TEST(SweepTriangularTable, OnPlainThreadsDecidesEveryCellOnceAfterTheCellsItReads)
{
    // No helper, fewer helpers than tiles, more helpers than tiles (cut to
    // the tiles less one), in tiles smaller and larger than the OpenMP
    // sweep's; borders shorter than a tile, tiles cut short at the end.
    struct Case {
        int n, firstGap, helpers, tile;
    };
    for (const Case& c : std::vector<Case>{{3, 3, 2, 8},
                                           {9, 3, 0, 8},
                                           {17, 3, 1, 8},
                                           {40, 3, 3, 8},
                                           {70, 3, 7, 8},
                                           {70, 2, 3, 4},
                                           {33, 3, 40, 16},
                                           {121, 3, 5, 8}})
        ExpectSoundSweep(c.n, c.firstGap, 1, -c.helpers, c.tile);
}

TEST(SweepTriangularTable, TheTeamIsAskedForTheCandidatesOfEachDiagonal)
{
    // 40 points: three tile diagonals of 3, 2 and 1 tiles; a cell of tile
    // diagonal d weighs d * 16 / step + 1 candidates.
    std::vector<size_t> asked;
    orvena::mesh::SweepTriangularTable(
        40, 3, 2, [](int, int) {},
        [&](size_t candidates) {
            asked.push_back(candidates);
            return 1;
        },
        [](int) {});
    const size_t tile = static_cast<size_t>(orvena::mesh::TableSweepTile) * orvena::mesh::TableSweepTile;
    EXPECT_EQ(asked, (std::vector<size_t>{3 * tile * 1, 2 * tile * 9, 1 * tile * 17}));
}
