#pragma once
// Passes of the min-max fits over every point in fixed blocks: a block's
// partial result depends only on its points, and the blocks are joined in
// their order, so a pass gives the same bits on any number of threads.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <omp.h>

namespace orvena::fitting {

// Points per block of a pass.
constexpr size_t kMinMaxPassBlock = 4096;

inline size_t MinMaxPassBlocks(size_t count) { return (count + kMinMaxPassBlock - 1) / kMinMaxPassBlock; }

// Fewest blocks a pass splits over threads: below, a pass of a few thousand
// points is quicker than a parallel region.
constexpr size_t kMinMaxParallelBlocks = 4;

// body(first, last, block) for each block of [0, count), on the threads of
// the current OpenMP setting when `parallel` and there are at least
// kMinMaxParallelBlocks blocks, else in order on this thread. Inside a
// parallel region the blocks are tasks, which the team's idle threads take
// up.
template <class Body>
void ForEachMinMaxPassBlock(size_t count, bool parallel, Body&& body)
{
    const std::ptrdiff_t blocks = static_cast<std::ptrdiff_t>(MinMaxPassBlocks(count));
    auto run = [&](std::ptrdiff_t b) {
        const size_t first = static_cast<size_t>(b) * kMinMaxPassBlock;
        body(first, std::min(count, first + kMinMaxPassBlock), static_cast<size_t>(b));
    };
    if (!parallel || blocks < static_cast<std::ptrdiff_t>(kMinMaxParallelBlocks)) {
        for (std::ptrdiff_t b = 0; b < blocks; ++b)
            run(b);
    } else if (omp_in_parallel()) {
#pragma omp taskloop grainsize(1)
        for (std::ptrdiff_t b = 0; b < blocks; ++b)
            run(b);
    } else {
#pragma omp parallel for schedule(static)
        for (std::ptrdiff_t b = 0; b < blocks; ++b)
            run(b);
    }
}

// Scratch of a pass's block on this thread, kept from block to block and
// pass to pass (`slot` tells the buffers of one block apart).
template <class T>
std::vector<T>& BlockScratch(int slot)
{
    thread_local std::vector<T> buffers[2];
    return buffers[slot];
}

// Closes up a vector whose block b kept its first kept[b] entries from the
// block's first place on: the kept entries in their order, the rest cut off.
template <class T>
void CloseUpMinMaxPassBlocks(std::vector<T>& values, const std::vector<size_t>& kept)
{
    size_t size = 0;
    for (size_t block = 0; block < kept.size(); ++block) {
        const size_t first = block * kMinMaxPassBlock;
        if (size != first)
            std::copy(values.begin() + static_cast<std::ptrdiff_t>(first),
                      values.begin() + static_cast<std::ptrdiff_t>(first + kept[block]),
                      values.begin() + static_cast<std::ptrdiff_t>(size));
        size += kept[block];
    }
    values.resize(size);
}

}   // namespace orvena::fitting
